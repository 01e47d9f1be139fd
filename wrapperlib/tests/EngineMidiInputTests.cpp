/*
 * Checks the MIDI path between the host and an engine slot. Host events are turned into packets,
 * and SetUpMidi merges them behind the slot's deferred and keyboard queues into the engine's list,
 * subject to the channel filter, the list's capacity and the switching phase. Fixture joins these
 * parts and keeps the phase and the engine list between runs; a run appends to the list, so a test
 * that wants a fresh block sets mMidiEventCount to 0 first. The remaining tests cover the way back
 * from packets to host events, freedom from allocation on the audio thread, and program changes,
 * which reach the controller through the timer drain.
 */
#include "wrapperlib/src/VelmoraProcessor/EngineMidiInput.h"

#include "testkit/LogCapture.h"
#include "testkit/CountingAllocator.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "testkit/ParamManagerStub.h"
#include "wrapperlib/src/VelmoraProcessor/EngineHostingPeers.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

using Steinberg::Vst::Event;
using WrapperLib::EngineMidiInput;
using WrapperLib::MidiPacket;
using WrapperLib::ParamValue;
using WrapperLib::ProcessDataManager;
using WrapperLib::ProcessDataWithBuffers;

namespace
{
// A host event list over a preallocated vector; one index may be made unreadable.
class TestEventList : public Steinberg::Vst::IEventList
{
public:
    TestEventList() { mEvents.reserve(2048); }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // The list is owned by the fixture that contains it, so the reference count is a constant and
    // release deletes nothing.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(mEvents.size()); }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Event& e) override
    {
        // The unreadable index still counts in getEventCount, so a reader meets a failure in the
        // middle of the list and has to carry on after it.
        if (index < 0 || index >= getEventCount() || index == mBadIndex)
            return Steinberg::kResultFalse;
        e = mEvents[static_cast<size_t>(index)];
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addEvent(Event& e) override
    {
        mEvents.push_back(e);
        return Steinberg::kResultOk;
    }

    std::vector<Event> mEvents;
    // -1 matches no index that passes the range check, so by default each stored event is
    // readable.
    int mBadIndex = -1;
};

Event NoteOn(int16_t channel, int16_t pitch, float velocity, int32_t offset = 0)
{
    Event e {};
    e.type = Event::kNoteOnEvent;
    e.sampleOffset = offset;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    return e;
}

Event NoteOff(int16_t channel, int16_t pitch, float velocity, int32_t offset = 0)
{
    Event e {};
    e.type = Event::kNoteOffEvent;
    e.sampleOffset = offset;
    e.noteOff.channel = channel;
    e.noteOff.pitch = pitch;
    e.noteOff.velocity = velocity;
    return e;
}

Event PolyPressure(int16_t channel, int16_t pitch, float pressure, int32_t offset = 0)
{
    Event e {};
    e.type = Event::kPolyPressureEvent;
    e.sampleOffset = offset;
    e.polyPressure.channel = channel;
    e.polyPressure.pitch = pitch;
    e.polyPressure.pressure = pressure;
    return e;
}

// The event stores only the pointer, so the caller's bytes must outlive each use of the event. The
// sample offset stays 0.
Event Data(const uint8_t* bytes, uint32_t size, uint32_t type = Steinberg::Vst::DataEvent::kMidiSysEx)
{
    Event e {};
    e.type = Event::kDataEvent;
    e.data.bytes = bytes;
    e.data.size = size;
    e.data.type = type;
    return e;
}

std::vector<MidiPacket> EngineMidi(const ProcessDataWithBuffers& data)
{
    return std::vector<MidiPacket>(data.mMidiEvents, data.mMidiEvents + data.mMidiEventCount);
}

// The reserved byte and the length take part as well, so a conversion that leaves either one unset
// fails the comparison.
bool Same(const MidiPacket& a, const MidiPacket& b)
{
    return a.mStatus == b.mStatus && a.mData1 == b.mData1 && a.mData2 == b.mData2 && a.mReserved == b.mReserved &&
           a.mSampleOffset == b.mSampleOffset && a.mLength == b.mLength;
}

// Numbers are printed in decimal: a note-on with status 0x90, pitch 60, velocity 63 and offset 10
// shows as 144/60/63@10.
std::string Show(const std::vector<MidiPacket>& packets)
{
    std::string text;
    for (const auto& p : packets)
        text += std::to_string(p.mStatus) + "/" + std::to_string(p.mData1) + "/" + std::to_string(p.mData2) + "@" +
                std::to_string(p.mSampleOffset) + " ";
    return text;
}

// The size check guards the indexing below. A failed ASSERT returns from this helper only, so the
// calling test goes on with its next statement.
void ExpectPackets(const std::vector<MidiPacket>& actual, const std::vector<MidiPacket>& expected)
{
    ASSERT_EQ(actual.size(), expected.size()) << Show(actual);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(Same(actual[i], expected[i])) << i << ": " << Show(actual);
}

// Expected packets carry reserved 0 and length 3, the form that the conversions and the queue
// pushes in these tests share.
MidiPacket P(uint8_t status, uint8_t d1, uint8_t d2, int32_t offset)
{
    return MidiPacket {status, d1, d2, 0, offset, 3};
}

// The input is built on the manager, so the manager must be declared first. Both work on the same
// queues, which lets a test push into the manager and see the effect in a run.
struct Fixture
{
    ProcessDataManager manager;
    EngineMidiInput input {manager};
    ProcessDataWithBuffers engine;
    TestEventList host;
    int32_t phase = 0;

