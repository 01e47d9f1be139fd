/*
 * Renders short signals through the chorus and the flanger and checks ranges, mix, sweep, tempo
 * sync, feedback and filters against values worked out by hand. The tests set parameters first and
 * then initialise and render, with a fresh module and Rig for each render, so no state carries
 * over. Sweeps are measured with a steady sine: DelayOf turns the output into a track of delays,
 * whose extremes give the depth and whose period gives the rate. Flanger renders start from the
 * effect slot's mappings, because their plain values rely on those ranges.
 */
#include "engine/fx/Chorus.h"
#include "engine/fx/Flanger.h"

#include "ModulationFxRig.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace modfxtest;
using dsp::Chorus;
using dsp::Flanger;

namespace
{
// A 500 Hz sine repeats every 2 ms, so a delay read from it is known only up to whole multiples of
// 2 ms. Absolute delays are therefore compared through Wrapped, while a swing is a difference and
// needs no wrapping.
constexpr double kProbeHz = 500.0;
// 441 samples are 10 ms at 44.1 kHz and hold five whole probe periods of 88.2 samples. The delay
// track has one entry per window, so a 2 Hz sweep spans 50 entries.
constexpr size_t kWindow = 441;

// One wet voice without feedback or filters.
void PlainWetVoice(Chorus& chorus)
{
    // Full wet removes the dry sine, which would otherwise add to the delayed one and spoil the
    // delay reading. The filters need no call here because the chorus is constructed with both
    // switched off.
    chorus.SetParameterPlain(Chorus::kDryWet, 1.0f);
    chorus.SetParameterPlain(Chorus::kFeedback, 0.0f);
    chorus.SetParameterPlain(Chorus::kVoices, 1.0f);
}

// The effect slot's set-up of the flanger.
void ConfigureFlangerAsInSlot(Flanger& flanger)
{
    using MappingTools::kMappingExp;
    using MappingTools::kMappingLinear;
    // As constructed, the flanger's two own parameters span only 0 to 1. With these mappings a
    // plain value is a time in ms up to 10, so the call has to come before any SetParameterPlain
    // for them.
    flanger.SetParameterMapping(Flanger::kMinDelay, kMappingLinear, 0.001f, 10.0f, 1.0f, 0.5f, false);
    flanger.SetParameterMapping(Flanger::kDepthFlanger, kMappingLinear, 0.0f, 10.0f, 1.0f, 0.5f, false);
    flanger.SetParameterMapping(Chorus::kFeedback, kMappingExp, 0.0f, 0.99f, -1.0f, 0.5f, false);
    flanger.SetParameterMapping(Chorus::kFreq, kMappingExp, 0.005f, 10.0f, 3.0f, 0.5f, false);
    flanger.SetParameterMapping(Chorus::kLPFfc, kMappingExp, 1000.0f, 20000.0f, 4.0f, 0.5f, false);
    flanger.SetParameterMapping(Chorus::kHPFfc, kMappingExp, 30.0f, 800.0f, 4.0f, 0.5f, false);
    // SetParameter takes the normalised value, SetParameterPlain the value in the parameter's own
    // unit. For a switch from 0 to 1 the two agree.
    flanger.SetParameter(Chorus::kLPFOn, 1.0f);
    flanger.SetParameter(Chorus::kHPFOn, 1.0f);
}

std::vector<std::vector<float>> RenderEffect(dsp::Module& module, const std::vector<std::vector<float>>& in,
                                             size_t length, float tempo = 120.0f)
{
    // Init comes after the caller has set its parameters, so the module starts the render with
    // them in place.
    module.Init(kRate, static_cast<int32_t>(kBlock));
    Rig rig(5, 2);
    rig.SetTempo(tempo);
    return rig.Render(module, in, length);
}

std::vector<double> DelayOf(const std::vector<float>& y, double settle = 0.5)
{
    // Skips the first `settle` seconds, 22050 samples by default, so that start-up does not widen
    // the measured extremes.
    return TrackDelay(y, kProbeHz, static_cast<size_t>(kRate * settle), kWindow);
}
} // namespace

