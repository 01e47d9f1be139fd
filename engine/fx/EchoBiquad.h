#pragma once

// The second-order sections of the delay effects: audio-EQ-cookbook coefficients (normalised by a0)
// and a direct-form-I state, y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.

#include <cmath>

namespace dsp
{
struct EchoBiquad
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;

    // Butterworth-Q sections of a cut-off in Hz: w = 2 pi f / fs, alpha = sin w * 0.70710355.
    static EchoBiquad ButterworthHighpass(float frequency, float inverseSampleRate) noexcept
    {
        return Highpass(6.2831855f * frequency * inverseSampleRate, 0.70710355f);
    }
    static EchoBiquad ButterworthLowpass(float frequency, float inverseSampleRate) noexcept
    {
        return Lowpass(6.2831855f * frequency * inverseSampleRate, 0.70710355f);
    }

    // alpha = sin w0 * alphaScale (the scale is 1 / 2Q).
    static EchoBiquad Highpass(float w0, float alphaScale) noexcept
    {
        const float s = std::sin(w0);
        const float c = std::cos(w0);
        const float alpha = s * alphaScale;
        const float a0 = 1.0f + alpha;
        EchoBiquad q;
        q.b0 = (1.0f + c) / 2.0f / a0;
        q.b1 = -(1.0f + c) / a0;
        q.b2 = q.b0;
        q.a1 = -2.0f * c / a0;
        q.a2 = (1.0f - alpha) / a0;
        return q;
    }
    static EchoBiquad Lowpass(float w0, float alphaScale) noexcept
    {
        const float s = std::sin(w0);
        const float c = std::cos(w0);
        const float alpha = s * alphaScale;
        const float a0 = 1.0f + alpha;
        EchoBiquad q;
        q.b0 = (1.0f - c) / 2.0f / a0;
        q.b1 = (1.0f - c) / a0;
        q.b2 = q.b0;
        q.a1 = -2.0f * c / a0;
        q.a2 = (1.0f - alpha) / a0;
        return q;
    }
    // Low-pass with alpha = sin w0 / (2 q).
    static EchoBiquad LowpassQ(float w0, float q) noexcept
    {
        const float s = std::sin(w0);
        const float c = std::cos(w0);
        const float alpha = s / (2.0f * q);
        const float a0 = 1.0f + alpha;
        EchoBiquad r;
        r.b0 = (1.0f - c) / 2.0f / a0;
        r.b1 = (1.0f - c) / a0;
        r.b2 = r.b0;
        r.a1 = -2.0f * c / a0;
        r.a2 = (1.0f - alpha) / a0;
        return r;
    }
    // High shelf with amplitude a (10^(dB/40)) and twoSqrtAAlpha = 2 sqrt(A) alpha.
    static EchoBiquad HighShelf(float w0, float a, float twoSqrtAAlphaScale) noexcept
    {
        const float s = std::sin(w0);
        const float c = std::cos(w0);
        const float k = twoSqrtAAlphaScale * s;
        const float a0 = (a + 1.0f) - (a - 1.0f) * c + k;
        EchoBiquad q;
        q.b0 = a * ((a + 1.0f) + (a - 1.0f) * c + k) / a0;
        q.b1 = -2.0f * a * ((a - 1.0f) + (a + 1.0f) * c) / a0;
        q.b2 = a * ((a + 1.0f) + (a - 1.0f) * c - k) / a0;
        q.a1 = 2.0f * ((a - 1.0f) - (a + 1.0f) * c) / a0;
        q.a2 = ((a + 1.0f) - (a - 1.0f) * c - k) / a0;
        return q;
    }
};

struct EchoBiquadState
{
    float x1 = 0.0f;
    float x2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;

    float Run(const EchoBiquad& q, float x) noexcept
    {
        const float y = q.b0 * x + q.b1 * x1 + q.b2 * x2 - q.a1 * y1 - q.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    void Clear() noexcept { *this = EchoBiquadState {}; }
};

// One section for both channels of a stereo pair: the coefficients and the states of channel 0 in
// lane 0 and of channel 1 in lane 1 (lanes 2 and 3 hold 0), for a loop that runs both channels'
// sections as one vector operation each. Each lane takes the same operations as EchoBiquadState::Run.
struct alignas(16) EchoBiquadPair
{
    float b0[4] = {};
    float b1[4] = {};
    float b2[4] = {};
    float a1[4] = {};
    float a2[4] = {};

    void Set(const EchoBiquad& left, const EchoBiquad& right) noexcept
    {
        b0[0] = left.b0, b1[0] = left.b1, b2[0] = left.b2, a1[0] = left.a1, a2[0] = left.a2;
        b0[1] = right.b0, b1[1] = right.b1, b2[1] = right.b2, a1[1] = right.a1, a2[1] = right.a2;
    }
};

struct alignas(16) EchoBiquadPairState
{
    float x1[4] = {};
    float x2[4] = {};
    float y1[4] = {};
    float y2[4] = {};

    void Clear() noexcept { *this = EchoBiquadPairState {}; }
};

// A cut-off kept below Nyquist so that the sections stay stable at low sample rates.
inline float EchoCutoffBelowNyquist(float frequency, float sampleRate) noexcept
{
    const float limit = 0.49f * sampleRate;
    return frequency < limit ? frequency : limit;
}
} // namespace dsp