    // The phase goes in by address because a run may change it: a note-on in phase 1 moves it on
    // to the switching phase.
    void Run(uint32_t slot = 0, int32_t selectedChannel = 0)
    {
        input.SetUpMidi(engine, &host, slot, nullptr, &phase, selectedChannel);
    }
    size_t Deferred(uint32_t slot = 0) { return manager.GetQueues().mDeferredMidiQueue[slot].Size(); }
};
} // namespace

TEST(EngineMidiInputTest, NoteAndPressureEventsBecomePacketsOtherEventsAreLoggedAndIgnored)
{
    testkit::LogCapture capture("midi debug\n");
    MidiPacket packet {};
    // The status byte is the message type plus the channel, here 0x90 and 5, and the velocity is
    // scaled by 127, which gives back 100.
    ASSERT_TRUE(EngineMidiInput::SteinbergToVelmoraMIDIPacket(NoteOn(5, 60, 100.0f / 127.0f, 17), packet));
    EXPECT_TRUE(Same(packet, P(0x95, 60, 100, 17)));
    ASSERT_TRUE(EngineMidiInput::SteinbergToVelmoraMIDIPacket(NoteOff(15, 127, 0.5f, 33), packet));
    // 0.5 times 127 is 63.5 and is truncated to 63, not rounded to 64.
    EXPECT_TRUE(Same(packet, P(0x8F, 127, 63, 33)));
    ASSERT_TRUE(EngineMidiInput::SteinbergToVelmoraMIDIPacket(PolyPressure(0, 0, 1.0f, 4095), packet));
    EXPECT_TRUE(Same(packet, P(0xA0, 0, 127, 4095)));

    const std::string name = "Velmora::WrapperLib::ProcessDataManager::SteinbergToVelmoraMIDIPacket";
    const auto lines = capture.Starting(name);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].message.find(" send note ON 60 vel 100"), std::string::npos) << lines[0].message;
    EXPECT_NE(lines[1].message.find(" send note OFF"), std::string::npos);
    EXPECT_NE(lines[2].message.find(" send PolyPressure 0 vel 127"), std::string::npos);
    EXPECT_EQ(lines[0].level, "notice");

    struct DataCase
    {
        uint8_t first;
        uint32_t type;
        const char* text;
    };
    // For type 0 the upper four bits of the first byte choose the message, so the channel in the
    // lower bits does not matter. A first byte with no text of its own, such as 0x90, falls to the
    // sysex line. Type 7 is refused before the bytes count, with another message.
    const DataCase cases[] = {
        {0xA3, 0, "Receive Polyphonic aftertouch event : ignored"},
        {0xB0, 0, "Receive CC event : ignored"},
        {0xC1, 0, "Receive Program change event : already processed in processor"},
        {0xD2, 0, "Receive Channel Aftertouch event : ignored"},
        {0xE0, 0, "Receive Pitchbend event : ignored"},
        {0xF0, 0, "Receive Sysex Data : ignored"},
        {0x90, 0, "Receive Sysex Data : ignored"},
        {0x90, 7, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.first));
        capture.Clear();
        const uint8_t bytes[3] = {c.first, 64, 1};
        EXPECT_FALSE(EngineMidiInput::SteinbergToVelmoraMIDIPacket(Data(bytes, 3, c.type), packet));
        if (c.text != nullptr)
            EXPECT_EQ(capture.Starting(c.text).size(), 1u);
        else
            EXPECT_NE(capture.Starting(name).at(0).message.find("send data event not implemented"), std::string::npos);
    }

    capture.Clear();
    Event other {};
    other.type = Event::kNoteExpressionValueEvent;
    EXPECT_FALSE(EngineMidiInput::SteinbergToVelmoraMIDIPacket(other, packet));
    const auto lines2 = capture.Lines();
    ASSERT_EQ(lines2.size(), 1u);
    // The type number in the text is the value of kNoteExpressionValueEvent, and the line begins
    // with the source file's name.
    EXPECT_NE(lines2[0].message.find("This case is not handled here, steinberg event type is 4"), std::string::npos);
    EXPECT_EQ(lines2[0].message.rfind("EngineMidiInput.cpp:", 0), 0u) << lines2[0].message;
}

