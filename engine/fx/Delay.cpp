/*
 * Runs a two-line stereo echo whose repeats pass through a high-pass and then a low-pass before
 * they are fed back. Preparation sizes the lines and buffers, a reset empties the lines and snaps
 * most smoothers, and the parameter update has to run before the first block after a reset,
 * because only there does the delay smoother get its starting value. Each block then computes its
 * smoothed controls into buffers first and runs the audio loop last. In stereo mode the two lines
 * recirculate separately; in ping-pong mode they form one loop, the left feeding the right and the
 * right feeding the left.
 */
#include "engine/fx/Delay.h"

#include "engine/core/ModuleParameterFactory.h"
#include "engine/core/PlainRange.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dsp
{
namespace
{
using dsp::parameters::Exponential;
using dsp::parameters::Linear;

// Scales a synced note length: type 1 gives two thirds, type 2 one and a half, and any other value
// leaves it unchanged, so 0.5 s becomes about 0.333 s or 0.75 s.
float RateFactor(int rateType)
{
    return rateType == 1 ? 0.6666667f : (rateType == 2 ? 1.5f : 1.0f);
}
} // namespace

Delay::Delay(std::string name)
    : UnitModule(std::move(name), 10, 2, kParameterCount), mSyncTable(DelaySyncTimeNoteValues)
{
    // No index is passed here, so the order of these calls has to match the enumerators used to
    // look the parameters up.
    AddParameter(Exponential("DelayTimeMs", 2.0f, 2000.0f, 3.0f));
    AddParameter(Linear("Feedback", 0.0f, 1.0f));
    AddParameter(Linear("Wet", 0.0f, 1.0f));
    AddParameter(Exponential("HPFreq", 20.0f, 10000.0f, 6.0f));
    AddParameter(Exponential("LPFreq", 250.0f, 20000.0f, 6.0f));
    AddParameter(Linear("StereoWidth", 0.0f, 0.2f));
    AddParameter(Linear("StereoWidthPP", 0.0f, 1.0f));
    AddParameter(ModuleParameter("StereoMode", 2u, 0.0f, 1.0f));
    AddParameter(ModuleParameter("MidiSync", 2u, 0.0f, 1.0f));
    AddParameter(ModuleParameter("RateSyncedType", 3u, 0.0f, 1.0f));
    // The number of steps follows the table, which the initialiser list has already filled by the
    // time this runs.
    AddParameter(ModuleParameter("DelayTimeSynced", static_cast<uint32_t>(mSyncTable.size()), 0.0f, 1.0f));
    AddParameter(ModuleParameter("DelayFineMs", MappingTools::kMappingBipolarX, -50.0f, 50.0f, 3.0f));
    AddParameter(Linear("VibratoMaxAmount", 0.0f, 100.0f));

    SetParameterPlain(kDelayFineMs, 0.0f);
    SetParameterPlain(kVibratoMaxAmount, 100.0f);
}

Delay::~Delay() = default;

float Delay::Plain(uint32_t index)
{
    return ClampToParameterRange(mParameters[index], GetParameterPlain(index));
}

// Counterpart of Plain for values that an input can move: the result combines the parameter with
// the given input of the current block.
float Delay::Modulated(const ProcessContext& context, uint32_t index, uint32_t input)
{
    return ModulatedPlainInRange(mParameters[index], context, input);
}

// Converts a table entry to seconds, counting it in units of four beats: an entry of 0.25 at tempo
// 120 gives 0.25 * 4 * 60 / 120 = 0.5 s before the rate factor. The result is at least 0.1 ms,
// even for an empty table or a tempo of zero or below.
float Delay::SyncedTimeSeconds(int index, float tempo, int rateType) const
{
    const int count = static_cast<int>(mSyncTable.size());
    if (count == 0)
        return 1e-4f;
    index = std::clamp(index, 0, count - 1);
    const float factor = RateFactor(rateType);
    auto timeOf = [&](int i) { return mSyncTable[static_cast<size_t>(i)] * 4.0f * 60.0f / tempo * factor; };
    float t = timeOf(index);
    // Written as a negation so that a NaN also enters the fallback. Exactly 4 s is accepted; at
    // tempo 50 an entry of 1 gives 4.8 s and is replaced by a shorter one.
    if (!(t <= 4.0f))
    {
        // The longest note that stays below 4 s.
        t = 0.0f;
        // Stops at the first fit while walking down, so finding the longest one relies on the
        // table being in ascending order. If nothing fits, t stays 0 and the final floor applies.
        for (int i = index - 1; i >= 0; --i)
        {
            const float candidate = timeOf(i);
            if (candidate < 4.0f)
            {
                t = candidate;
                break;
            }
        }
    }
    return t >= 1e-4f ? t : 1e-4f;
}

void Delay::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mFs = sampleRate > 0.0f ? sampleRate : 44100.0f;
    mSamplesPerMs = mFs / 1000.0f;
    mInverseFs = 1.0f / mFs;
    mBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;

    const ModuleParameter& time = mParameters[kDelayTimeMs];
    // With the 2000 ms upper limit this yields 4 s, which leaves room for synced notes up to their
    // 4 s limit. At 48 kHz that is a maximum delay of 192000 samples.
    const float longest = std::max(time.Upper(), 4000.0f) / 1000.0f;
    mMaximumDelay = static_cast<int>(longest * mFs);
    mLineMemory.Begin();
    mLineMemory.Add(mLeftLine, static_cast<int>(longest * mFs) + 5);
    // The right line is read at (1 + width) times the delay, so it needs room for the widest
    // setting: with a width limit of 0.2, that is 4.8 s for a 4 s delay.
    mLineMemory.Add(mRightLine, static_cast<int>((1.0f + mParameters[kStereoWidth].Upper()) * longest * mFs) + 5);
    mMinimumDelay = std::max(static_cast<int>(time.Lower() * mFs / 1000.0f), 2);

    for (SmootherLPF* smoother : {&mDelaySmoother, &mWidthSmoother})
        smoother->Prepare(mFs, 1);
    for (SmootherInterpLPF* smoother : {&mWetSmoother, &mPingPongWidthSmoother})
        smoother->Prepare(mFs, 1, mBlockSize);
    // The cut-off smoothers advance once per Process call rather than once per sample, so their
    // step is set to a whole block. The fallback of 1 avoids a step of zero samples.
    const uint32_t stepsPerCall = mBlockSize > 0 ? mBlockSize : 1u;
    const ModuleParameter& lp = mParameters[kLPFreq];
    const ModuleParameter& hp = mParameters[kHPFreq];
    mLowpassSmoother.SetSampleRate(mFs);
    mLowpassSmoother.SetSamplesPerStep(stepsPerCall);
    mLowpassSmoother.SetSpan(lp.Upper() - lp.Lower());
    mLowpassSmoother.UpdateCoefficients();
    mHighpassSmoother.SetSampleRate(mFs);
    mHighpassSmoother.SetSamplesPerStep(stepsPerCall);
    mHighpassSmoother.SetSpan(hp.Upper() - hp.Lower());
    mHighpassSmoother.UpdateCoefficients();

    float* buffers[5] = {};
    AllocateChannelBuffers(mBlockSize, mBufferStorage, buffers);
    mWetGain = buffers[0];
    mDryGain = buffers[1];
    mDelay = buffers[2];
    mWidth = buffers[3];
    mPingPongWidth = buffers[4];
    float* scratch[1] = {};
    AllocateChannelBuffers(mBlockSize, mScratchStorage, scratch);
    mSilence = scratch[0];
    // Largest block that Process accepts, rounded up to a multiple of 4, so 30 gives 32. A block
    // size of zero leaves it at 0, and Process then only outputs silence.
    mCapacity = mBlockSize > 0 ? RoundUpToMultipleOf4(mBlockSize) : 0u;
    if (mSilence != nullptr)
        FillBlock(mSilence, mCapacity, 0.0f);

    // Gives both filters usable coefficients from the stored cut-offs before the first block; the
    // cut-off is first limited relative to the sample rate.
    mHighpass = EchoBiquad::ButterworthHighpass(EchoCutoffBelowNyquist(mHighpassCutoff, mFs), mInverseFs);
    mLowpass = EchoBiquad::ButterworthLowpass(EchoCutoffBelowNyquist(mLowpassCutoff, mFs), mInverseFs);
}