TEST(Chorus, ParameterTableAsConstructed)
{
    Chorus chorus;
    const std::vector<ParameterRow> rows = {
        {0, "DryWet", 1, 0.0f, 1.0f, 0.5f},           {1, "Delay", 1, 0.6f, 20.0f, 5.0f},
        {2, "Depth", 1, 0.0f, 10.0f, 2.2f},           {3, "Freq", 4, 0.1f, 5.0f, 0.99f},
        {4, "Feedback", 1, 0.0f, 0.9f, 0.0f},         {5, "FBPolarity", 18, 0.0f, 1.0f, 0.0f},
        {6, "StereoMode", 18, 0.0f, 1.0f, 0.0f},      {7, "Voices", 18, 1.0f, 3.0f, 1.0f},
        {8, "LFOShape", 18, 0.0f, 1.0f, 0.0f},        {9, "MidiSync", 18, 0.0f, 1.0f, 0.0f},
        {10, "RateSyncedType", 18, 0.0f, 2.0f, 0.0f}, {11, "RateSynced", 18, 0.0f, 8.0f, 0.0f},
        {12, "LPFfc", 1, 20.0f, 20000.0f, 20.0f},     {13, "HPFfc", 1, 20.0f, 10000.0f, 20.0f},
        {14, "LPFOn", 18, 0.0f, 1.0f, 0.0f},          {15, "HPFOn", 18, 0.0f, 1.0f, 0.0f},
    };
    ExpectParameterTable(chorus, rows, [&](uint32_t i) -> dsp::ModuleParameter& { return chorus.Parameter(i); });
    EXPECT_EQ(chorus.GetParameterCount(), 16u);
    // All three voices are checked although "Voices" is 1 here: their LFOs and lines exist
    // whatever the voice count is.
    for (uint32_t v = 0; v < 3; ++v)
    {
        EXPECT_EQ(chorus.GetVoiceLFO(v).GetName(), "LFO");
        EXPECT_EQ(chorus.GetVoiceLFO(v).GetParameter(dsp::LFO::kControlRate), 1.0f);
        EXPECT_EQ(chorus.GetVoiceLFO(v).GetParameter(dsp::LFO::kGateIn), 1.0f);
        EXPECT_EQ(chorus.GetVoiceLFO(v).GetParameter(dsp::LFO::kStereo), 0.0f);
    }

    // Lines: ceil((20 + 10) k) + 5 + v ceil(5 k) samples, read offsets v ceil(5 k).
    chorus.Init(kRate, static_cast<int32_t>(kBlock));
    for (uint32_t v = 0; v < 3; ++v)
    {
        // With k = 44.1 samples per ms, 30 ms are 1323 samples and 5 ms are 220.5, rounded up to
        // 221. The lengths are thus 1328, 1549 and 1770. The 20 and 10 ms are the upper ends of
        // "Delay" and "Depth", so widening either range changes these numbers.
        EXPECT_EQ(chorus.GetLineLength(v), 1323 + 5 + static_cast<int>(v) * 221);
        EXPECT_EQ(chorus.GetReadOffset(v), static_cast<float>(v * 221));
    }
}

TEST(Flanger, ParameterTableAsConstructed)
{
    Flanger flanger;
    // The child chorus carries other ranges than a chorus on its own: "Delay" reaches 30 ms,
    // "Feedback" runs from -1 to 1, "Voices" goes up to 8 and both filters start switched on.
    const std::vector<ParameterRow> child = {
        {0, "Chorus_DryWet", 1, 0.0f, 1.0f, 0.0f},     {1, "Chorus_Delay", 1, 0.0f, 30.0f, 0.0f},
        {2, "Chorus_Depth", 1, 0.0f, 10.0f, 0.0f},     {3, "Chorus_Freq", 4, 0.1f, 5.0f, 0.99f},
        {4, "Chorus_Feedback", 1, -1.0f, 1.0f, -1.0f}, {7, "Chorus_Voices", 18, 1.0f, 8.0f, 1.0f},
        {14, "Chorus_LPFOn", 18, 0.0f, 1.0f, 1.0f},    {15, "Chorus_HPFOn", 18, 0.0f, 1.0f, 1.0f},
    };
    ExpectParameterTable(flanger, child,
                         [&](uint32_t i) -> dsp::ModuleParameter& { return flanger.GetChorus().Parameter(i); });
    const std::vector<ParameterRow> own = {{16, "MinDelay", 0, 0.0f, 1.0f, 0.0f},
                                           {17, "DepthFlanger", 0, 0.0f, 1.0f, 0.0f}};
    ExpectParameterTable(flanger, own, [&](uint32_t i) -> dsp::ModuleParameter& {
        // Own parameters are numbered after the child's, so 16 becomes own index 0 and 17 becomes
        // 1.
        return flanger.OwnParameter(i - Flanger::kChildParameterCount);
    });
    EXPECT_EQ(Flanger::kParameterCount, 18u);
    // 18 is one past the last index and has to give an empty name.
    EXPECT_EQ(ParameterName(flanger, 18), "");
}

