#pragma once

// Reading of the flag texts of drawable attributes (sides, corners, justification).

#include <optional>
#include <string>

namespace JuceVelmoraLib
{
// The integer at the start of the text by the rules of strtol with base 0 (blanks, a sign, decimal, "0x"
// hexadecimal or leading-"0" octal); empty when no digit could be read.
std::optional<long> ReadLeadingInteger(const std::string& text);

// The text between double quotes followed by a full stop, as the flag messages end.
std::string QuotedValue(const std::string& value);
} // namespace JuceVelmoraLib
