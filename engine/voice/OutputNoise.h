#pragma once

// A quiet band-limited noise floor: xorshift white noise through an 11 kHz low-pass and a 494.2 Hz
// high-pass, scaled by "NoiseGain". No input; output 0 the noise.

#include "engine/core/ChannelBuffers.h"
#include "engine/core/UnitModule.h"

#include <cstdint>
#include <string>

#include <xmmintrin.h>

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

    // Chain's samples with the two filters side by side in one register (lane 0 the low-pass, lane 1 the
    // high-pass one sample behind it), the same operations lane by lane: Start takes the first sample's
    // low-pass, each Next gives a sample and takes the next one's low-pass, Finish gives the last sample.
    struct PairedChain
    {
        uint32_t s;
        float gain;
        __m128 b0, b1, b2, a1, a2;
        __m128 z1, z2;
        __m128 y = _mm_setzero_ps();

        [[gnu::always_inline]] float NextInput()
        {
            s = NextState(s);
            return 2.0f * (static_cast<float>(s) * 2.3283064e-10f) - 1.0f;
        }
        // One step of both filters.
        [[gnu::always_inline]] void Step(__m128 x)
        {
            y = _mm_add_ps(_mm_mul_ps(b0, x), z1);
            z1 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(b1, x), _mm_mul_ps(a1, y)), z2);
            z2 = _mm_sub_ps(_mm_mul_ps(b2, x), _mm_mul_ps(a2, y));
        }
        [[gnu::always_inline]] float HighPassOut() const
        {
            return _mm_cvtss_f32(_mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1))) * gain;
        }
        [[gnu::always_inline]] void Start()
        {
            const __m128 z1Before = z1;
            const __m128 z2Before = z2;
            Step(_mm_set_ss(NextInput()));
            z1 = _mm_move_ss(z1Before, z1);
            z2 = _mm_move_ss(z2Before, z2);
        }
        [[gnu::always_inline]] float Next()
        {
            // {next input, this sample's low-pass output, 0, 0}
            const __m128 x = _mm_movelh_ps(_mm_unpacklo_ps(_mm_set_ss(NextInput()), y), _mm_setzero_ps());
            Step(x);
            return HighPassOut();
        }
        [[gnu::always_inline]] float Finish()
        {
            const __m128 z1Before = z1;
            const __m128 z2Before = z2;
            Step(_mm_movelh_ps(_mm_unpacklo_ps(_mm_setzero_ps(), y), _mm_setzero_ps()));
            z1 = _mm_move_ss(z1, z1Before);
            z2 = _mm_move_ss(z2, z2Before);
            return HighPassOut();
        }
    };
    PairedChain BeginPairedChain() const
    {
        const Biquad& l = mLowPass;
        const Biquad& h = mHighPass;
        return {mState,
                mGain,
                _mm_setr_ps(l.b0, h.b0, 0.0f, 0.0f),
                _mm_setr_ps(l.b1, h.b1, 0.0f, 0.0f),
                _mm_setr_ps(l.b2, h.b2, 0.0f, 0.0f),
                _mm_setr_ps(l.a1, h.a1, 0.0f, 0.0f),
                _mm_setr_ps(l.a2, h.a2, 0.0f, 0.0f),
                _mm_setr_ps(l.z1, h.z1, 0.0f, 0.0f),
                _mm_setr_ps(l.z2, h.z2, 0.0f, 0.0f)};
    }
    // After Finish.
    void EndPairedChain(const PairedChain& chain)
    {
        mState = chain.s;
        alignas(16) float z1[4];
        alignas(16) float z2[4];
        _mm_store_ps(z1, chain.z1);
        _mm_store_ps(z2, chain.z2);
        mLowPass.z1 = z1[0];
        mLowPass.z2 = z2[0];
        mHighPass.z1 = z1[1];
        mHighPass.z2 = z2[1];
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
