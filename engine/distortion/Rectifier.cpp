#include "engine/distortion/Rectifier.h"

#include "engine/core/ModuleParameterFactory.h"
#include "engine/distortion/DistortionHelpers.h"
#include "engine/core/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsp
{
namespace
{
using dsp::parameters::Exponential;
using dsp::parameters::Linear;

float DbToLinear(float dB)
{
    return std::pow(10.0f, dB * 0.05f);
}

// The slope is a morph between 0 and 1; values outside (from an unmapped source) are held to it.
float ClampUnit(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}
} // namespace

float Rectifier::Shape(float x, float level, float slope, float knee)
{
    const float c = knee >= 1e-6f ? 0.5f / knee * slope : 0.0f;
    if (x > level + knee)
        return x;
    if (x >= level - knee)
        return ((x - level) * c + (1.0f - slope)) * (x - level) + slope * knee * 0.5f + level;
    return (1.0f - 2.0f * slope) * x + 2.0f * slope * level;
}

float Rectifier::Comp(float center, float slope)
{
    const float bels = 0.367465f * (1.0f - voicemath::FastExp(-1.695f * slope)) * voicemath::FastExp(-5.92f * center);
    return std::pow(10.0f, bels);
}

Rectifier::Rectifier(std::string name) : UnitModule(std::move(name), 8, 4, kParameterCount)
{
    AddParameter(Linear("Gain", 0.0f, 60.0f));
    AddParameter(Exponential("Center", 0.0f, 0.75f, 3.7f));
    AddParameter(ModuleParameter("Slope"));
    AddParameter(Exponential("Knee", 0.0f, 0.1f, 3.0f));
    AddParameter(ModuleParameter("Stereo"));
    AddParameter(ModuleParameter("AutoComp", 2u, 0.0f, 1.0f));
    AddParameter(ModuleParameter("ConfFeedbackOn", 2u, 0.0f, 1.0f));
    AddParameter(Linear("ConfGainStagingIn", -60.0f, 60.0f));
    AddParameter(Linear("ConfGainStagingOut", -60.0f, 60.0f));

    SetParameter(kStereo, 1.0f);
    MarkDirty(kStereo);
    for (uint32_t index : {kGain, kCenter, kSlope, kKnee})
    {
        SetParameterPlain(index, 0.0f);
        MarkDirty(index);
    }
    SetParameter(kAutoComp, 1.0f);
    MarkDirty(kAutoComp);
    SetParameter(kConfFeedbackOn, 0.0f);
    MarkDirty(kConfFeedbackOn);
    for (uint32_t index : {kConfGainStagingIn, kConfGainStagingOut})
    {
        SetParameterPlain(index, 0.0f);
        MarkDirty(index);
    }
}

Rectifier::~Rectifier() = default;

void Rectifier::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mSampleRate = sampleRate;
    mMaximumBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    AllocateChannelBuffers(mMaximumBlockSize, mBufferStorage, mGainRamp, mLevelRamp, mSlopeRamp, mKneeRamp, mCompRamp,
                           mWork[0], mWork[1]);

    const float w = 6.2831855f * 20.0f / sampleRate;
    const float alpha = std::sin(w) * 0.5f / 0.70711f;
    const float d = 1.0f + alpha;
    const float cw = std::cos(w);
    mB0 = (1.0f + cw) / 2.0f / d;
    mB2 = mB0;
    mB1 = -(1.0f + cw) / d;
    mA1 = -2.0f * cw / d;
    mA2 = (1.0f - alpha) / d;

    for (SmootherInterpLPF* smoother : {&mGainSmoother, &mLevelSmoother, &mSlopeSmoother, &mKneeSmoother})
    {
        smoother->Prepare(sampleRate, 1);
        smoother->SetRampLength(mMaximumBlockSize);
    }
    mInvMaximumBlockSize = mMaximumBlockSize > 0 ? 1.0f / static_cast<float>(mMaximumBlockSize) : 1.0f;
}

void Rectifier::ResetImpl(bool)
{
    mS1[0] = mS1[1] = 0.0f;
    mS2[0] = mS2[1] = 0.0f;
}

