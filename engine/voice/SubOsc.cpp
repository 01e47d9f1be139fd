/*
 * Builds a second oscillator from the phase ramp of another: phase and increment are scaled by a
 * power of two, the phase is wrapped back below 1, and one of three PolyBLEP oscillators turns
 * them into a wave that is multiplied by a smoothed gain. UpdateParameters has to run before
 * Process in a block, because it picks waveform, multiplier and offset and fills mBuffers[3] with
 * the gain ramp. Process uses the other three buffers as scratch. Sine goes straight to the
 * output, while sawtooth and square pass through a shared post filter and are inverted. InitImpl
 * allocates the buffers, so it precedes both.
 */
#include "engine/voice/SubOsc.h"

#include <cmath>

#include "engine/core/WideKernels.h"

#include <immintrin.h>

namespace Processor
{
namespace
{
// Limits in dB, used for the parameter's range and again in UpdateParameters, since modulation can
// push the level outside that range.
constexpr float kMinVolume = -70.0f;
constexpr float kMaxVolume = 6.0f;

float Frac(float x) noexcept
{
    // A tiny negative x rounds up to exactly 1: for -1e-9 the floor is -1 and the difference is
    // 1.0f, so the result becomes 0. Infinity and not-a-number fail the comparison and give 0 too.
    const float f = x - std::floor(x);
    return f < 1.0f ? f : 0.0f;
}

dsp::ProcessContext MakeContext(const dsp::ProcessContext& parent, float* const* inputs, uint32_t inputCount,
                                float* const* outputs, uint32_t outputCount, uint32_t blockSize)
{
    // The parent's other fields carry over; side-chain and auxiliary channels are cleared so that
    // an inner module cannot read or write the parent's. The context only points at the given
    // arrays, which must outlive the call that uses it.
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

// WrapPhases' four-at-a-time step eight at a time; returns the samples done.
ZORVEK_WIDE_KERNEL uint32_t WrapPhasesWide(const float* phase, float multiplier, float offset, float* out,
                                           uint32_t count) noexcept
{
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256 x = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(phase + i), _mm256_set1_ps(multiplier)),
                                       _mm256_set1_ps(offset));
        // Clearing the sign bit gives the magnitude. From 2^23 up a float has no fraction bits,
        // and far larger values would overflow the integer conversion, so one such lane, or one
        // that is not a number, sends all eight through Frac.
        const __m256 size = _mm256_and_ps(x, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
        if (_mm256_movemask_ps(_mm256_cmp_ps(size, _mm256_set1_ps(8388608.0f), _CMP_LT_OQ)) != 0xFF)
        {
            for (uint32_t k = i; k < i + 8; ++k)
                out[k] = Frac(phase[k] * multiplier + offset);
            continue;
        }
        // Truncation rounds toward zero, so for negative fractions it lands above x and 1 is taken
        // off. For x = -0.25 the truncated value is 0, the floor -1 and the fraction 0.75.
        const __m256 truncated = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(x));
        const __m256 floor = _mm256_sub_ps(
            truncated, _mm256_and_ps(_mm256_cmp_ps(truncated, x, _CMP_GT_OQ), _mm256_set1_ps(1.0f)));
        const __m256 f = _mm256_add_ps(_mm256_sub_ps(x, floor), _mm256_setzero_ps());
        _mm256_storeu_ps(out + i, _mm256_and_ps(_mm256_cmp_ps(f, _mm256_set1_ps(1.0f), _CMP_LT_OQ), f));
    }
    return i;
}
} // namespace

SubOsc::SubOsc(std::string name) : dsp::UnitModule(std::move(name), 6, 1, kParameterCount)
{
    // The order of these calls must match ParameterIndex, because mParameters is indexed by those
    // constants.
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
    // A size of zero or less leaves a capacity of 0, and Process then answers any non-empty block
    // with silence.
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
    // The level smoother is not touched here; UpdateParameters makes it jump to its target when
    // mNeedsUpdate is set.
    mSine.Reset(resetParameters);
    mSaw.Reset(resetParameters);
    mSquare.Reset(resetParameters);
    mPostFilter.Reset(resetParameters);
}

bool SubOsc::UpdateParameters(const dsp::ProcessContext& context)
{
    // The negated comparison also catches a level that is not a number and turns it into the
    // minimum.
    float level = mParameters[kVolume].GetModulatedPlain(context, kLevelInput);
    if (!(level >= kMinVolume))
        level = kMinVolume;
    else if (level > kMaxVolume)
        level = kMaxVolume;
    // 6 dB gives a gain of about 1.995 and -70 dB about 0.000316, so the lowest volume is very
    // quiet but not zero.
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
        // Octave -2, -1 and 0 give multipliers 1, 2 and 4. Whole multiples keep the wave locked to
        // the source: when the source phase wraps from 1 to 0, the scaled phase also jumps by a
        // whole number of cycles.
        mPhaseMultiplier = std::exp2(octave + 2.0f);
    }
    if (IsDirty(kWaveform) || IsDirty(kOffsetRmpSqr))
    {
        const float waveform = mParameters[kWaveform].GetPlain();
        mWaveform = waveform >= 2.0f ? kSquare : (waveform >= 1.0f ? kSawtooth : kSine);
        const bool offsetOn = mParameters[kOffsetRmpSqr].GetNormalized() > 0.5f;
        // The switch works in opposite directions: sawtooth is shifted by half a cycle when it is
        // off, square when it is on, and sine is never shifted.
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
    // The ramp is produced in whole groups of four, so a block of 5 samples fills 8 gain values.
    // Capping n first keeps an oversized block, which Process silences anyway, from overrunning
    // the buffer.
    const uint32_t n = context.mBlockSize <= mBlockSize ? context.mBlockSize : mBlockSize;
    if (n > 0)
        mLevel.ProcessBlock(mBuffers[3], dsp::RoundUpToMultipleOf4(n));
    return true;
}

