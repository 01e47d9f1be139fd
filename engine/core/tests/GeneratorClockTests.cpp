/*
 * Checks the clock shared by the generators: when cycles start, how the phase moves, and how gate,
 * tempo, swing, key tracking and song position act on it. ClockProbe takes the place of a sounding
 * generator and logs the trigger, phase and cycle number of each step; the tests compare those
 * logs with step counts worked out by hand. The logs grow across blocks, so an index into them is
 * the step number since the start unless a test clears them. The last tests compare the fast step
 * helpers with their plain formulas bit for bit.
 */
#include "engine/core/GeneratorMath.h"
#include "engine/core/IGenerator.h"
#include "engine/core/NoteValueTables.h"

#include "GeneratorTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using dsp::IGenerator;

// Records every step the clock hands to Generate.
class ClockProbe : public IGenerator
{
public:
    ClockProbe() : IGenerator("Clock", 1, 0, 14u) {}

    // The trigger, phase and cycle buffers are already filled when this is called, so the probe
    // just copies them. A trigger is logged as the absolute step number, taken before the counter
    // advances.
    bool Generate(const dsp::ProcessContext& context) override
    {
        // The context's size is the number of steps to compute, which is 1 and not 48 at control
        // rate.
        mLastStepCount = context.mBlockSize;
        for (uint32_t i = 0; i < context.mBlockSize; ++i)
        {
            if (mTriggerBuffer[i] > 0.5f)
                mTriggers.push_back(mStepIndex);
            mPhases.push_back(mPhaseBuffer[i]);
            mCycles.push_back(mCycleBuffer[i]);
            ++mStepIndex;
        }
        return true;
    }

    std::vector<long> mTriggers;
    std::vector<float> mPhases;
    std::vector<float> mCycles;
    // Steps seen so far over all blocks; clearing the logs does not reset it.
    long mStepIndex = 0;
    uint32_t mLastStepCount = 0;
};

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 48;

struct ClockFixture : ::testing::Test
{
    void SetUp() override { clock.Init(kRate, static_cast<int32_t>(kBlock)); }

    void RunSeconds(double seconds)
    {
        // Rounds to whole blocks: 0.01 s is 480 samples, 10 blocks.
        const long blocks = static_cast<long>(std::lround(seconds * kRate / kBlock));
        for (long b = 0; b < blocks; ++b)
            runner.Run(clock);
    }

    void SetPlain(uint32_t index, float value) { clock.SetParameterPlain(index, value); }

    ClockProbe clock;
    generatortest::BlockRunner runner {kBlock, 0, 1};
};

