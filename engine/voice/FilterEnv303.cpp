/*
 * Produces the control signals of a voice: the cutoff control on output 0 and, when connected, an
 * accent envelope on output 1. UpdateParameters advances the block-rate smoothers, ComputeBlock
 * turns their values into coefficients, and Trigger starts an attack that runs on into a decay by
 * itself. Process then takes each sample through StepStage, StepSecondNetwork, StepAccentNetwork
 * and StepOutput in that order, handing intermediate values on in mLoop. When deferral was asked
 * for, Process computes just the first sample; StepBeside and FinishLaterSamples work off the rest
 * from the same mLoop state, before the next UpdateParameters changes the coefficients they read.
 */
#include "engine/voice/FilterEnv303.h"

#include "engine/voice/ParameterRange.h"

#include "engine/core/FastMath.h"
#include "engine/core/WideKernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace Processor
{
namespace
{
constexpr float kLn2 = 0.6931472f;
constexpr float kDecayMin = -0.025f;
constexpr float kDecayMax = 0.6071875f;
constexpr float kAttackLevel = 10.071f;
constexpr float kTriggerTime = 0.0003f;
constexpr float kAccentCharge = 2.07f;
constexpr float kEnvelopeDepth = 0.00568173f;

inline float FastLn(float x)
{
    return kLn2 * dsp::FastLog2(x);
}

// A NaN fails the first comparison and comes out as lo.
inline float Clamp(float x, float lo, float hi)
{
    return x > lo ? (x < hi ? x : hi) : lo;
}

// samplesPerStep is how many samples one Next() stands for: the block size for smoothers advanced
// once in UpdateParameters, 1 for those advanced per sample.
void Prepare(dsp::SmootherLPF& smoother, float rate, double time, uint32_t samplesPerStep)
{
    smoother.SetSampleRate(rate);
    smoother.SetTime(time);
    smoother.SetSamplesPerStep(samplesPerStep);
    smoother.UpdateCoefficients();
}

void Retime(dsp::SmootherLPF& smoother, double time)
{
    smoother.SetTime(time);
    smoother.UpdateCoefficients();
}

inline float Current(const dsp::SmootherLPF& smoother)
{
    return static_cast<float>(smoother.GetCurrent());
}
} // namespace

// Rows follow EnvMod and columns Cutoff, both with knots at 0, 0.25, 0.5, 0.75 and 1. The result,
// mBase, multiplies the decay signal in StepOutput.
const FilterEnv303::Table FilterEnv303::kEnvelopeScale = {{
    {0.387755f, 0.4315f, 0.553308f, 0.74636f, 1.0f},
    {0.40198f, 0.431613f, 0.593391f, 0.78f, 1.04482f},
    {0.53424f, 0.555135f, 0.85f, 1.0067174f, 1.15f},
    {0.645f, 0.8f, 0.9311625f, 1.25f, 1.460245f},
    {1.0f, 1.245f, 1.42146f, 1.86f, 2.23f},
}};

// Rows follow EnvMod, columns Cutoff. The zero first row means that a trigger at zero EnvMod adds
// no sweep.
const FilterEnv303::Table FilterEnv303::kSweepTarget = {{
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0015f, 0.003f, 0.009f, 0.015f},
    {0.0f, 0.003f, 0.006f, 0.018f, 0.03f},
    {0.005148f, 0.018954f, 0.0160425f, 0.038052f, 0.0508635f},
    {0.105417f, 0.15105f, 0.201f, 0.268758f, 0.592128f},
}};

// Rows follow Accent, columns Cutoff. The zero first row makes mAccentScale zero when Accent is
// zero, whatever the other settings.
const FilterEnv303::Table FilterEnv303::kAccentGain = {{
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.02f, 0.02f, 0.02f, 0.04f, 0.06f},
    {0.203f, 0.06f, 0.098f, 0.218f, 0.389f},
    {0.668f, 0.593f, 0.594f, 0.829f, 1.62f},
    {1.21f, 1.36f, 1.61f, 2.05f, 3.56f},
}};

