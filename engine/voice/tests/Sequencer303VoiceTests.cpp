/*
 * Plays short scenarios through the sequencer and checks what comes out of it block by block:
 * frequency, gate, listener calls, MIDI messages and stored parameter values. A scenario sets
 * parameters and a pattern on a rig, runs a couple of blocks so they take effect, then presses
 * keys or buttons and reads the records of the blocks that follow. An edit, key or button
 * therefore has to come before the Run that is meant to show it. Table-driven tests build a new
 * rig for each case, so held notes, accents and listener logs don't carry over from one case to
 * the next.
 */
#include "engine/voice/tests/Sequencer303TestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace seqtest;

namespace
{
using Calls = std::vector<std::pair<std::string, bool>>;

// Answers the same ratio for whichever note is asked and remembers the last query, so a test can
// check both the effect of the ratio and which note and channel the sequencer asked about.
class FixedRatioTuning : public Processor::IMicrotuningClient
{
public:
    explicit FixedRatioTuning(double ratio) : mRatio(ratio) {}
    bool HasMaster() const override { return true; }
    double GetNoteRatio(uint8_t note, uint8_t channel) const override
    {
        mLastNote = note;
        mLastChannel = channel;
        return mRatio;
    }
    double mRatio;
    // The query is const in the interface, so the fields that record it have to be mutable. They
    // hold only the latest query.
    mutable uint8_t mLastNote = 0;
    mutable uint8_t mLastChannel = 0;
};

// Looks for a message equal to m anywhere in the list, for blocks where other messages may stand
// beside the expected one.
bool Contains(const std::vector<Message>& messages, const Message& m)
{
    for (const Message& x : messages)
        if (x == m)
            return true;
    return false;
}
} // namespace

// Direct play means that no pattern is set: keys sound by themselves. The three parts depend on
// each other, since the glide needs the first key still held and the fresh note needs both keys
// released.
TEST(Sequencer303Voice, DirectPlayGlidesLegatoAndRetriggersFreshNotes)
{
    SequencerRig rig;
    rig.Run(2);
    rig.KeyDown(48);
    BlockRecord first = rig.Run();
    EXPECT_TRUE(first.mGate);
    EXPECT_TRUE(first.Raised("NoteStarted"));
    EXPECT_TRUE(first.Raised("EnvelopeRetriggered"));
    // Keys sound twelve notes below their number: key 48 is checked against note 36, 55 against 43
    // and 60 against 48. The MIDI output of a pattern is not shifted this way; there key 48 sends
    // note 48.
    EXPECT_FLOAT_EQ(first.mFrequency, Sequencer303::NoteFrequency(36));
    rig.Run(20);

    // An overlapping key glides from the first: the amplifier gets a trigger with the gate held.
    rig.KeyDown(55);
    BlockRecord legato = rig.Run();
    EXPECT_TRUE(legato.mGate);
    EXPECT_TRUE(legato.Raised("NoteTriggered"));
    EXPECT_FALSE(legato.Raised("NoteStarted"));
    EXPECT_FALSE(legato.Raised("EnvelopeRetriggered"));
    // The strict bounds on both sides catch the glide in motion. A jump straight to the new note
    // or a glide that has not begun would both fail.
    EXPECT_GT(legato.mFrequency, Sequencer303::NoteFrequency(36));
    EXPECT_LT(legato.mFrequency, Sequencer303::NoteFrequency(43));
    float settled = 0.0f;
    // Only the last of the 2000 blocks counts; the loop overwrites the earlier ones, which are
    // still on their way to the target.
    for (const BlockRecord& b : rig.Run(2000))
        settled = b.mFrequency;
    EXPECT_NEAR(settled, Sequencer303::NoteFrequency(43), 1e-3f);

    // All keys up: the next key starts without glide.
    rig.KeyUp(48);
    rig.KeyUp(55);
    // This block with no key down separates the phrases. Without it key 60 would overlap the
    // others and glide, and the exact frequency check on its first block would fail.
    EXPECT_FALSE(rig.Run().mGate);
    rig.KeyDown(60);
    BlockRecord fresh = rig.Run();
    EXPECT_TRUE(fresh.Raised("EnvelopeRetriggered"));
    EXPECT_FLOAT_EQ(fresh.mFrequency, Sequencer303::NoteFrequency(48));
}

