/*
 * Checks the chorus in three ways: constructed values and filter curves against analog prototypes,
 * rendered audio against the expected delay, mix and noise laws, and the faster evaluations
 * against slower ones. Delay tests select the wet signal, render a sine with RenderJuno and pass
 * the result to TrackDelay, whose series gives swing, period and channel correlation. Comparison
 * tests build two effects with equal seeds, so that any difference comes from the setting under
 * test. The arithmetic and kernel switches in dsp::cpu are shared state outside the effect, so
 * each render that changes one sets it back to true before returning.
 */
#include "engine/fx/Juno6Chorus.h"

#include "engine/core/NoteValueTables.h"
#include "engine/core/WideKernels.h"
#include "engine/core/XorShiftRandom.h"

#include "ModulationFxRig.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>

using namespace modfxtest;
using dsp::Juno6Chorus;
using dsp::LFO;

namespace
{
// Coefficients run in ascending powers, so c must hold order + 1 values. The same helper serves
// digital filters, with x = z^-1, and analog prototypes, with x = s.
std::complex<double> Polynomial(const double* c, uint32_t order, std::complex<double> x)
{
    std::complex<double> sum = 0.0;
    std::complex<double> power = 1.0;
    for (uint32_t i = 0; i <= order; ++i)
    {
        sum += c[i] * power;
        power *= x;
    }
    return sum;
}

// Here a[0] is stored and takes part in the sum, unlike in the first-order sections, where the
// leading 1 is implied.
double DigitalMagnitude(const Juno6Chorus::HighOrder& f, double w)
{
    const std::complex<double> z1 = std::polar(1.0, -w);
    return std::abs(Polynomial(f.b, f.mOrder, z1) / Polynomial(f.a, f.mOrder, z1));
}

// Works for any section with b0, b1 and a1, high-pass or low-pass, and takes the frequency in
// hertz where DigitalMagnitude takes radians per sample.
template <typename Section>
double FirstOrderMagnitude(const Section& f, double hz, double fs)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / fs);
    return std::abs((static_cast<double>(f.b0) + static_cast<double>(f.b1) * z1) /
                    (1.0 + static_cast<double>(f.a1) * z1));
}

// The slot's set-up: mode 3, mix by "WetMix", the eight-entry sync table.
void ConfigureAsInSlot(Juno6Chorus& chorus)
{
    chorus.SetParameterPlain(Juno6Chorus::kModeSelector, 3.0f);
    chorus.SetParameter(Juno6Chorus::kWetMixKnobOn, 1.0f);
    // Entries are lengths in whole notes. The parameter is constructed for indices 0 to 27, so its
    // range is narrowed to eight to fit this table; tests that choose an index call this helper
    // first.
    chorus.GetLFO().SetSyncRateTable({4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f}, {});
    chorus.SetParameterDiscreteRange(Juno6Chorus::kRateSync, 8, 0.0f, 1.0f);
}

void WetOnly(Juno6Chorus& chorus)
{
    // Both settings are needed: while the knob is off the output is a set sum of wet and dry
    // whatever "WetMix" says, and the dry sine would disturb the phase from which the delay is
    // measured.
    chorus.SetParameter(Juno6Chorus::kWetMixKnobOn, 1.0f);
    chorus.SetParameterPlain(Juno6Chorus::kWetMix, 1.0f);
}

// Init runs here, after the caller has set the parameters. Tests that change a parameter between
// renders call Init once and keep their own rig.
std::vector<std::vector<float>> RenderJuno(Juno6Chorus& chorus, const std::vector<std::vector<float>>& in,
                                           size_t length, float tempo = 120.0f)
{
    chorus.Init(kRate, static_cast<int32_t>(kBlock));
    Rig rig(4, 2);
    rig.SetTempo(tempo);
    return rig.Render(chorus, in, length);
}

// The means are removed first, so only the movement of two delay tracks counts: 1 for moving
// together, -1 for moving in opposite directions. A track that does not move gives 0 / 0.
double Correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t n = std::min(a.size(), b.size());
    double ma = 0.0, mb = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        ma += a[i];
        mb += b[i];
    }
    ma /= static_cast<double>(n);
    mb /= static_cast<double>(n);
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}
} // namespace