// Host values in float: every n/127 maps back to n, a positive note-on never becomes a note-off, and
// out-of-range values clamp; out-of-range pitches and channels are refused with a log line.
TEST(EngineMidiInputTest, VelocitiesClampAndBadNoteFieldsAreRefused)
{
    testkit::LogCapture capture("midi debug\n");
    MidiPacket packet {};
    for (int n = 0; n <= 127; ++n)
    {
        const float v = static_cast<float>(n) / 127.0f;
        ASSERT_TRUE(EngineMidiInput::SteinbergToVelmoraMIDIPacket(NoteOn(0, 60, v), packet));
        EXPECT_EQ(packet.mData2, n) << n;
        ASSERT_TRUE(EngineMidiInput::SteinbergToVelmoraMIDIPacket(NoteOff(0, 60, v), packet));
        EXPECT_EQ(packet.mData2, n) << n;
    }
    struct Case
    {
        float value;
        int noteOn;
        int other;
    };
    // 0.001 times 127 truncates to 0, which as a note-on would mean a release, so a positive
    // velocity is lifted to 1; pressure has no such meaning and stays 0. An exact 0 stays 0 for
    // both. Clamping has to come before the conversion to an integer, because converting a float
    // as large as 1e30 is undefined.
    for (const Case& c : {Case {0.001f, 1, 0}, Case {1.0f, 127, 127}, Case {1.5f, 127, 127}, Case {0.0f, 0, 0},
                          Case {-0.5f, 0, 0}, Case {1e30f, 127, 127}})
    {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(EngineMidiInput::SteinbergToVelmoraMIDIPacket(NoteOn(0, 60, c.value), packet));
        EXPECT_EQ(packet.mData2, c.noteOn);
        ASSERT_TRUE(EngineMidiInput::SteinbergToVelmoraMIDIPacket(PolyPressure(0, 60, c.value), packet));
        EXPECT_EQ(packet.mData2, c.other);
    }

    capture.Clear();
    // Pitches 128, -1 and 1000 give the three pitch lines, channels 16 and -1 the two channel
    // lines.
    for (const Event& bad : {NoteOn(0, 128, 0.5f), NoteOn(0, -1, 0.5f), NoteOff(16, 60, 0.5f),
                             PolyPressure(-1, 60, 0.5f), NoteOn(0, 1000, 0.5f)})
        EXPECT_FALSE(EngineMidiInput::SteinbergToVelmoraMIDIPacket(bad, packet));
    EXPECT_EQ(capture.Starting("Note event with pitch out of range ignored : ").size(), 3u);
    EXPECT_EQ(capture.Starting("Note event with channel out of range ignored : ").size(), 2u);
}

