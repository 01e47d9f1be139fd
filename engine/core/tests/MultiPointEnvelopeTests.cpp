/*
 * Renders dsp::MultiPointEnvelope block by block and checks its curve through attack, sustain,
 * loop and release. A fixture sets up a four-point curve lasting one second per cycle; tests
 * change parameters or the gate between renders, and the generator carries its phase and state
 * from one render to the next. Expected sample positions come from the point positions times the
 * sample rate, mostly with about a block of slack. The last test compares the class with
 * dsp::FunctionGenerator when the envelope is not active.
 */
#include "engine/core/MultiPointEnvelope.h"
#include "engine/core/NoteValueTables.h"

#include "GeneratorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
using dsp::MultiPointEnvelope;

// With 48 samples per block, one block lasts exactly 1 ms, so block counts read as milliseconds.
constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 48;

template <typename Generator>
void SetPoints(Generator& gen, const std::vector<std::pair<float, float>>& points)
{
    // Takes the index of the last point, not the count. The vector must not be empty, or size() -
    // 1 would wrap around.
    gen.SetParameterPlain(Generator::kLastActivePointIndex, static_cast<float>(points.size() - 1));
    for (uint32_t k = 0; k < points.size(); ++k)
    {
        gen.SetParameterPlain(Generator::kPointX + k, points[k].first);
        gen.SetParameterPlain(Generator::kPointY + k, points[k].second);
        // Tension belongs to the segment after a point, so the last point has none. Zero gives
        // straight segments, on which the expected values in these tests rely.
        if (k + 1 < points.size())
            gen.SetParameterPlain(Generator::kTension + k, 0.0f);
    }
}

// Attack to 1 at 0.2, decay to the sustain point 3 (0.6 at 0.5), release to 0.1 at the end (which
// sits at 0.95 in envelope mode). One cycle per second.
struct EnvelopeFixture : ::testing::Test
{
    EnvelopeFixture()
    {
        env.Init(kRate, static_cast<int32_t>(kBlock));
        SetPoints(env, {{0.0f, 0.0f}, {0.2f, 1.0f}, {0.5f, 0.6f}, {1.0f, 0.1f}});
        // Point numbers in kSustainPoint and kLoopStartPoint count from 1, unlike the index k in
        // SetPoints: 3 means the point at 0.5 with value 0.6.
        env.SetParameterPlain(MultiPointEnvelope::kSustainPoint, 3.0f);
        env.SetParameterPlain(MultiPointEnvelope::kRateUnSynced, 1.0f);
    }

    // Rounds to whole blocks and continues where the previous render stopped. 0.01 s gives 10
    // blocks, 0.001 s a single one.
    std::vector<float> Seconds(double seconds)
    {
        return runner.Render(env, static_cast<uint32_t>(std::lround(seconds * kRate / kBlock)));
    }
    // Takes effect at the next render, so gate edges in these tests fall on block boundaries.
    void Gate(float value) { env.SetParameter(MultiPointEnvelope::kGateIn, value); }
    float GateOut() { return env.GetParameterPlain(MultiPointEnvelope::kGateOut); }

    MultiPointEnvelope env {"Function1", dsp::FunctionSyncRateNoteValues};
    generatortest::BlockRunner runner {kBlock, 1, 2};
};

TEST_F(EnvelopeFixture, IdleAtItsEndUntilTheGateRises)
{
    // Before any gate the output rests on the last point's value, 0.1, not on the first point's 0.
    const std::vector<float> idle = Seconds(0.1);
    EXPECT_TRUE(env.IsEnvelopeOn());
    EXPECT_EQ(idle.back(), 0.1f);
    EXPECT_EQ(GateOut(), 0.0f);
    // GetX counts from 0, so this is the fourth point, set at 1.0 and moved to 0.95 by envelope
    // mode.
    EXPECT_NEAR(env.GetX(3), 0.95f, 1e-7f);
}

