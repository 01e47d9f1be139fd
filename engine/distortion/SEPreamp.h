#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"

#include <array>
#include <cstdint>

namespace dsp
{
// A single-ended transistor gain stage for one or two channels: smoothed gain in dB, a fixed, slightly
// asymmetric clipping curve held in a table, a 10.5 kHz low-pass, output gain and optional gain
// compensation.
//
// Inputs: 0/1 left/right, 2 modulation of "Gain", 3/4 feedback returns. Outputs: 0/1 left/right,
// 2/3 feedback sends (before output gain and compensation, only with "ConfFeedbackOn").
class SEPreamp : public UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 6;
    static constexpr uint32_t kTableSize = 1005;

    enum Parameter : uint32_t
    {
        kGain = 0,
        kStereo,
        kConfAutoComp,
        kConfFeedbackOn,
        kConfGainStagingIn,
        kConfGainStagingOut,
    };

    SEPreamp();
    ~SEPreamp() override;

    // The transfer table: entry i belongs to the input i / 499.5 - 1.004004.
    static const std::array<float, kTableSize>& TransferTable();
    // The static curve: the input clipped to [-1, 1], looked up with linear interpolation.
    static float Shape(float v);
    // The compensation in dB for a drive of g dB.
    static float CompDb(float g);

    uint32_t GetChannelCount() const { return mChannelCount; }

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

private:
    struct LowPassState
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    float mSampleRate = 1.0f;
    float mStagingIn = 0.0f;
    uint32_t mChannelCount = 2;
    float mB0 = 1.0f, mB1 = 0.0f, mB2 = 0.0f, mA1 = 0.0f, mA2 = 0.0f;
    LowPassState mLowPass[2];
    SmootherInterpLPF mGainSmoother {0.01, 1};
    bool mAutoComp = false;
    bool mFeedback = false;
    float mCompState = 1.0f;
    uint32_t mMaximumBlockSize = 0;
    float mInvMaximumBlockSize = 1.0f;
    float mOutputGain = 1.0f;
    AlignedFloatVector mBufferStorage;
    float* mGainRamp = nullptr;
    float* mCompRamp = nullptr;
    float* mGained[2] = {nullptr, nullptr};
};
} // namespace dsp
