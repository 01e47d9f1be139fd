#pragma once

#include <bit>
#include <cstdint>

namespace MappingTools
{
// Kind numbers of MakePotardMapping. The DSP modules pass these numbers, so they never change.
enum PotardMappingType : unsigned
{
    kMappingIdentity = 0, // linear, and the mapper's range is forced to [0, 1]
    kMappingLinear = 1,
    kMappingX = 2,
    kMappingInvX = 3,
    kMappingExp = 4,
    kMappingBipolarExp = 5,
    kMappingBipolarX = 6,
    kMappingBipolarVariableCenterInvPow = 7,
    kMappingPotA = 8,
    kMappingEnveloppeTime = 9,
    kMappingMixerTime = 10,
    kMappingVuMeter = 11,
    kMappingHarmonic = 12,
    kMappingReverse = 13,
    kMappingPiecewiseLinear = 14,
    kMappingInverse = 15,
    kMappingStToFreq = 16,
};

inline constexpr unsigned kMappingTypeCount = 17;

// A knob curve: converts a normalised knob position x in [0, 1] to a mapped value and back.
// Most curves stay on the unit square and the mapper scales them to the parameter's range;
// curves that answer MapsPlainValues() produce the plain value themselves.
class IPotardMapping
{
public:
    virtual ~IPotardMapping();

    virtual float NormalizedToMapped(float x) const = 0;
    virtual float MappedToNormalized(float v) const = 0;
    virtual float GetFirstParameter() const = 0;
    virtual float GetSecondParameter() const = 0;
    // Converts count values in place. Audio-path form: never allocates, locks or throws.
    virtual void NormalizedToMappedBlock(float* values, uint32_t count) const = 0;
    virtual bool MapsPlainValues() const = 0;
};

// A curve defined by data of its own, with the plain range that data covers.
class IPotardMappingCustom : public IPotardMapping
{
public:
    ~IPotardMappingCustom() override;

    virtual float GetMinValue() const = 0;
    virtual float GetMaxValue() const = 0;
};

// The same float bit for bit (so -0 differs from 0 and a NaN can equal itself).
inline bool SameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Knob position of step `index` of a parameter with `count` steps; 0 when there is a single step.
float StepToNormalized(int index, int count);
} // namespace MappingTools
