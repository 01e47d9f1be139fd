/*
 * Feeds steps, sines and constants through the envelope follower in 32-sample blocks at 48 kHz and
 * checks its timing, RMS window, gate, input selection and outputs. A small fixture joins an
 * initialised follower to a rig of three inputs and one output; tests set parameters on it, run a
 * signal and read the output, the auxiliary buffers or the follower's own state. That state
 * carries over from one run to the next, so cases that must not influence each other build a new
 * fixture, while the window and gain tests depend on the carry-over.
 */
#include "engine/fx/EnvFollower.h"

#include "engine/core/ParameterNameList.h"
#include "engine/fx/tests/FilterTestSupport.h"
#include "testkit/ResidentPages.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using dsp::EnvFollower;
using filtertest::Rig;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 32;

// Members are constructed in declaration order, so the flush-to-zero scope opens before the rig
// and the follower exist and closes after both are gone.
struct Follower
{
    Follower() : rig(3, 1, kBlock)
    {
        // The rig connects every buffer at first. Input 2 has to be taken out, or the follower
        // would see a connected modulation input; ExtremeValuesStayFinite reconnects it through
        // Modulate.
        rig.Disconnect(2);
        env.Init(kRate, kBlock);
    }
    // Peak detection with unit gains: the envelope follows |x| with the attack and release times.
    void PeakMode()
    {
        // A window of 0 ms still has a length of one sample, and the RMS of one sample is |x|. The
        // linear gain defaults to sqrt(2), so it must be set to 1 as well for the output to settle
        // at |x|.
        env.SetParameterPlain(EnvFollower::kRmsWindowDurationMs, 0.0f);
        env.SetParameterPlain(EnvFollower::kFixedLinearGain, 1.0f);
    }
    // Only input 0 is written; input 1 keeps whatever it holds. The result is padded to whole
    // blocks, so it can be longer than x.
    std::vector<float> Run(const std::vector<float>& x) { return filtertest::Render(env, rig, x)[0]; }

    filtertest::ScopedFlushDenormals ftz;
    Rig rig;
    EnvFollower env;
};

TEST(EnvFollower, ParameterTableAsBuilt)
{
    // Rows are in parameter index order, since the loop below uses one index for both the table
    // and the module.
    struct Row
    {
        int kind;
        float minimum, maximum, plain;
    } rows[] = {{1, 0.001f, 5, 0.005f}, {1, 0.001f, 5, 0.01f}, {1, 0, 100, 10},    {1, 0, 100, 1.4142135f},
                {1, -24, 24, 0},        {0, 0, 1, 0},          {1, -120, 0, -120}, {0, 0, 1, 0},
                {0, 0, 1, 0},           {0, 0, 1, 0},          {0, 0, 1, 0},       {0, 0, 1, 0}};
    // Init is deliberately not called: the defaults and the dirty flags are those of a newly
    // constructed follower.
    EnvFollower env;
    dsp::UnitModule& unit = env; // the enum named Parameter hides the accessor
    ASSERT_EQ(env.GetParameterCount(), 12u);
    EXPECT_EQ(env.GetInputCount(), 3);
    EXPECT_EQ(env.GetOutputCount(), 1);
    for (uint32_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ(unit.Parameter(i).GetName(), dsp::EnvFollowerParameterNames[i]);
        EXPECT_EQ(unit.Parameter(i).mKind, rows[i].kind) << i;
        EXPECT_EQ(unit.Parameter(i).mMin, rows[i].minimum) << i;
        EXPECT_EQ(unit.Parameter(i).mMax, rows[i].maximum) << i;
        EXPECT_EQ(env.GetParameterPlain(i), rows[i].plain) << i;
        EXPECT_TRUE(env.IsDirty(i)) << i;
    }
    dsp::BoundedStringBuffer<64> name;
    env.GetParameterName(EnvFollower::kThresholdActive, name);
    EXPECT_EQ(std::string(name.View()), "EnvFollower_ThresholdActive");
}

