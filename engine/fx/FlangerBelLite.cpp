/*
 * Simulates a stereo bucket-brigade delay whose clock is swept by an LFO. UpdateParameters
 * prepares the LFO settings, the manual voltage and the wet and dry gain arrays, so it has to run
 * before Process in a block. Process then turns LFO output into control voltages, those into clock
 * frequencies, and lets RunBBD shift the band-limited input through the stages of a channel before
 * the result is mixed with the dry signal. InitImpl supplies the buffers and filter coefficients,
 * and ResetImpl puts the delay lines and filter memories at their resting values.
 */
#include "engine/fx/FlangerBelLite.h"

#include "engine/core/NoteValueTables.h"
#include "engine/core/ParameterNameList.h"
#include "engine/fx/ModulationFxMath.h"

#include <cmath>

namespace dsp
{
namespace
{
constexpr uint32_t kMixInput = 2;
constexpr uint32_t kManualInput = 3;
// The manual offset and the LFO sweep are subtracted from this voltage, and the reversed right
// channel is mirrored against it.
constexpr float kTopVoltage = 5.45f;

// Bilinear transform of a one-pole high-pass, where c is twice the time constant, so the corner
// lies near 1 / (pi * c): 0.0439 gives about 7 Hz. As b1 is -b0, a constant input is removed
// completely.
FlangerBelLite::FirstOrder HighPass(double c, double fs)
{
    const double h = c * fs;
    FlangerBelLite::FirstOrder f;
    f.b0 = static_cast<float>(h / (1.0 + h));
    f.b1 = static_cast<float>(-h / (1.0 + h));
    f.a1 = static_cast<float>((1.0 - h) / (1.0 + h));
    return f;
}

// Takes the same c as HighPass. Equal b0 and b1 put a zero at half the sample rate, and the gain
// at 0 Hz is exactly 1.
FlangerBelLite::FirstOrder LowPass(double c, double fs)
{
    const double h = c * fs;
    FlangerBelLite::FirstOrder f;
    f.b0 = static_cast<float>(1.0 / (1.0 + h));
    f.b1 = f.b0;
    f.a1 = static_cast<float>((1.0 - h) / (1.0 + h));
    return f;
}

// Bilinear transform of 1 / (1 + c1 s + c2 s^2 + c3 s^3), with k as the factor that replaces s.
// The numerator is symmetric (g0, g1, g1, g0), so two b values are enough. The gain at 0 Hz is (g0
// + g1) / 4, about -1 for the values used here: one section inverts, and two in series restore the
// sign.
FlangerBelLite::ThirdOrder ThirdOrderLowPass(double k, double c1, double c2, double c3, double g0, double g1)
{
    const double o = c1 * k;
    const double t = c2 * k * k;
    const double m = c3 * k * k * k;
    const double u = 1.0 / (1.0 + o + t + m);
    FlangerBelLite::ThirdOrder f;
    f.a1 = static_cast<float>((3.0 + o - t - 3.0 * m) * u);
    f.a2 = static_cast<float>((3.0 - o - t + 3.0 * m) * u);
    f.a3 = static_cast<float>((1.0 - o + t - m) * u);
    f.b0 = static_cast<float>(g0 * u);
    f.b1 = static_cast<float>(g1 * u);
    return f;
}

// Transposed direct form II with b1 and b0 reused for the second and third delayed inputs. The
// states must be updated in ascending order, since s[0] needs the old s[1] and s[1] the old s[2].
inline float RunThirdOrder(const FlangerBelLite::ThirdOrder& f, float* s, float x)
{
    const float y = f.b0 * x + s[0];
    s[0] = f.b1 * x - f.a1 * y + s[1];
    s[1] = f.b1 * x - f.a2 * y + s[2];
    s[2] = f.b0 * x - f.a3 * y;
    return y;
}
} // namespace

FlangerBelLite::Coefficients FlangerBelLite::ComputeCoefficients(double fs)
{
    Coefficients c;
    const double wp1 = 75398.22578430176;
    // Prewarping makes the digital response agree with the analogue one at wp1, which is 12 kHz in
    // radians per second; wp2 below does the same at 14 kHz. The tangents stay positive only while
    // the sample rate is above 28 kHz.
    const double k1 = wp1 / std::tan(wp1 / (2.0 * fs));
    // Denominator s^2 + a0 s + b0 with a double real pole near 22.6 kHz; b0 is also the numerator,
    // so the gain at 0 Hz is 1.
    const double a0 = 283687.9460363729;
    const double b0 = 20119712681.584007;
    const double e = 1.0 / (k1 * k1 + a0 * k1 + b0);
    c.mInputLowPass.b0 = static_cast<float>(b0 * e);
    c.mInputLowPass.b1 = static_cast<float>(2.0 * b0 * e);
    c.mInputLowPass.b2 = c.mInputLowPass.b0;
    c.mInputLowPass.a1 = static_cast<float>((2.0 * b0 - 2.0 * k1 * k1) * e);
    c.mInputLowPass.a2 = static_cast<float>((k1 * k1 - a0 * k1 + b0) * e);

    const double wp2 = 87964.59674835205;
    const double k2 = wp2 / std::tan(wp2 / (2.0 * fs));
    c.mOutputLowPass1 = ThirdOrderLowPass(k2, 9.462594457946725e-6, 9.471978209345218e-11, 2.818488562251638e-16,
                                          -1.000431052565412, -3.001293157696235);
    c.mOutputLowPass2 = ThirdOrderLowPass(k1, 2.147780311111264e-5, 2.866020602968163e-10, 1.349645547014801e-15,
                                          -1.000269465427823, -3.000808396283469);

    c.mHighPass7Hz = HighPass(0.04390481114387512, fs);
    c.mHighPassHalfHz = HighPass(0.6366197466850281, fs);
    c.mHighPass380Hz = HighPass(0.0008376575424335897, fs);
    c.mHighPass11Hz = HighPass(0.028937259688973427, fs);
    c.mLowPass7600Hz = LowPass(4.188287857687101e-05, fs);
    return c;
}

// Maps a control voltage to a clock rate in Hz that rises with the voltage: 0 gives about 24.5 kHz
// and 5.45 about 578 kHz. The rational expression approximates tanh, flattening the curve at both
// ends, and the exponential makes the sweep roughly even in octaves between them. The input clamp
// bounds the result to about 23 to 820 kHz, so it is never zero and RunBBD can divide by it.
float FlangerBelLite::ClockFrequency(float controlVoltage)
{
    const float q = modfx::Clamp(controlVoltage, -0.625f, 8.0f) * 0.47320858f - 1.5199747f;
    const float t = modfx::Clamp(q * (27.0f + q * q) / (27.0f + 9.0f * q * q), -1.0f, 1.0f);
    const float y = modfx::Clamp(1.8222220f * t + 12.497730f, -88.37626f, 88.37626f);
    return 0.5f * std::exp(y);
}

FlangerBelLite::FlangerBelLite(std::string name, uint32_t seed)
    : LFOContainer(std::move(name), FlangerBelLiteParameterNames, modfx::NonZeroSeed(seed))
{
    using MappingTools::kMappingExp;
    using MappingTools::kMappingLinear;
    LFO& lfo = GetLFO();
    // This range has to contain that of kAutoRateUnSync, 0.016835 to 5, because UpdateParameters
    // hands its plain value straight to the LFO.
    lfo.Parameter(LFO::kRateUnSynced).SetMapping(kMappingLinear, 0.0f, 10.0f, 1.0f, 0.5f, false);
    lfo.MarkDirty(LFO::kRateUnSynced);
    lfo.SetParameterPlain(LFO::kRateUnSynced, 0.5f);
    lfo.SetParameterPlain(LFO::kStereoSpread, 0.0f);
    lfo.SetParameterPlain(LFO::kWaveform, 1.0f);
    lfo.SetParameter(LFO::kStereo, 1.0f);
    // The table goes in before kAutoRateSync is set up below, as that range takes its size from
    // GetSyncRates().
    lfo.SetSyncRateTable(ModulationSyncRateNoteValues, {});

    SetParameterMapping(kMixWet, kMappingExp, 0.0f, 1.0f, -1.87f, 0.5f, false);
    SetParameterMapping(kRegen, kMappingExp, 0.0f, 1.0f, 2.0f, 0.5f, false);
    SetParameterMapping(kAutoRateUnSync, kMappingExp, 0.016835f, 5.0f, 6.0f, 0.5f, false);
    SetParameterDiscreteRange(kAutoRateSync, static_cast<uint32_t>(lfo.GetSyncRates().size()), 0.0f, 1.0f);
    SetParameterMapping(kAutoDepth, kMappingLinear, 0.0f, 5.45f, 1.0f, 0.5f, false);
    SetParameterMapping(kManualRange, kMappingLinear, 0.0f, 5.264f, 1.0f, 0.5f, false);
    SetParameterDiscreteRange(kReverseMod, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kStereoInputMix, 2, 0.0f, 1.0f);
}

FlangerBelLite::~FlangerBelLite() = default;

void FlangerBelLite::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mSampleRate = sampleRate;
    mMaxBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    float* buffers[20] = {};
    AllocateChannelBuffers(mMaxBlockSize, mStorage, buffers);
    const bool allocated = mMaxBlockSize > 0;
    // With no block size the buffer pointers become null, which is what UpdateParameters and
    // Process test before touching them.
    auto take = [&](uint32_t i) { return allocated ? buffers[i] : nullptr; };
    for (uint32_t c = 0; c < 2; ++c)
    {
        mDry[c] = take(c);
        mFiltered[c] = take(2 + c);
        mLFOBuffers[c] = take(4 + c);
        mControl[c] = take(6 + c);
        mClock[c] = take(8 + c);
        mWetOut[c] = take(10 + c);
        mMixed[c] = take(12 + c);
    }
    mWetGain = take(14);
    mDryGain = take(15);
    mStereoRamp = take(16);
    mSilence = take(17);
    if (mSilence != nullptr)
        FillBlock(mSilence, mMaxBlockSize, 0.0f);