// Rows follow Resonance, columns the normalized AccentAttack. The first two rows are all 1, so the
// table has no effect up to a resonance of 0.25.
const FilterEnv303::Table FilterEnv303::kAccentResonance = {{
    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
    {1.0f, 1.16f, 1.31f, 1.36f, 1.45f},
    {1.0f, 1.57f, 1.87f, 2.12f, 2.33f},
    {1.0f, 1.61f, 2.32f, 2.92f, 3.31f},
}};

// Bilinear interpolation over a 5 x 5 grid of equal steps. In kSweepTarget, row 0.6 gives r = 2,
// fr = 0.4 and column 1 gives c = 3, fc = 1, so the result is 0.03 + (0.0508635 - 0.03) * 0.4 =
// 0.0383454.
float FilterEnv303::Lookup(const Table& table, float row, float column)
{
    const auto cell = [](float x, uint32_t& index, float& fraction) {
        x = dsp::ClampNormalized(x);
        // At x = 1 the index is held at 3 and the fraction becomes 1, which reaches the last knot
        // without reading a sixth row or column.
        index = std::min(static_cast<uint32_t>(4.0f * x), 3u);
        fraction = 4.0f * (x - 0.25f * static_cast<float>(index));
    };
    uint32_t r = 0, c = 0;
    float fr = 0.0f, fc = 0.0f;
    cell(row, r, fr);
    cell(column, c, fc);
    const float top = table[r][c] + (table[r][c + 1] - table[r][c]) * fc;
    const float bottom = table[r + 1][c] + (table[r + 1][c + 1] - table[r + 1][c]) * fc;
    return top + (bottom - top) * fr;
}

FilterEnv303::FilterEnv303(std::string name) : dsp::UnitModule(std::move(name), 5, 2, kParameterCount)
{
    using MappingTools::kMappingLinear;
    AddParameter(dsp::ModuleParameter("TrigIn", 2, 0.0f, 1.0f));
    AddParameter(dsp::ModuleParameter("Decay", MappingTools::kMappingX, kDecayMin, kDecayMax, 2.0f));
    AddParameter(dsp::ModuleParameter("Cutoff", kMappingLinear, 0.0f, 1.0f, 1.0f));
    AddParameter(dsp::ModuleParameter("Resonance", kMappingLinear, 0.0f, 1.0f, 1.0f));
    AddParameter(dsp::ModuleParameter("EnvMod", kMappingLinear, 0.0f, 1.0f, 1.0f));
    AddParameter(dsp::ModuleParameter("CutoffExtend", kMappingLinear, 0.0f, 1.0f, 1.0f));
    AddParameter(dsp::ModuleParameter("AccentFilterCutoff", kMappingLinear, 0.0f, 3.0f, 1.0f));
    AddParameter(dsp::ModuleParameter("AccentFilterGain", kMappingLinear, 0.0f, 8.0f, 1.0f));
    AddParameter(dsp::ModuleParameter("Accent", kMappingLinear, 0.0f, 1.0f, 1.0f));
    AddParameter(dsp::ModuleParameter("AccentAttack", kMappingLinear, 0.0f, 1e-6f, 1.0f));
    AddParameter(dsp::ModuleParameter("AccentOn", 2, 0.0f, 1.0f));
}

FilterEnv303::~FilterEnv303() = default;

void FilterEnv303::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mRate = sampleRate;
    mInvRate = 1.0f / sampleRate;
    mBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 4u;
    // Process has mSB fill a whole multiple of four samples, so the capacity leaves room for up to
    // three past the block.
    mCapacity = dsp::RoundUpToMultipleOf4(mBlockSize);
    dsp::AllocateChannelBuffers(mBlockSize, mStorage, mAccentBuffer);

    for (dsp::SmootherLPF* smoother : {&mSC, &mSE, &mSR, &mSA, &mSD, &mSN})
        Prepare(*smoother, sampleRate, 0.005, mBlockSize);
    Prepare(mSAt, sampleRate, kAttackTime, 1);
    Prepare(mSX, sampleRate, 0.31875, 1);
    Prepare(mSB, sampleRate, 0.005, 1);
    Prepare(mSS, sampleRate, 0.005, 1);
}

