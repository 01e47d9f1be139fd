#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/UnitModule.h"

#include <cstdint>
#include <string>

namespace dsp
{
// Splits a mono or stereo signal into low, mid and high bands with two fourth-order Linkwitz-Riley
// crossovers (each filter two identical second-order Butterworth sections). A band that is off leaves
// its content in the mid band and its outputs silent.
// Inputs: 0 left, 1 right (an absent input is silence). Outputs: 0 low left, 1 low right, 2 mid left,
// 3 mid right, 4 high left, 5 high right; in mono only 0, 2 and 4 are written.
class MultibandSplitter : public UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 5;

    enum ParameterIndex : uint32_t
    {
        kLowMidCrossover = 0,
        kMidHighCrossover,
        kLowOnOff,
        kHighOnOff,
        kStereo,
    };

    // One direct-form-I biquad section with its own coefficients and a state per channel.
    struct Section
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float x1[2] = {0.0f, 0.0f};
        float x2[2] = {0.0f, 0.0f};
        float y1[2] = {0.0f, 0.0f};
        float y2[2] = {0.0f, 0.0f};

        float Process(float x, uint32_t c)
        {
            const float y = b0 * x + b1 * x1[c] + b2 * x2[c] - a1 * y1[c] - a2 * y2[c];
            x2[c] = x1[c];
            x1[c] = x;
            y2[c] = y1[c];
            y1[c] = y;
            return y;
        }
        void Clear();
    };

    // Two identical sections: a Linkwitz-Riley filter of the fourth order.
    struct Filter
    {
        Section mSections[2];
        float Process(float x, uint32_t c) { return mSections[1].Process(mSections[0].Process(x, c), c); }
        void Clear();
        void SetCoefficients(float b0, float b1, float b2, float a1, float a2);
    };

    explicit MultibandSplitter(std::string name = "MultibandSplitter");
    ~MultibandSplitter() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    uint32_t GetChannelCount() const { return mChannelCount; }
    bool IsLowBandOn() const { return mLowOn; }
    bool IsHighBandOn() const { return mHighOn; }
    const Filter& LowPass1() const { return mLP1; }
    const Filter& HighPass1() const { return mHP1; }

private:
    void SetCrossover(Filter& lowPass, Filter& highPass, float frequency) const;

    float mSampleRate = 1.0f;
    uint32_t mChannelCount = 2;
    bool mLowOn = true;
    bool mHighOn = true;
    Filter mLP1, mHP1, mLP2, mHP2;
};
} // namespace dsp
