/*
 * Computes the per-sample values of four smoothers: a slew limiter, a linear ramp, a one-pole
 * low-pass and a ramp feeding that low-pass. SetTarget or Set fixes the destination; Next then
 * steps one sample, while ProcessBlock evaluates a formula from the state at the block's start and
 * stores the last value back for the following call. The slew limiter and the low-pass take their
 * constants from sample rate and time, so UpdateCoefficients must run after those are set and
 * before processing.
 */
#include "engine/core/Smoother.h"

#include <cmath>

namespace dsp
{
namespace
{
bool Differ(float a, float b)
{
    // With a NaN on either side neither comparison holds, so the slew limiter counts as settled
    // and does not step.
    return a < b || a > b;
}

void Fill(float* out, uint32_t count, float value)
{
    for (uint32_t i = 0; i < count; ++i)
        out[i] = value;
}
} // namespace

// ---- SmootherSRL

void SmootherSRL::UpdateCoefficients()
{
    // The change per step: a span of 1 in 0.005 s at 48000 Hz gives 1/240. The sample rate starts
    // at 0 and must be set first.
    mStep = static_cast<float>(static_cast<double>(mSpan) * static_cast<double>(mSamplesPerStep) /
                               (static_cast<double>(mSampleRate) * static_cast<double>(mTime)));
}

float SmootherSRL::Next()
{
    if (!Differ(mCurrent, mTarget))
        return mCurrent;
    // A remainder smaller than one step lands exactly on the target, which ends the ramp without
    // overshoot: with a step of 0.25, 0.9 goes straight to 1.
    const float d = mTarget - mCurrent;
    if (d > mStep)
        mCurrent += mStep;
    else if (d > -mStep)
        mCurrent = mTarget;
    else
        mCurrent -= mStep;
    return mCurrent;
}

void SmootherSRL::ProcessBlock(float* out, uint32_t count)
{
    // Rounds down to a multiple of 4: for 7 samples, 4 are written and the last 3 of the buffer
    // stay as they were.
    count &= ~3u;
    if (count == 0)
        return;
    if (!Differ(mCurrent, mTarget))
    {
        Fill(out, count, mTarget);
        return;
    }
    const float start = mCurrent;
    const float target = mTarget;
    const float step = mStep;
    const float d = target - start;
    // True when the whole block fits before the target, so no sample needs clamping. From 0 to 1
    // in steps of 0.25, 8 samples reach the target at the fourth and hold it.
    const bool shortOfTarget = std::fabs(d) >= static_cast<float>(count) * step;
    if (d > 0.0f)
    {
        for (uint32_t k = 1; k <= count; ++k)
        {
            const float v = start + static_cast<float>(k) * step;
            out[k - 1] = shortOfTarget || v < target ? v : target;
        }
    }
    else
    {
        for (uint32_t k = 1; k <= count; ++k)
        {
            const float v = start - static_cast<float>(k) * step;
            out[k - 1] = shortOfTarget || v > target ? v : target;
        }
    }
    mCurrent = out[count - 1];
}

// ---- SmootherInterp

void SmootherInterp::SetRampLength(uint32_t samples)
{
    // A length of 0 counts as 1, which keeps the reciprocal finite.
    mRampLength = samples == 0 ? 1 : samples;
    mInvRampLength = 1.0f / static_cast<float>(mRampLength);
}

void SmootherInterp::SetTarget(float x)
{
    // Sending the same target again must not restart a ramp under way.
    if (x != mTarget)
    {
        mTarget = x;
        mCounter = 0;
        mIncrement = (x - mCurrent) * mInvRampLength;
    }
}

float SmootherInterp::Next()
{
    // The ramp adds its increment M - 1 times and the next call assigns the target, which discards
    // accumulated rounding. From 0 to 1 with M = 4: 0.25, 0.5, 0.75, then 1.
    if (RampRunning())
    {
        ++mCounter;
        mCurrent += mIncrement;
    }
    else
    {
        mCurrent = mTarget;
    }
    return mCurrent;
}

void SmootherInterp::Jump(float x)
{
    mTarget = x;
    mCurrent = x;
    mIncrement = 0.0f;
    // This count makes RampRunning false, so the next call stays at x.
    mCounter = static_cast<int32_t>(mRampLength) - 1;
}

void SmootherInterp::Set(float current, float target)
{
    if (current == target)
    {
        Jump(current);
        return;
    }
    mCurrent = current;
    mTarget = target;
}

void SmootherInterp::ProcessBlock(float* out, uint32_t count)
{
    count &= ~3u;
    if (count == 0)
        return;
    // The ramp state is tested once for the whole block. When the block is as long as the ramp,
    // the counter ends past it and the next block is filled with the target.
    if (mCurrent != mTarget && RampRunning())
    {
        // A signed step count converts four at a time (the same values for any block below 2^31).
        const float start = mCurrent;
        const float increment = mIncrement;
        const auto steps = static_cast<int32_t>(count);
        for (int32_t k = 1; k <= steps; ++k)
            out[k - 1] = start + static_cast<float>(k) * increment;
        mCounter += steps;
    }
    else
    {
        Fill(out, count, mTarget);
    }
    mCurrent = out[count - 1];
}

// ---- SmootherLPF

double SmootherLPF::ThresholdFor(double target)
{
    // Relative to the target's size, with a floor so that a target of 0 still has a positive
    // threshold.
    const double relative = std::fabs(target) * 1e-12;
    return relative > 1e-20 ? relative : 1e-20;
}

void SmootherLPF::UpdateCoefficients()
{
    // At 48000 Hz and 0.005 s the pole is exp(-5/240), about 0.979, so 240 single-sample steps
    // leave exp(-5) of the distance.
    mA = std::exp(-5.0 * static_cast<double>(mSamplesPerStep) / (mSampleRate * mTime));
    mB = 1.0 - mA;
    mInvB = 1.0 / mB;
    mA4 = mA * mA * mA * mA;
}

void SmootherLPF::SetTarget(float x)
{
    const double target = x;
    if (target != mTarget)
    {
        mTarget = target;
        mThreshold = ThresholdFor(target);
    }
}

float SmootherLPF::Next()
{
    return StepTowards(mTarget);
}

void SmootherLPF::ProcessDecayBlock(float* out, uint32_t count)
{
    const double target = mTarget;
    const double start = mCurrent - target;
    // StepTowards compares the step, the old distance times b, with the threshold. Here the
    // distance after the step is at hand, which is a times the old one, hence the factor a / b.
    const double snap = mThreshold * mA * mInvB;
    // After k steps the distance is the start times a^k. Four neighbouring powers each advance by
    // a^4, so count must be a multiple of 4, which the callers ensure.
    double powers[4] = {mA, mA * mA, mA * mA * mA, mA4};
    double last = mCurrent;
    for (uint32_t i = 0; i < count; i += 4)
    {
        for (uint32_t j = 0; j < 4; ++j)
        {
            const double distance = start * powers[j];
            last = std::fabs(distance) < snap ? target : target + distance;
            out[i + j] = static_cast<float>(last);
            powers[j] *= mA4;
        }
    }
    mCurrent = last;
}

void SmootherLPF::ProcessBlock(float* out, uint32_t count)
{
    count &= ~3u;
    if (count == 0)
        return;
    if (mCurrent == mTarget)
    {
        Fill(out, count, static_cast<float>(mTarget));
        return;
    }
    ProcessDecayBlock(out, count);
}

// ---- SmootherInterpLPF

void SmootherInterpLPF::SetRampLength(uint32_t samples)
{
    mRampLength = samples == 0 ? 1 : samples;
    mInvRampLength = 1.0 / static_cast<double>(mRampLength);
}

void SmootherInterpLPF::SetTarget(float x)
{
    const double target = x;
    if (target != mTarget)
    {
        mTarget = target;
        mCounter = 0;
        // The ramp continues from its own value and not from the output, which lags behind it.
        mIncrement = (target - mRampValue) * mInvRampLength;
        mThreshold = ThresholdFor(target);
    }
}

float SmootherInterpLPF::Next()
{
    if (RampRunning())
    {
        ++mCounter;
        mRampValue += mIncrement;
    }
    else
    {
        mRampValue = mTarget;
    }
    // The low-pass follows the moving ramp value, and goes on settling after the ramp has reached
    // the target.
    return StepTowards(mRampValue);
}

void SmootherInterpLPF::Jump(float x)
{
    mTarget = x;
    mCurrent = x;
    mRampValue = x;
    mIncrement = 0.0;
    mCounter = static_cast<int32_t>(mRampLength) - 1;
}

void SmootherInterpLPF::Set(float current, float target)
{
    mCurrent = current;
    mRampValue = current;
    if (current == target)
    {
        mTarget = current;
        mCounter = static_cast<int32_t>(mRampLength) - 1;
        mIncrement = 0.0;
        return;
    }
    mTarget = target;
    mCounter = 0;
    mIncrement = (static_cast<double>(target) - static_cast<double>(current)) * mInvRampLength;
    mThreshold = ThresholdFor(target);
}

void SmootherInterpLPF::ProcessBlock(float* out, uint32_t count)
{
    count &= ~3u;
    if (count == 0)
        return;
    if (mCurrent == mTarget)
    {
        Fill(out, count, static_cast<float>(mTarget));
        mRampValue = mTarget;
        return;
    }
    if (!RampRunning())
    {
        ProcessDecayBlock(out, count);
        // Leaves the ramp at the target, where the next SetTarget starts from.
        mRampValue = mTarget;
        return;
    }
    // Closed-form response of the one-pole to the linear ramp: ramp value, steady lag, decaying start.
    const double lag = mIncrement * mA * mInvB;
    const double snap = mThreshold * mA * mInvB;
    const double rampStart = mRampValue;
    // The output trails a steady ramp by the lag, and the initial deviation from that decays with
    // a^k. With a = 0.5, an increment of 0.25 and everything at 0, the lag is 0.25 and the first
    // two outputs are 0.125 and 0.3125, as Next would give.
    const double start = mCurrent - rampStart + lag;
    double power = 1.0;
    double last = mCurrent;
    for (uint32_t k = 1; k <= count; ++k)
    {
        power *= mA;
        const double ramp = rampStart + static_cast<double>(k) * mIncrement;
        const double offset = start * power - lag;
        last = std::fabs(offset) < snap ? ramp : ramp + offset;
        out[k - 1] = static_cast<float>(last);
    }
    mCounter += static_cast<int32_t>(count);
    mRampValue = mTarget;
    mCurrent = last;
}
} // namespace dsp
