/*
 * Checks the compressor's output against closed formulas for its gain curve, time constants,
 * make-up, side chain, linking, limit, meter, modulation and look-ahead. Most tests build a
 * Fixture, which sets plain values and then initialises, and read a settled gain with
 * SteadyGainDb. Those that need single samples pass a whole signal through dyntest::Render or run
 * one block at a time. A fixture keeps its state between calls, so a second measurement on it
 * continues from the first, and a changed parameter takes effect in the blocks run after it.
 */
#include "engine/fx/Compressor.h"

#include "basictools/PotardMapping.h"
#include "engine/fx/tests/DynamicsTestRig.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
using dsp::Compressor;
using dyntest::AmplitudeToDb;
using dyntest::DbToAmplitude;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 64;
constexpr double kInf = std::numeric_limits<double>::infinity();

// A compressor with unity gains and a full wet mix, fast smoothing, parameters given as plain values
// before Init (so the smoothers start at them).
struct Fixture
{
    // As constructed the compressor is fully dry with an output gain of -36 dB, so both are
    // replaced first. The caller's pairs follow and may override them, as the dry-mix and
    // side-chain tests do. Init has to stay last.
    explicit Fixture(std::vector<std::pair<uint32_t, float>> plain = {}) : rig(8, 2, kBlock, 2)
    {
        comp.SetParameterPlain(Compressor::kWet, 1.0f);
        comp.SetParameterPlain(Compressor::kOutputGain, 0.0f);
        for (const auto& [index, value] : plain)
            comp.SetParameterPlain(index, value);
        // The side-chain inputs are connected in every fixture, but they count only once
        // "SideChain" is switched on. Tests for absent inputs take them away again.
        rig.Connect(Compressor::kSideChainLeft);
        rig.Connect(Compressor::kSideChainRight);
        comp.Init(kRate, kBlock);
    }

    // Steady gain in dB of output `channel` for constant inputs, after `seconds`.
    double SteadyGainDb(float left, float right, uint32_t channel = 0, double seconds = 0.25)
    {
        // Inputs are held constant, so the ratio of one output sample to the input is the gain.
        // The measured channel's level must not be 0, as it is the divisor.
        rig.FillIn(0, left);
        rig.FillIn(1, right);
        // 0.25 s is 187 whole blocks of 64 samples. The last sample of the last block is read,
        // when the gain has had the longest time to settle.
        const int blocks = static_cast<int>(seconds * kRate / kBlock);
        for (int b = 0; b < blocks; ++b)
            rig.Run(comp);
        const float in = channel == 0 ? left : right;
        return AmplitudeToDb(rig.Out(channel)[kBlock - 1] / in);
    }

    // Members are constructed in this order and destroyed in reverse, so this one is there before
    // the compressor and the rig and outlives both.
    dyntest::FlushDenormals ftz;
    Compressor comp;
    dyntest::Rig rig;
};

