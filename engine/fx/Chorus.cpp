/*
 * Turns parameters into smoothed control signals, then reads, filters, mixes and rewrites the
 * delay lines sample by sample. InitImpl comes first, as it sizes lines and buffers from the
 * parameter ranges; ResetImpl empties the lines and jumps the smoothers. UpdateParameters sets the
 * targets that Process then ramps towards, at block rate for the LFOs and per sample for delay,
 * depth, feedback and mix. Lines, filter states and voice smoothers share one index, channel *
 * kMaxVoices + voice: left uses 0 to 2 and right 3 to 5.
 */
#include "engine/fx/Chorus.h"

#include "engine/fx/ModulationFxMath.h"

#include <cmath>
#include <numbers>

namespace dsp
{
namespace
{
constexpr uint32_t kDryWetInput = 2;
constexpr uint32_t kRateInput = 3;
constexpr uint32_t kFeedbackInput = 4;

// Advances the caller's state, so successive calls give different seeds.
uint32_t VoiceSeed(uint32_t& state)
{
    return modfx::NonZeroSeed(XorShift32(state));
}
} // namespace

// Braced initializers run left to right, so the first entry replaces a zero seed before the later
// two draw from the same state. An xorshift generator never leaves zero, so the start value has to
// be fixed first.
Chorus::Chorus(std::string name, uint32_t seed)
    : UnitModule(std::move(name), 5, 2, kParameterCount), mLFOs {LFO("LFO", VoiceSeed(seed = modfx::NonZeroSeed(seed))),
                                                                 LFO("LFO", VoiceSeed(seed)),
                                                                 LFO("LFO", VoiceSeed(seed))}
{
    using MappingTools::kMappingExp;
    using MappingTools::kMappingLinear;
    // Parameters are looked up by position, so these calls must keep the order of ParameterIndex.
    AddParameter(ModuleParameter("DryWet", kMappingLinear, 0.0f, 1.0f, 1.0f));
    AddParameter(ModuleParameter("Delay", kMappingLinear, 0.6f, 20.0f, 1.0f));
    AddParameter(ModuleParameter("Depth", kMappingLinear, 0.0f, 10.0f, 1.0f));
    AddParameter(ModuleParameter("Freq", kMappingExp, 0.1f, 5.0f, 1.0f));
    AddParameter(ModuleParameter("Feedback", kMappingLinear, 0.0f, 0.9f, 1.0f));
    AddParameter(ModuleParameter("FBPolarity", 2u, 0.0f, 1.0f));
    AddParameter(ModuleParameter("StereoMode", 2u, 0.0f, 1.0f));
    AddParameter(ModuleParameter("Voices", 3u, 1.0f, 1.0f));
    AddParameter(ModuleParameter("LFOShape", 2u, 0.0f, 1.0f));
    AddParameter(ModuleParameter("MidiSync", 2u, 0.0f, 1.0f));
    AddParameter(ModuleParameter("RateSyncedType", 3u, 0.0f, 1.0f));
    AddParameter(ModuleParameter("RateSynced", 9u, 0.0f, 1.0f));
    AddParameter(ModuleParameter("LPFfc", kMappingLinear, 20.0f, 20000.0f, 1.0f));
    AddParameter(ModuleParameter("HPFfc", kMappingLinear, 20.0f, 10000.0f, 1.0f));
    AddParameter(ModuleParameter("LPFOn", 2u, 0.0f, 1.0f));
    AddParameter(ModuleParameter("HPFOn", 2u, 0.0f, 1.0f));

    SetParameterPlain(kDryWet, 0.5f);
    SetParameterPlain(kDelay, 5.0f);
    SetParameterPlain(kDepth, 2.2f);
    SetParameterPlain(kFreq, 0.99f);
    SetParameterPlain(kFeedback, 0.0f);
    SetParameterPlain(kVoices, 1.0f);
    SetParameterPlain(kLFOShape, 0.0f);
    SetParameter(kMidiSync, 0.0f);
    SetParameter(kFBPolarity, 0.0f);
    for (LFO& lfo : mLFOs)
    {
        lfo.SetParameter(LFO::kGateIn, 1.0f);
        lfo.SetParameter(LFO::kStereo, 0.0f);
        lfo.SetParameter(LFO::kControlRate, 1.0f);
    }
}

Chorus::~Chorus() = default;

float Chorus::PlainClamped(uint32_t index)
{
    return modfx::PlainInRange(mParameters[index]);
}

void Chorus::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mSampleRate = sampleRate;
    mInverseSampleRate = 1.0f / sampleRate;
    mMaxBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    mDelayMax = modfx::RangeHigh(mParameters[kDelay]);
    mDepthMax = modfx::RangeHigh(mParameters[kDepth]);
    mFreqMin = modfx::RangeLow(mParameters[kFreq]);
    mFreqMax = modfx::RangeHigh(mParameters[kFreq]);

