/*
 * Tests a compressor that splits the signal into low, mid and high bands, compresses them
 * separately and adds them up again. Its parameters share one flat index: first the splitter's,
 * then those of the three bands, then its own global controls, which are passed on to the bands
 * while blocks are processed. The tests check that numbering and passing on, then render signals
 * and compare levels, using a separate splitter as the reference where the result must match bit
 * for bit. The Multiband helper writes its settings before Init, while some tests change
 * crossovers or band parameters afterwards.
 */
#include "engine/fx/MultibandCompressor.h"

#include "engine/core/BoundedString.h"
#include "engine/core/ParameterNameList.h"
#include "engine/fx/tests/DynamicsTestRig.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
using dsp::CompressorUpDown;
using dsp::MultibandCompressor;
using dsp::MultibandSplitter;
using dyntest::AmplitudeToDb;
using dyntest::DbToAmplitude;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 64;

// Copies the name into a string of its own, so the result outlives the local buffer. An index past
// the last parameter gives an empty string, as the check for index 91 shows.
std::string NameOf(const dsp::Module& module, uint32_t index)
{
    dsp::BoundedStringBuffer<256> name;
    module.GetParameterName(index, name);
    return std::string(name.View());
}

// A multiband compressor with unity input and output gain, the given plain values set before Init.
struct Multiband
{
    // The input gain is 20 dB by default, so it is set to 0 first. The caller's values follow and
    // can override it, as GainsStartFullAndGlideToTheAmountScaledValues does with 12 dB. Init
    // comes last because the gains start from the values present at that moment.
    explicit Multiband(std::vector<std::pair<uint32_t, float>> plain = {}) : rig(10, 2, kBlock)
    {
        comp.SetParameterPlain(MultibandCompressor::kInput, 0.0f);
        for (const auto& [index, value] : plain)
            comp.SetParameterPlain(index, value);
        comp.Init(kRate, kBlock);
    }

    // Constructed before the compressor and the rig and destroyed after them, since members follow
    // their order of declaration.
    dyntest::FlushDenormals ftz;
    MultibandCompressor comp;
    dyntest::Rig rig;
};