// Jumps the smoothers straight to the present parameter values, so nothing glides after a reset.
// The flag is ignored. mLo, mHi, mAG and mCa have to be set before the closing ComputeBlock, which
// reads them.
void FilterEnv303::ResetImpl(bool)
{
    mStage = kIdle;
    mTA = mTD = 0.0f;
    mLoop.next = mLoop.end = 0;
    mLoop.part = 0;
    mDeferRequested = false;
    mV1 = mV2 = mVr = 0.0f;

    Retime(mSAt, kAttackTime);
    mSAt.Jump(0.0f);
    mSAt.SetTarget(kAttackLevel);
    mSX.Jump(0.0f);
    Retime(mSS, 0.005);
    mSS.Jump(0.0f);
    mSB.Jump(0.0f);

    mAccentOn = GetParameterPlain(kAccentOn) > 0.5f;
    mSC.Jump(PlainInRange(*this, kCutoff));
    mSE.Jump(PlainInRange(*this, kEnvMod));
    mSR.Jump(PlainInRange(*this, kResonance));
    mSA.Jump(PlainInRange(*this, kAccent));
    // An accented note takes the shortest decay, so the Decay parameter is bypassed here and in
    // UpdateParameters.
    mSD.Jump(mAccentOn ? kDecayMin : PlainInRange(*this, kDecay));
    mSN.Jump(mAccentOn ? 0.0f : dsp::ClampNormalized(Parameter(kDecay).GetNormalized()));

    const float extend = PlainInRange(*this, kCutoffExtend);
    // Extending widens the cutoff range at both ends: mLo goes from about 0.0213 to -0.02 and mHi
    // from 0.113 to 0.5.
    mLo = 0.021310205f - 0.041310206f * extend;
    mHi = 0.113f + 0.387f * extend;
    mAG = PlainInRange(*this, kAccentFilterGain);
    // The added 3e-7 keeps the capacitance above zero; at zero mKo would vanish, and mKu divides
    // by it.
    mCa = PlainInRange(*this, kAccentAttack) + 3e-7f;

    ComputeBlock(Current(mSC), Current(mSE), Current(mSA), Current(mSR), Current(mSD), Current(mSN));
}

// Coefficients of the accent network for the resonance position x, which ComputeBlock limits to
// -0.98 .. 0.95. The logarithm needs mKt negative. At x = -0.98, mRp + 46994 is -2006 while mKo is
// below 1 / mRq = 1 / 99000, so the bracket in mKt stays above 0.97 and the argument is positive.
void FilterEnv303::SetupResonanceNetwork(float x)
{
    mRp = 50000.0f * x;
    mRq = 50000.0f * (1.0f - x);
    mKo = mRate * mCa / (mCa * mRq * mRate + 1.0f);
    mKu = 1e-8f / mKo;
    mKt = -19.230768f * ((mRp + 46994.0f) * mKo + 1.0f);
    mKz = FastLn(-mKu * mKt);
}

