/*
 * Delays the input and shifts its pitch by rereading the delayed signal from short grain lines
 * with moving heads. Two heads half a cycle apart fade into each other, and a fixed head takes
 * over when no shift is wanted. The filtered grains go both to the output and back into the main
 * line, so each repeat is shifted and filtered again. UpdateParameters must run before Process for
 * each block, since it fills the per-sample delay and offset arrays; after ResetImpl its first
 * call also jumps the smoothers to their targets.
 */
#include "engine/fx/PitchShiftDelay.h"

#include "engine/core/ParameterNameList.h"
#include "engine/core/XorShiftRandom.h"
#include "engine/core/PlainRange.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace dsp
{
namespace
{
constexpr float kPi = 3.1415927f;
constexpr uint32_t kFallbackSeed = 2463534242u;
// Head-1 position of a freshly seated voice, also the coordinate of the fixed head's window.
constexpr float kSeatedHead = 1.9997358e-4f;
// Puts head 1 at 0.5001 and head 2 at 0.0001. The fixed head also reads at 0.5001 of the grain, so
// a seated head 1 with no offset and the fixed head hear the same sample.
constexpr float kSeatedPhase = 0.4999f;

// The fractional part of a value in (-1, 2), truncated toward zero.
float Fraction(float x)
{
    // A negative input keeps its sign, -0.3 stays -0.3, which is why Process adds 1 or 1.5 to the
    // phase before it derives a head position.
    return x - static_cast<float>(static_cast<int>(x));
}

// Parabolic sine approximation of the fade windows.
float Parabola(float theta)
{
    // The constants are 4 / pi and 4 / pi squared, so the curve meets the sine exactly at 0, pi /
    // 2 and pi. It holds for theta from -pi to pi.
    return (1.2732395f - 0.40528473f * std::fabs(theta)) * theta;
}

float ReadGrain(const DelayLineBase<float>& line, float delay)
{
    const int k = static_cast<int>(delay);
    return line.ReadLinear(k, delay - static_cast<float>(k));
}

void SetLinear(ModuleParameter& parameter, float minimum, float maximum)
{
    parameter.SetMapping(MappingTools::kMappingLinear, minimum, maximum, 1.0f, 0.5f, false);
}

void SetExponential(ModuleParameter& parameter, float minimum, float maximum, float curve)
{
    parameter.SetMapping(MappingTools::kMappingExp, minimum, maximum, curve, 0.5f, false);
}
} // namespace

PitchShiftDelay::PitchShiftDelay(std::string name) : PitchShiftDelay(std::move(name), ClockSeed()) {}

PitchShiftDelay::PitchShiftDelay(std::string name, uint32_t seed)
    : UnitModule(std::move(name), 2, 2, PitchShiftDelayParameterNames), mSyncTable(DelaySyncTimeNoteValues)
{
    SetParameterDiscreteRange(kStereo, 2, 0.0f, 1.0f);
    SetLinear(mParameters[kDelayTimeMs], 1.0f, 2000.0f);
    // One step per table entry; mSyncTable is already filled by the initialiser list.
    SetParameterDiscreteRange(kDelayTimeSynced, static_cast<uint32_t>(mSyncTable.size()), 0.0f, 1.0f);
    SetLinear(mParameters[kPitchShift], -24.0f, 24.0f);
    SetParameterDiscreteRange(kWindow, 3, 0.0f, 1.0f);
    SetExponential(mParameters[kSpray], 0.0f, 500.0f, 3.0f);
    SetExponential(mParameters[kHPFreq], 20.0f, 10000.0f, 6.0f);
    SetExponential(mParameters[kLPFreq], 250.0f, 20000.0f, 6.0f);
    SetParameterDiscreteRange(kRateSyncedType, 3, 0.0f, 1.0f);
    SetLinear(mParameters[kDelayOffset], -20.0f, 20.0f);
    SetLinear(mParameters[kDetune], -100.0f, 100.0f);
    SetParameter(kStereo, 1.0f);
    SetRandomSeed(seed);
}

PitchShiftDelay::~PitchShiftDelay() = default;

void PitchShiftDelay::SetRandomSeed(uint32_t seed)
{
    // A xorshift generator stays at zero once its state is zero, so a zero seed is replaced.
    mRandom = seed != 0 ? seed : kFallbackSeed;
}

float PitchShiftDelay::Plain(uint32_t index)
{
    return ClampToParameterRange(mParameters[index], GetParameterPlain(index));
}

float PitchShiftDelay::GrainLengthSeconds(float semitones)
{
    const float b = std::fabs(semitones);
    if (!(b > 2.63155f))
        return 0.029985627f;
    return (0.02872614f - 0.008806685f * b) / (1.0f + std::pow(0.34744045f * b, 8.770802f)) + 0.0100279f * b -
           0.0002163307f;
}

// Gain at position a (0 to 1) of a window with fades of width s at both ends. With a = 0.1 and s =
// 0.25 the fade is at u = 0.4; a = 0.5 lies on the flat top.
float PitchShiftDelay::Window(float a, float s, int shape)
{
    // Avoids a division by zero when there is no fade.
    if (!(s > 0.0f))
        s = 1e-8f;
    if (s <= a && s <= 1.0f - a)
        return 1.0f;
    const float u = a < s ? a / s : (1.0f - a) / s;
    switch (shape)
    {
    case 0:
    {
        // Approximates a raised cosine: u = 0, 0.5 and 1 give 0, 0.5 and 1. The values at u and 1
        // - u add up to 1, so overlapping heads keep a constant total amplitude.
        const float c = Parabola(kPi * (u - 0.5f));
        return 0.5f + 0.5f * c + 0.1125f * (c * std::fabs(c) - c);
    }
    case 1:
    {
        // Approximates a quarter sine, about 0.708 at u = 0.5, so the squares of two overlapping
        // fades add up to nearly 1 (equal power).
        const float e = Parabola(kPi * u * 0.5f);
        return e + 0.225f * (e * std::fabs(e) - e);
    }
    default: return u;
    }
}

void PitchShiftDelay::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mFs = sampleRate > 0.0f ? sampleRate : 44100.0f;
    mInverseFs = 1.0f / mFs;
    mSamplesPerMs = mFs / 1000.0f;
    mBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;

    const ModuleParameter& time = mParameters[kDelayTimeMs];
    // With the 2000 ms upper limit this is 4.02 s, enough for the four-second cap on synchronised
    // times plus a 20 ms margin.
    const float longest = std::max(time.Upper(), 4000.0f) / 1000.0f + 0.02f;
    mMinimumDelay = time.Lower() * mFs / 1000.0f;
    mMaximumDelay = longest * mFs;
    // The farthest grain read is about 0.24 s of grain plus 0.5 s of spray, well within two
    // seconds.
    const int grainCapacity = static_cast<int>(std::ceil(2.0f * mFs)) + 5;
    mLineMemory.Begin();
    for (int c = 0; c < 2; ++c)
    {
        mLineMemory.Add(mMain[c], static_cast<int>(longest * mFs) + 5);
        mLineMemory.Add(mGrainA[c], grainCapacity);
        mLineMemory.Add(mGrainB[c], grainCapacity);
    }

    for (Voice& voice : mVoices)
    {
        // NaN equals nothing, so the next UpdateGrainTargets recomputes its cached values.
        voice.mCachedPitch = std::numeric_limits<float>::quiet_NaN(); // lengths depend on the rate
        for (SmootherLPF* smoother : {&voice.mPitch, &voice.mGrainLength, &voice.mCompensation, &voice.mFadeWidth})
            smoother->Prepare(mFs, 1);
    }
    // For a one-pole step taken per sample, this leaves e^-5, about 0.7 percent, of a jump after
    // half a second.
    const double coefficient = 1.0 - std::exp(-5.0 / (0.5 * static_cast<double>(mFs)));
    mDelaySmoother.mCoefficient = coefficient;
    mDelaySmoother.mFloor = 1e-15;
    mDelaySmoother.mRelative = true;
    mOffsetSmoother.mCoefficient = coefficient;
    mOffsetSmoother.mFloor = 1e-20;
    mOffsetSmoother.mRelative = false;

    mCrossfade.SetSampleRate(mFs);
    mCrossfade.SetSamplesPerStep(1);
    mCrossfade.SetSpan(1.0f);
    mCrossfade.SetTime(0.5f);
    mCrossfade.UpdateCoefficients();
    mDetuneAmount.SetSampleRate(mFs);
    mDetuneAmount.SetSamplesPerStep(1);
    mDetuneAmount.SetRampLength(mBlockSize);
    mDetuneAmount.UpdateCoefficients();
    // The filter cutoffs advance once per UpdateParameters call, so one of their steps spans a
    // whole block. The crossfade and detune smoothers above step per sample.
    const uint32_t stepsPerCall = mBlockSize > 0 ? mBlockSize : 1u;
    const ModuleParameter& hp = mParameters[kHPFreq];
    const ModuleParameter& lp = mParameters[kLPFreq];
    mHighpassSmoother.SetSampleRate(mFs);
    mHighpassSmoother.SetSamplesPerStep(stepsPerCall);
    mHighpassSmoother.SetSpan(hp.Upper() - hp.Lower());
    mHighpassSmoother.UpdateCoefficients();
    mLowpassSmoother.SetSampleRate(mFs);
    mLowpassSmoother.SetSamplesPerStep(stepsPerCall);
    mLowpassSmoother.SetSpan(lp.Upper() - lp.Lower());
    mLowpassSmoother.UpdateCoefficients();

    float* buffers[2] = {};
    AllocateChannelBuffers(mBlockSize, mBufferStorage, buffers);
    mDelay = buffers[0];
    mOffset = buffers[1];
    float* scratch[1] = {};
    AllocateChannelBuffers(mBlockSize, mScratchStorage, scratch);
    mSilence = scratch[0];
    mCapacity = mBlockSize > 0 ? RoundUpToMultipleOf4(mBlockSize) : 0u;
    if (mSilence != nullptr)
        FillBlock(mSilence, mCapacity, 0.0f);
}

