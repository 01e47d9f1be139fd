/*
 * Renders noise and sines through a unison effect and its mid/side width stage, then judges the
 * output by energy ratios, RMS level and tracked delay. The signal tests set parameters in plain
 * units before Init and then render through a Rig, while the voice-count test changes one module
 * between single-block renders. Start phases follow from the seed, so tests that compare renders
 * build a new module with the same seed for each one. The width stage is also tested alone, and
 * its two parameters appear as the first two of the unison.
 */
#include "engine/fx/StereoEnhancer.h"
#include "engine/fx/SuperUnison.h"

#include "ModulationFxRig.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace modfxtest;
using dsp::StereoEnhancer;
using dsp::SuperUnison;

namespace
{
std::unique_ptr<SuperUnison> MakeUnison(uint32_t seed = 77u)
{
    auto unison = std::make_unique<SuperUnison>("SuperUnison", seed);
    return unison;
}

// Takes the base class, so the same call prepares both the unison and the width stage alone.
// Parameters set beforehand are already in place when the module initialises.
void Init(dsp::Module& module, float rate = kRate)
{
    module.Init(rate, static_cast<int32_t>(kBlock));
}
} // namespace

TEST(SuperUnison, ParameterTableAsConstructed)
{
    SuperUnison unison;
    const std::vector<ParameterRow> own = {
        {2, "Voices", 18, 1.0f, 8.0f, 5.0f},
        {3, "Detune", 1, 2.0f, 30.0f, 10.0f},
        {4, "Rate", 4, 0.0f, 1.0f, 0.6f},
        {5, "Wet", 1, 0.0f, 1.0f, 0.5f},
        {6, "HPFCutoff", 4, 10.0f, 2000.0f, 250.0f},
        {7, "LPFCutoff", 4, 250.0f, 20000.0f, 20000.0f},
        {8, "ResetLFO", 18, 0.0f, 1.0f, 0.0f},
    };
    // Own parameters are numbered after those of the child, so the lambda subtracts the child
    // count: index 2 reaches own slot 0 and index 8 own slot 6.
    ExpectParameterTable(unison, own, [&](uint32_t i) -> dsp::ModuleParameter& {
        return unison.OwnParameter(i - SuperUnison::kChildParameterCount);
    });
    const std::vector<ParameterRow> child = {
        {0, "MidSideMixer_MidSideMix", 1, 0.0f, 1.0f, 0.5f},
        {1, "MidSideMixer_ConfGainComp", 18, 0.0f, 1.0f, 1.0f},
    };
    ExpectParameterTable(unison, child,
                         [&](uint32_t i) -> dsp::ModuleParameter& { return unison.Child<0>().Parameter(i); });
    // Two child rows and seven own rows make nine, so the valid indices are 0 to 8 and index 9 is
    // the first past the end.
    EXPECT_EQ(SuperUnison::kParameterCount, 9u);
    EXPECT_EQ(ParameterName(unison, 9), "");
    EXPECT_FLOAT_EQ(unison.GetParameter(0), 0.5f);
}

TEST(SuperUnison, VoiceGainsAndRateTablesAsPrinted)
{
    const float printed[8] = {1.0f, 0.771105f, 0.662338f, 0.594604f, 0.546873f, 0.510732f, 0.482046f, 0.458502f};
    for (uint32_t n = 1; n <= 8; ++n)
    {
        // The gain falls as n^-0.375: four voices give 2^-0.75 = 0.594604. That is gentler than
        // the n^-0.5 that would hold the power of n uncorrelated voices constant, so such a sum
        // still grows by n^0.25, about 1.68 times in power for eight voices.
        EXPECT_NEAR(SuperUnison::kVoiceGains[n - 1], std::pow(static_cast<double>(n), -0.375), 1e-6) << n;
        EXPECT_NEAR(SuperUnison::kVoiceGains[n - 1], printed[n - 1], 1e-6) << n;
    }
    EXPECT_FLOAT_EQ(SuperUnison::kLeftRateMultipliers[7], 1.82399f);
    EXPECT_FLOAT_EQ(SuperUnison::kRightRateMultipliers[4], 1.38612f);

    // "Voices" from 1 to 8 select the count and its gain.
    auto unison = MakeUnison();
    Init(*unison);
    Rig rig(8, 2);
    for (uint32_t n = 1; n <= 8; ++n)
    {
        unison->SetParameterPlain(SuperUnison::kVoices, static_cast<float>(n));
        // A count changed after Init has to be picked up within this one block, because the checks
        // follow directly.
        rig.Render(*unison, {}, kBlock);
        EXPECT_EQ(unison->GetVoiceCount(), n);
        EXPECT_FLOAT_EQ(unison->GetCurrentGain(), SuperUnison::kVoiceGains[n - 1]);
    }
}