TEST(Juno6Chorus, ParameterTableAsConstructed)
{
    // The arguments are the random start phase, the number of cells and the seed. With the first
    // one false the LFO's start phase stays at 0, as checked further down.
    Juno6Chorus chorus(false, 128, 3u);
    const std::vector<ParameterRow> own = {
        {25, "ModeSelector", 18, 0.0f, 3.0f, 0.0f}, {26, "WetMix", 1, 0.0f, 1.0f, 0.0f},
        {27, "RateHz", 4, 0.05f, 15.0f, 0.4038f},   {28, "MidiSync", 18, 0.0f, 1.0f, 0.0f},
        {29, "RateSync", 18, 0.0f, 27.0f, 0.0f},    {30, "DepthMs", 4, 0.0f, 10.0f, 4.435f},
        {31, "ManLFOPhase", 4, 0.0f, 180.0f, 0.0f}, {32, "NoiseGaindB", 1, -60.0f, 60.0f, -60.0f},
        {33, "WetMixKnobOn", 18, 0.0f, 1.0f, 0.0f}, {34, "DistA", 1, 0.0f, 1.0f, 0.0f},
        {35, "DistB", 1, 0.0f, 1.0f, 0.0f},         {36, "OutputGainLin", 1, 1.0f, 10.0f, 1.0f},
    };
    ExpectParameterTable(chorus, own, [&](uint32_t i) -> dsp::ModuleParameter& {
        return chorus.OwnParameter(i - Juno6Chorus::kChildParameterCount);
    });
    EXPECT_EQ(chorus.GetName(), "Juno6Chorus");
    // One past the last row, index 36, so the name has to be empty.
    EXPECT_EQ(ParameterName(chorus, 37), "");
    EXPECT_EQ(chorus.GetCellCount(), 128u);

    LFO& lfo = chorus.GetLFO();
    EXPECT_EQ(lfo.Parameter(LFO::kRateUnSynced).mKind, 1);
    EXPECT_FLOAT_EQ(lfo.Parameter(LFO::kRateUnSynced).mMax, 100.0f);
    EXPECT_FLOAT_EQ(lfo.GetParameterPlain(LFO::kRateUnSynced), 0.5f);
    EXPECT_EQ(lfo.GetParameterPlain(LFO::kWaveform), 1.0f);
    EXPECT_EQ(lfo.GetParameter(LFO::kStereo), 1.0f);
    // A spread of 180 degrees puts the two channels in opposite phase from the start.
    EXPECT_FLOAT_EQ(lfo.GetParameterPlain(LFO::kStereoSpread), 180.0f);
    EXPECT_EQ(lfo.GetParameterPlain(LFO::kPhaseInit), 0.0f);
    EXPECT_EQ(lfo.GetSyncRates(), dsp::ModulationSyncRateNoteValues);

    // The random start phase comes from the effect's generator: reproducible for a seed.
    Juno6Chorus a(true, 512, 42u);
    Juno6Chorus b(true, 512, 42u);
    const float phase = a.GetLFO().GetParameterPlain(LFO::kPhaseInit);
    // The phase is in degrees, and 360 is excluded because it would repeat 0.
    EXPECT_GE(phase, 0.0f);
    EXPECT_LT(phase, 360.0f);
    EXPECT_EQ(phase, b.GetLFO().GetParameterPlain(LFO::kPhaseInit));
    EXPECT_EQ(a.GetCellCount(), 512u);
    // A zero seed is replaced: the generator would never leave zero.
    EXPECT_NE(Juno6Chorus(true, 128, 0u).GetRandomState(), 0u);
}

