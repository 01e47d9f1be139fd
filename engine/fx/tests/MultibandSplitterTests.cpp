/*
 * Checks a crossover that splits a stereo signal into low, mid and high bands, delivered as three
 * left and right output pairs. An impulse is rendered and the responses of the bands and of their
 * sum are evaluated, which shows both the slopes and how well the bands add up to the input.
 * Further tests cover switched-off bands, mono use, unconnected buffers, crossover changes during
 * playback and out-of-range values. The Splitter helper calls Init in its constructor, so
 * parameters set through it change a splitter that is already initialised.
 */
#include "engine/fx/MultibandSplitter.h"

#include "engine/core/ParameterNameList.h"
#include "engine/fx/tests/FilterTestSupport.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using dsp::MultibandSplitter;
using filtertest::Rig;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 64;

// Holds a rig with two inputs and six outputs and one initialised splitter. By default it is
// stereo with both outer bands off, so a test has to switch on the bands it wants.
struct Splitter
{
    Splitter() : rig(2, 6, kBlock) { split.Init(kRate, kBlock); }
    // Renders the impulse through both channels and returns the six outputs.
    std::vector<std::vector<float>> Bands(size_t length)
    {
        const std::vector<float> x = filtertest::Impulse(length);
        // Outputs 0 and 1 are low, 2 and 3 mid, 4 and 5 high, with left on the even numbers.
        std::vector<std::vector<float>> out(6, std::vector<float>(length));
        // The length must be a multiple of kBlock, because whole blocks are copied. With 100
        // samples the second block would read and write up to index 127.
        for (size_t b = 0; b * kBlock < length; ++b)
        {
            for (uint32_t i = 0; i < kBlock; ++i)
                rig.mInputs[0][i] = rig.mInputs[1][i] = x[b * kBlock + i];
            rig.Run(split);
            for (uint32_t o = 0; o < 6; ++o)
                std::copy(rig.mOutputs[o].Data(), rig.mOutputs[o].Data() + kBlock, out[o].begin() + b * kBlock);
        }
        return out;
    }

    filtertest::ScopedFlushDenormals ftz;
    Rig rig;
    MultibandSplitter split;
};

TEST(MultibandSplitter, ParameterTableAsBuilt)
{
    MultibandSplitter split;
    dsp::UnitModule& unit = split;
    // The plain crossovers of 30 and 300 Hz are the lower ends of their ranges, which is why they
    // read 0 when normalised.
    const float plain[] = {30, 300, 0, 0, 1};
    const float normalised[] = {0, 0, 0, 0, 1};
    const int kinds[] = {1, 1, 18, 18, 18};
    ASSERT_EQ(split.GetParameterCount(), 5u);
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(unit.Parameter(i).GetName(), dsp::MultibandSplitterParameterNames[i]);
        EXPECT_EQ(unit.Parameter(i).mKind, kinds[i]);
        EXPECT_EQ(split.GetParameterPlain(i), plain[i]);
        EXPECT_EQ(split.GetParameter(i), normalised[i]);
    }
    EXPECT_EQ(unit.Parameter(0).mMax, 3000.0f);
    EXPECT_EQ(unit.Parameter(1).mMax, 15000.0f);
    EXPECT_EQ(split.GetInputCount(), 2);
    EXPECT_EQ(split.GetOutputCount(), 6);
    // Two channels follow from Stereo being 1 by default.
    EXPECT_EQ(split.GetChannelCount(), 2u);
}

TEST(MultibandSplitter, BothOuterBandsOffPassTheInputAsMid)
{
    Splitter s;
    const auto x = filtertest::Sine(kBlock, 440.0, kRate);
    std::copy(x.begin(), x.end(), s.rig.mInputs[0].Data());
    std::copy(x.begin(), x.end(), s.rig.mInputs[1].Data());
    // The outputs are filled with 3 beforehand, so the zeros expected in the low and high bands
    // must really have been written.
    for (auto& out : s.rig.mOutputs)
        out.Fill(3.0f);
    ASSERT_TRUE(s.rig.Run(s.split));
    for (uint32_t i = 0; i < kBlock; ++i)
        for (uint32_t c = 0; c < 2; ++c)
        {
            // Exact equality means that no filter touches the signal when both outer bands are
            // off.
            ASSERT_EQ(s.rig.mOutputs[2 + c][i], x[i]);
            ASSERT_EQ(s.rig.mOutputs[c][i], 0.0f);
            ASSERT_EQ(s.rig.mOutputs[4 + c][i], 0.0f);
        }
}

