/*
 * Sends up to two channels through a piecewise soft-clipping harmonic stage and then a logarithmic
 * overdrive stage, each with its own gain, compensation, bypass fade and meter. UpdateParameters
 * fills the ramp buffers for the block and decides which stages are off; Process reads those
 * buffers, so it must follow with the same block size. Curve sets for the types are built once in
 * the constructor, and a type change is hidden by fading the harmonic output to silence and back.
 */
#include "engine/distortion/RampartDisto.h"

#include "engine/core/ModuleParameterFactory.h"
#include "engine/distortion/DistortionHelpers.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dsp
{
namespace
{
// One row per harmonic type, from which MakeCurveSet derives the segments. The half-widths must be
// above zero, because HermiteCubic divides by the knee length.
struct TypeRow
{
    float a;         // upper threshold
    float upperGain; // dB
    float c;         // upper knee half-width
    float d;         // lower threshold
    float lowerGain; // dB
    float f;         // lower knee half-width
    float ceiling;   // meter ceiling, dB
    // Equals 1 / (60 + ceiling): a ceiling of -2.5 dB gives 1 / 57.5 = 0.017391. Change both
    // together, or the meter no longer ends at 1.
    float ceilingReciprocal;
    float calibration;
};

constexpr TypeRow kTypes[RampartDisto::kTypeCount] = {
    {0.17057292f, 10.677083f, 0.057291668f, 0.044270832f, 13.0859375f, 0.0026041667f, -2.5f, 0.017391304f, 1.00053f},
    {0.08203125f, 12.239583f, 0.0390625f, 0.10677083f, 12.434896f, 0.053385418f, -6.0f, 0.018518519f, 0.99992f},
    {0.032552082f, 20.182291f, 0.01f, 0.037760418f, 20.898438f, 0.01953125f, -10.0f, 0.02f, 1.00009f},
};

constexpr float kOverdriveLimit = 1404.0f;
constexpr float kMakeup = 17.782795f; // +25 dB

// The cubic through (xa, ya) with slope ma and (xb, yb) with slope mb, as k0 + k1 x + k2 x^2 + k3 x^3.
void HermiteCubic(double xa, double ya, double ma, double xb, double yb, double mb, float (&k)[4])
{
    // Worked in double because the knees can be very narrow, about 0.0052 for the lower knee of
    // type 0, and the division by length squared makes large terms that nearly cancel in k[0] and
    // k[1].
    const double length = xb - xa;
    const double secant = (yb - ya) / length;
    const double c2 = (3.0 * secant - 2.0 * ma - mb) / length;
    const double c3 = (ma + mb - 2.0 * secant) / (length * length);
    k[3] = static_cast<float>(c3);
    k[2] = static_cast<float>(c2 - 3.0 * c3 * xa);
    k[1] = static_cast<float>(ma - 2.0 * c2 * xa + 3.0 * c3 * xa * xa);
    k[0] = static_cast<float>(ya - ma * xa + c2 * xa * xa - c3 * xa * xa * xa);
}

// Builds a core of Saturate between y1 and x0, a knee on each side and a steeper shoulder beyond.
// Type 0 has knees at -0.0469..-0.0417 and 0.1133..0.2279. The thresholds must keep y0 < y1 < x0 <
// x1, the order Shape tests.
RampartDisto::CurveSet MakeCurveSet(const TypeRow& row)
{
    RampartDisto::CurveSet s;
    const auto T = RampartDisto::Saturate;
    s.a = row.a;
    s.d = row.d;
    s.g = std::pow(10.0f, row.upperGain * 0.05f);
    s.h = std::pow(10.0f, row.lowerGain * 0.05f);
    s.x0 = row.a - row.c;
    s.x1 = row.a + row.c;
    s.y0 = -row.d - row.f;
    s.y1 = row.f - row.d;
    // r and v are negative, since Saturate stays below 1 for these small squares, so the
    // subtractions in Shape give rising shoulders. pHigh and pLow place the shoulders through (a,
    // T(a)) and (-d, -T(d)).
    s.r = (T(row.a * row.a) - 1.0f) / s.g;
    s.v = (T(row.d * row.d) - 1.0f) / s.h;
    s.pHigh = T((s.g - 1.0f) * row.a) * s.r + T(row.a);
    s.pLow = T((1.0f - s.h) * row.d) * s.v - T(row.d);

    const float tx0 = T(s.x0);
    const float tu = T(s.g * s.x1 - s.a);
    // The end slopes are the derivatives of core and shoulder, taking 1 - t^2 as the slope of the
    // saturator, so the knee joins both without a corner.
    HermiteCubic(s.x0, tx0, 1.0 - static_cast<double>(tx0) * tx0, s.x1, s.pHigh - tu * s.r,
                 (static_cast<double>(tu) * tu - 1.0) * s.g * s.r, s.upper);

    const float ty1 = T(s.y1);
    const float tl = T(s.h * s.y0 + s.d);
    HermiteCubic(s.y0, s.pLow - tl * s.v, (static_cast<double>(tl) * tl - 1.0) * s.h * s.v, s.y1, ty1,
                 1.0 - static_cast<double>(ty1) * ty1, s.lower);
    return s;
}

inline float Cubic(const float (&k)[4], float x)
{
    return ((k[3] * x + k[2]) * x + k[1]) * x + k[0];
}

inline float Pow10Db(float dB)
{
    return std::pow(10.0f, dB / 20.0f);
}

using dsp::parameters::Linear;

// Input `index` of the context, null when absent.
} // namespace

RampartDisto::RampartDisto(std::string name) : UnitModule(std::move(name), 4, 4, kParameterCount)
{
    // Registration order must match the indices used with mParameters, such as kHarmDistGain.
    AddParameter(Linear("HarmDistGain", -25.0f, 5.0f));
    AddParameter(Linear("OverdriveGain", -25.0f, 25.0f));
    AddParameter(Linear("OutputGain", -30.0f, 12.0f));
    AddParameter(ModuleParameter("HarmDistType", 3u, 0.0f, 1.0f));
    AddParameter(ModuleParameter("HarmDistTHDLevel"));
    AddParameter(ModuleParameter("OverdriveTHDLevel"));
    AddParameter(ModuleParameter("AutoComp", 2u, 0.0f, 1.0f));
    AddParameter(ModuleParameter("ConfFeedbackOn"));
    AddParameter(ModuleParameter("ConfAutoCompAlt", 2u, 0.0f, 1.0f));

    // Both gains start at their minimum, the setting at which the stages count as off.
    SetParameterPlain(kHarmDistGain, -25.0f);
    SetParameterPlain(kOverdriveGain, -25.0f);
    SetParameterPlain(kOutputGain, 0.0f);
    SetParameterPlain(kHarmDistType, 0.0f);
    SetParameterPlain(kAutoComp, 0.0f);
    SetParameter(kConfFeedbackOn, 0.0f);
    SetParameter(kConfAutoCompAlt, 0.0f);

    for (int t = 0; t < kTypeCount; ++t)
        mCurveSets[t] = MakeCurveSet(kTypes[t]);
    SelectType(0);

    for (EnvFollower* follower : {&mHarmonicFollower, &mOverdriveFollower})
    {
        follower->SetParameter(EnvFollower::kAttack, 0.0f);
        follower->SetParameter(EnvFollower::kRelease, 0.15f);
        follower->SetParameter(EnvFollower::kStereoInput, 1.0f);
        follower->SetParameterPlain(EnvFollower::kRmsWindowDurationMs, 0.0f);
        follower->SetParameterPlain(EnvFollower::kFixedLinearGain, 1.0f);
    }
}

RampartDisto::~RampartDisto() = default;

// Reaches exactly 1 at u = 3 and would grow past it, hence the limits. NaN passes through.
float RampartDisto::Saturate(float u)
{
    const float u2 = u * u;
    const float t = u * (27.0f + u2) / (27.0f + 9.0f * u2);
    return t < -1.0f ? -1.0f : (t > 1.0f ? 1.0f : t);
}

// Segments are tested from high to low, so each test needs one bound. NaN fails them all and comes
// out of the lower shoulder as NaN.
float RampartDisto::Shape(const CurveSet& s, float x)
{
    if (x >= s.x1)
        return s.pHigh - Saturate(s.g * x - s.a) * s.r;
    if (x > s.x0)
        return Cubic(s.upper, x);
    if (x >= s.y1)
        return Saturate(x);
    if (x > s.y0)
        return Cubic(s.lower, x);
    return s.pLow - Saturate(s.h * x + s.d) * s.v;
}

// l is the harmonic gain in dB. At the minimum of -25 dB both fits return 25 dB and cancel the
// gain, so a stage being switched on starts near the level of the dry signal.
float RampartDisto::HarmonicCompensationDb(int type, float l)
{
    if (type == 2)
        return (3.770503f - 0.48302975f * l) / (1.0f + (0.00037487823f * l + 0.02401796f) * l);
    return (0.95002043f - 0.8298245f * l) / (1.0f + (0.00017267543f * l + 0.009603872f) * l);
}

// Adds a scaled asinh, written out as a logarithm, to a small saturating term that stops growing
// at |c * y| = 3. The sides have different constants, so the output runs from about -0.9 to 0.42.
float RampartDisto::Overdrive(float x, float gain)
{
    float y = gain * x;
    // For large negative y, y + sqrt(y * y + 1) cancels towards 0 in single precision and the
    // logarithm would become infinite. At -1404 the sum is still about 0.00036.
    y = y < -kOverdriveLimit ? -kOverdriveLimit : (y > kOverdriveLimit ? kOverdriveLimit : y);
    const bool positive = y > 0.0f;
    const float c = positive ? 21.453588f : 17.002003f;
    const float k = positive ? 0.04698941f : 0.10556014f;
    return k * std::log(y + std::sqrt(y * y + 1.0f)) + Saturate(c * y) / c;
}

// A quadratic in dB, turned into a gain by ln(10) / 20. At g = -25 it gives about -1 dB, so drive
// and kMakeup nearly cancel; at g = 0 it gives -14.6 dB, a factor of 0.186. The limits keep the
// exponential finite.
float RampartDisto::OverdriveCompensation(float g)
{
    float x = (0.0039f * g * g - 0.4464f * g - 14.609f) * 0.115129255f;
    x = x > 88.37626f ? 88.37626f : (x < -88.37626f ? -88.37626f : x);
    return std::exp(x);
}

void RampartDisto::SelectType(int type)
{
    mType = std::clamp(type, 0, kTypeCount - 1);
    mCeiling = kTypes[mType].ceiling;
    mCeilingReciprocal = kTypes[mType].ceilingReciprocal;
    mCalibration = kTypes[mType].calibration;
}

int RampartDisto::TypeFromParameter()
{
    const float plain = mParameters[kHarmDistType].GetPlain();
    // The inner minimum bounds the value before the cast to int, and NaN fails the comparison and
    // selects type 0.
    return plain > 0.0f ? std::min(static_cast<int>(std::min(plain, 8.0f)), kTypeCount - 1) : 0;
}

void RampartDisto::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mSampleRate = sampleRate;
    mMaximumBlockSize = static_cast<uint32_t>(std::max(maximumBlockSize, 1));
    AllocateChannelBuffers(mMaximumBlockSize, mBlockStorage, mInputCopy, mHarmonicOut, mOverdriveOut, mShaped,
                           mOutputRamp, mHarmonicGain, mOverdriveDb, mOverdriveGain, mOverdriveComp, mHarmonicFade,
                           mOverdriveFade, mTypeFade, mOverdriveShaped, mHarmonicComp);

    for (SmootherLPF* smoother : {&mOutputSmoother, &mHarmonicSmoother, &mOverdriveSmoother})
    {
        smoother->SetSampleRate(sampleRate);
        smoother->UpdateCoefficients();
    }
    for (SmootherSRL* fade : {&mHarmonicStageFade, &mOverdriveStageFade, &mTypeFadeSmoother})
    {
        fade->SetSampleRate(sampleRate);
        fade->UpdateCoefficients();
    }

    // Uses the same expression as Pow10Db, because UpdateParameters compares the settled gain with
    // it for exact equality. For -25 dB it is 0.0562.
    mHarmonicMinimum = std::pow(10.0f, mParameters[kHarmDistGain].mMin / 20.0f);
    mOverdriveMinimum = mParameters[kOverdriveGain].mMin;

    mHarmonicFollower.Init(sampleRate, maximumBlockSize);
    mOverdriveFollower.Init(sampleRate, maximumBlockSize);
    AllocateChannelBuffers(mMaximumBlockSize, mFollowerStorage, mFollowerInput1, mFollowerInput2, mFollowerOutput);

    // One-pole low-pass by the bilinear transform: equal b0 and b1 put a zero at half the sample
    // rate, and the gain at DC is 0.9874.
    const float t = std::tan(62360.617f / sampleRate);
    mFilterB0 = 0.9874f * t / (1.0f + t);
    mFilterB1 = mFilterB0;
    mFilterA1 = (t - 1.0f) / (t + 1.0f);
    mFilterState[0] = mFilterState[1] = 0.0f;

    // UpdateParameters writes this buffer only with auto compensation on or when it is switched
    // off, so it needs a neutral content from the start.
    FillBlock(mOverdriveComp, mMaximumBlockSize, 1.0f);
}

