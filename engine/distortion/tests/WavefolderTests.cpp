/*
 * Exercises the wavefolder's static fold and compensation functions, then uses them to predict
 * what the module renders. A FoldSetup describes one configuration and Configure applies it before
 * Init, after which blocks are run through a rig. The anti-aliased fold depends on the previous
 * sample as well as the current one, and several tests are built around that history: how it
 * starts, advances and is cleared. The remaining tests cover the dry path, the overload flag and
 * the level of aliases.
 */
#include "engine/distortion/Wavefolder.h"
#include "engine/distortion/tests/DriveModelTestKit.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using dsp::Wavefolder;
using drivetest::Rig;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 64;

// The tests fill this with positional brace lists, so the order of the fields matters: {true,
// 12.0f, 1.0f, true, true} means triangle, 12 dB, fully wet, upsampling, anti-aliasing. Swapping
// two bool fields would still compile and silently change what is tested. Fields left out keep the
// defaults.
struct FoldSetup
{
    bool triangle = false;
    float drive = 0.0f; // dB
    float wet = 1.0f;
    bool upsampling = false;
    bool antiAliasing = false;
    bool autoComp = false;
};

void Configure(Wavefolder& w, const FoldSetup& s)
{
    // The 0 to 36 dB range is installed first, so that the plain drive value set next is read
    // against it.
    w.Parameter(Wavefolder::kDrive).SetMapping(MappingTools::kMappingLinear, 0.0f, 36.0f, 1.0f, 0.5f, false);
    w.SetParameterPlain(Wavefolder::kDrive, s.drive);
    w.SetParameter(Wavefolder::kType, s.triangle ? 1.0f : 0.0f);
    w.SetParameter(Wavefolder::kWet, s.wet);
    w.SetParameter(Wavefolder::kUpsmp, s.upsampling ? 1.0f : 0.0f);
    w.SetParameter(Wavefolder::kAntiAl, s.antiAliasing ? 1.0f : 0.0f);
    w.SetParameter(Wavefolder::kAutoComp, s.autoComp ? 1.0f : 0.0f);
}

