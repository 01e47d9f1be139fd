/*
 * Feeds raw MIDI events to the engine's voice manager and checks which voice hooks it calls, in
 * what order and with which note data. Small subclasses override the hooks: two write text logs,
 * for one voice and for three, and one only counts calls so that allocations can be measured. The
 * tests send events, then compare the log or the manager's own queries with literal values.
 * UpdateVoices frees a voice once IsVoiceFinished reports true for it, so the order of sends, flag
 * changes and updates matters in each test.
 */
#include "engine/core/VoiceManager.h"
#include "testkit/CountingAllocator.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Records every hook call as a short text; the test decides when the voice counts as finished.
class RecordingVoices : public engine::IVoiceManager<1>
{
public:
    // The engine's configuration: monophonic, legato, last note, restart in release.
    RecordingVoices()
    {
        // Tests that need another mode override one of these settings before the first note.
        SetMonophonic(true);
        SetLegato(true);
        SetNotePriority(engine::NotePriority::kLast);
        SetRestartInRelease(true);
    }

    void OnVoiceStart(uint32_t voice, const engine::NoteInfo& note, bool legato) override
    {
        // The log line holds kind, voice, note and velocity, so "start 0 60 100" is voice 0
        // starting note 60 at velocity 100. The leading literal becomes a std::string with the
        // first std::to_string, which makes the later additions concatenate.
        mLog.push_back((legato ? "legato " : "start ") + std::to_string(voice) + " " + std::to_string(note.mNote) +
                       " " + std::to_string(note.mVelocity));
    }
    bool IsVoiceFinished(uint32_t) override { return mFinished; }
    void OnVoiceRelease(uint32_t voice) override
    {
        // The velocity comes from the note stored in the voice, as the hook gets no note. The
        // sequences expect the note-off's velocity here ("release 0 33"), so the manager must
        // store it before it calls this hook.
        mLog.push_back("release " + std::to_string(voice) + " " + std::to_string(GetVoice(voice).mNote.mVelocity));
    }
    void OnVoiceKill(uint32_t voice) override { mLog.push_back("kill " + std::to_string(voice)); }
    void OnVoiceFreed(uint32_t voice) override { mLog.push_back("freed " + std::to_string(voice)); }
    // Null unless a test sets mTuning, so by default no tuning client filters notes.
    const Processor::IMicrotuningClient* GetTuningClient() const override { return mTuning; }

    void Send(uint8_t status, uint8_t note, uint8_t velocity)
    {
        // The status byte holds the message type in its high four bits and the zero-based channel
        // in its low four: 0x93 is a note-on for channel 3.
        HandleMidiEvent(dsp::MIDIEvent {0, status, note, velocity, 0});
    }

    std::vector<std::string> mLog;
    // Stays false until a test sets it, so a released voice keeps sounding its release across
    // UpdateVoices calls.
    bool mFinished = false;
    // Borrowed, not owned: the client must live as long as events are being sent.
    const Processor::IMicrotuningClient* mTuning = nullptr;
};

// Raw bytes rather than a checked note type, so that a row can also send values outside the MIDI
// range, such as note 200.
struct Event
{
    uint8_t mStatus;
    uint8_t mNote;
    uint8_t mVelocity;
};

// One table row. The whole log must equal mExpected, so an extra hook call fails the row just as a
// lacking one does.
struct Sequence
{
    const char* mName;
    std::vector<Event> mEvents;
    std::vector<std::string> mExpected;
};

constexpr uint8_t kC = 60;
constexpr uint8_t kE = 64;
constexpr uint8_t kG = 67;

