#pragma once
// Numbers read from description texts the way the standard conversions read them, whatever the locale.
#include <string>

namespace JuceVelmoraLib
{
// The text as a float the way std::stof reads it: leading blanks skipped, trailing characters ignored. Throws
// std::invalid_argument "invalid stof argument" or std::out_of_range "stof argument out of range".
float ReadFloat(const std::string& text);
} // namespace JuceVelmoraLib
