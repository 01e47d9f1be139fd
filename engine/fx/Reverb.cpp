/*
 * Band-limits the stereo input, sums it to mono for the tank and mixes the tank's stereo output
 * with the dry input. InitImpl sets the buffers and coefficients the rest relies on; ResetImpl
 * clears the filter states and arms the flags that make the next UpdateParameters jump or
 * recompute. UpdateParameters handles gain and cut-offs once per block, while Process glides the
 * wet angle and the width per sample.
 */
#include "engine/fx/Reverb.h"

#include "engine/fx/EchoBiquad.h"
#include "engine/core/FastSinCos.h"
#include "engine/core/PlainRange.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace dsp
{
namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kInversePi = 0.31830987f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kWetScale = 0.26801017f;

// The order must follow Reverb::ParameterIndex, since OwnParameter is indexed by the enumerator
// minus kChildParameterCount.
std::vector<ModuleParameter> OwnParameters()
{
    std::vector<ModuleParameter> parameters;
    parameters.emplace_back("LPBandWith", MappingTools::kMappingExp, 100.0f, 20000.0f, 6.0f);
    parameters.emplace_back("HPBandWith", MappingTools::kMappingExp, 30.0f, 10000.0f, 6.0f);
    parameters.emplace_back("Wet", MappingTools::kMappingLinear, 0.0f, 1.0f, 1.0f);
    parameters.emplace_back("OutputGain");
    parameters.emplace_back("MSMix");
    return parameters;
}

} // namespace

Reverb::Reverb(std::string name) : ModuleContainer(std::move(name), 11, 2, OwnParameters())
{
    SetParameterMapping(kOutputGain, MappingTools::kMappingLinear, -20.0f, 20.0f, 1.0f, 0.5f, false);
    SetParameterMapping(kMSMix, MappingTools::kMappingLinear, 0.0f, 0.5f, 1.0f, 0.5f, false);
    SetParameter(kLPBandWith, 0.9995f);
    SetParameter(kHPBandWith, 0.0005f);
    SetParameter(kWet, 0.5f);
    SetParameterPlain(kOutputGain, 0.0f);
    // A plain 0.5 gives width 1 - 2 * 0.5 = 0: each side hears its own tank channel alone.
    SetParameterPlain(kMSMix, 0.5f);
}

Reverb::~Reverb() = default;

// Takes a container-wide index; below kChildParameterCount the unsigned subtraction would wrap
// round.
float Reverb::OwnPlain(uint32_t index)
{
    ModuleParameter& parameter = OwnParameter(index - kChildParameterCount);
    return ClampToParameterRange(parameter, parameter.GetPlain());
}

float Reverb::OwnModulated(const ProcessContext& context, uint32_t index, uint32_t input)
{
    return ModulatedPlainInRange(OwnParameter(index - kChildParameterCount), context, input);
}

// First-order bilinear low-pass in which c reduces to 1 / tan(pi f / fs). At f = fs / 4 that is 1,
// so b0 = b1 = 0.5 and a1 = 0, the mean of two neighbouring samples. The gain at 0 Hz is 1 for any
// c.
void Reverb::ComputeLowpass(float frequency)
{
    // Prewarped: -3 dB at the cut-off.
    const float f = EchoCutoffBelowNyquist(frequency, mFs);
    const float pf = kPi * f;
    const float c = (pf / std::tan(pf / mFs)) * kInversePi / f;
    mLowpass.b0 = 1.0f / (c + 1.0f);
    mLowpass.b1 = mLowpass.b0;
    mLowpass.a1 = (1.0f - c) / (c + 1.0f);
    mLowpassCutoff = frequency;
}

// c uses the angle instead of its tangent: a setting of 10 kHz at a 48 kHz rate has its -3 dB
// point near 8.86 kHz. b1 = -b0 blocks 0 Hz. The frequency must not be zero; the parameter's range
// starts at 30.
void Reverb::ComputeHighpass(float frequency)
{
    // Not prewarped.
    const float c = kInversePi / frequency * mFs;
    mHighpass.b0 = c / (c + 1.0f);
    mHighpass.b1 = -c / (c + 1.0f);
    mHighpass.a1 = (1.0f - c) / (c + 1.0f);
    mHighpassCutoff = frequency;
}