TEST(Compressor, ParameterTableAsConstructed)
{
    Compressor comp;
    struct Row
    {
        const char* name;
        int kind;
        float minimum;
        float maximum;
        float plain;
    };
    // A row's position is the parameter's index. The loop below runs to kParameterCount, so a new
    // parameter needs its row at the matching place, or the array is read past its end.
    const Row rows[] = {
        {"ConfOnlyComputeGain", 0, 0, 1, 1},
        {"Wet", 0, 0, 1, 0},
        {"InGainCompensated", 1, -36, 36, 0},
        {"InputGain", 1, -18, 18, 0},
        {"OutputGain", 1, -36, 36, -36},
        {"Attack", 4, 0.01f, 1000, 0.01f},
        {"Release", 4, 1, 2000, 1},
        {"Threshold", 1, -80, 0, -80},
        {"Ratio", 4, 1, 100, 1},
        {"RatioInfinite", 18, 0, 1, 0},
        {"KneeWidth", 1, 0, 20, 0},
        {"Makeup", 18, 0, 1, 0},
        {"StereoMode", 18, 0, 1, 0},
        {"OutGainReduction", 0, 0, 1, 0},
        {"LevelMeasureSmoothAR", 18, 0, 1, 0},
        {"LevelMeasureAtMs", 1, 0.01f, 1000, 0.1f},
        {"LevelMeasureReMs", 1, 0.01f, 1000, 1},
        {"LookaheadEnable", 18, 0, 1, 0},
        {"LookaheadTimeMs", 4, 0.01f, 10, 0.01f},
        {"ConfStereo", 18, 0, 1, 1},
        {"SideChain", 18, 0, 1, 0},
        {"GRLimitEnable", 18, 0, 1, 0},
        {"GRLimit", 1, -140, 0, -140},
    };
    ASSERT_EQ(comp.GetOwnParameterCount(), Compressor::kParameterCount);
    for (uint32_t i = 0; i < Compressor::kParameterCount; ++i)
    {
        dsp::ModuleParameter& p = comp.OwnParameter(i);
        EXPECT_EQ(p.GetName(), rows[i].name) << i;
        EXPECT_EQ(p.mKind, rows[i].kind) << i;
        EXPECT_FLOAT_EQ(p.mMin, rows[i].minimum) << i;
        EXPECT_FLOAT_EQ(p.mMax, rows[i].maximum) << i;
        EXPECT_NEAR(comp.GetParameterPlain(i), rows[i].plain, 1e-6f) << i;
    }
    // Curves of the exponential mappings: the plain value at normalised 0.5 is
    // min + (max - min) (e^(k/2) - 1) / (e^k - 1).
    const std::pair<uint32_t, double> curves[] = {{Compressor::kAttack, 10.0},
                                                  {Compressor::kRelease, 3.0},
                                                  {Compressor::kRatio, 9.0},
                                                  {Compressor::kLookaheadTimeMs, 3.0}};
    for (const auto& [index, k] : curves)
    {
        const dsp::ModuleParameter& p = comp.OwnParameter(index);
        // For the attack, k = 10 gives 0.01 + 999.99 / (e^5 + 1), about 6.70 ms at half travel, so
        // the lower half of the control covers the short times.
        const double expected = p.mMin + (p.mMax - p.mMin) * (std::exp(k / 2) - 1) / (std::exp(k) - 1);
        EXPECT_NEAR(p.NormalizedToPlain(0.5f), expected, 1e-4 * p.mMax) << index;
    }
    EXPECT_EQ(comp.GetInputCount(), 8);
    EXPECT_EQ(comp.GetOutputCount(), 2);
    EXPECT_EQ(comp.GetName(), "Compressor");
    EXPECT_EQ(comp.GetParameterCallbacks().size(), 3u);
}

TEST(Compressor, StaticCurveFollowsTheSoftKneeGainComputer)
{
    struct Case
    {
        float threshold;
        double ratio; // infinity: "RatioInfinite"
        float knee;
        double levelDb;
    };
    // For threshold -20, ratio 4, knee 0 and level -10, three quarters of the 10 dB excess go:
    // -7.5 dB. With knee 10 the bend runs from -25 to -15 dB, and level -17 gives -0.75 * 8² / 20
    // = -2.4 dB. Level -25 sits on the lower knee end and gives 0.
    const Case cases[] = {
        {-20, 4, 0, -30},    {-20, 4, 0, -20},   {-20, 4, 0, -10},  {-20, 4, 10, -25},
        {-20, 4, 10, -20},   {-20, 4, 10, -17},  {-20, 4, 10, -5},  {-40, 2, 6, -6},
        {-30, kInf, 0, -10}, {-30, 100, 20, -5}, {-60, 8, 20, -52}, {-10, 1, 0, -1},
    };
    for (const Case& c : cases)
    {
        // The infinite case sets the ratio itself to 1, which alone would reduce nothing, so the
        // reduction has to come from the switch.
        const bool infinite = std::isinf(c.ratio);
        Fixture f({{Compressor::kThreshold, c.threshold},
                   {Compressor::kRatio, infinite ? 1.0f : static_cast<float>(c.ratio)},
                   {Compressor::kRatioInfinite, infinite ? 1.0f : 0.0f},
                   {Compressor::kKneeWidth, c.knee}});
        const float a = DbToAmplitude(c.levelDb);
        const double expected = dyntest::SoftKneeGainDb(c.levelDb, c.threshold, c.ratio, c.knee);
        EXPECT_NEAR(f.SteadyGainDb(a, a), expected, 0.01)
            << c.threshold << " " << c.ratio << " " << c.knee << " " << c.levelDb;
        // Unlinked stereo: both channels alike for equal inputs.
        EXPECT_EQ(f.rig.Out(1)[kBlock - 1], f.rig.Out(0)[kBlock - 1]);
    }
}

