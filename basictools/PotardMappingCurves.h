/*
 * Provides the curve shapes a knob can follow, each converting a position to a value, back again,
 * and forward for a whole array. PotardMapper reaches the stored curve through IPotardMapping: it
 * clamps the position, calls the curve and scales the result to its own range, unless
 * MapsPlainValues tells it that the curve has already produced the plain value. Parameters are set
 * at construction and the conversions are const, so they keep no state from one call to the next.
 * The parameter getters return 0 where a curve has nothing to report.
 */
#pragma once

#include "basictools/PotardMapping.h"

#include <array>

// The inline knob curves. Each is a small copyable value; PotardMapper keeps one in place. Two curves of a
// kind are equal when every field has the same bits.
namespace MappingTools
{
// Constant knob tables of the time curves (21 points every 1/20, 10 points every 1/9).
extern const std::array<float, 21> kEnveloppeTimeTable;
extern const std::array<float, 10> kMixerTimeTable;

// The neutral curve. PotardMapper falls back to it when its storage is empty or its external curve
// is null, and leaves it behind in an object that was moved from.
class LinearPotardMapping final : public IPotardMapping
{
public:
    float NormalizedToMapped(float x) const override { return x; }
    float MappedToNormalized(float v) const override { return v; }
    float GetFirstParameter() const override { return 0.0f; }
    float GetSecondParameter() const override { return 0.0f; }
    // The values already are the result, so the array stays untouched.
    void NormalizedToMappedBlock(float*, uint32_t) const override {}
    bool MapsPlainValues() const override { return false; }
    // Without fields, two curves of this kind cannot differ; PotardMapper compares the curves only
    // after the storage kinds have matched.
    bool operator==(const LinearPotardMapping&) const { return true; }
};

// Its own inverse, which is why both directions use the same formula. The mapper's reversed flag
// is separate from it: with both in use the two reversals cancel out.
class ReversePotardMapping final : public IPotardMapping
{
public:
    float NormalizedToMapped(float x) const override { return 1.0f - x; }
    float MappedToNormalized(float v) const override { return 1.0f - v; }
    float GetFirstParameter() const override { return 0.0f; }
    float GetSecondParameter() const override { return 0.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return false; }
    bool operator==(const ReversePotardMapping&) const { return true; }
};

// pow(x, p)
class PolynomialPotardMapping final : public IPotardMapping
{
public:
    // The power is taken unchecked.
    explicit PolynomialPotardMapping(float power) : mPower(power) {}

    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    float GetFirstParameter() const override { return mPower; }
    float GetSecondParameter() const override { return 0.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return false; }
    bool operator==(const PolynomialPotardMapping& other) const { return SameBits(mPower, other.mPower); }

private:
    // Above 1 the curve stays low at first and rises late, below 1 the other way round; 1 is a
    // straight line. It must not be 0, because the inverse uses 1 / mPower.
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
    bool operator==(const InvPolynomialPotardMapping& other) const { return SameBits(mPower, other.mPower); }

protected:
    // Protected because the variable-centre curve derives from this class and uses the same power.
    // Must not be 0, as the inverse takes its reciprocal.
    float mPower;
};

// (exp(x k) - 1) m; the factory sets m = 1 / (exp(k) - 1) so the curve ends at 1.
class ExponentialPotardMapping : public IPotardMapping
{
public:
    // The two values belong together and are not checked here: a scale that does not fit the rate
    // makes the curve end somewhere other than 1.
    ExponentialPotardMapping(float rate, float scale) : mRate(rate), mScale(scale) {}

    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    float GetFirstParameter() const override { return mRate; }
    // The scale is not reported; under the factory's rule it follows from the rate.
    float GetSecondParameter() const override { return 0.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return false; }
    bool operator==(const ExponentialPotardMapping& other) const
    {
        // Compares the scale as well, since the constructor accepts it independently of the rate.
        return SameBits(mRate, other.mRate) && SameBits(mScale, other.mScale);
    }

protected:
    // Bend of the curve: a positive rate makes it start flat and end steep. It must not be 0,
    // because the inverse divides by it.
    float mRate;
    // Brings exp(mRate) - 1 to the end value of the curve; the inverse divides by it, so 0 is not
    // allowed.
    float mScale;
};

// The exponential curve mirrored about the centre (0.5, 0.5).
class BipolarExpPotardMapping final : public ExponentialPotardMapping
{
public:
    using ExponentialPotardMapping::ExponentialPotardMapping;

