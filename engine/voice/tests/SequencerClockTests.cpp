/*
 * Drives an ArpSeqPhaseHelper in blocks of 64 samples and checks where its ticks fall. ClockRig
 * owns the clock, the context and a running sample number; its Run method processes blocks,
 * gathers ticks as absolute sample positions and moves the song position while the transport
 * plays. The tests set rate, tempo or transport between calls to Run and compare the ticks, or the
 * last block's count and phase buffers, with values worked out by hand. Sample number and song
 * position carry over from one Run to the next, so the order of the calls within a test matters.
 */
#include "engine/core/NoteValueTables.h"
#include "engine/voice/ArpSeqPhaseHelper.h"
#include "engine/voice/tests/SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Processor::ArpSeqPhaseHelper;

namespace
{
constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 64;

// A clock set up as the step sequencer sets it up, run block by block with a transport.
struct ClockRig
{
    ClockRig()
    {
        clock.SetSyncRateTable(dsp::SequencerSyncRateNoteValues, {});
        clock.Parameter(ArpSeqPhaseHelper::kSwing)
            .SetMapping(MappingTools::kMappingLinear, 50.0f, 75.0f, 1.0f, 0.5f, false);
        clock.Init(kRate, kBlock);
        context.mBlockSize = kBlock;
        context.mTempo = 120.0f;
    }

    // Takes plain values, not normalised ones. Index 4 is the sixteenth that the tests below use;
    // type 0 is straight, 1 triplet and 2 dotted.
    void Synced(float rateIndex, float type = 0.0f)
    {
        clock.SetParameterPlain(ArpSeqPhaseHelper::kMidiSync, 1.0f);
        clock.SetParameterPlain(ArpSeqPhaseHelper::kRateSynced, rateIndex);
        clock.SetParameterPlain(ArpSeqPhaseHelper::kRateSyncedType, type);
    }

    // Runs `blocks` blocks; returns the absolute sample of every tick. With the transport playing
    // the song position follows the samples run.
    std::vector<int64_t> Run(uint32_t blocks)
    {
        std::vector<int64_t> ticks;
        for (uint32_t b = 0; b < blocks; ++b)
        {
            clock.UpdateParameters(context);
            clock.Process(context);
            // Dropped after each block, so a parameter set before Run counts as changed in its
            // first block only.
            clock.SetAllParametersDirty(false);
            for (uint32_t i = 0; i < clock.GetComputedSteps(); ++i)
                if (clock.GetTickBuffer()[i] > 0.5f)
                    ticks.push_back(sample + i);
            sample += kBlock;
            // The position is in beats: at tempo 120 a block adds 64 x 2 / 44100, about 0.0029.
            // While stopped it keeps the value the test gave it.
            if (context.mPlaying)
                context.mSongPosition += static_cast<float>(kBlock * context.mTempo / 60.0 / kRate);
        }
        return ticks;
    }

    ArpSeqPhaseHelper clock;
    dsp::ProcessContext context;
    int64_t sample = 0;
};

// Distances between neighbouring ticks, in samples. Fewer than two ticks give an empty list, so
// callers check the size before they rely on the loop.
std::vector<double> Intervals(const std::vector<int64_t>& ticks)
{
    std::vector<double> intervals;
    for (std::size_t i = 1; i < ticks.size(); ++i)
        intervals.push_back(static_cast<double>(ticks[i] - ticks[i - 1]));
    return intervals;
}
} // namespace

