#include "engine/voice/tests/Sequencer303TestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace seqtest;

namespace
{
struct ClockSetup
{
    const char* name;
    float rateControlType;
    float swing;  // clock "Swing" in percent
    bool playing; // host transport running from song position 8
    // Length in samples of step k (at 44.1 kHz).
    double (*stepLength)(int k);
};

double FreeStep(int)
{
    return 44100.0 / 40.0;
}
double SixteenthStep(int)
{
    return 5512.5;
}
double SwungSixteenthStep(int k)
{
    return k % 2 == 0 ? 11025.0 * 0.6667 : 11025.0 * 0.3333;
}

const ClockSetup kSetups[] = {
    {"free 40 steps/s", 0.0f, 50.0f, false, FreeStep},
    {"1/16 at 120 bpm", 1.0f, 50.0f, false, SixteenthStep},
    {"1/16 swung, transport from bar 3", 1.0f, 66.67f, true, SwungSixteenthStep},
};

// Step, pitch, velocity, slide, state: an accent on step 1, a slide from 2 into 3, a slide from 4 tied
// over the rest at 5.
const std::vector<SequencerRig::Step> kPattern = {
    {0, 1, 0, 1}, {3, 127, 0, 1}, {7, 1, 1, 1}, {10, 1, 0, 1}, {5, 1, 1, 1}, {0, 1, 0, 0},
};

std::vector<Message> NoteOn(uint8_t note, uint8_t velocity)
{
    return {Message {0x90, note, velocity}};
}
} // namespace

