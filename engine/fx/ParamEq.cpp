/*
 * Runs a series of filter bands over one or two channels, with the band count fixed at compile
 * time. Once per block, UpdateParameters reads the modulated settings, turns them into amplitude,
 * normalised frequency and damping, optionally smooths them, and has each band prepare its
 * coefficients. Process then filters with those coefficients, so it relies on UpdateParameters
 * having run for the block. The first enabled band reads the input and the later ones work in
 * place on the output. A single output channel takes a shorter route that runs all enabled bands
 * in one pass.
 */
#include "engine/fx/ParamEq.h"

#include "engine/core/ModuleParameterFactory.h"
#include "engine/core/PlainRange.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dsp
{
namespace
{
// The filter's prewarping needs f below 0.5; the printed ranges stay under 0.46 at 44.1 kHz, so this
// only catches remapped ranges and low sample rates.
constexpr float kMaximumNormalisedFrequency = 0.49f;
// A Q range remapped down to 0 would make the damping infinite.
constexpr float kMinimumQ = 1e-3f;

using dsp::parameters::Linear;

// These are the modes whose coefficients depend on the amplitude; for the others the gain is not
// read at all.
bool IsShelfOrBell(int32_t mode)
{
    return mode == ParamEqBand::kLowShelf || mode == ParamEqBand::kBell || mode == ParamEqBand::kHighShelf;
}
} // namespace

template <uint32_t Bands>
ParamEq<Bands>::ParamEq(std::string name) : UnitModule(std::move(name), kInputCount, 2, kParameterCount)
{
    // The order of these calls fixes the parameter indices and must match OnIndex, ModeIndex,
    // GainIndex, CutoffIndex and QIndex. With three bands, "On1" is 3, "Mode1" 6, "Gain1" 9,
    // "Cutoff1" 12 and "Q1" 15. The modulation inputs use another order, with cutoffs before
    // gains.
    AddParameter(ModuleParameter("Stereo", 2, 0.0f, 1.0f));
    AddParameter(ModuleParameter("Scale"));
    AddParameter(ModuleParameter("SmoothOn"));
    const auto numbered = [](const char* word, uint32_t band) { return std::string(word) + std::to_string(band + 1); };
    for (uint32_t band = 0; band < Bands; ++band)
        AddParameter(ModuleParameter(numbered("On", band), 2, 0.0f, 1.0f));
    for (uint32_t band = 0; band < Bands; ++band)
        AddParameter(ModuleParameter(numbered("Mode", band), 6, 0.0f, 1.0f));
    for (uint32_t band = 0; band < Bands; ++band)
        AddParameter(Linear(numbered("Gain", band), -20.0f, 20.0f));
    for (uint32_t band = 0; band < Bands; ++band)
        AddParameter(Linear(numbered("Cutoff", band), 20.0f, 20000.0f));
    for (uint32_t band = 0; band < Bands; ++band)
        AddParameter(Linear(numbered("Q", band), 0.1f, 20.0f));

    for (uint32_t band = 0; band < Bands; ++band)
    {
        mGainSmoothers[band].SetTime(0.02);
        mFrequencySmoothers[band].SetTime(0.02);
        mDampingSmoothers[band].SetTime(0.05);
    }
    SetParameter(kStereo, 1.0f);
}

template <uint32_t Bands>
ParamEq<Bands>::~ParamEq() = default;

template <uint32_t Bands>
void ParamEq<Bands>::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mSamplePeriod = 1.0f / sampleRate;
    for (ParamEqBand& band : mBands)
        band.Allocate(maximumBlockSize);
    const uint32_t blockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    float* silence[1] = {};
    AllocateChannelBuffers(blockSize, mSilenceStorage, silence);
    mSilence = silence[0];
    mBlockCapacity = blockSize > 0 ? RoundUpToMultipleOf4(blockSize) : 0u;
    if (mSilence != nullptr)
        FillBlock(mSilence, mBlockCapacity, 0.0f);

    // The smoothers are advanced once per block, not per sample, so one step is set to span the
    // maximum block length. The minimum of 1 avoids a step of zero samples.
    const uint32_t steps = blockSize > 0 ? blockSize : 1u;
    for (auto* smoothers : {&mGainSmoothers, &mFrequencySmoothers, &mDampingSmoothers})
        for (SmootherLPF& smoother : *smoothers)
        {
            smoother.SetSamplesPerStep(steps);
            smoother.SetSampleRate(sampleRate);
            smoother.UpdateCoefficients();
        }
}

