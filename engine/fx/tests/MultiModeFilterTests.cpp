/*
 * Checks a stereo filter with selectable modes by driving it in blocks of 64 samples and comparing
 * what comes out with formulas worked out in the test. The frequency tests feed an impulse, take
 * the response of the rendered output at single frequencies and hold it against an ideal transfer
 * function in decibels. The other tests watch state over time: mode switches with and without a
 * fade, bypass, frequency modulation and out-of-range settings. The Filter helper ties a rig with
 * seven inputs and two outputs to one filter. Its constructor writes the mode list and basic
 * settings, a test adds its own, and Init comes before the first block.
 */
#include "engine/fx/MultiModeFilter.h"

#include "engine/fx/tests/FilterTestSupport.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numeric>
#include <random>
#include <vector>

namespace
{
using dsp::MultiModeFilter;
using filtertest::Biquad;
using filtertest::Rig;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 64;

// A filter offering every mode ID, so "Mode" plain = ID.
struct Filter
{
    // The list holds IDs 0 to 20 in order, which makes the index of a mode equal to its ID. It has
    // to be written before Init, after which the list no longer changes. Stereo is off and gain
    // compensation is on by default, so both are set here explicitly.
    explicit Filter(int32_t id, bool gainCompensation = false) : rig(7, 2, kBlock)
    {
        filtertest::DisconnectModulations(rig);
        std::vector<int32_t> all(21);
        std::iota(all.begin(), all.end(), 0);
        filter.SetModeList(all);
        filter.SetParameter(MultiModeFilter::kStereo, 1.0f);
        filter.SetParameter(MultiModeFilter::kConfGainCompensationOn, gainCompensation ? 1.0f : 0.0f);
        // Written after the mode list because SetModeList alters this parameter: in
        // ParameterTableAsBuilt its plain value goes from 1 to 0.
        filter.SetParameterPlain(MultiModeFilter::kMode, static_cast<float>(id));
    }
    void Init() { filter.Init(kRate, kBlock); }
    // Feeds the same signal to both channels. The filter is not reset between calls, so a second
    // Run goes on from the state the first one left.
    std::vector<std::vector<float>> Run(const std::vector<float>& x) { return filtertest::Render(filter, rig, x, &x); }
    // Renders with whatever the rig's input buffers hold, repeating the same block. Afterwards the
    // output buffers hold just the last block.
    void RunBlocks(int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            rig.Run(filter);
    }

