/*
 * Runs each block through gain ramp, feedback return, level meter, upsampling, transfer curve,
 * tone filters, downsampling and output gain. InitImpl picks the oversampling factor and sizes the
 * buffers, UpdateParameters sets smoother targets and cached values, and Process renders with
 * both. The asymmetry ramp feeds Curve::Derive, which stores the piecewise curve that
 * Curve::Evaluate then reads for each sample. Output 0 doubles as the working buffer from the gain
 * stage to the final gain.
 */
#include "engine/distortion/PlatePreamp.h"

#include "engine/core/ModuleParameterFactory.h"
#include "engine/core/OversamplerCoefficients.h"
#include "engine/distortion/DistortionHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsp
{
namespace
{
constexpr float kKnee = 0.36f;                // P and N
constexpr float kPositiveShoulderDb = 19.53f; // GP in dB
constexpr float kNegativeShoulderDb = 20.12f; // GN in dB
constexpr double kPi = 3.14159265358979323846;

// Reaches 1 exactly at x = 3 (3 * 36 / 108) and would keep rising beyond it, so the clamp holds it
// at the limit that tanh approaches.
float RationalTanh(float x)
{
    const float x2 = x * x;
    const float t = x * (27.0f + x2) / (27.0f + 9.0f * x2);
    return std::clamp(t, -1.0f, 1.0f);
}

// Global coefficients of the cubic with value v0 and slope m0 at x0, value v1 and slope m1 at x1.
void HermiteCubic(float x0, float v0, float m0, float x1, float v1, float m1, float (&k)[4])
{
    const float h = x1 - x0;
    // Written negated so that a NaN width lands here too. A joint without width has no secant, so
    // the tangent at x0 stands in. Negative widths go on to the cubic, as the negative joint runs
    // from hiN down to loN.
    if (!(std::fabs(h) > 1e-12f))
    {
        k[0] = v0 - m0 * x0;
        k[1] = m0;
        k[2] = 0.0f;
        k[3] = 0.0f;
        return;
    }
    const float secant = (v1 - v0) / h;
    // a and b belong to v0 + m0 (x - x0) + a (x - x0)^2 + b (x - x0)^3. The lines below multiply
    // this out into powers of x, so Evaluate needs no x0.
    const float a = (3.0f * secant - 2.0f * m0 - m1) / h;
    const float b = (m0 + m1 - 2.0f * secant) / (h * h);
    k[3] = b;
    k[2] = a - 3.0f * b * x0;
    k[1] = m0 - 2.0f * a * x0 + 3.0f * b * x0 * x0;
    k[0] = v0 - m0 * x0 + a * x0 * x0 - b * x0 * x0 * x0;
}

using dsp::parameters::Linear;

float DbToLinear(float dB)
{
    return std::pow(10.0f, dB * 0.05f);
}
} // namespace

// Expects s in 0..1, as ClampAsymmetry delivers. Growing s widens the positive joint and narrows
// the negative one: s = 0 gives joints 0..0.72 and -0.72..0, s = 1 gives 0..0.86 and -0.37..-0.35,
// which is nearly a sharp corner.
void PlatePreamp::Curve::Derive(float s, bool exactTanh)
{
    auto T = [exactTanh](float x) { return exactTanh ? std::tanh(x) : RationalTanh(x); };
    const float P = kKnee;
    const float N = kKnee;
    gp = std::pow(10.0f, kPositiveShoulderDb * 0.05f);
    gn = std::pow(10.0f, kNegativeShoulderDb * 0.05f);
    const float a = 0.36f + 0.14f * s;
    const float b = 0.36f - 0.35f * s;
    loP = std::clamp(P - a, 0.0f, 1.0f);
    hiP = std::clamp(P + a, 0.0f, 1.0f);
    hiN = std::clamp(b - N, -1.0f, 0.0f);
    loN = std::clamp(-N - b, -1.0f, 0.0f);
    // kp and kn are negative because T is below 1 here, so subtracting their terms in Evaluate
    // makes the shoulders rise. cp cancels the tanh term at x = P, which puts the positive
    // shoulder through (P, tanh P); cn does the same at -N. With kp near -0.092 the positive side
    // levels off at about 0.346.
    kp = (T(P * P) - 1.0f) / gp;
    cp = kp * T(gp * P - P);
    kn = (T(N * N) - 1.0f) / gn;
    cn = kn * T((1.0f - gn) * N);
    tanhP = T(P);
    tanhN = T(N);

    const float tLoP = T(loP);
    const float tUp = T(gp * hiP - P);
    const float upper = tanhP - kp * tUp + cp;
    // The core's slope 1 - tanh^2 at one end and the shoulder's own derivative at the other keep
    // the curve free of corners where the segments meet.
    HermiteCubic(loP, tLoP, 1.0f - tLoP * tLoP, hiP, upper, kp * gp * (tUp * tUp - 1.0f), c);

    const float tHiN = T(hiN);
    const float tLow = T(gn * loN + N);
    const float lower = cn - kn * tLow - tanhN;
    HermiteCubic(hiN, tHiN, 1.0f - tHiN * tHiN, loN, lower, kn * gn * (tLow * tLow - 1.0f), d);

    // The shoulders are evaluated with the exact function even when the joints came from the
    // approximation.
    tanhP = std::tanh(P);
    tanhN = std::tanh(N);
}

// The segments are tested from the top down, so one bound per test is enough. At s = 0 both joints
// touch zero, and x = 0 falls through to the core and gives 0. NaN fails each test and leaves
// through the last line, still NaN.
float PlatePreamp::Curve::Evaluate(float x) const
{
    if (x >= hiP)
        return tanhP - kp * std::tanh(gp * x - kKnee) + cp;
    if (x > loP)
        return ((c[3] * x + c[2]) * x + c[1]) * x + c[0];
    if (x >= hiN)
        return std::tanh(x);
    if (x > loN)
        return ((d[3] * x + d[2]) * x + d[1]) * x + d[0];
    return cn - kn * std::tanh(gn * x + kKnee) - tanhN;
}

// Two fits that meet at 3.413 dB for g = 0, so the compensation does not jump when the drive
// crosses zero. g = 10 gives -9.775 / 2.615, about -3.74 dB; g = -10 gives about 10.79 dB.
float PlatePreamp::Comp(float g)
{
    if (g > 0.0f)
        return (3.413f - 1.318776f * g) / (1.0f + (0.1659961f - 0.0004504937f * g) * g);
    return (((2.893e-6f * g + 4.136e-4f) * g + 0.02064f) * g - 0.5696f) * g + 3.413f;
}

PlatePreamp::PlatePreamp()
    : UnitModule("PlatePreamp", 3, 2, kParameterCount), mOversampler(2, PreampOversamplerFilterSets.at(2))
{
    // The order must follow the Parameter enum, whose values index mParameters.
    AddParameter(Linear("Gain", 0.0f, 60.0f));
    AddParameter(ModuleParameter("Asymmetry"));
    AddParameter(ModuleParameter("MeterValue"));
    AddParameter(ModuleParameter("AutoComp", 2u, 0.0f, 1.0f));
    AddParameter(ModuleParameter("ConfFeedbackOn", 2u, 0.0f, 1.0f));
    AddParameter(Linear("ConfGainStagingIn", -60.0f, 60.0f));
    AddParameter(Linear("ConfGainStagingOut", -60.0f, 60.0f));

    mFollower.SetParameterPlain(EnvFollower::kAttack, 0.001f);
    mFollower.SetParameterPlain(EnvFollower::kRelease, 0.5f);
    mFollower.SetParameter(EnvFollower::kStereoInput, 0.0f);

    // Marking these dirty lets UpdateParameters copy them into its cached fields; mAutoComp, for
    // one, starts false although the parameter is set to 1. "Gain" needs no mark because it is
    // read in each block.
    SetParameterPlain(kAsymmetry, 0.0f);
    MarkDirty(kAsymmetry);
    SetParameter(kAutoComp, 1.0f);
    MarkDirty(kAutoComp);
    SetParameterPlain(kConfGainStagingIn, 0.0f);
    MarkDirty(kConfGainStagingIn);
    SetParameterPlain(kConfGainStagingOut, 0.0f);
    MarkDirty(kConfGainStagingOut);
    mCurve.Derive(0.0f, true);
}

PlatePreamp::~PlatePreamp() = default;

// The comparisons turn NaN into 0, where std::clamp would let it through.
float PlatePreamp::ClampAsymmetry(float s)
{
    return s > 0.0f ? (s < 1.0f ? s : 1.0f) : 0.0f;
}

// Frequencies are relative to the oversampled rate, so mFactor and mSampleRate must be set first.
// Coefficients are divided by a0 because Section::Run assumes a leading 1. The filter memory is
// cleared as well, which ResetImpl relies on.
void PlatePreamp::ComputeToneNetwork()
{
    const double rate = static_cast<double>(mFactor) * static_cast<double>(mSampleRate);
    auto omega = [rate](double f) { return 2.0 * kPi * f / rate; };
    {
        // At 192 kHz w is about 0.00036 and 1 - cos(w) about 6.5e-8, close to the spacing of
        // floats just below 1, so this section needs double precision.
        const double w = omega(11.0);
        const double sn = std::sin(w), cs = std::cos(w);
        const double alpha = sn * 0.70422535211267612;
        const double a0 = 1.0 + alpha;
        mHighPass.b0 = (1.0 + cs) / 2.0 / a0;
        mHighPass.b2 = mHighPass.b0;
        mHighPass.b1 = -(1.0 + cs) / a0;
        mHighPass.a1 = -2.0 * cs / a0;
        mHighPass.a2 = (1.0 - alpha) / a0;
    }
    {
        const double w = omega(5000.0);
        const double sn = std::sin(w), cs = std::cos(w);
        // The shelf has gain 1 at DC and A squared, about 0.8035, at the top of the band.
        const double A = 0.89639618585742131;
        const double beta = 1.7214218473076752 * sn; // 2 sqrt(A) alpha
        const double D = (A + 1.0) - (A - 1.0) * cs + beta;
        mShelf.b0 = A * ((A + 1.0) + (A - 1.0) * cs + beta) / D;
        mShelf.b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs) / D;
        mShelf.b2 = A * ((A + 1.0) + (A - 1.0) * cs - beta) / D;
        mShelf.a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs) / D;
        mShelf.a2 = ((A + 1.0) - (A - 1.0) * cs - beta) / D;
    }
    {
        const double w = omega(20750.0);
        const double sn = std::sin(w), cs = std::cos(w);
        const double alpha = sn * 0.73529411764705876;
        const double a0 = 1.0 + alpha;
        mLowPass.b0 = (1.0 - cs) / 2.0 / a0;
        mLowPass.b2 = mLowPass.b0;
        mLowPass.b1 = (1.0 - cs) / a0;
        mLowPass.a1 = -2.0 * cs / a0;
        mLowPass.a2 = (1.0 - alpha) / a0;
    }
    mHighPass.Clear();
    mShelf.Clear();
    mLowPass.Clear();
}

