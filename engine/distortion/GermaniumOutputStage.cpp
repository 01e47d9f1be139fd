/*
 * Prepares and drives a per-sample circuit solver whose coefficients come in three layers. The
 * sample rate fixes mG, the control value together with mG fixes mJ, and once the control has
 * settled both are condensed into sums over the states. A change in one layer invalidates those
 * above it, which mSumsValid tracks for the sums. SampleRateSetup therefore comes first, then
 * Reset, then Process, which picks the short or the full form of Step for each block.
 */
#include "engine/distortion/GermaniumOutputStage.h"

#include "engine/core/WideKernels.h"
#include "engine/distortion/CircuitMath.h"

#include <algorithm>

namespace Processor
{
namespace
{
inline double Ln(double x)
{
    return dsp::FastLn(static_cast<float>(x));
}
} // namespace

// Leaves mJ alone: with the control already at its target, UpdateControl returns early and mJ
// would keep the old rate's values until Reset.
void GermaniumOutputStage::SampleRateSetup(float fs, int32_t samplesPerCall)
{
    mSumsValid = false;
    mUseSums = false;
    mSamplesPerCall = samplesPerCall;
    float* G = mG;
    // One-pole factor for a 50 ms glide stepped every four samples: at 48000 Hz, 2400 / 2404 is
    // about 0.9983.
    mKG = 0.05f * fs / (0.05f * fs + 4.0f);
    G[1] = fs / (fs + 8.510638f);
    G[2] = fs / (fs + 58.82353f);
    const float g = 1.0f / (fs + 1.462621f);
    G[3] = g * fs;
    G[4] = (0.004376907f * fs + 0.09312568f) * g;
    G[5] = -0.004376907f * fs * g;
    const float h = 1.0f / (fs + 10.0f);
    G[6] = h * fs;
    G[7] = -10000.0f * h;
    G[8] = fs / (fs + 1.8181819f);
    // X[10] and X[11] depend on each other within one sample; this factor solves that loop in
    // closed form. G[1] and G[2] stay below 1 for a positive rate, so the divisor is positive.
    G[9] = 1.0f / (1.0f - G[2] * G[1]);
    G[10] = (1.0f - G[2]) * G[9];
    G[11] = 3.7666425e-5f * fs + 1.0f;
    G[12] = (9.416606e-6f * fs + 0.25f) * fs;
    G[13] = -0.24895191f * fs;
    G[14] = -3.7666425e-5f * fs;
    G[15] = (1.8833212e-5f * fs + 0.25f) * fs;
    G[16] = -9.416606e-6f * fs * fs;
    G[17] = 1.22049e-4f * fs + 3.2402596f;
    G[18] = 1.22049e-4f * fs;
    // Copied last, when all entries are final: UpdateControl reads mG, while the per-sample step
    // reads mGd.
    std::copy(mG, mG + 19, mGd);
}

// Repeats the state terms of the full form in Step. A change to one must be made in the other, or
// the two forms drift apart.
void GermaniumOutputStage::LinearPart(const double* X, double& first, double& B) const
{
    const double* G = mGd;
    const double* J = mJ;
    const double u = G[3] * X[9] + G[5] * X[8];
    const double w = (X[6] - X[4]) * G[8];
    const double d = ((X[5] - X[7]) * J[2] + w * J[3] + X[4] * J[1] + (X[6] * J[4] + X[3] * J[6])) * J[14];
    const double b = (d * J[9] + X[3] * J[8] + (J[13] * X[2] + X[4] * J[10])) * J[18];
    const double A = ((G[8] * d + w) * 0.4545454680919647 + u) * J[22] + b * J[23];
    B = (G[4] * (J[19] * A + b) + u) * 30.048076629638672;
    const double C = G[6] * X[1];
    first = B * J[38] + (J[19] * A + b) * J[34] + (C - w - G[8] * d) * 34.03675842285156;
}

void GermaniumOutputStage::BeginBlock(bool fast)
{
    // A moving control rewrites mJ within the block, so the sums need a settled one. Exact
    // comparison works because UpdateControl lands on the target itself.
    mUseSums = fast && mControl == mControlTarget;
    if (!mUseSums || mSumsValid)
        return;
    // The network is linear in the states without a constant term: each coefficient is its response to one
    // state at 1.
    double unit[kStateCount] = {};
    // X[10] and X[11] do not enter this network. For k = 1 only C responds, giving G[6] * 34.0368
    // in mFirstOf[1] and 0 in mBOf[1].
    for (int k = 1; k < 10; ++k)
    {
        unit[k] = 1.0;
        LinearPart(unit, mFirstOf[k], mBOf[k]);
        unit[k] = 0.0;
    }
    // Step's W2 = 22000 W + r2 is multiplied out here, so that W and r2 each get one factor in D2
    // and in X[6].
    mDOfW = 22000.0 * mJ[17];
    mDOfR = mJ[15] + mJ[17];
    mSixOfW = 22000.0 * (1.0 - mGd[8]);
    mSixOfR = 1.0 - mGd[8];
    // Substituting F = E * J[33] - 7.79e-6 into F * J[32] + J[29] leaves one factor for E and one
    // constant.
    mSecondOfE = mJ[33] * mJ[32];
    mSecondConstant = mJ[29] - 7.790000381646678e-6 * mJ[32];
    mSumsValid = true;
}

void GermaniumOutputStage::UpdateControl()
{
    if (mControl == mControlTarget)
        return;
    mSumsValid = false;
    mUseSums = false;
    // What remains of the distance after this update. From 0 towards 0.99 at 48000 Hz it is about
    // -0.9884, so the control becomes 0.0016; once it is below about 0.001 in size, the control
    // snaps to the target.
    const float step = (mControl - mControlTarget) * mKG;
    mControl = step * step >= 1.0000001e-6f ? mControlTarget + step : mControlTarget;

    const float* G = mG;
    double* J = mJ;
    const float P = mControl;

    // Single-precision network terms.
    const float l = (G[15] + P * G[13]) * P;
    // From here on o, C, E, Gf, H, M, R and L are reassigned along the way, so the order of the
    // statements is part of the formulas.
    float o = (G[12] + P * G[13]) * P;
    const float r = 1.0f / (G[11] + o);
    J[4] = -l * r;
    o = r * o;
    J[3] = o;
    J[1] = (l - G[14]) * r;
    J[5] = G[11] * r;
    const float v = 0.99580765f * P;
    J[7] = -v * r;
    J[2] = P * r * G[16];
    J[6] = G[14] * r;
    float C = 1.0f / ((G[17] - 3.2266755f * P) * P + G[11]);
    const float D = G[11] * C;
    J[9] = D;
    J[8] = (P * G[18] - G[14]) * C;
    J[10] = G[14] * C;
    J[11] = C * v;
    float E = (D - C * v) * P;
    J[12] = E;
    J[13] = P * (G[14] * C);
    float Gf = 1.0f / (1.0f - o * G[8]);
    J[14] = Gf;
    o = (o - o * G[8]) * Gf;
    J[17] = o;
    const float m = G[11] * r * Gf;
    J[15] = m;
    Gf = Gf * (-v * r);
    J[16] = Gf;
    float H = 1.0f / (1.0f - (o + m) * D);
    J[18] = H;
    E = H * E;
    J[19] = E;
    C = (Gf * D + C * v) * H;
    J[20] = C;
    H = H * D * (22000.0f * o);
    J[21] = H;
    const float j8 = 0.45454547f * G[8];

    // Double-precision terms from here on.
    const double K = static_cast<double>(o * G[8] - G[8] + 1.0f) * 0.4545454680919647;
    double M = static_cast<double>(m * j8) + K + G[4];
    const double N = 1.0 / (1.0 - E * M);
    J[22] = N;
    J[23] = N * M;
    const double O = 1.7857142686843872 * N;
    J[24] = O;
    const double Pn = static_cast<double>(-10000.0f * G[4]) * N;
    J[25] = Pn;
    const double j = (C * M + static_cast<double>(Gf * j8)) * N;
    J[26] = j;
    double R = (10000.0 - Pn * E) * G[4] * 0.0006559495232068002 + 0.05237122079851467;
    const double S = 0.000021829999241163023 / R;
    J[28] = S;
    M = (H * M + 22000.0 * K) * N;
    J[27] = M;
    const float U = 30.048077f * G[4];
    const double EU = static_cast<double>(E * U);
    J[30] = EU * O;
    const double V = (j * E + C) * U;
    J[31] = V;
    double L = (M * E + H) * G[4] * 0.27306503551096384 - 202470.07884006843;
    J[32] = L;
    // The omega function solves y + ln(y) = v, so a junction's scale enters its argument as Ln(R)
    // + R. J[28] above needs R before this reassignment.
    R = Ln(R) + R + 360.5769348144531;
    J[29] = R;
    o = G[8] - o * G[8] - 1.0f;
    const float omG8 = o - m * G[8];
    const double Y = static_cast<double>(omG8) * 34.03675842285156;
    J[34] = Y;
    // The L on the right is still the value stored in J[32]; the new one scales the first
    // junction.
    L = -0.000265146343735978 * G[7] -
        ((L * S * Pn + 0.009087604470551014 * M) * E * (static_cast<double>(omG8) * 0.000265146343735978) +
         static_cast<double>((H + 22000.0f) * o - m * G[8] * H) * 2.4095450986853296e-6);
    J[33] = 7.790000381646678e-6 / L;
    J[36] = (EU * O * (S * Pn) + O) * (E * Y);
    J[38] = S * Pn * (E * Y);
    J[35] = Ln(L) + L - E * Y * (0.000021829999241163023 - R * S) * Pn;
    // R is by now the value of J[29], not the scale that J[28] was divided by.
    J[37] = ((V * (S * Pn) + j) * E + C) * Y - static_cast<double>(34.03676f * G[8] * Gf);
}

void GermaniumOutputStage::Reset()
{
    // The offset gets past the early return in UpdateControl and is small enough to snap, so the
    // control ends exactly on its target with fresh coefficients.
    mControl = mControlTarget + 0.001f;
    UpdateControl();
    double* X = mX;
    X[1] = -1.1093195722683429;
    X[2] = -4.747967703722465;
    // X[5] and X[7] hold the previous X[4] and X[6]; equal values mean a circuit at rest.
    X[3] = X[4] = X[5] = -1.4653046578208926;
    X[6] = X[7] = -1.2435213918275851;
    X[8] = -60.62928104189354;
    X[9] = -3.860291302292847;
    X[10] = -8.024086313574934;
    X[11] = 0.0;
    mUpdateCounter = 0;
}

void GermaniumOutputStage::LoadStates(double* X) const
{
    std::copy(mX, mX + kStateCount, X);
}

void GermaniumOutputStage::StoreStates(const double* X)
{
    std::copy(X, X + kStateCount, mX);
}

void GermaniumOutputStage::Process(const float* xIn, const float* zIn, float* yOut)
{
    BeginBlock(dsp::cpu::UseFastArithmetic());
    // The states stay in registers for the block (UpdateControl leaves them alone).
    double X[kStateCount];
    LoadStates(X);
    for (int32_t i = 0; i < mSamplesPerCall; ++i)
    {
        const double x = xIn != nullptr ? xIn[i] : 0.0f;
        const double z = zIn != nullptr ? zIn[i] : 0.0f;
        // Both inputs are read before the output is written, so yOut may be the same buffer as
        // xIn.
        yOut[i] = Step(x, z, X);
    }
    StoreStates(X);
}
} // namespace Processor
