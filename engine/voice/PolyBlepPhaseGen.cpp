/*
 * Advances a phase by frequency over sample rate and, where sync needs it, turns phase and
 * increment into distances to the neighbouring wraps. UpdateParameters caches the settings;
 * Process then runs one shared body through either of two compiled variants. That body has a
 * silent path, a short path for a plain ramp, and a general loop for sync and frequency
 * modulation. The running paths take mPhase into a local and store it back at the end, so the ramp
 * continues across blocks.
 */
#include "engine/voice/PolyBlepPhaseGen.h"

#include "engine/voice/PolyBlepResidual.h"

#include <cmath>
#include <vector>

namespace dsp
{
namespace
{
constexpr float kMinFrequency = 0.01f;
constexpr float kMaxFrequency = 40000.0f;

float Frac(float x) noexcept
{
    const float f = x - std::floor(x);
    // A tiny negative x rounds to exactly 1.
    return f < 1.0f ? f : 0.0f;
}

std::vector<ModuleParameter> MakePhaseGenParameters()
{
    // The order has to match ParameterIndex, which is how the values are read back.
    std::vector<ModuleParameter> parameters;
    parameters.reserve(7);
    parameters.emplace_back("on");
    parameters.emplace_back("frequency", MappingTools::kMappingLinear, kMinFrequency, kMaxFrequency, 1.0f);
    parameters.emplace_back("Phase0");
    parameters.emplace_back("HSMaster");
    parameters.emplace_back("HSSlave");
    parameters.emplace_back("HSPhase0");
    parameters.emplace_back("FMOn");
    return parameters;
}

} // namespace

template <uint32_t Channels>
PolyBlepPhaseGenBase<Channels>::PolyBlepPhaseGenBase(std::string name)
    : UnitModule(std::move(name), 4, 5, kParameterCount)
{
    for (auto& parameter : MakePhaseGenParameters())
        AddParameter(std::move(parameter));
}

template <uint32_t Channels>
void PolyBlepPhaseGenBase<Channels>::InitImpl(float sampleRate, int32_t)
{
    // Zero, negative and NaN rates all fail the test and fall back, which keeps the reciprocal
    // finite.
    mSampleRate = sampleRate > 0.0f ? sampleRate : 44100.0f;
    mInvSampleRate = 1.0f / mSampleRate;
}

template <uint32_t Channels>
void PolyBlepPhaseGenBase<Channels>::ResetImpl(bool)
{
    // The ramp advances before it writes, so without sync the first sample after this is "Phase0"
    // plus one increment.
    mPhase = Frac(ClampNormalized(mParameters[kPhase0].GetNormalized()));
}

template <uint32_t Channels>
bool PolyBlepPhaseGenBase<Channels>::UpdateParameters(const ProcessContext&)
{
    if (!mAnyDirty)
        return true;
    if (IsDirty(kOn))
    {
        // A dirty "on" restarts the ramp even if the switch keeps its value. A change of "Phase0"
        // alone waits for the next restart or reset.
        mOn = mParameters[kOn].GetPlain() >= 0.5f;
        mPhase = Frac(ClampNormalized(mParameters[kPhase0].GetNormalized()));
    }
    if (IsDirty(kFrequency))
    {
        // The negated comparison also catches NaN, which becomes the minimum.
        float frequency = mParameters[kFrequency].GetPlain();
        // A plain set may carry anything; the range holds.
        if (!(frequency >= kMinFrequency))
            frequency = kMinFrequency;
        else if (frequency > kMaxFrequency)
            frequency = kMaxFrequency;
        // Cycles per sample: 441 Hz at 44100 gives 0.01.
        mDelta = frequency / mSampleRate;
        if (frequency != 0.0f)
            mInvAbsDelta = 1.0f / std::fabs(mDelta);
    }
    if (IsDirty(kFMOn))
        mFM = mParameters[kFMOn].GetPlain() >= 0.5f;
    if (IsDirty(kHSMaster))
        mMaster = mParameters[kHSMaster].GetPlain() >= 0.5f;
    if (IsDirty(kHSSlave))
        mSlave = mParameters[kHSSlave].GetPlain() >= 0.5f;
    if (IsDirty(kHSPhase0))
        mHSPhase0 = Frac(ClampNormalized(mParameters[kHSPhase0].GetPlain()));
    return true;
}

template <uint32_t Channels>
inline bool PolyBlepPhaseGenBase<Channels>::ProcessBody(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    if (context.mOutputCount < 5 || context.mOutputs == nullptr)
        return false;
    float* const phaseOut = context.mOutputs[kOutPhase];
    float* const incrementOut = context.mOutputs[kOutIncrement];
    float* const flagOut = context.mOutputs[kOutWrapFlag];
    float* const toWrapOut = context.mOutputs[kOutSamplesToWrap];
    float* const sinceWrapOut = context.mOutputs[kOutSamplesSinceWrap];

    // While off, mPhase is left alone, and the no-event times keep a reader's "less than 2
    // samples" tests false.
    if (!mOn)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            phaseOut[i] = 0.0f;
            incrementOut[i] = 0.0f;
            flagOut[i] = 0.0f;
            toWrapOut[i] = kPolyBlepNoEvent;
            sinceWrapOut[i] = kPolyBlepNoEvent;
        }
        return true;
    }

    const float* const syncIn = mSlave ? InputOrNull(context, 0) : nullptr;
    const float* const masterToWrap = InputOrNull(context, 1);
    const float* const masterSinceWrap = InputOrNull(context, 2);
    const float* const fmIn = mFM ? InputOrNull(context, 3) : nullptr;

    float phase = mPhase;
    // FM switched on without a connected input still counts as a plain ramp.
    if (!mMaster && !mSlave && fmIn == nullptr)
    {
        const float delta = mDelta;
        // The increment can reach 1 at low sample rates: 40000 Hz at 32000 gives 1.25, where
        // subtracting 1 once may not be enough, so the Frac loop below takes over.
        if (delta > 0.0f && delta < 1.0f && phase >= 0.0f && phase < 1.0f)
        {
            // Both below 1: the sum is below 2, so Frac takes 1 off at a wrap and nothing otherwise (the
            // same values), and the phase's chain between wraps is the one sum.
            for (uint32_t i = 0; i < n; ++i)
            {
                float next = phase + delta;
                if (next >= 1.0f) [[unlikely]]
                    next -= 1.0f;
                phase = next;
                phaseOut[i] = phase;
                incrementOut[i] = delta;
                // Wraps are not flagged or timed on this path; a reader can find them from phase
                // and increment.
                flagOut[i] = 0.0f;
                toWrapOut[i] = kPolyBlepNoEvent;
                sinceWrapOut[i] = kPolyBlepNoEvent;
            }
            mPhase = phase;
            return true;
        }
        for (uint32_t i = 0; i < n; ++i)
        {
            if (delta != 0.0f)
                phase = Frac(phase + delta);
            phaseOut[i] = phase;
            incrementOut[i] = delta;
            flagOut[i] = 0.0f;
            toWrapOut[i] = kPolyBlepNoEvent;
            sinceWrapOut[i] = kPolyBlepNoEvent;
        }
        mPhase = phase;
        return true;
    }

    for (uint32_t i = 0; i < n; ++i)
    {
        // The offset in Hz is scaled to cycles and may turn the ramp backwards: 441 Hz with an
        // offset of -882 at 44100 gives -0.01.
        const float d = fmIn != nullptr ? fmIn[i] * mInvSampleRate + mDelta : mDelta;
        float flag = 0.0f;
        if (d != 0.0f)
        {
            const float sum = phase + d;
            phase = Frac(sum);
            // Frac changes the sum only when it left [0, 1), so this catches wraps both ways: 1.25
            // becomes 0.25, -0.25 becomes 0.75.
            if (sum != phase)
                flag = 1.0f;
        }
        float toWrap = kPolyBlepNoEvent;
        float sinceWrap = kPolyBlepNoEvent;

        const bool synced = syncIn != nullptr && syncIn[i] != 0.0f;
        if (synced)
        {
            // The master's reset usually falls between samples, so the phase restarts at
            // "HSPhase0" plus the distance covered since: an increment of 0.1 and 0.4 samples add
            // 0.04. This replaces the step made above. Without the timing input the reset counts
            // as exactly on the sample.
            const float since = masterSinceWrap != nullptr ? masterSinceWrap[i] : 0.0f;
            phase = d != 0.0f ? Frac(d * since + mHSPhase0) : mHSPhase0;
        }

        if (mMaster)
        {
            if (d > 0.0f)
            {
                // Phase 0.75 at increment 0.125 gives 2 samples to the wrap and 6 since. The times
                // use this sample's increment only, so under modulation they are estimates.
                toWrap = (1.0f - phase) / d;
                sinceWrap = phase / d;
            }
            else if (d < 0.0f)
            {
                // A falling phase wraps at 0, so the two distances trade places.
                toWrap = phase / -d;
                sinceWrap = (1.0f - phase) / -d;
            }
            else
            {
                flag = 0.0f;
            }
            // A generator that is both passes on whichever event is nearer, its own wrap or its
            // master's reset: 2 samples against 1.5 gives 1.5.
            if (mSlave)
            {
                if (synced)
                    flag = 1.0f;
                if (masterToWrap != nullptr && masterToWrap[i] < toWrap)
                    toWrap = masterToWrap[i];
                if (masterSinceWrap != nullptr && masterSinceWrap[i] < sinceWrap)
                    sinceWrap = masterSinceWrap[i];
            }
        }
        else if (mSlave)
        {
            // A pure slave forwards its master's events.
            flag = syncIn != nullptr ? syncIn[i] : 0.0f;
            toWrap = masterToWrap != nullptr ? masterToWrap[i] : kPolyBlepNoEvent;
            sinceWrap = masterSinceWrap != nullptr ? masterSinceWrap[i] : kPolyBlepNoEvent;
        }
        else
        {
            // Only frequency modulation leads here, and the wrap found above is dropped to match
            // the plain ramp's outputs.
            flag = 0.0f;
        }

        phaseOut[i] = phase;
        incrementOut[i] = d;
        flagOut[i] = flag;
        toWrapOut[i] = toWrap;
        sinceWrapOut[i] = sinceWrap;
    }
    mPhase = phase;
    return true;
}

template <uint32_t Channels>
bool PolyBlepPhaseGenBase<Channels>::Process(const ProcessContext& context)
{
    // Chosen at run time, because a processor lacking the wider instructions could not execute
    // that variant.
    if (dsp::cpu::UseWideKernels())
        return ProcessWide(context);
    return ProcessBaseline(context);
}

template <uint32_t Channels>
bool PolyBlepPhaseGenBase<Channels>::ProcessBaseline(const ProcessContext& context)
{
    return ProcessBody(context);
}

template <uint32_t Channels>
ZORVEK_WIDE_KERNEL bool PolyBlepPhaseGenBase<Channels>::ProcessWide(const ProcessContext& context)
{
    return ProcessBody(context);
}

// The member definitions live here and the header declares this instantiation extern, so other
// files link against this one.
template class PolyBlepPhaseGenBase<1>;
} // namespace dsp
