#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/core/XorShiftRandom.h"
#include "engine/fx/LFOContainer.h"

#include <array>
#include <cstdint>

namespace dsp
{
// Stereo phaser: 2 to 12 first-order all-pass stages with feedback around the cascade, mixed with the
// dry signal and corrected for loudness; the break frequency is swept by the LFO.
// Inputs: 0 left, 1 right, 2 "Gain" modulation, 3 LFO rate modulation, 4 "Feedback" modulation,
// 5 sweep modulation (added to the "Freq" position). Outputs: 0 left, 1 right.
class Phaser : public LFOContainer
{
public:
    enum ParameterIndex : uint32_t
    {
        kGain = kFirstOwnParameter,
        kFreq,
        kNPoles,
        kFeedback,
        kLFOAmount,
        kStereo,
        kLFOWaveform,
    };
    static constexpr uint32_t kParameterCount = kLFOWaveform + 1;
    static constexpr uint32_t kMaxStages = 12;
    // Loudness compensation by feedback x 100.
    static const std::array<float, 101> kCompensation;

    explicit Phaser(uint32_t seed = ClockSeed());
    ~Phaser() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    // The compensation at feedback fb (0 to 0.99), interpolated between entries.
    static float Compensation(float fb);

    uint32_t GetStageCount() const { return mStageCount; }

private:
    struct Channel
    {
        float mOutputs[kMaxStages] = {};
        float mPreviousInput = 0.0f;
        void Clear()
        {
            for (float& y : mOutputs)
                y = 0.0f;
            mPreviousInput = 0.0f;
        }
    };

    float CoefficientFor(float hz) const;
    void ClearStages();

    float mSampleRate = 44100.0f;
    float mTwiceSampleRate = 88200.0f;
    float mStaticCoefficient = 0.0f;
    float mStaticOmega = 0.0f;
    uint32_t mStageCount = 2;
    float mDepth = 0.0f;
    bool mSweepActive = false;
    int mWaveform = 0;
    uint32_t mMaxBlockSize = 0;
    Channel mChannels[2];

    SmootherInterpLPF mGainSmoother {0.01, 1};
    SmootherInterpLPF mFeedbackSmoother {0.01, 1};
    SmootherSRL mCoefficientSlews[2] = {SmootherSRL(0.01f, 1.0f, 1), SmootherSRL(0.01f, 1.0f, 1)};

    AlignedFloatVector mStorage;
    float* mGain = nullptr;
    float* mNorm = nullptr;
    float* mFeedback = nullptr;
    float* mComp = nullptr;
    float* mCoefficients[2] = {};
    float* mLFOBuffers[2] = {};
    float* mSilence = nullptr;
};
} // namespace dsp
