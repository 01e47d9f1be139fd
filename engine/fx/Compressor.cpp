/*
 * Derives a gain for each sample from a level detector and applies it to the input, with optional
 * lookahead. The level is converted to decibels, passes the threshold, ratio and knee curve and
 * then the attack and release smoother, and returns as a linear factor combined with the input,
 * output, makeup and wet gains. InitDynamics has to run first, since it allocates the buffers and
 * lines. UpdateDynamics then prepares the flags and block-rate gains that ComputeGain reads.
 * Smoother states and gain lines are kept per detector pass, audio lines per channel.
 */
#include "engine/fx/Compressor.h"

#include "basictools/PotardMapping.h"
#include "engine/core/ModuleParameterFactory.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

namespace dsp
{
namespace
{
using dsp::parameters::Exponential;
using dsp::parameters::Linear;
using dsp::parameters::Switch;

std::vector<ModuleParameter> CompressorParameters()
{
    std::vector<ModuleParameter> p;
    p.reserve(Compressor::kParameterCount - 1);
    p.emplace_back("Wet");
    p.push_back(Linear("InGainCompensated", -36.0f, 36.0f));
    p.push_back(Linear("InputGain", -18.0f, 18.0f));
    p.push_back(Linear("OutputGain", -36.0f, 36.0f));
    p.push_back(Exponential("Attack", 0.01f, 1000.0f, 10.0f));
    p.push_back(Exponential("Release", 1.0f, 2000.0f, 3.0f));
    p.push_back(Linear("Threshold", -80.0f, 0.0f));
    p.push_back(Exponential("Ratio", 1.0f, 100.0f, 9.0f));
    p.push_back(Switch("RatioInfinite"));
    p.push_back(Linear("KneeWidth", 0.0f, 20.0f));
    p.push_back(Switch("Makeup"));
    p.push_back(Switch("StereoMode"));
    p.emplace_back("OutGainReduction");
    p.push_back(Switch("LevelMeasureSmoothAR"));
    p.push_back(Linear("LevelMeasureAtMs", 0.01f, 1000.0f));
    p.push_back(Linear("LevelMeasureReMs", 0.01f, 1000.0f));
    p.push_back(Switch("LookaheadEnable"));
    p.push_back(Exponential("LookaheadTimeMs", 0.01f, 10.0f, 3.0f));
    p.push_back(Switch("ConfStereo"));
    p.push_back(Switch("SideChain"));
    p.push_back(Switch("GRLimitEnable"));
    p.push_back(Linear("GRLimit", -140.0f, 0.0f));
    return p;
}

const float* ContextInput(const ProcessContext& context, uint32_t index)
{
    return context.mInputs != nullptr && index < context.mInputCount ? context.mInputs[index] : nullptr;
}

float* ContextOutput(const ProcessContext& context, uint32_t index)
{
    return context.mOutputs != nullptr && index < context.mOutputCount ? context.mOutputs[index] : nullptr;
}

float Pow10(float exponent)
{
    return std::pow(10.0f, exponent);
}
} // namespace

Compressor::Compressor(std::string name) : DynamicsModuleInterface(std::move(name), 8, 2, CompressorParameters())
{
    SetParameter(kConfOnlyComputeGain, 1.0f);
    SetParameterPlain(kInGainCompensated, 0.0f);
    SetParameterPlain(kInputGain, 0.0f);
    SetParameterPlain(kLevelMeasureAtMs, 0.1f);
    SetParameterPlain(kLevelMeasureReMs, 1.0f);
    SetParameterPlain(kConfStereo, 1.0f);

    using SetterMs = void (SmootherAR::*)(float, float) noexcept;
    // The lambda keeps a pointer to mSampleRate, not its value, so a time set later is converted
    // at the rate then in force. The pointers lead into this object, so the callbacks are valid
    // only while it stays in place. Release needs none, as ComputeGain sets it for each block.
    auto setter = [](SmootherAR* smoother, SetterMs set, const float* sampleRate) {
        return [smoother, set, sampleRate](float milliseconds) { (smoother->*set)(milliseconds, *sampleRate); };
    };
    AddParameterCallback(kLevelMeasureAtMs, setter(&GetSmoother<0>(), &SmootherAR::SetAttackMs, &mSampleRate));
    AddParameterCallback(kLevelMeasureReMs, setter(&GetSmoother<0>(), &SmootherAR::SetReleaseMs, &mSampleRate));
    AddParameterCallback(kAttack, setter(&GetSmoother<1>(), &SmootherAR::SetAttackMs, &mSampleRate));
}

Compressor::~Compressor() = default;

void Compressor::InitDynamics(float sampleRate, uint32_t maximumBlockSize)
{
    mSampleRate = sampleRate;
    float* buffers[3] = {};
    AllocateChannelBuffers(maximumBlockSize, mBufferStorage, std::span<float*>(buffers, 3));
    mWet = buffers[0];
    // Stands in for absent inputs, so nothing may write to it; outputs without a buffer go to
    // mScratch instead.
    mSilence = buffers[1];
    mScratch = buffers[2];
    mBlockCapacity = maximumBlockSize == 0 ? 0u : RoundUpToMultipleOf4(maximumBlockSize);

    mWetSmoother.SetSamplesPerStep(1);
    mWetSmoother.SetSampleRate(sampleRate);
    mWetSmoother.UpdateCoefficients();
    mWetSmoother.SetRampLength(maximumBlockSize);

    for (SmootherLPF* smoother : {&mInputGainSmoother, &mOutputGainSmoother, &mRatioSmoother, &mThresholdSmoother})
        smoother->Prepare(sampleRate, maximumBlockSize);

    // Room for 10 ms plus 5 samples: 446 at 44.1 kHz, 485 at 48 kHz. The factor lies just above
    // 0.01, so rounding does not make floor lose a sample.
    const int lineSize = 5 + static_cast<int>(std::floor(sampleRate * 0.010000001f));
    for (DelayLineBase<float>* line : {&mAudioLine[0], &mAudioLine[1], &mGainLine[0], &mGainLine[1]})
        line->Resize(lineSize);
}

void Compressor::ClearDelayLines()
{
    for (DelayLineBase<float>* line : {&mAudioLine[0], &mAudioLine[1], &mGainLine[0], &mGainLine[1]})
        line->Clear();
}

void Compressor::ResetDynamics(bool)
{
    // The factor 0.05 turns decibels into an exponent of ten. InGainCompensated is added here and
    // subtracted in the output gain: 6 dB gives about 1.995 and 0.501, whose product is 1, so it
    // drives the detector harder without raising an uncompressed signal.
    mInputGainSmoother.Jump(Pow10(0.05f * Plain(kInGainCompensated) + 0.05f * Plain(kInputGain)));
    mOutputGainSmoother.Jump(Pow10((Plain(kOutputGain) - Plain(kInGainCompensated)) * 0.05f));
    mRatioSmoother.Jump(Plain(kRatio));
    mThresholdSmoother.Jump(Plain(kThreshold));
    mWetSmoother.Jump(Plain(kWet));
    StoreOutputNormalized(kOutGainReduction, 0.0f);
    ClearDelayLines();
}

bool Compressor::UpdateDynamics(const ProcessContext&)
{
    if (IsDirty(kConfStereo))
        mStereoEnabled = Plain(kConfStereo) > 0.5f;
    if (IsDirty(kStereoMode))
    {
        // Linked channels share one detector and need one pass in ComputeGain; otherwise each
        // channel takes its own.
        mLinked = Normalized(kStereoMode) >= 0.5f;
        mPassCount = mLinked ? 1u : 2u;
    }
    if (IsDirty(kKneeWidth))
    {
        mKneeWidth = Plain(kKneeWidth);
        // A zero width must bypass the soft-knee formula, which divides by the width.
        mHardKnee = mKneeWidth == 0.0f;
    }
    if (IsDirty(kRatioInfinite))
        mInfiniteRatio = Normalized(kRatioInfinite) >= 0.5f;
    if (IsDirty(kMakeup))
        mMakeupEnabled = Normalized(kMakeup) >= 0.5f;
    if (IsDirty(kLookaheadEnable) || IsDirty(kLookaheadTimeMs))
    {
        if (Normalized(kLookaheadEnable) > 0.5f)
        {
            // Switching on while running starts from silent lines.
            if (!NeedsUpdate() && IsDirty(kLookaheadEnable))
                ClearDelayLines();
            const int32_t n = static_cast<int32_t>(Plain(kLookaheadTimeMs) * mSampleRate * 0.001f);
            // The lines hold 10 ms plus 5 samples; the reads need n + 1 slots.
            const int32_t longest = std::max(0, mAudioLine[0].mSize - 2);
            mLookahead = std::clamp(n, 0, longest);
        }
        else
        {
            mLookahead = 0;
        }
    }
    if (IsDirty(kInputGain))
        mInputGainSmoother.SetTarget(Pow10((Plain(kInGainCompensated) + Plain(kInputGain)) * 0.05f));
    if (IsDirty(kOutputGain))
        mOutputGainSmoother.SetTarget(Pow10((Plain(kOutputGain) - Plain(kInGainCompensated)) * 0.05f));
    // Stepped once per call, so both gains stay constant within a block.
    mInputGain = mInputGainSmoother.Next();
    mOutputGain = mOutputGainSmoother.Next();
    if (IsDirty(kLevelMeasureSmoothAR))
        mLevelSmoothing = Normalized(kLevelMeasureSmoothAR) > 0.5f;
    if (IsDirty(kSideChain))
        mSideChain = Normalized(kSideChain) > 0.5f;
    if (IsDirty(kGRLimitEnable))
        mLimitEnabled = Plain(kGRLimitEnable) > 0.5f;
    if (IsDirty(kGRLimit))
        mGainLimit = Plain(kGRLimit);
    return true;
}

// Writing first makes slot 1 the newest sample, so slot mLookahead + 1 is exactly mLookahead
// samples old and a lookahead of 0 returns x itself.
float Compressor::Delayed(DelayLineBase<float>& line, float x) const
{
    line.Write(x);
    return line.ReadWhole(mLookahead + 1);
}

float Compressor::LookaheadGain(DelayLineBase<float>& line, float v) const
{
    line.Write(v);
    const int32_t n = mLookahead;
    const float c = line.ReadWhole(n + 1);
    const float z = line.ReadWhole(2);
    if (v < z)
    {
        const float count = static_cast<float>(n);
        int32_t index = line.mWriteIndex - 1;
        for (int32_t m = 1; m < n; ++m)
        {
            if (--index < 0)
                index += line.mSize;
            // Slots not written since the last clear end the walk.
            if (index >= line.mBlankStart && index < line.mBlankEnd)
                break;
            const float ramp = c + (v - c) * (1.0f - static_cast<float>(m) / count);
            // A slot already at or under the ramp ends the walk, so an earlier, deeper dip is
            // never raised.
            if (line.mData[index] <= ramp)
                break;
            line.mData[index] = ramp;
        }
    }
    return c;
}

void Compressor::ComputeGain(const ProcessContext& context)
{
    const uint32_t n = std::min(context.mBlockSize, mBlockCapacity);
    if (n == 0)
        return;

    const float* in0 = ContextInput(context, kInputLeft);
    const float* in1 = ContextInput(context, kInputRight);
    const bool stereo = mStereoEnabled && in1 != nullptr;
    if (in0 == nullptr)
        in0 = mSilence;
    if (!stereo)
        in1 = mSilence;
    float* out0 = ContextOutput(context, 0);
    float* out1 = ContextOutput(context, 1);
    if (out0 == nullptr)
        out0 = mScratch;
    if (out1 == nullptr)
        out1 = mScratch;

    // An absent side-chain input reads as silence.
    const float* side0 = ContextInput(context, kSideChainLeft);
    const float* side1 = ContextInput(context, kSideChainRight);
    const bool stereoSideChain = mSideChain && stereo && context.mInputCount >= 8 && side1 != nullptr;
    if (side0 == nullptr)
        side0 = mSilence;
    if (side1 == nullptr)
        side1 = mSilence;

    mWetSmoother.SetTarget(ModulatedPlain(kWet, context, kWetModulation));
    mWetSmoother.ProcessBlock(mWet, n);
    mThresholdSmoother.SetTarget(ModulatedPlain(kThreshold, context, kThresholdModulation));
    mRatioSmoother.SetTarget(ModulatedPlain(kRatio, context, kRatioModulation));

    SmootherAR& levelSmoother = GetSmoother<0>();
    SmootherAR& gainSmoother = GetSmoother<1>();
    gainSmoother.SetReleaseMs(ModulatedPlain(kRelease, context, kReleaseModulation), mSampleRate);

    const float ratio = mRatioSmoother.Next();
    const float c = mInfiniteRatio ? 0.0f : 1.0f / ratio;
    const float threshold = mThresholdSmoother.Next();
    // The share of the overshoot that is removed: 0.75 at ratio 4, 1 at an infinite ratio.
    const float slope = 1.0f - c;
    const float knee = mKneeWidth;

    if (mMakeupEnabled)
    {
        // 1/sqrt(2) of the static reduction at 0 dBFS, which is zero for a threshold at or above the
        // upper knee end.
        if (threshold >= knee * 0.5f)
            mMakeupGain = 1.0f;
        else if (std::fabs(threshold) >= knee * 0.5f)
            mMakeupGain = Pow10(threshold * -0.0353555f * (1.0f - c));
        else
        {
            const float t = knee * 0.5f - threshold;
            mMakeupGain = Pow10((-0.01767775f / knee) * (c - 1.0f) * (t * t));
        }
    }
    // With threshold -20, ratio 4 and no knee, the static reduction is 15 dB and the makeup about
    // 10.6 dB, a factor of 3.39.
    const float makeup = mMakeupEnabled ? mMakeupGain : 1.0f;

    const uint32_t passes = stereo ? mPassCount : 1u;
    const float g = mInputGain;
    const float outputGain = mOutputGain;
    const bool lookahead = mLookahead > 0;
    float maxReduction = 0.0f;

    for (uint32_t p = 0; p < passes; ++p)
    {
        const float* inP = p == 0 ? in0 : in1;
        float* outP = p == 0 ? out0 : out1;
        for (uint32_t k = 0; k < n; ++k)
        {
            const float a0 = g * in0[k];
            const float a1 = stereo ? g * in1[k] : 0.0f;

            // Linked channels use the louder of the two, so both get the same gain and the stereo
            // balance holds. A side chain replaces the input as the source but is scaled by the
            // same input gain.
            float x;
            if (mSideChain)
                x = stereoSideChain ? std::max(std::fabs(side1[k]), std::fabs(side0[k])) * g : std::fabs(g * side0[k]);
            else if (mLinked && stereo)
                x = std::max(std::fabs(a0), std::fabs(a1));
            else
                x = std::fabs(p == 0 ? a0 : a1);
            if (mLevelSmoothing)
                x = levelSmoother.Step(p, x);

            // 8.685889 is 20 / ln 10. Below 1e-7, which is -140 dB, the floor avoids the logarithm
            // of zero.
            const float level = x >= 1e-7f ? std::log(x) * 8.685889f : -140.0f;
            const float d = level - threshold;
            // Reduction in positive decibels. With threshold -20, slope 0.75 and level -8, d = 12
            // gives 9. A knee of 6 acts for d from -3 to 3: the quadratic gives 0 at -3, about
            // 0.56 at 0 and 2.25 at 3, where it meets the straight line.
            float reduction;
            if (mHardKnee)
                reduction = threshold < level ? d * slope : 0.0f;
            else if (knee < std::fabs(2.0f * d))
                reduction = 2.0f * d > knee ? slope * d : 0.0f;
            else
            {
                const float t = d + knee / 2.0f;
                reduction = (0.5f / knee) * (t * t) * slope;
            }

            const float s = gainSmoother.Step(p, reduction);
            // Caps the reduction after smoothing: with mGainLimit at -12, a reduction of 20 dB
            // becomes 12. The meter reads the smoother's state and so shows 20.
            const float gainDb = mLimitEnabled ? std::max(mGainLimit, -s) : -s;
            const float v = Pow10(gainDb * 0.05f);
            const float applied = lookahead ? LookaheadGain(mGainLine[p], v) : v;

            const float wet = mWet[k];
            // The factor multiplies the raw input, so g enters here too. The dry share 1 - wet is
            // part of the same factor, so under lookahead the dry signal is delayed together with
            // the wet one.
            const float total = wet * (g * outputGain * applied * makeup) + (1.0f - wet);

            if (mLinked)
            {
                if (lookahead)
                {
                    out0[k] = total * Delayed(mAudioLine[0], in0[k]);
                    if (stereo)
                        out1[k] = total * Delayed(mAudioLine[1], in1[k]);
                }
                else
                {
                    out0[k] = total * in0[k];
                    if (stereo)
                        out1[k] = total * in1[k];
                }
            }
            else
            {
                outP[k] = total * (lookahead ? Delayed(mAudioLine[p], inP[k]) : inP[k]);
            }
        }
        maxReduction = std::max(maxReduction, gainSmoother.mState[p]);
    }

    // A cubic maps decibels to the meter's range: 10 dB reads about 0.30 and 20 dB about 0.52.
    const float meter = ((maxReduction * 3.465e-6f - 0.000511f) * maxReduction + 0.03486f) * maxReduction;
    StoreOutputPlain(kOutGainReduction, std::clamp(meter, 0.0f, 1.0f));
}
} // namespace dsp
