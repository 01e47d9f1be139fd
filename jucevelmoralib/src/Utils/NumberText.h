#pragma once
// Numbers read from description texts the way the standard conversions read them, whatever the locale.
#include <string>

namespace JuceVelmoraLib
{
// The text as a float the way std::stof reads it: leading blanks skipped, trailing characters ignored. Throws
// std::invalid_argument "invalid stof argument" or std::out_of_range "stof argument out of range".
float ReadFloat(const std::string& text);
// The leading number of the text as strtod and strtof read it in the "C" locale (atof is ReadLeadingDouble
// without an end); end, when given, points past the number, or at the text when there is none.
double ReadLeadingDouble(const char* text, char** end = nullptr);
float ReadLeadingFloat(const char* text, char** end = nullptr);
// A number text that a host with a decimal comma wrote ("0,500000"): its single ',' becomes '.' when it has
// no '.'; any other text comes back as it is.
std::string WithDecimalPoint(std::string text);
} // namespace JuceVelmoraLib
