#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/DelayLineBase.h"
#include "engine/core/DelayLineMemory.h"
#include "engine/core/LFO.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"
#include "engine/core/XorShiftRandom.h"

#include <cstdint>
#include <string>

namespace dsp
{
// Multi-voice modulated delay: up to three voices per channel, each a delay line read at a position
// swept by its own LFO, with a switchable low-pass and high-pass on each line's output (heard and fed
// back) and an equal-power dry/wet mix.
// Inputs: 0 left, 1 right (absent: the left input feeds both), 2 "DryWet" modulation, 3 rate
// modulation of every voice LFO, 4 "Feedback" modulation. Outputs: 0 left, 1 right (may be absent).
class Chorus : public UnitModule
{
public:
    enum ParameterIndex : uint32_t
    {
        kDryWet = 0,
        kDelay,
        kDepth,
        kFreq,
        kFeedback,
        kFBPolarity,
        kStereoMode,
        kVoices,
        kLFOShape,
        kMidiSync,
        kRateSyncedType,
        kRateSynced,
        kLPFfc,
        kHPFfc,
        kLPFOn,
        kHPFOn,
    };
    static constexpr uint32_t kParameterCount = 16;
    static constexpr uint32_t kMaxVoices = 3;

    explicit Chorus(std::string name = "Chorus", uint32_t seed = ClockSeed());
    ~Chorus() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    // The memory of the delay lines, lent by an owner that keeps memory only for the modules that can run.
    template <typename F>
    void ForEachLineMemory(F&& f)
    {
        f(mLineMemory);
    }
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    uint32_t GetVoiceCount() const { return mVoiceCount; }
    uint32_t GetChannelCount() const { return mChannelCount; }
    int GetLineLength(uint32_t voice) const { return mLines[voice % kMaxVoices].mSize; }
    float GetReadOffset(uint32_t voice) const { return mOffsets[voice % kMaxVoices]; }
    LFO& GetVoiceLFO(uint32_t voice) { return mLFOs[voice % kMaxVoices]; }

private:
    struct FirstOrder
    {
        float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    };

    void ComputeLowPass(float fc);
    void ComputeHighPass(float fc);
    float CutoffInRange(float fc) const;
    // Delay and depth in samples from the parameters.
    void DelayAndDepth(float& delay, float& depth);
    float Plain(uint32_t index) { return mParameters[index].GetPlain(); }
    float PlainClamped(uint32_t index);

    LFO mLFOs[kMaxVoices];
    DelayLineBase<float> mLines[2 * kMaxVoices];
    DelayLineMemory mLineMemory;
    float mLowPassState[2 * kMaxVoices] = {};
    float mHighPassState[2 * kMaxVoices] = {};
    FirstOrder mLowPass;
    FirstOrder mHighPass;
    float mLowPassCutoff = -1.0f;
    float mHighPassCutoff = -1.0f;

    SmootherInterpLPF mMixSmoother {0.01, 1};
    SmootherLPF mDelaySmoother {0.2, 1};
    SmootherLPF mDepthSmoother {0.2, 1};
    SmootherLPF mFeedbackSmoother {0.01, 1};
    SmootherSRL mLowPassSlew {0.1f, 1.0f, 1};
    SmootherSRL mHighPassSlew {0.1f, 1.0f, 1};
    SmootherInterpLPF mVoiceSmoothers[2 * kMaxVoices] = {SmootherInterpLPF(0.01, 1), SmootherInterpLPF(0.01, 1),
                                                         SmootherInterpLPF(0.01, 1), SmootherInterpLPF(0.01, 1),
                                                         SmootherInterpLPF(0.01, 1), SmootherInterpLPF(0.01, 1)};

    AlignedFloatVector mStorage;
    float* mLFOBuffers[2][kMaxVoices] = {};
    float* mMix = nullptr;
    float* mDepthBuffer = nullptr;
    float* mDelayBuffer = nullptr;
    float* mDry = nullptr;
    float* mWet = nullptr;
    float* mFeedbackBuffer = nullptr;

    float mSampleRate = 44100.0f;
    float mInverseSampleRate = 1.0f / 44100.0f;
    uint32_t mMaxBlockSize = 0;
    uint32_t mVoiceCount = 1;
    float mInverseVoices = 1.0f;
    float mVoiceWeight = 1.0f;
    float mOffsets[kMaxVoices] = {};
    float mRate = 0.99f;
    float mFreqMin = 0.1f;
    float mFreqMax = 5.0f;
    float mDelayMax = 20.0f;
    float mDepthMax = 10.0f;
    float mFeedbackSign = 1.0f;
    uint32_t mChannelCount = 1;
    bool mStereo = false;
    bool mLowPassOn = false;
    bool mHighPassOn = false;
    bool mGainsCurrent = false;
    uint32_t mGainsLength = 0;
    float mDelayTarget = 2.0f;
    float mDepthTarget = 0.0f;
};
} // namespace dsp