TEST(EngineMidiInputTest, HeldNoteMaskFollowsNotesAndVelocityZeroIsANoteOff)
{
    Fixture f;
    // Note 3 is released by a note-on with velocity 0, 64 by a real note-off, and 5 is released
    // without having been played. Only 100 remains.
    f.host.mEvents = {NoteOn(0, 3, 0.5f),   NoteOn(0, 100, 0.001f), NoteOn(0, 100, 0.7f), NoteOn(0, 64, 0.5f),
                      NoteOff(0, 64, 0.0f), NoteOn(0, 3, 0.0f),     NoteOff(0, 5, 0.2f)};
    f.Run();
    EXPECT_EQ(f.input.GetHeldNotes(0)[0], 0u);
    // The mask is two 64-bit words, pitches 0 to 63 in the first and 64 to 127 in the second, so
    // note 100 is bit 36 of the second. Being a bit, it counts once although the note was struck
    // twice.
    EXPECT_EQ(f.input.GetHeldNotes(0)[1], uint64_t {1} << (100 - 64));
    EXPECT_EQ(f.input.GetHeldNoteCount(0), 1);
    // Tracking does not alter the stream: the note-on with velocity 0 keeps its 0x90 status, and
    // the release of note 5, which was not held, is still passed on.
    ExpectPackets(EngineMidi(f.engine), {P(0x90, 3, 63, 0), P(0x90, 100, 1, 0), P(0x90, 100, 88, 0), P(0x90, 64, 63, 0),
                                         P(0x80, 64, 0, 0), P(0x90, 3, 0, 0), P(0x80, 5, 25, 0)});
    EXPECT_EQ(f.input.GetHeldNoteCount(1), 0);
}

