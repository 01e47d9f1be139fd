/*
 * Turns a gain in dB into a per-sample ramp and sends the input through one of two input stages
 * and a shared second stage, for one or two channels. UpdateParameters must run before Process in
 * a block: it fills mGainRampDb through the chosen smoother and converts it to mGainLinear, which
 * Process multiplies into the input. InitImpl sizes the buffers and stages, and ResetImpl relies
 * on the coefficients set there. When the owner has lent an output stage, channel 0 tries to run
 * it inside the same loop, and mOutputStageRan reports whether that happened.
 */
#include "engine/distortion/GrampianPreamp.h"

#include "engine/core/ModuleParameterFactory.h"
#include "engine/distortion/DistortionHelpers.h"

#include <algorithm>
#include <cmath>

namespace dsp
{
namespace
{
using dsp::parameters::Linear;

int32_t TruncateToInt(float v)
{
    // Both tests are negated so that NaN fails the first one and comes back as 0. 2147483520 is
    // the largest float below 2^31, so the cast never gets a value outside int32_t, which would be
    // undefined behaviour.
    if (!(v > -2147483520.0f))
        return v != v ? 0 : INT32_MIN;
    if (!(v < 2147483520.0f))
        return INT32_MAX;
    return static_cast<int32_t>(v);
}
} // namespace

float GrampianPreamp::Poly(float g)
{
    // Horner form of a fifth-degree polynomial: g = 0 gives about -0.0083 dB and g = 10 about
    // -9.95 dB.
    return ((((9.583e-8f * g - 2.187e-5f) * g + 0.001623f) * g - 0.03448f) * g - 0.7908f) * g - 0.008333f;
}

GrampianPreamp::GrampianPreamp(std::string name) : UnitModule(std::move(name), 5, 4, kParameterCount)
{
    // The order of these calls must match the Parameter enum, whose values index mParameters.
    AddParameter(ModuleParameter("PreampType", 2u, 0.0f, 1.0f));
    AddParameter(Linear("Gain", 0.0f, 60.0f));
    AddParameter(ModuleParameter("Stereo"));
    AddParameter(ModuleParameter("ConfGainSmoother", 2u, 0.0f, 1.0f));
    AddParameter(ModuleParameter("ConfFeedbackOn", 2u, 0.0f, 1.0f));
    AddParameter(Linear("ConfGainStagingIn", -60.0f, 60.0f));
    SetParameter(kStereo, 1.0f);
    SetParameterPlain(kConfGainSmoother, 0.0f);
    // UpdateParameters copies the three Conf values into members only while they are dirty, so
    // marking them makes the first update read them.
    MarkDirty(kConfGainSmoother);
    SetParameter(kConfFeedbackOn, 0.0f);
    MarkDirty(kConfFeedbackOn);
    SetParameterPlain(kConfGainStagingIn, 0.0f);
    MarkDirty(kConfGainStagingIn);
}

GrampianPreamp::~GrampianPreamp() = default;

void GrampianPreamp::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    // A negative length would wrap to a huge unsigned value, so it counts as 0.
    mMaximumBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    const auto count = static_cast<int32_t>(mMaximumBlockSize);
    for (uint32_t c = 0; c < 2; ++c)
    {
        mStageA[c].SetSampleRate(sampleRate, count);
        mStageB[c].SetSampleRate(sampleRate, count);
        mStageC[c].SetSampleRate(sampleRate, count);
    }
    AllocateChannelBuffers(mMaximumBlockSize, mBufferStorage, mGainRampDb, mGainLinear, mScratchMain, mScratchAux);
    mGainSlew.SetSampleRate(sampleRate);
    mGainSlew.SetSamplesPerStep(1);
    mGainSlew.UpdateCoefficients();
    mGainLowPass.SetSampleRate(sampleRate);
    mGainLowPass.SetSamplesPerStep(1);
    mGainLowPass.UpdateCoefficients();
    mGainLowPass.SetRampLength(mMaximumBlockSize);
    for (uint32_t c = 0; c < 2; ++c)
    {
        // Must come before the stages are reset, because their Reset starts the control from this
        // target.
        mStageA[c].SetControlTarget(0.5f);
        mStageB[c].SetControlTarget(0.5f);
    }
    mInvMaximumBlockSize = mMaximumBlockSize > 0 ? 1.0f / static_cast<float>(mMaximumBlockSize) : 1.0f;
}

void GrampianPreamp::ResetImpl(bool)
{
    for (uint32_t c = 0; c < 2; ++c)
    {
        // The gain smoothers are not touched here; UpdateParameters jumps them to the wanted gain
        // while mNeedsUpdate is set.
        mStageB[c].Reset();
        mStageA[c].Reset();
        mStageC[c].Reset();
    }
}

