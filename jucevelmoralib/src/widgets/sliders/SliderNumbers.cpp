/*
 * Converts between numbers and texts for the sliders. FixedText is the one writer, and RoundTrip
 * feeds its result to ParseWholeFloat to get the float that a displayed text stands for;
 * RoundToPrecision is the difference of two such results. The Leading functions ignore trailing
 * text, whereas ParseWholeFloat rejects it.
 */
#include "jucevelmoralib/src/widgets/sliders/SliderNumbers.h"

#include "basictools/PotardMapper.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace JuceVelmoraLib::SliderNumbers
{
namespace
{
int DecimalsFromMagnitude(double value)
{
    const double magnitude = std::fabs(value);
    // Three decimals would show only zeros here, so two are enough: 0.0004 gives "0.00", while
    // 0.25 gives "0.250".
    if (magnitude < 0.0005)
        return 2;
    if (magnitude < 1.0)
        return 3;
    if (magnitude < 10.0)
        return 2;
    if (magnitude < 100.0)
        return 1;
    return 0;
}
} // namespace

int ResolveDecimals(double value, int decimals)
{
    return decimals < 0 ? DecimalsFromMagnitude(value) : decimals;
}

std::string FixedText(double value, int decimals)
{
    decimals = ResolveDecimals(value, decimals);
    // The cap keeps the text within the buffer: the largest double has 309 integer digits, which
    // with sign, point and 30 decimals makes 341 characters.
    if (decimals > 30)
        decimals = 30;
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    if (error != std::errc())
        return {};
    std::string text(buffer, end);
    // "-0.00" and the like lose their sign.
    if (!text.empty() && text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

namespace
{
// The text after leading white space and a plus sign, which from_chars does not take.
std::string_view NumberStart(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return text;
}
} // namespace

float LeadingFloat(std::string_view text)
{
    text = NumberStart(text);
    float value = 0.0f;
    // A number outside the float range also ends up as 0, not just a text without digits.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return 0.0f;
    return value;
}

std::optional<int> LeadingInt(std::string_view text)
{
    text = NumberStart(text);
    int value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return std::nullopt;
    return value;
}

std::optional<float> ParseWholeFloat(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    float value = 0.0f;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes no leading plus sign.
    if (*first == '+')
        ++first;
    auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // Parsing "1.5x" succeeds but stops at the x, so the end check is what refuses it.
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

float RoundTrip(float value, int decimals)
{
    const std::optional<float> read = ParseWholeFloat(FixedText(static_cast<double>(value), decimals));
    // The original value is kept if its text cannot be read back.
    return read.value_or(value);
}

float RoundToPrecision(const MappingTools::PotardMapper& mapper, float plainValue)
{
    // With 2 and 1 decimals, 1.23 gives about 0.03, but 1.28 gives about -0.02 because the coarser
    // text rounds up to 1.3.
    return RoundTrip(plainValue, mapper.GetMaxDecimals()) - RoundTrip(plainValue, mapper.GetMinDecimals());
}
} // namespace JuceVelmoraLib::SliderNumbers
