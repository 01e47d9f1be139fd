/*
 * Builds the MIDI list of one engine slot for a block and tracks which notes are held. SetUpMidi
 * fills the list in a fixed order: releases kept from earlier blocks, the deferred queue, a hook,
 * the UI queue, then the host's events filtered by channel. Apart from the kept releases, packets
 * go through PushMidiPacketToEngine, which updates the held notes and then stores, defers or drops
 * the packet by transition phase. Once the phase is switching, host packets wait in the deferred
 * queue. Held notes and slot flags are relaxed atomics, readable without a lock.
 */
#include "wrapperlib/src/VelmoraProcessor/EngineMidiInput.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <algorithm>
#include <cmath>

namespace WrapperLib
{
namespace
{
constexpr const char* kConvertName = "Velmora::WrapperLib::ProcessDataManager::SteinbergToVelmoraMIDIPacket";
constexpr uint32_t kEngineMidiCapacity = ProcessDataWithBuffers::kMidiInputCapacity;

// int(value x 127) computed in float, clamped to 0..127.
uint8_t ValueToByte(float value)
{
    // Written as a negation so that NaN ends here too, along with zero and negative values.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 127;
    // The cast truncates: 0.5 gives 63.5 and so 63.
    return static_cast<uint8_t>(static_cast<int>(value * 127.0f));
}

// A note-on with a positive velocity never becomes velocity 0 (a note-off).
uint8_t NoteOnVelocityToByte(float value)
{
    const uint8_t byte = ValueToByte(value);
    // A velocity of 0.005 gives 0.635, truncated to 0, and is raised to 1 here.
    return (value > 0.0f && byte == 0) ? uint8_t {1} : byte;
}

// Must pass before MakePacket, which checks nothing. Channel 16 would spill into the message kind:
// 0x80 | 16 is 0x90, turning a note-off into a note-on.
bool NoteFieldsValid(int32_t channel, int32_t pitch)
{
    if (channel < 0 || channel > 15)
    {
        CLOG("midi", 3, "Note event with channel out of range ignored : ", channel);
        return false;
    }
    if (pitch < 0 || pitch > 127)
    {
        CLOG("midi", 3, "Note event with pitch out of range ignored : ", pitch);
        return false;
    }
    return true;
}

MidiPacket MakePacket(uint8_t status, int32_t channel, int32_t pitch, uint8_t value, int32_t offset)
{
    // The kind sits in the high four bits and the channel in the low four: 0x90 on channel 2 gives
    // 0x92.
    return MidiPacket {static_cast<uint8_t>(status | channel), static_cast<uint8_t>(pitch), value, 0, offset, 3};
}

// Guards the fixed per-slot arrays, which are indexed without a further check.
bool IsValidSlot(uint32_t slot)
{
    if (slot < EngineMidiInput::kSlotCount)
        return true;
    CLOG("process", 4, "Engine MIDI input: invalid slot ", slot);
    return false;
}
} // namespace

EngineMidiInput::EngineMidiInput(ProcessDataManager& manager) : mManager(manager) {}

void EngineMidiInput::SetSlotHasInstrument(uint32_t slot, bool hasInstrument)
{
    // Relaxed is enough, because the flag stands alone and publishes no other data.
    if (IsValidSlot(slot))
        mSlotHasInstrument[slot].store(hasInstrument, std::memory_order_relaxed);
}

void EngineMidiInput::SetSmoothTransitions(bool smooth)
{
    mSmoothTransitions.store(smooth, std::memory_order_relaxed);
}

int32_t EngineMidiInput::SelectedMidiChannel(const ParamValue* midiChannelValue)
{
    // A missing value, or one that isn't a 4-byte float, counts as 0, which lets every channel
    // through.
    if (midiChannelValue == nullptr || !midiChannelValue->IsFloat() || midiChannelValue->GetLength() != 4)
        return 0;
    return SelectedMidiChannel(midiChannelValue->GetFloat());
}

int32_t EngineMidiInput::SelectedMidiChannel(float midiChannelValue)
{
    // Beyond -1 and 17 nothing changes (no channel matches); NaN selects every channel.
    const float scaled = midiChannelValue * 16.0f;
    if (std::isnan(scaled))
        return 0;
    // Clamped before the cast, since converting a float beyond the int range is undefined. A value
    // of 0.125 gives 2, which SetUpMidi matches with channel 1 of the status byte.
    return static_cast<int32_t>(std::clamp(scaled, -1.0f, 17.0f));
}

void EngineMidiInput::SetUpMidi(ProcessDataWithBuffers& engineData, Steinberg::Vst::IEventList* hostEvents,
                                uint32_t slot, PlugInHandler* handler, int32_t* transitionPhase,
                                int32_t selectedChannel)
{
    if (!IsValidSlot(slot) || transitionPhase == nullptr)
        return;
    // Releases an earlier block had no room for come first.
    mReleaseBacklog[slot].HandOn([&engineData](uint8_t status, uint8_t note) {
        if (engineData.mMidiEventCount >= kEngineMidiCapacity)
            return false;
        // The kept status already includes its channel, hence the 0 for it. The release is
        // overdue, so it goes to the start of the block; its held-note bit was cleared when it
        // first came in.
        engineData.MidiEventStorage()[engineData.mMidiEventCount++] = MakePacket(status, 0, note, 0, 0);
        return true;
    });
    // Deferred packets are older than those of the UI queue and the host, so they go first to keep
    // the order.
    DrainQueue(slot, handler, engineData, transitionPhase, true);
    OnBeforeHostMidi(slot, handler, hostEvents, engineData, transitionPhase);
    DrainQueue(slot, handler, engineData, transitionPhase, false);

    if (hostEvents == nullptr)
        return;
    const int32_t count = hostEvents->getEventCount();
    const uint32_t used = engineData.mMidiEventCount;
    // Measured only now, since the backlog and both queues have already used part of the list.
    const int32_t room = used >= kEngineMidiCapacity ? 0 : static_cast<int32_t>(kEngineMidiCapacity - used);
    // Not cut down to the room, so that the loop still finds releases beyond it.
    const int32_t taken = count > 0 ? count : 0;
    if (taken > room)
        CLOG("process", 4, "too many midi messages in input, overflow, some message are ignored");
    for (int32_t i = 0; i < taken; ++i)
    {
        Steinberg::Vst::Event event {};
        if (hostEvents->getEvent(i, event) != Steinberg::kResultOk)
        {
            // Past the room, read errors stay silent, as the overflow has already been logged.
            if (i < room)
                CLOG("process", 4, "error when reading event");
            continue;
        }
        // Past the room only releases are taken (they reach the engine in the next block); the rest is ignored.
        const bool release = event.type == Steinberg::Vst::Event::kNoteOffEvent ||
                             (event.type == Steinberg::Vst::Event::kNoteOnEvent && !(event.noteOn.velocity > 0.0f));
        if (i >= room && !release)
            continue;
        // A program change (hosts built on JUCE send it so) is the controller's: it switches the program at the
        // event's sample before the engine runs on.
        if (event.type == Steinberg::Vst::Event::kLegacyMIDICCOutEvent &&
            event.midiCCOut.controlNumber == Steinberg::Vst::kCtrlProgramChange)
            continue;
        MidiPacket packet {};
        if (!SteinbergToVelmoraMIDIPacket(event, packet))
            continue;
        const int32_t channel = packet.mStatus & 15;
        CLOG("midi", 1, "Note on channel ", channel, " - selected channel = ", selectedChannel);
        // The selection counts from 1 and 0 means all, so selection 1 matches status channel 0,
        // while -1 and 17 match nothing.
        if (selectedChannel == 0 || selectedChannel == channel + 1)
            PushMidiPacketToEngine(slot, handler, engineData, packet, transitionPhase, true);
    }
}

void EngineMidiInput::DrainQueue(uint32_t slot, PlugInHandler* handler, ProcessDataWithBuffers& engineData,
                                 int32_t* transitionPhase, bool deferred)
{
    auto& queues = mManager.GetQueues();
    auto& queue = deferred ? queues.mDeferredMidiQueue[slot] : queues.mUIMidiQueue[slot];
    MidiPacket packet {};
    // The phase must be tested before Pop. A note-on can set it to switching inside this loop and
    // go back into the deferred queue; popping on would then take out and refill the same queue
    // without end.
    while (*transitionPhase != kPhaseSwitching && queue.Pop(packet))
        PushMidiPacketToEngine(slot, handler, engineData, packet, transitionPhase, true);
}

bool EngineMidiInput::SteinbergToVelmoraMIDIPacket(const Steinberg::Vst::Event& event, MidiPacket& packet)
{
    using Steinberg::Vst::Event;
    switch (event.type)
    {
    case Event::kNoteOnEvent:
    {
        const auto& e = event.noteOn;
        if (!NoteFieldsValid(e.channel, e.pitch))
            return false;
        // A velocity of 0 stays 0 here, and PushMidiPacketToEngine then treats the packet as a
        // release.
        packet = MakePacket(0x90, e.channel, e.pitch, NoteOnVelocityToByte(e.velocity), event.sampleOffset);
        CLOG("midi", 2, kConvertName, ' ', __LINE__, " send note ON ", e.pitch, " vel ",
             static_cast<int>(packet.mData2));
        return true;
    }
    case Event::kNoteOffEvent:
    {
        const auto& e = event.noteOff;
        if (!NoteFieldsValid(e.channel, e.pitch))
            return false;
        // A release velocity of 0 is valid, so it isn't raised to 1 as for a note-on.
        packet = MakePacket(0x80, e.channel, e.pitch, ValueToByte(e.velocity), event.sampleOffset);
        CLOG("midi", 2, kConvertName, ' ', __LINE__, " send note OFF");
        return true;
    }
    case Event::kPolyPressureEvent:
    {
        const auto& e = event.polyPressure;
        if (!NoteFieldsValid(e.channel, e.pitch))
            return false;
        packet = MakePacket(0xA0, e.channel, e.pitch, ValueToByte(e.pressure), event.sampleOffset);
        CLOG("midi", 2, kConvertName, ' ', __LINE__, " send PolyPressure ", e.pitch, " vel ",
             static_cast<int>(packet.mData2));
        return true;
    }
    case Event::kDataEvent:
    {
        const auto& e = event.data;
        // The -1 stands for an empty or null data event, whose first byte must not be read.
        const int kind = (e.size > 0 && e.bytes != nullptr) ? (e.bytes[0] & 0xF0) : -1;
        if (kind == 0xA0)
            CLOG("midi", 2, "Receive Polyphonic aftertouch event : ignored");
        else if (kind == 0xB0)
            CLOG("midi", 2, "Receive CC event : ignored");
        else if (kind == 0xC0)
            CLOG("midi", 2, "Receive Program change event : already processed in processor");
        else if (kind == 0xD0)
            CLOG("midi", 2, "Receive Channel Aftertouch event : ignored");
        else if (kind == 0xE0)
            CLOG("midi", 2, "Receive Pitchbend event : ignored");
        else if (kind == 0xF0 || e.type == Steinberg::Vst::DataEvent::kMidiSysEx)
            CLOG("midi", 2, "Receive Sysex Data : ignored");
        else
            CLOG("midi", 2, kConvertName, ' ', __LINE__, "send data event not implemented");
        return false;
    }
    default: CLOG_AT("midi", 1, "This case is not handled here, steinberg event type is ", event.type); return false;
    }
}

void EngineMidiInput::PushDeferred(uint32_t slot, MidiPacket packet)
{
    // The offset counted from the start of the block the packet came with. In a later block it
    // means nothing, so the packet plays at that block's start.
    packet.mSampleOffset = 0;
    if (!mManager.GetQueues().mDeferredMidiQueue[slot].Push(packet))
        CLOG("process", 4, "Deferred MIDI queue full, packet dropped for slot ", slot);
}

// The result tells whether the packet was a note-on that got past the early returns, not whether
// it reached the engine: one dropped because of the phase also answers true.
bool EngineMidiInput::PushMidiPacketToEngine(uint32_t slot, PlugInHandler* handler, ProcessDataWithBuffers& engineData,
                                             const MidiPacket& packet, int32_t* transitionPhase, bool fromHost)
{
    if (!IsValidSlot(slot) || transitionPhase == nullptr)
        return false;
    const int32_t phase = *transitionPhase;
    // Leaves before the held notes are touched, because the packet comes through here again when
    // the deferred queue is drained.
    if (fromHost && phase == kPhaseSwitching)
    {
        PushDeferred(slot, packet);
        return false;
    }

    const uint8_t kind = packet.mStatus & 0xF0;
    const bool noteOn = kind == 0x90 && packet.mData2 > 0;
    // MIDI allows a note-on with velocity 0 as a release, so both forms count.
    const bool noteOff = kind == 0x80 || (kind == 0x90 && packet.mData2 == 0);
    bool accepted = true;
    if (noteOn || noteOff)
    {
        // A larger number would index past the two 64-bit words of the slot.
        if (packet.mData1 > 127)
        {
            CLOG("process", 4, "MIDI note number out of range, packet dropped : ", static_cast<int>(packet.mData1));
            return false;
        }
        // Note 69 is bit 5 of word 1. The channel isn't part of the key, so equal pitches on
        // different channels share one bit.
        std::atomic<uint64_t>& word = mHeldNotes[slot][packet.mData1 / 64];
        const uint64_t bit = uint64_t {1} << (packet.mData1 % 64);
        // Load and store are separate steps, so only one thread at a time may change a slot's
        // notes; others may read them.
        const uint64_t before = word.load(std::memory_order_relaxed);
        // Acting only when the bit really changes keeps the count equal to the number of set bits,
        // even with repeated note-ons or stray releases.
        if (noteOn && (before & bit) == 0)
        {
            word.store(before | bit, std::memory_order_relaxed);
            mHeldNoteCounts[slot].fetch_add(1, std::memory_order_relaxed);
        }
        else if (noteOff && (before & bit) != 0)
        {
            word.store(before & ~bit, std::memory_order_relaxed);
            mHeldNoteCounts[slot].fetch_sub(1, std::memory_order_relaxed);
        }
    }
    else
    {
        // Only messages other than notes can be refused here; a refusal ends in the drop test
        // below.
        accepted = AcceptMidiMessage(slot, handler, engineData, packet, packet.mSampleOffset, 0);
    }

    // Slot 0 needs neither an instrument nor smooth transitions; the other slots need one of the
    // two.
    const bool slotUsable = slot == 0 || mSlotHasInstrument[slot].load(std::memory_order_relaxed) ||
                            mSmoothTransitions.load(std::memory_order_relaxed);
    // Releases pass in both waiting phases so that sounding notes can end. kPhaseNoNewNotes stops
    // everything else, kPhaseSwitchAtNextNote only note-ons.
    const bool dropped = !slotUsable || !accepted || (phase == kPhaseNoNewNotes && !noteOff) ||
                         (noteOn && phase == kPhaseSwitchAtNextNote);
    if (!dropped)
    {
        // On a full list a release is kept for a later block, because losing it would leave the
        // note hanging; anything else is dropped and logged.
        if (engineData.mMidiEventCount < kEngineMidiCapacity)
            engineData.MidiEventStorage()[engineData.mMidiEventCount++] = packet;
        else if (noteOff)
            mReleaseBacklog[slot].Keep(packet.mStatus, packet.mData1);
        else
            CLOG("process", 4, "Engine MIDI input list full, packet dropped for slot ", slot);
    }

    // The note-on that triggers the switch was dropped above and is queued to play after it.
    // Setting the phase makes later host packets queue behind it. Its held bit is already set, so
    // the second pass doesn't count it twice.
    if (fromHost && noteOn && phase == kPhaseSwitchAtNextNote)
    {
        PushDeferred(slot, packet);
        *transitionPhase = kPhaseSwitching;
    }
    return noteOn;
}

bool EngineMidiInput::EngineMIDIPacketToSteinbergEvent(const MidiPacket& packet, Steinberg::Vst::Event& event,
                                                       int channelOverride)
{
    using Steinberg::Vst::Event;
    const uint8_t kind = packet.mStatus & 0xF0;
    // A negative override keeps the packet's own channel; others are cut to four bits, so 16
    // becomes 0.
    const auto channel = static_cast<int16_t>(channelOverride >= 0 ? (channelOverride & 15) : (packet.mStatus & 15));
    event.sampleOffset = packet.mSampleOffset;

    // Answers true so that the branches below can return its result directly.
    auto legacy = [&](uint8_t controller, uint8_t value, uint8_t value2) {
        event.type = Event::kLegacyMIDICCOutEvent;
        event.midiCCOut.controlNumber = controller;
        event.midiCCOut.channel = static_cast<Steinberg::int8>(channel);
        event.midiCCOut.value = static_cast<Steinberg::int8>(value);
        event.midiCCOut.value2 = static_cast<Steinberg::int8>(value2);
        return true;
    };

    if (kind == 0x90 && packet.mData2 > 0)
    {
        event.type = Event::kNoteOnEvent;
        event.noteOn.channel = channel;
        event.noteOn.pitch = packet.mData1;
        event.noteOn.velocity = static_cast<float>(packet.mData2) / 127.0f;
        return true;
    }
    // A kind of 0x90 gets here only with velocity 0, as the test above took the rest, so it goes
    // out as a note-off.
    if (kind == 0x80 || kind == 0x90)
    {
        event.type = Event::kNoteOffEvent;
        event.noteOff.channel = channel;
        event.noteOff.pitch = packet.mData1;
        event.noteOff.velocity = static_cast<float>(packet.mData2) / 127.0f;
        return true;
    }
    if (kind == 0xB0)
        return legacy(packet.mData1, packet.mData2, 0);
    // Channel pressure has a single data byte, so the value is in mData1 rather than mData2.
    if (kind == 0xD0)
        return legacy(Steinberg::Vst::kAfterTouch, packet.mData1, 0);
    if (kind == 0xA0)
        return legacy(Steinberg::Vst::kCtrlPolyPressure, packet.mData1, packet.mData2);
    // The 14-bit bend is split into two 7-bit halves, low one first: the centre, 8192, is 0 and
    // 64.
    if (kind == 0xE0)
        return legacy(Steinberg::Vst::kPitchBend, packet.mData1, packet.mData2);
    // Program changes and system messages end here. The sample offset has been written by then but
    // the type hasn't, so the event must not be used.
    return false;
}

std::array<uint64_t, 2> EngineMidiInput::GetHeldNotes(uint32_t slot) const
{
    if (!IsValidSlot(slot))
        return {0, 0};
    // Two separate loads: a note that changes in between may show in one word and not yet in the
    // other.
    return {mHeldNotes[slot][0].load(std::memory_order_relaxed), mHeldNotes[slot][1].load(std::memory_order_relaxed)};
}

int32_t EngineMidiInput::GetHeldNoteCount(uint32_t slot) const
{
    return IsValidSlot(slot) ? mHeldNoteCounts[slot].load(std::memory_order_relaxed) : 0;
}

// Does nothing here; SetUpMidi calls it after the deferred queue and before the UI queue, so
// packets added at this point keep that place.
void EngineMidiInput::OnBeforeHostMidi(uint32_t, PlugInHandler*, Steinberg::Vst::IEventList*, ProcessDataWithBuffers&,
                                       int32_t*)
{
}

bool EngineMidiInput::AcceptMidiMessage(uint32_t, PlugInHandler*, ProcessDataWithBuffers&, const MidiPacket&, int32_t,
                                        int32_t)
{
    // With this answer, what happens to other messages depends only on the slot, the phase and the
    // room in the list.
    return true;
}
} // namespace WrapperLib
