/*
 * Drives the signal into a cubic saturator at twice the rate and mixes the result with the dry
 * input. Process renders the gain ramps once per block, then takes each sample through an
 * upsampling filter, Saturate and a downsampling filter. Saturate works on pairs of successive
 * inputs, so the previous one is stored with the filter states of its channel. A level detector
 * shared by the channels follows the driven signal and sets the overload parameter.
 */
#include "engine/distortion/Waveshaper.h"

#include "engine/core/ParameterNameList.h"
#include "engine/distortion/DistortionHelpers.h"

#include <algorithm>
#include <cmath>

namespace dsp
{
namespace
{
constexpr float kThreshold = 1e-4f;

inline float Pow10Db(float dB)
{
    return std::pow(10.0f, dB / 20.0f);
}
} // namespace

Waveshaper::Waveshaper() : UnitModule("Waveshaper", 4, 2, kParameterCount)
{
    AddParameter(ModuleParameter(WaveshaperParameterNames[kDrive]));
    AddParameter(ModuleParameter(WaveshaperParameterNames[kOutGain]));
    AddParameter(ModuleParameter(WaveshaperParameterNames[kWet]));
    AddParameter(ModuleParameter(WaveshaperParameterNames[kOverload]));
    AddParameter(ModuleParameter(WaveshaperParameterNames[kStereo], 2u, 0.0f, 1.0f));
    AddParameter(ModuleParameter(WaveshaperParameterNames[kAutoComp]));
}

Waveshaper::~Waveshaper() = default;

// Within -1..1 this is the integral of 1.5 v - 0.5 v^3, and outside it that of a constant 1 or -1.
// The offset 0.375 joins the two: at v = 1 both forms give 0.625.
float Waveshaper::SaturatorIntegral(float v)
{
    if (v >= -1.0f && v <= 1.0f)
    {
        const float v2 = v * v;
        return 0.75f * v2 - 0.125f * v2 * v2;
    }
    return (v >= 0.0f ? v : -v) - 0.375f;
}

float Waveshaper::Saturate(float x, float p)
{
    const float d = x - p;
    // Mean of the curve between p and x. From p = 0 to x = 0.5 it is 0.1797 / 0.5 = 0.359. Smaller
    // steps would lose the difference in float rounding or divide by 0.
    if (std::fabs(d) > kThreshold)
        return (SaturatorIntegral(x) - SaturatorIntegral(p)) / d;
    if (std::fabs(x) <= 1.0f && std::fabs(p) <= 1.0f)
    {
        // The curve at the midpoint s / 2, written in terms of s. For x = p = 0.5, s = 1 and the
        // result is 0.6875.
        const float s = p + x;
        return (0.75f - 0.0625f * s * s) * s;
    }
    // Reached for close inputs with at least one beyond 1, where the curve is flat and its sign
    // suffices.
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}

float Waveshaper::CompensationDb(float driveDb)
{
    const float d = driveDb;
    // Cubic in Horner form: 0 dB of drive gives -2.94 dB, 20 dB gives -11.58 dB.
    return ((0.013674242f - 8.712121e-5f * d) * d - 0.67045456f) * d - 2.939394f;
}

void Waveshaper::ClearState()
{
    for (ChannelState& channel : mChannels)
        channel = ChannelState {};
    mDetectorLevel = 0.0f;
    mDetectorState = 0.0f;
}

void Waveshaper::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mMaximumBlockSize = static_cast<uint32_t>(std::max(maximumBlockSize, 1));
    AllocateChannelBuffers(mMaximumBlockSize, mBlockStorage, mOutputRamp, mDriveRamp, mWetRamp, mCompensationRamp);
    for (SmootherInterpLPF* smoother : {&mDriveSmoother, &mOutputSmoother, &mWetSmoother})
    {
        smoother->Prepare(sampleRate, 1);
        smoother->SetRampLength(mMaximumBlockSize);
    }
    // One-pole low-pass coefficients by the bilinear transform. At 44100 Hz, 1 / c is about 882,
    // so mDetectorB0 is about 1 / 883.
    const float c = std::tan(50.0f / sampleRate);
    mDetectorB0 = 1.0f / (1.0f / c + 1.0f);
    mDetectorB1 = mDetectorB0;
    mDetectorA1 = (1.0f - 1.0f / c) * mDetectorB0;
}

