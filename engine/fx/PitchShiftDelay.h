#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/DelayLineBase.h"
#include "engine/core/DelayLineMemory.h"
#include "engine/core/NoteValueTables.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"
#include "engine/fx/EchoBiquad.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace dsp
{
// A delay line followed by a granular pitch shifter (two crossfading read heads per voice, grain length
// adapted to the shift, random grain offsets), a high-pass and a low-pass, with internal feedback.
// Outputs the processed signal only. Inputs and outputs: 0 left, 1 right; no modulation inputs (the
// owner sets the parameters every block). With "Stereo" off only channel 0 is processed and written.
class PitchShiftDelay : public UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 16;

    enum ParameterIndex : uint32_t
    {
        kStereo = 0,
        kDelayTimeMs,
        kDelayTimeSynced,
        kFeedback,
        kPitchShift,
        kWindow,
        kSpray,
        kHPFreq,
        kLPFreq,
        kMidiSync,
        kRateSyncedType,
        kDelayOffset,
        kDetune,
        kModDelayConnected,
        kModOffsetConnected,
        kModPitchShiftConnected,
    };

    // The seed defaults to the clock; a zero seed is replaced by a fixed non-zero one.
    explicit PitchShiftDelay(std::string name = "PitchShiftDelay");
    PitchShiftDelay(std::string name, uint32_t seed);
    ~PitchShiftDelay() override;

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

    void SetRandomSeed(uint32_t seed);
    uint32_t GetRandomState() const { return mRandom; }
    int GetChannelCount() const { return mChannels; }
    float GetMaximumDelay() const { return mMaximumDelay; }
    float GetCrossfade() const { return mCrossfade.GetCurrent(); }
    float GetHeadOffset(int voice, int head) const
    {
        return head == 0 ? mVoices[voice].mOffset1 : mVoices[voice].mOffset2;
    }

    // Grain length in seconds for a shift of `semitones`.
    static float GrainLengthSeconds(float semitones);
    // Fade window of coordinate a for fade width s and shape 0 (raised cosine), 1 (quarter sine), 2 (linear).
    static float Window(float a, float s, int shape);

private:
    struct Voice
    {
        float mPhase = 0.4999f;
        float mPreviousHead1 = 1.9997358e-4f;
        float mOffset1 = 0.0f;
        float mOffset2 = 0.0f;
        // Grain parameters of the last pitch they were computed for.
        float mCachedPitch = std::numeric_limits<float>::quiet_NaN();
        float mCachedLength = 0.0f;
        float mCachedRate = 0.0f;
        float mCachedFade = 0.0f;
        SmootherLPF mPitch {0.5, 1};
        SmootherLPF mGrainLength {0.01, 1};
        SmootherLPF mCompensation {1.0, 1};
        SmootherLPF mFadeWidth {0.01, 1};
    };

    // One-pole towards a target with its own snap floor.
    struct OnePole
    {
        double mCurrent = 0.0;
        double mTarget = 0.0;
        double mCoefficient = 0.0;
        double mFloor = 1e-20;
        bool mRelative = true; // snap threshold max(|target| 1e-12, floor), else the floor alone

        void Jump(double x)
        {
            mCurrent = x;
            mTarget = x;
        }
        float Next()
        {
            const double step = (mTarget - mCurrent) * mCoefficient;
            const double relative = mRelative ? std::abs(mTarget) * 1e-12 : 0.0;
            const double threshold = relative > mFloor ? relative : mFloor;
            if (std::abs(step) < threshold)
                mCurrent = mTarget;
            else
                mCurrent += step;
            return static_cast<float>(mCurrent);
        }
        bool IsSettled() const { return mCurrent == mTarget; }
    };

    float Plain(uint32_t index);
    float DelayTargetSamples();
    void PostResetUpdate();
    void UpdateGrainTargets(Voice& voice, float semitones, float& phaseRate);
    void ReseatHeads();

    NoteValueTable mSyncTable;
    float mFs = 44100.0f;
    float mInverseFs = 1.0f / 44100.0f;
    float mSamplesPerMs = 44.1f;
    uint32_t mBlockSize = 0;
    uint32_t mCapacity = 0;
    float mTempo = 120.0f;
    int mChannels = 2;
    int mShape = 0;
    float mSpraySamples = 0.0f;
    float mFeedback = 0.0f;
    bool mSynchronised = false;
    int mRateType = 0;
    bool mFirstBlock = true;
    bool mDelayMoving = false;
    bool mOffsetMoving = false;

    DelayLineBase<float> mMain[2];
    DelayLineBase<float> mGrainA[2];
    DelayLineBase<float> mGrainB[2];
    DelayLineMemory mLineMemory;
    float mMinimumDelay = 44.1f;
    float mMaximumDelay = 0.0f;

    Voice mVoices[2];
    OnePole mDelaySmoother;
    OnePole mOffsetSmoother;
    SmootherSRL mCrossfade {0.5f, 1.0f, 1};
    SmootherInterpLPF mDetuneAmount {0.1, 1};
    SmootherSRL mHighpassSmoother {0.004f, 1.0f, 1};
    SmootherSRL mLowpassSmoother {0.004f, 1.0f, 1};
    float mHighpassCutoff = 20.0f;
    float mLowpassCutoff = 250.0f;
    EchoBiquad mHighpass;
    EchoBiquad mLowpass;
    EchoBiquadState mHighpassState[2];
    EchoBiquadState mLowpassState[2];

    uint32_t mRandom = 1;

    AlignedFloatVector mBufferStorage;
    float* mDelay = nullptr;
    float* mOffset = nullptr;
    AlignedFloatVector mScratchStorage;
    float* mSilence = nullptr;
};
} // namespace dsp