TEST(Sequencer303Timeline, PatternNotesGatesAccentsSlidesAndTies)
{
    for (const ClockSetup& setup : kSetups)
    {
        SCOPED_TRACE(setup.name);
        SequencerRig rig;
        rig.Pattern(kPattern);
        rig.Set(Sequencer303::kRateControlType, setup.rateControlType);
        rig.SetNormalized(Sequencer303::kRateUnsynced, 1.0f);
        rig.Set(Sequencer303::kRateSynced, 4.0f);
        rig.Set(Sequencer303::kGateLength, 0.0f);
        rig.Set(Processor::ArpSeqPhaseHelper::kSwing, setup.swing);
        if (setup.playing)
            rig.StartTransport(8.0);
        rig.Run(7);

        rig.KeyDown(48);
        const int64_t start = rig.mSample;
        const double totalSteps = 8;
        double patternLength = 0.0;
        for (int k = 0; k < totalSteps; ++k)
            patternLength += setup.stepLength(k);
        const std::vector<BlockRecord> blocks = rig.Run(static_cast<uint32_t>(patternLength / 64.0) + 20);
        const float gate = rig.seq.GetCore().GetParameterPlain(Core::kGateLength1);

        // Ticks at the step starts, to within one sample of rounding.
        std::vector<const BlockRecord*> tickBlocks;
        for (const BlockRecord& b : blocks)
            if (b.mTick >= 0)
                tickBlocks.push_back(&b);
        ASSERT_GE(tickBlocks.size(), 8u);
        double expectedTick = 0.0;
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_NEAR(static_cast<double>(tickBlocks[k]->mTick - start), std::ceil(expectedTick - 1e-6), 1.0)
                << "step " << k;
            expectedTick += setup.stepLength(k);
        }

        // Notes on the MIDI output, per step (a slid note's predecessor ends one block later).
        const std::vector<std::vector<Message>> expectedNotes = {
            NoteOn(48, 64), {Message {0x80, 48, 1}, Message {0x90, 51, 127}},
            NoteOn(55, 64), NoteOn(58, 64),
            NoteOn(53, 64), {},
            NoteOn(48, 64), {Message {0x80, 48, 1}, Message {0x90, 51, 127}}};
        for (int k = 0; k < 8; ++k)
        {
            std::vector<Message> notes = tickBlocks[k]->NoteMessages();
            if (k == 1 || k == 7)
            {
                // Step 0's note may already have ended by its gate before this block.
                if (!notes.empty() && notes.front().mStatus == 0x90)
                    notes.insert(notes.begin(), Message {0x80, 48, 1});
            }
            EXPECT_EQ(notes, expectedNotes[k]) << "step " << k;
        }
        const BlockRecord& afterSlide = *(tickBlocks[3] + 1);
        EXPECT_EQ(afterSlide.NoteMessages(), (std::vector<Message> {Message {0x80, 55, 1}}))
            << "the slid-from note ends one block after the new one starts";

        // Triggers: starts retrigger the envelopes, the slid note only triggers the amplifier.
        for (int k : {0, 1, 2, 4, 6})
        {
            EXPECT_TRUE(tickBlocks[k]->Raised("NoteStarted")) << "step " << k;
            EXPECT_TRUE(tickBlocks[k]->Raised("EnvelopeRetriggered")) << "step " << k;
        }
        EXPECT_FALSE(tickBlocks[3]->Raised("NoteStarted"));
        EXPECT_FALSE(tickBlocks[3]->Raised("EnvelopeRetriggered"));
        EXPECT_TRUE(tickBlocks[3]->Raised("NoteTriggered"));
        EXPECT_FALSE(tickBlocks[5]->Raised("NoteTriggered")) << "a rest triggers nothing";
        EXPECT_TRUE(tickBlocks[1]->Raised("AccentedNoteStarted"));
        EXPECT_TRUE(tickBlocks[1]->Raised("AccentChanged") || tickBlocks[1]->Raised("Accent"));
        EXPECT_TRUE(tickBlocks[0]->Raised("SequenceRestarted"));
        EXPECT_TRUE(tickBlocks[6]->Raised("SequenceRestarted"));
        EXPECT_FALSE(tickBlocks[3]->Raised("SequenceRestarted"));
        EXPECT_FLOAT_EQ(tickBlocks[0]->mFrequency, Sequencer303::NoteFrequency(36));
        EXPECT_GT(tickBlocks[3]->mFrequency, Sequencer303::NoteFrequency(43));
        EXPECT_LT(tickBlocks[3]->mFrequency, Sequencer303::NoteFrequency(46));

        // The gate: open from every start until the gate fraction of the step has passed, held open
        // through the slide from step 2 into 3 and the tie from step 4 over the rest at 5.
        auto closingBlocks = [&](int k) {
            // The block whose last sample first reaches the gate fraction (phase offset up to one sample).
            std::set<int64_t> candidates;
            const int64_t tick = tickBlocks[k]->mTick;
            for (double offset : {0.0, 1.0})
            {
                int64_t b = tickBlocks[k]->mStart;
                while ((static_cast<double>(b + 63 - tick) + offset) / setup.stepLength(k) < gate)
                    b += 64;
                candidates.insert(b);
            }
            return candidates;
        };
        const std::vector<std::pair<int, int>> gateSpans = {{0, 0}, {1, 1}, {2, 3}, {4, 5}};
        for (const auto& [first, last] : gateSpans)
        {
            const std::set<int64_t> closing = closingBlocks(last);
            int open = 0;
            int closed = 0;
            for (const BlockRecord& b : blocks)
            {
                if (b.mStart < tickBlocks[first]->mStart || b.mStart >= tickBlocks[last + 1]->mStart)
                    continue;
                const bool beforeClose = b.mStart < *closing.begin();
                const bool afterClose = b.mStart >= *closing.rbegin();
                if (beforeClose)
                {
                    EXPECT_TRUE(b.mGate) << "steps " << first << "-" << last << " block at " << b.mStart - start;
                    ++open;
                }
                if (afterClose)
                {
                    EXPECT_FALSE(b.mGate) << "steps " << first << "-" << last << " block at " << b.mStart - start;
                    ++closed;
                }
            }
            EXPECT_GT(open, 10) << "steps " << first << "-" << last;
            EXPECT_GT(closed, 0) << "steps " << first << "-" << last;
        }
    }
}