// Each crossover: low-pass and high-pass are 6.02 dB down and in phase at the crossover, and their sum
// is flat (an all-pass) across the spectrum.
TEST(MultibandSplitter, LinkwitzRileyCrossovers)
{
    // Below about 100 Hz the single-precision coefficients limit the flatness to about 0.02 dB.
    struct Case
    {
        bool lowBand;
        float frequency;
        double flatness;
    } cases[] = {{true, 60.0f, 2.5e-3}, {true, 200.0f, 1e-4},   {true, 500.0f, 1e-4},   {true, 2500.0f, 1e-4},
                 {false, 400.0f, 1e-4}, {false, 3000.0f, 1e-4}, {false, 12000.0f, 1e-4}};
    for (const Case& c : cases)
    {
        Splitter s;
        // Just one outer band is switched on, so a single crossover acts and can be judged by
        // itself.
        s.split.SetParameterPlain(c.lowBand ? MultibandSplitter::kLowOnOff : MultibandSplitter::kHighOnOff, 1.0f);
        s.split.SetParameterPlain(
            c.lowBand ? MultibandSplitter::kLowMidCrossover : MultibandSplitter::kMidHighCrossover, c.frequency);
        const auto out = s.Bands(1 << 15);
        for (uint32_t ch = 0; ch < 2; ++ch)
        {
            // With the low band on, low and mid are the two sides of the crossover. With the high
            // band on, the mid band becomes the low-pass side and high is the other.
            const std::vector<float>& lp = c.lowBand ? out[ch] : out[2 + ch];
            const std::vector<float>& hp = c.lowBand ? out[2 + ch] : out[4 + ch];
            const auto l = filtertest::ResponseAt(lp, c.frequency, kRate);
            const auto h = filtertest::ResponseAt(hp, c.frequency, kRate);
            // -6.0206 dB is a factor of 0.5. Two halves in phase add up to 1, which is why the
            // level and the phase difference are both checked at the crossover.
            EXPECT_NEAR(filtertest::Db(std::abs(l)), -6.0206, 0.01) << c.frequency;
            EXPECT_NEAR(filtertest::Db(std::abs(h)), -6.0206, 0.01) << c.frequency;
            EXPECT_NEAR(std::arg(l / h), 0.0, 1e-3) << c.frequency;
            std::vector<float> sum(lp.size());
            for (size_t i = 0; i < sum.size(); ++i)
                sum[i] = lp[i] + hp[i];
            // Compares the magnitude of the sum, not its phase, because an all-pass shifts phase.
            // The tolerance of 2.5e-3 in the 60 Hz case equals about 0.02 dB.
            for (double f : filtertest::LogGrid(20.0, 20000.0, 30))
                EXPECT_NEAR(std::abs(filtertest::ResponseAt(sum, f, kRate)), 1.0, c.flatness)
                    << c.frequency << " at " << f;
        }
    }
}

TEST(MultibandSplitter, ThreeBandsAreLowMidHighAndNearlyFlatAtWideCrossovers)
{
    Splitter s;
    s.split.SetParameterPlain(MultibandSplitter::kLowOnOff, 1.0f);
    s.split.SetParameterPlain(MultibandSplitter::kHighOnOff, 1.0f);
    s.split.SetParameterPlain(MultibandSplitter::kLowMidCrossover, 200.0f);
    s.split.SetParameterPlain(MultibandSplitter::kMidHighCrossover, 2000.0f);
    const auto out = s.Bands(1 << 15);
    std::vector<float> sum(out[0].size());
    // Uses the even outputs and thus the left channel.
    for (size_t i = 0; i < sum.size(); ++i)
        sum[i] = out[0][i] + out[2][i] + out[4][i];
    // With two crossovers a decade apart the tolerance is 0.15 dB, much wider than for a single
    // crossover.
    for (double f : filtertest::LogGrid(20.0, 20000.0, 30))
        EXPECT_NEAR(filtertest::Db(std::abs(filtertest::ResponseAt(sum, f, kRate))), 0.0, 0.15) << f;
    // Low is below, high above, mid between the crossovers.
    EXPECT_GT(std::abs(filtertest::ResponseAt(out[0], 50.0, kRate)), 0.9);
    // 630 Hz is close to the geometric mean of 200 and 2000 Hz, the middle of the mid band on a
    // logarithmic scale. 50 and 8000 Hz lie two octaves outside the crossovers.
    EXPECT_GT(std::abs(filtertest::ResponseAt(out[2], 630.0, kRate)), 0.8);
    EXPECT_GT(std::abs(filtertest::ResponseAt(out[4], 8000.0, kRate)), 0.9);
    EXPECT_LT(std::abs(filtertest::ResponseAt(out[2], 50.0, kRate)), 0.1);
    EXPECT_LT(std::abs(filtertest::ResponseAt(out[2], 8000.0, kRate)), 0.1);
}