TEST(Sequencer303Voice, DirectPlayAccentFollowsTheVelocityThreshold)
{
    struct Case
    {
        uint8_t velocity;
        bool accent;
    };
    // 99 and 100 sit on either side of the threshold, which shows that a velocity equal to it
    // already counts as accented.
    for (const Case& c : {Case {99, false}, Case {100, true}, Case {127, true}})
    {
        SequencerRig rig;
        rig.Set(Sequencer303::kExtMidiAccentVelocityThreshold, 100.0f);
        rig.Run(2);
        rig.KeyDown(50, c.velocity);
        const BlockRecord b = rig.Run();
        // The accent is checked twice: as the level the sequencer holds after the block, and as
        // the trigger raised in the block where the note starts.
        EXPECT_EQ(rig.seq.GetAccent(), c.accent) << int(c.velocity);
        EXPECT_EQ(b.Raised("AccentedNoteStarted"), c.accent) << int(c.velocity);
    }
}

TEST(Sequencer303Voice, ListenerCallsComeInTheirOrder)
{
    SequencerRig rig;
    rig.Run(2);
    // Drops the calls logged by the warm-up blocks, so that the exact comparison below sees only
    // those of the reset.
    rig.listener.Clear();
    rig.seq.ResetVoiceState();
    EXPECT_EQ(rig.listener.mCalls, (Calls {{"Gate", false},
                                           {"Accent", false},
                                           {"NoteStarted", false},
                                           {"NoteTriggered", false},
                                           {"EnvelopeRetriggered", false},
                                           {"SequenceRestarted", false},
                                           {"AccentedNoteStarted", false}}));

    rig.seq.QueueDirectNote(45, 90);
    const BlockRecord b = rig.Run();
    // The comparison covers order and repeats as well as values. Gate and Accent are missing from
    // the clearing at the block start because they are levels that last over blocks, while the
    // other five are triggers that last one block. Three calls come twice with true: once at the
    // note-on and again at the block end.
    EXPECT_EQ(b.mCalls, (Calls {// block start: one-block triggers cleared
                                {"EnvelopeRetriggered", false},
                                {"NoteTriggered", false},
                                {"NoteStarted", false},
                                {"AccentedNoteStarted", false},
                                {"SequenceRestarted", false},
                                // the note-on (threshold 0: accented)
                                {"Accent", true},
                                {"Gate", true},
                                {"EnvelopeRetriggered", true},
                                {"NoteTriggered", true},
                                {"NoteStarted", true},
                                {"AccentedNoteStarted", true},
                                // block end: gate and triggers as allowed
                                {"Gate", true},
                                {"EnvelopeRetriggered", true},
                                {"NoteTriggered", true}}));
}

// The pattern has two enabled steps, so the silence can come only from the lack of a held key.
TEST(Sequencer303Voice, PatternOnWithoutKeysStaysSilent)
{
    SequencerRig rig;
    rig.Pattern({{0, 1, 0, 1}, {0, 127, 1, 1}});
    rig.Set(Sequencer303::kRateControlType, 0.0f);
    rig.SetNormalized(Sequencer303::kRateUnsynced, 1.0f);
    // At 40 steps per second a step is about 17 blocks of 64 samples at 44.1 kHz, so 300 blocks
    // give the pattern some 17 chances to sound.
    for (const BlockRecord& b : rig.Run(300))
    {
        EXPECT_FALSE(b.mGate);
        EXPECT_FALSE(b.Raised("NoteTriggered"));
        EXPECT_FALSE(b.Raised("EnvelopeRetriggered"));
        EXPECT_TRUE(b.NoteMessages().empty());
    }
    // The playing flag follows the held key, not the pattern being on: it is still 0 here and
    // turns 1 in the block that takes the key.
    EXPECT_EQ(rig.Plain(Sequencer303::kIsPlaying), 0.0f);
    rig.KeyDown(40);
    rig.Run();
    EXPECT_EQ(rig.Plain(Sequencer303::kIsPlaying), 1.0f);
}