// Here a is the smoothed cutoff, b the envelope modulation, D the decay in plain units and A the
// normalized decay. A quantity added below that depends on anything else must also join
// BlockInputs, or a stale block would be reused.
void FilterEnv303::ComputeBlock(float a, float b, float accent, float res, float D, float A)
{
    const float n = dsp::ClampNormalized(Parameter(kAccentAttack).GetNormalized());
    // Every quantity below is a function of these alone: the same bits give the same block.
    const BlockInputs inputs = {
        std::bit_cast<uint32_t>(a),   std::bit_cast<uint32_t>(b),   std::bit_cast<uint32_t>(accent),
        std::bit_cast<uint32_t>(res), std::bit_cast<uint32_t>(D),   std::bit_cast<uint32_t>(A),
        std::bit_cast<uint32_t>(n),   std::bit_cast<uint32_t>(mLo), std::bit_cast<uint32_t>(mHi),
        std::bit_cast<uint32_t>(mAG), std::bit_cast<uint32_t>(mCa), std::bit_cast<uint32_t>(mRate)};
    if (dsp::cpu::UseFastArithmetic() && mBlockInputsValid && inputs == mBlockInputs)
    {
        // The sweep release as below; its coefficients stand while its time does.
        const double release = ReleaseTime(mTrel);
        // Trigger shortens this time after ComputeBlock has run, so the release time has to be put
        // back even when the inputs are unchanged.
        if (std::bit_cast<uint64_t>(mSS.GetTime()) != std::bit_cast<uint64_t>(release))
            Retime(mSS, release);
        return;
    }
    mBlockInputs = inputs;
    mBlockInputsValid = true;

    const float fs = mRate;

    // envelope scale, offset and sweep target
    mBase = Lookup(kEnvelopeScale, b, a);
    const float e = std::exp(6.0968666f * b);
    const float a3 = a * a * a;
    // The offset rises with the cube of the cutoff from mLo to mHi, less a part that grows with
    // envelope modulation. At b = 1, e is about 444, which takes off 0.017 at a = 0 and 0.056 at a
    // = 1.
    mOff = a3 * (mHi - mLo) + mLo - (8.77052e-5f * e * a3 + 3.82306e-5f * e);
    mSweep = Lookup(kSweepTarget, b, a);

    mAccentGain = 1.25f * Lookup(kAccentGain, accent, a);

    // About 1.62 at zero resonance and 1 at full, with a shallow minimum of 0.97 near 0.82.
    mResonanceFactor = (0.95604396f * res - 1.576923f) * res + 1.6208792f;
    SetupResonanceNetwork(Clamp(2.0f * res - 1.0f, -0.98f, 0.95f));

    const float ro = Lookup(kAccentResonance, res, n) + 0.6f * n;
    mAccentScale = mAG * mResonanceFactor * ro * mAccentGain * kEnvelopeDepth;

    // first decay network
    const float R = 1e6f * D;
    mY1 = 1.0f / (R + 68980.82f);
    mG1 = 1.0f / (1.0983692e-6f * fs + mY1 + 0.0076999483f);
    // The constants are tied together: 8.457386e-9 is 0.0076999483 * 1.0983692e-6, and the
    // 5.9289203e-5 below is 0.0076999483 squared. Changing one factor means changing its products
    // and StepStage too.
    mK1 = -8.457386e-9f * mG1 * fs;
    // mG1 is below 1 / 0.0076999483 because its other terms are positive, so this denominator
    // stays positive and the logarithm for mZ1 is defined.
    mM1 = 1.0f / (0.0076999483f - 5.9289203e-5f * mG1);
    mZ1 = FastLn(1.9230768e-7f * mM1);

    // second decay network; its diode terms are those of the first network
    mC2a = (1.247f * A - 1.4655f) * A + 0.549f;
    // In seconds: 0.907 at A = 0, falling to 0.147 at A = 1.
    mTau2 = 1.0f / ((0.1361611f * A + 5.5578456f) * A + 1.1022818f);
    const float R2 = 1e6f * ((((0.64f + 0.256f * A) * A - 0.10565f) * A + 0.19564f) * A - 0.024f);
    mY2 = 1.0f / (R2 + 68818.98f);
    mG2 = 1.0f / (1.0274157e-6f * fs + mY2 + 0.0014518023f);
    mK2 = -8.457386e-9f * mG1 * fs;
    mM2 = 1.0f / (0.0076999483f - 5.9289203e-5f * mG1);
    mZ2 = FastLn(1.9230768e-7f * mM2);

    // sweep release
    mTrel = (((5.904f - 2.9333f * A) * A - 1.728666f) * A + 0.284899f) * A + 0.206f;
    Retime(mSS, ReleaseTime(mTrel));

    // envelope gain
    const float G = (b * 0.37162802f - 0.09262801f - (A * b * 0.01863468f - 0.0046446803f * A)) * A +
                    (0.97902006f * b - 0.24402002f);
    // At A = 0, where an accent takes the decay, G reaches at most 0.735 and the floor applies; at
    // b = A = 1 it is about 1.
    mEnvGain = G > 0.75f ? G : 0.75f;
}

