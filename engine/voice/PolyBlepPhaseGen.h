#pragma once

#include "engine/core/UnitModule.h"
#include "engine/core/WideKernels.h"

#include <cstdint>
#include <string>

namespace dsp
{
// Phase ramp in cycles with its per-sample increment and, for band-limiting and hard sync, the timing
// of its wraps. Owned by value by the oscillators that use it; the owner runs it with RunModule.
//
// Inputs: 0 sync flags, 1 master's samples to its next wrap, 2 master's samples since its wrap,
// 3 frequency offset in Hz. Outputs: 0 phase (0 <= phase < 1), 1 increment, 2 wrap or reset flag,
// 3 samples to the next wrap, 4 samples since the last wrap or reset.
template <uint32_t Channels>
class PolyBlepPhaseGenBase : public UnitModule
{
    static_assert(Channels == 1, "only the mono phase generator is built");

public:
    static constexpr uint32_t kParameterCount = 7;
    enum ParameterIndex : uint32_t
    {
        kOn = 0,
        kFrequency = 1,
        kPhase0 = 2,
        kHSMaster = 3,
        kHSSlave = 4,
        kHSPhase0 = 5,
        kFMOn = 6,
    };
    enum Output : uint32_t
    {
        kOutPhase = 0,
        kOutIncrement = 1,
        kOutWrapFlag = 2,
        kOutSamplesToWrap = 3,
        kOutSamplesSinceWrap = 4,
    };

    explicit PolyBlepPhaseGenBase(std::string name = "PolyBlepPhaseGen");

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    float GetPhase() const { return mPhase; }
    float GetIncrement() const { return mDelta; }
    bool IsOn() const { return mOn; }

private:
    // One body, compiled for the baseline and for the wider instruction set (WideKernels.h).
    [[gnu::always_inline]] inline bool ProcessBody(const ProcessContext& context);
    bool ProcessBaseline(const ProcessContext& context);
    ZORVEK_WIDE_KERNEL bool ProcessWide(const ProcessContext& context);

    float mSampleRate = 44100.0f;
    float mInvSampleRate = 1.0f / 44100.0f;
    float mDelta = 0.0f;
    float mInvAbsDelta = 0.0f;
    float mPhase = 0.0f;
    float mHSPhase0 = 0.0f;
    bool mOn = false;
    bool mMaster = false;
    bool mSlave = false;
    bool mFM = false;
};

extern template class PolyBlepPhaseGenBase<1>;
} // namespace dsp
