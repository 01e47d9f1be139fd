#include "engine/voice/Osc303CircuitModels.h"

#include "engine/core/OversamplerWavefront.h"
#include "engine/core/WideKernels.h"

#include <bit>
#include <cmath>
#include <limits>
#include <immintrin.h>

namespace Processor
{
// ---- JFET stage

Osc303JfetStage::Osc303JfetStage()
{
    SetPinchOffVoltage(-1.33f);
    SetSaturationCurrent(0.0005f);
}

void Osc303JfetStage::SetPinchOffVoltage(float vp) noexcept
{
    if (!(vp <= 0.0f))
        vp = 0.0f;
    else if (vp < -5.0f)
        vp = -5.0f;
    mVp = vp;
    mVp2 = vp * vp;
}

void Osc303JfetStage::SetSaturationCurrent(float idss) noexcept
{
    if (!(idss >= 1e-4f))
        idss = 1e-4f;
    else if (idss > 0.1f)
        idss = 0.1f;
    mIdss = idss;
    UpdateCurrentTerms();
}

void Osc303JfetStage::UpdateCurrentTerms() noexcept
{
    mK = mIdss * 10000.0f;
    mC = 2.0f * mK;
    mInvC = 1.0f / mC;
    mFourK = 4.0f * mK;
}

float Osc303JfetStage::ProcessSample(float x) const noexcept
{
    const float h = 8.3f - 2.9f * x;
    const float radicand = mVp2 - mFourK * mVp + mFourK * h;
    // Gate voltages far below the sawtooth's range would leave the saturation region.
    const float root = radicand > 0.0f ? std::sqrt(radicand) : 0.0f;
    return (mVp * root - mC * mVp + mVp2 + mC * h) * mInvC;
}

void Osc303JfetStage::ProcessBlock(float* samples, uint32_t count) const noexcept
{
    if (dsp::cpu::UseWideKernels())
        ProcessBlockWide(samples, count);
    else
        ProcessBlockBaseline(samples, count);
}

ZORVEK_WIDE_KERNEL void Osc303JfetStage::ProcessBlockWide(float* samples, uint32_t count) const noexcept
{
    // Eight samples at a time, each operation that of ProcessSample in its order: the same results.
    const __m256 vp = _mm256_set1_ps(mVp);
    const __m256 vp2 = _mm256_set1_ps(mVp2);
    const __m256 fourK = _mm256_set1_ps(mFourK);
    const __m256 c = _mm256_set1_ps(mC);
    const __m256 invC = _mm256_set1_ps(mInvC);
    const __m256 base = _mm256_sub_ps(vp2, _mm256_mul_ps(fourK, vp));
    const __m256 cVp = _mm256_mul_ps(c, vp);
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256 x = _mm256_loadu_ps(samples + i);
        const __m256 h = _mm256_sub_ps(_mm256_set1_ps(8.3f), _mm256_mul_ps(_mm256_set1_ps(2.9f), x));
        const __m256 radicand = _mm256_add_ps(base, _mm256_mul_ps(fourK, h));
        const __m256 positive = _mm256_cmp_ps(radicand, _mm256_setzero_ps(), _CMP_GT_OQ);
        const __m256 root = _mm256_and_ps(positive, _mm256_sqrt_ps(radicand));
        const __m256 sum = _mm256_add_ps(_mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(vp, root), cVp), vp2),
                                         _mm256_mul_ps(c, h));
        _mm256_storeu_ps(samples + i, _mm256_mul_ps(sum, invC));
    }
    for (; i < count; ++i)
        samples[i] = ProcessSample(samples[i]);
}

void Osc303JfetStage::ProcessBlockBaseline(float* samples, uint32_t count) const noexcept
{
    // Four samples at a time, each operation that of ProcessSample in its order: the same results.
    const __m128 vp = _mm_set1_ps(mVp);
    const __m128 vp2 = _mm_set1_ps(mVp2);
    const __m128 fourK = _mm_set1_ps(mFourK);
    const __m128 c = _mm_set1_ps(mC);
    const __m128 invC = _mm_set1_ps(mInvC);
    const __m128 base = _mm_sub_ps(vp2, _mm_mul_ps(fourK, vp));
    const __m128 cVp = _mm_mul_ps(c, vp);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128 x = _mm_loadu_ps(samples + i);
        const __m128 h = _mm_sub_ps(_mm_set1_ps(8.3f), _mm_mul_ps(_mm_set1_ps(2.9f), x));
        const __m128 radicand = _mm_add_ps(base, _mm_mul_ps(fourK, h));
        const __m128 root = _mm_and_ps(_mm_cmpgt_ps(radicand, _mm_setzero_ps()), _mm_sqrt_ps(radicand));
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_sub_ps(_mm_mul_ps(vp, root), cVp), vp2), _mm_mul_ps(c, h));
        _mm_storeu_ps(samples + i, _mm_mul_ps(sum, invC));
    }
    for (; i < count; ++i)
        samples[i] = ProcessSample(samples[i]);
}

