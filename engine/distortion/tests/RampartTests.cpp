/*
 * Checks the Rampart drive at three levels: its static curves, called directly; the RampartDisto
 * and RampartDistoWithCurve modules, run block by block; and RampartAsMultiDist, which turns a
 * type and a drive amount into settings of an inner drive. Most module tests set parameters, call
 * Init, run blocks through a Rig and then read output samples, meters or stage state. Parameters
 * changed after Init may take effect through a fade, so those tests run enough blocks for it to
 * end before they judge the settled result. Tests that look for jumps keep the whole output, fades
 * included.
 */
#include "engine/distortion/RampartAsMultiDist.h"
#include "engine/distortion/RampartDisto.h"
#include "engine/distortion/RampartDistoWithCurve.h"
#include "engine/distortion/tests/DriveModelTestKit.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using dsp::RampartAsMultiDist;
using dsp::RampartDisto;
using dsp::RampartDistoWithCurve;
using drivetest::Rig;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 64;

// Doesn't refill the inputs between blocks, so it suits constant signals; a sine would restart at
// each block edge.
void RunBlocks(dsp::Module& m, Rig& rig, int blocks)
{
    for (int b = 0; b < blocks; ++b)
        dsp::RunModule(m, rig.Context());
}

// Truncates and adds one, so the blocks cover at least the time asked for: 0.03 s is 22.5 blocks
// and gives 23, while 0.3 s is exactly 225 and gives 226.
int BlocksFor(double seconds)
{
    return static_cast<int>(seconds * kRate / kBlock) + 1;
}

// The comparison is exact, so at rest the drive must not even round the signal. The channels carry
// different frequencies and levels, which would expose a swap or a left channel copied to the
// right.
TEST(RampartDisto, DefaultsPassTheInputUnchanged)
{
    RampartDisto drive("RampartDisto");
    drive.Init(kRate, kBlock);
    Rig rig(4, 4, kBlock);
    const std::vector<float> left = drivetest::Sine(220.0, kRate, 32 * kBlock, 0.8);
    const std::vector<float> right = drivetest::Sine(330.0, kRate, 32 * kBlock, 0.5);
    std::vector<float> rightOut;
    EXPECT_EQ(drivetest::Render(drive, rig, left, &rightOut, &right), left);
    EXPECT_EQ(rightOut, right);
    EXPECT_EQ(drive.GetParameter(RampartDisto::kHarmDistTHDLevel), 0.0f);
    EXPECT_EQ(drive.GetParameter(RampartDisto::kOverdriveTHDLevel), 0.0f);
}

TEST(RampartDisto, HarmonicShaperLimitsAndKnees)
{
    RampartDisto drive("RampartDisto");
    // One row for each type: the limit for large positive input, then for large negative input.
    // The curves are not symmetric, most clearly type 0.
    const float limits[3][2] = {{0.3415f, -0.2313f}, {0.2642f, -0.2649f}, {0.1018f, -0.0949f}};
    for (int type = 0; type < 3; ++type)
    {
        const RampartDisto::CurveSet& s = drive.GetCurveSet(type);
        // An input of 1e4 is far beyond the knees and stands in for infinity.
        EXPECT_NEAR(RampartDisto::Shape(s, 1e4f), limits[type][0], 5e-4f) << type;
        EXPECT_NEAR(RampartDisto::Shape(s, -1e4f), limits[type][1], 5e-4f) << type;
        EXPECT_NEAR(RampartDisto::Shape(s, 0.0f), 0.0f, 1e-7f);
        // The knees join in value; their end slopes use 1 - T^2 for the saturator's slope, so the
        // outer joins are smooth only to within a few per cent.
        for (float j : {s.x0, s.x1, s.y0, s.y1})
        {
            // nextafter gives the closest floats on either side of the join, so a step in value
            // can't hide behind the curve's own slope.
            const float below = RampartDisto::Shape(s, std::nextafter(j, -1.0f));
            const float above = RampartDisto::Shape(s, std::nextafter(j, 1.0f));
            EXPECT_NEAR(above, below, 1e-7f) << "type " << type << " at " << j;
            const float e = 1e-4f;
            // One-sided differences over 1e-4 estimate the slope just before and just after the
            // join.
            const float left = (RampartDisto::Shape(s, j) - RampartDisto::Shape(s, j - e)) / e;
            const float right = (RampartDisto::Shape(s, j + e) - RampartDisto::Shape(s, j)) / e;
            EXPECT_NEAR(left, right, 0.05f) << "type " << type << " at " << j;
        }
    }
}

