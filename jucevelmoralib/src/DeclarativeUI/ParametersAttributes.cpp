/*
 * Turns the parameter attributes of an XML element into ids and tooltip settings, then hands them
 * to a view. The record's constructor gathers ids in a fixed order: the numbered range, the
 * predefined style's children, the element's own children, and last the main parameter. Names have
 * their constants substituted before ResolveParamId maps them to ids, with -1 for an unknown one.
 * The id and title lists are shared by all these steps and match index by index for as long as
 * every entry has a title.
 */
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ControlElements.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
// Accepts a null node, so callers can pass on a missing style without a test of their own.
const rapidxml::xml_attribute<char>* Attribute(const Node* node, const char* name)
{
    return node != nullptr ? node->first_attribute(name) : nullptr;
}

// Built from the stored size because rapidxml does not end a value with a zero in its
// non-destructive parse modes. A missing attribute and an empty one both give an empty string.
std::string Value(const rapidxml::xml_attribute<char>* attribute)
{
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

// The element's attribute, else its predefined style's.
const rapidxml::xml_attribute<char>* WithStyle(const Node* node, const Node* style, const char* name)
{
    // Presence decides, not content: an empty attribute on the element still hides the style's.
    const auto* attribute = Attribute(node, name);
    return attribute != nullptr ? attribute : Attribute(style, name);
}

// Strictly a decimal integer of 32 bits after optional white space and sign; false otherwise.
bool ParseLeadingInteger(const std::string& text, long long& value)
{
    size_t i = 0;
    // The cast matters here and below: isspace and isdigit are undefined for negative char values,
    // which bytes of UTF-8 text can be.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // A sign without a digit after it fails, and value is then left untouched.
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
    long long number = 0;
    // Stops at the first non-digit without failing, so "12px" yields 12.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    {
        number = number * 10 + (text[i] - '0');
        // Keeps a long run of digits from overflowing. "99999999999" stops at 9999999999, which is
        // still outside the int range, so the callers' range checks refuse it.
        if (number > 1LL << 32)
            break;
    }
    value = negative ? -number : number;
    return true;
}
} // namespace

// Text without a number and a number beyond 32 bits both give 0, so a caller cannot tell them from
// a written 0.
std::int32_t LeadingInteger(const std::string& text)
{
    long long value = 0;
    if (!ParseLeadingInteger(text, value) || value < INT_MIN || value > INT_MAX)
        return 0;
    return static_cast<std::int32_t>(value);
}

std::int32_t ResolveParamId(const std::string& componentName, SShared& context, const std::string& name, bool internal)
{
    bool flag = internal;
    const auto id = context.mParamIdLookup
                        ? static_cast<std::int32_t>(context.mParamIdLookup(componentName, name, flag))
                        : -1;
    // -1 is the mark for "not found" throughout, so a missing lookup and one that returns -1
    // continue in the same way.
    if (id != -1)
        return id;
    // Comes before the numeric reading, so in strict mode even a name such as "42" must be known
    // to the lookup. Otherwise "42" gives 42 and "gain" gives -1.
    if (context.mStrictParamIds)
        THROW_CEXCEPTION("Param id not found " + name);
    long long value = 0;
    if (!ParseLeadingInteger(name, value) || value < INT_MIN || value > INT_MAX)
        return -1;
    return static_cast<std::int32_t>(value);
}

ParamAttribute GetParamAttribute(const Node* node, const std::string& componentName, const std::string& attribute,
                                 SShared& context)
{
    const auto* found = Attribute(node, attribute.c_str());
    if (found == nullptr)
        THROW_CEXCEPTION("No parameter attribute for node " + componentName);
    ParamAttribute result;
    // Substituted before the lookup, which lets one attribute text name a different parameter on
    // each pass of the multi-param loop.
    result.mName = context.SubstituteConstants(Value(found));
    // Read as a number above 0: "1" sets it, while "0", "true" and a missing attribute do not.
    result.mInternal = LeadingInteger(Value(Attribute(node, "internal"))) > 0;
    result.mId = ResolveParamId(componentName, context, result.mName, result.mInternal);
    return result;
}

