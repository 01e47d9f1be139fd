/*
 * Expands a child list by recursion around BuildArray. Loops, conditions, "with" scopes and
 * template instances arrange for the shared SShared context to hold their constants or bindings,
 * then call BuildArray again on the inner node with the same filter, callback and flags. "with"
 * scopes and templates undo their changes to the context once that inner walk returns. Array
 * expansion does not recurse here: it hands its children straight to the callback. Malformed
 * descriptions are reported by exceptions, which reach the caller of the walk.
 */
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/CTiming.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/DeclarativeUI/ControlElements.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>
#include <optional>

namespace JuceVelmoraLib::DeclarativeUI::UIBuilderUtils
{
namespace
{
using xml_tools::NameOf;
using xml_tools::ValueOf;

// Both the test for an instance in BuildArray and the label given to ScopedNesting are built from
// this prefix.
constexpr std::string_view kTemplatePrefix = "template:";

// Looks at direct children only, so a "replace" inside a nested "for" does not count for the outer
// node. Text and comment nodes are passed over.
bool HasChildNamed(const Node* element, std::string_view name)
{
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element && NameOf(*child) == name)
            return true;
    return false;
}

// The value exactly as written, with no constants applied. A missing attribute and an empty one
// both give an empty string.
std::string OwnText(const Node* element, std::string_view name)
{
    const auto* attribute = XMLUtils::FindAttribute(name, element, nullptr);
    return attribute != nullptr ? std::string(ValueOf(*attribute)) : std::string();
}

// Shared by the two ways an array can appear in BuildArray: as an "array" element, or as "replace"
// or "group" children of the walked node.
[[noreturn]] void ThrowArraysRefused()
{
    THROW_CEXCEPTION("<array> and <replace> nodes are not supported in this context. Use <for> instead.");
}

// A timer of a titled "for" or "array" element, when the walk times them.
std::optional<Velmora::CTiming> TimerFor(const Node* element, const Node* parent, int flags)
{
    if ((flags & kTimeTitled) == 0 || XMLUtils::FindAttribute("title", element, nullptr) == nullptr)
        return std::nullopt;
    // Built in place inside the optional, so no temporary CTiming is made and then destroyed.
    return std::optional<Velmora::CTiming>(
        std::in_place, "Build Array " + OwnText(element, "title") + " - parent : " + OwnText(parent, "title"),
        LogLevel::Info, "timing");
}

void ExpandArray(const Node* element, const Node* parent, SShared& context, std::string_view filter,
                 const Callback& callback, int flags)
{
    // Kept in a named local so that the timer lives until the expansion below has ended.
    const auto timer = TimerFor(element, parent, flags);
    // The container's own copy holds its "group" children. They reach a walk that asks for "group" by name;
    // the builders that walk every element take them for expansion containers and never see them.
    XMLUtils::ForEachExpandedChild(
        element, context, filter,
        [&callback, &filter](const Node* child) {
            if (!filter.empty() || NameOf(*child) != "group")
                callback(child);
        },
        (flags & kDefineDoubles) != 0);
}

// Walks the template's body as if it stood where the instance is: the caller's callback gets the
// body's elements, under the same filter and flags. The attributes must be bound before the body
// is walked and unbound after it, with the same state object.
void Instantiate(const Node* instance, std::string_view id, SShared& context, std::string_view filter,
                 const Callback& callback, int flags)
{
    const auto found = context.mComponentTemplates.find(id);
    if (found == context.mComponentTemplates.end())
        THROW_CEXCEPTION("template: invalid id: '" + std::string(id) + "' not found in the component template map");
    const ComponentTemplateDefinition& definition = found->second;
    ScopedNesting nesting(context, std::string(kTemplatePrefix) + std::string(id), false);

    TemplateInstanceState state;
    // The style's attributes are collected before the instance's own, so the collector meets the
    // instance's last.
    if (const Node* style = context.GetPredefinedStyleNode(instance))
        CollectTemplateInstanceAttributes(state, style);
    CollectTemplateInstanceAttributes(state, instance);
    BindTemplateAttributes(state, context, definition.mAttributes);

    // The old value is restored rather than set to false, because templates nest: when an inner
    // instance ends, the rest of the outer body is still inside a template.
    const bool wasInside = context.mInsideTemplate;
    context.mInsideTemplate = true;
    BuildArray(definition.mBodyNode, context, filter, callback, flags);
    context.mInsideTemplate = wasInside;
    UnbindTemplateAttributes(state, context, definition.mAttributes);
}

void WalkWith(const Node* with, SShared& context, std::string_view filter, const Callback& callback, int flags)
{
    // Every value is worked out before any constant is added, so a source can't use another source
    // of the same element. With src="a" and src2="b", an "a" in the expression for b means
    // whatever "a" was outside.
    const WithConstants constants = ReadWithNode(with, context);
    for (const auto& [name, value] : constants.mStrings)
        context.AddStringConstant(name, value, false);
    // A number is added twice: as a double for expressions and as a string for text substitution.
    // The string form is cut to an integer, so 2.75 gives the double 2.75 and the string "2".
    for (const auto& [name, value] : constants.mDoubles)
    {
        context.AddDoubleConstant(name, value, false);
        context.AddStringConstant(name, std::to_string(XMLUtils::ConvertEvaluatedValue<int>(value)), false);
    }
    for (const auto& [name, value] : constants.mColours)
        context.AddColourConstant(name, value, false);

    BuildArray(with, context, filter, callback, flags);

    // The constants end with the element, so siblings that follow don't see them. Erasing by name
    // does nothing the second time if a name was declared twice.
    for (const auto& entry : constants.mStrings)
        context.mStringConstants.erase(entry.first);
    // Numbers have to leave both tables, since the loop above put each one in both.
    for (const auto& entry : constants.mDoubles)
    {
        context.mDoubleConstants.erase(entry.first);
        context.mStringConstants.erase(entry.first);
    }
    for (const auto& entry : constants.mColours)
        context.mColourConstants.erase(entry.first);
}

void LogMessage(const Node* message, SShared& context)
{
    // Asked first, so that with the log level off the text is neither resolved nor evaluated.
    if (!CLog::GetInstance()->IsEnabled("gui", LogLevel::Notice))
        return;
    const std::string text = XMLUtils::ResolveConstants(context, OwnText(message, "text"));
    std::string line = "[XML][DEBUG] Message node " + OwnText(message, "title") + ": " + text;
    // Only the presence of "eval" counts; its value is not read.
    if (XMLUtils::FindAttribute("eval", message, nullptr) != nullptr)
        line += ". Evaluated to: " + std::to_string(XMLUtils::ConvertEvaluatedValue<int>(
                                         ArithmeticExpression::Evaluate(text, context.mDoubleConstants)));
    CLOG("gui", LogLevel::Notice, line);
}
} // namespace