TEST_F(EnvelopeFixture, AttackSustainAndRelease)
{
    // A short render with the gate low lets the following change count as a rising edge.
    Seconds(0.01);
    Gate(1.0f);
    const std::vector<float> held = Seconds(1.0);
    // 4800 samples are 0.1 s, halfway up the 0.2 s attack, and 9600 samples are its peak. Sample
    // 40000 is well past the sustain point, which is reached at 24000.
    EXPECT_NEAR(held[4800], 0.5f, 1e-3f);
    EXPECT_NEAR(held[9600], 1.0f, 1e-3f);
    EXPECT_EQ(held[40000], 0.6f);
    EXPECT_EQ(held.back(), 0.6f);
    EXPECT_EQ(GateOut(), 1.0f);

    Gate(0.0f);
    const std::vector<float> release = Seconds(0.6);
    EXPECT_TRUE(std::is_sorted(release.rbegin(), release.rend())) << "the release only falls";
    EXPECT_LT(release[100], 0.6f);
    const auto end = std::find(release.begin(), release.end(), 0.1f);
    ASSERT_NE(end, release.end());
    // The release runs from 0.5 to 0.95 of the cycle, so it takes 0.45 s or 21600 samples.
    EXPECT_NEAR(static_cast<double>(end - release.begin()), 0.45 * kRate, kBlock + 1.0);
    EXPECT_EQ(release.back(), 0.1f);
    EXPECT_EQ(GateOut(), 0.0f);
}

TEST_F(EnvelopeFixture, EarlyReleaseJumpsToTheSustainPointFromTheCurrentValue)
{
    Seconds(0.01);
    Gate(1.0f);
    const std::vector<float> attack = Seconds(0.1);
    const float atRelease = attack.back();
    EXPECT_NEAR(atRelease, 0.5f, 0.01f);
    Gate(0.0f);
    const std::vector<float> release = Seconds(0.5);
    // The release takes 0.45 s even when it starts early, so after 0.5 s it has arrived at 0.1;
    // the releasing state remains set there.
    EXPECT_TRUE(env.IsReleasing());
    // The release segment starts from the value at the release, not from the sustain level.
    EXPECT_NEAR(release[0], atRelease, 0.002f);
    EXPECT_LT(release[1000], release[0]);
    EXPECT_EQ(release.back(), 0.1f);
}

TEST_F(EnvelopeFixture, ReleaseValueComesFromTheScaledOutput)
{
    env.SetParameterPlain(MultiPointEnvelope::kScale, 0.5f);
    Seconds(0.01);
    Gate(1.0f);
    const float atRelease = Seconds(0.1).back(); // half of the curve's 0.5
    EXPECT_NEAR(atRelease, 0.25f, 0.01f);
    Gate(0.0f);
    const std::vector<float> release = Seconds(0.05);
    // The segment starts from the scaled value and is scaled again.
    EXPECT_NEAR(release[0], atRelease * 0.5f, 0.002f);
}

TEST_F(EnvelopeFixture, LoopsBetweenLoopStartAndSustainWhileGated)
{
    env.SetParameter(MultiPointEnvelope::kLoopOn, 1.0f);
    env.SetParameterPlain(MultiPointEnvelope::kLoopStartPoint, 2.0f);
    Seconds(0.01);
    Gate(1.0f);
    const std::vector<float> out = Seconds(2.0);
    // After the attack the curve runs 1 -> 0.6 over 0.3 s and wraps back up, again and again.
    int wraps = 0;
    // Starts at 0.25 s, after the attack. A wrap jumps by about 0.4 within one sample, far above
    // the 0.2 threshold, while the falling segment moves in tiny steps.
    for (std::size_t i = 12000; i < out.size(); ++i)
        wraps += (out[i] - out[i - 1] > 0.2f) ? 1 : 0;
    // The wraps fall at 0.5, 0.8, 1.1, 1.4 and 1.7 s, and a sixth one right at the end of the 2 s
    // may or may not be included.
    EXPECT_GE(wraps, 5);
    EXPECT_LE(wraps, 6);
    const float low = *std::min_element(out.begin() + 12000, out.end());
    EXPECT_GE(low, 0.59f);
    EXPECT_EQ(GateOut(), 1.0f);
}

TEST_F(EnvelopeFixture, LoopStartOnTheSustainPointHoldsThere)
{
    env.SetParameter(MultiPointEnvelope::kLoopOn, 1.0f);
    // Loop start and sustain are the same point, so the loop has no length. The position must stay
    // at 0.5 instead of wrapping endlessly.
    env.SetParameterPlain(MultiPointEnvelope::kLoopStartPoint, 3.0f);
    Seconds(0.01);
    Gate(1.0f);
    const std::vector<float> out = Seconds(1.5);
    EXPECT_NEAR(out.back(), 0.6f, 1e-6f);
    EXPECT_NEAR(env.GetLastPosition(), 0.5f, 1e-6f);
}