// Clears the audio lines and seats the heads. The smoothers are left to the first
// UpdateParameters, because the delay target may need the tempo from its context.
void PitchShiftDelay::ResetImpl(bool)
{
    for (int c = 0; c < 2; ++c)
    {
        mMain[c].Clear();
        mGrainA[c].Clear();
        mGrainB[c].Clear();
    }
    for (Voice& voice : mVoices)
    {
        voice.mPhase = kSeatedPhase;
        voice.mPreviousHead1 = kSeatedHead;
        voice.mOffset1 = 0.0f;
        voice.mOffset2 = 0.0f;
    }
    mFirstBlock = true;
}

// Moves the heads without a fade, so it may be called only while the crossfade gives them no
// weight.
void PitchShiftDelay::ReseatHeads()
{
    for (Voice& voice : mVoices)
    {
        voice.mPhase = kSeatedPhase;
        voice.mPreviousHead1 = kSeatedHead;
    }
}

// Sets grain length, fade width and phase rate for one pitch. A head's delay is length times
// position, so it changes by f * mFs * g / mFs = ratio - 1 samples per sample, which plays the
// grain at the wanted speed.
void PitchShiftDelay::UpdateGrainTargets(Voice& voice, float semitones, float& phaseRate)
{
    // The pitch stands still most of the time: the same pitch gives the same parameters.
    if (!(semitones == voice.mCachedPitch))
    {
        const float f = GrainLengthSeconds(semitones);
        // At +12 semitones the ratio is 2 and f about 0.12 s, so g is about 8.3 cycles per second;
        // a downward shift gives a negative rate.
        const float g = (std::exp2(semitones * 0.083333336f) - 1.0f) / f;
        // Takes the sign of the shift, so that g * e isn't negative in either direction.
        const float e = semitones >= 0.0f ? 0.498f : -0.498f;
        float s = g * e / (g * e + 1.0f);
        if (!(s >= 0.0f))
            s = 0.0f;
        // At 0.5 the fade-in and fade-out meet in the middle; a wider fade would make them
        // overlap. One semitone gives about 0.497, and 12 semitones reach this limit.
        if (s > 0.5f)
            s = 0.5f;
        voice.mCachedPitch = semitones;
        voice.mCachedLength = f * mFs;
        voice.mCachedRate = g;
        voice.mCachedFade = s;
    }
    voice.mGrainLength.SetTarget(voice.mCachedLength);
    voice.mCompensation.SetTarget(voice.mCachedLength);
    voice.mFadeWidth.SetTarget(voice.mCachedFade);
    phaseRate = voice.mCachedRate;
}

