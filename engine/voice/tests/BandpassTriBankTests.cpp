/*
 * Feeds sines and silence through the three-band analyser and checks its level readings in dB,
 * which are read back as parameters after whole blocks have run. A fixture owns the analyser and
 * its block rig, and its sample counter carries on from one run to the next, so a test can play a
 * tone, then silence, and read the followers in between. Left and right readings sit in runs of
 * three consecutive indices, so a band is addressed as the first index plus 0 to 2.
 */
#include "engine/voice/BandpassTriBank.h"

#include "testkit/ModuleBlockRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using dsp::BandpassTriBank;
using testkit::BlockRig;

constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 44;

struct AnalyserFixture
{
    explicit AnalyserFixture(uint32_t inputs = 1) : rig(inputs, 0, kBlock) { analyser.Init(kRate, kBlock); }

    // Runs seconds of a sine per input (amplitude 0 for silence).
    void Run(double seconds, double leftHz, float leftAmplitude, double rightHz = 0.0, float rightAmplitude = 0.0f)
    {
        // Truncates to whole blocks: 0.01 s is 441 samples, which gives 10 blocks of 44, or 440
        // samples.
        const int blocks = static_cast<int>(seconds * kRate / kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                const double t = static_cast<double>(n++) / kRate;
                rig.In(0)[i] = leftAmplitude * static_cast<float>(std::sin(2.0 * M_PI * leftHz * t));
                // With a single input the right-hand tone is ignored, as the rig has no second
                // buffer to fill.
                if (rig.context.mInputCount > 1)
                    rig.In(1)[i] = rightAmplitude * static_cast<float>(std::sin(2.0 * M_PI * rightHz * t));
            }
            rig.Run(analyser);
        }
    }

    float Reading(uint32_t index) { return analyser.GetParameterPlain(index); }
    // Index of the loudest left band, 0..2.
    uint32_t LoudestLeftBand()
    {
        // Starts below the -60 dB floor so that band 0 is taken first; the strict comparison then
        // keeps the lowest band on a tie.
        float best = -1000.0f;
        uint32_t band = 0;
        for (uint32_t k = 0; k < 3; ++k)
            if (Reading(BandpassTriBank::kEnvFolOutL1 + k) > best)
            {
                best = Reading(BandpassTriBank::kEnvFolOutL1 + k);
                band = k;
            }
        return band;
    }

    BandpassTriBank analyser;
    BlockRig rig;
    // Samples played so far. It is not restarted by Run, so a tone continued in a second call has
    // no phase jump that would splash into the other bands.
    long n = 0;
};
} // namespace

TEST(BandpassTriBank, EachBandAnswersItsOwnFrequency)
{
    struct Case
    {
        double hz;
        uint32_t band;
    };
    for (const Case c : {Case {100.0, 0}, Case {1000.0, 1}, Case {5000.0, 2}})
    {
        AnalyserFixture f;
        f.Run(0.5, c.hz, 0.05f);
        EXPECT_EQ(f.LoudestLeftBand(), c.band) << c.hz;
        const float own = f.Reading(BandpassTriBank::kEnvFolOutL1 + c.band);
        // Staying strictly inside both clamp limits shows that the 6 dB margin below is measured
        // from a real level, not from a limit.
        EXPECT_GT(own, -60.0f) << c.hz;
        EXPECT_LT(own, -9.0f) << c.hz;
        for (uint32_t k = 0; k < 3; ++k)
        {
            if (k != c.band)
            {
                EXPECT_LT(f.Reading(BandpassTriBank::kEnvFolOutL1 + k), own - 6.0f) << c.hz << " band " << k;
            }
        }
    }
}