    mCoefficients = ComputeCoefficients(sampleRate);
    // The gain arrays have just been reallocated, so the settled gains must be written again.
    mGainsHeld = false;
    for (Channel& channel : mChannels)
    {
        // One step per sample, matching the call to Next() for each sample in Process.
        channel.mControlSlew.SetSampleRate(sampleRate);
        channel.mControlSlew.SetSamplesPerStep(1);
        channel.mControlSlew.UpdateCoefficients();
    }
    mStereoMixSlew.SetSampleRate(sampleRate);
    mStereoMixSlew.SetSamplesPerStep(1);
    mStereoMixSlew.UpdateCoefficients();
    mMixSmoother.SetSampleRate(sampleRate);
    mMixSmoother.SetRampLength(mMaxBlockSize);
    mMixSmoother.UpdateCoefficients();
}

void FlangerBelLite::ResetImpl(bool)
{
    for (Channel& channel : mChannels)
    {
        // Stages, last written value and the three past outputs share one level, so the
        // reconstruction sees no steps and the line starts without a click.
        for (float& stage : channel.mStages)
            stage = kIdleLevel;
        channel.mLastWritten = kIdleLevel;
        channel.mR0 = channel.mR1 = channel.mR2 = kIdleLevel;
        channel.mPhase = 0.0f;
        channel.mWriteIndex = 0;
        channel.mFeedbackTap = 0.0f;
        channel.mInputLowPass[0] = channel.mInputLowPass[1] = 0.0f;
        for (uint32_t i = 0; i < 3; ++i)
            channel.mOutputLowPass1[i] = channel.mOutputLowPass2[i] = 0.0f;
        channel.mHighPass380Hz = 0.0f;
        channel.mHighPass11Hz = 0.0f;
        channel.mLowPass7600Hz = 0.0f;
        // A high-pass fed a constant x settles with its state at -b0 * x. This value therefore
        // stands for a resting input of about 0.12 and avoids a thump while the filter would
        // otherwise settle.
        channel.mHighPass7Hz = -0.12f;
        channel.mHighPassHalfHz = 8.9e-6f;
        channel.mLastReconstruction = 0.0f;
    }
    // Jumping instead of setting a target keeps the first block after a reset from fading in from
    // old values.
    mStereoMixSlew.Jump(modfx::PlainInRange(Own(kStereoInputMix)));
    mMixSmoother.Jump(modfx::PlainInRange(Own(kMixWet)));
}