// Clears the audio history and snaps these smoothers to the unmodulated settings, so that they do
// not glide from values left by earlier playback. The argument is ignored.
void Delay::ResetImpl(bool)
{
    mLeftLine.Clear();
    mRightLine.Clear();
    mWidthSmoother.Jump(Plain(kStereoWidth));
    // The smoother holds twice the wet setting, the same 0 to 2 scale that Process uses for its
    // targets; both places have to keep the factor.
    mWetSmoother.Jump(2.0f * Plain(kWet));
    mLowpassSmoother.Jump(Plain(kLPFreq));
    mHighpassSmoother.Jump(Plain(kHPFreq));
    for (int c = 0; c < 2; ++c)
    {
        mHighpassState[c].Clear();
        mLowpassState[c].Clear();
    }
    mCoefficientsStale = true;
    // The delay smoother cannot jump here because a synced time depends on the tempo, which
    // arrives only with a context.
    mFirstBlock = true;
}

bool Delay::UpdateParameters(const ProcessContext& context)
{
    mTempo = context.mTempo;
    if (IsDirty(kStereoMode))
        mPingPong = !(Plain(kStereoMode) < 0.5f);
    if (IsDirty(kMidiSync))
        mSynchronised = Plain(kMidiSync) >= 0.5f;
    if (IsDirty(kRateSyncedType))
        mRateType = static_cast<int>(Plain(kRateSyncedType));
    if (IsDirty(kVibratoMaxAmount))
        mVibratoDepthMs = Plain(kVibratoMaxAmount);
    // A changed cut-off is applied by the slew step of Process, which recomputes the coefficients.
    if (IsDirty(kHPFreq) || IsDirty(kLPFreq))
        mCoefficientsStale = true;

    // Starts the delay at its base time instead of sweeping towards it, which would be heard as a
    // pitch glide. Fine offset and modulation are not included, so Process smooths those in.
    if (mFirstBlock)
    {
        const float now = mSynchronised
                              ? SyncedTimeSeconds(static_cast<int>(Plain(kDelayTimeSynced)), mTempo, mRateType) * mFs
                              : Plain(kDelayTimeMs) * mFs / 1000.0f;
        mDelaySmoother.Jump(std::clamp(now, static_cast<float>(mMinimumDelay), static_cast<float>(mMaximumDelay)));
        mFirstBlock = false;
    }
    return true;
}

