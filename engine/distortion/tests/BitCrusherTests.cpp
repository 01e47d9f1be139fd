/*
 * Checks BitCrusher against reference models written out here and against bounds on its output.
 * Most tests fill a CrushSetup and let RenderCrusher build, configure and run a new module, so no
 * state passes from one render to the next. DcBlocked and Quantize16 together predict the 16-bit
 * output sample by sample. Tests that need extra parameters, accessors or prepared buffers build
 * the module and its Rig themselves.
 */
#include "engine/distortion/BitCrusher.h"
#include "engine/distortion/tests/DriveModelTestKit.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace
{
using dsp::BitCrusher;
using drivetest::Rig;

constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 64;

// The defaults describe a plain 16-bit stereo crusher with a hold of one sample, so a test sets
// only what it varies. Mode 1 holds the captured value, mode 0 ramps between captures.
struct CrushSetup
{
    float bits = 16.0f;
    int mode = 1;
    float downsample = 1.0f;
    float inGainDb = 0.0f;
    bool companding = false;
    float scale = 0.1f;
    bool stereo = true;
};

void Configure(BitCrusher& b, const CrushSetup& s)
{
    b.SetParameter(BitCrusher::kWet, 1.0f);
    b.SetParameterPlain(BitCrusher::kBitdepth, s.bits);
    b.SetParameterPlain(BitCrusher::kMode, static_cast<float>(s.mode));
    b.SetParameterPlain(BitCrusher::kDownsample, s.downsample);
    b.SetParameterPlain(BitCrusher::kInGainCompensated, s.inGainDb);
    b.SetParameter(BitCrusher::kConfScale, s.companding ? 1.0f : 0.0f);
    b.SetParameterPlain(BitCrusher::kScale, s.scale);
    b.SetParameterPlain(BitCrusher::kStereoBC, s.stereo ? 1.0f : 0.0f);
}

// The fixed default seed keeps renders repeatable. Configure runs before Init, so the module is
// prepared with its settings in place.
std::vector<float> RenderCrusher(const CrushSetup& setup, const std::vector<float>& input, uint32_t seed = 7)
{
    BitCrusher b("BitCrusher", seed);
    Configure(b, setup);
    b.Init(kRate, kBlock);
    Rig rig(10, 4, kBlock);
    return drivetest::Render(b, rig, input);
}

// The 10 Hz DC blocker of the input, as the crusher computes it.
std::vector<float> DcBlocked(const std::vector<float>& x, float gain = 1.0f)
{
    // 31.415928 is pi times the 10 Hz corner.
    const float m = kRate / (kRate + 31.415928f);
    const float k = (31.415928f - kRate) / (kRate + 31.415928f);
    std::vector<float> y(x.size());
    float s = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float in = x[i] * gain;
        y[i] = m * in + s;
        // Carries the input and output of this sample to the next, so y[i] = m * (in - previous
        // in) - k * previous y. A constant input cancels after its first sample, and the rest
        // decays by about 0.9986 per sample.
        s = -(k * y[i] + m * in);
    }
    return y;
}

float Quantize16(float v)
{
    const float t = std::exp2(-16.0f);
    // Inputs closer to zero than 2^-16 give silence instead of half a step.
    if (-t < v && v < t)
        return 0.0f;
    // Truncates to steps of 1/32768 and moves half a step away from zero. An input of 0.5 gives
    // 0.5 + 1/65536, and 1.0 would exceed full scale without the clamp.
    const float r = std::trunc(v * 32768.0f) * (2.0f / 65536.0f) + (v > 0.0f ? 1.0f : -1.0f) / 65536.0f;
    return std::clamp(r, -1.0f, 1.0f);
}

TEST(BitCrusher, SixteenBitsQuantizeTheDcBlockedInput)
{
    const std::vector<float> input = drivetest::Sine(440.0, kRate, 32 * kBlock, 0.7);
    const std::vector<float> output = RenderCrusher({}, input);
    const std::vector<float> blocked = DcBlocked(input);
    // The first sample is not captured yet (the hold counter starts at 0).
    EXPECT_EQ(output[0], 0.0f);
    // An exact comparison, so DcBlocked and Quantize16 have to round just as the crusher does;
    // reordering their float operations can break it.
    for (size_t i = 1; i < input.size(); ++i)
        ASSERT_EQ(output[i], Quantize16(blocked[i])) << i;

    // The ramp mode with a hold of one sample gives the same within rounding.
    CrushSetup ramp;
    ramp.mode = 0;
    const std::vector<float> ramped = RenderCrusher(ramp, input);
    for (size_t i = 1; i < input.size(); ++i)
        ASSERT_NEAR(ramped[i], Quantize16(blocked[i]), 2.0f / 65536.0f) << i;
}

