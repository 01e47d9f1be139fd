#pragma once

// The voice amplifier: a DC-blocking high-pass, the input gain, the envelope and the output gain.
// Inputs: 0 the signal, 1 the envelope. Output 0: the amplified signal.

#include "engine/core/ChannelBuffers.h"
#include "engine/core/UnitModule.h"

#include <cstdint>
#include <string>

namespace Processor
{
class VCA303 : public dsp::UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 3;
    enum ParameterIndex : uint32_t
    {
        kConfAmpIn = 0,
        kConfAmpOut = 1,
        kConfEnvDisable = 2,
    };
    enum Input : uint32_t
    {
        kInSignal = 0,
        kInEnvelope = 1,
    };

    explicit VCA303(std::string name = "VCA303");
    ~VCA303() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool Process(const dsp::ProcessContext& context) override;

    // Process's per-sample chain, for a caller that runs it beside other work: BeginChain after UpdateParameters,
    // Next once per sample with the signal and the envelope, EndChain after the last sample.
    struct Chain
    {
        float p;
        float s;
        float inputGain;
        float outputGain;
        bool envelopeOn;

        [[gnu::always_inline]] float Next(float x, float envelope)
        {
            const float y = p * x + s;
            s = -p * x + p * y;
            float out = y * inputGain;
            if (envelopeOn)
                out *= envelope;
            return out * outputGain;
        }
    };
    Chain BeginChain() const { return {mP, mBlockerState, mInputGain, mOutputGain, !mEnvelopeDisabled}; }
    void EndChain(const Chain& chain) { mBlockerState = chain.s; }
    uint32_t GetCapacity() const { return mCapacity; }

    float GetInputGain() const { return mInputGain; }
    float GetOutputGain() const { return mOutputGain; }
    // The DC blocker's coefficient p.
    float GetBlockerCoefficient() const { return mP; }

private:
    float mInputGain = 1.0f;
    float mOutputGain = 1.0f;
    bool mEnvelopeDisabled = false;
    float mP = 1.0f;
    float mBlockerState = 0.0f;
    uint32_t mCapacity = 0;
    dsp::AlignedFloatVector mStorage;
    float* mBuffer[1] = {nullptr};
};
} // namespace Processor