    for (LFO& lfo : mLFOs)
    {
        lfo.Init(sampleRate, maximumBlockSize);
        lfo.Parameter(LFO::kRateUnSynced).SetMapping(MappingTools::kMappingExp, mFreqMin, mFreqMax, 1.0f, 0.5f, false);
        lfo.MarkDirty(LFO::kRateUnSynced);
        lfo.SetParameterPlain(LFO::kStereoSpread, 90.0f);
    }

    // k is samples per millisecond. At 48 kHz the constructor's ranges give base = (20 + 10) * 48
    // = 1440 and offset = 240, so the voices get lines of 1445, 1685 and 1925 samples and read
    // offsets of 0, 240 and 480. Each line grows with its offset, so the deepest sweep still fits.
    const double k = static_cast<double>(sampleRate) / 1000.0;
    const int base = static_cast<int>(std::ceil((static_cast<double>(mDelayMax) + mDepthMax) * k));
    const int offset = static_cast<int>(std::ceil(5.0 * k));
    mLineMemory.Begin();
    for (uint32_t v = 0; v < kMaxVoices; ++v)
    {
        const int length = base + 5 + static_cast<int>(v) * offset;
        mLineMemory.Add(mLines[v], length);
        mLineMemory.Add(mLines[kMaxVoices + v], length);
        mOffsets[v] = static_cast<float>(static_cast<int>(v) * offset);
    }

    // One storage is split into twelve buffers, the first six for the LFOs. With a zero block size
    // the pointers stay null, which Process detects through mMix.
    float* buffers[12] = {};
    AllocateChannelBuffers(mMaxBlockSize, mStorage, buffers);
    const bool allocated = mMaxBlockSize > 0;
    for (uint32_t v = 0; v < kMaxVoices; ++v)
    {
        mLFOBuffers[0][v] = allocated ? buffers[v] : nullptr;
        mLFOBuffers[1][v] = allocated ? buffers[kMaxVoices + v] : nullptr;
    }
    mMix = allocated ? buffers[6] : nullptr;
    mDepthBuffer = allocated ? buffers[7] : nullptr;
    mDelayBuffer = allocated ? buffers[8] : nullptr;
    mDry = allocated ? buffers[9] : nullptr;
    mWet = allocated ? buffers[10] : nullptr;
    mFeedbackBuffer = allocated ? buffers[11] : nullptr;

    mMixSmoother.SetSampleRate(sampleRate);
    mMixSmoother.SetRampLength(mMaxBlockSize);
    mMixSmoother.UpdateCoefficients();
    for (SmootherLPF* smoother : {&mDelaySmoother, &mDepthSmoother, &mFeedbackSmoother})
    {
        smoother->SetSampleRate(sampleRate);
        smoother->UpdateCoefficients();
    }
    mLowPassSlew.SetSampleRate(sampleRate);
    // The slew takes one step per UpdateParameters call, not per sample, so a step is declared to
    // span a whole block.
    mLowPassSlew.SetSamplesPerStep(mMaxBlockSize);
    mLowPassSlew.SetSpan(modfx::RangeHigh(mParameters[kLPFfc]) - modfx::RangeLow(mParameters[kLPFfc]));
    mLowPassSlew.UpdateCoefficients();
    mHighPassSlew.SetSampleRate(sampleRate);
    mHighPassSlew.SetSamplesPerStep(mMaxBlockSize);
    mHighPassSlew.SetSpan(modfx::RangeHigh(mParameters[kHPFfc]) - modfx::RangeLow(mParameters[kHPFfc]));
    mHighPassSlew.UpdateCoefficients();
    for (SmootherInterpLPF& smoother : mVoiceSmoothers)
    {
        smoother.SetSampleRate(sampleRate);
        smoother.SetRampLength(mMaxBlockSize);
        smoother.UpdateCoefficients();
    }
}