TEST(BitCrusher, LowBitDepthGivesFewLevels)
{
    CrushSetup s;
    s.bits = 1.5f;
    const std::vector<float> output = RenderCrusher(s, drivetest::Sine(300.0, kRate, 16 * kBlock, 0.95));
    // At 1.5 bits q is 2.83, so the accepted levels are 0, +-0.354 and +-1.
    const float q = std::exp2(1.5f);
    std::set<float> levels(output.begin(), output.end());
    for (float v : levels)
        EXPECT_TRUE(v == 0.0f || std::fabs(std::fabs(v) - 1.0f / q) < 1e-6f || std::fabs(v) == 1.0f) << v;
    // Five levels are allowed in total, so each one must come out as a single exact float. The
    // lower bound rejects a constant output.
    EXPECT_LE(levels.size(), 5u);
    EXPECT_GE(levels.size(), 3u);
}

TEST(BitCrusher, DecimatedRateHoldsOrRampsOverThePeriod)
{
    BitCrusher b("BitCrusher", 7);
    Configure(b, {});
    b.SetParameterPlain(BitCrusher::kConfDownSample, 1.0f);
    // A quarter of the sample rate, hence the expected hold length of 4 samples.
    b.SetParameterPlain(BitCrusher::kFrequency, 11025.0f);
    b.Init(kRate, kBlock);
    Rig rig(10, 4, kBlock);
    const std::vector<float> input = drivetest::Sine(97.0, kRate, 16 * kBlock, 0.8);
    const std::vector<float> held = drivetest::Render(b, rig, input);
    EXPECT_FLOAT_EQ(b.GetHoldLength(0), 4.0f);
    // Starts at 8 to leave out the first two periods. Captures fall on multiples of 4, so i is the
    // first sample of a hold.
    for (size_t i = 8; i + 4 < held.size(); i += 4)
    {
        // Captures happen every fourth sample; the value is held in between.
        EXPECT_EQ(held[i + 1], held[i]) << i;
        EXPECT_EQ(held[i + 2], held[i]) << i;
        EXPECT_EQ(held[i + 3], held[i]) << i;
    }

    BitCrusher r("BitCrusher", 7);
    // Sets 16 bits and mode 0, the ramp; the other fields keep their defaults.
    Configure(r, {16.0f, 0});
    r.SetParameterPlain(BitCrusher::kConfDownSample, 1.0f);
    r.SetParameterPlain(BitCrusher::kFrequency, 11025.0f);
    r.Init(kRate, kBlock);
    Rig rampRig(10, 4, kBlock);
    const std::vector<float> ramped = drivetest::Render(r, rampRig, input);
    for (size_t i = 8; i + 4 < ramped.size(); i += 4)
    {
        // Equal steps from a capture to the next (to the quantizer's resolution).
        const float step = ramped[i + 1] - ramped[i];
        // 3/65536 is one and a half quantizer steps, so neighbouring differences may be one step
        // apart but not two.
        EXPECT_NEAR(ramped[i + 2] - ramped[i + 1], step, 3.0f / 65536.0f) << i;
        EXPECT_NEAR(ramped[i + 3] - ramped[i + 2], step, 3.0f / 65536.0f) << i;
    }
}

TEST(BitCrusher, CompensatedInputGainDrivesTheQuantizerHarder)
{
    const std::vector<float> input = drivetest::Sine(440.0, kRate, 64 * kBlock, 0.05);
    const std::vector<float> blocked = DcBlocked(input);
    auto errorRms = [&](float inGainDb) {
        CrushSetup s;
        s.bits = 6.0f;
        s.inGainDb = inGainDb;
        const std::vector<float> out = RenderCrusher(s, input);
        std::vector<float> error(out.size());
        // Compares with the input at its original level, so the crusher has to undo the gain after
        // quantizing.
        for (size_t i = 0; i < out.size(); ++i)
            error[i] = out[i] - blocked[i];
        return testkit::Rms(error);
    };
    const double plain = errorRms(0.0f);
    const double boosted = errorRms(20.0f);
    // 20 dB is a factor of 10, which takes the 0.05 sine to 0.5 and should shrink the error about
    // tenfold; a factor of 5 leaves a margin. The check above 0 makes sure that quantizing still
    // takes place.
    EXPECT_LT(boosted, plain / 5.0);
    EXPECT_GT(boosted, 0.0);
}