// The prewarped bilinear sections match their analog prototypes at s = j g tan(w / 2): within 1e-4 dB.
TEST(Juno6Chorus, FiltersMatchTheirPrototypes)
{
    for (const double fs : {44100.0, 48000.0, 96000.0, 192000.0})
    {
        SCOPED_TRACE(fs);
        const Juno6Chorus::Coefficients c = Juno6Chorus::ComputeCoefficients(fs);
        // mD holds the denominator in ascending powers of s and mGain the numerator. mWp, in
        // radians per second, is where the digital and analog curves are made to meet. The
        // fourth-order row leaves the sixth slot at 0, and it is not read because Polynomial stops
        // at mOrder.
        struct Prototype
        {
            const Juno6Chorus::HighOrder* mFilter;
            double mD[6];
            uint32_t mOrder;
            double mGain;
            double mWp;
        };
        const Prototype prototypes[] = {
            {&c.mInputLowPass4,
             {1.0, 4.3098487e-5, 8.6995354e-10, 1.0538228e-14, 5.8751995e-20, 0.0},
             4,
             0.99923529,
             59690.262},
            {&c.mOutputLowPass5,
             {1.0, 5.0296992e-5, 1.1928738e-9, 1.6246488e-14, 1.3063396e-19, 3.1892192e-25},
             5,
             0.88626732,
             62831.854},
        };
        for (const Prototype& p : prototypes)
        {
            // With this constant, g tan(w / 2) equals mWp at the matching frequency. For the input
            // filter that is 9500 Hz, one of the probe points, where s comes out as j 59690.
            const double g = p.mWp / std::tan(p.mWp / (2.0 * fs));
            for (const double hz : {50.0, 1000.0, 5000.0, 9500.0, 15000.0, 20000.0})
            {
                const double w = 2.0 * std::numbers::pi * hz / fs;
                const std::complex<double> s(0.0, g * std::tan(w / 2.0));
                const double analog = std::abs(p.mGain / Polynomial(p.mD, p.mOrder, s));
                EXPECT_NEAR(testkit::ToDb(DigitalMagnitude(*p.mFilter, w)), testkit::ToDb(analog), 1e-4) << hz;
            }
        }
        // First-order corners (-3.01 dB) and the noise band-pass peak (0 dB at 10.8 kHz).
        EXPECT_NEAR(testkit::ToDb(FirstOrderMagnitude(c.mInputHighPass, 14.3, fs)), -3.0103, 0.02);
        // These sections are probed at the nominal corner itself, so their coefficients have to be
        // prewarped. Without that, the 7234 Hz corner at 44.1 kHz would sit near 6680 Hz and miss
        // the 0.02 dB tolerance.
        EXPECT_NEAR(testkit::ToDb(FirstOrderMagnitude(c.mInputLowPass1, 7234.0, fs)), -3.0103, 0.02);
        EXPECT_NEAR(testkit::ToDb(FirstOrderMagnitude(c.mOutputHighPass, 7.25, fs)), -3.0103, 0.02);
        EXPECT_NEAR(testkit::ToDb(FirstOrderMagnitude(c.mOutputLowPass1, 4000.0, fs)), -3.0103, 0.02);
        const auto& bp = c.mNoiseBandPass;
        const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * 10800.0 / fs);
        const double peak = std::abs(
            (static_cast<double>(bp.b0) + static_cast<double>(bp.b1) * z1 + static_cast<double>(bp.b2) * z1 * z1) /
            (1.0 + static_cast<double>(bp.a1) * z1 + static_cast<double>(bp.a2) * z1 * z1));
        EXPECT_NEAR(peak, 1.0, 1e-4);
    }
}