// Gives one target per block, in samples: base time, plus fine offset, plus vibrato, limited only
// after everything is added. A 2 ms delay with a fine offset of -50 ms therefore ends at the
// minimum.
float Delay::DelayTargetSamples(const ProcessContext* context)
{
    const ProcessContext& ctx = *context;
    float target;
    if (mSynchronised)
        target = SyncedTimeSeconds(static_cast<int>(Modulated(ctx, kDelayTimeSynced, kInTime)), mTempo, mRateType) *
                 mFs;
    else
        target = Modulated(ctx, kDelayTimeMs, kInTime) * mFs / 1000.0f;
    target += Modulated(ctx, kDelayFineMs, kInFine) * mFs / 1000.0f;
    if (ctx.mInputCount > kInVibrato)
        if (const float* vibrato = ctx.ActiveInput(kInVibrato))
        {
            // Only the first vibrato sample of the block counts, and the delay smoother fills in
            // the motion between blocks. At 48 kHz with a depth of 100 ms, an input of 0.5 adds 48
            // * 100 * 0.5 = 2400 samples. A non-finite offset is dropped.
            const float offset = mSamplesPerMs * mVibratoDepthMs * vibrato[0];
            if (std::isfinite(offset))
                target += offset;
        }
    // The negated test also sends a NaN target to the minimum, keeping it away from the integer
    // conversion of the read position.
    if (!(target >= static_cast<float>(mMinimumDelay)))
        target = static_cast<float>(mMinimumDelay);
    if (target > static_cast<float>(mMaximumDelay))
        target = static_cast<float>(mMaximumDelay);
    return target;
}