TEST(Chorus, DryWetIsAnEqualPowerMix)
{
    const size_t length = 8800;
    const auto left = Noise(length, 0.5f, 8u);
    const auto right = Noise(length, 0.5f, 9u);
    std::vector<std::vector<float>> out[3];
    const float mixes[3] = {0.0f, 1.0f, 0.5f};
    // Runs with one voice and then with three; two are left out.
    for (uint32_t voices = 1; voices <= 3; voices += 2)
    {
        SCOPED_TRACE(voices);
        for (int m = 0; m < 3; ++m)
        {
            // Equal constructor arguments keep the modulation alike in the three renders. Without
            // that the half mix could not be compared sample by sample with the sum of the dry and
            // the wet render.
            Chorus chorus("Chorus", 5u);
            chorus.SetParameterPlain(Chorus::kDryWet, mixes[m]);
            chorus.SetParameterPlain(Chorus::kVoices, static_cast<float>(voices));
            chorus.SetParameterPlain(Chorus::kStereoMode, 1.0f);
            out[m] = RenderEffect(chorus, {left, right}, length);
        }
        for (size_t i = 0; i < length; ++i)
        {
            ASSERT_NEAR(out[0][0][i], left[i], 1e-6f);
            ASSERT_NEAR(out[0][1][i], right[i], 1e-6f);
            // At 0.5 both gains are cos 45° = 0.7071, whose squares add up to 1.
            for (int c = 0; c < 2; ++c)
                ASSERT_NEAR(out[2][c][i], 0.70710678f * (out[0][c][i] + out[1][c][i]), 1e-5f);
        }
        // A silent wet path would still satisfy the sum above, so its level is checked separately.
        EXPECT_GT(testkit::Rms(out[1][0]), 0.05);
    }
}

TEST(Chorus, MonoModeGivesTheMonoSumOnBothOutputs)
{
    const size_t length = 8800;
    const auto left = Noise(length, 0.5f, 10u);
    const auto right = Noise(length, 0.5f, 11u);
    Chorus chorus("Chorus", 6u);
    chorus.SetParameterPlain(Chorus::kDryWet, 0.0f);
    const auto dry = RenderEffect(chorus, {left, right}, length);
    Chorus wet("Chorus", 6u);
    const auto mixed = RenderEffect(wet, {left, right}, length);
    for (size_t i = 0; i < length; ++i)
    {
        ASSERT_NEAR(dry[0][i], (left[i] + right[i]) * 0.5f, 1e-6f);
        ASSERT_EQ(dry[1][i], dry[0][i]);
        // Exact equality at the default half mix shows that the wet part is shared by both outputs
        // too, not just the dry sum.
        ASSERT_EQ(mixed[1][i], mixed[0][i]);
    }
}

