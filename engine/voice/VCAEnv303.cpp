#include "engine/voice/VCAEnv303.h"

#include "engine/voice/ParameterRange.h"

#include "engine/core/FastMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Processor
{
namespace
{
constexpr float kAttackNorm = 0.6988058f; // 1 - 2^-1.7312341: the attack curve's value at phase 1
constexpr float kOutputScale = 0.2777036f;
constexpr float kSilence = 1e-11f;
} // namespace

VCAEnv303::VCAEnv303(std::string name) : dsp::UnitModule(std::move(name), 2, 1, kParameterCount)
{
    AddParameter(dsp::ModuleParameter("Gate"));
    AddParameter(dsp::ModuleParameter("Accent"));
    AddParameter(dsp::ModuleParameter("AccentAmt", MappingTools::kMappingLinear, 0.0f, 1.0f, 1.0f));
    AddParameter(dsp::ModuleParameter("AccentAttack", MappingTools::kMappingLinear, 0.0015f, 0.1f, 1.0f));
    AddParameter(dsp::ModuleParameter("TrigIn"));
}

VCAEnv303::~VCAEnv303() = default;

void VCAEnv303::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mRate = sampleRate;
    mBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 4u;
    mCapacity = dsp::RoundUpToMultipleOf4(mBlockSize);
    dsp::AllocateChannelBuffers(mBlockSize, mStorage, mAccentBuffer);

    mAttackIncrement = 833.33331f / sampleRate;
    mDecayIncrement = 0.09583881f / sampleRate;
    mReleaseIncrement = 66.666672f / sampleRate;
    mAccentAttackIncrement = 102.04082f / sampleRate;

    const float k = 1.0f - std::cos(1884.9557f / sampleRate);
    mSmoothing = std::sqrt((k + 2.0f) * k) - k;

    mAccentSmoother.SetSampleRate(sampleRate);
    mAccentSmoother.SetTime(0.008);
    mAccentSmoother.SetSamplesPerStep(1);
    mAccentSmoother.SetRampLength(mBlockSize);
    mAccentSmoother.UpdateCoefficients();
}

void VCAEnv303::ResetImpl(bool)
{
    mMainStage = kMainIdle;
    mAccentStage = kAccentIdle;
    mMainPhase = 0.0f;
    mAccentPhase = 0.0f;
    mMain = 0.0f;
    mAccentValue = 0.0f;
    mFilterState = 0.0f;
    mAccentFlag = Parameter(kAccent).GetNormalized() > 0.5f;
    mPreviousAccentFlag = mAccentFlag;
    mFinished = true;
}

bool VCAEnv303::UpdateParameters(const dsp::ProcessContext& context)
{
    // accent quantities
    mPreviousAccentFlag = mAccentFlag;
    if (IsDirty(kAccent))
        mAccentFlag = Parameter(kAccent).GetNormalized() > 0.5f;
    const float a = ModulatedPlainInRange(*this, kAccentAmt, context, kInAccentAmt);
    mAccentDecayIncrement = 1.0f / ((0.8247474f - 0.5171448f * dsp::FastExp(-2.6121657f * a)) * mRate);
    mAccentAmount = (((5.7826924f - (5.4066505f - 1.8870193f * a) * a) * a + 0.33790064f) * a) + 1.1916164e-15f;

    // gate and trigger
    const bool gateOn = Parameter(kGate).GetNormalized() > 0.5f;
    const bool trigOn = Parameter(kTrigIn).GetNormalized() > 0.5f;
    if (IsDirty(kGate) && IsDirty(kTrigIn) && gateOn && trigOn)
    {
        // New note: the attack continues from the current level.
        mMainStage = kMainAttack;
        mMainPhase = -0.57762265f * dsp::FastLog2(1.0f - kAttackNorm * mMain);
        if (mAccentFlag)
        {
            mAccentStage = kAccentAttackStage;
            mAccentPhase = mAccentValue;
            mAccentLevel = 1.0f;
        }
    }
    else if (IsDirty(kTrigIn) && trigOn && gateOn)
    {
        // Legato note: only an accent that just turned on restarts the accent envelope.
        if (mAccentFlag && !mPreviousAccentFlag)
        {
            mAccentStage = kAccentAttackStage;
            mAccentPhase = mAccentValue;
            float level = 0.0f;
            if (context.mInputs != nullptr && context.mInputCount > kInAccentLevel &&
                context.mInputs[kInAccentLevel] != nullptr)
                level = context.mInputs[kInAccentLevel][0];
            mAccentLevel = level;
        }
    }
    else if (IsDirty(kGate) && !(Parameter(kGate).GetNormalized() >= 0.5f))
    {
        // Note off.
        if (mAccentStage == kAccentAttackStage)
        {
            mAccentStage = kAccentDecay;
            mAccentPhase = 0.0f;
        }
        else if (mAccentStage == kAccentIdle)
        {
            mAccentPhase = 0.0f;
        }
        if (mMainStage != kMainIdle)
            mMainStage = kMainRelease;
        mMainPhase = 0.0f;
    }

    const float target = mAccentLevel * mAccentAmount;
    if (NeedsUpdate())
        mAccentSmoother.Jump(target);
    else
        mAccentSmoother.SetTarget(target);
    const uint32_t count = std::min(dsp::RoundUpToMultipleOf4(context.mBlockSize), mCapacity);
    if (count > 0)
        mAccentSmoother.ProcessBlock(mAccentBuffer[0], count);
    return true;
}