// ---- transistor square shaper

namespace
{
constexpr double kIs1 = 5.617268292682927e-14;
constexpr double kIs2 = 8.3194921875e-14;
constexpr double kExp1 = 31.22716538720699;
constexpr double kExp2 = 50.91385660957661;
constexpr double kD1 = 1.2158589378101574e-12;
constexpr double kD2 = 2.936015029467815e-12;
constexpr double kLimit1 = 1.4095779771195514;
constexpr double kLimit2 = 0.8534120326231306;
constexpr double kRatio = 0.32808398950131235;
constexpr double kRatioComplement = 0.6719160104986877;
constexpr double kTolerance = 1e-4;

// Inlined into the solve (an out-of-line call would sit on its serial chain).
[[gnu::always_inline]] inline double CubicPow2(double y) noexcept
{
    if (!(y >= -126.0))
        return 0.0;
    // Inline truncation (a rounding instruction where the processor has one). Below 1024 the scale 2^e (e in
    // -127 .. 1023) is a normal double built from its exponent bits, so the product is exact: ldexp's value.
    double e = std::trunc(y);
    if (y < 0.0)
        e -= 1.0;
    const double f = y - e;
    const double mantissa = ((0.07944154167983575 * f + 0.2274112777602189) * f + 0.6931471805599453) * f + 1.0;
    if (y < 1024.0)
        return mantissa * std::bit_cast<double>(static_cast<uint64_t>(static_cast<int64_t>(e) + 1023) << 52);
    // From 1024 on ldexp overflows to infinity (the mantissa is at least 1), or passes the not-a-number of an
    // infinite argument on: the same as this product, without a call that clobbers the loop's registers.
    return mantissa * std::numeric_limits<double>::infinity();
}

// CubicPow2 with a shorter chain: the floor in one rounding and the cubic in two halves. Differs from it
// by a rounding of the last bit.
[[gnu::always_inline]] inline double CubicPow2Short(double y) noexcept
{
    if (!(y >= -126.0)) [[unlikely]]
        return 0.0;
    const double e = std::floor(y);
    const double f = y - e;
    const double f2 = f * f;
    const double mantissa = (0.6931471805599453 * f + 1.0) + f2 * (0.07944154167983575 * f + 0.2274112777602189);
    if (y < 1024.0) [[likely]]
        return mantissa * std::bit_cast<double>(static_cast<uint64_t>(static_cast<int64_t>(e) + 1023) << 52);
    return mantissa * std::numeric_limits<double>::infinity();
}
} // namespace

Osc303SquareShaper::Osc303SquareShaper()
{
    Prepare(mRate);
}

double Osc303SquareShaper::FastPow2(double y) noexcept
{
    return CubicPow2(y);
}

double Osc303SquareShaper::FastLog2Poly(double z) noexcept
{
    const auto bits = std::bit_cast<uint64_t>(z);
    const auto e = static_cast<double>(static_cast<int64_t>((bits >> 52) & 0x7FFu) - 1023);
    const double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    return ((0.1640425613334452 * m - 1.098865286222744) * m + 3.148297929334117) * m + e - 2.213475204444817;
}

void Osc303SquareShaper::Prepare(double oversampledRate) noexcept
{
    mRate = oversampledRate > 0.0 ? oversampledRate : 176400.0;
    mState.m2 = kStartM2;
    mState.m1 = kStartM1;
    mState.v1 = kStartV1;
    mState.v2 = kStartV2;
    mH = 30423040.902196497 / mRate + 46557.621;
    mG1 = 46557.621 / mH;
    mM = 1.0 / (1.0 / mH + 2.218339930158673e-05);
    mG2 = mM / mH;
    mG3 = mM + 1.0;
    mG4 = 1.0 / (mM + 1.0);
    mF = 1.0 / (mM + 1.0);
    mG5 = 1.0 / (1.56557258e-06 * mRate + 1.0 / mRpw);
    mG6 = mG5 / mRpw;
    // The pulse-width terms follow with the next parameter update; keep them valid until then.
    UpdatePulseWidthTerms();
}