int AddMultipleParam(const Node* element, const std::string& componentName, SShared& context,
                     std::vector<std::int32_t>& ids, std::vector<std::string>& titles)
{
    const std::string name = XMLUtils::GetRequiredStringAttribute(context, "param", element, nullptr, "");
    const std::int32_t id = ResolveParamId(componentName, context, name, false);
    const auto* titleAttribute = Attribute(element, "title");
    if (titleAttribute == nullptr)
    {
        // An untitled entry grows ids alone. From then on the two lists differ in length, and the
        // check below refuses any later titled entry.
        ids.push_back(id);
        return -1;
    }
    if (titles.size() != ids.size())
        THROW_CEXCEPTION("Component " + componentName +
                         " : You cannot add multiple_params with a title after multiple_params without title.");
    const std::string title = context.SubstituteConstants(Value(titleAttribute));
    const auto found = std::find(titles.begin(), titles.end(), title);
    if (found != titles.end())
    {
        // A known title keeps its place and only its id changes: with A=1 and B=2 in the lists, a
        // new A=7 gives ids 7, 2 and returns 0.
        const auto position = found - titles.begin();
        ids[static_cast<size_t>(position)] = id;
        return static_cast<int>(position);
    }
    titles.push_back(title);
    ids.push_back(id);
    return -1;
}

namespace
{
void ReadMultipleParamsChildren(const Node* node, const std::string& componentName, SShared& context,
                                std::vector<std::int32_t>& ids, std::vector<std::string>& titles, bool ownChildren)
{
    // Splits the titles into those inherited from earlier steps and those added by this call. A
    // nested "params" element takes its own count, so it may override a title that its parent has
    // already added.
    const size_t titlesBefore = titles.size();
    // Control-flow elements ("for", "if", templates) expand here as they do anywhere in a description.
    UIBuilderUtils::BuildArrayNode(
        node, context,
        [&](const Node* child) {
            const std::string_view childName(child->name(), child->name_size());
            if (childName == "multiple_params")
            {
                const int position = AddMultipleParam(child, componentName, context, ids, titles);
                // Only a repeat within this call is an error. With two inherited titles, finding
                // the title again at position 1 is an override, while position 2 means that two of
                // the element's own children share it.
                if (ownChildren && position >= 0 && static_cast<size_t>(position) >= titlesBefore)
                    THROW_CEXCEPTION("Component " + componentName +
                                     " : There are multiple_params nodes sharing the same title, this seems to be a "
                                     "typo.");
            }
            else if (childName == "params")
                ForEachMultipleParams(child, componentName, context, ids, titles);
        },
        0);
}
} // namespace

void ForEachMultipleParams(const Node* node, const std::string& componentName, SShared& context,
                           std::vector<std::int32_t>& ids, std::vector<std::string>& titles)
{
    // The style goes first so that the element's own children can replace its entries by title; in
    // the other order the style would win.
    if (const Node* style = context.GetPredefinedStyleNode(node))
        ReadMultipleParamsChildren(style, componentName, context, ids, titles, false);
    ReadMultipleParamsChildren(node, componentName, context, ids, titles, true);
}