template <uint32_t Bands>
void ParamEq<Bands>::ResetImpl(bool)
{
    for (ParamEqBand& band : mBands)
        band.Reset();
}

template <uint32_t Bands>
float ParamEq<Bands>::ReadGain(const ProcessContext& context, uint32_t band)
{
    const float gainDb = ModulatedPlainInRange(mParameters[GainIndex(band)], context, GainInput(band));
    // Half the dB value is used because the filter squares the amplitude: a gain of 12 dB at scale
    // 1 gives 10^0.3, about 2, whose square is about 4. mScale must already be up to date.
    return mAmplitudes[band](mScale * 0.5f * gainDb * 0.05f);
}

template <uint32_t Bands>
float ParamEq<Bands>::ReadFrequency(const ProcessContext& context, uint32_t band)
{
    const float cutoff = ModulatedPlainInRange(mParameters[CutoffIndex(band)], context, CutoffInput(band));
    // The result is a fraction of the sample rate: 20000 Hz at 44100 Hz gives about 0.454, while
    // at 32000 Hz it would be 0.625 and is held at 0.49.
    return std::min(cutoff * mSamplePeriod, kMaximumNormalisedFrequency);
}

template <uint32_t Bands>
float ParamEq<Bands>::ReadDamping(const ProcessContext& context, uint32_t band)
{
    const float q = ModulatedPlainInRange(mParameters[QIndex(band)], context, QInput(band));
    // Damping is the reciprocal of Q, so the range 0.1 to 20 becomes 10 down to 0.05.
    return 1.0f / std::max(q, kMinimumQ);
}

template <uint32_t Bands>
bool ParamEq<Bands>::UpdateParameters(const ProcessContext& context)
{
    if (IsDirty(kStereo))
    {
        mStereo = mParameters[kStereo].GetNormalized() > 0.5f;
        // Filter memory from before the switch would not fit the new channel layout, so each band
        // starts again from zero.
        for (ParamEqBand& band : mBands)
            band.Reset();
    }

    // This comes before any call to ReadGain, which multiplies by mScale.
    const float scale = ModulatedPlainInRange(mParameters[kScale], context, kScaleInput);
    if (scale != mScale)
        mScale = scale;

    if (IsDirty(kSmoothOn))
        mSmoothing = GetParameterPlain(kSmoothOn) > 0.5f;

    // For a fresh start the smoothers are placed on their targets, so the first block does not
    // glide in from an unrelated value.
    if (mNeedsUpdate)
        for (uint32_t band = 0; band < Bands; ++band)
        {
            mDampingSmoothers[band].Jump(ReadDamping(context, band));
            mGainSmoothers[band].Jump(ReadGain(context, band));
            mFrequencySmoothers[band].Jump(ReadFrequency(context, band));
        }

    // Disabled bands go through this loop too, which keeps their smoothers and coefficients
    // current for when they are switched on.
    for (uint32_t band = 0; band < Bands; ++band)
    {
        ParamEqBand& filter = mBands[band];
        if (IsDirty(OnIndex(band)))
        {
            mBandEnabled[band] = mParameters[OnIndex(band)].GetNormalized() > 0.5f;
            // The reset has to come before SetParameters below, which acts on it by jumping to the
            // new coefficients instead of ramping.
            filter.Reset();
        }
        bool modeChanged = false;
        if (IsDirty(ModeIndex(band)))
        {
            // The clamp keeps the mode within the ones the filter knows, as the plain value may
            // come from a remapped range.
            const int32_t mode = std::clamp(static_cast<int32_t>(GetParameterPlain(ModeIndex(band))), 0,
                                            int32_t {ParamEqBand::kHighShelf});
            modeChanged = mode != mBandMode[band];
            mBandMode[band] = mode;
        }
        const int32_t mode = mBandMode[band];

        // Stays 0 for low-pass, band-pass and high-pass, whose coefficients ignore it. For shelves
        // and bells the power of ten is always above 0, which the filter needs because it divides
        // by the amplitude or its root.
        float amplitude = 0.0f;
        float frequency;
        float damping;
        if (mSmoothing)
        {
            if (IsShelfOrBell(mode))
            {
                const float target = ReadGain(context, band);
                // The gain smoother stands still in modes without gain, so after a mode change its
                // value may be long out of date; it jumps rather than gliding from there.
                if (modeChanged)
                    mGainSmoothers[band].Jump(target);
                else
                    mGainSmoothers[band].SetTarget(target);
                amplitude = mGainSmoothers[band].Next();
            }
            mFrequencySmoothers[band].SetTarget(ReadFrequency(context, band));
            frequency = mFrequencySmoothers[band].Next();
            mDampingSmoothers[band].SetTarget(ReadDamping(context, band));
            damping = mDampingSmoothers[band].Next();
        }
        else
        {
            if (IsShelfOrBell(mode))
                amplitude = ReadGain(context, band);
            frequency = ReadFrequency(context, band);
            damping = ReadDamping(context, band);
        }
        filter.SetParameters(mode, amplitude, frequency, damping);
        // Must follow SetParameters, since it turns the difference between the old and new
        // coefficients into this block's ramps.
        filter.PrepareBlock();
    }
    return true;
}