float Chorus::CutoffInRange(float fc) const
{
    // Below Nyquist whatever the range says, so that the tangent stays finite and positive.
    return modfx::Clamp(fc, 1.0f, 0.49f * mSampleRate);
}

// First-order low-pass by the bilinear transform, with the cutoff prewarped through the tangent.
// b0 = b1 puts a zero at Nyquist, and (b0 + b1) / (1 + a1) = 1 keeps unity gain at 0 Hz. For 12
// kHz at 48 kHz, k = 1, b0 = b1 = 0.5 and a1 = 0: the mean of two samples.
void Chorus::ComputeLowPass(float fc)
{
    // Keeps the requested cutoff, not the limited one, because UpdateParameters compares it with
    // the slew's output. With the limited value stored, a request out of range would rebuild the
    // filter on every call.
    mLowPassCutoff = fc;
    const float f = CutoffInRange(fc);
    const float k = 1.0f / std::tan(std::numbers::pi_v<float> * f / mSampleRate);
    mLowPass.b0 = 1.0f / (1.0f + k);
    mLowPass.b1 = mLowPass.b0;
    mLowPass.a1 = (1.0f - k) / (1.0f + k);
}

// b1 = -b0 blocks 0 Hz, and (b0 - b1) / (1 - a1) = 1 gives unity gain at Nyquist.
void Chorus::ComputeHighPass(float fc)
{
    mHighPassCutoff = fc;
    const float f = CutoffInRange(fc);
    const float k = mSampleRate / (std::numbers::pi_v<float> * f);
    mHighPass.b0 = k / (1.0f + k);
    mHighPass.b1 = -k / (1.0f + k);
    mHighPass.a1 = (1.0f - k) / (1.0f + k);
}

// Keeps the delay at 2 samples or more and the depth at most delay - 2, so an LFO swing of -1 to 1
// stays at 2 samples or beyond. At 48 kHz, 0.6 ms and 10 ms give 28.8 and 480 samples, and the
// depth is cut to 26.8.
void Chorus::DelayAndDepth(float& delay, float& depth)
{
    const float k = mSampleRate / 1000.0f;
    const float delayMs = modfx::Clamp(PlainClamped(kDelay), 0.0f, mDelayMax);
    const float depthMs = modfx::Clamp(PlainClamped(kDepth), 0.0f, mDepthMax);
    delay = k * delayMs;
    if (delay < 2.0f)
        delay = 2.0f;
    depth = modfx::Clamp(k * depthMs, 0.0f, delay - 2.0f);
}

void Chorus::ResetImpl(bool resetParameters)
{
    for (uint32_t v = 0; v < kMaxVoices; ++v)
    {
        for (uint32_t c = 0; c < 2; ++c)
        {
            const uint32_t line = c * kMaxVoices + v;
            mLines[line].Clear();
            mLowPassState[line] = 0.0f;
            mHighPassState[line] = 0.0f;
        }
        mLFOs[v].Reset(resetParameters);
    }
    mMixSmoother.Jump(PlainClamped(kDryWet));
    DelayAndDepth(mDelayTarget, mDepthTarget);
    mDelaySmoother.Jump(mDelayTarget);
    mDepthSmoother.Jump(mDepthTarget);
    const float lowPass = PlainClamped(kLPFfc);
    const float highPass = PlainClamped(kHPFfc);
    mLowPassSlew.Jump(lowPass);
    mHighPassSlew.Jump(highPass);
    ComputeLowPass(lowPass);
    ComputeHighPass(highPass);
    // The sign must be known before the jump, since the smoother holds the signed feedback.
    mFeedbackSign = mParameters[kFBPolarity].GetNormalized() >= 0.5f ? -1.0f : 1.0f;
    mFeedbackSmoother.Jump(mFeedbackSign * PlainClamped(kFeedback));
    mGainsCurrent = false;
}

