#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"

#include <cstdint>
#include <string>

namespace dsp
{
// Mid/side width stage: the side signal scaled by a smoothed factor (0 mono, 0.5 unchanged, 1 twice
// the side), optionally compensated in gain. Inputs: 0 left, 1 right, 2 modulation of "MidSideMix".
// Outputs: 0 left, 1 right.
class StereoEnhancer : public UnitModule
{
public:
    enum ParameterIndex : uint32_t
    {
        kMidSideMix = 0,
        kConfGainComp,
    };
    static constexpr uint32_t kParameterCount = 2;
    static constexpr uint32_t kMixModulationInput = 2;

    explicit StereoEnhancer(std::string name = "StereoEnhancer");
    ~StereoEnhancer() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

private:
    SmootherLPF mMixSmoother {0.01, 1};
    AlignedFloatVector mStorage;
    float* mMix = nullptr;
    uint32_t mMaxBlockSize = 0;
    bool mGainCompensation = true;
};
} // namespace dsp
