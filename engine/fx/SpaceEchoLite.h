#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/DelayLineBase.h"
#include "engine/core/DelayLineMemory.h"
#include "engine/core/NoteValueTables.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"
#include "engine/core/WideKernels.h"
#include "engine/fx/EchoBiquad.h"
#include "engine/fx/EnvFollower.h"
#include "engine/fx/PowerOfTenCache.h"
#include "engine/fx/SpaceEchoSmootherLPFDouble.h"

#include <cstdint>
#include <string>

namespace dsp
{
// Single-head tape echo: the input is band-limited, pre-emphasised and recorded on a circular tape per
// channel; the playback head, disturbed by wow (filtered noise) and flutter (sinusoids following the
// tape speed), is saturated, de-emphasised, low-passed by a speed-dependent response, smeared, high-
// passed and fed back. A new delay time glides with motor inertia (2 s slowing down, 1 s speeding up).
// Inputs: 0 left, 1 right (input 0 stands in when absent); modulation of 2 "DryWet", 3 the delay time,
// 4 "DelayTimeFine", 5 "Intensity", 6 "InputVolume", 7 the width, 8 "HPFreq", 9 "LPFreq".
// Outputs: 0 left, 1 right. "PeakMeter" is written every block.
class SpaceEchoLite : public UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 14;
    static constexpr int kOscillatorCount = 20;

    enum ParameterIndex : uint32_t
    {
        kInputVolume = 0,
        kDelayTime,
        kDelayTimeFine,
        kIntensity,
        kDryWet,
        kDelayTimeType,
        kDelayTimeSynced,
        kDelayType,
        kStereoWidth,
        kStereoWidthPP,
        kLPFreq,
        kHPFreq,
        kPeakMeter,
        kConfInGainCompensated,
    };

    enum Input : uint32_t
    {
        kInLeft = 0,
        kInRight = 1,
        kInDryWet = 2,
        kInTime = 3,
        kInFine = 4,
        kInIntensity = 5,
        kInVolume = 6,
        kInWidth = 7,
        kInHPFreq = 8,
        kInLPFreq = 9,
    };

    // One row of the tape response: low-pass corners and Qs at a delay in whole milliseconds.
    struct TapeResponse
    {
        float mF1;
        float mQ1;
        float mF2;
        float mQ2;
    };

    // The seed defaults to the clock; a zero seed is replaced by a fixed non-zero one.
    explicit SpaceEchoLite(std::string name = "TapeEcho");
    SpaceEchoLite(std::string name, uint32_t seed);
    ~SpaceEchoLite() override;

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
    // A state GetRandomState gave.
    void SetRandomState(uint32_t state) { mRandom = state; }
    float GetCurrentDelay(int channel) const { return mCurrentDelay[channel]; }
    EnvFollower& Follower() { return mFollower; }

    // Synced delay in seconds: 60 / tempo x 4 x note, clamped to [0.01, 4], then the mode's factor.
    float SyncedTimeSeconds(int index, float tempo, int timeMode) const;
    // The tape response at t milliseconds, interpolated between whole milliseconds (t in [60, 162]).
    static TapeResponse TapeResponseAt(float milliseconds);
    // Flutter depth for the tape time T of the sample, with the branch of the block's tape time A.
    static float FlutterDepth(float blockTapeMs, float sampleTapeMs);
    // Flutter base frequency in Hz for the block's tape time A.
    static float FlutterBase(float blockTapeMs);
    // Playback saturation of a head value.
    static float Saturate(float head);

private:
    // One body, compiled for the baseline and for the wider instruction set (WideKernels.h).
    // kFast: the per-sample divisions by the rate as products with its per-block reciprocals.
    template <bool kFast>
    [[gnu::always_inline]] inline bool ProcessBody(const ProcessContext& context);
    bool ProcessBaseline(const ProcessContext& context);
    ZORVEK_WIDE_KERNEL bool ProcessWide(const ProcessContext& context);

    float Plain(uint32_t index);
    float Modulated(const ProcessContext& context, uint32_t index, uint32_t input);
    float TimeSamples(const ProcessContext& context);
    // Inlined into each build of the block body.
    [[gnu::always_inline]] inline float FlutterSum(uint32_t blockSize);
    void ComputeInputHighpass(float frequency);
    void ComputeInputLowpass(float frequency);

