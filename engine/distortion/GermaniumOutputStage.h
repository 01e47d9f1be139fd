#pragma once

#include "engine/distortion/CircuitMath.h"

#include <cstdint>

namespace Processor
{
// The output transistor stage of the germanium drive: a discrete-time germanium-transistor circuit in
// closed form. Linear network states advance with precomputed coefficients; the transistor's two
// junctions are solved explicitly with the fast Wright omega function. One control value sets the
// variable coefficients; it glides towards its target, recomputed every fourth sample while moving.
//
// Constants from the rate and the control value are single precision, coefficients and circuit
// states double precision, as the circuit's solution is sensitive to both.
class GermaniumOutputStage
{
public:
    GermaniumOutputStage() = default;

    // Stores the samples per call and computes the rate constants.
    void SampleRateSetup(float sampleRate, int32_t samplesPerCall);
    // Coefficients for the control target, circuit at its bias point.
    void Reset();
    // Exactly the stored number of samples: main input x, second input z, output y.
    void Process(const float* x, const float* z, float* y);

    // Process one sample at a time: the states go to a caller's array (kept in registers over a
    // loop) and come back after it; Step takes the same steps as one sample of Process.
    static constexpr int kStateCount = 12;
    void LoadStates(double* X) const;
    void StoreStates(const double* X);
    inline float Step(double x, double z, double* X);
    int32_t GetSampleCount() const { return mSamplesPerCall; }

    // The step with the sums in use, in three parts that wait on each other (the first junction, the second,
    // the update), so that a loop can interleave them with other stages' parts: while UsesSums, n steps are
    // AdvanceCounter(n) and n times the three parts in turn.
    struct FastStep
    {
        double x, z, u, w, d, b, A, C, B, F, Gv;
    };
    bool UsesSums() const { return mUseSums; }
    void AdvanceCounter(int32_t n) { mUpdateCounter = (mUpdateCounter + n) & 3; }
    [[gnu::always_inline]] inline void SolveFirst(double x, double z, const double* X, FastStep& f) const;
    [[gnu::always_inline]] inline void SolveSecond(FastStep& f) const;
    [[gnu::always_inline]] inline float Advance(const FastStep& f, double* X) const;

    void SetControlTarget(float target) { mControlTarget = target; }
    float GetControlValue() const { return mControl; }

    // Called before a block: with fast arithmetic and a settled control, the junctions' state terms are formed
    // as single sums over the states (the same linear network, other roundings).
    void BeginBlock(bool fast);

private:
    void UpdateControl();
    // The linear network from the states X1..X9 to the first junction's state terms and to B.
    void LinearPart(const double* X, double& first, double& B) const;

    int32_t mSamplesPerCall = 0;
    float mControlTarget = 0.0f;
    float mControl = 0.0f;
    int32_t mUpdateCounter = 0;

