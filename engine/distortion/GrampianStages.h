#pragma once

// The three germanium-transistor stages of the Grampian preamp, each a discrete-time circuit model in
// closed form: linear network states advanced with precomputed coefficients, both junctions of the
// transistor solved with the fast Wright omega function. Stage A is the input stage of preamp type 0,
// stage B that of type 1, stage C the second stage both share.
//
// Precision: the sample-rate constants (A, B, C, V) are floats computed from a float rate; the K
// coefficients and the circuit states are doubles; mixed expressions are evaluated in double.

#include <cstdint>

namespace Processor
{
class GermaniumOutputStage;
}

namespace dsp
{
class GrampianStageA
{
public:
    // Constants for the rate; count is the sample count of every block call.
    void SetSampleRate(float fs, int32_t count);
    // Recomputes the variable coefficients and loads the circuit's operating point.
    void Reset();
    // count samples in place (at most the count given to SetSampleRate).
    void Process(float* buffer, int32_t count);
    // One sample of Process.
    [[gnu::always_inline]] inline float Step(float in);

    void SetControlTarget(float target) { mTarget = target; }
    float GetControlValue() const { return mCurrent; }
    int32_t GetSampleCount() const { return mCount; }

    // The circuit states Sa..Sl (index 0..11).
    double GetState(int index) const { return mS[index]; }

    // Called before a block: with fast arithmetic and a settled control, the junctions' arguments are formed
    // as single sums over the states (the same linear network, other roundings).
    void BeginBlock(bool fast);

    // The step with the sums in use, in three parts that wait on each other (the first junction, the second,
    // the update), so that a loop can interleave them with other stages' parts: while UsesSums, n steps are
    // AdvanceCounter(n) and n times the three parts in turn.
    struct FastStep
    {
        double x;
        float G;
        double H, s;
    };
    bool UsesSums() const { return mUseSums; }
    void AdvanceCounter(int32_t n) { mCounter = (mCounter + n) & 3; }
    [[gnu::always_inline]] inline void SolveFirst(float in, FastStep& f) const;
    [[gnu::always_inline]] inline void SolveSecond(FastStep& f) const;
    [[gnu::always_inline]] inline float Advance(const FastStep& f);

private:
    // The step's last part, on the junctions' s: the output coupling.
    [[gnu::always_inline]] inline float Output(double s);
    void UpdateCoefficients();
    void ApproachControl();
    // The linear network from the states to the first junction's argument (less its input and constant terms)
    // and to the second's z term.
    void LinearPart(const double* S, double& lin1, double& z) const;
    // The network's terms of the states Sa..Si that both the junctions' arguments and the step read.
    struct NetworkTerms
    {
        double v, b, e, p1, p2, m, p3, p4, E;
    };
    inline NetworkTerms Terms(const double* S) const;
    inline void Arguments(const NetworkTerms& t, double& lin1, double& z) const;
    // The network's step from those terms, the input and the junctions' s and H to the next Sa..Si.
    inline void Network(const NetworkTerms& t, double x, double s, double H, double* next) const;

    int32_t mCount = 0;
    float mFs = 44100.0f;
    float A[22] = {};    // A1..A21 at their own index
    double mAd[22] = {}; // A widened once, for the per-sample step's double expressions
    float mKa = 0.0f;
    float mTarget = 0.5f;
    float mCurrent = 0.0f;
    int32_t mCounter = 0;
    double K[31] = {}; // K1..K30 at their own index
    double mS[12] = {};
    // The linear parts' coefficients over Sa..Si, valid for the coefficients they were read off.
    static constexpr int kLinearStates = 9;
    double mLin1[kLinearStates] = {};
    double mZ[kLinearStates] = {};
    double mSecondOfG = 0.0;
    double mSecondConstant = 0.0;
    // The network's step read off the same way: the next Sa..Si's coefficients over each state, the input, s
    // and H, and the junctions' arguments' shares of s and H.
    // (Rows padded to 12, three vectors of four, with zeros.)
    static constexpr int kRows = 12;
    alignas(32) double mOfState[kLinearStates][kRows] = {};
    alignas(32) double mOfInput[kRows] = {};
    alignas(32) double mOfS[kRows] = {};
    alignas(32) double mOfH[kRows] = {};
    double mLin1OfS = 0.0;
    double mLin1OfH = 0.0;
    double mZOfS = 0.0;
    double mZOfH = 0.0;
    // The junctions' state terms of the next step, formed by the last one (or by BeginBlock).
    double mNextLin1 = 0.0;
    double mNextZ = 0.0;
    bool mSumsValid = false;
    bool mUseSums = false;
};

class GrampianStageB
{
public:
    void SetSampleRate(float fs, int32_t count);
    void Reset();
    void Process(float* buffer, int32_t count);
    // One sample of Process.
    float Step(float in);