bool Rectifier::UpdateParameters(const ProcessContext& context)
{
    if (mNeedsUpdate)
    {
        const float c = BoundedModulatedPlain(mParameters[kCenter], context, 3);
        const float s = ClampUnit(BoundedModulatedPlain(mParameters[kSlope], context, 4));
        mLevelSmoother.Jump(-c);
        mSlopeSmoother.Jump(s);
        mGainSmoother.Jump(DbToLinear(BoundedModulatedPlain(mParameters[kGain], context, 2) +
                                      BoundedPlain(mParameters[kConfGainStagingIn])));
        mKneeSmoother.Jump(BoundedModulatedPlain(mParameters[kKnee], context, 5));
        mCompState = Comp(c, s);
    }
    if (IsDirty(kStereo))
    {
        const float plain = BoundedPlain(mParameters[kStereo]);
        // One or two channels whatever the value.
        mChannelCount = plain >= 1.0f ? 2u : 1u;
        mStereo = plain > 0.5f;
    }
    if (IsDirty(kConfFeedbackOn))
        mFeedback = mParameters[kConfFeedbackOn].GetNormalized() > 0.5f;
    if (IsDirty(kConfGainStagingIn))
        mStagingIn = BoundedPlain(mParameters[kConfGainStagingIn]);
    if (IsDirty(kConfGainStagingOut))
        mOutputGain = DbToLinear(BoundedPlain(mParameters[kConfGainStagingOut]));
    if (IsDirty(kAutoComp))
        mAutoComp = mParameters[kAutoComp].GetNormalized() > 0.5f;

    auto retarget = [](SmootherInterpLPF& smoother, float target) {
        if (static_cast<double>(target) != smoother.GetRampValue())
            smoother.SetTarget(target);
    };
    retarget(mGainSmoother, DbToLinear(BoundedModulatedPlain(mParameters[kGain], context, 2) + mStagingIn));
    retarget(mLevelSmoother, -BoundedModulatedPlain(mParameters[kCenter], context, 3));
    retarget(mSlopeSmoother, ClampUnit(BoundedModulatedPlain(mParameters[kSlope], context, 4)));
    retarget(mKneeSmoother, BoundedModulatedPlain(mParameters[kKnee], context, 5));

    if (mGainRamp != nullptr && mMaximumBlockSize != 0)
    {
        mGainSmoother.ProcessBlock(mGainRamp, mMaximumBlockSize);
        mLevelSmoother.ProcessBlock(mLevelRamp, mMaximumBlockSize);
        mSlopeSmoother.ProcessBlock(mSlopeRamp, mMaximumBlockSize);
        mKneeSmoother.ProcessBlock(mKneeRamp, mMaximumBlockSize);
    }
    return true;
}

bool Rectifier::Process(const ProcessContext& context)
{
    const uint32_t n = std::min(context.mBlockSize & ~3u, mMaximumBlockSize);
    if (n == 0 || mGainRamp == nullptr)
        return true;
    const uint32_t last = mMaximumBlockSize - 1;
    if (mAutoComp)
        mCompState = RenderLinearRamp(n, mCompRamp, mCompState, Comp(-mLevelRamp[last], mSlopeRamp[last]),
                                      mInvMaximumBlockSize);

    for (uint32_t c = 0; c < mChannelCount; ++c)
    {
        const float* in = InputOrNull(context, c);
        const float* feedback = mFeedback ? InputOrNull(context, c + 6) : nullptr;
        float* work = mWork[c];
        for (uint32_t i = 0; i < n; ++i)
        {
            float x = in != nullptr ? mGainRamp[i] * in[i] : 0.0f;
            if (feedback != nullptr)
                x += feedback[i];
            work[i] = Shape(x, mLevelRamp[i], mSlopeRamp[i], mKneeRamp[i]);
        }
    }

    const uint32_t filtered = mStereo ? 2u : 1u;
    for (uint32_t c = 0; c < filtered; ++c)
    {
        float* out = OutputOrNull(context, c);
        if (out == nullptr)
            continue;
        const float* work = mWork[c];
        float s1 = mS1[c];
        float s2 = mS2[c];
        for (uint32_t i = 0; i < n; ++i)
        {
            const float x = work[i];
            const float y = mB0 * x + s1;
            s1 = mB1 * x - mA1 * y + s2;
            s2 = mB2 * x - mA2 * y;
            out[i] = y;
        }
        mS1[c] = s1;
        mS2[c] = s2;
    }

    for (uint32_t c = 0; c < mChannelCount; ++c)
    {
        float* out = OutputOrNull(context, c);
        if (out == nullptr)
            continue;
        if (mFeedback)
            if (float* send = OutputOrNull(context, c + 2))
                std::memcpy(send, out, n * sizeof(float));
        if (mAutoComp)
            for (uint32_t i = 0; i < n; ++i)
                out[i] *= mCompRamp[i] * mOutputGain;
        else
            ScaleBlock(n, out, out, mOutputGain);
    }
    return true;
}
} // namespace dsp
