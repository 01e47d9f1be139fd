/*
 * Generates the amplifier's envelope: a main contour plus an accent contour, each with its own
 * stage and phase. UpdateParameters turns gate, trigger and accent changes into stage changes once
 * per block and fills mAccentBuffer with the smoothed accent level. Process then copies
 * coefficients and state into a Chain, steps it once per sample and stores the state back.
 * UpdateParameters must therefore come before BeginChain, and EndChain after the last sample, or
 * the next block resumes from old state.
 */
#include "engine/voice/VCAEnv303.h"

#include "engine/voice/ParameterRange.h"

#include "engine/core/FastMath.h"
#include "engine/core/WideKernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace Processor
{
namespace
{
constexpr float kAttackNorm = VCAEnv303::Chain::kAttackNorm;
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

    // Rates per second divided by the sample rate give steps per sample. A phase moving at
    // 833.33331 per second covers 1 in 1.2 ms, at 66.666672 in 15 ms and at 0.09583881 in about
    // 10.4 s.
    mAttackIncrement = 833.33331f / sampleRate;
    mDecayIncrement = 0.09583881f / sampleRate;
    mReleaseIncrement = 66.666672f / sampleRate;
    mAccentAttackIncrement = 102.04082f / sampleRate;

    const float k = 1.0f - std::cos(1884.9557f / sampleRate);
    // At 48000 Hz, k is about 0.00077 and the coefficient about 0.0385.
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
    // Taking the flag from the parameter means an accent already on at reset does not count as
    // newly turned on at the next legato trigger.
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
    // Both follow the amount and the rate alone.
    const uint64_t accentKey = (static_cast<uint64_t>(std::bit_cast<uint32_t>(a)) << 32) |
                               std::bit_cast<uint32_t>(mRate);
    // The key holds the bits of the amount above those of the rate, so a change in either forces a
    // recalculation. The valid flag covers the first call, when no key has been stored yet.
    if (!dsp::cpu::UseFastArithmetic() || !mAccentKeyValid || accentKey != mAccentKey)
    {
        // The bracket is a time in seconds that grows with the amount, from about 0.31 at a = 0 to
        // about 0.79 at a = 1. The accent amount below runs from practically 0 to about 2.6 over
        // the same range.
        mAccentDecayIncrement = 1.0f / ((0.8247474f - 0.5171448f * dsp::FastExp(-2.6121657f * a)) * mRate);
        mAccentAmount = (((5.7826924f - (5.4066505f - 1.8870193f * a) * a) * a + 0.33790064f) * a) + 1.1916164e-15f;
        mAccentKey = accentKey;
        mAccentKeyValid = true;
    }

    // gate and trigger
    const bool gateOn = Parameter(kGate).GetNormalized() > 0.5f;
    const bool trigOn = Parameter(kTrigIn).GetNormalized() > 0.5f;
    if (IsDirty(kGate) && IsDirty(kTrigIn) && gateOn && trigOn)
    {
        // New note: the attack continues from the current level.
        mMainStage = kMainAttack;
        // Solves main = (1 - 2^(-phase / 0.57762265)) / kAttackNorm for the phase, which avoids a
        // jump when a note starts over one still sounding. A level of 0 gives phase 0.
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
            // The level is the input's first sample in this block. With nothing connected it stays
            // 0, which makes the smoother's target 0, whereas a new note uses 1.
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
            // An accent still rising moves directly to its decay, while one already decaying keeps
            // its phase.
            mAccentStage = kAccentDecay;
            mAccentPhase = 0.0f;
        }
        else if (mAccentStage == kAccentIdle)
        {
            mAccentPhase = 0.0f;
        }
        // An idle envelope stays idle, so a note off with nothing sounding starts no release.
        if (mMainStage != kMainIdle)
            mMainStage = kMainRelease;
        mMainPhase = 0.0f;
    }

    const float target = mAccentLevel * mAccentAmount;
    if (NeedsUpdate())
        mAccentSmoother.Jump(target);
    else
        mAccentSmoother.SetTarget(target);
    // A block of 6 samples fills 8 values; the cap keeps the ramp inside the buffer.
    const uint32_t count = std::min(dsp::RoundUpToMultipleOf4(context.mBlockSize), mCapacity);
    if (count > 0)
        mAccentSmoother.ProcessBlock(mAccentBuffer[0], count);
    return true;
}

VCAEnv303::Chain VCAEnv303::BeginChain() const
{
    Chain chain;
    chain.attackIncrement = mAttackIncrement;
    chain.decayIncrement = mDecayIncrement;
    chain.releaseIncrement = mReleaseIncrement;
    chain.accentAttackIncrement = mAccentAttackIncrement;
    chain.accentDecayIncrement = mAccentDecayIncrement;
    chain.accentOn = mAccentFlag ? 1.0f : 0.0f;
    chain.a = mSmoothing;
    chain.b1 = 1.0f - mSmoothing;
    // This points into the module's own buffer, so the chain is good only until the next
    // UpdateParameters or InitImpl.
    chain.smoothedAccent = mAccentBuffer[0];
    chain.mainStage = mMainStage;
    chain.mainPhase = mMainPhase;
    chain.held = mHeld;
    chain.main = mMain;
    chain.accentStage = mAccentStage;
    chain.accentPhase = mAccentPhase;
    chain.peak = mPeak;
    chain.accentValue = mAccentValue;
    chain.filterState = mFilterState;
    return chain;
}

void VCAEnv303::EndChain(const Chain& chain)
{
    mMainStage = chain.mainStage;
    mMainPhase = chain.mainPhase;
    mHeld = chain.held;
    mMain = chain.main;
    mAccentStage = chain.accentStage;
    mAccentPhase = chain.accentPhase;
    mPeak = chain.peak;
    mAccentValue = chain.accentValue;
    mFilterState = chain.filterState;
    // Both contours must be idle and the chain's y exactly 0, so a tail that is still fading keeps
    // the envelope unfinished.
    mFinished = mMainStage == kMainIdle && mAccentStage == kAccentIdle && chain.y == 0.0f;
}

bool VCAEnv303::Process(const dsp::ProcessContext& context)
{
    const uint32_t blockSize = std::min(context.mBlockSize, mCapacity);
    // Returning here leaves the envelope where it was, so it does not advance in a block without
    // an output.
    if (blockSize == 0 || context.mOutputs == nullptr || context.mOutputCount == 0 || context.mOutputs[0] == nullptr)
        return true;
    float* out = context.mOutputs[0];
    Chain chain = BeginChain();
    for (uint32_t i = 0; i < blockSize; ++i)
        out[i] = chain.Next(i);
    EndChain(chain);
    for (uint32_t i = blockSize; i < context.mBlockSize; ++i)
        out[i] = 0.0f;
    return true;
}
} // namespace Processor