// The width stage: mid energy scaled by k^2 and side energy by (2 m k)^2, k = sqrt(1 / (m + 0.5)) with
// compensation, else 1.
TEST(StereoEnhancer, MidSideEnergyFollowsTheMix)
{
    struct Case
    {
        float mMix;
        bool mCompensated;
    };
    const Case cases[] = {{0.0f, false}, {0.5f, false}, {1.0f, false}, {0.0f, true},
                          {0.5f, true},  {1.0f, true},  {0.25f, true}};
    const size_t length = 4400;
    // The two noise seeds must differ. Identical channels would have no side energy, and the side
    // ratio below would divide by zero.
    const auto left = Noise(length, 0.5f, 1u);
    const auto right = Noise(length, 0.5f, 2u);
    std::vector<float> mid(length), side(length);
    for (size_t i = 0; i < length; ++i)
    {
        mid[i] = (left[i] + right[i]) * 0.5f;
        side[i] = (left[i] - right[i]) * 0.5f;
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mMix);
        StereoEnhancer enhancer;
        enhancer.SetParameterPlain(StereoEnhancer::kMidSideMix, c.mMix);
        enhancer.SetParameterPlain(StereoEnhancer::kConfGainComp, c.mCompensated ? 1.0f : 0.0f);
        Init(enhancer);
        Rig rig(3, 2);
        const auto out = rig.Render(enhancer, {left, right}, length);
        std::vector<float> outMid(length), outSide(length);
        for (size_t i = 0; i < length; ++i)
        {
            outMid[i] = (out[0][i] + out[1][i]) * 0.5f;
            outSide[i] = (out[0][i] - out[1][i]) * 0.5f;
        }
        // For a mix of 0.25 with compensation, k = sqrt(1 / 0.75) = 1.1547, so mid energy grows by
        // 1.333 and side energy changes by (0.5 x 1.1547)^2 = 0.333.
        const double k = c.mCompensated ? std::sqrt(1.0 / (c.mMix + 0.5)) : 1.0;
        EXPECT_NEAR(Energy(outMid) / Energy(mid), k * k, 1e-4);
        EXPECT_NEAR(Energy(outSide) / Energy(side), std::pow(2.0 * c.mMix * k, 2.0), 1e-4);
        // At 0.5 with compensation both k and the side gain 2 m k are 1, so the input must come
        // back sample by sample. The energy ratios alone would accept swapped channels, since a
        // swap merely flips the sign of the side.
        if (c.mMix == 0.5f && c.mCompensated)
        {
            for (size_t i = 0; i < length; ++i)
                ASSERT_NEAR(out[0][i], left[i], 1e-6f);
        }
    }
}

