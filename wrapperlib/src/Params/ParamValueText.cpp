/*
 * Formats plain values for display, taking the number of decimals from a mapping.
 */
#include "wrapperlib/src/Params/ParamValueText.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace WrapperLib
{
std::string MappedValueToString(const MappingTools::PotardMapper& mapping, float value, int mode)
{
    const int precision = mapping.GetMinDecimals();
    const int fine = mapping.GetMaxDecimals();
    if (mode == 0)
        return FloatToString(value, precision);
    if (mode == 1)
        return FloatToString(value, fine);

    // A negative precision stands for automatic; it is resolved here because the cut below needs
    // real digit counts.
    const int resolvedPrecision = precision < 0 ? AutomaticPrecision(value) : precision;
    const int resolvedFine = fine < 0 ? AutomaticPrecision(value) : fine;
    if (resolvedPrecision < resolvedFine)
    {
        const std::string text = FloatToString(value, resolvedFine);
        // With precision 1 and fine 3 the cut is 2: "2.500" becomes "2.5", while "2.125" stays
        // whole because "25" is not all zeros.
        const size_t cut = static_cast<size_t>(resolvedFine - resolvedPrecision);
        if (text.size() <= cut || text.find_first_not_of('0', text.size() - cut) != std::string::npos)
            return text;
        std::string_view kept(text.data(), text.size() - cut);
        // Precision 0 leaves "3." from "3.00", so the point goes too.
        if (!kept.empty() && kept.back() == '.')
            kept.remove_suffix(1);
        return std::string(kept);
    }
    return FloatToString(value, resolvedPrecision);
}
} // namespace WrapperLib