TEST_F(EnvelopeFixture, SustainOnTheLastPossiblePointFinishesOnRelease)
{
    env.SetParameter(MultiPointEnvelope::kMidiSync, 1.0f);
    env.SetParameterPlain(MultiPointEnvelope::kRateSynced, 4.0f); // one bar: 2 s
    // The number is far above the four points in use, so no segment is left after the sustain
    // point and the gate's fall finishes the envelope within one block.
    env.SetParameterPlain(MultiPointEnvelope::kSustainPoint, 64.0f);
    Seconds(0.01);
    Gate(1.0f);
    Seconds(0.5);
    EXPECT_EQ(GateOut(), 1.0f);
    Gate(0.0f);
    Seconds(0.001);
    EXPECT_TRUE(env.IsHeld());
    EXPECT_EQ(GateOut(), 0.0f);
}

TEST_F(EnvelopeFixture, SustainAtTheEndPostponesTheLoopWrapByOneBlock)
{
    // The sustain point is the last point: in envelope mode it sits at exactly 0.95.
    SetPoints(env, {{0.0f, 0.0f}, {0.3f, 1.0f}, {0.6f, 0.8f}, {1.0f, 0.0f}});
    env.SetParameterPlain(MultiPointEnvelope::kSustainPoint, 4.0f);
    env.SetParameterPlain(MultiPointEnvelope::kLoopStartPoint, 2.0f);
    env.SetParameter(MultiPointEnvelope::kLoopOn, 1.0f);
    Seconds(0.01);
    Gate(1.0f);
    const std::vector<float> out = Seconds(1.5);
    // At the first crossing of 0.95 the wrap waits: the phase steps back by 0.05 and the output moves
    // to the sustain point's value (0) until the phase reaches 0.95 again in a later block.
    std::size_t firstZero = 1000; // past the attack start
    // The size check comes first so the search cannot read past the end. Starting at the attack
    // would match the first point, whose value is also 0.
    while (firstZero < out.size() && out[firstZero] != 0.0f)
        ++firstZero;
    ASSERT_LT(firstZero, out.size());
    // 0.95 s at 48 kHz is sample 45600.
    EXPECT_NEAR(static_cast<double>(firstZero), 0.95 * kRate, kBlock + 1.0);
    std::size_t zeroRun = 0;
    while (firstZero + zeroRun < out.size() && out[firstZero + zeroRun] == 0.0f)
        ++zeroRun;
    // The step back of 0.05 lasts 2400 samples. Both ends of the run can shift by a block, hence
    // the doubled tolerance.
    EXPECT_NEAR(static_cast<double>(zeroRun), 0.05 * kRate, 2.0 * kBlock);
    EXPECT_GT(out[firstZero + zeroRun], 0.5f); // wrapped back near the loop start
}

TEST(MultiPointEnvelopeModeTest, OutsideEnvelopeModeItRendersLikeTheFunctionGenerator)
{
    // Both values of kEnvMode must leave the envelope off while kMode is 1, so kEnvMode alone does
    // not switch it on.
    for (float envMode : {0.0f, 1.0f})
    {
        MultiPointEnvelope env("Env", {});
        dsp::FunctionGenerator gen("Gen", {});
        const std::vector<std::pair<float, float>> points = {{0.0f, 0.2f}, {0.3f, 1.0f}, {0.7f, 0.4f}, {1.0f, 0.0f}};
        SetPoints(env, points);
        SetPoints(gen, points);
        // Both objects get the same settings through the common interface, which relies on the
        // parameter indices being the same in the two classes.
        for (dsp::IGenerator* g : {static_cast<dsp::IGenerator*>(&env), static_cast<dsp::IGenerator*>(&gen)})
        {
            g->Init(kRate, static_cast<int32_t>(kBlock));
            g->SetParameterPlain(dsp::IGenerator::kMode, 1.0f);
            g->SetParameterPlain(dsp::IGenerator::kRateUnSynced, 3.0f);
            g->SetParameterPlain(dsp::FunctionGenerator::kSmooth, 0.01f);
        }
        env.SetParameterPlain(MultiPointEnvelope::kEnvMode, envMode);
        // Each generator has its own runner, so nothing left in one runner can influence the other
        // output.
        generatortest::BlockRunner a {kBlock, 1, 2};
        generatortest::BlockRunner b {kBlock, 1, 2};
        // 2000 blocks are 2 s, or six cycles at rate 3. The comparison below is exact, without a
        // tolerance.
        const std::vector<float> fromEnv = a.Render(env, 2000);
        const std::vector<float> fromGen = b.Render(gen, 2000);
        EXPECT_FALSE(env.IsEnvelopeOn());
        EXPECT_EQ(fromEnv, fromGen) << envMode;
    }
}
} // namespace
