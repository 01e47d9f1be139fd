#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"
#include "engine/voice/PolyBlepPostFilter.h"
#include "engine/voice/PolyBlepSaw.h"
#include "engine/voice/PolyBlepSine.h"
#include "engine/voice/PolyBlepSquare.h"

#include <cstdint>
#include <string>

namespace Processor
{
// The 303 voice's sub-oscillator: sine, sawtooth or square at 1, 2 or 4 times the phase it is fed,
// phase-locked to the main oscillator, with a smoothed level in dB.
//
// Inputs: 0 phase, 1 increment, 2 wrap flags, 3 samples to the next wrap, 4 samples since the wrap,
// 5 level modulation. Output 0: the sub-oscillator signal.
class SubOsc : public dsp::UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 5;
    enum ParameterIndex : uint32_t
    {
        kOctave = 0,
        kWaveform = 1,
        kVolume = 2,
        kInvertSinus = 3,
        kOffsetRmpSqr = 4,
    };
    enum Waveform : int32_t
    {
        kSine = 0,
        kSawtooth = 1,
        kSquare = 2,
    };
    static constexpr uint32_t kLevelInput = 5;

    explicit SubOsc(std::string name = "SubOsc");

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool Process(const dsp::ProcessContext& context) override;

    // out[i] = the fraction of phase[i] x multiplier + offset above its floor (0 where that rounds to 1), four
    // at a time where the values allow it: each the value of the one-at-a-time form.
    static void WrapPhases(const float* phase, float multiplier, float offset, float* out, uint32_t count) noexcept;

    float GetPhaseOffset() const { return mPhaseOffset; }
    int32_t GetWaveform() const { return mWaveform; }
    float GetTargetGain() const { return mTargetGain; }

private:
    dsp::PolyBlepSineBase<1> mSine {"PolyBlepSine"};
    dsp::PolyBlepSawBase<1> mSaw {"PolyBlepSaw"};
    dsp::PolyBlepSquareBase<1> mSquare {"PolyBlepSquare"};
    dsp::PolyBlepPostFilter mPostFilter {"PolyBlepPostFilter"};
    dsp::SmootherInterpLPF mLevel {0.005};

    uint32_t mBlockSize = 0;
    dsp::AlignedFloatVector mStorage;
    // multiplied phase, multiplied increment, oscillator output, per-sample level
    float* mBuffers[4] = {nullptr, nullptr, nullptr, nullptr};

    float mPhaseMultiplier = 1.0f;
    float mPhaseOffset = 0.0f;
    int32_t mWaveform = kSine;
    float mSineSign[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float mTargetGain = 0.0f;
};
} // namespace Processor
