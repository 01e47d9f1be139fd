/*
 * Scales the difference between two channels against their average to narrow or widen the stereo
 * image. UpdateParameters renders the smoothed mix into a per-sample ramp that Process then reads,
 * so it has to run first in each block. InitImpl provides the ramp's storage and sets the
 * smoother's rate.
 */
#include "engine/fx/StereoEnhancer.h"

#include "engine/fx/ModulationFxMath.h"

#include <cmath>

namespace dsp
{
StereoEnhancer::StereoEnhancer(std::string name) : UnitModule(std::move(name), 3, 2, {"MidSideMix", "ConfGainComp"})
{
    mParameters[kMidSideMix].SetMapping(MappingTools::kMappingLinear, 0.0f, 1.0f, 1.0f, 0.5f, false);
    MarkDirty(kMidSideMix);
    SetParameterDiscreteRange(kConfGainComp, 2, 0.0f, 1.0f);
    SetParameter(kMidSideMix, 0.5f);
    SetParameterPlain(kConfGainComp, 1.0f);
}

StereoEnhancer::~StereoEnhancer() = default;

void StereoEnhancer::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mMaxBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    float* buffers[1] = {};
    AllocateChannelBuffers(mMaxBlockSize, mStorage, buffers);
    // Stays null for a zero block size; UpdateParameters and Process both test it before touching
    // the ramp.
    mMix = mMaxBlockSize > 0 ? buffers[0] : nullptr;
    mMixSmoother.SetSampleRate(sampleRate);
    mMixSmoother.SetSamplesPerStep(1);
    mMixSmoother.UpdateCoefficients();
}

void StereoEnhancer::ResetImpl(bool) {}

bool StereoEnhancer::UpdateParameters(const ProcessContext& context)
{
    const float mix = modfx::ModulatedPlainInRange(mParameters[kMidSideMix], context, kMixModulationInput);
    // Jumping makes the ramp start at the current mix instead of gliding from an old value.
    if (mNeedsUpdate)
        mMixSmoother.Jump(mix);
    if (IsDirty(kConfGainComp))
        mGainCompensation = mParameters[kConfGainComp].GetPlain() > 0.5f;
    mMixSmoother.SetTarget(mix);
    const uint32_t n = context.mBlockSize < mMaxBlockSize ? context.mBlockSize : mMaxBlockSize;
    if (mMix != nullptr)
        mMixSmoother.ProcessBlock(mMix, n);
    return true;
}

bool StereoEnhancer::Process(const ProcessContext& context)
{
    const uint32_t n = (context.mBlockSize < mMaxBlockSize ? context.mBlockSize : mMaxBlockSize) & ~3u;
    float* outL = modfx::OutputBuffer(context, 0);
    float* outR = modfx::OutputBuffer(context, 1);
    const float* inL = modfx::InputBuffer(context, 0);
    const float* inR = modfx::InputBuffer(context, 1);
    if (mMix == nullptr)
        return true;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Both inputs are read before either output is written, so an output may share its input's
        // buffer. An absent input counts as silence.
        const float l = inL != nullptr ? inL[i] : 0.0f;
        const float r = inR != nullptr ? inR[i] : 0.0f;
        const float m = mMix[i];
        const float mid = (l + r) * 0.5f;
        // At m = 0.5 the input passes unchanged: l = 1, r = 0 gives mid 0.5, side 0.5, hence 1 and
        // 0. At m = 0 both outputs equal mid.
        const float side = (l - r) * m;
        float left = mid + side;
        float right = mid - side;
        if (mGainCompensation)
        {
            // The gain is 1 at m = 0.5, about 1.41 at 0 and 0.82 at 1; the added 0.5 keeps the
            // divisor above zero at m = 0.
            const float k = std::sqrt(1.0f / (m + 0.5f));
            left *= k;
            right *= k;
        }
        if (outL != nullptr)
            outL[i] = left;
        if (outR != nullptr)
            outR[i] = right;
    }
    return true;
}
} // namespace dsp