template <uint32_t Bands>
bool ParamEq<Bands>::Process(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    if (n > mBlockCapacity)
        return false; // Init not run, or a longer block than it prepared for

    auto input = [&](uint32_t index) -> const float* {
        const float* buffer = index < context.mInputCount && context.mInputs != nullptr ? context.mInputs[index]
                                                                                        : nullptr;
        return buffer != nullptr ? buffer : mSilence;
    };
    auto output = [&](uint32_t index) -> float* {
        return index < context.mOutputCount && context.mOutputs != nullptr ? context.mOutputs[index] : nullptr;
    };

    float* outL = output(0);
    // In mono the right output is treated as absent and is left unwritten.
    float* outR = mStereo ? output(1) : nullptr;
    const float* sourceL = input(0);
    const float* sourceR = input(1);
    // ProcessMonoChain returns false when no band is enabled; the call then falls through to the
    // plain copy at the end.
    if (outL != nullptr && outR == nullptr && ProcessMonoChain(sourceL, outL, n))
        return true;
    bool filtered = false;
    for (uint32_t band = 0; band < Bands; ++band)
    {
        if (!mBandEnabled[band])
            continue;
        ParamEqBand& filter = mBands[band];
        if (outL != nullptr && outR != nullptr)
            filter.ProcessBlockStereo(sourceL, sourceR, outL, outR, n);
        else if (outL != nullptr)
            filter.ProcessBlock(sourceL, outL, n, 0);
        else if (outR != nullptr)
            filter.ProcessBlock(sourceR, outR, n, 1);
        // Later bands work in place.
        sourceL = outL;
        sourceR = outR;
        filtered = true;
    }
    if (!filtered)
    {
        // No band wrote anything, so the input is passed on unchanged. The copy is skipped when
        // input and output are the same buffer.
        if (outL != nullptr && outL != sourceL)
            std::copy(sourceL, sourceL + n, outL);
        if (outR != nullptr && outR != sourceR)
            std::copy(sourceR, sourceR + n, outR);
    }
    return true;
}

namespace
{
// Turns the run-time count into the template argument ProcessChain needs by trying Bands, Bands -
// 1 and so on. With three bands and a count of 2, the first step fails to match and the second
// calls ProcessChain<2>. A count of 0 would process nothing, so the caller rules it out.
template <uint32_t Bands, uint32_t Count = Bands>
void RunChain(uint32_t count, ParamEqBand* const* bands, const float* in, float* out, uint32_t n)
{
    if constexpr (Count > 0)
    {
        if (count == Count)
            ParamEqBand::ProcessChain<Count>(bands, in, out, n, 0);
        else
            RunChain<Bands, Count - 1>(count, bands, in, out, n);
    }
}
} // namespace

template <uint32_t Bands>
bool ParamEq<Bands>::ProcessMonoChain(const float* in, float* out, uint32_t n)
{
    ParamEqBand* active[Bands];
    uint32_t count = 0;
    // Packs the enabled bands together without changing their order: with bands 0 and 2 on, the
    // chain holds those two and count is 2.
    for (uint32_t band = 0; band < Bands; ++band)
        if (mBandEnabled[band])
            active[count++] = &mBands[band];
    if (count == 0)
        return false;
    RunChain<Bands>(count, active, in, out, n);
    return true;
}

// The member definitions live in this source file, so only these band counts can be linked
// elsewhere. Another count needs a line here and a matching extern declaration in the header.
template class ParamEq<3>;
template class ParamEq<5>;
} // namespace dsp
