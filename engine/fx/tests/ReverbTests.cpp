// The plate reverb: its tail, size, freeze, mix law, pre-delay and the building blocks behind them.

#include "engine/fx/AllpassDelayLine.h"
#include "engine/core/FastSinCos.h"
#include "engine/core/WideKernels.h"
#include "engine/fx/Reverb.h"
#include "engine/fx/tests/DelayReverbTestRig.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace
{
using namespace dlyrig;
using dsp::DattorroCore;
using dsp::Reverb;

// Inputs 0 and 1 carry the audio and 2 to 10 take modulations; a rig with fewer leaves the rest
// absent.
constexpr uint32_t kReverbInputs = 11;

// Wet-only reverb at 44.1 kHz (the dry path closed by the equal-power law).
void WetOnly(Reverb& reverb)
{
    // At this end the dry gain is the cosine of a quarter turn, which rounding may leave slightly
    // off zero. Tests that look for the missing dry signal therefore use a small limit instead of
    // exact equality.
    reverb.SetParameterPlain(Reverb::kWet, 1.0f);
}

// Seconds until the tail's short-time level has fallen 30 dB below its first 50 ms.
double DecayTime30(const std::vector<float>& tail)
{
    // The 50 ms windows advance by half their length, so the result has a resolution of 25 ms and
    // is at least 0.05 s. The limit is an amplitude ratio of 10^-1.5, about 0.032. A tail that
    // never falls that far, or one that is silent from the start, returns its full length.
    const size_t window = Samples(0.05);
    const double reference = RmsOf(tail, 0, window);
    for (size_t start = window; start + window <= tail.size(); start += window / 2)
        if (RmsOf(tail, start, start + window) < reference * std::pow(10.0, -30.0 / 20.0))
            return static_cast<double>(start) / kRate;
    return static_cast<double>(tail.size()) / kRate;
}

TEST(Reverb, DecayGrowsWithSize)
{
    ScopedFlushToZero ftz;
    double previous = 0.0;
    for (float size : {0.3f, 0.8f, 1.5f})
    {
        Reverb reverb;
        WetOnly(reverb);
        reverb.SetParameterPlain(DattorroCore::kSize, size);
        reverb.Init(kRate, kBlock);
        Rig rig(kReverbInputs, 2);
        const auto out = rig.Render(reverb, Noise(Samples(0.1)), Samples(6.0));
        // The noise stops at 0.1 s and the measurement starts at 0.15 s, so the reference window
        // holds decaying tail only. The slice is 5.85 s long, which is also the longest time that
        // can be reported.
        const double t30 = DecayTime30(Slice(out[0], Samples(0.15), out[0].size()));
        // The factors chain: size 1.5 must ring more than 1.96 times as long as size 0.3. The
        // first pass compares with 0 and only sets the baseline.
        EXPECT_GT(t30, previous * 1.4) << "size " << size;
        previous = t30;
    }
}

TEST(Reverb, TailDecaysBelowMinus90DbWithoutDenormalTrouble)
{
    // No flush-to-zero here: the tail must die out on its own arithmetic.
    Reverb reverb;
    WetOnly(reverb);
    reverb.SetParameterPlain(DattorroCore::kSize, 0.5f);
    reverb.Init(kRate, kBlock);
    Rig rig(kReverbInputs, 2);
    const std::vector<float> input = Noise(Samples(0.2));
    const auto out = rig.Render(reverb, input, Samples(8.0));
    const double inputPeak = testkit::Peak(input);
    for (const auto& channel : out)
    {
        EXPECT_TRUE(testkit::AllFinite(channel));
        // The input ends at 0.2 s and the last 0.2 s of the 8 s are measured, so the tail has 7.6
        // s to fall. The limit of -90 dB is about 3.2e-5 of the input's peak.
        const double tailPeak = PeakOf(channel, channel.size() - Samples(0.2), channel.size());
        EXPECT_LT(testkit::ToDb(tailPeak / inputPeak), -90.0);
    }
}

TEST(Reverb, FreezeSustainsTheTailWhileTheDryPasses)
{
    ScopedFlushToZero ftz;
    Reverb frozen;
    Reverb reference;
    Rig frozenRig(kReverbInputs, 2);
    Rig referenceRig(kReverbInputs, 2);
    for (Reverb* reverb : {&frozen, &reference})
    {
        reverb->SetParameter(Reverb::kWet, 0.5f);
        reverb->Init(kRate, kBlock);
    }
    const std::vector<float> noise = Noise(Samples(0.5));
    // Both reverbs get the same signal, parameter changes and segment lengths up to the last
    // render. Their states then agree sample for sample, and any later difference stems from the
    // impulse alone. Changing a segment for one of them means changing it for the other.
    frozenRig.Render(frozen, noise, noise.size());
    referenceRig.Render(reference, noise, noise.size());
    frozen.SetParameter(DattorroCore::kFreeze, 1.0f);
    reference.SetParameter(DattorroCore::kFreeze, 1.0f);

    // Let the decay reach 1, then compare the level two seconds apart.
    frozenRig.Render(frozen, {}, Samples(1.0));
    const auto early = frozenRig.Render(frozen, {}, Samples(0.5));
    frozenRig.Render(frozen, {}, Samples(1.5));
    for (double seconds : {1.0, 0.5, 1.5})
        referenceRig.Render(reference, {}, Samples(seconds));
    // The level before comes from the frozen reverb and the level after from the reference,
    // because the former's last segment contains the impulse. The two stretches start 1 s and 3 s
    // after the freeze.
    const double before = RmsOf(early[0], 0, early[0].size());

    // New input reaches the output only through the dry path, at cos(pi/4).
    const auto late = frozenRig.Render(frozen, Impulse(1, 0.25f), Samples(0.5));
    const auto silent = referenceRig.Render(reference, {}, Samples(0.5));
    const double after = RmsOf(silent[0], 0, silent[0].size());
    EXPECT_GT(before, 1e-3);
    EXPECT_NEAR(testkit::ToDb(after / before), 0.0, 1.5);
    // Subtracting the reference removes the sustained tail and leaves the dry share of the
    // impulse, 0.25 * 0.7071 = 0.1768.
    EXPECT_NEAR(late[0][0] - silent[0][0], 0.25f * std::cos(static_cast<float>(std::numbers::pi / 4.0)), 1e-6f);
    // From the second sample on the outputs must be identical; any input leaking into the frozen
    // tank would surface here sooner or later.
    for (size_t i = 1; i < late[0].size(); ++i)
        ASSERT_EQ(late[0][i], silent[0][i]) << i;
    EXPECT_TRUE(frozen.Tank().IsFrozen());
}

TEST(Reverb, WetZeroIsTheDryInputAndMSMixZeroMakesBothWetChannelsEqual)
{
    ScopedFlushToZero ftz;
    {
        Reverb reverb;
        reverb.SetParameterPlain(Reverb::kWet, 0.0f);
        reverb.Init(kRate, kBlock);
        Rig rig(kReverbInputs, 2);
        // Different seeds make the channels distinct, so swapped or mixed channels would not go
        // unnoticed.
        const std::vector<float> left = Noise(Samples(0.3), 0.5f, 1u);
        const std::vector<float> right = Noise(Samples(0.3), 0.5f, 2u);
        const auto out = rig.Render(reverb, left, right, left.size());
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ(out[0][i], left[i]) << i;
            ASSERT_EQ(out[1][i], right[i]) << i;
        }
    }
    {
        Reverb reverb;
        WetOnly(reverb);
        reverb.SetParameterPlain(Reverb::kMSMix, 0.0f);
        reverb.Init(kRate, kBlock);
        Rig rig(kReverbInputs, 2);
        const auto out = rig.Render(reverb, Noise(Samples(0.2)), Samples(0.5));
        // Two silent channels would be equal as well, so the tail has to be shown to exist first.
        EXPECT_GT(testkit::Rms(out[0]), 1e-3);
        EXPECT_EQ(out[0], out[1]);
    }
}