// The read position sweeps delay +- depth at "Freq"; a depth beyond the delay is held at delay - 2
// samples.
TEST(Chorus, DelaySweepsByDepthAtTheRate)
{
    struct Case
    {
        float mDelayMs;
        float mDepthMs;
        float mFreq;
        float mShape;
        // Peak-to-peak swing, twice the depth: 2.2 ms gives 4.4 ms. In the last case the delay of
        // 0.6 ms is 26.46 samples, so the depth is held at 24.46 samples and the swing is 1.11 ms
        // instead of 20.
        double mSwingMs;
    };
    const double k = kRate / 1000.0;
    const Case cases[] = {
        {5.0f, 2.2f, 0.99f, 0.0f, 4.4},
        {10.0f, 5.0f, 2.0f, 0.0f, 10.0},
        {8.0f, 3.0f, 1.5f, 1.0f, 6.0},
        {0.6f, 10.0f, 1.0f, 0.0f, 2.0 * (0.6 * k - 2.0) / k},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mDelayMs << " " << c.mDepthMs);
        Chorus chorus("Chorus", 7u);
        PlainWetVoice(chorus);
        chorus.SetParameterPlain(Chorus::kDelay, c.mDelayMs);
        chorus.SetParameterPlain(Chorus::kDepth, c.mDepthMs);
        chorus.SetParameterPlain(Chorus::kFreq, c.mFreq);
        chorus.SetParameterPlain(Chorus::kLFOShape, c.mShape);
        // Half a second to settle plus four and a half cycles for PeriodOf, which is about 5.05 s
        // at 0.99 Hz.
        const size_t length = static_cast<size_t>(kRate * (0.5 + 4.5 / c.mFreq));
        const auto out = RenderEffect(chorus, {Sine(kProbeHz, length)}, length);
        const auto delay = DelayOf(out[0]);
        EXPECT_NEAR((MaxOf(delay) - MinOf(delay)) * 1e3, c.mSwingMs, 0.03 * c.mSwingMs);
        const double centre = (MaxOf(delay) + MinOf(delay)) * 0.5;
        // The middle of the sweep is the set delay, compared modulo 2 ms. The floor of two
        // samples, 0.045 ms, lies below all the delays listed.
        EXPECT_NEAR(Wrapped(centre - std::max(c.mDelayMs, static_cast<float>(2.0 / k)) * 1e-3, 1.0 / kProbeHz), 0.0,
                    0.05e-3);
        // PeriodOf counts in windows; kWindow / kRate turns that into seconds, 0.01 s each.
        EXPECT_NEAR(PeriodOf(delay) * kWindow / kRate, 1.0 / c.mFreq, 0.01 / c.mFreq);
    }
}

TEST(Chorus, TempoSyncedRatesLastTheirNoteValue)
{
    struct Case
    {
        float mIndex;
        float mType;
        float mTempo;
        // Expected cycle length. At 120 BPM a beat lasts 0.5 s, so index 3, a whole note, takes 2
        // s. Index 4 is a half note of 1 s, hence 2/3 s as a triplet and 1.5 s dotted. Index 5 at
        // 100 BPM is one beat of 0.6 s.
        double mSeconds;
    };
    // Default table: 8, 4, 2, 1, 1/2 ... whole notes; 2/3 for triplets, 1.5 for dotted.
    const Case cases[] = {{3.0f, 0.0f, 120.0f, 2.0},
                          {4.0f, 1.0f, 120.0f, 2.0 / 3.0},
                          {4.0f, 2.0f, 120.0f, 1.5},
                          {5.0f, 0.0f, 100.0f, 0.6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mSeconds);
        Chorus chorus("Chorus", 12u);
        PlainWetVoice(chorus);
        chorus.SetParameter(Chorus::kMidiSync, 1.0f);
        // A table index, so it has to go in as a plain value: on the range 0 to 8, index 3 would
        // be 0.375 normalised.
        chorus.SetParameterPlain(Chorus::kRateSynced, c.mIndex);
        chorus.SetParameterPlain(Chorus::kRateSyncedType, c.mType);
        const size_t length = static_cast<size_t>(kRate * (0.5 + 4.5 * c.mSeconds));
        const auto out = RenderEffect(chorus, {Sine(kProbeHz, length)}, length, c.mTempo);
        EXPECT_NEAR(PeriodOf(DelayOf(out[0])) * kWindow / kRate, c.mSeconds, 0.01 * c.mSeconds);
    }
}

