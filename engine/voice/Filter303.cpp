/*
 * Simulates a resonant ladder filter circuit sample by sample, as a network of capacitors,
 * resistors and junctions. UpdateParameters must run before Process in each block: it fills the
 * resonance and cutoff lanes, which Process turns into per-sample coefficient lanes before the
 * serial solve reads them by sample index. Each solved sample passes through the coupling
 * networks, the input pair, the ladder and the output network, whose feedback value enters the
 * following sample. A plain scalar solve and a paired SIMD solve work on the same state. The
 * exponential junction laws are linearised around the cutoff current, so within a sample the
 * ladder itself is a linear system.
 */
#include "engine/voice/Filter303.h"

#include "engine/voice/FilterEnv303.h"
#include "engine/voice/ParameterRange.h"

#include "engine/core/Filter303Constants.h"
#include "engine/core/FastMath.h"
#include "engine/core/OversamplerWavefront.h"
#include "engine/core/WideKernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include <emmintrin.h>
#include <xmmintrin.h>

namespace Processor
{
namespace
{
constexpr float kAlpha = 0.1675f; // damping of the trapezoidal capacitor rule
constexpr float kLn2 = 0.6931472f;
constexpr float kLeak = 3.992016e-17f; // junction leakage current
// These bounds keep both parts of the resonance divider away from zero, since
// ComputeResonanceCoefficients divides by each: 0.001 leaves 50 on one side of the 50000 total and
// 0.999 leaves 50 on the other.
constexpr float kResonanceMin = 0.001f;
constexpr float kResonanceMax = 0.999f;
// Above this the differential pair's exponential leaves the float range; clamping it keeps huge
// inputs finite instead of turning the ladder state into NaN for good.
constexpr float kMaxPairExponent = 127.0f;

using V = __m128;

inline V Splat(float x)
{
    return _mm_set1_ps(x);
}

// dsp::FastLog2 on four lanes, operation for operation (lanes hold positive values, whose bit patterns
// convert to float alike as signed or unsigned integers).
inline V FastLog2(V v)
{
    // The bit pattern times 2^-23 is the biased exponent plus the mantissa fraction; m is the
    // mantissa rescaled to 0.5..1 and corrects the curve between powers of two. For v = 1 this is
    // 127 - 124.22552 - 0.74902 - 2.02547, which is 0 to within about 0.00001.
    const __m128i bits = _mm_castps_si128(v);
    const V m = _mm_castsi128_ps(
        _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F000000)));
    const V y = _mm_cvtepi32_ps(bits) * Splat(0x1p-23f);
    return y - Splat(124.22552f) - Splat(1.4980303f) * m - Splat(1.72588f) / (Splat(0.35208872f) + m);
}

inline V FastLn(V v)
{
    return Splat(kLn2) * FastLog2(v);
}

// dsp::WrightOmega on four lanes: every piece computed, each lane taking its own.
inline V WrightOmega(V x)
{
    const V cubic = ((Splat(0.047759313f) - Splat(0.0013142931f) * x) * x + Splat(0.36319527f)) * x +
                    Splat(0.63131833f);
    // Wright omega solves w + ln w = x, and for large x this is close to x - ln x: 10 gives about
    // 7.697. In lanes where x is not positive the logarithm is meaningless, but the masks below
    // discard it.
    const V upper = x - Splat(kLn2) * FastLog2(x);
    const V useUpper = _mm_cmpge_ps(x, Splat(8.0f));
    const V notBelow = _mm_cmpnlt_ps(x, Splat(-3.3414595f)); // 0 below the lower end
    const V piece = _mm_or_ps(_mm_and_ps(useUpper, upper), _mm_andnot_ps(useUpper, cubic));
    return _mm_and_ps(notBelow, piece);
}

// One ladder state held as a pair of values in the filter's paired storage.
struct LadderState
{
    // References into mLadder, so an assignment through operator[] changes the filter's state in
    // place. The two values lie in neighbouring rows because each row holds one value for two
    // capacitors, the layout SolvePaired loads directly.
    double& mFirst;
    double& mSecond;
    double& operator[](int k) const { return k == 0 ? mFirst : mSecond; }
};

using VD = __m128d;

inline VD SplatD(double x)
{
    return _mm_set1_pd(x);
}

inline VD SplatD(const float* lane, uint32_t i)
{
    return _mm_cvtps_pd(_mm_load1_ps(lane + i));
}

inline VD Swap(VD v)
{
    return _mm_shuffle_pd(v, v, 1);
}

// (first, second) -> (first, -second): x - y is x + (-y) exactly.
inline VD NegateSecond(VD v)
{
    return _mm_xor_pd(v, _mm_set_pd(-0.0, 0.0));
}

// Both sides of one ladder sum: (m x + n y + c) + t on the first side and (m y + n x - t) + c on the second, with
// t taken from lane kLane of tv: each side in its own order.
template <int kLane>
inline VD SideSums(VD m, VD n, VD xy, VD c, VD tv)
{
    // Floating-point addition depends on its order, so the sums follow the scalar lines of
    // SolveSample: the first side adds c and then t, as aa does, and the second subtracts t and
    // then adds c, as ad does.
    const VD base = m * xy + n * Swap(xy);
    const VD t = kLane == 0 ? _mm_unpacklo_pd(tv, tv) : _mm_unpackhi_pd(tv, tv);
    // (c, -t) then (t, c)
    const VD first = _mm_move_sd(NegateSecond(t), c);
    const VD second = _mm_move_sd(c, t);
    return base + first + second;
}

// (x, y) -> (x - y, x + y)
inline VD DifferenceSum(VD v)
{
    // The pair (3, 1) becomes (2, 4): only the first lane's copy of y has its sign flipped.
    return _mm_unpacklo_pd(v, v) + _mm_xor_pd(_mm_unpackhi_pd(v, v), _mm_set_pd(0.0, -0.0));
}

inline float Clamp(float x, float lo, float hi)
{
    // NaN fails the first comparison and comes out as lo.
    return x > lo ? (x < hi ? x : hi) : lo;
}
} // namespace

Filter303::Filter303(std::string name) : dsp::UnitModule(std::move(name), 3, 1, kParameterCount)
{
    AddParameter(dsp::ModuleParameter("Resonance", MappingTools::kMappingLinear, 0.0f, 0.945f, 1.0f));
    AddParameter(dsp::ModuleParameter("BassBoost", MappingTools::kMappingExp, -0.095f, 3.3f, 6.5f));
    AddParameter(dsp::ModuleParameter("ConfMaxResonance"));
}

Filter303::~Filter303() = default;