TEST(Sequencer303Voice, ForcedVibratoModulatesEveryStepAndIsSentAsController1)
{
    SequencerRig rig;
    rig.Pattern({{0, 1, 0, 1}, {0, 1, 0, 1}});
    rig.Set(Sequencer303::kRateControlType, 0.0f);
    rig.SetNormalized(Sequencer303::kRateUnsynced, 1.0f);
    rig.Set(Sequencer303::kForceVibrato, 1.0f);
    rig.Set(Sequencer303::kForceSlide, 1.0f); // one long glide-free note keeps the base frequency fixed
    rig.SetNormalized(Sequencer303::kVibratoBase + dsp::IGenerator::kRateUnSynced, 0.2f);
    rig.Run(2);
    rig.KeyDown(57);
    int controllers = 0;
    int modulated = 0;
    for (int block = 0; block < 600; ++block)
    {
        const BlockRecord b = rig.Run();
        for (const Message& m : b.mMidi)
            if (m.mStatus == 0xB0)
            {
                // The message is controller 1 at full value. The size of the vibrato is not in it;
                // that is read from the vibrato buffer below.
                EXPECT_EQ(m.mData1, 1);
                EXPECT_EQ(m.mData2, 127);
                ++controllers;
            }
        const float v = rig.seq.GetVibratoBuffer()[0];
        // The vibrato value is in semitones, hence the division by 12: v = 1 multiplies the
        // frequency by 2^(1/12), about 1.0595. Note 45 is key 57 less twelve.
        const float expected = Sequencer303::NoteFrequency(45) * std::exp2(v / 12.0f);
        EXPECT_NEAR(b.mFrequency, expected, expected * 1e-5f);
        // Counts blocks with a clear deviation. A vibrato stuck at zero would satisfy the
        // frequency check above in every block, so the count at the end is what proves that it
        // moves.
        modulated += std::fabs(v) > 0.1f;
        EXPECT_EQ(rig.Plain(Sequencer303::kVibratoOnFeedback), 1.0f);
    }
    EXPECT_GT(controllers, 20);
    EXPECT_GT(modulated, 100);
}

// The bend is given in semitones: 2 multiplies the frequency by 2^(2/12), about 1.122.
TEST(Sequencer303Voice, PitchBendScalesTheFrequencyNotTheGlideTarget)
{
    SequencerRig rig;
    rig.Run(2);
    rig.KeyDown(60);
    rig.Run(10);
    rig.seq.SetPitchBend(2.0f);
    const BlockRecord bent = rig.Run();
    EXPECT_NEAR(bent.mFrequency, Sequencer303::NoteFrequency(48) * std::exp2(2.0f / 12.0f), 1e-3f);
    rig.seq.SetPitchBend(0.0f);
    // One block after the bend is released the frequency is already back within 1e-4. If the bend
    // had moved the glide target, this block would still be gliding down.
    EXPECT_NEAR(rig.Run().mFrequency, Sequencer303::NoteFrequency(48), 1e-4f);
}

TEST(Sequencer303Voice, MicrotuningRatioAppliesToTheSoundingNote)
{
    SequencerRig rig;
    FixedRatioTuning tuning(1.5);
    // The client is handed over as a pointer to a local, which has to stay alive while blocks run
    // with it. The test takes it out again with nullptr before its last run.
    rig.seq.SetMicrotuningClient(&tuning);
    rig.seq.SetMidiChannel(5);
    rig.Run(2);
    rig.KeyDown(60);
    EXPECT_FLOAT_EQ(rig.Run().mFrequency, static_cast<float>(Sequencer303::NoteFrequency(48) * 1.5));
    // The client is asked about the sounding note, 48, not the pressed key 60, and with the
    // channel set through SetMidiChannel.
    EXPECT_EQ(tuning.mLastNote, 48);
    EXPECT_EQ(tuning.mLastChannel, 5);

    // A client answering nonsense falls back to equal temperament; no client is equal temperament.
    tuning.mRatio = std::nan("");
    // Releasing the key and running a block makes 62 a fresh note. Pressed over a held 60 it would
    // glide, and its first block would not match exactly.
    rig.KeyUp(60);
    rig.Run();
    rig.KeyDown(62);
    EXPECT_FLOAT_EQ(rig.Run().mFrequency, Sequencer303::NoteFrequency(50));
    // The client is removed while key 62 is still held, so this also covers a change of tuning
    // under a sounding note.
    rig.seq.SetMicrotuningClient(nullptr);
    EXPECT_NEAR(rig.Run().mFrequency, Sequencer303::NoteFrequency(50), 1e-4f);
}