// Selected channel 0 passes all sixteen; k passes only status nibble k - 1.
TEST(EngineMidiInputTest, SelectedChannelFiltersHostNotes)
{
    // A missing parameter means no filter, the same as channel 0.
    EXPECT_EQ(EngineMidiInput::SelectedMidiChannel(nullptr), 0);
    const ParamValue three(3.0f / 16.0f);
    // The normalised value is scaled by 16, so 3/16 selects channel 3 and 1.0 selects channel 16.
    EXPECT_EQ(EngineMidiInput::SelectedMidiChannel(&three), 3);
    const ParamValue one(1.0f);
    EXPECT_EQ(EngineMidiInput::SelectedMidiChannel(&one), 16);
    const uint8_t bytes[4] = {0, 0, 0x40, 0x3f};
    const ParamValue data(bytes, 4);
    // A value that holds bytes instead of a float selects all channels too.
    EXPECT_EQ(EngineMidiInput::SelectedMidiChannel(&data), 0);
    // Values far outside 0..1 select no channel; NaN selects every channel.
    for (const float v : {1e30f, -1e30f, std::numeric_limits<float>::infinity()})
    {
        const ParamValue outside(v);
        const int32_t selected = EngineMidiInput::SelectedMidiChannel(&outside);
        // The exact number is left open; it only has to lie outside 0 to 16, where it matches no
        // channel and is not taken for "all".
        EXPECT_TRUE(selected < 0 || selected > 16) << v << " -> " << selected;
    }
    const ParamValue nan(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(EngineMidiInput::SelectedMidiChannel(&nan), 0);

    for (int32_t selected = 0; selected <= 16; ++selected)
    {
        SCOPED_TRACE(selected);
        Fixture f;
        for (int16_t ch = 0; ch < 16; ++ch)
            f.host.mEvents.push_back(PolyPressure(ch, 60, 0.5f, ch));
        f.Run(0, selected);
        const auto got = EngineMidi(f.engine);
        if (selected == 0)
        {
            ASSERT_EQ(got.size(), 16u);
            for (size_t i = 0; i < 16; ++i)
                EXPECT_EQ(got[i].mStatus, 0xA0 | i);
        }
        else
        {
            // Selected channels count from 1 and status nibbles from 0: selecting 3 lets through
            // only status 0xA2, which carries offset 2.
            ExpectPackets(got, {P(static_cast<uint8_t>(0xA0 | (selected - 1)), 60, 63, selected - 1)});
        }
    }
}

TEST(EngineMidiInputTest, DeferredThenKeyboardThenHostAndOverflowIsTruncatedOnce)
{
    testkit::LogCapture capture("process debug\nmidi warning\n");
    Fixture f;
    auto& q = f.manager.GetQueues();
    ASSERT_TRUE(q.mDeferredMidiQueue[0].Push(P(0x90, 1, 10, 0)));
    ASSERT_TRUE(q.mUIMidiQueue[0].Push(P(0x90, 2, 20, 0)));
    // 1100 events are more than the 1024 places of the engine list. Each offset equals the event's
    // index, so gaps and the cut-off can be read from the result.
    for (int i = 0; i < 1100; ++i)
        f.host.mEvents.push_back(NoteOn(0, static_cast<int16_t>(i % 128), 0.5f, i));
    f.host.mBadIndex = 5;
    f.Run();
    const auto got = EngineMidi(f.engine);
    // Two queued notes leave room for 1022 host events, one of them unreadable.
    ASSERT_EQ(got.size(), 1023u);
    EXPECT_EQ(got[0].mData1, 1);
    EXPECT_EQ(got[1].mData1, 2);
    EXPECT_EQ(got[2].mSampleOffset, 0);
    EXPECT_EQ(got[6].mSampleOffset, 4);
    // Event 5 could not be read, so offset 6 follows directly after 4.
    EXPECT_EQ(got[7].mSampleOffset, 6);
    // The unreadable event uses up its place: events 0 to 1021 are visited, 1021 of them arrive,
    // and event 1022 is not fetched to fill the gap.
    EXPECT_EQ(got.back().mSampleOffset, 1021);
    EXPECT_EQ(capture.Starting("too many midi messages in input, overflow, some message are ignored").size(), 1u);
    EXPECT_EQ(capture.Starting("error when reading event").size(), 1u);

    // A full engine list drops what the queues still bring, with a log line, except a release: that one
    // comes first in the next block.
    ASSERT_TRUE(q.mUIMidiQueue[0].Push(P(0x80, 2, 0, 0)));
    // The list holds 1023 packets, so the release of note 2 takes the last place. The release of
    // note 3 is kept for later, because losing it would leave the note sounding, and the pressure
    // packet is dropped.
    ASSERT_TRUE(q.mUIMidiQueue[0].Push(P(0x80, 3, 0, 0)));
    ASSERT_TRUE(q.mUIMidiQueue[0].Push(P(0xA0, 4, 9, 0)));
    f.host.mEvents.clear();
    f.Run();
    EXPECT_EQ(f.engine.mMidiEventCount, 1024u);
    EXPECT_EQ(capture.Starting("Engine MIDI input list full, packet dropped for slot 0").size(), 1u);
    // The count is still the one from the first run, since the host list was empty this time.
    EXPECT_EQ(capture.Starting("too many midi messages").size(), 1u);
    // An empty list stands for the next block, in which the kept release arrives alone.
    f.engine.mMidiEventCount = 0;
    f.Run();
    ExpectPackets(EngineMidi(f.engine), {P(0x80, 3, 0, 0)});
}

// Phase 1: the first host note-on is held back with offset 0 and raises the phase to 2; everything after
// it waits too, and all of it reaches the engine in order once the switch is over.
TEST(EngineMidiInputTest, NotesAfterTheSwitchingNoteAreHeldBackAndDeliveredInOrder)
{
    Fixture f;
    f.phase = EngineMidiInput::kPhaseSwitchAtNextNote;
    f.host.mEvents = {NoteOff(0, 50, 0.0f, 3), PolyPressure(0, 50, 0.5f, 4), NoteOn(0, 60, 0.5f, 10),
                      NoteOn(0, 62, 0.5f, 20), NoteOff(0, 60, 0.0f, 30),     PolyPressure(0, 62, 1.0f, 40)};
    f.Run();
    EXPECT_EQ(f.phase, EngineMidiInput::kPhaseSwitching);
    // Events ahead of the switching note still go to the current engine and keep their own
    // offsets.
    ExpectPackets(EngineMidi(f.engine), {P(0x80, 50, 0, 3), P(0xA0, 50, 63, 4)});
    // The switching note itself and the three events after it wait, including the release of note
    // 60. Letting that release overtake its note-on would leave the note hanging.
    EXPECT_EQ(f.Deferred(), 4u);

    // Still switching: nothing is drained, new host and keyboard events queue up behind.
    f.engine.mMidiEventCount = 0;
    ASSERT_TRUE(f.manager.GetQueues().mUIMidiQueue[0].Push(P(0x90, 70, 5, 9)));
    f.host.mEvents = {NoteOn(0, 64, 0.5f, 7)};
    f.Run();
    EXPECT_EQ(f.engine.mMidiEventCount, 0u);
    // Four packets from the first run plus note 64. The keyboard note is not among them; it stays
    // in its own queue until the switch is over.
    EXPECT_EQ(f.Deferred(), 5u);

    // Switch done: deferred first, then the keyboard note, then this block's host events.
    f.phase = 0;
    f.host.mEvents = {NoteOff(0, 62, 0.0f, 8)};
    f.Run();
    // Held-back packets arrive at offset 0, since their original positions belong to blocks that
    // have passed. The keyboard note was not moved to the deferred queue and keeps offset 9.
    ExpectPackets(EngineMidi(f.engine), {P(0x90, 60, 63, 0), P(0x90, 62, 63, 0), P(0x80, 60, 0, 0), P(0xA0, 62, 127, 0),
                                         P(0x90, 64, 63, 0), P(0x90, 70, 5, 9), P(0x80, 62, 0, 8)});
    EXPECT_EQ(f.Deferred(), 0u);
    // Notes 60 and 62 were released along the way. Still held are 64 and 70, which are bits 0 and
    // 6 of the second word.
    EXPECT_EQ(f.input.GetHeldNotes(0)[1], (uint64_t {1} << 0) | (uint64_t {1} << 6));
}

TEST(EngineMidiInputTest, OutgoingEngineTakesOnlyNoteOffsAndEmptySlotsTakeNothing)
{
    Fixture f;
    f.phase = EngineMidiInput::kPhaseNoNewNotes;
    // The note-on with velocity 0 counts as a release and gets through with its 0x90 status. The
    // real note-on and the pressure event are discarded, not deferred.
    f.host.mEvents = {NoteOn(0, 60, 0.5f), NoteOff(0, 61, 0.5f), PolyPressure(0, 60, 0.5f), NoteOn(0, 62, 0.0f)};
    f.Run();
    ExpectPackets(EngineMidi(f.engine), {P(0x80, 61, 63, 0), P(0x90, 62, 0, 0)});
    EXPECT_EQ(f.phase, EngineMidiInput::kPhaseNoNewNotes);
    EXPECT_EQ(f.Deferred(), 0u);

    // Slot 1 without an instrument drops, unless smooth transitions run.
    f.phase = 0;
    f.engine.mMidiEventCount = 0;
    f.host.mEvents = {NoteOn(0, 60, 0.5f)};
    f.Run(1);
    EXPECT_EQ(f.engine.mMidiEventCount, 0u);
    // The note is recorded as held although nothing was sent to the engine, so the mask follows
    // the host's keys and not what the slot received.
    EXPECT_EQ(f.input.GetHeldNoteCount(1), 1);
    f.input.SetSmoothTransitions(true);
    f.Run(1);
    EXPECT_EQ(f.engine.mMidiEventCount, 1u);
    f.input.SetSmoothTransitions(false);
    // With smooth transitions off again, having an instrument is enough by itself to let the note
    // through.
    f.input.SetSlotHasInstrument(1, true);
    f.Run(1);
    // The list was not reset between these runs, so the second accepted note raises the count from
    // 1 to 2.
    EXPECT_EQ(f.engine.mMidiEventCount, 2u);
}

TEST(EngineMidiInputTest, FullDeferredQueueDropsWithALogLine)
{
    testkit::LogCapture capture("process debug\n");
    Fixture f;
    f.phase = EngineMidiInput::kPhaseSwitching;
    // While the phase is switching nothing leaves this queue. Its 1024 places hold these 6 packets
    // and 1018 of the host notes, so the last 6 notes are dropped with one log line each.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(f.manager.GetQueues().mDeferredMidiQueue[2].Push(P(0x90, 1, 1, 0)));
    for (int i = 0; i < 1024; ++i)
        f.host.mEvents.push_back(NoteOn(0, 60, 0.5f, i));
    f.Run(2);
    EXPECT_EQ(f.Deferred(2), 1024u);
    EXPECT_EQ(capture.Starting("Deferred MIDI queue full, packet dropped for slot 2").size(), 6u);
}

TEST(EngineMidiInputTest, EnginePacketsBecomeHostEvents)
{
    Event e {};
    // Without an override the channel comes from the lower four bits of the status, here 3.
    ASSERT_TRUE(EngineMidiInput::EngineMIDIPacketToSteinbergEvent(P(0x93, 60, 127, 12), e,
                                                                  EngineMidiInput::kNoChannelOverride));
    EXPECT_EQ(e.type, Event::kNoteOnEvent);
    EXPECT_EQ(e.sampleOffset, 12);
    EXPECT_EQ(e.noteOn.channel, 3);
    EXPECT_EQ(e.noteOn.pitch, 60);
    EXPECT_FLOAT_EQ(e.noteOn.velocity, 1.0f);

    // A real note-off and a note-on with velocity 0 both become note-off events. The override 9
    // replaces channel 5 of the packet.
    for (const MidiPacket& off : {P(0x85, 61, 64, 1), P(0x95, 61, 0, 1)})
    {
        Event o {};
        ASSERT_TRUE(EngineMidiInput::EngineMIDIPacketToSteinbergEvent(off, o, 9));
        EXPECT_EQ(o.type, Event::kNoteOffEvent);
        EXPECT_EQ(o.noteOff.channel, 9);
        EXPECT_EQ(o.noteOff.pitch, 61);
        EXPECT_FLOAT_EQ(o.noteOff.velocity, off.mData2 / 127.0f);
    }

    struct Case
    {
        MidiPacket packet;
        int controller, channel, value, value2;
    };
    // Messages other than notes become legacy controller events. A control change puts its number
    // in controlNumber and its value in value. Channel pressure has one data byte, so the 5 is
    // ignored and value2 stays 0. Poly pressure carries the pitch in value and the pressure in
    // value2, and pitch bend carries its two data bytes in the order received.
    const Case cases[] = {
        {P(0xB2, 7, 100, 0), 7, 2, 100, 0},
        {P(0xD1, 90, 5, 0), Steinberg::Vst::kAfterTouch, 1, 90, 0},
        {P(0xA0, 60, 70, 0), Steinberg::Vst::kCtrlPolyPressure, 0, 60, 70},
        {P(0xEF, 0x12, 0x40, 0), Steinberg::Vst::kPitchBend, 15, 0x12, 0x40},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.packet.mStatus));
        Event l {};
        ASSERT_TRUE(
            EngineMidiInput::EngineMIDIPacketToSteinbergEvent(c.packet, l, EngineMidiInput::kNoChannelOverride));
        EXPECT_EQ(l.type, Event::kLegacyMIDICCOutEvent);
        EXPECT_EQ(l.midiCCOut.controlNumber, c.controller);
        EXPECT_EQ(l.midiCCOut.channel, c.channel);
        EXPECT_EQ(l.midiCCOut.value, c.value);
        EXPECT_EQ(l.midiCCOut.value2, c.value2);
    }
    Event none {};
    // Program changes and system messages such as 0xF8 have no conversion and return false.
    EXPECT_FALSE(
        EngineMidiInput::EngineMIDIPacketToSteinbergEvent(P(0xC0, 1, 0, 0), none, EngineMidiInput::kNoChannelOverride));
    EXPECT_FALSE(
        EngineMidiInput::EngineMIDIPacketToSteinbergEvent(P(0xF8, 0, 0, 0), none, EngineMidiInput::kNoChannelOverride));
}

