/*
 * Renders the sub-oscillator from a synthetic phase ramp and compares it with closed formulas,
 * with a second rig set up differently, or with plain bounds. SubOscRig writes phase and phase
 * step into the first two harness inputs, runs the module block by block and joins the output. Its
 * sample number carries on between calls to Render, so the phase stays continuous when a test
 * changes a parameter in between. The last test needs no rig: it checks the static phase wrapping
 * against scalar arithmetic, bit for bit.
 */
#include "engine/core/WideKernels.h"
#include "engine/voice/SubOsc.h"
#include "testkit/ModuleHarness.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using testkit::ModuleHarness;
using Processor::SubOsc;

namespace
{
constexpr float kRate = 48000.0f;

// A sub-oscillator fed with phase i / period (exact in binary for powers of two) and a silent,
// inactive level input.
struct SubOscRig
{
    explicit SubOscRig(uint32_t block = 256, uint32_t period = 64) : harness(6, 1, block), period(period)
    {
        sub.Init(kRate, static_cast<int32_t>(block));
        // A volume of 0 dB is a gain of 1, so waveforms can be compared without scaling.
        sub.SetParameterPlain(SubOsc::kVolume, 0.0f);
        harness.mInputs[5].Resize(block, 0.0f, false);
        // Resize may move the samples, so the pointer the module reads through is fetched again.
        harness.mInputPointers[5] = harness.mInputs[5].Data();
    }

    std::vector<float> Render(uint32_t blocks)
    {
        std::vector<float> out;
        for (uint32_t b = 0; b < blocks; ++b)
        {
            for (uint32_t i = 0; i < harness.mBlockSize; ++i)
            {
                harness.mInputs[0][i] = static_cast<float>(sample % period) / static_cast<float>(period);
                // The phase advance per sample, which has to agree with the ramp on input 0: with
                // period 64 both move by 1/64.
                harness.mInputs[1][i] = 1.0f / static_cast<float>(period);
                ++sample;
            }
            harness.Run(sub);
            out.insert(out.end(), harness.mOutputs[0].Data(), harness.mOutputs[0].Data() + harness.mBlockSize);
        }
        return out;
    }

    SubOsc sub;
    ModuleHarness harness;
    uint32_t period;
    uint32_t sample = 0;
};
} // namespace

TEST(SubOsc, ParameterTableAfterConstruction)
{
    struct Row
    {
        const char* name;
        int32_t kind;
        float minimum;
        float maximum;
        float plain;
    };
    const Row rows[] = {
        {"Octave", 18, -2.0f, 0.0f, -2.0f},     {"Waveform", 18, 0.0f, 2.0f, 0.0f},
        {"Volume", 1, -70.0f, 6.0f, -70.0f},    {"InvertSinus", 18, 0.0f, 1.0f, 0.0f},
        {"OffsetRmpSqr", 18, 0.0f, 1.0f, 0.0f},
    };
    // Neither Init nor a setter is called, so the plain values are those the constructor leaves.
    // Rows stand in parameter index order.
    SubOsc sub;
    EXPECT_EQ(sub.GetName(), "SubOsc");
    EXPECT_EQ(sub.GetInputCount(), 6);
    EXPECT_EQ(sub.GetOutputCount(), 1);
    ASSERT_EQ(sub.GetParameterCount(), 5u);
    for (uint32_t i = 0; i < 5; ++i)
    {
        const dsp::ModuleParameter& p = sub.Parameter(i);
        EXPECT_EQ(p.GetName(), rows[i].name);
        EXPECT_EQ(p.mKind, rows[i].kind) << rows[i].name;
        EXPECT_EQ(p.mMin, rows[i].minimum) << rows[i].name;
        EXPECT_EQ(p.mMax, rows[i].maximum) << rows[i].name;
        EXPECT_EQ(sub.GetParameterPlain(i), rows[i].plain) << rows[i].name;
    }
    EXPECT_EQ(sub.Parameter(SubOsc::kOctave).mStepCount, 3.0f);
    EXPECT_EQ(sub.Parameter(SubOsc::kWaveform).mStepCount, 3.0f);
}

TEST(SubOsc, OctaveMultipliesThePhase)
{
    struct Case
    {
        float octave;
        double expectedHz;
    };
    for (const Case c : {Case {-2.0f, 375.0}, Case {-1.0f, 750.0}, Case {0.0f, 1500.0}})
    {
        // 48000 / 128 gives 375 Hz. Octave -2 passes the phase through as it is, and each octave
        // up doubles it, so octave 0 runs at four times the input.
        SubOscRig rig(256, 128); // phase at 375 Hz
        rig.sub.SetParameterPlain(SubOsc::kOctave, c.octave);
        const auto out = rig.Render(64);
        EXPECT_NEAR(testkit::FundamentalFrequency(out.data(), out.size(), kRate), c.expectedHz, 1.0) << c.octave;
    }
}

