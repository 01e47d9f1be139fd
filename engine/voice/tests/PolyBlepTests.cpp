/*
 * Checks a sawtooth, square and sine oscillator, the phase generator that feeds them and a post
 * filter, by running blocks through a harness and comparing output samples. The generator writes
 * five signals: phase, increment per sample, wrap flag, samples to the next wrap and samples since
 * the last one; the oscillators read them in that order as inputs 0 to 4. Some tests wire the
 * generator's output buffers straight into an oscillator, others write phases by hand to hit one
 * edge exactly. Expected values come from the residual functions, a scalar reference or a second
 * instance on another code path. Where two paths must agree exactly, the float bits are compared.
 */
#include "engine/core/WideKernels.h"
#include "engine/voice/PolyBlepPhaseGen.h"
#include "engine/voice/PolyBlepPostFilter.h"
#include "engine/voice/PolyBlepResidual.h"
#include "engine/voice/PolyBlepSaw.h"
#include "engine/voice/PolyBlepSine.h"
#include "engine/voice/PolyBlepSquare.h"
#include "testkit/ModuleHarness.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using testkit::ModuleHarness;
using PhaseGen = dsp::PolyBlepPhaseGenBase<1>;
using Saw = dsp::PolyBlepSawBase<1>;
using Sine = dsp::PolyBlepSineBase<1>;
using Square = dsp::PolyBlepSquareBase<1>;

namespace
{
constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 64;

// Reset comes last, once the start phase and frequency are set, so the run begins from them. The
// first output sample is already one step on: phase0 0.25 at 441 Hz gives 0.25 + 441/44100 = 0.26.
void PrepareGenerator(PhaseGen& generator, float frequency, float phase0 = 0.0f, uint32_t block = kBlock,
                      float rate = kRate)
{
    generator.Init(rate, static_cast<int32_t>(block));
    generator.SetParameter(PhaseGen::kOn, 1.0f);
    generator.SetParameter(PhaseGen::kPhase0, phase0);
    generator.SetParameterPlain(PhaseGen::kFrequency, frequency);
    generator.Reset(false);
}

// Saw of one block on given phases with a fixed increment.
std::vector<float> SawOf(Saw& saw, const std::vector<float>& phases, float increment)
{
    // The block is as long as the phase list, so the saw must have been initialised for at least
    // that many samples. Its parameters and state carry over from one call to the next.
    const auto n = static_cast<uint32_t>(phases.size());
    ModuleHarness h(5, 1, n);
    for (uint32_t i = 0; i < n; ++i)
    {
        h.mInputs[0][i] = phases[i];
        // The phases need not form a ramp with this increment; the increment sets how wide the
        // correction around a wrap is. Inputs 2 to 4 are not written here.
        h.mInputs[1][i] = increment;
    }
    h.Run(saw);
    return std::vector<float>(h.mOutputs[0].Data(), h.mOutputs[0].Data() + n);
}

// Energy of the spectrum outside +-3 bins of the harmonics of f0 and above 50 Hz.
double InharmonicEnergy(const std::vector<float>& x, double rate, double f0)
{
    // Measures aliasing: harmonics above half the rate fold back to frequencies that are in
    // general no multiple of f0. At 44100 Hz the 7th harmonic of 3520 Hz, 24640 Hz, lands on 19460
    // Hz, 1660 Hz from the nearest multiple, and is counted. f0 must not be zero.
    const auto magnitude = testkit::MagnitudeSpectrum(x.data(), x.size());
    const double binHz = rate / static_cast<double>(x.size());
    double energy = 0.0;
    for (size_t k = 0; k < magnitude.size(); ++k)
    {
        const double f = static_cast<double>(k) * binHz;
        // With 32768 samples a bin is about 1.35 Hz wide, so the gap around each harmonic is about
        // 4 Hz to either side. It leaves out the spread of a harmonic that does not fall on a bin
        // centre.
        const double nearest = std::round(f / f0) * f0;
        if (f < 50.0 || std::fabs(f - nearest) <= 3.0 * binHz)
            continue;
        energy += magnitude[k] * magnitude[k];
    }
    return energy;
}
} // namespace

