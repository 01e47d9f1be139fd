#pragma once

// The developer colour selector's colour file: one line per named colour, "name : hex\n", the colour in
// lower-case hexadecimal without leading zeros. The file is replaced; a symbolic link or anything but a
// regular file at the path is left alone.

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
struct NamedColour
{
    std::uint32_t mArgb = 0;
    std::string mName;
};

// The text of the file for the colours.
std::string ColorFileText(const std::vector<NamedColour>& colours);
// Writes the file at path; false when it could not be opened (nothing is written then).
bool WriteColorFile(const std::string& path, const std::vector<NamedColour>& colours);
} // namespace JuceVelmoraLib
