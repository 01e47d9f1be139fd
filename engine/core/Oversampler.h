#pragma once

// Up- and down-sampling of one channel by an integer factor through a cascade of biquad sections
// (transposed direct form II), with separate filter memories for the two directions.

#include "engine/core/ChannelBuffers.h"
#include "engine/core/OversamplerCoefficients.h"
#include "engine/core/WideKernels.h"

#include <cstdint>
#include <vector>

namespace dsp
{
class Oversampler
{
public:
    // Clamps the factor to 32 and takes its set from OversamplerFilterSets; a factor the table lacks
    // gets EmptyOversamplerFilterSet (silence).
    explicit Oversampler(uint32_t factor);
    // Uses the given set with the factor unchanged.
    Oversampler(uint32_t factor, OversamplerCoefficients coefficients);

    Oversampler(Oversampler&&) noexcept = default;
    Oversampler& operator=(Oversampler&&) noexcept = default;
    Oversampler(const Oversampler&) = delete;
    Oversampler& operator=(const Oversampler&) = delete;

    // Loads a set into a freshly constructed object.
    void SetCoefficients(const OversamplerCoefficients& coefficients);

    // count base-rate samples in, count * factor high-rate samples out; the buffers must not overlap.
    void Upsample(const float* input, float* output, uint32_t count);
    // count * factor high-rate samples in, count base-rate samples out (the first filtered sample of each group).
    void Downsample(const float* input, float* output, uint32_t count);
    // Downsample of input, which produce(j) fills in place: each high-rate sample j is produced shortly
    // before the cascade reads it, so that a serial producer's work overlaps the cascade's. The same
    // output as producing the whole block first. Defined in OversamplerWavefront.h. kEights: the cascade's
    // eight sections in one vector, for callers compiled for the wider instruction set.
    template <bool kEights = false, class Produce>
    [[gnu::always_inline]] inline void DownsampleProducing(float* input, float* output, uint32_t count,
                                                           Produce& produce);
    // One base-rate sample into the factor high-rate samples of mWork; mCursor is set to 0.
    void UpsampleSample(float x);
    // The factor samples of mWork back to one base-rate sample.
    float DownsampleSample();
    // Zeroes both filter memories; mWork and mCursor keep their contents.
    void Clear();

    uint32_t GetFactor() const { return mFactor; }
    uint32_t GetSectionCount() const { return mSectionCount; }

private:
    // One body, compiled for the baseline and for the wider instruction set (WideKernels.h), its lanes in
    // two four-lane vectors or one eight-lane vector.
    struct NoProducer;
    struct WavefrontPairs;
    struct WavefrontEights;
    template <class Wavefront, class Produce>
    [[gnu::always_inline]] inline void DownsampleWavefrontBody(const float* input, float* output, uint32_t count,
                                                               Produce& produce);
    void DownsampleWavefrontBaseline(const float* input, float* output, uint32_t count);
    ZORVEK_WIDE_KERNEL void DownsampleWavefrontWide(const float* input, float* output, uint32_t count);

    struct Denominator
    {
        float a1;
        float a2;
    };
    struct State
    {
        float s1;
        float s2;
    };

    float RunCascade(float x, State* state) const;
    // Downsample for a cascade of exactly kWavefrontSections sections.
    void DownsampleWavefront(const float* input, float* output, uint32_t count);

    static constexpr uint32_t kWavefrontSections = 8;
    static constexpr int32_t kProduceLead = 4;

    uint32_t mFactor = 0;

public:
    uint32_t mLatency = 0; // base-rate samples of one Upsample and one Downsample together

private:
    float mGain = 0.0f;
    float mUpGain = 0.0f;
    std::vector<float> mNumerators;
    std::vector<Denominator> mDenominators;
    std::vector<State> mUpState;
    std::vector<State> mDownState;

public:
    // The high-rate group of the per-sample pair, processed in place by the owner between the two calls.
    AlignedFloatVector mWork;
    uint32_t mCursor = 0;

private:
    uint32_t mSectionCount = 0;
};
} // namespace dsp
