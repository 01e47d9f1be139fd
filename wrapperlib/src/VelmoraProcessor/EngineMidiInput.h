#pragma once

// Fills a slot engine's MIDI input list each block: held-back notes, GUI keyboard notes, then the host's
// VST3 events (note-on, note-off and polyphonic pressure only), filtered by the selected MIDI channel.
// Also converts engine MIDI output back into VST3 events. Processing side: nothing allocates, locks or
// throws.

#include "processorsdk/ReleaseBacklog.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataWithBuffers.h"

#include <pluginterfaces/vst/ivstevents.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace WrapperLib
{
class ParamValue;
class PlugInHandler;
class ProcessDataManager;

class EngineMidiInput
{
public:
    static constexpr uint32_t kSlotCount = 4;

    // Transition phase values this code reacts to.
    static constexpr int32_t kPhaseSwitchAtNextNote = 1;
    static constexpr int32_t kPhaseSwitching = 2;
    static constexpr int32_t kPhaseNoNewNotes = 4;

    explicit EngineMidiInput(ProcessDataManager& manager);
    EngineMidiInput(const EngineMidiInput&) = delete;
    EngineMidiInput& operator=(const EngineMidiInput&) = delete;
    virtual ~EngineMidiInput() = default;

    // Control side: whether slot s has an instrument, and whether smooth transitions run.
    void SetSlotHasInstrument(uint32_t slot, bool hasInstrument);
    void SetSmoothTransitions(bool smooth);

    // The selected channel from the "MIDI Channel" value: 0 (every channel) when absent or not a float,
    // else value x 16 truncated.
    static int32_t SelectedMidiChannel(const ParamValue* midiChannelValue);
    static int32_t SelectedMidiChannel(float midiChannelValue);

    // Deferred queue, GUI keyboard queue, then the host events, into the engine's MIDI input list.
    void SetUpMidi(ProcessDataWithBuffers& engineData, Steinberg::Vst::IEventList* hostEvents, uint32_t slot,
                   PlugInHandler* handler, int32_t* transitionPhase, int32_t selectedChannel);

    // True when the event became a packet.
    static bool SteinbergToVelmoraMIDIPacket(const Steinberg::Vst::Event& event, MidiPacket& packet);

    // Routes one packet to the engine list, the deferred queue or nowhere; true for a note-on.
    bool PushMidiPacketToEngine(uint32_t slot, PlugInHandler* handler, ProcessDataWithBuffers& engineData,
                                const MidiPacket& packet, int32_t* transitionPhase, bool fromHost);

    // The event must be zeroed by the caller; true when the packet became an event. The channel is the override
    // (0-15), or the packet's with kNoChannelOverride. A plain number: an empty optional's value byte is never
    // written, and the choice between it and the packet's channel carried its unset bits into the event.
    static constexpr int kNoChannelOverride = -1;
    static bool EngineMIDIPacketToSteinbergEvent(const MidiPacket& packet, Steinberg::Vst::Event& event,
                                                 int channelOverride);

    // Held notes of a slot (word 0: notes 0-63, word 1: 64-127) and their count.
    std::array<uint64_t, 2> GetHeldNotes(uint32_t slot) const;
    int32_t GetHeldNoteCount(uint32_t slot) const;

protected:
    // Called before the host's events are read.
    virtual void OnBeforeHostMidi(uint32_t slot, PlugInHandler* handler, Steinberg::Vst::IEventList* hostEvents,
                                  ProcessDataWithBuffers& engineData, int32_t* transitionPhase);
    // Asked for every message that is not a note.
    virtual bool AcceptMidiMessage(uint32_t slot, PlugInHandler* handler, ProcessDataWithBuffers& engineData,
                                   const MidiPacket& packet, int32_t sampleOffset, int32_t reserved);

private:
    void DrainQueue(uint32_t slot, PlugInHandler* handler, ProcessDataWithBuffers& engineData, int32_t* transitionPhase,
                    bool deferred);
    void PushDeferred(uint32_t slot, MidiPacket packet);

    ProcessDataManager& mManager;
    std::array<std::array<std::atomic<uint64_t>, 2>, kSlotCount> mHeldNotes {};
    std::array<std::atomic<int32_t>, kSlotCount> mHeldNoteCounts {};
    std::array<std::atomic<bool>, kSlotCount> mSlotHasInstrument {};
    std::array<Processor::ReleaseBacklog, kSlotCount> mReleaseBacklog {};
    std::atomic<bool> mSmoothTransitions {false};
};
} // namespace WrapperLib
