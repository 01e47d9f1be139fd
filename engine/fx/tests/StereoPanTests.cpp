/*
 * Drives the auto-pan mostly with constant signals, so that each output sample is the gain itself,
 * and checks these gains against the pan laws and the LFO's timing. ConfigureAsInSlot comes first,
 * then the test's own parameters, then Init and a render through a Rig with five inputs and two
 * outputs; RenderDC bundles the last two steps. Sines replace the constants where the low-mono
 * crossover matters, because its effect depends on frequency.
 */
#include "engine/fx/StereoPan.h"

#include "ModulationFxRig.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace modfxtest;
using dsp::LFO;
using dsp::MultibandSplitter;
using dsp::StereoPan;

namespace
{
// The effect slot's set-up of the auto-pan: "RateUnSynced" exponential (6) from 0.1 to 20 Hz.
void ConfigureAsInSlot(StereoPan& pan)
{
    // Called straight after construction, before a test sets a rate in Hz, so that the value is
    // read against the range of 0.1 to 20.
    pan.SetParameterMapping(LFO::kRateUnSynced, MappingTools::kMappingExp, 0.1f, 20.0f, 6.0f, 0.5f, false);
}

// The slot's rate type: 0 free, 1 straight, 2 triplet, 3 dotted.
void SetRateType(StereoPan& pan, int type)
{
    // Type 3, dotted, becomes sync on with rate type 2. Type 0 switches sync off and resets the
    // rate type to 0, so nothing is left from an earlier call.
    pan.SetParameterPlain(LFO::kMidiSync, type > 0 ? 1.0f : 0.0f);
    pan.SetParameterPlain(LFO::kRateSyncedType, type > 0 ? static_cast<float>(type - 1) : 0.0f);
}

struct Rendered
{
    std::vector<float> mLeft;
    std::vector<float> mRight;
};

Rendered RenderDC(StereoPan& pan, size_t length, float left = 1.0f, float right = 1.0f)
{
    // Init runs here, after the caller has set the parameters; a change made after this call would
    // not be part of the render.
    pan.Init(kRate, static_cast<int32_t>(kBlock));
    Rig rig(5, 2);
    auto out = rig.Render(pan, {Constant(left, length), Constant(right, length)}, length);
    return {out[0], out[1]};
}
} // namespace

TEST(StereoPan, ParameterTableAsConstructed)
{
    StereoPan pan;
    // The ids run through the children first, the LFO from 0 and the splitter from 25 to 29, and
    // the pan's own start at 30. Inserting a child parameter shifts all the ids after it.
    const std::vector<ParameterRow> own = {
        {30, "Amount", 0, 0.0f, 1.0f, 0.0f},
        {31, "LoMono", 0, 0.0f, 1.0f, 0.0f},
        {32, "LoMonoCutoff", 1, 50.0f, 200.0f, 150.0f},
        {33, "Pan", 1, -1.0f, 1.0f, 0.0f},
        {34, "PanMode", 18, 0.0f, 1.0f, 0.0f},
        {35, "Invert", 0, 0.0f, 1.0f, 0.0f},
    };
    ExpectParameterTable(pan, own, [&](uint32_t i) -> dsp::ModuleParameter& {
        return pan.OwnParameter(i - StereoPan::kChildParameterCount);
    });
    EXPECT_EQ(StereoPan::kChildParameterCount, 30u);
    EXPECT_EQ(ParameterName(pan, LFO::kRateUnSynced), "StereoPan_LFO_RateUnSynced");
    EXPECT_EQ(ParameterName(pan, 25), "StereoPan_MultibandSplitter_LowMidCrossover");
    EXPECT_EQ(ParameterName(pan, 29), "StereoPan_MultibandSplitter_Stereo");
    EXPECT_EQ(ParameterName(pan, 36), "");

    LFO& lfo = pan.GetLFO();
    EXPECT_EQ(lfo.GetParameterPlain(LFO::kWaveform), 0.0f);
    EXPECT_EQ(lfo.GetParameter(LFO::kControlRate), 1.0f);
    EXPECT_EQ(lfo.GetParameter(LFO::kStereo), 1.0f);
    EXPECT_FLOAT_EQ(lfo.GetParameterPlain(LFO::kStereoSpread), 180.0f);
    EXPECT_EQ(lfo.GetParameterPlain(LFO::kPhaseInit), 0.0f);
    MultibandSplitter& splitter = pan.GetSplitter();
    EXPECT_EQ(splitter.GetParameter(MultibandSplitter::kLowMidCrossover), 0.0f);
    EXPECT_EQ(splitter.GetParameter(MultibandSplitter::kMidHighCrossover), 0.0f);
    EXPECT_EQ(splitter.GetParameterPlain(MultibandSplitter::kLowOnOff), 1.0f);
    EXPECT_EQ(splitter.GetParameterPlain(MultibandSplitter::kHighOnOff), 0.0f);
    EXPECT_EQ(splitter.GetParameterPlain(MultibandSplitter::kStereo), 1.0f);
}