void Waveshaper::ResetImpl(bool)
{
    ClearState();
    // Jumps to the plain parameter values, so that rendering after a reset doesn't ramp from older
    // ones.
    mOutputSmoother.Jump(Pow10Db(mParameters[kOutGain].GetPlain()));
    mDriveSmoother.Jump(Pow10Db(mParameters[kDrive].GetPlain()));
    mWetSmoother.Jump(mParameters[kWet].GetPlain());
    SetParameter(kOverload, 0.0f);
}

bool Waveshaper::UpdateParameters(const ProcessContext&)
{
    if (IsDirty(kStereo))
    {
        mChannelCount = mParameters[kStereo].GetPlain() >= 1.0f ? 2 : 1;
        ClearState();
    }
    if (IsDirty(kAutoComp))
        mAutoComp = mParameters[kAutoComp].GetNormalized() > 0.5f;
    return true;
}

bool Waveshaper::Process(const ProcessContext& context)
{
    const uint32_t n = std::min(context.mBlockSize & ~3u, mMaximumBlockSize & ~3u);

    mDriveSmoother.SetTarget(Pow10Db(mParameters[kDrive].GetModulatedPlain(context, 3)));
    mDriveSmoother.ProcessBlock(mDriveRamp, mMaximumBlockSize);

    if (mAutoComp)
    {
        // The drive ramp holds linear gain, so it goes back to dB for the cubic. A gain of 1 gives
        // -2.94 dB, or a factor of 0.71.
        for (uint32_t i = 0; i < n; ++i)
            mCompensationRamp[i] = CompensationDb(20.0f * std::log10(mDriveRamp[i]));
        DbToGainBlock(n / 4, mCompensationRamp, mCompensationRamp);
    }
    else
    {
        FillBlock(mCompensationRamp, n, 1.0f);
    }

    mWetSmoother.SetTarget(mParameters[kWet].GetModulatedPlain(context, 2));
    mWetSmoother.ProcessBlock(mWetRamp, mMaximumBlockSize);
    mOutputSmoother.SetTarget(Pow10Db(mParameters[kOutGain].GetPlain()));
    mOutputSmoother.ProcessBlock(mOutputRamp, mMaximumBlockSize);

    for (int c = 0; c < mChannelCount; ++c)
    {
        float* out = static_cast<uint32_t>(c) < context.mOutputCount ? context.mOutputs[c] : nullptr;
        if (out == nullptr)
            continue;
        const float* in = static_cast<uint32_t>(c) < context.mInputCount ? context.mInputs[c] : nullptr;
        ChannelState& state = mChannels[c];
        for (uint32_t j = 0; j < n; ++j)
        {
            const float x = in != nullptr ? in[j] : 0.0f;
            const float u = mDriveRamp[j] * x;

            mDetectorLevel = mDetectorB0 * std::fabs(u) + mDetectorState;
            // mDetectorB1 - mDetectorA1 equals 1 - mDetectorB0, so the level is a running average
            // with a steady gain of 1: a constant magnitude of 0.3 settles at 0.3, above the
            // overload limit of 0.25.
            mDetectorState = mDetectorB1 * mDetectorLevel - mDetectorA1 * mDetectorLevel;

            float kept = 0.0f;
            for (int phase = 0; phase < 2; ++phase)
            {
                // The zero in the second phase doubles the rate; the numerator below has a DC gain
                // of 2 to make up for it.
                const float v = phase == 0 ? u : 0.0f;
                float* s = state.up;
                const float b = 0.08666474f * v + s[0];
                s[0] = 1.151526f * b + 0.34665895f * v + s[1];
                s[1] = 0.5199884f * v - 1.3424125f * b + s[2];
                s[2] = 0.762187f * b + 0.34665895f * v + s[3];
                s[3] = 0.08666474f * v - 0.2646184f * b;

                const float y = Saturate(b, state.previous);
                // Updated in both phases, since Saturate needs the preceding input at the doubled
                // rate.
                state.previous = b;

                float* t = state.down;
                const float k = 0.04333237f * y + t[0];
                t[0] = 1.151526f * k + 0.17332947f * y + t[1];
                t[1] = 0.2599942f * y - 1.3424125f * k + t[2];
                t[2] = 0.762187f * k + 0.17332947f * y + t[3];
                t[3] = 0.04333237f * y - 0.2646184f * k;
                if (phase == 0)
                    kept = k;
            }
            const float wet = mWetRamp[j];
            // x was read before this write, so input and output may share a buffer. The output
            // gain and compensation act on the wet part only.
            out[j] = wet * kept * mOutputRamp[j] * mCompensationRamp[j] + (1.0f - wet) * x;
        }
        SetParameter(kOverload, mDetectorLevel > 0.25f ? 1.0f : 0.0f);
    }
    return true;
}
} // namespace dsp