TEST(BandpassTriBank, ReadingsAreClampedBetweenMinusSixtyAndMinusNine)
{
    AnalyserFixture silent;
    silent.Run(0.1, 1000.0, 0.0f);
    // Runs to the end of the parameter list, so the right readings are covered too, although this
    // fixture has one input.
    for (uint32_t k = BandpassTriBank::kEnvFolOutL1; k < BandpassTriBank::kParameterCount; ++k)
        EXPECT_EQ(silent.Reading(k), -60.0f);

    AnalyserFixture loud;
    loud.Run(0.3, 1000.0, 1.0f); // band gain 3: the envelope is far above 0.355
    EXPECT_EQ(loud.Reading(BandpassTriBank::kEnvFolOutL1 + 1), -9.0f);
    EXPECT_EQ(BandpassTriBank::ReadingDb(0.0f), -60.0f);
    EXPECT_EQ(BandpassTriBank::ReadingDb(-1.0f), -60.0f);
    // Ordered comparisons with NaN are false, so the clamp has to send it to the floor explicitly
    // or by the way its test is written.
    EXPECT_EQ(BandpassTriBank::ReadingDb(NAN), -60.0f);
    EXPECT_NEAR(BandpassTriBank::ReadingDb(0.1f), -20.0f, 1e-4f);
}

TEST(BandpassTriBank, RightReadingsRepeatTheLeftWithOneInput)
{
    AnalyserFixture mono(1);
    mono.Run(0.3, 1000.0, 0.02f);
    for (uint32_t k = 0; k < 3; ++k)
        EXPECT_EQ(mono.Reading(BandpassTriBank::kEnvFolOutR1 + k), mono.Reading(BandpassTriBank::kEnvFolOutL1 + k));

    AnalyserFixture stereo(2);
    // Different tones per side, 1 kHz left and 100 Hz right, make swapped or shared channels fail
    // one of the two comparisons.
    stereo.Run(0.3, 1000.0, 0.02f, 100.0, 0.02f);
    EXPECT_GT(stereo.Reading(BandpassTriBank::kEnvFolOutL1 + 1), stereo.Reading(BandpassTriBank::kEnvFolOutR1 + 1));
    EXPECT_GT(stereo.Reading(BandpassTriBank::kEnvFolOutR1 + 0), stereo.Reading(BandpassTriBank::kEnvFolOutL1 + 0));
}

TEST(BandpassTriBank, AttackAndReleaseSetTheFollowerSpeed)
{
    // Returns the dB still missing after 20 ms of tone, the level about 0.5 s later, and the dB
    // lost after 0.1 s of silence. With the 1 s attack, the middle value is simply the level
    // reached by then.
    const auto riseAndFall = [](float attackNorm, float releaseNorm) {
        AnalyserFixture f;
        f.analyser.SetParameter(BandpassTriBank::kAttack, attackNorm);
        f.analyser.SetParameter(BandpassTriBank::kRelease, releaseNorm);
        f.Run(0.02, 1000.0, 0.02f);
        const float rise = f.Reading(BandpassTriBank::kEnvFolOutL1 + 1);
        f.Run(0.5, 1000.0, 0.02f);
        const float settled = f.Reading(BandpassTriBank::kEnvFolOutL1 + 1);
        f.Run(0.1, 1000.0, 0.0f);
        const float fall = f.Reading(BandpassTriBank::kEnvFolOutL1 + 1);
        return std::array<float, 3> {settled - rise, settled, settled - fall};
    };
    const auto fast = riseAndFall(0.0f, 0.0f); // 5 ms, 20 ms
    const auto slow = riseAndFall(1.0f, 1.0f); // 1 s, 1 s
    EXPECT_LT(fast[0], slow[0]);
    EXPECT_GT(fast[2], slow[2]);
    // Leaves more than 20 dB above the floor, so the fast fall has room to show before the clamp
    // cuts it off.
    EXPECT_GT(fast[1], -40.0f);
}

TEST(BandpassTriBank, ResetClearsTheEnvelopes)
{
    AnalyserFixture f;
    f.Run(0.2, 100.0, 0.05f);
    EXPECT_GT(f.analyser.GetEnvelope(0, 0), 0.0f);
    f.analyser.Reset(false);
    EXPECT_EQ(f.analyser.GetEnvelope(0, 0), 0.0f);
    // Silence after the reset must not lift the reading, which it could if the band filters were
    // still ringing from the tone.
    f.Run(0.01, 100.0, 0.0f);
    EXPECT_EQ(f.Reading(BandpassTriBank::kEnvFolOutL1), -60.0f);
}
