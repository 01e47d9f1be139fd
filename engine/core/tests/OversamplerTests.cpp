/*
 * Drives an oversampler in both directions and compares its output with fixed numbers, with a
 * second instance or with a filter cascade written out in the test. The block helpers take an
 * instance by reference, so its filter memory carries from one call to the next, and comparing two
 * instances works only when both have had the same history. Results between instances are compared
 * bit for bit; only the impulse and constant-input tests allow a tolerance. Noise supplies
 * repeatable input, so a mismatch can be reproduced from its seed.
 */
#include "engine/core/Oversampler.h"
#include "engine/core/OversamplerWavefront.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using dsp::Oversampler;

// The order matters: the latency test pairs these six entries by position with its own table of
// expected values.
const uint32_t MainFactors[] = {2, 4, 6, 8, 16, 32};

// Continues from whatever memory os already holds. The output starts at -1, so a sample left
// unwritten shows up in tests that expect silence or an exact match.
std::vector<float> Upsampled(Oversampler& os, const std::vector<float>& in)
{
    std::vector<float> out(in.size() * os.GetFactor(), -1.0f);
    os.Upsample(in.data(), out.data(), static_cast<uint32_t>(in.size()));
    return out;
}

// The count handed to Downsample is in output samples, not input samples: 64 inputs at factor 4
// give 16 outputs. The division needs a nonzero factor and drops an incomplete last group.
std::vector<float> Downsampled(Oversampler& os, const std::vector<float>& in)
{
    std::vector<float> out(in.size() / os.GetFactor(), -1.0f);
    os.Downsample(in.data(), out.data(), static_cast<uint32_t>(out.size()));
    return out;
}

TEST(OversamplerTest, ImpulseResponseOfFactorTwo)
{
    Oversampler os(2);
    std::vector<float> in(4, 0.0f);
    in[0] = 1.0f;
    const std::vector<float> out = Upsampled(os, in);
    const double expected[] = {0.00614677, 0.0474405, 0.179219, 0.426285, 0.683416, 0.717006, 0.380274, -0.136861};
    // The table holds about six significant digits, so the tolerance is relative: for 0.717006 it
    // is about 3.6e-6. The added 1e-9 keeps a small absolute margin.
    for (size_t k = 0; k < 8; ++k)
        EXPECT_NEAR(out[k], expected[k], std::abs(expected[k]) * 5e-6 + 1e-9) << k;
}

TEST(OversamplerTest, ConstantInputSettlesToUnityBothWays)
{
    for (uint32_t factor : MainFactors)
    {
        SCOPED_TRACE(factor);
        Oversampler up(factor);
        Oversampler down(factor);
        // The input is long so that the start-up transient of the recursive filters has died away
        // before the second half, the only part checked.
        const std::vector<float> ones(4000, 1.0f);
        const std::vector<float> high = Upsampled(up, ones);
        const std::vector<float> low = Downsampled(down, std::vector<float>(ones.size() * factor, 1.0f));
        // Upsampling is allowed ten times the deviation of downsampling, 2e-4 against 2e-5.
        for (size_t k = high.size() / 2; k < high.size(); ++k)
            ASSERT_NEAR(high[k], 1.0f, 2e-4) << k;
        for (size_t k = low.size() / 2; k < low.size(); ++k)
            ASSERT_NEAR(low[k], 1.0f, 2e-5) << k;
    }
}