TEST(SubOsc, HalfCycleOffsetsOfSawtoothAndSquare)
{
    // For the sawtooth the offset applies with "OffsetRmpSqr" off, for the square with it on.
    for (const float waveform : {1.0f, 2.0f})
    {
        SubOscRig withOffset;
        SubOscRig without;
        withOffset.sub.SetParameterPlain(SubOsc::kWaveform, waveform);
        without.sub.SetParameterPlain(SubOsc::kWaveform, waveform);
        withOffset.sub.SetParameterPlain(SubOsc::kOffsetRmpSqr, waveform == 1.0f ? 0.0f : 1.0f);
        without.sub.SetParameterPlain(SubOsc::kOffsetRmpSqr, waveform == 1.0f ? 1.0f : 0.0f);
        const auto a = withOffset.Render(2);
        const auto b = without.Render(2);
        EXPECT_EQ(withOffset.sub.GetPhaseOffset(), 0.5f);
        EXPECT_EQ(without.sub.GetPhaseOffset(), 0.0f);
        // Half of a 64-sample cycle is 32 samples, so the shifted wave at i equals the unshifted
        // one at i + 32. The first 16 samples are left out because these waveforms come out late
        // and need a few samples to settle.
        for (size_t i = 16; i + 32 < a.size(); ++i)
            EXPECT_NEAR(a[i], b[i + 32], 1e-6f) << waveform << " " << i;
    }
}

TEST(SubOsc, InvertSinusFlipsOnlyTheSine)
{
    for (const float waveform : {0.0f, 1.0f, 2.0f})
    {
        SubOscRig plain;
        SubOscRig inverted;
        plain.sub.SetParameterPlain(SubOsc::kWaveform, waveform);
        inverted.sub.SetParameterPlain(SubOsc::kWaveform, waveform);
        // The range is 0 to 1, so the normalised 1 is also the plain 1.
        inverted.sub.SetParameter(SubOsc::kInvertSinus, 1.0f);
        const auto a = plain.Render(2);
        const auto b = inverted.Render(2);
        // Exact equality is fair, as changing the sign of a float does not round.
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ(b[i], waveform == 0.0f ? -a[i] : a[i]) << waveform << " " << i;
    }
    // Sine: sign x sin(2 pi phase) x gain.
    SubOscRig rig;
    const auto sine = rig.Render(1);
    for (size_t i = 0; i < sine.size(); ++i)
        EXPECT_NEAR(sine[i], std::sin(2.0 * std::numbers::pi * static_cast<double>(i % 64) / 64.0), 2e-6);
}

TEST(SubOsc, SawtoothAndSquareAreFourSamplesLateAndInverted)
{
    SubOscRig rig(256, 64);
    rig.sub.SetParameterPlain(SubOsc::kWaveform, 1.0f);
    // For the sawtooth this switch turns the half-cycle offset off, so the jump stays at phase 0.
    rig.sub.SetParameterPlain(SubOsc::kOffsetRmpSqr, 1.0f);
    const auto saw = rig.Render(1);
    // The band-limited jump at phase 0 (sample 64) has its midpoint four samples later.
    EXPECT_NEAR(saw[68], 0.0f, 1e-5f);
    // Four samples late, sample 64 still shows phase 60/64, close to -(2 x 0.9375 - 1) = -0.875,
    // so the jump has not passed yet.
    EXPECT_GT(std::fabs(saw[64]), 0.5f);
    // Inverted: the ramp falls (-1 x (2 phase - 1)).
    EXPECT_GT(saw[40], saw[50]);
}

TEST(SubOsc, VolumeGainModulationAndSmoothing)
{
    SubOscRig rig(256, 64);
    rig.sub.SetParameterPlain(SubOsc::kVolume, -70.0f);
    rig.Render(1);
    // -70 dB is 10^(-70/20), about 0.000316: the lowest volume is very quiet but not zero.
    EXPECT_NEAR(rig.sub.GetTargetGain(), 0.000316228f, 1e-8f);

    // After Init the first block starts at the target gain.
    SubOscRig fresh(256, 64);
    fresh.sub.SetParameterPlain(SubOsc::kVolume, -6.0f);
    const auto first = fresh.Render(1);
    // -6 dB as a factor is 10^(-6/20), about 0.501.
    const double gain = std::pow(10.0, -0.3);
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_NEAR(first[i], gain * std::sin(2.0 * std::numbers::pi * static_cast<double>(i % 64) / 64.0), 2e-6);

    // A change ramps across one block, then the 5 ms low-pass settles.
    fresh.sub.SetParameterPlain(SubOsc::kVolume, 0.0f);
    const auto ramp = fresh.Render(1);
    // A straight ramp from 0.501 to 1 over 256 samples has reached about 0.53 at sample 16, and
    // the low-pass holds it lower still. A gain that jumped at once would give 1 here.
    EXPECT_LT(std::fabs(ramp[16]), 0.6); // sine peak near sample 16: still close to the old gain
    const auto later = fresh.Render(40); // 40 blocks of 256 at 48 kHz: over 200 ms
    // The last 256 samples hold four whole cycles, each with a sample right on the sine's peak, so
    // the peak equals the gain.
    EXPECT_NEAR(testkit::Peak(later.data() + later.size() - 256, 256), 1.0, 1e-3);

    // Level modulation beyond the normalised range stops at +6 dB.
    SubOscRig modulated(256, 64);
    modulated.sub.SetParameterPlain(SubOsc::kVolume, 0.0f);
    // Replaces the silent level input with an active one at 5, far past the top of the range. The
    // pointer has to follow, as in the rig's constructor.
    modulated.harness.mInputs[5].Resize(256, 5.0f, true);
    modulated.harness.mInputPointers[5] = modulated.harness.mInputs[5].Data();
    modulated.Render(1);
    // 6 dB is 10^0.3, about 1.995. The target gain is read instead of the output, so smoothing
    // plays no part.
    EXPECT_NEAR(modulated.sub.GetTargetGain(), std::pow(10.0f, 0.3f), 1e-5f);
}

