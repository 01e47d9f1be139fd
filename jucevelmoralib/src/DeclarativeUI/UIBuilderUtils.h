#pragma once

// The one walker of child lists in GUI descriptions: it expands the control-flow elements ("for", "if",
// "with", "array", "replace", "group"), instantiates component templates ("template:" + id), logs "message"
// elements and hands every other element to the caller's callback, in document order after expansion.

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;

namespace UIBuilderUtils
{
using Node = rapidxml::xml_node<char>;
using Callback = std::function<void(const Node*)>;

// Flags of a walk.
enum : int
{
    kDefineDoubles = 1, // numeric loop variables and aliases are also double constants
    kTimeTitled = 2,    // "for" and "array" elements with a "title" are timed
    kRefuseArrays = 4,  // "array", "replace" and "group" are refused
};

void BuildArray(const Node* node, SShared& context, std::string_view filter, const Callback& callback, int flags);
void BuildArrayNode(const Node* node, SShared& context, const Callback& callback, int flags);

struct WithConstants
{
    std::vector<std::pair<std::string, std::string>> mStrings;
    std::vector<std::pair<std::string, double>> mDoubles;
    std::vector<std::pair<std::string, std::uint32_t>> mColours;
};
// The constants a "with" element declares ("src", "string"/"double"/"color", then numbered sources).
WithConstants ReadWithNode(const Node* element, SShared& context);

// The style named by the attribute's value taken literally, in the given table; null for a null attribute.
// An unknown name throws "Style <name> not existing".
const Node* GetPredefinedStyle(const rapidxml::xml_attribute<char>* attribute,
                               const std::map<std::string, const Node*, std::less<>>& table);

// The text copied into the document's memory, NUL-terminated like parsed texts.
char* AllocateText(rapidxml::xml_document<char>& document, std::string_view text);

// The value of an "if" element's "constant": constants applied leniently, evaluated, truncated toward zero.
int EvaluateCondition(const Node* element, SShared& context, bool strict);
} // namespace UIBuilderUtils
} // namespace JuceVelmoraLib::DeclarativeUI
