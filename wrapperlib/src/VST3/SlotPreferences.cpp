/*
 * Moves parameter values between a slot's preferences and its instrument, matching them by name
 * rather than by id. Applying walks the float entries, then the data entries, and hands the host
 * those that name a saved, non-stream parameter. Storing reads current values from the host into
 * the preferences and saves them. Slot 0 is special: it alone feeds the engine, while the host is
 * not yet initialized, sets the MIDI channel, and is saved even without an instrument.
 */
#include "wrapperlib/src/VST3/SlotPreferences.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>

namespace WrapperLib
{
namespace
{
struct FoundParam
{
    ParamId mId = kNoParamId;
    const ParamDescriptor* mDescriptor = nullptr;
};

// The preference parameter of that name in the slot's instrument.
std::optional<FoundParam> FindPreferenceParam(const InstrumentParamDesc& instrument, uint32_t slot,
                                              const std::string& name)
{
    const std::optional<uint32_t> index = instrument.FindParamIndexByName(name);
    if (!index)
        return std::nullopt;
    const ParamDescriptor& descriptor = instrument.GetDescriptor(*index);
    // A stored name is not enough: the instrument must still flag the parameter as saved in
    // preferences, so stale entries are passed over.
    if ((descriptor.mFlags & ParamFlags::SavedInPrefFile) == 0)
        return std::nullopt;
    if (descriptor.mIsStream)
    {
        // A stream parameter carries an address: only the stream binding may write it.
        CLOG_AT("parameters", LogLevel::Warning, "Preference for stream parameter ", name, " ignored");
        return std::nullopt;
    }
    // The instrument's index becomes an id by adding the slot's offset: index 5 in slot 2 gives 5
    // + 2 * kParamSlotStride.
    return FoundParam {*index + slot * kParamSlotStride, &descriptor};
}

bool IsBoundToEngine(const ParamDescriptor& descriptor)
{
    // A negative index marks a parameter with no engine counterpart.
    return descriptor.mEngineParamIndex >= 0;
}

void StoreOne(ISlotPreferenceHost& host, Preferences& preferences, ParamId id, const ParamDescriptor& descriptor,
              bool optimize)
{
    if (descriptor.mIsStream)
        return;
    if (descriptor.mDefaultValue.IsFloat())
    {
        const float value = host.GetParamFloatValue(id);
        // The comparison is exact, and only the bulk store asks for it; storing a single id writes
        // a default value too.
        if (optimize && (descriptor.mFlags & ParamFlags::OptimizeSave) != 0 &&
            value == descriptor.mDefaultValue.GetFloat())
        {
            // Back at its default: an older stored value must not come back next run.
            auto& entries = preferences.mParamValues;
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [&](const Preferences::ParamEntry& e) { return e.mName == descriptor.mName; }),
                          entries.end());
            return;
        }
        preferences.SetParamValue(descriptor.mName, value);
        return;
    }
    // When the host has no value to give, the stored entry stays as it was.
    if (const std::optional<ParamValue> value = host.GetParamValue(id))
    {
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        value->GetData(bytes, length);
        preferences.SetDataValue(descriptor.mName, bytes, size_t(length));
    }
}
} // namespace

int32_t MidiChannelIndexFor(float value, int64_t itemCount)
{
    // NaN would pass through clamp into the integer cast, and an empty list would make the upper
    // bound -1.
    if (itemCount <= 0 || std::isnan(value))
        return 0;
    // The value is a fraction of the list: with 16 items, 0.5 gives 8, while 1.0 gives 16 and is
    // clamped to 15. Clamping comes before the cast, so an infinite value is bounded first.
    const double scaled = std::trunc(double(itemCount) * double(value));
    return int32_t(std::clamp(scaled, 0.0, double(itemCount - 1)));
}

bool ApplySlotPreferences(ISlotPreferenceHost& host, uint32_t slot)
{
    const InstrumentParamDesc* instrument = host.GetSlotInstrument(slot, false);
    if (instrument == nullptr)
        return true;
    const Preferences& preferences = host.GetSlotPreferences(slot);
    const bool toEngine = slot == 0 && !host.IsInitialized();

    for (const Preferences::ParamEntry& entry : preferences.mParamValues)
    {
        const std::optional<FoundParam> found = FindPreferenceParam(*instrument, slot, entry.mName);
        if (!found)
            continue;
        const ParamValue value(entry.mValue);
        if (found->mDescriptor->mDefaultValue.IsFloat())
            host.SetParamValueFromPreferences(found->mId, value);
        if (toEngine && IsBoundToEngine(*found->mDescriptor))
            host.SendPreferenceToEngine(found->mId, value);
        host.UpdateHardwareStateFromParam(found->mId);
        // Other slots get kNoParamId, so a channel entry stored for them never reaches the index.
        const ParamId midiChannel = slot == 0 ? host.GetMidiChannelParamId() : kNoParamId;
        if (midiChannel != kNoParamId && midiChannel == found->mId)
            host.SetMidiChannelIndex(
                MidiChannelIndexFor(entry.mValue, int64_t(found->mDescriptor->GetItemList().Size())));
    }

    for (const Preferences::DataEntry& entry : preferences.mDataValues)
    {
        const std::optional<FoundParam> found = FindPreferenceParam(*instrument, slot, entry.mName);
        if (!found)
            continue;
        const ParamDescriptor& descriptor = *found->mDescriptor;
        const ParamValue value(entry.mBytes.data(), entry.mBytes.size());
        // A fixed-size parameter takes at most its default's length: with an 8-byte default, 8
        // bytes fit and 9 do not, while shorter data is accepted.
        const bool fits = (descriptor.mFlags & ParamFlags::VariableSize) != 0 ||
                          descriptor.mDefaultValue.GetLength() >= entry.mBytes.size();
        if (descriptor.mDefaultValue.IsData() && fits)
            host.SetParamValueFromPreferences(found->mId, value);
        if (toEngine && IsBoundToEngine(descriptor))
            host.SendPreferenceToEngine(found->mId, value);
    }
    return true;
}

bool StoreParamsInPreferences(ISlotPreferenceHost& host, uint32_t slot, std::optional<ParamId> id)
{
    const InstrumentParamDesc* instrument = host.GetSlotInstrument(slot, true);
    if (slot != 0 && instrument == nullptr)
        return true;
    Preferences& preferences = host.GetSlotPreferences(slot);
    if (instrument != nullptr)
    {
        if (id)
        {
            const ParamDescriptor& descriptor = instrument->GetDescriptor(RemoveParamSlot(*id));
            // The fallback descriptor is recognised by its address, not its content, and describes
            // no real parameter, so nothing is stored for it.
            if (&descriptor != &instrument->mFallbackDescriptor)
                StoreOne(host, preferences, *id, descriptor, false);
        }
        else
        {
            for (const auto& [index, descriptor] : instrument->mPrefFileParams)
                if (descriptor != nullptr)
                    StoreOne(host, preferences, index + slot * kParamSlotStride, *descriptor, true);
        }
    }
    // Runs even when no value was stored above, and its outcome is the answer.
    return preferences.Save();
}

bool FindSlotValue(const Preferences& preferences, const std::string& name, std::string& out)
{
    const auto it = preferences.mGuiTexts.find(name);
    if (it == preferences.mGuiTexts.end())
        return false;
    // A caller may pass the stored string itself as out, which needs no copy. A missing name has
    // already returned with out untouched.
    if (&out != &it->second)
        out = it->second;
    return true;
}
} // namespace WrapperLib
