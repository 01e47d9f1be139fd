#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/DelayLineBase.h"
#include "engine/core/ModuleContainer.h"
#include "engine/core/Oversampler.h"
#include "engine/core/WideKernels.h"
#include "engine/voice/Osc303CircuitModels.h"
#include "engine/voice/PolyBlepPhaseGen.h"
#include "engine/voice/PolyBlepSaw.h"
#include "engine/voice/SubOsc.h"

#include <cstdint>
#include <string>

namespace Processor
{
// The oscillator of the 303 voice: a band-limited sawtooth through a JFET stage, or a square that a
// transistor shaper derives from an oversampled sawtooth, plus the phase-locked sub-oscillator. One
// phase generator runs two octaves below the played pitch; the main oscillator takes its phase x 4.
//
// Inputs: 0 pitch modulation (first sample, normalised "Coarse" units), 1 sub-oscillator level
// modulation. Outputs: 0 main oscillator (delayed by GetLatency() in both waveforms), 1 sub-oscillator.
class Osc303 : public dsp::ModuleContainer<SubOsc>
{
public:
    using Base = dsp::ModuleContainer<SubOsc>;
    using PhaseGenerator = dsp::PolyBlepPhaseGenBase<1>;
    using Saw = dsp::PolyBlepSawBase<1>;

    static constexpr uint32_t kOwnParameterCount = 12;
    static constexpr uint32_t kParameterCount = kChildParameterCount + kOwnParameterCount;
    // Indices in the module's numbering (the sub-oscillator's 5 parameters come first).
    enum ParameterIndex : uint32_t
    {
        kFrequency = 5,
        kCoarse = 6,
        kFine = 7,
        kWaveform = 8,
        kSquarePW = 9,
        kConfIdss = 10,
        kConfVp = 11,
        kGenerateOutput = 12,
        kPitchTracking = 13,
        kPhaseRetrig = 14,
        kPhaseInit = 15,
        kConfOutputGain = 16,
    };

    // Seeds the start-phase generator from the system clock in microseconds.
    explicit Osc303(std::string name = "Osc303");
    Osc303(std::string name, uint32_t randomSeed);

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool Process(const dsp::ProcessContext& context) override;

    // Module-rate samples by which output 0 lags output 1 (0 without oversampling).
    uint32_t GetLatency() const { return mLatency; }
    uint32_t GetOversamplingFactor() const { return mFactor; }
    const dsp::Oversampler& GetOversampler() const { return mOversampler; }

    bool IsGenerating() const { return mGenerating; }
    bool IsSquare() const { return mSquare; }
    float GetBasePitch() const { return mBasePitch; }
    float GetOutputGain() const { return mOutputGain; }

    // "PhaseRetrig" as last set, also before this block's update has read it: a note and the switch can arrive
    // in one block.
    bool IsPhaseRetrigSet();
    // Unslid note start with "PhaseRetrig" on: the phase generator restarts at "PhaseInit" (as last set).
    void RestartPhase();

    PhaseGenerator& GetPhaseGenerator() { return mPhaseGen; }
    const PhaseGenerator& GetPhaseGenerator() const { return mPhaseGen; }
    SubOsc& GetSubOsc() { return Child<0>(); }

private:
    // One body, compiled for the baseline and for the wider instruction set (WideKernels.h).
    [[gnu::always_inline]] inline bool ProcessBody(const dsp::ProcessContext& context);
    bool ProcessBaseline(const dsp::ProcessContext& context);
    ZORVEK_WIDE_KERNEL bool ProcessWide(const dsp::ProcessContext& context);

    float NextRandomPhase();
    float OwnPlainClamped(uint32_t index);

    PhaseGenerator mPhaseGen {"PolyBlepPhaseGen"};
    Saw mSawA {"PolyBlepSaw"};
    Saw mSawB {"PolyBlepSaw"};

    uint32_t mFactor = 4;
    float mInvFactor = 0.25f;
    float mSampleRate = 176400.0f;
    float mOversampledRate = 705600.0f;
    dsp::Oversampler mOversampler {4};
    uint32_t mLatency = 0;

    uint32_t mBlockSize = 0;
    dsp::AlignedFloatVector mStorage;
    dsp::AlignedFloatVector mOversampledStorage;
    float* mBuffers[8] = {};
    float* mOversampledBuffers[8] = {};

    float mBasePitch = 20.0f;
    Osc303JfetStage mJfet;
    Osc303SquareShaper mShaper;
    dsp::DelayLineBase<float> mLatencyLine;
    uint32_t mRandomState = 0;
    uint32_t mSeed = 0;

    bool mSquare = false;
    bool mGenerating = true;
    bool mPhaseRetrig = false;
    float mPhaseInit = 0.0f;
    float mOutputGain = 1.0f;
};
} // namespace Processor