TEST(SubOsc, BadValuesNeverReachTheOutput)
{
    const float values[] = {
        -1.0f, 2.0f, 1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (uint32_t index = 0; index < SubOsc::kParameterCount; ++index)
        for (const float v : values)
            for (const bool plain : {false, true})
                for (const float waveform : {0.0f, 1.0f, 2.0f})
                {
                    // A new rig for each mix, so one bad value cannot hide or cause the failure of
                    // another. The waveform is set first; when the index is the waveform itself,
                    // the bad value replaces it.
                    SubOscRig rig;
                    rig.sub.SetParameterPlain(SubOsc::kWaveform, waveform);
                    if (plain)
                        rig.sub.SetParameterPlain(index, v);
                    else
                        rig.sub.SetParameter(index, v);
                    const auto out = rig.Render(2);
                    ASSERT_TRUE(testkit::AllFinite(out)) << index << " " << v << " " << plain;
                    // The highest gain is about 2, so the limit of 4 leaves room for overshoot at
                    // the band-limited jumps and still catches a gain or phase out of range.
                    ASSERT_LT(testkit::Peak(out), 4.0) << index << " " << v << " " << plain;
                }
}

// The phases four at a time are the one-at-a-time values bit for bit: signed zeros, whole numbers, values
// just below a whole number, negative and very large values, infinities and not-a-numbers.
TEST(SubOsc, WrappedPhasesFourAtATimeAreTheOneAtATimeValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The list has 31 values on purpose: eight at a time takes 24, four more follow and three are
    // left, while four at a time takes 28 and leaves three. A length divisible by four would leave
    // the one-by-one tail untested. From 8388608 upwards a float has no fraction, so those must
    // wrap to 0.
    const std::vector<float> phases = {0.0f,         -0.0f,  0.25f,      0.99999994f, 1.0f,       -0.5f,       -1.0f,
                                       -0.99999994f, 3.0f,   0.4999999f, 8388607.5f,  8388608.0f, -8388609.0f, 3e9f,
                                       -3e9f,        inf,    -inf,       nan,         1e-40f,     -1e-40f,     0.7f,
                                       0.3f,         2.5f,   -2.5f,      0.1f,        1.75f,      -3.25f,      100.5f,
                                       0.5f,         0.875f, 5.0f};
    // Eight at a time on the wide kernels, four at a time on both, the tail one by one.
    for (const bool wide : {true, false})
        for (const float multiplier : {1.0f, 0.5f, 4.0f, -1.0f})
            for (const float offset : {0.0f, -0.0f, 0.5f})
            {
                // This switch is shared by the whole process, so it is turned back on after each
                // pass for the tests that follow.
                dsp::cpu::AllowWideKernels(wide);
                std::vector<float> wrapped(phases.size());
                SubOsc::WrapPhases(phases.data(), multiplier, offset, wrapped.data(),
                                   static_cast<uint32_t>(phases.size()));
                for (size_t i = 0; i < phases.size(); ++i)
                {
                    const float x = phases[i] * multiplier + offset;
                    const float f = x - std::floor(x);
                    // -3.25 has floor -4 and gives 0.75. For -1e-40 the floor is -1 and the
                    // difference rounds to exactly 1, which must become 0 to keep the phase below
                    // 1. Infinities and not-a-numbers make f not-a-number; the comparison is then
                    // false and they end as 0 too.
                    const float expected = f < 1.0f ? f : 0.0f;
                    // Bits are compared because == would accept -0 for 0.
                    EXPECT_EQ(std::bit_cast<uint32_t>(wrapped[i]), std::bit_cast<uint32_t>(expected))
                        << "phase " << phases[i] << " x " << multiplier << " + " << offset << (wide ? " (wide)" : "");
                }
                dsp::cpu::AllowWideKernels(true);
            }
}