// The delay runs linearly between the mode's ends at its LFO rate; modes 0 and 1 sweep the channels in
// opposite phase, mode 2 in phase.
TEST(Juno6Chorus, ModesSetTheDelayRangeAndRate)
{
    // mShortMs and mLongMs are the ends of the sweep. mProbe and mWindow belong together: a window
    // must hold a whole number of probe periods.
    struct Case
    {
        float mMode;
        double mShortMs;
        double mLongMs;
        double mRate;
        bool mOpposite;
        double mProbe;
        size_t mWindow;
    };
    // Mode 2 sweeps in about 125 ms, which 441-sample windows would cover with only some 12
    // points. It uses 88 samples instead, and 1002.2727 Hz is 2 x 44100 / 88, so exactly two
    // periods fit.
    const Case cases[] = {
        {0.0f, 1.0754, 5.5108, 0.40896, true, 500.0, 441},
        {1.0f, 1.0754, 5.5108, 0.74727, true, 500.0, 441},
        {2.0f, 3.0156, 3.4739, 8.016, false, 1002.2727, 88},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mMode);
        Juno6Chorus chorus(false, 128, 7u);
        WetOnly(chorus);
        chorus.SetParameterPlain(Juno6Chorus::kModeSelector, c.mMode);
        // Half a second to settle, then four and a half LFO cycles, so a slow mode gets a longer
        // render. Mode 0 needs about 11.5 s.
        const size_t length = static_cast<size_t>(kRate * (0.5 + 4.5 / c.mRate));
        const auto input = Sine(c.mProbe, length);
        const auto out = RenderJuno(chorus, {input, input}, length);
        // The getters return seconds and are read after the render, once the mode has taken
        // effect. They check the intended ends; the tracked swing below checks that the audio
        // really reaches them.
        EXPECT_NEAR(chorus.GetShortestDelay() * 1e3, c.mShortMs, 1e-3);
        EXPECT_NEAR(chorus.GetLongestDelay() * 1e3, c.mLongMs, 1e-3);
        const auto left = TrackDelay(out[0], c.mProbe, static_cast<size_t>(kRate * 0.5), c.mWindow);
        const auto right = TrackDelay(out[1], c.mProbe, static_cast<size_t>(kRate * 0.5), c.mWindow);
        const double swing = (c.mLongMs - c.mShortMs) * 1e-3;
        // A tracked value covers a whole window and so blunts the turning points of the triangle,
        // which is why the tolerance is a share of the swing.
        EXPECT_NEAR(MaxOf(left) - MinOf(left), swing, 0.04 * swing);
        EXPECT_NEAR(PeriodOf(left) * c.mWindow / kRate, 1.0 / c.mRate, 0.01 / c.mRate);
        const double correlation = Correlation(left, right);
        if (c.mOpposite)
            EXPECT_LT(correlation, -0.95);
        else
            EXPECT_GT(correlation, 0.95);
    }
}

// Mode 3: "DepthMs" D gives delays from 3.293 - D/2 to 3.293 + D/2 ms, moved up to start at 0.1 ms.
TEST(Juno6Chorus, ManualModeDepthRateAndPhase)
{
    // mPhase is the offset between the channels in degrees. The delay ends are given in
    // milliseconds, as "DepthMs" is.
    struct Case
    {
        float mDepthMs;
        float mRateHz;
        float mPhase;
        double mShortMs;
        double mLongMs;
    };
    // For a depth of 10 the lower end would be 3.293 - 5 = -1.707 ms. The range is moved up as a
    // whole, to 0.1 and 10.1 ms, so it keeps its full width. The other two depths fit and stay
    // centred on 3.293 ms.
    const Case cases[] = {{10.0f, 1.0f, 180.0f, 0.1, 10.1},
                          {4.435f, 0.4038f, 0.0f, 3.2930934 - 2.2175, 3.2930934 + 2.2175},
                          {2.0f, 3.0f, 90.0f, 2.2930934, 4.2930934}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mDepthMs);
        Juno6Chorus chorus(false, 512, 8u);
        ConfigureAsInSlot(chorus);
        WetOnly(chorus);
        chorus.SetParameterPlain(Juno6Chorus::kDepthMs, c.mDepthMs);
        chorus.SetParameterPlain(Juno6Chorus::kRateHz, c.mRateHz);
        chorus.SetParameterPlain(Juno6Chorus::kManLFOPhase, c.mPhase);
        const size_t length = static_cast<size_t>(kRate * (0.5 + 4.5 / c.mRateHz));
        const auto input = Sine(500.0, length);
        const auto out = RenderJuno(chorus, {input, input}, length);
        EXPECT_NEAR(chorus.GetShortestDelay() * 1e3, c.mShortMs, 1e-3);
        EXPECT_NEAR(chorus.GetLongestDelay() * 1e3, c.mLongMs, 1e-3);
        const auto left = TrackDelay(out[0], 500.0, static_cast<size_t>(kRate * 0.5), 441);
        const auto right = TrackDelay(out[1], 500.0, static_cast<size_t>(kRate * 0.5), 441);
        const double swing = (c.mLongMs - c.mShortMs) * 1e-3;
        EXPECT_NEAR(MaxOf(left) - MinOf(left), swing, 0.04 * swing);
        EXPECT_NEAR(PeriodOf(left) * 441.0 / kRate, 1.0 / c.mRateHz, 0.01 / c.mRateHz);
        // Triangles offset by the phase: correlation 1 - 2 (phase / 90) ... for 0, 90 and 180 degrees.
        const double expected = c.mPhase == 0.0f ? 1.0 : (c.mPhase == 180.0f ? -1.0 : 0.0);
        // At 90 degrees one triangle crosses its centre while the other turns, so the two are
        // uncorrelated and the expected value is 0.
        EXPECT_NEAR(Correlation(left, right), expected, 0.1);
    }
}