    float mKG = 0.0f;
    float mG[19] = {};   // G1..G18 at their own index
    double mGd[19] = {}; // G widened once, for the per-sample step
    double mJ[39] = {};  // J1..J38 at their own index
    double mX[12] = {};  // X1..X11 at their own index
    // The linear parts' coefficients over X1..X9 (at index 1..9), valid for the J they were read off.
    double mFirstOf[10] = {};
    double mBOf[10] = {};
    // The second junction's argument's parts from the first junction's result, valid with the sums.
    double mSecondOfE = 0.0;
    double mSecondConstant = 0.0;
    // The update's D2 and X6 over W and r2 (W2 = 22000 W + r2 folded in).
    double mDOfW = 0.0;
    double mDOfR = 0.0;
    double mSixOfW = 0.0;
    double mSixOfR = 0.0;
    bool mSumsValid = false;
    bool mUseSums = false;
};

inline void GermaniumOutputStage::SolveFirst(double x, double z, const double* X, FastStep& f) const
{
    // Every G in the step multiplies a double; arguments of omega are rounded to float.
    const double* G = mGd;
    const double* J = mJ;
    f.x = x;
    f.z = z;
    f.u = G[3] * X[9] + G[5] * X[8];
    f.w = (X[6] - X[4]) * G[8];
    f.d = ((X[5] - X[7]) * J[2] + f.w * J[3] + X[4] * J[1] + (X[6] * J[4] + X[3] * J[6])) * J[14];
    f.b = (f.d * J[9] + X[3] * J[8] + (J[13] * X[2] + X[4] * J[10])) * J[18];
    f.A = ((G[8] * f.d + f.w) * 0.4545454680919647 + f.u) * J[22] + f.b * J[23];
    f.C = G[6] * X[1];
    // Over X1..X9 in pairs, the states the last step formed last (X4, X9, X6) added last.
    const auto sum = [X](const double* c) {
        return ((((c[1] * X[1] + c[5] * X[5]) + (c[7] * X[7] + c[2] * X[2])) + (c[3] * X[3] + c[8] * X[8])) +
                (c[4] * X[4] + c[9] * X[9])) +
               c[6] * X[6];
    };
    f.B = sum(mBOf);
    const double first = sum(mFirstOf);
    const double E = dsp::FastWrightOmegaShort(static_cast<float>(first + (x * J[36] + J[35] + z * J[37])));
    f.F = E * J[33] - 7.790000381646678e-6;
    // The second junction's argument with F's constant folded in: the first junction's result times one
    // product, added last (formed here, solved in SolveSecond).
    f.Gv = ((z * J[31] + x * J[30]) + (f.B + mSecondConstant)) + E * mSecondOfE;
}

inline void GermaniumOutputStage::SolveSecond(FastStep& f) const
{
    f.Gv = dsp::FastWrightOmegaShort(static_cast<float>(f.Gv));
}

inline float GermaniumOutputStage::Advance(const FastStep& f, double* X) const
{
    const double* G = mGd;
    const double* J = mJ;
    const double x = f.x;
    const double z = f.z;
    X[7] = X[6];
    const double W = 0.009087604470551014 * f.F;
    const double Jc = f.Gv * J[28] - 0.000021829999241163023;
    // The update with the terms that wait on Jc added last: from Jc to X6 a product and a sum per state on
    // the way.
    const double K = ((W * J[27] + f.A) + (z * J[26] + x * J[24])) + Jc * J[25];
    X[2] = K;
    const double r2 = (z * J[20] + (W * J[21] + f.b)) + J[19] * K;
    X[3] = r2;
    X[8] = r2 - 10000.0 * Jc;
    X[1] = G[7] * f.F + f.C;
    X[5] = X[4];
    const double D2 = (z * J[16] + (W * mDOfW + f.d)) + r2 * mDOfR;
    X[4] = D2;
    const double Y = (X[11] - X[10]) * G[1];
    const double o2 = ((Jc - 0.011741223745048046 * Jc) * 680.0 - 12.0) * G[10] + (X[10] - X[11] + Y) * G[2] * G[9];
    X[10] = o2;
    X[11] = G[1] * o2 + Y;
    X[9] = G[4] * X[8] + f.u;
    X[6] = ((f.w + mSixOfW * W) + mSixOfR * r2) + G[8] * D2;
    return static_cast<float>(X[11]);
}

inline float GermaniumOutputStage::Step(double x, double z, double* X)
{
    if (mUpdateCounter == 0)
        UpdateControl();
    mUpdateCounter = (mUpdateCounter + 1) & 3;
    if (mUseSums)
    {
        FastStep f;
        SolveFirst(x, z, X, f);
        SolveSecond(f);
        return Advance(f, X);
    }
    // Every G in the step multiplies a double; arguments of omega are rounded to float.
    const double* G = mGd;
    const double* J = mJ;
    auto omega = [](double v) -> double { return dsp::FastWrightOmega(static_cast<float>(v)); };

    const double u = G[3] * X[9] + G[5] * X[8];
    const double w = (X[6] - X[4]) * G[8];
    const double d = ((X[5] - X[7]) * J[2] + w * J[3] + X[4] * J[1] + (X[6] * J[4] + X[3] * J[6])) * J[14];
    const double b = (d * J[9] + X[3] * J[8] + (J[13] * X[2] + X[4] * J[10])) * J[18];
    const double A = ((G[8] * d + w) * 0.4545454680919647 + u) * J[22] + b * J[23];
    const double C = G[6] * X[1];
    const double B = (G[4] * (J[19] * A + b) + u) * 30.048076629638672;
    const double first = B * J[38] + (J[19] * A + b) * J[34] + (C - w - G[8] * d) * 34.03675842285156;
    const double E = omega(first + (x * J[36] + J[35] + z * J[37]));
    const double F = E * J[33] - 7.790000381646678e-6;
    const double Gv = omega(z * J[31] + x * J[30] + (F * J[32] + (B + J[29])));
    X[7] = X[6];
    const double W = 0.009087604470551014 * F;
    const double Jc = Gv * J[28] - 0.000021829999241163023;
    const double K = W * J[27] + A + Jc * J[25] + (z * J[26] + x * J[24]);
    X[2] = K;
    const double r2 = J[19] * K + z * J[20] + (W * J[21] + b);
    X[3] = r2;
    X[8] = r2 - 10000.0 * Jc;
    X[1] = G[7] * F + C;
    X[5] = X[4];
    const double W2 = 22000.0 * W + r2;
    const double D2 = z * J[16] + r2 * J[15] + (W2 * J[17] + d);
    X[4] = D2;
    const double Y = (X[11] - X[10]) * G[1];
    const double o2 = ((Jc - 0.011741223745048046 * Jc) * 680.0 - 12.0) * G[10] + (X[10] - X[11] + Y) * G[2] * G[9];
    X[10] = o2;
    X[11] = G[1] * o2 + Y;
    X[9] = G[4] * (r2 - 10000.0 * Jc) + u;
    X[6] = W2 - G[8] * W2 + G[8] * D2 + w;
    return static_cast<float>(G[1] * o2 + Y);
}
} // namespace Processor