bool Delay::Process(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    float* outL = OutputOrNull(context, 0);
    float* outR = OutputOrNull(context, 1);
    if (n == 0 || n > mCapacity || !mLineMemory.HasMemory())
    {
        // Not prepared for this block (or no memory lent to the lines): silence rather than stale samples.
        SilenceOutputs(context);
        return true;
    }
    const float* inL = InputOrNull(context, kInLeft);
    const float* inR = InputOrNull(context, kInRight);
    if (inL == nullptr)
        inL = mSilence;
    const bool hasRight = inR != nullptr;
    if (!hasRight)
        inR = mSilence;

    // 1. Delay time.
    mDelaySmoother.SetTarget(DelayTargetSamples(&context));
    // Asked after the new target is set but before the smoother advances, so the block in which
    // the delay arrives still uses fractional reads.
    const bool delayMoving = !mDelaySmoother.IsSettled();
    mDelaySmoother.ProcessBlock(mDelay, n);

    // 2. Width.
    bool widthMoving = false;
    if (!mPingPong)
    {
        mWidthSmoother.SetTarget(Modulated(context, kStereoWidth, kInWidth));
        widthMoving = !mWidthSmoother.IsSettled();
        mWidthSmoother.ProcessBlock(mWidth, n);
    }
    else
    {
        // Zero width makes both lines read at the same delay in ping-pong mode; the width setting
        // there only affects the output mix.
        FillBlock(mWidth, n, 0.0f);
        mPingPongWidthSmoother.SetTarget(Modulated(context, kStereoWidthPP, kInWidth));
        mPingPongWidthSmoother.ProcessBlock(mPingPongWidth, n);
    }

    // 3. Fractional reads only while something moves the read positions.
    const bool interpolate = context.ActiveInput(kInTime) != nullptr ||
                             (context.mInputCount > kInVibrato && context.ActiveInput(kInVibrato) != nullptr) ||
                             (!mPingPong && context.ActiveInput(kInWidth) != nullptr) || delayMoving || widthMoving;

    // 4. Wet and dry gains.
    mWetSmoother.SetTarget(2.0f * Modulated(context, kWet, kInWet));
    mWetSmoother.ProcessBlock(mWetGain, n);
    for (uint32_t i = 0; i < n; ++i)
    {
        // The unclamped value is kept because the next line overwrites the buffer it came from. A
        // wet setting of 0.5 gives w = 1 and both gains full; 0.25 gives wet 0.5 and dry 1; 0.75
        // gives wet 1 and dry 0.5.
        const float w = mWetGain[i];
        mWetGain[i] = std::min(std::max(w, 0.0f), 1.0f);
        mDryGain[i] = std::min(std::max(2.0f - w, 0.0f), 1.0f);
    }

    // 5. Feedback.
    mFeedback = Modulated(context, kFeedback, kInFeedback);

    // 6. Cut-offs, one slew step per block.
    mHighpassSmoother.SetTarget(Modulated(context, kHPFreq, kInHPFreq));
    const float highpass = mHighpassSmoother.Next();
    // The stale flag forces a rebuild even when the cut-off is unchanged. It is cleared only after
    // both filters have been handled, so that the low-pass sees it too.
    if (highpass != mHighpassCutoff || mCoefficientsStale)
    {
        mHighpassCutoff = highpass;
        mHighpass = EchoBiquad::ButterworthHighpass(EchoCutoffBelowNyquist(highpass, mFs), mInverseFs);
    }
    mLowpassSmoother.SetTarget(Modulated(context, kLPFreq, kInLPFreq));
    const float lowpass = mLowpassSmoother.Next();
    if (lowpass != mLowpassCutoff || mCoefficientsStale)
    {
        mLowpassCutoff = lowpass;
        mLowpass = EchoBiquad::ButterworthLowpass(EchoCutoffBelowNyquist(lowpass, mFs), mInverseFs);
    }
    mCoefficientsStale = false;

    // 7. The lines.
    const float feedback = mFeedback;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Both lines are read before either is written in a step, so the delays refer to samples
        // stored in earlier steps.
        const float d = mDelay[i];
        const float xL = inL[i];
        const float xR = inR[i];
        float leftDelayed;
        float rightDelayed = 0.0f;
        if (interpolate)
        {
            const int k = static_cast<int>(d);
            leftDelayed = mLeftLine.ReadQuintic(k, d - static_cast<float>(k));
            if (hasRight)
            {
                const float dr = (1.0f + mWidth[i]) * d;
                const int kr = static_cast<int>(dr);
                rightDelayed = mRightLine.ReadQuintic(kr, dr - static_cast<float>(kr));
            }
        }
        else
        {
            leftDelayed = mLeftLine.ReadWhole(static_cast<int>(d));
            if (hasRight)
                rightDelayed = mRightLine.ReadWhole(static_cast<int>((1.0f + mWidth[i]) * d));
        }
        // These filters sit inside the feedback path, so in stereo mode each repeat is filtered
        // once more than the one before.
        const float yL = mLowpassState[0].Run(mLowpass, mHighpassState[0].Run(mHighpass, leftDelayed));
        const float yR = mLowpassState[1].Run(mLowpass, mHighpassState[1].Run(mHighpass, rightDelayed));

        float oL;
        float oR;
        if (!mPingPong)
        {
            mLeftLine.Write(yL * feedback + xL);
            mRightLine.Write(yR * feedback + xR);
            oL = yL;
            oR = yR;
        }
        else
        {
            // With both inputs present, an impulse leaves the left line after d samples, passes
            // filtered into the right line, leaves that after about 2d and returns to the left
            // scaled by the feedback. Feedback is thus applied once per round trip, not once per
            // echo.
            mRightLine.Write(yL);
            mLeftLine.Write((xL + xR) * 0.5f + feedback * rightDelayed);
            const float p = mPingPongWidth[i];
            // Blends towards the average of both sides: p = 1 keeps them apart, p = 0 sends the
            // same average to both outputs, and p = 0.5 gives the left output 0.75 of its own side
            // and 0.25 of the other.
            const float m = (yL + rightDelayed) * (1.0f - p) * 0.5f;
            oL = p * yL + m;
            oR = p * rightDelayed + m;
        }
        const float wet = mWetGain[i];
        const float dry = mDryGain[i];
        // An unconnected output is only skipped here; lines and filters have already advanced, so
        // the echo continues unaffected.
        if (outL != nullptr)
            outL[i] = oL * wet + xL * dry;
        if (outR != nullptr)
            outR[i] = oR * wet + xR * dry;
    }
    return true;
}
} // namespace dsp