TEST(Sequencer303Voice, PatternNotesUseTheKeysChannelAndEndWithTheKeys)
{
    SequencerRig rig;
    rig.Pattern({{0, 1, 0, 1}, {2, 1, 0, 1}});
    rig.Set(Sequencer303::kRateControlType, 0.0f);
    rig.SetNormalized(Sequencer303::kRateUnsynced, 1.0f);
    rig.Run(2);
    rig.KeyDown(40, 100, 3);
    const BlockRecord start = rig.Run();
    // Status 0x93 is a note-on (0x90) with the key's channel 3 in the low four bits. The velocity
    // 64 comes from the step, whose value is 1, and not from the 100 the key was played with.
    EXPECT_TRUE(Contains(start.mMidi, Message {0x93, 40, 64}));
    rig.Run(100);
    rig.KeyUp(40, 3);
    // 100 blocks are more than five steps at this rate, so a pattern that ran on after the key's
    // release would have shown itself by now.
    rig.Run(100);
    EXPECT_FALSE(rig.seq.GetGate());
    EXPECT_EQ(rig.seq.GetHeldOutputNote(), Sequencer303::kNoNote);
    EXPECT_EQ(rig.Plain(Sequencer303::kIsPlaying), 0.0f);
}

// Whatever closes a note (its gate length, the next step, a slide's end, the key's release), the output ends it
// once, on the channel its note-on used, and never ends a note it did not begin.
TEST(Sequencer303Voice, EachOutputNoteEndsOnceOnItsOwnChannel)
{
    struct Case
    {
        const char* name;
        float gateLength; // plain value of "GateLength"
        std::vector<SequencerRig::Step> steps;
    };
    // At 40 steps per second a plain gate length of 0 closes a note after 0.9 of its step, and 1
    // is held at 0.98, leaving hardly any gap before the next one. The second pattern also repeats
    // a pitch on neighbouring steps, so the end of one note and the start of the next concern the
    // same number. The third ends in a slide tied over a rest.
    const Case cases[] = {
        {"short gates", 0.0f, {{0, 1, 0, 1}, {3, 127, 0, 1}, {7, 1, 0, 1}, {0, 1, 0, 0}}},
        {"long gates", 1.0f, {{0, 1, 0, 1}, {5, 1, 0, 1}, {5, 127, 0, 1}, {12, 1, 0, 1}}},
        {"slides and a tie", 0.5f, {{0, 1, 1, 1}, {7, 1, 0, 1}, {3, 127, 1, 1}, {10, 1, 1, 1}, {0, 1, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SequencerRig rig;
        rig.Pattern(c.steps);
        rig.Set(Sequencer303::kRateControlType, 0.0f);
        rig.SetNormalized(Sequencer303::kRateUnsynced, 1.0f);
        rig.Set(Sequencer303::kGateLength, c.gateLength);
        rig.Run(2);

        std::vector<Message> messages;
        // Masking with 0xE0 keeps statuses 0x80 to 0x9F, that is note-offs and note-ons on any
        // channel, and drops controllers and the rest. The messages stay in the order they were
        // sent, which the matching below relies on.
        auto run = [&](uint32_t blocks) {
            for (const BlockRecord& block : rig.Run(blocks))
                for (const Message& m : block.mMidi)
                    if ((m.mStatus & 0xE0) == 0x80)
                        messages.push_back(m);
        };
        // Two keys on channels of their own, one after the other, each held over several loops.
        rig.KeyDown(40, 100, 3);
        run(300);
        rig.KeyUp(40, 3);
        // Time for the last note of the first key to end before a key on another channel comes in.
        run(20);
        rig.KeyDown(45, 100, 9);
        run(300);
        rig.KeyUp(45, 9);
        run(50);

        std::map<uint8_t, std::vector<uint8_t>> sounding; // note: the channels of its open note-ons
        int ons = 0;
        int offs = 0;
        for (const Message& m : messages)
        {
            const uint8_t channel = m.mStatus & 0x0F;
            std::vector<uint8_t>& open = sounding[m.mData1];
            // A note-on with velocity 0 is a note-off by MIDI convention, so it falls through to
            // the note-off branch.
            if ((m.mStatus & 0xF0) == 0x90 && m.mData2 > 0)
            {
                ++ons;
                open.push_back(channel);
                EXPECT_TRUE(channel == 3 || channel == 9) << "note-on of " << int(m.mData1) << " on " << int(channel);
                continue;
            }
            ++offs;
            // Has to be an ASSERT, not an EXPECT: going on with an empty list would call front()
            // and erase on nothing.
            ASSERT_FALSE(open.empty()) << "note-off of " << int(m.mData1) << " that no note-on began";
            // Note-offs are matched to the oldest open note-on of the same number. If note 45 was
            // begun on channel 3 and then on 9, the first note-off has to be on 3.
            EXPECT_EQ(channel, open.front()) << "note-off of " << int(m.mData1);
            open.erase(open.begin());
        }
        // Guards against an empty run, in which zero note-ons would equal zero note-offs and the
        // test would pass without output.
        EXPECT_GT(ons, 20);
        EXPECT_EQ(offs, ons);
        for (const auto& [note, open] : sounding)
            EXPECT_TRUE(open.empty()) << "note " << int(note) << " left sounding";
    }
}

// Slid chord steps start several output notes in one block, each sliding from the one before: every note
// that the slides leave behind still gets its note-off.
TEST(Sequencer303Voice, SlidChordNotesEachEndOnTheOutput)
{
    SequencerRig rig;
    rig.Pattern({{0, 1, 1, 1}, {5, 1, 1, 1}, {7, 1, 1, 1}, {3, 1, 1, 1}});
    // Turns the chord on for all four steps, which with three keys held gives several notes per
    // step.
    for (uint32_t k = 0; k < 4; ++k)
        rig.Set(Core::kChord1 + k, 1.0f);
    rig.Set(Sequencer303::kRateControlType, 0.0f);
    rig.SetNormalized(Sequencer303::kRateUnsynced, 1.0f);
    rig.Run(2);

    std::map<uint8_t, int> open; // note: note-ons not yet ended
    int ons = 0;
    auto run = [&](uint32_t blocks) {
        for (const BlockRecord& block : rig.Run(blocks))
            for (const Message& m : block.mMidi)
            {
                if ((m.mStatus & 0xF0) == 0x90 && m.mData2 > 0)
                {
                    ++open[m.mData1];
                    ++ons;
                }
                else if ((m.mStatus & 0xE0) == 0x80)
                {
                    // Takes note-offs and also note-ons with velocity 0, which the first branch
                    // has let through.
                    --open[m.mData1];
                }
            }
    };
    rig.KeyDown(40);
    rig.KeyDown(47);
    rig.KeyDown(52);
    run(300);
    rig.KeyUp(40);
    rig.KeyUp(47);
    rig.KeyUp(52);
    run(50);
    EXPECT_GT(ons, 10);
    // A count above zero is a note-on that was never ended. Zero or below passes, so this test
    // looks only for notes left sounding; the one-to-one pairing is checked in the test before it.
    for (const auto& [note, count] : open)
        EXPECT_LE(count, 0) << "note " << int(note) << " left sounding";
}

TEST(Sequencer303Voice, GateLengthFollowsTempoAndStepRate)
{
    struct Case
    {
        float rateControlType;
        float rateSynced;
        float rateUnsyncedNormalized;
        float tempo;
        float gateLength;
        float modulation; // normalised offset on input 0, 0 = unconnected
        float expected;
    };
    // The base gate depends on the step length t in seconds: 0.5096938 * t^(-0.003913146 / t). For
    // 1/16 at 120 bpm t is 60 / 120 / 4 = 0.125, which gives 0.544; an offset of -0.5 leaves 0.044
    // and a modulation of 0.25 makes it 0.794. The base is limited to 0.9 before the offset is
    // added and the sum is then kept within 0.01 and 0.98. Rate control type 2 shortens the step
    // to two thirds, 0.0833 s, for a base of about 0.573.
    const Case cases[] = {
        {1, 4, 0, 120, 0.0f, 0, 0.5096938f * std::pow(0.125f, -0.003913146f / 0.125f)},
        {1, 4, 0, 120, -0.5f, 0, 0.5096938f * std::pow(0.125f, -0.003913146f / 0.125f) - 0.5f},
        {1, 4, 0, 120, 0.0f, 0.25f, 0.5096938f * std::pow(0.125f, -0.003913146f / 0.125f) + 0.25f},
        {0, 0, 1, 120, 0.0f, 0, 0.9f},  // 40 steps/s: 0.908 limited to 0.9
        {0, 0, 1, 120, 0.5f, 0, 0.98f}, // never above 0.98
        {1, 0, 0, 30, -0.5f, 0, 0.01f}, // never below 0.01
        {2, 4, 0, 120, 0.0f, 0, 0.5096938f * std::pow(0.125f * 0.6666667f, -0.003913146f / (0.125f * 0.6666667f))},
        {1, 4, 0, 0, 0.0f, 0, 0.5096938f}, // no tempo: the longest-step limit
    };
    for (const Case& c : cases)
    {
        SequencerRig rig;
        rig.Set(Sequencer303::kRateControlType, c.rateControlType);
        rig.Set(Sequencer303::kRateSynced, c.rateSynced);
        rig.SetNormalized(Sequencer303::kRateUnsynced, c.rateUnsyncedNormalized);
        rig.Set(Sequencer303::kGateLength, c.gateLength);
        rig.block.mContext.mTempo = c.tempo;
        // Input 0 is set only when a case uses it, so the other cases run with it unconnected
        // rather than connected at zero.
        if (c.modulation != 0.0f)
            rig.block.mInputs.Set(0, c.modulation);
        rig.Run(2);
        // The one gate length setting is spread over all 64 steps of the core, so each of them is
        // compared.
        for (uint32_t k = 0; k < 64; ++k)
            ASSERT_NEAR(rig.seq.GetCore().GetParameterPlain(Core::kGateLength1 + k), c.expected, 1e-4f)
                << c.rateControlType << " " << c.gateLength << " " << c.tempo;
    }
    // Ties the formula repeated in the table to a plain number, so that a slip in its constants
    // can't go unnoticed.
    EXPECT_NEAR(0.5096938f * std::pow(0.125f, -0.003913146f / 0.125f), 0.5440f, 1e-4f);
}

// Switching between the free and the synced rate alone gives every step the gate of the new step length.
TEST(Sequencer303Voice, GateLengthFollowsARateControlTypeChange)
{
    SequencerRig rig;
    rig.Set(Sequencer303::kRateControlType, 0.0f);
    rig.Set(Sequencer303::kRateSynced, 4.0f);
    rig.SetNormalized(Sequencer303::kRateUnsynced, 1.0f);
    rig.Set(Sequencer303::kGateLength, 0.0f);
    rig.block.mContext.mTempo = 120.0f;
    rig.Run(2);
    ASSERT_NEAR(rig.seq.GetCore().GetParameterPlain(Core::kGateLength1), 0.9f, 1e-4f);

    // Neither rate value changes here, only the choice between them. Gate lengths recomputed only
    // on a new rate or tempo would stay at 0.9 instead of going to 0.544.
    rig.Set(Sequencer303::kRateControlType, 1.0f);
    rig.Run(2);
    const float synced = 0.5096938f * std::pow(0.125f, -0.003913146f / 0.125f);
    for (uint32_t k = 0; k < 64; ++k)
        ASSERT_NEAR(rig.seq.GetCore().GetParameterPlain(Core::kGateLength1 + k), synced, 1e-4f) << k;

    rig.Set(Sequencer303::kRateControlType, 0.0f);
    rig.Run(2);
    EXPECT_NEAR(rig.seq.GetCore().GetParameterPlain(Core::kGateLength1), 0.9f, 1e-4f);
}

TEST(Sequencer303Voice, RotationMovesEveryLaneAndReportsTheSteps)
{
    struct Case
    {
        float length;
        const char* button;
        std::vector<float> expected;
    };
    // Forward moves each step one later and wraps the last to the front; backward does the
    // reverse. With a length of 1 there is nothing to move, and steps 2 to 4 lie outside the loop,
    // so all four pitches stay.
    const Case cases[] = {
        {4, "forward", {4, 1, 2, 3}},
        {4, "backward", {2, 3, 4, 1}},
        {1, "forward", {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        SequencerRig rig;
        rig.Set(Sequencer303::kSeqLength, c.length);
        for (uint32_t k = 0; k < 4; ++k)
        {
            rig.Set(Core::kPitch1 + k, static_cast<float>(k + 1));
            // The single slide on the first step is a marker for a second lane: it has to arrive
            // at index 1 going forward and wrap to index 3 going backward, along with the pitches.
            rig.Set(Core::kSlide1 + k, k == 0 ? 1.0f : 0.0f);
        }
        rig.Run(2);
        const bool forward = std::string(c.button) == "forward";
        rig.Set(forward ? Sequencer303::kRotateForward : Sequencer303::kRotateBackward, 1.0f);
        rig.Run();
        std::vector<float> pitches;
        for (uint32_t k = 0; k < 4; ++k)
            pitches.push_back(rig.Plain(Core::kPitch1 + k));
        EXPECT_EQ(pitches, c.expected) << c.length << " " << c.button;
        if (c.length > 1)
        {
            EXPECT_EQ(rig.Plain(Core::kSlide1 + (forward ? 1 : 3)), 1.0f);
            // The listener is not cleared before the button, so the exact count also requires that
            // the edits made during set-up report no steps.
            EXPECT_EQ(rig.listener.mSteps.size(), 6u * 4u) << "six lanes of four steps";
        }
        else
        {
            EXPECT_TRUE(rig.listener.mSteps.empty());
        }
    }
}

// A preset stored while a rotate or duplicate button was down loads its pattern as stored: a value that
// arrives with a preset is not a press.
TEST(Sequencer303Voice, PatternButtonsInAPresetLeaveItsPatternAsStored)
{
    SequencerRig rig;
    rig.Set(Sequencer303::kSeqLength, 4.0f);
    for (uint32_t k = 0; k < 4; ++k)
        rig.Set(Core::kPitch1 + k, static_cast<float>(k + 1));
    rig.Run(2);

    rig.seq.SetPresetLoading(true);
    for (uint32_t k = 0; k < 4; ++k)
        rig.Set(Core::kPitch1 + k, static_cast<float>(k + 5));
    rig.Set(Sequencer303::kRotateForward, 1.0f);
    rig.Set(Sequencer303::kDuplicateLoop, 1.0f);
    // The block has to run while loading is still flagged, because this is where the button values
    // are taken up. Ending the load first would make them look like presses.
    rig.Run();
    rig.seq.SetPresetLoading(false);
    rig.Run(2);

    std::vector<float> pitches;
    for (uint32_t k = 0; k < 8; ++k)
        pitches.push_back(rig.Plain(Core::kPitch1 + k));
    // A rotation would have given 8, 5, 6, 7 and a duplication would have filled the last four
    // steps and set the length to 8. The two blocks after the load would also reveal a press that
    // was only delayed.
    EXPECT_EQ(pitches, (std::vector<float> {5, 6, 7, 8, 0, 0, 0, 0}));
    EXPECT_EQ(rig.Plain(Sequencer303::kSeqLength), 4.0f);
}

TEST(Sequencer303Voice, DuplicateLoopCopiesAndDoublesTheLength)
{
    struct Case
    {
        bool polymetry;
        float length;
        uint32_t copies;
        float newLength;
    };
    // The copy stops at the 64th step: a length of 40 leaves room for 24 of its steps. With
    // polymetry the new length stops at 16, yet all 12 steps are copied, to indices 12 to 23,
    // beyond the part that plays.
    for (const Case& c : {Case {false, 5, 5, 10}, Case {false, 40, 24, 64}, Case {true, 12, 12, 16}})
    {
        SequencerRig rig;
        rig.Set(Sequencer303::kPolyMetryOn, c.polymetry ? 1.0f : 0.0f);
        rig.Set(c.polymetry ? Sequencer303::kPolyMetrySeqLengthPitch : Sequencer303::kSeqLength, c.length);
        rig.Set(Sequencer303::kPolyMetrySeqLengthAccent, c.length); // the lane of the "Velocity" family
        // Each step gets a value of its own, so a copied step tells which one it came from: with
        // length 5, index 5 has to hold 1 and index 9 has to hold 5.
        for (uint32_t k = 0; k < 64; ++k)
            rig.Set(Core::kVelocity1 + k, static_cast<float>(k + 1));
        rig.Run(2);
        rig.Set(Sequencer303::kDuplicateLoop, 1.0f);
        rig.Run();
        const uint32_t n = static_cast<uint32_t>(c.length);
        for (uint32_t i = 0; i < c.copies; ++i)
            EXPECT_EQ(rig.Plain(Core::kVelocity1 + n + i), static_cast<float>(i + 1)) << c.length << " " << i;
        // The first step behind the copy has to keep its own value, such as 11 at index 10 for
        // length 5. There is no such step when the copy reaches the end, as 40 + 24 does.
        if (n + c.copies < 64)
        {
            EXPECT_EQ(rig.Plain(Core::kVelocity1 + n + c.copies), static_cast<float>(n + c.copies + 1));
        }
        const uint32_t lengthIndex = c.polymetry ? Sequencer303::kPolyMetrySeqLengthPitch : Sequencer303::kSeqLength;
        EXPECT_EQ(rig.Plain(lengthIndex), c.newLength);
        // The length is checked in the core too, since it is the core's lanes that play: the first
        // for pitch and, with polymetry, the third for velocity.
        EXPECT_EQ(rig.seq.GetCore().GetParameterPlain(Core::kSeqLength1), c.newLength);
        if (c.polymetry)
        {
            EXPECT_EQ(rig.Plain(Sequencer303::kPolyMetrySeqLengthAccent), c.newLength);
            EXPECT_EQ(rig.seq.GetCore().GetParameterPlain(Core::kSeqLength1 + 2), c.newLength);
        }
        // The new length has to be reported to the listener as a changed parameter, as it was set
        // by the sequencer itself and not from outside.
        EXPECT_NE(std::find(rig.listener.mParameters.begin(), rig.listener.mParameters.end(), lengthIndex),
                  rig.listener.mParameters.end());
    }
}

TEST(Sequencer303Voice, SteppedOctavesPlayQuantisedShifts)
{
    struct Case
    {
        float octave;
        uint8_t note;
    };
    // A step of 0.5 in the parameter is one octave, so 1.0 raises key 48 by 24 to 72. The value
    // -0.3 lies between two octaves and plays like -0.5, twelve down at 36.
    for (const Case& c : {Case {-0.5f, 36}, Case {0.0f, 48}, Case {0.5f, 60}, Case {1.0f, 72}, Case {-0.3f, 36}})
    {
        SequencerRig rig;
        rig.Pattern({{0, 1, 0, 1}});
        rig.Set(Core::kOctave1, c.octave);
        rig.Set(Sequencer303::kRateControlType, 0.0f);
        rig.Run(2);
        rig.KeyDown(48);
        EXPECT_TRUE(Contains(rig.Run().mMidi, Message {0x90, c.note, 64})) << c.octave;
    }
}

// A step given 12 (the top of the module's 0..12) plays the scale's highest pitch class below it; an edit of that
// step afterwards is played, not held at the 12.
TEST(Sequencer303Voice, AStepGivenTwelveTakesLaterEdits)
{
    SequencerRig rig;
    rig.Set(Core::kPitch1, 12.0f);
    rig.Run(2);
    EXPECT_EQ(rig.seq.GetCore().GetPlayedPitch(0), 11.0f);
    rig.Set(Core::kPitch1, 9.0f);
    rig.Run(2);
    EXPECT_EQ(rig.seq.GetCore().GetPlayedPitch(0), 9.0f);
    // The stored parameter is checked beside the played pitch, as the two can differ: a stored 12
    // plays as 11.
    EXPECT_EQ(rig.Plain(Core::kPitch1), 9.0f);
}