TEST(Compressor, AttackAndReleaseFollowTheirTimeConstants)
{
    const float attackMs = 10.0f;
    const float releaseMs = 50.0f;
    // The quiet level is 20 dB below the threshold and the loud one 20 dB above it. The target
    // reduction is therefore 0 or 20 dB, and the smoothing between them is exponential in dB.
    Fixture f({{Compressor::kThreshold, -40.0f},
               {Compressor::kRatioInfinite, 1.0f},
               {Compressor::kAttack, attackMs},
               {Compressor::kRelease, releaseMs},
               {Compressor::kConfStereo, 0.0f}});
    const float quiet = DbToAmplitude(-60.0);
    const float loud = DbToAmplitude(-20.0);
    // 24000 loud samples are 50 attack time constants, so the release starts from the full 20 dB.
    const size_t rest = 4800, hold = 24000, after = 24000;
    std::vector<float> x(rest, quiet);
    x.insert(x.end(), hold, loud);
    x.insert(x.end(), after, quiet);
    const auto out = dyntest::Render(f.comp, f.rig, x).left;

    const double ca = 1.0 - std::exp(-1.0 / (attackMs * 0.001 * kRate));
    const double cr = 1.0 - std::exp(-1.0 / (releaseMs * 0.001 * kRate));
    // Attack: the reduction after m loud samples is 20 (1 - (1 - ca)^m) dB.
    for (size_t m : {1u, 48u, 480u, 1440u})
    {
        // The first loud sample already moves the gain, so m = 1 is the sample at `rest` itself.
        const size_t k = rest + m - 1;
        const double reduction = -AmplitudeToDb(out[k] / x[k]);
        EXPECT_NEAR(reduction, 20.0 * (1.0 - std::pow(1.0 - ca, static_cast<double>(m))), 2e-3) << m;
    }
    // Sample 480 is one time constant of 10 ms, where 20 (1 - 1/e) = 12.64 dB are reached. It
    // checks the time in ms without going through the coefficient.
    EXPECT_NEAR(-AmplitudeToDb(out[rest + 479] / loud), 20.0 * (1.0 - std::exp(-1.0)), 0.05);
    // Release from the settled 20 dB: 20 (1 - cr)^m.
    const size_t drop = rest + hold;
    for (size_t m : {1u, 240u, 2400u, 7200u})
    {
        const size_t k = drop + m - 1;
        const double reduction = -AmplitudeToDb(out[k] / quiet);
        EXPECT_NEAR(reduction, 20.0 * std::pow(1.0 - cr, static_cast<double>(m)), 2e-3) << m;
    }
    // One release constant is 2400 samples, after which 20 / e = 7.36 dB remain.
    EXPECT_NEAR(-AmplitudeToDb(out[drop + 2399] / quiet), 20.0 * std::exp(-1.0), 0.05);
}

TEST(Compressor, MakeupIsHalfRootTwoOfTheReductionAtFullScale)
{
    struct Case
    {
        float threshold;
        float ratio;
        float knee;
        // For threshold -20 and ratio 4, a level of 0 dB loses 15 dB and the make-up is 10.61 dB.
        // For -2, 4 and 6 the knee runs from -5 to +1 dB, so 0 dB lies inside it: 0.75 * 5² / 12 =
        // 1.5625 dB before the division by root two.
        double makeupDb;
    };
    // The thresholds above 0 dB need the effect slot's -60..+20 dB range. The make-up is 1 for a
    // threshold at or above the upper knee end: nothing is reduced at 0 dBFS.
    const Case cases[] = {
        {-20, 4, 0, 15.0 / std::sqrt(2.0)},
        {10, 4, 0, 0.0},
        {4, 4, 6, 0.0},
        {2, 4, 6, 0.0625 / std::sqrt(2.0)},
        {-2, 4, 6, 1.5625 / std::sqrt(2.0)},
        {-40, 2, 10, 20.0 / std::sqrt(2.0)},
        {0, 4, 0, 0.0},
    };
    for (const Case& c : cases)
    {
        // Cross-check the printed values with the gain computer at 0 dBFS.
        EXPECT_NEAR(c.makeupDb, -dyntest::SoftKneeGainDb(0.0, c.threshold, c.ratio, c.knee) / std::sqrt(2.0), 1e-9);
        Fixture f;
        // The constructed range ends at 0 dB, so it has to be widened before a threshold of 10 dB
        // can be set. These values thus arrive after the fixture's Init, and the reset comes once
        // all of them are in place.
        f.comp.SetParameterMapping(Compressor::kThreshold, MappingTools::kMappingLinear, -60.0f, 20.0f, 1.0f, 0.5f,
                                   false);
        f.comp.SetParameterPlain(Compressor::kThreshold, c.threshold);
        f.comp.SetParameterPlain(Compressor::kRatio, c.ratio);
        f.comp.SetParameterPlain(Compressor::kKneeWidth, c.knee);
        f.comp.SetParameterPlain(Compressor::kMakeup, 1.0f);
        f.comp.Reset(true);
        // Far below the threshold nothing is reduced, so the gain is the make-up.
        const float a = DbToAmplitude(-100.0);
        EXPECT_NEAR(f.SteadyGainDb(a, a), c.makeupDb, 1e-3) << c.threshold << " " << c.ratio << " " << c.knee;
        EXPECT_NEAR(AmplitudeToDb(f.comp.GetMakeupGain()), c.makeupDb, 1e-3);
    }
}