TEST(Juno6Chorus, TempoSyncInManualMode)
{
    // The slot's table: 4, 2, 1, 1/2 ... whole notes; the slot's rate type gives the LFO's "RateSyncedType".
    struct Case
    {
        float mIndex;
        float mType;
        double mSeconds;
    };
    // At 120 BPM a whole note lasts 2 s. Index 3 is a half note, 1 s; index 2 is a whole note, and
    // type 1 takes two thirds of it, 4/3 s; index 4 is a quarter note, 0.5 s, and type 2 makes it
    // 1.5 times as long, 0.75 s.
    for (const Case c : {Case {3.0f, 0.0f, 1.0}, Case {2.0f, 1.0f, 4.0 / 3.0}, Case {4.0f, 2.0f, 0.75}})
    {
        SCOPED_TRACE(c.mSeconds);
        Juno6Chorus chorus(false, 512, 9u);
        ConfigureAsInSlot(chorus);
        WetOnly(chorus);
        chorus.SetParameterPlain(Juno6Chorus::kMidiSync, 1.0f);
        // Set on the chorus with the LFO's own index, which works because the child's parameters
        // are numbered before the chorus's own.
        chorus.SetParameterPlain(LFO::kRateSyncedType, c.mType);
        chorus.SetParameterPlain(Juno6Chorus::kRateSync, c.mIndex);
        chorus.SetParameterPlain(Juno6Chorus::kDepthMs, 6.0f);
        const size_t length = static_cast<size_t>(kRate * (0.5 + 4.5 * c.mSeconds));
        const auto out = RenderJuno(chorus, {Sine(500.0, length)}, length);
        const auto delay = TrackDelay(out[0], 500.0, static_cast<size_t>(kRate * 0.5), 441);
        EXPECT_NEAR(PeriodOf(delay) * 441.0 / kRate, c.mSeconds, 0.01 * c.mSeconds);
    }
}

TEST(Juno6Chorus, SilenceStaysSilentAndNoiseFollowsTheLFO)
{
    // Both a zero and a non-zero "DistA" are tried, with "DistB" at 0.3 in each case, to show that
    // the distortion adds no offset of its own to a silent input.
    for (const float distA : {0.0f, 0.5f})
    {
        Juno6Chorus chorus(true, 512, 10u);
        ConfigureAsInSlot(chorus);
        WetOnly(chorus);
        chorus.SetParameterPlain(Juno6Chorus::kDistA, distA);
        chorus.SetParameterPlain(Juno6Chorus::kDistB, 0.3f);
        const auto out = RenderJuno(chorus, {Constant(0.0f, 8800), Constant(0.0f, 8800)}, 8800);
        EXPECT_LT(testkit::Peak(out[0]), 1e-6) << distA;
        EXPECT_LT(testkit::Peak(out[1]), 1e-6) << distA;
    }

    // Mode 0, noise on: the band-passed noise is scaled by 50 lfo + 50, so it swells and fades with the LFO.
    Juno6Chorus noisy(false, 128, 11u);
    WetOnly(noisy);
    noisy.SetParameterPlain(Juno6Chorus::kNoiseGaindB, 40.0f);
    // One LFO cycle of mode 0 takes 1 / 0.40896, about 2.45 s, so 2.5 s includes both the loudest
    // and the quietest point.
    const size_t length = static_cast<size_t>(kRate * 2.5);
    const auto out = RenderJuno(noisy, {Constant(0.0f, length)}, length);
    // 40 dB is a factor of 100; the bound sits slightly below it.
    EXPECT_GT(noisy.GetNoiseGain(), 99.0f);
    std::vector<double> levels;
    // Windows of 50 ms, fifty in all, are short against the LFO cycle, so each level shows the
    // noise at nearly one LFO position.
    const size_t window = 2205;
    for (size_t w = 0; w + window <= length; w += window)
        levels.push_back(testkit::Rms(out[0].data() + w, window));
    EXPECT_GT(MinOf(levels), 0.0);
    EXPECT_GT(MaxOf(levels), 3.0 * MinOf(levels));
}

