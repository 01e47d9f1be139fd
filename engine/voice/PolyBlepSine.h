#pragma once

#include "engine/voice/PolyBlepOscillator.h"

#include <cstdint>
#include <string>

namespace dsp
{
// sin(2 pi phase) in single precision (quadrant reduction by pi/4 in three parts and the minimax
// sine and cosine polynomials of the classic float library). No correction without sync; with
// "AAOn" and "HSSlave" a sync reset corrects the jump in value (step residual) and in slope (corner
// residual).
float SinePolynomialSin(float x) noexcept;
float SinePolynomialCos(float x) noexcept;

// Inputs: 0 phase, 1 increment, 2 sync flags, 3 samples to the next sync, 4 samples since the sync.
// Output 0: the sine.
template <uint32_t Channels>
class PolyBlepSineBase : public PolyBlepOscillator
{
    static_assert(Channels == 1, "only the mono sine is built");

public:
    static constexpr uint32_t kParameterCount = 5;
    enum ParameterIndex : uint32_t
    {
        kFMOn = 4,
    };

    explicit PolyBlepSineBase(std::string name = "PolyBlepSine");

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;

protected:
    void UpdateOwnParameters() override;
    void Render(const ProcessContext& context, const float* phase, float* out) override;

private:
    float mSinPhase0 = 0.0f;
    float mCosPhase0 = 1.0f;
    float mExpectedSin = 0.0f;
    float mExpectedCos = 1.0f;
    float mLatchedSin = 0.0f;
    float mLatchedCos = 1.0f;
};

extern template class PolyBlepSineBase<1>;
} // namespace dsp