TEST(RampartDisto, CompensationCurves)
{
    // The harmonic function answers in dB and the overdrive one in a linear factor, which is why
    // the latter goes through log10 below. At a gain of -25 dB the harmonic compensation is +25
    // dB, so the two cancel.
    EXPECT_NEAR(RampartDisto::HarmonicCompensationDb(0, -25.0f), 25.0f, 0.05f);
    EXPECT_NEAR(RampartDisto::HarmonicCompensationDb(2, -25.0f), 25.0f, 0.05f);
    EXPECT_NEAR(20.0f * std::log10(RampartDisto::OverdriveCompensation(-25.0f)), -1.0f, 0.02f);
    EXPECT_NEAR(20.0f * std::log10(RampartDisto::OverdriveCompensation(25.0f)), -23.3f, 0.05f);
    // The shaper's input is held to 1404 either way. The second check shows that the limit applies
    // to the product of signal and gain: -1 times 1e9 gives the same as -1404 times 1.
    EXPECT_EQ(RampartDisto::Overdrive(1e5f, 1.0f), RampartDisto::Overdrive(1404.0f, 1.0f));
    EXPECT_EQ(RampartDisto::Overdrive(-1.0f, 1e9f), RampartDisto::Overdrive(-1404.0f, 1.0f));
}

TEST(RampartDisto, OverdriveSmallSignalGainCarriesTheMakeup)
{
    RampartDisto drive("RampartDisto");
    drive.SetParameterPlain(RampartDisto::kOverdriveGain, 0.0f);
    drive.Init(kRate, kBlock);
    Rig rig(4, 4, kBlock);
    rig.RemoveInput(1);
    // A constant input leaves one settled value to read, and at 0.001 the shaper still works on
    // the nearly straight part of its curve. The expected output is about 0.0184.
    rig.Fill(rig.In(0), 0.001f);
    RunBlocks(drive, rig, BlocksFor(0.3));
    // Slope of the shaper at 0 (k+ + 1), the filter's DC gain and +25 dB.
    const float expected = 0.001f * (1.0f + 0.04698941f) * 0.9874f * 17.782795f;
    EXPECT_NEAR(rig.Out(0)[kBlock - 1], expected, 2e-5f);

    // Switched on while running, the compensation must be fully in force within two blocks, and it
    // scales the same small-signal gain.
    drive.SetParameterPlain(RampartDisto::kAutoComp, 1.0f);
    RunBlocks(drive, rig, 2);
    EXPECT_NEAR(rig.Out(0)[kBlock - 1], expected * RampartDisto::OverdriveCompensation(0.0f), 2e-5f);
}

// The same overall gain of 1.00053 must come out at each of the three drive settings, so the
// compensation has to undo the drive for small signals. A new module for each gain keeps fades out
// of the result.
TEST(RampartDisto, AlternativeCompensationKeepsTheSmallSignalGainAtCalibration)
{
    for (float gain : {-10.0f, 0.0f, 5.0f})
    {
        RampartDisto drive("RampartDisto");
        drive.SetParameterPlain(RampartDisto::kHarmDistGain, gain);
        drive.SetParameterPlain(RampartDisto::kConfAutoCompAlt, 1.0f);
        drive.Init(kRate, kBlock);
        Rig rig(4, 4, kBlock);
        rig.RemoveInput(1);
        rig.Fill(rig.In(0), 0.001f);
        RunBlocks(drive, rig, BlocksFor(0.3));
        EXPECT_NEAR(rig.Out(0)[kBlock - 1] / 0.001f, 1.00053f, 2e-4f) << gain;
    }
}

