/*
 * Reads the item index of one discrete parameter as a bit field and drives other parameters from
 * it. A source change goes to Forward, which takes the first case whose fixed bits match,
 * evaluates its expression and writes the target. A change of a merge target goes the other way:
 * Merge rebuilds the index and writes the source. Both write under mChangeSource, and
 * notifications that carry it are dropped, so the two directions cannot keep triggering each
 * other.
 */
#include "wrapperlib/src/actions/ParamSplitter.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/ScopeExit.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace WrapperLib
{
namespace
{
// Sources 4 and 5 block only the way back, from a merge target into the source; a source change
// that carries them is still forwarded. Source 6 is dropped in both directions.
constexpr int kRestoreSource = 4;
constexpr int kHardwareSource = 5;
constexpr int kIgnoredSource = 6;

uint64_t Width(const std::pair<int, int>& range)
{
    return static_cast<uint64_t>(range.second - range.first);
}

// Names each variable by its letter between underscores: pattern "01aa" with index 6 (binary 0110)
// gives _a_ = 2. The 64-bit shifts matter for a variable of 32 letters, where a 32-bit shift by
// the full width would be undefined.
std::unordered_map<std::string, double> Bindings(const ParamSplitter::BitPattern& pattern, uint32_t index)
{
    std::unordered_map<std::string, double> values;
    for (const auto& [letter, range] : pattern.mVariables)
    {
        const uint64_t mask = (uint64_t {1} << Width(range)) - 1;
        values[std::string("_") + letter + "_"] = static_cast<double>((uint64_t {index} >> range.first) & mask);
    }
    return values;
}
} // namespace

// The first character is the highest bit. For "1?aa" the value and the mask are both 8, bit 2 is
// left open and a covers bits 0 and 1. Bits above the pattern's length are not in the mask, so an
// empty pattern matches every index.
ParamSplitter::BitPattern ParamSplitter::ParseBitPattern(const std::string& pattern)
{
    if (pattern.size() > 32)
        THROW_CEXCEPTION("[param_splitter] bit_pattern is too long: " + pattern);
    BitPattern result;
    int bit = static_cast<int>(pattern.size()) - 1;
    for (char c : pattern)
    {
        if (c == '0')
            result.mMask |= 1u << bit;
        else if (c == '1')
        {
            result.mValue |= 1u << bit;
            result.mMask |= 1u << bit;
        }
        else if (c != '?')
        {
            auto it = result.mVariables.find(c);
            // The scan runs downwards, so a repeated letter must sit right below the lowest bit
            // seen so far: "baa" is accepted, "aba" throws.
            if (it == result.mVariables.end())
                result.mVariables.emplace(c, std::make_pair(bit, bit + 1));
            else if (it->second.first == bit + 1)
                it->second.first = bit;
            else
                THROW_CEXCEPTION(std::string("[param_splitter] pattern for variable ") + c +
                                 " is not continguous: " + pattern);
        }
        --bit;
    }
    return result;
}

std::unique_ptr<ParamSplitter> ParamSplitter::Create(const ActionNode& node, const std::string&,
                                                     ParamIdResolver resolve, IParamManager* manager,
                                                     JuceVelmoraLib::BasicShared& context)
{
    const ParamId source = resolve(XMLUtils::GetRequiredStringAttribute(context, "param", &node, nullptr, ""));
    if (source == kNoParamId)
        THROW_CEXCEPTION("[param_splitter] source param not found");
    const ParamDescriptor& sourceDescriptor = manager->GetParamDescriptor(source);
    if (!sourceDescriptor.mIsDiscrete)
        THROW_CEXCEPTION("[param_splitter] source param must be discrete: " + sourceDescriptor.mName);

    std::vector<Case> cases;
    ForEachActionElement(node, context, "", [&](const ActionNode& child) {
        const std::string name = NodeName(child);
        if (name != "case")
            THROW_CEXCEPTION("[param_splitter] unknown node '" + name + "'");
        Case rule;
        const std::string pattern = XMLUtils::GetRequiredStringAttribute(context, "bit_pattern", &child, nullptr, "");
        rule.mTarget = resolve(XMLUtils::GetRequiredStringAttribute(context, "param", &child, nullptr, ""));
        rule.mExpression = XMLUtils::GetRequiredStringAttribute(context, "value", &child, nullptr, "");
        if (const auto* merge = child.first_attribute("merge"))
            rule.mMerge = xml_tools::AttributeToBool(merge, "case", context.mDoubleConstants, context.mStringConstants,
                                                     context.mDollarSyntax);
        rule.mPattern = ParseBitPattern(pattern);
        // A malformed expression fails the load here rather than inside a notification.
        if (rule.mExpression != "INV")
            ArithmeticExpression::Evaluate(rule.mExpression, Bindings(rule.mPattern, 0));
        if (rule.mMerge)
        {
            if (rule.mPattern.mVariables.size() != 1)
                THROW_CEXCEPTION("Only 1 variable is allowed when using the `merge` attribute ");
            const ParamDescriptor& target = manager->GetParamDescriptor(rule.mTarget);
            if (!target.mIsDiscrete)
                THROW_CEXCEPTION("Parameter declared with attribute `merge` are required to be discrete: `" +
                                 target.mName + "`");
            // Merge stores the target's item index in the variable's bits, so every item must fit:
            // two letters hold 4 items, and a target with 5 fails the load.
            const uint64_t capacity = uint64_t {1} << Width(rule.mPattern.mVariables.begin()->second);
            if (target.GetItemList().Size() > capacity)
                THROW_CEXCEPTION("The value does not fit in the bit pattern");
        }
        cases.push_back(std::move(rule));
    });
    return std::make_unique<ParamSplitter>(source, std::move(cases), manager);
}

ParamSplitter::ParamSplitter(ParamId source, std::vector<Case> cases, IParamManager* manager)
    : mSource(source), mCases(std::move(cases)), mManager(manager)
{
    mChangeSource = mManager->TakeNextChangeSource();
    mManager->RegisterController(mSource, this);
    for (const Case& rule : mCases)
        if (rule.mMerge)
            mManager->RegisterController(rule.mTarget, this);
}

void ParamSplitter::ParamChangedNotification(ParamId id, const ParamValue& value, int source)
{
    if (source == mChangeSource || source == kIgnoredSource || mBusy)
        return;
    const float v = value.IsFloat() ? value.GetFloat() : 0.0f;
    if (id == mSource)
    {
        Forward(v);
        return;
    }
    if (source == kRestoreSource || source == kHardwareSource)
        return;
    // Only a merging case has the one variable a merge writes.
    const auto it = std::find_if(mCases.begin(), mCases.end(),
                                 [id](const Case& rule) { return rule.mTarget == id && rule.mMerge; });
    if (it != mCases.end())
        Merge(*it, v);
}

void ParamSplitter::Forward(float value)
{
    const auto index = static_cast<uint32_t>(DiscreteItemIndex(GetItemCount(*mManager, mSource), value));
    // Order matters: the first match wins, so a broad pattern placed early hides narrower ones
    // after it. Without a match no target is written.
    const auto it = std::find_if(mCases.begin(), mCases.end(), [index](const Case& rule) {
        return (index & rule.mPattern.mMask) == rule.mPattern.mValue;
    });
    if (it == mCases.end())
        return;
    double result = 0.0;
    // INV flips the target's current value, for example 1 to 0, on each source change that lands
    // in this case. The result is already normalized, so it skips the item conversion below.
    if (it->mExpression == "INV")
        result = 1.0 - GetParamFloatValue(*mManager, it->mTarget);
    else
    {
        try
        {
            result = ArithmeticExpression::Evaluate(it->mExpression, Bindings(it->mPattern, index));
        }
        catch (const std::exception& error)
        {
            CLOG_AT("parameters", LogLevel::Error, "[param_splitter] ", error.what());
            return;
        }
        const ParamDescriptor* target = FindDescriptor(*mManager, it->mTarget);
        if (target != nullptr && target->mIsDiscrete)
        {
            // For a discrete target the expression yields an item index: 2.7 with 5 items is cut
            // to 2 and becomes 2 / 4 = 0.5. Other targets take the result as a normalized value.
            const auto items = static_cast<double>(target->GetItemList().Size());
            result = items > 1.0 ? std::trunc(result) / (items - 1.0) : 0.0;
        }
    }
    // Has to come before the clamp, which lets NaN through because its comparisons are all false.
    if (std::isnan(result))
        result = 0.0;
    result = std::clamp(result, 0.0, 1.0);
    mManager->SetParamValue(mChangeSource, it->mTarget, ParamValue(static_cast<float>(result)));
}

void ParamSplitter::Merge(const Case& rule, float value)
{
    const auto item = static_cast<uint64_t>(DiscreteItemIndex(GetItemCount(*mManager, rule.mTarget), value));
    // Starts from the pattern's fixed 1 bits, not from the source's current index, so open bits
    // become 0. Pattern "1aa" with item 2 gives 4 + 2 = 6, and a source with 8 items is set to 6 /
    // 7.
    uint64_t index = rule.mPattern.mValue;
    for (const auto& [letter, range] : rule.mPattern.mVariables)
    {
        const uint64_t mask = (uint64_t {1} << Width(range)) - 1;
        index &= ~(mask << range.first);
        index |= (item & mask) << range.first;
    }
    const int items = GetItemCount(*mManager, mSource);
    const float normalized = items > 1 ? static_cast<float>(static_cast<double>(index) / (items - 1)) : 0.0f;
    // While this is held, ParamChangedNotification drops everything, so writing the source runs
    // neither Forward nor a second Merge.
    const Velmora::ScopedFlag<bool> busy(mBusy);
    mManager->SetParamValue(mChangeSource, mSource, ParamValue(normalized));
}
} // namespace WrapperLib
