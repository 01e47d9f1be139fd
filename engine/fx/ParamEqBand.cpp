/*
 * Turns a band's mode, amplitude, frequency and damping into filter coefficients and spreads them
 * over per-sample arrays. Allocate comes first, then SetParameters and PrepareBlock in that order
 * for each block. SetParameters computes the new coefficients, and PrepareBlock ramps from the
 * previous ones to avoid steps. A reset or a mode change clears the filter state and skips the
 * ramp.
 */
#include "engine/fx/ParamEqBand.h"

#include <cmath>

namespace dsp
{
void ParamEqBand::Allocate(int32_t maximumBlockSize)
{
    mBlockLength = maximumBlockSize > 0 ? maximumBlockSize : 0;
    mInvBlockLength = mBlockLength > 0 ? 1.0f / static_cast<float>(mBlockLength) : 0.0f;
    float* arrays[kSlotCount] = {};
    AllocateChannelBuffers(static_cast<uint32_t>(mBlockLength), mArrays, arrays);
    mR = arrays[kR];
    mG = arrays[kGw];
    mLP = arrays[kCLP];
    mBP = arrays[kCBP];
    mHP = arrays[kCHP];
    mH = arrays[kH];
}

void ParamEqBand::SetParameters(int32_t mode, float amplitude, float frequency, float damping)
{
    // The "set" flags make the first call count as a change even if a value happens to equal the
    // member's default.
    mModeChanged = !mModeSet || mode != mMode;
    mAmplitudeChanged = !mAmplitudeSet || amplitude != mAmplitude;
    mFrequencyChanged = !mFrequencySet || frequency != mFrequency;
    mDampingChanged = !mDampingSet || damping != mDamping;
    mMode = mode;
    mAmplitude = amplitude;
    mFrequency = frequency;
    mDamping = damping;
    mModeSet = mAmplitudeSet = mFrequencySet = mDampingSet = true;

    if (mModeChanged)
    {
        mS1[0] = mS1[1] = 0.0f;
        mS2[0] = mS2[1] = 0.0f;
        mJump = true;
    }
    // Frequency is a fraction of the sample rate and must stay below 0.5, where the tangent has
    // its pole; 0.25 gives 1. The tangent is kept so that other changes need not recompute it.
    if (mFrequencyChanged)
        mPrewarped = std::tan(3.1415927f * mFrequency);
    if (mModeChanged || mAmplitudeChanged || mFrequencyChanged || mDampingChanged)
        ComputeCoefficients();

    if (mJump)
    {
        // Equal previous and current values suppress the ramp, and marking the slots as ramped
        // makes PrepareBlock refill the arrays with the new constants.
        for (uint32_t slot = 0; slot < kSlotCount; ++slot)
            mPrevious[slot] = mCurrent[slot];
        for (bool& ramped : mRamped)
            ramped = true;
        mJump = false;
    }
}

void ParamEqBand::ComputeCoefficients()
{
    const float a = mAmplitude;
    const float k = mDamping;
    float m = 1.0f;
    float r = k / 2.0f;
    float cLP = 0.0f;
    float cBP = 0.0f;
    float cHP = 0.0f;
    switch (mMode)
    {
    case kBandPass: cBP = 1.0f; break;
    case kHighPass: cHP = 1.0f; break;
    // At an amplitude of 1 both shelves and the bell give the same neutral weights 1, k, 1. At 4
    // the low shelf weighs the low-pass part by 16 and scales the frequency term by 0.5; the high
    // shelf mirrors this with 16 on the high-pass part and a factor of 2.
    case kLowShelf:
        m = 1.0f / std::sqrt(a);
        cLP = a * a;
        cBP = a * k;
        cHP = 1.0f;
        break;
    case kBell:
        r = k / (2.0f * a);
        cLP = 1.0f;
        cBP = a * k;
        cHP = 1.0f;
        break;
    case kHighShelf:
        m = std::sqrt(a);
        cLP = 1.0f;
        cBP = a * k;
        cHP = a * a;
        break;
    case kLowPass:
    default: cLP = 1.0f; break;
    }
    mMultiplier = m;
    const float gw = mPrewarped * m;
    mCurrent[kR] = r;
    mCurrent[kGw] = gw;
    mCurrent[kCLP] = cLP;
    mCurrent[kCBP] = cBP;
    mCurrent[kCHP] = cHP;
    mCurrent[kH] = 1.0f / ((2.0f * r + gw) * gw + 1.0f);
}

void ParamEqBand::PrepareBlock()
{
    const int32_t length = mBlockLength;
    if (length < 4 || mR == nullptr)
        return;
    float* const arrays[kH] = {mR, mG, mLP, mBP, mHP};
    // The flags are copied because the loop overwrites them, while the mH step below still needs
    // the old ones.
    const bool rampedBefore[kH] = {mRamped[0], mRamped[1], mRamped[2], mRamped[3], mRamped[4]};
    bool changed[kH] = {};
    for (uint32_t slot = 0; slot < kH; ++slot)
    {
        float* array = arrays[slot];
        const float current = mCurrent[slot];
        const float previous = mPrevious[slot];
        changed[slot] = current != previous;
        if (changed[slot])
        {
            const float delta = current - previous;
            // Writes in groups of four, so a length of 30 touches 32 elements and the arrays must
            // be rounded up accordingly.
            for (int32_t i = 0; i < length; i += 4)
                for (int32_t j = i; j < i + 4; ++j)
                    array[j] = previous + static_cast<float>(j) * delta * mInvBlockLength;
            mPrevious[slot] = current;
        }
        else if (rampedBefore[slot])
        {
            // The block after a ramp is filled with the final value once; after that the array is
            // left alone until the next change.
            for (int32_t i = 0; i < length; ++i)
                array[i] = current;
        }
        mRamped[slot] = changed[slot];
    }

    if (changed[kR] || changed[kGw])
    {
        // This term is not linear in the two ramped values, so it is computed from them for each
        // sample instead of being ramped itself.
        for (int32_t i = 0; i < length; i += 4)
            for (int32_t j = i; j < i + 4; ++j)
                mH[j] = 1.0f / (2.0f * mR[j] * mG[j] + 1.0f + mG[j] * mG[j]);
    }
    else if (rampedBefore[kR] || rampedBefore[kGw])
    {
        const float r = mCurrent[kR];
        const float g = mCurrent[kGw];
        const float h = 1.0f / ((2.0f * r + g) * g + 1.0f);
        for (int32_t i = 0; i < length; ++i)
            mH[i] = h;
    }
    mPrevious[kH] = mCurrent[kH];
}

void ParamEqBand::Reset()
{
    mS1[0] = mS1[1] = 0.0f;
    mS2[0] = mS2[1] = 0.0f;
    // Takes effect in the next SetParameters call, even if no parameter has changed by then.
    mJump = true;
}
} // namespace dsp