void PlatePreamp::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mSampleRate = sampleRate;
    mMaximumBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    mInvMaximumBlockSize = mMaximumBlockSize > 0 ? 1.0f / static_cast<float>(mMaximumBlockSize) : 1.0f;

    // Rates outside these four keep factor 1 and bypass the oversampler. The listed ones end at
    // 176.4 or 192 kHz, for example 44100 * 4 = 88200 * 2.
    mFactor = 1;
    if (mOversamplingEnabled)
    {
        const auto rate = static_cast<int64_t>(sampleRate);
        if (rate == 44100 || rate == 48000)
            mFactor = 4;
        else if (rate == 88200 || rate == 96000)
            mFactor = 2;
    }
    if (mFactor >= 2)
        mOversampler = Oversampler(mFactor, PreampOversamplerFilterSets.at(mFactor));

    ComputeToneNetwork();
    mCurve.Derive(0.0f, true);

    for (SmootherInterpLPF* smoother : {&mGainSmoother, &mAsymmetrySmoother})
    {
        smoother->Prepare(sampleRate, 1);
        smoother->SetRampLength(mMaximumBlockSize);
    }

    mFollower.Init(sampleRate, maximumBlockSize);

    // The upsampled, processed and asymmetry buffers receive mFactor * n samples, up to four times
    // the block size, so the size requested here must not drop below that.
    AllocateChannelBuffers(10u * mMaximumBlockSize, mBufferStorage, mFollowerOut, mUpsampled, mProcessed, mGainRamp,
                           mAsymmetryRamp, mCompRamp);
}