void Osc303SquareShaper::SetPulseWidthResistance(double ohms) noexcept
{
    if (!(ohms >= 15000.0))
        ohms = 15000.0;
    else if (ohms > 30000.0)
        ohms = 30000.0;
    mRpw = ohms;
    mG5 = 1.0 / (mRate / 638743.9412103143 + 1.0 / mRpw);
    mG6 = mG5 / mRpw;
    UpdatePulseWidthTerms();
}

void Osc303SquareShaper::UpdatePulseWidthTerms() noexcept
{
    mS6 = 1.0 / mG5;
    mS5 = -mS6;
    mS1 = mG5 / mG3 + 1.0 / 206.0;
    mS2 = kRatio - (mG5 / mG3) * kRatioComplement;
    mS3 = -9951.456310679612 * mS6 - 1.0;
    mS4 = 10000.0 * mS6 + kRatioComplement;
    mM1I1 = (2.0 / 206.0) * mG3 * (mG4 - 1.0) * (mG1 - 1.0);
    mM1I2 = (2.0 * kRatio) * mG3 * (mG4 - 1.0) * (mG1 - 1.0);
    mM1A = (mG2 * (mG4 - 1.0) - mG2 * mG4 - (mG2 - 1.0)) * (mG1 - 1.0) + mG1;
    mM2I1 = -2.0 * mG5;
    mM2I2 = kRatioComplement * 2.0 * mG5;
    mU11 = mS1 + mF * (mG2 * mM1I1 - (1.0 - mG6) * mM2I1);
    mU12 = mS2 + mF * (mG2 * mM1I2 - (1.0 - mG6) * mM2I2);
    mU21 = mS3 + mS6 * (1.0 - mG6) * mM2I1;
    mU22 = mS4 + mS6 * (1.0 - mG6) * mM2I2;
    mDetA = (mS1 * kD1) * (mS4 * kD2) - (mS2 * kD2) * (mS3 * kD1);
    mDetB = (mS1 * kD1) * mS6;
    mDetC = mF * (mS4 * kD2) - (mS2 * kD2) * mS5;
    mDetD = mF * mS6;
    mState.nextValid = false;
    mState.junction = EvaluateJunction<false>(mState.v1, mState.v2);
}

void Osc303SquareShaper::SetState(double v1, double v2, double m1, double m2) noexcept
{
    mState.v1 = v1;
    mState.v2 = v2;
    mState.m1 = m1;
    mState.m2 = m2;
    mState.nextValid = false;
    mState.junction = EvaluateJunction<false>(mState.v1, mState.v2);
}

template <bool kFast>
inline Osc303SquareShaper::Junction Osc303SquareShaper::EvaluateJunction(double v1, double v2) const noexcept
{
    const double e1 = kFast ? CubicPow2Short(kExp1 * v1) : CubicPow2(kExp1 * v1);
    const double e2 = kFast ? CubicPow2Short(kExp2 * v2) : CubicPow2(kExp2 * v2);
    const double i1 = kIs1 * (e1 - 1.0);
    const double i2 = kIs2 * (e2 - 1.0);
    const double d1 = kD1 * e1;
    const double d2 = kD2 * e2;
    const double j11 = mS1 * d1 + mF;
    const double j12 = mS2 * d2;
    const double j21 = mS3 * d1 + mS5;
    const double j22 = mS4 * d2 + mS6;
    // The fast determinant is the same product expanded in the two exponentials, so that it does not wait
    // on the Jacobian's entries.
    const double det = kFast ? mDetA * (e1 * e2) + (mDetB * e1 + (mDetC * e2 + mDetD)) : j11 * j22 - j12 * j21;
    return Junction {i1, i2, j11, j12, j21, j22, det, 1.0 / det};
}

float Osc303SquareShaper::ProcessSample(float input) noexcept
{
    return dsp::cpu::UseFastArithmetic() ? Shape<true>(input, mState) : Shape<false>(input, mState);
}

