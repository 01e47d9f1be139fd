/*
 * Rounds a float in single precision, then prints it in fixed notation with the same number of
 * decimals.
 */
#include "basictools/FloatToString.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace WrapperLib
{
int AutomaticPrecision(float value)
{
    const float magnitude = std::fabs(value);
    // Three decimals would show only zeros here: 0.0004 prints as "0.00", while 0.0006 prints as
    // "0.001".
    if (magnitude < 0.0005f)
        return 2;
    if (magnitude < 1.0f)
        return 3;
    if (magnitude < 10.0f)
        return 2;
    if (magnitude < 100.0f)
        return 1;
    return 0;
}

std::string FloatToString(float value, int precision)
{
    if (precision < 0)
        precision = AutomaticPrecision(value);
    int64_t multiplier = 1;
    for (int i = 0; i < precision && multiplier < (int64_t(1) << 50); ++i)
        multiplier *= 10;
    const float scale = static_cast<float>(multiplier);
    // 12.34 with precision -1 gets one decimal: 123.4 rounds to 123 and prints as "12.3".
    float rounded = std::round(value * scale) / scale;
    // Also catches negative zero: -0.001 at two decimals rounds to -0, which would print as
    // "-0.00".
    if (std::fabs(rounded) < 1.1920929e-7f)
        rounded = 0.0f;
    // Written with a point whatever locale the host set.
    char buffer[512];
    const auto written = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(rounded),
                                       std::chars_format::fixed, precision);
    if (written.ec != std::errc())
        return {};
    return std::string(buffer, written.ptr);
}
} // namespace WrapperLib
