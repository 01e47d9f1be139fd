/*
 * Tests four value smoothers: a ramp of constant rate, a ramp of fixed length, a one-pole
 * low-pass, and the fixed-length ramp fed through the low-pass. Several tests give two equal
 * instances the same target and step one with Next and the other with ProcessBlock, because both
 * forms have to follow the same curve. Setup comes first, with the sample rate set before
 * UpdateCoefficients or with a ramp length; then Jump places the start value and SetTarget begins
 * the move.
 */
#include "engine/core/Smoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// 0.005 s at 48 kHz is 240 samples, so the step is 1/240 per sample. The coefficients depend on
// the rate and are updated after it is set.
dsp::SmootherSRL MakeSRL(float time = 0.005f)
{
    dsp::SmootherSRL smoother(time);
    smoother.SetSampleRate(48000.0f);
    smoother.UpdateCoefficients();
    return smoother;
}

dsp::SmootherLPF MakeLPF()
{
    dsp::SmootherLPF smoother(0.005);
    smoother.SetSampleRate(48000.0);
    smoother.UpdateCoefficients();
    return smoother;
}

TEST(SmootherSRL, RampsAtAFixedRateAndHoldsTheTarget)
{
    dsp::SmootherSRL smoother = MakeSRL();
    EXPECT_FLOAT_EQ(smoother.GetStep(), 1.0f / 240.0f);
    smoother.SetTarget(1.0f);
    // Rises by one step per sample until the rest is within one step, then holds the target exactly.
    float previous = 0.0f;
    int samples = 0;
    // The cap of 1000 samples ends the loop if the target is never met exactly.
    while (smoother.GetCurrent() != 1.0f && samples < 1000)
    {
        const float value = smoother.Next();
        if (value != 1.0f)
        {
            EXPECT_EQ(value, previous + smoother.GetStep()) << samples;
        }
        else
        {
            EXPECT_LE(1.0f - previous, smoother.GetStep());
        }
        previous = value;
        ++samples;
    }
    // The step is added in float again and again, and rounding can leave a small rest after 240
    // steps, so one more sample is allowed.
    EXPECT_GE(samples, 240);
    EXPECT_LE(samples, 241);
    EXPECT_EQ(smoother.Next(), 1.0f);

    smoother.SetTarget(1.001f); // less than one step away
    EXPECT_EQ(smoother.Next(), 1.001f);
}

TEST(SmootherSRL, BlockFormMatchesNextAndClampsAtTheTarget)
{
    // From 0.2 these targets go up, down and only a short way: 0.8 takes 192 samples, 0.5 takes
    // 120 and 0.19 about 46. All of them end within the two blocks of 128.
    for (float target : {1.0f, -0.3f, 0.01f})
    {
        dsp::SmootherSRL single = MakeSRL();
        dsp::SmootherSRL block = MakeSRL();
        single.Jump(0.2f);
        block.Jump(0.2f);
        single.SetTarget(target);
        block.SetTarget(target);
        std::vector<float> out(256);
        for (int b = 0; b < 2; ++b)
        {
            block.ProcessBlock(out.data(), 128);
            for (int n = 0; n < 128; ++n)
            {
                const float expected = single.Next();
                // The two forms may round differently on the way, hence the tolerance; once the
                // target is reached the values have to be equal.
                EXPECT_NEAR(out[n], expected, 1e-5f) << target << " at " << b * 128 + n;
                if (expected == target)
                {
                    EXPECT_EQ(out[n], target);
                }
            }
        }
        EXPECT_EQ(block.GetCurrent(), target);
        EXPECT_TRUE(block.IsSettled());
    }
    dsp::SmootherSRL idle = MakeSRL();
    // The 5.0 marks entries that have not been written.
    std::vector<float> out(8, 5.0f);
    idle.ProcessBlock(out.data(), 3); // below one group of four: nothing written
    EXPECT_EQ(out[0], 5.0f);
    idle.ProcessBlock(out.data(), 8);
    EXPECT_EQ(out[7], 0.0f);
}

TEST(SmootherInterp, OneRampSpansOneBlock)
{
    dsp::SmootherInterp smoother;
    smoother.SetRampLength(44);
    smoother.Jump(0.0f);
    smoother.SetTarget(1.0f);
    std::vector<float> out(44);
    smoother.ProcessBlock(out.data(), 44);
    // The first output is already one increment away from the start, which is why the 44th lands
    // on the target.
    EXPECT_NEAR(out[0], 1.0f / 44.0f, 1e-7f);
    EXPECT_FLOAT_EQ(out[43], 1.0f);
    smoother.ProcessBlock(out.data(), 44);
    for (float v : out)
        EXPECT_EQ(v, 1.0f);

    // The same ramp sample by sample ends exactly on the target.
    smoother.Jump(0.0f);
    smoother.SetTarget(1.0f);
    float last = 0.0f;
    for (int n = 0; n < 44; ++n)
        last = smoother.Next();
    EXPECT_EQ(last, 1.0f);

    // Every sample of a long ramp is its start plus k increments, rounded once (k from 1).
    smoother.SetRampLength(1000);
    smoother.Jump(-3.0f);
    smoother.SetTarget(7.7f);
    // The increment is built with the reciprocal, because dividing by 1000 could round differently
    // and break the exact comparison below.
    const float increment = (7.7f + 3.0f) * (1.0f / 1000.0f);
    out.assign(1000, 0.0f);
    smoother.ProcessBlock(out.data(), 1000);
    for (uint32_t k = 1; k <= 1000; ++k)
        ASSERT_EQ(out[k - 1], -3.0f + static_cast<float>(k) * increment) << k;
}