TEST(BitCrusher, CompandingRoundTripsAndIsOffAtTheMinimumScale)
{
    const std::vector<float> input = drivetest::Sine(523.0, kRate, 32 * kBlock, 0.6);
    const std::vector<float> plain = RenderCrusher({}, input);

    CrushSetup minimum;
    minimum.companding = true;
    // The default scale of 0.1 has to leave the signal untouched, so the two renders must match
    // exactly.
    EXPECT_EQ(RenderCrusher(minimum, input), plain);

    CrushSetup full;
    full.companding = true;
    full.scale = 255.0f;
    const std::vector<float> companded = RenderCrusher(full, input);
    const std::vector<float> blocked = DcBlocked(input);
    // Compares with the unquantized signal, so the tolerance covers both the quantizer and the
    // companding round trip.
    for (size_t i = 1; i < input.size(); ++i)
        ASSERT_NEAR(companded[i], blocked[i], 2e-3f) << i;
}

TEST(BitCrusher, DcIsBlockedAndMonoLeavesTheRightOutput)
{
    const std::vector<float> constant(44100, 0.5f);
    const std::vector<float> out = RenderCrusher({}, constant);
    // One second of input, of which the last 4096 samples are averaged. By then the blocker's
    // response to the initial step has decayed by about e^-57.
    EXPECT_LT(std::fabs(testkit::Mean(out.data() + out.size() - 4096, 4096)), 1e-4);

    BitCrusher b("BitCrusher", 7);
    CrushSetup s;
    s.stereo = false;
    Configure(b, s);
    b.Init(kRate, kBlock);
    Rig rig(10, 4, kBlock);
    // 7 lies outside the audio range, so finding it after the run shows that mono didn't write the
    // right output.
    rig.Fill(rig.Out(1), 7.0f);
    rig.Fill(rig.In(0), 0.3f);
    rig.Fill(rig.In(1), 0.3f);
    dsp::RunModule(b, rig.Context());
    EXPECT_EQ(rig.Out(1)[5], 7.0f);
}

TEST(BitCrusher, XorshiftSequence)
{
    uint32_t s = 2463534242u;
    const uint32_t expected[] = {723471715u, 2497366906u, 2064144800u, 2008045182u};
    // Each value is also the next state. Pinning the sequence guards the repeatability of seeded
    // renders.
    for (uint32_t e : expected)
    {
        s = BitCrusher::NextRandom(s);
        EXPECT_EQ(s, e);
    }
}

// Jitter through many updates: both signs of the offset, and the full range of hold factors.
TEST(BitCrusher, JitterSpansBothDirections)
{
    for (uint32_t seed : {0u, 99u})
    {
        BitCrusher b("BitCrusher", seed);
        // A xorshift state of 0 would stay 0 for good, so seed 0 has to be turned into another
        // state.
        EXPECT_NE(b.GetRandomState(), 0u);
        Configure(b, {});
        b.SetParameterPlain(BitCrusher::kDownsample, 4.0f);
        b.SetParameterPlain(BitCrusher::kJitter, 100.0f);
        b.SetParameterPlain(BitCrusher::kJitterRate, 3000.0f);
        b.Init(kRate, kBlock);
        Rig rig(10, 4, kBlock);
        // The decimated rate, 11025 Hz. The offset may reach half of it, 5512.5, and has to pass
        // 2205 in both directions within 400 blocks.
        const float d = 44100.0f / 4.0f;
        float lowest = 1e9f;
        float highest = -1e9f;
        for (int block = 0; block < 400; ++block)
        {
            dsp::RunModule(b, rig.Context());
            lowest = std::min(lowest, b.GetJitterOffset());
            highest = std::max(highest, b.GetJitterOffset());
        }
        EXPECT_LT(lowest, -0.2f * d) << seed;
        EXPECT_GT(highest, 0.2f * d) << seed;
        EXPECT_GE(lowest, -0.5f * d - 1.0f);
        EXPECT_LE(highest, 0.5f * d + 1.0f);

        // The same module goes on in the other jitter mode, which is observed through the hold
        // length instead of the offset.
        b.SetParameterPlain(BitCrusher::kJitterMode, 1.0f);
        float smallest = 1e9f;
        float largest = 0.0f;
        for (int block = 0; block < 400; ++block)
        {
            dsp::RunModule(b, rig.Context());
            for (int ch = 0; ch < 2; ++ch)
            {
                // Relative to the hold of 4 samples without jitter; a factor of exactly 1 is left
                // out of the extremes.
                const float factor = b.GetHoldLength(ch) / 4.0f;
                if (factor != 1.0f)
                {
                    smallest = std::min(smallest, factor);
                    largest = std::max(largest, factor);
                }
            }
        }
        EXPECT_GE(smallest, 1.1f - 1e-3f);
        EXPECT_LE(largest, 2.3f + 1e-3f);
        // Together with the limits above, these require the factors to come near both ends of
        // 1.1..2.3. They also fail if no jittered hold was seen, as smallest would still be 1e9
        // and largest 0.
        EXPECT_LT(smallest, 1.3f);
        EXPECT_GT(largest, 2.1f);
    }
}
} // namespace
