/*
 * Plays the pattern core through blocks of MIDI and checks which notes it starts, when they end
 * and where its lanes stand. A test sets parameters, queues keys on the block and then runs block
 * after block until enough notes or clock ticks have come out. Playback carries over between those
 * calls, so a second call goes on where the first stopped. Several expected lists run past a full
 * cycle to show how it starts over.
 */
#include "engine/voice/ArpSeq.h"
#include "engine/voice/tests/SequencerTestSupport.h"
#include "testkit/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using Processor::ArpSeqPhaseHelper;
using seqtest::Message;

namespace
{
using Core = Processor::ArpSeq<64>;

// A pattern core on its own, stepping at 40 steps per second (about 17 blocks a step).
struct CoreRig
{
    explicit CoreRig(uint32_t seed = 77) : core("ArpSeq", seed), block(64, 2)
    {
        core.Init(44100.0f, 64);
        core.SetParameter(ArpSeqPhaseHelper::kRateUnSynced, 1.0f);
        for (uint32_t k = 0; k < 64; ++k)
            core.SetParameterPlain(Core::kOctave1 + k, 0.0f);
        Block(); // the first block after Init never rewrites the pattern
    }

    void Set(uint32_t index, float plain) { core.SetParameterPlain(index, plain); }

    // One block; returns the messages the core wrote.
    std::vector<Message> Block()
    {
        // Output is cleared before the run and input after it, so the result holds this block's
        // messages alone and queued keys reach the core once.
        block.mMidiOut.Clear();
        seqtest::RunBlock(core, block.mContext);
        block.mMidiIn.Clear();
        return seqtest::Messages(block.mMidiOut);
    }

    // Runs until `count` notes started (or a block limit); returns their note numbers.
    std::vector<int> NoteOns(std::size_t count, uint32_t blockLimit = 4000)
    {
        // Whole blocks are read, so a block that starts several notes can push the result past
        // count; one step in about 17 blocks keeps it exact here. Velocity 0 means note-off in
        // MIDI and is skipped. The default limit of 4000 blocks is about 230 steps.
        std::vector<int> notes;
        for (uint32_t b = 0; b < blockLimit && notes.size() < count; ++b)
            for (const Message& m : Block())
                if ((m.mStatus & 0xF0) == 0x90 && m.mData2 > 0)
                    notes.push_back(m.mData1);
        return notes;
    }

    // Runs until the next block with a tick; returns the published lane steps of that block.
    std::vector<int> NextTickSteps(uint32_t blockLimit = 100)
    {
        // The default limit of 100 blocks is nearly 6 steps; without a tick in that time the
        // result is empty. Index 0 is the pitch lane, index 1 the octave lane.
        for (uint32_t b = 0; b < blockLimit; ++b)
        {
            Block();
            if (core.GetTicksInBlock() > 0)
            {
                std::vector<int> steps;
                for (uint32_t k = 0; k < 8; ++k)
                    steps.push_back(static_cast<int>(core.GetParameterPlain(Core::kCurrentStep1 + k)));
                return steps;
            }
        }
        return {};
    }

    Core core;
    seqtest::Block block;
};

void Arpeggiator(CoreRig& rig, float order, float octaveRepeat)
{
    rig.Set(Core::kArpSeqMode, 1.0f);
    rig.Set(Core::kArpMode, order);
    rig.Set(Core::kOctaveRepeat, octaveRepeat);
    rig.Block();
}
} // namespace

TEST(ArpSeqPlayback, ArpeggiatorOrdersTheHeldKeys)
{
    struct Case
    {
        float order;
        std::vector<int> expected;
    };
    // Three keys over two octaves form a pool of 6. Orders 0 and 1 go by time of pressing, forward
    // and backward; 2 and 3 are sorted. Order 4 turns without repeating the ends, a cycle of 10;
    // order 5 repeats them, a cycle of 12. Each list ends with the first note of the next cycle.
    const Case cases[] = {
        {0, {60, 64, 62, 72, 76, 74, 60}},
        {1, {74, 76, 72, 62, 64, 60, 74}},
        {2, {60, 62, 64, 72, 74, 76, 60}},
        {3, {76, 74, 72, 64, 62, 60, 76}},
        {4, {60, 62, 64, 72, 74, 76, 74, 72, 64, 62, 60}},
        {5, {60, 62, 64, 72, 74, 76, 76, 74, 72, 64, 62, 60, 60}},
    };
    for (const Case& c : cases)
    {
        CoreRig rig;
        Arpeggiator(rig, c.order, 2.0f);
        rig.block.NoteOn(60);
        rig.block.NoteOn(64);
        rig.block.NoteOn(62);
        EXPECT_EQ(rig.NoteOns(c.expected.size()), c.expected) << "order " << c.order;
    }
}

