/*
 * Checks MultiDist from the outside: parameters are set, 64-sample blocks are run through a Rig,
 * and the output buffers are compared with numbers worked out by hand or with a second instance.
 * Configure turns a DriveSetup into parameter values before Init; SteadyOutput and
 * drivetest::Render then run the blocks. Gain ramps, the last sample and the kept integral carry
 * over from block to block, so a settled value can be read only after enough blocks, and the order
 * of parameter changes and runs is part of what each test fixes.
 */
#include "engine/distortion/MultiDist.h"
#include "engine/distortion/MultiDistCurve.h"
#include "engine/distortion/tests/DriveModelTestKit.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
using dsp::MultiDist;
using drivetest::Rig;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 64;
// Maps a position to a curve number and is not sorted: position 0 gives curve 1 and position 15
// gives curve 9. A mix-up between position and curve number therefore shows up.
constexpr std::array<int, 16> kSelectorCurves = {1, 2, 0, 3, 4, 5, 6, 8, 10, 11, 12, 15, 14, 13, 7, 9};
// Position and curve number are equal in this list, which lets Configure pass a curve number as
// the plain kDistType value.
constexpr std::array<int, 13> kEffectCurves = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// The tests fill this by position, so the field order matters: {2, 24.0f, false, true, true} means
// curve 2 at 24 dB, no compensation, anti-aliasing and upsampling both on.
struct DriveSetup
{
    int curve = 2;
    float drive = 0.0f;
    bool autoComp = false;
    bool antiAliasing = false;
    bool upsampling = false;
};

// Leaves the module in mono, so a stereo test must set kStereo again after this call. SetParameter
// takes the 0..1 value, SetParameterPlain the value in the parameter's own units.
void Configure(MultiDist& m, const DriveSetup& s)
{
    m.SetCurveList(kEffectCurves);
    m.SetParameter(MultiDist::kStereo, 0.0f);
    m.SetParameterPlain(MultiDist::kDistType, static_cast<float>(s.curve));
    m.SetParameterPlain(MultiDist::kDrive, s.drive);
    m.SetParameter(MultiDist::kAutoComp, s.autoComp ? 1.0f : 0.0f);
    m.SetParameter(MultiDist::kConfAntiAl, s.antiAliasing ? 1.0f : 0.0f);
    m.SetParameter(MultiDist::kConfUpsamp, s.upsampling ? 1.0f : 0.0f);
}

// The settled output for a constant input.
float SteadyOutput(MultiDist& m, Rig& rig, float input, int blocks = 8)
{
    rig.Fill(rig.In(0), input);
    for (int b = 0; b < blocks; ++b)
        dsp::RunModule(m, rig.Context());
    // The last sample of the last block is the one furthest from any ramp; the default 8 blocks
    // give 512 samples to settle.
    return rig.Out(0)[kBlock - 1];
}