TEST(Compressor, SideChainDrivesTheDetectorAndIsSilenceWhenAbsent)
{
    // Main input -40 dB, side chain -6 dB, threshold -30, infinite ratio, hard knee.
    struct Case
    {
        const char* label;
        bool sideChainOn;
        uint32_t inputCount;
        bool leftPresent;
        float leftLevel;
        float rightLevel;
        bool monoMain;
        double expectedDb;
    };
    // The main input is 10 dB below the threshold and causes no reduction itself. The side chain
    // is 24 dB above it, which with an infinite ratio gives -24 dB.
    const float side = DbToAmplitude(-6.0);
    const Case cases[] = {
        {"left side chain", true, 8, true, side, 0.0f, false, -24.0},
        {"right side chain in stereo", true, 8, true, 0.0f, side, false, -24.0},
        {"right side chain with a mono main input", true, 8, true, 0.0f, side, true, 0.0},
        {"side chain off", false, 8, true, side, side, false, 0.0},
        {"context without side-chain inputs", true, 6, true, side, side, false, 0.0},
        {"null side-chain pointers", true, 8, false, side, side, false, 0.0},
    };
    for (const Case& c : cases)
    {
        Fixture f({{Compressor::kThreshold, -30.0f},
                   {Compressor::kRatioInfinite, 1.0f},
                   {Compressor::kSideChain, c.sideChainOn ? 1.0f : 0.0f},
                   {Compressor::kOutputGain, -3.0f}});
        f.rig.FillIn(Compressor::kSideChainLeft, c.leftLevel);
        f.rig.FillIn(Compressor::kSideChainRight, c.rightLevel);
        // With six inputs the two side-chain inputs do not exist for the compressor; in the last
        // case they exist but have no buffer. Both have to act like silence.
        f.rig.SetInputCount(c.inputCount);
        if (!c.leftPresent)
        {
            f.rig.Disconnect(Compressor::kSideChainLeft);
            f.rig.Disconnect(Compressor::kSideChainRight);
        }
        // With the right main input gone the compressor works in mono and ignores the right side
        // chain.
        if (c.monoMain)
            f.rig.Disconnect(1);
        const float main = DbToAmplitude(-40.0);
        // Output gain -3 dB on top of the reduction.
        EXPECT_NEAR(f.SteadyGainDb(main, main), c.expectedDb - 3.0, 0.01) << c.label;
    }
}

TEST(Compressor, LinkedDetectionSharesOneGain)
{
    const float loud = DbToAmplitude(-10.0), quiet = DbToAmplitude(-50.0);
    for (float linked : {0.0f, 1.0f})
    {
        Fixture f(
            {{Compressor::kThreshold, -30.0f}, {Compressor::kRatioInfinite, 1.0f}, {Compressor::kStereoMode, linked}});
        // The loud channel is 20 dB over the threshold and is reduced by 20 dB in both modes. The
        // quiet one is below it and stays untouched unless linked, when it takes the louder
        // channel's gain.
        EXPECT_NEAR(f.SteadyGainDb(loud, quiet, 0), -20.0, 0.01);
        // Reads the last block left by the SteadyGainDb call above, so the two checks have to stay
        // in this order.
        EXPECT_NEAR(AmplitudeToDb(f.rig.Out(1)[kBlock - 1] / quiet), linked > 0.5f ? -20.0 : 0.0, 0.01) << linked;
    }
}