TEST(MultibandCompressor, NumberingNamesAndOwnParameters)
{
    MultibandCompressor comp;
    // The splitter has 5 parameters, the three bands 24 each and the compressor itself 14: 5 + 72
    // + 14 = 91. The bands therefore start at 5, 29 and 53, and the own parameters at 77.
    static_assert(MultibandCompressor::kParameterCount == 91);
    EXPECT_EQ(MultibandCompressor::kLowBandFirst, 5u);
    EXPECT_EQ(MultibandCompressor::kMidBandFirst, 29u);
    EXPECT_EQ(MultibandCompressor::kHighBandFirst, 53u);
    EXPECT_EQ(NameOf(comp, 0), "MultibandCompressor_MultibandSplitter_LowMidCrossover");
    EXPECT_EQ(NameOf(comp, 5), "MultibandCompressor_CompressorLow_ConfOnlyComputeGain");
    EXPECT_EQ(NameOf(comp, 28), "MultibandCompressor_CompressorLow_BelowEnabled");
    // A band parameter is addressed as the first index of the band plus its index within
    // CompressorUpDown. The same sum is used wherever a test sets or reads a single band.
    EXPECT_EQ(NameOf(comp, 29 + CompressorUpDown::kRatioAbove), "MultibandCompressor_CompressorMid_RatioAbove");
    EXPECT_EQ(NameOf(comp, 76), "MultibandCompressor_CompressorHigh_BelowEnabled");
    EXPECT_EQ(NameOf(comp, 91), "");
    EXPECT_EQ(comp.GetInputCount(), 10);
    EXPECT_EQ(comp.GetOutputCount(), 2);

    // Rows follow the order of the compressor's own parameters: row i belongs to the flat index
    // kLowOnOff + i.
    struct Row
    {
        int kind;
        float minimum;
        float maximum;
        float plain;
    };
    const Row rows[] = {
        {18, 0, 1, 0},       {18, 0, 1, 0},      {18, 0, 1, 0},    {1, 0, 30, 20},  {18, 0, 1, 0},
        {1, -24, 24, 0},     {4, 10, 1000, 100}, {1, 0, 100, 100}, {18, 0, 1, 1},   {4, 0.2f, 50, 0.2f},
        {4, 0.1f, 20, 0.1f}, {1, -24, 24, -24},  {18, 0, 1, 0},    {1, -36, 36, 0},
    };
    for (uint32_t i = 0; i < MultibandCompressor::kOwnParameterCount; ++i)
    {
        const uint32_t index = MultibandCompressor::kLowOnOff + i;
        const dsp::ModuleParameter& p = comp.OwnParameter(i);
        EXPECT_EQ(NameOf(comp, index), "MultibandCompressor_" + dsp::MultibandCompressorParameterNames[i]);
        EXPECT_EQ(p.mKind, rows[i].kind) << index;
        EXPECT_FLOAT_EQ(p.mMin, rows[i].minimum) << index;
        EXPECT_FLOAT_EQ(p.mMax, rows[i].maximum) << index;
        EXPECT_NEAR(comp.GetParameterPlain(index), rows[i].plain, 1e-5f) << index;
        // The own parameters carry no links, although GlobalControlsFanOutToTheBands shows their
        // values reaching the bands.
        EXPECT_TRUE(comp.OwnParameterLinks(i).empty());
    }

    // The children's settings.
    const float attack[3] = {50, 22, 14}, release[3] = {280, 280, 130};
    const uint32_t first[3] = {5, 29, 53};
    for (uint32_t b = 0; b < 3; ++b)
    {
        EXPECT_FLOAT_EQ(comp.GetParameterPlain(first[b] + CompressorUpDown::kEnvFollowerAttack), attack[b]);
        EXPECT_FLOAT_EQ(comp.GetParameterPlain(first[b] + CompressorUpDown::kEnvFollowerRelease), release[b]);
        EXPECT_EQ(comp.GetParameterPlain(first[b] + CompressorUpDown::kInputGain), 0.0f);
    }
    EXPECT_EQ(comp.MidBand().GetFloorCoefficient(0), -36.2f);
    EXPECT_EQ(comp.MidBand().GetFloorCoefficient(1), -29.1f);
    EXPECT_EQ(comp.HighBand().GetFloorCoefficient(2), -76.2f);
    // The splitter's own constant works here without an offset because its parameters come first
    // in the flat numbering.
    EXPECT_EQ(comp.GetParameter(MultibandSplitter::kStereo), 1.0f);
}

