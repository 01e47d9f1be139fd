/*
 * Reads flag attributes whose text may be the name of a numeric constant, replacing the name with
 * the constant's rounded value before the ordinary boolean parse.
 */
#include "wrapperlib/src/Params/ParseBoolWithConstants.h"

#include "basictools/CException.h"

#include <cmath>

namespace xml_tools
{
bool ParseBoolWithConstants(std::string_view value, std::string_view nodeName, std::string_view attributeName,
                            const NumericConstants& constants)
{
    std::string_view name = value;
    // The three extra characters are the marks around the name: "${ON}" has 5, so 2 are taken from
    // offset 2.
    if (value.size() >= 3 && value.substr(0, 2) == "${" && value.back() == '}')
        name = value.substr(2, value.size() - 3);
    const auto it = constants.find(std::string(name));
    // The bound lies below the largest 64-bit integer, about 9.22e18, so llround stays in range. A
    // constant of 0.5 becomes "1"; one that is not finite or too large is passed over, and the
    // original text is parsed.
    if (it != constants.end() && std::isfinite(it->second) && std::fabs(it->second) < 9.0e18)
        return ParseBool(std::to_string(std::llround(it->second)), nodeName, attributeName);
    return ParseBool(value, nodeName, attributeName);
}

bool AttributeToBool(const Attribute* attribute, std::string_view nodeName, const NumericConstants& constants)
{
    if (!attribute)
        THROW_CEXCEPTION("Attribute empty for node " + std::string(nodeName));
    return ParseBoolWithConstants(ValueOf(*attribute), nodeName, NameOf(*attribute), constants);
}
} // namespace xml_tools