TEST(RampartDisto, HarmonicStageFadesInAndOut)
{
    RampartDisto drive("RampartDisto");
    drive.Init(kRate, kBlock);
    Rig rig(4, 4, kBlock);
    rig.RemoveInput(1);
    // Gives 601 blocks, more than the 452 the two play calls use; the copy in play has no bounds
    // check. The sine's steepest step is about 0.5 * 2 * pi * 110 / 48000 = 0.0072.
    const std::vector<float> input = drivetest::Sine(110.0, kRate, 64 * BlocksFor(0.8), 0.5);
    // Raised after Init, so the stage has to fade in from bypass.
    drive.SetParameterPlain(RampartDisto::kHarmDistGain, 0.0f);
    size_t position = 0;
    std::vector<float> output;
    // Position and output carry over between calls, so the sine runs on without a break and a step
    // in the output can only come from the drive.
    auto play = [&](double seconds) {
        for (int b = 0; b < BlocksFor(seconds); ++b, position += kBlock)
        {
            std::copy(input.begin() + position, input.begin() + position + kBlock, rig.In(0));
            dsp::RunModule(drive, rig.Context());
            output.insert(output.end(), rig.Out(0), rig.Out(0) + kBlock);
        }
    };
    play(0.3);
    EXPECT_FALSE(drive.IsHarmonicStageOff());
    // The largest difference between output and input in the last block shows that the stage
    // really shapes the signal.
    double shaped = 0.0;
    for (uint32_t i = 0; i < kBlock; ++i)
        shaped = std::max(shaped, static_cast<double>(std::fabs(rig.Out(0)[i] - rig.In(0)[i])));
    EXPECT_GT(shaped, 0.05);
    // -25 dB is the gain at which the harmonic stage counts as off. It reports that only once its
    // fade out has ended.
    drive.SetParameterPlain(RampartDisto::kHarmDistGain, -25.0f);
    play(0.3);
    EXPECT_TRUE(drive.IsHarmonicStageOff());
    // The crossfades leave no jump larger than the sine's own steepest step allows.
    EXPECT_LT(testkit::MaxStep(output), 0.05);
    // Bypassed again: the input comes out unchanged.
    for (uint32_t i = 0; i < kBlock; ++i)
        EXPECT_EQ(rig.Out(0)[i], rig.In(0)[i]);
}

// The stage is bypassed, yet a type change still pulls the constant 0.5 nearly down to zero and
// brings it back to exactly 0.5 within 23 blocks. The current type and the meter ceiling have
// changed by then.
TEST(RampartDisto, TypeChangeDipsTheOutputEvenWhenBypassed)
{
    RampartDisto drive("RampartDisto");
    drive.Init(kRate, kBlock);
    Rig rig(4, 4, kBlock);
    rig.RemoveInput(1);
    rig.Fill(rig.In(0), 0.5f);
    RunBlocks(drive, rig, 2);
    drive.SetParameterPlain(RampartDisto::kHarmDistType, 1.0f);
    float lowest = 1.0f;
    for (int b = 0; b < BlocksFor(0.03); ++b)
    {
        dsp::RunModule(drive, rig.Context());
        for (uint32_t i = 0; i < kBlock; ++i)
            lowest = std::min(lowest, rig.Out(0)[i]);
    }
    EXPECT_LT(lowest, 0.02f);
    EXPECT_EQ(rig.Out(0)[kBlock - 1], 0.5f);
    EXPECT_EQ(drive.GetCurrentType(), 1);
    EXPECT_FLOAT_EQ(drive.GetMeterCeiling(), -6.0f);
}

// Both meters rise with the drive of their stage and read 0 with the stage off.
TEST(RampartDisto, MetersRiseWithDrive)
{
    struct Stage
    {
        uint32_t gainIndex;
        uint32_t meterIndex;
        float amplitude;
    };
    for (const Stage& stage : {Stage {RampartDisto::kHarmDistGain, RampartDisto::kHarmDistTHDLevel, 0.3f},
                               Stage {RampartDisto::kOverdriveGain, RampartDisto::kOverdriveTHDLevel, 0.02f}})
    {
        // Starting from 0 makes the first gain, -20, already have to give a reading above zero.
        // The gains must stay in rising order for the comparison to hold.
        float previous = 0.0f;
        for (float gain : {-20.0f, -15.0f, -10.0f, -5.0f, 0.0f})
        {
            RampartDisto drive("RampartDisto");
            drive.SetParameterPlain(stage.gainIndex, gain);
            drive.Init(kRate, kBlock);
            Rig rig(4, 4, kBlock);
            rig.RemoveInput(1);
            const std::vector<float> input = drivetest::Sine(200.0, kRate, 64 * BlocksFor(0.5), stage.amplitude);
            drivetest::Render(drive, rig, input);
            const float meter = drive.GetParameter(stage.meterIndex);
            EXPECT_GT(meter, previous) << stage.meterIndex << " at " << gain;
            EXPECT_LE(meter, 1.0f);
            previous = meter;
            // The meter of the stage left at its default must stay at zero, so neither stage leaks
            // into the other's reading.
            const uint32_t other = stage.meterIndex == RampartDisto::kHarmDistTHDLevel
                                       ? RampartDisto::kOverdriveTHDLevel
                                       : RampartDisto::kHarmDistTHDLevel;
            EXPECT_EQ(drive.GetParameter(other), 0.0f);
        }
    }
}

