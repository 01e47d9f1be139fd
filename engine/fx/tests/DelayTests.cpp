// The stereo and ping-pong delay: echo times to the sample, synchronised times, feedback, mix and
// absent buffers.

#include "engine/fx/Delay.h"
#include "engine/fx/tests/DelayReverbTestRig.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace dlyrig;
using dsp::Delay;

// Rig connects only inputs 0 and 1 and leaves the other eight null until Modulate is called, so
// most tests here run with no modulation at all.
constexpr uint32_t kDelayInputs = 10;

// Echoes only, wide open filters, no feedback.
void EchoOnly(Delay& delay, float milliseconds)
{
    // Feedback is left at its default, so a test that wants repeats sets it after this call.
    delay.SetParameterPlain(Delay::kWet, 1.0f);
    delay.SetParameterPlain(Delay::kDelayTimeMs, milliseconds);
    delay.SetParameterPlain(Delay::kLPFreq, 20000.0f);
    delay.SetParameterPlain(Delay::kHPFreq, 20.0f);
}

// The input is a single 1 at sample 0, so the index of the first output above the threshold is the
// delay itself in samples. Each case uses a fresh Delay, which keeps an earlier time from gliding
// into the next one.
TEST(Delay, FreeTimesArriveToTheSample)
{
    struct Case
    {
        float mMs;
        float mRate;
    };
    for (const Case c : {Case {2.0f, 44100.0f}, Case {250.0f, 44100.0f}, Case {333.0f, 44100.0f},
                         Case {1999.0f, 44100.0f}, Case {100.0f, 48000.0f}, Case {500.0f, 96000.0f}})
    {
        Delay delay;
        EchoOnly(delay, c.mMs);
        delay.Init(c.mRate, kBlock);
        Rig rig(kDelayInputs, 2);
        // The cast drops the fraction: 333 ms at 44100 Hz is 14685.3 samples, and the echo must
        // arrive at 14685.
        const size_t expected = static_cast<size_t>(c.mMs * c.mRate / 1000.0f);
        // The extra 200 samples keep the echo inside the rendered range. If no echo came,
        // FirstAbove would return the vector's size, which is past the expected index, and the
        // comparison would fail.
        const auto out = rig.Render(delay, Impulse(), expected + 200);
        EXPECT_EQ(FirstAbove(out[0], 1e-6f), expected) << c.mMs << " ms at " << c.mRate;
        EXPECT_EQ(FirstAbove(out[1], 1e-6f), expected) << c.mMs << " ms at " << c.mRate;
    }
}

TEST(Delay, SynchronisedTimesArriveToTheSample)
{
    // The note length doubles with each index: index 0 is a 1/32 note and index 3 a quarter. Index
    // 8 at 120 BPM would last 16 s, so the expected time is the 2 s of index 5; index 6 lasts 4 s,
    // which is not below the limit.
    struct Case
    {
        float mIndex;
        float mRateType;
        float mTempo;
        double mSeconds;
    };
    const Case cases[] = {
        {3.0f, 0.0f, 120.0f, 0.5},       // a quarter note
        {3.0f, 1.0f, 120.0f, 1.0 / 3.0}, // its triplet
        {3.0f, 2.0f, 120.0f, 0.75},      // dotted
        {8.0f, 0.0f, 120.0f, 2.0},       // 16 s falls back to the longest note below 4 s
        {0.0f, 0.0f, 90.0f, 240.0 / 90.0 / 32.0},
    };
    for (const Case& c : cases)
    {
        Delay delay;
        // The free time of 100 ms matches none of the synchronised times, so an echo at sample
        // 4410 would show that the sync switch had no effect.
        EchoOnly(delay, 100.0f);
        delay.SetParameterPlain(Delay::kMidiSync, 1.0f);
        delay.SetParameterPlain(Delay::kRateSyncedType, c.mRateType);
        delay.SetParameterPlain(Delay::kDelayTimeSynced, c.mIndex);
        delay.Init(kRate, kBlock);
        EXPECT_NEAR(delay.SyncedTimeSeconds(static_cast<int>(c.mIndex), c.mTempo, static_cast<int>(c.mRateType)),
                    c.mSeconds, 1e-6);
        Rig rig(kDelayInputs, 2);
        rig.mTempo = c.mTempo;
        // The expected index comes from the module's own time, not from mSeconds. A third of a
        // second is 14700 samples, right on a whole number, where the slightest rounding
        // difference would move the truncated result by one.
        const size_t expected = static_cast<size_t>(
            delay.SyncedTimeSeconds(static_cast<int>(c.mIndex), c.mTempo, static_cast<int>(c.mRateType)) * kRate);
        const auto out = rig.Render(delay, Impulse(), expected + 200);
        EXPECT_EQ(FirstAbove(out[0], 1e-6f), expected) << c.mIndex << "/" << c.mRateType;
    }
    // A stopped tempo makes every note infinite: the shortest time is used, never a crash.
    Delay delay;
    EXPECT_FLOAT_EQ(delay.SyncedTimeSeconds(5, 0.0f, 0), 1e-4f);
}