TEST(Juno6Chorus, MixLaws)
{
    const size_t length = 8800;
    const auto left = Noise(length, 0.5f, 20u);
    const auto right = Noise(length, 0.5f, 21u);
    // Each call builds a new chorus with the same seed, so the wet part is the same in the three
    // renders and they can be combined sample by sample.
    auto render = [&](float knob, float mix, float gain) {
        Juno6Chorus chorus(false, 128, 12u);
        chorus.SetParameterPlain(Juno6Chorus::kWetMixKnobOn, knob);
        chorus.SetParameterPlain(Juno6Chorus::kWetMix, mix);
        chorus.SetParameterPlain(Juno6Chorus::kOutputGainLin, gain);
        return RenderJuno(chorus, {left, right}, length);
    };
    const auto dry = render(1.0f, 0.0f, 1.0f);
    const auto wet = render(1.0f, 1.0f, 1.0f);
    const auto summed = render(0.0f, 0.3f, 2.0f);
    for (size_t i = 0; i < length; ++i)
    {
        // Fully dry must return the input exactly, with no gain or rounding left over from the wet
        // path.
        ASSERT_EQ(dry[0][i], left[i]);
        ASSERT_EQ(dry[1][i], right[i]);
        // Knob off: (wet + dry) x 0.70795 x gain, whatever "WetMix" says.
        ASSERT_NEAR(summed[0][i], (wet[0][i] + left[i]) * 0.70795f * 2.0f, 1e-5f);
        ASSERT_NEAR(summed[1][i], (wet[1][i] + right[i]) * 0.70795f * 2.0f, 1e-5f);
    }

    // Switching the knob on later uses the current mix at once.
    Juno6Chorus late(false, 128, 12u);
    // The mix is 0 while the knob is still off, so the first render uses the sum law and the
    // second must be purely dry. Exact equality from sample 0 leaves no room for a ramp between
    // the two laws.
    late.SetParameterPlain(Juno6Chorus::kWetMix, 0.0f);
    late.Init(kRate, static_cast<int32_t>(kBlock));
    Rig rig(4, 2);
    rig.Render(late, {left, right}, 880);
    late.SetParameterPlain(Juno6Chorus::kWetMixKnobOn, 1.0f);
    const auto after = rig.Render(late, {left, right}, 880);
    for (size_t i = 0; i < 880; ++i)
        ASSERT_EQ(after[0][i], left[i]);
}