// Monophonic legato, last-note priority: which hook calls each note sequence gives.
const std::vector<Sequence>& MonoSequences()
{
    // Going back to a held key uses the velocity of its note-on, not that of the note-off which
    // caused the return. In the three-key row, releasing 67 gives "legato 0 64 2" and releasing 64
    // gives "legato 0 60 1"; just the last note-off, with velocity 5, reaches the release hook.
    static const std::vector<Sequence> sequences = {
        {"second key changes the note legato and returns to the held key",
         {{0x90, kC, 100}, {0x90, kE, 90}, {0x80, kE, 10}, {0x80, kC, 33}},
         {"start 0 60 100", "legato 0 64 90", "legato 0 60 100", "release 0 33"}},
        {"releasing a key that does not sound changes nothing",
         {{0x90, kC, 100}, {0x90, kE, 90}, {0x80, kC, 10}},
         {"start 0 60 100", "legato 0 64 90"}},
        {"last of three held keys wins and release walks back through the stack",
         {{0x90, kC, 1}, {0x90, kE, 2}, {0x90, kG, 3}, {0x80, kG, 0}, {0x80, kE, 0}, {0x80, kC, 5}},
         {"start 0 60 1", "legato 0 64 2", "legato 0 67 3", "legato 0 64 2", "legato 0 60 1", "release 0 5"}},
        {"a released middle key is skipped on the way back",
         {{0x90, kC, 1}, {0x90, kE, 2}, {0x90, kG, 3}, {0x80, kE, 0}, {0x80, kG, 0}},
         {"start 0 60 1", "legato 0 64 2", "legato 0 67 3", "legato 0 60 1"}},
        {"a note-on with velocity 0 is a note-off",
         {{0x90, kC, 100}, {0x90, kC, 0}},
         {"start 0 60 100", "release 0 0"}},
        {"note-off on another channel matches in omni mode",
         {{0x93, kC, 100}, {0x85, kC, 7}},
         {"start 0 60 100", "release 0 7"}},
        {"the same key twice stays one note",
         {{0x90, kC, 100}, {0x90, kC, 80}, {0x80, kC, 4}},
         {"start 0 60 100", "legato 0 60 80", "release 0 4"}},
        {"a key pressed in the release continues the voice legato",
         {{0x90, kC, 100}, {0x80, kC, 4}, {0x90, kE, 90}, {0x80, kE, 6}},
         {"start 0 60 100", "release 0 4", "legato 0 64 90", "release 0 6"}},
        {"note bytes above 127 are ignored",
         {{0x90, 200, 100}, {0x90, kC, 100}, {0x80, 200, 0}, {0x90, 128, 1}},
         {"start 0 60 100"}},
        {"controllers, pressure, bend and system messages are ignored",
         {{0xB0, 64, 127}, {0xA0, kC, 50}, {0xD0, 20, 0}, {0xE0, 0, 64}, {0xF8, 0, 0}, {0xC0, 3, 0}},
         {}},
    };
    return sequences;
}

TEST(VoiceManager, MonophonicLegatoSequencesGiveTheExpectedHookCalls)
{
    for (const Sequence& sequence : MonoSequences())
    {
        // Adds the row's name to a failure message, since the rows share one expectation.
        SCOPED_TRACE(sequence.mName);
        // A new manager for each row, so that held keys and voice state cannot leak into the next
        // one.
        RecordingVoices voices;
        for (const Event& e : sequence.mEvents)
            voices.Send(e.mStatus, e.mNote, e.mVelocity);
        EXPECT_EQ(voices.mLog, sequence.mExpected);
    }
}

TEST(VoiceManager, HeldNotesStackAndKeyCounts)
{
    RecordingVoices voices;
    voices.Send(0x90, kC, 100);
    // The repeated note-on must replace the entry of the held key: a second entry would leave the
    // key held after its single note-off.
    voices.Send(0x90, kC, 100);
    EXPECT_EQ(voices.GetNoteStackSize(), 1u);
    EXPECT_EQ(voices.GetKeyCount(kC), 1u);
    voices.Send(0x90, 200, 100);
    EXPECT_EQ(voices.CountHeldKeys(), 1u);

    voices.Send(0x90, kE, 90);
    // Stops the test here on a wrong size, because the next line reads entry 1.
    ASSERT_EQ(voices.GetNoteStackSize(), 2u);
    EXPECT_EQ(voices.GetNoteStackEntry(1).mNote, kE);
    voices.Send(0x80, kC, 0);
    // Removing the older entry moves the newer one down: kE goes from index 1 to index 0.
    ASSERT_EQ(voices.GetNoteStackSize(), 1u);
    EXPECT_EQ(voices.GetNoteStackEntry(0).mNote, kE);
    EXPECT_EQ(voices.GetKeyCount(kC), 0u);
    // A note-off for a key that is not held changes no count.
    voices.Send(0x80, kG, 0);
    EXPECT_EQ(voices.CountHeldKeys(), 1u);
}

