/*
 * Runs one block of the effect: input gain, drive and filter in either order, dark low-pass, then
 * the mix. UpdateParameters turns changed parameters into cached flags, gains and smoother
 * settings, and Process works from those. InitImpl has to come first, since it allocates the
 * scratch buffers without which Process returns false. The gain-scaled input stays in mStaged for
 * the whole block, because it feeds the first stage and is also the dry half of the mix.
 */
#include "engine/distortion/DistoContainer.h"

#include "engine/distortion/DistortionHelpers.h"

#include "basictools/PotardMapping.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <tuple>

namespace Processor
{
namespace
{
// The order has to match ParameterIndex from kDryWet on, because Own() and OwnDirty() find these
// entries by position alone.
std::vector<dsp::ModuleParameter> MakeOwnParameters(const std::string& filterName)
{
    std::vector<dsp::ModuleParameter> parameters;
    parameters.reserve(8);
    parameters.emplace_back("DryWet");
    parameters.emplace_back("Type", 16u, 0.0f, 1.0f);
    parameters.emplace_back(filterName + "_Routing", 2u, 0.0f, 1.0f);
    parameters.emplace_back(filterName + "_OnOff", 2u, 0.0f, 1.0f);
    parameters.emplace_back(filterName + "_Type", 3u, 0.0f, 1.0f);
    parameters.emplace_back(filterName + "_Slope", 3u, 0.0f, 1.0f);
    parameters.emplace_back(filterName + "_DarkOn", 2u, 0.0f, 1.0f);
    parameters.emplace_back("__InGainCompensated", MappingTools::kMappingLinear, -40.0f, 40.0f, 1.0f);
    return parameters;
}

// A stage in mono leaves its right output untouched; it then carries the stage's right input, so the
// mix never feeds last block's output back into itself (through 1/g, block after block).
void PassRightChannel(uint32_t n, const float* in, float* out)
{
    if (out != nullptr && in != nullptr && out != in)
        std::copy(in, in + n, out);
}

// Negative values and NaN give 0; converting them to an unsigned integer directly would be
// undefined.
uint32_t Truncated(float plain)
{
    return plain > 0.0f ? static_cast<uint32_t>(plain) : 0u;
}
} // namespace

template <typename FilterModes>
DistoContainer<FilterModes>::DistoContainer(std::string name, std::string selectorName, std::string filterName)
    : Container(std::move(name), 8, 2, MakeOwnParameters(filterName), std::make_tuple(std::move(selectorName), true),
                std::make_tuple(filterName))
{
    // "Type" is linked to the selector's "InternalDistoType". LinkOwnParameter counts from the
    // container's first own parameter, hence the subtraction, while the target is an index over
    // all parameters.
    LinkOwnParameter(kType - kChildParameterCount, kSelectorFirst + DistoVariant::kInternalDistoTypeIndex);
    SetParameter(kFilterDarkOn, 0.0f);
    SetParameterPlain(kInGainCompensated, 0.0f);
    SetParameter(kFilterFirst + dsp::MultiModeFilter::kStereo, 1.0f);
    SetParameter(kFilterFirst + dsp::MultiModeFilter::kFMAmount, 0.0f);
    Filter().SetModeList(std::span<const int32_t>(FilterModes::kModeIds.data(), FilterModes::kModeIds.size()));
}

template <typename FilterModes>
DistoContainer<FilterModes>::~DistoContainer() = default;

template <typename FilterModes>
void DistoContainer<FilterModes>::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mMaximumBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    dsp::AllocateChannelBuffers(mMaximumBlockSize, mStorage, mIntermediate, mDryWetRamp, mStaged);

    // 2 pi 6000 / fs; halving the sine below is the 1 / (2 Q) of Q = 1. At 48000 Hz w0 = 0.7854,
    // b0 = 0.1082, b1 = 0.2164, a1 = -1.0448 and a2 = 0.4776, which gives a gain of 1 at DC.
    const float w0 = 37699.113f / sampleRate;
    const float alpha = std::sin(w0) / 2.0f;
    const float cosW0 = std::cos(w0);
    const float a0 = 1.0f + alpha;
    mDarkB1 = (1.0f - cosW0) / a0;
    mDarkB0 = mDarkB1 / 2.0f;
    mDarkB2 = mDarkB0;
    mDarkA1 = -2.0f * cosW0 / a0;
    mDarkA2 = (1.0f - alpha) / a0;