// A held key on a running synced pattern, the rate type switched to free anywhere in the bar (and the free rate
// changed in the block after, as a host sends a second knob): the clock restarts at the switch and the key
// sounds again at every free step, each note gated open and closed before the next.
TEST(Sequencer303Timeline, ASwitchToTheFreeRateKeepsTheHeldKeyStepping)
{
    struct Case
    {
        float sampleRate;
        uint32_t blockSize;
        float tempo;
        float freeRate;  // normalised "RateUnsynced" at the switch
        float laterRate; // normalised "RateUnsynced" in the next block, below 0 to keep it
    };
    const Case cases[] = {
        {48000.0f, 48, 120.0f, 0.0f, -1.0f},
        {44100.0f, 44, 120.0f, 0.0f, 0.3f},
        {96000.0f, 96, 93.0f, 0.4f, -1.0f},
        {48000.0f, 64, 174.0f, 0.2f, 0.0f},
    };
    for (const Case& c : cases)
    {
        const double sixteenth = c.sampleRate * 15.0 / c.tempo;
        const auto barBlocks = static_cast<uint32_t>(16.0 * sixteenth / c.blockSize);
        // Switch points spread over a bar, every offset within a step met somewhere.
        for (uint32_t at = 3; at < barBlocks; at += 53)
        {
            SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, block " << c.blockSize << ", " << c.tempo
                                            << " bpm, switched after " << at << " blocks");
            SequencerRig rig(c.blockSize, c.sampleRate);
            rig.block.mContext.mTempo = c.tempo;
            rig.Pattern(std::vector<SequencerRig::Step>(16, SequencerRig::Step {0, 1, 0, 1}));
            rig.Set(Sequencer303::kRateControlType, 1.0f);
            rig.Set(Sequencer303::kRateSynced, 4.0f); // 1/16
            rig.StartTransport(0.0);
            rig.Run(2);
            rig.KeyDown(45);
            rig.Run(at);

            rig.Set(Sequencer303::kRateControlType, 0.0f);
            rig.SetNormalized(Sequencer303::kRateUnsynced, c.freeRate);
            const int64_t switchedAt = rig.mSample;
            std::vector<BlockRecord> blocks = {rig.Run()};
            auto freeRate = [&] {
                return static_cast<double>(
                    rig.seq.GetCore().Clock().GetParameterPlain(Processor::ArpSeqPhaseHelper::kRateUnSynced));
            };
            const double firstRate = freeRate();
            if (c.laterRate >= 0.0f)
                rig.SetNormalized(Sequencer303::kRateUnsynced, c.laterRate);
            const double step = c.sampleRate / freeRate();
            // The first step runs its first block at the rate of the switch, the rest at the later one.
            const double firstStep = step + c.blockSize * (1.0 - firstRate / freeRate());
            for (const BlockRecord& b : rig.Run(static_cast<uint32_t>(2.5 * step / c.blockSize)))
                blocks.push_back(b);

            std::vector<size_t> ticks;
            for (size_t i = 0; i < blocks.size(); ++i)
                if (blocks[i].mTick >= 0)
                    ticks.push_back(i);
            ASSERT_EQ(ticks.size(), 3u);
            EXPECT_EQ(blocks[ticks[0]].mTick, switchedAt) << "the free clock starts at the switch";
            for (size_t k = 0; k < ticks.size(); ++k)
            {
                const BlockRecord& tick = blocks[ticks[k]];
                if (k > 0)
                {
                    EXPECT_NEAR(static_cast<double>(tick.mTick - blocks[ticks[k - 1]].mTick), k == 1 ? firstStep : step,
                                1.0)
                        << "step " << k;
                }
                EXPECT_TRUE(tick.mGate) << "step " << k;
                EXPECT_TRUE(tick.Raised("NoteStarted")) << "step " << k;
                const size_t end = k + 1 < ticks.size() ? ticks[k + 1] : blocks.size();
                bool closed = false;
                for (size_t i = ticks[k] + 1; i < end; ++i)
                    closed = closed || !blocks[i].mGate;
                EXPECT_TRUE(closed) << "step " << k << " is gated shut before the next";
            }
        }
    }
}