TEST(Compressor, MonoWritesOnlyTheLeftOutput)
{
    // There are two ways into mono: "ConfStereo" switched off, or a right input without a buffer.
    for (bool confStereoOff : {true, false})
    {
        Fixture f({{Compressor::kThreshold, -30.0f},
                   {Compressor::kRatio, 4.0f},
                   {Compressor::kConfStereo, confStereoOff ? 0.0f : 1.0f}});
        if (!confStereoOff)
            f.rig.Disconnect(1);
        // 7 is a marker that has to survive the whole run, which shows that the right output is
        // not written in mono.
        f.rig.FillOut(1, 7.0f);
        f.rig.FillIn(1, 1.0f); // loud right channel that must not be detected
        EXPECT_NEAR(f.SteadyGainDb(DbToAmplitude(-40.0), 1.0f, 0), 0.0, 1e-4);
        EXPECT_EQ(f.rig.Out(1)[0], 7.0f);
    }
}

TEST(Compressor, GainReductionLimitHoldsTheFloor)
{
    Fixture f({{Compressor::kThreshold, -40.0f},
               {Compressor::kRatioInfinite, 1.0f},
               {Compressor::kGRLimitEnable, 1.0f},
               {Compressor::kGRLimit, -6.0f}});
    // 0.5 is -6.02 dB, so the infinite ratio asks for 33.98 dB of reduction and the limit stops it
    // at 6. With the limit off, the same input gets the full amount.
    EXPECT_NEAR(f.SteadyGainDb(0.5f, 0.5f), -6.0, 1e-3);
    f.comp.SetParameterPlain(Compressor::kGRLimitEnable, 0.0f);
    EXPECT_NEAR(f.SteadyGainDb(0.5f, 0.5f), -40.0 - AmplitudeToDb(0.5), 0.01);
}

TEST(Compressor, MeterReportsTheLargestReduction)
{
    Fixture f({{Compressor::kThreshold, -40.0f}, {Compressor::kRatioInfinite, 1.0f}});
    EXPECT_EQ(f.comp.GetParameter(Compressor::kOutGainReduction), 0.0f);
    // The channels are reduced by 20 and 10 dB, and the meter has to show the larger of the two.
    f.SteadyGainDb(DbToAmplitude(-20.0), DbToAmplitude(-30.0));
    const double gr = 20.0;
    // For 20 dB the polynomial gives about 0.5205.
    const double meter = ((gr * 3.465e-6 - 0.000511) * gr + 0.03486) * gr;
    EXPECT_NEAR(f.comp.GetParameter(Compressor::kOutGainReduction), meter, 1e-4);
    // The meter has to fall back to 0 at the reset, before any further block is run.
    f.comp.Reset(false);
    EXPECT_EQ(f.comp.GetParameter(Compressor::kOutGainReduction), 0.0f);
}

TEST(Compressor, ModulationInputsMoveThresholdRatioAndWet)
{
    Fixture f({{Compressor::kThreshold, -40.0f}, {Compressor::kRatio, 1.0f}});
    const float a = DbToAmplitude(-20.0);
    EXPECT_NEAR(f.SteadyGainDb(a, a), 0.0, 1e-4);
    // Ratio modulated to normalised 1 (ratio 100) and threshold +0.25 (20 dB up, to -20 dB).
    f.rig.Modulate(Compressor::kRatioModulation, 1.0f);
    // Modulation adds to the normalised value. On the range -80 to 0 dB, -40 is 0.5, and 0.75 is
    // -20 dB. A level of -10 dB is then 10 dB over and loses 9.9 dB at ratio 100.
    f.rig.Modulate(Compressor::kThresholdModulation, 0.25f);
    EXPECT_NEAR(f.SteadyGainDb(DbToAmplitude(-10.0), DbToAmplitude(-10.0), 0, 1.0),
                dyntest::SoftKneeGainDb(-10.0, -20.0, 100.0, 0.0), 0.01);
    // Wet modulated down to 0: the output is the input.
    f.rig.Modulate(Compressor::kWetModulation, -1.0f);
    // Wet 1 plus a modulation of -1 is 0, so the input passes although the gain computer still
    // asks for a reduction. The run lasts 1 s to let the mix glide there.
    EXPECT_NEAR(f.SteadyGainDb(DbToAmplitude(-10.0), DbToAmplitude(-10.0), 0, 1.0), 0.0, 1e-5);
}