// Restarts the envelope from the level mV1 has now, so a retrigger during a decay doesn't jump to
// zero. mSX isn't jumped either: charge left by earlier accents remains and adds up over closely
// spaced notes. Needs ComputeBlock to have run first, for mSweep.
void FilterEnv303::Trigger()
{
    mTA = mTD = 0.0f;
    mSAt.Jump(mV1);
    mSAt.SetTarget(kAttackLevel);
    Retime(mSAt, kTriggerTime);
    if (mAccentOn)
        mSX.SetTarget(kAccentCharge);
    // Takes the charge as it stands before this note's accent adds to it; StepOutput adds it to
    // the cutoff.
    mSB.SetTarget(Current(mSX));
    mSS.SetTarget(mSweep);
    Retime(mSS, kTriggerTime);
    mStage = kAttack;
}

// Advances the block-rate smoothers by one step, so it is to run once per block ahead of Process.
// Trigger comes last because it uses the new mSweep and because ComputeBlock would overwrite its
// short mSS time.
bool FilterEnv303::UpdateParameters(const dsp::ProcessContext& context)
{
    if (IsDirty(kCutoffExtend))
    {
        const float extend = PlainInRange(*this, kCutoffExtend);
        mLo = 0.021310205f - 0.041310206f * extend;
        mHi = 0.113f + 0.387f * extend;
    }
    if (IsDirty(kAccentFilterGain))
        mAG = PlainInRange(*this, kAccentFilterGain);

    mSC.SetTarget(ModulatedPlainInRange(*this, kCutoff, context, kInCutoff));
    const float a = mSC.Next();
    mSE.SetTarget(ModulatedPlainInRange(*this, kEnvMod, context, kInEnvMod));
    const float b = mSE.Next();
    mSA.SetTarget(ModulatedPlainInRange(*this, kAccent, context, kInAccent));
    const float accent = mSA.Next();
    mSR.SetTarget(ModulatedPlainInRange(*this, kResonance, context, kInResonance));
    const float res = mSR.Next();

    if (IsDirty(kAccentOn))
    {
        const bool wasOn = mAccentOn;
        mAccentOn = GetParameterPlain(kAccentOn) > 0.5f;
        if (mAccentOn && !wasOn)
        {
            mSD.SetTarget(kDecayMin);
            mSN.SetTarget(0.0f);
            mSB.SetTarget(Current(mSX));
        }
    }
    // While the accent is on, Decay and its modulation are ignored and the targets stay at the
    // shortest decay.
    if (!mAccentOn)
    {
        mSD.SetTarget(ModulatedPlainInRange(*this, kDecay, context, kInDecay));
        float normalized = Parameter(kDecay).GetNormalized();
        if (const float* modulation = context.ActiveInput(kInDecay))
            normalized += modulation[0];
        mSN.SetTarget(dsp::ClampNormalized(normalized));
    }
    const float D = mSD.Next();
    const float A = mSN.Next();

    ComputeBlock(a, b, accent, res, D, A);

    // The resonance network of this block keeps the previous capacitor.
    if (IsDirty(kAccentAttack))
        mCa = PlainInRange(*this, kAccentAttack) + 3e-7f;

    // Setting the parameter low does nothing: there is no release on note end, and the decay runs
    // to kDecayEnd.
    if (IsDirty(kTrigIn) && GetParameterPlain(kTrigIn) > 0.5f)
        Trigger();
    return true;
}