TEST(SmootherInterp, SetAndRepeatedTargets)
{
    dsp::SmootherInterp smoother;
    smoother.SetRampLength(8);
    smoother.Jump(0.0f);
    smoother.Set(0.0f, 1.0f); // idle: reaches the target at the next step
    EXPECT_EQ(smoother.Next(), 1.0f);

    smoother.Jump(0.0f);
    smoother.SetTarget(1.0f);
    smoother.Next();
    smoother.Next();
    const float before = smoother.GetCurrent();
    smoother.SetTarget(1.0f); // already targeted: the ramp goes on unchanged
    // Two of eight steps are done, so the value is 0.25. A restarted ramp would spread the
    // remaining 0.75 over eight samples, 0.09375 each, while the unchanged one still moves by 1/8.
    EXPECT_FLOAT_EQ(smoother.Next() - before, 0.125f);
}

TEST(SmootherLPF, DecaysByExpMinusFiveOverItsTime)
{
    dsp::SmootherLPF single = MakeLPF();
    dsp::SmootherLPF block = MakeLPF();
    // The distance to the target shrinks by this factor per sample; after 240 samples exp(-5) of
    // it is left, about 0.0067.
    EXPECT_DOUBLE_EQ(single.GetPole(), std::exp(-5.0 / 240.0));
    single.SetTarget(1.0f);
    block.SetTarget(1.0f);
    std::vector<float> out(240);
    block.ProcessBlock(out.data(), 240);
    for (int n = 0; n < 240; ++n)
        EXPECT_FLOAT_EQ(out[n], single.Next()) << n;
    EXPECT_NEAR(1.0 - single.GetCurrent(), std::exp(-5.0), 1e-12);
    EXPECT_NEAR(1.0 - block.GetCurrent(), std::exp(-5.0), 1e-12);
}

TEST(SmootherLPF, ReachesZeroBySnappingBelowTheThreshold)
{
    dsp::SmootherLPF smoother = MakeLPF();
    smoother.Jump(1.0f);
    smoother.SetTarget(0.0f);
    EXPECT_EQ(smoother.GetThreshold(), 1e-20);
    int samples = 0;
    // The decay alone only comes closer to 0, so it is the snap that ends this loop. Falling to
    // 1e-20 takes about 46.05 x 48 = 2210 samples, which is above the 1920 checked below.
    while (smoother.GetCurrent() != 0.0 && samples < 100000)
    {
        smoother.Next();
        ++samples;
    }
    EXPECT_LT(samples, 100000);
    EXPECT_GT(samples, 240 * 8); // 1e-20 is far below one sample of float audio

    dsp::SmootherLPF block = MakeLPF();
    block.Jump(1.0f);
    block.SetTarget(0.0f);
    std::vector<float> out(4096);
    // About 2210 samples are needed, so a single block of 4096 is long enough; the count of four
    // only bounds the loop.
    for (int b = 0; b < 4 && !block.IsSettled(); ++b)
        block.ProcessBlock(out.data(), 4096);
    EXPECT_TRUE(block.IsSettled());
    EXPECT_EQ(out[4095], 0.0f);
}

TEST(SmootherInterpLPF, RampThroughTheLowPassInBothForms)
{
    auto make = [] {
        dsp::SmootherInterpLPF smoother(0.005);
        smoother.SetSampleRate(48000.0);
        smoother.UpdateCoefficients();
        smoother.SetRampLength(48);
        smoother.Jump(0.0f);
        return smoother;
    };
    dsp::SmootherInterpLPF single = make();
    dsp::SmootherInterpLPF block = make();
    single.SetTarget(1.0f);
    block.SetTarget(1.0f);
    std::vector<float> out(48);
    for (int b = 0; b < 10; ++b)
    {
        block.ProcessBlock(out.data(), 48);
        for (int n = 0; n < 48; ++n)
            EXPECT_NEAR(out[n], single.Next(), 1e-6f) << b * 48 + n;
    }
    // The ramp ended with the first block of 48, while the low-pass is still approaching 1 after
    // 480 samples. Its state is therefore compared with the other instance and not with the
    // target.
    EXPECT_EQ(block.GetRampValue(), 1.0);
    EXPECT_NEAR(block.GetCurrent(), single.GetCurrent(), 1e-9);

    dsp::SmootherInterpLPF set = make();
    // With equal start and target there is nothing left to ramp or filter, so the smoother is
    // settled at once.
    set.Set(0.5f, 0.5f);
    EXPECT_TRUE(set.IsSettled());
    EXPECT_EQ(set.Next(), 0.5f);
    set.Set(0.0f, 1.0f);
    EXPECT_EQ(set.GetRampValue(), 0.0);
    // The ramp's first value is 1/48 and the low-pass lets only part of it through, so the output
    // lies strictly between 0 and 1/48.
    const float first = set.Next();
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 1.0f / 48.0f);
}
} // namespace
