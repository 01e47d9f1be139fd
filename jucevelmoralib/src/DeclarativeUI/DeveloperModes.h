#pragma once

// The developer modes ("debug", "tutoeditor", "nks2"): each is on while its marker file
// "<program data>/Velmora/<mode>mode.txt" is a regular file that can be opened.

#include <cstddef>
#include <string>

namespace JuceVelmoraLib::DeclarativeUI
{
// Whether the developer-mode marker file of the mode is there.
bool IsModeEnabled(const std::string& mode);

// Whether a marker file is there: only a regular file counts, opened without blocking. A FIFO, a device or a folder
// in its place does not count and is logged once. The file's first bytes (at most headBytes) go to head when asked.
bool ReadMarkerFile(const std::string& path, std::string* head = nullptr, size_t headBytes = 0);
} // namespace JuceVelmoraLib::DeclarativeUI