// First part of a sample. In attack and idle it completes loop.c and loop.d itself; in decay it
// solves the first network and leaves those values to StepSecondNetwork.
inline void FilterEnv303::StepStage(uint32_t i)
{
    float c = 0.0f;
    float d = 0.0f;
    switch (mStage)
    {
    case kAttack:
    {
        d = mSAt.Next();
        mSX.Next();
        // Both networks follow the attack, so they start their decays from the same level.
        mV1 = mV2 = d;
        mTA += mInvRate;
        // The sample that ends the attack still outputs the attack value; the decay networks take
        // over on the next one.
        if (mTA >= kAttackTime)
        {
            mSX.SetTarget(0.0f);
            mStage = kDecayStage;
            mTA = mTD = 0.0f;
            mSS.SetTarget(0.0f);
            Retime(mSS, ReleaseTime(mTrel));
        }
        c = d;
        break;
    }
    case kDecayStage:
    {
        // the first network here, the second in StepSecondNetwork
        const float t = mTD;
        const float e = dsp::FastExp(-11.162109f * t);
        const float ep = 2.4955153f * mY1 * e;
        const float l = (mV1 * mK1 - 0.0076999483f * mG1 * ep) * mM1;
        // The Wright omega function solves w + ln w = x, which gives the diode's implicit
        // exponential equation in closed form, without iterating.
        const float w = dsp::inregisters::WrightOmega(mZ1 + 19.230768f * l);
        mV1 = ((0.052f * w - l) * 0.0076999483f + 1.0983692e-6f * mRate * mV1 + ep) * mG1;
        mLoop.secondNetwork = true;
        return;
    }
    default:
        mV1 = mV2 = 0.0f;
        mSX.Next();
        break;
    }
    mLoop.secondNetwork = false;
    // The factor scales the attack level to one: 10.071 * 0.099295005 = 1.
    if (mLoop.accentOut != nullptr)
        mLoop.accentOut[i] = 0.099295005f * c;
    mLoop.c = c;
    mLoop.d = d;
}

// Second part of a sample, with work to do in the decay stage alone. It advances mTD, so it must
// follow StepStage, which reads the same time for the first network.
inline void FilterEnv303::StepSecondNetwork(uint32_t i)
{
    if (!mLoop.secondNetwork)
        return;
    const float t = mTD;
    // The drive starts at mC2a and relaxes towards kC2b with time constant mTau2.
    const float u = mY2 * ((mC2a - kC2b) * dsp::FastExp(-t / mTau2) + kC2b);
    const float Ap = (mV2 * mK2 - 0.0014518023f * mG2 * u) * mM2;
    const float w2 = dsp::inregisters::WrightOmega(mZ2 + 19.230768f * Ap);
    mTD += mInvRate;
    mV2 = ((0.052f * w2 - Ap) * 0.0014518023f + 1.0274157e-6f * mRate * mV2 + u) * mG2;
    mSX.Next();
    const float c = mV2;
    if (mTD >= kDecayEnd)
        mStage = kIdle;
    if (mLoop.accentOut != nullptr)
        mLoop.accentOut[i] = 0.099295005f * c;
    // The second network feeds the accent path, the first the cutoff envelope.
    mLoop.c = c;
    mLoop.d = mV1;
}

// Third part: solves the accent network's diode equation and leaves the unrefined result in mLoop
// for StepOutput. With the accent off the input is zero, so the network's state keeps relaxing
// though its output isn't added.
inline void FilterEnv303::StepAccentNetwork()
{
    // accent network: once a step leaves its state as it found it, the same input gives the same step
    Loop& loop = mLoop;
    const float accentInput = mAccentOn ? loop.c : 0.0f;
    if (loop.reuse && loop.settled && std::bit_cast<uint32_t>(accentInput) == loop.settledInput)
    {
        loop.computed = false;
        return;
    }
    const float v = 1e8f * mVr * mKo;
    const float w = 19.230768f * (mRp + 46994.0f) * mKo * mVr + 19.230768f * accentInput - mKt * v * mKu + mKz;
    const float A = dsp::inregisters::WrightOmega(w);
    loop.v = v;
    loop.A = A;
    // 1.442695 is 1 / ln 2, so B is e^(w - A). An exact A would equal B; their difference measures
    // the error of the approximation.
    loop.B = dsp::inregisters::FastPow2(1.442695f * (w - A));
    loop.input = accentInput;
    loop.computed = true;
}

