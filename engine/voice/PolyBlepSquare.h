#pragma once

#include "engine/voice/PolyBlepOscillator.h"

#include <cstdint>
#include <string>

namespace dsp
{
// Pulse wave (+1 below the pulse width, -1 above) on a phase input, band-limited with the step
// residual at both edges (and at hard-sync resets when "HSSlave" is on).
//
// Inputs: 0 phase, 1 increment, 2 sync flags, 3 samples to the next sync, 4 samples since the sync,
// 5 per-sample pulse width ("PWMOn"). Output 0: the pulse wave.
template <uint32_t Channels>
class PolyBlepSquareBase : public PolyBlepOscillator
{
    static_assert(Channels == 1, "only the mono square is built");

public:
    static constexpr uint32_t kParameterCount = 7;
    enum ParameterIndex : uint32_t
    {
        kPulseWidth = 4,
        kPWMOn = 5,
        kFMOn = 6,
    };

    explicit PolyBlepSquareBase(std::string name = "PolyBlepSquare");

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;

protected:
    void UpdateOwnParameters() override;
    void Render(const ProcessContext& context, const float* phase, float* out) override;

private:
    PolyBlepScratch mScratch;
    float mPulseWidth = 0.5f;
    float mOneMinusPulseWidth = 0.5f;
    float mHSPhase0 = 0.0f;
    bool mHSPhase0BelowWidth = true;
    float mHSPhase0FromEdge = 0.5f;
    float mHSPhase0FromEdgeComplement = 0.5f;
    float mExpectedValue = 0.0f;
    float mLatchedValue = 0.0f;
    bool mPWM = false;
};

extern template class PolyBlepSquareBase<1>;
} // namespace dsp