bool FlangerBelLite::UpdateParameters(const ProcessContext& context)
{
    if (OwnDirty(kAutoRateUnSync) || OwnDirty(kAutoRateSync) || OwnDirty(kAutoSync) || OwnDirty(kAutoDepth))
    {
        LFO& lfo = GetLFO();
        if (modfx::NormalizedInRange(Own(kAutoSync)) >= 0.5f)
        {
            lfo.SetParameter(LFO::kMidiSync, 1.0f);
            lfo.SetParameterPlain(LFO::kRateSynced, modfx::PlainInRange(Own(kAutoRateSync)));
        }
        else
        {
            mLFORate = modfx::PlainInRange(Own(kAutoRateUnSync));
            lfo.SetParameter(LFO::kMidiSync, 0.0f);
            lfo.SetParameterPlain(LFO::kRateUnSynced, mLFORate);
        }
        mDepth = modfx::PlainInRange(Own(kAutoDepth));
    }

    // Read in each block without a dirty test, because the modulation input can move it while the
    // parameter stands still.
    mManual = modfx::ModulatedPlainInRange(Own(kManualRange), context, kManualInput);

    mMixSmoother.SetTarget(modfx::ModulatedPlainInRange(Own(kMixWet), context, kMixInput));
    const uint32_t n = (context.mBlockSize < mMaxBlockSize ? context.mBlockSize : mMaxBlockSize) & ~3u;
    if ((!mMixSmoother.IsSettled() || mNeedsUpdate) && mWetGain != nullptr)
    {
        mMixSmoother.ProcessBlock(mWetGain, n);
        for (uint32_t j = 0; j < n; ++j)
        {
            // Wet and dry keep the sum of their squares at 1: a wet gain of 0.6 gives a dry gain
            // of 0.8. The clamp also keeps the square root's argument from going negative.
            const float m = modfx::Clamp(mWetGain[j], 0.0f, 1.0f);
            mWetGain[j] = m;
            mDryGain[j] = std::sqrt(1.0f - m * m);
        }
        // Only the first n entries were written, so once the smoother rests the whole buffer has
        // to be filled.
        mGainsHeld = false;
    }
    else if (!mGainsHeld && mWetGain != nullptr)
    {
        // At rest: the settled gains over the whole buffer, so that a longer block finds them too.
        const float m = modfx::Clamp(static_cast<float>(mMixSmoother.GetCurrent()), 0.0f, 1.0f);
        FillBlock(mWetGain, mMaxBlockSize, m);
        FillBlock(mDryGain, mMaxBlockSize, std::sqrt(1.0f - m * m));
        mGainsHeld = true;
    }

    if (OwnDirty(kRegen))
        mRegeneration = modfx::PlainInRange(Own(kRegen));
    if (OwnDirty(kStereoInputMix))
        mStereoMixSlew.SetTarget(modfx::PlainInRange(Own(kStereoInputMix)));
    return true;
}