// Last part: refines and stores the accent network's state, then sums the cutoff control. It
// advances mSS, so it has to run exactly once per sample, also when the network step was skipped.
inline void FilterEnv303::StepOutput(uint32_t i)
{
    Loop& loop = mLoop;
    float tp = loop.settledTp;
    if (loop.computed)
    {
        const float A = loop.A;
        // (A - B) / (A + 1) is one Newton correction to A. A skipped step uses settledTp instead.
        tp = ((A - loop.B) / (A + 1.0f) - A) / mKt - mKu * loop.v;
        // mRq * mKo is the share of the state kept from one sample to the next, always below 1:
        // with mRq = 50000, mCa = 3e-7 and 44100 Hz it is 661.5 / 662.5.
        const float next = tp / loop.networkDenominator + mRq * mKo * mVr;
        // Compares bits, not a tolerance, so that reusing the step gives the very result that
        // computing it again would.
        loop.settled = std::bit_cast<uint32_t>(next) == std::bit_cast<uint32_t>(mVr);
        loop.settledInput = std::bit_cast<uint32_t>(loop.input);
        loop.settledTp = tp;
        mVr = next;
    }

    float y = loop.charge[i] + kEnvelopeDepth * loop.d * mBase + mOff + mSS.Next() * mEnvGain;
    if (mAccentOn)
        y += tp * mAccentScale;
    loop.cutoffOut[i] = y;
}

// Holds for one Process, which clears the request even if it doesn't defer.
void FilterEnv303::DeferLaterSamples() noexcept
{
    mDeferRequested = true;
}

// Does one of the four parts of a pending sample, and nothing once all are done. Called before
// each internal filter sample, it completes one envelope sample per output sample at factor 4; at
// lower factors more is left to FinishLaterSamples. The output buffers given to Process must stay
// valid until then.
void FilterEnv303::StepBeside() noexcept
{
    Loop& loop = mLoop;
    if (loop.next >= loop.end)
        return;
    switch (loop.part)
    {
    case 0:
        StepStage(loop.next);
        loop.part = 1;
        break;
    case 1:
        StepSecondNetwork(loop.next);
        loop.part = 2;
        break;
    case 2:
        StepAccentNetwork();
        loop.part = 3;
        break;
    default:
        StepOutput(loop.next);
        loop.part = 0;
        ++loop.next;
        break;
    }
}

void FilterEnv303::FinishLaterSamples() noexcept
{
    // Going through StepBeside resumes a sample left between two parts without repeating any of
    // them.
    while (mLoop.next < mLoop.end)
        StepBeside();
    mDeferRequested = false;
}

bool FilterEnv303::Process(const dsp::ProcessContext& context)
{
    // Deferral needs the fast arithmetic; otherwise the whole block is computed here.
    const bool defer = mDeferRequested && dsp::cpu::UseFastArithmetic();
    mDeferRequested = false;
    // Drops any deferred samples still pending, and leaves nothing for StepBeside if the early
    // return below is taken.
    mLoop.next = mLoop.end = 0;
    mLoop.part = 0;
    const uint32_t blockSize = std::min(context.mBlockSize, mCapacity);
    if (blockSize == 0 || context.mOutputs == nullptr || context.mOutputCount == 0)
        return true;
    Loop& loop = mLoop;
    loop.cutoffOut = context.mOutputs[0];
    loop.accentOut = context.mOutputCount > 1 ? context.mOutputs[1] : nullptr;

    float* charge = mAccentBuffer[0];
    mSB.ProcessBlock(charge, dsp::RoundUpToMultipleOf4(blockSize));
    loop.charge = charge;

    loop.networkDenominator = mRq * mCa * mRate + 1.0f;
    // The accent network's last step, while it held its state (the settings hold within a block); the
    // reference arithmetic takes every step.
    loop.reuse = dsp::cpu::UseFastArithmetic();
    // The coefficients may have changed since the last block, so a settled step can't be carried
    // over.
    loop.settled = false;
    loop.settledInput = 0;
    loop.settledTp = 0.0f;
    // The filter reads the first cutoff sample of a block, so that one can't wait.
    const uint32_t now = defer ? 1 : blockSize;
    for (uint32_t i = 0; i < now; ++i)
    {
        StepStage(i);
        StepSecondNetwork(i);
        StepAccentNetwork();
        StepOutput(i);
    }
    loop.next = now;
    loop.end = blockSize;
    // Samples beyond the allocated capacity are written as silence, not left undefined.
    for (uint32_t i = blockSize; i < context.mBlockSize; ++i)
    {
        loop.cutoffOut[i] = 0.0f;
        if (loop.accentOut != nullptr)
            loop.accentOut[i] = 0.0f;
    }
    return true;
}
} // namespace Processor