void Filter303::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mRate = sampleRate;
    // Low host rates are solved several times per sample: 44100 runs at 4 x 44100 = 176400, 96000
    // at 192000, and 192000 directly.
    mFactor = sampleRate >= 176400.0f ? 1u : (sampleRate >= 88200.0f ? 2u : 4u);
    if (mFactor > 1)
        mOversampler = dsp::Oversampler(mFactor);
    mInternalRate = sampleRate * static_cast<float>(mFactor);

    const uint32_t blockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 4u;
    // Cutoff coefficients are computed in groups of four, so the lanes must hold whole groups. A
    // maximum of 0 or less falls back to 4 samples.
    mCapacity = dsp::RoundUpToMultipleOf4(blockSize);
    dsp::AllocateChannelBuffers(blockSize, mStorage, mLanes);
    // Cached coefficient sets belong to the old rate and buffers, so neither may be reused after
    // this.
    mResonanceValidCount = 0;
    mCutoffValidCount = 0;

    ComputeRateConstants();

    // The smoother and the ramp run at the host rate, not the internal one: all oversampled steps
    // of one input sample share one coefficient set.
    mResonanceSmoother.SetSampleRate(sampleRate);
    mResonanceSmoother.SetSamplesPerStep(1);
    mResonanceSmoother.SetTime(0.005);
    mResonanceSmoother.UpdateCoefficients();
    mCutoffRamp.SetSampleRate(sampleRate);
    mCutoffRamp.SetRampLength(blockSize);
}

void Filter303::ComputeRateConstants()
{
    const float r = mInternalRate;
    // This is (1 + kAlpha) times the internal rate. A capacitor's history is F * v + kAlpha * d,
    // where v is its voltage and d its current divided by its capacitance, and the new d is F * v
    // minus that history. A kAlpha of 0 would be backward Euler and 1 the trapezoidal rule, so F
    // and kAlpha must change together.
    const float F = 1.1675f * r;
    mF = F;

    const float E = 1.0f / (0.2222f * r + 1.0f);
    mInA = 0.2222f * r * E;
    mInC = 0.0022f * r * E;

    const float G = 1.0f / (0.0122f * r + 1.0f);
    mFbP = 0.0122f * r * G;
    mFbG = 0.0022f * r * mK * G;

    // Common divisor of a network with two mirrored sides. mM1 and mO1 weight a side's own value
    // and mI1 and mU1 the opposite side's, which is why the solve uses the same four numbers for
    // both sides with the inputs swapped.
    const float Hh = 1.0f / ((0.0001f * F + 0.03757651f) * F + 2.7576509f);
    mM1 = (0.0001f * F + 0.018788256f) * F * Hh;
    mI1 = 0.008788255f * F * Hh;
    mO1 = (0.0001f * F + 0.018788256f) * Hh;
    mU1 = 0.008788255f * Hh;
    mR1 = 3.4685f / (0.01f * F + 1.0f);

    const float Ip = 1e-7f * mI1;
    const float N = 1e-7f * (1.0f - mM1);
    // The parts of the input stage that do not depend on cutoff. Stage 1 of ComputeCutoffStage
    // only has to add or subtract the junction conductances, so these change with the rate alone.
    mQ0 = (Ip + 6.6e-8f + N) * F;
    mS0 = (Ip - N) * F;
    mT0 = 3.3e-15f * F + 1e-7f * N * F;
    mU0 = (1e-7f * Ip + 3.3e-15f) * F;

    // Bass constants for the nominal capacitor; "BassBoost" replaces them before the first block.
    ComputeBassConstants(1e-8f);
}

void Filter303::ComputeBassBoost()
{
    // A plain value of 0 gives 1e-8 and a value of 1 gives 8e-8. Only the output network's
    // constants depend on this capacitor, so the cutoff sets stay valid.
    ComputeBassConstants(1e-8f + 7e-8f * PlainInRange(*this, kBassBoost));
    // The resonance set is built on these constants.
    mResonanceValidCount = 0;
}

void Filter303::ComputeBassConstants(float Cb)
{
    const float F = mF;
    mCb = Cb;

    mD = F * 1e-6f;
    // Both terms are negative, so e1 is negative and mG1 lands between 0 and 1. OutputNetwork uses
    // mG1 and mG2 to get vw from vt across a 1e-6 capacitor loaded by a conductance of
    // 4.9455984e-6.
    const float e1 = 1.0f / (-4.9455984e-6f - mD);
    mG1 = -mD * e1;
    mG2 = e1 * 1e-6f;
    mG3 = -mD * e1 * 1e-6f;

    const float cp = Cb * F;
    // Each of these is one over the total conductance at a node joined to the rest by Cb. The
    // currents at vv, Cb * (F * (vv - vt) - hp) + 1e-5 * vv, must add up to 0, which gives vv = vt
    // * mB[1] + hp * mB[2]; vu follows in the same way from mB[4] and mB[6].
    const float l = 1.0f / (cp + 1e-5f);
    const float m = 1.0f / (cp + 4.5454544e-6f);
    mB[1] = l * cp;
    mB[2] = l * Cb;
    mB[3] = -cp * l * Cb;
    mB[4] = m * cp;
    mB[5] = -cp * m * Cb;
    mB[6] = m * Cb;
    mB[7] = mD;
    // What the eliminated nodes leave behind as conductance: mB[8] is the load at vs from vu and
    // the 1e-6 capacitor, mB[9] the load at vt from vv and vw. Both grow with Cb, so they must be
    // rebuilt whenever it changes.
    mB[8] = cp - m * cp * cp + mD;
    mB[9] = cp - l * cp * cp - (mD * mG1 - mD);
}

void Filter303::ComputeFeedbackTrim()
{
    // Plain equals normalised here; values outside 0..1 would push the loop gain past stability.
    const float trim = dsp::ClampNormalized(Parameter(kConfMaxResonance).GetNormalized());
    // The loop gain runs from 0.9661 to 1.0461. mFbG is the one rate constant that contains mK, so
    // it is rebuilt here with the same formula as in ComputeRateConstants; the two must stay
    // alike.
    mK = 0.9661f + 0.08f * trim;
    const float r = mInternalRate;
    mFbG = 0.0022f * r * mK / (0.0122f * r + 1.0f);
}

void Filter303::ResetState()
{
    mH1 = -0.0189171f;
    mH2 = 0.0f;
    for (auto& pair : mLadder)
        pair[0] = pair[1] = 0.0;
    for (auto& pair : mOut)
        pair[0] = pair[1] = 0.0f;
    // This capacitor holds vs - vout, and vout is 7.325 when the output stage is balanced.
    // Starting it charged lets vs begin near 0 instead of jumping by the whole bias voltage. The
    // last ladder pair gets its own starting charge in Process, because that depends on the
    // cutoff.
    mOut[2][0] = -7.325f;
    mFeedback = 0.0f;
}

