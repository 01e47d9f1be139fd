#pragma once

// Number texts of the sliders, independent of the process locale: fixed notation written with to_chars and
// whole texts read back with from_chars.

#include <optional>
#include <string>
#include <string_view>

namespace MappingTools
{
class PotardMapper;
}

namespace JuceVelmoraLib::SliderNumbers
{
// The value in fixed notation with that many decimals; a negative count picks the decimals from the
// magnitude (as the parameter texts do). Never "-0".
std::string FixedText(double value, int decimals);
// The count of decimals FixedText writes for that value: a negative count picks it from the magnitude.
int ResolveDecimals(double value, int decimals);
// The float of a text that is a number as a whole; empty for "", "-", ".", "1.2.3", "1-2", ...
std::optional<float> ParseWholeFloat(std::string_view text);
// The number at the start of a text as atof and strtol read it (leading white space and a sign allowed, the
// rest ignored), whatever the locale. The float is 0 without digits; the integer is empty without digits or
// outside the int range.
float LeadingFloat(std::string_view text);
std::optional<int> LeadingInt(std::string_view text);
// The value written with that many decimals and read back.
float RoundTrip(float value, int decimals);
// (value written with the fine-tune precision, read back) minus (value written with the main precision,
// read back): the digits only the fine-tune precision shows.
float RoundToPrecision(const MappingTools::PotardMapper& mapper, float plainValue);
} // namespace JuceVelmoraLib::SliderNumbers