TEST(MultibandCompressor, GlobalControlsFanOutToTheBands)
{
    Multiband m({{MultibandCompressor::kLowOnOff, 1.0f},
                 {MultibandCompressor::kHighOnOff, 1.0f},
                 {MultibandCompressor::kKneeWidth, 7.0f},
                 {MultibandCompressor::kTime, 250.0f},
                 {MultibandCompressor::kRMS, 1.0f},
                 {MultibandCompressor::kStereoLinked, 1.0f},
                 {MultibandCompressor::kAttack, 3.0f},
                 {MultibandCompressor::kRelease, 2.0f},
                 {MultibandCompressor::kAmount, 40.0f},
                 {MultibandCompressor::kMode, 1.0f}});
    // The bands are read back after a rendered block, both here and after the later change of
    // Mode.
    m.rig.Run(m.comp);
    for (CompressorUpDown* band : {&m.comp.LowBand(), &m.comp.MidBand(), &m.comp.HighBand()})
    {
        EXPECT_FLOAT_EQ(band->GetParameterPlain(CompressorUpDown::kKneeWidth), 7.0f);
        EXPECT_FLOAT_EQ(band->GetParameterPlain(CompressorUpDown::kTime), 250.0f);
        EXPECT_EQ(band->GetParameter(CompressorUpDown::kRMS), 1.0f);
        // StereoLinked arrives in the band as StereoMode, the one control in this list whose name
        // differs between parent and band.
        EXPECT_EQ(band->GetParameter(CompressorUpDown::kStereoMode), 1.0f);
        EXPECT_FLOAT_EQ(band->GetParameterPlain(CompressorUpDown::kAttack), 3.0f);
        EXPECT_FLOAT_EQ(band->GetParameterPlain(CompressorUpDown::kRelease), 2.0f);
        EXPECT_FLOAT_EQ(band->GetParameterPlain(CompressorUpDown::kAmount), 40.0f);
        // "Mode" 1: no band raises quiet signals.
        EXPECT_EQ(band->GetParameter(CompressorUpDown::kBelowEnabled), 0.0f);
        EXPECT_TRUE(band->IsLinked());
        EXPECT_EQ(band->GetBelowFactor(), 0.0f);
    }
    // Going back to 0 shows that the setting is followed in both directions and not just applied
    // once at the start.
    m.comp.SetParameterPlain(MultibandCompressor::kMode, 0.0f);
    m.rig.Run(m.comp);
    EXPECT_EQ(m.comp.LowBand().GetParameter(CompressorUpDown::kBelowEnabled), 1.0f);
}

TEST(MultibandCompressor, NeutralBandsGiveTheFlatSplitSum)
{
    // Ratio 1 everywhere: the output is exactly the sum of the splitter's three bands.
    const float crossovers[2] = {200.0f, 2000.0f};
    Multiband m({{MultibandCompressor::kLowOnOff, 1.0f},
                 {MultibandCompressor::kHighOnOff, 1.0f},
                 {MultibandCompressor::kRMS, 1.0f}});
    // Set after Init, so the compressor has to take over new crossovers while it is already
    // initialised, whereas the reference below gets them before its Init.
    m.comp.SetParameterPlain(MultibandSplitter::kLowMidCrossover, crossovers[0]);
    m.comp.SetParameterPlain(MultibandSplitter::kMidHighCrossover, crossovers[1]);

    // A second splitter with the same settings does the same arithmetic, which is what makes an
    // exact comparison possible.
    MultibandSplitter reference;
    reference.SetParameterPlain(MultibandSplitter::kLowMidCrossover, crossovers[0]);
    reference.SetParameterPlain(MultibandSplitter::kMidHighCrossover, crossovers[1]);
    reference.SetParameterPlain(MultibandSplitter::kLowOnOff, 1.0f);
    reference.SetParameterPlain(MultibandSplitter::kHighOnOff, 1.0f);
    reference.Init(kRate, kBlock);
    // The six outputs come in pairs of left and right: 0 and 1 low, 2 and 3 mid, 4 and 5 high.
    dyntest::Rig split(2, 6, kBlock);

    auto left = dyntest::Sine(9600, 150.0, kRate, 0.5);
    auto right = dyntest::Sine(9600, 3100.0, kRate, 0.3);
    // The left channel gets some of the right one and a click at every 97th sample. As 97 and 64
    // share no factor, the clicks move through the block instead of hitting the same position.
    for (size_t k = 0; k < left.size(); ++k)
        left[k] += 0.2f * right[k] + (k % 97 == 0 ? 0.4f : 0.0f);
    // 9600 samples are exactly 150 blocks, so the copies never read past the end.
    for (size_t start = 0; start < left.size(); start += kBlock)
    {
        std::copy(left.begin() + start, left.begin() + start + kBlock, m.rig.In(0));
        std::copy(right.begin() + start, right.begin() + start + kBlock, m.rig.In(1));
        std::copy(left.begin() + start, left.begin() + start + kBlock, split.In(0));
        std::copy(right.begin() + start, right.begin() + start + kBlock, split.In(1));
        m.rig.Run(m.comp);
        split.Run(reference);
        // The sum has to be formed as low plus mid plus high, in that order. Float addition is not
        // associative, and another grouping could differ in the last bit and fail ASSERT_EQ.
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t k = 0; k < kBlock; ++k)
                ASSERT_EQ(m.rig.Out(c)[k], split.Out(c)[k] + split.Out(2 + c)[k] + split.Out(4 + c)[k])
                    << c << " " << start + k;
    }
    EXPECT_TRUE(m.comp.IsLowBandOn());
    EXPECT_TRUE(m.comp.IsHighBandOn());
}