// Runs one channel through its delay line, one output per sample and as many clock ticks as fall
// within it. A value leaves after kStages ticks, so a faster clock means a shorter delay.
void FlangerBelLite::RunBBD(Channel& ch, const float* x, const float* clock, float* wet, uint32_t n)
{
    const Coefficients& k = mCoefficients;
    const float regeneration = 0.74397755f * mRegeneration;
    const float inverseRate = 1.0f / mSampleRate;
    for (uint32_t j = 0; j < n; ++j)
    {
        const float f = clock[j];
        // Feedback gain rises as the clock slows: 100 kHz gives g1 of 0.214 and a factor of 0.897,
        // while below about 23.8 kHz g1 stays at 1 and the factor at 1.07. mFeedbackTap comes from
        // the previous sample, which keeps the loop computable.
        const float g1 = modfx::Clamp(24505.58f / f - 0.03076599f, 0.0f, 1.0f);
        const float u = (0.85f + 0.22000003f * g1) * regeneration * ch.mFeedbackTap - 0.35427505f * x[j];
        // The square term bends the signal asymmetrically: u of 0.5 becomes 0.47 and -0.5 becomes
        // -0.53, both around a resting level of -7.24.
        const float v = (1.0f - 0.12f * u) * u - 7.24f;

        // step is clock ticks per sample and h is samples per tick. mPhase counts in ticks and
        // carries the remainder into the next sample.
        const float step = f * inverseRate;
        const float h = 1.0f / step;
        ch.mPhase += step;
        while (ch.mPhase >= 1.0f)
        {
            float& stage = ch.mStages[ch.mWriteIndex];
            // The outgoing value has to be saved in mR0 before the stage is overwritten, and the
            // older two shifted first.
            ch.mR2 = ch.mR1;
            ch.mR1 = ch.mR0;
            ch.mR0 = stage;
            // Interpolates the input at the moment of the tick. At 48 kHz a 120 kHz clock gives a
            // step of 2.5 and h of 0.4; from phase 0 the two ticks fall at 0.4 and 0.8 of the way
            // from the last value to v, leaving phase 0.5.
            stage = ch.mLastWritten + (v - ch.mLastWritten) * ((1.0f - ch.mPhase) * h + 1.0f);
            // Wrapping with a mask requires kStages to be a power of two.
            ch.mWriteIndex = (ch.mWriteIndex + 1) & (kStages - 1);
            ch.mPhase -= 1.0f;
        }

        // After the ticks the write index points at the oldest value, the level now held at the
        // output; the next three are the levels to come.
        const float s0 = ch.mStages[ch.mWriteIndex];
        const float s1 = ch.mStages[(ch.mWriteIndex + 1) & (kStages - 1)];
        const float s2 = ch.mStages[(ch.mWriteIndex + 2) & (kStages - 1)];
        const float s3 = ch.mStages[(ch.mWriteIndex + 3) & (kStages - 1)];
        const float since = ch.mPhase * h;
        const float until = (1.0f - ch.mPhase) * h;
        // Smooths the staircase output: three past and three coming steps are weighted by the
        // kernel at their distance in samples. When the levels are equal, what remains is s0 +
        // kOutputOffset.
        float y = s0 + kOutputOffset -
                  ((ch.mR2 - ch.mR1) * modfx::ReconstructionKernel(since + 2.0f * h) +
                   (ch.mR1 - ch.mR0) * modfx::ReconstructionKernel(since + h) +
                   (ch.mR0 - s0) * modfx::ReconstructionKernel(since) + (s1 - s0) * modfx::ReconstructionKernel(until) +
                   (s2 - s1) * modfx::ReconstructionKernel(until + h) +
                   (s3 - s2) * modfx::ReconstructionKernel(until + 2.0f * h));
        y = modfx::Clamp(y, -2.3f, 1.8f);
        ch.mLastReconstruction = y;

        float z = RunFirstOrder(k.mHighPass7Hz, ch.mHighPass7Hz, y) * 2.465f;
        z = RunThirdOrder(k.mOutputLowPass1, ch.mOutputLowPass1, z);
        z = RunThirdOrder(k.mOutputLowPass2, ch.mOutputLowPass2, z);
        // The wet output and the feedback path split here; only the feedback passes the three
        // further filters.
        const float z1 = RunFirstOrder(k.mHighPassHalfHz, ch.mHighPassHalfHz, z);
        wet[j] = 0.6896551f * z1;
        float z4 = RunFirstOrder(k.mHighPass380Hz, ch.mHighPass380Hz, z1);
        z4 = RunFirstOrder(k.mHighPass11Hz, ch.mHighPass11Hz, z4);
        z4 = RunFirstOrder(k.mLowPass7600Hz, ch.mLowPass7600Hz, z4);
        ch.mFeedbackTap = 0.52723f * z4;
        // Must follow the tick loop, which interpolates from the previous sample's v.
        ch.mLastWritten = v;
    }
}

