#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/DelayLineBase.h"
#include "engine/core/DelayLineMemory.h"
#include "engine/core/NoteValueTables.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"
#include "engine/fx/EchoBiquad.h"

#include <cstdint>
#include <string>

namespace dsp
{
// Stereo echo with a free or tempo-synchronised time, a high-pass and a low-pass in the feedback path,
// and a stereo mode (the right echo longer by a width factor) or a ping-pong mode.
// Inputs: 0 left, 1 right (optional); modulation of 2 "Wet", 3 the delay time, 4 "Feedback",
// 5 "HPFreq", 6 "LPFreq", 7 the width, 8 "DelayFineMs"; 9 a vibrato signal ("VibratoMaxAmount" ms per
// unit). Outputs: 0 left, 1 right (optional).
class Delay : public UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 13;

    enum ParameterIndex : uint32_t
    {
        kDelayTimeMs = 0,
        kFeedback,
        kWet,
        kHPFreq,
        kLPFreq,
        kStereoWidth,
        kStereoWidthPP,
        kStereoMode,
        kMidiSync,
        kRateSyncedType,
        kDelayTimeSynced,
        kDelayFineMs,
        kVibratoMaxAmount,
    };

    enum Input : uint32_t
    {
        kInLeft = 0,
        kInRight = 1,
        kInWet = 2,
        kInTime = 3,
        kInFeedback = 4,
        kInHPFreq = 5,
        kInLPFreq = 6,
        kInWidth = 7,
        kInFine = 8,
        kInVibrato = 9,
    };

    explicit Delay(std::string name = "Delay");
    ~Delay() override;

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

    // Synchronised delay time in seconds of note index `index` at the given tempo and rate type.
    float SyncedTimeSeconds(int index, float tempo, int rateType) const;

    int GetMaximumDelay() const { return mMaximumDelay; }
    int GetMinimumDelay() const { return mMinimumDelay; }
    float GetCurrentDelay() const { return static_cast<float>(mDelaySmoother.GetCurrent()); }

private:
    float Plain(uint32_t index);
    float Modulated(const ProcessContext& context, uint32_t index, uint32_t input);
    float DelayTargetSamples(const ProcessContext* context);

    NoteValueTable mSyncTable;
    float mFs = 44100.0f;
    float mSamplesPerMs = 44.1f;
    float mInverseFs = 1.0f / 44100.0f;
    uint32_t mBlockSize = 0;
    uint32_t mCapacity = 0;
    float mTempo = 100.0f;

    DelayLineBase<float> mLeftLine;
    DelayLineBase<float> mRightLine;
    DelayLineMemory mLineMemory;
    int mMaximumDelay = 0;
    int mMinimumDelay = 2;

    float mFeedback = 0.0f;
    float mHighpassCutoff = 20.0f;
    float mLowpassCutoff = 250.0f;
    float mVibratoDepthMs = 100.0f;
    bool mPingPong = false;
    bool mSynchronised = false;
    int mRateType = 0;
    bool mFirstBlock = true;
    bool mCoefficientsStale = true;

    EchoBiquad mHighpass;
    EchoBiquad mLowpass;
    EchoBiquadState mHighpassState[2];
    EchoBiquadState mLowpassState[2];

    SmootherLPF mDelaySmoother {0.2, 1};
    SmootherLPF mWidthSmoother {0.2, 1};
    SmootherInterpLPF mWetSmoother {0.002, 1};
    SmootherInterpLPF mPingPongWidthSmoother {0.002, 1};
    SmootherSRL mLowpassSmoother {0.004f, 1.0f, 1};
    SmootherSRL mHighpassSmoother {0.004f, 1.0f, 1};

    AlignedFloatVector mBufferStorage;
    float* mWetGain = nullptr;
    float* mDryGain = nullptr;
    float* mDelay = nullptr;
    float* mWidth = nullptr;
    float* mPingPongWidth = nullptr;
    AlignedFloatVector mScratchStorage;
    float* mSilence = nullptr;
};
} // namespace dsp