TEST(SequencerClock, SyncedStepLengthsFollowTempoAndRateType)
{
    struct Case
    {
        float type;
        double seconds;
    };
    // 1/16 at 120 beats per minute: straight, triplet and dotted.
    for (const Case& c : {Case {0.0f, 0.125}, Case {1.0f, 0.125 * 2.0 / 3.0}, Case {2.0f, 0.1875}})
    {
        ClockRig rig;
        rig.Synced(4.0f, c.type);
        const std::vector<int64_t> ticks = rig.Run(2000);
        ASSERT_GT(ticks.size(), 10u) << c.type;
        EXPECT_EQ(ticks.front(), 0) << "a restart ticks on the first sample";
        // A straight sixteenth is 5512.5 samples, so ticks are due at 0, 5513 and 11025. Absolute
        // positions are compared, not intervals, so a small error per step would add up and fail.
        // The 1e-6 keeps rounding noise in a whole product from lifting ceil to the next sample.
        const double period = c.seconds * kRate;
        for (std::size_t k = 0; k < ticks.size(); ++k)
            EXPECT_NEAR(static_cast<double>(ticks[k]), std::ceil(k * period - 1e-6), 1.0) << c.type << " tick " << k;
    }
}

TEST(SequencerClock, SwingGivesTheFirstStepOfEachPairItsShare)
{
    ClockRig rig;
    rig.Synced(4.0f);
    rig.clock.SetParameterPlain(ArpSeqPhaseHelper::kSwing, 66.67f);
    const std::vector<double> intervals = Intervals(rig.Run(3000));
    ASSERT_GT(intervals.size(), 8u);
    const double pair = 0.25 * kRate; // two sixteenths at 120 beats per minute
    // The first tick falls on sample 0, so even indices are the long steps. A pair is 11025
    // samples, split into about 7350 and 3675; a last interval without a partner is left out.
    for (std::size_t i = 0; i + 1 < intervals.size(); i += 2)
    {
        EXPECT_NEAR(intervals[i], pair * 0.6667, 2.0) << i;
        EXPECT_NEAR(intervals[i + 1], pair * 0.3333, 2.0) << i;
    }
}

TEST(SequencerClock, FreeRateSpansItsRangeAndIgnoresTempo)
{
    struct Case
    {
        float normalized;
        float tempo;
        double stepsPerSecond;
    };
    // The slowest case takes about 94513 samples per step, so six seconds hold three ticks and
    // just the two intervals asked for below. The last case repeats the fastest rate with tempo 0,
    // where a rate derived from the tempo would stand still.
    for (const Case& c : {Case {0.0f, 120.0f, 0.4666}, Case {1.0f, 120.0f, 40.0}, Case {1.0f, 0.0f, 40.0}})
    {
        ClockRig rig;
        rig.context.mTempo = c.tempo;
        rig.clock.SetParameter(ArpSeqPhaseHelper::kRateUnSynced, c.normalized);
        const std::vector<double> intervals = Intervals(rig.Run(static_cast<uint32_t>(6.0 * kRate / kBlock)));
        ASSERT_GE(intervals.size(), 2u);
        for (double interval : intervals)
            EXPECT_NEAR(interval, kRate / c.stepsPerSecond, 1.5) << c.normalized << " " << c.tempo;
    }
}

// Even the tick that a restart gives on the first sample must stay away here.
TEST(SequencerClock, StoppedWithTempoZeroNeverTicks)
{
    ClockRig rig;
    rig.context.mTempo = 0.0f;
    rig.Synced(4.0f);
    EXPECT_TRUE(rig.Run(2000).empty());
}

TEST(SequencerClock, TransportStartMidStepKeepsTheNextTick)
{
    ClockRig reference;
    reference.Synced(4.0f);
    ClockRig started;
    started.Synced(4.0f);
    // Both run stopped for a while; then one of them gets the host transport mid-step.
    reference.Run(100);
    started.Run(100);
    started.context.mPlaying = true;
    // Beat 37.3 is 149.2 sixteenths, a phase of 0.2, while the clock has run 6400 samples and
    // stands at about 0.16 of its second step. Following the host at once would move the next tick
    // by some 200 samples; the test allows one.
    started.context.mSongPosition = 37.3f;
    const std::vector<int64_t> expected = reference.Run(400);
    const std::vector<int64_t> actual = started.Run(400);
    ASSERT_FALSE(expected.empty());
    ASSERT_FALSE(actual.empty());
    EXPECT_NEAR(static_cast<double>(actual.front()), static_cast<double>(expected.front()), 1.0);
}

