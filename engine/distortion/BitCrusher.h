#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"

#include <cstdint>
#include <string>

namespace dsp
{
// Reduces resolution and sample rate: input gain, 10 Hz DC blocker, optional anti-aliasing low-pass,
// a sample-and-hold (or ramp) decimator whose period can jitter, a quantizer with optional logarithmic
// companding, and a dry/wet mix. Can send the crushed signal out and take a feedback return in.
//
// Inputs: 0/1 audio; modulation 2 "Wet", 3 "Bitdepth", 4 "Downsample" or "Frequency", 5 "Jitter",
// 6 "Aliasing", 7 "Scale"; 8/9 feedback returns. Outputs: 0/1 audio, 2/3 the crushed signal before
// the dry/wet mix (with "ConfFeedbackOn").
class BitCrusher : public UnitModule
{
public:
    enum ParameterIndex : uint32_t
    {
        kWet = 0,
        kBitdepth,
        kDownsample,
        kFrequency,
        kStereoBC,
        kAliasing,
        kJitter,
        kJitterRate,
        kJitterMode,
        kMode,
        kScale,
        kConfDownSample,
        kConfAliasing,
        kConfScale,
        kConfFeedbackOn,
        kInGainCompensated,
    };
    static constexpr uint32_t kParameterCount = 16;

    // The jitter generator is seeded from the clock.
    explicit BitCrusher(std::string name);
    // A given seed (0 is replaced by a fixed non-zero seed: xorshift never leaves 0).
    BitCrusher(std::string name, uint32_t seed);
    ~BitCrusher() override;

    // Milliseconds of the steady clock divided by 10.
    static uint32_t ClockSeed();
    // One xorshift32 (13, 17, 5) step.
    static uint32_t NextRandom(uint32_t state);

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    // The hold length of a channel (samples) and the jitter offset (Hz) of the last block.
    float GetHoldLength(int channel) const { return mHold[channel]; }
    float GetJitterOffset() const { return mJitterOffset; }
    uint32_t GetRandomState() const { return mRandomState; }
    // A state GetRandomState gave.
    void SetRandomState(uint32_t state) { mRandomState = state; }

private:
    struct FilterState
    {
        float ic1 = 0.0f;
        float ic2 = 0.0f;
    };

    void UpdateAliasingFilter();
    void ComputeHoldLengths();
    bool CompandingOn() const { return mCompanding && mScale > mScaleMinimum; }

    float mSampleRate = 44100.0f;
    float mInvSampleRate = 1.0f / 44100.0f;
    uint32_t mMaximumBlockSize = 0;
    int mChannelCount = 2;

    float mDcM = 0.0f;
    float mDcK = 0.0f;
    float mDcState[2] = {0.0f, 0.0f};

    float mHold[2] = {1.0f, 1.0f};
    float mInvHold[2] = {1.0f, 1.0f};
    float mCounter[2] = {0.0f, 0.0f};
    float mHeld[2] = {0.0f, 0.0f};
    float mSlope[2] = {0.0f, 0.0f};
    float mPeriod = 44100.0f; // the decimated rate D in Hz
    int mMode = 0;

    uint32_t mRandomState = 1;
    float mJitterOffset = 0.0f;
    float mJitterPeriod = 441.0f;
    uint32_t mJitterCounter = 0;
    int mJitterMode = 0;
    float mJitterAmount = 0.0f;

    float mQ = 0.0f;
    float mHalfQ = 0.0f;
    float mInvQ = 0.0f;
    float mTwoOverQ = 0.0f;
    float mDeadZone = 0.0f;
    float mBits = -1.0f;

    float mFilterA1 = 0.0f;
    float mFilterA2 = 0.0f;
    float mFilterA3 = 0.0f;
    FilterState mFilter[2][2];
    float mAliasing = 0.0f;

    float mScale = 0.1f;
    float mScaleMinimum = 0.1f;
    bool mAntiAliasing = false;
    bool mCompanding = false;
    bool mFeedback = false;
    int mSource = 0;

    float mGain = 1.0f;
    float mInvGain = 1.0f;

    SmootherInterpLPF mWetSmoother {0.005, 1};
    AlignedFloatVector mBlockStorage;
    float* mWetRamp = nullptr;
    float* mDry[2] = {nullptr, nullptr};
};
} // namespace dsp