TEST(MultibandCompressor, OuterBandsOffRunTheMidBandOnTheWholeSignal)
{
    // Both outer bands are off by default, so the mid band gets the input unfiltered. With unity
    // gains and a neutral band each sample must come back exactly.
    Multiband m;
    const auto x = dyntest::Sine(2048, 440.0, kRate, 0.5);
    const auto y = dyntest::Render(m.comp, m.rig, x, &x);
    EXPECT_FALSE(m.comp.IsLowBandOn());
    EXPECT_FALSE(m.comp.IsHighBandOn());
    for (size_t k = 0; k < x.size(); ++k)
    {
        ASSERT_EQ(y.left[k], x[k]) << k;
        ASSERT_EQ(y.right[k], x[k]) << k;
    }
}

TEST(MultibandCompressor, MonoWritesOnlyChannelZero)
{
    Multiband m({{MultibandCompressor::kStereo, 0.0f}});
    // The marker value 5 shows whether the right output is touched. The inputs differ so that a
    // mix would be noticed: the mean of 0.25 and 0.75 would give 0.5, not the expected 0.25.
    m.rig.FillOut(1, 5.0f);
    m.rig.FillIn(0, 0.25f);
    m.rig.FillIn(1, 0.75f);
    m.rig.Run(m.comp);
    EXPECT_EQ(m.comp.GetChannelCount(), 1u);
    // The channel count has to reach the splitter and the band too, not just the outer module.
    EXPECT_EQ(m.comp.Splitter().GetChannelCount(), 1u);
    EXPECT_EQ(m.comp.MidBand().GetChannelCount(), 1u);
    EXPECT_EQ(m.rig.Out(0)[kBlock - 1], 0.25f);
    EXPECT_EQ(m.rig.Out(1)[0], 5.0f);
}

TEST(MultibandCompressor, CompensatedGainReachesTheBandsAndIsUndone)
{
    // Renders a constant 0.1 for 100 ms and returns the input level the mid band has measured, in
    // decibels. On the way it checks that the compensation cancels out: the output is back at 0.1
    // and the two factors multiply to 1.
    auto meter = [](float compensation) {
        Multiband m({{MultibandCompressor::kConfInGainCompensated, compensation}, {MultibandCompressor::kRMS, 1.0f}});
        const auto x = dyntest::Constant(4800, 0.1f);
        const auto y = dyntest::Render(m.comp, m.rig, x, &x);
        EXPECT_NEAR(y.left.back(), 0.1f, 1e-6f) << compensation;
        EXPECT_NEAR(m.comp.GetInputCompensation() * m.comp.GetOutputCompensation(), 1.0f, 1e-6f);
        return m.comp.MidBand().GetParameterPlain(CompressorUpDown::kOutInputLevelL);
    };
    const float plain = meter(0.0f);
    // An amplitude of 0.1 is -20 dB. With 12 dB of compensation the band sees about -8 dB,
    // although the output level stays the same.
    EXPECT_NEAR(plain, -20.0, 0.01);
    EXPECT_NEAR(meter(12.0f) - plain, 12.0, 0.01);
}