TEST(Delay, FeedbackRepeatsFallByTheFeedbackGain)
{
    Delay delay;
    EchoOnly(delay, 100.0f);
    delay.SetParameterPlain(Delay::kFeedback, 0.5f);
    delay.Init(kRate, kBlock);
    Rig rig(kDelayInputs, 2);
    // The delay is 4410 samples and the burst 882, so successive echoes do not overlap and each
    // window holds one repeat. The 1 kHz tone lies far from both filter corners, which leaves the
    // feedback gain to decide the level.
    const size_t d = Samples(0.1);
    const auto out = rig.Render(delay, Burst(Samples(0.02), 1000.0), 6 * d);
    // Compares echoes 1 to 4 with their successors. The last window ends at 5d + 882, which is why
    // 6d samples are rendered.
    for (int echo = 1; echo < 5; ++echo)
    {
        const double a = RmsOf(out[0], echo * d, echo * d + Samples(0.02));
        const double b = RmsOf(out[0], (echo + 1) * d, (echo + 1) * d + Samples(0.02));
        EXPECT_NEAR(testkit::ToDb(b / a), testkit::ToDb(0.5), 0.2) << echo;
    }
    // Feedback 0 leaves exactly one echo.
    Delay single;
    EchoOnly(single, 100.0f);
    single.Init(kRate, kBlock);
    Rig singleRig(kDelayInputs, 2);
    const auto once = singleRig.Render(single, Burst(Samples(0.02), 1000.0), 4 * d);
    EXPECT_GT(RmsOf(once[0], d, d + Samples(0.02)), 0.1);
    EXPECT_LT(PeakOf(once[0], 2 * d, 4 * d), 1e-4);
}