bool VCAEnv303::Process(const dsp::ProcessContext& context)
{
    const uint32_t blockSize = std::min(context.mBlockSize, mCapacity);
    if (blockSize == 0 || context.mOutputs == nullptr || context.mOutputCount == 0 || context.mOutputs[0] == nullptr)
        return true;
    float* out = context.mOutputs[0];
    const float* smoothedAccent = mAccentBuffer[0];
    const float accentOn = mAccentFlag ? 1.0f : 0.0f;
    const float a = mSmoothing;
    const float b1 = 1.0f - a;

    // The envelopes' states in locals for the block: the output stores may alias the members, which kept
    // them in memory on every sample's chain. The same operations in the same order.
    const float attackIncrement = mAttackIncrement;
    const float decayIncrement = mDecayIncrement;
    const float releaseIncrement = mReleaseIncrement;
    const float accentAttackIncrement = mAccentAttackIncrement;
    const float accentDecayIncrement = mAccentDecayIncrement;
    uint32_t mainStage = mMainStage;
    float mainPhase = mMainPhase;
    float held = mHeld;
    float main = mMain;
    uint32_t accentStage = mAccentStage;
    float accentPhase = mAccentPhase;
    float peak = mPeak;
    float accentValue = mAccentValue;
    float filterState = mFilterState;
    float y = 0.0f;
    for (uint32_t i = 0; i < blockSize; ++i)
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
                b = (1.0f - dsp::FastPow2(-1.7312341f * mainPhase)) / kAttackNorm;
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
            b = 2.0696068f / (dsp::FastPow2(0.097080424f + 14.430059f * mainPhase) + 1.0f);
            held = b;
            mainPhase += decayIncrement;
            if (mainPhase >= 1.0f)
            {
                mainPhase = 0.0f;
                mainStage = kMainRelease;
            }
            break;
        case kMainRelease:
            b = (1.0f - (1.0f - dsp::FastPow2(-2.88539f * mainPhase)) / 0.86466473f) * held;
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
            d = dsp::FastPow2(-22.950039f * accentPhase) * peak;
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
        out[i] = y;
    }
    mMainStage = mainStage;
    mMainPhase = mainPhase;
    mHeld = held;
    mMain = main;
    mAccentStage = accentStage;
    mAccentPhase = accentPhase;
    mPeak = peak;
    mAccentValue = accentValue;
    mFilterState = filterState;
    for (uint32_t i = blockSize; i < context.mBlockSize; ++i)
        out[i] = 0.0f;
    mFinished = mMainStage == kMainIdle && mAccentStage == kAccentIdle && y == 0.0f;
    return true;
}
} // namespace Processor