TEST(Reverb, WetOneRemovesTheDrySignalAndOutputGainScales)
{
    ScopedFlushToZero ftz;
    Reverb reverb;
    WetOnly(reverb);
    reverb.SetParameterPlain(Reverb::kOutputGain, 20.0f);
    reverb.Init(kRate, kBlock);
    // The parameter is in decibels: 10^(20/20) = 10. The limit of 1e-5 below applies after this
    // gain, so the dry residue before it must stay under 1e-6.
    EXPECT_FLOAT_EQ(reverb.GetLinearGain(), 10.0f);
    Rig rig(kReverbInputs, 2);
    const auto out = rig.Render(reverb, Impulse(), Samples(0.01));
    // The tank answers after its first taps; the impulse itself is gone.
    EXPECT_LT(std::fabs(out[0][0]), 1e-5f);
    EXPECT_LT(std::fabs(out[1][0]), 1e-5f);
}

TEST(Reverb, PredelayShiftsTheTailBySampleCount)
{
    ScopedFlushToZero ftz;
    auto onset = [](float predelaySeconds) {
        Reverb reverb;
        WetOnly(reverb);
        reverb.SetParameterPlain(DattorroCore::kPredelay, predelaySeconds);
        reverb.Init(kRate, kBlock);
        Rig rig(kReverbInputs, 2);
        const auto out = rig.Render(reverb, Impulse(), Samples(0.3));
        // The threshold sits just above zero so that a rounding residue of the dry impulse at
        // sample 0 does not count as the onset.
        return FirstAbove(out[0], 1e-7f);
    };
    const size_t without = onset(0.0f);
    const size_t with = onset(0.1f);
    // The undelayed onset has to come early, otherwise the difference below would say nothing
    // about the pre-delay. That difference is 0.1 s * 44100 = 4410 samples.
    ASSERT_LT(without, Samples(0.1));
    EXPECT_EQ(with - without, 4410u);
}

