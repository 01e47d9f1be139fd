#include "engine/distortion/RampartDistoWithCurve.h"

#include "engine/distortion/DistortionHelpers.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace dsp
{
namespace
{
// dst = (1 - r) a + r dst over count samples.
void CrossfadeInto(uint32_t count, float* dst, const float* a, const float* r)
{
    for (uint32_t i = 0; i < count; ++i)
        dst[i] = (1.0f - r[i]) * a[i] + r[i] * dst[i];
}

std::vector<ModuleParameter> CurveOnParameter()
{
    std::vector<ModuleParameter> parameters;
    parameters.emplace_back("CurveOn", 2u, 0.0f, 1.0f);
    parameters.back().StoreNormalized(1.0f);
    return parameters;
}
} // namespace

void RampartDistoShelf::UpdateCoefficients(double sampleRate)
{
    const double a = std::sqrt(static_cast<double>(std::pow(10.0f, static_cast<float>(mGainDb) * 0.05f)));
    const double w = 1947.7874452256717 / sampleRate;
    const double s = std::sin(w);
    const double k = std::cos(w);
    const double q = s * std::sqrt(a) * 1.4144271570014144;
    const double a0 = (a + 1.0) + (a - 1.0) * k + q;
    mB0 = mScale * a * ((a + 1.0) - (a - 1.0) * k + q) / a0;
    mB1 = mScale * 2.0 * a * ((a - 1.0) - (a + 1.0) * k) / a0;
    mB2 = mScale * a * ((a + 1.0) - (a - 1.0) * k - q) / a0;
    mA1 = -2.0 * ((a - 1.0) + (a + 1.0) * k) / a0;
    mA2 = ((a + 1.0) + (a - 1.0) * k - q) / a0;
}

void RampartDistoShelf::Clear()
{
    for (auto& state : mState)
        state[0] = state[1] = 0.0;
}

bool RampartDistoShelf::Process(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    const uint32_t channels = context.mInputCount > 1 && InputOrNull(context, 1) != nullptr ? 2u : 1u;
    for (uint32_t ch = 0; ch < channels; ++ch)
    {
        const float* in = InputOrNull(context, ch);
        float* out = OutputOrNull(context, ch);
        if (out == nullptr)
            continue;
        double s1 = mState[ch][0];
        double s2 = mState[ch][1];
        for (uint32_t i = 0; i < n; ++i)
        {
            const double x = in != nullptr ? in[i] : 0.0f;
            const double y = mB0 * x + s1;
            s1 = mB1 * x - mA1 * y + s2;
            s2 = mB2 * x - mA2 * y;
            out[i] = static_cast<float>(y);
        }
        mState[ch][0] = s1;
        mState[ch][1] = s2;
    }
    return true;
}

RampartDistoWithCurve::RampartDistoWithCurve(std::string name)
    : ModuleContainer<RampartDisto>(std::move(name), 4, 4, CurveOnParameter(),
                                    std::make_tuple(std::string("RampartDisto")))
{
}

RampartDistoWithCurve::~RampartDistoWithCurve() = default;

void RampartDistoWithCurve::Init(float sampleRate, int32_t maximumBlockSize)
{
    const ChildSetup setup = GetChildSetup(sampleRate, maximumBlockSize);
    Drive().Init(setup.mSampleRate, setup.mBlockSize);
    mEmphasis.UpdateCoefficients(setup.mSampleRate);
    mEmphasis.Clear();
    mDeEmphasis.UpdateCoefficients(setup.mSampleRate);
    mDeEmphasis.Clear();
    InitImpl(sampleRate, maximumBlockSize);
    ResetImpl(true);
    mNeedsUpdate = true;
    MarkAllOwnDirty();
}

void RampartDistoWithCurve::Reset(bool resetParameters)
{
    Drive().Reset(resetParameters);
    mEmphasis.Clear();
    mDeEmphasis.Clear();
    ResetImpl(resetParameters);
    mNeedsUpdate = true;
    if (resetParameters)
        MarkAllOwnDirty();
}

void RampartDistoWithCurve::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mMaximumBlockSize = static_cast<uint32_t>(std::max(maximumBlockSize, 1));
    AllocateChannelBuffers(mMaximumBlockSize, mBlockStorage, mDriveOutput, mFadeRamp, mDry);
    mCurveFade.SetSampleRate(sampleRate);
    mCurveFade.UpdateCoefficients();
}