    // Only the conversions and the comparison are replaced; both parameter getters and
    // MapsPlainValues come from the exponential curve.
    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    // Hides the inherited comparison, so the right-hand side has to be a bipolar curve too.
    bool operator==(const BipolarExpPotardMapping& other) const
    {
        return SameBits(mRate, other.mRate) && SameBits(mScale, other.mScale);
    }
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
    bool operator==(const BipolarPolynomialPotardMapping& other) const { return SameBits(mPower, other.mPower); }

private:
    // Applied to the distance from the centre on either side. Must not be 0, because the inverse
    // uses its reciprocal.
    float mPower;
};

// A power curve below the centre c and an inverse power curve above it; passes through (c, c).
class BipolarVariableCenterInvPowPotardMapping final : public InvPolynomialPotardMapping
{
public:
    // The power lives in the base class; the centre is stored as given, without a range check.
    BipolarVariableCenterInvPowPotardMapping(float power, float center)
        : InvPolynomialPotardMapping(power), mCenter(center)
    {
    }

    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    // Replaces the base getter, which would report 0.
    float GetSecondParameter() const override { return mCenter; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    // The inherited comparison looks at the power alone and would call curves with different
    // centres equal.
    bool operator==(const BipolarVariableCenterInvPowPotardMapping& other) const
    {
        return SameBits(mPower, other.mPower) && SameBits(mCenter, other.mCenter);
    }

private:
    // Position that maps to itself whatever the power. It belongs inside (0, 1), since the
    // formulas divide by it and by 1 minus it.
    float mCenter;
};

// Envelope times: linear interpolation in kEnveloppeTimeTable.
class EnveloppeTimeMapping final : public IPotardMapping
{
public:
    // Positions at or beyond either end give exactly 0 or 1; the table is read only in between.
    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    float GetFirstParameter() const override { return 0.0f; }
    float GetSecondParameter() const override { return 0.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return false; }
    // The table is a shared constant, so there is nothing in the object to compare.
    bool operator==(const EnveloppeTimeMapping&) const { return true; }
};

// Mixer times: linear interpolation in kMixerTimeTable.
class MixerTimeMapping final : public IPotardMapping
{
public:
    float NormalizedToMapped(float x) const override;
    // Searches the table from its start, so high values take more steps, nine segments at most.
    float MappedToNormalized(float v) const override;
    float GetFirstParameter() const override { return 0.0f; }
    float GetSecondParameter() const override { return 0.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return false; }
    bool operator==(const MixerTimeMapping&) const { return true; }
};

// Meter scale. Meters use the value-to-position direction; the forward direction only gives the end points.
class VuMeterMapping final : public IPotardMapping
{
public:
    // Gives 1 at exactly x = 1 and 0 for every other position, so a value does not survive a round
    // trip through this curve.
    float NormalizedToMapped(float x) const override;
    // Joins several straight lines in v with different slopes; a v of 1 lands at 0.95, not at the
    // end of the travel.
    float MappedToNormalized(float v) const override;
    float GetFirstParameter() const override { return 0.0f; }
    float GetSecondParameter() const override { return 0.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return false; }
    bool operator==(const VuMeterMapping&) const { return true; }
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
    // The results are ratios already, so PotardMapper returns them unscaled and its minimum and
    // maximum play no part. In the other direction it passes the value on without limiting it to
    // that range.
    bool MapsPlainValues() const override { return true; }
    bool operator==(const HarmonicMapping& other) const { return SameBits(mHighestRatio, other.mHighestRatio); }

private:
    // Ratio at x = 1; its reciprocal is the ratio at x = 0, so 4 covers 0.25 to 4. With a value of
    // 1 the inverse would divide by 0 for any ratio other than 1.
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
    bool operator==(const PiecewiseLinearPotardMapping& other) const
    {
        return SameBits(mThreeQuarterValue, other.mThreeQuarterValue);
    }

private:
    // Mapped value at x = 0.75. Strictly between 0 and 1 both lines rise and can be inverted.
    float mThreeQuarterValue;
};

// Linear in 1/value between 1/hi and 1/lo: falls from 1 at x = 0 to 0 at x = 1.
class InversePotardMapping final : public IPotardMapping
{
public:
    // Throws CException when [low, high] touches or crosses 0, or when low is not below high.
    InversePotardMapping(float low, float high);