TEST(OversamplerTest, StepThroughBothDirectionsReachesHalfAtTheLatency)
{
    struct Case
    {
        uint32_t factor;
        bool preamp;
    };
    std::vector<Case> cases;
    for (uint32_t factor : MainFactors)
        cases.push_back({factor, false});
    // The preamp table is asked only for these four factors, while the default sets are run for
    // all of MainFactors.
    for (uint32_t factor : {2u, 4u, 6u, 8u})
        cases.push_back({factor, true});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.factor << (c.preamp ? " preamp" : ""));
        // One instance serves both directions here, so the delay measured below is that of the
        // full round trip, in samples at the low rate.
        Oversampler os = c.preamp ? Oversampler(c.factor, dsp::PreampOversamplerFilterSets.at(c.factor))
                                  : Oversampler(c.factor);
        const std::vector<float> step(64, 1.0f);
        const std::vector<float> out = Downsampled(os, Upsampled(os, step));
        // Finds the first output at or above half the step height. If none gets there, first ends
        // at 64, the size of the output, and the comparison with the latency fails.
        size_t first = 0;
        while (first < out.size() && out[first] < 0.5f)
            ++first;
        EXPECT_EQ(first, os.mLatency);
    }
}

TEST(OversamplerTest, LatencyComesFromTheSet)
{
    // Matches MainFactors by position: factor 2 has latency 4, the other five have 5.
    const uint32_t expected[] = {4, 5, 5, 5, 5, 5};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(Oversampler(MainFactors[i]).mLatency, expected[i]);
    // The same factor with another set has another latency, 2 instead of 4, so the value cannot be
    // derived from the factor alone.
    EXPECT_EQ(Oversampler(2, dsp::PreampOversamplerFilterSets.at(2)).mLatency, 2u);
    EXPECT_EQ(Oversampler(4, dsp::PreampOversamplerFilterSets.at(4)).mLatency, 5u);
    EXPECT_EQ(Oversampler(2).GetSectionCount(), 8u);
    EXPECT_EQ(Oversampler(4, dsp::PreampOversamplerFilterSets.at(4)).GetSectionCount(), 4u);
}

