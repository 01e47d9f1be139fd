/*
 * Feeds the sequencer values outside its ranges, random keys, overfull queues and odd contexts,
 * and checks that its output stays finite and within MIDI limits. Three of the tests play through
 * the rig, which returns a record of each block; ExpectSane inspects such a record together with
 * the rig's feedback parameters and lane positions. The last test builds a bare sequencer, with no
 * inputs and no MIDI lists. What must hold is mostly a range and not an exact value, since the
 * input is largely random or extreme.
 */
#include "engine/voice/tests/Sequencer303TestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace seqtest;

namespace
{
// A failed ASSERT leaves only this helper, not the test that called it. Callers therefore look at
// HasFatalFailure after each block and return, or one fault would be reported for every block that
// follows.
void ExpectSane(SequencerRig& rig, const BlockRecord& b, const char* what)
{
    ASSERT_TRUE(std::isfinite(b.mFrequency)) << what;
    ASSERT_GE(b.mFrequency, 0.0f) << what;
    for (const Message& m : b.mMidi)
    {
        // A status byte has its top bit set and data bytes stay within seven bits, so a note that
        // went below 0 and wrapped around shows up here as a value above 127.
        ASSERT_GE(m.mStatus, 0x80) << what;
        ASSERT_LE(m.mData1, 127) << what;
        ASSERT_LE(m.mData2, 127) << what;
    }
    for (uint32_t index : {Sequencer303::kIsPlaying, Sequencer303::kOutputPitch, Sequencer303::kVibratoOnFeedback,
                           Sequencer303::kPolyMetryCurrentStepPitch, Sequencer303::kPolyMetryCurrentStepState})
        ASSERT_TRUE(std::isfinite(rig.Plain(index))) << what << " " << index;
    for (uint32_t lane = 0; lane < 8; ++lane)
        ASSERT_LT(rig.seq.GetCore().GetLanePosition(lane), 64u) << what;
}
} // namespace

TEST(SequencerRobustness, BadParameterValuesAndTransportNeverBreakTheOutput)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY, -5.0f, 5.0f, 1e30f, -1e30f};
    // The fixed seed lets a failing round be repeated with the same build.
    std::mt19937 random(20240611u);
    for (int round = 0; round < 60; ++round)
    {
        SequencerRig rig(64, 44100.0f, static_cast<uint32_t>(round + 1));
        // A playing pattern in one of the modes, then a handful of parameters set to garbage.
        rig.Pattern({{0, 127, 1, 1}, {3, 1, 0, 1}, {11, 1, 1, 0}, {12, 127, 0, 1}});
        rig.Set(Sequencer303::kPlayMode, static_cast<float>(round % 2));
        // Four rounds cover the four pairs of play mode and on/off: round 1 gives mode 1 while
        // off, round 2 mode 0 while on, round 3 mode 1 while on.
        rig.Set(Sequencer303::kOnOff, static_cast<float>((round / 2) % 2));
        rig.Set(Sequencer303::kRateControlType, static_cast<float>(round % 4));
        rig.SetNormalized(Sequencer303::kRateUnsynced, 1.0f);
        rig.Run(2);
        for (int i = 0; i < 40; ++i)
        {
            const uint32_t index = random() % Sequencer303::kParameterCount;
            const float value = bad[random() % std::size(bad)];
            // Both setters get bad values, as the normalised and the plain path take different
            // ranges. The index is drawn from all parameters, so the modes set above may be
            // overwritten too.
            if (random() % 2 == 0)
                rig.SetNormalized(index, value);
            else
                rig.Set(index, value);
        }
        rig.seq.SetPitchBend(bad[random() % std::size(bad)]);
        rig.seq.SetVibratoDepth(bad[random() % std::size(bad)]);
        for (int b = 0; b < 200; ++b)
        {
            if (b % 7 == 0)
                rig.KeyDown(static_cast<uint8_t>(random() % 128), static_cast<uint8_t>(1 + random() % 127),
                            static_cast<uint8_t>(random() % 16));
            // The note is random, so a release can name a key that was never pressed; the count
            // only keeps releases from outnumbering presses.
            if (b % 11 == 0 && rig.mKeysDown > 0)
                rig.KeyUp(static_cast<uint8_t>(random() % 128));
            // Tempo, transport and position change together and then hold for 50 blocks, so each
            // mix lasts long enough to act on.
            if (b % 50 == 0)
            {
                const float tempos[] = {0.0f, std::nanf(""), -120.0f, 999.0f, INFINITY, 120.0f};
                rig.block.mContext.mTempo = tempos[random() % std::size(tempos)];
                rig.block.mContext.mPlaying = random() % 2 == 0;
                const float positions[] = {std::nanf(""), -8.0f, 1e9f, 0.0f, INFINITY};
                rig.block.mContext.mSongPosition = positions[random() % std::size(positions)];
            }
            ExpectSane(rig, rig.Run(), "round");
            if (HasFatalFailure())
                return;
        }
    }
}

