#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/UnitModule.h"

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
class PolyBlepSquareBase : public UnitModule
{
    static_assert(Channels == 1, "only the mono square is built");

public:
    static constexpr uint32_t kParameterCount = 7;
    enum ParameterIndex : uint32_t
    {
        kOn = 0,
        kHSSlave = 1,
        kHSPhase0 = 2,
        kAAOn = 3,
        kPulseWidth = 4,
        kPWMOn = 5,
        kFMOn = 6,
    };

    explicit PolyBlepSquareBase(std::string name = "PolyBlepSquare");

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

private:
    uint32_t mBlockSize = 0;
    AlignedFloatVector mStorage;
    float* mBuffers[2] = {nullptr, nullptr};
    float mPulseWidth = 0.5f;
    float mOneMinusPulseWidth = 0.5f;
    float mHSPhase0 = 0.0f;
    bool mHSPhase0BelowWidth = true;
    float mHSPhase0FromEdge = 0.5f;
    float mHSPhase0FromEdgeComplement = 0.5f;
    float mExpectedValue = 0.0f;
    float mLatchedValue = 0.0f;
    bool mOn = false;
    bool mSlave = false;
    bool mAA = false;
    bool mPWM = false;
    bool mFM = false;
};

extern template class PolyBlepSquareBase<1>;
} // namespace dsp
