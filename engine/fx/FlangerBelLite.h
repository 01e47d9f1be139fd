#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/core/XorShiftRandom.h"
#include "engine/fx/FilterSections.h"
#include "engine/fx/LFOContainer.h"

#include <cstdint>
#include <string>

namespace dsp
{
// Stereo flanger on a model of an analog bucket-brigade delay of 256 stages: the input is band-limited,
// clocked into the stages at a frequency set by a control voltage (manual position plus LFO sweep), read
// out with a band-limited reconstruction, shaped by the output filters, fed back through the
// regeneration path and mixed with the dry signal.
// Inputs: 0 left, 1 right, 2 "MixWet" modulation, 3 "ManualRange" modulation. Outputs: 0 left, 1 right.
class FlangerBelLite : public LFOContainer
{
public:
    enum ParameterIndex : uint32_t
    {
        kMixWet = kFirstOwnParameter,
        kRegen,
        kAutoRateUnSync,
        kAutoRateSync,
        kAutoSync,
        kAutoDepth,
        kManualRange,
        kReverseMod,
        kStereoInputMix,
    };
    static constexpr uint32_t kParameterCount = kStereoInputMix + 1;
    static constexpr uint32_t kStages = 256;
    // The idle level of the stages and the reconstruction offset that cancels it.
    static constexpr float kIdleLevel = -7.24f;
    static constexpr float kOutputOffset = 7.36f;

    using FirstOrder = FirstOrderSection;
    using SecondOrder = SecondOrderSection;
    struct ThirdOrder
    {
        float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    };
    // Every filter of one sample rate.
    struct Coefficients
    {
        SecondOrder mInputLowPass;
        ThirdOrder mOutputLowPass1;
        ThirdOrder mOutputLowPass2;
        FirstOrder mHighPass7Hz;
        FirstOrder mHighPassHalfHz;
        FirstOrder mHighPass380Hz;
        FirstOrder mHighPass11Hz;
        FirstOrder mLowPass7600Hz;
    };
    static Coefficients ComputeCoefficients(double sampleRate);
    // The BBD clock frequency in Hz for a control voltage.
    static float ClockFrequency(float controlVoltage);

    explicit FlangerBelLite(std::string name = "FlangerBelLite", uint32_t seed = ClockSeed());
    ~FlangerBelLite() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    // The reconstructed BBD output of the last sample of the last block, before the output filters.
    float GetLastReconstruction(uint32_t channel) const { return mChannels[channel & 1].mLastReconstruction; }

private:
    struct Channel
    {
        float mStages[kStages] = {};
        uint32_t mWriteIndex = 0;
        float mPhase = 0.0f;
        float mLastWritten = kIdleLevel;
        float mR0 = kIdleLevel, mR1 = kIdleLevel, mR2 = kIdleLevel;
        float mInputLowPass[2] = {};
        float mOutputLowPass1[3] = {};
        float mOutputLowPass2[3] = {};
        float mHighPass7Hz = 0.0f;
        float mHighPassHalfHz = 0.0f;
        float mHighPass380Hz = 0.0f;
        float mHighPass11Hz = 0.0f;
        float mLowPass7600Hz = 0.0f;
        float mFeedbackTap = 0.0f;
        float mLastReconstruction = 0.0f;
        SmootherSRL mControlSlew {0.01f, 1.0f, 1};
    };

    void RunBBD(Channel& channel, const float* x, const float* clock, float* wet, uint32_t n);

    Coefficients mCoefficients;
    Channel mChannels[2];
    float mSampleRate = 44100.0f;
    uint32_t mMaxBlockSize = 0;
    float mLFORate = 0.5f;
    float mDepth = 0.0f;
    float mManual = 0.0f;
    float mRegeneration = 0.0f;
    bool mGainsHeld = false;
    SmootherInterpLPF mMixSmoother {0.01, 1};
    SmootherSRL mStereoMixSlew {0.01f, 1.0f, 1};

    AlignedFloatVector mStorage;
    float* mDry[2] = {};
    float* mFiltered[2] = {};
    float* mLFOBuffers[2] = {};
    float* mControl[2] = {};
    float* mClock[2] = {};
    float* mWetOut[2] = {};
    float* mWetGain = nullptr;
    float* mDryGain = nullptr;
    float* mStereoRamp = nullptr;
    float* mMixed[2] = {};
    float* mSilence = nullptr;
};
} // namespace dsp
