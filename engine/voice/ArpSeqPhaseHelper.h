#pragma once

#include "engine/core/IGenerator.h"

#include <cstdint>

namespace Processor
{
// The step clock of the pattern core: per sample a tick flag (1 where a step starts), the running
// step count and the phase within the step. Steps run at a free rate in steps per second or locked
// to the host tempo and song position with a note-value length; swing lengthens the first step of
// every pair. Input 0 modulates the rate once per block.
class ArpSeqPhaseHelper : public dsp::IGenerator
{
public:
    static constexpr uint32_t kParameterCount = dsp::IGenerator::kGeneratorParameterCount;
    // Range of the free rate, steps per second.
    static constexpr float kMinimumFreeRate = 0.4666f;
    static constexpr float kMaximumFreeRate = 40.0f;

    // Empty module name, one input, no outputs; continuous mode, exponential free rate.
    ArpSeqPhaseHelper();
    ~ArpSeqPhaseHelper() override;

    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool Process(const dsp::ProcessContext& context) override;
    void UpdateRate() override;
    // The clock's buffers are read by the owner; nothing to render.
    bool Generate(const dsp::ProcessContext& context) override;

    // Per-sample buffers of the last block, GetComputedSteps() entries each.
    const float* GetTickBuffer() const { return GetTriggerBuffer(); }
    const float* GetStepCountBuffer() const { return GetCycleBuffer(); }
    // Number of entries written by the last Process (1 in control-rate mode).
    uint32_t GetComputedSteps() const { return mComputedSteps; }

private:
    // Tempo and song position made safe for the clock arithmetic.
    static dsp::ProcessContext SanitizedContext(const dsp::ProcessContext& context);

    uint32_t mComputedSteps = 0;
};
} // namespace Processor