TEST(Delay, PingPongAlternatesBetweenTheChannels)
{
    Delay delay;
    EchoOnly(delay, 100.0f);
    delay.SetParameterPlain(Delay::kStereoMode, 1.0f);
    delay.SetParameterPlain(Delay::kStereoWidthPP, 1.0f);
    delay.SetParameterPlain(Delay::kFeedback, 0.5f);
    delay.Init(kRate, kBlock);
    Rig rig(kDelayInputs, 2);
    // A full round trip takes two delays, left then right, so the left channel sounds again only
    // at 3d. That return is half as loud as the first echo, because the feedback of 0.5 has been
    // applied once.
    const size_t d = Samples(0.1);
    const size_t burst = Samples(0.02);
    const auto out = rig.Render(delay, Burst(burst, 1000.0), 5 * d);
    // Left at d, right at 2d, left again at 3d (after one feedback), each alone on its side.
    EXPECT_GT(RmsOf(out[0], d, d + burst), 0.05);
    EXPECT_LT(RmsOf(out[1], d, d + burst), 1e-5);
    EXPECT_GT(RmsOf(out[1], 2 * d, 2 * d + burst), 0.05);
    EXPECT_LT(RmsOf(out[0], 2 * d, 2 * d + burst), 1e-5);
    EXPECT_NEAR(RmsOf(out[0], 3 * d, 3 * d + burst) / RmsOf(out[0], d, d + burst), 0.5, 0.02);

    // Width 0: both outputs carry the mean of the two lines.
    Delay mono;
    // The ping-pong width stays at its default in this part. At time d only one line carries the
    // burst, so the mean has half its level, and the threshold below is lower than the 0.05 used
    // above.
    EchoOnly(mono, 100.0f);
    mono.SetParameterPlain(Delay::kStereoMode, 1.0f);
    mono.Init(kRate, kBlock);
    Rig monoRig(kDelayInputs, 2);
    const auto same = monoRig.Render(mono, Burst(burst, 1000.0), 3 * d);
    EXPECT_EQ(same[0], same[1]);
    EXPECT_GT(RmsOf(same[0], d, d + burst), 0.02);
}

// The width of 0.2 scales only the right time, by 1 + 0.2: the left echo stays at 4410 and the
// right one moves to 5292.
TEST(Delay, StereoWidthLengthensTheRightEcho)
{
    Delay delay;
    EchoOnly(delay, 100.0f);
    delay.SetParameterPlain(Delay::kStereoWidth, 0.2f);
    delay.Init(kRate, kBlock);
    Rig rig(kDelayInputs, 2);
    const auto out = rig.Render(delay, Impulse(), Samples(0.2));
    EXPECT_EQ(FirstAbove(out[0], 1e-6f), 4410u);
    EXPECT_EQ(FirstAbove(out[1], 1e-6f), static_cast<size_t>(1.2f * 4410.0f));
}

TEST(Delay, WetZeroPassesTheInputExactly)
{
    // EchoOnly is not used, so the wet level keeps its default. The 0.3 s of input spans six delay
    // times at a feedback of 0.9, so the lines are full of echoes while the output must still
    // equal the input exactly.
    Delay delay;
    delay.SetParameterPlain(Delay::kDelayTimeMs, 50.0f);
    delay.SetParameterPlain(Delay::kFeedback, 0.9f);
    delay.Init(kRate, kBlock);
    Rig rig(kDelayInputs, 2);
    // Different seeds give the channels different noise, so swapped or mixed channels would fail
    // the comparison.
    const std::vector<float> left = Noise(Samples(0.3), 0.5f, 3u);
    const std::vector<float> right = Noise(Samples(0.3), 0.5f, 4u);
    const auto out = rig.Render(delay, left, right, left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ(out[0][i], left[i]) << i;
        ASSERT_EQ(out[1][i], right[i]) << i;
    }
}

TEST(Delay, ShortestTimeWithNegativeFineOffsetIsClampedToTheMinimumDelay)
{
    Delay delay;
    EchoOnly(delay, 2.0f);
    delay.SetParameterPlain(Delay::kDelayFineMs, -50.0f);
    delay.Init(kRate, kBlock);
    // The lower limit is 2 ms, 88.2 samples cut to 88, and the upper one is 4 s. The requested
    // time is 2 - 50 = -48 ms, so the glide must end on the lower limit.
    EXPECT_EQ(delay.GetMinimumDelay(), 88);
    EXPECT_EQ(delay.GetMaximumDelay(), 176400);
    Rig rig(kDelayInputs, 2);
    const auto out = rig.Render(delay, Impulse(), Samples(0.5));
    // The first block jumps to the time without the offset; the offset then glides to the clamp.
    EXPECT_FLOAT_EQ(delay.GetCurrentDelay(), 88.0f);
    EXPECT_TRUE(testkit::AllFinite(out[0]));
}