TEST(Chorus, FeedbackPolarityAndTheLowPass)
{
    // Fixed 10 ms delay (441 samples): the second echo of an impulse is -feedback, or +feedback inverted.
    for (const float polarity : {0.0f, 0.5f})
    {
        Chorus chorus("Chorus", 13u);
        PlainWetVoice(chorus);
        chorus.SetParameterPlain(Chorus::kDelay, 10.0f);
        chorus.SetParameterPlain(Chorus::kDepth, 0.0f);
        chorus.SetParameterPlain(Chorus::kFeedback, 0.5f);
        // 0.5 is the lowest value that counts as inverted, so the case pins the switching point.
        chorus.SetParameter(Chorus::kFBPolarity, polarity);
        std::vector<float> impulse(4400, 0.0f);
        impulse[0] = 1.0f;
        // Both inputs carry the impulse because the default mono mode halves their sum: (1 + 1) /
        // 2 keeps the first echo at 1.
        const auto out = RenderEffect(chorus, {impulse, impulse}, impulse.size());
        EXPECT_NEAR(out[0][441], 1.0f, 1e-3f);
        EXPECT_NEAR(out[0][882], polarity >= 0.5f ? 0.5f : -0.5f, 1e-3f);
    }

    // The low-pass on the line output: -3.01 dB at its cut-off, flat well below.
    for (const auto& [probe, expectedDb] : {std::pair {1000.0, -3.0103}, std::pair {100.0, 0.0}})
    {
        SCOPED_TRACE(probe);
        Chorus chorus("Chorus", 14u);
        PlainWetVoice(chorus);
        chorus.SetParameterPlain(Chorus::kDepth, 0.0f);
        chorus.SetParameter(Chorus::kLPFOn, 1.0f);
        chorus.SetParameterPlain(Chorus::kLPFfc, 1000.0f);
        const size_t length = 44100;
        const auto out = RenderEffect(chorus, {Sine(probe, length), Sine(probe, length)}, length);
        // The second half alone is measured, after the delay and the filter have settled. It holds
        // 500 or 50 whole periods of the two probes, so the RMS has no error from a cut cycle.
        const size_t skip = 22050;
        // The reference is the RMS of a sine of amplitude 0.5.
        const double gain = testkit::Rms(out[0].data() + skip, length - skip) / (0.5 / std::sqrt(2.0));
        EXPECT_NEAR(testkit::ToDb(gain), expectedDb, 0.05);
    }
}

TEST(Chorus, AbsentRightInputAndOutput)
{
    const size_t length = 4400;
    const auto left = Noise(length, 0.5f, 15u);
    Chorus chorus("Chorus", 16u);
    chorus.SetParameterPlain(Chorus::kStereoMode, 1.0f);
    chorus.SetParameterPlain(Chorus::kDryWet, 0.0f);
    chorus.Init(kRate, static_cast<int32_t>(kBlock));
    Rig rig(5, 2);
    // The input has to be removed before rendering, which is why the rig is set up here and not
    // through RenderEffect. In stereo mode the left input then feeds the right output as well.
    rig.RemoveInput(1);
    const auto out = rig.Render(chorus, {left}, length);
    for (size_t i = 0; i < length; ++i)
    {
        ASSERT_NEAR(out[0][i], left[i], 1e-6f);
        ASSERT_NEAR(out[1][i], left[i], 1e-6f);
    }

    Chorus single("Chorus", 16u);
    single.Init(kRate, static_cast<int32_t>(kBlock));
    Rig one(5, 2);
    one.RemoveOutput(1);
    one.RemoveInput(0);
    one.RemoveInput(1);
    // The default mix of 0.5 lets both the dry path and the line through, so silence here covers
    // both.
    const auto silent = one.Render(single, {}, length);
    EXPECT_EQ(testkit::Peak(silent[0]), 0.0);
    EXPECT_EQ(testkit::Peak(silent[1]), 0.0);
}

