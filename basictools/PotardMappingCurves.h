#pragma once

#include "basictools/PotardMapping.h"

#include <array>

// The inline knob curves. Each is a small copyable value; PotardMapper keeps one in place.
namespace MappingTools
{
// Constant knob tables of the time curves (21 points every 1/20, 10 points every 1/9).
extern const std::array<float, 21> kEnveloppeTimeTable;
extern const std::array<float, 10> kMixerTimeTable;

class LinearPotardMapping final : public IPotardMapping
{
public:
    float NormalizedToMapped(float x) const override { return x; }
    float MappedToNormalized(float v) const override { return v; }
    float GetFirstParameter() const override { return 0.0f; }
    float GetSecondParameter() const override { return 0.0f; }
    void NormalizedToMappedBlock(float*, uint32_t) const override {}
    bool MapsPlainValues() const override { return false; }
};

class ReversePotardMapping final : public IPotardMapping
{
public:
    float NormalizedToMapped(float x) const override { return 1.0f - x; }
    float MappedToNormalized(float v) const override { return 1.0f - v; }
    float GetFirstParameter() const override { return 0.0f; }
    float GetSecondParameter() const override { return 0.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return false; }
};

// pow(x, p)
class PolynomialPotardMapping final : public IPotardMapping
{
public:
    explicit PolynomialPotardMapping(float power) : mPower(power) {}

    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    float GetFirstParameter() const override { return mPower; }
    float GetSecondParameter() const override { return 0.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return false; }

private:
    float mPower;
};

// 1 - pow(1 - x, p)
class InvPolynomialPotardMapping : public IPotardMapping
{
public:
    explicit InvPolynomialPotardMapping(float power) : mPower(power) {}

    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    float GetFirstParameter() const override { return mPower; }
    float GetSecondParameter() const override { return 0.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return false; }

protected:
    float mPower;
};

// (exp(x k) - 1) m; the factory sets m = 1 / (exp(k) - 1) so the curve ends at 1.
class ExponentialPotardMapping : public IPotardMapping
{
public:
    ExponentialPotardMapping(float rate, float scale) : mRate(rate), mScale(scale) {}

    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    float GetFirstParameter() const override { return mRate; }
    float GetSecondParameter() const override { return 0.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return false; }

protected:
    float mRate;
    float mScale;
};

// The exponential curve mirrored about the centre (0.5, 0.5).
class BipolarExpPotardMapping final : public ExponentialPotardMapping
{
public:
    using ExponentialPotardMapping::ExponentialPotardMapping;

    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
};

// The power curve mirrored about the centre (0.5, 0.5).
class BipolarPolynomialPotardMapping final : public IPotardMapping
{
public:
    explicit BipolarPolynomialPotardMapping(float power) : mPower(power) {}

    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    float GetFirstParameter() const override { return mPower; }
    float GetSecondParameter() const override { return 0.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return false; }

private:
    float mPower;
};

// A power curve below the centre c and an inverse power curve above it; passes through (c, c).
class BipolarVariableCenterInvPowPotardMapping final : public InvPolynomialPotardMapping
{
public:
    BipolarVariableCenterInvPowPotardMapping(float power, float center)
        : InvPolynomialPotardMapping(power), mCenter(center)
    {
    }

    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    float GetSecondParameter() const override { return mCenter; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;

private:
    float mCenter;
};

// Envelope times: linear interpolation in kEnveloppeTimeTable.
class EnveloppeTimeMapping final : public IPotardMapping
{
public:
    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    float GetFirstParameter() const override { return 0.0f; }
    float GetSecondParameter() const override { return 0.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return false; }
};

// Mixer times: linear interpolation in kMixerTimeTable.
class MixerTimeMapping final : public IPotardMapping
{
public:
    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    float GetFirstParameter() const override { return 0.0f; }
    float GetSecondParameter() const override { return 0.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return false; }
};

// Meter scale. Meters use the value-to-position direction; the forward direction only gives the end points.
class VuMeterMapping final : public IPotardMapping
{
public:
    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    float GetFirstParameter() const override { return 0.0f; }
    float GetSecondParameter() const override { return 0.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return false; }
};

// Ratios from 1/N through 1 (centre) to N: reciprocal below the centre, linear above.
class HarmonicMapping final : public IPotardMapping
{
public:
    explicit HarmonicMapping(float highestRatio) : mHighestRatio(highestRatio) {}

    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    float GetFirstParameter() const override { return mHighestRatio; }
    float GetSecondParameter() const override { return 0.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return true; }

private:
    float mHighestRatio;
};

// Three quarters of the travel on [0, a], the last quarter on [a, 1].
class PiecewiseLinearPotardMapping final : public IPotardMapping
{
public:
    explicit PiecewiseLinearPotardMapping(float threeQuarterValue) : mThreeQuarterValue(threeQuarterValue) {}

    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    float GetFirstParameter() const override { return mThreeQuarterValue; }
    float GetSecondParameter() const override { return 0.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return false; }

private:
    float mThreeQuarterValue;
};

// Linear in 1/value between 1/hi and 1/lo: falls from 1 at x = 0 to 0 at x = 1.
class InversePotardMapping final : public IPotardMapping
{
public:
    // Throws CException when [low, high] touches or crosses 0, or when low is not below high.
    InversePotardMapping(float low, float high);

    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    float GetFirstParameter() const override { return mLow; }
    float GetSecondParameter() const override { return mHigh; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return false; }

private:
    float mLow;
    float mInvHigh;
    float mHigh;
    float mInvLow;
};

// Frequency over a span of semitones: x = 0 gives f0, x = 1 gives f0 * 2^(span / 12).
class SemiToneToFreqMapping final : public IPotardMapping
{
public:
    SemiToneToFreqMapping(float baseFrequency, float semitoneSpan);

    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    float GetFirstParameter() const override { return mBaseFrequency; }
    float GetSecondParameter() const override { return mSemitoneSpan + 1.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return true; }

private:
    float mBaseFrequency;
    float mSemitoneSpan;
    float mOneTwelfth;
    float mInvBaseFrequency;
    float mInvSemitoneSpan;
};
} // namespace MappingTools
