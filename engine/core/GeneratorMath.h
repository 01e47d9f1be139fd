#pragma once

// Pure arithmetic of the generator clock and the LFO shapes.

#include <cmath>
#include <cstdint>
#include <vector>

namespace dsp
{
// The part after truncation towards zero (negative for negative x).
inline double Frac(double x) noexcept
{
    return x - std::trunc(x);
}
inline float Frac(float x) noexcept
{
    return x - std::trunc(x);
}
// Frac for a phase that moves by less than a whole per step: in [0, 2) the whole part is 0 or 1, found by a
// compare, so that the rounding is off the phase's chain. The same value as Frac everywhere.
inline double FracOfStep(double x) noexcept
{
    if (x >= 1.0 && x < 2.0)
        return x - 1.0;
    if (x > 0.0 && x < 1.0)
        return x;
    return Frac(x);
}
// A free-running step, phase = FracOfStep(phase + 1 + increment), with shifted == phase + 1 kept beside it:
// where the sum lies in [1, 3) the next shifted phase is the sum or the sum less 1 (both exact), so that the
// step's chain is one sum. The same phase as the step itself, and shifted the same as phase + 1.
inline void FreeRunningStep(double& phase, double& shifted, double increment) noexcept
{
    const double x = shifted + increment;
    phase = FracOfStep(x);
    if (x >= 1.0 && x < 2.0)
        shifted = x;
    else if (x >= 2.0 && x < 3.0)
        shifted = x - 1.0;
    else
        shifted = phase + 1.0;
}

// Divisor of a step increment in swung cycle `cycle`: odd cycles take 2 (1 - swing), even cycles
// (and the partial cycle -1) take 2 swing.
float SwingDivisor(float cycle, float swing) noexcept;

// Warps a cycle count so that in each pair of cycles the first takes the share `swing` of the pair.
double SwingWarp(double cycles, float swing) noexcept;

// Rate factor of keyboard tracking: 2^(amount x log2(frequency / 261.6256)), the exponent rounded to
// whole octaves when synced. amountPercent and frequency are plain values.
float KeyboardTrackingFactor(float amountPercent, float frequency, bool synced) noexcept;

// For each rate r: r x 1.5, r, 2r / 3 (single precision); the whole table sorted descending.
std::vector<float> BuildAllRates(const std::vector<float>& rates);

// Fast 2^x approximation used by the LFO fade-in.
float FastPow2(float x) noexcept;

// One cycle of the periodic LFO shapes at phase t in [0, 1): 0 sine, 1 triangle, 2 falling saw,
// 3 rising saw, 4 square. Other numbers give 0.
inline float PeriodicWaveform(int waveform, float t) noexcept
{
    switch (waveform)
    {
    case 0: return std::sin(t * 6.2831855f);
    case 1:
        if (t < 0.25f)
            return 4.0f * t;
        if (t < 0.75f)
            return 2.0f - 4.0f * t;
        return 4.0f * t - 4.0f;
    case 2: return 1.0f - 2.0f * t;
    case 3: return 2.0f * t - 1.0f;
    case 4: return t < 0.5f ? 1.0f : -1.0f;
    default: return 0.0f;
    }
}
} // namespace dsp
