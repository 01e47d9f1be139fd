#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"

#include <cstdint>
#include <string>

namespace dsp
{
// A variable rectifier: after a smoothed input gain, every sample below the level -"Center" is left
// (slope 0), clamped (0.5) or mirrored (1) about the level, the corner rounded by a quadratic of
// half-width "Knee"; a 20 Hz high-pass removes the resulting DC; output gain and optional
// compensation follow. All four controls are smoothed per sample.
//
// Inputs: 0/1 left/right, 2..5 modulation of "Gain", "Center", "Slope", "Knee", 6/7 feedback returns.
// Outputs: 0/1 left/right, 2/3 feedback sends (after the high-pass, before the output gain). The
// control ramps cover the maximum block size given to Init, which the block length must equal.
class Rectifier : public UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 9;

    enum Parameter : uint32_t
    {
        kGain = 0,
        kCenter,
        kSlope,
        kKnee,
        kStereo,
        kAutoComp,
        kConfFeedbackOn,
        kConfGainStagingIn,
        kConfGainStagingOut,
    };

    explicit Rectifier(std::string name);
    ~Rectifier() override;

    // The static shaping of one sample for level l, slope s and knee k.
    static float Shape(float x, float level, float slope, float knee);
    // The compensation gain (linear) for a "Center" c and a "Slope" s.
    static float Comp(float center, float slope);

    uint32_t GetChannelCount() const { return mChannelCount; }

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

private:
    float mSampleRate = 44100.0f;
    uint32_t mMaximumBlockSize = 0;
    float mInvMaximumBlockSize = 1.0f;
    uint32_t mChannelCount = 0;
    bool mStereo = true;
    SmootherInterpLPF mGainSmoother {0.01, 1};
    SmootherInterpLPF mLevelSmoother {0.01, 1};
    SmootherInterpLPF mSlopeSmoother {0.01, 1};
    SmootherInterpLPF mKneeSmoother {0.01, 1};
    bool mAutoComp = false;
    bool mFeedback = false;
    float mStagingIn = 0.0f;
    float mOutputGain = 1.0f;
    float mCompState = 1.0f;
    float mB0 = 1.0f, mB1 = 0.0f, mB2 = 0.0f, mA1 = 0.0f, mA2 = 0.0f;
    float mS1[2] = {0.0f, 0.0f};
    float mS2[2] = {0.0f, 0.0f};
    AlignedFloatVector mBufferStorage;
    float* mGainRamp = nullptr;
    float* mLevelRamp = nullptr;
    float* mSlopeRamp = nullptr;
    float* mKneeRamp = nullptr;
    float* mCompRamp = nullptr;
    float* mWork[2] = {nullptr, nullptr};
};
} // namespace dsp