// Needs mTempo, mSynchronised and mRateType to be up to date. The result is held within the limits
// from InitImpl, so a position taken from it fits the main line.
float PitchShiftDelay::DelayTargetSamples()
{
    float target;
    if (mSynchronised)
    {
        const int count = static_cast<int>(mSyncTable.size());
        const int index = std::clamp(static_cast<int>(Plain(kDelayTimeSynced)), 0, std::max(count - 1, 0));
        // 240 / tempo is the length of four beats in seconds: at 120 a table value of 0.25 gives
        // 0.5 s, or 24000 samples at 48 kHz.
        float t = count > 0 ? 240.0f / mTempo * mSyncTable[static_cast<size_t>(index)] : 1e-4f;
        // The negated test also catches NaN. An infinite time, as from tempo zero, falls to the
        // four-second cap below.
        if (!(t >= 1e-4f))
            t = 1e-4f;
        if (t > 4.0f)
            t = 4.0f;
        // Type 1 is the triplet length and type 2 the dotted one. Four seconds dotted would be
        // six, which the final clamp cuts to mMaximumDelay.
        if (mRateType == 1)
            t *= 0.6666667f;
        else if (mRateType == 2)
            t *= 1.5f;
        target = t * mFs;
    }
    else
    {
        target = mSamplesPerMs * Plain(kDelayTimeMs);
    }
    if (!(target >= mMinimumDelay))
        target = mMinimumDelay;
    if (target > mMaximumDelay)
        target = mMaximumDelay;
    return target;
}