void Reverb::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mFs = sampleRate > 0.0f ? sampleRate : 29761.0f;
    const uint32_t blockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;

    mGainSmoother.SetSampleRate(mFs);
    // The gain smoother is stepped once per UpdateParameters call, so one step covers a block; 1
    // replaces a zero length.
    mGainSmoother.SetSamplesPerStep(blockSize > 0 ? blockSize : 1u);
    mGainSmoother.UpdateCoefficients();
    for (SmootherInterpLPF* smoother : {&mWetAngleSmoother, &mWidthSmoother})
        smoother->Prepare(mFs, 1, blockSize);

    float* buffers[7] = {};
    AllocateChannelBuffers(blockSize, mBufferStorage, buffers);
    mWetAngle = buffers[0];
    mMono = buffers[1];
    mFilteredL = buffers[2];
    mFilteredR = buffers[3];
    mWetL = buffers[4];
    mWetR = buffers[5];
    mWidth = buffers[6];
    float* scratch[3] = {};
    AllocateChannelBuffers(blockSize, mScratchStorage, scratch);
    mSine = scratch[0];
    mCosine = scratch[1];
    mSilence = scratch[2];
    mCapacity = blockSize > 0 ? RoundUpToMultipleOf4(blockSize) : 0u;
    if (mSilence != nullptr)
        FillBlock(mSilence, mCapacity, 0.0f);

    ComputeLowpass(OwnPlain(kLPBandWith));
    ComputeHighpass(OwnPlain(kHPBandWith));
}

void Reverb::ResetImpl(bool)
{
    mLowpassState[0] = mLowpassState[1] = 0.0f;
    mHighpassState[0] = mHighpassState[1] = 0.0f;
    const float gainDb = OwnPlain(kOutputGain);
    mGainSmoother.Jump(gainDb);
    mLinearGain = std::pow(10.0f, gainDb * 0.05f);
    // Set even if nothing is modulated, so that the next UpdateParameters recomputes both filters
    // although no parameter may be dirty.
    mLowpassModulated = true;
    mHighpassModulated = true;
    mFirstBlock = true;
}

bool Reverb::UpdateParameters(const ProcessContext& context)
{
    if (mFirstBlock)
    {
        // Starts from the unmodulated values; Process sets the modulated targets, so modulation
        // glides in from here.
        mWetAngleSmoother.Jump(OwnPlain(kWet) * kHalfPi);
        mWidthSmoother.Jump(1.0f - 2.0f * OwnPlain(kMSMix));
    }

    if (IsOwnDirty(kOutputGain - kChildParameterCount))
        mGainSmoother.SetTarget(OwnPlain(kOutputGain));
    if (!mGainSmoother.IsSettled())
        mLinearGain = std::pow(10.0f, mGainSmoother.Next() * 0.05f);

    const bool lowpassActive = context.ActiveInput(kInLowpass) != nullptr;
    if (IsOwnDirty(kLPBandWith - kChildParameterCount) || lowpassActive || mLowpassModulated)
        ComputeLowpass(OwnModulated(context, kLPBandWith, kInLowpass));
    // Remembered so that the block after a modulation ends recomputes once more and returns to the
    // plain cut-off.
    mLowpassModulated = lowpassActive;

    const bool highpassActive = context.ActiveInput(kInHighpass) != nullptr;
    if (IsOwnDirty(kHPBandWith - kChildParameterCount) || highpassActive || mHighpassModulated)
        ComputeHighpass(OwnModulated(context, kHPBandWith, kInHighpass));
    mHighpassModulated = highpassActive;

    mFirstBlock = false;
    return true;
}