TEST(Juno6Chorus, AbsentRightInputAndOutput)
{
    const size_t length = 8800;
    const auto input = Noise(length, 0.5f, 22u);

    // Mode 2 modulates both channels alike: with the right input absent both outputs match.
    Juno6Chorus mono(false, 128, 13u);
    mono.SetParameterPlain(Juno6Chorus::kModeSelector, 2.0f);
    mono.Init(kRate, static_cast<int32_t>(kBlock));
    Rig rig(4, 2);
    // Only the left signal is passed, and the outputs have to be equal sample for sample, so the
    // right channel must process the left input.
    rig.RemoveInput(1);
    const auto out = rig.Render(mono, {input}, length);
    EXPECT_EQ(out[0], out[1]);

    // Without output 1, output 0 carries the average of both wet channels.
    Juno6Chorus stereo(false, 128, 14u);
    WetOnly(stereo);
    const auto both = RenderJuno(stereo, {input, Noise(length, 0.5f, 23u)}, length);
    // Same seed, settings and inputs as the render before it, so the missing output is the only
    // difference between the two.
    Juno6Chorus single(false, 128, 14u);
    WetOnly(single);
    single.Init(kRate, static_cast<int32_t>(kBlock));
    Rig one(4, 2);
    one.RemoveOutput(1);
    const auto averaged = one.Render(single, {input, Noise(length, 0.5f, 23u)}, length);
    for (size_t i = 0; i < length; ++i)
        ASSERT_NEAR(averaged[0][i], (both[0][i] + both[1][i]) * 0.5f, 1e-5f);

    // The knob is off by default, so both wet and dry reach the output and both have to be silent
    // without inputs.
    Juno6Chorus silent(false, 128, 15u);
    silent.Init(kRate, static_cast<int32_t>(kBlock));
    Rig none(4, 2);
    for (uint32_t i = 0; i < 4; ++i)
        none.RemoveInput(i);
    const auto quiet = none.Render(silent, {}, length);
    EXPECT_LT(testkit::Peak(quiet[0]), 1e-6);
}

// The engine's evaluation (the clock step's reciprocal as a product, the kernel's division by 24 as a
// product) stays within -120 dB of full scale of the reference evaluation in every mode.
TEST(Juno6Chorus, FastEvaluationStaysWithinTheBoundOfTheReference)
{
    const size_t length = static_cast<size_t>(kRate * 1.5);
    // The channels carry different signals, noise and a sine, so that mixing them up would show as
    // a large difference.
    const auto left = Noise(length, 0.9f, 5u);
    const auto right = Sine(190.0, length, 0.9);
    auto render = [&](float mode, uint32_t cells, bool fast) {
        // The switch stays set from construction to the end of the render, so one evaluation
        // applies throughout. It is set back to true before returning, or later tests would run on
        // the reference evaluation.
        dsp::cpu::AllowFastArithmetic(fast);
        Juno6Chorus chorus(false, cells, 21u);
        WetOnly(chorus);
        chorus.SetParameterPlain(Juno6Chorus::kModeSelector, mode);
        auto out = RenderJuno(chorus, {left, right}, length);
        dsp::cpu::AllowFastArithmetic(true);
        return out;
    };
    for (const float mode : {0.0f, 1.0f, 2.0f, 3.0f})
        for (const uint32_t cells : {128u, 512u})
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << cells << " cells");
            const auto fast = render(mode, cells, true);
            const auto reference = render(mode, cells, false);
            for (size_t c = 0; c < 2; ++c)
            {
                // Two silent renders would agree perfectly, so the reference must first be shown
                // to carry a signal.
                ASSERT_GT(testkit::Rms(reference[c]), 1e-2);
                double largest = 0.0;
                for (size_t i = 0; i < length; ++i)
                    largest = std::max(largest, std::fabs(static_cast<double>(fast[c][i]) - reference[c][i]));
                EXPECT_LT(largest, 1e-6) << "channel " << c;
            }
        }
}