TEST(MultibandSplitter, MonoLeavesRightOutputsAndAbsentBuffersAreSilence)
{
    Splitter s;
    s.split.SetParameterPlain(MultibandSplitter::kStereo, 0.0f);
    s.split.SetParameterPlain(MultibandSplitter::kLowOnOff, 1.0f);
    s.split.SetParameterPlain(MultibandSplitter::kHighOnOff, 1.0f);
    // The 3 marks all outputs, and the right ones, with odd numbers, must still hold it after a
    // mono block.
    for (auto& out : s.rig.mOutputs)
        out.Fill(3.0f);
    s.rig.mInputs[0].Fill(0.5f);
    ASSERT_TRUE(s.rig.Run(s.split));
    EXPECT_EQ(s.split.GetChannelCount(), 1u);
    for (uint32_t o : {1u, 3u, 5u})
        for (uint32_t i = 0; i < kBlock; ++i)
            ASSERT_EQ(s.rig.mOutputs[o][i], 3.0f);

    // Stereo without a right input and without a low-left output: right bands silent, no crash.
    Splitter t;
    t.split.SetParameterPlain(MultibandSplitter::kLowOnOff, 1.0f);
    t.rig.Disconnect(1);
    // The low left output has no buffer, but the low band still has to be split off: the mid left
    // output is checked below and must carry signal.
    t.rig.DisconnectOutput(0);
    t.rig.mInputs[0].Fill(0.5f);
    ASSERT_TRUE(t.rig.Run(t.split));
    for (uint32_t o : {1u, 3u, 5u})
        EXPECT_EQ(testkit::Peak(t.rig.mOutputs[o].Data(), kBlock), 0.0);
    EXPECT_GT(testkit::Peak(t.rig.mOutputs[2].Data(), kBlock), 0.0);
}

TEST(MultibandSplitter, CrossoverChangesKeepStateAndSwitchingClearsIt)
{
    Splitter s;
    s.split.SetParameterPlain(MultibandSplitter::kLowOnOff, 1.0f);
    s.split.SetParameterPlain(MultibandSplitter::kLowMidCrossover, 300.0f);
    std::vector<float> low;
    for (int b = 0; b < 40; ++b)
    {
        if (b == 20)
            s.split.SetParameterPlain(MultibandSplitter::kLowMidCrossover, 1200.0f);
        // Generates the sine from its beginning up to the current block and takes the last 64
        // samples, so the phase runs on without a jump from block to block.
        const auto sine = filtertest::Sine(kBlock * (b + 1), 200.0, kRate);
        std::copy(sine.end() - kBlock, sine.end(), s.rig.mInputs[0].Data());
        ASSERT_TRUE(s.rig.Run(s.split));
        low.insert(low.end(), s.rig.mOutputs[0].Data(), s.rig.mOutputs[0].Data() + kBlock);
    }
    // No restart from zero (which would step by about 0.7): the low band carries on through the change.
    EXPECT_LT(testkit::MaxStep(low), 0.1);
    // The state must be nonzero at this point, otherwise the zeros expected below would prove
    // nothing.
    EXPECT_NE(s.split.LowPass1().mSections[0].y1[0], 0.0f);

    s.split.SetParameterPlain(MultibandSplitter::kLowOnOff, 0.0f);
    // Updates the parameters without rendering, so the state is seen right after the switch and no
    // new samples can fill it again.
    s.split.UpdateParameters(s.rig.Context());
    EXPECT_EQ(s.split.LowPass1().mSections[0].y1[0], 0.0f);
    EXPECT_EQ(s.split.HighPass1().mSections[1].x1[0], 0.0f);
}

TEST(MultibandSplitter, OutOfRangeCrossoversStayFinite)
{
    for (float plain : {-1e9f, 0.0f, 1e9f, std::nanf("")})
    {
        Splitter s;
        // Writes the extreme value to all parameters, the switches included. Both outer bands are
        // then switched on again, so that the filters of both crossovers run with the extreme
        // frequencies.
        for (uint32_t i = 0; i < MultibandSplitter::kParameterCount; ++i)
            s.split.SetParameterPlain(i, plain);
        s.split.SetParameterPlain(MultibandSplitter::kLowOnOff, 1.0f);
        s.split.SetParameterPlain(MultibandSplitter::kHighOnOff, 1.0f);
        const auto out = s.Bands(4096);
        for (const auto& band : out)
            ASSERT_TRUE(testkit::AllFinite(band)) << plain;
    }
}
} // namespace
