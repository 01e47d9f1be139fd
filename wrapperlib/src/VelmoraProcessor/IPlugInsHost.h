#pragma once
// What the engine hosting (plug-ins manager, process data manager, mixer) needs of the controller that owns
// it. The controller implements it; tests implement it with a fake.
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace WrapperLib
{
struct ParamDescriptor;
class ParamValue;

class IPlugInsHost
{
public:
    // Reserved parameters the engine hosting looks up per slot.
    enum class ReservedParam
    {
        KeyboardNote, // the first of the slot's 128 keyboard-note parameters
        MidiChannel,  // the internal "MIDI Channel" parameter
        PresetLoading // the internal "PresetLoading" parameter
    };

    // Change source of values that come back from the engine.
    static constexpr int kChangeSourceEngine = 3;
    // Change source of the plug-in's own edits, which the host hears of.
    static constexpr int kChangeSourceOwnEdit = 2;

    virtual ~IPlugInsHost() = default;

    // The slot's instrument id, 0 for none. On the asynchronous preset loader's thread while it loads,
    // the shadow slot's. Safe on every thread.
    virtual int32_t GetSlotInstrumentId(uint32_t slot) const = 0;
    // The descriptor of the id for the instrument of its slot; the fallback descriptor (empty name) when
    // unknown. Safe on every thread; never allocates.
    virtual const ParamDescriptor& GetParamDescriptor(ParamId id) const = 0;
    // The reserved parameter of a slot from the table current for the calling thread.
    virtual std::optional<ParamId> GetReservedParamId(ReservedParam which, uint32_t slot) const = 0;

    // Control side: the current value of a parameter (empty when the id is unknown).
    virtual std::optional<ParamValue> GetParamValue(ParamId id) const = 0;
    // Control side: the same for a float value (empty when the id is unknown or the value is data).
    virtual std::optional<float> GetParamFloat(ParamId id) const
    {
        const std::optional<ParamValue> value = GetParamValue(id);
        if (!value || !value->IsFloat())
            return std::nullopt;
        return value->GetFloat();
    }
    // Control side: whether the parameter object has a change not yet notified.
    virtual bool HasPendingChange(ParamId id) const = 0;
    // Control side: up to three extra (id, normalised value) pairs sent after a slot's stored values.
    virtual std::array<std::optional<std::pair<ParamId, float>>, 3> GetExtraSlotValues(uint32_t slot) const = 0;

    // Audio side readable (atomic in the controller): whether the host processes audio.
    virtual bool IsProcessing() const = 0;
    virtual bool IsSlotGuiVisible(uint32_t slot) const = 0;
    virtual bool IsMidiLearnActive() const = 0;
    // Audio side: the published assignment of a MIDI controller slot (not found without a configuration), and
    // the audio path's own take-over step for it (false: the point is not applied). Neither allocates, locks,
    // logs or throws.
    virtual JuceVelmoraLib::MidiAssignment GetAudioMidiAssignment(int32_t /*cc*/, int32_t /*channel*/) const
    {
        return {};
    }
    virtual bool ApplyAudioControllerValue(int32_t /*cc*/, int32_t /*channel*/, int32_t /*code*/, float /*x*/,
                                           float& /*value*/)
    {
        return false;
    }
    // Audio side, at transport start: every entry of both MIDI-controller state tables to (-1, -1, 0).
    // Must not allocate or lock.
    virtual void ResetMidiControllerStates() = 0;

    // GUI thread: applies a value the engine produced (notifies listeners and the host).
    virtual void SetParamValue(int changeSource, ParamId id, const ParamValue& value) = 0;
    // GUI thread, at the end of every drain tick: read-back values and values left by an engine swap.
    virtual void ApplyEngineOutputValues() = 0;
    // GUI thread: a MIDI program change that came with the host's events (channel 0 to 15, program 0 to 127).
    virtual void ApplyMidiProgramChange(int32_t /*channel*/, int32_t /*program*/) {}
};
} // namespace WrapperLib
