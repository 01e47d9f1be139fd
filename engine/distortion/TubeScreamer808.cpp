/*
 * Models an overdrive circuit sample by sample: a coupling high-pass, a clipping stage with a
 * closed-form diode solution, and a tone filter, mixed with the dry input. InitImpl derives
 * everything that depends on the sample rate, and ResetImpl must follow it, because the drive
 * constants are built from mZ3. Process smooths the four controls once per block and recomputes
 * the drive and tone constants only when their values change. It also tracks an input envelope
 * that feeds the LED parameter.
 */
#include "engine/distortion/TubeScreamer808.h"

#include "engine/core/ParameterNameList.h"

#include <algorithm>
#include <cmath>

namespace dsp
{
TubeScreamer808::TubeScreamer808() : UnitModule("TS808", 6, 2, kParameterCount)
{
    AddParameter(ModuleParameter(TubeScreamer808ParameterNames[kDryWet]));
    AddParameter(ModuleParameter(TubeScreamer808ParameterNames[kDrive]));
    AddParameter(ModuleParameter(TubeScreamer808ParameterNames[kTone]));
    AddParameter(ModuleParameter(TubeScreamer808ParameterNames[kLevel]));
    AddParameter(ModuleParameter(TubeScreamer808ParameterNames[kStereo]));
    // The range corresponds to gains of 0.01 to 100, which keeps the reciprocal in
    // UpdateParameters finite.
    AddParameter(ModuleParameter(TubeScreamer808ParameterNames[kInGainCompensated], MappingTools::kMappingLinear,
                                 -40.0f, 40.0f, 1.0f));
    AddParameter(ModuleParameter(TubeScreamer808ParameterNames[kClippingLED]));
    SetParameter(kStereo, 1.0f);
    SetParameterPlain(kInGainCompensated, 0.0f);
}

TubeScreamer808::~TubeScreamer808() = default;

float TubeScreamer808::WrightOmega(float x)
{
    if (x > 20.0f)
        return x - std::log(x);
    if (x > 0.0f)
    {
        const float p = ((0.00014539552f - 1.6799623e-6f * x) * x - 0.004629406f) * x + 0.07086761f;
        return (p * x + 0.36189625f) * x + 0.56714326f;
    }
    if (x >= -7.0f)
    {
        const float p = ((0.000116507035f - 1.7108663e-5f * x) * x + 0.008224752f) * x + 0.08612126f;
        return (p * x + 0.36189625f) * x + 0.56714326f;
    }
    return 0.0f;
}

// Needs mZ3 from InitImpl. Drive 0..1 moves mR from 51000 to 551000, and mK8 * mZ3 is mR in
// parallel with mZ3.
void TubeScreamer808::ComputeDriveConstants(float drive)
{
    mR = 500000.0f * drive + 51000.0f;
    mK8 = mR / (mR + mZ3);
    mRp = mK8 * mZ3 + 0.568f;
    mG = 5.04e-9f * mRp;
    mK11 = 0.5f * mK8 * mZ3 / mRp;
    // With q = 5.5620887e-8 * mRp this is ln(q) + q, whose exact omega is q. Then 0.09061344 * q
    // equals mG, so zero into the diode pair reflects zero. The constants here and in Process must
    // change together.
    mH = std::log(5.5620887e-8f * mRp) + 5.5620887e-8f * mRp;
}

void TubeScreamer808::ComputeToneCoefficients(float tone)
{
    const float* c = mC;
    const float t = tone;
    const float p = (c[29] * t + c[28]) * t;
    // Dividing by the leading denominator term normalises the filter. The tone terms cancel at DC,
    // where the gain is 40000 / 44000, about 0.909, for every tone position.
    const float q = 1.0f / ((c[26] * t + c[25]) * t + c[24]);
    mToneB0 = (p + c[27]) * q;
    mToneB1 = 20000.0f * q;
    mToneB2 = (c[30] - p) * q;
    mToneA1 = ((t - 1.0f) * c[32] * t + c[31]) * q;
    mToneA2 = ((c[35] * t + c[34]) * t + c[33]) * q;
}

void TubeScreamer808::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    // The factor of the bilinear transform, 2 * sampleRate; all the circuit constants below depend
    // on it.
    const float a = 2.0f * sampleRate;
    mHighPassM = 0.01377f * a / (1.0f + 0.013797f * a);
    mHighPassK = (1.0f - 0.013797f * a) / (1.0f + 0.013797f * a);