    mDryWetSmoother.SetSampleRate(sampleRate);
    mDryWetSmoother.SetSamplesPerStep(1);
    mDryWetSmoother.UpdateCoefficients();
    mDryWetSmoother.SetRampLength(mMaximumBlockSize);
}

template <typename FilterModes>
void DistoContainer<FilterModes>::ClearDarkState()
{
    for (auto& channel : mDarkState)
        channel[0] = channel[1] = 0.0f;
}

template <typename FilterModes>
void DistoContainer<FilterModes>::ResetImpl(bool)
{
    ClearDarkState();
    // Jumping to the current value avoids a glide from the mix position held before the reset.
    mDryWetSmoother.Jump(Own(kDryWet).GetPlain());
}

template <typename FilterModes>
bool DistoContainer<FilterModes>::UpdateParameters(const dsp::ProcessContext&)
{
    if (OwnDirty(kFilterOnOff))
        mFilterOn = Own(kFilterOnOff).GetNormalized() >= 0.5f;
    // Routing 0 puts the filter before the drive, any higher value after it.
    if (OwnDirty(kFilterRouting))
        mFilterFirst = Truncated(Own(kFilterRouting).GetPlain()) == 0;
    if (OwnDirty(kFilterType) || OwnDirty(kFilterSlope))
    {
        // Type 2 with slope 1 gives position 7 and so mode ID 10. The filter's parameter takes an
        // index into its mode list rather than the ID, so the ID is looked up first. Positions
        // past the table leave the mode as it is.
        const uint32_t position = 3 * Truncated(Own(kFilterType).GetPlain()) + Truncated(Own(kFilterSlope).GetPlain());
        if (position < kFilterModeTable.size())
        {
            const float index = Filter().GetModeIndex(kFilterModeTable[position]);
            SetParameterPlain(kFilterFirst + dsp::MultiModeFilter::kMode, index > 0.0f ? index : 0.0f);
        }
    }
    if (OwnDirty(kType))
    {
        const uint32_t type = Truncated(Own(kType).GetPlain());
        // The smoothing time follows the drive model: types 0 (pedal) and 9 (wavefolder) glide
        // slowest, type 3 (waveshaper) fastest.
        const double time = (type == 0 || type == 9) ? 0.05 : (type == 3 ? 0.002 : 0.005);
        mDryWetSmoother.SetTime(time);
        mDryWetSmoother.UpdateCoefficients();
    }
    if (OwnDirty(kFilterDarkOn))
    {
        const bool dark = Own(kFilterDarkOn).GetNormalized() > 0.5f;
        // The dark filter's state stands still while it is off, so switching it on clears the old
        // values. A repeated "on" keeps the running state and causes no break in the sound.
        if (dark && !mDark)
            ClearDarkState();
        mDark = dark;
    }
    if (OwnDirty(kInGainCompensated))
    {
        // Decibels to a linear factor: 20 dB gives 10 and an inverse of 0.1. Both are updated
        // together, since the mix relies on their product being 1.
        const float gain = std::pow(10.0f, Own(kInGainCompensated).GetPlain() * 0.05f);
        for (uint32_t i = 0; i < 4; ++i)
        {
            mGain[i] = gain;
            mInverseGain[i] = 1.0f / gain;
        }
    }
    return true;
}

template <typename FilterModes>
void DistoContainer<FilterModes>::RunFilter(const dsp::ProcessContext& context, float* inL, float* inR, float* outL,
                                            float* outR)
{
    // The filter numbers its inputs differently: the container's inputs 6 and 7 (frequency and Q
    // modulation) arrive as its inputs 3 and 4.
    float* inputs[7] = {inL,
                        inR,
                        nullptr,
                        const_cast<float*>(dsp::InputOrNull(context, 6)),
                        const_cast<float*>(dsp::InputOrNull(context, 7)),
                        nullptr,
                        nullptr};
    // This has to precede the run, so that a stage that does write its right output replaces the
    // copy.
    PassRightChannel(context.mBlockSize & ~3u, inR, outR);
    float* outputs[2] = {outL, outR};
    dsp::ProcessContext child = context;
    child.mInputs = inputs;
    child.mInputCount = 7;
    child.mOutputs = outputs;
    child.mOutputCount = 2;
    dsp::RunModule(Filter(), child);
}