void Filter303::ResetImpl(bool)
{
    mOversampler.Clear();
    ResetState();
    ComputeBassBoost();
    ComputeFeedbackTrim();
    // Jumping puts the smoother straight on the value, so a reset does not start with a 5 ms glide
    // from an old resonance.
    mResonanceSmoother.Jump(Clamp(GetParameterPlain(kResonance), kResonanceMin, kResonanceMax));
    mResonanceValidCount = 0;
    mCutoffValidCount = 0;
}

bool Filter303::UpdateParameters(const dsp::ProcessContext& context)
{
    if (IsDirty(kBassBoost))
        ComputeBassBoost();
    if (IsDirty(kConfMaxResonance))
        ComputeFeedbackTrim();

    // Lanes are filled in whole groups of four, so a block of 6 prepares 8 entries, never more
    // than the buffers hold.
    const uint32_t count = std::min(dsp::RoundUpToMultipleOf4(context.mBlockSize), mCapacity);
    if (context.mBlockSize == 0 || count == 0)
        return true;

    const float resonance = Parameter(kResonance).GetModulatedPlain(context, kInResonance);
    mResonanceSmoother.SetTarget(Clamp(resonance, kResonanceMin, kResonanceMax));
    // Asked after the new target is set, so a change made in this block counts as moving. When
    // settled the lane is left alone here, and Process fills it from the target if its cached set
    // is not valid.
    mResonanceMoving = !mResonanceSmoother.IsSettled();
    if (mResonanceMoving)
        mResonanceSmoother.ProcessBlock(mLanes[kLaneResonance], count);

    // Only the first sample of the cutoff input is used, as the target of a ramp; a missing input
    // counts as 0. While NeedsUpdate() holds the ramp jumps instead, since there is no earlier
    // value worth gliding from.
    float control = 0.0f;
    if (context.mInputs != nullptr && context.mInputCount > kInCutoff && context.mInputs[kInCutoff] != nullptr)
        control = context.mInputs[kInCutoff][0];
    if (NeedsUpdate())
        mCutoffRamp.Jump(control);
    else
        mCutoffRamp.SetTarget(control);
    mCutoffRamp.ProcessBlock(mLanes[kLaneCutoff], count);
    return true;
}

void Filter303::ComputeResonanceCoefficients(uint32_t count)
{
    const float* resonance = mLanes[kLaneResonance];
    const float Cb = mCb;
    const float B3 = mB[3], B5 = mB[5], B7 = mB[7], B8 = mB[8], B9 = mB[9];
    const float G3 = mG3;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float x = resonance[i];
        // A divider of 50000 in total, split at the resonance: 0.5 gives 25000 on each side and f
        // = 4e-5. A larger value brings vt closer to vs, and vt drives the feedback, so resonance
        // rises.
        const float Rup = 50000.0f * x;
        const float f = 1.0f / (50000.0f - Rup);
        const float e = 1.0f / (1.0f / Rup + B9 + f);
        const float R1 = (1e-6f - G3) * e;
        const float R2 = e * f;
        const float R3 = (-Cb - B3) * e;
        // vt is already eliminated in this divisor. OutputNetwork therefore has to compute vs
        // first, from R4 to R8, and only then vt from vs, R1, R2 and R3.
        const float l = 1.0f / (B8 - f * R2 + f);
        mLanes[kLaneR1][i] = R1;
        mLanes[kLaneR2][i] = R2;
        mLanes[kLaneR3][i] = R3;
        mLanes[kLaneR4][i] = f * l * R1;
        mLanes[kLaneR5][i] = f * l * R3;
        mLanes[kLaneR6][i] = l * B7;
        mLanes[kLaneR7][i] = 1e-6f * l;
        mLanes[kLaneR8][i] = (-Cb - B5) * l;
    }
}

bool Filter303::UpdateCutoffCoefficients(uint32_t count)
{
    // Each sample's set depends on its own cutoff value only, so a set computed for one value holds for
    // every sample of that value. Values are compared by their bits.
    const float* cutoff = mLanes[kLaneCutoff];
    // Needs count to be at least 1, which Process ensures by returning early on an empty block.
    // With bits compared, a repeated NaN equals itself, while a float comparison would never
    // match.
    const uint32_t first = std::bit_cast<uint32_t>(cutoff[0]);
    // A moving ramp differs at its second sample already.
    for (uint32_t i = 1; i < count; ++i)
    {
        if (std::bit_cast<uint32_t>(cutoff[i]) != first)
        {
            // The caller is about to overwrite the lanes with one set per sample, so the set
            // cached for a constant cutoff is gone.
            mCutoffValidCount = 0;
            return false;
        }
    }
    if (mCutoffValidCount >= count && mCutoffValidBits == first)
        return true;
    // Filled to full capacity, not just count, so a longer block with the same cutoff can reuse
    // the set as well.
    dsp::FillBlock(mLanes[kLaneCutoff], mCapacity, cutoff[0]);
    ComputeCutoffCoefficients(mCapacity);
    mCutoffValidCount = mCapacity;
    mCutoffValidBits = first;
    return true;
}

void Filter303::ComputeCutoffCoefficients(uint32_t count)
{
    for (uint32_t i = 0; i < count; i += 4)
        ComputeCutoffGroup(i);
}

void Filter303::ComputeCutoffGroup(uint32_t i)
{
    // The stages must run in order, and one group must finish before the next begins: stage 0
    // leaves two results in mCutoffCarry, which has room for a single group, and later stages read
    // the lanes earlier ones stored.
    for (uint32_t stage = 0; stage < kCutoffStages; ++stage)
        ComputeCutoffStage(stage, i);
}

