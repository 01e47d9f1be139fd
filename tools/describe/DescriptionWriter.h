#pragma once
// Writes the instrument description: the engine's parameters, merged with the hand-written overlay.
//
// The overlay's root may give `host_automation`: the flag of every automatable VST parameter whose rules give
// none. It holds, in any order:
//  - `rootnode`: attributes copied onto the description's root, after the product's version ("version" and
//    "instrument_version_generated", which the overlay cannot set);
//  - `processor`, `constants`, `item_list`, `mapping-table`: copied to the description's root, in overlay order;
//  - `param match="glob"`: a rule for every engine parameter whose name matches ("*" stands for any text, "?" for one character). Its
//    attributes are added to the parameter's (a later rule overrides an earlier one's value), its children
//    (items, item lists, mappings) replace those of earlier rules. `list="internal"` or `list="vst"` chooses the
//    parameter list. In `display_name`, `short_display_name` and `host_order`, "$1" to "$9" stand for the texts
//    of the rule's first to ninth wildcard. A rule that matches nothing is an error;
//  - `vst`, `internal`: the plug-in's own `param` elements, copied as they are.
// Engine parameters whose names the description reader adds itself are left out. A value parameter without a
// default in the overlay takes the engine's initial value; one whose initial value is not stable must have one.
#include "basictools/xml_tools.h"
#include "tools/describe/EngineParameters.h"

#include <optional>
#include <string>
#include <vector>

namespace describe
{
// The parameter names of a description, in file order: host ids follow this order, so a new description keeps
// it and appends new parameters at the end of their block.
struct ParameterOrder
{
    std::vector<std::string> mVst;
    std::vector<std::string> mInternal;
};

// The order of the `vst` and `internal` params of a description text; empty lists for an empty text.
ParameterOrder ReadParameterOrder(const std::string& descriptionText);

// The description text. Overlay errors throw CException with the element or parameter at fault.
std::string WriteDescription(const std::vector<EngineParameter>& engine, const xml_tools::Node& overlay,
                             const ParameterOrder& previous);

// "*" matches any run of characters, "?" any one character, everything else itself.
bool MatchesPattern(std::string_view pattern, std::string_view name);
// The texts the wildcards matched, in pattern order (a star takes the shortest run that lets the rest match);
// nothing when the name does not match.
std::optional<std::vector<std::string>> MatchPattern(std::string_view pattern, std::string_view name);
// The text with "$1" to "$9" replaced by those captures; a number past the last throws CException starting
// with where.
std::string SubstituteCaptures(std::string_view text, const std::vector<std::string>& captures,
                               const std::string& where);

// The shortest text that reads back as the same float.
std::string FormatFloat(float value);
} // namespace describe