bool Chorus::UpdateParameters(const ProcessContext&)
{
    if (IsDirty(kDelay) || IsDirty(kDepth) || IsDirty(kFreq) || IsDirty(kVoices))
    {
        if (IsDirty(kDelay) || IsDirty(kDepth))
        {
            const float k = mSampleRate / 1000.0f;
            float delay = 0.0f;
            float depth = 0.0f;
            DelayAndDepth(delay, depth);
            // The depth limit follows the delay, so a change of delay alone also retargets the
            // depth when the limit cuts it.
            const bool clamped = ValuesDiffer(depth, k * modfx::Clamp(PlainClamped(kDepth), 0.0f, mDepthMax));
            if (IsDirty(kDepth) || clamped)
            {
                mDepthTarget = depth;
                mDepthSmoother.SetTarget(depth);
            }
            if (IsDirty(kDelay))
            {
                mDelayTarget = delay;
                mDelaySmoother.SetTarget(delay);
            }
        }
        if (IsDirty(kFreq))
            mRate = PlainClamped(kFreq);
        if (IsDirty(kVoices))
        {
            // The voice count never exceeds the three voices that exist, whatever its range says.
            uint32_t voices = static_cast<uint32_t>(PlainClamped(kVoices));
            voices = voices < 1 ? 1 : (voices > kMaxVoices ? kMaxVoices : voices);
            mVoiceCount = voices;
            // The dry signal is added once per voice, so 1/voices makes it sum to one copy. The
            // wet voices get sqrt(1/voices), which holds the power of uncorrelated voices steady:
            // for three voices 0.333 and 0.577.
            mInverseVoices = 1.0f / static_cast<float>(voices);
            mVoiceWeight = std::sqrt(mInverseVoices);
            for (uint32_t v = 0; v < mVoiceCount; ++v)
                mLFOs[v].Reset(false);
        }
        for (uint32_t v = 0; v < mVoiceCount; ++v)
        {
            // A new voice count changes the phase spacing and may bring in voices that lack the
            // current rate, so both are sent again. Three voices get 0, 120 and 240 degrees, two
            // get 0 and 180.
            mLFOs[v].SetParameterPlain(LFO::kRateUnSynced, modfx::Clamp(mRate, mFreqMin, mFreqMax));
            mLFOs[v].SetParameterPlain(LFO::kPhaseInit,
                                       static_cast<float>(v) / static_cast<float>(mVoiceCount) * 360.0f);
        }
    }
    if (IsDirty(kDryWet))
        mMixSmoother.SetTarget(PlainClamped(kDryWet));
    if (IsDirty(kFBPolarity))
        mFeedbackSign = mParameters[kFBPolarity].GetNormalized() >= 0.5f ? -1.0f : 1.0f;
    if (IsDirty(kStereoMode))
    {
        const float normalized = modfx::NormalizedInRange(mParameters[kStereoMode]);
        mStereo = normalized > 0.5f;
        for (LFO& lfo : mLFOs)
            lfo.SetParameter(LFO::kStereo, normalized);
        mChannelCount = mStereo ? 2u : 1u;
    }
    if (IsDirty(kLFOShape))
    {
        const float waveform = static_cast<int>(PlainClamped(kLFOShape)) == 1 ? 1.0f : 0.0f;
        for (LFO& lfo : mLFOs)
            lfo.SetParameterPlain(LFO::kWaveform, waveform);
    }
    if (IsDirty(kLPFOn))
        mLowPassOn = mParameters[kLPFOn].GetNormalized() > 0.5f;
    if (IsDirty(kHPFOn))
        mHighPassOn = mParameters[kHPFOn].GetNormalized() > 0.5f;
    if (IsDirty(kLPFfc))
        mLowPassSlew.SetTarget(PlainClamped(kLPFfc));
    if (IsDirty(kHPFfc))
        mHighPassSlew.SetTarget(PlainClamped(kHPFfc));
    if (IsDirty(kMidiSync) || IsDirty(kRateSynced) || IsDirty(kRateSyncedType))
    {
        const float midiSync = modfx::NormalizedInRange(mParameters[kMidiSync]);
        const float synced = PlainClamped(kRateSynced);
        const float syncedType = modfx::NormalizedInRange(mParameters[kRateSyncedType]);
        for (LFO& lfo : mLFOs)
        {
            if (IsDirty(kMidiSync))
                lfo.SetParameter(LFO::kMidiSync, midiSync);
            if (IsDirty(kRateSynced))
                lfo.SetParameterPlain(LFO::kRateSynced, synced);
            if (IsDirty(kRateSyncedType))
                lfo.SetParameter(LFO::kRateSyncedType, syncedType);
        }
    }
    if (mLowPassOn)
    {
        const float fc = mLowPassSlew.Next();
        if (ValuesDiffer(fc, mLowPassCutoff))
            ComputeLowPass(fc);
    }
    if (mHighPassOn)
    {
        const float fc = mHighPassSlew.Next();
        if (ValuesDiffer(fc, mHighPassCutoff))
            ComputeHighPass(fc);
    }
    return true;
}