void Filter303::ComputeCutoffStage(uint32_t stage, uint32_t i)
{
    const V one = dsp::Filter303Constants[5];
    const V two = Splat(2.0f);
    const V c33F = Splat(3.3e-8f * mF);
    const V c33 = Splat(3.3e-8f);
    const V F = Splat(mF);
    // The aligned load and store need i to be a multiple of four and the lanes to start on 16-byte
    // boundaries.
    const auto load = [this, i](Lane l) { return _mm_load_ps(mLanes[l] + i); };
    const auto store = [this, i](Lane l, V v) { _mm_store_ps(mLanes[l] + i, v); };
    switch (stage)
    {
    case 0:
    {
        // converter current, the diodes' and transistors' terms
        const V c41 = dsp::Filter303Constants[0];  // 41.35649: 1 / thermal voltage of the converter
        const V c201 = dsp::Filter303Constants[1]; // 201.12085
        const V c11 = dsp::Filter303Constants[2];  // 11.161951
        const V cIc = dsp::Filter303Constants[3];  // 5.4954548e-6
        const V cLeak = dsp::Filter303Constants[4];
        const V cVt = dsp::Filter303Constants[6]; // 0.026
        const V cL = dsp::Filter303Constants[7];  // -0.8116069
        const V cVd = dsp::Filter303Constants[8]; // 0.02496

        const V u = load(kLaneCutoff);
        const V vE = Splat(4.92f) - u;

        // Wright omega gives the current through an exponential junction with a series resistor
        // directly, without iterating. A higher control value lowers vE and so raises the current,
        // which opens the filter. Where it returns 0, the small added terms are all that remains
        // of icT and icD.
        const V Ic = cIc * WrightOmega(c201 - c41 * vE) + cLeak;
        const V icT = Ic + Splat(1e-14f);
        const V icD = Ic + Splat(7.555e-15f);
        const V q = c11 - cVt * FastLn(icT) - Splat(0.001f) * Ic;
        const V L = cL - cVd * FastLn(icD) - Splat(0.995f) * Ic;

        const V gT = icT / (Splat(0.001f) * icT + cVt);
        const V gD = icD / (Splat(0.995f) * icD + cVd);
        store(kLaneVE, vE);
        store(kLaneGD, gD);
        store(kLaneQ, q);
        _mm_store_ps(mCutoffCarry[0], gT);
        _mm_store_ps(mCutoffCarry[1], L);
        break;
    }
    case 1:
    {
        // input stage
        const V Q0 = Splat(mQ0), S0 = Splat(mS0), T0 = Splat(mT0), U0 = Splat(mU0);
        const V gD = load(kLaneGD);
        const V gT = _mm_load_ps(mCutoffCarry[0]);
        const V q = load(kLaneQ);
        const V L = _mm_load_ps(mCutoffCarry[1]);
        const V w1 = q + L;
        const V P = gD + gT;
        const V Q = Q0 + P;
        const V S = S0 - P;
        // Both S and Q divide the results, so one reciprocal of their product serves all of them,
        // and each formula multiplies back the factor it does not need.
        const V Vv = one / (S * Q);
        const V s = (Splat(1e-7f) * P + T0) * Vv;
        const V p2 = U0 * Vv;
        const V p3 = Splat(-1e7f) * gD * s;
        const V p4 = Splat(-1e7f) * gD * p2;
        const V k0 = (w1 * Q * gD - q * Q * P) * Vv;
        const V k1 = c33 * Vv * S;
        store(kLaneS, s);
        store(kLaneP2, p2);
        store(kLaneP3, p3);
        store(kLaneP4, p4);
        store(kLaneK0, k0);
        store(kLaneK1, k1);
        break;
    }
    case 2:
    {
        // first and second ladder stages (33 nF)
        const V gD = load(kLaneGD);
        const V q = load(kLaneQ);
        const V L = _mm_load_ps(mCutoffCarry[1]);
        // Bias voltages of successive ladder nodes, each one junction drop L further from q. Since
        // the drops are equal, 2 * w1 - q - w2 is zero apart from rounding, and so is the matching
        // term of g2.
        const V w1 = q + L;
        const V w2 = q + two * L;
        const V w3 = q + Splat(3.0f) * L;

        // The stages are eliminated one after another: the first takes p3 and p4 from the input
        // stage, and the second repeats the same formulas with a1 and b1 in their place. Of each
        // pair, a1 and d2 weight a node's own side, b1 and e2 the opposite side.
        const V X = two - load(kLaneP3);
        const V Y = load(kLaneP4);
        const V Ab = Y * gD + c33F;
        const V ac = c33 * (X - Y);
        const V Dd = X * gD + c33F;
        const V j1 = one / ((X * X - Y * Y) * gD + two * ac * F);
        const V a1 = Dd * j1;
        const V b1 = Ab * j1;
        const V k2 = ac * j1;
        const V c1 = (two * w1 - q - w2) * (Ab + Dd) * j1;

        const V X2 = two - a1;
        const V A2b = b1 * gD + c33F;
        const V al = c33 * (X2 - b1);
        const V am = X2 * gD + c33F;
        const V j2 = one / ((X2 * X2 - b1 * b1) * gD + two * al * F);
        const V d2 = am * j2;
        const V e2 = A2b * j2;
        const V f2 = al * j2;
        const V g2 = (two * w2 - w1 - w3) * (A2b + am) * j2;
        store(kLaneA1, a1);
        store(kLaneB1, b1);
        store(kLaneC1, c1);
        store(kLaneK2, k2);
        store(kLaneD2, d2);
        store(kLaneE2, e2);
        store(kLaneF2, f2);
        store(kLaneG2, g2);
        break;
    }
    default:
    {
        // third ladder stage (18 nF)
        const V as = Splat(1.8e-8f * mF);
        const V c18 = Splat(1.8e-8f);
        const V gD = load(kLaneGD);
        const V q = load(kLaneQ);
        const V L = _mm_load_ps(mCutoffCarry[1]);
        const V w2 = q + two * L;
        const V w3 = q + Splat(3.0f) * L;
        const V d2 = load(kLaneD2);
        const V e2 = load(kLaneE2);

        const V ap = one - d2;
        const V at = (e2 - ap) * gD;
        // The divisor equals at * ((ap + e2) * gD + 2 * as). In m3 the factor at cancels and in o3
        // the other one does, so m3 comes down to the capacitor over its total load.
        const V j3 = one / ((e2 * e2 - ap * ap) * (gD * gD) + two * as * at);
        const V h3 = (ap * gD + as) * j3;
        const V l3 = (gD * e2 + as) * j3;
        const V m3 = c18 * j3 * at;
        const V o3 = ((ap + e2) * gD + two * as) * (w2 - w3) * gD * j3;
        store(kLaneH3, h3);
        store(kLaneL3, l3);
        store(kLaneM3, m3);
        store(kLaneO3, o3);
        break;
    }
    }
}

inline float Filter303::CoupledPairExponent(float x, float& y1)
{
    // coupling networks
    x *= 0.24f;
    // A high-pass that blocks DC: with a constant input the two mInC terms cancel and y1 only
    // shrinks by mInA each step. The next two lines do the same for the feedback. Both histories
    // advance here, so this must run exactly once per solved sample.
    y1 = mInC * x + mH1;
    mH1 = mInA * y1 - mInC * x;
    // mFeedback is still the value OutputNetwork left after the previous solved sample. That
    // one-step delay keeps the loop explicit, so no iteration over the whole circuit is needed.
    const float y2 = mFbG * mFeedback + mH2;
    mH2 = mFbP * y2 - mFbG * mFeedback;

    // differential input pair
    float k = 59.664803f * ((y2 + 5.333f) - (y1 + 5.333f));
    if (!(k < kMaxPairExponent))
        k = kMaxPairExponent;
    return k;
}