bool FlangerBelLite::Process(const ProcessContext& context)
{
    // The same rounding to a multiple of four as in UpdateParameters, so the gain arrays cover
    // what is read here.
    const uint32_t n = (context.mBlockSize < mMaxBlockSize ? context.mBlockSize : mMaxBlockSize) & ~3u;
    if (mSilence == nullptr || n == 0)
        return true;

    // 1. Input selection.
    const float* in[2] = {modfx::InputBuffer(context, 0), modfx::InputBuffer(context, 1)};
    for (const float*& buffer : in)
        if (buffer == nullptr)
            buffer = mSilence;
    const float* source[2] = {in[0], in[1]};
    if (!mStereoMixSlew.IsSettled())
    {
        mStereoMixSlew.ProcessBlock(mStereoRamp, n);
        for (uint32_t c = 0; c < 2; ++c)
        {
            const float* self = in[c];
            const float* other = in[1 - c];
            for (uint32_t j = 0; j < n; ++j)
            {
                const float r = mStereoRamp[j];
                // Fades between a channel and the mean of both: with r at 0.5, self 1 and other 0
                // the result is 0.75.
                mMixed[c][j] = (self[j] + other[j]) * r * 0.5f + (1.0f - r) * self[j];
            }
            source[c] = mMixed[c];
        }
    }
    else if (modfx::PlainInRange(Own(kStereoInputMix)) > 0.0f)
    {
        // Fully mixed, both channels have the same source, so one buffer serves both.
        for (uint32_t j = 0; j < n; ++j)
            mMixed[0][j] = (in[0][j] + in[1][j]) * 0.5f;
        source[0] = mMixed[0];
        source[1] = mMixed[0];
    }

    // 2. Dry and band-limited inputs.
    for (uint32_t c = 0; c < 2; ++c)
    {
        for (uint32_t j = 0; j < n; ++j)
        {
            mDry[c][j] = 1.07f * source[c][j];
            mFiltered[c][j] = RunSecondOrder(mCoefficients.mInputLowPass, mChannels[c].mInputLowPass, mDry[c][j]);
        }
    }

    // 3. The LFO, every sample.
    {
        float* lfoInputs[2] = {nullptr, nullptr};
        ProcessContext lfoContext = context;
        // The LFO gets empty inputs and no side chain, so the flanger's audio and modulation
        // inputs cannot reach it.
        lfoContext.mInputs = lfoInputs;
        lfoContext.mInputCount = 2;
        lfoContext.mOutputs = mLFOBuffers;
        lfoContext.mOutputCount = 2;
        lfoContext.mBlockSize = n;
        lfoContext.mSideChainInputs = nullptr;
        lfoContext.mSideChainInputCount = 0;
        if (!RunModule(GetLFO(), lfoContext))
        {
            // A zero LFO leaves the voltage in the middle of the sweep.
            FillBlock(mLFOBuffers[0], n, 0.0f);
            FillBlock(mLFOBuffers[1], n, 0.0f);
        }
    }

    // 4. Control voltages, slew-limited.
    const float top = kTopVoltage - mManual;
    // The LFO moves the voltage from top down to top - mDepth: a manual value of 2 and a depth of
    // 1 sweep 3.45 to 2.45. Results below -0.625 are caught by the clamp in ClockFrequency.
    for (uint32_t c = 0; c < 2; ++c)
    {
        Channel& channel = mChannels[c];
        float* cv = mControl[c];
        const float* lfo = mLFOBuffers[c];
        for (uint32_t j = 0; j < n; ++j)
            cv[j] = top - (1.0f + modfx::ClampBipolar(lfo[j])) * mDepth * 0.5f;
        // Starts the slew at the first voltage, so that a pending update does not glide in from an
        // old one.
        if (mNeedsUpdate)
            channel.mControlSlew.Jump(cv[0]);
        for (uint32_t j = 0; j < n; ++j)
        {
            channel.mControlSlew.SetTarget(cv[j]);
            cv[j] = channel.mControlSlew.Next();
        }
    }
    // Mirrors the left voltage after slewing, so 3.45 on the left gives 2.0 on the right. The
    // right slew has still run and keeps following its own LFO.
    if (modfx::NormalizedInRange(Own(kReverseMod)) > 0.5f)
        for (uint32_t j = 0; j < n; ++j)
            mControl[1][j] = kTopVoltage - mControl[0][j];

    // 5. Clock frequencies.
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t j = 0; j < n; ++j)
            mClock[c][j] = ClockFrequency(mControl[c][j]);

    // 6. The bucket brigades.
    for (uint32_t c = 0; c < 2; ++c)
        RunBBD(mChannels[c], mFiltered[c], mClock[c], mWetOut[c], n);

    // 7. Mix.
    for (uint32_t c = 0; c < 2; ++c)
    {
        // An absent output is skipped only here, after both delay lines have advanced.
        float* out = modfx::OutputBuffer(context, c);
        if (out == nullptr)
            continue;
        for (uint32_t j = 0; j < n; ++j)
        {
            // Wet and dry enter with opposite signs. With the 1.07 applied earlier, the dry path's
            // total gain is about 0.998 at a dry gain of 1.
            const float y = -1.4579438f * (0.869f * mWetGain[j] * mWetOut[c][j] - 0.64f * mDryGain[j] * mDry[c][j]);
            out[j] = modfx::Clamp(y, -10.0f, 10.0f);
        }
    }
    return true;
}
} // namespace dsp