TEST(MultiDist, StaticCurveThroughTheModule)
{
    MultiDist m("MultiDist");
    Configure(m, {});
    m.Init(kRate, kBlock);
    Rig rig(5, 4, kBlock);
    // At 0 dB drive curve 2 doubles these inputs and limits at 1: 0.3 gives 0.6, while 0.6 would
    // give 1.2 and comes out as 1.0.
    const float cases[][2] = {{0.2f, 0.4f}, {0.3f, 0.6f}, {0.6f, 1.0f}, {-0.7f, -1.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SteadyOutput(m, rig, c[0]), c[1]) << c[0];
}

TEST(MultiDist, CurveListSelectsCurvesByPosition)
{
    MultiDist m("MultiDist");
    m.SetCurveList(kSelectorCurves);
    EXPECT_EQ(m.Parameter(MultiDist::kDistType).mKind, dsp::ModuleParameter::kKindStepped);
    EXPECT_EQ(m.GetParameterPlain(MultiDist::kDistType), 0.0f);
    // The reverse lookup, from curve number to position: curve 9 is the last of the 16 entries.
    EXPECT_EQ(m.GetCurvePosition(9), 15);
    EXPECT_EQ(m.GetCurvePosition(1), 0);

    m.Init(kRate, kBlock);
    Rig rig(5, 4, kBlock);
    m.SetParameterPlain(MultiDist::kDistType, 15.0f);
    // The curve is read back after a block has been run with the new position, not straight after
    // the parameter is set.
    dsp::RunModule(m, rig.Context());
    EXPECT_EQ(m.GetCurrentCurve(), 9);

    MultiDist effect("MultiDist");
    effect.SetCurveList(kEffectCurves);
    effect.Init(kRate, kBlock);
    // Normalized 1.0 must reach the end of the list in use: 13 entries give position 12, not 15.
    effect.SetParameter(MultiDist::kDistType, 1.0f);
    dsp::RunModule(effect, rig.Context());
    EXPECT_EQ(effect.GetCurrentCurve(), 12);
    // A plain value past the list keeps to its last entry.
    effect.SetParameterPlain(MultiDist::kDistType, 15.0f);
    dsp::RunModule(effect, rig.Context());
    EXPECT_EQ(effect.GetCurrentCurve(), 12);
}

TEST(MultiDist, CompensationTableAndItsEnds)
{
    // Tabulated points, interpolated points between them, and drives outside -60..60 dB.
    EXPECT_FLOAT_EQ(MultiDist::CompensationDb(0, -60.0f), 48.137f);
    EXPECT_FLOAT_EQ(MultiDist::CompensationDb(8, 0.0f), -0.702f);
    EXPECT_FLOAT_EQ(MultiDist::CompensationDb(15, 60.0f), -13.650f);
    // The table points lie 15 dB apart, so -7.5 is halfway between -15 dB (8.979) and 0 dB
    // (-5.631), which gives 1.674.
    EXPECT_NEAR(MultiDist::CompensationDb(2, -7.5f), (8.979f - 5.631f) / 2.0f, 1e-4f);
    // 3 dB is one fifth of the way from 0 to 15 dB: -9.060 - 3.549 / 5 = -9.770.
    EXPECT_NEAR(MultiDist::CompensationDb(4, 3.0f), -9.060f + (-12.609f + 9.060f) / 5.0f, 1e-4f);
    EXPECT_FLOAT_EQ(MultiDist::CompensationDb(3, -120.0f), 46.559f);
    EXPECT_FLOAT_EQ(MultiDist::CompensationDb(3, 120.0f), -15.895f);
    // NaN fails every ordered comparison, so range checks alone may let it through to the table
    // index; only a finite result is required here.
    EXPECT_TRUE(std::isfinite(MultiDist::CompensationDb(3, NAN)));
}

TEST(MultiDist, AutoCompSetsTheSmallSignalGain)
{
    MultiDist m("MultiDist");
    Configure(m, {2, 0.0f, true});
    m.Init(kRate, kBlock);
    Rig rig(5, 4, kBlock);
    // The curve doubles 0.01 to 0.02, and the table's -5.631 dB at 0 dB drive scales that by about
    // 0.523, giving 0.01046. Only one block is run, so the gain has to be in place by the end of
    // the first block.
    const float expected = 0.02f * std::pow(10.0f, -5.631f / 20.0f);
    EXPECT_NEAR(SteadyOutput(m, rig, 0.01f, 1), expected, 1e-6f);

    // Gain staging far outside the table still gives the table's end value.
    m.SetParameterPlain(MultiDist::kConfGainStagingIn, 60.0f);
    m.SetParameterPlain(MultiDist::kDrive, 60.0f);
    // Staging and drive add up to 120 dB, which pushes 0.5 far into the curve's limit of 1. What
    // remains is the compensation itself, -15.843 dB or about 0.161.
    const float loud = SteadyOutput(m, rig, 0.5f, 200);
    EXPECT_NEAR(loud, std::pow(10.0f, -15.843f / 20.0f), 1e-4f);
}

TEST(MultiDist, DriveJumpRampsOverABlockThenSettles)
{
    MultiDist m("MultiDist");
    Configure(m, {2, 0.0f});
    m.Init(kRate, kBlock);
    Rig rig(5, 4, kBlock);
    // The input is tiny so that 60 dB still stays on the straight part of the curve: 1e-4 * 1000 *
    // 2 = 0.2. The output then shows the gain ramp without any limiting.
    SteadyOutput(m, rig, 1e-4f, 2);
    m.SetParameterPlain(MultiDist::kDrive, 60.0f);
    dsp::RunModule(m, rig.Context());
    for (uint32_t i = 1; i < kBlock; ++i)
        EXPECT_GT(rig.Out(0)[i], rig.Out(0)[i - 1]);
    // After one block the ramp must still be below half of the final 0.2; a gain that jumped at
    // once would fail here.
    EXPECT_LT(rig.Out(0)[kBlock - 1], 0.2f * 0.5f);
    EXPECT_NEAR(SteadyOutput(m, rig, 1e-4f, 40), 0.2f, 2e-5f);
}

TEST(MultiDist, MonoLeavesTheSecondChannelUntouched)
{
    MultiDist m("MultiDist");
    Configure(m, {});
    m.Init(kRate, kBlock);
    Rig rig(5, 4, kBlock);
    // The 7.0 is a marker: a write to output 1 or 3, even of silence, would replace it. Input 1
    // carries a signal so that processing it by mistake would show as well.
    rig.Fill(rig.Out(1), 7.0f);
    rig.Fill(rig.Out(3), 7.0f);
    rig.Fill(rig.In(1), 0.3f);
    SteadyOutput(m, rig, 0.2f);
    EXPECT_EQ(rig.Out(1)[0], 7.0f);
    EXPECT_EQ(rig.Out(3)[kBlock - 1], 7.0f);
}

TEST(MultiDist, FeedbackSendsAreTheOutputsBeforeTheOutputGain)
{
    MultiDist m("MultiDist");
    Configure(m, {});
    m.SetParameter(MultiDist::kStereo, 1.0f);
    m.SetParameter(MultiDist::kConfFeedbackOn, 1.0f);
    m.SetParameterPlain(MultiDist::kOutputGain, -6.0f);
    m.Init(kRate, kBlock);
    Rig rig(5, 4, kBlock);
    rig.Fill(rig.In(1), -0.1f);
    SteadyOutput(m, rig, 0.2f);
    const float gain = std::pow(10.0f, -6.0f / 20.0f);
    // The sends hold the doubled inputs, 0.4 and -0.2. The main outputs below carry the same
    // values times 10^(-6/20), about 0.501.
    EXPECT_FLOAT_EQ(rig.Out(2)[10], 0.4f);
    EXPECT_FLOAT_EQ(rig.Out(3)[10], -0.2f);
    EXPECT_NEAR(rig.Out(0)[10], 0.4f * gain, 1e-6f);
    EXPECT_NEAR(rig.Out(1)[10], -0.2f * gain, 1e-6f);
}

// Feedback and the right channel switched on through their parameters while the owner provides no
// buffers for them: silence in, nothing written out.
TEST(MultiDist, AbsentBuffersAreSilence)
{
    const std::vector<float> input = drivetest::Sine(220.0, kRate, 2048, 0.5);
    MultiDist reference("MultiDist");
    Configure(reference, {3, 12.0f, true, true});
    reference.Init(kRate, kBlock);
    Rig referenceRig(5, 4, kBlock);
    // The mono run with feedback off is the yardstick for the run below, whose extra switches are
    // on but have no buffers behind them.
    const std::vector<float> expected = drivetest::Render(reference, referenceRig, input);

    MultiDist m("MultiDist");
    Configure(m, {3, 12.0f, true, true});
    m.SetParameter(MultiDist::kStereo, 1.0f);
    m.SetParameter(MultiDist::kConfFeedbackOn, 1.0f);
    m.Init(kRate, kBlock);
    Rig rig(5, 4, kBlock);
    for (uint32_t i : {1u, 3u, 4u})
        rig.RemoveInput(i);
    for (uint32_t i : {1u, 2u, 3u})
        rig.RemoveOutput(i);
    // The vectors are compared exactly, so a missing buffer may not add even a rounding
    // difference.
    EXPECT_EQ(drivetest::Render(m, rig, input), expected);
}

// Returns the power off the harmonics divided by the power on them, so runs whose output levels
// differ can still be compared.
double AliasPower(const DriveSetup& setup)
{
    MultiDist m("MultiDist");
    Configure(m, setup);
    m.Init(kRate, kBlock);
    Rig rig(5, 4, kBlock);
    constexpr size_t kFft = 8192;
    // 853 and 8192 share no factor, so harmonics folded back at the sample rate land on bins other
    // than those of the true harmonics and can be counted apart.
    constexpr size_t kBin = 853; // about 5 kHz, on a bin
    const std::vector<float> input = drivetest::Sine(kBin * kRate / kFft, kRate, 2 * kFft, 0.5);
    const std::vector<float> output = drivetest::Render(m, rig, input);
    // The first 8192 samples are skipped to let the start settle; the second half holds exactly
    // 853 cycles, so the sine does not leak into neighbouring bins.
    const std::vector<double> spectrum = testkit::MagnitudeSpectrum(output.data() + kFft, kFft);
    return drivetest::NonHarmonicPower(spectrum, kBin) / drivetest::HarmonicPower(spectrum, kBin);
}

TEST(MultiDist, AntiAliasingAndOversamplingLowerTheAliases)
{
    const double plain = AliasPower({2, 24.0f, false, false, false});
    const double antiAliased = AliasPower({2, 24.0f, false, true, false});
    const double oversampled = AliasPower({2, 24.0f, false, true, true});
    // These are power ratios, hence the factor 10: -6 dB is about a quarter of the plain run's
    // alias share, -12 dB about a sixteenth.
    EXPECT_LT(10.0 * std::log10(antiAliased / plain), -6.0);
    EXPECT_LT(10.0 * std::log10(oversampled / plain), -12.0);
}

TEST(MultiDist, CurveChangeWithAntiAliasingRecomputesTheIntegral)
{
    MultiDist m("MultiDist");
    Configure(m, {2, 0.0f, false, true});
    m.Init(kRate, kBlock);
    Rig rig(5, 4, kBlock);
    float x = 0.1f;
    // x keeps rising across calls, so neighbouring samples differ by 0.001 even over a block
    // border and the anti-aliased quotient has a real difference to divide by.
    auto rampBlock = [&] {
        for (uint32_t i = 0; i < kBlock; ++i, x += 0.001f)
            rig.In(0)[i] = x;
        dsp::RunModule(m, rig.Context());
    };
    rampBlock();
    rampBlock();
    m.SetParameterPlain(MultiDist::kDistType, 12.0f);
    rampBlock();
    // An integral left over from curve 2 would be subtracted from one of curve 12 and divided by
    // 0.001, so a mismatch of just 0.01 would show as a spike of 10.
    for (uint32_t i = 0; i < kBlock; ++i)
        EXPECT_LE(std::fabs(rig.Out(0)[i]), 1.0f);
    // The anti-aliased output is the curve's mean over the last step, close to its value at the
    // middle of that step, half of 0.001 back.
    EXPECT_NEAR(rig.Out(0)[kBlock / 2], dsp::MultiDistCurve::Evaluate(12, rig.In(0)[kBlock / 2] - 0.0005f), 1e-4f);
}

TEST(MultiDist, ResetClearsTheState)
{
    const std::vector<float> noise = [] {
        std::vector<float> v(1024);
        uint32_t s = 12345;
        for (float& f : v)
        {
            s = s * 1664525u + 1013904223u;
            // The top 24 bits fit a float exactly; divided by 2^24 and shifted they give noise in
            // [-0.5, 0.5). The fixed seed makes it the same on each run.
            f = static_cast<float>(s >> 8) / 16777216.0f - 0.5f;
        }
        return v;
    }();
    const std::vector<float> probe = drivetest::Sine(1000.0, kRate, 1024, 0.4);
    const DriveSetup setup {3, 18.0f, true, true, true};

    MultiDist fresh("MultiDist");
    Configure(fresh, setup);
    fresh.Init(kRate, kBlock);
    Rig freshRig(5, 4, kBlock);
    const std::vector<float> expected = drivetest::Render(fresh, freshRig, probe);

    MultiDist used("MultiDist");
    Configure(used, setup);
    used.Init(kRate, kBlock);
    Rig rig(5, 4, kBlock);
    // The result is dropped; this run is there only to fill the filters, ramps and held samples
    // that Reset has to clear.
    drivetest::Render(used, rig, noise);
    used.Reset(false);
    EXPECT_EQ(drivetest::Render(used, rig, probe), expected);
}

// Anti-aliasing switched on after a stretch without it: the first sample pairs the last shaped sample with
// the integral kept from before the stretch; the samples after it are anti-aliased as usual.
TEST(MultiDist, AntiAliasingBackOnStartsFromTheKeptIntegral)
{
    MultiDist m("MultiDist");
    Configure(m, {2, 0.0f, false, true});
    m.Init(kRate, kBlock);
    Rig rig(5, 4, kBlock);
    auto constantBlock = [&](float value) {
        rig.Fill(rig.In(0), value);
        dsp::RunModule(m, rig.Context());
    };
    constantBlock(0.1f);
    m.SetParameter(MultiDist::kConfAntiAl, 0.0f);
    constantBlock(0.2f);
    m.SetParameter(MultiDist::kConfAntiAl, 1.0f);
    constantBlock(0.3f);

    using dsp::MultiDistCurve;
    using dsp::MultiDistCurveIntegral;
    // Input 0.2 came out as 0.4, and it is this shaped value, not the input, that the next
    // difference uses.
    const float lastShaped = MultiDistCurve::Evaluate(2, 0.2f);
    const float first = (MultiDistCurveIntegral::Evaluate(2, 0.3f) - MultiDistCurveIntegral::Evaluate(2, 0.1f)) /
                        (0.3f - lastShaped);
    EXPECT_NEAR(rig.Out(0)[0], first, 1e-5f);
    const float refreshed = (MultiDistCurveIntegral::Evaluate(2, 0.3f) -
                             MultiDistCurveIntegral::Evaluate(2, lastShaped)) /
                            (0.3f - lastShaped);
    // The input no longer changes, so the difference quotient would be 0 / 0; the plain curve
    // value, 0.6, is expected in its place.
    EXPECT_NEAR(rig.Out(0)[1], MultiDistCurve::Evaluate(2, 0.3f), 1e-5f);
    // Keeps the test meaningful: with the integral of 2x being x squared, the kept integral gives
    // -0.8 and a refreshed one 0.7, so the check on sample 0 can tell them apart.
    EXPECT_GT(std::fabs(first - refreshed), 0.1f);
}
} // namespace
