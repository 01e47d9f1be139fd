#pragma once

// The amplitude envelope: a main envelope (1.2 ms attack, 10.4 s decay, 15 ms release) and an accent
// envelope (9.8 ms attack, decay set by "AccentAmt") that adds a bump on accented notes, summed and
// smoothed by a 300 Hz one-pole.
//
// Inputs: 0 the accent level of the filter envelope (first sample, legato accents only),
// 1 "AccentAmt" modulation. Output 0: the envelope, 0..1.

#include "engine/core/ChannelBuffers.h"
#include "engine/core/FastMath.h"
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

    // Process's per-sample chain with the envelopes' states in locals, for a caller that runs it beside other
    // work: BeginChain after UpdateParameters, Next once per sample in order, EndChain after the last sample.
    // The output stores may alias the members, which would keep them in memory on every sample's chain.
    struct Chain
    {
        static constexpr float kAttackNorm = 0.6988058f; // 1 - 2^-1.7312341: the attack curve's value at phase 1
        static constexpr float kOutputScale = 0.2777036f;
        static constexpr float kSilence = 1e-11f;

        float attackIncrement;
        float decayIncrement;
        float releaseIncrement;
        float accentAttackIncrement;
        float accentDecayIncrement;
        float accentOn;
        float a;
        float b1;
        const float* smoothedAccent;
        uint32_t mainStage;
        float mainPhase;
        float held;
        float main;
        uint32_t accentStage;
        float accentPhase;
        float peak;
        float accentValue;
        float filterState;
        float y = 0.0f;

        [[gnu::always_inline]] inline float Next(uint32_t i);
    };
    Chain BeginChain() const;
    void EndChain(const Chain& chain);
    // The samples a block may have.
    uint32_t GetCapacity() const { return mCapacity; }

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
    // The amount's and the rate's bits the accent decay step and amount were computed from.
    uint64_t mAccentKey = 0;
    bool mAccentKeyValid = false;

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

inline float VCAEnv303::Chain::Next(uint32_t i)
{
    // main envelope
    float b = 0.0f;
    switch (mainStage)
    {
    case kMainAttack:
        if (attackIncrement >= 1.0f)
        {
            b = 1.0f;
            mainStage = kMainDecay;
            mainPhase = 0.0f;
        }
        else
        {
            b = (1.0f - dsp::inregisters::FastPow2(-1.7312341f * mainPhase)) / kAttackNorm;
            held = b;
            mainPhase += attackIncrement;
            if (mainPhase >= 1.0f)
            {
                mainPhase = 0.0f;
                mainStage = kMainDecay;
            }
        }
        break;
    case kMainDecay:
        b = 2.0696068f / (dsp::inregisters::FastPow2(0.097080424f + 14.430059f * mainPhase) + 1.0f);
        held = b;
        mainPhase += decayIncrement;
        if (mainPhase >= 1.0f)
        {
            mainPhase = 0.0f;
            mainStage = kMainRelease;
        }
        break;
    case kMainRelease:
        b = (1.0f - (1.0f - dsp::inregisters::FastPow2(-2.88539f * mainPhase)) / 0.86466473f) * held;
        mainPhase += releaseIncrement;
        if (mainPhase >= 1.0f)
        {
            mainPhase = 0.0f;
            mainStage = kMainIdle;
        }
        break;
    default: b = 0.0f; break;
    }
    main = b;

    // accent envelope
    float d = 0.0f;
    switch (accentStage)
    {
    case kAccentAttackStage:
        if (accentAttackIncrement >= 1.0f)
        {
            d = 1.0f;
            peak = 1.0f;
            accentStage = kAccentDecay;
            accentPhase = 0.0f;
        }
        else
        {
            d = accentPhase;
            peak = d;
            accentPhase += accentAttackIncrement;
            if (accentPhase >= 1.0f)
            {
                accentPhase = 0.0f;
                accentStage = kAccentDecay;
            }
        }
        break;
    case kAccentDecay:
        d = dsp::inregisters::FastPow2(-22.950039f * accentPhase) * peak;
        accentPhase += accentDecayIncrement;
        if (accentPhase >= 1.0f)
        {
            accentPhase = 0.0f;
            accentStage = kAccentIdle;
        }
        break;
    default: d = 0.0f; break;
    }
    accentValue = d;

    float e = kOutputScale * (d * smoothedAccent[i] * accentOn + b);
    e = e > 0.0f ? (e < 1.0f ? e : 1.0f) : 0.0f;
    y = a * e + filterState;
    filterState = b1 * y;
    if (std::fabs(y) < kSilence)
        y = 0.0f;
    return y;
}
} // namespace Processor