TEST(SequencerRobustness, EveryKeyWithExtremeOctavesPlaysOnlyValidNotes)
{
    for (float mode : {0.0f, 1.0f})
    {
        SequencerRig rig;
        rig.Pattern({{12, 127, 0, 1}, {0, 1, 1, 1}});
        rig.Set(Core::kOctave1, 1.0f);
        rig.Set(Core::kOctave1 + 1, -0.5f);
        rig.Set(Core::kOctaveRepeat, 4.0f);
        rig.Set(Core::kArpMode, 4.0f);
        rig.Set(Sequencer303::kPlayMode, mode);
        rig.Set(Sequencer303::kRateControlType, 0.0f);
        rig.SetNormalized(Sequencer303::kRateUnsynced, 1.0f);
        rig.Run(2);
        // All 128 keys are held at once, so pattern and octave shifts can push the sum past either
        // end of the MIDI range.
        for (uint32_t note = 0; note < 128; ++note)
            rig.KeyDown(static_cast<uint8_t>(note));
        for (int b = 0; b < 2000; ++b)
        {
            ExpectSane(rig, rig.Run(), mode == 0.0f ? "sequencer" : "arpeggiator");
            if (HasFatalFailure())
                return;
        }
        for (uint32_t note = 0; note < 128; ++note)
            rig.KeyUp(static_cast<uint8_t>(note));
        // Leaves time for the last note to end once the final key is up; a gate still open after
        // that is a hanging note.
        rig.Run(200);
        EXPECT_FALSE(rig.seq.GetGate());
    }
}

TEST(SequencerRobustness, AFullDirectPlayQueueKeepsTheNewestNoteAndTheRelease)
{
    SequencerRig rig;
    rig.Run(2);
    for (int i = 0; i < 300; ++i)
        rig.seq.QueueDirectNote(static_cast<uint8_t>(i % 128), 100);
    rig.seq.QueueDirectNote(200, 100); // not a MIDI note
    // The whole burst plays in one block and ends on the newest note.
    ExpectSane(rig, rig.Run(), "queue");
    // The last note queued is 299 % 128 = 43, and the sequencer reports it 12 lower, as 31. Had
    // the 200 been accepted, it would have been the newest instead.
    EXPECT_EQ(rig.seq.GetCurrentNote(), static_cast<uint8_t>(299 % 128 - 12));
    EXPECT_TRUE(rig.seq.GetGate());

    for (int i = 0; i < 300; ++i)
        rig.seq.QueueDirectNote(static_cast<uint8_t>(i % 128), 100);
    // The release comes last, behind a burst that has filled the queue; if it were dropped, the
    // gate would stay open.
    rig.seq.QueueDirectNote(Sequencer303::kNoNote, 0);
    rig.Run(2);
    EXPECT_FALSE(rig.seq.GetGate());
}

TEST(SequencerRobustness, ProcessWithoutInputsOrEventListsAndOversizedBlocks)
{
    Sequencer303 seq("Sequencer", 3);
    seq.Init(48000.0f, 32);
    dsp::ProcessContext context;
    context.mBlockSize = 32;
    context.mTempo = 120.0f;
    seq.SetParameterPlain(Sequencer303::kOnOff, 1.0f);
    for (int b = 0; b < 10; ++b)
        EXPECT_TRUE(dsp::RunModule(seq, context));
    // The blocks are now 128 times the 32 samples given to Init. The return value is not checked
    // here, only that the calls come back and leave a finite frequency.
    context.mBlockSize = 4096; // larger than prepared
    for (int b = 0; b < 10; ++b)
        dsp::RunModule(seq, context);
    EXPECT_TRUE(std::isfinite(seq.GetVoiceFrequency()));
}