void RampartDisto::ResetImpl(bool resetParameters)
{
    mFilterState[0] = mFilterState[1] = 0.0f;
    const float harmonicDb = mParameters[kHarmDistGain].GetPlain();
    const float overdriveDb = mParameters[kOverdriveGain].GetPlain();
    mOutputSmoother.Jump(Pow10Db(mParameters[kOutputGain].GetPlain()));
    mHarmonicSmoother.Jump(Pow10Db(harmonicDb));
    mOverdriveSmoother.Jump(overdriveDb);
    // A stage at its minimum starts fully bypassed and others fully on, so no fade is heard after
    // a reset.
    mHarmonicStageFade.Jump(harmonicDb == mParameters[kHarmDistGain].mMin ? 0.0f : 1.0f);
    mOverdriveStageFade.Jump(overdriveDb == mParameters[kOverdriveGain].mMin ? 0.0f : 1.0f);

    mTypeFadeSmoother.Jump(1.0f);
    mTypePending = false;
    SelectType(TypeFromParameter());
    // The buffer does not exist until InitImpl has run, and a reset may come before that.
    if (mTypeFade != nullptr)
        mTypeFadeSmoother.ProcessBlock(mTypeFade, mMaximumBlockSize);

    mHarmonicFollower.Reset(resetParameters);
    mOverdriveFollower.Reset(resetParameters);
}

