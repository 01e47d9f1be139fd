#pragma once
// Reads the "action", "actions" and "flags" children of one "controller" element into its description.
#include "wrapperlib/src/Midi/OutputAction.h"

#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <optional>
#include <string>

namespace WrapperLib
{
// A parameter name to its id; 0xFFFFFFFF when unknown.
using ParamNameResolver = std::function<ParamId(const std::string&)>;

// What the parser reads of a bound parameter: its descriptor's item count, and whether it is discrete.
struct ParamItemInfo
{
    int32_t mItemCount = 0;
    bool mDiscrete = false;
};
// Empty without a controller: the count checks are skipped and discrete values find no items.
using ParamItemLookup = std::function<std::optional<ParamItemInfo>(ParamId)>;

struct ActionParseContext
{
    ParamNameResolver mResolver;
    ParamItemLookup mItems;
};

// Throws CException on the first broken rule; text that is not a number in "subcommandid" or "index" throws
// the standard conversion errors.
void ParseControllerActions(const rapidxml::xml_node<char>& controller, ControllerDescription& description,
                            const ActionParseContext& context);

// "0x…" hexadecimal, a leading zero octal, else decimal; the whole text must be the number.
// Throws std::invalid_argument or std::out_of_range.
int64_t ParseCInteger(const std::string& text);
// Unsigned decimal only; throws as above.
uint64_t ParseUnsignedDecimal(const std::string& text);
} // namespace WrapperLib