// The gain smoother and mCompState are not set here; UpdateParameters jumps them while
// mNeedsUpdate is set.
void PlatePreamp::ResetImpl(bool resetParameters)
{
    ComputeToneNetwork();
    mOversampler.Clear();
    mFollower.Reset(resetParameters);
    const float s = ClampAsymmetry(BoundedPlain(mParameters[kAsymmetry]));
    mAsymmetrySmoother.Jump(s);
    mCurve.Derive(s, true);
}

float PlatePreamp::ModulatedGain(const ProcessContext& context)
{
    return BoundedModulatedPlain(mParameters[kGain], context, 1);
}

bool PlatePreamp::UpdateParameters(const ProcessContext& context)
{
    if (IsDirty(kConfFeedbackOn))
        mFeedback = mParameters[kConfFeedbackOn].GetNormalized() > 0.5f;
    if (IsDirty(kConfGainStagingIn))
        mStagingIn = BoundedPlain(mParameters[kConfGainStagingIn]);
    if (IsDirty(kConfGainStagingOut))
        mOutputGain = DbToLinear(BoundedPlain(mParameters[kConfGainStagingOut]));
    if (IsDirty(kAutoComp))
        mAutoComp = mParameters[kAutoComp].GetNormalized() > 0.5f;
    // Jumping the gain and its compensation together lets the first block start at the right level
    // instead of gliding from stale values.
    if (mNeedsUpdate)
    {
        const float g = ModulatedGain(context) + BoundedPlain(mParameters[kConfGainStagingIn]);
        mGainSmoother.Jump(g);
        mCompState = DbToLinear(Comp(g));
    }
    if (IsDirty(kAsymmetry))
    {
        const float s = ClampAsymmetry(BoundedPlain(mParameters[kAsymmetry]));
        if (static_cast<double>(s) != mAsymmetrySmoother.GetRampValue())
            mAsymmetrySmoother.SetTarget(s);
    }
    // Evaluated in each block without a dirty check, because the modulation input can move the
    // gain while the parameter rests. The comparison avoids setting a target the ramp already has.
    const float g = ModulatedGain(context) + mStagingIn;
    if (static_cast<double>(g) != mGainSmoother.GetRampValue())
        mGainSmoother.SetTarget(g);
    return true;
}