TEST(MultibandCompressor, GainsStartFullAndGlideToTheAmountScaledValues)
{
    Multiband m({{MultibandCompressor::kInput, 12.0f},
                 {MultibandCompressor::kOutput, -6.0f},
                 {MultibandCompressor::kAmount, 0.0f}});
    // One second of signal, which leaves the gains time to finish their glide.
    const auto x = dyntest::Constant(48000, 0.01f);
    const auto y = dyntest::Render(m.comp, m.rig, x, &x);
    // Right after Init: +12 dB in and -6 dB out, the band itself neutral.
    EXPECT_NEAR(AmplitudeToDb(y.left[0] / x[0]), 6.0, 0.05);
    // "Amount" 0 takes both gains to 0 dB.
    EXPECT_NEAR(AmplitudeToDb(y.left.back() / x.back()), 0.0, 1e-4);
    EXPECT_TRUE(testkit::AllFinite(y.left));
}

TEST(MultibandCompressor, CompressesOnlyTheLoudBand)
{
    // A loud 100 Hz tone and a quiet 5 kHz tone; only the low band compresses.
    Multiband m({{MultibandCompressor::kLowOnOff, 1.0f},
                 {MultibandCompressor::kHighOnOff, 1.0f},
                 {MultibandCompressor::kRMS, 1.0f},
                 {MultibandCompressor::kKneeWidth, 0.0f}});
    // The crossovers put 100 Hz two octaves below the low band's edge and 5 kHz more than an
    // octave above the high band's, so the two tones hardly share a band.
    m.comp.SetParameterPlain(MultibandSplitter::kLowMidCrossover, 400.0f);
    m.comp.SetParameterPlain(MultibandSplitter::kMidHighCrossover, 2000.0f);
    // Ratio and threshold are set for the low band alone. The other bands keep ratio 1 and stay
    // neutral.
    m.comp.SetParameterPlain(MultibandCompressor::kLowBandFirst + CompressorUpDown::kThresholdAbove, -30.0f);
    m.comp.SetParameterPlain(MultibandCompressor::kLowBandFirst + CompressorUpDown::kRatioAbove, 10.0f);
    const size_t length = 48000;
    auto x = dyntest::Sine(length, 100.0, kRate, 0.5);
    const auto high = dyntest::Sine(length, 5000.0, kRate, 0.01);
    for (size_t k = 0; k < length; ++k)
        x[k] += high[k];
    const auto y = dyntest::Render(m.comp, m.rig, x, &x);
    // Measures the last 16384 samples, about 341 ms, when the compressor has settled.
    const size_t tail = 16384;
    const float* xt = x.data() + length - tail;
    const float* yt = y.left.data() + length - tail;
    const double lowIn = testkit::BandEnergy(xt, tail, kRate, 50, 200);
    const double lowOut = testkit::BandEnergy(yt, tail, kRate, 50, 200);
    const double highIn = testkit::BandEnergy(xt, tail, kRate, 4000, 6000);
    const double highOut = testkit::BandEnergy(yt, tail, kRate, 4000, 6000);
    // 100 Hz at about -9 dB RMS: roughly 21 dB over -30 dB, reduced by 0.9 of that.
    EXPECT_LT(10.0 * std::log10(lowOut / lowIn), -15.0);
    EXPECT_NEAR(10.0 * std::log10(highOut / highIn), 0.0, 0.5);
}

TEST(MultibandCompressor, BandOutputGainModulationInputs)
{
    // Input 8 modulates the mid band's "OutputGain": +0.25 normalised is +12 dB.
    Multiband m;
    // The outer bands are off, so the whole signal goes through the mid band and its gain shows in
    // full at the output. A quarter of the range giving 12 dB corresponds to a span of 48 dB.
    m.rig.Modulate(MultibandCompressor::kMidOutputGainModulation, 0.25f);
    const auto x = dyntest::Constant(9600, 0.001f);
    const auto y = dyntest::Render(m.comp, m.rig, x, &x);
    // The last of 9600 samples is used, so that a gain still moving at the start does not count.
    EXPECT_NEAR(AmplitudeToDb(y.left.back() / x.back()), 12.0, 0.01);
}
} // namespace