TEST(VoiceManager, VoiceIsFreedWhenFinishedAndTheNextNoteRestarts)
{
    RecordingVoices voices;
    voices.Send(0x90, kC, 100);
    voices.UpdateVoices();
    EXPECT_EQ(voices.GetActiveVoiceCount(), 1u);
    voices.Send(0x80, kC, 0);
    voices.UpdateVoices(); // still sounding its release
    EXPECT_TRUE(voices.GetVoice(0).mActive);
    EXPECT_TRUE(voices.GetVoice(0).mReleased);

    // From here the voice reports that its release has ended, so the next UpdateVoices frees it.
    voices.mFinished = true;
    voices.UpdateVoices();
    EXPECT_FALSE(voices.GetVoice(0).mActive);
    EXPECT_EQ(voices.GetActiveVoiceCount(), 0u);

    voices.mFinished = false;
    // The first note had stamp 1; after one advance the next start must carry stamp 2.
    voices.AdvanceBlockCounter();
    voices.Send(0x90, kE, 90);
    // The last entry is "start" and not "legato", because a freed voice has nothing to continue.
    const std::vector<std::string> expected = {"start 0 60 100", "release 0 0", "freed 0", "start 0 64 90"};
    EXPECT_EQ(voices.mLog, expected);
    EXPECT_EQ(voices.GetVoice(0).mStartStamp, 2u);
    EXPECT_EQ(voices.GetVoice(0).mLastNote, kE);
}

TEST(VoiceManager, KeyInReleaseOfAFinishedVoiceStartsAfresh)
{
    RecordingVoices voices;
    voices.Send(0x90, kC, 100);
    voices.Send(0x80, kC, 0);
    voices.mFinished = true; // finished but not yet freed by UpdateVoices
    voices.Send(0x90, kE, 90);
    // The manager must ask IsVoiceFinished at the note-on itself. With the flag false the same
    // keys continue the voice legato; here the note starts anew, with no "freed" entry in between.
    const std::vector<std::string> expected = {"start 0 60 100", "release 0 0", "start 0 64 90"};
    EXPECT_EQ(voices.mLog, expected);
    EXPECT_FALSE(voices.GetVoice(0).mReleased);
}

TEST(VoiceManager, LowestPriorityKeepsTheLowerNoteUntilItIsReleased)
{
    RecordingVoices voices;
    voices.SetNotePriority(engine::NotePriority::kLowest);
    voices.Send(0x90, kC, 100);
    voices.Send(0x90, kE, 90); // higher: stays on the stack only
    voices.Send(0x90, 55, 70); // lower: takes over
    voices.Send(0x80, 55, 0);
    // Key 64 gives no hook call while 60 sounds. After 55 is released the voice goes to 64, the
    // last pressed of the keys still held, although 60 is lower.
    const std::vector<std::string> expected = {"start 0 60 100", "legato 0 55 70", "legato 0 64 90"};
    EXPECT_EQ(voices.mLog, expected);
}

TEST(VoiceManager, WithoutLegatoANewNoteStealsTheVoiceAndStartsWhenFreed)
{
    RecordingVoices voices;
    voices.SetLegato(false);
    voices.Send(0x90, kC, 100);
    voices.Send(0x90, kE, 90);
    // The second note waits: the voice has been told to stop but has not finished, so the new note
    // is kept as pending.
    EXPECT_TRUE(voices.HasPendingNote(0));
    EXPECT_EQ(voices.GetPendingVoiceCount(), 1u);
    voices.mFinished = true;
    voices.UpdateVoices();
    // The order matters: the old note must be freed before the pending one starts on the same
    // voice, and both happen within the one UpdateVoices call.
    const std::vector<std::string> expected = {"start 0 60 100", "kill 0", "freed 0", "start 0 64 90"};
    EXPECT_EQ(voices.mLog, expected);
    EXPECT_FALSE(voices.HasPendingNote(0));
    EXPECT_TRUE(voices.GetVoice(0).mActive);
}

TEST(VoiceManager, PendingNoteWhoseKeyWasReleasedStillSoundsBriefly)
{
    RecordingVoices voices;
    voices.SetLegato(false);
    voices.Send(0x90, kC, 100);
    voices.Send(0x90, kE, 90);
    voices.Send(0x80, kE, 0);
    voices.Send(0x80, kC, 0);
    // Drops the entries made by the four events, so that the expected list shows just what
    // UpdateVoices does.
    voices.mLog.clear();
    voices.mFinished = true;
    voices.UpdateVoices();
    // The note starts and is released in the same update, as its key is already up. The release
    // shows velocity 90 from the note-on: the note-off came before the voice held this note.
    const std::vector<std::string> expected = {"freed 0", "start 0 64 90", "release 0 90"};
    EXPECT_EQ(voices.mLog, expected);
}

class FilteringTuning : public Processor::IMicrotuningClient
{
public:
    bool HasMaster() const override { return true; }
    // The channel is zero-based: status 0x92 arrives as channel 2 and is filtered, 0x91 arrives as
    // channel 1 and passes.
    bool ShouldFilterNote(uint8_t note, uint8_t channel) const override { return note == 61 && channel == 2; }
};