    const float z1 = 1000000.0f / a;
    mA1 = z1 / (z1 + 10000.0f);
    const float z2 = 21276596.0f / a;
    mA2 = 2.0f * z2 / (z2 + 4700.0f);
    mA3 = 0.5f / z2;
    mZ3 = 1.9607843e10f / a;

    float* c = mC;
    c[24] = (1.0648e-4f * a + 4.9324f) * a + 11000.0f;
    c[25] = (0.0121f * a + 58.3f) * a;
    c[26] = (-60.5f - 0.0121f * a) * a;
    c[27] = 0.484f * a + 10000.0f;
    c[28] = 57.2f * a;
    c[29] = -55.0f * a;
    c[30] = 10000.0f - 0.484f * a;
    c[31] = 22000.0f - 2.1296e-4f * a * a;
    c[32] = 0.0242f * a * a;
    c[33] = (1.0648e-4f * a - 4.9324f) * a + 11000.0f;
    c[34] = (0.0121f * a - 58.3f) * a;
    c[35] = (60.5f - 0.0121f * a) * a;

    ComputeToneCoefficients(mToneValue);
    // One-pole envelope coefficient with a time constant of 0.2 s.
    mDetectorCoefficient = 1.0f - std::exp(-5.0f / sampleRate);

    // Process advances these smoothers once per block, so one step stands for a whole block; the
    // lower bound keeps it at one sample or more.
    const auto steps = static_cast<uint32_t>(std::max(maximumBlockSize, 1));
    for (SmootherLPF* smoother : {&mDryWetSmoother, &mDriveSmoother, &mToneSmoother, &mLevelSmoother})
        smoother->Prepare(sampleRate, steps);
}

void TubeScreamer808::ResetImpl(bool)
{
    // The constants and mDriveValue are set to the same drive, so the comparison in Process stays
    // valid. The tone coefficients are not recomputed here, which is why mToneStale has to force
    // it.
    ComputeDriveConstants(0.0f);
    mDriveValue = 0.0f;
    for (ChannelState& channel : mChannels)
        channel = ChannelState {};
    mEnvelope = 0.0f;
    mToneValue = 0.0f;
    mToneStale = true;
    mDryWetSmoother.Jump(ClampNormalized(mParameters[kDryWet].GetNormalized()));
    mDriveSmoother.Jump(ClampNormalized(mParameters[kDrive].GetNormalized()));
    mToneSmoother.Jump(ClampNormalized(mParameters[kTone].GetNormalized()));
    mLevelSmoother.Jump(ClampNormalized(mParameters[kLevel].GetNormalized()));
    SetParameter(kClippingLED, 0.0f);
}

bool TubeScreamer808::UpdateParameters(const ProcessContext&)
{
    if (IsDirty(kStereo))
        mChannelCount = mParameters[kStereo].GetNormalized() >= 0.5f ? 2 : 1;
    if (IsDirty(kInGainCompensated))
    {
        const float dB = mParameters[kInGainCompensated].GetPlain();
        // The inverse is applied to the wet signal at the end, so this gain changes how hard the
        // clipper is driven without scaling the overall level with it. 20 dB gives 10 going in and
        // 0.1 coming out.
        mInputGain = std::pow(10.0f, dB / 20.0f);
        mInvInputGain = 1.0f / mInputGain;
    }
    return true;
}