TEST(Delay, TimeChangesGlideIncludingTheSwitchToSync)
{
    Delay delay;
    EchoOnly(delay, 100.0f);
    delay.Init(kRate, kBlock);
    Rig rig(kDelayInputs, 2);
    // Empty input renders silence. This first run puts the delay at 4410 samples, so the switch
    // below starts from a settled time and has to glide.
    rig.Render(delay, {}, Samples(0.1));
    EXPECT_FLOAT_EQ(delay.GetCurrentDelay(), 4410.0f);
    // Synchronised quarter note at 120 BPM: 0.5 s.
    delay.SetParameterPlain(Delay::kMidiSync, 1.0f);
    delay.SetParameterPlain(Delay::kDelayTimeSynced, 3.0f);
    rig.Render(delay, {}, Samples(0.05));
    // About 50 ms into the glide, the delay must have left 4410 but still be short of 19845, 90
    // percent of the target. A jump would land on 22050 and fail.
    const float early = delay.GetCurrentDelay();
    EXPECT_GT(early, 4410.0f);
    EXPECT_LT(early, 22050.0f * 0.9f);
    rig.Render(delay, {}, Samples(1.5));
    EXPECT_NEAR(delay.GetCurrentDelay(), 22050.0f, 0.01f);
}

TEST(Delay, VibratoInputMovesTheReadPosition)
{
    Delay delay;
    EchoOnly(delay, 100.0f);
    delay.SetParameterPlain(Delay::kVibratoMaxAmount, 15.0f);
    delay.Init(kRate, kBlock);
    Rig rig(kDelayInputs, 2);
    rig.Modulate(Delay::kInVibrato, 0.5f); // 7.5 ms later
    rig.Render(delay, {}, Samples(2.0));   // let the time settle on the new target
    const auto out = rig.Render(delay, Impulse(), Samples(0.2));
    const size_t peak = PeakIndex(out[0], 0, out[0].size());
    // Half of the 15 ms range adds 330.75 samples. The resulting position lies between two
    // samples, so the peak is compared within a tolerance and not for equality.
    EXPECT_NEAR(static_cast<double>(peak), 4410.0 + 330.75, 2.0);
}

TEST(Delay, AbsentBuffersAreSilenceAndNeverRead)
{
    // A missing right input is silence; a missing right output is simply not written.
    Delay delay;
    EchoOnly(delay, 20.0f);
    delay.SetParameterPlain(Delay::kFeedback, 0.5f);
    delay.Init(kRate, kBlock);
    Rig rig(kDelayInputs, 2);
    // Render still copies the signal into the buffer of input 1; only the pointer handed to the
    // module is null.
    rig.DisconnectInput(1);
    rig.DisconnectOutput(1);
    const auto out = rig.Render(delay, Noise(Samples(0.1)), Samples(0.3));
    EXPECT_TRUE(testkit::AllFinite(out[0]));
    EXPECT_GT(testkit::Rms(out[0]), 1e-3);
    EXPECT_TRUE(out[1].empty());

    // Without a right input the right line is never read: the right echo is silent.
    Delay mono;
    EchoOnly(mono, 20.0f);
    mono.Init(kRate, kBlock);
    Rig monoRig(kDelayInputs, 2);
    monoRig.DisconnectInput(1);
    const auto both = monoRig.Render(mono, Noise(Samples(0.1)), Samples(0.3));
    EXPECT_EQ(testkit::Peak(both[1]), 0.0);

    // Only two inputs in the context: the modulation and vibrato inputs are absent.
    Delay bare;
    EchoOnly(bare, 20.0f);
    bare.Init(kRate, kBlock);
    // The context reports an input count of 2 here, so the higher inputs do not exist, whereas the
    // larger rigs list them as null pointers.
    Rig bareRig(2, 2);
    const auto two = bareRig.Render(bare, Impulse(), Samples(0.1));
    EXPECT_EQ(FirstAbove(two[0], 1e-6f), 882u);
}
} // namespace