// Each fade follows the same order: set the target, test whether it has settled, then render the
// block's ramp. Process depends on the flags and the buffers agreeing.
bool RampartDisto::UpdateParameters(const ProcessContext& context)
{
    const uint32_t n = std::min(context.mBlockSize & ~3u, mMaximumBlockSize & ~3u);

    if (IsDirty(kHarmDistType))
    {
        if (!mNeedsUpdate)
        {
            // The old curve stays in use until the fade has reached zero. The parameter is read
            // again at the swap, so of several quick changes the last one wins.
            mTypeFadeSmoother.SetTarget(0.0f);
            mTypePending = true;
        }
        else
        {
            // First block after Init or Reset: take the curve at once, as a reset would.
            mTypePending = false;
            SelectType(TypeFromParameter());
        }
    }
    // Checked before the ramp is rendered, so the swap falls between blocks, while the harmonic
    // output is silent.
    if (mTypeFadeSmoother.IsSettled() && mTypePending)
    {
        mTypePending = false;
        SelectType(TypeFromParameter());
        mTypeFadeSmoother.SetTarget(1.0f);
    }
    mTypeFadeSmoother.ProcessBlock(mTypeFade, n);

    if (IsDirty(kOutputGain))
        mOutputSmoother.SetTarget(Pow10Db(mParameters[kOutputGain].GetPlain()));
    mOutputSmoother.ProcessBlock(mOutputRamp, n);

    if (IsDirty(kHarmDistGain))
        mHarmonicSmoother.SetTarget(Pow10Db(mParameters[kHarmDistGain].GetPlain()));
    // The stage turns off only after its gain has glided all the way to the minimum; the bypass
    // fade starts then. While mNeedsUpdate is set no fade is started, since ResetImpl has already
    // placed it.
    if (mHarmonicSmoother.IsSettled() && static_cast<float>(mHarmonicSmoother.GetCurrent()) == mHarmonicMinimum)
    {
        if (!mNeedsUpdate && !mHarmonicOff)
            mHarmonicStageFade.SetTarget(0.0f);
        mHarmonicOff = true;
    }
    else
    {
        mHarmonicOff = false;
        mHarmonicStageFade.SetTarget(1.0f);
    }
    mHarmonicSmoother.ProcessBlock(mHarmonicGain, n);
    // A settled fade leaves mHarmonicFade unwritten, so Process may read that buffer only while
    // mHarmonicSettled is false.
    if (mHarmonicStageFade.IsSettled())
    {
        mHarmonicSettled = true;
    }
    else
    {
        mHarmonicSettled = false;
        mHarmonicStageFade.ProcessBlock(mHarmonicFade, n);
    }

    if (IsDirty(kOverdriveGain) || IsDirty(kAutoComp))
    {
        mOverdriveSmoother.SetTarget(mParameters[kOverdriveGain].GetPlain());
        mAutoComp = mParameters[kAutoComp].GetPlain() > 0.5f;
        // Restores unity, because the buffer is no longer refreshed once compensation is off.
        if (IsDirty(kAutoComp) && !mAutoComp)
            FillBlock(mOverdriveComp, n, 1.0f);
    }
    if (mOverdriveSmoother.IsSettled() && static_cast<float>(mOverdriveSmoother.GetCurrent()) == mOverdriveMinimum)
    {
        if (!mNeedsUpdate && !mOverdriveOff)
            mOverdriveStageFade.SetTarget(0.0f);
        mOverdriveOff = true;
    }
    else
    {
        mOverdriveOff = false;
        mOverdriveStageFade.SetTarget(1.0f);
    }
    mOverdriveSmoother.ProcessBlock(mOverdriveDb, n);
    // Works in groups of four samples, which is why n is rounded down to a multiple of four.
    DbToGainBlock(n / 4, mOverdriveGain, mOverdriveDb);
    if (mAutoComp)
        for (uint32_t i = 0; i < n; ++i)
            mOverdriveComp[i] = OverdriveCompensation(mOverdriveDb[i]);
    if (mOverdriveStageFade.IsSettled())
    {
        mOverdriveSettled = true;
        // The filter does not run while the stage is bypassed; clearing it keeps an old tail from
        // sounding when the stage returns.
        if (mOverdriveOff)
            mFilterState[0] = mFilterState[1] = 0.0f;
    }
    else
    {
        mOverdriveSettled = false;
        mOverdriveStageFade.ProcessBlock(mOverdriveFade, n);
    }

    if (IsDirty(kConfFeedbackOn))
        mFeedback = mParameters[kConfFeedbackOn].GetNormalized() > 0.5f;
    if (IsDirty(kConfAutoCompAlt))
        mAutoCompAlt = mParameters[kConfAutoCompAlt].GetPlain() > 0.5f;

    // Starts the compensation ramp at its target, so the first block does not glide from an
    // earlier setting.
    if (mNeedsUpdate)
        mPreviousHarmonicComp = Pow10Db(HarmonicCompensationDb(mType, mParameters[kHarmDistGain].GetPlain()));
    return true;
}

