/*
 * Simulates nonlinear circuit stages sample by sample, each with two exponential junctions solved
 * through the omega function. SetSampleRate derives the fixed coefficients, Reset then sets the
 * starting states, and Process or a joint function runs a block. Stages A and C have two routes: a
 * plain one that solves the network afresh, and one that carries the junctions' arguments forward
 * through precomputed sums, prepared by BeginBlock. The joint functions take the same steps as
 * separate passes but overlap them across samples, optionally with an output stage at the end.
 */
#include "engine/distortion/GrampianStages.h"

#include "engine/distortion/CircuitMath.h"
#include "engine/distortion/GermaniumOutputStage.h"
#include "engine/core/WideKernels.h"

#include <algorithm>

namespace dsp
{
namespace
{
using D = double;

// The omega function on an argument rounded to float.
float Omega(double x)
{
    // Approximates the w that satisfies w + ln(w) = x. This turns an exponential junction law into
    // a direct formula, so the steps below need no iteration of their own.
    return FastWrightOmega(static_cast<float>(x));
}

float OmegaShort(double x)
{
    return FastWrightOmegaShort(static_cast<float>(x));
}

// One step of a control towards its target: the distance shrinks by k; a step whose square is below
// the snap limit lands on the target.
void StepControl(float& current, float target, float k)
{
    // With k = 0.998, a distance of 0.1 leaves a step of 0.0998, while 0.001 leaves 0.000998,
    // whose square is under the limit. The control therefore ends exactly on its target, which the
    // equality tests in the stages depend on.
    const float step = (current - target) * k;
    current = step * step >= 1.0000001e-6f ? target + step : target;
}
} // namespace

// ---- Stage A

void GrampianStageA::SetSampleRate(float fs, int32_t count)
{
    // The cached sums belong to the old coefficients. K is not rebuilt here either, so Reset must
    // follow before the stage runs at the new rate.
    mSumsValid = false;
    mCount = count;
    mFs = fs;
    // Applies per control step, which Step takes on every fourth sample. At 48000 Hz it is 2400 /
    // 2404 = 0.9983.
    mKa = 0.05f * fs / (0.05f * fs + 4.0f);
    A[1] = fs / (fs + 18.181818f);
    A[2] = 40000.0f / (fs + 18.181818f);
    A[3] = fs / (fs + 10.0f);
    A[4] = fs / (fs + 1014.5455f);
    A[5] = (fs + 10.0f) / (fs + 1014.5455f);
    A[6] = 1000.0f / (fs + 1014.5455f);
    A[7] = fs / (fs + 221.81818f);
    A[8] = 40.0f / (fs + 221.81818f);
    A[9] = fs / (fs + 1.0f);
    A[10] = -10000.0f / (fs + 1.0f);
    // From here on entries build on earlier ones, so the order matters. A[5] is below 1 at a
    // positive rate, which keeps the divisions by 1 - A[5] finite.
    A[11] = 1.0f - A[1];
    A[12] = 1.0f / (1.0f - A[5]);
    A[13] = A[6] / (1.0f - A[5]);
    A[14] = 1000.0f * (1.0f - A[3]) * A[5] / (A[5] - 1.0f);
    A[15] = 0.00990099f * fs;
    A[16] = 1000.0f * A[13];
    A[17] = 0.0045454544f * A[13];
    A[18] = A[13] * A[11];
    A[19] = 0.0045454544f * A[18];
    A[20] = A[14] * A[11];
    A[21] = A[14] - 1000.0f * (1.0f - A[3]) - 248.22295f;
    // The per-sample code reads this copy in double precision; the coefficients themselves are
    // derived in float.
    std::copy(A, A + 22, mAd);
}

void GrampianStageA::UpdateCoefficients()
{
    mSumsValid = false;
    // K is about to change and the sums were formed from the old K. Clearing the flag sends the
    // following samples down the plain route until BeginBlock runs again.
    mUseSums = false;
    const float fs = mFs;
    const float v = mCurrent;
    // Bends the control into L: 0 gives 0, 0.5 gives 1.0125 - 1.0125 / 9 = 0.9, and 1 gives 1.0,
    // up to the precision of FastPow2.
    const float p = FastPow2(-6.33985f * v);
    const float L = 1.0125f - 1.0125f * p;

    // The constant 40 keeps the quotient defined at L = 0, where K[1] is 0 and Output returns 0.
    // At 48000 Hz and L = 0.9 it is 43200 / 43264 = 0.9985.
    K[1] = D(fs) * L / (26.66666603088379 * L + D(fs) * L + 40.0);
    const float q = fs * L - fs;
    const float o = 1.0f / (A[15] - q + 1.0f);
    K[2] = o * (A[15] - q);
    const double o1 = 0.0009900990407913923 * o;
    K[3] = o1 * q;
    K[4] = o1 - o1 * q;
    // This and the later 1 / (1 - ...) entries resolve values that depend on themselves within one
    // sample. Later entries use earlier ones, so the order is fixed.
    K[5] = 1.0 / (1.0 - A[1] * K[1]);
    K[6] = -8.0 * K[5] * A[1] * K[1];
    // Carries the constant 8 that Output subtracts from Sk through the feedback by K[1]; the two
    // must stay equal.
    K[7] = A[2] * K[5];
    K[8] = 1000.0 / (1.0 - A[16] * K[4]);
    K[9] = 0.009999999776482582 * K[8];
    K[10] = A[17] * K[8];
    K[11] = A[14] * K[8];
    const double c1 = A[8] * K[4];
    K[12] = 1.0 / (1.0 - K[9] * c1);
    K[13] = K[10] * K[12] * c1;
    K[14] = A[7] * K[12] + K[13];
    K[15] = K[11] * K[12] * c1;
    const double c2 = A[18] * K[4];
    K[16] = 1.0 / (1.0 - ((K[14] * K[9] + K[10]) * c2 + A[19]));
    K[19] = A[1] * K[16];
    const double N = K[9] * (K[13] - K[14]);
    K[17] = N * K[16] * c2;
    K[18] = K[16] * c2 * (K[15] * K[9] + K[11]) + A[20];
    K[20] = 1.0 / (1.0 - K[19] * K[14]);
    K[21] = (K[13] - K[14] + K[17] * K[14] + 1.0) * K[20];
    K[22] = (K[18] * K[14] + K[15]) * K[20];
    const double i2 = (K[14] * K[9] + K[10]) * K[4];
    K[23] = A[13] * i2 + A[17];
    const double P = K[22] * K[19] + K[18];
    const double i3 = i2 + 0.004545454401522875;
    const double Dn = -22.492128372192383 * A[21] -
                      22.492128372192383 * A[13] * (P * i3 + K[4] * (K[15] * K[9] + K[11]));
    K[24] = 1.0 / Dn;
    K[25] = D(22.492128f) * A[13] * ((K[17] + K[21] * K[19]) * i3 + K[4] * N);
    K[27] = -P / Dn;
    // The omega form needs the logarithm of the junction's scale as a constant term. That scale
    // comes from Dn, whose inverse K[24] converts the omega value back in the step. Dn must be
    // positive for the logarithm to exist.
    const float s1 = static_cast<float>(D(8.855e-5f) * Dn);
    K[26] = FastLn(s1) + s1 + 179.93703f;
    const double W = 16842301.07604171 * K[27] - 34.03675842285156 * A[10];
    K[28] = 1.0 / W;
    K[29] = 34.03675842285156 * (K[27] * K[25] - K[21] * K[19] - K[17]);
    // The same pairing for the first junction: W enters K[30] through its logarithm and K[28] as
    // its inverse.
    const float s2 = static_cast<float>(D(7.969813e-6f) * W);
    K[30] = D(FastLn(s2)) + s2 + 34.03675842285156 * K[27] * K[26] + 0.003013954876632474 * P;
}

void GrampianStageA::ApproachControl()
{
    // Once the control has settled K stays valid, so the whole rebuild is skipped.
    if (mCurrent == mTarget)
        return;
    StepControl(mCurrent, mTarget, mKa);
    UpdateCoefficients();
}

void GrampianStageA::Reset()
{
    // ApproachControl returns at once when the control equals its target, so this small offset
    // forces the rebuild. Shrunk by mKa, it falls under the snap limit.
    mCurrent = mTarget + 0.001f;
    ApproachControl(); // lands on the target: the coefficients are the target's from here on
    mCounter = 0;
    // The values fit the relations that the updates leave at zero input: entry 9 is entry 10 minus
    // 8 (3.38188 - 8 = -4.61812), and entry 4 equals entry 1.
    const double initial[12] = {-1.8222644796870375, -1.9123541193545017, -0.34204707825852876, -0.34204707825852876,
                                -1.9123541193545017, -1915.774590137087,  -1.896806524888205,   -1.9123541193545017,
                                -3.4671135659841776, -4.618121914605324,  3.3818780853946757,   0.0};
    std::copy(initial, initial + 12, mS);
}

inline GrampianStageA::NetworkTerms GrampianStageA::Terms(const double* S) const
{
    // Collects the parts of the network's solution that depend on the old states alone. S is a
    // parameter so that BeginBlock can probe the network with unit vectors as well as run it on
    // mS.
    NetworkTerms t;
    t.v = (S[8] - S[7]) * mAd[3];
    t.b = ((S[7] - S[8]) * mAd[4] + mAd[5] * t.v) * mAd[12];
    t.e = S[6] * K[2] + K[3] * S[5];
    t.p1 = (mAd[13] * t.e + t.b) * K[8];
    t.p2 = ((K[4] * t.p1 + t.e) * mAd[8] + (S[3] - S[4]) * mAd[7]) * K[12];
    t.m = ((K[9] * t.p2 + t.p1) * K[4] + t.e) * mAd[13] + t.b;
    t.p3 = ((S[1] - S[2]) * mAd[1] + mAd[11] * t.m) * K[16];
    t.p4 = (K[14] * t.p3 + t.p2) * K[20];
    t.E = mAd[9] * S[0];
    return t;
}

inline void GrampianStageA::Arguments(const NetworkTerms& t, double& lin1, double& z) const
{
    // z comes first because lin1 contains it through K[27]. With the second junction eliminated
    // that way, the first can be solved before the second is known.
    z = ((K[19] * t.p4 + t.p3) * K[23] + t.m + t.v) * 22.492128372192383;
    lin1 = 34.03675842285156 * (z * K[27] + t.E - (K[19] * t.p4 + t.p3));
}

void GrampianStageA::LinearPart(const double* S, double& lin1, double& z) const
{
    Arguments(Terms(S), lin1, z);
}

namespace
{
// c . S over Sa..Si in pairs, so that the sum waits on one product and four sums.
inline double SumOverStates(const double* c, const double* S)
{
    return (((c[0] * S[0] + c[1] * S[1]) + (c[2] * S[2] + c[3] * S[3])) +
            ((c[4] * S[4] + c[5] * S[5]) + (c[6] * S[6] + c[7] * S[7]))) +
           c[8] * S[8];
}
} // namespace

inline void GrampianStageA::Network(const NetworkTerms& t, double x, double s, double H, double* next) const
{
    // Back-substitution: p4n is found from the junction result s and the input x, then Sb from
    // p4n, Sd from Sb, and Lq from both. The states are not written here, so the same code serves
    // for probing.
    const double p4n = s * K[22] + x * K[21] + t.p4;
    const double Sb = x * K[17] + s * K[18] + K[19] * p4n + t.p3;
    const double Sd = x * K[13] + K[14] * (Sb - x) + s * K[15] + t.p2;
    const double Lq = K[9] * Sd + K[10] * Sb + s * K[11] + t.p1;
    const double u = (0.004545454401522875 * Sb + K[4] * Lq + t.e) * mAd[13] + mAd[14] * s + t.b;
    next[0] = mAd[10] * H + t.E;
    next[1] = Sb;
    next[2] = p4n;
    next[3] = Sd;
    next[4] = Sb - x;
    next[5] = Lq;
    next[6] = K[4] * Lq + t.e;
    next[7] = u;
    next[8] = 1000.0 * s * mAd[3] + (u - 1000.0 * s) + t.v;
}

void GrampianStageA::BeginBlock(bool fast)
{
    // The sums hold for one fixed K, so a control still on its way to the target takes the plain
    // route for the block.
    mUseSums = fast && mCurrent == mTarget;
    if (!mUseSums)
        return;
    if (!mSumsValid)
    {
        // The network is linear in the states, the input and the junctions' results, without a constant term:
        // each coefficient is its response to one of them at 1.
        double unit[12] = {};
        for (int k = 0; k < kLinearStates; ++k)
        {
            unit[k] = 1.0;
            LinearPart(unit, mLin1[k], mZ[k]);
            Network(Terms(unit), 0.0, 0.0, 0.0, mOfState[k]);
            unit[k] = 0.0;
        }
        // unit is all zeros again at this point, so the state terms vanish and each call below
        // shows the response to x, s or H alone.
        const NetworkTerms none = Terms(unit);
        Network(none, 1.0, 0.0, 0.0, mOfInput);
        Network(none, 0.0, 1.0, 0.0, mOfS);
        Network(none, 0.0, 0.0, 1.0, mOfH);
        // The next step's arguments are linear in the next states, so the effect of s and H on
        // them reduces to one factor each, worked out once instead of per sample.
        mLin1OfS = SumOverStates(mLin1, mOfS);
        mLin1OfH = SumOverStates(mLin1, mOfH);
        mZOfS = SumOverStates(mZ, mOfS);
        mZOfH = SumOverStates(mZ, mOfH);
        // The second junction's argument with H's constant folded in: a product of G and a sum.
        mSecondOfG = 494826.8241882324 * K[28];
        // Putting H = G * K[28] - 7.97e-6 into the plain route's -494826.8 * H leaves this
        // constant, about 3.94 on top of K[26].
        mSecondConstant = K[26] + 494826.8241882324 * 7.969812941155396e-6;
        mSumsValid = true;
    }
    // Formed anew at each block start, because the plain route and Reset move mS without updating
    // these two.
    mNextLin1 = SumOverStates(mLin1, mS);
    mNextZ = SumOverStates(mZ, mS);
}

inline void GrampianStageA::SolveFirst(float in, FastStep& f) const
{
    // The junctions' arguments were formed by the last step; the input's and the constant terms are summed
    // apart from them.
    const double x = in;
    f.x = x;
    // mNextLin1 must already belong to this sample, from BeginBlock or the previous Advance.
    // SolveFirst, SolveSecond and Advance therefore run in that order, once per sample.
    f.G = OmegaShort(mNextLin1 + (x * K[29] + K[30]));
    f.H = f.G * K[28] - 7.969812941155396e-6;
}

inline void GrampianStageA::SolveSecond(FastStep& f) const
{
    const float I = OmegaShort((f.x * K[25] + mSecondConstant + mNextZ) - mSecondOfG * f.G);
    f.s = I * K[24] - 0.0000885499975993298;
}

inline float GrampianStageA::Advance(const FastStep& f)
{
    const double x = f.x;
    const double s = f.s;
    const double H = f.H;
    // The next states as sums over the states and the input, formed while the junctions are solved, then
    // the junctions' shares; the next arguments likewise.
    alignas(32) double part[kRows];
    // Work that needs neither s nor H goes first, so it can overlap the junction solves. part has
    // kRows entries, of which the first kLinearStates reach the states.
    for (int r = 0; r < kRows; ++r)
        part[r] = mOfInput[r] * x;
    for (int k = 0; k < kLinearStates; ++k)
    {
        const double state = mS[k];
        for (int r = 0; r < kRows; ++r)
            part[r] += mOfState[k][r] * state;
    }
    const double lin1Part = SumOverStates(mLin1, part);
    const double zPart = SumOverStates(mZ, part);
    // The states are overwritten only now, when part already holds everything taken from the old
    // ones.
    for (int r = 0; r < kLinearStates; ++r)
        mS[r] = part[r] + mOfS[r] * s + mOfH[r] * H;
    // Equal to applying mLin1 to the new mS, but built from the parts, so it does not wait for the
    // stored states.
    mNextLin1 = lin1Part + mLin1OfS * s + mLin1OfH * H;
    mNextZ = zPart + mZOfS * s + mZOfH * H;
    return Output(s);
}

inline float GrampianStageA::Output(double s)
{
    double& Sj = mS[9];
    double& Sk = mS[10];
    double& Sl = mS[11];
    // g needs the old Sl and Sj, so it is taken before either is replaced. Sk, Sj and Sl then
    // follow in that order, each new value entering the next.
    const double g = (Sl - Sj) * K[1];
    Sk = (Sk - Sl + g) * mAd[1] * K[5] + 0.9887171387672424 * s * K[7] + K[6];
    Sj = Sk - 8.0;
    Sl = K[1] * Sj + g;
    return static_cast<float>(Sl);
}

inline float GrampianStageA::Step(float in)
{
    // The control moves on samples 0, 4, 8 and so on, counted across blocks. This comes before the
    // route is chosen, because a rebuild of K clears mUseSums.
    if (mCounter == 0)
        ApproachControl();
    mCounter = (mCounter + 1) & 3;

    if (mUseSums)
    {
        FastStep f;
        SolveFirst(in, f);
        SolveSecond(f);
        return Advance(f);
    }
    const double x = in;
    const NetworkTerms terms = Terms(mS);
    double lin1;
    double z;
    Arguments(terms, lin1, z);
    const float G = Omega(lin1 + x * K[29] + K[30]);
    // The first junction's result H enters the second one's argument, so the two solves cannot
    // change places.
    const double H = G * K[28] - 7.969812941155396e-6;
    const float I = Omega(x * K[25] - 494826.8241882324 * H + z + K[26]);
    const double s = I * K[24] - 0.0000885499975993298;
    double next[kLinearStates];
    Network(terms, x, s, H, next);
    std::copy(next, next + kLinearStates, mS);
    return Output(s);
}

void GrampianStageA::Process(float* buffer, int32_t count)
{
    // Chooses the route for the block. If count exceeds mCount, the samples beyond mCount stay as
    // they came in.
    BeginBlock(cpu::UseFastArithmetic());
    // Never past the caller's length: a shorter block must not run the circuit ahead of the audio.
    const int32_t n = std::min(count, mCount);
    for (int32_t j = 0; j < n; ++j)
        buffer[j] = Step(buffer[j]);
}

// ---- Stage B

void GrampianStageB::SetSampleRate(float fs, int32_t count)
{
    // V is not refreshed here; it follows the new B once Reset sets mReload and calls Update.
    mCount = count;
    mFs = fs;
    mKb = 0.05f * fs / (0.05f * fs + 4.0f);
    const float a = 1.0f / (0.534375f * fs + 1.0f);
    B[1] = -0.534375f * fs * a;
    B[2] = 0.034375f * fs * a;
    B[3] = (34375.0f * fs + 68750.0f) * a;
    B[4] = -34375.0f * fs * a;
    B[5] = fs / (fs + 4.5454545f);
    B[6] = -10000.0f / (fs + 4.5454545f);
}

void GrampianStageB::Update()
{
    // Settled control and no reload means V is current, so most calls can end here once the target
    // is reached.
    if (!mReload && mCurrent == mTarget)
        return;
    if (mCurrent != mTarget)
        StepControl(mCurrent, mTarget, mKb);
    const float c = mCurrent;
    const float t = mTarget;
    const float fs = mFs;
    // Bends the control: c = 0.5 gives f = 1.25 and V[1] = 0.4, while c = 0 and c = 1 give V[1] =
    // 0 and 1.
    const float f = (1.0f - c) * c + 1.0f;
    V[1] = c / f;
    V[2] = f * fs / (10.0f * t + f * fs + 10.0f);
    V[3] = 1.0f / (1.0f - V[2] * B[5]);
    // B[6] is negative and V[3] is positive, so V[4] is negative. The logarithm in V[9] relies on
    // that sign for a positive argument.
    V[4] = V[3] * B[6];
    V[5] = -0.04446f / V[4];
    V[6] = 22.492128f * V[4];
    // These two depend on B alone, so a moving control does not need them again. V[9] also
    // contains V[4] and is formed on each update.
    if (mReload)
    {
        V[7] = 0.04446f / B[3];
        V[8] = FastLn(2.2471826e-5f * B[3]) + 0.0005023942f * B[3];
    }
    mReload = false;
    V[9] = FastLn(-0.0019916778f * V[4]) - 0.0004799224f * V[4] + 0.0005023942f * B[3];
}

void GrampianStageB::Reset()
{
    mCurrent = mTarget + 0.001f;
    // Takes Update past its early return and makes it form V[7] and V[8] from the current B.
    mReload = true;
    Update();
    mCounter = 0;
    mT1 = -4.209105088375509;
    mT2 = 0.0;
    mT3 = -2.2336445908877067e-05;
    mT4 = 0.0f;
    mT5 = -1.5356306562352984;
}

inline float GrampianStageB::Step(float in)
{
    if (mCounter == 0)
        Update();
    mCounter = (mCounter + 1) & 3;

    const float x = in;
    // The input counts through its change since the last sample, B[2] * (x - mT4), so a constant
    // input adds nothing to this term.
    const double l = D(B[4]) * mT3 - D(B[2]) * mT4 - D(B[1]) * mT5 + D(B[2]) * x;
    const double o = (mT2 - mT1) * V[2];
    const double c = (mT1 - mT2 + o) * B[5] * V[3];
    const double r = 22.492128372192383 * (l - c) - 63.259111046791077;
    // Both junctions share r. This one is solved first because its result u enters the other's
    // argument through V[6].
    const float t = Omega(V[9] - r);
    const float u = t * V[5] - 2.133735e-5f;
    const float w = Omega(V[8] - r + D(V[6]) * u);
    mT4 = x;
    // o and c were taken from the old mT1 and mT2, so both can be replaced from here on.
    const double u2 = D(V[4]) * u + c;
    mT1 = u2;
    mT2 = V[2] * u2 + o;
    const float d = w * V[7] - 2.2336446e-5f;
    mT3 = d;
    mT5 = D(B[3]) * d + l;
    // This is V[1] times the new mT2, so a control of 0 gives an output of 0.
    return static_cast<float>(V[1] * (V[2] * u2 + o));
}

void GrampianStageB::Process(float* buffer, int32_t count)
{
    // Never past the caller's length: a shorter block must not run the circuit ahead of the audio.
    const int32_t n = std::min(count, mCount);
    for (int32_t j = 0; j < n; ++j)
        buffer[j] = Step(buffer[j]);
}

// ---- Stage C

void GrampianStageC::SetSampleRate(float fs, int32_t count)
{
    // This stage has no moving control: its coefficients stay fixed until the next call, and the
    // sums formed below stay valid with them.
    mUseSums = false;
    mCount = count;
    C[1] = fs / (fs + 53.906925f);
    C[2] = 6.6666665f / (fs + 53.906925f);
    C[3] = fs / (fs + 6.6666665f);
    C[4] = 6.6666665f / (fs + 6.6666665f);
    C[5] = fs / (fs + 16.666666f);
    C[6] = 0.006666667f / (fs + 16.666666f);
    C[7] = fs / (fs + 4.5454545f);
    C[8] = -10000.0f / (fs + 4.5454545f);
    C[9] = 1.0f / (1.0f - C[3] * C[1]);
    C[10] = C[9] * C[4];
    C[11] = C[9] * C[3] * C[2];
    const float g = C[11] + C[10];
    const float a = 1.0f / ((g * C[1] + C[2] + g) * 0.33333334f - 1.0f);
    C[12] = -(C[1] + 1.0f) * 0.33333334f * a;
    C[13] = -0.33333334f * a;
    C[14] = (500.0f * C[1] * C[10] + 1500.0f * 0.33333334f * C[10]) * a;
    const float m = 1.0f / (C[13] * C[4] - 1.0f);
    C[15] = -m;
    C[16] = -C[14] * C[4] * m;
    C[17] = -m * C[3];
    const float o = 1.0f / (C[17] * C[5] - 1.0f);
    C[18] = -o;
    C[19] = -C[16] * C[5] * o;
    C[20] = -C[6] * o;
    C[21] = 30.048077f * C[20] * C[13] * C[17] * g;
    const float h = (C[17] * g * C[19] + C[16] * g) * C[13] + C[14] * g - 1500.0f * C[10];
    // h must be negative here, and f further down too, because both are negated inside the
    // logarithms of C[23] and C[26].
    C[22] = -0.03328f / h;
    C[23] = FastLn(-0.00065504806f * h) - 0.00026097533f * h;
    const float f = 300480.78f * C[22] * C[17] * C[19] + C[8] + 300480.78f * C[22] * C[16];
    C[24] = -0.04446f / f;
    const float r = 22.492128f * C[22] * C[21];
    C[25] = -22.492128f * C[17] * C[20] - r * C[17] * C[19] - r * C[16];
    const float w = (C[23] + 270.43268f) * C[22] - 8.685259e-6f;
    C[26] = FastLn(-0.0019916778f * f) - 22.492128f * w * (C[17] * C[19] + C[16]) - 0.0004799224f * f;
    C[27] = -22.492128f * C[22] * (C[17] * C[19] + C[16]);
    // Must precede the probing below, since LinearPart reads mCd.
    std::copy(C, C + 28, mCd);
    // The network is linear in the states without a constant term: each coefficient is its response to one
    // state at 1.
    double unit[6] = {};
    for (int k = 1; k < 6; ++k)
    {
        unit[k] = 1.0;
        LinearPart(unit, mFirstOf[k], mMOf[k]);
        unit[k] = 0.0;
    }
    // The update's response to H alone (the output at index 0, U2..U5 at theirs) and the state terms' shares.
    const double unitH = 1.0;
    const double o2 = mCd[19] * unitH;
    const double h2 = mCd[16] * unitH + mCd[17] * o2;
    const double f2 = mCd[14] * unitH + mCd[13] * h2;
    const double e2 = (f2 - 1500.0 * unitH) * mCd[10] + mCd[11] * f2;
    const double y = mCd[2] * f2 + mCd[1] * e2;
    mOfH[0] = y;
    mOfH[2] = (o2 - h2) * mCd[5];
    mOfH[3] = (h2 - o2) * mCd[3];
    mOfH[4] = (e2 - y) * mCd[3];
    mOfH[5] = (y - e2) * mCd[1];
    mFirstOfH = 0.0;
    mMOfH = 0.0;
    // Starts at 2 because U[1] is updated from the first junction's result alone and has no share
    // of H.
    for (int k = 2; k < 6; ++k)
    {
        mFirstOfH += mFirstOf[k] * mOfH[k];
        mMOfH += mMOf[k] * mOfH[k];
    }
}

void GrampianStageC::LinearPart(const double* S, double& first, double& m) const
{
    const double e = (mCd[3] * S[5] + S[4]) * mCd[9];
    const double a2 = mCd[12] * e + mCd[13] * S[5];
    const double g = (mCd[4] * a2 + S[3]) * mCd[15];
    const double l = (mCd[5] * g + S[2]) * mCd[18];
    // m comes before first, which includes it through mCd[27]. S[1] enters first but not m.
    m = (((mCd[17] * l + g) * mCd[13] + a2) * mCd[11] + e) * 30.048076629638672;
    first = 22.492128372192383 * (S[1] - g - mCd[17] * l) + mCd[27] * m;
}

void GrampianStageC::Reset()
{
    // States are stored already multiplied by their coefficients, as Step leaves them, so
    // SetSampleRate must have run. U[2] and U[3] hold one difference with opposite signs, as do
    // U[4] and U[5], hence the paired numbers.
    U[1] = -1.3803952606394887 * C[7];
    U[2] = 1.4600641894853543 * C[5];
    U[3] = -1.4600641894853543 * C[3];
    U[4] = -2.5589962606318295 * C[3];
    U[5] = 2.5589962606318295 * C[1];
    // The next step's state terms are formed again by the next block's start.
    mUseSums = false;
}

inline void GrampianStageC::SolveFirst(float xa, float xb, FastStep& f) const
{
    // These four depend on the old states alone and are kept in f, because Advance needs them
    // after it has begun to overwrite U.
    f.e = (mCd[3] * U[5] + U[4]) * mCd[9];
    f.a2 = mCd[12] * f.e + mCd[13] * U[5];
    f.g = (mCd[4] * f.a2 + U[3]) * mCd[15];
    f.l = (mCd[5] * f.g + U[2]) * mCd[18];
    // Both inputs merge into one driving value: xa = 0.002 with a silent xb gives 2.
    f.o = 1000.0f * xa + 1500.0f * xb;
    // The junctions' state terms were formed by the last step. The input's and the constant terms are summed
    // apart from them.
    const float r = OmegaShort(mNextFirst + (mCd[25] * f.o + mCd[26]));
    f.t = r * C[24] - 2.133735e-5f;
}

inline void GrampianStageC::SolveSecond(FastStep& f) const
{
    // The plain route's -(300480.77 * t - 270.43) multiplied out, so that all terms known before
    // the first solve are summed apart from t.
    f.u = OmegaShort(((mCd[21] * f.o + 270.43268966674805) + (mNextM + mCd[23])) - 300480.7662963867 * f.t);
}

inline float GrampianStageC::Advance(const FastStep& f, float& H)
{
    const double e = f.e;
    const double a2 = f.a2;
    const double g = f.g;
    const double l = f.l;
    // Can be replaced first: the old states' terms are already in f, and firstPart and mPart below
    // need the new U[1].
    U[1] = (mCd[8] * f.t + U[1]) * mCd[7];
    // The network's update is affine in H: its part without H is formed while the junctions are solved,
    // and so are the next step's state terms but for H's share.
    const double o2 = mCd[20] * f.o + l;
    const double h2 = mCd[17] * o2 + g;
    const double f2 = mCd[13] * h2 + a2;
    const double e2 = f2 * mCd[10] + mCd[11] * f2 + e;
    // U[5] is still the old value here and is replaced further down.
    const double y = mCd[2] * f2 + mCd[1] * e2 + U[5];
    const double u2 = (o2 - h2) * mCd[5];
    const double u3 = (h2 - o2) * mCd[3];
    const double u4 = (e2 - y) * mCd[3];
    const double u5 = (y - e2) * mCd[1];
    const double firstPart = ((mFirstOf[2] * u2 + mFirstOf[3] * u3) + (mFirstOf[4] * u4 + mFirstOf[5] * u5)) +
                             mFirstOf[1] * U[1];
    const double mPart = ((mMOf[2] * u2 + mMOf[3] * u3) + (mMOf[4] * u4 + mMOf[5] * u5)) + mMOf[1] * U[1];
    // H leaves as the stage's second output and also supplies the share still missing from the
    // four states and both arguments.
    H = f.u * C[22] - 8.685259e-6f;
    const double h = H;
    U[2] = u2 + mOfH[2] * h;
    U[3] = u3 + mOfH[3] * h;
    U[4] = u4 + mOfH[4] * h;
    U[5] = u5 + mOfH[5] * h;
    mNextFirst = firstPart + mFirstOfH * h;
    mNextM = mPart + mMOfH * h;
    return static_cast<float>(y + mOfH[0] * h);
}

inline float GrampianStageC::Step(float xa, float xb, float& H)
{
    if (mUseSums)
    {
        FastStep f;
        SolveFirst(xa, xb, f);
        SolveSecond(f);
        return Advance(f, H);
    }
    const double e = (mCd[3] * U[5] + U[4]) * mCd[9];
    const double a2 = mCd[12] * e + mCd[13] * U[5];
    const double g = (mCd[4] * a2 + U[3]) * mCd[15];
    const double l = (mCd[5] * g + U[2]) * mCd[18];
    const float o = 1000.0f * xa + 1500.0f * xb;
    const double m = (((mCd[17] * l + g) * mCd[13] + a2) * mCd[11] + e) * 30.048076629638672;
    const double first = 22.492128372192383 * (U[1] - g - mCd[17] * l) + mCd[27] * m;
    const float r = Omega(first + mCd[25] * o + mCd[26]);
    const float t = r * C[24] - 2.133735e-5f;
    const float u = Omega(mCd[21] * o - (300480.7662963867 * t - 270.43268966674805) + m + mCd[23]);
    // The first junction's result reaches the second through the argument above and the next
    // sample through this state.
    U[1] = (mCd[8] * t + U[1]) * mCd[7];
    H = u * C[22] - 8.685259e-6f;
    const double o2 = mCd[20] * o + mCd[19] * H + l;
    const double h2 = mCd[16] * H + mCd[17] * o2 + g;
    const double f2 = mCd[14] * H + mCd[13] * h2 + a2;
    const double e2 = (f2 - 1500.0 * H) * mCd[10] + mCd[11] * f2 + e;
    // Reads the old U[5], so its replacement below has to come after this line.
    const double y = mCd[2] * f2 + mCd[1] * e2 + U[5];
    U[4] = (e2 - y) * mCd[3];
    U[2] = (o2 - h2) * mCd[5];
    U[3] = (h2 - o2) * mCd[3];
    U[5] = (y - e2) * mCd[1];
    return static_cast<float>(y);
}

void GrampianStageC::BeginBlock(bool fast)
{
    // With fixed coefficients there is nothing to wait for, so the flag alone decides the route,
    // unlike in stage A.
    mUseSums = fast;
    if (!fast)
        return;
    // Formed from U at each block start, since the plain route and Reset leave these two behind.
    mNextFirst = ((mFirstOf[1] * U[1] + mFirstOf[2] * U[2]) + (mFirstOf[3] * U[3] + mFirstOf[4] * U[4])) +
                 mFirstOf[5] * U[5];
    mNextM = ((mMOf[1] * U[1] + mMOf[2] * U[2]) + (mMOf[3] * U[3] + mMOf[4] * U[4])) + mMOf[5] * U[5];
}

void GrampianStageC::Process(const float* mainIn, const float* auxIn, float* mainOut, float* auxOut, int32_t count)
{
    BeginBlock(cpu::UseFastArithmetic());
    // Never past the caller's length: a shorter block must not run the circuit ahead of the audio.
    const int32_t n = std::min(count, mCount);
    for (int32_t j = 0; j < n; ++j)
    {
        float H;
        // Both inputs at j are read before either output at j is written, so the outputs may be
        // the input buffers, as the joint functions use them.
        const float y = Step(mainIn[j], auxIn[j], H);
        mainOut[j] = y;
        auxOut[j] = H;
    }
}

void ProcessStagesAC(GrampianStageA& a, GrampianStageC& c, float* main, float* aux, int32_t count)
{
    // One loop has one length, so stages prepared for different counts run as separate passes,
    // each with its own bound.
    if (a.GetSampleCount() != c.GetSampleCount())
    {
        a.Process(main, count);
        c.Process(main, aux, main, aux, count);
        return;
    }
    // One pass: the two stages' recursions overlap, each sample taking the same steps as above.
    a.BeginBlock(cpu::UseFastArithmetic());
    c.BeginBlock(cpu::UseFastArithmetic());
    const int32_t n = std::min(count, a.GetSampleCount());
    for (int32_t j = 0; j < n; ++j)
    {
        float H;
        const float y = c.Step(a.Step(main[j]), aux[j], H);
        main[j] = y;
        aux[j] = H;
    }
}

void ProcessStagesBC(GrampianStageB& b, GrampianStageC& c, float* main, float* aux, int32_t count)
{
    if (b.GetSampleCount() != c.GetSampleCount())
    {
        b.Process(aux, count);
        c.Process(main, aux, main, aux, count);
        return;
    }
    // Stage B has a single route and needs no preparation per block.
    c.BeginBlock(cpu::UseFastArithmetic());
    const int32_t n = std::min(count, b.GetSampleCount());
    for (int32_t j = 0; j < n; ++j)
    {
        float H;
        const float y = c.Step(main[j], b.Step(aux[j]), H);
        main[j] = y;
        aux[j] = H;
    }
}

namespace
{
// The input stage (on main or on aux), stage C and the output stage, each recursion a sample apart:
// the input stage runs one sample ahead and the output stage one behind, so that each sample's steps
// in the loop wait on none of the others'. Every stage takes the steps of its own pass, in its order.
template <bool kInputOnMain, typename InputStage>
[[gnu::always_inline]] inline void RunThreeStages(InputStage& first, GrampianStageC& c,
                                                  Processor::GermaniumOutputStage& stage, float* main, float* aux,
                                                  float* stageOut, int32_t count)
{
    float* in = kInputOnMain ? main : aux;
    // The input stage and stage C must have been prepared by the caller; only the output stage is
    // prepared here.
    stage.BeginBlock(cpu::UseFastArithmetic());
    double X[Processor::GermaniumOutputStage::kStateCount];
    stage.LoadStates(X);
    // For three samples the order is: input 0; input 1, C 0; input 2, C 1, output 0; C 2, output
    // 1; and output 2 after the loop. in[0] is read unconditionally, so count must be at least 1.
    float ahead = first.Step(in[0]);
    float behind = 0.0f;
    for (int32_t j = 0; j < count; ++j)
    {
        const float x = ahead;
        // Reads in[j + 1] before the next turn overwrites that element with stage C's result.
        if (j + 1 < count)
            ahead = first.Step(in[j + 1]);
        float H;
        const float y = kInputOnMain ? c.Step(x, aux[j], H) : c.Step(main[j], x, H);
        main[j] = y;
        aux[j] = H;
        if (j > 0)
            stageOut[j - 1] = stage.Step(behind, 0.0, X);
        behind = y;
    }
    // The output stage is one sample behind, so its last step is left over. Its states live in X
    // during the loop and have to be stored back afterwards.
    stageOut[count - 1] = stage.Step(behind, 0.0, X);
    stage.StoreStates(X);
}

// The same loop with the three stages' sums in use: each sample's three steps in their parts side by side
// (the three first junctions, then the second ones, then the updates), so that the three chains wait on
// each other's work no longer than on their own. Each stage takes the same steps in its own order.
[[gnu::always_inline]] inline void RunThreeStagesACInterleaved(GrampianStageA& a, GrampianStageC& c,
                                                               Processor::GermaniumOutputStage& stage, float* main,
                                                               float* aux, float* stageOut, int32_t count)
{
    double X[Processor::GermaniumOutputStage::kStateCount];
    stage.LoadStates(X);
    // The first sample has no output stage step and the last no input stage step: those take the plain steps,
    // the samples between the parts.
    float ahead = a.Step(main[0]);
    float H;
    float behind = c.Step(ahead, aux[0], H);
    ahead = a.Step(main[1]);
    main[0] = behind;
    aux[0] = H;
    // The split steps bypass Step and its counter. The loop feeds stage A samples 2 to count - 1,
    // which is count - 2 of them, while the output stage takes all count samples in split steps.
    // Using the sums implies a settled control, so no control step is lost.
    a.AdvanceCounter(count - 2);
    stage.AdvanceCounter(count);
    for (int32_t j = 1; j + 1 < count; ++j)
    {
        GrampianStageA::FastStep fa;
        GrampianStageC::FastStep fc;
        Processor::GermaniumOutputStage::FastStep fo;
        a.SolveFirst(main[j + 1], fa);
        c.SolveFirst(ahead, aux[j], fc);
        stage.SolveFirst(behind, 0.0, X, fo);
        // The second solves need the results of the first ones, and the three stages do not depend
        // on each other within a turn: C uses the previous ahead and the output stage the previous
        // behind.
        a.SolveSecond(fa);
        c.SolveSecond(fc);
        stage.SolveSecond(fo);
        ahead = a.Advance(fa);
        const float y = c.Advance(fc, H);
        stageOut[j - 1] = stage.Advance(fo, X);
        main[j] = y;
        aux[j] = H;
        behind = y;
    }
    const int32_t last = count - 1;
    const float y = c.Step(ahead, aux[last], H);
    main[last] = y;
    aux[last] = H;
    // Two output samples remain: the one behind from the loop's last turn and the one stage C has
    // just produced.
    Processor::GermaniumOutputStage::FastStep fo;
    stage.SolveFirst(behind, 0.0, X, fo);
    stage.SolveSecond(fo);
    stageOut[last - 1] = stage.Advance(fo, X);
    stage.SolveFirst(y, 0.0, X, fo);
    stage.SolveSecond(fo);
    stageOut[last] = stage.Advance(fo, X);
    stage.StoreStates(X);
}

// The same loops compiled for the wider instruction set (the same operations).
ZORVEK_WIDE_KERNEL void RunThreeStagesACWide(GrampianStageA& a, GrampianStageC& c,
                                             Processor::GermaniumOutputStage& stage, float* main, float* aux,
                                             float* stageOut, int32_t count)
{
    // The shared body is always inlined, so it is compiled inside this function with this
    // function's instruction set.
    RunThreeStages<true>(a, c, stage, main, aux, stageOut, count);
}

ZORVEK_WIDE_KERNEL void RunThreeStagesACInterleavedWide(GrampianStageA& a, GrampianStageC& c,
                                                        Processor::GermaniumOutputStage& stage, float* main, float* aux,
                                                        float* stageOut, int32_t count)
{
    RunThreeStagesACInterleaved(a, c, stage, main, aux, stageOut, count);
}
} // namespace

bool ProcessStagesACOutput(GrampianStageA& a, GrampianStageC& c, Processor::GermaniumOutputStage& stage, float* main,
                           float* aux, float* stageOut, int32_t count)
{
    // Requires one length for all three stages, for example 128 samples with stages set to 128. A
    // refusal leaves buffers and states untouched, so the caller can run the stages another way.
    if (count <= 0 || count != a.GetSampleCount() || count != c.GetSampleCount() || count != stage.GetSampleCount())
        return false;
    a.BeginBlock(cpu::UseFastArithmetic());
    c.BeginBlock(cpu::UseFastArithmetic());
    stage.BeginBlock(cpu::UseFastArithmetic());
    // The interleaved loop calls the split steps directly, and those are valid only with the sums
    // prepared in all three stages. While stage A's control is still moving, the plain loop below
    // runs instead.
    if (count >= 3 && a.UsesSums() && c.UsesSums() && stage.UsesSums())
    {
        if (cpu::UseWideKernels())
            RunThreeStagesACInterleavedWide(a, c, stage, main, aux, stageOut, count);
        else
            RunThreeStagesACInterleaved(a, c, stage, main, aux, stageOut, count);
    }
    else if (cpu::UseWideKernels())
        RunThreeStagesACWide(a, c, stage, main, aux, stageOut, count);
    else
        RunThreeStages<true>(a, c, stage, main, aux, stageOut, count);
    return true;
}

bool ProcessStagesBCOutput(GrampianStageB& b, GrampianStageC& c, Processor::GermaniumOutputStage& stage, float* main,
                           float* aux, float* stageOut, int32_t count)
{
    if (count <= 0 || count != b.GetSampleCount() || count != c.GetSampleCount() || count != stage.GetSampleCount())
        return false;
    // Stage B has no split steps, so this chain uses the general loop, which prepares the output
    // stage itself.
    c.BeginBlock(cpu::UseFastArithmetic());
    RunThreeStages<false>(b, c, stage, main, aux, stageOut, count);
    return true;
}
} // namespace dsp