TEST(VoiceManager, NotesFilteredByTheTuningMasterAreDropped)
{
    RecordingVoices voices;
    FilteringTuning tuning;
    voices.mTuning = &tuning;
    voices.Send(0x92, 61, 100);
    EXPECT_TRUE(voices.mLog.empty());
    // A filtered note must leave no trace in the key counts or the stack either, or it could be
    // returned to later as a held key.
    EXPECT_EQ(voices.CountHeldKeys(), 0u);
    EXPECT_EQ(voices.GetNoteStackSize(), 0u);
    // The same note on another channel is played.
    voices.Send(0x91, 61, 100);
    EXPECT_EQ(voices.mLog, std::vector<std::string> {"start 0 61 100"});
}

TEST(VoiceManager, PanicResetLeavesNoHeldNotesAndTheNextNoteStartsAfresh)
{
    RecordingVoices voices;
    voices.Send(0x90, kC, 100);
    voices.Send(0x90, kE, 90);
    // What the engine's reset does.
    voices.ClearHeldNotes();
    voices.ResetVoices();
    EXPECT_EQ(voices.CountHeldKeys(), 0u);
    EXPECT_EQ(voices.GetNoteStackSize(), 0u);
    EXPECT_EQ(voices.GetActiveVoiceCount(), 0u);
    // 255 stands for "no last note"; it lies outside the MIDI range of 0 to 127.
    EXPECT_EQ(voices.GetVoice(0).mLastNote, 255u);
    voices.mLog.clear();
    voices.Send(0x80, kE, 0); // a late note-off changes nothing
    voices.Send(0x90, kG, 50);
    EXPECT_EQ(voices.mLog, std::vector<std::string> {"start 0 67 50"});
}

// The polyphonic allocator the template also holds.
class PolyVoices : public engine::IVoiceManager<3>
{
public:
    void OnVoiceStart(uint32_t voice, const engine::NoteInfo& note, bool legato) override
    {
        mLog.push_back((legato ? "legato " : "start ") + std::to_string(voice) + " " + std::to_string(note.mNote));
    }
    // Finished as soon as it is released or stolen, so the next UpdateVoices frees the voice
    // without a flag to set.
    bool IsVoiceFinished(uint32_t voice) override { return GetVoice(voice).mReleased || GetVoice(voice).mStolen; }
    void OnVoiceRelease(uint32_t voice) override { mLog.push_back("release " + std::to_string(voice)); }
    void OnVoiceKill(uint32_t voice) override { mLog.push_back("kill " + std::to_string(voice)); }

    // Velocity is fixed at 100, for note-offs too, since this log does not show it.
    void Send(uint8_t status, uint8_t note) { HandleMidiEvent(dsp::MIDIEvent {0, status, note, 100, 0}); }
    std::vector<std::string> mLog;
};

TEST(VoiceManager, PolyphonicAllocationRoundRobinAndStealsTheOldest)
{
    PolyVoices voices;
    voices.Send(0x90, 60);
    voices.AdvanceBlockCounter();
    voices.Send(0x90, 62);
    voices.AdvanceBlockCounter();
    voices.Send(0x90, 64);
    voices.AdvanceBlockCounter();
    voices.Send(0x90, 65); // no free voice: the oldest (60) is stolen
    voices.Send(0x80, 62);
    voices.UpdateVoices();
    // Note 65 takes voice 0, which has the smallest stamp, but starts only in UpdateVoices, after
    // the release of voice 1 was logged. Freed voices leave no entry, as this class does not
    // override that hook.
    const std::vector<std::string> expected = {"start 0 60", "start 1 62", "start 2 64",
                                               "kill 0",     "release 1",  "start 0 65"};
    EXPECT_EQ(voices.mLog, expected);
    // Voice 0 with note 65 and voice 2 with note 64 remain; voice 1 was released and freed.
    EXPECT_EQ(voices.GetActiveVoiceCount(), 2u);
    // Stealing a voice does not lift its key: 60 still counts as held.
    EXPECT_EQ(voices.GetKeyCount(60), 1u);
}