bool Chorus::Process(const ProcessContext& context)
{
    // Samples are handled in groups of four: a block of 130 gives n = 128, and fewer than 4
    // samples return before any output is written.
    const uint32_t n = (context.mBlockSize < mMaxBlockSize ? context.mBlockSize : mMaxBlockSize) & ~3u;
    if (mMix == nullptr || n == 0)
        return true;
    if (!mLineMemory.HasMemory())
        return false;

    // 1. Mix.
    const float mixTarget = modfx::ModulatedPlainInRange(mParameters[kDryWet], context, kDryWetInput);
    mMixSmoother.SetTarget(mixTarget);
    // Must be taken before ProcessBlock: the mix buffer is constant only if the smoother already
    // sits on the target. Afterwards it could have arrived while the buffer still holds a ramp.
    const bool settled = static_cast<double>(mixTarget) == mMixSmoother.GetCurrent();
    if (!settled)
        mGainsCurrent = false;
    mMixSmoother.ProcessBlock(mMix, n);

    // 2. Feedback, delay, depth.
    mFeedbackSmoother.SetTarget(modfx::ModulatedPlainInRange(mParameters[kFeedback], context, kFeedbackInput) *
                                mFeedbackSign);
    // The smoothed value carries the polarity, so a flip glides through zero instead of jumping.
    // The line write subtracts it: sign 1 subtracts the fed-back voice, sign -1 adds it.
    mFeedbackSmoother.ProcessBlock(mFeedbackBuffer, n);
    mDelaySmoother.ProcessBlock(mDelayBuffer, n);
    mDepthSmoother.ProcessBlock(mDepthBuffer, n);

    // 3. Voice LFOs, one value per block.
    float* rateInput = context.ActiveInput(kRateInput) != nullptr ? modfx::InputPointer(context, kRateInput) : nullptr;
    for (uint32_t v = 0; v < mVoiceCount; ++v)
    {
        // These arrays last for one pass of the loop, so the context copy pointing at them must
        // not be kept.
        float* lfoInputs[2] = {rateInput, nullptr};
        float* lfoOutputs[2] = {mLFOBuffers[0][v], mLFOBuffers[1][v]};
        ProcessContext lfoContext = context;
        lfoContext.mInputs = lfoInputs;
        lfoContext.mInputCount = 2;
        lfoContext.mOutputs = lfoOutputs;
        lfoContext.mOutputCount = 2;
        lfoContext.mBlockSize = n;
        lfoContext.mSideChainInputs = nullptr;
        lfoContext.mSideChainInputCount = 0;
        RunModule(mLFOs[v], lfoContext);
    }

    // 4, 5. Ramp each LFO value over the block.
    for (uint32_t v = 0; v < mVoiceCount; ++v)
    {
        for (uint32_t c = 0; c < mChannelCount; ++c)
        {
            float* buffer = mLFOBuffers[c][v];
            SmootherInterpLPF& smoother = mVoiceSmoothers[c * kMaxVoices + v];
            // Only the first LFO sample counts, and it must be read before ProcessBlock overwrites
            // the same buffer with the ramp.
            const float value = modfx::ClampBipolar(buffer[0]);
            if (mNeedsUpdate)
                smoother.Jump(value);
            smoother.SetTarget(value);
            smoother.ProcessBlock(buffer, n);
        }
    }

    // 6. Equal-power gains.
    if (!(settled && mGainsCurrent && n <= mGainsLength))
    {
        // Gains are reused when they came from a settled mix and cover n samples; a table of 64
        // does not serve a block of 128. A mix of 0.5 gives an angle of pi/4 and about 0.707 for
        // both gains.
        for (uint32_t i = 0; i < n; ++i)
        {
            const float angle = mMix[i] * modfx::kHalfPi;
            mDry[i] = modfx::PolyCos(angle);
            mWet[i] = modfx::PolySin(angle);
        }
        mGainsCurrent = settled;
        mGainsLength = n;
    }

    // 7. The voices.
    const float* inL = modfx::InputBuffer(context, 0);
    const float* inR = modfx::InputBuffer(context, 1);
    float* outL = modfx::OutputBuffer(context, 0);
    float* outR = modfx::OutputBuffer(context, 1);
    const uint32_t voices = mVoiceCount;
    const float inverseVoices = mInverseVoices;
    const float weight = mVoiceWeight;
    for (uint32_t j = 0; j < n; ++j)
    {
        float x[2];
        x[0] = inL != nullptr ? inL[j] : 0.0f;
        x[1] = inR != nullptr ? inR[j] : x[0];
        if (!mStereo && inR != nullptr)
            x[0] = (x[0] + x[1]) * 0.5f;
        float acc[2] = {0.0f, 0.0f};
        for (uint32_t c = 0; c < mChannelCount; ++c)
        {
            const float src = x[c];
            for (uint32_t v = 0; v < voices; ++v)
            {
                const uint32_t index = c * kMaxVoices + v;
                DelayLineBase<float>& line = mLines[index];
                // Delay and depth glide separately, so on the way the depth can overtake the
                // delay. The negated test also catches equality and NaN. With delay 30 and depth
                // 40 the depth becomes 29, so a swing of -1 reads at 1. The buffer itself is
                // changed, so later voices see the same depth.
                if (!(mDelayBuffer[j] > mDepthBuffer[j]))
                    mDepthBuffer[j] = mDelayBuffer[j] - 1.0f;
                float position = mLFOBuffers[c][v][j] * mDepthBuffer[j] + mDelayBuffer[j] + mOffsets[v];
                const float longest = static_cast<float>(line.mSize - 2);
                if (position > longest)
                    position = longest;
                const float whole = std::floor(position);
                // The current input is not in the line yet, so a position under one sample takes
                // it directly.
                float y = src;
                if (whole >= 1.0f)
                    y = line.ReadAllpass(static_cast<int>(whole), position - whole);
                if (mLowPassOn)
                {
                    // Transposed direct form II with one state per line, updated from this
                    // sample's input and output. The high-pass below works alike on the low-pass
                    // result.
                    const float out = mLowPass.b0 * y + mLowPassState[index];
                    mLowPassState[index] = mLowPass.b1 * y - mLowPass.a1 * out;
                    y = out;
                }
                if (mHighPassOn)
                {
                    const float out = mHighPass.b0 * y + mHighPassState[index];
                    mHighPassState[index] = mHighPass.b1 * y - mHighPass.a1 * out;
                    y = out;
                }
                acc[c] += src * mDry[j] * inverseVoices + mWet[j] * weight * y;
                // Comes after the read and the filters, so a repeat is filtered again on each trip
                // round the loop. Lines of inactive voices do not advance.
                line.Write(src - y * mFeedbackBuffer[j]);
            }
        }
        // Outputs are stored only after both inputs of this sample were read, so input and output
        // may share a buffer.
        if (outL != nullptr)
            outL[j] = acc[0];
        if (outR != nullptr)
            outR[j] = mStereo ? acc[1] : acc[0];
    }
    return true;
}
} // namespace dsp