inline float Filter303::OutputNetwork(float vout, uint32_t i)
{
    // single precision
    const float Ff = mF;
    // Histories of the four capacitors, taken before any of them is updated below.
    const float ho = Ff * mOut[0][0] + kAlpha * mOut[0][1];
    const float hp = Ff * mOut[1][0] + kAlpha * mOut[1][1];
    const float hr = Ff * mOut[2][0] + kAlpha * mOut[2][1];
    const float hq = Ff * mOut[3][0] + kAlpha * mOut[3][1];
    // The order follows the elimination: vs comes from the histories and vout, vt from vs, and the
    // outer nodes vw, vv and vu from those two.
    const float vs = hq * mLanes[kLaneR8][i] + hr * mLanes[kLaneR7][i] + vout * mLanes[kLaneR6][i] +
                     hp * mLanes[kLaneR5][i] + ho * mLanes[kLaneR4][i];
    const float vt = vs * mLanes[kLaneR2][i] + ho * mLanes[kLaneR1][i] + hp * mLanes[kLaneR3][i];
    const float vw = vt * mG1 + ho * mG2;
    const float vv = vt * mB[1] + hp * mB[2];
    const float vu = vs * mB[4] + hq * mB[6];
    mFeedback = 0.9891197f * vw;
    // For each capacitor the voltage is stored first, because the second value is F times the new
    // voltage minus the old history.
    mOut[0][0] = vt - vw;
    mOut[0][1] = Ff * mOut[0][0] - ho;
    mOut[1][0] = vv - vt;
    mOut[1][1] = Ff * mOut[1][0] - hp;
    mOut[2][0] = vs - vout;
    mOut[2][1] = Ff * mOut[2][0] - hr;
    mOut[3][0] = vu - vs;
    mOut[3][1] = Ff * mOut[3][0] - hq;

    // Currents through the resistors at vv and vu, added and scaled, which comes to about 5.156 *
    // vv + 2.344 * vu. The conductances are the ones in ComputeBassConstants and have to match
    // them.
    return 515625.0f * (1e-5f * vv + 4.5454544e-6f * vu);
}

template <bool kFast>
float Filter303::SolveSample(float x, uint32_t i)
{
    if constexpr (kFast)
    {
        // The attached envelope takes one step per solved sample, so four per input sample at
        // fourfold oversampling. The plain path below does not step it.
        if (mBeside != nullptr)
            mBeside->StepBeside();
        return mWide ? SolvePairedSampleWide(x, i) : SolvePairedSample(x, i);
    }
    const float vE = mLanes[kLaneVE][i];
    const double gD = mLanes[kLaneGD][i];

    // coupling networks, differential input pair
    float y1;
    const float k = CoupledPairExponent(x, y1);
    const float rho = dsp::FastPow2(k);
    // rho is the ratio of the two currents of the input pair. One side carries ih and the other
    // rho * ih, which together make the full tail current: rho = 3 splits it into a quarter and
    // three quarters.
    const float onePlusRho = 1.0f + rho;
    const float lambda = kLn2 * dsp::FastLog2Poly(onePlusRho) + 41.35649f * ((y1 + 5.333f) - vE) - 20.126493f;
    const float w = dsp::WrightOmegaPoly(lambda);
    const float ih = 1.099091e-5f * w / onePlusRho;

    // ladder, double precision
    const double F = mF;
    const double alpha = kAlpha;
    // The states in pairs of the two sides: (A, B), (C, D), (E, F); each first value, then each second.
    LadderState A {mLadder[0][0], mLadder[1][0]};
    LadderState B {mLadder[0][1], mLadder[1][1]};
    LadderState C {mLadder[2][0], mLadder[3][0]};
    LadderState D {mLadder[2][1], mLadder[3][1]};
    LadderState E {mLadder[4][0], mLadder[5][0]};
    LadderState Fs {mLadder[4][1], mLadder[5][1]};

    const double s = mLanes[kLaneS][i];
    const double p2 = mLanes[kLaneP2][i];
    const double k0 = mLanes[kLaneK0][i];
    const double k1 = mLanes[kLaneK1][i];
    const double a1 = mLanes[kLaneA1][i];
    const double b1 = mLanes[kLaneB1][i];
    const double c1 = mLanes[kLaneC1][i];
    const double k2 = mLanes[kLaneK2][i];
    const double d2 = mLanes[kLaneD2][i];
    const double e2 = mLanes[kLaneE2][i];
    const double f2 = mLanes[kLaneF2][i];
    const double g2 = mLanes[kLaneG2][i];
    const double h3 = mLanes[kLaneH3][i];
    const double l3 = mLanes[kLaneL3][i];
    const double m3 = mLanes[kLaneM3][i];
    const double o3 = mLanes[kLaneO3][i];
    const double p3 = mLanes[kLaneP3][i];
    const double p4 = mLanes[kLaneP4][i];
    const double M1 = mM1, I1 = mI1, o1 = mO1, u1 = mU1, r1 = mR1;
    const double leak = kLeak;

    // The linear system is solved in two sweeps. From here to ak the capacitor histories are
    // carried along the ladder to the side where the input currents enter; from am to Sp the node
    // voltages are found on the way back. Lines come in pairs for the two mirrored sides, with own
    // and cross weights exchanged and the sign of the capacitor term reversed.
    const double P = F * E[0] + alpha * E[1];
    const double Q = F * Fs[0] + alpha * Fs[1];
    const double R = r1 - o1 * P - u1 * Q;
    const double S = r1 - o1 * Q - u1 * P;
    const double U = F * D[0] + alpha * D[1];
    const double Vn = k0 - s * (F * R + P) - p2 * (F * S + Q) + k1 * U;
    const double Yn = k0 - s * (F * S + Q) - p2 * (F * R + P) - k1 * U;
    const double Z = F * C[0] + alpha * C[1];
    const double aa = a1 * Vn + b1 * Yn + c1 + k2 * Z;
    const double ad = a1 * Yn + b1 * Vn - k2 * Z + c1;
    const double ae = F * B[0] + alpha * B[1];
    const double ag = d2 * aa + e2 * ad + g2 + f2 * ae;
    const double ai = ih + leak - gD * ag;
    const double aj = d2 * ad + e2 * aa - f2 * ae + g2;
    const double ak = static_cast<double>(rho) * ih + leak - gD * aj;
    const double al = F * A[0] + alpha * A[1];
    const double am = h3 * ai + l3 * ak + o3 + m3 * al;
    const double akp = h3 * ak + l3 * ai - m3 * al + o3;
    const double agp = d2 * am + e2 * akp + ag;
    const double ajp = d2 * akp + e2 * am + aj;
    const double aap = a1 * agp + b1 * ajp + aa;
    const double adp = a1 * ajp + b1 * agp + ad;
    const double Vp = p3 * aap + p4 * adp + Vn;
    const double Yp = p3 * adp + p4 * aap + Yn;
    const double Rp = M1 * Vp + I1 * Yp + R;
    const double Sp = M1 * Yp + I1 * Vp + S;

    // differential output stage
    const float t = dsp::FastTanh(20.678246f * (static_cast<float>(Rp) - static_cast<float>(Sp)));
    // The saturating output stage: t between -1 and 1 moves vout between 12 and 2.65.
    const float vout = 7.325f - 4.675f * t;

    // Each capacitor sits between the two sides, or between two nodes of one side, and stores that
    // voltage difference. The second value needs the new first one, so each pair must be written
    // in this order.
    A[0] = am - akp;
    A[1] = F * A[0] - al;
    B[0] = agp - ajp;
    B[1] = F * B[0] - ae;
    C[0] = aap - adp;
    C[1] = F * C[0] - Z;
    D[0] = Vp - Yp;
    D[1] = F * D[0] - U;
    E[0] = Vp - Rp;
    E[1] = F * E[0] - P;
    Fs[0] = Yp - Sp;
    Fs[1] = F * Fs[0] - Q;

    return OutputNetwork(vout, i);
}