    // Declared first, so it is constructed before the rig and the filter and destroyed after them.
    filtertest::ScopedFlushDenormals ftz;
    Rig rig;
    MultiModeFilter filter;
};

TEST(MultiModeFilter, ParameterTableAsBuilt)
{
    MultiModeFilter filter;
    dsp::UnitModule& unit = filter;
    // The rows stand in parameter index order, since the loop uses one i for the row and the
    // parameter. Inserting a parameter means inserting a row at the same place.
    struct Row
    {
        const char* name;
        int kind;
        float minimum, maximum, plain;
    } rows[] = {{"Stereo", 0, 0, 1, 0},
                {"Mode", 18, 0, 20, 1},
                {"Freq", 4, 20, 20000, 20000},
                {"CombFreq", 4, 20, 2000, 2000},
                {"Q", 4, 0.5f, 15, 0.70710677f},
                {"Gain", 1, -15, 15, 0},
                {"FMAmount", 0, 0, 1, 0},
                {"ConfBypassOnOpen", 0, 0, 1, 0},
                {"ConfFadeOnModeChange", 0, 0, 1, 0},
                {"ConfGainCompensationOn", 0, 0, 1, 1},
                {"BassComp", 0, 0, 1, 0},
                {"ConfFMAudioRate", 18, 0, 1, 0}};
    ASSERT_EQ(filter.GetParameterCount(), 12u);
    for (uint32_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ(unit.Parameter(i).GetName(), rows[i].name);
        EXPECT_EQ(unit.Parameter(i).mKind, rows[i].kind) << rows[i].name;
        EXPECT_EQ(unit.Parameter(i).mMin, rows[i].minimum) << rows[i].name;
        EXPECT_EQ(unit.Parameter(i).mMax, rows[i].maximum) << rows[i].name;
        EXPECT_FLOAT_EQ(filter.GetParameterPlain(i), rows[i].plain) << rows[i].name;
    }
    // Freq starts at the top of its range, 20000 Hz, which is 1 when normalised.
    EXPECT_NEAR(filter.GetParameter(MultiModeFilter::kFreq), 1.0f, 1e-6f);
    EXPECT_EQ(filter.GetInputCount(), 7);
    EXPECT_EQ(filter.GetOutputCount(), 2);

    // The mode list re-ranges "Mode" and fills the ID-to-index table; it is fixed from Init on.
    filter.SetModeList({1, 2, 3, 5, 6, 7, 9, 10, 11, 19, 20});
    // Eleven IDs give the indices 0 to 10. ID 11 is the ninth entry and so has index 8, while ID 4
    // is not in the list and gives -1.
    EXPECT_EQ(unit.Parameter(MultiModeFilter::kMode).mMax, 10.0f);
    EXPECT_EQ(filter.GetParameterPlain(MultiModeFilter::kMode), 0.0f);
    EXPECT_EQ(filter.GetModeIndex(11), 8.0f);
    EXPECT_EQ(filter.GetModeIndex(4), -1.0f);
    filter.Init(kRate, kBlock);
    // The list {0, 4} comes after Init and must be ignored: ID 11 keeps index 8 and the list keeps
    // its 11 entries.
    filter.SetModeList({0, 4});
    EXPECT_EQ(filter.GetModeIndex(11), 8.0f);
    EXPECT_EQ(filter.GetModeList().size(), 11u);
}

// Returns numerator coefficients first, then the denominator. At f0 all but the alpha terms
// cancel, leaving alpha * a over alpha, which is a. At DC both sums are 2 - 2 cos(w0), so the gain
// is 1. Here a is the full linear gain, 10^(9/20) = 2.818 for 9 dB, and it scales the numerator
// alone.
Biquad Bell(double f0, double q, double gainDb, double fs)
{
    const double w0 = 2.0 * std::numbers::pi * f0 / fs;
    const double alpha = std::sin(w0) / (2.0 * q), a = std::pow(10.0, gainDb / 20.0);
    return {1 + alpha * a, -2 * std::cos(w0), 1 - alpha * a, 1 + alpha, -2 * std::cos(w0), 1 - alpha};
}

// With gain compensation off every state-variable mode is the cookbook biquad of the same f0 and Q,
// raised to the number of sections; the bell has gain A at f0 and 1 at DC.
TEST(MultiModeFilter, StateVariableModesMatchTheCookbook)
{
    struct Case
    {
        int32_t id;
        float q;
    } cases[] = {{1, 0.70710677f},  {2, 2.0f},  {3, 0.70710677f}, {5, 0.70710677f}, {6, 3.0f},  {7, 0.9f},
                 {9, 0.70710677f},  {10, 4.0f}, {11, 1.5f},       {12, 0.8f},       {13, 2.0f}, {14, 0.70710677f},
                 {15, 0.70710677f}, {16, 4.0f}, {17, 1.0f},       {18, 2.0f}};
    const double f0 = 1000.0;
    for (const Case& c : cases)
    {
        Filter f(c.id);
        f.filter.SetParameterPlain(MultiModeFilter::kFreq, static_cast<float>(f0));
        f.filter.SetParameterPlain(MultiModeFilter::kQ, c.q);
        // Set for every mode although just the bell formula contains a gain, so the test also
        // fails if the gain leaks into another mode.
        f.filter.SetParameterPlain(MultiModeFilter::kGain, 9.0f);
        f.Init();
        // The response is evaluated from these 32768 samples, about 0.68 s, so the ringing of the
        // sharpest case must have died away by the end.
        const auto out = f.Run(filtertest::Impulse(1 << 15));
        // Finds the lowest ID of the family, and the distance from it gives the number of cascaded
        // sections. ID 6 belongs to the family starting at 5, so it has 6 - 5 + 1 = 2 high-pass
        // sections; ID 14 has 14 - 12 + 1 = 3 all-pass sections.
        const int first = c.id <= 3 ? 1 : c.id <= 7 ? 5 : c.id <= 11 ? 9 : c.id <= 14 ? 12 : c.id <= 17 ? 15 : 18;
        const int sections = c.id - first + 1;
        Biquad section;
        if (c.id <= 3)
            section = filtertest::rbj::LowPass(f0, c.q, kRate);
        else if (c.id <= 7)
            section = filtertest::rbj::HighPass(f0, c.q, kRate);
        else if (c.id <= 11)
            section = filtertest::rbj::BandPassSkirt(f0, c.q, kRate);
        else if (c.id <= 14)
            section = filtertest::rbj::AllPass(f0, c.q, kRate);
        else if (c.id <= 17)
            section = filtertest::rbj::Notch(f0, c.q, kRate);
        else
            section = Bell(f0, c.q, 9.0, kRate);
        // The grid ends at 21600 Hz, short of the Nyquist frequency of 24000 Hz.
        for (double freq : filtertest::LogGrid(20.0, 0.45 * kRate, 33))
        {
            // Identical sections in series multiply their responses, hence the power. The
            // comparison below uses magnitudes, so phase is not checked.
            const std::complex<double> expected = std::pow(section.At(freq, kRate), sections);
            if (std::abs(expected) < 1e-3)
                continue; // below -60 dB the single-precision state adds noise
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR(filtertest::Db(std::abs(filtertest::ResponseAt(out[ch], freq, kRate))),
                            filtertest::Db(std::abs(expected)), 0.02)
                    << "ID " << c.id << " channel " << ch << " at " << freq;
        }
        if (c.id == 18)
        {
            // These two values do not depend on the Bell helper, so a mistake shared by helper and
            // filter would still show up here.
            EXPECT_NEAR(filtertest::Db(std::abs(filtertest::ResponseAt(out[0], f0, kRate))), 9.0, 0.01);
            EXPECT_NEAR(filtertest::Db(std::abs(filtertest::ResponseAt(out[0], 0.0, kRate))), 0.0, 0.01);
        }
    }
}

TEST(MultiModeFilter, OnePoleAndCombModes)
{
    const double fc = 2000.0;
    // ID 0 (tan-prewarped) is -3.01 dB at f; ID 4 (no prewarping) at (fs/pi) atan(pi f / fs).
    for (int32_t id : {0, 4})
    {
        // Compensation is on, so the unity pass band checked below also shows that it leaves these
        // two modes alone.
        Filter f(id, true);
        f.filter.SetParameterPlain(MultiModeFilter::kFreq, static_cast<float>(fc));
        f.Init();
        const auto out = f.Run(filtertest::Impulse(1 << 13));
        // Without prewarping the bilinear transform pulls the corner down: for 2000 Hz it lands at
        // about 1988.7 Hz. The level of -3.0103 dB is half power.
        const double corner = id == 0 ? fc : kRate / std::numbers::pi * std::atan(std::numbers::pi * fc / kRate);
        EXPECT_NEAR(filtertest::Db(std::abs(filtertest::ResponseAt(out[0], corner, kRate))), -3.0103, 0.02) << id;
        // The pass band is measured at DC for ID 0, a low-pass, and at the Nyquist frequency for
        // ID 4, a high-pass.
        EXPECT_NEAR(std::abs(filtertest::ResponseAt(out[0], id == 0 ? 0.0 : kRate / 2.0, kRate)), 1.0, 1e-4) << id;
    }
    // The combs at an integer delay D = fs / "CombFreq" with g = 0.99 x normalised "Q".
    for (int32_t id : {19, 20})
    {
        Filter f(id);
        f.filter.SetParameterPlain(MultiModeFilter::kCombFreq, 480.0f); // D = 100
        // Normalised 0.5 gives the comb gain 0.99 x 0.5 = 0.495 expected below.
        f.filter.SetParameter(MultiModeFilter::kQ, 0.5f);
        f.Init();
        const auto out = f.Run(filtertest::Impulse(1 << 15));
        EXPECT_FLOAT_EQ(f.filter.GetCombGain(), 0.495f);
        for (double freq : filtertest::LogGrid(20.0, 20000.0, 31))
        {
            // The delay of 100 samples as a complex factor. It is exact because the delay is a
            // whole number of samples, so no interpolation enters the expected curve.
            const std::complex<double> zd = std::polar(1.0, -2.0 * std::numbers::pi * freq / kRate * 100.0);
            // ID 19 feeds the delayed output back, ID 20 adds the delayed input. At multiples of
            // 480 Hz zd is 1, so ID 19 peaks at 1 / 0.505 = 1.98 and ID 20 at 1.495.
            const double expected = id == 19 ? 1.0 / std::abs(1.0 - 0.495 * zd) : std::abs(1.0 + 0.495 * zd);
            EXPECT_NEAR(filtertest::Db(std::abs(filtertest::ResponseAt(out[0], freq, kRate))), filtertest::Db(expected),
                        0.02)
                << id << " at " << freq;
        }
    }
}

TEST(MultiModeFilter, GainCompensationValues)
{
    // Expected values are linear gains, with decibel figures turned into factors: -48 dB is about
    // 0.004, and the 10.0 for ID 11 at Q 0.5 is a boost of 20 dB. The first case works out as
    // (0.7071 - 0.5) / 0.75 = 0.276 dB of cut, a factor of 0.9687.
    struct Case
    {
        int32_t id;
        float q;        // plain Q (family 1), or normalised comb amount (combs)
        float expected; // linear gain
    } cases[] = {
        {5, 0.70710677f, std::pow(10.0f, -(0.70710677f - 0.5f) / 0.75f / 20.0f)}, // about 0.9687
        {2, 1.25f, std::pow(10.0f, -1.5f / 20.0f)},
        {11, 0.5f, 10.0f},
        {11, 2.5f, std::pow(10.0f, -3.0f / 20.0f)},
        {9, 7.5f, std::pow(10.0f, -4.0f / 20.0f)}, // halfway between -2 and -6
        {3, 15.0f, std::pow(10.0f, -48.0f / 20.0f)},
        {15, 3.0f, 1.0f},
        {0, 3.0f, 1.0f},
        {19, 0.0f, 1.00086f},
        {19, 1.0f, 0.21869f},
        {20, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        Filter f(c.id, true);
        // The combs take q as a normalised amount from 0 to 1, the other modes as a plain Q.
        // Mixing the two up would put a comb's 1.0 near the bottom of the Q range instead of at
        // its top.
        if (c.id >= 19)
            f.filter.SetParameter(MultiModeFilter::kQ, c.q);
        else
            f.filter.SetParameterPlain(MultiModeFilter::kQ, c.q);
        f.Init();
        f.RunBlocks(1);
        EXPECT_NEAR(f.filter.ComputeGainCompensation(), c.expected, 2e-4f) << "ID " << c.id << " Q " << c.q;
    }
    // The high-pass's pass band carries the compensation.
    Filter hp(5, true);
    hp.filter.SetParameterPlain(MultiModeFilter::kFreq, 100.0f);
    hp.Init();
    // Q is left at its default of 0.7071, the same as in the first case above, so the level at 12
    // kHz, far above the 100 Hz corner, must be that case's 0.9687.
    const auto out = hp.Run(filtertest::Impulse(1 << 13));
    EXPECT_NEAR(std::abs(filtertest::ResponseAt(out[0], 12000.0, kRate)), 0.9687, 1e-3);
}

TEST(MultiModeFilter, ModeChangeWithoutFadeSwitchesAtTheNextBlockFromClearedState)
{
    Filter f(2);
    f.filter.SetParameterPlain(MultiModeFilter::kFreq, 500.0f);
    f.Init();
    // Eight blocks of sine load the filter state, so that leftovers would be heard after the
    // switch.
    f.Run(filtertest::Sine(kBlock * 8, 300.0, kRate));
    f.filter.SetParameterPlain(MultiModeFilter::kMode, 6.0f);
    // With silent inputs a nonzero output could come only from old state, which is why the peak
    // must be exactly 0 and not merely small.
    f.rig.mInputs[0].Fill(0.0f);
    f.rig.mInputs[1].Fill(0.0f);
    ASSERT_TRUE(f.rig.Run(f.filter));
    EXPECT_EQ(f.filter.GetModeId(), 6);
    // ID 6 is the second high-pass, so it runs two sections.
    EXPECT_EQ(f.filter.GetStageCount(), 2);
    EXPECT_EQ(testkit::Peak(f.rig.mOutputs[0].Data(), kBlock), 0.0);
}

TEST(MultiModeFilter, FadeOnModeChangeFadesOutAppliesThenFadesIn)
{
    Filter f(1);
    f.filter.SetParameter(MultiModeFilter::kConfFadeOnModeChange, 1.0f);
    f.Init();
    f.rig.mInputs[0].Fill(1.0f); // DC passes every low-pass
    f.rig.mInputs[1].Fill(1.0f);
    // Lets the low-pass settle at level 1. From here on the output of the constant input shows the
    // fade gain directly.
    f.RunBlocks(40);
    ASSERT_NEAR(f.rig.mOutputs[0][kBlock - 1], 1.0f, 1e-4f);

    f.filter.SetParameterPlain(MultiModeFilter::kMode, 3.0f);
    std::vector<float> out;
    std::vector<int32_t> modes;
    // Covers a full fade out and a full fade in with four blocks to spare. The active mode is
    // recorded after each block, so modes[b] belongs to the samples from b * kBlock on.
    for (int b = 0; b < 2 * MultiModeFilter::kFadeBlocks + 4; ++b)
    {
        ASSERT_TRUE(f.rig.Run(f.filter));
        out.insert(out.end(), f.rig.mOutputs[0].Data(), f.rig.mOutputs[0].Data() + kBlock);
        modes.push_back(f.filter.GetModeId());
    }
    // Fading out under the old mode until the gain reaches 0, then the new mode from a cleared state,
    // fading in over 25 blocks.
    const size_t switchBlock = MultiModeFilter::kFadeBlocks - 1;
    for (size_t b = 0; b < switchBlock; ++b)
        EXPECT_EQ(modes[b], 1) << b;
    EXPECT_EQ(modes[switchBlock], 3);
    EXPECT_NEAR(out[switchBlock * kBlock - 1], 0.0f, 1e-6f);
    // The input is still 1, so an exact 0 as the first sample of the new mode shows that the fade
    // in starts from gain 0.
    EXPECT_EQ(out[switchBlock * kBlock], 0.0f);
    // The fade out may never rise. The allowance of 1e-6 is for rounding.
    for (size_t i = 1; i < switchBlock * kBlock; ++i)
        ASSERT_LE(out[i], out[i - 1] + 1e-6f) << i;
    EXPECT_EQ(f.filter.GetFadeState(), MultiModeFilter::kFadeIdle);
    EXPECT_NEAR(out.back(), 1.0f, 1e-3f);
    EXPECT_LT(testkit::MaxStep(out), 0.05);
}

TEST(MultiModeFilter, BassCompToggleFadesEvenWithoutTheFadeOption)
{
    Filter f(2);
    f.Init();
    // Blocks run with the compensation off first, so that the change below happens while the
    // filter is already working.
    f.RunBlocks(2);
    EXPECT_FALSE(f.filter.IsBassCompensationActive());
    f.filter.SetParameter(MultiModeFilter::kBassComp, 1.0f);
    f.RunBlocks(1);
    // One block after the change the fade out is under way. Twice kFadeBlocks more blocks are
    // enough for both halves of the fade.
    EXPECT_EQ(f.filter.GetFadeState(), MultiModeFilter::kFadeOut);
    f.RunBlocks(2 * MultiModeFilter::kFadeBlocks);
    EXPECT_TRUE(f.filter.IsBassCompensationActive());
    EXPECT_EQ(f.filter.GetFadeState(), MultiModeFilter::kFadeIdle);
}

// At a low level the saturating bass-compensation path is nearly the linear filter.
TEST(MultiModeFilter, BassCompensationIsTransparentAtLowLevelAndSaturatesLoudSignals)
{
    const auto quiet = filtertest::Sine(kBlock * 64, 200.0, kRate, 1e-3);
    const auto loud = filtertest::Sine(kBlock * 64, 200.0, kRate, 20.0);
    // ID 15 is a notch and gets the same settings as the compensated low-pass, so the mode alone
    // explains why it stays inactive.
    Filter linear(1), compensated(1), notches(15);
    compensated.filter.SetParameter(MultiModeFilter::kBassComp, 1.0f);
    notches.filter.SetParameter(MultiModeFilter::kBassComp, 1.0f);
    for (Filter* f : {&linear, &compensated, &notches})
    {
        f->filter.SetParameterPlain(MultiModeFilter::kFreq, 800.0f);
        f->filter.SetParameterPlain(MultiModeFilter::kQ, 4.0f);
        f->Init();
    }
    const auto a = linear.Run(quiet)[0];
    const auto b = compensated.Run(quiet)[0];
    EXPECT_TRUE(compensated.filter.IsBassCompensationActive());
    notches.Run(quiet);
    EXPECT_FALSE(notches.filter.IsBassCompensationActive()); // notches never use it
    // The first 32 blocks, about 43 ms, are left out so that the start-up transient does not
    // count. The ratio compares the levels of the settled second half.
    EXPECT_NEAR(testkit::Rms(b.data() + kBlock * 32, kBlock * 32) / testkit::Rms(a.data() + kBlock * 32, kBlock * 32),
                1.0, 1e-3);
    // The filter is reused with the state of the quiet run.
    const auto c = compensated.Run(loud)[0];
    EXPECT_TRUE(testkit::AllFinite(c));
    // The bound is 20 dB above the input amplitude of 20. It catches runaway output, not a
    // particular saturation curve.
    EXPECT_LT(testkit::Peak(c), 20.0 * 10.0);
}

TEST(MultiModeFilter, BypassWhenFullyOpen)
{
    Filter f(2);
    f.filter.SetParameter(MultiModeFilter::kConfBypassOnOpen, 1.0f);
    f.filter.SetParameter(MultiModeFilter::kFreq, 1.0f);
    f.Init();
    const auto x = filtertest::Sine(kBlock * 4, 15000.0, kRate);
    auto out = f.Run(x);
    EXPECT_TRUE(f.filter.IsBypassed());
    // Exact equality is intended: bypass passes the samples through unchanged, and even a nearly
    // transparent filter would differ in the last bits.
    EXPECT_EQ(out[0], std::vector<float>(x.begin(), x.end()));
    EXPECT_EQ(out[1], out[0]);

    // Moving the frequency down ends the bypass and filtering resumes from a cleared state.
    f.filter.SetParameterPlain(MultiModeFilter::kFreq, 1000.0f);
    // Silence goes in, so anything but zero would come from state kept through the bypass.
    out = f.Run(std::vector<float>(kBlock * 8, 0.0f));
    EXPECT_FALSE(f.filter.IsBypassed());
    EXPECT_EQ(testkit::Peak(out[0]), 0.0);
    f.filter.SetParameterPlain(MultiModeFilter::kFreq, 20000.0f);
    // Gives the frequency 100 blocks to settle at the top again before the bypass is checked.
    f.RunBlocks(100);
    EXPECT_TRUE(f.filter.IsBypassed());

    // An active frequency modulation never bypasses.
    f.rig.Modulate(MultiModeFilter::kInputFreq, 0.0f);
    f.RunBlocks(1);
    EXPECT_FALSE(f.filter.IsBypassed());

    // Switching the option off ends a bypass it had started.
    f.rig.Disconnect(MultiModeFilter::kInputFreq);
    f.RunBlocks(1);
    // The bypass has to be on again here, otherwise the last check would pass without showing
    // anything about the option.
    ASSERT_TRUE(f.filter.IsBypassed());
    f.filter.SetParameter(MultiModeFilter::kConfBypassOnOpen, 0.0f);
    f.RunBlocks(1);
    EXPECT_FALSE(f.filter.IsBypassed());
}

TEST(MultiModeFilter, FrequencyModulationPerBlockAndPerSample)
{
    for (bool audioRate : {false, true})
    {
        Filter f(1);
        f.filter.SetParameterPlain(MultiModeFilter::kFreq, 1000.0f);
        f.filter.SetParameterPlain(MultiModeFilter::kFMAmount, 0.1f);
        f.filter.SetParameterPlain(MultiModeFilter::kConfFMAudioRate, audioRate ? 1.0f : 0.0f);
        f.rig.mInputs[MultiModeFilter::kInputFMSource].Fill(1.0f); // 2^(1 x 10 x 0.1) = 2
        // Filling the buffer does not connect the input, the pointer does.
        f.rig.mInputPointers[MultiModeFilter::kInputFMSource] = f.rig.mInputs[MultiModeFilter::kInputFMSource].Data();
        f.Init();
        // At audio rate the modulated frequency is there within one block. At block rate it
        // approaches its target gradually and gets 200 blocks, about 0.27 s.
        f.RunBlocks(audioRate ? 1 : 200);
        EXPECT_EQ(f.filter.IsAudioRateFMActive(), audioRate);
        EXPECT_NEAR(f.filter.GetFrequency(), 2000.0f, 0.01f) << audioRate;
        // Far beyond the range the frequency is held at 20000 Hz.
        f.rig.mInputs[MultiModeFilter::kInputFMSource].Fill(1e6f);
        f.RunBlocks(audioRate ? 1 : 400);
        EXPECT_FLOAT_EQ(f.filter.GetFrequency(), 20000.0f) << audioRate;
    }
}

TEST(MultiModeFilter, MonoAbsentInputsAndExtremeValues)
{
    Filter mono(2);
    mono.filter.SetParameter(MultiModeFilter::kStereo, 0.0f);
    mono.Init();
    // The value 5 marks the right buffer, which mono processing must leave untouched, not even
    // clearing it.
    mono.rig.mOutputs[1].Fill(5.0f);
    mono.rig.mInputs[0].Fill(0.5f);
    mono.RunBlocks(2);
    for (uint32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(mono.rig.mOutputs[1][i], 5.0f);

    // No right input in stereo, no left output: the right channel filters silence, nothing crashes.
    Filter absent(9);
    absent.Init();
    absent.rig.Disconnect(1);
    absent.rig.DisconnectOutput(0);
    absent.rig.mInputs[0].Fill(0.5f);
    absent.RunBlocks(3);
    EXPECT_EQ(testkit::Peak(absent.rig.mOutputs[1].Data(), kBlock), 0.0);

    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> x(kBlock * 64);
    for (float& v : x)
        v = noise(random);
    for (int32_t id = 0; id < MultiModeFilter::kModeIdCount; ++id)
        for (float plain : {-1e9f, 0.0f, 1e9f, std::nanf("")})
        {
            Filter f(id, true);
            for (uint32_t p : {MultiModeFilter::kFreq, MultiModeFilter::kCombFreq, MultiModeFilter::kQ,
                               MultiModeFilter::kGain, MultiModeFilter::kFMAmount})
                f.filter.SetParameterPlain(p, plain);
            f.filter.SetParameter(MultiModeFilter::kBassComp, 1.0f);
            // Inputs 3 to 6 are modulated by 3, three times the whole normalised range, and input
            // 2 gets a level of 50, so parameters and modulation are extreme together. Finite
            // output is all that is asked for.
            for (uint32_t input = 3; input < 7; ++input)
                f.rig.Modulate(input, 3.0f);
            f.rig.mInputs[2].Fill(50.0f);
            f.rig.mInputPointers[2] = f.rig.mInputs[2].Data();
            f.Init();
            const auto out = f.Run(x);
            ASSERT_TRUE(testkit::AllFinite(out[0]) && testkit::AllFinite(out[1])) << "ID " << id << " " << plain;
        }
}
} // namespace