// The response of the emphasis filters at a frequency, from their coefficients.
std::complex<double> Response(const dsp::RampartDistoShelf& f, double hz)
{
    // This is the unit delay, z to the power -1, so the powers below match the delays of the
    // coefficients. At 0 Hz it is 1 and the response becomes (b0 + b1 + b2) / (1 + a1 + a2).
    const std::complex<double> z = std::polar(1.0, -2.0 * drivetest::kPi * hz / kRate);
    return (f.mB0 + f.mB1 * z + f.mB2 * z * z) / (1.0 + f.mA1 * z + f.mA2 * z * z);
}

// The emphasis runs from about -6 dB at DC to +6 dB at 20 kHz and crosses 0 dB near 310 Hz.
// Multiplying both responses tests that the second filter inverts the first in gain, at the ends
// as well as in between.
TEST(RampartDistoWithCurve, EmphasisPairIsFlat)
{
    dsp::RampartDistoCurveEmph emphasis;
    dsp::RampartDistoCurveDeEmph deEmphasis;
    emphasis.UpdateCoefficients(kRate);
    deEmphasis.UpdateCoefficients(kRate);
    EXPECT_NEAR(20.0 * std::log10(std::abs(Response(emphasis, 0.0))), -5.98, 0.01);
    EXPECT_NEAR(20.0 * std::log10(std::abs(Response(emphasis, 20000.0))), 6.02, 0.05);
    EXPECT_NEAR(20.0 * std::log10(std::abs(Response(emphasis, 310.0))), 0.0, 0.5);
    for (double hz : {0.0, 20.0, 100.0, 310.0, 1000.0, 5000.0, 20000.0})
        EXPECT_NEAR(20.0 * std::log10(std::abs(Response(emphasis, hz) * Response(deEmphasis, hz))), 0.0, 1e-6) << hz;
}

// Needs a tolerance where the plain drive passes its input exactly, because the signal still runs
// through both filters and they cancel only to within rounding.
TEST(RampartDistoWithCurve, FiltersInWithTheDriveAtRestPassTheInput)
{
    RampartDistoWithCurve drive("RampartDistoWithCurve");
    drive.Init(kRate, kBlock);
    Rig rig(4, 4, kBlock);
    const std::vector<float> input = drivetest::Sine(440.0, kRate, 32 * kBlock, 0.7);
    const std::vector<float> output = drivetest::Render(drive, rig, input);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(output[i], input[i], 1e-6f) << i;
}

TEST(RampartDistoWithCurve, SwitchingTheCurveOffFadesWithoutAJump)
{
    RampartDistoWithCurve drive("RampartDistoWithCurve");
    drive.SetParameterPlain(RampartDisto::kHarmDistGain, -5.0f);
    drive.Init(kRate, kBlock);
    Rig rig(4, 4, kBlock);
    rig.RemoveInput(1);
    // Input and output 0 use one buffer from here on, so play has to write the input again before
    // each block.
    rig.ShareInputWithOutput(0);
    // 751 blocks, while the three play calls below use 151 + 113 + 76 = 340.
    const std::vector<float> input = drivetest::Sine(3000.0, kRate, 64 * BlocksFor(1.0), 0.3);
    std::vector<float> output;
    size_t position = 0;
    auto play = [&](int blocks) {
        for (int b = 0; b < blocks; ++b, position += kBlock)
        {
            std::copy(input.begin() + position, input.begin() + position + kBlock, rig.In(0));
            dsp::RunModule(drive, rig.Context());
            output.insert(output.end(), rig.Out(0), rig.Out(0) + kBlock);
        }
    };
    play(BlocksFor(0.2));
    const double before = testkit::MaxStep(output);
    drive.SetParameter(RampartDistoWithCurve::kCurveOn, 0.0f);
    play(BlocksFor(0.15));
    // Samples from here on count as settled, with the curve off. The span between the switch and
    // this point holds the fade.
    const size_t settled = output.size();
    play(BlocksFor(0.1));
    const double after = testkit::MaxStep(output.data() + settled, output.size() - settled);
    // The two settled states have different steepest steps, so the larger one sets the bound. The
    // whole output, with the fade in it, may exceed it by a fifth at most.
    EXPECT_LT(testkit::MaxStep(output), 1.2 * std::max(before, after));
}