bool GrampianPreamp::UpdateParameters(const ProcessContext& context)
{
    if (mNeedsUpdate)
    {
        const float g = BoundedModulatedPlain(mParameters[kGain], context, 2) + mStagingIn;
        mGainSlew.Jump(g);
        mGainLowPass.Jump(g);
        mCompensationDb = Poly(g);
    }
    // With mOffline at 1, a dirty type does not count as a change while a full update is pending;
    // otherwise a dirty type does.
    mTypeChanged = IsDirty(kPreampType) && (context.mOffline != 1 || !mNeedsUpdate);
    mPreampType = TruncateToInt(BoundedPlain(mParameters[kPreampType]));
    if (IsDirty(kConfGainSmoother))
        mGainSmootherSelector = TruncateToInt(BoundedPlain(mParameters[kConfGainSmoother]));
    if (IsDirty(kConfFeedbackOn))
        mFeedback = mParameters[kConfFeedbackOn].GetNormalized() > 0.5f;
    if (IsDirty(kConfGainStagingIn))
        mStagingIn = BoundedPlain(mParameters[kConfGainStagingIn]);

    // DbToGainBlock counts in groups of four, so a block of 130 samples becomes 128. The second
    // bound keeps the ramp inside its buffer.
    const uint32_t n = std::min(context.mBlockSize & ~3u, mMaximumBlockSize);
    if (n == 0 || mGainRampDb == nullptr)
        return true;
    const float g = BoundedModulatedPlain(mParameters[kGain], context, 2) + mStagingIn;
    if (mGainSmootherSelector == 0)
    {
        mGainSlew.SetTarget(g);
        mGainSlew.ProcessBlock(mGainRampDb, n);
    }
    else
    {
        if (static_cast<double>(g) != mGainLowPass.GetRampValue())
            mGainLowPass.SetTarget(g);
        mGainLowPass.ProcessBlock(mGainRampDb, n);
    }
    DbToGainBlock(n / 4u, mGainLinear, mGainRampDb);
    return true;
}

bool GrampianPreamp::Process(const ProcessContext& context)
{
    const uint32_t n = std::min(context.mBlockSize & ~3u, mMaximumBlockSize);
    if (n == 0 || mGainLinear == nullptr)
        return true;
    // Channel 1 needs a connected right input as well as the switch; without both, its outputs are
    // not written here.
    const uint32_t channels = context.mInputCount > 1 && InputOrNull(context, 1) != nullptr &&
                                      mParameters[kStereo].GetNormalized() > 0.5f
                                  ? 2u
                                  : 1u;
    const auto count = static_cast<int32_t>(n);

    for (uint32_t c = 0; c < channels; ++c)
    {
        float* main = OutputOrNull(context, c);
        float* aux = OutputOrNull(context, c + 2);
        if (main == nullptr)
            main = mScratchMain;
        if (aux == nullptr)
            aux = mScratchAux;
        const float* in = InputOrNull(context, c);
        const float* feedback = mFeedback ? InputOrNull(context, c + 3) : nullptr;
        auto drive = [&](float* out, float scale) {
            for (uint32_t i = 0; i < n; ++i)
            {
                // Feedback is added after the gain, so the gain setting does not scale it: at 0
                // dB, an input of 1 and a feedback of 0.5 give 1.5 * scale.
                float v = in != nullptr ? mGainLinear[i] * in[i] : 0.0f;
                if (feedback != nullptr)
                    v += feedback[i];
                out[i] = v * scale;
            }
        };
        if (mPreampType == 0)
        {
            drive(main, 0.00245470903f);
            // The joint loops carry one input of stage C in main and the other in aux, so they
            // need two distinct buffers.
            if (aux != main)
            {
                FillBlock(aux, n, 0.0f);
                // A false result comes before main or aux is touched, so the two-stage call below
                // still finds the driven signal.
                if (c == 0 && mOutputStage != nullptr &&
                    ProcessStagesACOutput(mStageA[c], mStageC[c], *mOutputStage, main, aux, mOutputStageOut, count))
                {
                    mOutputStageRan = true;
                    continue;
                }
                ProcessStagesAC(mStageA[c], mStageC[c], main, aux, count);
                continue;
            }
            mStageA[c].Process(main, count);
            FillBlock(aux, n, 0.0f);
        }
        else
        {
            // For this type the signal reaches stage C through its aux input, and its main input
            // is silent.
            FillBlock(main, n, 0.0f);
            drive(aux, 1.02329302f);
            if (aux != main)
            {
                if (c == 0 && mOutputStage != nullptr &&
                    ProcessStagesBCOutput(mStageB[c], mStageC[c], *mOutputStage, main, aux, mOutputStageOut, count))
                {
                    mOutputStageRan = true;
                    continue;
                }
                ProcessStagesBC(mStageB[c], mStageC[c], main, aux, count);
                continue;
            }
            mStageB[c].Process(aux, count);
        }
        mStageC[c].Process(main, aux, main, aux, count);
    }
    return true;
}
} // namespace dsp
