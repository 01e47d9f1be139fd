#include "basictools/FloatToString.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace WrapperLib
{
int AutomaticPrecision(float value)
{
    const float magnitude = std::fabs(value);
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
    float rounded = std::round(value * scale) / scale;
    if (std::fabs(rounded) < 1.1920929e-7f)
        rounded = 0.0f;
    char buffer[64];
    const int written = std::snprintf(buffer, sizeof(buffer), "%.*f", precision, static_cast<double>(rounded));
    if (written < 0)
        return {};
    return std::string(buffer);
}
} // namespace WrapperLib