TEST(Reverb, SizeOffsetInputAndModulationsKeepTheOutputFinite)
{
    ScopedFlushToZero ftz;
    Reverb reverb;
    reverb.Init(kRate, kBlock);
    Rig rig(kReverbInputs, 2);
    // Every modulation input is driven at once, and input 9 far harder than the others, so limits
    // inside the reverb have to hold in combination. The level check at the end rules out an
    // output that is finite only because it is silent.
    for (uint32_t input = 2; input < kReverbInputs; ++input)
        rig.Modulate(input, input == 9 ? 5.0f : 0.7f);
    const auto out = rig.Render(reverb, Noise(Samples(0.5)), Samples(1.5));
    EXPECT_TRUE(testkit::AllFinite(out[0]));
    EXPECT_TRUE(testkit::AllFinite(out[1]));
    EXPECT_GT(testkit::Rms(out[0]), 1e-4);
}

// The tank at a settled size steps its lines through local indices once they are written through; the
// reference arithmetic keeps the lines' own steps. Both must give the same samples, through a size glide
// (new lengths, then settled again) and a freeze.
TEST(Reverb, SettledTankIsTheReferenceTankBitForBit)
{
    ScopedFlushToZero ftz;
    for (const float size : {0.1f, 1.0f, 1.9f})
    {
        SCOPED_TRACE(size);
        auto render = [size](bool fast) {
            Reverb reverb;
            WetOnly(reverb);
            reverb.SetParameterPlain(DattorroCore::kSize, size);
            reverb.SetParameterPlain(DattorroCore::kSmoothTimeDelay, 0.1f);
            reverb.SetParameterPlain(DattorroCore::kPredelay, 0.01f);
            reverb.Init(kRate, kBlock);
            Rig rig(kReverbInputs, 2);
            rig.Modulate(5, 0.3f); // decay
            rig.Modulate(8, 0.4f); // damping
            // This switch is shared by the whole process, not owned by the reverb. It is set
            // before the first block and turned back on at the end, so that later tests do not run
            // on the reference arithmetic.
            dsp::cpu::AllowFastArithmetic(fast);
            auto out = rig.Render(reverb, Noise(Samples(0.3), 0.5f, 3u), Noise(Samples(0.3), 0.5f, 4u), Samples(0.8));
            // The size is mirrored about 1: 0.1 glides to 1.9 and 1.9 to 0.1, which covers growing
            // and shrinking lines. For 1.0 the target equals the start, so that case stays settled
            // throughout.
            reverb.SetParameterPlain(DattorroCore::kSize, 2.0f - size);
            auto glide = rig.Render(reverb, Noise(Samples(0.2), 0.5f, 5u), Samples(1.0));
            reverb.SetParameter(DattorroCore::kFreeze, 1.0f);
            auto frozen = rig.Render(reverb, Noise(Samples(0.2), 0.5f, 6u), Samples(0.3));
            dsp::cpu::AllowFastArithmetic(true);
            for (size_t c = 0; c < 2; ++c)
            {
                out[c].insert(out[c].end(), glide[c].begin(), glide[c].end());
                out[c].insert(out[c].end(), frozen[c].begin(), frozen[c].end());
            }
            return out;
        };
        const auto fast = render(true);
        const auto reference = render(false);
        // Guards the comparison against passing on two silent renders.
        ASSERT_GT(testkit::Rms(reference[0]), 1e-3);
        EXPECT_EQ(fast[0], reference[0]);
        EXPECT_EQ(fast[1], reference[1]);
    }
}