// Starts the first block after a reset on its settings instead of gliding there. Sync mode and
// rate type are read first because DelayTargetSamples depends on them.
void PitchShiftDelay::PostResetUpdate()
{
    mSynchronised = Plain(kMidiSync) >= 0.5f;
    mRateType = static_cast<int>(Plain(kRateSyncedType));
    mDelaySmoother.Jump(DelayTargetSamples());
    mOffsetSmoother.Jump(mSamplesPerMs * 0.5f * Plain(kDelayOffset));
    for (int c = 0; c < 2; ++c)
    {
        mHighpassState[c].Clear();
        mLowpassState[c].Clear();
    }
    const float pitch = Plain(kPitchShift);
    const float detune = Plain(kDetune);
    // Reaches 1 at a detune of 2 in either direction, so the right channel moves fully to voice 1
    // even for slight detuning.
    mDetuneAmount.Jump(std::min(std::fabs(detune) * 0.5f, 1.0f));
    // Detune counts hundredths of a semitone and is split between the voices: 20 puts them 0.1
    // semitone below and above the pitch.
    const float voicePitch[2] = {pitch - 0.005f * detune, pitch + 0.005f * detune};
    for (int v = 0; v < 2; ++v)
    {
        Voice& voice = mVoices[v];
        voice.mPitch.Jump(voicePitch[v]);
        float rate = 0.0f;
        // Sets the targets that the three jumps below then take over.
        UpdateGrainTargets(voice, voicePitch[v], rate);
        voice.mGrainLength.Jump(static_cast<float>(voice.mGrainLength.GetTarget()));
        voice.mCompensation.Jump(static_cast<float>(voice.mCompensation.GetTarget()));
        voice.mFadeWidth.Jump(static_cast<float>(voice.mFadeWidth.GetTarget()));
    }
    mCrossfade.Jump(pitch == 0.0f ? 1.0f : 0.0f);
}

