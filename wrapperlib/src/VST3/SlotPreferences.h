#pragma once
// User preferences kept per slot across runs: parameters flagged "savedinpreffile" take their stored value
// when the slot is set up and are written back to the slot's preference file.

#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/Preferences.h"

#include <cstdint>
#include <optional>
#include <string>

namespace WrapperLib
{
// What the preference operations need of the controller's slots. GUI thread only.
class ISlotPreferenceHost
{
public:
    virtual ~ISlotPreferenceHost() = default;

    // The slot's instrument description, from the normal record or through the slot view (normal or shadow
    // record); null for an empty slot.
    virtual const InstrumentParamDesc* GetSlotInstrument(uint32_t slot, bool normalRecord) = 0;
    virtual Preferences& GetSlotPreferences(uint32_t slot) = 0;
    virtual bool IsInitialized() = 0;

    // Raises the parameter object's pending-notification flag, copies the value into it and calls its
    // set-data operation, without telling listeners. False when there is no such object.
    virtual bool SetParamValueFromPreferences(ParamId id, const ParamValue& value) = 0;
    // Hands the value straight to slot 0's engine handler.
    virtual void SendPreferenceToEngine(ParamId id, const ParamValue& value) = 0;
    virtual void UpdateHardwareStateFromParam(ParamId id) = 0;
    // Slot 0's reserved internal "MIDI Channel" parameter; kNoParamId when the instrument has none.
    virtual ParamId GetMidiChannelParamId() = 0;
    virtual void SetMidiChannelIndex(int32_t index) = 0;

    virtual float GetParamFloatValue(ParamId id) = 0;
    // The parameter object's current value; nothing when there is no such object.
    virtual std::optional<ParamValue> GetParamValue(ParamId id) = 0;
};

// The stored preference values become the slot's parameter values (and, for slot 0 before the controller
// is initialised, the engine's). Entries the instrument does not know, that are no preference parameter or
// whose kind does not fit are skipped. Always true.
bool ApplySlotPreferences(ISlotPreferenceHost& host, uint32_t slot);

// Stores one parameter, or every preference parameter of the slot, into its preferences and saves the file
// (the answer of the save). A stored "optimizesave" value back at its default is removed from the file.
bool StoreParamsInPreferences(ISlotPreferenceHost& host, uint32_t slot, std::optional<ParamId> id = std::nullopt);

// The named text value of the preferences into out; false, out untouched, when there is none.
bool FindSlotValue(const Preferences& preferences, const std::string& name, std::string& out);

// The item index of a MIDI channel preference value: trunc(itemCount x value) within 0 .. itemCount - 1.
int32_t MidiChannelIndexFor(float value, int64_t itemCount);
} // namespace WrapperLib
