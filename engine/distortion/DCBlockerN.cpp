/*
 * Removes the constant part of a signal with a one-pole, one-zero filter. InitImpl and
 * UpdateParameters read the cutoff and call ComputeCoefficients, which clamps it and fills the
 * gains that Process then reads. The only memory between blocks is one state value per channel.
 */
#include "engine/distortion/DCBlockerN.h"

#include "engine/distortion/DistortionHelpers.h"

#include <utility>

namespace dsp
{
template <uint32_t Channels>
DCBlockerN<Channels>::DCBlockerN(std::string name)
    : UnitModule(std::move(name), static_cast<int32_t>(Channels), static_cast<int32_t>(Channels), kParameterCount)
{
    AddParameter(ModuleParameter("ConfCutoff", MappingTools::kMappingLinear, 1.0f, 20.0f, 1.0f));
    SetParameterPlain(kConfCutoff, 2.0f);
}

template <uint32_t Channels>
DCBlockerN<Channels>::~DCBlockerN() = default;

template <uint32_t Channels>
void DCBlockerN<Channels>::ComputeCoefficients()
{
    // A plain value set outside the parameter's range (or a zero cutoff) would give no finite
    // coefficients; keep the corner inside the range and above 0.
    const ModuleParameter& parameter = mParameters[kConfCutoff];
    const float lowest = parameter.mMin > 0.01f ? parameter.mMin : 0.01f;
    const float highest = parameter.mMax > lowest ? parameter.mMax : lowest;
    // NaN fails the first comparison and so becomes the lowest cutoff. Only mCutoff is clamped;
    // the parameter keeps its value.
    mCutoff = mCutoff >= lowest ? (mCutoff <= highest ? mCutoff : highest) : lowest;
    // k = 2 fs / wc. At 48000 Hz and 2 Hz, k is about 7639.4, giving g = 0.999869 and a1 =
    // -0.999738.
    const double k = (0.15915494309189535 / static_cast<double>(mCutoff)) * (2.0 * static_cast<double>(mSampleRate));
    const double c = 1.0 / (k + 1.0);
    const auto g = static_cast<float>(c * k);
    const auto a1 = static_cast<float>((1.0 - k) * c);
    mGain.fill(g);
    mNegGain.fill(-g);
    mA1.fill(a1);
}

template <uint32_t Channels>
void DCBlockerN<Channels>::InitImpl(float sampleRate, int32_t)
{
    mSampleRate = sampleRate;
    mCutoff = mParameters[kConfCutoff].GetPlain();
    ComputeCoefficients();
    mState.fill(0.0f);
}

template <uint32_t Channels>
void DCBlockerN<Channels>::ResetImpl(bool)
{
    mState.fill(0.0f);
}

template <uint32_t Channels>
bool DCBlockerN<Channels>::UpdateParameters(const ProcessContext&)
{
    if (IsDirty(kConfCutoff))
    {
        mCutoff = mParameters[kConfCutoff].GetPlain();
        ComputeCoefficients();
        // The state holds products of the old coefficients, so it starts again from zero with the
        // new ones.
        mState.fill(0.0f);
    }
    return true;
}

template <uint32_t Channels>
bool DCBlockerN<Channels>::Process(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    const float g = mGain[0];
    const float negG = mNegGain[0];
    const float a1 = mA1[0];
    for (uint32_t c = 0; c < Channels; ++c)
    {
        float* out = OutputOrNull(context, c);
        if (out == nullptr)
            continue;
        const float* in = InputOrNull(context, c);
        float s = mState[c];
        for (uint32_t i = 0; i < n; ++i)
        {
            // An absent input still runs the filter, so the state decays instead of the output
            // stopping at once.
            const float x = in != nullptr ? in[i] : 0.0f;
            const float y = g * x + s;
            // s carries -g x - a1 y to the next sample. With constant x this settles at y = 0,
            // because y (1 + a1) = 0. x was read before out[i] is written, which is what permits
            // in-place use.
            s = negG * x - a1 * y;
            out[i] = y;
        }
        mState[c] = s;
    }
    return true;
}

// The member definitions live in this source file, so another channel count needs its own
// instantiation here.
template class DCBlockerN<1>;
} // namespace dsp
