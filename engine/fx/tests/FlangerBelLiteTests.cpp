/*
 * Checks the flanger against formulas worked out again in double precision: its parameter table,
 * filter curves, clock law and rendered audio. Most audio tests set parameters on a new effect,
 * render it with RenderBBD and measure the wet delay of a sine with TrackDelay. The resulting
 * series is compared with StageDelay, or reduced to a swing, a period or a correlation between the
 * channels. Response evaluates the digital filter sections on the unit circle for the filter test.
 * The tests that render twice or remove inputs call Init and drive the rig themselves, since
 * RenderBBD starts afresh on each call.
 */
#include "engine/fx/FlangerBelLite.h"

#include "engine/core/NoteValueTables.h"

#include "ModulationFxRig.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace modfxtest;
using dsp::FlangerBelLite;
using dsp::LFO;

namespace
{
// The clock of the model, from its printed constants, in double precision.
double ReferenceClock(double cv)
{
    // The voltage is limited first, then bent by q (27 + q^2) / (27 + 9 q^2), a rational
    // approximation of tanh, and the result sets the exponent of the clock. At 5.45 V, q is about
    // 1.059, t 0.803 and y 13.96, so the clock is about 578 kHz; at 0 V it is about 24.5 kHz. With
    // t held within 1 of zero, y lies between about 10.7 and 14.3, so the last clamp does not act.
    cv = std::min(std::max(cv, -0.625), 8.0);
    const double q = cv * 0.47320858 - 1.5199747;
    const double t = std::min(std::max(q * (27.0 + q * q) / (27.0 + 9.0 * q * q), -1.0), 1.0);
    const double y = std::min(std::max(1.8222220 * t + 12.497730, -88.37626), 88.37626);
    return 0.5 * std::exp(y);
}

// The delay of the 256 stages at a control voltage, seconds.
double StageDelay(double cv)
{
    // One clock period per stage, so a higher voltage means a shorter delay: about 0.443 ms at
    // 5.45 V and 10.45 ms at 0 V.
    return 256.0 / ReferenceClock(cv);
}

// Callers set their parameters before this call and rely on Init keeping them. The rig is local,
// so nothing on its side carries over to another render.
std::vector<std::vector<float>> RenderBBD(FlangerBelLite& flanger, const std::vector<std::vector<float>>& in,
                                          size_t length, float tempo = 120.0f)
{
    flanger.Init(kRate, static_cast<int32_t>(kBlock));
    Rig rig(4, 2);
    rig.SetTempo(tempo);
    return rig.Render(flanger, in, length);
}

// Complex gain of a section at z1 = e^(-jw), the one-sample delay. The general template has no
// body, so a new section type needs its own specialisation before it can be used here.
template <typename Section>
std::complex<double> Response(const Section& f, std::complex<double> z1);

// The leading denominator coefficient is taken as 1 and is not stored. The arithmetic is done in
// double, so that evaluating the response adds no single-precision rounding of its own.
template <>
std::complex<double> Response(const FlangerBelLite::FirstOrder& f, std::complex<double> z1)
{
    return (static_cast<double>(f.b0) + static_cast<double>(f.b1) * z1) / (1.0 + static_cast<double>(f.a1) * z1);
}

template <>
std::complex<double> Response(const FlangerBelLite::SecondOrder& f, std::complex<double> z1)
{
    const double b0 = f.b0, b1 = f.b1, b2 = f.b2, a1 = f.a1, a2 = f.a2;
    return (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
}

// The numerator is symmetric, b0, b1, b1, b0, so the section stores just two of its four
// coefficients.
template <>
std::complex<double> Response(const FlangerBelLite::ThirdOrder& f, std::complex<double> z1)
{
    const double b0 = f.b0, b1 = f.b1, a1 = f.a1, a2 = f.a2, a3 = f.a3;
    const std::complex<double> z2 = z1 * z1;
    return (b0 + b1 * z1 + b1 * z2 + b0 * z2 * z1) / (1.0 + a1 * z1 + a2 * z2 + a3 * z2 * z1);
}

// Pearson correlation over the length of the shorter series. Removing the means makes it compare
// the shape of two delay tracks and not their offset. A constant or empty series gives 0 / 0, and
// the resulting NaN fails the expectations that use it.
double Correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t n = std::min(a.size(), b.size());
    double ma = 0.0, mb = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        ma += a[i] / static_cast<double>(n);
        mb += b[i] / static_cast<double>(n);
    }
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

TEST(FlangerBelLite, ParameterTableAsConstructed)
{
    FlangerBelLite flanger;
    // Each row holds index, name, kind, minimum, maximum and initial value. The indices start at
    // 25 because the parameters of the child LFO are numbered first.
    const std::vector<ParameterRow> own = {
        {25, "MixWet", 4, 0.0f, 1.0f, 0.0f},
        {26, "Regen", 4, 0.0f, 1.0f, 0.0f},
        {27, "AutoRateUnSync", 4, 0.016835f, 5.0f, 0.016835f},
        {28, "AutoRateSync", 18, 0.0f, 27.0f, 0.0f},
        {29, "AutoSync", 0, 0.0f, 1.0f, 0.0f},
        {30, "AutoDepth", 1, 0.0f, 5.45f, 0.0f},
        {31, "ManualRange", 1, 0.0f, 5.264f, 0.0f},
        {32, "ReverseMod", 18, 0.0f, 1.0f, 0.0f},
        {33, "Stereo Input Mix", 18, 0.0f, 1.0f, 0.0f},
    };
    // Table indices count the child's parameters too, while OwnParameter counts from the effect's
    // first one, hence the subtraction.
    ExpectParameterTable(flanger, own, [&](uint32_t i) -> dsp::ModuleParameter& {
        return flanger.OwnParameter(i - FlangerBelLite::kChildParameterCount);
    });
    EXPECT_EQ(flanger.GetName(), "FlangerBelLite");
    // Index 34 is one past the last row, so an empty name shows that the table ends there.
    EXPECT_EQ(ParameterName(flanger, 34), "");
    LFO& lfo = flanger.GetLFO();
    EXPECT_EQ(lfo.Parameter(LFO::kRateUnSynced).mKind, 1);
    EXPECT_FLOAT_EQ(lfo.Parameter(LFO::kRateUnSynced).mMax, 10.0f);
    EXPECT_FLOAT_EQ(lfo.GetParameterPlain(LFO::kRateUnSynced), 0.5f);
    EXPECT_EQ(lfo.GetParameterPlain(LFO::kStereoSpread), 0.0f);
    EXPECT_EQ(lfo.GetParameterPlain(LFO::kWaveform), 1.0f);
    EXPECT_EQ(lfo.GetParameter(LFO::kStereo), 1.0f);
    EXPECT_EQ(lfo.GetSyncRates(), dsp::ModulationSyncRateNoteValues);
}

TEST(FlangerBelLite, FiltersMatchTheirPrototypes)
{
    for (const double fs : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(fs);
        const FlangerBelLite::Coefficients c = FlangerBelLite::ComputeCoefficients(fs);
        const double wp1 = 75398.22578430176;
        const double wp2 = 87964.59674835205;
        // Bilinear constant that makes the digital and analog curves meet exactly at wp: there
        // tan(w / 2) equals tan(wp / (2 fs)), so k times it gives back wp. In hertz the two
        // matching points are about 12 kHz and 14 kHz.
        const double k1 = wp1 / std::tan(wp1 / (2.0 * fs));
        const double k2 = wp2 / std::tan(wp2 / (2.0 * fs));
        for (const double hz : {100.0, 2000.0, 8000.0, 15000.0, 20000.0})
        {
            const double w = 2.0 * std::numbers::pi * hz / fs;
            const std::complex<double> z1 = std::polar(1.0, -w);
            const double t = std::tan(w / 2.0);
            // The digital frequency w corresponds to s = j k tan(w / 2) in the prototype. The
            // input filter and the second output filter share k1, and the first output filter uses
            // k2; swapping them would shift the curves apart away from DC.
            const std::complex<double> s1(0.0, k1 * t);
            const std::complex<double> s2(0.0, k2 * t);
            const double b0 = 20119712681.584007;
            const double input = std::abs(b0 / (s1 * s1 + 283687.9460363729 * s1 + b0));
            const double output1 = std::abs(-1.000431052565412 /
                                            (1.0 + 9.462594457946725e-6 * s2 + 9.471978209345218e-11 * s2 * s2 +
                                             2.818488562251638e-16 * s2 * s2 * s2));
            const double output2 = std::abs(-1.000269465427823 /
                                            (1.0 + 2.147780311111264e-5 * s1 + 2.866020602968163e-10 * s1 * s1 +
                                             1.349645547014801e-15 * s1 * s1 * s1));
            // Only magnitudes are compared, so the minus sign in both output prototypes plays no
            // part in this check.
            EXPECT_NEAR(testkit::ToDb(std::abs(Response(c.mInputLowPass, z1))), testkit::ToDb(input), 1e-4) << hz;
            EXPECT_NEAR(testkit::ToDb(std::abs(Response(c.mOutputLowPass1, z1))), testkit::ToDb(output1), 1e-4) << hz;
            EXPECT_NEAR(testkit::ToDb(std::abs(Response(c.mOutputLowPass2, z1))), testkit::ToDb(output2), 1e-4) << hz;
        }
        auto at = [&](double hz) { return std::polar(1.0, -2.0 * std::numbers::pi * hz / fs); };
        // First-order corners, bilinear without prewarping: -3.01 dB at (fs / pi) atan(pi f / fs).
        for (const auto& [section, corner] : {std::pair {&c.mHighPass7Hz, 7.25}, std::pair {&c.mHighPassHalfHz, 0.5},
                                              std::pair {&c.mHighPass380Hz, 380.0}, std::pair {&c.mHighPass11Hz, 11.0},
                                              std::pair {&c.mLowPass7600Hz, 7600.0}})
        {
            // Without prewarping a corner lands lower than its nominal frequency, and more so near
            // the top of the band: 7600 Hz at 44.1 kHz moves to about 6.97 kHz, while 0.5 Hz
            // hardly moves.
            const double warped = fs / std::numbers::pi * std::atan(std::numbers::pi * corner / fs);
            EXPECT_NEAR(testkit::ToDb(std::abs(Response(*section, at(warped)))), -3.0103, 0.01) << corner;
        }
    }
}

TEST(FlangerBelLite, ClockFollowsTheControlVoltageWithinItsLimits)
{
    // The tolerance is relative because the clock changes by more than a factor of twenty over the
    // range. The values -3 and 20 lie outside the limits and check the clamps along with the
    // curve.
    for (const float cv : {-3.0f, -0.625f, 0.0f, 1.0f, 2.725f, 5.45f, 8.0f, 20.0f})
        EXPECT_NEAR(FlangerBelLite::ClockFrequency(cv), ReferenceClock(cv), 1e-5 * ReferenceClock(cv)) << cv;
    EXPECT_EQ(FlangerBelLite::ClockFrequency(-100.0f), FlangerBelLite::ClockFrequency(-0.625f));
    EXPECT_EQ(FlangerBelLite::ClockFrequency(100.0f), FlangerBelLite::ClockFrequency(8.0f));
    // ReferenceClock would pass a NaN through its clamps, so there is no expected value here and
    // the result is only required to be finite.
    EXPECT_TRUE(std::isfinite(FlangerBelLite::ClockFrequency(std::nanf(""))));
}

TEST(FlangerBelLite, DryPathAndIdleLevel)
{
    // "MixWet" 0: out = 1.4579438 x 0.64 x 1.07 x input.
    const size_t length = 8800;
    const auto input = Noise(length, 0.5f, 30u);
    FlangerBelLite dry("FlangerBelLite", 31u);
    // Depth and regeneration are set well above zero to show that neither reaches the output while
    // the mix is fully dry.
    dry.SetParameterPlain(FlangerBelLite::kAutoDepth, 3.0f);
    dry.SetParameterPlain(FlangerBelLite::kRegen, 0.8f);
    const auto out = RenderBBD(dry, {input, input}, length);
    const float gain = 1.4579438f * 0.64f * 1.07f;
    EXPECT_NEAR(gain, 0.9984, 1e-4);
    for (size_t i = 0; i < length; ++i)
        ASSERT_NEAR(out[0][i], gain * input[i], 1e-6f);

    // After a reset, silence in: the reconstruction sits at the idle 0.12 and no step reaches the output
    // (the printed idle states leave a residue near -80 dB).
    FlangerBelLite idle("FlangerBelLite", 32u);
    idle.SetParameterPlain(FlangerBelLite::kMixWet, 1.0f);
    const auto quiet = RenderBBD(idle, {Constant(0.0f, length), Constant(0.0f, length)}, length);
    EXPECT_NEAR(idle.GetLastReconstruction(0), 0.12f, 1e-5f);
    // The bound is about -70 dB, which leaves some 10 dB above the residue.
    EXPECT_LT(testkit::Peak(quiet[0]), 3e-4);
    EXPECT_LT(testkit::Peak(quiet[1]), 3e-4);
}

// The wet signal is delayed by the 256 stages at the clock of the control voltage: 5.45 V minus the
// manual position, swept down by the LFO over "AutoDepth".
TEST(FlangerBelLite, DelayFollowsTheClockOfTheControlVoltage)
{
    // A 441-sample window holds five whole periods of 500 Hz at 44.1 kHz. If the probe changes,
    // the window has to change with it to keep a whole number of periods.
    const double probe = 500.0;
    const size_t window = 441;
    std::vector<double> staticDelays;
    const float manuals[] = {0.0f, 2.0f, 4.0f, 5.264f};
    for (const float manual : manuals)
    {
        FlangerBelLite flanger("FlangerBelLite", 33u);
        flanger.SetParameterPlain(FlangerBelLite::kMixWet, 1.0f);
        flanger.SetParameterPlain(FlangerBelLite::kManualRange, manual);
        const size_t length = static_cast<size_t>(kRate * 1.0);
        const auto out = RenderBBD(flanger, {Sine(probe, length), Sine(probe, length)}, length);
        // The first half second is skipped so that only the settled delay is measured. "AutoDepth"
        // is still 0 here, so the track has to stay flat within 5 microseconds.
        const auto delay = TrackDelay(out[0], probe, static_cast<size_t>(kRate * 0.5), window);
        EXPECT_LT(MaxOf(delay) - MinOf(delay), 5e-6) << manual;
        staticDelays.push_back((MaxOf(delay) + MinOf(delay)) * 0.5);
    }
    for (size_t i = 1; i < staticDelays.size(); ++i)
    {
        // Subtracting the delay at manual 0 cancels the latency common to all settings. A 500 Hz
        // sine shows a delay only up to whole periods of 2 ms, so the error is wrapped: at manual
        // 4 the expected difference is about 6.34 ms, which looks the same as 0.34 ms.
        const double expected = StageDelay(5.45 - manuals[i]) - StageDelay(5.45);
        // Within a few clock periods of the slower clock (the reconstruction's latency is in periods).
        EXPECT_NEAR(Wrapped(staticDelays[i] - staticDelays[0] - expected, 1.0 / probe), 0.0,
                    3.0 / ReferenceClock(5.45 - manuals[i]))
            << manuals[i];
    }

    // Sweep: triangle at "AutoRateUnSync" over the full depth, from 5.45 V down to 0 V.
    FlangerBelLite sweep("FlangerBelLite", 34u);
    sweep.SetParameterPlain(FlangerBelLite::kMixWet, 1.0f);
    sweep.SetParameterPlain(FlangerBelLite::kAutoDepth, 5.45f);
    sweep.SetParameterPlain(FlangerBelLite::kAutoRateUnSync, 0.5f);
    // Half a second to settle plus four and a half sweeps of 2 s, so that several full periods can
    // be measured.
    const size_t length = static_cast<size_t>(kRate * 9.5);
    const auto out = RenderBBD(sweep, {Sine(probe, length), Sine(probe, length)}, length);
    const auto delay = TrackDelay(out[0], probe, static_cast<size_t>(kRate * 0.5), window);
    // About 10.0 ms, or five periods of the probe, so the tracked delay has to run on across
    // period boundaries for this comparison to hold.
    const double swing = StageDelay(0.0) - StageDelay(5.45);
    EXPECT_NEAR(MaxOf(delay) - MinOf(delay), swing, 0.03 * swing);
    // PeriodOf counts in windows; multiplying by the window length over the sample rate turns that
    // into seconds.
    EXPECT_NEAR(PeriodOf(delay) * window / kRate, 2.0, 0.02);
}

TEST(FlangerBelLite, ReverseModSweepsTheChannelsInOppositeDirections)
{
    const double probe = 500.0;
    FlangerBelLite flanger("FlangerBelLite", 35u);
    flanger.SetParameterPlain(FlangerBelLite::kMixWet, 1.0f);
    // With the manual position at 2, the voltage starts at 5.45 - 2 = 3.45 V and the depth takes
    // it down by 2 V. The second effect repeats the same settings and seed, so "ReverseMod" is the
    // only difference.
    flanger.SetParameterPlain(FlangerBelLite::kAutoDepth, 2.0f);
    flanger.SetParameterPlain(FlangerBelLite::kManualRange, 2.0f);
    flanger.SetParameterPlain(FlangerBelLite::kAutoRateUnSync, 1.0f);
    const size_t length = static_cast<size_t>(kRate * 5.0);
    auto out = RenderBBD(flanger, {Sine(probe, length), Sine(probe, length)}, length);
    const auto together = Correlation(TrackDelay(out[0], probe, 22050, 441), TrackDelay(out[1], probe, 22050, 441));
    EXPECT_GT(together, 0.99);

    FlangerBelLite reversed("FlangerBelLite", 35u);
    reversed.SetParameterPlain(FlangerBelLite::kMixWet, 1.0f);
    reversed.SetParameterPlain(FlangerBelLite::kAutoDepth, 2.0f);
    reversed.SetParameterPlain(FlangerBelLite::kManualRange, 2.0f);
    reversed.SetParameterPlain(FlangerBelLite::kAutoRateUnSync, 1.0f);
    reversed.SetParameterPlain(FlangerBelLite::kReverseMod, 1.0f);
    out = RenderBBD(reversed, {Sine(probe, length), Sine(probe, length)}, length);
    const auto left = TrackDelay(out[0], probe, 22050, 441);
    const auto right = TrackDelay(out[1], probe, 22050, 441);
    // The voltages mirror each other, but the delay is a curved function of the voltage, so the
    // correlation comes close to -1 without reaching it.
    EXPECT_LT(Correlation(left, right), -0.95);
    // Left cv runs from 3.45 down to 1.45 V, right from 2 up to 4 V: mirrored around 2.725 V.
    EXPECT_NEAR(MaxOf(right) - MinOf(right), StageDelay(2.0) - StageDelay(4.0),
                0.03 * (StageDelay(2.0) - StageDelay(4.0)));
}

TEST(FlangerBelLite, StereoInputMixCrossfadesToTheMonoSumIn10Ms)
{
    const size_t length = 8800;
    const auto left = Constant(0.5f, length);
    const auto right = Constant(0.0f, length);
    FlangerBelLite flanger("FlangerBelLite", 36u);
    flanger.Init(kRate, static_cast<int32_t>(kBlock));
    Rig rig(4, 2);
    // This render settles the effect with the mix at 0 and its output is dropped. The parameter
    // changes only afterwards, with the same rig and no new Init, so the crossfade starts at
    // sample 0 of the next render.
    rig.Render(flanger, {left, right}, length);
    flanger.SetParameterPlain(FlangerBelLite::kStereoInputMix, 1.0f);
    const auto out = rig.Render(flanger, {left, right}, length);
    const float gain = 1.4579438f * 0.64f * 1.07f;
    // The right output ramps from 0 to the mono sum 0.25 over 441 samples, the left from 0.5 down to it.
    EXPECT_NEAR(out[1][0], gain * 0.25f / 441.0f, 1e-4f);
    // Sample 219 is the 220th step of the ramp, since sample 0 already holds the first step:
    // 0.9984 x 0.25 x 220 / 441 is about 0.1245.
    EXPECT_NEAR(out[1][219], gain * 0.25f * 220.0f / 441.0f, 1e-3f);
    EXPECT_NEAR(out[1][500], gain * 0.25f, 1e-5f);
    EXPECT_NEAR(out[0][500], gain * 0.25f, 1e-5f);
    EXPECT_NEAR(out[0][length - 1], gain * 0.25f, 1e-5f);
}

TEST(FlangerBelLite, TempoSyncedSweep)
{
    // Entry 9 of the 28-entry table is one whole note: 2 s at 120 BPM; the slot's dotted type: x 1.5.
    for (const auto& [type, seconds] : {std::pair {0.0f, 2.0}, std::pair {2.0f, 3.0}})
    {
        SCOPED_TRACE(type);
        FlangerBelLite flanger("FlangerBelLite", 37u);
        flanger.SetParameterPlain(FlangerBelLite::kMixWet, 1.0f);
        flanger.SetParameterPlain(FlangerBelLite::kAutoDepth, 3.0f);
        flanger.SetParameterPlain(FlangerBelLite::kAutoSync, 1.0f);
        flanger.SetParameterPlain(FlangerBelLite::kAutoRateSync, 9.0f);
        // The LFO's own index works on the flanger directly because the child's parameters come
        // first in the numbering.
        flanger.SetParameterPlain(LFO::kRateSyncedType, type);
        const size_t length = static_cast<size_t>(kRate * (0.5 + 4.5 * seconds));
        const auto out = RenderBBD(flanger, {Sine(500.0, length)}, length);
        const auto delay = TrackDelay(out[0], 500.0, 22050, 441);
        EXPECT_NEAR(PeriodOf(delay) * 441.0 / kRate, seconds, 0.01 * seconds);
    }
}

TEST(FlangerBelLite, AbsentInputsAreSilence)
{
    FlangerBelLite flanger("FlangerBelLite", 38u);
    flanger.SetParameterPlain(FlangerBelLite::kMixWet, 0.5f);
    // Full regeneration and full depth are the settings most likely to build up a residue, so they
    // are held for 44100 samples against the same bound as the idle test.
    flanger.SetParameterPlain(FlangerBelLite::kRegen, 1.0f);
    flanger.SetParameterPlain(FlangerBelLite::kAutoDepth, 5.45f);
    flanger.Init(kRate, static_cast<int32_t>(kBlock));
    Rig rig(4, 2);
    for (uint32_t i = 0; i < 4; ++i)
        rig.RemoveInput(i);
    const auto out = rig.Render(flanger, {}, 44100);
    EXPECT_LT(testkit::Peak(out[0]), 3e-4);
    EXPECT_LT(testkit::Peak(out[1]), 3e-4);
}
