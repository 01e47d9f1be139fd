#pragma once

#include <cstdint>

namespace dsp
{
// The small per-channel smoothers of the compressors. Plain records: no parameters, no virtual
// functions; the dynamics base holds them by value and sets them up in Init.
struct DynamicsTools
{
    // 1 - exp(-1 / (ms x 0.001 x sampleRate)) for ms > 0, else 1 (a jump).
    static float CoefficientForMs(float milliseconds, float sampleRate) noexcept;

    // One-pole smoother with separate coefficients for a rising and a falling input.
    struct SmootherAR
    {
        float mAttack = 0.0f;
        float mRelease = 0.0f;
        float mState[2] = {0.0f, 0.0f};

        void SetAttackMs(float milliseconds, float sampleRate) noexcept
        {
            mAttack = CoefficientForMs(milliseconds, sampleRate);
        }
        void SetReleaseMs(float milliseconds, float sampleRate) noexcept
        {
            mRelease = CoefficientForMs(milliseconds, sampleRate);
        }
        // Attack while x is above the state, release while below, unchanged when equal.
        float Step(uint32_t channel, float x) noexcept
        {
            float& state = mState[channel];
            if (x > state)
                state += (x - state) * mAttack;
            else if (x < state)
                state += (x - state) * mRelease;
            return state;
        }
        void Clear() noexcept { mState[0] = mState[1] = 0.0f; }
    };

    // One-pole smoother with a fixed time constant in seconds.
    struct SmootherFixed
    {
        float mTime = 10.0f;
        float mCoefficient = 0.0f;
        float mSampleRate = 48000.0f;
        float mState[2] = {0.0f, 0.0f};

        // Stores the rate, computes the coefficient (1 for a time of 0 or less) and clears the states.
        void Init(float sampleRate) noexcept;
        float Step(uint32_t channel, float x) noexcept
        {
            float& state = mState[channel];
            state = state + (x - state) * mCoefficient;
            return state;
        }
        void Clear() noexcept { mState[0] = mState[1] = 0.0f; }
    };
};
} // namespace dsp