template <typename FilterModes>
void DistoContainer<FilterModes>::RunSelector(const dsp::ProcessContext& context, float* inL, float* inR, float* outL,
                                              float* outR)
{
    // Slot 2 stays null because the container applies the dry/wet modulation itself, in its own
    // mix. Inputs 3 to 7 keep their numbers.
    float* inputs[8] = {inL, inR, nullptr};
    for (uint32_t i = 3; i < 8; ++i)
        inputs[i] = const_cast<float*>(dsp::InputOrNull(context, i));
    PassRightChannel(context.mBlockSize & ~3u, inR, outR);
    float* outputs[2] = {outL, outR};
    dsp::ProcessContext child = context;
    child.mInputs = inputs;
    child.mInputCount = 8;
    child.mOutputs = outputs;
    child.mOutputCount = 2;
    dsp::RunModule(Selector(), child);
}

template <typename FilterModes>
bool DistoContainer<FilterModes>::Process(const dsp::ProcessContext& context)
{
    // Rounded down to whole groups of four, the step of the mix loop: 130 samples give 128.
    const uint32_t n = context.mBlockSize & ~3u;
    float* outL = dsp::OutputOrNull(context, 0);
    float* outR = dsp::OutputOrNull(context, 1);
    const float* inL = dsp::InputOrNull(context, 0);
    const float* inR = dsp::InputOrNull(context, 1);
    if (n == 0 || n > mMaximumBlockSize || outL == nullptr || mDryWetRamp == nullptr)
        return false;
    // A mono input feeds both channels.
    if (inR == nullptr)
        inR = inL;

    // 1. Dry/wet ramp.
    mDryWetSmoother.SetTarget(Own(kDryWet).GetModulatedPlain(context, 2));
    mDryWetSmoother.ProcessBlock(mDryWetRamp, n);

    // 2. Gain staging (an absent input is silence).
    const float gain = mGain[0];
    // Both audio inputs are copied into mStaged before any output is written, so an output may
    // share memory with either of them.
    for (uint32_t c = 0; c < 2; ++c)
    {
        const float* in = c == 0 ? inL : inR;
        if (in == nullptr)
            dsp::FillBlock(mStaged[c], n, 0.0f);
        else
            dsp::ScaleBlock(n, mStaged[c], in, gain);
    }

    // 3. Filter and drive in the chosen order. Without a right output the right channel runs into the
    // intermediate buffer and is dropped.
    float* wetR = outR != nullptr ? outR : mIntermediate[1];
    if (mFilterOn && mFilterFirst)
    {
        RunFilter(context, mStaged[0], mStaged[1], mIntermediate[0], mIntermediate[1]);
        RunSelector(context, mIntermediate[0], mIntermediate[1], outL, wetR);
    }
    else if (mFilterOn)
    {
        RunSelector(context, mStaged[0], mStaged[1], mIntermediate[0], mIntermediate[1]);
        RunFilter(context, mIntermediate[0], mIntermediate[1], outL, wetR);
    }
    else
    {
        RunSelector(context, mStaged[0], mStaged[1], outL, wetR);
    }

    // 4. Dark low-pass on the wet signal.
    if (mDark)
    {
        for (uint32_t c = 0; c < 2; ++c)
        {
            float* out = c == 0 ? outL : outR;
            if (out == nullptr)
                continue;
            // Transposed direct form II; the two states are kept in locals for the loop and stored
            // back for the next block.
            float s1 = mDarkState[c][0];
            float s2 = mDarkState[c][1];
            for (uint32_t i = 0; i < n; ++i)
            {
                const float x = out[i];
                const float y = mDarkB0 * x + s1;
                s1 = mDarkB1 * x - mDarkA1 * y + s2;
                s2 = mDarkB2 * x - mDarkA2 * y;
                out[i] = y;
            }
            mDarkState[c][0] = s1;
            mDarkState[c][1] = s2;
        }
    }

    // 5. Mix; the wet part is divided by the input gain again.
    const float inverse = mInverseGain[0];
    for (uint32_t c = 0; c < 2; ++c)
    {
        float* out = c == 0 ? outL : outR;
        if (out == nullptr)
            continue;
        const float* staged = mStaged[c];
        for (uint32_t i = 0; i < n; i += 4)
            for (uint32_t k = 0; k < 4; ++k)
            {
                // The inverse gain applies to both parts, so w = 0 returns the input at its own
                // level. With a gain of 10, input 0.1 is staged as 1.0; a wet sample of 0.5 at w =
                // 0.5 gives (0.5 + 0.25) * 0.1 = 0.075.
                const float w = mDryWetRamp[i + k];
                out[i + k] = ((1.0f - w) * staged[i + k] + w * out[i + k]) * inverse;
            }
    }
    return true;
}

template class DistoContainer<DistoDefaultFilterModes>;
} // namespace Processor
