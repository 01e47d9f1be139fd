#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/LFO.h"
#include "engine/core/ModuleContainer.h"
#include "engine/core/Smoother.h"
#include "engine/fx/MultibandSplitter.h"

#include <cstdint>
#include <string>

namespace dsp
{
// Auto-pan: a stereo LFO moves the signal between the outputs around a static pan position, with a
// linear or an equal-power law, an optional inversion of the movement and an optional low-mono mode
// (the band below the crossover stays centred, only the rest is panned).
// Inputs: 0 left, 1 right, 2 LFO rate modulation, 3 "Amount" modulation, 4 "Pan" modulation.
// Outputs: 0 left, 1 right.
class StereoPan : public ModuleContainer<LFO, MultibandSplitter>
{
public:
    static constexpr uint32_t kLFOOffset = 0;
    static constexpr uint32_t kSplitterOffset = LFO::kParameterCount;
    enum ParameterIndex : uint32_t
    {
        kAmount = LFO::kParameterCount + MultibandSplitter::kParameterCount,
        kLoMono,
        kLoMonoCutoff,
        kPan,
        kPanMode,
        kInvert,
    };
    static constexpr uint32_t kParameterCount = kInvert + 1;

    explicit StereoPan(std::string name = "StereoPan");
    ~StereoPan() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    LFO& GetLFO() { return Child<0>(); }
    MultibandSplitter& GetSplitter() { return Child<1>(); }

private:
    ModuleParameter& Own(uint32_t index) { return OwnParameter(index - kChildParameterCount); }
    bool OwnDirty(uint32_t index) const { return IsOwnDirty(index - kChildParameterCount); }

    bool mLowMono = false;
    int mPanMode = 0;
    bool mInvert = false;
    uint32_t mMaxBlockSize = 0;

    SmootherInterpLPF mLFOSmoothers[2] = {SmootherInterpLPF(0.05, 1), SmootherInterpLPF(0.05, 1)};
    SmootherInterpLPF mAmountSmoother {0.05, 1};
    SmootherInterpLPF mPanSmoother {0.05, 1};
    SmootherLPF mCutoffSmoother {0.05, 1};

    AlignedFloatVector mStorage;
    float* mLFOBuffers[2] = {};
    float* mAmount = nullptr;
    float* mPan = nullptr;
    float* mSplit[6] = {};
    float* mSpare = nullptr;
};
} // namespace dsp