TEST(Wavefolder, FoldShapes)
{
    const float triangle[][2] = {{0.5f, 0.5f}, {1.5f, 0.5f}, {2.5f, -0.5f},  {-1.5f, -0.5f},
                                 {4.0f, 0.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {3.0f, -1.0f}};
    // The triangle equals x up to 1, then runs back as 2 - x until 3, and repeats with period 4.
    // So 1.5 gives 0.5, 2.5 gives -0.5 and 4 gives 0.
    for (const auto& t : triangle)
        EXPECT_FLOAT_EQ(Wavefolder::Triangle(t[0]), t[1]) << t[0];
    // The third argument selects the sine fold, sin(x * pi / 2), which is the opposite sense to
    // FoldSetup::triangle; the fourth turns on anti-aliasing. An input of 3 gives sin(3 pi / 2) =
    // -1.
    EXPECT_FLOAT_EQ(Wavefolder::Fold(1.0f, 0.0f, true, false), 1.0f);
    EXPECT_NEAR(Wavefolder::Fold(3.0f, 0.0f, true, false), -1.0f, 1e-6f);
    // Equal successive inputs with anti-aliasing: the fold of that input.
    EXPECT_FLOAT_EQ(Wavefolder::Fold(1.5f, 1.5f, false, true), 0.5f);
    // The difference quotient of the antiderivative over a whole period averages to 0.
    EXPECT_NEAR(Wavefolder::Fold(4.0f, 0.0f, false, true), 0.0f, 1e-7f);
    // Inputs beyond +/-998 are limited before forming the quotient.
    EXPECT_TRUE(std::isfinite(Wavefolder::Fold(1e30f, -1e30f, false, true)));
    // The slope of the integral, taken over 2e-4 around x, must give back the triangle itself. The
    // anti-aliased fold divides differences of this integral, so an error here would bend its
    // output.
    for (double x = -3.0; x < 3.0; x += 0.01)
        EXPECT_NEAR((Wavefolder::TriangleIntegral(x + 1e-4) - Wavefolder::TriangleIntegral(x - 1e-4)) / 2e-4,
                    Wavefolder::Triangle(static_cast<float>(x)), 2e-3)
            << x;
}

TEST(Wavefolder, UnityDriveFoldsEachSampleAgainstThePreviousOne)
{
    for (bool antiAliasing : {false, true})
    {
        Wavefolder w;
        Configure(w, {true, 0.0f, 1.0f, false, antiAliasing});
        w.Init(kRate, kBlock);
        Rig rig(6, 4, kBlock);
        std::vector<float> input(kBlock);
        for (uint32_t i = 0; i < kBlock; ++i)
            input[i] = 2.5f * std::sin(0.3f * static_cast<float>(i));
        std::copy(input.begin(), input.end(), rig.In(0));
        dsp::RunModule(w, rig.Context());
        float previous = 0.0f;
        for (uint32_t i = 0; i < kBlock; ++i)
        {
            // The second argument is the previous input, not the previous output, and starts at 0
            // after Init. For i = 1 the input is 2.5 * sin(0.3) = 0.739; with anti-aliasing the
            // integral x * x / 2 divided by the step of 0.739 gives 0.369, half of what the plain
            // fold returns.
            EXPECT_NEAR(rig.Out(0)[i], Wavefolder::Fold(input[i], previous, false, antiAliasing), 1e-6f) << i;
            previous = input[i];
        }
    }
}

TEST(Wavefolder, DryMixPassesTheInputWhateverTheDrive)
{
    Wavefolder w;
    Configure(w, {false, 36.0f, 0.0f, true, true, true});
    w.Init(kRate, kBlock);
    Rig rig(6, 4, kBlock);
    // Input and output 0 use the same memory, so the module must work in place. The expected
    // samples are taken from the separate input vector, because the rig's input is overwritten.
    rig.ShareInputWithOutput(0);
    const std::vector<float> input = drivetest::Sine(200.0, kRate, 8 * kBlock, 0.8);
    for (size_t start = 0; start < input.size(); start += kBlock)
    {
        std::copy(input.begin() + start, input.begin() + start + kBlock, rig.In(0));
        dsp::RunModule(w, rig.Context());
        // An exact match at the same index also shows that the dry path gains no delay from
        // upsampling.
        for (uint32_t i = 0; i < kBlock; ++i)
            EXPECT_EQ(rig.Out(0)[i], input[start + i]);
    }
}

TEST(Wavefolder, CompensationTable)
{
    EXPECT_FLOAT_EQ(Wavefolder::CompensationDb(true, -60.0f), 53.754f);
    EXPECT_FLOAT_EQ(Wavefolder::CompensationDb(false, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(Wavefolder::CompensationDb(true, 15.0f), -8.899f);
    EXPECT_NEAR(Wavefolder::CompensationDb(false, 1.5f), -1.454f, 1e-4f);
    // Drives beyond the ends of the table take the end value: -100 dB gives the same 53.754 as -60
    // dB.
    EXPECT_FLOAT_EQ(Wavefolder::CompensationDb(false, 100.0f), 1.352f);
    EXPECT_FLOAT_EQ(Wavefolder::CompensationDb(true, -100.0f), 53.754f);

    // At 12 dB with compensation the small-signal level: g^(5/4) in, g^(-1/4) out, times the table.
    Wavefolder w;
    Configure(w, {false, 12.0f, 1.0f, false, false, true});
    w.Init(kRate, kBlock);
    Rig rig(6, 4, kBlock);
    rig.Fill(rig.In(0), 0.001f);
    dsp::RunModule(w, rig.Context());
    const double g = std::pow(10.0, 12.0 / 20.0);
    // With g = 3.981 the sine argument is about 0.00883, small enough for the sine to be linear,
    // so the two g^(1/4) factors cancel. What remains is g * pi / 2 * 0.366, a gain of about 2.29,
    // and an expected output near 0.00229.
    const double expected = std::sin(0.001 * g * std::pow(g, 0.25) * 1.5707964) / std::pow(g, 0.25) *
                            std::pow(10.0, -8.727 / 20.0);
    EXPECT_NEAR(rig.Out(0)[kBlock - 1], expected, 1e-5 * std::fabs(expected) + 1e-9);
}

TEST(Wavefolder, OverloadHoldsUntilThePeriodicClear)
{
    Wavefolder w;
    Configure(w, {true, 0.0f});
    w.Init(kRate, kBlock);
    Rig rig(6, 4, kBlock);
    const uint32_t holdBlocks = static_cast<uint32_t>(kRate * 0.05f) / kBlock; // 37
    rig.Fill(rig.In(0), 0.5f);
    dsp::RunModule(w, rig.Context());
    EXPECT_EQ(w.GetParameter(Wavefolder::kOverload), 0.0f);
    rig.Fill(rig.In(0), 1.5f);
    dsp::RunModule(w, rig.Context());
    EXPECT_EQ(w.GetParameter(Wavefolder::kOverload), 1.0f);
    rig.Fill(rig.In(0), 0.5f);
    uint32_t heldFor = 0;
    // The limit of 100 blocks ends the loop even if the flag is never cleared.
    while (w.GetParameter(Wavefolder::kOverload) == 1.0f && heldFor < 100)
    {
        dsp::RunModule(w, rig.Context());
        ++heldFor;
    }
    EXPECT_GE(heldFor, 1u);
    // The clear runs on its own period and may come at any point after the overload, so a range is
    // accepted instead of an exact count. The extra block covers the rounding down of 37.5 to 37.
    EXPECT_LE(heldFor, holdBlocks + 1);
}

// Returns the power outside the harmonics divided by the power in them, for a sine of about 4998
// Hz. The tone sits exactly on bin 853, and the first 8192 samples are skipped as settling time.
// The fifth harmonic would be bin 4265, above the Nyquist bin 4096, so it folds to 8192 - 4265 =
// 3927. That is no multiple of 853, so it counts as an alias.
double AliasRatio(const FoldSetup& setup)
{
    Wavefolder w;
    Configure(w, setup);
    w.Init(kRate, kBlock);
    Rig rig(6, 4, kBlock);
    constexpr size_t kFft = 8192;
    constexpr size_t kBin = 853;
    const std::vector<float> input = drivetest::Sine(kBin * kRate / kFft, kRate, 2 * kFft, 0.5);
    const std::vector<float> output = drivetest::Render(w, rig, input);
    const std::vector<double> spectrum = testkit::MagnitudeSpectrum(output.data() + kFft, kFft);
    return drivetest::NonHarmonicPower(spectrum, kBin) / drivetest::HarmonicPower(spectrum, kBin);
}

TEST(Wavefolder, OversamplingAndAntiAliasingLowerTheAliases)
{
    const double plain = AliasRatio({true, 12.0f});
    const double treated = AliasRatio({true, 12.0f, 1.0f, true, true});
    // The ratios are of power, hence the factor 10: -10 dB asks for a tenth of the plain aliases,
    // and -6 dB below for about a quarter.
    EXPECT_LT(10.0 * std::log10(treated / plain), -10.0);
    const double sinePlain = AliasRatio({false, 12.0f});
    const double sineOversampled = AliasRatio({false, 12.0f, 1.0f, true});
    EXPECT_LT(10.0 * std::log10(sineOversampled / sinePlain), -6.0);
}

TEST(Wavefolder, StereoChangeClearsTheFoldHistory)
{
    Wavefolder w;
    Configure(w, {true, 0.0f, 1.0f, false, true});
    w.Init(kRate, kBlock);
    Rig rig(6, 4, kBlock);
    rig.Fill(rig.In(0), 0.7f);
    dsp::RunModule(w, rig.Context());
    // The history holds 0.7 at this point. If it survived the switch, the first sample would be
    // (0.02 - 0.245) / (0.2 - 0.7) = 0.45; against a history of 0 it is 0.02 / 0.2 = 0.1.
    w.SetParameter(Wavefolder::kStereo, 1.0f);
    rig.Fill(rig.In(0), 0.2f);
    rig.Fill(rig.In(1), 0.2f);
    dsp::RunModule(w, rig.Context());
    // The first sample folds against a cleared history of 0.
    EXPECT_NEAR(rig.Out(0)[0], Wavefolder::Fold(0.2f, 0.0f, false, true), 1e-6f);
    EXPECT_NEAR(rig.Out(1)[0], Wavefolder::Fold(0.2f, 0.0f, false, true), 1e-6f);
}
} // namespace