ParametersAttributes::ParametersAttributes(const Node* node, const std::string& componentName, SShared& context,
                                           const std::string& mainAttribute)
    : mGenerator(context.mParamControllerGenerator)
{
    if (Attribute(node, "multi-param") != nullptr)
    {
        // Both bounds are checked before any constant is written.
        for (const char* bound : {"param-idx-min", "param-idx-max"})
            if (Attribute(node, bound) == nullptr)
                THROW_CEXCEPTION(std::string("Attribute (") + bound + ") required not defined");
        // The bounds are read as plain leading integers, without constant substitution. They go
        // into the shared context and are not removed afterwards, so later expressions can see
        // them.
        context.mDoubleConstants["PARAM_MIN"] = LeadingInteger(Value(Attribute(node, "param-idx-min")));
        context.mDoubleConstants["PARAM_MAX"] = LeadingInteger(Value(Attribute(node, "param-idx-max")));
        if (context.mDoubleConstants.count("PARAM_MIN") == 0)
            THROW_CEXCEPTION("PARAM_MIN need to be defined as double when using multi-param");
        if (context.mDoubleConstants.count("PARAM_MAX") == 0)
            THROW_CEXCEPTION("PARAM_MAX need to be defined when using multi-param");
        // The loop below overwrites this constant on each pass and leaves it at the last index, so
        // the description has to have defined it beforehand.
        if (context.mStringConstants.count("PARAM_IDX") == 0)
            THROW_CEXCEPTION("PARAM_IDX need to be defined as string when using multi-param");
        const auto first = static_cast<long long>(std::trunc(context.mDoubleConstants["PARAM_MIN"]));
        const auto last = static_cast<long long>(std::trunc(context.mDoubleConstants["PARAM_MAX"]));
        // A range whose maximum lies below its minimum adds nothing. The long long counter can
        // step past a last value of INT_MAX without overflowing.
        for (long long i = first; i <= last; ++i)
        {
            context.mStringConstants["PARAM_IDX"] = std::to_string(i);
            const ParamAttribute param = GetParamAttribute(node, componentName, "multi-param", context);
            mParamIds.push_back(param.mId);
            mParamNames.push_back(param.mName);
        }
    }
    // Runs after the range, whose names already fill mParamNames, so a child whose title equals
    // one of them replaces that id instead of adding another.
    ForEachMultipleParams(node, componentName, context, mParamIds, mParamNames);

    if (Attribute(node, mainAttribute.c_str()) != nullptr)
    {
        // The main parameter is kept apart from mParamIds. Without its attribute the first listed
        // id stands in, and mParamName stays empty.
        const ParamAttribute param = GetParamAttribute(node, componentName, mainAttribute, context);
        mParamName = param.mName;
        mParamId = param.mId;
        mInternal = param.mInternal;
    }
    else if (!mParamIds.empty())
        mParamId = mParamIds.front();

    const Node* style = context.GetPredefinedStyleNode(node);
    // When given, only a leading number above 0 keeps the tooltip on; when absent, the default of
    // true stands.
    if (const auto* tooltip = WithStyle(node, style, "param-tooltip"))
        mParamTooltip = LeadingInteger(context.SubstituteConstants(Value(tooltip))) > 0;
    // String constants as well as double ones: "${POPUP}" may name either.
    if (const auto* popup = WithStyle(node, style, "param-tooltip-popup"))
        mTooltipPopup = xml_tools::AttributeToBool(popup, componentName, context.mDoubleConstants,
                                                   context.mStringConstants, context.mDollarSyntax)
                            ? 1
                            : 0;
    mTooltipDescription = XMLUtils::GetOptionalBoolAttribute("param-tooltip-desc", node, style, true,
                                                             context.mDoubleConstants);
}

void ReadViewParamAttributes(const Node* node, const std::string& componentName, SShared& context,
                             const ParametersAttributes& record, IViewControlled& view, bool reinitialise)
{
    // An empty list leaves the view's ids alone, so an element that names only its main parameter
    // does not lose them.
    if (reinitialise && !record.mParamIds.empty())
        view.ResetParamIds(record.mParamIds);
    if (const auto* macro = Attribute(node, "macro-param-id"))
    {
        bool internal = false;
        const std::string name = context.SubstituteConstants(Value(macro));
        // Asks the lookup directly instead of ResolveParamId, so an unknown macro neither throws
        // in strict mode nor gets read as a number.
        const auto id = context.mParamIdLookup
                            ? static_cast<std::int32_t>(context.mParamIdLookup(componentName, name, internal))
                            : -1;
        // A macro parameter nobody knows binds nothing.
        if (id != -1 && view.GetGenerator() != nullptr)
            view.mMacroController = view.GetGenerator()->CreateParamController(id, view.GetOwner(), &view);
    }
    const Node* style = context.GetPredefinedStyleNode(node);
    if (const auto* name = WithStyle(node, style, "param-tooltip-name"))
        view.mTooltipName = context.SubstituteConstants(Value(name));
    // The colour is reset when the attribute is missing, whereas a missing tooltip name leaves the
    // view's present one in place.
    if (const auto* colour = WithStyle(node, style, "param-tooltip-color"))
        view.mTooltipColour = AColour::ParseColour(context, Value(colour));
    else
        view.mTooltipColour = juce::Colour(SmartComponent::kUnsetColour);
}

void ApplyParametersAttributes(SmartComponent& component, IViewControlled& view,
                               ParamTooltipManagerBase* tooltipManager, const ParametersAttributes& record)
{
    if (tooltipManager == nullptr || !record.mParamTooltip)
        return;
    // 2 means that the description said nothing, so the view keeps its own popup setting.
    if (record.mTooltipPopup != 2)
        view.mTooltipPopup = record.mTooltipPopup == 1;
    view.mTooltipDescription = record.mTooltipDescription;
    // Registered last, when the view already carries its settings.
    tooltipManager->Watch(component, &view);
}
} // namespace JuceVelmoraLib::DeclarativeUI
