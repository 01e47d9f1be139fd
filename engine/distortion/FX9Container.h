#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/OrderableBus.h"
#include "engine/core/Smoother.h"
#include "engine/distortion/FXVariant.h"

#include <array>
#include <cstdint>

namespace Processor
{
// The effect chain: four effect slots "FX1" to "FX4", run in series (with a send bus for reverb and
// delay slots in send mode) or as two buses of two slots (FX1 into FX2, FX3 into FX4) mixed with their
// own levels, around an input gain that is undone at the output.
//
// Inputs: 0/1 audio, 2-5 each slot's dry/wet modulation (reaching its "SendLevel"), 6-9 each slot's
// parameter modulation. Outputs: 0/1 audio. Parameters: 532 per slot (0-2127), then "FX_Routing",
// "FX_Enable", "__FX_InGainCompensated", "FX_Bus1_Volume", "FX_Bus2_Volume" (2128-2132).
class FX9Container : public engine::OrderableBus<FXVariant, FXVariant, FXVariant, FXVariant>
{
public:
    using Base = engine::OrderableBus<FXVariant, FXVariant, FXVariant, FXVariant>;

    static constexpr uint32_t kSlotParameterCount = FXVariant::kParameterCount;

    enum ParameterIndex : uint32_t
    {
        kRouting = kChildParameterCount,
        kEnable,
        kInGainCompensated,
        kBus1Volume,
        kBus2Volume,
    };
    static constexpr uint32_t kParameterCount = kBus2Volume + 1;
    static constexpr uint32_t kInputCount = 10;

    // delaySignal2AtEntry19: a Delay slot's parameter modulation goes to entry 19 (else 13).
    explicit FX9Container(bool delaySignal2AtEntry19);
    ~FX9Container() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool Process(const dsp::ProcessContext& context) override;
    void ProcessSlot(const dsp::ProcessContext& context, uint32_t slot, const std::array<float*, 2>& inputs,
                     const std::array<float*, 2>& outputs) override;

    FXVariant& Slot(uint32_t index);
    // The worker that builds and frees the slots' line memory (FXVariant::SetLineMemoryWorker).
    void SetLineMemoryWorker(dsp::EngineResourceManager* worker);
    // Off the rendering thread while the chain does not render: every slot's waiting type change goes ahead.
    void SettlePendingTypes();
    float GetInputGain() const { return mGain[0]; }

private:
    dsp::ModuleParameter& Own(uint32_t index) { return OwnParameter(index - kChildParameterCount); }
    bool OwnDirty(uint32_t index) const { return IsOwnDirty(index - kChildParameterCount); }
    bool IsEnabled() { return Own(kEnable).GetNormalized() >= 0.5f; }
    float BusLevel(uint32_t volumeIndex);
    void WireModulation(uint32_t slot, const dsp::ProcessContext& context);
    void RunSlot(uint32_t slot, const dsp::ProcessContext& context, float* outL, float* outR);

    bool mDelaySignal2AtEntry19;
    int32_t mRoutingMode = 0;
    alignas(16) float mGain[4] = {};
    alignas(16) float mInverseGain[4] = {};

    dsp::SmootherLPF mBus1Level {0.005, 1};
    dsp::SmootherLPF mBus2Level {0.005, 1};
    bool mFirstSlot = false;

    dsp::AlignedFloatVector mStorage;
    float* mBusA[2] = {};
    float* mBusB[2] = {};
    float* mCompensated[2] = {};
    float* mBus1Ramp = nullptr;
    float* mBus2Ramp = nullptr;
    uint32_t mBlockSize = 0;

    std::array<std::array<float*, FXVariant::kDeclaredInputCount>, kSlotCount> mSlotInputs {};
};
} // namespace Processor