bool TubeScreamer808::Process(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;

    // Control positions are kept to 0..1: outside it the tone network is unstable.
    mDryWetSmoother.SetTarget(ClampNormalized(mParameters[kDryWet].GetModulatedPlain(context, 2)));
    mDriveSmoother.SetTarget(ClampNormalized(mParameters[kDrive].GetModulatedPlain(context, 3)));
    mToneSmoother.SetTarget(ClampNormalized(mParameters[kTone].GetModulatedPlain(context, 4)));
    mLevelSmoother.SetTarget(ClampNormalized(mParameters[kLevel].GetModulatedPlain(context, 5)));
    // Stepped before the channel loop, so that all channels share the same values, held constant
    // for the block.
    const float w = mDryWetSmoother.Next();
    const float d = mDriveSmoother.Next();
    const float tone = mToneSmoother.Next();
    const float l = mLevelSmoother.Next();

    if (d != mDriveValue)
    {
        ComputeDriveConstants(d);
        mDriveValue = d;
    }
    if (tone != mToneValue || mToneStale)
    {
        ComputeToneCoefficients(tone);
        mToneValue = tone;
        mToneStale = false;
    }
    const float level = l * 0.9783966f;

    for (int ch = 0; ch < mChannelCount; ++ch)
    {
        float* out = static_cast<uint32_t>(ch) < context.mOutputCount ? context.mOutputs[ch] : nullptr;
        if (out == nullptr)
            continue;
        const float* in = static_cast<uint32_t>(ch) < context.mInputCount ? context.mInputs[ch] : nullptr;
        ChannelState& st = mChannels[ch];
        for (uint32_t j = 0; j < n; ++j)
        {
            const float x = in != nullptr ? in[j] : 0.0f;
            // A single envelope serves the LED, so only the first channel advances it. It reads
            // the input before any gain.
            if (ch == 0)
                mEnvelope += (std::fabs(x) - mEnvelope) * mDetectorCoefficient;

            // Input coupling high-pass.
            const float o = mInputGain * mHighPassM * x;
            const float t = o + st.highPass;
            st.highPass = -(mHighPassK * t + o);

            // Clipping stage adaptors.
            const float u1 = (st.s1 + t) * mA1;
            // Uses s1 before its update in the next line; swapping the two would change the
            // result.
            const float v = st.s1 + t - u1;
            st.s1 = st.s1 - 2.0f * u1;
            const float u2 = (st.s2 + v) * mA2;
            st.s2 = st.s2 - u2;
            // Proportional to mR, so full drive pushes the diodes about 10.8 times harder than
            // zero drive.
            const float e = u2 * mA3 * mR;

            // Symmetric diode pair.
            const float a = (e - st.s3) * mK8 - e;
            float r;
            if (a >= 0.0f)
                r = mG + a - 0.09061344f * WrightOmega(mH + 22.071781f * a);
            else
                r = a - mG + 0.09061344f * WrightOmega(mH - 22.071781f * a);
            const float b = (a - r) * mK11 - a;
            st.s3 = 2.0f * b - st.s3;
            // Adds the unclipped v to the limited voltage, so the input still comes through when
            // the diodes conduct.
            const float z = b + v;

            // Tone network.
            const float y = mToneB0 * z + st.tone1;
            st.tone1 = mToneB1 * z - mToneA1 * y + st.tone2;
            st.tone2 = mToneB2 * z - mToneA2 * y;

            // Level and the inverse input gain affect only the wet part; at w = 0 the input passes
            // unchanged.
            out[j] = y * level * w * mInvInputGain + (1.0f - w) * x;
        }
    }

    // Uses the drive parameter without modulation or smoothing. Drive 0.5 with an envelope of 0.2
    // gives about 0.306; products below roughly 0.0032 leave the LED at 0.
    const float led = mParameters[kDrive].GetNormalized() * mEnvelope * 3.1565657f - 0.010101011f;
    SetParameter(kClippingLED, led > 0.0f ? (led < 1.0f ? led : 1.0f) : 0.0f);
    return true;
}
} // namespace dsp