// Static gains with a DC input of 1 on both channels.
TEST(StereoPan, StaticGainsFollowThePanLaw)
{
    struct Case
    {
        float mAmount;
        float mPan;
        float mMode;
        float mLeft;
        float mRight;
    };
    const double quarter = std::numbers::pi / 4.0;
    // The linear law gives 1 - pan and 1 + pan, so 0.5 yields 0.5 and 1.5. The equal-power law is
    // scaled to make the louder side 1: at 0.5 the left gain is sin(22.5 deg) / sin(67.5 deg) =
    // 0.414, and in the centre both sides are 1.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 1.0f, 1.0f},
        {0.0f, 0.0f, 1.0f, 1.0f, 1.0f},
        {1.0f, -1.0f, 0.0f, 2.0f, 0.0f}, // hard left: the movement is scaled by 0
        {1.0f, 1.0f, 0.0f, 0.0f, 2.0f},
        {0.0f, 0.5f, 0.0f, 0.5f, 1.5f},
        {0.0f, 0.5f, 1.0f, static_cast<float>(std::sin(0.5 * quarter) / std::sin(1.5 * quarter)),
         static_cast<float>(std::sin(1.5 * quarter) / std::sin(1.5 * quarter))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mAmount << " " << c.mPan << " " << c.mMode);
        StereoPan pan;
        ConfigureAsInSlot(pan);
        pan.SetParameterPlain(LFO::kRateUnSynced, 3.0f);
        pan.SetParameterPlain(StereoPan::kAmount, c.mAmount);
        pan.SetParameterPlain(StereoPan::kPan, c.mPan);
        pan.SetParameterPlain(StereoPan::kPanMode, c.mMode);
        const Rendered out = RenderDC(pan, 44100);
        // The check starts at sample 0, so the gains must stand at their targets right after Init,
        // without a fade from some other position.
        for (size_t i = 0; i < out.mLeft.size(); ++i)
        {
            ASSERT_NEAR(out.mLeft[i], c.mLeft, 1e-5f) << i;
            ASSERT_NEAR(out.mRight[i], c.mRight, 1e-5f) << i;
        }
    }
}

// Full movement at a free rate: the linear law keeps gL + gR = 2, the equal-power law gL^2 + gR^2 = 1,
// and the gain swings at the LFO rate; "Invert" mirrors the movement.
TEST(StereoPan, MovementFollowsTheLFORateAndKeepsThePanLawSums)
{
    for (const float rate : {0.5f, 2.0f, 7.0f})
    {
        SCOPED_TRACE(rate);
        // The slowest rate gets 9 s, which is 4.5 cycles at 0.5 Hz; 4 s hold 8 cycles at 2 Hz and
        // 28 at 7 Hz.
        const size_t length = static_cast<size_t>(kRate * (rate < 1.0f ? 9.0f : 4.0f));
        Rendered laws[3];
        for (int variant = 0; variant < 3; ++variant)
        {
            StereoPan pan;
            ConfigureAsInSlot(pan);
            pan.SetParameterPlain(LFO::kRateUnSynced, rate);
            pan.SetParameterPlain(StereoPan::kAmount, 1.0f);
            pan.SetParameterPlain(StereoPan::kPanMode, variant == 1 ? 1.0f : 0.0f);
            pan.SetParameterPlain(StereoPan::kInvert, variant == 2 ? 1.0f : 0.0f);
            laws[variant] = RenderDC(pan, length);
        }
        std::vector<double> left(laws[0].mLeft.begin(), laws[0].mLeft.end());
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_NEAR(laws[0].mLeft[i] + laws[0].mRight[i], 2.0f, 1e-5f) << i;
            const float l = laws[1].mLeft[i];
            const float r = laws[1].mRight[i];
            // This holds at every sample only if the smoothing acts on the pan position before the
            // law is applied. Smoothing the two finished gains separately would break the sum of
            // squares.
            ASSERT_NEAR(l * l + r * r, 1.0f, 1e-5f);
            ASSERT_NEAR(laws[2].mLeft[i], 2.0f - laws[0].mLeft[i], 1e-5f);
        }
        EXPECT_NEAR(PeriodOf(left) / kRate, 1.0 / rate, 0.01 / rate);
        // Response of a one-pole smoother with a time constant of 10 ms to a sine at the LFO rate.
        // It hardly shows at 0.5 Hz but gives 0.915 at 7 Hz, so the left gain then swings between
        // about 0.085 and 1.915.
        const double attenuation = 1.0 / std::sqrt(1.0 + std::pow(2.0 * std::numbers::pi * rate * 0.01, 2.0));
        EXPECT_NEAR(MaxOf(left) - 1.0, attenuation, 0.02);
        EXPECT_NEAR(1.0 - MinOf(left), attenuation, 0.02);
    }
}

