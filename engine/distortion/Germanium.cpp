/*
 * Runs a preamp, a transistor output stage and a chain of gains over one mono block. The preamp is
 * handed the output stage and may run it inside its own loop; Process runs the stage itself only
 * if that did not happen, so its states advance once per block. Fade, level compensation and a
 * fixed inverting gain then scale the result, and a high-pass ends the chain. InitImpl must come
 * first: until it has allocated the buffers, Process returns without touching the output.
 */
#include "engine/distortion/Germanium.h"

#include "engine/distortion/LeafParameter.h"

#include <array>
#include <string>
#include <tuple>

namespace Processor
{
namespace
{
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kHighPassHz = 20.0f;
constexpr float kHighPassQ = 0.70711f;
// The stage's output is inverted and raised by 3 dB.
constexpr float kOutputScale = 1.4125376f;

float* InputPointer(const dsp::ProcessContext& context, uint32_t i)
{
    return i < context.mInputCount && context.mInputs != nullptr ? context.mInputs[i] : nullptr;
}
} // namespace

Germanium::Germanium()
    : dsp::ModuleContainer<dsp::GrampianPreamp>("Germanium", 2, 1, std::vector<dsp::ModuleParameter> {},
                                                std::make_tuple(std::string("GrampianPreamp")))
{
    SetParameter(dsp::GrampianPreamp::kConfGainSmoother, 1.0f);
    SetParameter(dsp::GrampianPreamp::kConfFeedbackOn, 0.0f);
    SetParameterPlain(dsp::GrampianPreamp::kConfGainStagingIn, -6.0f);
    SetParameter(dsp::GrampianPreamp::kStereo, 0.0f);
    SetLinearRange(*this, dsp::GrampianPreamp::kGain, 0.0f, 60.0f);
    // ResetImpl derives the stage's coefficients from this target, so it has to be set before the
    // first reset.
    mOutputStage.SetControlTarget(0.99f);
    mFadeGain.Jump(0.0f);
}

Germanium::~Germanium() = default;

void Germanium::SoftReset()
{
    mNeedsUpdate = true;
}

void Germanium::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mMaximumBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    dsp::AllocateChannelBuffers(mMaximumBlockSize, mBufferStorage, mFade, mCompensation, mZeros, mPreampOut);
    mFadeGain.SetSampleRate(sampleRate);
    mFadeGain.UpdateCoefficients();
    mOutputStage.SampleRateSetup(sampleRate, static_cast<int32_t>(mMaximumBlockSize));
    // The cutoff goes in as radians per sample: at 48000 Hz, 6.2832 / 48000 * 20 is about
    // 0.002618.
    mHighPass.SetCoefficients(dsp::DesignHighPassBiquad(kTwoPi / sampleRate * kHighPassHz, kHighPassQ));
}

void Germanium::ResetImpl(bool)
{
    mFadeGain.Set(0.0f, 1.0f);
    mOutputStage.Reset();
    mHighPass.Clear();
}

bool Germanium::Process(const dsp::ProcessContext& context)
{
    const uint32_t maximum = mMaximumBlockSize;
    const uint32_t n = context.mBlockSize < maximum ? context.mBlockSize : maximum;
    if (n == 0 || mPreampOut == nullptr)
        return true;

    dsp::GrampianPreamp& preamp = Preamp();
    std::array<float*, 5> preampInputs {};
    preampInputs[0] = InputPointer(context, 0);
    preampInputs[2] = InputPointer(context, 1);
    // mFade only lends its memory here: what the preamp leaves in it is overwritten by the fade
    // ramp before the gains are applied.
    std::array<float*, 4> preampOutputs {mPreampOut, nullptr, mFade, nullptr};
    dsp::ProcessContext preampContext = context;
    preampContext.mInputs = preampInputs.data();
    preampContext.mInputCount = static_cast<uint32_t>(preampInputs.size());
    preampContext.mOutputs = preampOutputs.data();
    preampContext.mOutputCount = static_cast<uint32_t>(preampOutputs.size());
    // The output stage runs in the preamp's stage loop where the block allows, else after it.
    float* out = dsp::OutputOrNull(context, 0);
    float* stageOut = out != nullptr ? out : mPreampOut;
    preamp.SetOutputStage(&mOutputStage, stageOut);
    dsp::RunModule(preamp, preampContext);
    const bool stageRan = preamp.HasRunOutputStage();
    // Detached again, so that the preamp keeps no pointer to this call's output buffer.
    preamp.SetOutputStage(nullptr, nullptr);

    // Tested after the preamp ran and before the ramp is rendered, so a type change restarts the
    // fade within the same block.
    if (preamp.HasTypeChanged())
        mFadeGain.Set(0.0f, 1.0f);
    mFadeGain.ProcessBlock(mFade, n);

    // Level compensation: one linear ramp per block from the last compensation towards the value for
    // the preamp's current smoothed gain, in dB, then as a linear gain.
    const float gainDb = preamp.GetGainRampDb()[maximum - 1];
    const float target = dsp::GrampianPreamp::Poly(gainDb);
    const float last = dsp::RenderLinearRamp(maximum, mCompensation, preamp.GetCompensationState(), target,
                                             preamp.GetInvMaximumBlockSize());
    preamp.SetCompensationState(last);
    dsp::DbToGainBlock(n / 4u, mCompensation, mCompensation);

    // An absent output still advances the stage (in place on the preamp's output).
    if (!stageRan)
        mOutputStage.Process(mPreampOut, mZeros, stageOut);
    // Without an output the preamp, stage, fade and compensation have still advanced; only the
    // high-pass keeps its old state.
    if (out == nullptr)
        return true;
    // With the fade at 0.5 and a compensation gain of 2, a sample of 0.1 becomes about -0.141.
    for (uint32_t i = 0; i < n; ++i)
        out[i] = out[i] * (-mFade[i]) * mCompensation[i] * kOutputScale;
    mHighPass.ProcessBlock(n, out, out);
    return true;
}
} // namespace Processor