// Returns the level in dB from the follower's first output sample. Zero, negative or NaN output
// gives -60, which avoids the logarithm of 0 and reads as an empty meter.
float RampartDisto::RunMeter(EnvFollower& follower, float* const* inputs, uint32_t channels,
                             const ProcessContext& context)
{
    follower.SetParameterPlain(EnvFollower::kStereoInput, channels > 1 ? 1.0f : 0.0f);
    float* outputs[1] = {mFollowerOutput};
    ProcessContext meter = context;
    meter.mInputs = inputs;
    meter.mInputCount = channels;
    meter.mOutputs = outputs;
    meter.mOutputCount = 1;
    RunModule(follower, meter);
    const float v = mFollowerOutput[0];
    return v > 0.0f ? 20.0f * std::log10(v) : -60.0f;
}

bool RampartDisto::Process(const ProcessContext& context)
{
    const uint32_t n = std::min(context.mBlockSize & ~3u, mMaximumBlockSize & ~3u);
    if (n == 0)
        return true;
    const uint32_t channels = context.mInputCount > 1 && InputOrNull(context, 1) != nullptr ? 2u : 1u;
    const CurveSet& curve = mCurveSets[mType];

    // Harmonic compensation gain Q.
    if (mAutoCompAlt)
    {
        // The exact inverse of the gain, so quiet signals keep their level and only the curve's
        // compression remains.
        for (uint32_t i = 0; i < n; ++i)
            mHarmonicComp[i] = 1.0f / mHarmonicGain[i];
    }
    else
    {
        // The fit is evaluated once per block from the first gain value. The steps then reach the
        // target on the last sample, which is stored below as the next block's start.
        const float level = 20.0f * std::log10(mHarmonicGain[0]);
        const float target = Pow10Db(HarmonicCompensationDb(mType, level));
        const float step = (target - mPreviousHarmonicComp) / static_cast<float>(n);
        float q = mPreviousHarmonicComp;
        for (uint32_t i = 0; i < n; ++i)
        {
            q += step;
            mHarmonicComp[i] = q;
        }
    }
    mPreviousHarmonicComp = mHarmonicComp[n - 1];

    for (uint32_t ch = 0; ch < channels; ++ch)
    {
        float* a = mInputCopy[ch];
        float* b = mHarmonicOut[ch];
        float* c = mOverdriveOut[ch];
        float* d = mShaped[ch];
        const float* in = InputOrNull(context, ch);
        const float* fb = mFeedback ? InputOrNull(context, 2 + ch) : nullptr;
        float* send = mFeedback ? OutputOrNull(context, 2 + ch) : nullptr;

        if (in != nullptr)
            std::copy(in, in + n, a);
        else
            FillBlock(a, n, 0.0f);
        // Taken before feedback is mixed into a, so the harmonic meter shows the gained input
        // alone.
        MultiplyBlock(n, mFollowerInput1[ch], a, mHarmonicGain);

        // Harmonic stage.
        if (mHarmonicSettled && mHarmonicOff)
        {
            // The bypass needs both flags: mHarmonicOff is already set while the fade to dry is
            // still running.
            std::copy(a, a + n, b);
        }
        else
        {
            for (uint32_t i = 0; i < n; ++i)
                d[i] = Shape(curve, mHarmonicGain[i] * a[i] + (fb != nullptr ? fb[i] : 0.0f));
            if (mHarmonicSettled)
            {
                for (uint32_t i = 0; i < n; ++i)
                    b[i] = mHarmonicComp[i] * d[i] * mCalibration;
            }
            else
            {
                // During the fade the dry path takes the return as well, so feedback does not drop
                // out as r falls. r = 1 is the full stage, r = 0 the dry signal.
                if (fb != nullptr)
                    for (uint32_t i = 0; i < n; ++i)
                        a[i] += fb[i];
                for (uint32_t i = 0; i < n; ++i)
                {
                    const float r = mHarmonicFade[i];
                    b[i] = mHarmonicComp[i] * d[i] * mCalibration * r + (1.0f - r) * a[i];
                }
            }
            // Sends the bare curve output, without compensation. If the overdrive stage runs too,
            // its own output replaces this further down.
            if (send != nullptr)
                std::copy(d, d + n, send);
        }

        // Applied to the bypassed signal too, so a type change also dips the level while the
        // harmonic stage is off.
        MultiplyBlock(n, b, b, mTypeFade);
        MultiplyBlock(n, mFollowerInput2[ch], b, mOverdriveGain);

        // Overdrive stage.
        if (mOverdriveSettled && mOverdriveOff)
        {
            std::copy(b, b + n, c);
        }
        else
        {
            // Added after the second meter's input was taken, and in place, so the dry part of the
            // crossfade below carries the feedback too.
            if (fb != nullptr)
                for (uint32_t i = 0; i < n; ++i)
                    b[i] += fb[i];
            for (uint32_t i = 0; i < n; ++i)
                mOverdriveShaped[i] = Overdrive(b[i], mOverdriveGain[i]);
            float s = mFilterState[ch];
            for (uint32_t i = 0; i < n; ++i)
            {
                const float e = mOverdriveShaped[i];
                // The single state s holds everything the next sample needs and is kept per
                // channel across blocks, so there is no break at block edges.
                const float z = mFilterB0 * e + s;
                s = mFilterB1 * e - mFilterA1 * z;
                c[i] = z;
            }
            mFilterState[ch] = s;
            // Must come before c is scaled, so makeup gain and compensation stay out of the
            // feedback loop.
            if (send != nullptr)
                std::copy(c, c + n, send);
            if (mOverdriveSettled)
            {
                for (uint32_t i = 0; i < n; ++i)
                    c[i] = c[i] * kMakeup * mOverdriveComp[i];
            }
            else
            {
                for (uint32_t i = 0; i < n; ++i)
                {
                    const float r = mOverdriveFade[i];
                    c[i] = c[i] * kMakeup * mOverdriveComp[i] * r + (1.0f - r) * b[i];
                }
            }
        }

        // Once both stages are bypassed, neither has read the return or written the send, so the
        // loop is kept alive here.
        if (mFeedback && mHarmonicOff && mOverdriveOff)
        {
            if (fb != nullptr)
                for (uint32_t i = 0; i < n; ++i)
                    c[i] += fb[i];
            if (send != nullptr)
                std::copy(c, c + n, send);
        }

        float* out = OutputOrNull(context, ch);
        if (out != nullptr)
            MultiplyBlock(n, out, c, mOutputRamp);
    }

    // Meters: -60 dB reads 0, the ceiling reads 1.
    if (mHarmonicOff)
    {
        SetParameter(kHarmDistTHDLevel, 0.0f);
    }
    else
    {
        float level = RunMeter(mHarmonicFollower, mFollowerInput1, channels, context);
        // The clamp keeps the meter within 0..1. For type 0, -31.25 dB gives 28.75 / 57.5 = 0.5.
        level = std::clamp(level, -60.0f, mCeiling);
        SetParameter(kHarmDistTHDLevel, (level + 60.0f) * mCeilingReciprocal);
    }
    if (mOverdriveOff)
    {
        SetParameter(kOverdriveTHDLevel, 0.0f);
    }
    else
    {
        float level = RunMeter(mOverdriveFollower, mFollowerInput2, channels, context);
        // The ceiling here is fixed at -26 dB and the factor is 1 / 34, so -43 dB reads 0.5.
        level = std::clamp(level, -60.0f, -26.0f);
        SetParameter(kOverdriveTHDLevel, (level + 60.0f) * 0.029411765f);
    }
    return true;
}
} // namespace dsp