    NoteValueTable mSyncTable;
    float mRate = 44100.0f;
    float mInverseRate = 1.0f / 44100.0f;
    float mSamplesPerMs = 44.1f;
    float mModulationScale = 44100.0f / 48000.0f;
    int mMaximumPosition = 0; // M = ceil(4 rate)
    uint32_t mBlockSize = 0;
    uint32_t mCapacity = 0;
    float mClampLow = 0.0f;   // 0.060 rate
    float mClampHigh = 0.0f;  // 0.162 rate
    float mSmearScale = 0.0f; // 0.0913043 rate

    DelayLineBase<float> mTape[2];
    DelayLineBase<float> mModulationRing[2];
    DelayLineBase<float> mSmearLine[2];
    DelayLineMemory mLineMemory;
    float mSmearAccumulator[2] = {};

    float mCurrentDelay[2] = {};
    SpaceEchoSmootherLPFDouble mGrowing[2];
    SpaceEchoSmootherLPFDouble mShrinking[2];

    float mTempo = 100.0f;
    int mTimeMode = 0;
    int mDelayType = 0;
    bool mFirstBlock = true;

    float mOscillatorPhase[kOscillatorCount] = {};
    float mOscillatorAmplitude[kOscillatorCount] = {};
    float mOscillatorOutput[kOscillatorCount] = {};
    float mFlutterBase = 0.0f;
    float mFlutterBaseSeventh = 0.0f;
    float mFlutterLast = 0.0f;

    uint32_t mRandom = 1;
    EchoBiquad mWowFilter;
    EchoBiquadState mWowState;

    EchoBiquad mInputHighpass;
    EchoBiquad mInputLowpass;
    EchoBiquad mPreEmphasis;
    EchoBiquad mDeEmphasis;
    EchoBiquad mTapeLowpass1[2];
    EchoBiquad mTapeLowpass2[2];
    EchoBiquad mHighpass100;
    // The sections above for both channels side by side, set at the start of each block.
    EchoBiquadPair mInputHighpassPair;
    EchoBiquadPair mInputLowpassPair;
    EchoBiquadPair mPreEmphasisPair;
    EchoBiquadPair mDeEmphasisPair;
    EchoBiquadPair mTapeLowpass1Pair;
    EchoBiquadPair mTapeLowpass2Pair;
    EchoBiquadPair mHighpass100Pair;
    EchoBiquadPairState mInputHighpassState;
    EchoBiquadPairState mInputLowpassState;
    EchoBiquadPairState mPreEmphasisState;
    EchoBiquadPairState mDeEmphasisState;
    EchoBiquadPairState mTapeLowpass1State[5];
    EchoBiquadPairState mTapeLowpass2State;
    EchoBiquadPairState mHighpass100State;
    float mOutputHighpassB = 0.0f;
    float mOutputHighpassA = 0.0f;
    float mOutputHighpassX1[2] = {};
    float mOutputHighpassY1[2] = {};

    SmootherInterpLPF mFeedbackSmoother {0.1, 1};
    SmootherInterpLPF mWidthSmoother {0.01, 1};
    SmootherInterpLPF mPingPongWidthSmoother {0.1, 1};
    SmootherInterpLPF mInputGainSmoother {0.1, 1};
    SmootherInterpLPF mWetSmoother {0.2, 1};
    SmootherSRL mLowpassSlew {0.004f, 1.0f, 1};
    SmootherSRL mHighpassSlew {0.004f, 1.0f, 1};
    float mLowpassCutoff = 20000.0f;
    float mHighpassCutoff = 20.0f;

    PowerOfTenCache mInputVolume;
    float mGainPlus = 1.0f;
    float mGainMinus = 1.0f;

    EnvFollower mFollower {"EnvFollower"};

    AlignedFloatVector mBufferStorage;
    float* mFlutterRamp = nullptr;
    float* mPingPongWidth = nullptr;
    float* mWetGain = nullptr;
    float* mDryGain = nullptr;
    float* mInputGain = nullptr;
    float* mRecordLevel = nullptr;
    float* mEnvelope = nullptr;
    float* mScaled[2] = {};
    AlignedFloatVector mScratchStorage;
    float* mSilence = nullptr;
};
} // namespace dsp
