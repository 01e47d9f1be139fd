#pragma once

// A quiet band-limited noise floor: xorshift white noise through an 11 kHz low-pass and a 494.2 Hz
// high-pass, scaled by "NoiseGain". No input; output 0 the noise.

#include "engine/core/ChannelBuffers.h"
#include "engine/core/UnitModule.h"

#include <cstdint>
#include <string>

namespace Processor
{
class OutputNoise : public dsp::UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 1;
    enum ParameterIndex : uint32_t
    {
        kNoiseGain = 0,
    };

    // Transposed direct form II biquad.
    struct Biquad
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float z1 = 0.0f, z2 = 0.0f;

        float Run(float x)
        {
            const float y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    // Seeded from the clock.
    explicit OutputNoise(std::string name = "OutputNoise");
    OutputNoise(std::string name, uint32_t seed);
    ~OutputNoise() override;

    // Microseconds of the system clock, modulo 2^32.
    static uint32_t ClockSeed();

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool Process(const dsp::ProcessContext& context) override;

    // Process's per-sample chain with the generator and the filters in locals, for a caller that runs it beside
    // other work: BeginChain after UpdateParameters, Next once per sample, EndChain after the last sample.
    struct Chain
    {
        uint32_t s;
        Biquad lowPass;
        Biquad highPass;
        float gain;

        [[gnu::always_inline]] float Next()
        {
            s = NextState(s);
            const float u = 2.0f * (static_cast<float>(s) * 2.3283064e-10f) - 1.0f;
            return highPass.Run(lowPass.Run(u)) * gain;
        }
    };
    Chain BeginChain() const { return {mState, mLowPass, mHighPass, mGain}; }
    void EndChain(const Chain& chain)
    {
        mState = chain.s;
        mLowPass = chain.lowPass;
        mHighPass = chain.highPass;
    }
    uint32_t GetCapacity() const { return mCapacity; }

    uint32_t GetState() const { return mState; }
    float GetGain() const { return mGain; }

    // One xorshift step.
    static uint32_t NextState(uint32_t s)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }

private:
    uint32_t mState;
    float mGain = 0.0f;
    Biquad mLowPass;
    Biquad mHighPass;
    uint32_t mCapacity = 0;
};
} // namespace Processor
