/*
 * Renders the clock buffers of IGenerator as a periodic wave or as sample-and-hold values on up to
 * two channels. Configure sets the defaults at construction, UpdateParameters caches parameter
 * values, and Generate, called from the base class Process, shapes each step in a fixed order:
 * waveform, unipolar shift, amplitude, smoothing, fade. The base class calls the virtual Restart
 * when its clock starts over, which here also draws a new random value and rewinds the fade.
 */
#include "engine/core/LFO.h"

#include "engine/core/GeneratorMath.h"
#include "engine/core/ParameterNameList.h"
#include "engine/core/XorShiftRandom.h"

#include <algorithm>
#include <cmath>

namespace dsp
{
namespace
{
// Degrees to cycles.
constexpr float kCyclesPerDegree = 0.0027777778f;
// 10 / ln 2: fade progress to the exponent of 2 of e^(10 u).
constexpr float kFadeExponentScale = 14.42695f;
} // namespace

LFO::LFO(std::string name) : LFO(std::move(name), ClockSeed()) {}

LFO::LFO(std::string name, uint32_t seed) : IGenerator(std::move(name), 3, 2, LFOParameterNames), mRandomState(seed)
{
    Configure();
}

LFO::~LFO() = default;

// Runs in the constructor body because the base constructor must have created the parameters
// first. Input 0 modulates the rate once per block; Generate uses input 1 for amplitude and input
// 2 for start phase.
void LFO::Configure()
{
    SetParameterPlain(kMode, 2.0f);
    SetRateModulation(kRateModulationPerBlock, 0);
    SetParameterDiscreteRange(kWaveform, 6, 0.0f, 1.0f);
    SetParameterDiscreteRange(kSnHStereoMode, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kSmoothRateLinked, 2, 0.0f, 1.0f);
    mParameters[kStereoSpread].SetMapping(MappingTools::kMappingLinear, 0.0f, 360.0f, 1.0f, 0.5f, false);
    MarkDirty(kStereoSpread);
    mParameters[kCurrentValueLFeedback].SetMapping(MappingTools::kMappingLinear, -1.0f, 1.0f, 1.0f, 0.5f, false);
    MarkDirty(kCurrentValueLFeedback);
    SetParameter(kSmooth, 0.0f);
    SetParameter(kSmoothRateLinked, 0.0f);
    SetParameter(kFade, 0.0f);
    SetParameter(kAmp, 1.0f);
    SetParameter(kUnipolar, 0.0f);
    mFadeNorm = kFadeNorm;
    SetParameterPlain(kSnHStereoMode, 0.0f);
}

void LFO::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    IGenerator::InitImpl(sampleRate, maximumBlockSize);
    mLFOSampleRate = sampleRate;
    // Samples covered by one output step: the maximum block size at control rate, otherwise 1.
    // Smoothers and fade advance per step, so they need it to keep their times in seconds.
    mStepSamples = mParameters[kControlRate].GetNormalized() > 0.5f ? static_cast<float>(maximumBlockSize) : 1.0f;
    for (SmootherLPF& smoother : mSmoothers)
    {
        smoother.SetSampleRate(sampleRate);
        smoother.SetSamplesPerStep(static_cast<uint32_t>(mStepSamples));
        smoother.UpdateCoefficients();
    }
}

void LFO::DrawSampleAndHold()
{
    const float value = RandomBipolar(mRandomState);
    mSnHValue[0] = value;
    mSnHValue[1] = value;
}

void LFO::ResetImpl(bool)
{
    mWasPlaying = false;
    Restart();
    for (SmootherLPF& smoother : mSmoothers)
        smoother.Jump(0.0f);
    mSnHTaken = false;
    // Restart has already drawn once, so a reset uses up two random values; dropping one would
    // change the sequence that a given seed produces.
    DrawSampleAndHold();
}

void LFO::Restart()
{
    IGenerator::Restart();
    DrawSampleAndHold();
    // Without a fade time the level starts at 1, which makes Generate skip the gain.
    mFadeLevel = GetParameterPlain(kFade) > 0.0f ? 0.0f : 1.0f;
}

void LFO::SetSmoothing(float timeSeconds)
{
    // A time of zero turns smoothing off; the tiny lower bound still hands the smoothers a time
    // above zero.
    mSmoothingOn = timeSeconds > 0.0f;
    const double time = timeSeconds > 1e-12f ? timeSeconds : 1e-12;
    for (SmootherLPF& smoother : mSmoothers)
    {
        smoother.SetTime(time);
        smoother.UpdateCoefficients();
    }
}

bool LFO::UpdateParameters(const ProcessContext& context)
{
    IGenerator::UpdateParameters(context);
    if (IsDirty(kStereo))
        mChannelCount = GetParameterPlain(kStereo) <= 0.5f ? 1u : 2u;
    if (IsDirty(kWaveform))
    {
        const float waveform = GetParameterPlain(kWaveform);
        mWaveform = waveform > 0.0f ? (waveform < 5.0f ? static_cast<int>(waveform) : kSampleAndHold) : kSine;
    }
    if (IsDirty(kSnHStereoMode))
        mSnHStereoMode = static_cast<int>(GetParameterPlain(kSnHStereoMode));
    if (IsDirty(kSmooth) || IsDirty(kSmoothRateLinked))
    {
        mSmoothRateLinked = mParameters[kSmoothRateLinked].GetNormalized() > 0.5f;
        // A linked time depends on the current rate, so Generate sets it for each block instead.
        if (!mSmoothRateLinked)
            SetSmoothing(GetParameterPlain(kSmooth));
    }
    if (IsDirty(kFade))
    {
        const float fade = GetParameterPlain(kFade);
        // Fade progress per step: 2 seconds at 48000 Hz with one-sample steps gives 1 / 96000.
        if (fade > 0.0f)
            mFadeIncrement = mStepSamples / (fade * mLFOSampleRate);
        else
            mFadeLevel = 1.0f;
    }
    if (IsDirty(kUnipolar))
        mUnipolar = mParameters[kUnipolar].GetNormalized() > 0.5f;
    return true;
}