// The whole per-block path on an audio thread, logs and drops included, allocates nothing.
TEST(EngineMidiInputTest, SetUpMidiDoesNotAllocate)
{
    testkit::LogCapture capture("process debug\nmidi warning\n");
    Fixture f;
    // The mix reaches the refusal paths too: i % 130 yields pitches 128 and 129, and i % 17 yields
    // channel 16. Event 4 is replaced by a controller message and event 7 is made unreadable.
    for (int i = 0; i < 1100; ++i)
        f.host.mEvents.push_back(i % 3 == 0 ? NoteOn(0, static_cast<int16_t>(i % 130), 0.5f, i)
                                            : PolyPressure(static_cast<int16_t>(i % 17), 60, 0.2f, i));
    const uint8_t cc[3] = {0xB0, 1, 2};
    f.host.mEvents[4] = Data(cc, 3);
    f.host.mBadIndex = 7;
    // Both start at 1, so the zeros expected at the end can only come from the audio thread having
    // stored its counts.
    uint64_t allocations = 1;
    uint64_t deallocations = 1;
    std::thread audio([&] {
        // Marks the thread as audio for the log, whose lines then wait in a queue until
        // DrainAudioLines is called after the join.
        CLog::SetCurrentThreadIsAudio(true);
        {
            testkit::ScopedAllocationCounter counter;
            // Event 0 is a note-on, so the first run starts the switch at once and defers what
            // follows. The second run, with the phase back at 0, drains that queue and then
            // overflows the engine list.
            f.phase = EngineMidiInput::kPhaseSwitchAtNextNote;
            f.Run();
            f.phase = 0;
            f.engine.mMidiEventCount = 0;
            f.Run();
            // Slot 1 has no instrument and channel 3 is selected, so these runs take the filtering
            // and dropping paths.
            for (int i = 0; i < 3; ++i)
                f.Run(1, 3);
            allocations = counter.Allocations();
            deallocations = counter.Deallocations();
        }
        CLog::SetCurrentThreadIsAudio(false);
    });
    audio.join();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(deallocations, 0u);
    CLog::GetInstance()->DrainAudioLines();
    // Each of the five runs sees 1100 host events and reports the overflow once.
    EXPECT_EQ(capture.Starting("too many midi messages in input, overflow, some message are ignored").size(), 5u);
    // A log line lost on the audio side would make the count above unreliable, so none may have
    // been dropped.
    EXPECT_EQ(CLog::GetInstance()->DroppedAudioLines(), 0u);
}

