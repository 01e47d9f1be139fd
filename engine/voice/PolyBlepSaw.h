#pragma once

#include "engine/voice/PolyBlepOscillator.h"

#include <cstdint>
#include <string>

namespace dsp
{
// Sawtooth from -1 to 1 on a phase input, band-limited with the step residual at its wraps (and at
// hard-sync resets when "HSSlave" is on).
//
// Inputs: 0 phase, 1 increment, 2 sync flags, 3 samples to the next sync, 4 samples since the sync.
// Output 0: the sawtooth.
template <uint32_t Channels>
class PolyBlepSawBase : public PolyBlepOscillator
{
    static_assert(Channels == 1, "only the mono sawtooth is built");

public:
    static constexpr uint32_t kParameterCount = 5;
    enum ParameterIndex : uint32_t
    {
        kFMOn = 4,
    };

    explicit PolyBlepSawBase(std::string name = "PolyBlepSaw");

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;

protected:
    void UpdateOwnParameters() override;
    void Render(const ProcessContext& context, const float* phase, float* out) override;

private:
    void ProcessSynced(const float* phase, const float* increment, const float* syncFlags, const float* toSync,
                       const float* sinceSync, float* out, uint32_t n);

    PolyBlepScratch mScratch;
    float mExpectedPhase = 0.0f;
    float mLatchedPhase = 0.0f;
    float mHSPhase0 = -1.0f;
};

extern template class PolyBlepSawBase<1>;
} // namespace dsp