float Filter303::SolvePairedSample(float x, uint32_t i)
{
    return SolvePaired<false>(x, i);
}

// The same body with kWide set. SolveSample picks it only when mWide is true, a flag Process takes
// from UseWideKernels on every call.
ZORVEK_WIDE_KERNEL float Filter303::SolvePairedSampleWide(float x, uint32_t i)
{
    return SolvePaired<true>(x, i);
}

template <bool kWide>
inline float Filter303::SolvePaired(float x, uint32_t i)
{
    const float vE = mLanes[kLaneVE][i];

    // coupling networks, differential input pair
    float y1;
    const float k = CoupledPairExponent(x, y1);
    const float rho = dsp::inregisters::FastPow2<kWide>(k);
    const float onePlusRho = 1.0f + rho;
    const float lambda = kLn2 * dsp::inregisters::FastLog2Poly(onePlusRho) + 41.35649f * ((y1 + 5.333f) - vE) -
                         20.126493f;
    const float w = dsp::WrightOmegaPoly(lambda);
    const float ih = 1.099091e-5f * w / onePlusRho;

    // ladder, double precision, both sides at once: the same operations in the same order per side
    const VD F = SplatD(static_cast<double>(mF));
    const VD alpha = SplatD(static_cast<double>(kAlpha));
    // These aligned loads need every row of mLadder on a 16-byte boundary. Even rows hold the
    // voltages of two capacitors and the odd row after each holds their second values.
    const VD AB0 = _mm_load_pd(mLadder[0]);
    const VD AB1 = _mm_load_pd(mLadder[1]);
    const VD CD0 = _mm_load_pd(mLadder[2]);
    const VD CD1 = _mm_load_pd(mLadder[3]);
    const VD EF0 = _mm_load_pd(mLadder[4]);
    const VD EF1 = _mm_load_pd(mLadder[5]);

    const VD alae = F * AB0 + alpha * AB1; // (al, ae)
    const VD ZU = F * CD0 + alpha * CD1;   // (Z, U)
    const VD PQ = F * EF0 + alpha * EF1;   // (P, Q)
    const VD RS = SplatD(static_cast<double>(mR1)) - SplatD(static_cast<double>(mO1)) * PQ -
                  SplatD(static_cast<double>(mU1)) * Swap(PQ);
    const VD G = F * RS + PQ;
    const VD k1U = SplatD(mLanes[kLaneK1], i) * ZU;
    // Swapping G supplies the opposite side's value for the cross weight. The k1 term uses only U,
    // the second lane of ZU, added on one side and subtracted on the other.
    const VD VY = SplatD(mLanes[kLaneK0], i) - SplatD(mLanes[kLaneS], i) * G - SplatD(mLanes[kLaneP2], i) * Swap(G) +
                  NegateSecond(_mm_unpackhi_pd(k1U, k1U));
    const VD a1 = SplatD(mLanes[kLaneA1], i);
    const VD b1 = SplatD(mLanes[kLaneB1], i);
    const VD aaad = SideSums<0>(a1, b1, VY, SplatD(mLanes[kLaneC1], i), SplatD(mLanes[kLaneK2], i) * ZU);
    const VD d2 = SplatD(mLanes[kLaneD2], i);
    const VD e2 = SplatD(mLanes[kLaneE2], i);
    const VD agaj = SideSums<1>(d2, e2, aaad, SplatD(mLanes[kLaneG2], i), SplatD(mLanes[kLaneF2], i) * alae);
    const VD ihd = SplatD(static_cast<double>(ih));
    // The lanes (1, rho) times ih give the two currents of the input pair.
    const VD aiak = _mm_move_sd(SplatD(static_cast<double>(rho)), SplatD(1.0)) * ihd +
                    SplatD(static_cast<double>(kLeak)) - SplatD(mLanes[kLaneGD], i) * agaj;
    const VD amakp = SideSums<0>(SplatD(mLanes[kLaneH3], i), SplatD(mLanes[kLaneL3], i), aiak,
                                 SplatD(mLanes[kLaneO3], i), SplatD(mLanes[kLaneM3], i) * alae);
    const VD agpajp = d2 * amakp + e2 * Swap(amakp) + agaj;
    const VD aapadp = a1 * agpajp + b1 * Swap(agpajp) + aaad;

    // differential output stage: the ladder is symmetric, so the difference and the sum of its two sides each
    // depend on one input combination; each output of the pair is one product of ih and a term formed before ih
    // is known (it differs from the full ladder's output by roundings of double precision), while the full
    // ladder, which only the next state needs, runs beside it. Pairs in (difference, sum) order.
    const VD p3 = SplatD(mLanes[kLaneP3], i);
    const VD p4 = SplatD(mLanes[kLaneP4], i);
    const VD gD = SplatD(mLanes[kLaneGD], i);
    // With own weight m and cross weight n, the difference of the sides is scaled by m - n and
    // their sum by m + n. For m = 3, n = 1 and inputs (2, 1) the outputs are 7 and 5: difference 2
    // * 1, sum 4 * 3. The chain of stages thus collapses into the single product gdgs.
    const VD dsM = DifferenceSum(_mm_set_pd(static_cast<double>(mI1), static_cast<double>(mM1)));
    const VD dsP = DifferenceSum(_mm_unpacklo_pd(p3, p4));
    const VD dsA = DifferenceSum(_mm_unpacklo_pd(a1, b1));
    const VD dsD = DifferenceSum(_mm_unpacklo_pd(d2, e2));
    const VD dsH = DifferenceSum(_mm_unpacklo_pd(SplatD(mLanes[kLaneH3], i), SplatD(mLanes[kLaneL3], i)));
    const VD gdgs = dsM * dsP * dsA * dsD * dsH;
    // The capacitor term m3 * al has opposite signs on the two sides, so it doubles in the
    // difference and vanishes in the sum; the constant o3 does the reverse. The lanes (al, 1) used
    // below match that.
    const VD mo = SplatD(2.0) * _mm_unpacklo_pd(SplatD(mLanes[kLaneM3], i), SplatD(mLanes[kLaneO3], i));
    const VD dsAgaj = DifferenceSum(agaj);
    const VD hdhs = dsM * (dsP * (dsA * (dsD * (mo * _mm_move_sd(SplatD(1.0), alae)) + dsAgaj) + DifferenceSum(aaad)) +
                           DifferenceSum(VY)) +
                    DifferenceSum(RS);
    const VD rhoPair = SplatD(static_cast<double>(rho));
    // The input currents ih and rho * ih have the difference (1 - rho) * ih and the sum (1 + rho)
    // * ih. Leakage is equal on both sides, so in rest it drops out of the difference and counts
    // twice in the sum.
    const VD gIh = gdgs * (SplatD(1.0) + _mm_xor_pd(rhoPair, _mm_set_pd(0.0, -0.0)));
    const VD rest = gdgs *
                        (_mm_set_pd(2.0 * static_cast<double>(kLeak), -0.0) + _mm_xor_pd(gD, SplatD(-0.0)) * dsAgaj) +
                    hdhs;
    // (gs + gd, gs - gd) / 2 of each
    const VD half = SplatD(0.5);
    const VD rsIh = half * (_mm_unpackhi_pd(gIh, gIh) + _mm_xor_pd(_mm_unpacklo_pd(gIh, gIh), _mm_set_pd(-0.0, 0.0)));
    const VD rsRest = half *
                      (_mm_unpackhi_pd(rest, rest) + _mm_xor_pd(_mm_unpacklo_pd(rest, rest), _mm_set_pd(-0.0, 0.0)));
    // Rounded to float before the subtraction, as the scalar solve does with Rp and Sp.
    const V rs = _mm_cvtpd_ps(rsIh * ihd + rsRest);
    const float t = dsp::FastTanh(20.678246f * (_mm_cvtss_f32(rs) - _mm_cvtss_f32(_mm_shuffle_ps(rs, rs, 1))));
    const VD VpYp = p3 * aapadp + p4 * Swap(aapadp) + VY;
    const VD RpSp = SplatD(static_cast<double>(mM1)) * VpYp + SplatD(static_cast<double>(mI1)) * Swap(VpYp) + RS;

    const float vout = 7.325f - 4.675f * t;

    // Unpacking puts the first sides (am, agp) in one register and the second sides (akp, ajp) in
    // the other, so one subtraction updates two capacitors.
    const VD nextAB0 = _mm_unpacklo_pd(amakp, agpajp) - _mm_unpackhi_pd(amakp, agpajp);
    const VD nextCD0 = _mm_unpacklo_pd(aapadp, VpYp) - _mm_unpackhi_pd(aapadp, VpYp);
    const VD nextEF0 = VpYp - RpSp;
    _mm_store_pd(mLadder[0], nextAB0);
    _mm_store_pd(mLadder[1], F * nextAB0 - alae);
    _mm_store_pd(mLadder[2], nextCD0);
    _mm_store_pd(mLadder[3], F * nextCD0 - ZU);
    _mm_store_pd(mLadder[4], nextEF0);
    _mm_store_pd(mLadder[5], F * nextEF0 - PQ);

    return OutputNetwork(vout, i);
}