template <bool kFast>
inline float Osc303SquareShaper::Shape(float input, SolveState& st) noexcept
{
    const double x = input;
    const double a = st.m1;
    const double wPrevious = st.m2;
    const double b = x + mG2 * a;
    const double w = (1.0 - mG6) * wPrevious + 12.0 * mG6;

    // Residuals in their original order: r1 = mS1 i1 + mS2 i2 + (b - w + v1) mF,
    // r2 = (v2 + w - 5.333) mS6 + mS5 v1 + mS3 i1 + mS4 i2.
    // The candidate (c1, c2) = (v1, v2) - (d1, d2); the fast solve keeps the step (d1, d2) for its test.
    double d1 = 0.0;
    double d2 = 0.0;
    const auto step = [&d1, &d2](const Junction& j, double v1, double v2, double r1, double r2, double& c1,
                                 double& c2) {
        if constexpr (kFast)
        {
            // The inverse is formed with the junction, ahead of the residuals.
            d1 = (j.j22 * r1 - j.j12 * r2) * j.inverseDet;
            d2 = (j.j11 * r2 - j.j21 * r1) * j.inverseDet;
            c1 = v1 - d1;
            c2 = v2 - d2;
        }
        else
        {
            c1 = v1 - (j.j22 * r1 - j.j12 * r2) / j.det;
            c2 = v2 - (j.j11 * r2 - j.j21 * r1) / j.det;
        }
    };
    const auto candidates = [b, w, this, &step](const Junction& j, double v1, double v2, double& c1, double& c2) {
        const double r1 = (mS1 * j.i1 + mS2 * j.i2) + (b - w + v1) * mF;
        const double r2 = (v2 + w - 5.333) * mS6 + mS5 * v1 + mS3 * j.i1 + mS4 * j.i2;
        step(j, v1, v2, r1, r2, c1, c2);
    };

    double v1 = st.v1;
    double v2 = st.v2;
    // The previous sample's last evaluation was at (v1, v2): its junction part is kept.
    Junction junction = st.junction;
    double candidateV1 = 0.0;
    double candidateV2 = 0.0;
    if (kFast && st.nextValid)
    {
        // The same residuals formed from the last update's parts: the currents reach them in two steps.
        const double r1 = (mU11 * junction.i1 + mU12 * junction.i2) + (st.nextK1 + mF * x);
        const double r2 = (mU21 * junction.i1 + mU22 * junction.i2) + st.nextK2;
        step(junction, v1, v2, r1, r2, candidateV1, candidateV2);
    }
    else
        candidates(junction, v1, v2, candidateV1, candidateV2);
    for (int iteration = 0; iteration < kMaxExtraIterations; ++iteration)
    {
        if constexpr (kFast)
        {
            // The step's size in place of the candidate's distance (they differ by a rounding of the
            // candidate), tested first: a step that is not a number ends the solve here as well.
            if (!(std::fabs(d1) + std::fabs(d2) > kTolerance))
                break;
            // A solve that ran off (singular Jacobian, overflow) keeps the last good values.
            if (!((candidateV1 - candidateV1) + (candidateV2 - candidateV2) == 0.0)) [[unlikely]]
                break;
        }
        else
        {
            // A solve that ran off (singular Jacobian, overflow) keeps the last good values.
            if (!std::isfinite(candidateV1) || !std::isfinite(candidateV2))
                break;
            if (std::fabs(candidateV1 - v1) + std::fabs(candidateV2 - v2) <= kTolerance)
                break;
        }
        double nextV1 = candidateV1;
        double nextV2 = candidateV2;
        if (nextV1 > kLimit1) [[unlikely]]
            nextV1 = 0.032023399741869456 * FastLog2Poly(1.0 + 12629487487854.857 * nextV1);
        if (nextV2 > kLimit2) [[unlikely]]
            nextV2 = 0.0196410185083466 * FastLog2Poly(1.0 + 14084596830315.25 * nextV2);
        const Junction next = EvaluateJunction<kFast>(nextV1, nextV2);
        if (!std::isfinite(next.i1) || !std::isfinite(next.i2)) [[unlikely]]
            break;
        v1 = nextV1;
        v2 = nextV2;
        junction = next;
        candidates(junction, v1, v2, candidateV1, candidateV2);
    }
    st.v1 = v1;
    st.v2 = v2;
    st.junction = junction;

    const double i1 = junction.i1;
    const double i2 = junction.i2;
    if constexpr (kFast)
    {
        // The same linear updates with their coefficients gathered: the previous memory's terms are ready
        // before the currents are.
        const double aTerm = mM1A * a;
        const double wTerm = w + 12.0 * mG6 - wPrevious * mG6;
        st.m1 = (mM1I1 * i1 + mM1I2 * i2) + aTerm;
        st.m2 = (mM2I1 * i1 + mM2I2 * i2) + wTerm;
        st.nextK1 = mF * (((mG2 * aTerm - (1.0 - mG6) * wTerm) - 12.0 * mG6) + v1);
        st.nextK2 = mS6 * ((v2 - 5.333) + (1.0 - mG6) * wTerm + 12.0 * mG6) + mS5 * v1;
        st.nextValid = true;
    }
    else
    {
        st.nextValid = false;
        st.m1 = (((2.0 / 206.0) * mG3 * i1 + (2.0 * kRatio) * mG3 * i2 + mG2 * a) * (mG4 - 1.0) - mG2 * a * mG4 -
                 (mG2 - 1.0) * a) *
                    (mG1 - 1.0) +
                a * mG1;
        st.m2 = (kRatioComplement * i2 - i1) * 2.0 * mG5 + w + 12.0 * mG6 - wPrevious * mG6;
    }
    const auto output = static_cast<float>((i1 * 205.0 / 206.0 - i2) * 10000.0 + 5.333);
    return output * 1.1481537f;
}