TEST(SequencerClock, SongPositionJumpsNeverRunTheCountBackwards)
{
    ClockRig rig;
    rig.Synced(4.0f);
    rig.context.mPlaying = true;
    rig.context.mSongPosition = 8.0f;
    rig.Run(200);
    // Reads the last sample of the last block run, so the counts compared below are one block
    // apart.
    const float before = rig.clock.GetStepCountBuffer()[kBlock - 1];

    // A loop back by two bars: the count carries on.
    rig.context.mSongPosition -= 8.0f;
    rig.Run(1);
    const float afterLoop = rig.clock.GetStepCountBuffer()[kBlock - 1];
    EXPECT_GE(afterLoop, before);
    EXPECT_LE(afterLoop, before + 1.0f);

    // A jump forwards by one beat (two sixteenths): the count follows, with one tick in that block.
    rig.context.mSongPosition += 1.0f;
    const std::vector<int64_t> ticks = rig.Run(1);
    // The count gains several steps at once, yet the jump may give only one tick and not one for
    // each step passed.
    EXPECT_EQ(ticks.size(), 1u);
    EXPECT_GE(rig.clock.GetStepCountBuffer()[kBlock - 1], afterLoop + 2.0f);
}

TEST(SequencerClock, APreRollBeforeSongPositionZeroHoldsTheCount)
{
    ClockRig rig;
    rig.Synced(4.0f);
    rig.context.mPlaying = true;
    rig.context.mSongPosition = -2.0f; // a count-in of two beats
    // The first block may carry the restart tick, so its result is dropped and the count is read
    // after it.
    rig.Run(1);
    const float start = rig.clock.GetStepCountBuffer()[kBlock - 1];
    // The position stays below 0 for the next blocks: it counts as 0, so no step is taken.
    EXPECT_TRUE(rig.Run(100).empty());
    // The 101 blocks add about 0.29 beats, so the position is still near -1.7 and exact equality
    // can be asked for.
    EXPECT_EQ(rig.clock.GetStepCountBuffer()[kBlock - 1], start);
}

TEST(SequencerClock, RestartTicksOnTheFirstSampleOfTheNextBlock)
{
    ClockRig rig;
    rig.Synced(4.0f);
    rig.Run(37);
    // Both edges arrive between two blocks. Only 2368 of the 5512.5 samples of the first step have
    // passed, so no regular tick is due in the next block and the one found must come from the
    // restart.
    rig.clock.SetParameter(ArpSeqPhaseHelper::kGateIn, 0.0f);
    rig.clock.SetParameter(ArpSeqPhaseHelper::kGateIn, 1.0f);
    const int64_t blockStart = rig.sample;
    const std::vector<int64_t> ticks = rig.Run(1);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks.front(), blockStart);
}

// Covers the free rate while stopped, then the synced rate while playing. The tempo stays
// not-a-number throughout, so in the second half Run itself turns the infinite song position into
// not-a-number after one block. The checks look at the buffers of the last block of each half.
TEST(SequencerClock, BadRatesAndTransportStayFinite)
{
    ClockRig rig;
    rig.clock.SetParameterPlain(ArpSeqPhaseHelper::kRateUnSynced, std::nanf(""));
    rig.context.mTempo = std::nanf("");
    rig.context.mSongPosition = INFINITY;
    rig.Run(50);
    for (uint32_t i = 0; i < rig.clock.GetComputedSteps(); ++i)
    {
        EXPECT_TRUE(std::isfinite(rig.clock.GetPhaseBuffer()[i]));
        EXPECT_GE(rig.clock.GetPhaseBuffer()[i], 0.0f);
        EXPECT_LT(rig.clock.GetPhaseBuffer()[i], 1.0f);
    }
    rig.Synced(std::nanf(""), -3.0f);
    rig.context.mPlaying = true;
    rig.Run(50);
    EXPECT_TRUE(std::isfinite(rig.clock.GetStepCountBuffer()[kBlock - 1]));
}