// The memory comes from the document's pool, so the caller must not free it and must not use it
// after the document is cleared or destroyed. The extra byte is for the terminator, which a
// string_view need not have: "abc" takes four bytes and an empty text takes one.
char* AllocateText(rapidxml::xml_document<char>& document, std::string_view text)
{
    char* copy = document.allocate_string(nullptr, text.size() + 1);
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = '\0';
    return copy;
}

// strict chooses the resolver: ResolveConstants when true, ResolveConstantsLenient when false,
// which is what BuildArray passes. The fraction is dropped after evaluation, so 1.9 gives 1 and
// -0.5 gives 0.
int EvaluateCondition(const Node* element, SShared& context, bool strict)
{
    const std::string text = XMLUtils::GetRequiredAttribute("constant", element, nullptr, "if");
    const std::string resolved = strict ? XMLUtils::ResolveConstants(context, text)
                                        : XMLUtils::ResolveConstantsLenient(context, text);
    return XMLUtils::ConvertEvaluatedValue<int>(ArithmeticExpression::Evaluate(resolved, context.mDoubleConstants));
}

void BuildArray(const Node* node, SShared& context, std::string_view filter, const Callback& callback, int flags)
{
    // One "replace" or "group" child turns the whole node into an array, and the loop further down
    // is then not run for it. The test is repeated for each nested node, as the recursion enters
    // here again.
    if (HasChildNamed(node, "replace") || HasChildNamed(node, "group"))
    {
        if ((flags & kRefuseArrays) != 0)
            ThrowArraysRefused();
        if (HasChildNamed(node, "for"))
            THROW_CEXCEPTION("Can't mix <for> and <replace> inside the same node");
        // The node serves as its own parent here, so a timed one has its title twice in the timing
        // line.
        ExpandArray(node, node, context, filter, callback, flags);
        return;
    }

    for (const Node* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        // Control-flow names are handled before the filter is looked at, so elements nested in
        // them are found whatever the filter asks for. A bare "template:" with no id is not an
        // instance and falls through to the callback as a plain element. "attribute" children are
        // skipped in this loop, even when the filter names them.
        const std::string_view name = NameOf(*child);
        if (name == "for")
        {
            const auto timer = TimerFor(child, node, flags);
            std::vector<XMLUtils::ForLoopVariable> variables = XMLUtils::ExpandForNode(child, context);
            // The body captures this frame by reference, so it may run only while this call is
            // active. Each pass walks the children of the "for" again.
            XMLUtils::RunForLoop(variables, context, (flags & kDefineDoubles) != 0,
                                 [&] { BuildArray(child, context, filter, callback, flags); });
        }
        else if (name.size() > kTemplatePrefix.size() && name.compare(0, kTemplatePrefix.size(), kTemplatePrefix) == 0)
            Instantiate(child, name.substr(kTemplatePrefix.size()), context, filter, callback, flags);
        else if (name == "attribute")
            continue;
        else if (name == "if")
        {
            const int value = EvaluateCondition(child, context, false);
            const bool signOnly = XMLUtils::FindAttribute("positive_or_negative", child, nullptr) != nullptr;
            // The plain form needs exactly 1, while "positive_or_negative" accepts anything from 1
            // up. A value of 3 therefore passes only with that attribute, and 0 or -1 pass with
            // neither.
            if (signOnly ? value >= 1 : value == 1)
                BuildArray(child, context, filter, callback, flags);
        }
        else if (name == "with")
            WalkWith(child, context, filter, callback, flags);
        else if (name == "array")
        {
            // Refused only when the walk reaches it, so the callback may already have received
            // earlier siblings.
            if ((flags & kRefuseArrays) != 0)
                ThrowArraysRefused();
            ExpandArray(child, node, context, filter, callback, flags);
        }
        else if (name == "message")
            LogMessage(child, context);
        else if (filter.empty() || filter == name)
            callback(child);
    }
}