// A unit step reaches 1 - e^-5 of its height in the attack time, and falls to e^-5 of it in the
// release time, each to within one sample.
TEST(EnvFollower, AttackAndReleaseTimes)
{
    for (float seconds : {0.001f, 0.01f, 0.1f, 0.5f})
    {
        Follower f;
        f.PeakMode();
        f.env.SetParameterPlain(EnvFollower::kAttack, seconds);
        f.env.SetParameterPlain(EnvFollower::kRelease, seconds);
        const size_t span = static_cast<size_t>(seconds * kRate);
        // The input is 1 for one and a half attack times, then 0 for at least as long. For 1 ms,
        // span is 48, the drop falls at sample 72 and the signal has 208 samples.
        std::vector<float> x(3 * span + 2 * kBlock, 1.0f);
        std::fill(x.begin() + 3 * span / 2, x.end(), 0.0f);
        const std::vector<float> y = f.Run(x);

        const double up = 1.0 - std::exp(-5.0);
        size_t rise = 0;
        while (rise < y.size() && y[rise] < up)
            ++rise;
        // rise is a zero-based index, so rise + 1 counts the samples processed. The per-sample
        // coefficient is 1 - e^(-5 / span), which gives 1 - e^-5, about 0.9933, after span
        // samples.
        EXPECT_NEAR(static_cast<double>(rise + 1), static_cast<double>(span), 1.0) << seconds;

        const size_t drop = 3 * span / 2;
        // The fall is measured from the level actually reached, about 1 - e^-7.5 or 0.9994, rather
        // than from 1.
        const double start = y[drop - 1];
        size_t fall = drop;
        while (fall < y.size() && y[fall] > start * std::exp(-5.0))
            ++fall;
        EXPECT_NEAR(static_cast<double>(fall - drop + 1), static_cast<double>(span), 1.0) << seconds;
    }
}

TEST(EnvFollower, RmsWindowLengthAndLevel)
{
    // Lengths are in samples at 48 kHz: 10 ms gives 480, while 0.02 ms is 0.96 of a sample and 0
    // ms is none, yet both must give 1.
    struct Case
    {
        float windowMs;
        int32_t length;
    } cases[] = {{0.0f, 1}, {0.02f, 1}, {10.0f, 480}, {100.0f, 4800}};
    for (const Case& c : cases)
    {
        Follower f;
        f.env.SetParameterPlain(EnvFollower::kRmsWindowDurationMs, c.windowMs);
        f.Run(std::vector<float>(kBlock, 0.0f));
        EXPECT_EQ(f.env.GetWindowLength(), c.length) << c.windowMs;
    }
    // Default settings: a 10 ms RMS window times sqrt(2) reads a sine's amplitude.
    Follower f;
    // The long release holds the envelope between the small ripples of the RMS value. Ten sine
    // periods fit the 10 ms window, so the level is 0.5 / sqrt(2) = 0.3536, and times 1.4142 that
    // is 0.5.
    f.env.SetParameterPlain(EnvFollower::kRelease, 0.5f);
    const std::vector<float> y = f.Run(filtertest::Sine(static_cast<size_t>(kRate / 2), 1000.0, kRate, 0.5));
    EXPECT_NEAR(y.back(), 0.5f, 0.005f);
}

// The ring has room for the longest window; a shorter one walks and touches only its own positions, and the
// longest still reads a sine's level once the ring has wrapped.
TEST(EnvFollower, AWindowTouchesOnlyTheRingPositionsItWalks)
{
    Follower f;
    f.env.SetParameterPlain(EnvFollower::kRelease, 0.5f);
    const EnvFollower::DelayLineDouble& ring = f.env.GetRing();
    const size_t bytes = static_cast<size_t>(ring.mSize) * sizeof(double);
    // The ring must span at least eight 4096-byte pages, or the two-page limit below would prove
    // little.
    ASSERT_GE(bytes, 8u * 4096u);
    const std::vector<float> sine = filtertest::Sine(static_cast<size_t>(kRate), 1000.0, kRate, 0.5);
    // The short windows must come before the 100 ms one, because a touched page stays resident and
    // the longest window walks far more of the ring.
    for (const float windowMs : {1.0f, 10.0f})
    {
        f.env.SetParameterPlain(EnvFollower::kRmsWindowDurationMs, windowMs);
        const std::vector<float> y = f.Run(sine);
        EXPECT_NEAR(y.back(), 0.5f, 0.005f) << windowMs;
        // 480 doubles take 3840 bytes, less than one 4096-byte page, but they can straddle a page
        // boundary, hence two. Clearing the whole ring on a window change would break this limit.
        EXPECT_LE(testkit::ResidentPages(ring.mData, bytes), 2u) << windowMs;
    }
    f.env.SetParameterPlain(EnvFollower::kRmsWindowDurationMs, 100.0f);
    const std::vector<float> y = f.Run(sine);
    EXPECT_NEAR(y.back(), 0.5f, 0.005f);
}

