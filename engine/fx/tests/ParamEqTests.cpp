/*
 * Checks the three- and five-band equaliser against textbook biquad responses, closed formulas for
 * its coefficients, and second instances of itself. Most tests prepare an equaliser with Init,
 * write its settings with SetBand, and push signal through a rig whose modulation inputs are
 * disconnected. Frequency responses come from rendered impulses, while the ramp, smoothing and
 * modulation tests read the coefficients of a band after single blocks. Scale starts at 0, so a
 * test that needs audible shelf or bell gain must raise it itself. Where two instances are
 * compared exactly, both must receive the same settings and signal in the same order.
 */
#include "engine/fx/ParamEq.h"

#include "engine/fx/tests/FilterTestSupport.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
using filtertest::Biquad;
using filtertest::Rig;
using Eq3 = dsp::ParamEq<3>;
using Eq5 = dsp::ParamEq<5>;

constexpr float kRate = 48000.0f;
// Used both for Init and for the rig. Coefficient ramps and smoothing steps advance per block, so
// the expected curves below depend on this number.
constexpr uint32_t kBlock = 64;

// One band in plain units. The mode numbers are 0 low-pass, 1 band-pass, 2 high-pass, 3 low shelf,
// 4 bell and 5 high shelf.
struct BandSetting
{
    int mode;
    float cutoff;
    float q;
    // Gain before Scale is applied; low-, band- and high-pass ignore it.
    float gainDb;
};

// Switches the band on as well as setting it, so a caller that wants it off must clear On
// afterwards. Scale is left alone, and while it is 0 the gain has no effect.
template <typename Eq>
void SetBand(Eq& eq, uint32_t band, const BandSetting& s)
{
    eq.SetParameter(Eq::OnIndex(band), 1.0f);
    eq.SetParameterPlain(Eq::ModeIndex(band), static_cast<float>(s.mode));
    eq.SetParameterPlain(Eq::CutoffIndex(band), s.cutoff);
    eq.SetParameterPlain(Eq::QIndex(band), s.q);
    eq.SetParameterPlain(Eq::GainIndex(band), s.gainDb);
}

Biquad Reference(const BandSetting& s, float scale)
{
    // Scale multiplies the decibels, not the linear gain: 12 dB at Scale 0.5 is a 6 dB bell.
    const double gain = static_cast<double>(scale) * s.gainDb;
    switch (s.mode)
    {
    case 0: return filtertest::rbj::LowPass(s.cutoff, s.q, kRate);
    // The constant-skirt form peaks at a gain of Q, not at 0 dB: Q 4 gives about +12 dB at the
    // centre.
    case 1: return filtertest::rbj::BandPassSkirt(s.cutoff, s.q, kRate);
    case 2: return filtertest::rbj::HighPass(s.cutoff, s.q, kRate);
    case 3: return filtertest::rbj::LowShelf(s.cutoff, s.q, gain, kRate);
    case 4: return filtertest::rbj::Peaking(s.cutoff, s.q, gain, kRate);
    default: return filtertest::rbj::HighShelf(s.cutoff, s.q, gain, kRate);
    }
}

// Holds what a test needs around the equaliser. The flush-to-zero guard is a member, so it stays
// in force for as long as the harness lives.
struct Harness
{
    // With the modulation inputs disconnected, cutoff, Q and gain come from the parameters alone.
    Harness() : rig(Eq3::kInputCount, 2, kBlock) { filtertest::DisconnectModulations(rig); }
    filtertest::ScopedFlushDenormals ftz;
    Rig rig;
};

struct RbjCase
{
    // Also becomes the test name, so labels must still differ once their punctuation has been
    // replaced by underscores.
    const char* label;
    // At most three entries, because the test runs them on a three-band equaliser.
    std::vector<BandSetting> bands;
    float scale;
};

class ParamEqCookbook : public ::testing::TestWithParam<RbjCase>
{};