template <bool kFast>
void Filter303::SolveBlock(const float* in, float* out, uint32_t blockSize, uint32_t count, bool interleaved)
{
    if (interleaved)
    {
        for (uint32_t group = 0; group < blockSize; group += 4)
        {
            const uint32_t end = std::min(group + 4, blockSize);
            for (uint32_t i = group; i < end; ++i)
            {
                // Stage i - group of the following group runs ahead of sample i: at i = 5 it is
                // stage 1 for entries 8 to 11. Four samples complete four stages, so the sets are
                // ready when the next group begins. Only the last group can be short, and it has
                // no successor.
                if (group + 4 < count)
                    ComputeCutoffStage(i - group, group + 4);
                out[i] = SolveSample<kFast>(in != nullptr ? in[i] : 0.0f, i);
            }
        }
    }
    else if (mFactor == 1)
    {
        for (uint32_t i = 0; i < blockSize; ++i)
            out[i] = SolveSample<kFast>(in != nullptr ? in[i] : 0.0f, i);
    }
    else
    {
        float* work = mOversampler.mWork.data();
        for (uint32_t i = 0; i < blockSize; ++i)
        {
            mOversampler.UpsampleSample(in != nullptr ? in[i] : 0.0f);
            for (uint32_t j = 0; j < mFactor; ++j)
            {
                // Every oversampled step reads the coefficients of input sample i, while the
                // filter's state advances with each step.
                work[j] = SolveSample<kFast>(work[j], i);
                mOversampler.mCursor = j + 1;
            }
            out[i] = mOversampler.DownsampleSample();
        }
    }
}

template <bool kFast>
inline void Filter303::SolveBlockSample(const float* in, float* out, uint32_t i, uint32_t blockSize, uint32_t count,
                                        bool interleaved)
{
    // The output stage may ask for samples beyond what the lanes cover; these are written as
    // silence without advancing the filter.
    if (i >= blockSize)
    {
        out[i] = 0.0f;
        return;
    }
    if (interleaved)
    {
        // The next group's sets, a stage before each of this group's samples.
        if ((i | 3u) + 1 < count)
            ComputeCutoffStage(i % kCutoffStages, (i | 3u) + 1);
        out[i] = SolveSample<kFast>(in != nullptr ? in[i] : 0.0f, i);
    }
    else if (mFactor == 1)
    {
        out[i] = SolveSample<kFast>(in != nullptr ? in[i] : 0.0f, i);
    }
    else
    {
        float* work = mOversampler.mWork.data();
        mOversampler.UpsampleSample(in != nullptr ? in[i] : 0.0f);
        for (uint32_t j = 0; j < mFactor; ++j)
        {
            work[j] = SolveSample<kFast>(work[j], i);
            mOversampler.mCursor = j + 1;
        }
        out[i] = mOversampler.DownsampleSample();
    }
}