TEST(SuperUnison, WetZeroPassesTheInputAndTheMixIsEqualPower)
{
    const size_t length = 8800;
    const auto left = Noise(length, 0.5f, 3u);
    const auto right = Noise(length, 0.5f, 4u);
    std::vector<std::vector<float>> outputs[3];
    const float wets[3] = {0.0f, 1.0f, 0.5f};
    for (int w = 0; w < 3; ++w)
    {
        // The same seed for the three renders gives them identical wet signals, which lets the
        // half-wet output be compared with the sum of the dry and the fully wet one.
        auto unison = MakeUnison(99u);
        unison->SetParameterPlain(SuperUnison::kWet, wets[w]);
        Init(*unison);
        Rig rig(8, 2);
        outputs[w] = rig.Render(*unison, {left, right}, length);
    }
    for (size_t i = 0; i < length; ++i)
    {
        ASSERT_EQ(outputs[0][0][i], left[i]);
        ASSERT_EQ(outputs[0][1][i], right[i]);
        // Equal power puts both gains at cos(pi/4) = sin(pi/4) = 0.7071 in the middle, not at 0.5.
        for (int c = 0; c < 2; ++c)
            ASSERT_NEAR(outputs[2][c][i], 0.70710678f * (outputs[0][c][i] + outputs[1][c][i]), 1e-5f);
    }
    // The wet signal alone differs from the input.
    EXPECT_GT(testkit::Rms(outputs[1][0]), 0.05);
}

TEST(SuperUnison, MidSideZeroMakesTheWetSignalMono)
{
    const size_t length = 8800;
    auto unison = MakeUnison();
    unison->SetParameterPlain(SuperUnison::kWet, 1.0f);
    unison->SetParameterPlain(SuperUnison::kMidSideMix, 0.0f);
    Init(*unison);
    Rig rig(8, 2);
    const auto out = rig.Render(*unison, {Noise(length, 0.5f, 5u), Noise(length, 0.5f, 6u)}, length);
    // With the wet gain at 1 the dry term is cos(pi/2) of the polynomial, which is not exactly zero.
    for (size_t i = 0; i < length; ++i)
        ASSERT_NEAR(out[0][i], out[1][i], 1e-6f);
    // Two silent channels would also be equal, so the wet signal must have some level.
    EXPECT_GT(testkit::Rms(out[0]), 0.05);
}

// One voice: the read position sweeps from one sample to "Detune" by a triangle at "Rate" (left) and
// "Rate" x 1.0404041 (right); with "Rate" 0 the voice is a fixed delay.
TEST(SuperUnison, OneVoiceSweepsItsDelayByDetuneAtTheRate)
{
    const double hz = 500.0;
    // Six seconds leave 5.5 after the skipped start, which holds more than three sweeps at the
    // slowest moving rate of 0.6 Hz.
    const size_t length = static_cast<size_t>(kRate * 6.0);
    const auto input = Sine(hz, length);
    struct Case
    {
        float mRate;
        float mDetuneMs;
    };
    for (const Case c : {Case {0.6f, 10.0f}, Case {1.0f, 4.0f}, Case {0.0f, 10.0f}})
    {
        SCOPED_TRACE(c.mRate);
        auto unison = MakeUnison(1234u);
        unison->SetParameterPlain(SuperUnison::kVoices, 1.0f);
        unison->SetParameterPlain(SuperUnison::kWet, 1.0f);
        unison->SetParameterPlain(SuperUnison::kRate, c.mRate);
        unison->SetParameterPlain(SuperUnison::kDetune, c.mDetuneMs);
        unison->SetParameterPlain(SuperUnison::kHPFCutoff, 10.0f);
        Init(*unison);
        Rig rig(8, 2);
        const auto out = rig.Render(*unison, {input, input}, length);
        const size_t window = 441;
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto delay = TrackDelay(out[channel], hz, static_cast<size_t>(kRate * 0.5), window);
            const double swing = MaxOf(delay) - MinOf(delay);
            if (c.mRate == 0.0f)
            {
                // Under 2 microseconds is less than a tenth of a sample at 44.1 kHz. A still delay
                // has no period, so the remaining checks are skipped.
                EXPECT_LT(swing, 2e-6);
                continue;
            }
            // The sweep starts at one sample, not zero: 10 ms of detune at 44.1 kHz swings by 10 -
            // 0.023 = 9.977 ms. There is one reading per window, so the tips of the triangle may
            // fall between readings, which the tolerance allows for.
            EXPECT_NEAR(swing, c.mDetuneMs * 1e-3 - 1.0 / kRate, 0.15e-3);
            const double expectedRate = channel == 0 ? c.mRate : c.mRate * 1.0404041;
            // PeriodOf counts in windows, so the factor converts to seconds: at 44.1 kHz a window
            // lasts 10 ms, and 0.6 Hz gives about 167 windows.
            const double period = PeriodOf(delay) * window / kRate;
            // One percent is tighter than the four percent between the channel rates, so a rate
            // shared by both channels would fail.
            EXPECT_NEAR(period, 1.0 / expectedRate, 0.01 / expectedRate);
        }
    }
}

