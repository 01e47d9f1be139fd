#pragma once

// Constant filter sets of the oversampler: cascades of second-order sections
// (1 + b1 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2), keyed by oversampling factor.

#include <cstdint>
#include <map>
#include <vector>

namespace dsp
{
struct OversamplerCoefficients
{
    OversamplerCoefficients(float gain, std::vector<float> numerators, std::vector<float> denominators,
                            uint32_t latency, uint32_t sectionCount);

    float mGain;                      // overall gain; the cascade's gain at 0 Hz is 1 with it
    std::vector<float> mNumerators;   // b1 per section
    std::vector<float> mDenominators; // a1, a2 per section, in section order
    uint32_t mLatency;                // base-rate samples of one up and one down pass together
    uint32_t mSectionCount;
};

using OversamplerFilterSetTable = std::map<uint32_t, OversamplerCoefficients>;

// Inverse Chebyshev, order 16, stop band -100 dB from 5/9 of the base rate; factors 2, 4, 6, 8, 16, 32.
extern const OversamplerFilterSetTable OversamplerFilterSets;
// Chebyshev type I, 1 dB ripple, pass band to 20000/44100 of the base rate; factors 2, 4, 6, 8.
// at() of a missing factor throws std::out_of_range.
extern const OversamplerFilterSetTable PreampOversamplerFilterSets;
// Gain 0 and one all-zero section: an oversampler built on it outputs only zeros.
extern const OversamplerCoefficients EmptyOversamplerFilterSet;
} // namespace dsp