    // Falls as x grows, and the result is relative to [low, high] rather than a plain value, so
    // the mapper's range still applies to it.
    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    // The bounds come back as given to the constructor; their reciprocals stay internal.
    float GetFirstParameter() const override { return mLow; }
    float GetSecondParameter() const override { return mHigh; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    bool MapsPlainValues() const override { return false; }
    bool operator==(const InversePotardMapping& other) const
    {
        return SameBits(mLow, other.mLow) && SameBits(mInvHigh, other.mInvHigh) && SameBits(mHigh, other.mHigh) &&
               SameBits(mInvLow, other.mInvLow);
    }

private:
    // The four fields hold two bounds and their reciprocals, computed once so that a conversion
    // needs fewer divisions. A change to one bound has to renew its reciprocal as well.
    float mLow;
    float mInvHigh;
    float mHigh;
    // Larger than mInvHigh, since both bounds have the same sign and low is below high; the
    // difference is therefore never 0 for a valid pair.
    float mInvLow;
};

// Frequency over a span of semitones: x = 0 gives f0, x = 1 gives f0 * 2^(span / 12).
class SemiToneToFreqMapping final : public IPotardMapping
{
public:
    // Computes the reciprocals that the inverse uses, so neither argument may be 0; neither is
    // checked.
    SemiToneToFreqMapping(float baseFrequency, float semitoneSpan);

    float NormalizedToMapped(float x) const override;
    float MappedToNormalized(float v) const override;
    float GetFirstParameter() const override { return mBaseFrequency; }
    // Reports the span plus 1: a span of 24 reads as 25. Code that builds a new curve from the
    // getters must subtract it again.
    float GetSecondParameter() const override { return mSemitoneSpan + 1.0f; }
    void NormalizedToMappedBlock(float* values, uint32_t count) const override;
    // The result is a frequency, so the mapper neither scales it nor limits incoming values to its
    // own range.
    bool MapsPlainValues() const override { return true; }
    bool operator==(const SemiToneToFreqMapping& other) const
    {
        return SameBits(mBaseFrequency, other.mBaseFrequency) && SameBits(mSemitoneSpan, other.mSemitoneSpan) &&
               SameBits(mOneTwelfth, other.mOneTwelfth) && SameBits(mInvBaseFrequency, other.mInvBaseFrequency) &&
               SameBits(mInvSemitoneSpan, other.mInvSemitoneSpan);
    }

private:
    // Frequency at x = 0, in whatever unit the caller uses for it; the inverse works on the ratio
    // to it.
    float mBaseFrequency;
    float mSemitoneSpan;
    // Turns semitones into octaves, the exponent of 2 in the forward direction.
    float mOneTwelfth;
    float mInvBaseFrequency;
    // Together with mInvBaseFrequency this serves the inverse only; both must stay in step with
    // the fields they derive from.
    float mInvSemitoneSpan;
};
} // namespace MappingTools
