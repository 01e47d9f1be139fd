/*
 * Expands the control elements of an actions file and reads parameters for the actions built from
 * it. A walk recurses through "group", "if" and "for" and passes the remaining elements to a
 * callback, which may itself start another walk on the same thread. Loop variables live in the
 * caller's context as constants while their loop runs, so conditions, inner loops and callbacks
 * see the current value. The parameter helpers turn an unknown id into a plain fallback result
 * instead of an exception.
 */
#include "wrapperlib/src/actions/ActionCommon.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "jucevelmoralib/src/Utils/NumberText.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <cmath>
#include <stdexcept>

namespace WrapperLib
{
namespace
{
// The direct children of the walked element are at depth 0 and each "group", "if" or "for" entered
// adds one, so 32 nested levels pass and the 33rd throws. A walk started from a callback counts
// from 0 again.
constexpr int kMaxWalkDepth = 32;
// Loop passes of one walk, nested loops and the walks of the actions it creates included.
constexpr size_t kMaxWalkIterations = 100000;
// Kept per thread, so loads on different threads do not use up each other's passes.
thread_local size_t tWalkIterations = 0;
thread_local int tActiveWalks = 0;

bool IsElement(const ActionNode& node)
{
    return node.type() == rapidxml::node_element;
}

// Gives the loop's values as text, from the "in" list if present, otherwise from the numeric
// range.
std::vector<std::string> LoopValues(const ActionNode& loop, JuceVelmoraLib::BasicShared& context)
{
    std::vector<std::string> values;
    if (const auto* in = loop.first_attribute("in"))
    {
        const std::string text = XMLUtils::ResolveConstants(context, in->value());
        size_t start = 0;
        while (start <= text.size())
        {
            const size_t comma = text.find(',', start);
            const size_t end = comma == std::string::npos ? text.size() : comma;
            // Empty pieces are dropped and blanks are kept: "a,, b" gives "a" and " b". An empty
            // list gives no values, so the loop body is skipped.
            if (end > start)
                values.push_back(text.substr(start, end - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        return values;
    }
    const auto from = static_cast<long long>(
        XMLUtils::GetRequiredAttributeWithMax<double>("from", &loop, nullptr, context.mDoubleConstants, "for", 1e9));
    const auto to = static_cast<long long>(
        XMLUtils::GetRequiredAttributeWithMax<double>("to", &loop, nullptr, context.mDoubleConstants, "for", 1e9));
    // The casts cut off fractions, so an inc of 0.5 becomes 0 and is refused below.
    const auto step = static_cast<long long>(
        XMLUtils::GetOptionalAttributeWithMax<double>("inc", &loop, nullptr, 1.0, context.mDoubleConstants, 1e9));
    const bool inclusive = XMLUtils::GetOptionalBoolAttribute("inclusive", &loop, nullptr, true);
    if (step == 0)
        THROW_CEXCEPTION("for: inc must not be 0");
    // Bounded so that a typo cannot hang the load.
    for (long long v = from; step > 0 ? (inclusive ? v <= to : v < to) : (inclusive ? v >= to : v > to); v += step)
    {
        if (values.size() >= 100000)
            THROW_CEXCEPTION("for: too many iterations");
        values.push_back(std::to_string(v));
    }
    return values;
}

void Walk(const ActionNode& parent, JuceVelmoraLib::BasicShared& context, std::string_view filter,
          const std::function<void(const ActionNode&)>& callback, int depth)
{
    if (depth > kMaxWalkDepth)
        THROW_CEXCEPTION("actions: elements nested too deeply in " + NodeName(parent));
    for (const ActionNode* child = parent.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (!IsElement(*child))
            continue;
        // The three control names are tested before the filter, so they never reach the callback,
        // even when the filter names one. An element the filter rejects is skipped with its
        // children.
        const std::string name = NodeName(*child);
        if (name == "group")
            Walk(*child, context, filter, callback, depth + 1);
        else if (name == "if")
        {
            const std::string text = XMLUtils::ResolveConstantsLenient(
                context, XMLUtils::GetRequiredAttribute("constant", child, nullptr, "if"));
            const double value = ArithmeticExpression::Evaluate(text, context.mDoubleConstants);
            // Without the attribute only a value truncating to 1 passes: 1.9 does, 2 does not.
            // With it, whatever its text, 2 passes too, while 0 and negative values still fail.
            // Infinity and NaN count as 0.
            const long long truncated = std::isfinite(value) ? static_cast<long long>(std::trunc(value)) : 0;
            const bool either = child->first_attribute("positive_or_negative") != nullptr;
            if (either ? truncated >= 1 : truncated == 1)
                Walk(*child, context, filter, callback, depth + 1);
        }
        else if (name == "for")
        {
            const std::string variable = XMLUtils::GetRequiredAttribute("src", child, nullptr, "for");
            // Read before the variable is set, so the bounds may use an outer constant of the same
            // name.
            const std::vector<std::string> values = LoopValues(*child, context);
            // The loop variable shadows a constant of the same name for the loop's duration only.
            const auto textAt = context.mStringConstants.find(variable);
            const bool hadText = textAt != context.mStringConstants.end();
            // Copied, because the passes below overwrite or erase the entry.
            const std::string outerText = hadText ? textAt->second : std::string();
            const auto numberAt = context.mDoubleConstants.find(variable);
            const bool hadNumber = numberAt != context.mDoubleConstants.end();
            const double outerNumber = hadNumber ? numberAt->second : 0.0;
            for (const std::string& value : values)
            {
                if (++tWalkIterations > kMaxWalkIterations)
                    THROW_CEXCEPTION("for: too many iterations");
                context.mStringConstants[variable] = value;
                char* end = nullptr;
                const double number = JuceVelmoraLib::ReadLeadingDouble(value.c_str(), &end);
                // The number is set only if the whole text was read; an empty value needs its own
                // test because its first character is already the terminator. Otherwise the entry
                // is erased, so with "1,a" the second pass does not still see 1.
                if (!value.empty() && end != nullptr && *end == '\0')
                    context.mDoubleConstants[variable] = number;
                else
                    context.mDoubleConstants.erase(variable);
                Walk(*child, context, filter, callback, depth + 1);
            }
            // Erasing first removes a variable that had no outer constant; text and number are
            // then restored separately, as the outer scope may have held just one of them.
            context.mStringConstants.erase(variable);
            context.mDoubleConstants.erase(variable);
            if (hadText)
                context.mStringConstants[variable] = outerText;
            if (hadNumber)
                context.mDoubleConstants[variable] = outerNumber;
        }
        else if (filter.empty() || filter == name)
            callback(*child);
    }
}
} // namespace

std::string NodeName(const ActionNode& node)
{
    // Built with the explicit length because rapidxml does not promise a terminated name in every
    // parse mode.
    return std::string(node.name(), node.name_size());
}

void ForEachActionElement(const ActionNode& parent, JuceVelmoraLib::BasicShared& context, std::string_view filter,
                          const std::function<void(const ActionNode&)>& callback)
{
    // Only the outermost walk on the thread clears the pass count, so walks started from its
    // callback add to the same total. The destructor also runs when a walk throws, which lets the
    // next outermost walk start from 0.
    struct Budget
    {
        Budget()
        {
            if (tActiveWalks++ == 0)
                tWalkIterations = 0;
        }
        ~Budget() { --tActiveWalks; }
    } budget;
    Walk(parent, context, filter, callback, 0);
}

// A stored -1 looks the same to the caller as a missing parameter.
float GetParamFloatValue(IParamManager& manager, ParamId id)
{
    if (id == kNoParamId)
        return -1.0f;
    try
    {
        const ParamValue& value = manager.GetParamInterface(id).GetValue();
        return value.IsFloat() ? value.GetFloat() : -1.0f;
    }
    catch (const std::out_of_range&)
    {
        return -1.0f;
    }
}

std::vector<uint8_t> GetParamData(IParamManager& manager, ParamId id)
{
    if (id == kNoParamId)
        return {};
    try
    {
        const ParamValue& value = manager.GetParamInterface(id).GetValue();
        if (!value.IsData())
            return {};
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        value.GetData(bytes, length);
        // Copies the bytes, so the result does not depend on the parameter's later changes.
        return std::vector<uint8_t>(bytes, bytes + length);
    }
    catch (const std::out_of_range&)
    {
        return {};
    }
}

const ParamDescriptor* FindDescriptor(IParamManager& manager, ParamId id)
{
    try
    {
        // The descriptor stays the manager's; callers must not delete it.
        return &manager.GetParamDescriptor(id);
    }
    catch (const std::out_of_range&)
    {
        return nullptr;
    }
}

int GetItemCount(IParamManager& manager, ParamId id)
{
    const ParamDescriptor* descriptor = FindDescriptor(manager, id);
    return descriptor == nullptr ? 0 : static_cast<int>(descriptor->GetItemList().Size());
}

float ItemToNormalized(int k, int n)
{
    // Item 2 of 5 gives 2 / 4 = 0.5. One item or none gives 0, which avoids dividing by zero; k is
    // not clamped, so it must lie in 0 to n - 1 for a result within 0 to 1.
    return n <= 1 ? 0.0f : static_cast<float>(k) / static_cast<float>(n - 1);
}

bool HasFloatDefault(const ParamDescriptor& descriptor)
{
    return descriptor.mDefaultValue.IsFloat();
}
} // namespace WrapperLib