TEST(Compressor, DryMixPassesTheInputThroughTheLookaheadDelay)
{
    Fixture f({{Compressor::kWet, 0.0f},
               {Compressor::kThreshold, -40.0f},
               {Compressor::kRatio, 8.0f},
               {Compressor::kLookaheadEnable, 1.0f},
               {Compressor::kLookaheadTimeMs, 1.0f}});
    ASSERT_EQ(f.comp.GetLookaheadSamples(), 0); // applied by the first update
    const auto x = dyntest::Sine(4096, 440.0, kRate, 0.8);
    const auto y = dyntest::Render(f.comp, f.rig, x, &x);
    const int32_t n = f.comp.GetLookaheadSamples();
    // 1 ms at 48 kHz. The dry signal is delayed by the same amount as the wet one, so the two stay
    // aligned in a mix.
    ASSERT_EQ(n, 48);
    for (size_t k = 0; k < x.size(); ++k)
    {
        // The lines start empty, so the first 48 samples are 0. After that the comparison is
        // exact: at wet 0 nothing of the compressed signal may leak in.
        const float expected = k < static_cast<size_t>(n) ? 0.0f : x[k - n];
        ASSERT_EQ(y.left[k], expected) << k;
        ASSERT_EQ(y.right[k], expected) << k;
    }

    // Without the look-ahead a dry mix is the input itself.
    Fixture g({{Compressor::kWet, 0.0f}, {Compressor::kThreshold, -40.0f}, {Compressor::kRatio, 8.0f}});
    const auto z = dyntest::Render(g.comp, g.rig, x, &x);
    for (size_t k = 0; k < x.size(); ++k)
        ASSERT_EQ(z.left[k], x[k]) << k;
}

TEST(Compressor, LookaheadRampsTheGainDownBeforeATransient)
{
    const float quiet = DbToAmplitude(-60.0), loud = DbToAmplitude(-10.0);
    const size_t step = 2000;
    std::vector<float> x(step, quiet);
    x.resize(6000, loud);
    auto gains = [&](bool lookahead) {
        Fixture f({{Compressor::kThreshold, -40.0f},
                   {Compressor::kRatioInfinite, 1.0f},
                   {Compressor::kLookaheadEnable, lookahead ? 1.0f : 0.0f},
                   {Compressor::kLookaheadTimeMs, 2.0f},
                   {Compressor::kConfStereo, 0.0f}});
        const auto y = dyntest::Render(f.comp, f.rig, x).left;
        const int32_t n = f.comp.GetLookaheadSamples();
        std::vector<double> g(x.size(), 1.0);
        // Each output sample is divided by the input n samples earlier, the one it was made from.
        // The first n entries have no such input and stay at 1.
        for (size_t k = static_cast<size_t>(n); k < x.size(); ++k)
            g[k] = y[k] / x[k - n];
        return std::make_pair(g, n);
    };
    const auto [direct, none] = gains(false);
    ASSERT_EQ(none, 0);
    // Without look-ahead the gain jumps at the transient.
    EXPECT_LT(direct[step], 0.2);
    EXPECT_EQ(direct[step - 1], 1.0);

    const auto [ahead, n] = gains(true);
    ASSERT_EQ(n, 96);
    // The loud sample reaches the output n samples late; the gain before it falls monotonically,
    // without a jump, and starts falling n samples earlier.
    const size_t arrival = step + static_cast<size_t>(n);
    EXPECT_EQ(ahead[step - 1], 1.0);
    EXPECT_LT(ahead[arrival], 0.2);
    double largestStep = 0.0;
    for (size_t k = step; k <= arrival; ++k)
    {
        EXPECT_LE(ahead[k], ahead[k - 1] + 1e-9) << k;
        largestStep = std::max(largestStep, ahead[k - 1] - ahead[k]);
    }
    // A straight ramp from 1 to 0.03 over 96 samples falls by about 0.010 per sample. The bound of
    // 0.021 allows twice that and still excludes a jump.
    EXPECT_LT(largestStep, 2.0 / n);
    // Halfway through the ramp the gain is close to the mean of its ends, about 0.52, so the ramp
    // is roughly linear in amplitude and not in dB.
    EXPECT_NEAR(ahead[step + n / 2], 0.5 * (1.0 + ahead[arrival]), 0.05);
    // Settled: the same gain as without look-ahead.
    EXPECT_NEAR(ahead.back(), direct.back(), 1e-6);
}

