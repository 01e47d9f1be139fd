// The pitch-shift delay and the octaver delay built on two of them: shifted frequencies, the octave
// loop, delay times, the mono mode and the random grain offsets.

#include "engine/fx/OctaverDelay.h"
#include "engine/fx/PitchShiftDelay.h"
#include "engine/fx/tests/DelayReverbTestRig.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace
{
using namespace dlyrig;
using dsp::OctaverDelay;
using dsp::PitchShiftDelay;

// Input count for the rigs that drive an octaver. The last test builds a rig with 0 inputs
// instead, to run an octaver with nothing connected.
constexpr uint32_t kOctaverInputs = 11;

// Wet only, no detune, no channel offset, open filters, fixed seeds.
void Plain(OctaverDelay& octaver, float delayMs, float pitch)
{
    // Every caller runs this before Init, so the settings are in place when the delay is prepared.
    octaver.SetParameterPlain(OctaverDelay::kDryWet, 1.0f);
    octaver.SetParameterPlain(OctaverDelay::kDelayTimeMs, delayMs);
    octaver.SetParameterPlain(OctaverDelay::kPitchShift, pitch);
    octaver.SetParameterPlain(OctaverDelay::kDetune, 0.0f);
    octaver.SetParameterPlain(OctaverDelay::kDelayOffset, 0.0f);
    octaver.SetParameterPlain(OctaverDelay::kLPFreq, 20000.0f);
    octaver.SetParameterPlain(OctaverDelay::kHPFreq, 20.0f);
    // Two octavers set up here draw the same random numbers, which lets the tests below compare
    // their outputs bit for bit. Each inner delay has its own seed.
    octaver.First().SetRandomSeed(11u);
    octaver.Second().SetRandomSeed(12u);
}

// Pitch of a shifted tone: the power centroid of the spectrum within 10 % of the expected frequency.
// A granular shifter turns a steady sine into a comb of lines twice the grain rate apart around the
// shifted frequency; their centroid sits on it while the strongest line may be a few hertz away.
double FrequencyOf(const std::vector<float>& x, size_t from, size_t to, double expected)
{
    // The callers choose a range that starts after the echo's onset, so the spectrum holds the
    // steady tone and not its attack.
    const std::vector<float> part = Slice(x, from, to);
    // For 440 Hz the search band is 396 to 484 Hz. A result is therefore always near the expected
    // value, and the tight tolerance at the call is what proves the pitch.
    return testkit::SpectralCentroid(part.data(), part.size(), kRate, expected * 0.9, expected * 1.1);
}

TEST(OctaverDelay, PitchShiftMovesASineAsSet)
{
    ScopedFlushToZero ftz;
    struct Case
    {
        float mSemitones;
        double mExpected;
    };
    // A shift of s semitones multiplies the frequency by 2^(s/12): 7 semitones turn 440 Hz into
    // about 659.3 Hz. The zero case shows that the tone stays put when no shift is set.
    for (const Case c : {Case {12.0f, 880.0}, Case {-12.0f, 220.0}, Case {7.0f, 440.0 * std::pow(2.0, 7.0 / 12.0)},
                         Case {0.0f, 440.0}})
    {
        OctaverDelay octaver;
        Plain(octaver, 50.0f, c.mSemitones);
        octaver.Init(kRate, kBlock);
        Rig rig(kOctaverInputs, 2);
        const auto out = rig.Render(octaver, Sine(Samples(3.0), 440.0), Samples(3.0));
        for (int channel = 0; channel < 2; ++channel)
        {
            // The first second is left out, well past the 50 ms delay. The tolerance of 0.75 % is
            // 6.6 Hz at 880 Hz, or about 0.13 semitone.
            const double f = FrequencyOf(out[channel], Samples(1.0), Samples(3.0), c.mExpected);
            EXPECT_NEAR(f, c.mExpected, c.mExpected * 0.0075) << c.mSemitones << " channel " << channel;
        }
    }
}

TEST(OctaverDelay, DetuneSpreadsTheChannelsApart)
{
    ScopedFlushToZero ftz;
    OctaverDelay octaver;
    Plain(octaver, 50.0f, 12.0f);
    octaver.SetParameterPlain(OctaverDelay::kDetune, 100.0f); // voices at 12 -/+ 0.5 semitones
    octaver.Init(kRate, kBlock);
    Rig rig(kOctaverInputs, 2);
    const auto out = rig.Render(octaver, Sine(Samples(3.0), 440.0), Samples(3.0));
    const double left = 440.0 * std::pow(2.0, 11.5 / 12.0);
    const double right = 440.0 * std::pow(2.0, 12.5 / 12.0);
    // The targets are about 855 Hz on the left and 906 Hz on the right. Their search bands
    // overlap, but the tolerance of under 7 Hz is far smaller than the 51 Hz gap, so swapped or
    // undetuned channels fail.
    EXPECT_NEAR(FrequencyOf(out[0], Samples(1.0), Samples(3.0), left), left, left * 0.0075);
    EXPECT_NEAR(FrequencyOf(out[1], Samples(1.0), Samples(3.0), right), right, right * 0.0075);
}

TEST(OctaverDelay, WithoutShiftTheOutputIsAPlainDelayedCopy)
{
    ScopedFlushToZero ftz;
    OctaverDelay octaver;
    Plain(octaver, 50.0f, 0.0f);
    octaver.Init(kRate, kBlock);
    Rig rig(kOctaverInputs, 2);
    const auto out = rig.Render(octaver, Impulse(), Samples(0.1));
    // The fixed head: the delay, less half a grain in the main line, plus half a grain and a sample.
    EXPECT_EQ(octaver.First().GetCrossfade(), 1.0f);
    // 50 ms at 44.1 kHz is 2205 samples; the upper limit leaves room for the few extra samples of
    // the fixed head.
    const size_t peak = PeakIndex(out[0], 0, out[0].size());
    EXPECT_GE(peak, 2205u);
    EXPECT_LE(peak, 2208u);
    EXPECT_GT(PeakOf(out[0], 0, out[0].size()), 0.3);
    // Dry signal leaking through would appear at the very start, where the impulse enters, and
    // would break this limit.
    EXPECT_LT(PeakOf(out[0], 0, 2200), 1e-6);
}

TEST(OctaverDelay, SynchronisedTimesFollowTheTempoUpToTheLongestDelay)
{
    ScopedFlushToZero ftz;
    struct Case
    {
        float mIndex;
        float mRateType;
        size_t mExpected;
    };
    // A quarter note at 120 BPM is 0.5 s; dotted eight whole notes (6 s) stop at 4.02 s.
    for (const Case c : {Case {3.0f, 0.0f, 22050u}, Case {8.0f, 2.0f, static_cast<size_t>(4.02f * kRate)}})
    {
        // The free-running time of 100 ms would put the echo near sample 4410, far from both
        // expected positions, so an ignored sync switch cannot pass.
        OctaverDelay octaver;
        Plain(octaver, 100.0f, 0.0f);
        octaver.SetParameter(OctaverDelay::kMidiSync, 1.0f);
        octaver.SetParameterPlain(OctaverDelay::kRateSyncedType, c.mRateType);
        octaver.SetParameterPlain(OctaverDelay::kDelayTimeSynced, c.mIndex);
        octaver.Init(kRate, kBlock);
        // The longest delay is the same in both cases: 4.02 s, about 177282 samples, whatever time
        // is selected.
        EXPECT_NEAR(octaver.First().GetMaximumDelay(), 4.02f * kRate, 1.0f);
        Rig rig(kOctaverInputs, 2);
        // The length grows with the expected delay so that the echo lies inside the rendered part,
        // with 400 samples to spare.
        const auto out = rig.Render(octaver, Impulse(), c.mExpected + 400);
        const size_t peak = PeakIndex(out[0], 0, out[0].size());
        EXPECT_GE(peak, c.mExpected) << c.mIndex;
        EXPECT_LE(peak, c.mExpected + 3) << c.mIndex;
    }
}

TEST(OctaverDelay, OctaveUpModeClimbsOnTheSecondTrip)
{
    ScopedFlushToZero ftz;
    OctaverDelay octaver;
    Plain(octaver, 400.0f, 0.0f);
    octaver.SetParameterPlain(OctaverDelay::kMode, 1.0f);
    octaver.SetParameterPlain(OctaverDelay::kFeedback, 0.8f);
    octaver.Init(kRate, kBlock);
    Rig rig(kOctaverInputs, 2);
    // The burst is shorter than the 0.4 s delay, so the repeats stay apart: the first fills 0.4 to
    // 0.7 s, the second 0.8 to 1.1 s.
    const size_t burst = Samples(0.3);
    const auto out = rig.Render(octaver, Sine(burst, 440.0), Samples(1.2));
    // First repeat unshifted at 0.4 s, the octave voice after a second delay at 0.8 s.
    EXPECT_NEAR(FrequencyOf(out[0], Samples(0.45), Samples(0.65), 440.0), 440.0, 4.0);
    EXPECT_NEAR(FrequencyOf(out[0], Samples(0.9), Samples(1.1), 880.0), 880.0, 8.0);
}

TEST(OctaverDelay, OctaveModeWithoutFeedbackEqualsTheSingleMode)
{
    ScopedFlushToZero ftz;
    // Indexed by mode, then by channel.
    std::vector<std::vector<float>> results[2];
    for (int mode = 0; mode < 2; ++mode)
    {
        OctaverDelay octaver;
        Plain(octaver, 100.0f, 5.0f);
        octaver.SetParameterPlain(OctaverDelay::kMode, static_cast<float>(mode));
        octaver.Init(kRate, kBlock);
        Rig rig(kOctaverInputs, 2);
        results[mode] = rig.Render(octaver, Noise(Samples(0.2)), Samples(0.5));
    }
    // Two silent outputs would also be equal, so first make sure that there is a signal to
    // compare.
    EXPECT_GT(testkit::Rms(results[0][0]), 1e-3);
    // Exact equality holds only because both runs use the same seeds and the same noise.
    EXPECT_EQ(results[0][0], results[1][0]);
    EXPECT_EQ(results[0][1], results[1][1]);
}

TEST(OctaverDelay, FeedbackInSingleModeShiftsEveryRepeatAgain)
{
    ScopedFlushToZero ftz;
    OctaverDelay octaver;
    Plain(octaver, 300.0f, 12.0f);
    octaver.SetParameterPlain(OctaverDelay::kFeedback, 0.7f);
    octaver.Init(kRate, kBlock);
    Rig rig(kOctaverInputs, 2);
    // Each trip doubles the pitch: 220 Hz comes back at 440 Hz from 0.3 s and at 880 Hz from 0.6
    // s. The 0.2 s burst keeps the two repeats from overlapping, and each window below starts
    // after its repeat has begun.
    const auto out = rig.Render(octaver, Sine(Samples(0.2), 220.0), Samples(1.0));
    EXPECT_NEAR(FrequencyOf(out[0], Samples(0.35), Samples(0.5), 440.0), 440.0, 6.0);
    EXPECT_NEAR(FrequencyOf(out[0], Samples(0.68), Samples(0.82), 880.0), 880.0, 12.0);
}

TEST(OctaverDelay, MonoModeCarriesTheLeftEchoOnBothSidesAndDecaysToSilence)
{
    ScopedFlushToZero ftz;
    OctaverDelay octaver;
    Plain(octaver, 50.0f, 7.0f);
    octaver.Init(kRate, kBlock);
    Rig rig(kOctaverInputs, 2);
    // Left and right get noise from different seeds. With equal inputs the two echoes would match
    // even in stereo, and the comparison below would prove nothing.
    rig.Render(octaver, Noise(Samples(0.5), 0.5f, 5u), Noise(Samples(0.5), 0.5f, 6u), Samples(0.5));
    // The switch comes while both sides still hold echoes, so the next render checks the tail from
    // its first sample on.
    octaver.SetParameter(OctaverDelay::kStereo, 0.0f);
    const auto out = rig.Render(octaver, {}, Samples(1.0));
    // One channel runs; its echo is heard on both sides and dies away like the left one.
    EXPECT_EQ(out[0], out[1]);
    EXPECT_LT(PeakOf(out[1], Samples(0.8), Samples(1.0)), 1e-6);
    EXPECT_EQ(octaver.First().GetChannelCount(), 1);
}

TEST(OctaverDelay, ZeroSeedStillDrawsVaryingSprayOffsets)
{
    ScopedFlushToZero ftz;
    // The second argument is the seed. The state must not be zero afterwards, which shows that a
    // zero seed is replaced.
    PitchShiftDelay shifter("PitchShiftDelay", 0u);
    EXPECT_NE(shifter.GetRandomState(), 0u);
    shifter.SetParameterPlain(PitchShiftDelay::kPitchShift, 12.0f);
    shifter.SetParameterPlain(PitchShiftDelay::kDetune, 0.0f);
    shifter.SetParameterPlain(PitchShiftDelay::kSpray, 100.0f);
    shifter.SetParameterPlain(PitchShiftDelay::kDelayTimeMs, 20.0f);
    shifter.Init(kRate, kBlock);
    Rig rig(2, 2);
    std::set<float> offsets;
    // Offsets are read between renders of ten blocks, so the set collects values from many
    // different grains.
    for (int block = 0; block < 200; ++block)
    {
        rig.Render(shifter, Noise(kBlock), kBlock * 10);
        offsets.insert(shifter.GetHeadOffset(0, 0));
        offsets.insert(shifter.GetHeadOffset(0, 1));
    }
    // A generator stuck on one value would leave hardly any distinct offsets in the set.
    EXPECT_GT(offsets.size(), 10u);
    for (float offset : offsets)
    {
        // Spray is 100 ms, so an offset lies between 0 and 100 x 44.1 = 4410 samples.
        EXPECT_GE(offset, 0.0f);
        EXPECT_LE(offset, 100.0f * 44.1f);
    }
}

TEST(OctaverDelay, AbsentInputsAreSilence)
{
    ScopedFlushToZero ftz;
    const std::vector<float> left = Noise(Samples(0.2));
    OctaverDelay withNull;
    OctaverDelay withZeros;
    for (OctaverDelay* octaver : {&withNull, &withZeros})
    {
        Plain(*octaver, 30.0f, 7.0f);
        octaver->SetParameterPlain(OctaverDelay::kFeedback, 0.5f);
        octaver->Init(kRate, kBlock);
    }
    Rig nullRig(kOctaverInputs, 2);
    // One octaver has no right input at all, the other a connected buffer of zeros; seeds and
    // settings are equal, so the outputs must match exactly.
    nullRig.DisconnectInput(1);
    Rig zeroRig(kOctaverInputs, 2);
    const auto a = nullRig.Render(withNull, left, {}, Samples(0.5));
    const auto b = zeroRig.Render(withZeros, left, std::vector<float>(left.size(), 0.0f), Samples(0.5));
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);

    OctaverDelay bare;
    bare.Init(kRate, kBlock);
    // No inputs, a single output and parameters left at their defaults: the output must be exact
    // silence.
    Rig bareRig(0, 1);
    const auto out = bareRig.Render(bare, {}, {}, Samples(0.05));
    EXPECT_EQ(testkit::Peak(out[0]), 0.0);
}
} // namespace
