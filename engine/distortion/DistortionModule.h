#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/ModuleContainer.h"
#include "engine/core/Smoother.h"
#include "engine/distortion/EQVariant.h"
#include "engine/distortion/MainDistoVariant.h"

#include <bitset>
#include <cstdint>
#include <string>

namespace Processor
{
// The distortion section: input gain, pre-equaliser "PreEQ", drive-type selector "Disto", output
// gain, post-equaliser "PostEQ", then an equal-power dry/wet mix with the untouched input. "Preset"
// loads one of fourteen combinations of drive type, drive range, gains and equaliser settings.
// While the mix stands at dry only, the chain rests; it wakes from a reset and is faded in by the mix once
// it has run a few milliseconds unheard.
//
// Inputs: 0 audio (mono), 1 modulation of "DryWet", 2 drive modulation (handed to every drive type).
// Output: 0 audio; it may be the same buffer as input 0.
// Parameters: 0..22 "PreEQ", 23..95 "Disto", 96..118 "PostEQ", then 119 "DryWet",
// 120 "ConfInputGain", 121 "ConfOutputGain", 122 "Preset".
//
// A preset is applied when "Preset" takes a value other than the one applied last (the first update
// after construction applies preset 0). Values set from outside since the previous update (a state
// or preset restore arriving in the same batch as "Preset") keep their values; drive ranges are
// still applied, keeping the normalised position.
class DistortionModule : public dsp::ModuleContainer<EQVariant, MainDistoVariant, EQVariant>
{
public:
    using Container = dsp::ModuleContainer<EQVariant, MainDistoVariant, EQVariant>;

    static constexpr uint32_t kPreEqOffset = kChildOffsets[0];
    static constexpr uint32_t kDistoOffset = kChildOffsets[1];
    static constexpr uint32_t kPostEqOffset = kChildOffsets[2];

    enum OwnParameterIndex : uint32_t
    {
        kDryWetOwn = 0,
        kConfInputGainOwn,
        kConfOutputGainOwn,
        kPresetOwn,
        kOwnParameterCount,
    };
    static constexpr uint32_t kDryWet = kChildParameterCount + kDryWetOwn;
    static constexpr uint32_t kConfInputGain = kChildParameterCount + kConfInputGainOwn;
    static constexpr uint32_t kConfOutputGain = kChildParameterCount + kConfOutputGainOwn;
    static constexpr uint32_t kPreset = kChildParameterCount + kPresetOwn;
    static constexpr uint32_t kParameterCount = kChildParameterCount + kOwnParameterCount;

    static constexpr int kPresetCount = 14;
    static constexpr uint32_t kDistoInputCount = 29;
    static constexpr float kGainMinimumDb = -50.0f;
    static constexpr float kGainMaximumDb = 50.0f;

    explicit DistortionModule(std::string name = "Distortion");
    ~DistortionModule() override;

    // Both remember the index as set from outside until the next UpdateParameters.
    bool SetParameter(uint32_t index, float normalizedValue) override;
    bool SetParameterPlain(uint32_t index, float plainValue) override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool Process(const dsp::ProcessContext& context) override;

    EQVariant& PreEQ() { return Child<0>(); }
    MainDistoVariant& Disto() { return Child<1>(); }
    EQVariant& PostEQ() { return Child<2>(); }

    float GetInputGain() const { return mInputGain; }
    float GetOutputGain() const { return mOutputGain; }
    // The preset applied last, -1 before the first.
    int GetAppliedPreset() const { return mAppliedPreset; }

private:
    using SetMask = std::bitset<kParameterCount>;

    float DryWetTarget(const dsp::ProcessContext& context);
    void ApplyPreset(int preset);
    void PresetPlain(uint32_t index, float plain);
    void PresetEqualiser(uint32_t offset, int preset, bool post);

    SetMask mSetFromOutside;
    int mAppliedPreset = -1;
    dsp::SmootherLPF mDryWet {0.01, 1};
    float mInputGain;
    float mOutputGain;
    uint32_t mCapacity = 0;
    dsp::AlignedFloatVector mBufferStorage;
    float* mMix = nullptr;
    float* mGained = nullptr;
    float* mWet = nullptr;
    // The mix stood at 0 (dry only): the chain does not run.
    bool mChainResting = false;
    // Samples the chain still runs unheard after waking.
    uint32_t mWarmUpLeft = 0;
    uint32_t mWarmUpSamples = 0;
};
} // namespace Processor