void RampartDistoWithCurve::ResetImpl(bool) {}

bool RampartDistoWithCurve::UpdateParameters(const ProcessContext&)
{
    if (mNeedsUpdate)
    {
        mCurveFade.Jump(GetParameter(kCurveOn) > 0.5f ? 1.0f : 0.0f);
    }
    else if (IsOwnDirty(0))
    {
        const bool on = GetParameter(kCurveOn) > 0.5f;
        if (on && mCurveFade.IsSettled() && mCurveFade.GetCurrent() == 0.0f)
        {
            mEmphasis.Clear();
            mDeEmphasis.Clear();
        }
        mCurveFade.SetTarget(on ? 1.0f : 0.0f);
    }
    return true;
}

bool RampartDistoWithCurve::Process(const ProcessContext& context)
{
    const uint32_t n = std::min(context.mBlockSize & ~3u, mMaximumBlockSize & ~3u);
    const bool stereo = context.mInputCount > 1 && InputOrNull(context, 1) != nullptr;
    const uint32_t channels = stereo ? 2u : 1u;

    const bool moving = !mCurveFade.IsSettled();
    const float resting = mCurveFade.GetCurrent();
    if (!moving && resting == 0.0f)
    {
        RunModule(Drive(), context);
        return true;
    }
    if (!moving && resting != 1.0f)
        return true;

    float* driveInputs[4] = {OutputOrNull(context, 0), stereo ? OutputOrNull(context, 1) : nullptr,
                             context.mInputCount >= 3 ? context.mInputs[2] : nullptr,
                             stereo && context.mInputCount >= 4 ? context.mInputs[3] : nullptr};
    float* driveOutputs[4] = {mDriveOutput[0], stereo ? mDriveOutput[1] : nullptr,
                              context.mOutputCount >= 3 ? context.mOutputs[2] : nullptr,
                              stereo && context.mOutputCount >= 4 ? context.mOutputs[3] : nullptr};
    ProcessContext driveContext = context;
    driveContext.mInputs = driveInputs;
    driveContext.mInputCount = 4;
    driveContext.mOutputs = driveOutputs;
    driveContext.mOutputCount = 4;
    driveContext.mBlockSize = n;

    float* deEmphasisInputs[2] = {mDriveOutput[0], stereo ? mDriveOutput[1] : nullptr};
    ProcessContext deEmphasisContext = context;
    deEmphasisContext.mInputs = deEmphasisInputs;
    deEmphasisContext.mInputCount = 2;
    deEmphasisContext.mBlockSize = n;

    ProcessContext emphasisContext = context;
    emphasisContext.mBlockSize = n;

    if (moving)
    {
        mCurveFade.ProcessBlock(mFadeRamp, n);
        // Keep the dry input when the outputs overwrite it.
        const float* dry[2] = {nullptr, nullptr};
        for (uint32_t ch = 0; ch < channels; ++ch)
        {
            const float* in = InputOrNull(context, ch);
            dry[ch] = in;
            if (in != nullptr && in == OutputOrNull(context, ch))
            {
                std::copy(in, in + n, mDry[ch]);
                dry[ch] = mDry[ch];
            }
        }
        mEmphasis.Process(emphasisContext);
        for (uint32_t ch = 0; ch < channels; ++ch)
        {
            float* out = OutputOrNull(context, ch);
            if (out == nullptr)
                continue;
            if (dry[ch] != nullptr)
                CrossfadeInto(n, out, dry[ch], mFadeRamp);
            else
                for (uint32_t i = 0; i < n; ++i)
                    out[i] *= mFadeRamp[i];
        }
        RunModule(Drive(), driveContext);
        mDeEmphasis.Process(deEmphasisContext);
        for (uint32_t ch = 0; ch < channels; ++ch)
        {
            float* out = OutputOrNull(context, ch);
            if (out != nullptr)
                CrossfadeInto(n, out, mDriveOutput[ch], mFadeRamp);
        }
        return true;
    }

    mEmphasis.Process(emphasisContext);
    RunModule(Drive(), driveContext);
    mDeEmphasis.Process(deEmphasisContext);
    return true;
}
} // namespace dsp