bool PitchShiftDelay::UpdateParameters(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    mTempo = context.mTempo;
    const bool first = mFirstBlock;
    if (first)
        PostResetUpdate();

    if (IsDirty(kStereo))
        mChannels = Plain(kStereo) <= 0.5f ? 1 : 2;
    if (IsDirty(kWindow))
        mShape = static_cast<int>(Plain(kWindow));
    if (IsDirty(kMidiSync))
        mSynchronised = Plain(kMidiSync) >= 0.5f;
    if (IsDirty(kRateSyncedType))
        mRateType = static_cast<int>(Plain(kRateSyncedType));

    const float pitch = Plain(kPitchShift);
    const float detune = Plain(kDetune);
    mVoices[0].mPitch.SetTarget(pitch - 0.005f * detune);
    mVoices[1].mPitch.SetTarget(pitch + 0.005f * detune);
    // Connected pitch modulation keeps the moving heads in use even while the pitch passes through
    // zero.
    const bool shifting = pitch != 0.0f || detune != 0.0f || Plain(kModPitchShiftConnected) > 0.5f;
    mCrossfade.SetTarget(shifting ? 0.0f : 1.0f);
    // At exactly 1 the fixed head carries the whole signal, so moving the other heads can't be
    // heard.
    if (!shifting && mCrossfade.GetCurrent() == 1.0f)
        ReseatHeads();
    mDetuneAmount.SetTarget(std::min(std::fabs(detune) * 0.5f, 1.0f));
    mSpraySamples = mSamplesPerMs * Plain(kSpray);

    mDelaySmoother.mTarget = DelayTargetSamples();
    mOffsetSmoother.mTarget = mSamplesPerMs * 0.5f * Plain(kDelayOffset);
    // Taken before the loop steps the smoothers, so the block in which one arrives still counts as
    // moving and is read with interpolation.
    mDelayMoving = !mDelaySmoother.IsSettled();
    mOffsetMoving = !mOffsetSmoother.IsSettled();
    if (n > 0 && n <= mCapacity)
        for (uint32_t i = 0; i < n; ++i)
        {
            mDelay[i] = mDelaySmoother.Next();
            mOffset[i] = mOffsetSmoother.Next();
        }

    const float highpassTarget = Plain(kHPFreq);
    const float lowpassTarget = Plain(kLPFreq);
    if (first)
    {
        mHighpassSmoother.Jump(highpassTarget);
        mLowpassSmoother.Jump(lowpassTarget);
    }
    else
    {
        mHighpassSmoother.SetTarget(highpassTarget);
        mHighpassSmoother.Next();
        mLowpassSmoother.SetTarget(lowpassTarget);
        mLowpassSmoother.Next();
    }
    const float highpass = mHighpassSmoother.GetCurrent();
    const float lowpass = mLowpassSmoother.GetCurrent();
    // The filter is redesigned only when its cutoff has moved; the first block forces a design.
    if (first || highpass != mHighpassCutoff)
    {
        mHighpassCutoff = highpass;
        // The cutoff is held below Nyquist because the parameter ranges don't depend on the sample
        // rate: 20 kHz is too high for a rate of 32 kHz.
        mHighpass = EchoBiquad::ButterworthHighpass(EchoCutoffBelowNyquist(highpass, mFs), mInverseFs);
    }
    if (first || lowpass != mLowpassCutoff)
    {
        mLowpassCutoff = lowpass;
        mLowpass = EchoBiquad::ButterworthLowpass(EchoCutoffBelowNyquist(lowpass, mFs), mInverseFs);
    }

    mFeedback = Plain(kFeedback);
    mFirstBlock = false;
    return true;
}