namespace
{
// The controller's side of the drain: the program changes it is handed.
class ProgramHost final : public WrapperLib::IControllerLifecycle,
                          public WrapperLib::IParamLookup,
                          public WrapperLib::IEngineRunState,
                          public WrapperLib::IEngineFeedback
{
public:
    bool UseShadowSet() const override { return false; }
    bool IsInitialized() const override { return true; }
    bool IsPresetApplying() const override { return false; }
    bool IsApplyingPresetData() const override { return false; }

    WrapperLib::BaseParameter* FindParam(WrapperLib::ParamId, bool) override { return nullptr; }
    const WrapperLib::ParamDescriptor& GetDescriptor(WrapperLib::ParamId, bool) const override { return mDescriptor; }
    int32_t GetSlotInstrumentId(uint32_t, bool) const override { return 0; }
    std::optional<WrapperLib::ParamId> FindSlotParamByName(uint32_t, const std::string&, bool) const override
    {
        return std::nullopt;
    }
    float GetHostFloat(WrapperLib::ParamId, bool) const override { return -1.0f; }
    std::optional<std::pair<const uint8_t*, size_t>> GetDataView(WrapperLib::ParamId, bool) const override
    {
        return std::nullopt;
    }

    bool HasAudioStarted() const override { return true; }
    bool ReadsBackSlotGuiValues(uint32_t) const override { return false; }
    void ApplyEngineProgramChange(int32_t channel, int32_t program, bool taken) override
    {
        // Adding 1000 stores the taken flag in the same number. MIDI programs end at 127, so a
        // taken program cannot be confused with one that was not.
        mPrograms.push_back({channel, taken ? program + 1000 : program});
    }
    void ApplyEngineOutputs() override {}

    WrapperLib::ParamDescriptor mDescriptor;
    std::vector<std::pair<int32_t, int32_t>> mPrograms;
    paramtest::ParamManagerStub mParams;
    const WrapperLib::EngineHostingPeers mPeers {*this, *this, mParams, *this, *this, nullptr};
};

// The program change is written as a legacy controller event: the controller number marks it as a
// program change and value holds the program.
Event ProgramChange(int8_t channel, int8_t program)
{
    Event e {};
    e.type = Event::kLegacyMIDICCOutEvent;
    e.midiCCOut.controlNumber = Steinberg::Vst::kCtrlProgramChange;
    e.midiCCOut.channel = channel;
    e.midiCCOut.value = program;
    return e;
}
} // namespace