// With the noise off the generator still moves on by two draws a sample, so that noise switched on later
// draws what the reference draws, and switched off again its band-pass rings down; every block size, both
// channels.
TEST(Juno6Chorus, NoiseOffKeepsTheGeneratorsSequence)
{
    const size_t length = 2200;
    const auto left = Noise(length, 0.5f, 7u);
    const auto right = Sine(330.0, length, 0.5);
    // 4, 44 and 100 are multiples of four, while 63 and 515 are not and so exercise the rounding
    // in the draw count below.
    for (const uint32_t block : {4u, 44u, 63u, 100u, 515u})
    {
        SCOPED_TRACE(testing::Message() << "block " << block);
        auto render = [&](bool fast, uint32_t& stateAfterQuiet) {
            dsp::cpu::AllowFastArithmetic(fast);
            Juno6Chorus chorus(false, 128, 31u);
            WetOnly(chorus);
            chorus.Init(kRate, static_cast<int32_t>(block));
            Rig rig(4, 2, block);
            uint32_t expected = chorus.GetRandomState();
            auto out = rig.Render(chorus, {left, right}, length);
            const size_t blocks = (length + block - 1) / block;
            // Counts four draws per sample frame, two for each channel, over whole blocks with the
            // block size rounded down to a multiple of four. For a block of 63 that is 35 blocks x
            // 4 x 60 = 8400 draws, even though only 2200 samples are asked for.
            for (size_t i = 0; i < blocks * 4 * (block & ~3u); ++i)
                dsp::XorShift32(expected);
            EXPECT_EQ(chorus.GetRandomState(), expected);
            // Taken before the noise is switched on, so the comparison below covers only the
            // stretch where no noise is heard.
            stateAfterQuiet = chorus.GetRandomState();
            chorus.SetParameterPlain(Juno6Chorus::kNoiseGaindB, 20.0f);
            const auto noisy = rig.Render(chorus, {}, length);
            // Off again: the band-pass rings down before the noise is left out.
            chorus.SetParameterPlain(Juno6Chorus::kNoiseGaindB, -60.0f);
            const auto after = rig.Render(chorus, {}, length / 4);
            dsp::cpu::AllowFastArithmetic(true);
            for (size_t c = 0; c < 2; ++c)
            {
                // The three stretches are joined into one series per channel: quiet from 0, noisy
                // from 2200 and ringing down from 4400, up to 4950 samples.
                out[c].insert(out[c].end(), noisy[c].begin(), noisy[c].end());
                out[c].insert(out[c].end(), after[c].begin(), after[c].end());
            }
            return out;
        };
        uint32_t fastState = 0, referenceState = 0;
        const auto fast = render(true, fastState);
        const auto reference = render(false, referenceState);
        EXPECT_EQ(fastState, referenceState);
        for (size_t c = 0; c < 2; ++c)
        {
            double largest = 0.0, noise = 0.0;
            for (size_t i = 0; i < fast[c].size(); ++i)
            {
                largest = std::max(largest, std::fabs(static_cast<double>(fast[c][i]) - reference[c][i]));
                // Samples 3300 to 4399 are the second half of the noisy stretch. Their peak shows
                // that noise really was present, as agreement between two quiet renders would
                // prove little.
                if (i >= length * 3 / 2 && i < 2 * length)
                    noise = std::max(noise, std::fabs(static_cast<double>(reference[c][i])));
            }
            EXPECT_GT(noise, 1e-4) << "channel " << c;
            EXPECT_LT(largest, 1e-6) << "channel " << c;
        }
    }
}

// The wide build of the engine's evaluation is the baseline's bit for bit, with the noise off and on.
TEST(Juno6Chorus, WideAndBaselineKernelsRenderTheSame)
{
    const size_t length = 4400;
    const auto left = Noise(length, 0.9f, 8u);
    const auto right = Sine(190.0, length, 0.9);
    auto render = [&](float mode, float noise, bool wide) {
        // Like the arithmetic switch, this one outlives the effect and is set back to true once
        // the render is done.
        dsp::cpu::AllowWideKernels(wide);
        Juno6Chorus chorus(false, 128, 41u);
        WetOnly(chorus);
        chorus.SetParameterPlain(Juno6Chorus::kModeSelector, mode);
        chorus.SetParameterPlain(Juno6Chorus::kNoiseGaindB, noise);
        auto out = RenderJuno(chorus, {left, right}, length);
        dsp::cpu::AllowWideKernels(true);
        return out;
    };
    // Noise at -60 dB and at 20 dB covers the evaluation with the noise left out and with it
    // included.
    for (const float mode : {0.0f, 2.0f, 3.0f})
        for (const float noise : {-60.0f, 20.0f})
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", noise " << noise);
            const auto wide = render(mode, noise, true);
            const auto baseline = render(mode, noise, false);
            // The bit patterns are compared, not the values, so even 0.0 against -0.0 counts as a
            // difference. The assertion stops at the first mismatch and names its channel and
            // sample.
            for (size_t c = 0; c < 2; ++c)
                for (size_t i = 0; i < length; ++i)
                    ASSERT_EQ(std::bit_cast<uint32_t>(wide[c][i]), std::bit_cast<uint32_t>(baseline[c][i]))
                        << "channel " << c << " at " << i;
        }
}