// The sweep runs from "MinDelay" to "MinDelay" + 2 "DepthFlanger" ms.
TEST(Flanger, SweepRunsFromMinDelayOverTwiceTheDepth)
{
    struct Case
    {
        float mMinDelay;
        float mDepth;
        float mFreq;
    };
    // The first case sweeps from 1 to 5 ms, the second from 3 to 4 ms and the third from 0.5 to
    // 8.5 ms.
    for (const Case c : {Case {1.0f, 2.0f, 0.5f}, Case {3.0f, 0.5f, 2.0f}, Case {0.5f, 4.0f, 1.0f}})
    {
        SCOPED_TRACE(testing::Message() << c.mMinDelay << " " << c.mDepth);
        Flanger flanger(21u);
        ConfigureFlangerAsInSlot(flanger);
        flanger.SetParameterPlain(Chorus::kDryWet, 1.0f);
        // The slot switches both filters on. Their cut-offs are moved to the ends of their ranges,
        // because a phase shift at 500 Hz would be read as extra delay.
        flanger.SetParameterPlain(Chorus::kLPFfc, 20000.0f);
        flanger.SetParameterPlain(Chorus::kHPFfc, 30.0f);
        flanger.SetParameterPlain(Chorus::kFreq, c.mFreq);
        flanger.SetParameterPlain(Flanger::kMinDelay, c.mMinDelay);
        flanger.SetParameterPlain(Flanger::kDepthFlanger, c.mDepth);
        const size_t length = static_cast<size_t>(kRate * (1.0 + 4.5 / c.mFreq));
        const auto out = RenderEffect(flanger, {Sine(kProbeHz, length)}, length);
        // The delay smoother starts from the reset value; read after it settled.
        const auto delay = DelayOf(out[0], 1.0);
        EXPECT_NEAR(Wrapped(MinOf(delay) - c.mMinDelay * 1e-3, 1.0 / kProbeHz), 0.0, 0.05e-3);
        EXPECT_NEAR((MaxOf(delay) - MinOf(delay)) * 1e3, 2.0 * c.mDepth, 0.01 * 2.0 * c.mDepth);
        EXPECT_NEAR(PeriodOf(delay) * kWindow / kRate, 1.0 / c.mFreq, 0.01 / c.mFreq);
    }
}

// "Voices" above the three voices that exist renders as three voices.
TEST(Flanger, VoicesBeyondThreeRenderAsThree)
{
    const size_t length = 8800;
    const auto input = Noise(length, 0.5f, 17u);
    std::vector<std::vector<float>> out[2];
    for (int k = 0; k < 2; ++k)
    {
        Flanger flanger(22u);
        ConfigureFlangerAsInSlot(flanger);
        flanger.SetParameterPlain(Chorus::kDryWet, 0.7f);
        flanger.SetParameterPlain(Flanger::kMinDelay, 2.0f);
        flanger.SetParameterPlain(Flanger::kDepthFlanger, 1.0f);
        // Plain 3 is compared with normalised 1, which is 8 voices on the child's range.
        if (k == 0)
            flanger.SetParameterPlain(Chorus::kVoices, 3.0f);
        else
            flanger.SetParameter(Chorus::kVoices, 1.0f);
        out[k] = RenderEffect(flanger, {input, input}, length);
        EXPECT_EQ(flanger.GetChorus().GetVoiceCount(), 3u);
    }
    // Bit-exact equality also rules out a level scaled for eight voices while three are sounding.
    EXPECT_EQ(out[0][0], out[1][0]);
    EXPECT_EQ(out[0][1], out[1][1]);
}

TEST(Flanger, TempoSyncFromTheSlotRateType)
{
    // The slot's "Flanger_RateType" 2 (straight) sets the child's "MidiSync" 1 and "RateSyncedType" 0.
    Flanger flanger(23u);
    ConfigureFlangerAsInSlot(flanger);
    flanger.SetParameterPlain(Chorus::kDryWet, 1.0f);
    flanger.SetParameterPlain(Chorus::kLPFfc, 20000.0f);
    flanger.SetParameterPlain(Chorus::kHPFfc, 30.0f);
    flanger.SetParameterPlain(Chorus::kMidiSync, 1.0f);
    flanger.SetParameterPlain(Chorus::kRateSyncedType, 0.0f);
    flanger.SetParameterPlain(Chorus::kRateSynced, 4.0f); // a half note: 1 s at 120 BPM
    flanger.SetParameterPlain(Flanger::kMinDelay, 1.0f);
    flanger.SetParameterPlain(Flanger::kDepthFlanger, 2.0f);
    // One second to settle and five cycles of 1 s.
    const size_t length = static_cast<size_t>(kRate * 6.0);
    const auto out = RenderEffect(flanger, {Sine(kProbeHz, length)}, length);
    EXPECT_NEAR(PeriodOf(DelayOf(out[0], 1.0)) * kWindow / kRate, 1.0, 0.01);
}
