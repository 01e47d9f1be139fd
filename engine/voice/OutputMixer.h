#pragma once

// The voice's output stage: an optional drive into an asymmetric fold-over clipper with automatic level
// compensation. Input 0 the amplified voice, output 0 the driven voice (in place is allowed).

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"

#include <cstdint>
#include <string>

namespace Processor
{
class OutputMixer : public dsp::UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 3;
    enum ParameterIndex : uint32_t
    {
        kMixerOnOff = 0,
        kMixerInputGain = 1,
        kConfMixerOutputGain = 2,
    };

    explicit OutputMixer(std::string name = "OutputMixer");
    ~OutputMixer() override;

    // The clipper on the driven sample x = -2 x gain x input.
    static float Clip(float x)
    {
        if (x <= -2.55f)
            x = x >= -3.05f ? (1.15f * x + 6.865f) * x + 7.4778748f : -3.22f - 0.15f * x;
        return x;
    }

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool Process(const dsp::ProcessContext& context) override;

    bool IsOn() const { return mOn; }
    float GetOutputGain() const { return mOutputGain; }
    // The last block's input gain and compensation at sample i.
    float GetGain(uint32_t i) const { return mBuffers[kGain][i]; }
    float GetCompensation(uint32_t i) const { return mBuffers[kCompensation][i]; }

private:
    enum Buffer : uint32_t
    {
        kWork = 0,
        kGain = 1,
        kCompensation = 2,
    };

    bool mOn = false;
    float mOutputGain = 1.0f;
    uint32_t mBlockSize = 4;
    dsp::SmootherInterpLPF mInputGain {0.01, 1};
    dsp::SmootherInterp mCompensation;
    // The last block filled both buffers with these targets (bits).
    bool mBuffersSettled = false;
    uint64_t mSettledGain = 0;
    uint32_t mSettledCompensation = 0;
    dsp::AlignedFloatVector mStorage;
    float* mBuffers[3] = {nullptr, nullptr, nullptr};
};
} // namespace Processor
