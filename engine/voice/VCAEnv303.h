#pragma once

// The amplitude envelope: a main envelope (1.2 ms attack, 10.4 s decay, 15 ms release) and an accent
// envelope (9.8 ms attack, decay set by "AccentAmt") that adds a bump on accented notes, summed and
// smoothed by a 300 Hz one-pole.
//
// Inputs: 0 the accent level of the filter envelope (first sample, legato accents only),
// 1 "AccentAmt" modulation. Output 0: the envelope, 0..1.

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"

#include <cstdint>
#include <string>

namespace Processor
{
class VCAEnv303 : public dsp::UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 5;
    enum ParameterIndex : uint32_t
    {
        kGate = 0,
        kAccent = 1,
        kAccentAmt = 2,
        kAccentAttack = 3,
        kTrigIn = 4,
    };
    enum Input : uint32_t
    {
        kInAccentLevel = 0,
        kInAccentAmt = 1,
    };
    enum MainStage : uint32_t
    {
        kMainIdle = 0,
        kMainAttack = 1,
        kMainDecay = 2,
        kMainRelease = 3,
    };
    enum AccentStage : uint32_t
    {
        kAccentIdle = 0,
        kAccentAttackStage = 1,
        kAccentDecay = 2,
    };

    explicit VCAEnv303(std::string name = "VCAEnv303");
    ~VCAEnv303() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool Process(const dsp::ProcessContext& context) override;

    // Stage counters and the finished flag read by the engine's voice-finished test: the flag is set
    // when both stages are idle and the last output sample was 0.
    uint32_t GetMainStage() const { return mMainStage; }
    uint32_t GetAccentStage() const { return mAccentStage; }
    bool IsFinished() const { return mFinished; }

    float GetMainValue() const { return mMain; }
    // Seconds of the accent decay for the current "AccentAmt".
    float GetAccentDecayTime() const
    {
        return mAccentDecayIncrement > 0.0f ? 1.0f / (mAccentDecayIncrement * mRate) : 0.0f;
    }

private:
    float mRate = 44100.0f;
    uint32_t mBlockSize = 4;
    uint32_t mCapacity = 0;

    float mAttackIncrement = 0.0f;
    float mDecayIncrement = 0.0f;
    float mReleaseIncrement = 0.0f;
    float mAccentAttackIncrement = 0.0f;
    float mAccentDecayIncrement = 0.0f;
    float mAccentAmount = 0.0f; // K
    float mSmoothing = 1.0f;    // a of the 300 Hz one-pole

    uint32_t mMainStage = kMainIdle;
    float mMainPhase = 0.0f;
    float mHeld = 0.0f;
    float mMain = 0.0f; // M
    uint32_t mAccentStage = kAccentIdle;
    float mAccentPhase = 0.0f;
    float mPeak = 0.0f;
    float mAccentValue = 0.0f; // Acc
    bool mAccentFlag = false;
    bool mPreviousAccentFlag = false;
    float mAccentLevel = 0.0f; // L
    float mFilterState = 0.0f;
    bool mFinished = true;

    dsp::SmootherInterpLPF mAccentSmoother {0.008, 1};
    dsp::AlignedFloatVector mStorage;
    float* mAccentBuffer[1] = {nullptr};
};
} // namespace Processor