// Compares the leading triggers, each to within one step, which leaves room for rounding in the
// phase. Extra triggers pass, so tests that must rule them out check the size as well.
void ExpectTriggersNear(const std::vector<long>& actual, const std::vector<long>& expected)
{
    ASSERT_GE(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(static_cast<double>(actual[i]), static_cast<double>(expected[i]), 1.0) << "trigger " << i;
}

TEST(GeneratorTablesTest, AllRatesFromTheDefaultTable)
{
    // Each of the nine table rates appears straight, times 2/3 as a triplet and times 3/2 dotted,
    // and the 27 results run from long to short. The longest, 12, is 8 dotted, and the shortest,
    // 0.0208333, is 1/32 as a triplet.
    const std::vector<float> expected = {12,         8,         6,        5.333333,   4,         3,         2.666667,
                                         2,          1.5,       1.333333, 1,          0.75,      0.6666667, 0.5,
                                         0.375,      0.3333333, 0.25,     0.1875,     0.1666667, 0.125,     0.09375,
                                         0.08333334, 0.0625,    0.046875, 0.04166667, 0.03125,   0.02083333};
    const std::vector<float> all = dsp::BuildAllRates(dsp::DefaultSyncRateNoteValues);
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_NEAR(all[i], expected[i], expected[i] * 1e-6f) << i;

    ClockProbe clock;
    EXPECT_EQ(clock.GetAllSyncRates().size(), 27u);
    EXPECT_EQ(clock.Parameter(IGenerator::kAllRateSynced).mStepCount, 27.0f);
    EXPECT_EQ(clock.Parameter(IGenerator::kRateSynced).mStepCount, 9.0f);
}

TEST(GeneratorTablesTest, SyncRateTableResizesTheSelectors)
{
    ClockProbe clock;
    // Ten rates in the new table give 10 steps for the plain selector and 3 * 10 = 30 for the
    // combined one. The rate selector must come out dirty although no value was written to it.
    clock.SetSyncRateTable(dsp::FunctionSyncRateNoteValues, {});
    EXPECT_EQ(clock.GetSyncRates(), dsp::FunctionSyncRateNoteValues);
    EXPECT_EQ(clock.Parameter(IGenerator::kRateSynced).mStepCount, 10.0f);
    EXPECT_EQ(clock.Parameter(IGenerator::kAllRateSynced).mStepCount, 30.0f);
    EXPECT_TRUE(clock.IsDirty(IGenerator::kRateSynced));
}

TEST_F(ClockFixture, FreeRunningClockStartsACycleEverySecond)
{
    SetPlain(IGenerator::kMode, 1.0f);
    SetPlain(IGenerator::kRateUnSynced, 1.0f);
    // 2.5 s are 120000 samples, so the starts are 0, 48000 and 96000, and a fourth would come at
    // 144000. Cycles count from 0, so sample 60000 lies in cycle 1.
    RunSeconds(2.5);
    ExpectTriggersNear(clock.mTriggers, {0, 48000, 96000});
    EXPECT_EQ(clock.mTriggers.size(), 3u);
    EXPECT_NEAR(clock.mPhases[24000], 0.5f, 1e-4f);
    EXPECT_EQ(clock.mCycles[0], 0.0f);
    EXPECT_EQ(clock.mCycles[60000], 1.0f);
}

TEST_F(ClockFixture, OneShotHoldsBelowTheEndUntilTheGateRises)
{
    // Mode 0 plays its first cycle without a gate and then waits. The phase stops at 0.999999,
    // just under 1, so whoever reads it still sees the end of the cycle and not its start.
    SetPlain(IGenerator::kMode, 0.0f);
    SetPlain(IGenerator::kRateUnSynced, 1.0f);
    RunSeconds(1.5);
    ASSERT_EQ(clock.mTriggers.size(), 1u);
    EXPECT_EQ(clock.mTriggers[0], 0);
    EXPECT_TRUE(clock.IsHeld());
    // The step that would start cycle 1 is held instead: cycle 1 there, 0 afterwards.
    long heldStep = -1;
    for (long i = 1; i < static_cast<long>(clock.mCycles.size()); ++i)
        if (clock.mCycles[i] == 1.0f)
        {
            heldStep = i;
            break;
        }
    EXPECT_NEAR(static_cast<double>(heldStep), 48000.0, 1.0);
    EXPECT_EQ(clock.mCycles[heldStep + 1], 0.0f);
    EXPECT_NEAR(clock.mPhases.back(), 0.999999f, 1e-6f);

    clock.SetParameter(IGenerator::kGateIn, 1.0f);
    // The number of the next step to be computed: a rising gate must restart the clock on the very
    // first step after it.
    const long before = clock.mStepIndex;
    RunSeconds(0.1);
    ASSERT_EQ(clock.mTriggers.size(), 2u);
    EXPECT_EQ(clock.mTriggers[1], before);
    EXPECT_FALSE(clock.IsHeld());
}

TEST_F(ClockFixture, RepeatedGateValueRestartsOnce)
{
    SetPlain(IGenerator::kMode, 1.0f);
    SetPlain(IGenerator::kRateUnSynced, 1.0f);
    RunSeconds(0.5);
    // The restart at 24000 begins a new full cycle, so the next natural start moves to 72000, past
    // the end of the test at 48480. Writing 1 again is no rise and must add no third trigger.
    clock.SetParameter(IGenerator::kGateIn, 1.0f);
    RunSeconds(0.01);
    clock.SetParameter(IGenerator::kGateIn, 1.0f);
    EXPECT_FALSE(clock.IsDirty(IGenerator::kGateIn));
    RunSeconds(0.5);
    ExpectTriggersNear(clock.mTriggers, {0, 24000});
    EXPECT_EQ(clock.mTriggers.size(), 2u);
}

// The index picks from the default rate table, where 3 is one bar; type 0 is straight, 1 triplet
// and 2 dotted. The cycle length in samples holds for 120 beats per minute.
struct SyncedCase
{
    float rateIndex;
    float rateType;
    double cycleSamples;
};

class SyncedCycleTest : public ClockFixture, public ::testing::WithParamInterface<SyncedCase>
{};

TEST_P(SyncedCycleTest, CycleLengthFollowsTempoTableAndType)
{
    const SyncedCase c = GetParam();
    SetPlain(IGenerator::kMode, 1.0f);
    clock.SetParameter(IGenerator::kMidiSync, 1.0f);
    SetPlain(IGenerator::kRateSynced, c.rateIndex);
    SetPlain(IGenerator::kRateSyncedType, c.rateType);
    // Three cycles plus 10 ms, so the starts at one and two cycle lengths are covered even after
    // rounding to blocks.
    RunSeconds(3.0 * c.cycleSamples / kRate + 0.01);
    // Ends the test if too few triggers came, as the lines below index the list.
    ASSERT_GE(clock.mTriggers.size(), 3u);
    EXPECT_EQ(clock.mTriggers[0], 0);
    EXPECT_NEAR(static_cast<double>(clock.mTriggers[1]), c.cycleSamples, 1.0);
    EXPECT_NEAR(static_cast<double>(clock.mTriggers[2]), 2.0 * c.cycleSamples, 1.0);
}

// 120 beats per minute: one bar is 96000 samples at 48 kHz.
INSTANTIATE_TEST_SUITE_P(Rates, SyncedCycleTest,
                         ::testing::Values(SyncedCase {3.0f, 0.0f, 96000.0},  // one bar
                                           SyncedCase {5.0f, 1.0f, 16000.0},  // 1/4 triplet: 1/6 bar
                                           SyncedCase {5.0f, 2.0f, 36000.0},  // 1/4 dotted: 0.375 bar
                                           SyncedCase {7.0f, 0.0f, 6000.0})); // 1/16

// Rates that change at a chosen step, inside a block.
class RateStepProbe : public ClockProbe
{
public:
    // Generate has not yet advanced mStepIndex for this block, so mStepIndex + i is the absolute
    // step number. The switch step is the first one to take the second rate.
    void RenderRateBuffer(const dsp::ProcessContext& context) override
    {
        for (uint32_t i = 0; i < context.mBlockSize; ++i)
            mRateBuffer[i] = mStepIndex + static_cast<long>(i) < mSwitchStep ? mFirstRate : mSecondRate;
    }
    long mSwitchStep = 0;
    float mFirstRate = 1.0f;
    float mSecondRate = 1.0f;
};

// Each step takes its own rate: the free clock's increment moves a step after the rate does (it steps by the
// last step's rate); the synced clock's cycle follows the new length at once, and a change of rate inside a
// cycle of the new length starts no cycle.
TEST(GeneratorClockTest, ARateChangeInsideABlockTakesEffectAtItsStep)
{
    generatortest::BlockRunner runner {kBlock, 0, 1};
    {
        RateStepProbe clock;
        clock.Init(kRate, static_cast<int32_t>(kBlock));
        clock.SetParameterPlain(IGenerator::kMode, 1.0f);
        clock.mSwitchStep = 30;
        clock.mFirstRate = 100.0f;
        clock.mSecondRate = 1000.0f;
        runner.Run(clock);
        ASSERT_EQ(clock.mPhases.size(), kBlock);
        // The move from step i - 1 to step i uses the rate of step i - 1. With the switch at 30,
        // the move from 29 to 30 is still 100 / 48000, and the one from 30 to 31 is 1000 / 48000.
        for (uint32_t i = 2; i < kBlock; ++i)
        {
            float step = clock.mPhases[i] - clock.mPhases[i - 1];
            // A wrap from near 1 to near 0 shows as a negative difference; adding 1 restores the
            // increment.
            if (step < 0.0f)
                step += 1.0f;
            EXPECT_NEAR(step, (i - 1 < 30 ? 100.0f : 1000.0f) / kRate, 1e-6f) << "step " << i;
        }
    }
    {
        RateStepProbe clock;
        clock.Init(kRate, static_cast<int32_t>(kBlock));
        clock.SetParameterPlain(IGenerator::kMode, 1.0f);
        clock.SetParameter(IGenerator::kMidiSync, 1.0f);
        // 1/16 (6000 samples a cycle at 120 beats per minute), then 1/64 (1500) from step 3200.
        clock.mSwitchStep = 3200;
        clock.mFirstRate = 0.0625f;
        clock.mSecondRate = 0.015625f;
        // Whole blocks only: 127 of them give 6096 steps, just past the start expected at 6000.
        const long blocks = 6100 / static_cast<long>(kBlock);
        for (long b = 0; b < blocks; ++b)
            runner.Run(clock);
        // The cycle number follows from the position and the current length: 3199 / 6000 is in
        // cycle 0, while 3200 / 1500 = 2.13 is in cycle 2. Step 3200 lies inside that cycle, so
        // the next starts are 3 * 1500 = 4500 and 4 * 1500 = 6000.
        EXPECT_EQ(clock.mCycles[3199], 0.0f);
        EXPECT_EQ(clock.mCycles[3200], 2.0f);
        ExpectTriggersNear(clock.mTriggers, {0, 4500, 6000});
    }
}

TEST_F(ClockFixture, SwingLengthensEvenCyclesAndShortensOddOnes)
{
    SetPlain(IGenerator::kMode, 1.0f);
    SetPlain(IGenerator::kRateUnSynced, 1.0f);
    // Two 1 Hz cycles form a pair of 96000 samples. Swing 75 gives 75 percent of it, 72000, to the
    // first and 24000 to the second, so the pair as a whole keeps its length.
    SetPlain(IGenerator::kSwing, 75.0f);
    RunSeconds(3.6);
    ExpectTriggersNear(clock.mTriggers, {0, 72000, 96000, 168000});
}

TEST_F(ClockFixture, KeyboardTrackingScalesTheRate)
{
    SetPlain(IGenerator::kMode, 1.0f);
    SetPlain(IGenerator::kRateUnSynced, 1.0f);
    clock.SetParameter(IGenerator::kKbTracking, 1.0f);
    SetPlain(IGenerator::kKbTrackingAmount, 100.0f);
    // Tracking is measured from 261.6256 Hz. This is one octave above, so at 100 percent the rate
    // doubles and a cycle takes 24000 samples.
    SetPlain(IGenerator::kKbTrackingFreq, 523.2512f);
    RunSeconds(1.1);
    ExpectTriggersNear(clock.mTriggers, {0, 24000, 48000});

    // The free factor is the plain ratio, 400 / 261.6256 = 1.5289. With the last argument true the
    // shift goes to a whole octave: log2 of 1.5289 is 0.61, which becomes 1, so the factor is 2.
    EXPECT_NEAR(dsp::KeyboardTrackingFactor(100.0f, 400.0f, false), 1.5289f, 1e-3f);
    EXPECT_EQ(dsp::KeyboardTrackingFactor(100.0f, 400.0f, true), 2.0f);
    EXPECT_EQ(dsp::KeyboardTrackingFactor(100.0f, 261.6256f, true), 1.0f);
}

TEST_F(ClockFixture, SyncedKeyboardTrackingMovesInOctaves)
{
    SetPlain(IGenerator::kMode, 1.0f);
    clock.SetParameter(IGenerator::kMidiSync, 1.0f);
    SetPlain(IGenerator::kRateSynced, 3.0f);
    clock.SetParameter(IGenerator::kKbTracking, 1.0f);
    SetPlain(IGenerator::kKbTrackingAmount, 100.0f);
    // 400 Hz gives factor 2 in the synced form, halving the bar from 96000 to 48000 samples. The
    // plain ratio would give about 62790 samples, off the beat.
    SetPlain(IGenerator::kKbTrackingFreq, 400.0f);
    RunSeconds(2.1);
    ExpectTriggersNear(clock.mTriggers, {0, 48000, 96000});
}

TEST_F(ClockFixture, ControlRateComputesOneStepPerBlock)
{
    SetPlain(IGenerator::kMode, 1.0f);
    SetPlain(IGenerator::kRateUnSynced, 1.0f);
    clock.SetParameter(IGenerator::kControlRate, 1.0f);
    RunSeconds(0.01); // 10 blocks
    // One step stands for the whole block, so the phase moves by 48 / 48000 = 0.001 each time.
    EXPECT_EQ(clock.mLastStepCount, 1u);
    ASSERT_EQ(clock.mPhases.size(), 10u);
    for (std::size_t i = 0; i < clock.mPhases.size(); ++i)
        EXPECT_NEAR(clock.mPhases[i], static_cast<float>(i) * kBlock / kRate, 1e-6f);
}

TEST_F(ClockFixture, TransportLockedClockFollowsTheSongPosition)
{
    SetPlain(IGenerator::kMode, 2.0f);
    clock.SetParameter(IGenerator::kMidiSync, 1.0f);
    SetPlain(IGenerator::kRateSynced, 3.0f); // one bar: 0.25 cycles per quarter note
    runner.Context().mPlaying = true;
    // The position is in quarter notes: 6 * 0.25 = 1.5 cycles, so cycle 1 at phase 0.5.
    runner.Context().mSongPosition = 6.0f;
    runner.Run(clock);
    EXPECT_NEAR(clock.mPhases[0], 0.5f, 1e-6f);
    EXPECT_EQ(clock.mCycles[0], 1.0f);
    EXPECT_TRUE(clock.mTriggers.empty()); // counting from song position 0: no boundary crossed

    // Jumping back into the previous bar: the cycle numbering follows the new position.
    runner.Context().mSongPosition = 1.0f;
    // Emptied so that index 0 is the first step after the jump; 1 * 0.25 puts it in cycle 0.
    clock.mPhases.clear();
    clock.mCycles.clear();
    runner.Run(clock);
    EXPECT_EQ(clock.mCycles[0], 0.0f);

    // With hard follow the phase is recomputed from the position at every step.
    clock.SetParameter(IGenerator::kSppHardFollow, 1.0f);
    runner.Context().mSongPosition = 3.0f;
    clock.mPhases.clear();
    runner.Run(clock);
    EXPECT_NEAR(clock.mPhases[0], 0.75f, 1e-5f);
    // A quarter note lasts 24000 samples at 120 beats per minute, so 47 steps later the phase has
    // grown by 0.25 * 47 / 24000.
    EXPECT_NEAR(clock.mPhases[kBlock - 1], 0.75f + 0.25f * 47.0f / 24000.0f, 1e-5f);
}

TEST_F(ClockFixture, LoopJumpInFreeRunningModeKeepsSyncedCyclesContinuous)
{
    SetPlain(IGenerator::kMode, 1.0f);
    clock.SetParameter(IGenerator::kMidiSync, 1.0f);
    SetPlain(IGenerator::kRateSynced, 3.0f);
    runner.Context().mPlaying = true;
    runner.Context().mSongPosition = 8.0f;
    RunSeconds(1.0);
    // Index of the first step after the jump; the loop below compares the increments on both sides
    // of it.
    const std::size_t jumpAt = clock.mPhases.size();
    runner.Context().mSongPosition -= 4.0f; // host loops back one bar
    RunSeconds(1.5);
    const double increment = 0.25 * 2.0 / kRate; // cycles per sample at 2 beats per second
    for (std::size_t i = jumpAt - 2; i < jumpAt + 2; ++i)
        EXPECT_NEAR(clock.mPhases[i + 1] - clock.mPhases[i], increment, 1e-6) << i;
    EXPECT_EQ(clock.mCycles[jumpAt], clock.mCycles[jumpAt - 1]);
    // The second start comes one full bar after the first, so the jump at step 48000 neither
    // restarts nor shortens the cycle.
    ExpectTriggersNear(clock.mTriggers, {0, 96000});
}

TEST_F(ClockFixture, TransportStartRestartsTransportLockedClock)
{
    SetPlain(IGenerator::kMode, 2.0f);
    SetPlain(IGenerator::kRateUnSynced, 1.0f);
    RunSeconds(0.3);
    ASSERT_EQ(clock.mTriggers.size(), 1u);
    // The two runs last 0.6 s together, less than the 1 s cycle, so a second trigger can come only
    // from the transport starting.
    const long start = clock.mStepIndex;
    runner.Context().mPlaying = true;
    RunSeconds(0.3);
    ASSERT_EQ(clock.mTriggers.size(), 2u);
    EXPECT_EQ(clock.mTriggers[1], start);
    EXPECT_NEAR(clock.mPhases[start], 0.0f, 1e-6f);
}

TEST(GeneratorMathTest, SwingHelpers)
{
    // Even cycles get 2 * 0.75 = 1.5 and odd ones 2 * 0.25 = 0.5. Cycle -1 takes the even value.
    EXPECT_FLOAT_EQ(dsp::SwingDivisor(0.0f, 0.75f), 1.5f);
    EXPECT_FLOAT_EQ(dsp::SwingDivisor(1.0f, 0.75f), 0.5f);
    EXPECT_FLOAT_EQ(dsp::SwingDivisor(-1.0f, 0.75f), 1.5f);
    // The first cycle of a pair takes the share 0.75 of it.
    EXPECT_DOUBLE_EQ(dsp::SwingWarp(0.75, 0.75f), 0.5);
    // Positions count unswung cycles, so a pair spans 2 and its first cycle ends at 1.5. A share
    // of 0.5 changes nothing: 1.25 stays 1.25.
    EXPECT_DOUBLE_EQ(dsp::SwingWarp(1.5, 0.75f), 1.0);
    EXPECT_DOUBLE_EQ(dsp::SwingWarp(2.0, 0.75f), 2.0);
    EXPECT_DOUBLE_EQ(dsp::SwingWarp(1.25, 0.5f), 1.25);
}

// Runs of free-running steps against the step itself: phases with bits below the sum's rounding, a phase that
// rounds up to 2 with its 1 added, increments small, near 1, past 1, negative, tiny and not a number.
TEST(GeneratorMathTest, FreeRunningStepsAreTheStepItselfBitForBit)
{
    const double below1 = std::nextafter(1.0, 0.0);
    // 1.0 - 1e-17 rounds to exactly 1.0 in a double, so a start on the upper bound is covered too.
    for (const double start : {0.0, 1e-20, 0.3, 0.75, below1, 1.0 - 1e-17})
        for (const double increment :
             {1e-5, 0.013717, 0.4999, below1, 1.0, 1.7, -0.013717, 1e-300, std::numeric_limits<double>::quiet_NaN()})
        {
            // expected follows the plain formula, while phase and shifted are the pair the fast
            // step carries along; shifted must equal phase + 1 after each step.
            double expected = start;
            double phase = start;
            double shifted = start + 1.0;
            for (int step = 0; step < 500; ++step)
            {
                // Adding 1 keeps the sum positive for a small negative increment: 0 + 1 - 0.013717
                // gives phase 0.986283.
                expected = dsp::Frac(expected + 1.0 + increment);
                dsp::FreeRunningStep(phase, shifted, increment);
                const double plusOne = phase + 1.0;
                // A NaN phase stays NaN from then on, so one check is enough.
                if (std::isnan(expected))
                {
                    EXPECT_TRUE(std::isnan(phase));
                    break;
                }
                // Bits are compared because == treats 0.0 and -0.0 as equal.
                ASSERT_EQ(std::bit_cast<uint64_t>(phase), std::bit_cast<uint64_t>(expected))
                    << start << " + " << increment << ", step " << step;
                ASSERT_EQ(std::bit_cast<uint64_t>(shifted), std::bit_cast<uint64_t>(plusOne))
                    << start << " + " << increment << ", step " << step;
            }
        }
}

TEST(GeneratorMathTest, FracOfAStepIsFracBitForBit)
{
    const double below1 = std::nextafter(1.0, 0.0);
    const double below2 = std::nextafter(2.0, 0.0);
    const double inf = std::numeric_limits<double>::infinity();
    // Covers both zeros, the smallest subnormal, both sides of 1 and 2, negative values, and sizes
    // above 2^53, where a double has no fraction left.
    const double values[] = {0.0,
                             -0.0,
                             1e-300,
                             4.9e-324,
                             0.25,
                             below1,
                             1.0,
                             std::nextafter(1.0, 2.0),
                             1.5,
                             below2,
                             2.0,
                             2.75,
                             3.0,
                             -1e-17,
                             -0.5,
                             -below1,
                             -1.0,
                             -1.5,
                             -2.5,
                             1e15 + 0.5,
                             9.1e15,
                             1e300,
                             inf,
                             -inf,
                             std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN()};
    for (const double x : values)
    {
        const double expected = dsp::Frac(x);
        const double got = dsp::FracOfStep(x);
        // Copying out the bits makes -0.0 in place of 0.0 a failure. A NaN has many bit patterns,
        // so it is matched only as being NaN.
        uint64_t a = 0;
        uint64_t b = 0;
        std::memcpy(&a, &expected, sizeof a);
        std::memcpy(&b, &got, sizeof b);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got)) << x;
        else
            EXPECT_EQ(a, b) << x;
    }
}
} // namespace
