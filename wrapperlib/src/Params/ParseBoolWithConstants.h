#pragma once
// Flag attributes of the instrument description that may name a numeric constant.
#include "basictools/xml_tools.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace xml_tools
{
using NumericConstants = std::unordered_map<std::string, double>;

// A value naming a numeric constant (bare or as "${NAME}") reads as that constant rounded to an integer
// (halves away from zero); any other value is parsed as it is: "0", "false", "1", "true".
bool ParseBoolWithConstants(std::string_view value, std::string_view nodeName, std::string_view attributeName,
                            const NumericConstants& constants);
// A null attribute throws CException "Attribute empty for node <nodeName>".
bool AttributeToBool(const Attribute* attribute, std::string_view nodeName, const NumericConstants& constants);
} // namespace xml_tools