template <bool kFast>
struct Filter303::SolveStep
{
    // Holds references and pointers only, so it must not outlive the call that created it.
    Filter303& mFilter;
    const float* mIn;
    float* mOut;
    uint32_t mBlockSize;
    uint32_t mCount;
    bool mInterleaved;
    [[gnu::always_inline]] void operator()(uint32_t i)
    {
        mFilter.SolveBlockSample<kFast>(mIn, mOut, i, mBlockSize, mCount, mInterleaved);
    }
};

template <bool kFast>
void Filter303::SolveBlockDownsampling(const float* in, float* out, uint32_t blockSize, uint32_t count,
                                       bool interleaved, uint32_t outputCount)
{
    SolveStep<kFast> step {*this, in, out, blockSize, count, interleaved};
    // The step writes out as the downsampler advances, so solving and downsampling share one loop
    // over the block.
    mOutputStage->DownsampleProducing(out, mDownsampledOutput, outputCount, step);
}

ZORVEK_WIDE_KERNEL void Filter303::SolveBlockDownsamplingWide(const float* in, float* out, uint32_t blockSize,
                                                              uint32_t count, bool interleaved, uint32_t outputCount)
{
    SolveStep<true> step {*this, in, out, blockSize, count, interleaved};
    mOutputStage->DownsampleProducing<true>(out, mDownsampledOutput, outputCount, step);
}

void Filter303::DownsampleNextOutput(dsp::Oversampler& stage, float* output) noexcept
{
    // Only the pointers are kept, so the stage and the output must stay alive through the next
    // Process. Call this before Process and FinishDownsampledOutput after it.
    mOutputStage = &stage;
    mDownsampledOutput = output;
    mDownsampled = false;
}

bool Filter303::FinishDownsampledOutput() noexcept
{
    // Read before the request is cleared. False means Process took an early return or the ordinary
    // path, and the downsampled output has not been written.
    const bool wrote = mDownsampled;
    mOutputStage = nullptr;
    mDownsampledOutput = nullptr;
    mDownsampled = false;
    return wrote;
}

bool Filter303::Process(const dsp::ProcessContext& context)
{
    // The request lasts this Process; what it leaves is finished by its owner.
    struct EndBeside
    {
        // Clearing in a destructor covers every return below, including the early ones, so the
        // envelope pointer never carries over into a later block.
        FilterEnv303*& mBeside;
        ~EndBeside() { mBeside = nullptr; }
    } endBeside {mBeside};
    if (context.mOutputs == nullptr || context.mOutputCount == 0 || context.mOutputs[0] == nullptr)
        return true;
    float* out = context.mOutputs[0];
    const uint32_t blockSize = std::min(context.mBlockSize, mCapacity);
    if (blockSize == 0)
        return true;
    const uint32_t count = std::min(dsp::RoundUpToMultipleOf4(blockSize), mCapacity);
    const float* in = nullptr;
    if (context.mInputs != nullptr && context.mInputCount > kInAudio)
        in = context.mInputs[kInAudio];

    mWide = dsp::cpu::UseWideKernels();
    // Kept in a variable because the starting charge further down needs the same answer.
    const bool justPrepared = NeedsUpdate();
    if (justPrepared || mResonanceMoving || mResonanceValidCount < count)
    {
        if (mResonanceMoving)
        {
            // While the smoother moves, only this block's entries are computed, and the count of 0
            // makes the first settled block rebuild the full buffer.
            ComputeResonanceCoefficients(count);
            mResonanceValidCount = 0;
        }
        else
        {
            // Settled: one value for the whole buffer, reused until the smoother moves again.
            dsp::FillBlock(mLanes[kLaneResonance], mCapacity, static_cast<float>(mResonanceSmoother.GetTarget()));
            ComputeResonanceCoefficients(mCapacity);
            mResonanceValidCount = mCapacity;
        }
    }
    const bool cutoffReady = UpdateCutoffCoefficients(count);
    // A moving cutoff without oversampling: each group of four sets is computed one group ahead of the
    // solve, so that its independent work overlaps the solve's serial chain.
    const bool interleaved = !cutoffReady && mFactor == 1;
    // Oversampled solves get all their sets up front. The interleaved solve only needs the first
    // group here, as it prepares each later group itself.
    if (!cutoffReady && !interleaved)
        ComputeCutoffCoefficients(count);
    else if (interleaved)
        ComputeCutoffGroup(0);

    if (justPrepared)
    {
        // The last ladder capacitors start charged to their bias, the cutoff-dependent q minus
        // 3.4685, so the filter does not begin with a large settling swing. This has to follow the
        // cutoff step, which fills the first entry of the lane on every path.
        const double start = static_cast<double>(mLanes[kLaneQ][0] - 3.4685f);
        mLadder[4][0] = start; // E and F
        mLadder[4][1] = start;
    }

    const uint32_t stageFactor = mOutputStage != nullptr ? mOutputStage->GetFactor() : 0u;
    // Downsampling inside the solve needs a block that divides evenly: 64 samples at factor 2 give
    // 32 outputs, while 63 take the ordinary path and leave mDownsampled false.
    if (stageFactor > 0 && mDownsampledOutput != nullptr && context.mBlockSize % stageFactor == 0)
    {
        // The output past blockSize is zeroed in the same loop, ahead of the cascade's read.
        const uint32_t outputCount = context.mBlockSize / stageFactor;
        if (dsp::cpu::UseFastArithmetic() && mWide)
            SolveBlockDownsamplingWide(in, out, blockSize, count, interleaved, outputCount);
        else if (dsp::cpu::UseFastArithmetic())
            SolveBlockDownsampling<true>(in, out, blockSize, count, interleaved, outputCount);
        else
            SolveBlockDownsampling<false>(in, out, blockSize, count, interleaved, outputCount);
        mDownsampled = true;
        return true;
    }
    if (dsp::cpu::UseFastArithmetic())
        SolveBlock<true>(in, out, blockSize, count, interleaved);
    else
        SolveBlock<false>(in, out, blockSize, count, interleaved);
    // A block longer than the prepared capacity is filtered up to that capacity, and the rest is
    // silence.
    for (uint32_t i = blockSize; i < context.mBlockSize; ++i)
        out[i] = 0.0f;
    return true;
}
} // namespace Processor