bool Reverb::Process(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    float* outL = OutputOrNull(context, 0);
    float* outR = OutputOrNull(context, 1);
    if (n == 0 || n > mCapacity)
    {
        // Not prepared for this block: silence rather than stale samples.
        SilenceOutputs(context);
        return true;
    }
    const float* dryL = InputOrNull(context, kInLeft);
    const float* dryR = InputOrNull(context, kInRight);
    if (dryL == nullptr)
        dryL = mSilence;
    if (dryR == nullptr)
        dryR = mSilence;

    // 1. Band-limited mono sum.
    const FirstOrder lp = mLowpass;
    const FirstOrder hp = mHighpass;
    // Both channels in one loop: two independent recursions side by side.
    float lpState[2] = {mLowpassState[0], mLowpassState[1]};
    float hpState[2] = {mHighpassState[0], mHighpassState[1]};
    for (uint32_t i = 0; i < n; ++i)
    {
        const float x[2] = {dryL[i], dryR[i]};
        float h[2];
        for (int c = 0; c < 2; ++c)
        {
            // Transposed form with one state value per section: the output uses the state left by
            // the sample before, then the state is renewed from this input and output.
            const float l = lp.b0 * x[c] + lpState[c];
            lpState[c] = lp.b1 * x[c] - lp.a1 * l;
            h[c] = hp.b0 * l + hpState[c];
            hpState[c] = hp.b1 * l - hp.a1 * h[c];
        }
        mFilteredL[i] = h[0];
        mFilteredR[i] = h[1];
    }
    for (int c = 0; c < 2; ++c)
    {
        mLowpassState[c] = lpState[c];
        mHighpassState[c] = hpState[c];
    }
    for (uint32_t i = 0; i < n; ++i)
        mMono[i] = (mFilteredL[i] + mFilteredR[i]) * 0.5f;

    // 2. The tank.
    float* tankInputs[6] = {mMono, nullptr, nullptr, nullptr, nullptr, nullptr};
    // Tank inputs 1 to 5 come from reverb inputs 5 to 9; the cast only fits the pointer type of
    // the input array.
    for (uint32_t k = 1; k < 6; ++k)
        tankInputs[k] = const_cast<float*>(InputOrNull(context, kInFirstTank + k - 1));
    float* tankOutputs[2] = {mWetL, mWetR};
    ProcessContext tankContext = context;
    tankContext.mInputs = tankInputs;
    tankContext.mInputCount = 6;
    tankContext.mOutputs = tankOutputs;
    tankContext.mOutputCount = 2;
    // Cleared so that the copied context does not hand the reverb's auxiliary outputs to the tank.
    tankContext.mAuxOutputs = nullptr;
    tankContext.mAuxOutputCount = 0;
    if (!RunModule(Tank(), tankContext))
    {
        FillBlock(mWetL, n, 0.0f);
        FillBlock(mWetR, n, 0.0f);
    }

    // 3. Wet angle and width.
    mWetAngleSmoother.SetTarget(OwnModulated(context, kWet, kInWet) * kHalfPi);
    // Wet 0 gives angle 0 (dry only), 0.5 gives pi / 4 (both at about 0.707), 1 gives pi / 2 (tank
    // only).
    mWetAngleSmoother.ProcessBlock(mWetAngle, n);
    mWidthSmoother.SetTarget(1.0f - 2.0f * OwnModulated(context, kMSMix, kInMSMix));
    mWidthSmoother.ProcessBlock(mWidth, n);

    // 4. Equal-power mix.
    SinCosPolyBlock(mWetAngle, mSine, mCosine, n);
    const float g = mLinearGain;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float s = mSine[i];
        const float c = mCosine[i];
        const float k = mWidth[i];
        // Width k = 1 gives both sides the same sum of the tank channels. Left and right are both
        // computed before either is written, so an output may share a buffer with an input.
        const float left = g * (c * dryL[i] + s * kWetScale * (mWetL[i] + k * mWetR[i]));
        const float right = g * (c * dryR[i] + s * kWetScale * (mWetR[i] + k * mWetL[i]));
        if (outL != nullptr)
            outL[i] = left;
        if (outR != nullptr)
            outR[i] = right;
    }
    return true;
}
} // namespace dsp