// Each band type equals the cookbook biquad of the same f0, Q and A = 10^(Scale x Gain / 40); bands in
// series multiply.
TEST_P(ParamEqCookbook, MagnitudeMatchesTheCookbookBiquads)
{
    const RbjCase& c = GetParam();
    Harness h;
    Eq3 eq;
    eq.Init(kRate, kBlock);
    eq.SetParameterPlain(Eq3::kScale, c.scale);
    for (uint32_t band = 0; band < c.bands.size(); ++band)
        SetBand(eq, band, c.bands[band]);

    // 32768 samples, about 0.68 s, give the response time to die away before it is measured. The
    // impulse is the very first sample, which works because the first block after Init starts at
    // its target coefficients instead of ramping to them.
    const std::vector<float> impulse = filtertest::Impulse(1 << 15);
    const auto out = filtertest::Render(eq, h.rig, impulse, &impulse);
    // 40 points from 20 Hz to 21.6 kHz, spaced by equal ratios.
    for (double f : filtertest::LogGrid(20.0, 0.45 * kRate, 40))
    {
        // Filters in series multiply their complex responses, so the product starts at 1.
        std::complex<double> expected = 1.0;
        for (const BandSetting& band : c.bands)
            expected *= Reference(band, c.scale).At(f, kRate);
        if (std::abs(expected) < 1e-4)
            continue; // below -80 dB float noise dominates
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR(filtertest::Db(std::abs(filtertest::ResponseAt(out[channel], f, kRate))),
                        filtertest::Db(std::abs(expected)), 0.01)
                << c.label << " channel " << channel << " at " << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(
    BandTypes, ParamEqCookbook,
    ::testing::Values(RbjCase {"low-pass", {{0, 1000.0f, 0.70710677f, 0.0f}}, 1.0f},
                      RbjCase {"band-pass Q 4", {{1, 2000.0f, 4.0f, 0.0f}}, 1.0f},
                      RbjCase {"band-pass Q 0.1", {{1, 1000.0f, 0.1f, 0.0f}}, 1.0f},
                      RbjCase {"high-pass", {{2, 300.0f, 2.0f, 0.0f}}, 1.0f},
                      RbjCase {"low shelf", {{3, 200.0f, 0.70710677f, 12.0f}}, 1.0f},
                      RbjCase {"bell cut", {{4, 1000.0f, 1.5f, -9.0f}}, 1.0f},
                      RbjCase {"bell at half scale", {{4, 3000.0f, 0.5f, 12.0f}}, 0.5f},
                      RbjCase {"high shelf", {{5, 5000.0f, 1.0f, -15.0f}}, 1.0f},
                      RbjCase {"three bands in series",
                               {{3, 150.0f, 0.8f, 6.0f}, {4, 1200.0f, 2.0f, -6.0f}, {5, 8000.0f, 0.7f, 4.0f}},
                               0.8f}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores: "band-pass Q 0.1" becomes
        // "band_pass_Q_0_1".
        std::string name = info.param.label;
        // The cast below is needed because isalnum is undefined for negative char values.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(ParamEq, PrintedGainsAtTheirFrequencies)
{
    // Points where the gain is known without a reference filter. For 20 dB, A = 10^(20/40) = 3.162
    // and A^2 = 10, which is 20 dB again. DC and half the sample rate lie outside the grid of the
    // cookbook test.
    struct Case
    {
        BandSetting band;
        float scale;
        double frequency;
        double expectedDb;
    } cases[] = {
        {{3, 300.0f, 0.7f, 20.0f}, 1.0f, 0.0, 20.0},      // low shelf at DC: A^2 = 10
        {{5, 3000.0f, 0.7f, 20.0f}, 1.0f, 24000.0, 20.0}, // high shelf at fs/2
        {{4, 1000.0f, 1.0f, 12.0f}, 1.0f, 1000.0, 12.0},  // bell at its cutoff
        {{4, 1000.0f, 1.0f, 12.0f}, 0.5f, 1000.0, 6.0},
        {{1, 1000.0f, 4.0f, 0.0f}, 1.0f, 1000.0, 20.0 * std::log10(4.0)}, // band-pass: gain Q
        {{1, 1000.0f, 0.1f, 0.0f}, 1.0f, 1000.0, -20.0},
    };
    // A new equaliser for each case, so no filter state or coefficient ramp carries over.
    for (const Case& c : cases)
    {
        Harness h;
        Eq3 eq;
        eq.Init(kRate, kBlock);
        eq.SetParameterPlain(Eq3::kScale, c.scale);
        SetBand(eq, 0, c.band);
        const std::vector<float> impulse = filtertest::Impulse(1 << 15);
        const auto out = filtertest::Render(eq, h.rig, impulse, &impulse);
        EXPECT_NEAR(filtertest::Db(std::abs(filtertest::ResponseAt(out[0], c.frequency, kRate))), c.expectedDb, 0.01)
            << "mode " << c.band.mode;
    }
}

TEST(ParamEq, ParameterTableAsBuilt)
{
    struct Row
    {
        std::string name;
        int kind;
        float minimum, maximum, plain, normalized;
    };
    // Builds the expected table: three global parameters, then one group per setting with a row
    // for each band, which makes 3 + 5 x bands rows. With three bands, Cutoff2 is row 13, after On
    // (3 to 5), Mode (6 to 8), Gain (9 to 11) and Cutoff1. Changing this order moves every index
    // behind it.
    auto rows = [](uint32_t bands) {
        std::vector<Row> r = {{"Stereo", 18, 0, 1, 1, 1}, {"Scale", 0, 0, 1, 0, 0}, {"SmoothOn", 0, 0, 1, 0, 0}};
        // Each band setting defaults to its minimum, so Gain starts at -20 dB and not at 0. Bands
        // start switched off.
        const Row groups[] = {{"On", 18, 0, 1, 0, 0},
                              {"Mode", 18, 0, 5, 0, 0},
                              {"Gain", 1, -20, 20, -20, 0},
                              {"Cutoff", 1, 20, 20000, 20, 0},
                              {"Q", 1, 0.1f, 20, 0.1f, 0}};
        for (const Row& group : groups)
            for (uint32_t k = 1; k <= bands; ++k)
            {
                // Works on a copy, so that the number is appended to the bare group name each
                // time.
                Row row = group;
                row.name += std::to_string(k);
                r.push_back(row);
            }
        return r;
    };
    // The count is asserted first because the loop indexes the equaliser by the rows. A failed
    // assertion returns only from this lambda, and the rest of the test goes on.
    auto check = [](auto& eq, const std::vector<Row>& rows) {
        ASSERT_EQ(eq.GetParameterCount(), rows.size());
        for (uint32_t i = 0; i < rows.size(); ++i)
        {
            const dsp::ModuleParameter& p = eq.Parameter(i);
            EXPECT_EQ(p.GetName(), rows[i].name) << i;
            EXPECT_EQ(p.mKind, rows[i].kind) << rows[i].name;
            EXPECT_EQ(p.mMin, rows[i].minimum) << rows[i].name;
            EXPECT_EQ(p.mMax, rows[i].maximum) << rows[i].name;
            EXPECT_EQ(eq.GetParameterPlain(i), rows[i].plain) << rows[i].name;
            EXPECT_EQ(eq.GetParameter(i), rows[i].normalized) << rows[i].name;
        }
    };
    Eq3 eq3;
    check(eq3, rows(3));
    // Both input counts fit three plus three per band: 12 for three bands, 18 for five.
    EXPECT_EQ(eq3.GetInputCount(), 12);
    EXPECT_EQ(eq3.GetOutputCount(), 2);
    Eq5 eq5;
    check(eq5, rows(5));
    EXPECT_EQ(eq5.GetInputCount(), 18);
    // Parameters count as changed from construction on, before Init or any setter has run.
    EXPECT_TRUE(eq5.IsDirty(Eq5::kStereo));

    dsp::BoundedStringBuffer<64> name;
    eq5.GetParameterName(Eq5::GainIndex(1), name);
    // Band indices start at 0 but the names count from 1, so index 1 is Gain2. The full name
    // carries the module's prefix.
    EXPECT_EQ(std::string(name.View()), "ParamEq_Gain2");
}

TEST(ParamEq, AllBandsOffPassesBothChannelsUnchanged)
{
    Harness h;
    Eq3 eq;
    eq.Init(kRate, kBlock);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    // 512 samples are eight blocks. The two channels hold different noise, so swapped or shared
    // channels would show.
    std::vector<float> left(512), right(512);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = noise(random);
        right[i] = noise(random);
    }
    const auto out = filtertest::Render(eq, h.rig, left, &right);
    for (size_t i = 0; i < left.size(); ++i)
    {
        // Exact equality, not a tolerance: with all bands off the samples must not pass through
        // any arithmetic that rounds.
        ASSERT_EQ(out[0][i], left[i]);
        ASSERT_EQ(out[1][i], right[i]);
    }
}

TEST(ParamEq, MonoFiltersChannelZeroOnlyAndLeavesOutputOne)
{
    Harness h;
    Eq3 stereo, mono;
    stereo.Init(kRate, kBlock);
    mono.Init(kRate, kBlock);
    mono.SetParameter(Eq3::kStereo, 0.0f);
    for (Eq3* eq : {&stereo, &mono})
        SetBand(*eq, 0, {4, 1000.0f, 1.0f, 9.0f});
    const auto signal = filtertest::Sine(256, 900.0, kRate);

    const auto reference = filtertest::Render(stereo, h.rig, signal, &signal);
    // A marker value that the filter would not produce. Finding it in every sample afterwards
    // proves that mono mode never wrote to output 1.
    h.rig.mOutputs[1].Fill(7.0f);
    const auto out = filtertest::Render(mono, h.rig, signal, &signal);
    EXPECT_EQ(out[0], reference[0]);
    for (float v : out[1])
        ASSERT_EQ(v, 7.0f);
}

// Mono runs the enabled bands in one pass; it must equal the stereo path's left channel exactly, for
// any set of enabled bands, across coefficient ramps and from block to block.
TEST(ParamEq, MonoBandChainEqualsTheStereoLeftChannel)
{
    const BandSetting settings[3] = {{3, 150.0f, 0.7f, -4.0f}, {4, 1200.0f, 2.8f, 9.0f}, {5, 4000.0f, 0.7f, 6.0f}};
    // The sets include a gap, first and third band without the second, to check that the chain
    // skips a disabled band in the middle.
    const bool enabledSets[][3] = {{true, false, false}, {false, true, true}, {true, false, true}, {true, true, true}};
    const auto signal = filtertest::Sine(320, 700.0, kRate, 0.8);
    for (const auto& enabled : enabledSets)
    {
        Harness h;
        Eq3 stereo, mono;
        stereo.Init(kRate, kBlock);
        mono.Init(kRate, kBlock);
        mono.SetParameter(Eq3::kStereo, 0.0f);
        for (Eq3* eq : {&stereo, &mono})
        {
            // Without this the shelf and bell gains would be scaled to 0 dB.
            eq->SetParameterPlain(Eq3::kScale, 1.0f);
            for (uint32_t band = 0; band < 3; ++band)
            {
                SetBand(*eq, band, settings[band]);
                // Must follow SetBand, which has just switched the band on.
                eq->SetParameter(Eq3::OnIndex(band), enabled[band] ? 1.0f : 0.0f);
            }
        }
        const auto first = filtertest::Render(stereo, h.rig, signal, &signal);
        const auto firstMono = filtertest::Render(mono, h.rig, signal, &signal);
        ASSERT_EQ(firstMono[0], first[0]);
        // A cutoff and a gain change ramp across the next block.
        for (Eq3* eq : {&stereo, &mono})
        {
            // The three changes touch all three bands, so each enabled set has at least one active
            // band that ramps.
            eq->SetParameterPlain(Eq3::CutoffIndex(1), 2500.0f);
            eq->SetParameterPlain(Eq3::GainIndex(2), -8.0f);
            eq->SetParameterPlain(Eq3::CutoffIndex(0), 90.0f);
        }
        // Neither equaliser was reset, so this render also compares the filter state carried over
        // from the first one.
        const auto second = filtertest::Render(stereo, h.rig, signal, &signal);
        const auto secondMono = filtertest::Render(mono, h.rig, signal, &signal);
        ASSERT_EQ(secondMono[0], second[0]);
    }
}

TEST(ParamEq, TransparentCasesAndGainFreeModes)
{
    Harness h;
    const auto signal = filtertest::Sine(1024, 700.0, kRate, 0.5);
    // A bell at 0 dB, or any bell at Scale 0, passes the signal.
    for (auto [gain, scale] : {std::pair {0.0f, 1.0f}, std::pair {15.0f, 0.0f}})
    {
        Eq3 eq;
        eq.Init(kRate, kBlock);
        eq.SetParameterPlain(Eq3::kScale, scale);
        SetBand(eq, 0, {4, 650.0f, 3.0f, gain});
        const auto out = filtertest::Render(eq, h.rig, signal, &signal);
        for (size_t i = 0; i < signal.size(); ++i)
            ASSERT_NEAR(out[0][i], signal[i], 1e-5f) << i;
    }
    // Low-, band- and high-pass ignore Gain and Scale.
    for (int mode : {0, 1, 2})
    {
        Eq3 a, b;
        a.Init(kRate, kBlock);
        b.Init(kRate, kBlock);
        // Only the first equaliser gets Scale 1; the second keeps the default 0. Together with
        // gains of -20 and +20 dB the two differ in everything these modes must ignore.
        a.SetParameterPlain(Eq3::kScale, 1.0f);
        SetBand(a, 0, {mode, 800.0f, 1.0f, -20.0f});
        SetBand(b, 0, {mode, 800.0f, 1.0f, 20.0f});
        EXPECT_EQ(filtertest::Render(a, h.rig, signal, &signal)[0], filtertest::Render(b, h.rig, signal, &signal)[0])
            << mode;
    }
}

TEST(ParamEq, ModeChangeSwitchesAtOnceFromClearedState)
{
    Harness h;
    Eq3 eq;
    eq.Init(kRate, kBlock);
    eq.SetParameterPlain(Eq3::kScale, 1.0f);
    SetBand(eq, 0, {3, 1000.0f, 2.0f, -20.0f});
    const auto signal = filtertest::Sine(kBlock * 4, 500.0, kRate);
    filtertest::Render(eq, h.rig, signal, &signal);
    // There must be state to clear, or the silence check at the end would hold trivially.
    EXPECT_NE(eq.Band(0).GetState1(0), 0.0f);

    eq.SetParameterPlain(Eq3::ModeIndex(0), 4.0f);
    // With silent inputs, whatever came out of the next block could only stem from state left by
    // the shelf.
    h.rig.mInputs[0].Fill(0.0f);
    h.rig.mInputs[1].Fill(0.0f);
    ASSERT_TRUE(h.rig.Run(eq));
    // A = 10^(-20/40) = 0.316 and k = 1/Q = 0.5, so the bell's damping is 0.5 / (2 x 0.316) =
    // 0.79.
    const float a = std::pow(10.0f, -20.0f / 40.0f);
    const float k = 0.5f;
    EXPECT_FLOAT_EQ(eq.Band(0).GetDamping(), k / (2.0f * a));
    EXPECT_FLOAT_EQ(eq.Band(0).GetWarpedFrequency(), std::tan(3.1415927f * 1000.0f / kRate));
    // The mode change cleared the state: silence in gives silence out in the switching block.
    EXPECT_EQ(testkit::Peak(h.rig.mOutputs[0].Data(), kBlock), 0.0);
}

// With smoothing off a new cutoff glides across exactly one block: the coefficients of sample n are
// old + n (new - old) / N, and from the next block on the new ones hold.
TEST(ParamEq, CutoffChangeRampsAcrossOneBlock)
{
    constexpr int32_t n = 16;
    // Drives a single band directly, without the equaliser around it, so that each sample's
    // coefficients can be probed.
    dsp::ParamEqBand band;
    band.Allocate(n);
    // The band takes the cutoff as a fraction of the sample rate, and k is 1/Q.
    const float f1 = 1000.0f / kRate, f2 = 4000.0f / kRate, k = 1.0f;
    band.SetParameters(dsp::ParamEqBand::kLowPass, 0.0f, f1, k);
    // The first prepared block takes the 1000 Hz coefficients at once. Only the second call, after
    // the new cutoff, sets up a ramp.
    band.PrepareBlock();
    band.SetParameters(dsp::ParamEqBand::kLowPass, 0.0f, f2, k);
    band.PrepareBlock();

    // An impulse into a cleared low-pass gives g^2 h of that sample's coefficients.
    auto probe = [&](uint32_t i) {
        // Reset clears the filter state but keeps the prepared ramp, so each probe sees the
        // coefficients of sample i alone, free of earlier probes.
        band.Reset();
        return band.ProcessSample(1.0f, i, 0);
    };
    const float g1 = std::tan(3.1415927f * f1), g2 = std::tan(3.1415927f * f2);
    for (uint32_t i = 0; i < n; ++i)
    {
        // Sample 0 still has the old value and sample 15 is 15/16 of the way; the new value is
        // first reached in the next block.
        const float g = g1 + static_cast<float>(i) * (g2 - g1) * (1.0f / n);
        // Only g moves in a straight line; this factor is worked out from the ramped g of the same
        // sample.
        const float hh = 1.0f / (2.0f * 0.5f * g + 1.0f + g * g);
        EXPECT_NEAR(probe(i), g * g * hh, 1e-6f) << i;
    }
    // Preparing a block with unchanged settings ends the ramp: all 16 samples now use the new
    // coefficients.
    band.SetParameters(dsp::ParamEqBand::kLowPass, 0.0f, f2, k);
    band.PrepareBlock();
    const float settled = g2 * g2 / ((2.0f * 0.5f + g2) * g2 + 1.0f);
    for (uint32_t i = 0; i < n; ++i)
        EXPECT_NEAR(probe(i), settled, 1e-6f) << i;
}

TEST(ParamEq, SmoothingGlidesOverAboutTwentyMilliseconds)
{
    Harness h;
    Eq3 eq;
    eq.Init(kRate, kBlock);
    eq.SetParameter(Eq3::kSmoothOn, 1.0f);
    SetBand(eq, 0, {0, 1000.0f, 1.0f, 0.0f});
    ASSERT_TRUE(h.rig.Run(eq));
    const float start = eq.Band(0).GetWarpedFrequency();
    const float target = std::tan(3.1415927f * 3000.0f / kRate);
    EXPECT_FLOAT_EQ(start, std::tan(3.1415927f * 1000.0f / kRate)); // the first block jumps

    eq.SetParameterPlain(Eq3::CutoffIndex(0), 3000.0f);
    // 960 samples / 64 = 15 blocks. The loop runs twice that, 40 ms.
    const int blocksIn20ms = static_cast<int>(0.02f * kRate / kBlock);
    std::vector<float> path;
    for (int b = 0; b < 2 * blocksIn20ms; ++b)
    {
        ASSERT_TRUE(h.rig.Run(eq));
        path.push_back(eq.Band(0).GetWarpedFrequency());
    }
    // In the frequency domain: one step per block with the pole exp(-5 N / (fs x 0.02)).
    auto frequency = [](float warped) { return std::atan(warped) / 3.1415927f * kRate; };
    // The pole is exp(-320 / 960) = 0.717, so the first block covers about 28 % of the way from
    // 1000 to 3000 Hz.
    const double pole = std::exp(-5.0 * kBlock / (kRate * 0.02));
    for (size_t i = 0; i < path.size(); ++i)
    {
        const double covered = (frequency(path[i]) - 1000.0) / 2000.0;
        EXPECT_NEAR(covered, 1.0 - std::pow(pole, static_cast<double>(i + 1)), 1e-4) << i;
    }
    // After 20 ms the frequency has covered 1 - e^-5 of the way.
    EXPECT_NEAR((frequency(path[blocksIn20ms - 1]) - 1000.0) / 2000.0, 1.0 - std::exp(-5.0), 1e-4);
    // After 30 blocks e^-10 of the way is left, about 0.1 Hz.
    EXPECT_NEAR(path.back(), target, 1e-4f);
}

TEST(ParamEq, ModulationInputsMoveBandsOnlyWhenActive)
{
    Harness h;
    Eq3 eq;
    eq.Init(kRate, kBlock);
    eq.SetParameter(Eq3::OnIndex(1), 1.0f);
    eq.SetParameter(Eq3::CutoffIndex(1), 0.25f);
    // Filled but inactive: the value is in the buffer, yet it must not count until the input is
    // marked active.
    h.rig.Modulate(Eq3::CutoffInput(1), 0.25f);
    h.rig.mInputs[Eq3::CutoffInput(1)].SetActive(false);
    ASSERT_TRUE(h.rig.Run(eq));
    // The normalised value maps linearly onto 20 to 20000 Hz, so 0.25 is 5015 Hz.
    const float plain = 20.0f + 0.25f * 19980.0f;
    EXPECT_FLOAT_EQ(eq.Band(1).GetWarpedFrequency(), std::tan(3.1415927f * plain * (1.0f / kRate)));

    h.rig.mInputs[Eq3::CutoffInput(1)].SetActive(true);
    ASSERT_TRUE(h.rig.Run(eq));
    // Modulation is added to the normalised value before the mapping: 0.25 + 0.25 = 0.5, which is
    // 10010 Hz. Added in hertz it would give another result.
    const float modulated = 20.0f + 0.5f * 19980.0f;
    EXPECT_FLOAT_EQ(eq.Band(1).GetWarpedFrequency(), std::tan(3.1415927f * modulated * (1.0f / kRate)));
}

TEST(ParamEq, ExtremeValuesStayFiniteAndAbsentBuffersAreSilence)
{
    Harness h;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> signal(kRate / 4);
    for (float& v : signal)
        v = noise(random);
    // Q at both ends of its range for every mode, and plain values far outside the ranges.
    for (int mode = 0; mode < 6; ++mode)
        for (float q : {0.1f, 20.0f, 0.0f, -3.0f, 1e9f, std::nanf("")})
        {
            Eq5 eq;
            // The harness rig has only the 12 inputs of the three-band version; five bands need
            // 18.
            filtertest::Rig rig(Eq5::kInputCount, 2, kBlock);
            filtertest::DisconnectModulations(rig);
            eq.Init(kRate, kBlock);
            eq.SetParameterPlain(Eq5::kScale, 1.0f);
            SetBand(eq, 0, {mode, 19000.0f, q, 20.0f});
            SetBand(eq, 1, {mode, 20.0f, q, -20.0f});
            // Cutoffs of 1e9 and -50 Hz lie outside 20 to 20000 Hz, and these two bands also get a
            // huge and an undefined gain.
            SetBand(eq, 2, {mode, 1e9f, q, 1e6f});
            SetBand(eq, 3, {mode, -50.0f, q, std::nanf("")});
            const auto out = filtertest::Render(eq, rig, signal, &signal);
            ASSERT_TRUE(testkit::AllFinite(out[0]) && testkit::AllFinite(out[1])) << mode << " " << q;
            // Finite values alone could still belong to a filter that is growing without limit, so
            // the peak is bounded too.
            EXPECT_LT(testkit::Peak(out[0]), 1e4) << mode << " " << q;
        }

    // No right input in stereo: channel 1 filters silence. No output 1: nothing written, no crash.
    Eq3 eq;
    eq.Init(kRate, kBlock);
    SetBand(eq, 0, {4, 1000.0f, 1.0f, 12.0f});
    // Connections stay as they are set on this rig, so the right input is still absent in the
    // second half below.
    h.rig.Disconnect(1);
    const auto out = filtertest::Render(eq, h.rig, signal);
    EXPECT_EQ(testkit::Peak(out[1]), 0.0);
    EXPECT_GT(testkit::Peak(out[0]), 0.1);
    // A second equaliser starts with empty state, so no tail of the first signal can reach the
    // output.
    Eq3 fresh;
    fresh.Init(kRate, kBlock);
    SetBand(fresh, 0, {4, 1000.0f, 1.0f, 12.0f});
    h.rig.DisconnectOutput(1);
    h.rig.Disconnect(0);
    // The marker shows that silence is really written: with both inputs absent, output 0 must be
    // overwritten with zeros and not left as it was.
    h.rig.mOutputs[0].Fill(5.0f);
    EXPECT_TRUE(h.rig.Run(fresh));
    EXPECT_EQ(testkit::Peak(h.rig.mOutputs[0].Data(), kBlock), 0.0);
}

TEST(ParamEq, RefusesToProcessBeforeInitOrBeyondItsBlockSize)
{
    Harness h;
    Eq3 eq;
    // Run passes on the refusal as false, both before Init and for a block larger than the one
    // prepared.
    EXPECT_FALSE(h.rig.Run(eq));
    // Prepared for 32 samples, while the rig delivers 64.
    eq.Init(kRate, kBlock / 2);
    EXPECT_FALSE(h.rig.Run(eq));
}
} // namespace
