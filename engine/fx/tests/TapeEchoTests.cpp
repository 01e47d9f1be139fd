// The tape echo: echo time, motor glide, wow and flutter depth, saturation, mix, modes and the
// record-level indicator.

#include "engine/core/WideKernels.h"
#include "engine/fx/SpaceEchoLite.h"
#include "engine/fx/tests/DelayReverbTestRig.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace
{
using namespace dlyrig;
using dsp::SpaceEchoLite;

constexpr uint32_t kEchoInputs = 10;

// The product's headroom offset, unity input volume, echoes only, one repeat.
void EchoOnly(SpaceEchoLite& echo, float milliseconds)
{
    // Tests call this first and then override single settings such as the intensity, the mix or
    // the fine offset. Calling it after them would put those back to the values here.
    echo.SetParameterPlain(SpaceEchoLite::kConfInGainCompensated, -24.3f);
    echo.SetParameterPlain(SpaceEchoLite::kInputVolume, 0.0f);
    echo.SetParameterPlain(SpaceEchoLite::kDryWet, 1.0f);
    echo.SetParameterPlain(SpaceEchoLite::kDelayTime, milliseconds);
    echo.SetParameterPlain(SpaceEchoLite::kDelayTimeFine, 0.0f);
    echo.SetParameterPlain(SpaceEchoLite::kIntensity, 0.0f);
}

TEST(TapeEcho, EchoArrivesAtTheDelayTimeAfterSilence)
{
    ScopedFlushToZero ftz;
    SpaceEchoLite echo("TapeEcho", 99u);
    EchoOnly(echo, 300.0f);
    echo.Init(kRate, kBlock);
    Rig rig(kEchoInputs, 2);
    const auto out = rig.Render(echo, Burst(64, 2000.0, 0.8), Samples(0.4));
    const size_t delay = Samples(0.3);
    // Silence until the head (a smear length ahead of the echo) reaches the recorded burst; wow and
    // flutter move it by a few samples.
    const size_t smear = static_cast<size_t>(0.0913043f * kRate * 0.162f);
    // At 44.1 kHz the smear is 0.0913043 x 44100 x 0.162, cut to 652 samples, so nothing may sound
    // before sample 13230 - 652 - 40 = 12538.
    EXPECT_GT(FirstAbove(out[0], 0.0f), delay - smear - 40);
    const size_t peak = PeakIndex(out[0], 0, out[0].size());
    // The burst is 64 samples long, so its middle comes 32 samples after the delay. The 30 samples
    // of tolerance take up the wobble of the tape.
    EXPECT_NEAR(static_cast<double>(peak), static_cast<double>(delay + 32), 30.0);
    // The reported delay is the nominal one: it equals the set time even though wow and flutter
    // move the audible echo.
    EXPECT_FLOAT_EQ(echo.GetCurrentDelay(0), static_cast<float>(delay));
}

TEST(TapeEcho, TimesAreClampedToTheTape)
{
    struct Case
    {
        float mType;
        float mSynced;
        float mMs;
        float mFine;
        float mExpected;
    };
    // Type 0 takes milliseconds; types 1, 2 and 3 take a note length as it is, times 2/3 and times
    // 1.5. At 120 BPM a quarter note lasts 0.5 s, so the triplet plays at 0.333 s, and the dotted
    // whole note at 2 x 1.5 = 3 s. The fine offset is added in milliseconds: 10 - 50 = -40 ms ends
    // at the 10 ms minimum, and 500 + 20 gives 520 ms.
    const Case cases[] = {
        {0.0f, 0.0f, 10.0f, -50.0f, 0.01f * kRate}, // negative time: the shortest tape time
        {1.0f, 8.0f, 10.0f, 0.0f, 4.0f * kRate},    // 8 whole notes at 120 BPM (16 s) plays at 4 s
        {3.0f, 5.0f, 10.0f, 0.0f, 3.0f * kRate},    // dotted whole note
        {2.0f, 3.0f, 10.0f, 0.0f, 0.5f * 0.6666667f * kRate},
        {1.0f, 3.0f, 10.0f, 20.0f, 0.52f * kRate}, // the fine offset applies to synced times too
    };
    for (const Case& c : cases)
    {
        SpaceEchoLite echo("TapeEcho", 1u);
        EchoOnly(echo, c.mMs);
        echo.SetParameterPlain(SpaceEchoLite::kDelayTimeType, c.mType);
        echo.SetParameterPlain(SpaceEchoLite::kDelayTimeSynced, c.mSynced);
        echo.SetParameterPlain(SpaceEchoLite::kDelayTimeFine, c.mFine);
        echo.Init(kRate, kBlock);
        Rig rig(kEchoInputs, 2);
        // One block has to be enough to read the result, so a time set before Init must hold from
        // the start instead of being reached by a glide.
        rig.Render(echo, {}, kBlock);
        EXPECT_NEAR(echo.GetCurrentDelay(0), c.mExpected, 0.05f) << c.mType << "/" << c.mSynced;
        EXPECT_NEAR(echo.GetCurrentDelay(1), c.mExpected, 0.05f);
    }
}

TEST(TapeEcho, TimeChangesGlideWithMotorInertia)
{
    ScopedFlushToZero ftz;
    struct Case
    {
        float mFrom;
        float mTo;
        double mTime; // seconds to get within exp(-5) of the new time
    };
    // The glide is not symmetric: lengthening the echo takes twice as long as shortening it over
    // the same distance.
    for (const Case c : {Case {100.0f, 1000.0f, 2.0}, Case {1000.0f, 100.0f, 1.0}})
    {
        SpaceEchoLite echo("TapeEcho", 3u);
        EchoOnly(echo, c.mFrom);
        echo.Init(kRate, kBlock);
        Rig rig(kEchoInputs, 2);
        rig.Render(echo, {}, kBlock);
        echo.SetParameterPlain(SpaceEchoLite::kDelayTime, c.mTo);
        const float from = c.mFrom * kRate / 1000.0f;
        const float to = c.mTo * kRate / 1000.0f;
        // Fraction of the way still to go, 1 at the old time and 0 at the new one, which lets both
        // directions share the same limits.
        auto remaining = [&] { return std::fabs(echo.GetCurrentDelay(0) - to) / std::fabs(to - from); };
        // With five time constants in mTime, a quarter of it leaves exp(-1.25) = 0.29 of the way,
        // so a delay that jumps or hurries fails here.
        rig.Render(echo, {}, Samples(c.mTime * 0.25));
        EXPECT_GT(remaining(), 0.2f) << c.mFrom;
        // This completes mTime, where exp(-5) = 0.0067 should remain. The limits on both sides of
        // it catch a glide that is too slow as well as one that is too fast.
        rig.Render(echo, {}, Samples(c.mTime * 0.75));
        EXPECT_LT(remaining(), 0.01f) << c.mFrom;
        EXPECT_GT(remaining(), 0.003f) << c.mFrom;
        rig.Render(echo, {}, Samples(c.mTime * 2.5));
        // An exponential approach alone only creeps closer, so exact equality asks for the glide
        // to end on the target value.
        EXPECT_EQ(echo.GetCurrentDelay(0), to) << c.mFrom;
    }
}

// Delay modulation of the playback head in samples, measured from the phase of a 1 kHz tone: one value
// per 10 ms (ten periods), unwrapped.
std::vector<double> HeadDeviation(const std::vector<float>& y, size_t from, size_t to)
{
    // The range must hold at least one whole window, since the mean further down divides by the
    // number of readings. Whole periods per window also cancel the double-frequency part of the
    // correlation.
    const size_t window = 441;
    const double w = 2.0 * std::numbers::pi * 1000.0 / kRate;
    std::vector<double> deviation;
    double previous = 0.0;
    double unwrap = 0.0;
    for (size_t start = from; start + window <= to; start += window)
    {
        std::complex<double> sum = 0.0;
        // The reference tone runs on the absolute sample index, so a constant delay gives the same
        // phase in every window and only movement of the head shows up.
        for (size_t i = start; i < start + window; ++i)
            sum += static_cast<double>(y[i]) * std::polar(1.0, -w * static_cast<double>(i));
        double phase = std::arg(sum);
        if (!deviation.empty())
        {
            // std::arg jumps by a full turn at pi. Adding or taking away turns keeps neighbouring
            // readings within half a turn, which is right as long as the delay moves by less than
            // half a period, about 22 samples, per window.
            while (phase + unwrap - previous > std::numbers::pi)
                unwrap -= 2.0 * std::numbers::pi;
            while (phase + unwrap - previous < -std::numbers::pi)
                unwrap += 2.0 * std::numbers::pi;
        }
        previous = phase + unwrap;
        // A delay of d samples lowers the phase by w x d, hence the minus sign; one radian is
        // about 7 samples at 44.1 kHz.
        deviation.push_back(-previous / w);
    }
    // The phase shows the delay only up to whole periods, so the average carries no meaning and is
    // removed, leaving the variation around it.
    double mean = 0.0;
    for (double d : deviation)
        mean += d;
    mean /= static_cast<double>(deviation.size());
    for (double& d : deviation)
        d -= mean;
    return deviation;
}

// The flutter a head at this delay should show: depth x the RMS of the flutter harmonics, each with the
// 0.9 echo of the modulation ring one head distance later, in samples at 44.1 kHz (wow neglected).
double ExpectedFlutterRms(double ms)
{
    // Depth grows with the echo time in four straight pieces: 150 ms gives 0.0852, 300 ms gives
    // 0.166 and 500 ms gives 0.21.
    const double depth = ms <= 134.0   ? 0.000616 * ms - 0.02096
                         : ms <= 174.0 ? 0.001464 * ms - 0.1344
                         : ms <= 200.0 ? 0.00092 * ms - 0.04064
                                       : 0.00022 * ms + 0.1;
    // The flutter slows down as the tape gets longer: 2.26 Hz at 150 ms, 0.71 Hz at 300 ms and
    // 0.51 Hz at 500 ms.
    const double base = ms > 174.0 ? 1.0108747 - 0.001010775 * ms : 11.22 - 0.05973 * ms;
    const double rate = kRate;
    const double delay = ms * rate / 1000.0;
    const double tc = std::clamp(delay, 0.06 * rate, 0.162 * rate) / rate;
    // The ring distance is the delay less the smear, in whole samples. For 300 ms the time is
    // capped at 0.162 s, so it is 13230 - 652.3, cut to 12577 samples or 0.285 s.
    const double ringSeconds = std::floor(delay - 0.0913043 * rate * tc) / rate;
    double power = 0.0;
    for (int n = 1; n <= 11; ++n)
    {
        // The fundamental dominates with 50; the second harmonic is already down to about 1.4.
        const double amplitude = n == 1 ? 50.0 : std::pow(10.0, (19.0 - 53.0 * std::log10(n)) / 20.0);
        // The delayed copy adds or cancels by its phase, so this factor lies between 0.1 and 1.9
        // and can change the result strongly from one echo time to another.
        const double ring = std::abs(1.0 + 0.9 * std::polar(1.0, -2.0 * std::numbers::pi * n * base * ringSeconds));
        // The harmonics differ in frequency, so their mean squares, half the squared amplitude
        // each, simply add up.
        power += amplitude * amplitude * ring * ring / 2.0;
    }
    // The last factor turns a distance in samples at 48 kHz into samples at the test rate, 0.919
    // times as many at 44.1 kHz.
    return depth * std::sqrt(power) * rate / 48000.0;
}

TEST(TapeEcho, WowAndFlutterDepthFollowTheTapeSpeed)
{
    ScopedFlushToZero ftz;
    struct Case
    {
        float mMs;
        double mTolerance;
    };
    for (const Case c : {Case {150.0f, 0.25}, Case {300.0f, 0.15}, Case {500.0f, 0.2}})
    {
        SpaceEchoLite echo("TapeEcho", 2024u);
        EchoOnly(echo, c.mMs);
        echo.Init(kRate, kBlock);
        Rig rig(kEchoInputs, 2);
        // The slowest flutter tested, about 0.51 Hz at 500 ms, needs some two seconds per cycle,
        // so 6.5 s covers nearly three cycles after the skipped start.
        const size_t length = Samples(6.5);
        const auto out = rig.Render(echo, Sine(length, 1000.0, 0.3), length);
        // Measuring starts 0.1 s after the first echo is due, because the silence before it has no
        // usable phase.
        const std::vector<double> deviation = HeadDeviation(out[0], Samples(c.mMs / 1000.0 + 0.1), length);
        double sum = 0.0;
        for (double d : deviation)
            sum += d * d;
        const double measured = std::sqrt(sum / static_cast<double>(deviation.size()));
        const double expected = ExpectedFlutterRms(c.mMs);
        EXPECT_NEAR(measured / expected, 1.0, c.mTolerance) << c.mMs << " ms: " << measured << " vs " << expected;
    }
    // The printed base frequency: tenths of a hertz for long tapes, a few hertz for short ones.
    EXPECT_NEAR(SpaceEchoLite::FlutterBase(100.0f), 5.247f, 1e-3f);
    EXPECT_NEAR(SpaceEchoLite::FlutterBase(500.0f), 0.50549f, 1e-4f);
    // The straight line would give 0.0001 Hz here, so this value shows the lower limit of 0.001
    // Hz.
    EXPECT_FLOAT_EQ(SpaceEchoLite::FlutterBase(1000.0f), 0.001f);
}

TEST(TapeEcho, PlaybackSaturatesAsPrinted)
{
    // h = 1.08 x head; h (h^2 + 27) / (9 h^2 + 27), reaching 1 at h = 3.
    EXPECT_NEAR(SpaceEchoLite::Saturate(0.01f), 0.0108f, 1e-6f);
    // The drive makes h = 0.54 and h^2 = 0.2916, which gives about 0.4975: close to linear at this
    // level.
    EXPECT_NEAR(SpaceEchoLite::Saturate(0.5f), 0.54f * (0.2916f + 27.0f) / (9.0f * 0.2916f + 27.0f), 1e-6f);
    EXPECT_EQ(SpaceEchoLite::Saturate(3.0f / 1.08f), 1.0f);
    // Past h = 3 the fraction would rise again, roughly as h / 9, and the square of 1e30 does not
    // fit a float. The limit therefore has to act before the formula is evaluated.
    EXPECT_EQ(SpaceEchoLite::Saturate(1e30f), 1.0f);
    EXPECT_EQ(SpaceEchoLite::Saturate(-1e30f), -1.0f);
    EXPECT_EQ(SpaceEchoLite::Saturate(-0.5f), -SpaceEchoLite::Saturate(0.5f));

    // Through the effect: a thousand times the input gives far less than a thousand times the echo.
    ScopedFlushToZero ftz;
    double peaks[2] = {};
    const float amplitudes[2] = {0.01f, 10.0f};
    for (int k = 0; k < 2; ++k)
    {
        SpaceEchoLite echo("TapeEcho", 5u);
        EchoOnly(echo, 100.0f);
        echo.Init(kRate, kBlock);
        Rig rig(kEchoInputs, 2);
        const auto out = rig.Render(echo, Sine(Samples(0.2), 500.0, amplitudes[k]), Samples(0.3));
        // The 0.2 s tone echoes from 0.1 to 0.3 s; the window lies inside that span and leaves out
        // the start and the end of the echo.
        peaks[k] = PeakOf(out[0], Samples(0.15), Samples(0.28));
    }
    // The quiet echo must be present, or the ratio after it would say nothing about saturation.
    EXPECT_GT(peaks[0], 0.001);
    EXPECT_LT(peaks[1] / peaks[0], 300.0);
}

TEST(TapeEcho, DryWetMixesAtUnityInTheMiddle)
{
    ScopedFlushToZero ftz;
    const std::vector<float> input = Noise(Samples(0.3), 0.3f);
    std::vector<std::vector<float>> renders[3];
    const float settings[3] = {0.0f, 0.5f, 1.0f};
    for (int k = 0; k < 3; ++k)
    {
        // One seed for the three settings gives the same tape wobble in each, so the renders can
        // be subtracted sample by sample.
        SpaceEchoLite echo("TapeEcho", 8u);
        EchoOnly(echo, 50.0f);
        echo.SetParameterPlain(SpaceEchoLite::kIntensity, 0.8f);
        echo.SetParameterPlain(SpaceEchoLite::kDryWet, settings[k]);
        echo.Init(kRate, kBlock);
        Rig rig(kEchoInputs, 2);
        renders[k] = rig.Render(echo, input, input.size());
    }
    for (size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_EQ(renders[0][0][i], input[i]) << i;                             // dry alone, exactly
        ASSERT_NEAR(renders[1][0][i] - renders[2][0][i], input[i], 1e-6f) << i; // dry + wet, both at 1
    }
    EXPECT_GT(testkit::Rms(renders[2][0]), 1e-3);
}

TEST(TapeEcho, MissingRightInputIsTheLeftAndPingPongWidthZeroIsMono)
{
    ScopedFlushToZero ftz;
    {
        SpaceEchoLite echo("TapeEcho", 9u);
        EchoOnly(echo, 80.0f);
        echo.SetParameterPlain(SpaceEchoLite::kIntensity, 0.6f);
        echo.Init(kRate, kBlock);
        Rig rig(kEchoInputs, 2);
        rig.DisconnectInput(1);
        const auto out = rig.Render(echo, Noise(Samples(0.2)), {}, Samples(0.5));
        EXPECT_GT(testkit::Rms(out[1]), 1e-3);
        EXPECT_EQ(out[0], out[1]);
    }
    {
        SpaceEchoLite echo("TapeEcho", 9u);
        EchoOnly(echo, 80.0f);
        echo.SetParameterPlain(SpaceEchoLite::kDelayType, 1.0f);
        echo.SetParameterPlain(SpaceEchoLite::kStereoWidth, 1.0f); // no effect in ping-pong
        echo.SetParameterPlain(SpaceEchoLite::kIntensity, 0.6f);
        echo.Init(kRate, kBlock);
        Rig rig(kEchoInputs, 2);
        // The inputs are two different noises, so equal outputs show that ping-pong joins them and
        // not that they were equal to begin with.
        const auto out = rig.Render(echo, Noise(Samples(0.2), 0.5f, 1u), Noise(Samples(0.2), 0.5f, 2u), Samples(0.5));
        EXPECT_GT(testkit::Rms(out[0]), 1e-3);
        EXPECT_EQ(out[0], out[1]);
        EXPECT_EQ(echo.GetCurrentDelay(0), echo.GetCurrentDelay(1));
    }
}

// Outside ping-pong each channel's echo hears only its own input, also while the width sets the two
// tape speeds apart: the left output does not change with the right input, nor the right with the left.
TEST(TapeEcho, EachChannelEchoesOnlyItsOwnInput)
{
    ScopedFlushToZero ftz;
    auto render = [](const std::vector<float>& left, const std::vector<float>& right) {
        // The fixed seed makes runs repeatable down to the last bit, as the exact comparisons
        // below need. The high intensity adds many repeats, through which a leak between the
        // channels would keep showing.
        SpaceEchoLite echo("TapeEcho", 12u);
        EchoOnly(echo, 90.0f);
        echo.SetParameterPlain(SpaceEchoLite::kIntensity, 0.9f);
        echo.SetParameterPlain(SpaceEchoLite::kStereoWidth, 1.0f);
        echo.Init(kRate, kBlock);
        Rig rig(kEchoInputs, 2);
        return rig.Render(echo, left, right, Samples(0.6));
    };
    const auto a = Noise(Samples(0.2), 0.5f, 1u);
    const auto b = Burst(Samples(0.05), 700.0, 0.9);
    const auto c = Noise(Samples(0.2), 0.3f, 3u);
    const auto ab = render(a, b);
    const auto ac = render(a, c);
    const auto cb = render(c, b);
    ASSERT_GT(testkit::Rms(ab[0]), 1e-3);
    ASSERT_GT(testkit::Rms(ab[1]), 1e-3);
    EXPECT_EQ(ab[0], ac[0]);
    EXPECT_EQ(ab[1], cb[1]);
}

// Fast arithmetic adds each filter section's input term last: through a feedback of repeats the echo stays
// within -70 dB of its peak from the reference order (-80 dB in this render), in both modes.
TEST(TapeEcho, FastSectionsFollowTheReferenceOrder)
{
    ScopedFlushToZero ftz;
    for (const float type : {0.0f, 1.0f})
    {
        SCOPED_TRACE(type);
        auto render = [type](bool fast) {
            SpaceEchoLite echo("TapeEcho", 21u);
            EchoOnly(echo, 120.0f);
            echo.SetParameterPlain(SpaceEchoLite::kIntensity, 0.8f);
            echo.SetParameterPlain(SpaceEchoLite::kDelayType, type);
            echo.Init(kRate, kBlock);
            Rig rig(kEchoInputs, 2);
            // The switch lies outside the echo object, so it is set just before the render and put
            // back to true right after it. Otherwise the reference order would stay on for the
            // tests that follow.
            dsp::cpu::AllowFastArithmetic(fast);
            auto out = rig.Render(echo, Noise(Samples(0.3), 0.6f, 5u), Burst(Samples(0.1), 300.0, 0.9), Samples(2.0));
            dsp::cpu::AllowFastArithmetic(true);
            return out;
        };
        const auto fast = render(true);
        const auto reference = render(false);
        for (size_t c = 0; c < 2; ++c)
        {
            double peak = 0.0;
            double worst = 0.0;
            for (size_t i = 0; i < reference[c].size(); ++i)
            {
                peak = std::max(peak, std::fabs(static_cast<double>(reference[c][i])));
                worst = std::max(worst, std::fabs(static_cast<double>(fast[c][i]) - reference[c][i]));
            }
            ASSERT_GT(peak, 0.05);
            // Identical renders would mean that the switch changed nothing and the next limit had
            // tested nothing.
            EXPECT_GT(worst, 0.0) << "the fast sections were not used";
            EXPECT_LT(worst, 3e-4 * peak) << worst << " of " << peak;
        }
    }
}

TEST(TapeEcho, PingPongSendsTheLeftPlaybackToTheRightTape)
{
    ScopedFlushToZero ftz;
    SpaceEchoLite echo("TapeEcho", 10u);
    EchoOnly(echo, 200.0f);
    echo.SetParameterPlain(SpaceEchoLite::kDelayType, 1.0f);
    echo.SetParameterPlain(SpaceEchoLite::kStereoWidthPP, 1.0f);
    echo.Init(kRate, kBlock);
    Rig rig(kEchoInputs, 2);
    const size_t d = Samples(0.2);
    const size_t burst = Samples(0.05);
    const auto out = rig.Render(echo, Burst(burst, 1000.0), {}, 3 * d + burst);
    // The intensity is 0, so no repeats are involved: the first pass plays on the left at d, and
    // the right tape, having recorded that playback, plays it at 2 d.
    EXPECT_GT(RmsOf(out[0], d, d + burst), 0.02);
    EXPECT_LT(RmsOf(out[1], d, d + burst), 1e-3 * RmsOf(out[0], d, d + burst) + 1e-6);
    EXPECT_GT(RmsOf(out[1], 2 * d, 2 * d + burst), 0.01);
    // The left is measured from 10 ms into the window, and there it must stay 60 dB below the echo
    // on the right.
    EXPECT_LT(RmsOf(out[0], 2 * d + Samples(0.01), 2 * d + burst), 1e-3 * RmsOf(out[1], 2 * d, 2 * d + burst));
}

TEST(TapeEcho, PeakMeterFollowsTheRecordLevel)
{
    ScopedFlushToZero ftz;
    SpaceEchoLite echo("TapeEcho", 11u);
    EchoOnly(echo, 100.0f);
    echo.Init(kRate, kBlock);
    Rig rig(kEchoInputs, 2);
    rig.Render(echo, Sine(Samples(0.3), 300.0, 0.2), Samples(0.3));
    EXPECT_EQ(echo.GetParameter(SpaceEchoLite::kPeakMeter), 0.0f);
    // The same echo keeps running through the three renders, so the indicator has to switch on at
    // the louder tone and go out again during three seconds of silence.
    rig.Render(echo, Sine(Samples(0.3), 300.0, 1.5), Samples(0.3));
    EXPECT_EQ(echo.GetParameter(SpaceEchoLite::kPeakMeter), 1.0f);
    rig.Render(echo, {}, Samples(3.0));
    EXPECT_EQ(echo.GetParameter(SpaceEchoLite::kPeakMeter), 0.0f);
}

TEST(TapeEcho, AbsentBuffersAreNeverTouched)
{
    ScopedFlushToZero ftz;
    SpaceEchoLite echo("TapeEcho", 12u);
    EchoOnly(echo, 30.0f);
    echo.Init(kRate, kBlock);
    // No input buffers at all and a single output, fewer than the effect can use; the output must
    // be silent.
    Rig bare(0, 1);
    const auto out = bare.Render(echo, {}, {}, Samples(0.1));
    EXPECT_EQ(testkit::Peak(out[0]), 0.0);

    // The same echo goes on with only a left input and a left output, and still has to produce a
    // finite, audible echo after 30 ms.
    Rig leftOnly(1, 2);
    leftOnly.DisconnectOutput(1);
    const auto one = leftOnly.Render(echo, Noise(Samples(0.1)), {}, Samples(0.2));
    EXPECT_TRUE(testkit::AllFinite(one[0]));
    EXPECT_GT(testkit::Rms(one[0]), 1e-3);
}
} // namespace