// Program changes are the controller's: the engine never sees them, and the drain hands on what the audio side
// queued, in order, with whether the engine took the program.
TEST(EngineMidiInputTest, ProgramChangeEventsStayOutOfTheEngineAndQueuedOnesReachTheController)
{
    testkit::LogCapture capture("internal critical\n");
    Fixture f;
    ProgramHost controller;
    // The manager needs its peers before the drain runs, because timerCallback delivers the
    // program changes through them.
    f.manager.SetUp(&controller.mPeers, nullptr);
    f.host.mEvents = {NoteOn(0, 60, 0.5f), ProgramChange(2, 5), ProgramChange(0, 0)};
    f.Run();
    // Of the three host events only the note reaches the engine list.
    EXPECT_EQ(f.engine.mMidiEventCount, 1u);
    f.manager.timerCallback();
    // Passing through SetUpMidi did not queue the program changes either, so the drain has nothing
    // to deliver.
    EXPECT_TRUE(controller.mPrograms.empty());
    EXPECT_TRUE(f.manager.QueueMidiProgramChange(2, 5, false));
    EXPECT_TRUE(f.manager.QueueMidiProgramChange(0, 7, true));
    f.manager.timerCallback();
    // Both arrive in the order they were queued. Program 7 was reported as taken and is therefore
    // recorded as 1007.
    EXPECT_EQ(controller.mPrograms, (std::vector<std::pair<int32_t, int32_t>> {{2, 5}, {0, 1007}}));
}