void SubOsc::WrapPhases(const float* phase, float multiplier, float offset, float* out, uint32_t count) noexcept
{
    // The wide kernel leaves at most seven samples for the loops below. A count of 15 is done as
    // 8, then 4, then 3 single samples.
    uint32_t i = dsp::cpu::UseWideKernels() ? WrapPhasesWide(phase, multiplier, offset, out, count) : 0u;
    for (; i + 4 <= count; i += 4)
    {
        const __m128 x = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(phase + i), _mm_set1_ps(multiplier)), _mm_set1_ps(offset));
        const __m128 size = _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
        // The floor by a truncating conversion while every lane is below 2^23 in size (not a number fails).
        if (_mm_movemask_ps(_mm_cmplt_ps(size, _mm_set1_ps(8388608.0f))) != 0xF)
        {
            for (uint32_t k = i; k < i + 4; ++k)
                out[k] = Frac(phase[k] * multiplier + offset);
            continue;
        }
        const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
        const __m128 floor = _mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, x), _mm_set1_ps(1.0f)));
        // x - floor(x) is +0 for -0 too.
        const __m128 f = _mm_add_ps(_mm_sub_ps(x, floor), _mm_setzero_ps());
        _mm_storeu_ps(out + i, _mm_and_ps(_mm_cmplt_ps(f, _mm_set1_ps(1.0f)), f));
    }
    for (; i < count; ++i)
        out[i] = Frac(phase[i] * multiplier + offset);
}

bool SubOsc::Process(const dsp::ProcessContext& context)
{
    if (context.mOutputCount < 1 || context.mOutputs == nullptr || context.mOutputs[0] == nullptr)
        return false;
    const uint32_t n = context.mBlockSize;
    float* const out = context.mOutputs[0];
    const float* const phase = InputOrNull(context, 0);
    const float* const increment = InputOrNull(context, 1);
    // Without phase or increment there is nothing to lock to, and a block above the prepared size
    // would overrun the scratch buffers, so both cases yield silence and still report success.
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
    // The settings in locals: the buffers' stores may alias the members.
    const float multiplier = mPhaseMultiplier;
    WrapPhases(phase, multiplier, mPhaseOffset, multipliedPhase, n);
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(multipliedIncrement + i, _mm_mul_ps(_mm_loadu_ps(increment + i), _mm_set1_ps(multiplier)));
    for (; i < n; ++i)
        multipliedIncrement[i] = increment[i] * multiplier;

    // The wrap inputs are handed on unscaled. The casts only fit the context's pointer type.
    float* const inputs[5] = {multipliedPhase, multipliedIncrement, const_cast<float*>(InputOrNull(context, 2)),
                              const_cast<float*>(InputOrNull(context, 3)), const_cast<float*>(InputOrNull(context, 4))};
    float* const outputs[1] = {wave};
    const dsp::ProcessContext oscillatorContext = MakeContext(context, inputs, 5, outputs, 1, n);

    if (mWaveform == kSine)
    {
        dsp::RunModule(mSine, oscillatorContext);
        const __m128 sign = _mm_loadu_ps(mSineSign);
        uint32_t k = 0;
        for (; k + 4 <= n; k += 4)
            _mm_storeu_ps(out + k, _mm_mul_ps(_mm_mul_ps(sign, _mm_loadu_ps(wave + k)), _mm_loadu_ps(gain + k)));
        // The four signs are equal, so masking the index merely picks the lane the vector loop
        // would have used.
        for (; k < n; ++k)
            out[k] = mSineSign[k & 3u] * wave[k] * gain[k];
        return true;
    }

    if (mWaveform == kSawtooth)
        dsp::RunModule(mSaw, oscillatorContext);
    else
        dsp::RunModule(mSquare, oscillatorContext);
    float* const filterInputs[1] = {wave};
    // The filter runs in place, with wave as both its input and its output. It is not run for
    // sine, so its state stands still during sine blocks.
    dsp::RunModule(mPostFilter, MakeContext(context, filterInputs, 1, outputs, 1, n));
    for (uint32_t i = 0; i < n; ++i)
        out[i] = -1.0f * wave[i] * gain[i];
    return true;
}
} // namespace Processor