void BuildArrayNode(const Node* node, SShared& context, const Callback& callback, int flags)
{
    // An empty filter lets every plain element through.
    BuildArray(node, context, {}, callback, flags);
}

WithConstants ReadWithNode(const Node* element, SShared& context)
{
    WithConstants constants;
    // The first source has no number and the next ones count from 2: src, src2, src3. Reading
    // stops at the first gap, so with src and src3 but no src2 only src is read, and src1 is not
    // looked for.
    for (int i = 1;; ++i)
    {
        const std::string suffix = i == 1 ? std::string() : std::to_string(i);
        const auto* src = XMLUtils::FindAttribute("src" + suffix, element, nullptr);
        if (src == nullptr)
            break;
        const std::string srcName = "src" + suffix;
        const std::string stringName = "string" + suffix;
        const std::string doubleName = "double" + suffix;
        const std::string colourName = "color" + suffix;
        const auto* text = XMLUtils::FindAttribute(stringName, element, nullptr);
        const auto* number = XMLUtils::FindAttribute(doubleName, element, nullptr);
        const auto* colour = XMLUtils::FindAttribute(colourName, element, nullptr);
        // Together these four checks leave exactly one kind of value for each source, which the
        // choice below relies on.
        if (text != nullptr && number != nullptr)
            THROW_CEXCEPTION("<with>: " + srcName + " can't have both " + stringName + " and " + doubleName + ".");
        if (text != nullptr && colour != nullptr)
            THROW_CEXCEPTION("<with>: " + srcName + " can't have both " + stringName + " and " + colourName + ".");
        if (number != nullptr && colour != nullptr)
            THROW_CEXCEPTION("<with>: " + srcName + " can't have both " + doubleName + " and " + colourName + ".");
        if (text == nullptr && number == nullptr && colour == nullptr)
            THROW_CEXCEPTION("<with>: " + srcName + " needs " + stringName + " or " + doubleName + " or " + colourName +
                             ".");
        // The name is taken literally; only the value goes through the context.
        const std::string name(ValueOf(*src));
        if (text != nullptr)
            constants.mStrings.emplace_back(name, context.SubstituteConstants(std::string(ValueOf(*text))));
        else if (number != nullptr)
            constants.mDoubles.emplace_back(
                name, ArithmeticExpression::Evaluate(
                          XMLUtils::ResolveConstantsLenient(context, std::string(ValueOf(*number))),
                          context.mDoubleConstants));
        else
            constants.mColours.emplace_back(name, context.ParseColour(std::string(ValueOf(*colour))));
    }
    return constants;
}

const Node* GetPredefinedStyle(const rapidxml::xml_attribute<char>* attribute,
                               const std::map<std::string, const Node*, std::less<>>& table)
{
    if (attribute == nullptr)
        return nullptr;
    // The table's std::less<> allows a lookup by string_view without building a std::string.
    const auto found = table.find(ValueOf(*attribute));
    if (found == table.end())
        THROW_CEXCEPTION("Style " + std::string(ValueOf(*attribute)) + " not existing");
    return found->second;
}
} // namespace JuceVelmoraLib::DeclarativeUI::UIBuilderUtils