bool PlatePreamp::Process(const ProcessContext& context)
{
    // Rounds down to a multiple of four and caps at the allocated size: a block of 510 renders 508
    // samples.
    const uint32_t n = std::min(context.mBlockSize & ~3u, mMaximumBlockSize);
    float* out = OutputOrNull(context, 0);
    if (n == 0 || out == nullptr || mGainRamp == nullptr)
        return true;
    const float* in = InputOrNull(context, 0);
    const float* feedback = mFeedback ? InputOrNull(context, 2) : nullptr;

    // Gain stage into output 0.
    mGainSmoother.ProcessBlock(mGainRamp, n);
    for (uint32_t i = 0; i < n; ++i)
    {
        // The feedback return is added after the gain, so the drive does not multiply the loop.
        // Without an audio input the return still passes.
        float y = in != nullptr ? in[i] * CephesDbToGain(mGainRamp[i]) : 0.0f;
        if (feedback != nullptr)
            y += feedback[i];
        out[i] = y;
    }

    // Comp is evaluated once per block, at the last value of the smoothed gain, and the ramp
    // carries the factor there from the previous block's end. At 0 dB the factor is about 1.48.
    if (mAutoComp)
        mCompState = RenderLinearRamp(n, mCompRamp, mCompState, DbToLinear(Comp(mGainRamp[n - 1])),
                                      mInvMaximumBlockSize);

    // The follower measures the gained signal now in output 0.
    {
        // Must run before Downsample or the memcpy overwrites out. Only the follower's first
        // output sample is published.
        float* followerInputs[1] = {out};
        float* followerOutputs[1] = {mFollowerOut};
        ProcessContext followerContext = context;
        followerContext.mInputs = followerInputs;
        followerContext.mInputCount = 1;
        followerContext.mOutputs = followerOutputs;
        followerContext.mOutputCount = 1;
        RunModule(mFollower, followerContext);
        SetParameter(kMeterValue, std::clamp(mFollowerOut[0], 0.0f, 1.0f));
    }

    const uint32_t total = mFactor * n;
    if (mFactor > 1)
        mOversampler.Upsample(out, mUpsampled, n);
    else
        std::memcpy(mUpsampled, out, n * sizeof(float));

    // The ramp has one value per oversampled sample. Derive is costly, so it runs per sample only
    // while the ramp moves, using the rational tanh; otherwise the stored mCurve is reused.
    mAsymmetrySmoother.ProcessBlock(mAsymmetryRamp, total);
    const bool gliding = !mAsymmetrySmoother.IsSettled();
    for (uint32_t i = 0; i < total; ++i)
    {
        if (gliding)
            mCurve.Derive(mAsymmetryRamp[i], false);
        const float y = mCurve.Evaluate(mUpsampled[i]);
        // The high-pass comes right after the curve and removes the DC offset that an asymmetric
        // curve produces.
        const double filtered = mLowPass.Run(mShelf.Run(mHighPass.Run(static_cast<double>(y))));
        mProcessed[i] = static_cast<float>(filtered);
    }

    if (mFactor > 1)
        mOversampler.Downsample(mProcessed, out, n);
    else
        std::memcpy(out, mProcessed, n * sizeof(float));

    // This copy has to precede the loops below, which scale out in place.
    if (mFeedback)
        if (float* send = OutputOrNull(context, 1))
            std::memcpy(send, out, n * sizeof(float));

    if (mAutoComp)
    {
        for (uint32_t i = 0; i < n; ++i)
            out[i] *= mCompRamp[i] * mOutputGain;
    }
    else
    {
        for (uint32_t i = 0; i < n; ++i)
            out[i] *= mOutputGain;
    }
    return true;
}
} // namespace dsp