TEST(Compressor, LookaheadLinesStartSilentAfterResetAndSwitchOn)
{
    Fixture f({{Compressor::kLookaheadEnable, 1.0f}, {Compressor::kLookaheadTimeMs, 0.5f}});
    f.rig.FillIn(0, 0.5f);
    f.rig.FillIn(1, 0.5f);
    // 640 samples fill the 24-sample lines with the constant input, so leftovers would show as
    // non-zero output after the reset.
    for (int b = 0; b < 10; ++b)
        f.rig.Run(f.comp);
    const int32_t n = f.comp.GetLookaheadSamples();
    ASSERT_EQ(n, 24);
    EXPECT_NE(f.rig.Out(0)[0], 0.0f);

    auto expectSilentStart = [&](const char* label) {
        f.rig.Run(f.comp);
        // Exactly the first n samples have to be zero and the others not, so a line that is too
        // short, too long or still filled fails. ASSERT leaves only this lambda, which must return
        // void for it.
        for (int32_t k = 0; k < static_cast<int32_t>(kBlock); ++k)
            ASSERT_EQ(f.rig.Out(0)[k] == 0.0f, k < n) << label << " " << k;
    };
    f.comp.Reset(false);
    expectSilentStart("reset");

    f.comp.SetParameterPlain(Compressor::kLookaheadEnable, 0.0f);
    // A block has to run in between so that the switch-off is applied and the delay drops to 0
    // before the look-ahead comes back.
    f.rig.Run(f.comp);
    EXPECT_EQ(f.comp.GetLookaheadSamples(), 0);
    f.comp.SetParameterPlain(Compressor::kLookaheadEnable, 1.0f);
    expectSilentStart("switch on");

    // A new time alone keeps the lines.
    f.comp.SetParameterPlain(Compressor::kLookaheadTimeMs, 0.25f);
    f.rig.Run(f.comp);
    EXPECT_EQ(f.comp.GetLookaheadSamples(), 12);
    // The first sample is not zero, so the shortened delay reads on from what the lines already
    // hold.
    EXPECT_NE(f.rig.Out(0)[0], 0.0f);
}

TEST(Compressor, InputGainAndCompensationGlideOnce)
{
    // "InGainCompensated" raises the detector level and is undone at the output.
    // -26 dB + 12 dB is 6 dB over the threshold, all taken off; +12 dB in, -12 dB out.
    Fixture f({{Compressor::kThreshold, -20.0f},
               {Compressor::kRatioInfinite, 1.0f},
               {Compressor::kInGainCompensated, 12.0f}});
    const float a = DbToAmplitude(-26.0);
    EXPECT_NEAR(f.SteadyGainDb(a, a), -6.0, 0.01);

    // A change of "InputGain" glides to the new target (no reduction here: the threshold is 0 dB).
    Fixture g({{Compressor::kThreshold, 0.0f}, {Compressor::kInGainCompensated, 12.0f}});
    EXPECT_NEAR(g.SteadyGainDb(a, a), 0.0, 1e-4);
    // "InputGain" is not undone at the output, so its -6 dB remain in the result. The detector
    // level is then -26 + 12 - 6 = -20 dB, still below the threshold.
    g.comp.SetParameterPlain(Compressor::kInputGain, -6.0f);
    g.rig.Run(g.comp);
    const double first = AmplitudeToDb(g.rig.Out(0)[0] / a);
    // The first sample has to lie between the old and the new gain: the glide has started but has
    // not jumped to -6 dB.
    EXPECT_LT(first, -0.1);
    EXPECT_GT(first, -2.0);
    EXPECT_NEAR(g.SteadyGainDb(a, a, 0, 1.0), -6.0, 1e-3);
}
} // namespace
