#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/ModuleContainer.h"
#include "engine/core/Smoother.h"
#include "engine/distortion/DistortionHelpers.h"
#include "engine/distortion/GermaniumOutputStage.h"
#include "engine/distortion/GrampianPreamp.h"

#include <cstdint>

namespace Processor
{
// The germanium drive type: the Grampian preamp, then the output transistor stage, a level
// compensation that follows the preamp's smoothed gain, a 200 ms fade-in (after a reset and after a
// change of "PreampType") and a 20 Hz high-pass. Mono.
//
// Inputs: 0 audio, 1 modulation of the preamp's "Gain". Output: 0 audio. Parameters: the preamp's
// six. Blocks must be as long as the maximum block size given to Init.
class Germanium : public dsp::ModuleContainer<dsp::GrampianPreamp>
{
public:
    static constexpr uint32_t kParameterCount = kChildParameterCount;

    Germanium();
    ~Germanium() override;

    dsp::GrampianPreamp& Preamp() { return Child<0>(); }

    // A restart that keeps the sound going: fade, output stage, high-pass and preamp stages keep
    // their state; only the needs-update flag is set. Used when a note start resets the active type.
    void SoftReset();

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const dsp::ProcessContext&) override { return true; }
    bool Process(const dsp::ProcessContext& context) override;

private:
    dsp::SmootherSRL mFadeGain {0.2f, 1.0f, 1};
    GermaniumOutputStage mOutputStage;
    dsp::Biquad mHighPass;
    uint32_t mMaximumBlockSize = 0;
    dsp::AlignedFloatVector mBufferStorage;
    float* mFade = nullptr;
    float* mCompensation = nullptr;
    float* mZeros = nullptr;
    float* mPreampOut = nullptr;
};
} // namespace Processor