// A test signal with content across the band.
std::vector<float> Noise(size_t n, uint32_t seed)
{
    std::vector<float> x(n);
    for (float& v : x)
    {
        // Unsigned arithmetic wraps modulo 2^32, which is well defined, so a given seed yields the
        // same sequence on each run. The seed is a by-value copy, and the caller's variable does
        // not advance.
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly. Dividing by 2^23 and subtracting
        // 1 maps 0 to -1 and 16777215 to just below 1.
        v = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    return x;
}

TEST(OversamplerTest, FactorAboveThirtyTwoBehavesLikeThirtyTwo)
{
    Oversampler big(1000);
    Oversampler ref(32);
    EXPECT_EQ(big.GetFactor(), 32u);
    EXPECT_EQ(big.mLatency, ref.mLatency);
    const std::vector<float> in = Noise(64, 1);
    // Both instances get the same calls in the same order, so exact equality is a fair demand for
    // the upsampling here and the downsampling after it.
    EXPECT_EQ(Upsampled(big, in), Upsampled(ref, in));
    const std::vector<float> high = Noise(64 * 32, 2);
    EXPECT_EQ(Downsampled(big, high), Downsampled(ref, high));
}

TEST(OversamplerTest, FactorsMissingFromTheTableGiveSilence)
{
    // Covers zero, one and gaps between the supported factors; such an instance reports latency 0
    // and must still write its output, as zeros.
    for (uint32_t factor : {0u, 1u, 3u, 5u, 7u, 9u, 15u, 17u, 31u})
    {
        SCOPED_TRACE(factor);
        Oversampler os(factor);
        EXPECT_EQ(os.mLatency, 0u);
        const std::vector<float> in = Noise(32, factor + 3);
        for (float v : Upsampled(os, in))
            ASSERT_EQ(v, 0.0f);
        std::vector<float> out(32, -1.0f);
        // The extra sample keeps the input non-empty when the factor is 0. Downsample is called
        // directly because the helper would divide by the factor.
        const std::vector<float> high = Noise(32 * factor + 1, factor + 5);
        os.Downsample(high.data(), out.data(), 32);
        for (float v : out)
            ASSERT_EQ(v, 0.0f);
        // The per-sample pair has to be silent too, even though a nonzero sample went in.
        os.UpsampleSample(0.7f);
        EXPECT_EQ(os.DownsampleSample(), 0.0f);
    }
}

TEST(OversamplerTest, CountZeroWritesNothingAndKeepsTheMemory)
{
    Oversampler os(4);
    Oversampler ref(4);
    const std::vector<float> in = Noise(16, 9);
    // Both instances are warmed up alike, so their memory is no longer zero and a reset by the
    // empty calls would be noticed.
    Upsampled(os, in);
    Upsampled(ref, in);
    float sentinel = 123.0f;
    // Only os gets the calls with count 0. The sentinel shows that nothing was written, and the
    // last comparison shows that the filter memory was left as it was.
    os.Upsample(in.data(), &sentinel, 0);
    os.Downsample(in.data(), &sentinel, 0);
    EXPECT_EQ(sentinel, 123.0f);
    EXPECT_EQ(Upsampled(os, in), Upsampled(ref, in));
}

TEST(OversamplerTest, ClearMatchesAFreshInstance)
{
    for (uint32_t factor : MainFactors)
    {
        SCOPED_TRACE(factor);
        Oversampler used(factor);
        const std::vector<float> warmup = Noise(100, 11);
        // Runs both directions so that Clear has upsampling and downsampling memory to wipe.
        Downsampled(used, Upsampled(used, warmup));
        used.Clear();
        Oversampler fresh(factor);
        const std::vector<float> in = Noise(100, 12);
        const std::vector<float> usedHigh = Upsampled(used, in);
        EXPECT_EQ(usedHigh, Upsampled(fresh, in));
        // Both instances are fed the same high-rate signal, so a difference here comes from the
        // downsampling memory alone.
        EXPECT_EQ(Downsampled(used, usedHigh), Downsampled(fresh, usedHigh));
    }
}

TEST(OversamplerTest, DownsampleKeepsTheFirstSampleOfEachGroup)
{
    const uint32_t factor = 4;
    const std::vector<float> base = Noise(16 * factor, 21);
    std::vector<float> changed = base;
    // With factor 4 this alters samples 21, 22 and 23, and leaves sample 20, the first of group 5,
    // untouched.
    for (uint32_t j = 1; j < factor; ++j)
        changed[5 * factor + j] += 0.5f; // only the dropped positions of group 5

    Oversampler a(factor);
    Oversampler b(factor);
    const std::vector<float> outA = Downsampled(a, base);
    const std::vector<float> outB = Downsampled(b, changed);
    // Output 5 is the filter's value at sample 20, before the first altered sample, so outputs 0
    // to 5 must agree exactly.
    for (size_t i = 0; i <= 5; ++i)
        EXPECT_EQ(outA[i], outB[i]) << i;
    // The dropped samples still pass through the filter and change its memory, which must show in
    // the next kept sample.
    EXPECT_NE(outA[6], outB[6]);
}

TEST(OversamplerTest, PerSamplePairMatchesTheBlockForms)
{
    for (uint32_t factor : MainFactors)
    {
        SCOPED_TRACE(factor);
        Oversampler block(factor);
        Oversampler single(factor);
        const std::vector<float> in = Noise(50, 31);
        const std::vector<float> high = Upsampled(block, in);
        const std::vector<float> low = Downsampled(block, high);
        for (size_t i = 0; i < in.size(); ++i)
        {
            // Leaves one group of factor samples in mWork with the cursor at 0, ready for the
            // DownsampleSample call that follows. The two calls have to alternate in this order.
            single.UpsampleSample(in[i]);
            EXPECT_EQ(single.mCursor, 0u);
            ASSERT_EQ(single.mWork.size(), factor);
            for (uint32_t j = 0; j < factor; ++j)
                ASSERT_EQ(single.mWork[j], high[i * factor + j]) << i << "/" << j;
            // The block instance upsampled everything before it downsampled, while this one
            // alternates. The results match only if the memories of the two directions do not
            // disturb one another.
            ASSERT_EQ(single.DownsampleSample(), low[i]) << i;
        }
    }
}

// Downsample against the section cascade written out sample by sample, over calls of many lengths
// (shorter and longer than the cascade) on one instance, so that the memory carries across calls; in the
// wide and the baseline form.
TEST(OversamplerTest, DownsampleEqualsTheSectionCascadeAcrossCallLengths)
{
    // Sets the kernel choice for one scope and turns wide kernels back on at its end, also when a
    // failed ASSERT returns early. It does not restore an earlier setting: the state afterwards is
    // always wide allowed.
    struct ScopedWideKernels
    {
        explicit ScopedWideKernels(bool wide) { dsp::cpu::AllowWideKernels(wide); }
        ~ScopedWideKernels() { dsp::cpu::AllowWideKernels(true); }
    };
    for (const bool wide : {true, false})
        for (uint32_t factor : {2u, 4u, 8u, 32u})
        {
            SCOPED_TRACE(factor);
            SCOPED_TRACE(wide ? "wide" : "baseline");
            const ScopedWideKernels kernels(wide);
            const dsp::OversamplerCoefficients& set = dsp::OversamplerFilterSets.at(factor);
            // Two memory values per section, kept outside the loop over counts so that the
            // reference carries over calls just as the instance does.
            std::vector<float> s1(set.mSectionCount, 0.0f);
            std::vector<float> s2(set.mSectionCount, 0.0f);
            Oversampler os(factor);
            uint32_t seed = 40;
            for (uint32_t count : {1u, 2u, 3u, 5u, 64u, 4u, 7u, 33u})
            {
                SCOPED_TRACE(count);
                const std::vector<float> high = Noise(count * factor, ++seed);
                const std::vector<float> low = Downsampled(os, high);
                for (uint32_t i = 0; i < count; ++i)
                    for (uint32_t j = 0; j < factor; ++j)
                    {
                        // The gain is applied once, ahead of the first section.
                        float x = high[i * factor + j] * set.mGain;
                        for (uint32_t k = 0; k < set.mSectionCount; ++k)
                        {
                            // One second-order section in transposed direct form II. Its outer
                            // numerator coefficients are 1, so only the middle one is stored, and
                            // the two denominator coefficients of section k sit at 2k and 2k + 1.
                            const float y = x + s1[k];
                            // The grouping is part of the check: float addition is not
                            // associative, and regrouping the terms could change the last bit and
                            // break the exact comparison.
                            s1[k] = (set.mNumerators[k] * x - set.mDenominators[2 * k] * y) + s2[k];
                            s2[k] = x - set.mDenominators[2 * k + 1] * y;
                            x = y;
                        }
                        if (j == 0)
                        {
                            ASSERT_EQ(low[i], x) << i;
                        }
                        // After a call mWork holds the cascade output for the last group, dropped
                        // samples included. With count 3 and factor 4 these are the filtered
                        // samples 8 to 11, and mWork[0] equals low[2].
                        if (i + 1 == count)
                        {
                            ASSERT_EQ(os.mWork[j], x) << j;
                        }
                    }
            }
        }
}

// A producer run inside the downsampler's loop (a recursion on its own output, as a solver is) gives the
// output of producing the whole block first, each sample produced once and in order, over calls of many
// lengths, some shorter than the producer's lead, and for sets with and without eight sections; the
// cascade's lanes in pairs of four and in eights.
TEST(OversamplerTest, DownsampleProducingMatchesProducingTheBlockFirst)
{
    // Replaces each sample in place by a value that depends on the one before it, so a skipped,
    // repeated or reordered index alters what follows. It also records whether the indices came as
    // 0, 1, 2 and so on.
    struct Recursion
    {
        float* mSamples;
        float mState = 0.25f;
        uint32_t mNext = 0;
        bool mInOrder = true;
        void operator()(uint32_t j)
        {
            // Once false it stays false, so one index out of order is still visible at the end of
            // the block.
            mInOrder = mInOrder && j == mNext;
            mNext = j + 1;
            // From the starting state 0.25 a sample of 0.5 becomes 0.125 + 0.5 = 0.625, which is
            // also the state for the next sample.
            mState = 0.5f * mState + mSamples[j];
            mSamples[j] = mState;
        }
    };
    const dsp::OversamplerFilterSetTable* tables[] = {&dsp::OversamplerFilterSets, &dsp::PreampOversamplerFilterSets};
    for (const bool eights : {false, true})
        for (const dsp::OversamplerFilterSetTable* table : tables)
            for (const auto& [factor, set] : *table)
            {
                SCOPED_TRACE(testing::Message() << factor << " with " << set.mSectionCount << " sections");
                SCOPED_TRACE(eights ? "eights" : "pairs");
                Oversampler fused(factor, set);
                Oversampler apart(factor, set);
                // Each call builds a new Recursion, so its state is kept here and handed on;
                // otherwise the signal would restart at each block.
                float fusedState = 0.25f;
                float apartState = 0.25f;
                uint32_t seed = 60;
                for (uint32_t count : {1u, 2u, 3u, 64u, 5u, 1u, 33u})
                {
                    SCOPED_TRACE(count);
                    const std::vector<float> high = Noise(count * factor, ++seed);
                    std::vector<float> fusedIn = high;
                    std::vector<float> fusedOut(count, -1.0f);
                    // Sets only the pointer and the state; the index count restarts at 0 for each
                    // block. DownsampleProducing has to work on this very object, since its
                    // members are read afterwards.
                    Recursion produce {fusedIn.data(), fusedState};
                    if (eights)
                        fused.DownsampleProducing<true>(fusedIn.data(), fusedOut.data(), count, produce);
                    else
                        fused.DownsampleProducing<false>(fusedIn.data(), fusedOut.data(), count, produce);
                    fusedState = produce.mState;
                    EXPECT_TRUE(produce.mInOrder);
                    // Together with the order check this proves that each index came exactly once.
                    EXPECT_EQ(produce.mNext, count * factor);

                    std::vector<float> apartIn = high;
                    Recursion whole {apartIn.data(), apartState};
                    for (uint32_t j = 0; j < count * factor; ++j)
                        whole(j);
                    apartState = whole.mState;
                    std::vector<float> apartOut(count, -1.0f);
                    apart.Downsample(apartIn.data(), apartOut.data(), count);

                    // The producer's samples must also be intact after the fused call, so the loop
                    // may not use the input block as scratch space.
                    ASSERT_EQ(fusedIn, apartIn);
                    ASSERT_EQ(fusedOut, apartOut);
                    ASSERT_EQ(fused.mWork, apart.mWork);
                }
            }
}

TEST(OversamplerTest, WorkBufferIsAligned)
{
    // 16 bytes are four floats. The temporary lives until the end of the full expression, long
    // enough for its address to be read.
    for (uint32_t factor : {2u, 6u, 32u})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(Oversampler(factor).mWork.data()) % 16, 0u);
}

TEST(OversamplerTest, MoveAssignmentTakesOverTheNewInstance)
{
    Oversampler os(2);
    const std::vector<float> warmup = Noise(20, 41);
    Upsampled(os, warmup);
    // The old instance has factor 2 and used memory. After the assignment factor, latency, buffer
    // size and filter memory must all be those of the new one, which the comparison with a fresh
    // instance confirms.
    os = Oversampler(8);
    EXPECT_EQ(os.GetFactor(), 8u);
    EXPECT_EQ(os.mLatency, 5u);
    EXPECT_EQ(os.mWork.size(), 8u);
    Oversampler fresh(8);
    const std::vector<float> in = Noise(20, 42);
    EXPECT_EQ(Upsampled(os, in), Upsampled(fresh, in));
}
} // namespace
