/*
 * Limits the voices of the instrument in one slot, counted as poly voices times unison voices.
 * Create reads settings per instrument for the single and multi modes, and SetInstrument binds the
 * matching parameters and applies the fixed values. After that a notification leads to Recompute,
 * which works out the selections that fit, caches them and sends the affected parameters again, or
 * straight to the display when it comes from the output parameter. The action's own writes carry
 * mChangeSource and are ignored on return.
 */
#include "wrapperlib/src/actions/PolyLimiter.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <boost/algorithm/string/predicate.hpp>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>

namespace WrapperLib
{
namespace
{
// Ids run from 1 to 104, which leaves 0 to mean that nothing was found.
constexpr int kCatalogueSize = 105;

std::string Name(JuceVelmoraLib::BasicShared& context, const ActionNode& node, const char* attribute)
{
    return XMLUtils::GetOptionalStringAttribute(context, attribute, &node, nullptr, "");
}

// A number given plainly (both modes) or as the "_single" / "_multi" pair.
template <class T>
std::array<T, 2> ReadPair(const ActionNode& node, const std::string& base, const std::string& instrument, bool required,
                          T fallback, T max, JuceVelmoraLib::BasicShared& context)
{
    const auto& constants = context.mDoubleConstants;
    // The plain attribute wins over the pair. A required number with none of the three present
    // also comes here, so that the required read is made under the plain name.
    if (node.first_attribute(base.c_str()) != nullptr ||
        (required && node.first_attribute((base + "_single").c_str()) == nullptr &&
         node.first_attribute((base + "_multi").c_str()) == nullptr))
    {
        const T value = required
                            ? XMLUtils::GetRequiredAttributeWithMax<T>(base, &node, nullptr, constants, "", max)
                            : XMLUtils::GetOptionalAttributeWithMax<T>(base, &node, nullptr, fallback, constants, max);
        return {value, value};
    }
    const std::string single = base + "_single";
    const std::string multi = base + "_multi";
    const bool hasSingle = node.first_attribute(single.c_str()) != nullptr;
    const bool hasMulti = node.first_attribute(multi.c_str()) != nullptr;
    if (!hasSingle && !hasMulti)
        return {fallback, fallback};
    if (hasSingle != hasMulti)
        THROW_CEXCEPTION("PolyLimiter: " + instrument + ": " + (hasSingle ? multi : single) + " required if you have " +
                         (hasSingle ? single : multi));
    return {XMLUtils::GetRequiredAttributeWithMax<T>(single, &node, nullptr, constants, "", max),
            XMLUtils::GetRequiredAttributeWithMax<T>(multi, &node, nullptr, constants, "", max)};
}

int FindInstrument(const std::string& name)
{
    for (int id = 1; id < kCatalogueSize; ++id)
        if (JuceVelmoraLib::PresetCatalog::GetDisplayName(id, true) == name)
            return id;
    return 0;
}

// Voices of one item name: 1 for mono and legato, else the number the name holds, else the item value + 1.
int VoicesOf(const std::string& text, int itemValue)
{
    // "Mono 2" gives 1, "8 voices" gives 8, and "Poly" with item value 3 gives 4. Only the first
    // run of digits counts, so "4/8" gives 4.
    int voices = itemValue + 1;
    if (boost::algorithm::icontains(text, "mono") || boost::algorithm::icontains(text, "legato"))
        voices = 1;
    else if (const auto digit = std::find_if(text.begin(), text.end(),
                                             [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
             digit != text.end())
    {
        long long parsed = 0;
        // The loop stops once the number reaches INT_MAX, so parsed cannot overflow however many
        // digits the name has.
        for (auto it = digit;
             it != text.end() && std::isdigit(static_cast<unsigned char>(*it)) != 0 && parsed < INT_MAX; ++it)
            parsed = parsed * 10 + (*it - '0');
        voices = static_cast<int>(std::min<long long>(parsed, INT_MAX));
    }
    // A "0 voices" item would otherwise divide by zero.
    return std::max(voices, 1);
}

// Searches from the back and returns an index, not a voice count: {1, 2, 4, 8} with limit 5 gives
// 2. The 0 returned when nothing fits looks the same as a match on entry 0, whose voices may then
// exceed the limit.
int HighestAtMost(const std::vector<int>& table, int limit)
{
    for (int k = static_cast<int>(table.size()) - 1; k >= 0; --k)
        if (table[static_cast<size_t>(k)] <= limit)
            return k;
    return 0;
}
} // namespace

std::unique_ptr<PolyLimiter> PolyLimiter::Create(const ActionNode& node, uint32_t slot, IParamManager* manager,
                                                 SlotParamResolver resolve, JuceVelmoraLib::BasicShared& context)
{
    const auto slotId = XMLUtils::GetOptionalAttributeWithMax<unsigned>("slot_id", &node, nullptr, slot,
                                                                        context.mDoubleConstants, UINT_MAX);
    const std::string display = Name(context, node, "poly_display_param");
    Settings settings;
    ForEachActionElement(node, context, "instrument", [&](const ActionNode& child) {
        const std::string name = XMLUtils::GetRequiredStringAttribute(context, "name", &child, nullptr, "");
        const int index = FindInstrument(name);
        if (index == 0)
            THROW_CEXCEPTION("poly_limiter: Unknown instrument \"" + name + "\".");
        auto& modes = settings[index];
        Setting& single = modes[0];
        single.mPoly = Name(context, child, "poly_param");
        single.mPolyOn = Name(context, child, "poly_on_param");
        if (single.mPolyOn.empty())
        {
            // poly_off_param is read only when poly_on_param is absent; mPolyOff then records that
            // the switch works the other way round.
            single.mPolyOn = Name(context, child, "poly_off_param");
            single.mPolyOff = !single.mPolyOn.empty();
        }
        single.mUnison = Name(context, child, "unison_param");
        single.mUnisonOn = Name(context, child, "unison_on_param");
        single.mOutput = Name(context, child, "output_poly_param");
        // Both modes use the same parameter names, so the copy comes after the names are read and
        // before the numbers, which can differ per mode.
        modes[1] = single;
        const auto voices = ReadPair<int>(child, "max_voices", name, false, 0, INT_MAX, context);
        const auto budget = ReadPair<int>(child, "budget", name, false, 0, INT_MAX, context);
        const auto cpu = ReadPair<float>(child, "max_allowed_cpu", name, true, 0.0f, FLT_MAX, context);
        for (int mode = 0; mode < 2; ++mode)
        {
            modes[mode].mMaxVoices = voices[mode];
            modes[mode].mBudget = budget[mode];
            modes[mode].mMaxCpu = cpu[mode];
            // An instrument listed twice shares one entry, and without this the later element
            // would add to the earlier parameter list.
            modes[mode].mParams.clear();
        }
        ForEachActionElement(child, context, "param", [&](const ActionNode& param) {
            const std::string paramName = XMLUtils::GetRequiredStringAttribute(context, "name", &param, nullptr, "");
            const auto values = ReadPair<float>(param, "scaled_value", name, true, 0.0f, FLT_MAX, context);
            for (int mode = 0; mode < 2; ++mode)
                modes[mode].mParams.emplace_back(paramName, values[mode]);
        });
    });
    return std::make_unique<PolyLimiter>(slotId, std::move(settings), display, manager, std::move(resolve));
}

PolyLimiter::PolyLimiter(uint32_t slot, Settings settings, const std::string& displayName, IParamManager* manager,
                         SlotParamResolver resolve)
    : mSlot(slot), mManager(manager), mResolve(std::move(resolve)), mSettings(std::move(settings))
{
    mChangeSource = mManager->TakeNextChangeSource();
    // The display parameter is looked up in slot 0 and not registered, because this action writes
    // it and does not react to it.
    ResolveRole(mDisplay, 0, displayName, false, false);
}

void PolyLimiter::ResolveRole(Role& role, uint32_t slot, const std::string& name, bool internalOnly, bool registerIt)
{
    role = Role {};
    if (name.empty())
        return;
    const ParamId id = mResolve(slot, name);
    if (id == kNoParamId)
        return;
    if (internalOnly && slot == 0 && !IsInternalParam(id))
    {
        // Logged, not thrown: this runs while the controller creates or rebinds engines.
        CLOG_AT("parameters", LogLevel::Error, "PolyLimiter must be used with internal parameters only param:", name);
        return;
    }
    if (registerIt)
        mManager->RegisterController(id, this);
    // Set before the descriptor check: the id may already be registered, and SetInstrument goes by
    // mId to unregister it even when the role never becomes valid.
    role.mId = id;
    const ParamDescriptor* descriptor = FindDescriptor(*mManager, id);
    if (descriptor == nullptr || !descriptor->mIsDiscrete)
    {
        CLOG_AT("parameters", LogLevel::Error, "PolyLimiter : parameter ", name, " in slot ", slot,
                " should be discrete");
        return;
    }
    const ItemList& items = descriptor->GetItemList();
    for (size_t i = 0; i < items.Size(); ++i)
        role.mVoices.push_back(
            VoicesOf(items.mTexts[i], i < items.mValues.size() ? items.mValues[i] : static_cast<int>(i)));
    role.mValid = true;
}

void PolyLimiter::SetInstrument(int instrument, int mode)
{
    for (Role* role : {&mPoly, &mPolyOn, &mUnison, &mUnisonOn, &mOutput})
    {
        if (role->mId != kNoParamId)
            Unregister(role->mId);
        *role = Role {};
    }
    mInstrument = instrument;
    if (instrument == 0)
        return;
    const auto record = mSettings.find(instrument);
    if (record != mSettings.end())
    {
        const Setting& setting = record->second[mode == 1 ? 1 : 0];
        ResolveRole(mPoly, mSlot, setting.mPoly, true, true);
        ResolveRole(mUnison, mSlot, setting.mUnison, false, true);
        // The two switches are only compared with 0.5, so they need no voice table and become
        // valid without a discrete check.
        for (auto [role, name] : {std::pair {&mPolyOn, &setting.mPolyOn}, std::pair {&mUnisonOn, &setting.mUnisonOn}})
        {
            if (name->empty())
                continue;
            const ParamId id = mResolve(mSlot, *name);
            if (id == kNoParamId)
                continue;
            mManager->RegisterController(id, this);
            role->mId = id;
            role->mValid = true;
        }
        mPolyOff = setting.mPolyOff;
        if (!setting.mOutput.empty())
            ResolveRole(mOutput, mSlot, setting.mOutput, false, true);
        mMaxVoices = setting.mMaxVoices;
        for (const auto& [name, value] : setting.mParams)
        {
            const ParamId id = mResolve(mSlot, name);
            const ParamDescriptor* descriptor = id == kNoParamId ? nullptr : FindDescriptor(*mManager, id);
            if (descriptor == nullptr)
                continue;
            float normalized = 0.0f;
            if (descriptor->mIsDiscrete)
            {
                // A discrete parameter takes the configured value as an item index: 3 with 7 items
                // becomes 3 / 6 = 0.5.
                const int items = static_cast<int>(descriptor->GetItemList().Size());
                normalized = items > 1 ? std::trunc(value) / static_cast<float>(items - 1) : 0.0f;
            }
            else
                normalized = descriptor->mMapping.ValueToNormalized(value);
            mManager->SetParamValue(mChangeSource, id, ParamValue(normalized));
        }
        // A budget of 500 is sent as 0.5, and below a CPU limit of 80 as 0.8. Zero counts as not
        // configured and leaves the reserved parameter alone.
        if (setting.mBudget > 0)
            SetReserved(kReservedPolyBudget, static_cast<float>(setting.mBudget) * 0.001f);
        if (setting.mMaxCpu > 0.0f)
            SetReserved(kReservedPolyMaxCpu, std::min(setting.mMaxCpu, 100.0f) * 0.01f);
    }
    if (mPoly.mValid)
    {
        // Normalized values are not negative, so this makes Recompute send the poly parameter once
        // for the new instrument even if its selection is unchanged.
        mCachedPoly = -1.0f;
        Recompute();
        return;
    }
    // Without a usable poly parameter there is no selection to lower, so the maximum itself is
    // passed on, 64 voices as 0.125. mCachedPoly then holds a voice count instead of a normalized
    // value.
    SetReserved(kReservedPolyLimiter, static_cast<float>(mMaxVoices) * 0.001953125f);
    mCachedPoly = static_cast<float>(mMaxVoices);
    if (!mOutput.mValid)
        UpdateDisplay(mMaxVoices);
}

void PolyLimiter::SetReserved(int index, float value)
{
    const OptionalParamId id = mManager->GetReservedInternalParamId(index, static_cast<int>(mSlot));
    if (id)
        mManager->SetParamValue(mChangeSource, *id, ParamValue(value));
}

// Callers must rule out an empty voice table first, since they use the result as an index into it.
int PolyLimiter::Selection(const Role& role, float value) const
{
    return DiscreteItemIndex(static_cast<int>(role.mVoices.size()), value);
}

void PolyLimiter::ParamChangedNotification(ParamId id, const ParamValue& value, int source)
{
    if (source == mChangeSource)
        return;
    // With a valid output parameter the display follows it alone; Recompute and SetInstrument then
    // leave the display untouched.
    if (mOutput.mValid && id == mOutput.mId)
    {
        if (!mOutput.mVoices.empty())
            UpdateDisplay(
                mOutput.mVoices[static_cast<size_t>(Selection(mOutput, value.IsFloat() ? value.GetFloat() : 0.0f))]);
        return;
    }
    // The value is not passed on, because the result depends on several parameters; Recompute
    // reads them from the manager.
    Recompute();
}

void PolyLimiter::Recompute()
{
    if (!mPoly.mValid || mPoly.mVoices.empty())
        return;
    float d = GetParamFloatValue(*mManager, mPoly.mId);
    int e = mPoly.mVoices[static_cast<size_t>(Selection(mPoly, d))];
    const bool unisonEnabled = !mUnisonOn.mValid || GetParamFloatValue(*mManager, mUnisonOn.mId) >= 0.5f;
    const int limit = mMaxVoices;
    int u = 1;
    if (mUnison.mValid && !mUnison.mVoices.empty())
    {
        const float previousSelection = mCachedUnison;
        const int previousOn = mCachedUnisonOn;
        mCachedUnisonOn = unisonEnabled ? 1 : 0;
        const float o = GetParamFloatValue(*mManager, mUnison.mId);
        mCachedUnison = o;
        if (unisonEnabled)
        {
            const int m = static_cast<int>(mUnison.mVoices.size());
            u = mUnison.mVoices[static_cast<size_t>(Selection(mUnison, o))];
            if (limit > 0 && limit < u)
            {
                // When even the first unison item is over the limit, unison is treated as off,
                // provided it has a switch. Otherwise the highest fitting item is cached: {1, 2,
                // 4, 8} with limit 5 gives item 2, so 2 / 3. There u keeps the requested count,
                // which leaves poly a single voice below.
                if (mUnison.mVoices[0] > limit && mUnisonOn.mValid)
                {
                    mCachedUnisonOn = 0;
                    u = 1;
                }
                else
                    mCachedUnison = ItemToNormalized(HighestAtMost(mUnison.mVoices, limit), m);
            }
        }
        // Compares the limited values, not the requested ones, so a new request that ends at the
        // same limit is not sent again.
        if (mCachedUnison != previousSelection)
            Resend(mUnison.mId);
        if (mUnisonOn.mValid && mCachedUnisonOn != previousOn)
            Resend(mUnisonOn.mId);
    }
    if (limit > 0)
    {
        // Poly times unison has to fit the limit: limit 16 and unison 4 allow 4 poly voices. A
        // unison count at or above the limit still leaves one.
        const int allowed = u < limit ? limit / u : 1;
        if (e > allowed)
        {
            // With poly items {1, 2, 4, 8, 16}, a request for 16 and 4 allowed, k is 2, so e
            // becomes 4 and d becomes 2 / 4 = 0.5.
            const int k = allowed <= 1 ? 0 : HighestAtMost(mPoly.mVoices, allowed);
            e = mPoly.mVoices[static_cast<size_t>(k)];
            d = ItemToNormalized(k, static_cast<int>(mPoly.mVoices.size()));
        }
    }
    if (d != mCachedPoly)
        Resend(mPoly.mId);
    mCachedPoly = d;
    if (!mOutput.mValid)
        UpdateDisplay(e);
}

void PolyLimiter::UpdateDisplay(int voices)
{
    if (!mDisplay.mValid || mDisplay.mVoices.empty())
        return;
    if (mPolyOn.mValid)
    {
        const float on = GetParamFloatValue(*mManager, mPolyOn.mId);
        // With poly switched off one voice is shown, whatever the poly selection says; mPolyOff
        // reverses the test.
        const bool enabled = mPolyOff ? on < 0.5f : on >= 0.5f;
        if (!enabled)
            voices = 1;
    }
    const int index = HighestAtMost(mDisplay.mVoices, voices);
    const float value = ItemToNormalized(index, static_cast<int>(mDisplay.mVoices.size()));
    if (GetParamFloatValue(*mManager, mDisplay.mId) != value)
        mManager->SetParamValue(mChangeSource, mDisplay.mId, ParamValue(value));
}

void PolyLimiter::Resend(ParamId id)
{
    // Writes back the value the parameter already has: the stored selection stays as chosen, while
    // the limited one is kept in the cached members.
    mManager->SetParamValue(mChangeSource, id, ParamValue(GetParamFloatValue(*mManager, id)));
}
} // namespace WrapperLib