TEST(Reverb, AbsentInputsAreSilence)
{
    ScopedFlushToZero ftz;
    const std::vector<float> left = Noise(Samples(0.2));
    Reverb withNull;
    Reverb withZeros;
    for (Reverb* reverb : {&withNull, &withZeros})
        reverb->Init(kRate, kBlock);
    // The right input is missing in one rig and filled with zeros in the other; the results must
    // match exactly, so a missing input may not switch to a different calculation.
    Rig nullRig(kReverbInputs, 2);
    nullRig.DisconnectInput(1);
    Rig zeroRig(kReverbInputs, 2);
    const auto a = nullRig.Render(withNull, left, {}, Samples(0.5));
    const auto b = zeroRig.Render(withZeros, left, std::vector<float>(left.size(), 0.0f), Samples(0.5));
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);

    // No inputs at all and a single output: silence out, nothing read.
    Reverb bare;
    // With no inputs and one output, the reverb has to go by the port counts before it touches a
    // second input or output.
    bare.Init(kRate, kBlock);
    Rig bareRig(0, 1);
    const auto out = bareRig.Render(bare, {}, {}, Samples(0.05));
    EXPECT_EQ(testkit::Peak(out[0]), 0.0);
}

TEST(Reverb, TankScalesFromTheRateAndFallsBackBelow10kHz)
{
    Reverb reverb;
    reverb.Init(44100.0f, kBlock);
    // The tank's lengths refer to 29761 Hz, and 44100 / 29761 = 1.4818. A stage of 1800 samples
    // thus becomes about 2667 at size 1.
    EXPECT_NEAR(reverb.Tank().GetRateRatio(), 1.4818, 1e-4);
    EXPECT_EQ(reverb.Tank().GetPredelayCapacity(), 8825);
    // Every stage fits the longest read: the scaled length at the largest size plus the excursion.
    const float maxSize = reverb.Tank().Parameter(DattorroCore::kSize).mMax;
    const float lengths[8] = {142, 407, 379, 277, 908, 2656, 672, 1800};
    for (int i = 0; i < 8; ++i)
        EXPECT_GT(reverb.Tank().Stage(i).GetCapacity(), static_cast<int>(maxSize * 1.4818f * lengths[i]) + 1) << i;

    Reverb low;
    // Scaling to 8000 Hz would shrink the lines to about 0.27 of their length; the tank keeps its
    // reference rate and a ratio of 1 instead.
    low.Init(8000.0f, kBlock);
    EXPECT_EQ(low.Tank().GetSampleRate(), 29761.0f);
    EXPECT_NEAR(low.Tank().GetRateRatio(), 1.0, 1e-4);
}

// The modulated all-pass at a constant whole delay: |H| = 1.
TEST(Reverb, AllpassStageIsAllPass)
{
    dsp::AllpassDelayLine stage;
    stage.Resize(64);
    stage.SetLength(37);
    stage.SetCoefficient(-0.7f);
    // The echo returns every 37 samples at 0.7 of its former level, so after 32768 samples, some
    // 885 rounds, nothing measurable is cut off and the sum equals the full response.
    std::vector<float> h(1 << 15);
    for (size_t n = 0; n < h.size(); ++n)
        h[n] = stage.Process(n == 0 ? 1.0f : 0.0f, 0.0f);
    for (double f : {50.0, 440.0, 1000.0, 5000.0, 15000.0})
    {
        std::complex<double> sum = 0.0;
        for (size_t n = 0; n < h.size(); ++n)
            sum += static_cast<double>(h[n]) * std::polar(1.0, -2.0 * std::numbers::pi * f * n / kRate);
        EXPECT_NEAR(std::abs(sum), 1.0, 1e-5) << f;
    }
}

TEST(Reverb, PolynomialSineAndCosineMatchTheLibrary)
{
    for (int i = -4000; i <= 4000; ++i)
    {
        // The range spans about three periods, so the reduction of larger arguments is tested too.
        // The absolute part of the tolerance matters near the zero crossings, where a purely
        // relative one would shrink to nothing.
        const float x = static_cast<float>(i) * 0.0025f; // about -10 to 10 radians
        float s;
        float c;
        dsp::SinCosPoly(x, s, c);
        const float refS = std::sin(x);
        const float refC = std::cos(x);
        EXPECT_NEAR(s, refS, 2e-7f + 2.5e-7f * std::fabs(refS)) << x;
        EXPECT_NEAR(c, refC, 2e-7f + 2.5e-7f * std::fabs(refC)) << x;
    }
    float s;
    float c;
    dsp::SinCosPoly(0.0f, s, c);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(c, 1.0f);
}
} // namespace