TEST(RampartDistoWithCurve, MonoUsesChannelZeroOnly)
{
    RampartDistoWithCurve drive("RampartDistoWithCurve");
    drive.SetParameterPlain(RampartDisto::kHarmDistGain, 0.0f);
    drive.Init(kRate, kBlock);
    Rig rig(4, 4, kBlock);
    rig.RemoveInput(1);
    // A marker value: it must survive, which shows that output 1 isn't written when input 1 is
    // absent. The filter state of channel 1 must stay at zero too.
    rig.Fill(rig.Out(1), 7.0f);
    rig.Fill(rig.In(0), 0.2f);
    RunBlocks(drive, rig, 4);
    EXPECT_EQ(rig.Out(1)[3], 7.0f);
    EXPECT_EQ(drive.Emphasis().mState[1][0], 0.0);
    EXPECT_NE(drive.Emphasis().mState[0][0], 0.0);
}

TEST(RampartAsMultiDist, TypeAndDriveSelectTheStage)
{
    RampartAsMultiDist rampart;
    rampart.Init(kRate, kBlock);
    Rig rig(5, 4, kBlock);
    rampart.SetParameterPlain(RampartAsMultiDist::kType, 3.0f);
    rampart.SetParameter(RampartAsMultiDist::kDrive, 0.5f);
    // The inner drive's settings are read after a block has run, which gives the wrapper the
    // chance to pass on type and drive.
    RunBlocks(rampart, rig, 1);
    EXPECT_FLOAT_EQ(rampart.Drive().GetParameterPlain(RampartDisto::kOverdriveGain), 5.0f);
    // The stage not chosen is parked at -25 dB, so a change of type must also turn off the stage
    // used before.
    EXPECT_FLOAT_EQ(rampart.Drive().GetParameterPlain(RampartDisto::kHarmDistGain), -25.0f);

    rampart.SetParameterPlain(RampartAsMultiDist::kType, 1.0f);
    RunBlocks(rampart, rig, 1);
    // A drive of 0.5 gives -10 dB here and a drive of 1 gives 5 dB further down, which fits a
    // straight line from -25 to 5.
    EXPECT_FLOAT_EQ(rampart.Drive().GetParameterPlain(RampartDisto::kHarmDistGain), -10.0f);
    EXPECT_FLOAT_EQ(rampart.Drive().GetParameterPlain(RampartDisto::kHarmDistType), 1.0f);
    EXPECT_FLOAT_EQ(rampart.Drive().GetParameterPlain(RampartDisto::kOverdriveGain), -25.0f);

    // An active modulation of 0.7 on top of 0.5 drives the stage as "Drive" 1.
    rig.SetModulation(4, 0.7f);
    // 0.5 + 0.7 is 1.2, which is held to 1 and so gives 5 dB.
    RunBlocks(rampart, rig, 1);
    EXPECT_FLOAT_EQ(rampart.Drive().GetParameterPlain(RampartDisto::kHarmDistGain), 5.0f);
}

// "Type" changed while the model was not running, then a reset (as the drive selector does when it
// switches to it): the curve type follows at once.
TEST(RampartAsMultiDist, TypeChangedBeforeAResetTakesEffect)
{
    // Renders the same input through a module that had type 2 from the start and through one
    // switched to it after use, then compares the two.
    const std::vector<float> input = drivetest::Sine(150.0, kRate, 64 * BlocksFor(0.6), 0.4);
    RampartAsMultiDist fresh;
    fresh.SetParameterPlain(RampartAsMultiDist::kType, 2.0f);
    fresh.SetParameter(RampartAsMultiDist::kDrive, 0.5f);
    fresh.Init(kRate, kBlock);
    Rig freshRig(5, 4, kBlock);
    const std::vector<float> expected = drivetest::Render(fresh, freshRig, input);

    RampartAsMultiDist used;
    used.SetParameter(RampartAsMultiDist::kDrive, 0.5f);
    used.Init(kRate, kBlock);
    Rig rig(5, 4, kBlock);
    // Runs with the default type first, so the module holds state from another setting when the
    // type changes.
    RunBlocks(used, rig, 8);
    used.SetParameterPlain(RampartAsMultiDist::kType, 2.0f);
    used.Reset(false);
    const std::vector<float> actual = drivetest::Render(used, rig, input);
    EXPECT_EQ(used.Drive().GetCurrentType(), 2);
    EXPECT_FLOAT_EQ(used.Drive().GetMeterCeiling(), -10.0f);
    double worst = 0.0;
    // Compares only the second half, from sample 14432 or about 0.3 s, so differences while the
    // two modules settle don't count.
    for (size_t i = actual.size() / 2; i < actual.size(); ++i)
        worst = std::max(worst, static_cast<double>(std::fabs(actual[i] - expected[i])));
    EXPECT_LT(worst, 1e-5);
}
} // namespace
