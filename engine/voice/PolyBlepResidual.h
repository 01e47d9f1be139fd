#pragma once

// Residuals of band-limited steps and corners, for t in samples from the discontinuity (0 <= t < 2).

namespace dsp
{
// Step residual: P(0) = -1, P(2) ~ 0. A downward jump of 2 is smoothed by adding P on the samples
// before it and subtracting P on the samples after it (each at its own distance).
inline float PolyBlepResidual(float t) noexcept
{
    return (((((-0.00043589083f * t - 0.0577479f) * t + 0.37992996f) * t - 0.7522737f) * t + 0.082739435f) * t +
            1.2420912f) *
               t -
           1.0f;
}

// Integrated step residual (corner residual): R' = P, R(2) ~ 0.
inline float PolyBlepIntegratedResidual(float t) noexcept
{
    return ((((((-6.227012e-5f * t - 0.00962465f) * t + 0.07598599f) * t - 0.18806842f) * t + 0.02757981f) * t +
             0.6210456f) *
                t -
            1.0f) *
               t +
           0.49667034f;
}

// Largest float: the "no wrap ahead" time.
inline constexpr float kPolyBlepNoEvent = 3.4028235e38f;
} // namespace dsp