bool PitchShiftDelay::Process(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    float* out[2] = {OutputOrNull(context, 0), OutputOrNull(context, 1)};
    if (n == 0 || n > mCapacity || !mLineMemory.HasMemory())
    {
        // Not prepared for this block (or no memory lent to the lines): silence rather than stale samples.
        SilenceOutputs(context);
        return true;
    }
    const float* in[2] = {InputOrNull(context, 0), InputOrNull(context, 1)};
    // A missing input reads as silence, so the repeats already in the line keep sounding.
    for (const float*& i : in)
        if (i == nullptr)
            i = mSilence;

    const int channels = mChannels;
    const bool connected = Plain(kModDelayConnected) > 0.5f || Plain(kModOffsetConnected) > 0.5f;
    const bool lineMoving = connected || mDelayMoving || mOffsetMoving;
    const int shape = mShape;
    const float feedback = mFeedback;

    for (uint32_t i = 0; i < n; ++i)
    {
        // 1. Voices: pitch, grain length and head positions.
        float length[2] = {};
        float compensation[2] = {};
        float head1[2] = {};
        float head2[2] = {};
        float pitch[2] = {};
        bool compensationMoving = false;
        for (int v = 0; v < channels; ++v)
        {
            Voice& voice = mVoices[v];
            const float b = voice.mPitch.Next();
            pitch[v] = b;
            float rate = 0.0f;
            UpdateGrainTargets(voice, b, rate);
            length[v] = voice.mGrainLength.Next();
            compensationMoving = compensationMoving || !voice.mCompensation.IsSettled();
            compensation[v] = voice.mCompensation.Next();
            // The phase keeps its sign and stays between -1 and 1. For an upward shift it grows
            // and the heads fall from 1 towards 0, shortening the delay; for a downward shift they
            // rise.
            voice.mPhase = Fraction(voice.mPhase + rate * mInverseFs);
            head1[v] = 1.0f - Fraction(voice.mPhase + 1.0f);
            head2[v] = 1.0f - Fraction(voice.mPhase + 1.5f);
        }

        // 2. Main delay, compensated by half a grain, the channels spread by the offset.
        const float d = mDelay[i];
        const float o = mOffset[i];
        const bool fractional = lineMoving || compensationMoving;
        float mainOut[2] = {};
        for (int c = 0; c < channels; ++c)
        {
            // Half a grain is taken off because the heads add about that much on average. At 48
            // kHz with no shift the grain is 1439 samples: for d = 24000 the line is read at about
            // 23280 and the fixed head adds 721.
            float position = c == 0 ? d - compensation[0] / 2.0f - o : d - compensation[1] / 2.0f + o;
            if (!(position >= mMinimumDelay))
                position = mMinimumDelay;
            if (position > mMaximumDelay)
                position = mMaximumDelay;
            const int k = static_cast<int>(position);
            // A moving delay needs interpolation to glide without steps; a settled one is read at
            // a whole sample.
            mainOut[c] = fractional ? mMain[c].ReadQuintic(k, position - static_cast<float>(k)) : mMain[c].ReadWhole(k);
        }

        // 3. Random draws, 4. crossfade to the fixed head.
        const float r1 = RandomUnit(mRandom);
        const float r2 = RandomUnit(mRandom);
        const float k = mCrossfade.Next();
        const float delta = mDetuneAmount.Next();

        // 5. Windows, restarts and head delays.
        float w1[2] = {};
        float w2[2] = {};
        float w3[2] = {};
        float d1[2] = {};
        float d2[2] = {};
        float d3[2] = {};
        for (int v = 0; v < channels; ++v)
        {
            Voice& voice = mVoices[v];
            const float s = voice.mFadeWidth.Next();
            // Maps a head position to its window coordinate. With s = 0.25 a head fades in from
            // 0.333 to 0.5, holds until 0.833 and fades out by 1. The other head is half a cycle
            // away, so its fade-in falls on this fade-out.
            const float a1 = std::clamp((1.0f - s) * (2.0f * head1[v] - 1.0f) + s, 0.0f, 1.0f);
            const float a2 = std::clamp((1.0f - s) * (2.0f * head2[v] - 1.0f) + s, 0.0f, 1.0f);
            const float a3 = std::clamp((1.0f - s) * kSeatedHead + s, 0.0f, 1.0f);
            w1[v] = Window(a1, s, shape);
            w2[v] = Window(a2, s, shape);
            w3[v] = Window(a3, s, shape);

            const float b = pitch[v];
            const float previous = voice.mPreviousHead1;
            const float p1 = head1[v];
            bool restart1;
            bool restart2;
            // A falling head restarts when it wraps from near 0 to near 1, so head 1 has jumped
            // up; head 2 wraps as head 1 passes 0.5. For a downward shift both tests are mirrored.
            // Heads have practically no window gain where they wrap, so their offset can change
            // there without a click.
            if (b >= 0.0f)
            {
                restart1 = p1 > previous;
                restart2 = previous >= 0.5f && p1 < 0.5f;
            }
            else
            {
                restart1 = p1 < previous;
                restart2 = previous < 0.5f && p1 >= 0.5f;
            }
            const float magnitude = std::fabs(b);
            // The factor fades spray out near zero pitch: none at 0, half at 0.01 semitone, 99
            // percent at 1.
            if (restart1)
                voice.mOffset1 = r1 * mSpraySamples * magnitude / (magnitude + 0.01f);
            if (restart2)
                voice.mOffset2 = r2 * mSpraySamples * magnitude / (magnitude + 0.01f);
            voice.mPreviousHead1 = p1;

            // The extra 1.0 keeps the delay at one sample or more.
            d1[v] = length[v] * p1 + voice.mOffset1 + 1.0f;
            d2[v] = length[v] * head2[v] + voice.mOffset2 + 1.0f;
            d3[v] = length[v] * 0.5001f + 1.0f;
        }

        // 6. Grain outputs, read before this sample's writes; 7. filters and feedback.
        float grain[2] = {};
        // Head 2 reads line B and head 1 line A, though both lines receive the same signal. k
        // fades from this pair to the fixed head.
        grain[0] = (ReadGrain(mGrainB[0], d2[0]) * w2[0] + ReadGrain(mGrainA[0], d1[0]) * w1[0]) * (1.0f - k) +
                   ReadGrain(mGrainA[0], d3[0]) * w3[0] * k;
        mGrainA[0].Write(mainOut[0]);
        mGrainB[0].Write(mainOut[0]);
        if (channels > 1)
        {
            // The right channel is read at the positions of both voices, and delta blends from
            // voice 0 to voice 1. Without detune it settles on voice 0, so left and right share
            // the same grain timing.
            const float heads0 = ReadGrain(mGrainB[1], d2[0]) * w2[0] + ReadGrain(mGrainA[1], d1[0]) * w1[0];
            const float heads1 = ReadGrain(mGrainB[1], d2[1]) * w2[1] + ReadGrain(mGrainA[1], d1[1]) * w1[1];
            grain[1] = (heads0 * (1.0f - delta) + heads1 * delta) * (1.0f - k) +
                       ((1.0f - delta) * ReadGrain(mGrainA[1], d3[0]) * w3[0] +
                        delta * ReadGrain(mGrainA[1], d3[1]) * w3[1]) *
                           k;
            mGrainA[1].Write(mainOut[1]);
            mGrainB[1].Write(mainOut[1]);
        }

        for (int c = 0; c < channels; ++c)
        {
            // Read before the output is written, so a channel may be processed in place.
            const float x = in[c][i];
            const float y = mLowpassState[c].Run(mLowpass, mHighpassState[c].Run(mHighpass, grain[c]));
            if (out[c] != nullptr)
                out[c][i] = y;
            // Written even without an output buffer, so the repeats continue. The dry input goes
            // into the line but not straight to the output.
            mMain[c].Write(y * feedback + x);
        }
    }
    return true;
}
} // namespace dsp