void Osc303SquareShaper::ProcessBlock(float* samples, uint32_t count) noexcept
{
    const bool fast = dsp::cpu::UseFastArithmetic();
    if (dsp::cpu::UseWideKernels())
        fast ? ProcessBlockWide<true>(samples, count) : ProcessBlockWide<false>(samples, count);
    else
        fast ? ProcessBlockBaseline<true>(samples, count) : ProcessBlockBaseline<false>(samples, count);
}

template <bool kFast>
void Osc303SquareShaper::ProcessBlockBaseline(float* samples, uint32_t count) noexcept
{
    SolveState state = mState;
    for (uint32_t i = 0; i < count; ++i)
        samples[i] = Shape<kFast>(samples[i], state);
    mState = state;
}

template <bool kFast>
ZORVEK_WIDE_KERNEL void Osc303SquareShaper::ProcessBlockWide(float* samples, uint32_t count) noexcept
{
    SolveState state = mState;
    for (uint32_t i = 0; i < count; ++i)
        samples[i] = Shape<kFast>(samples[i], state);
    mState = state;
}

template <bool kFast>
struct Osc303SquareShaper::ShapeInPlace
{
    Osc303SquareShaper& mShaper;
    float* mSamples;
    SolveState& mState;
    [[gnu::always_inline]] void operator()(uint32_t j) noexcept
    {
        mSamples[j] = mShaper.Shape<kFast>(mSamples[j], mState);
    }
};

void Osc303SquareShaper::ProcessBlockDownsampling(float* samples, uint32_t count, dsp::Oversampler& oversampler,
                                                  float* output) noexcept
{
    const bool fast = dsp::cpu::UseFastArithmetic();
    if (dsp::cpu::UseWideKernels())
        fast ? ProcessDownsamplingWide<true>(samples, count, oversampler, output)
             : ProcessDownsamplingWide<false>(samples, count, oversampler, output);
    else
        fast ? ProcessDownsamplingBaseline<true>(samples, count, oversampler, output)
             : ProcessDownsamplingBaseline<false>(samples, count, oversampler, output);
}

template <bool kFast>
void Osc303SquareShaper::ProcessDownsamplingBaseline(float* samples, uint32_t count, dsp::Oversampler& oversampler,
                                                     float* output) noexcept
{
    SolveState state = mState;
    ShapeInPlace<kFast> produce {*this, samples, state};
    oversampler.DownsampleProducing(samples, output, count, produce);
    mState = state;
}

template <bool kFast>
ZORVEK_WIDE_KERNEL void Osc303SquareShaper::ProcessDownsamplingWide(float* samples, uint32_t count,
                                                                    dsp::Oversampler& oversampler,
                                                                    float* output) noexcept
{
    SolveState state = mState;
    ShapeInPlace<kFast> produce {*this, samples, state};
    oversampler.DownsampleProducing<true>(samples, output, count, produce);
    mState = state;
}
} // namespace Processor
