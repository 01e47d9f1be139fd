#include "wrapperlib/src/Params/ParamValueText.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace WrapperLib
{
namespace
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
} // namespace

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

std::string MappedValueToString(const MappingTools::PotardMapper& mapping, float value, int mode)
{
    const int precision = mapping.GetMinDecimals();
    const int fine = mapping.GetMaxDecimals();
    if (mode == 0)
        return FloatToString(value, precision);
    if (mode == 1)
        return FloatToString(value, fine);

    const int resolvedPrecision = precision < 0 ? AutomaticPrecision(value) : precision;
    const int resolvedFine = fine < 0 ? AutomaticPrecision(value) : fine;
    if (resolvedPrecision < resolvedFine)
    {
        const std::string text = FloatToString(value, resolvedFine);
        const size_t cut = static_cast<size_t>(resolvedFine - resolvedPrecision);
        if (text.size() <= cut || text.find_first_not_of('0', text.size() - cut) != std::string::npos)
            return text;
        std::string_view kept(text.data(), text.size() - cut);
        if (!kept.empty() && kept.back() == '.')
            kept.remove_suffix(1);
        return std::string(kept);
    }
    return FloatToString(value, resolvedPrecision);
}
} // namespace WrapperLib