float LFO::SampleAndHold(uint32_t channel, uint32_t step, float channelOffset)
{
    if (channel == 0)
    {
        mSnHPrevious = mSnHValue[0];
        if (mTriggerBuffer[step] > 0.5f)
        {
            mSnHValue[0] = RandomBipolar(mRandomState);
            if (mSnHStereoMode == 1)
                mSnHValue[1] = -mSnHValue[0];
            mSnHTaken = false;
        }
        return mSnHValue[0];
    }
    if (mSnHStereoMode == 0)
    {
        const float phase = mPhaseBuffer[step];
        // A spread of 90 degrees gives channelOffset 0.25 and g 0.5, so the second channel updates
        // once the phase reaches 0.5. From 180 degrees on, or when one step covers g, it updates
        // on the trigger instead. mSnHTaken limits the delayed update to one until the next
        // trigger.
        const float g = 2.0f * channelOffset;
        const float f = std::fmod(phase + 1.0f - mSnHLastPhase, 1.0f);
        if (f >= g || g >= 1.0f)
        {
            if (mTriggerBuffer[step] > 0.5f)
            {
                mSnHValue[1] = g >= 1.0f ? mSnHPrevious : mSnHValue[0];
                mSnHTaken = false;
            }
        }
        else
        {
            const float lag = 1.0f - g > 0.0f ? (1.0f - g < 1.0f ? 1.0f - g : 1.0f) : 0.0f;
            if (lag + phase >= 1.0f && !mSnHTaken)
            {
                mSnHValue[1] = mSnHPrevious;
                mSnHTaken = true;
            }
        }
        mSnHLastPhase = phase;
    }
    return mSnHValue[1];
}

bool LFO::Generate(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    const float amplitude = mParameters[kAmp].GetModulatedPlain(context, 1);
    if (mSmoothRateLinked)
    {
        float rate = mRateBuffer[0];
        // Turns a note length into cycles per second: 0.25 at 120 beats per minute gives
        // 0.004166667 / 0.25 * 120 = 2 Hz. The smoothing value is then a share of a cycle: 0.5 at
        // 2 Hz is 0.25 seconds.
        if (mSynced)
            rate = (0.004166667f / rate) * mTempo;
        SetSmoothing(GetParameterPlain(kSmooth) / rate);
    }
    float phaseOffset = 0.0f;
    if (context.ActiveInput(2) != nullptr)
        phaseOffset = (mParameters[kPhaseInit].GetModulatedPlain(context, 2) - GetParameterPlain(kPhaseInit)) *
                          kCyclesPerDegree +
                      1.0f;

    float firstValue = 0.0f;
    // Channel 0 must be rendered first, because sample-and-hold on channel 1 reads values that
    // channel 0 stored.
    for (uint32_t channel = 0; channel < mChannelCount; ++channel)
    {
        float* out = (channel < context.mOutputCount && context.mOutputs != nullptr) ? context.mOutputs[channel]
                                                                                     : nullptr;
        const float channelOffset = channel == 0 ? 0.0f : GetParameterPlain(kStereoSpread) * kCyclesPerDegree;
        SmootherLPF& smoother = mSmoothers[channel];
        // A single value will do only when nothing carries over between steps; sample-and-hold and
        // the smoothers have to see each step.
        const uint32_t count = mFirstSampleOnly && mWaveform != kSampleAndHold && !mSmoothingOn ? std::min(n, 1u) : n;
        for (uint32_t j = 0; j < count; ++j)
        {
            float v;
            if (mWaveform == kSampleAndHold)
            {
                v = SampleAndHold(channel, j, channelOffset);
            }
            else
            {
                const float e = mPhaseBuffer[j] + channelOffset + phaseOffset;
                v = PeriodicWaveform(mWaveform, e - std::trunc(e));
            }
            if (mUnipolar)
                v = (v + 1.0f) * 0.5f;
            v = amplitude * v;
            if (mSmoothingOn)
            {
                smoother.SetTarget(v);
                v = smoother.Next();
            }
            if (mFadeLevel < 1.0f)
            {
                // Progress capped at 1: the gain never exceeds unity.
                const float u = static_cast<float>(j) * mFadeIncrement + mFadeLevel;
                if (u < 1.0f)
                {
                    // An exponential curve, e^(10 u) - 1 scaled by mFadeNorm: it starts near 0,
                    // rises slowly at first and steeply towards the end.
                    float gain = (FastPow2(u * kFadeExponentScale) - 1.0f) / mFadeNorm;
                    if (gain > 1.0f)
                        gain = 1.0f;
                    v = gain * v;
                }
            }
            if (out != nullptr)
                out[j] = v;
            if (channel == 0 && j == 0)
                firstValue = v;
        }
    }
    if (mFadeLevel < 1.0f)
    {
        // Advanced after the channel loop, so that both channels fade from the same level.
        mFadeLevel += static_cast<float>(n) * mFadeIncrement;
        if (!(mFadeLevel < 1.0f))
            mFadeLevel = 1.0f;
    }

    // Entry 0 exists here because ProcessBody returns before Generate when the block is empty.
    mParameters[kCurrentPhaseFeedback].StorePlain(Frac(phaseOffset + mPhaseBuffer[0]));
    mParameters[kCurrentValueLFeedback].StorePlain(firstValue);
    return true;
}
} // namespace dsp