TEST(EnvFollower, GateThreshold)
{
    const std::vector<float> quiet(static_cast<size_t>(kRate / 10), 1e-3f); // -60 dB
    struct Case
    {
        bool active;
        float thresholdDb;
        bool passes;
    } cases[] = {{false, -20.0f, true}, {true, -120.0f, true}, {true, -70.0f, true}, {true, -50.0f, false}};
    // Each case runs 100 ms, twenty times the default 5 ms attack, so an open gate has settled at
    // the input level. A closed gate has to give exactly 0, not just a small value.
    for (const Case& c : cases)
    {
        Follower f;
        f.PeakMode();
        f.env.SetParameter(EnvFollower::kThresholdActive, c.active ? 1.0f : 0.0f);
        f.env.SetParameterPlain(EnvFollower::kThreshold, c.thresholdDb);
        const std::vector<float> y = f.Run(quiet);
        if (c.passes)
            EXPECT_NEAR(y.back(), 1e-3f, 1e-5f) << c.thresholdDb;
        else
            EXPECT_EQ(y.back(), 0.0f) << c.thresholdDb;
    }
}

TEST(EnvFollower, SourcesAndAbsentInputs)
{
    const std::vector<float> left(kBlock * 8, 0.5f);
    // Stereo with a single input detects (|L| + |L|) / 2: the same as mono.
    Follower mono, stereo;
    stereo.env.SetParameter(EnvFollower::kStereoInput, 1.0f);
    stereo.rig.Disconnect(1);
    // Exact equality is possible because 0.5 + 0.5 and its half are exact in floating point. The
    // mono follower still has input 1 connected, which must not matter.
    EXPECT_EQ(mono.Run(left), stereo.Run(left));

    // Stereo with a silent right channel: half the level.
    Follower halved;
    halved.PeakMode();
    halved.env.SetParameterPlain(EnvFollower::kAttack, 0.001f);
    halved.env.SetParameter(EnvFollower::kStereoInput, 1.0f);
    std::vector<float> longLeft(static_cast<size_t>(kRate / 20), 0.5f);
    EXPECT_NEAR(filtertest::Render(halved.env, halved.rig, longLeft, nullptr).at(0).back(), 0.25f, 1e-4f);

    // "Source" 1 without side-chain inputs keeps the main inputs; with them it reads the side chain.
    Follower main, side, absentSide;
    for (Follower* f : {&main, &side, &absentSide})
        f->env.SetParameter(EnvFollower::kSource, 1.0f);
    filtertest::Buffer chain(kBlock);
    chain.Fill(0.25f);
    // The rig stores raw pointers, so chain must outlive the runs. Render doesn't refill it, and
    // its 0.25 therefore repeats in every block.
    side.rig.mSideChainPointers = {chain.Data()};
    // Two null entries still make a side chain with a count of 2, unlike the empty vector in main,
    // so this follower reads silence instead of falling back to the main inputs.
    absentSide.rig.mSideChainPointers = {nullptr, nullptr};
    Follower fresh;
    EXPECT_EQ(main.Run(left), fresh.Run(left));
    const std::vector<float> y = side.Run(left);
    Follower reference;
    EXPECT_EQ(y, reference.Run(std::vector<float>(left.size(), 0.25f)));
    // An absent side chain, or no input at all, is silence.
    for (float v : absentSide.Run(left))
        ASSERT_EQ(v, 0.0f);
    Follower none;
    none.rig.Disconnect(0);
    none.rig.Disconnect(1);
    for (float v : none.Run(left))
        ASSERT_EQ(v, 0.0f);
}

TEST(EnvFollower, ControlRateWritesOneValuePerBlock)
{
    Follower f;
    f.PeakMode();
    f.env.SetParameter(EnvFollower::kConfCntrlRateOutput, 1.0f);
    f.env.SetParameter(EnvFollower::kConfClipOutput, 1.0f);
    filtertest::Buffer scaled(kBlock), envelope(kBlock);
    f.env.SetParameter(EnvFollower::kEnableFeedbacks, 1.0f);
    f.rig.mAuxPointers = {scaled.Data(), envelope.Data()};
    // -9 lies outside the clipped range of 0 to 1, so a sample that still holds it can't have been
    // written by the follower.
    f.rig.mOutputs[0].Fill(-9.0f);
    f.rig.mInputs[0].Fill(4.0f);
    // The rig is run directly because Render would overwrite input 0. With the 5 ms attack, first
    // is 1 - e^(-5 / 240), about 0.0206, and the expected output about 0.0825.
    ASSERT_TRUE(f.rig.Run(f.env));
    const float first = 1.0f - std::exp(-5.0f / (0.005f * kRate));
    // The envelope after the block's first sample, clipped to [0, 1]; the rest of the block untouched.
    EXPECT_FLOAT_EQ(f.rig.mOutputs[0][0], std::min(4.0f * first, 1.0f));
    for (uint32_t i = 1; i < kBlock; ++i)
        ASSERT_EQ(f.rig.mOutputs[0][i], -9.0f);
    // The auxiliary buffers are filled for the whole block even at control rate: the first with
    // the scaled input, which isn't clipped, the second with the single envelope value repeated.
    for (uint32_t i = 0; i < kBlock; ++i)
    {
        ASSERT_EQ(scaled[i], 4.0f);
        ASSERT_EQ(envelope[i], f.rig.mOutputs[0][0]);
    }
}