TEST(PolyBlepResidual, EndPointsAndIntegral)
{
    // The residual starts at -1, half of the saw's jump of 2, and fades out two samples from the
    // edge. A value other than zero at 2 would put a new step where the correction ends.
    EXPECT_EQ(dsp::PolyBlepResidual(0.0f), -1.0f);
    EXPECT_NEAR(dsp::PolyBlepResidual(2.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(dsp::PolyBlepIntegratedResidual(2.0f), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(dsp::PolyBlepIntegratedResidual(0.0f), 0.49667034f);
    // The corner residual is the integral of the step residual.
    for (float t = 0.05f; t < 1.95f; t += 0.1f)
    {
        // Central difference: the change over 2h approximates the derivative at t. The loop stays
        // off the ends so that t - h and t + h both lie between 0 and 2.
        const float h = 1e-3f;
        const float slope = (dsp::PolyBlepIntegratedResidual(t + h) - dsp::PolyBlepIntegratedResidual(t - h)) /
                            (2.0f * h);
        EXPECT_NEAR(slope, dsp::PolyBlepResidual(t), 2e-3f) << t;
    }
}

TEST(PolyBlepPhaseGen, RampContinuesAcrossBlocksAndStartsAtPhase0)
{
    PhaseGen generator;
    PrepareGenerator(generator, 441.0f, 0.25f);
    ModuleHarness h(0, 5, kBlock);
    h.Run(generator);
    // 0.25 plus one increment of 441/44100 = 0.01.
    EXPECT_FLOAT_EQ(h.mOutputs[0][0], 0.26f);
    EXPECT_FLOAT_EQ(h.mOutputs[1][0], 0.01f);
    // The generator has not been made a sync master here, so it reports no wrap and no event
    // times.
    EXPECT_EQ(h.mOutputs[2][0], 0.0f);
    EXPECT_EQ(h.mOutputs[3][0], dsp::kPolyBlepNoEvent);
    EXPECT_EQ(h.mOutputs[4][0], dsp::kPolyBlepNoEvent);
    // Read before the next Run, which overwrites the output buffers. After 64 steps it is 0.25 +
    // 0.64 = 0.89, so the second block has to open at 0.90.
    const float last = h.mOutputs[0][kBlock - 1];
    h.Run(generator);
    EXPECT_NEAR(h.mOutputs[0][0], std::fmod(last + 0.01f, 1.0f), 1e-6f);
    // This block runs from 0.90 through a wrap, so the range check covers the samples around it.
    for (uint32_t i = 0; i < kBlock; ++i)
    {
        EXPECT_GE(h.mOutputs[0][i], 0.0f);
        EXPECT_LT(h.mOutputs[0][i], 1.0f);
    }
}

TEST(PolyBlepPhaseGen, OffOutputsZeroPhaseAndNoEvents)
{
    PhaseGen generator;
    PrepareGenerator(generator, 1000.0f, 0.5f);
    // Switched off after the reset, so the start phase of 0.5 is already set and must still not
    // show in the output.
    generator.SetParameter(PhaseGen::kOn, 0.0f);
    ModuleHarness h(0, 5, kBlock);
    h.Run(generator);
    for (uint32_t i = 0; i < kBlock; ++i)
    {
        EXPECT_EQ(h.mOutputs[0][i], 0.0f);
        EXPECT_EQ(h.mOutputs[1][i], 0.0f);
        EXPECT_EQ(h.mOutputs[2][i], 0.0f);
        // The largest finite float, written out as a number to pin the value that stands for no
        // event.
        EXPECT_EQ(h.mOutputs[3][i], 3.4028235e38f);
        EXPECT_EQ(h.mOutputs[4][i], 3.4028235e38f);
    }
    // Switching on again starts from "Phase0".
    generator.SetParameter(PhaseGen::kOn, 1.0f);
    // No reset in between: switching on alone must bring the phase back to 0.5, and the first
    // sample is again one increment further.
    h.Run(generator);
    EXPECT_NEAR(h.mOutputs[0][0], 0.5f + 1000.0f / kRate, 1e-6f);
}

TEST(PolyBlepPhaseGen, MasterReportsWrapsAndTimes)
{
    PhaseGen generator;
    PrepareGenerator(generator, 441.0f * 8.0f, 0.0f); // increment 0.08
    generator.SetParameter(PhaseGen::kHSMaster, 1.0f);
    ModuleHarness h(0, 5, kBlock);
    h.Run(generator);
    int wraps = 0;
    // Starts at 1 because a wrap is detected against the sample before.
    for (uint32_t i = 1; i < kBlock; ++i)
    {
        const float phase = h.mOutputs[0][i];
        // The increment is positive and far below one, so the phase can only fall at a wrap.
        const bool wrapped = phase < h.mOutputs[0][i - 1];
        EXPECT_EQ(h.mOutputs[2][i], wrapped ? 1.0f : 0.0f) << i;
        wraps += wrapped ? 1 : 0;
        // Times are in samples: at phase 0.2 the next wrap is 0.8 / 0.08 = 10 samples away and the
        // last one was 0.2 / 0.08 = 2.5 samples ago.
        EXPECT_NEAR(h.mOutputs[3][i], (1.0f - phase) / 0.08f, 1e-3f);
        EXPECT_NEAR(h.mOutputs[4][i], phase / 0.08f, 1e-3f);
    }
    // 64 samples at 0.08 make 5.12 cycles, so the bound leaves room for one wrap fewer than
    // expected.
    EXPECT_GE(wraps, 4);
}

TEST(PolyBlepPhaseGen, FrequencyHeldInsideItsRange)
{
    struct Case
    {
        bool plain;
        float value;
        float expectedHz;
    };
    // Plain values are in hertz, the others are normalised positions. Both setters must end inside
    // 0.01 to 40000 Hz, and not-a-number must end at the lower bound.
    const Case cases[] = {
        {true, 1e9f, 40000.0f},  {true, -50.0f, 0.01f}, {true, std::numeric_limits<float>::quiet_NaN(), 0.01f},
        {false, 2.0f, 40000.0f}, {false, -1.0f, 0.01f}, {false, std::numeric_limits<float>::quiet_NaN(), 0.01f},
    };
    for (const Case& c : cases)
    {
        PhaseGen generator;
        // Starts from a valid 100 Hz, so a bad value that was merely ignored would show up as 100
        // and fail.
        PrepareGenerator(generator, 100.0f);
        if (c.plain)
            generator.SetParameterPlain(PhaseGen::kFrequency, c.value);
        else
            generator.SetParameter(PhaseGen::kFrequency, c.value);
        ModuleHarness h(0, 5, kBlock);
        h.Run(generator);
        // The increment is in cycles per sample, so multiplying by the rate gives hertz back. The
        // tolerance is relative because the two bounds are more than six decades apart.
        EXPECT_NEAR(h.mOutputs[1][0] * kRate, c.expectedHz, c.expectedHz * 1e-5f) << c.value;
        EXPECT_TRUE(testkit::AllFinite(h.mOutputs[0].Data(), kBlock));
    }
}

TEST(PolyBlepSaw, EdgePointsOfTheResidualCorrection)
{
    Saw saw;
    saw.Init(kRate, 4);
    saw.SetParameter(Saw::kOn, 1.0f);
    saw.SetParameter(Saw::kAAOn, 1.0f);
    // Distances to the wrap in samples: 0.995 is 0.005 / 0.01 = 0.5 before it and gets the
    // residual added, 0.015 is 1.5 after it and gets it subtracted. 0.5 is 50 samples away and
    // stays on the plain ramp.
    const auto y = SawOf(saw, {0.0f, 0.995f, 0.5f, 0.015f}, 0.01f);
    EXPECT_EQ(y[0], 0.0f); // 2 x 0 - 1 - P(0): the midpoint of the jump
    EXPECT_NEAR(y[1], 0.99f + dsp::PolyBlepResidual(0.5f), 2e-6f);
    EXPECT_EQ(y[2], 0.0f);
    EXPECT_FLOAT_EQ(y[3], 2.0f * 0.015f - 1.0f - dsp::PolyBlepResidual(1.5f));

    // No increment: the plain ramp.
    const auto flat = SawOf(saw, {0.0f, 0.995f, 0.5f, 0.25f}, 0.0f);
    // With a zero increment a distance in samples has no meaning, so phase 0 gives the ramp's -1
    // and not the midpoint 0.
    EXPECT_EQ(flat[0], -1.0f);
    EXPECT_FLOAT_EQ(flat[1], 0.99f);
    EXPECT_EQ(flat[3], -0.5f);

    // Band-limiting off: the plain ramp whatever the increment.
    saw.SetParameter(Saw::kAAOn, 0.0f);
    const auto naive = SawOf(saw, {0.0f, 0.995f, 0.5f, 0.25f}, 0.01f);
    // The same increment as in the first run, where phase 0 gave 0.
    EXPECT_EQ(naive[0], -1.0f);
    EXPECT_FLOAT_EQ(naive[1], 0.99f);

    saw.SetParameter(Saw::kOn, 0.0f);
    for (float v : SawOf(saw, {0.1f, 0.2f, 0.3f, 0.4f}, 0.01f))
        EXPECT_EQ(v, 0.0f);
}

// Without modulation the block takes the samples in groups, the groups with no wrap near without the
// branches; with "FMOn" every sample takes the one-at-a-time step. The same increment either way gives the
// same samples bit for bit: ramps through wraps, a group where one lane is near a wrap, phases outside
// [0, 1), signed zeros and not-a-number, on both kernels and with the tails of four and one.
TEST(PolyBlepSaw, GroupsWithoutAWrapNearAreTheOneAtATimeSamples)
{
    // At increment 0.01 the correction reaches two samples, a phase distance of 0.02, to either
    // side of a wrap: 0.0199 and 0.9801 lie just inside, 0.02 and 0.98 on the border. Eight values
    // make one group, so moving an entry changes which lane is tested.
    std::vector<float> phases = {0.5f,
                                 0.5f,
                                 0.5f,
                                 0.5f,
                                 0.5f,
                                 0.5f,
                                 0.5f,
                                 0.0199f, // one lane near a wrap
                                 0.4f,
                                 0.4f,
                                 0.4f,
                                 0.4f,
                                 0.9801f,
                                 0.4f,
                                 0.4f,
                                 0.4f,
                                 0.02f,
                                 0.98f,
                                 -0.0f,
                                 0.0f,
                                 1.0f,
                                 1.5f,
                                 -0.25f,
                                 0.3f,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 0.3f,
                                 0.3f,
                                 0.3f,
                                 0.3f,
                                 0.3f,
                                 0.3f,
                                 0.3f};
    // A ramp of about 22 cycles, so that wraps fall on different lanes of the groups.
    float p = 0.0f;
    for (int k = 0; k < 3000; ++k)
    {
        phases.push_back(p);
        p += 0.00731f;
        if (p >= 1.0f)
            p -= 1.0f;
    }
    // The list grows from 3032 to 3039 entries, 379 groups of eight and a rest of seven, which is
    // one group of four and three single samples.
    while (phases.size() % 8 != 7)
        phases.push_back(0.6f);
    for (const bool wide : {true, false})
    {
        dsp::cpu::AllowWideKernels(wide);
        // -0.00731 runs backwards, 1e-7 makes the corrected zone almost vanish, and 0.3 reaches
        // 0.6 of a cycle, so that every phase inside a cycle is near a wrap.
        for (const float increment : {0.01f, -0.00731f, 1e-7f, 0.3f})
        {
            Saw grouped;
            grouped.Init(kRate, static_cast<int32_t>(phases.size()));
            grouped.SetParameter(Saw::kOn, 1.0f);
            grouped.SetParameter(Saw::kAAOn, 1.0f);
            Saw single;
            single.Init(kRate, static_cast<int32_t>(phases.size()));
            single.SetParameter(Saw::kOn, 1.0f);
            single.SetParameter(Saw::kAAOn, 1.0f);
            single.SetParameter(Saw::kFMOn, 1.0f);
            const auto a = SawOf(grouped, phases, increment);
            const auto b = SawOf(single, phases, increment);
            // Bits are compared because == would fail on equal not-a-number results and would let
            // -0 pass for +0.
            for (size_t i = 0; i < phases.size(); ++i)
                ASSERT_EQ(std::bit_cast<uint32_t>(a[i]), std::bit_cast<uint32_t>(b[i]))
                    << "phase " << phases[i] << " increment " << increment << (wide ? " (wide)" : "");
        }
    }
    // The switch belongs to no saw object, so it is set back for the tests that run later.
    dsp::cpu::AllowWideKernels(true);
}

TEST(PolyBlepSaw, SitsAtMinusOneOnAStoppedGenerator)
{
    PhaseGen generator;
    PrepareGenerator(generator, 200.0f);
    generator.SetParameter(PhaseGen::kOn, 0.0f);
    Saw saw;
    saw.Init(kRate, kBlock);
    saw.SetParameter(Saw::kOn, 1.0f);
    saw.SetParameter(Saw::kAAOn, 1.0f);
    ModuleHarness g(0, 5, kBlock);
    g.Run(generator);
    // This harness only lends its output buffer and context; the saw's inputs are the generator's
    // output buffers, so g must stay alive until the saw has run.
    ModuleHarness s(0, 1, kBlock);
    float* inputs[5] = {g.mOutputs[0].Data(), g.mOutputs[1].Data(), g.mOutputs[2].Data(), g.mOutputs[3].Data(),
                        g.mOutputs[4].Data()};
    dsp::ProcessContext context = s.Context();
    context.mInputs = inputs;
    context.mInputCount = 5;
    dsp::RunModule(saw, context);
    // A stopped generator gives phase 0 and increment 0, hence 2 x 0 - 1 = -1. The edge correction
    // must not lift it to the midpoint 0.
    for (uint32_t i = 0; i < kBlock; ++i)
        EXPECT_EQ(s.mOutputs[0][i], -1.0f);
}

TEST(PolyBlepSaw, AliasingFarBelowTheNaiveSawtooth)
{
    constexpr uint32_t n = 1u << 15;
    // About 12.5 samples a cycle: the 6th harmonic, 21120 Hz, is the last below half the rate, and
    // the strong ones just above it fold back.
    const float f0 = 3520.0f;
    PhaseGen generator;
    PrepareGenerator(generator, f0, 0.0f, n);
    ModuleHarness g(0, 5, n);
    g.Run(generator);

    // Both renders use the same phases, so the edge correction is the only difference. One
    // increment serves the whole block because the frequency is constant.
    auto render = [&](bool antiAliasing) {
        Saw saw;
        saw.Init(kRate, n);
        saw.SetParameter(Saw::kOn, 1.0f);
        saw.SetParameter(Saw::kAAOn, antiAliasing ? 1.0f : 0.0f);
        std::vector<float> phases(g.mOutputs[0].Data(), g.mOutputs[0].Data() + n);
        return SawOf(saw, phases, g.mOutputs[1][0]);
    };
    const auto blep = render(true);
    const auto naive = render(false);
    const double blepAliasing = InharmonicEnergy(blep, kRate, f0);
    const double naiveAliasing = InharmonicEnergy(naive, kRate, f0);
    // The square root turns the energy ratio into an amplitude ratio before the conversion to
    // decibels.
    EXPECT_LT(testkit::ToDb(std::sqrt(blepAliasing / naiveAliasing)), -10.0);
    // The fundamental is kept (the correction only softens the top of the spectrum).
    const double blepFundamental = testkit::BandEnergy(blep.data(), n, kRate, f0 - 20.0, f0 + 20.0);
    const double naiveFundamental = testkit::BandEnergy(naive.data(), n, kRate, f0 - 20.0, f0 + 20.0);
    // This is a ratio of energies, so the bound allows about 5 percent in amplitude.
    EXPECT_NEAR(blepFundamental / naiveFundamental, 1.0, 0.1);
}

TEST(PolyBlepSaw, SyncModeWithoutResetsEqualsTheFreeSawtooth)
{
    constexpr uint32_t n = 512;
    PhaseGen generator;
    PrepareGenerator(generator, 1234.5f, 0.3f, n);
    // A master reports its own wraps, so its flag and time signals are replaced below; left in
    // place they would act as sync events.
    generator.SetParameter(PhaseGen::kHSMaster, 1.0f);
    ModuleHarness g(0, 5, n);
    g.Run(generator);
    float* inputs[5] = {g.mOutputs[0].Data(), g.mOutputs[1].Data(), nullptr, g.mOutputs[3].Data(),
                        g.mOutputs[4].Data()};
    testkit::SignalBuffer noSync(n, 0.0f);
    inputs[2] = noSync.Data();
    // Times to the (absent) sync: far away.
    testkit::SignalBuffer farAway(n, dsp::kPolyBlepNoEvent);
    inputs[3] = farAway.Data();
    inputs[4] = farAway.Data();

    auto render = [&](bool slave) {
        Saw saw;
        saw.Init(kRate, n);
        saw.SetParameter(Saw::kOn, 1.0f);
        saw.SetParameter(Saw::kAAOn, 1.0f);
        saw.SetParameter(Saw::kHSSlave, slave ? 1.0f : 0.0f);
        // A reset phase that differs from the running phase: a reset taken by mistake would move
        // the output away from the free saw.
        saw.SetParameter(Saw::kHSPhase0, 0.2f);
        ModuleHarness s(0, 1, n);
        dsp::ProcessContext context = s.Context();
        context.mInputs = inputs;
        context.mInputCount = 5;
        dsp::RunModule(saw, context);
        return std::vector<float>(s.mOutputs[0].Data(), s.mOutputs[0].Data() + n);
    };
    const auto free = render(false);
    const auto synced = render(true);
    // The sync path holds its output to -1 .. 1 and the free path does not, so the free samples
    // are clamped before the exact comparison.
    for (uint32_t i = 0; i < n; ++i)
        EXPECT_EQ(synced[i], std::clamp(free[i], -1.0f, 1.0f)) << i;
}

TEST(PolyBlepSquare, EdgesAndNaiveForm)
{
    Square square;
    square.Init(kRate, 8);
    square.SetParameter(Square::kOn, 1.0f);
    square.SetParameter(Square::kAAOn, 1.0f);
    square.SetParameter(Square::kPulseWidth, 0.5f);
    ModuleHarness h(6, 1, 8);
    // At width 0.5 the square rises at phase 0 and falls at 0.5. With increment 0.01, 0.995 is
    // half a sample before the rise and 0.505 half a sample after the fall.
    const float phases[8] = {0.0f, 0.5f, 0.25f, 0.75f, 0.995f, 0.505f, 0.3f, 0.9f};
    for (uint32_t i = 0; i < 8; ++i)
    {
        h.mInputs[0][i] = phases[i];
        h.mInputs[1][i] = 0.01f;
    }
    h.Run(square);
    EXPECT_EQ(h.mOutputs[0][0], 0.0f); // rising edge midpoint: 1 + P(0)
    EXPECT_EQ(h.mOutputs[0][1], 0.0f); // falling edge midpoint: -1 - P(0)
    EXPECT_EQ(h.mOutputs[0][2], 1.0f);
    EXPECT_EQ(h.mOutputs[0][3], -1.0f);
    // Both samples sit on the low side, half a sample from an edge. The residual is negative
    // there, so subtracting it lifts them above -1 towards the midpoint.
    EXPECT_NEAR(h.mOutputs[0][4], -1.0f - dsp::PolyBlepResidual(0.5f), 2e-6f);
    EXPECT_NEAR(h.mOutputs[0][5], -1.0f - dsp::PolyBlepResidual(0.5f), 2e-6f);

    square.SetParameter(Square::kAAOn, 0.0f);
    square.SetParameter(Square::kPulseWidth, 0.25f);
    h.Run(square);
    // At width 0.25 only phase 0 is high. Phase 0.25 is already low, so the falling edge belongs
    // to the low part.
    const float naive[8] = {1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(h.mOutputs[0][i], naive[i]) << i;
    EXPECT_EQ(h.mOutputs[0][0], 1.0f);
}

TEST(PolyBlepSine, MatchesTheLibrarySineAndIgnoresSyncWithoutResets)
{
    constexpr uint32_t n = 256;
    Sine sine;
    sine.Init(kRate, n);
    sine.SetParameter(Sine::kOn, 1.0f);
    sine.SetParameter(Sine::kAAOn, 1.0f);
    // The sine runs as a sync slave, but both event times say no event, so it has to stay a plain
    // sine.
    sine.SetParameter(Sine::kHSSlave, 1.0f);
    ModuleHarness h(5, 1, n);
    for (uint32_t i = 0; i < n; ++i)
    {
        h.mInputs[0][i] = static_cast<float>(i) / n;
        h.mInputs[1][i] = 1.0f / n;
        h.mInputs[3][i] = dsp::kPolyBlepNoEvent;
        h.mInputs[4][i] = dsp::kPolyBlepNoEvent;
    }
    h.Run(sine);
    for (uint32_t i = 0; i < n; ++i)
        EXPECT_NEAR(h.mOutputs[0][i], std::sin(2.0 * std::numbers::pi * i / n), 2e-6) << i;
    // Covers a little over three turns in each direction, so the reduction to one turn is tested
    // for both signs.
    for (float x = -20.0f; x < 20.0f; x += 0.37f)
    {
        EXPECT_NEAR(dsp::SinePolynomialSin(x), std::sin(x), 2e-6f) << x;
        EXPECT_NEAR(dsp::SinePolynomialCos(x), std::cos(x), 2e-6f) << x;
    }
    sine.SetParameter(Sine::kOn, 0.0f);
    h.Run(sine);
    EXPECT_EQ(testkit::Peak(h.mOutputs[0].Data(), n), 0.0);
}

// The block path computes four samples at a time: each must be the scalar sine's value bit for bit, over
// every octant, both signs, the exact octant boundaries, signed zeros, values past the int range and
// non-finite phases. Sync is off, so the output is the plain sine of each phase.
TEST(PolyBlepSine, BlockPathGivesTheScalarSineBitForBit)
{
    std::vector<float> phases = {0.0f,
                                 -0.0f,
                                 0.125f,
                                 0.25f,
                                 0.375f,
                                 0.5f,
                                 0.625f,
                                 0.75f,
                                 0.875f,
                                 1.0f,
                                 -0.125f,
                                 -0.5f,
                                 1e-30f,
                                 -1e-30f,
                                 1e9f,
                                 -1e9f,
                                 3e9f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    // Steps through about 4.1 cycles on each side of zero at a spacing that shares no simple ratio
    // with the octants.
    for (int k = -3000; k < 3000; ++k)
        phases.push_back(static_cast<float>(k) * 0.0013717f);
    // Eight at a time, then four, then one by one.
    while (phases.size() % 8 != 7)
        phases.push_back(0.3f);
    const auto n = static_cast<uint32_t>(phases.size());
    for (const bool wide : {true, false})
    {
        dsp::cpu::AllowWideKernels(wide);
        Sine sine;
        sine.Init(kRate, static_cast<int32_t>(n));
        sine.SetParameter(Sine::kOn, 1.0f);
        ModuleHarness h(5, 1, n);
        for (uint32_t i = 0; i < n; ++i)
            h.mInputs[0][i] = phases[i];
        h.Run(sine);
        for (uint32_t i = 0; i < n; ++i)
        {
            // The phase is scaled in single precision with this exact constant, as the block path
            // must do. A product in double would round differently and break the bit comparison.
            const float expected = dsp::SinePolynomialSin(6.2831855f * phases[i]);
            EXPECT_EQ(std::bit_cast<uint32_t>(h.mOutputs[0][i]), std::bit_cast<uint32_t>(expected))
                << "phase " << phases[i] << (wide ? " (wide)" : "");
        }
    }
    dsp::cpu::AllowWideKernels(true);
}

TEST(PolyBlepPostFilter, NineTapsUnityDcAndFourSampleDelay)
{
    dsp::PolyBlepPostFilter filter;
    filter.Init(kRate, 16);
    filter.SetParameter(dsp::PolyBlepPostFilter::kOn, 1.0f);
    ModuleHarness h(1, 1, 16);
    // A single 1 at sample 0 makes the output list the taps in order. The block of 16 is longer
    // than the nine taps, so the zeros after them are checked too.
    h.mInputs[0][0] = 1.0f;
    h.Run(filter);
    // The taps are symmetric about the fifth, which gives the delay of four samples. They sum to
    // 2.2223659 - 2 x 0.6111830, about 1, hence the unity gain at DC.
    const float taps[9] = {0.014249048f, -0.059806786f, 0.25977209f,   -0.82539731f, 2.2223659f,
                           -0.82539731f, 0.25977209f,   -0.059806786f, 0.014249048f};
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(h.mOutputs[0][i], taps[i]) << i;
    for (uint32_t i = 9; i < 16; ++i)
        EXPECT_EQ(h.mOutputs[0][i], 0.0f);

    // DC passes with gain 1 once the history has filled.
    h.mInputs[0].Fill(0.5f);
    h.Run(filter);
    // The last sample is used because the first eight still mix in input from the block before.
    EXPECT_NEAR(h.mOutputs[0][15], 0.5f, 1e-5f);

    // Reset clears the history; off copies.
    filter.Reset(false);
    h.mInputs[0].Fill(0.0f);
    h.Run(filter);
    EXPECT_EQ(testkit::Peak(h.mOutputs[0].Data(), 16), 0.0);
    filter.SetParameter(dsp::PolyBlepPostFilter::kOn, 0.0f);
    h.mInputs[0][3] = 0.7f;
    h.Run(filter);
    // Switched off, the sample comes out at its own index 3 and not four samples later.
    EXPECT_EQ(h.mOutputs[0][3], 0.7f);
}

// The free-running phase is Frac(phase + increment) sample after sample, bit for bit, across blocks and wraps:
// increments from tiny to most of a cycle a sample, starts just below a wrap, a quarter cycle that lands on the
// wrap.
TEST(PolyBlepPhaseGen, FreeRunningPhaseIsTheWrappedSumBitForBit)
{
    struct Case
    {
        float frequency;
        float phase0;
        float rate;
    };
    // Increments per sample range from about 2.3e-7 (0.01 Hz) to 0.907 (19999 Hz at 22050). 11025
    // Hz is exactly 0.25 a sample, so from 0.75 the first sum is exactly 1 and must give phase 0.
    for (const Case c : {Case {441.0f, 0.25f, kRate}, Case {0.01f, 0.9999999f, kRate}, Case {20000.0f, 0.99f, kRate},
                         Case {19999.0f, 0.5f, 22050.0f}, Case {11025.0f, 0.75f, kRate}, Case {3.0f, 0.0f, 176400.0f}})
    {
        PhaseGen generator;
        PrepareGenerator(generator, c.frequency, c.phase0, kBlock, c.rate);
        ModuleHarness h(0, 5, kBlock);
        // The flag and the previous phase live outside the block loop, so the first sample of a
        // later block is checked against the last of the one before.
        bool first = true;
        float previous = 0.0f;
        int wraps = 0;
        for (int block = 0; block < 40; ++block)
        {
            h.Run(generator);
            // Taken from the generator's output and not computed again, so that the sum below adds
            // the very float the generator reports.
            const float delta = h.mOutputs[1][0];
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                const float phase = h.mOutputs[0][i];
                if (!first)
                {
                    const float x = previous + delta;
                    // For a tiny negative x such as -1e-9 this difference rounds to 1.0; the next
                    // line turns that into 0, which keeps the phase below one.
                    const float f = x - std::floor(x);
                    const float expected = f < 1.0f ? f : 0.0f;
                    ASSERT_EQ(std::bit_cast<uint32_t>(phase), std::bit_cast<uint32_t>(expected))
                        << c.frequency << " Hz, block " << block << ", sample " << i;
                    // With an increment under one half, only a wrap moves the phase by more than
                    // 0.5: a step of 0.25 from 0.9 goes to 0.15, a change of 0.75.
                    wraps += std::fabs(phase - previous) > 0.5f ? 1 : 0;
                }
                previous = phase;
                first = false;
            }
        }
        // The cases that run several cycles cross their wraps.
        if (std::fabs(c.frequency) * 40.0f * kBlock / c.rate > 2.0f)
        {
            // The 40 blocks are 2560 samples: 441 Hz makes 25.6 cycles, while 3 Hz at 176400 makes
            // only 0.04 and is not asked for a wrap.
            EXPECT_GT(wraps, 0) << c.frequency << " Hz";
        }
    }
}