TEST(SuperUnison, FiltersCrossAtMinusThreeDecibels)
{
    // One frozen voice: the wet path is the high-pass, a fixed delay and the low-pass.
    struct Case
    {
        float mHighPass;
        float mLowPass;
        double mProbe;
        double mExpectedDb;
    };
    // The first two cases probe each filter at its own cutoff, with the other one far away. The
    // third sits a decade inside both cutoffs, where a first-order pair would lose about 0.04 dB
    // each and miss the 0.05 dB tolerance.
    const Case cases[] = {
        {250.0f, 20000.0f, 250.0, -3.0103}, {10.0f, 1000.0f, 1000.0, -3.0103}, {10.0f, 1000.0f, 100.0, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mProbe);
        auto unison = MakeUnison(5u);
        unison->SetParameterPlain(SuperUnison::kVoices, 1.0f);
        unison->SetParameterPlain(SuperUnison::kWet, 1.0f);
        unison->SetParameterPlain(SuperUnison::kRate, 0.0f);
        unison->SetParameterPlain(SuperUnison::kHPFCutoff, c.mHighPass);
        unison->SetParameterPlain(SuperUnison::kLPFCutoff, c.mLowPass);
        Init(*unison);
        Rig rig(8, 2);
        const size_t length = 44100;
        const auto out = rig.Render(*unison, {Sine(c.mProbe, length), Sine(c.mProbe, length)}, length);
        const size_t skip = 22050;
        // The first half is left out because it holds the silence before the delayed signal and
        // the settling of the filters. The divisor is the RMS of a sine of amplitude 0.5.
        const double gain = testkit::Rms(out[0].data() + skip, length - skip) / (0.5 / std::sqrt(2.0));
        EXPECT_NEAR(testkit::ToDb(gain), c.mExpectedDb, 0.05);
    }
}

TEST(SuperUnison, AbsentInputsAreSilenceAndSeedsAreReproducible)
{
    auto unison = MakeUnison();
    Init(*unison);
    Rig rig(8, 2);
    rig.RemoveInput(0);
    rig.RemoveInput(1);
    for (uint32_t i = 2; i < 8; ++i)
        rig.RemoveInput(i);
    const auto silent = rig.Render(*unison, {}, 4400);
    EXPECT_EQ(testkit::Peak(silent[0]), 0.0);
    EXPECT_EQ(testkit::Peak(silent[1]), 0.0);

    // A zero seed is replaced, so the voices still start apart; equal seeds render equal output.
    const size_t length = 8800;
    const auto input = Noise(length);
    std::vector<std::vector<float>> renders[2];
    for (int k = 0; k < 2; ++k)
    {
        SuperUnison zero("SuperUnison", 0u);
        Init(zero);
        bool apart = false;
        // It is enough that one lane differs from lane 0; the phases need not all be distinct.
        for (uint32_t lane = 1; lane < SuperUnison::kLanes; ++lane)
            apart = apart || zero.GetPhase(lane) != zero.GetPhase(0);
        EXPECT_TRUE(apart);
        Rig r(8, 2);
        renders[k] = r.Render(zero, {input, input}, length);
    }
    EXPECT_EQ(renders[0][0], renders[1][0]);
    EXPECT_EQ(renders[0][1], renders[1][1]);
}