TEST(StereoPan, TempoSyncedRatesLastTheirNoteValue)
{
    // Default table entry 3 is one whole note: four beats.
    struct Case
    {
        int mType;
        float mTempo;
        double mSeconds;
    };
    // Four beats at 120 BPM last 2 s; the triplet takes two thirds of that, 1.33 s, and the dotted
    // note one and a half times, 3 s. At 90 BPM the straight note lasts 4 * 60 / 90 = 2.67 s.
    const Case cases[] = {{1, 120.0f, 2.0}, {2, 120.0f, 2.0 * 2.0 / 3.0}, {3, 120.0f, 3.0}, {1, 90.0f, 8.0 / 3.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mType);
        StereoPan pan;
        ConfigureAsInSlot(pan);
        SetRateType(pan, c.mType);
        pan.SetParameterPlain(LFO::kRateSynced, 3.0f);
        pan.SetParameterPlain(StereoPan::kAmount, 1.0f);
        pan.Init(kRate, static_cast<int32_t>(kBlock));
        Rig rig(5, 2);
        rig.SetTempo(c.mTempo);
        // A little over four cycles, so that the period can be measured across several repeats
        // whatever the note length.
        const size_t length = static_cast<size_t>(kRate * c.mSeconds * 4.2);
        const auto out = rig.Render(pan, {Constant(1.0f, length), Constant(1.0f, length)}, length);
        const std::vector<double> left(out[0].begin(), out[0].end());
        EXPECT_NEAR(PeriodOf(left) / kRate, c.mSeconds, 0.01 * c.mSeconds);
    }
}

TEST(StereoPan, LowMonoKeepsTheLowBandCentred)
{
    const size_t length = 44100;
    struct Case
    {
        double mHz;
        float mPan;
        double mLeftRatio;  // output RMS over the left input's RMS
        double mRightRatio; // the right input is silent
    };
    // Low content reaches both outputs as half the sum of the inputs; high content is panned.
    const Case cases[] = {
        {30.0, -1.0f, 0.5, 0.5}, {30.0, 1.0f, 0.5, 0.5}, {3000.0, -1.0f, 2.0, 0.0}, {3000.0, 1.0f, 0.0, 0.0}};
    // Panning scales each channel in place and does not move the left signal to the right. The
    // last case is therefore silent on both sides: the left gain is 0, and the right gain of 2
    // meets an empty input.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mHz << " " << c.mPan);
        StereoPan pan;
        ConfigureAsInSlot(pan);
        pan.SetParameterPlain(StereoPan::kLoMono, 1.0f);
        pan.SetParameterPlain(StereoPan::kLoMonoCutoff, 150.0f);
        pan.SetParameterPlain(StereoPan::kPan, c.mPan);
        pan.Init(kRate, static_cast<int32_t>(kBlock));
        Rig rig(5, 2);
        const auto input = Sine(c.mHz, length);
        const auto out = rig.Render(pan, {input, Constant(0.0f, length)}, length);
        // The first 22050 samples are left out of both levels, since the crossover filters are
        // still settling there.
        const size_t skip = 22050;
        const double in = testkit::Rms(input.data() + skip, length - skip);
        EXPECT_NEAR(testkit::Rms(out[0].data() + skip, length - skip) / in, c.mLeftRatio, 0.03);
        EXPECT_NEAR(testkit::Rms(out[1].data() + skip, length - skip) / in, c.mRightRatio, 0.03);
    }
}

TEST(StereoPan, AbsentInputsAreSilence)
{
    StereoPan pan;
    ConfigureAsInSlot(pan);
    pan.SetParameterPlain(StereoPan::kAmount, 1.0f);
    pan.SetParameterPlain(StereoPan::kLoMono, 1.0f);
    pan.Init(kRate, static_cast<int32_t>(kBlock));
    Rig rig(5, 2);
    // Removing all five inputs while movement and low-mono are on sends the missing signals
    // through the splitter as well; its filters must then stay at exactly zero.
    for (uint32_t i = 0; i < 5; ++i)
        rig.RemoveInput(i);
    const auto out = rig.Render(pan, {}, 8800);
    EXPECT_EQ(testkit::Peak(out[0]), 0.0);
    EXPECT_EQ(testkit::Peak(out[1]), 0.0);
}