    void SetControlTarget(float target) { mTarget = target; }
    float GetControlValue() const { return mCurrent; }
    int32_t GetSampleCount() const { return mCount; }

private:
    void Update();

    int32_t mCount = 0;
    float mFs = 44100.0f;
    float B[7] = {}; // B1..B6
    float mKb = 0.0f;
    float mTarget = 0.5f;
    float mCurrent = 0.0f;
    bool mReload = false;
    int32_t mCounter = 0;
    float V[10] = {}; // V1..V9
    double mT1 = 0.0, mT2 = 0.0, mT3 = 0.0, mT5 = 0.0;
    float mT4 = 0.0f;
};

class GrampianStageC
{
public:
    void SetSampleRate(float fs, int32_t count);
    void Reset();
    // Reads main and auxiliary inputs, writes main and auxiliary outputs (each may alias its input).
    void Process(const float* mainIn, const float* auxIn, float* mainOut, float* auxOut, int32_t count);
    // One sample of Process: returns the main output and sets the auxiliary one.
    float Step(float xa, float xb, float& auxOut);

    int32_t GetSampleCount() const { return mCount; }

    // Called before a block: with fast arithmetic, the junctions' state terms are formed as single sums over
    // the states, and each step forms the next step's from its update's parts (the same linear network, other
    // roundings).
    void BeginBlock(bool fast);

    // The step with the sums in use in three parts, as stage A's.
    struct FastStep
    {
        double e, a2, g, l;
        float o, t, u;
    };
    bool UsesSums() const { return mUseSums; }
    [[gnu::always_inline]] inline void SolveFirst(float xa, float xb, FastStep& f) const;
    [[gnu::always_inline]] inline void SolveSecond(FastStep& f) const;
    [[gnu::always_inline]] inline float Advance(const FastStep& f, float& auxOut);

private:
    // The linear network from the states to the first junction's state terms and to m.
    void LinearPart(const double* states, double& first, double& m) const;

    int32_t mCount = 0;
    float C[28] = {};    // C1..C27
    double mCd[28] = {}; // C widened once, for the per-sample step's double expressions
    double U[6] = {};    // U1..U5
    // The linear parts' coefficients over U1..U5 (at index 1..5), read off when the rate is set.
    double mFirstOf[6] = {};
    double mMOf[6] = {};
    // The update's response to H: the output (index 0) and U2..U5, and the state terms' shares of it.
    double mOfH[6] = {};
    double mFirstOfH = 0.0;
    double mMOfH = 0.0;
    // The state terms of the next step, formed by the last one.
    double mNextFirst = 0.0;
    double mNextM = 0.0;
    bool mUseSums = false;
};

// Stage A in place on main, then stage C on (main, aux) in place, in one pass over the samples: the
// same result as the two Process calls in turn.
void ProcessStagesAC(GrampianStageA& a, GrampianStageC& c, float* main, float* aux, int32_t count);
// Stage B in place on aux, then stage C likewise, in one pass.
void ProcessStagesBC(GrampianStageB& b, GrampianStageC& c, float* main, float* aux, int32_t count);
// The same passes with the germanium output stage after stage C in the loop: stage C's main output
// also goes through the output stage (second input 0) into stageOut, which may alias main. Runs
// nothing and answers false unless count is the sample count of all three stages.
bool ProcessStagesACOutput(GrampianStageA& a, GrampianStageC& c, Processor::GermaniumOutputStage& stage, float* main,
                           float* aux, float* stageOut, int32_t count);
bool ProcessStagesBCOutput(GrampianStageB& b, GrampianStageC& c, Processor::GermaniumOutputStage& stage, float* main,
                           float* aux, float* stageOut, int32_t count);
} // namespace dsp
