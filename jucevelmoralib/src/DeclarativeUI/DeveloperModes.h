#pragma once

// The developer modes ("debug", "tutoeditor", "nks2"): each is on while its marker file
// "<program data>/Velmora/<mode>mode.txt" can be opened.

#include <string>

namespace JuceVelmoraLib::DeclarativeUI
{
// Whether the developer-mode marker file of the mode can be opened.
bool IsModeEnabled(const std::string& mode);
} // namespace JuceVelmoraLib::DeclarativeUI