TEST(ArpSeqPlayback, RandomOrderPlaysPoolNotesReproducibly)
{
    std::vector<int> first;
    for (int run = 0; run < 2; ++run)
    {
        CoreRig rig(1234);
        Arpeggiator(rig, 6.0f, 1.0f);
        for (uint8_t note : {40, 45, 47, 52})
            rig.block.NoteOn(note);
        const std::vector<int> notes = rig.NoteOns(24);
        ASSERT_EQ(notes.size(), 24u);
        for (int n : notes)
            EXPECT_TRUE(n == 40 || n == 45 || n == 47 || n == 52) << n;
        if (run == 0)
            first = notes;
        else
            EXPECT_EQ(notes, first);
    }
}

TEST(ArpSeqPlayback, SortedOrdersWithAFullPoolNeverAllocate)
{
    for (float order : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
    {
        CoreRig rig;
        Arpeggiator(rig, order, 1.0f);
        for (uint32_t note = 0; note < 128; ++note)
            rig.block.NoteOn(static_cast<uint8_t>(note));
        // Takes in the 128 keys outside the counted scope, which leaves playback alone to be
        // measured.
        rig.Block();
        uint32_t noteOns = 0;
        uint64_t allocations = 0;
        {
            testkit::ScopedAllocationCounter counter;
            for (int b = 0; b < 800; ++b)
            {
                // Written out because Block returns a vector, which would allocate inside the
                // counted scope.
                rig.block.mMidiOut.Clear();
                seqtest::RunBlock(rig.core, rig.block.mContext);
                for (const dsp::MIDIQueueEntry& entry : rig.block.mMidiOut)
                    if ((entry.mEvent.mStatus & 0xF0) == 0x90)
                        ++noteOns;
            }
            allocations = counter.Allocations();
        }
        EXPECT_EQ(allocations, 0u) << "order " << order;
        // 800 blocks are 51200 samples, about 46 steps of 1102.5, so the zero above comes from a
        // core that really played.
        EXPECT_GE(noteOns, 40u);
    }
}

TEST(ArpSeqPlayback, SequencerTransposesThePatternByTheLatestKey)
{
    struct Case
    {
        float playMode;
        std::vector<int> afterSecondKey;
    };
    // The second key comes after two steps: overlapping notes transpose in place; the others restart.
    const Case cases[] = {{1.0f, {57, 60, 50, 53}}, {0.0f, {50, 53, 57, 60}}, {2.0f, {50, 53, 57, 60}}};
    for (const Case& c : cases)
    {
        CoreRig rig;
        rig.Set(Core::kArpSeqMode, 2.0f);
        rig.Set(Core::kPlayMode, c.playMode);
        rig.Set(Core::kSeqLength1, 4.0f);
        const float pitches[4] = {0, 3, 7, 10};
        for (uint32_t k = 0; k < 4; ++k)
        {
            rig.Set(Core::kPitch1 + k, pitches[k]);
            rig.Set(Core::kState1 + k, 1.0f);
        }
        rig.block.NoteOn(48);
        EXPECT_EQ(rig.NoteOns(2), (std::vector<int> {48, 51})) << c.playMode;
        // Key 48 is still down, so the keys overlap. Two steps have played: mode 1 goes on with
        // the third, 50 + 7 = 57, while modes 0 and 2 return to the first, 50 + 0 = 50.
        rig.block.NoteOn(50);
        EXPECT_EQ(rig.NoteOns(4), c.afterSecondKey) << c.playMode;
    }
}

TEST(ArpSeqPlayback, OctaveStepsShiftByTruncatedDoubleValues)
{
    struct Case
    {
        float octave;
        int shift;
    };
    // The value is doubled and cut toward zero to whole octaves: 0.5 gives 1, or 12 semitones,
    // while -0.3 gives -0.6 and so 0, where rounding would give -12.
    for (const Case& c : {Case {-0.5f, -12}, Case {0.0f, 0}, Case {0.5f, 12}, Case {1.0f, 24}, Case {-0.3f, 0}})
    {
        CoreRig rig;
        rig.Set(Core::kArpSeqMode, 2.0f);
        rig.Set(Core::kSeqLength1, 1.0f);
        rig.Set(Core::kState1, 1.0f);
        rig.Set(Core::kOctave1, c.octave);
        rig.block.NoteOn(60);
        EXPECT_EQ(rig.NoteOns(1), (std::vector<int> {60 + c.shift})) << c.octave;
    }
}

TEST(ArpSeqPlayback, HoldKeepsPlayingAndANewKeyReplacesTheChord)
{
    CoreRig rig;
    Arpeggiator(rig, 0.0f, 1.0f);
    rig.Set(Core::kHold, 1.0f);
    rig.block.NoteOn(60);
    rig.block.NoteOn(67);
    EXPECT_EQ(rig.NoteOns(2), (std::vector<int> {60, 67}));
    rig.block.NoteOff(60);
    rig.block.NoteOff(67);
    EXPECT_EQ(rig.NoteOns(4), (std::vector<int> {60, 67, 60, 67}));
    EXPECT_EQ(rig.core.GetLatchedCount(), 2u);
    // No key is down any more, so this one starts a new chord instead of joining the latched pair.
    rig.block.NoteOn(50);
    const std::vector<int> notes = rig.NoteOns(3);
    EXPECT_EQ(rig.core.GetLatchedCount(), 1u);
    // Subtracts 1 if the first note is not 50, so a single note of the old chord may still come
    // out before the new key takes over.
    EXPECT_EQ(std::count(notes.begin(), notes.end(), 50), static_cast<long>(notes.size()) - (notes.front() != 50));
    EXPECT_EQ(notes.back(), 50);
}

TEST(ArpSeqPlayback, LongGatesEndOnlyWhenTheNextNoteStarts)
{
    CoreRig rig;
    rig.Set(Core::kArpSeqMode, 2.0f);
    rig.Set(Core::kSeqLength1, 2.0f);
    for (uint32_t k = 0; k < 2; ++k)
    {
        rig.Set(Core::kState1 + k, 1.0f);
        // At 1.5 steps the gate outlasts the distance to the next note, so the next start has to
        // cut it.
        rig.Set(Core::kGateLength1 + k, 1.5f);
    }
    rig.Set(Core::kPitch1 + 1, 5.0f);
    rig.Block();
    rig.block.NoteOn(40);
    int noteOffs = 0;
    int noteOns = 0;
    for (int b = 0; b < 200; ++b)
        for (const Message& m : rig.Block())
        {
            if ((m.mStatus & 0xF0) == 0x80)
            {
                ++noteOffs;
                EXPECT_GT(rig.core.GetTicksInBlock(), 0u) << "a note ends only when the next starts";
            }
            else
            {
                ++noteOns;
            }
        }
    EXPECT_GE(noteOns, 10);
    // The last note is still sounding when the loop stops, after about 11.6 steps, so it has no
    // note-off yet.
    EXPECT_EQ(noteOffs, noteOns - 1);
}

TEST(ArpSeqPlayback, PlaybackModesWalkTheLane)
{
    struct Case
    {
        float mode;
        std::vector<int> steps;
    };
    // Mode 2 plays the step at each turn twice, which makes 8 ticks a cycle for 4 steps.
    const Case cases[] = {
        {0.0f, {0, 1, 2, 3, 0, 1}},
        {1.0f, {3, 2, 1, 0, 3, 2}},
        {2.0f, {0, 1, 2, 3, 3, 2, 1, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        CoreRig rig;
        rig.Set(Core::kArpSeqMode, 2.0f);
        rig.Set(Core::kPlaybackMode, c.mode);
        rig.Set(Core::kSeqLength1, 4.0f);
        for (uint32_t k = 0; k < 4; ++k)
            rig.Set(Core::kState1 + k, 1.0f);
        rig.block.NoteOn(60);
        std::vector<int> steps;
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            steps.push_back(rig.NextTickSteps()[0]);
        EXPECT_EQ(steps, c.steps) << "mode " << c.mode;
    }
    // Random positions stay inside the lane and repeat with the seed.
    std::vector<int> first;
    for (int run = 0; run < 2; ++run)
    {
        CoreRig rig(99);
        rig.Set(Core::kArpSeqMode, 2.0f);
        rig.Set(Core::kPlaybackMode, 3.0f);
        rig.Set(Core::kSeqLength1, 5.0f);
        rig.block.NoteOn(60);
        std::vector<int> steps;
        for (int i = 0; i < 20; ++i)
            steps.push_back(rig.NextTickSteps()[0]);
        for (int s : steps)
            EXPECT_TRUE(s >= 0 && s < 5) << s;
        if (run == 0)
            first = steps;
        else
            EXPECT_EQ(steps, first);
    }
}

TEST(ArpSeqPlayback, ClockDividersAndLaneLengthChanges)
{
    CoreRig rig;
    rig.Set(Core::kArpSeqMode, 2.0f);
    rig.Set(Core::kPolyRhythm, 1.0f);
    rig.Set(Core::kSeqLength1, 16.0f);
    rig.Set(Core::kSeqLength1 + 1, 16.0f);
    rig.Set(Core::kClockDivider1 + 1, 2.0f);
    rig.block.NoteOn(60);
    std::vector<int> octaveLane;
    std::vector<int> pitchLane;
    for (int i = 0; i < 11; ++i)
    {
        const std::vector<int> steps = rig.NextTickSteps();
        pitchLane.push_back(steps[0]);
        octaveLane.push_back(steps[1]);
    }
    // With a divider of 2 the octave lane moves on every second tick; the eleventh tick has count
    // 10 and gives 10 / 2 = 5.
    EXPECT_EQ(octaveLane, (std::vector<int> {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5}));
    ASSERT_EQ(pitchLane.back(), 10);
    // Shortening the lane does not send it back to its first step.
    rig.Set(Core::kSeqLength1, 8.0f);
    // The step comes from the running tick count: 11 modulo the new length 8 is 3, where a restart
    // would give 0.
    EXPECT_EQ(rig.NextTickSteps()[0], 3);
}

TEST(ArpSeqPlayback, RealignRestartsPolyrhythmicLanesTogether)
{
    CoreRig rig;
    rig.Set(Core::kArpSeqMode, 2.0f);
    rig.Set(Core::kPolyRhythm, 1.0f);
    rig.Set(Core::kRealign, 1.0f); // every 16 ticks
    rig.Set(Core::kSeqLength1, 12.0f);
    rig.Set(Core::kSeqLength1 + 1, 5.0f);
    rig.Set(Core::kRandomizeRate, 1.0f); // caches refreshed every 4 ticks
    rig.block.NoteOn(60);
    std::vector<int> pitchLane;
    std::vector<int> octaveLane;
    std::vector<float> realign;
    std::vector<float> refresh;
    std::vector<float> start;
    for (int i = 0; i < 18; ++i)
    {
        const std::vector<int> steps = rig.NextTickSteps();
        pitchLane.push_back(steps[0]);
        octaveLane.push_back(steps[1]);
        realign.push_back(rig.core.GetParameter(Core::kRealignFeedback));
        refresh.push_back(rig.core.GetParameter(Core::kRandomFeedback));
        start.push_back(rig.core.GetParameter(Core::kGateStartOut));
    }
    // At tick 16 the lanes would reach 16 modulo 12 = 4 and 16 modulo 5 = 1 by themselves, but the
    // realign puts both on 0. The octave lane therefore shows 0 twice, first from its own wrap at
    // tick 15.
    EXPECT_EQ(pitchLane, (std::vector<int> {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 0, 1}));
    EXPECT_EQ(octaveLane, (std::vector<int> {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 0, 1}));
    // Both feedback outputs give the part of their period that has passed: 1 tick of 16 is 0.0625,
    // 1 of 4 is 0.25, and a new period starts again at 0.
    EXPECT_FLOAT_EQ(realign[0], 0.0f);
    EXPECT_FLOAT_EQ(realign[1], 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(realign[16], 0.0f);
    EXPECT_FLOAT_EQ(refresh[1], 0.25f);
    EXPECT_FLOAT_EQ(refresh[4], 0.0f);
    EXPECT_EQ(start[0], 1.0f);
    EXPECT_EQ(start[1], 0.0f);
    EXPECT_EQ(start[16], 1.0f) << "a realign raises the start output";
    // The clock output is high in the first half of each step.
    EXPECT_EQ(rig.core.GetParameter(Core::kGateClockOut), 1.0f);
}

TEST(ArpSeqPlayback, StartOutputRisesWhenLaneOneReachesStepZeroBetweenTicks)
{
    CoreRig rig;
    rig.Set(ArpSeqPhaseHelper::kMidiSync, 1.0f);
    rig.block.mContext.mTempo = 0.0f; // synced and stopped at tempo 0: the clock never ticks
    rig.Set(Core::kArpSeqMode, 2.0f);
    rig.Set(Core::kSeqLength1, 16.0f);
    rig.Block();
    rig.block.NoteOn(60);
    rig.Block();
    // A first tick would also move lane 1 to step 0 and raise the output, so it has to be ruled
    // out here and again after the divider change.
    ASSERT_EQ(rig.core.GetTicksInBlock(), 0u);
    EXPECT_EQ(rig.core.GetParameter(Core::kGateStartOut), 0.0f) << "lane 1 waits on its last step";

    // Lane 1 waits on step 15 for its first tick. A new divider makes it take its step from the
    // count, still 0, and reaching step 0 raises the output without a tick.
    rig.Set(Core::kClockDivider1, 4.0f); // the step count 0 puts lane 1 on step 0
    rig.Block();
    ASSERT_EQ(rig.core.GetTicksInBlock(), 0u);
    EXPECT_EQ(rig.core.GetParameter(Core::kGateStartOut), 1.0f);
    rig.Block();
    EXPECT_EQ(rig.core.GetParameter(Core::kGateStartOut), 0.0f) << "raised once per reset";
}
