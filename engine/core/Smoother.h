#pragma once

#include <cmath>
#include <cstdint>

namespace dsp
{
// Turns a target value into per-sample values, one sample at a time (Next) or a block at once
// (ProcessBlock, a multiple of 4 samples; a count below 4 writes nothing). The owner stores the sample
// rate (and samples per step, ramp length) and calls UpdateCoefficients in its InitImpl, SetTarget
// when a parameter changes and Jump on reset.
template <typename T>
class Smoother
{
public:
    virtual ~Smoother() = default;

    // Advances one sample and returns the new current value.
    virtual float Next() = 0;
    virtual void SetTarget(float x) { mTarget = x; }
    virtual void Set(float current, float target)
    {
        mCurrent = current;
        mTarget = target;
    }
    // Target and current both x.
    virtual void Jump(float x)
    {
        mTarget = x;
        mCurrent = x;
    }
    // Recomputes the derived constants.
    virtual void UpdateCoefficients() = 0;

    T GetTarget() const { return mTarget; }
    T GetCurrent() const { return mCurrent; }
    // Idle: the current value equals the target.
    bool IsSettled() const { return mCurrent == mTarget; }

protected:
    T mTarget {};
    T mCurrent {};
};

// Slew-rate limit: a straight ramp crossing `span` in `time` seconds.
class SmootherSRL : public Smoother<float>
{
public:
    explicit SmootherSRL(float timeSeconds = 0.005f, float span = 1.0f, uint32_t samplesPerStep = 1)
        : mTime(timeSeconds), mSamplesPerStep(samplesPerStep), mSpan(span)
    {
    }

    float Next() override;
    void UpdateCoefficients() override;
    void ProcessBlock(float* out, uint32_t count);

    void SetTime(float timeSeconds) { mTime = timeSeconds; }
    void SetSampleRate(float sampleRate) { mSampleRate = sampleRate; }
    void SetSamplesPerStep(uint32_t samplesPerStep) { mSamplesPerStep = samplesPerStep; }
    void SetSpan(float span) { mSpan = span; }
    float GetStep() const { return mStep; }

private:
    float mTime;
    uint32_t mSamplesPerStep;
    float mSampleRate = 0.0f;
    float mSpan;
    float mStep = 0.0f;
};

// A straight ramp over M samples (normally one block).
class SmootherInterp : public Smoother<float>
{
public:
    float Next() override;
    void SetTarget(float x) override;
    void Set(float current, float target) override;
    void Jump(float x) override;
    void UpdateCoefficients() override {}
    void ProcessBlock(float* out, uint32_t count);

    void SetSampleRate(float sampleRate) { mSampleRate = sampleRate; }
    void SetSamplesPerStep(uint32_t samplesPerStep) { mSamplesPerStep = samplesPerStep; }
    void SetRampLength(uint32_t samples);

private:
    bool RampRunning() const { return static_cast<int64_t>(mCounter) < static_cast<int64_t>(mRampLength) - 1; }

    float mTime = 1e-12f;
    uint32_t mSamplesPerStep = 1;
    float mSampleRate = 0.0f;
    uint32_t mRampLength = 1;
    float mInvRampLength = 1.0f;
    int32_t mCounter = 0;
    float mIncrement = 0.0f;
};

// One-pole low-pass towards the target, in double precision: after `time` seconds the distance to the
// target has shrunk by exp(-5).
class SmootherLPF : public Smoother<double>
{
public:
    explicit SmootherLPF(double timeSeconds = 0.005, uint32_t samplesPerStep = 1)
        : mTime(timeSeconds), mSamplesPerStep(samplesPerStep)
    {
    }

    float Next() override;
    void SetTarget(float x) override;
    void UpdateCoefficients() override;
    void ProcessBlock(float* out, uint32_t count);

    void SetTime(double timeSeconds) { mTime = timeSeconds; }
    void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
    void SetSamplesPerStep(uint32_t samplesPerStep) { mSamplesPerStep = samplesPerStep; }
    // The rate and the step length, then the coefficients.
    void Prepare(double sampleRate, uint32_t samplesPerStep)
    {
        SetSampleRate(sampleRate);
        SetSamplesPerStep(samplesPerStep);
        UpdateCoefficients();
    }
    double GetTime() const { return mTime; }
    double GetPole() const { return mA; }
    double GetThreshold() const { return mThreshold; }

protected:
    // One step of the low-pass towards x, snapping to it within the threshold.
    float StepTowards(double x)
    {
        const double d = (x - mCurrent) * mB;
        if (std::fabs(d) >= mThreshold)
            mCurrent += d;
        else
            mCurrent = x;
        return static_cast<float>(mCurrent);
    }
    static double ThresholdFor(double target);
    // Closed form towards the target from the current value; updates the current value.
    void ProcessDecayBlock(float* out, uint32_t count);

    double mTime;
    uint32_t mSamplesPerStep;
    double mSampleRate = 0.0;
    double mB = 0.0;    // 1 - a
    double mInvB = 0.0; // 1 / b
    double mA4 = 0.0;   // a to the fourth
    double mThreshold = 1e-12;
    double mA = 0.0; // the pole a
};

// A straight ramp over M samples followed by the one-pole low-pass.
class SmootherInterpLPF : public SmootherLPF
{
public:
    using SmootherLPF::SmootherLPF;

    float Next() override;
    void SetTarget(float x) override;
    void Set(float current, float target) override;
    void Jump(float x) override;
    void ProcessBlock(float* out, uint32_t count);

    void SetRampLength(uint32_t samples);
    // The ramp's length as well.
    using SmootherLPF::Prepare;
    void Prepare(double sampleRate, uint32_t samplesPerStep, uint32_t rampLength)
    {
        SetRampLength(rampLength);
        SmootherLPF::Prepare(sampleRate, samplesPerStep);
    }
    double GetRampValue() const { return mRampValue; }

private:
    bool RampRunning() const { return static_cast<int64_t>(mCounter) < static_cast<int64_t>(mRampLength) - 1; }

    uint32_t mRampLength = 1;
    double mInvRampLength = 1.0;
    int32_t mCounter = 0;
    double mIncrement = 0.0;
    double mRampValue = 0.0;
};
} // namespace dsp