TEST(EnvFollower, SilenceDecaysToExactZero)
{
    Follower f;
    std::vector<float> x(static_cast<size_t>(kRate / 2), 0.0f);
    std::fill(x.begin(), x.begin() + 4800, 0.8f);
    const std::vector<float> y = f.Run(x);
    EXPECT_GT(y[4799], 0.5f);
    EXPECT_EQ(y.back(), 0.0f);
    // Values under 1e-6 have to snap to zero, so the tail never lingers at tiny levels.
    for (size_t i = 4800; i < y.size(); ++i)
        ASSERT_TRUE(y[i] == 0.0f || y[i] >= 1e-6f) << i;
}

TEST(EnvFollower, WindowChangeRestartsTheEnvelopeAndJumpsTheGain)
{
    Follower f;
    filtertest::Buffer scaled(kBlock), envelope(kBlock);
    f.env.SetParameter(EnvFollower::kEnableFeedbacks, 1.0f);
    f.rig.mAuxPointers = {scaled.Data(), envelope.Data()};
    f.Run(std::vector<float>(kBlock * 40, 1.0f));
    EXPECT_GT(f.env.GetEnvelope(), 0.5f);

    f.env.SetParameterPlain(EnvFollower::kGain, 12.0f);
    // Changing the window together with the gain makes the new gain apply from the first sample.
    // The input is 1, so the scaled buffer shows the gain itself, about 3.98 for 12 dB.
    f.env.SetParameterPlain(EnvFollower::kRmsWindowDurationMs, 2.0f);
    f.Run(std::vector<float>(kBlock, 1.0f));
    const float gain = std::pow(10.0f, 12.0f * 0.05f);
    for (uint32_t i = 0; i < kBlock; ++i)
        ASSERT_FLOAT_EQ(scaled[i], gain) << i;
    // Restarted from 0: the first value is one attack step of the first window term.
    const float firstLevel = std::sqrt(gain * gain / 96.0f) * 1.4142135f;
    // 2 ms is 96 samples, and just one of them is filled so far: 3.98 / sqrt(96) * 1.4142 is about
    // 0.575, and one attack step of 0.0206 leaves about 0.0118.
    EXPECT_NEAR(envelope[0], firstLevel * (1.0f - std::exp(-5.0f / (0.005f * kRate))), 1e-5f);

    // A gain change on its own glides.
    f.env.SetParameterPlain(EnvFollower::kGain, 0.0f);
    f.Run(std::vector<float>(kBlock, 1.0f));
    // The target is now 1, so a first sample above 1.5 that falls within the block shows a glide
    // from 3.98 and not a jump.
    EXPECT_GT(scaled[0], 1.5f);
    EXPECT_GT(scaled[0], scaled[kBlock - 1]);
}

TEST(EnvFollower, ExtremeValuesStayFinite)
{
    for (float plain : {-1e9f, 0.0f, 1e9f, std::nanf("")})
    {
        Follower f;
        // Every parameter gets the same value, switches included, so extreme times, gains and
        // thresholds act together.
        for (uint32_t i = 0; i < EnvFollower::kParameterCount; ++i)
            f.env.SetParameterPlain(i, plain);
        f.rig.Modulate(2, 5.0f);
        filtertest::Buffer aux(kBlock);
        f.rig.mAuxPointers = {aux.Data()}; // feedbacks may be on with one aux buffer only
        std::vector<float> x = filtertest::Sine(4096, 440.0, kRate, 2.0);
        const std::vector<float> y = f.Run(x);
        ASSERT_TRUE(testkit::AllFinite(y)) << plain;
    }
    Follower f;
    // Init is never called on this follower, so running it must report failure; f only lends its
    // rig and flush-to-zero scope.
    EnvFollower uninitialised;
    EXPECT_FALSE(f.rig.Run(uninitialised));
}
} // namespace
