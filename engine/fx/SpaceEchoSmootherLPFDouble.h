#pragma once

#include <cmath>
#include <cstdint>

namespace dsp
{
// Glide of the tape echo's delay: a target followed one step at a time, in double precision.
class SpaceEchoSmootherDouble
{
public:
    virtual ~SpaceEchoSmootherDouble() = default;
    virtual double Next() = 0;
    virtual void SetTarget(double x) { mTarget = x; }
    virtual void UpdateCoefficients() = 0;

    double GetTarget() const { return mTarget; }

protected:
    double mTarget = 0.0;
};

// One-pole glide whose snap threshold is the size of the first step after a new target, so that the
// approach ends in a snap once the remaining distance is below that step.
class SpaceEchoSmootherLPFDouble : public SpaceEchoSmootherDouble
{
public:
    double Next() override
    {
        if (std::fabs(mTarget - mCurrent) >= mThreshold)
            mCurrent += mCoefficient * (mTarget - mCurrent);
        else
            mCurrent = mTarget;
        return mCurrent;
    }

    void SetTarget(double x) override
    {
        if (x == mTarget)
            return;
        mTarget = x;
        const double distance = x - mCurrent;
        const double step = std::fabs(distance) >= mThreshold ? mCoefficient * distance : distance;
        mThreshold = std::fabs(step) > 1e-6 ? std::fabs(step) : 1e-6;
    }

    // c = 1 - exp(-5 steps / (time rate)).
    void UpdateCoefficients() override
    {
        mCoefficient = 1.0 - std::exp(-5.0 * static_cast<double>(mStepCount) / (mTime * mSampleRate));
    }

    // Current value and target both x.
    void Jump(double x)
    {
        mTarget = x;
        mCurrent = x;
    }

    void SetTime(double seconds) { mTime = seconds; }
    void SetSampleRate(double rate) { mSampleRate = rate; }
    double GetCurrent() const { return mCurrent; }
    double GetThreshold() const { return mThreshold; }

private:
    double mCurrent = 0.0;
    double mTime = 1.0;
    int32_t mStepCount = 1;
    double mSampleRate = 44100.0;
    double mCoefficient = 1.0;
    double mThreshold = 1e-6;
};
} // namespace dsp
