/*
 * Turns the XML elements that describe mapping destinations into plain records, and later picks
 * the target that fits the current parameter values. LoadDefaultParams drives the reading: for
 * each dest it calls LoadRange and LoadCondition, then refills the instrument's record from the
 * same container. LoadDefaultMacros runs it once for each macro element. ResolveMappingDestination
 * needs no XML; it walks the loaded conditions and reads live values through the resolver and the
 * parameter manager. The loader writes a test operand only when its attribute is present and the
 * resolver takes -1 as not set, so the two halves rely on the record's initial values.
 */
#include "wrapperlib/src/Macros/ParamMappingInstrumentData.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/stlutils.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <type_traits>

namespace WrapperLib
{
namespace ParamMappingInstrumentData
{
namespace
{
using xml_tools::Node;

// Visits the children in document order, which the callers depend on for the order of conditions.
// A null name takes elements of all tags, and text and comment nodes are skipped either way.
template <class Visit>
void ForEachChild(const Node& node, const char* name, Visit&& visit)
{
    for (const Node* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        if (name != nullptr && xml_tools::NameOf(*child) != name)
            continue;
        visit(*child);
    }
}

void ReplaceLoopNames(std::string& text, int loop, int loop2)
{
    // IDX2 has to be replaced first, because IDX is its prefix. With loop 3 and loop2 5,
    // "oscIDX_envIDX2" becomes "osc3_env5"; the other order would turn the second name into
    // "env32". A number of -1 means there is no such loop, and its replacement is not run.
    if (loop2 != -1)
        stlutils::ReplaceAllInPlace(text, "IDX2", std::to_string(loop2));
    if (loop != -1)
        stlutils::ReplaceAllInPlace(text, "IDX", std::to_string(loop));
}

// Reads the float attribute into the field when present; true when it was.
bool ReadFloat(const Node& element, const char* name, float& field)
{
    if (const auto text = FindAttribute(element, name))
    {
        field = ParseFloat(*text);
        return true;
    }
    return false;
}

// Folds an absent attribute and an empty one into the same result. Where the difference matters,
// as for else_display_name, the caller uses FindAttribute directly.
std::string Text(const Node& element, const char* name)
{
    return FindAttribute(element, name).value_or(std::string());
}

bool ReadBool(const Node& element, const char* name, bool fallback)
{
    const auto text = FindAttribute(element, name);
    // The fallback covers only an absent attribute; text that is present, even when empty, goes to
    // ParseBool.
    if (!text)
        return fallback;
    return xml_tools::ParseBool(*text, xml_tools::NameOf(element), name);
}

void ReadLoopBounds(const Node& loop, int& from, int& to)
{
    const auto fromText = FindAttribute(loop, "from");
    const auto toText = FindAttribute(loop, "to");
    // Both bounds are checked before either is parsed. The callers treat the range as inclusive,
    // so from 1 to 3 gives three rounds, and a from above to gives none.
    if (!fromText || !toText)
        THROW_CEXCEPTION("[XML] Mapping : For Node bad formed (from and to are mandatory)");
    from = ParseInt(*fromText);
    to = ParseInt(*toText);
}
} // namespace

// Copies the text into a string of its own, so the result stays valid after the XML document is
// gone. An attribute that is present but empty gives an empty string, not nullopt, and several
// loaders depend on that difference.
std::optional<std::string> FindAttribute(const xml_tools::Node& element, const char* name)
{
    const xml_tools::Attribute* attribute = element.first_attribute(name);
    if (attribute == nullptr)
        return std::nullopt;
    return std::string(xml_tools::ValueOf(*attribute));
}

namespace
{
// Shared by the three Parse functions, which supply the number type and the two exception texts.
// Characters after the number are not looked at: "12abc" gives 12. Text without a leading number
// throws invalid_argument, and a number that does not fit the type throws out_of_range.
template <class Number>
Number ParseNumber(std::string_view text, const char* invalid, const char* range)
{
    // As the standard conversions read numbers: leading white space and a "+" sign are taken.
    Number value {};
    const char* begin = text.data();
    const char* end = begin + text.size();
    // std::from_chars takes no leading white space, so it is stepped over by hand. The range from
    // '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
    while (begin != end && (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')))
        ++begin;
    if (begin != end && *begin == '+')
    {
        ++begin;
        // Once the "+" is skipped, from_chars would happily read the rest of "+-5" as -5, so a
        // second sign is refused here.
        if (begin != end && *begin == '-')
            throw std::invalid_argument(invalid);
    }
    // from_chars ignores the locale, so "0.5" reads the same on a system that writes a decimal
    // comma.
    const auto [ptr, error] = std::from_chars(begin, end, value);
    if (error == std::errc::result_out_of_range)
        throw std::out_of_range(range);
    if (error != std::errc() || ptr == begin)
        throw std::invalid_argument(invalid);
    return value;
}
} // namespace

float ParseFloat(std::string_view text)
{
    return ParseNumber<float>(text, "invalid stof argument", "stof argument out of range");
}

int32_t ParseInt(std::string_view text)
{
    return ParseNumber<int32_t>(text, "invalid stoi argument", "stoi argument out of range");
}

// from_chars accepts a minus sign only for signed types, so "-1" ends as invalid_argument here and
// does not wrap to a large number.
uint32_t ParseUnsigned(std::string_view text)
{
    return ParseNumber<uint32_t>(text, "invalid stoul argument", "stoul argument out of range");
}

// Overwrites only the fields whose attributes are present. A caller can therefore fill the range
// with inherited values first and let the element override some of them. The return value is true
// in all cases that do not throw.
bool LoadRange(const xml_tools::Node& element, MappingRange& range)
{
    const std::pair<const char*, std::string*> fields[] = {
        {"min", &range.mMin},          {"max", &range.mMax},          {"env_ymin", &range.mEnvYMin},
        {"env_ymid", &range.mEnvYMid}, {"env_xmid", &range.mEnvXMid}, {"env_ymax", &range.mEnvYMax}};
    for (const auto& [name, field] : fields)
        if (auto text = FindAttribute(element, name))
            *field = std::move(*text);
    // Step numbers start at 1 and must have no gap: with env_step1 and env_step3 only the first is
    // read. The loop is bounded by the number of points, which by the error text is one more than
    // the permitted steps, so a 32nd step is still read and refused instead of being silently
    // dropped.
    for (size_t step = 1; step <= kMaxEnvelopePoints; ++step)
    {
        const std::string name = "env_step" + std::to_string(step);
        auto text = FindAttribute(element, name.c_str());
        if (!text)
            break;
        range.mSteps.push_back(std::move(*text));
        if (range.mSteps.size() > kMaxEnvelopeSteps)
            THROW_CEXCEPTION("Does not support more than 31 steps (e.g 32 points) on envelopes - you must modify both "
                             "gui-macro.xml and macro-internal-params.xml");
    }
    return true;
}

// Returns false for an element that carries no usable test, and by then the condition may be
// partly filled, so callers build it in a local object and drop it on false. Loop numbers of -1
// mean the element stands outside a for block.
bool LoadCondition(const xml_tools::Node& element, MappingCondition& condition, int loop, int loop2)
{
    auto ifText = FindAttribute(element, "if");
    auto paramText = FindAttribute(element, "param");
    if (!ifText || !paramText)
        return false;
    condition.mIf = std::move(*ifText);
    condition.mParam = std::move(*paramText);
    ReplaceLoopNames(condition.mIf, loop, loop2);
    ReplaceLoopNames(condition.mParam, loop, loop2);

    // The || chain stops at the first attribute found, so only one operand is stored. With both
    // discrete_value="2" and value="0.5", the second is never read. ResolveMappingDestination
    // tests the operands in the same order.
    const bool tested = ReadFloat(element, "discrete_value", condition.mDiscreteValue) ||
                        ReadFloat(element, "not_discrete_value", condition.mNotDiscreteValue) ||
                        ReadFloat(element, "value", condition.mValue) ||
                        ReadFloat(element, "greater_than", condition.mGreaterThan) ||
                        ReadFloat(element, "less_than", condition.mLessThan);
    if (!tested)
    {
        // The presence of sample_active is enough; its text is not read. Without any test the
        // condition is usable only when its if text is "1", which the resolver takes as
        // unconditional.
        if (element.first_attribute("sample_active") != nullptr)
            condition.mSampleActive = true;
        else if (condition.mIf != "1")
            return false;
    }
    condition.mDisplayName = Text(element, "display_name");

    if (auto andIf = FindAttribute(element, "and_if"))
    {
        condition.mAndIf = std::move(*andIf);
        ReplaceLoopNames(condition.mAndIf, loop, loop2);
        // Unlike the first test, these reads do not exclude one another. Each operand present is
        // stored, and the order of the checks in ResolveMappingDestination decides which one
        // counts.
        ReadFloat(element, "and_discrete_value", condition.mAndDiscreteValue);
        ReadFloat(element, "and_not_discrete_value", condition.mAndNotDiscreteValue);
        ReadFloat(element, "and_value", condition.mAndValue);
        ReadFloat(element, "and_not_value", condition.mAndNotValue);
        ReadFloat(element, "and_greater_than", condition.mAndGreaterThan);
        ReadFloat(element, "and_less_than", condition.mAndLessThan);
        // A third test is looked for only inside the second, so and2_if without and_if has no
        // effect.
        if (auto and2If = FindAttribute(element, "and2_if"))
        {
            condition.mAnd2If = std::move(*and2If);
            ReplaceLoopNames(condition.mAnd2If, loop, loop2);
            ReadFloat(element, "and2_discrete_value", condition.mAnd2DiscreteValue);
            ReadFloat(element, "and2_not_discrete_value", condition.mAnd2NotDiscreteValue);
            ReadFloat(element, "and2_value", condition.mAnd2Value);
            ReadFloat(element, "and2_not_value", condition.mAnd2NotValue);
        }
    }

    condition.mElseParam = Text(element, "else_param");
    ReplaceLoopNames(condition.mElseParam, loop, loop2);
    const auto elseDisplay = FindAttribute(element, "else_display_name");
    condition.mElseDisplayName = elseDisplay.value_or(std::string());
    // The alternative target borrows the main display name only when else_display_name is absent.
    // Written as an empty attribute, it stays empty, and LoadDefaultParams then adds no display
    // rule for that target.
    if (!condition.mDisplayName.empty() && !condition.mElseParam.empty() && !elseDisplay)
        condition.mElseDisplayName = condition.mDisplayName;

    return LoadRange(element, condition.mRange);
}

// Works in a fixed order: the destinations, the check of their order, then the record. The
// destination list is emptied first and the record is replaced as a whole, so calling this twice
// on one record keeps only the second container's data.
bool LoadDefaultParams(const xml_tools::Node& container, std::vector<MappingDestination>& destinations,
                       InstrumentMappingData& record)
{
    destinations.clear();
    ForEachChild(container, "dest", [&](const Node& dest) {
        MappingDestination destination;
        destination.mName = xml_tools::GetRequiredAttribute(&dest, "name");
        destination.mSelectable = ReadBool(dest, "selectable", true);
        destination.mDisplayName = Text(dest, "display_name");
        destination.mDisplayParamName = Text(dest, "display_param_name");
        LoadRange(dest, destination.mRange);

        // A dest element may carry a condition in its own attributes. It is stored ahead of the
        // child conditions, so the resolver looks at it first. No range is copied beforehand,
        // since LoadCondition reads the range attributes from this same element.
        MappingCondition inline_;
        if (LoadCondition(dest, inline_, -1, -1))
            destination.mConditions.push_back(std::move(inline_));

        // One pass over all tags, not one pass per tag, keeps condition and for children in
        // document order. The resolver stops at the first condition that decides, so that order is
        // part of the mapping's meaning.
        ForEachChild(dest, nullptr, [&](const Node& child) {
            const std::string_view tag = xml_tools::NameOf(child);
            if (tag == "condition")
            {
                MappingCondition condition;
                // The condition starts with the destination's range, and LoadCondition then
                // overrides only what the condition element states itself.
                condition.mRange = destination.mRange;
                if (LoadCondition(child, condition, -1, -1))
                    destination.mConditions.push_back(std::move(condition));
            }
            else if (tag == "for")
            {
                int from = 0;
                int to = 0;
                ReadLoopBounds(child, from, to);
                const auto idx2 = FindAttribute(child, "idx2");
                // The counter is wider than the bounds, so a to of 2147483647 still ends the loop;
                // an int counter would overflow at the last increment.
                for (int64_t i = from; i <= to; ++i)
                {
                    int second = -1;
                    if (idx2)
                    {
                        // The idx2 text is an expression of the loop number: for "IDX+1" in round
                        // 3 the value is 4, so IDX2 in the condition becomes 4.
                        const ArithmeticExpression::OrderedConstants variables {{"IDX", static_cast<double>(i)}};
                        const double value = ArithmeticExpression::Evaluate(*idx2, variables);
                        // Converting a non-finite or too large double to int is undefined, so such
                        // results become -1, which means no second number. Other values are cut
                        // toward zero: 2.9 gives 2.
                        second = std::isfinite(value) && std::fabs(value) < 2147483647.0 ? static_cast<int>(value) : -1;
                    }
                    ForEachChild(child, "condition", [&](const Node& element) {
                        MappingCondition condition;
                        condition.mRange = destination.mRange;
                        if (LoadCondition(element, condition, static_cast<int>(i), second))
                            destination.mConditions.push_back(std::move(condition));
                    });
                }
            }
        });

        ForEachChild(dest, "layout", [&](const Node& layout) {
            destination.mLayouts.push_back(
                {xml_tools::GetRequiredAttribute(&layout, "name"), xml_tools::GetRequiredAttribute(&layout, "param")});
        });
        destinations.push_back(std::move(destination));
    });

    // Discrete destinations must come before the named continuous ones. A discrete entry after a
    // continuous one throws, while a continuous entry without a name does not count and may stand
    // anywhere.
    bool continuous = false;
    for (const MappingDestination& destination : destinations)
    {
        if (!destination.IsDiscrete() && !destination.mName.empty())
            continuous = true;
        else if (destination.IsDiscrete() && continuous)
            THROW_CEXCEPTION("[Mapping] Cannot define a discrete parameter after a continuous parameter on mapping");
    }

    // The record is reset only after the destinations passed the check, so an exception above
    // leaves the former record as it was.
    record = InstrumentMappingData();
    ForEachChild(container, "link", [&](const Node& element) {
        const auto name = FindAttribute(element, "name");
        const auto linked = FindAttribute(element, "linked_param");
        const auto value = FindAttribute(element, "linked_value");
        if (!name || !linked || !value)
            return;
        MappingLink link;
        link.mName = *name;
        link.mLinkedParam = *linked;
        link.mLinkedValue = ParseFloat(*value);
        ReadFloat(element, "linked_if_value", link.mLinkedIfValue);
        const auto linked2 = FindAttribute(element, "linked_param2");
        const auto value2 = FindAttribute(element, "linked_value2");
        // The second linked parameter counts only as a pair: with linked_param2 but no
        // linked_value2 the link is stored with its first half alone.
        if (linked2 && value2)
        {
            link.mLinkedParam2 = *linked2;
            link.mLinkedValue2 = ParseFloat(*value2);
            ReadFloat(element, "linked_if_value2", link.mLinkedIfValue2);
        }
        record.mLinks.push_back(std::move(link));
    });
    ForEachChild(container, "names", [&](const Node& element) {
        const auto name = FindAttribute(element, "name");
        const auto display = FindAttribute(element, "display_param_name");
        if (name && display)
            record.mNames.push_back({*name, *display});
    });
    ForEachChild(container, "display", [&](const Node& element) {
        const auto param = FindAttribute(element, "param");
        const auto display = FindAttribute(element, "display_name");
        if (!param || !display)
            return;
        DisplayNameRule rule {*param, *display, Text(element, "cond_param"), 0};
        if (const auto value = FindAttribute(element, "cond_discrete_value"))
            rule.mCondDiscreteValue = ParseInt(*value);
        record.mDisplays.push_back(std::move(rule));
    });
    ForEachChild(container, "for", [&](const Node& loop) {
        const auto fromText = FindAttribute(loop, "from");
        const auto toText = FindAttribute(loop, "to");
        if (!fromText || !toText)
        {
            // A container-level loop without bounds is logged and skipped, whereas the same
            // mistake inside a dest throws from ReadLoopBounds and ends the whole load.
            CLOG("parameters", LogLevel::Error, "[XML] Mapping : For Node bad formed (from and to are mandatory)");
            return;
        }
        const int from = ParseInt(*fromText);
        const int to = ParseInt(*toText);
        for (int64_t i = from; i <= to; ++i)
            ForEachChild(loop, "display", [&](const Node& element) {
                auto param = FindAttribute(element, "param");
                const auto display = FindAttribute(element, "display_name");
                auto condParam = FindAttribute(element, "cond_param");
                const auto condValue = FindAttribute(element, "cond_discrete_value");
                // In a loop the condition attributes are mandatory, while a display element
                // directly under the container may leave them out.
                if (!param || !display || !condParam || !condValue)
                    return;
                stlutils::ReplaceAllInPlace(*param, "IDX", std::to_string(i));
                stlutils::ReplaceAllInPlace(*condParam, "IDX", std::to_string(i));
                record.mDisplays.push_back({*param, *display, *condParam, ParseInt(*condValue)});
            });
    });
    // Display names given on destinations and conditions become rules too, appended after the
    // explicit ones. They carry an empty condition name and -1, unlike the explicit rules, whose
    // number is 0 when none is given.
    for (const MappingDestination& destination : destinations)
    {
        for (const MappingCondition& condition : destination.mConditions)
        {
            if (!condition.mParam.empty() && !condition.mDisplayName.empty())
                record.mDisplays.push_back({condition.mParam, condition.mDisplayName, std::string(), -1});
            if (!condition.mElseParam.empty() && !condition.mElseDisplayName.empty())
                record.mDisplays.push_back({condition.mElseParam, condition.mElseDisplayName, std::string(), -1});
        }
        if (!destination.mDisplayName.empty() && !destination.mName.empty())
        {
            record.mDisplays.push_back({destination.mName, destination.mDisplayName, std::string(), -1});
            if (!destination.mDisplayParamName.empty())
                record.mNames.push_back({destination.mName, destination.mDisplayParamName});
        }
    }
    ForEachChild(container, "bipolar", [&](const Node& element) {
        if (const auto name = FindAttribute(element, "name"))
            record.mBipolar.push_back(*name);
    });
    ForEachChild(container, "for", [&](const Node& loop) {
        const auto fromText = FindAttribute(loop, "from");
        const auto toText = FindAttribute(loop, "to");
        // No log here, because the display pass above has already reported this same element.
        if (!fromText || !toText)
            return;
        const int from = ParseInt(*fromText);
        const int to = ParseInt(*toText);
        for (int64_t i = from; i <= to; ++i)
            ForEachChild(loop, "bipolar", [&](const Node& element) {
                if (auto name = FindAttribute(element, "name"))
                {
                    stlutils::ReplaceAllInPlace(*name, "IDX", std::to_string(i));
                    record.mBipolar.push_back(*name);
                }
            });
    });
    // False only says that no dest was found; the record has been refilled all the same.
    return !destinations.empty();
}

bool LoadDefaultMacros(const xml_tools::Node* element, DefaultMacroLists& macros, InstrumentRecords& records,
                       int32_t instrumentId)
{
    if (instrumentId < 0 || static_cast<size_t>(instrumentId) >= kMappingInstrumentCount)
        throw std::out_of_range("default macros of instrument " + std::to_string(instrumentId));
    std::vector<DefaultMacro>& list = macros[static_cast<size_t>(instrumentId)];
    list.clear();
    // Callers pass the result of first_node directly, so a file without the element arrives here
    // as null and leaves the list empty, which counts as success.
    if (element == nullptr)
        return true;
    ForEachChild(*element, "macro", [&](const Node& macroElement) {
        DefaultMacro macro;
        macro.mName = Text(macroElement, "name");
        macro.mDisplayParamName = Text(macroElement, "display_param_name");
        // The result is not used: a macro without destinations is kept, so the position in the
        // list still matches the position of the macro element in the file.
        LoadDefaultParams(macroElement, macro.mDestinations, records[static_cast<size_t>(instrumentId)]);
        list.push_back(std::move(macro));
    });
    return true;
}
} // namespace ParamMappingInstrumentData

namespace
{
int DiscreteIndex(size_t count, float value)
{
    return DiscreteItemIndex(static_cast<int>(count), value);
}

struct TestedValue
{
    float mValue = 0.0f;
    size_t mItems = 0;
};

// Gives nullopt, with a log entry, both for a name the resolver does not know and for an id the
// manager does not hold. A value that is not a float reads as 0. The id is handed out only once
// the parameter was found, so SampleActive can look it up again.
std::optional<TestedValue> ReadTested(const std::string& name, uint32_t slot, const MappingNameResolver& resolve,
                                      IParamManager& params, ParamId* outId = nullptr)
{
    const auto id = resolve(name);
    if (!id)
    {
        CLOG("parameters", LogLevel::Error, "ParamMappingMgr: Can't find parameter '", name, "' in slot ", slot);
        return std::nullopt;
    }
    try
    {
        const ParamInterface& parameter = params.GetParamInterface(*id);
        if (outId != nullptr)
            *outId = *id;
        return TestedValue {parameter.GetValue().IsFloat() ? parameter.GetValue().GetFloat() : 0.0f,
                            parameter.GetItemCount()};
    }
    catch (const std::exception&)
    {
        CLOG("parameters", LogLevel::Error, "ParamMappingMgr: Can't find parameter '", name, "' in slot ", slot);
        return std::nullopt;
    }
}

bool SampleActive(ParamId id, IParamManager& params)
{
    const ParamValue& value = params.GetParamInterface(id).GetValue();
    // A sample counts as active when the value holds data and its first byte is not zero; empty
    // data or another value type counts as inactive.
    if (!value.IsData() || value.GetLength() == 0)
        return false;
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
    value.GetData(bytes, length);
    return bytes != nullptr && length > 0 && bytes[0] != 0;
}
} // namespace

// Goes through the conditions in file order and returns at the first one that decides. A condition
// that holds gives its param; one that fails but names an else_param gives that, and later
// conditions are not looked at. A failed condition without an alternative passes control to the
// next.
ResolvedDestination ResolveMappingDestination(const MappingDestination& destination, uint32_t slot,
                                              const MappingNameResolver& resolve, IParamManager& params)
{
    ResolvedDestination result {destination.mName, destination.mRange};
    for (const MappingCondition& condition : destination.mConditions)
    {
        if (condition.mIf == "1")
            return {condition.mParam, condition.mRange};
        ParamId testedId = kNoParamId;
        const auto tested = ReadTested(condition.mIf, slot, resolve, params, &testedId);
        // When the tested parameter cannot be read, the search ends with the plain destination
        // instead of trying the next condition.
        if (!tested)
            return result;
        const float v = tested->mValue;
        // Starts true, so a condition without any operand set passes. An operand of -1 means not
        // set, and only the first one that is set is compared.
        bool holds = true;
        if (condition.mSampleActive)
            holds = SampleActive(testedId, params);
        else if (condition.mDiscreteValue != -1.0f)
            holds = static_cast<float>(DiscreteIndex(tested->mItems, v)) == condition.mDiscreteValue;
        else if (condition.mNotDiscreteValue != -1.0f)
            holds = static_cast<float>(DiscreteIndex(tested->mItems, v)) != condition.mNotDiscreteValue;
        else if (condition.mValue != -1.0f)
            holds = v == condition.mValue;
        else if (condition.mGreaterThan != -1.0f)
            holds = v >= condition.mGreaterThan;
        else if (condition.mLessThan != -1.0f)
            holds = v <= condition.mLessThan;

        if (!condition.mAndIf.empty())
        {
            // If the second parameter cannot be read, the outcome of the first test stands and the
            // third test is skipped as well.
            if (const auto second = ReadTested(condition.mAndIf, slot, resolve, params))
            {
                const float w = second->mValue;
                const float index = static_cast<float>(DiscreteIndex(second->mItems, w));
                // The comparisons with a limit come first here, so and_greater_than wins over
                // and_discrete_value when the file gives both. Both limits are inclusive: 0.5
                // passes a limit of 0.5.
                if (condition.mAndGreaterThan != -1.0f)
                    holds = holds && w >= condition.mAndGreaterThan;
                else if (condition.mAndLessThan != -1.0f)
                    holds = holds && w <= condition.mAndLessThan;
                else if (condition.mAndDiscreteValue != -1.0f)
                    holds = holds && index == condition.mAndDiscreteValue;
                else if (condition.mAndNotDiscreteValue != -1.0f)
                    holds = holds && index != condition.mAndNotDiscreteValue;
                else if (condition.mAndValue != -1.0f)
                    holds = holds && w == condition.mAndValue;
                else if (condition.mAndNotValue != -1.0f)
                    holds = holds && w != condition.mAndNotValue;

                if (!condition.mAnd2If.empty())
                    if (const auto third = ReadTested(condition.mAnd2If, slot, resolve, params))
                    {
                        const float u = third->mValue;
                        const float index3 = static_cast<float>(DiscreteIndex(third->mItems, u));
                        if (condition.mAnd2DiscreteValue != -1.0f)
                            holds = holds && index3 == condition.mAnd2DiscreteValue;
                        else if (condition.mAnd2NotDiscreteValue != -1.0f)
                            holds = holds && index3 != condition.mAnd2NotDiscreteValue;
                        else if (condition.mAnd2Value != -1.0f)
                            holds = holds && u == condition.mAnd2Value;
                        else if (condition.mAnd2NotValue != -1.0f)
                            holds = holds && u != condition.mAnd2NotValue;
                    }
            }
        }
        if (holds)
            return {condition.mParam, condition.mRange};
        // The alternative target uses the same range as the main one; a condition has no separate
        // range for it.
        if (!condition.mElseParam.empty())
            return {condition.mElseParam, condition.mRange};
    }
    // No condition decided, or there were none: the destination's own name and range apply.
    return result;
}
} // namespace WrapperLib