// What a group of voice managers asks: released voices first, the others raised by 2^51, the later
// voice of a group started together, nothing offered as voice 0 with the largest stamp.
TEST(VoiceManager, GroupQuestionsFindTheOldestVoiceAndStealIt)
{
    // This offset puts each voice that is not released behind the released ones: a released voice
    // with stamp 2 compares below an unreleased one with stamp 1, as 2 < 1 + 2^51.
    constexpr uint64_t kNotReleased = uint64_t {1} << 51;
    constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
    // Turns the answer into a pair, which can be compared and printed as one value.
    const auto answer = [](engine::IVoiceManagerBase& manager) {
        const engine::OldestVoice oldest = manager.FindOldestVoice();
        return std::pair<uint32_t, uint64_t> {oldest.mVoiceIndex, oldest.mStamp};
    };
    PolyVoices voices;
    EXPECT_EQ(answer(voices), (std::pair<uint32_t, uint64_t> {0, kNever}));
    voices.Send(0x90, 60); // stamp 1
    voices.AdvanceBlockCounter();
    voices.Send(0x90, 62); // stamp 2
    voices.AdvanceBlockCounter();
    voices.Send(0x90, 64); // stamp 3
    EXPECT_EQ(voices.GetActiveNoteCount(), 3u);
    EXPECT_EQ(answer(voices), (std::pair<uint32_t, uint64_t> {0, 1 + kNotReleased}));
    voices.Send(0x80, 62);
    EXPECT_EQ(answer(voices), (std::pair<uint32_t, uint64_t> {1, 2}));

    voices.mLog.clear();
    voices.StealVoice(1);
    voices.StealVoice(7); // no such voice
    EXPECT_EQ(voices.mLog, std::vector<std::string> {"kill 1"});
    EXPECT_TRUE(voices.GetVoice(1).mStolen);
    // A stolen voice is not offered again, so the answer goes back to voice 0, the oldest of the
    // others.
    EXPECT_EQ(answer(voices), (std::pair<uint32_t, uint64_t> {0, 1 + kNotReleased}));
    // Voice 1 still counts, because no UpdateVoices has freed it yet.
    EXPECT_EQ(voices.GetActiveNoteCount(), 3u);

    PolyVoices pairs;
    pairs.SetGroupSize(2);
    pairs.Send(0x90, 60); // voices 0 and 1 together
    // Both voices of the pair have stamp 1. This question answers with the later index, 1, while
    // FindVoiceToSteal names the first, 0.
    EXPECT_EQ(answer(pairs), (std::pair<uint32_t, uint64_t> {1, 1 + kNotReleased}));
    EXPECT_EQ(pairs.FindVoiceToSteal().mVoice, 0u);
}
} // namespace

namespace
{
// Counts hook calls without recording them, so that nothing but the manager could allocate.
class CountingVoices : public engine::IVoiceManager<1>
{
public:
    // The conditional yields one of the two counters itself, not a copy, so the increment reaches
    // the member.
    void OnVoiceStart(uint32_t, const engine::NoteInfo&, bool legato) override { ++(legato ? mLegato : mStarts); }
    // Finished once the last key is up, so the UpdateVoices at the end of each round frees the
    // voice.
    bool IsVoiceFinished(uint32_t) override { return CountHeldKeys() == 0; }
    void OnVoiceRelease(uint32_t) override { ++mReleases; }
    void OnVoiceKill(uint32_t) override {}
    int mStarts = 0;
    int mLegato = 0;
    int mReleases = 0;
};

TEST(VoiceManager, NoteEventsAndVoiceUpdatesAllocateNothing)
{
    CountingVoices voices;
    voices.SetMonophonic(true);
    voices.SetLegato(true);
    voices.SetRestartInRelease(true);
    // Created after the manager is set up, so that allocations made during construction are not
    // counted.
    testkit::ScopedAllocationCounter counter;
    for (int round = 0; round < 50; ++round)
    {
        voices.AdvanceBlockCounter();
        for (uint8_t note = 0; note < 128; ++note)
            voices.HandleMidiEvent(dsp::MIDIEvent {0, 0x90, note, 100, 0});
        // Releases from 127 down to 0, the reverse of the pressing order, so that the held-note
        // stack is filled completely and emptied again in each round.
        for (uint8_t note = 0; note < 128; ++note)
            voices.HandleMidiEvent(dsp::MIDIEvent {0, 0x80, static_cast<uint8_t>(127 - note), 0, 0});
        voices.UpdateVoices();
    }
    EXPECT_EQ(counter.Allocations(), 0u);
    // One start for each of the 50 rounds: the other keys of a round find the voice already
    // sounding, and the update at the round's end frees it for the next.
    EXPECT_EQ(voices.mStarts, 50);
    EXPECT_EQ(voices.mReleases, 50);
    EXPECT_EQ(voices.GetActiveVoiceCount(), 0u);
}
} // namespace
