#include "engine/voice/SubOsc.h"

#include <cmath>

namespace Processor
{
namespace
{
constexpr float kMinVolume = -70.0f;
constexpr float kMaxVolume = 6.0f;

float Frac(float x) noexcept
{
    const float f = x - std::floor(x);
    return f < 1.0f ? f : 0.0f;
}

dsp::ProcessContext MakeContext(const dsp::ProcessContext& parent, float* const* inputs, uint32_t inputCount,
                                float* const* outputs, uint32_t outputCount, uint32_t blockSize)
{
    dsp::ProcessContext context = parent;
    context.mInputs = inputs;
    context.mInputCount = inputCount;
    context.mOutputs = outputs;
    context.mOutputCount = outputCount;
    context.mSideChainInputs = nullptr;
    context.mSideChainInputCount = 0;
    context.mAuxOutputs = nullptr;
    context.mAuxOutputCount = 0;
    context.mBlockSize = blockSize;
    return context;
}
} // namespace

SubOsc::SubOsc(std::string name) : dsp::UnitModule(std::move(name), 6, 1, kParameterCount)
{
    AddParameter(dsp::ModuleParameter("Octave", 3, -2.0f, 1.0f));
    AddParameter(dsp::ModuleParameter("Waveform", 3, 0.0f, 1.0f));
    AddParameter(dsp::ModuleParameter("Volume", MappingTools::kMappingLinear, kMinVolume, kMaxVolume, 1.0f));
    AddParameter(dsp::ModuleParameter("InvertSinus", 2, 0.0f, 1.0f));
    AddParameter(dsp::ModuleParameter("OffsetRmpSqr", 2, 0.0f, 1.0f));

    using Sine = dsp::PolyBlepSineBase<1>;
    using Saw = dsp::PolyBlepSawBase<1>;
    using Square = dsp::PolyBlepSquareBase<1>;
    mSine.SetParameter(Sine::kOn, 1.0f);
    mSine.SetParameter(Sine::kAAOn, 1.0f);
    mSaw.SetParameter(Saw::kOn, 1.0f);
    mSaw.SetParameter(Saw::kAAOn, 1.0f);
    mSquare.SetParameter(Square::kOn, 1.0f);
    mSquare.SetParameter(Square::kAAOn, 1.0f);
    mSquare.SetParameter(Square::kPulseWidth, 0.5f);
    mSquare.SetParameter(Square::kPWMOn, 0.0f);
    mPostFilter.SetParameter(dsp::PolyBlepPostFilter::kOn, 1.0f);
}

void SubOsc::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    dsp::AllocateChannelBuffers(mBlockSize, mStorage, mBuffers);
    mSine.Init(sampleRate, maximumBlockSize);
    mSaw.Init(sampleRate, maximumBlockSize);
    mSquare.Init(sampleRate, maximumBlockSize);
    mPostFilter.Init(sampleRate, maximumBlockSize);
    mLevel.SetSampleRate(sampleRate);
    mLevel.SetTime(0.005);
    mLevel.SetRampLength(mBlockSize);
    mLevel.UpdateCoefficients();
}

void SubOsc::ResetImpl(bool resetParameters)
{
    mSine.Reset(resetParameters);
    mSaw.Reset(resetParameters);
    mSquare.Reset(resetParameters);
    mPostFilter.Reset(resetParameters);
}

bool SubOsc::UpdateParameters(const dsp::ProcessContext& context)
{
    float level = mParameters[kVolume].GetModulatedPlain(context, kLevelInput);
    if (!(level >= kMinVolume))
        level = kMinVolume;
    else if (level > kMaxVolume)
        level = kMaxVolume;
    mTargetGain = std::pow(10.0f, 0.05f * level);

    if (mNeedsUpdate)
        mLevel.Jump(mTargetGain);

    if (IsDirty(kOctave))
    {
        float octave = mParameters[kOctave].GetPlain();
        if (!(octave >= -2.0f))
            octave = -2.0f;
        else if (octave > 0.0f)
            octave = 0.0f;
        mPhaseMultiplier = std::exp2(octave + 2.0f);
    }
    if (IsDirty(kWaveform) || IsDirty(kOffsetRmpSqr))
    {
        const float waveform = mParameters[kWaveform].GetPlain();
        mWaveform = waveform >= 2.0f ? kSquare : (waveform >= 1.0f ? kSawtooth : kSine);
        const bool offsetOn = mParameters[kOffsetRmpSqr].GetNormalized() > 0.5f;
        mPhaseOffset = (mWaveform == kSawtooth && !offsetOn) || (mWaveform == kSquare && offsetOn) ? 0.5f : 0.0f;
    }
    if (IsDirty(kInvertSinus))
    {
        const float sign = mParameters[kInvertSinus].GetNormalized() >= 0.5f ? -1.0f : 1.0f;
        for (float& s : mSineSign)
            s = sign;
    }

    if (dsp::ValuesDiffer(mTargetGain, static_cast<float>(mLevel.GetRampValue())))
        mLevel.SetTarget(mTargetGain);
    const uint32_t n = context.mBlockSize <= mBlockSize ? context.mBlockSize : mBlockSize;
    if (n > 0)
        mLevel.ProcessBlock(mBuffers[3], dsp::RoundUpToMultipleOf4(n));
    return true;
}

bool SubOsc::Process(const dsp::ProcessContext& context)
{
    if (context.mOutputCount < 1 || context.mOutputs == nullptr || context.mOutputs[0] == nullptr)
        return false;
    const uint32_t n = context.mBlockSize;
    float* const out = context.mOutputs[0];
    const float* const phase = InputOrNull(context, 0);
    const float* const increment = InputOrNull(context, 1);
    if (phase == nullptr || increment == nullptr || n > mBlockSize)
    {
        for (uint32_t i = 0; i < n; ++i)
            out[i] = 0.0f;
        return true;
    }

    float* const multipliedPhase = mBuffers[0];
    float* const multipliedIncrement = mBuffers[1];
    float* const wave = mBuffers[2];
    const float* const gain = mBuffers[3];
    for (uint32_t i = 0; i < n; ++i)
    {
        multipliedPhase[i] = Frac(phase[i] * mPhaseMultiplier + mPhaseOffset);
        multipliedIncrement[i] = increment[i] * mPhaseMultiplier;
    }

    float* const inputs[5] = {multipliedPhase, multipliedIncrement, const_cast<float*>(InputOrNull(context, 2)),
                              const_cast<float*>(InputOrNull(context, 3)), const_cast<float*>(InputOrNull(context, 4))};
    float* const outputs[1] = {wave};
    const dsp::ProcessContext oscillatorContext = MakeContext(context, inputs, 5, outputs, 1, n);

    if (mWaveform == kSine)
    {
        dsp::RunModule(mSine, oscillatorContext);
        for (uint32_t i = 0; i < n; ++i)
            out[i] = mSineSign[i & 3u] * wave[i] * gain[i];
        return true;
    }

    if (mWaveform == kSawtooth)
        dsp::RunModule(mSaw, oscillatorContext);
    else
        dsp::RunModule(mSquare, oscillatorContext);
    float* const filterInputs[1] = {wave};
    dsp::RunModule(mPostFilter, MakeContext(context, filterInputs, 1, outputs, 1, n));
    for (uint32_t i = 0; i < n; ++i)
        out[i] = -1.0f * wave[i] * gain[i];
    return true;
}
} // namespace Processor
