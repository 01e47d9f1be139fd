/*
 * Computes a stereo plate-style reverberation from one input: a pre-delay, four all-pass diffusers
 * in series and a tank of two halves that feed each other, from which fourteen taps form the two
 * outputs. InitImpl sizes the lines, ResetImpl clears them and sets the smoothers, and
 * UpdateParameters prepares oscillator steps and excursion for the block that Process then
 * renders. While the size glides, the tank reads between samples; once it has settled,
 * whole-sample reads are used, through ProcessSettledTank where its conditions hold. Both routes
 * work on the same line memory and damping states, so they can alternate between blocks.
 */
#include "engine/fx/DattorroCore.h"

#include "engine/core/FastSinCos.h"
#include "engine/core/ModuleParameterFactory.h"
#include "engine/core/PlainRange.h"
#include "engine/core/WideKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace dsp
{
namespace
{
// Lengths and taps in samples at 29761 Hz.
constexpr float kStageBase[DattorroCore::kStageCount] = {142.0f, 407.0f,  379.0f, 277.0f,
                                                         908.0f, 2656.0f, 672.0f, 1800.0f};
constexpr float kLineBase[DattorroCore::kLineCount] = {4217.0f, 3163.0f, 4453.0f, 3720.0f};
// Left taps 0 to 6, right taps 7 to 13.
constexpr float kTapBase[DattorroCore::kTapCount] = {266.0f, 2974.0f, 1913.0f, 1996.0f, 1990.0f, 187.0f, 1066.0f,
                                                     353.0f, 3627.0f, 1228.0f, 2673.0f, 2111.0f, 335.0f, 121.0f};

// Table lengths are multiplied by mR, the sample rate over this rate. At 48000 Hz mR is about
// 1.6128, so the first stage of 142 samples becomes 229.02.
constexpr float kReferenceRate = 29761.0f;
constexpr float kInverseReferenceRate = 3.360102e-5f;
constexpr float kTwoPi = 6.2831855f;

using dsp::parameters::Linear;

void SplitPosition(float position, int& whole, float& fraction)
{
    whole = static_cast<int>(position);
    fraction = position - static_cast<float>(whole);
}

// A written-through line's slots and write index, held in locals over a block. Reads at delays in
// [1, size] and writes take the line's own steps (DelayLineBase) without its blank range.
struct Ring
{
    float* mData;
    int mSize;
    int mWrite;

    // A ring knows nothing of the blank range, so a line qualifies only when that range is empty,
    // besides having memory and a positive size.
    static bool Fits(const DelayLineBase<float>& line)
    {
        return line.mData != nullptr && line.mSize > 0 && line.mBlankStart >= line.mBlankEnd;
    }
    explicit Ring(const DelayLineBase<float>& line) : mData(line.mData), mSize(line.mSize), mWrite(line.mWriteIndex) {}
    // One correction is enough because delay is at most mSize. Before a write, a delay of 1 is the
    // newest sample and a delay of mSize is the slot about to be overwritten.
    int Slot(int delay) const
    {
        const int i = mWrite - delay;
        return i < 0 ? i + mSize : i;
    }
    float Whole(int delay) const { return mData[Slot(delay)]; }
    void Write(float x)
    {
        mData[mWrite] = x;
        mWrite = mWrite + 1 >= mSize ? 0 : mWrite + 1;
    }
};

// AllpassDelayLine::ProcessWhole on a ring.
[[gnu::always_inline]] inline float AllpassWhole(Ring& ring, float g, int length, float x)
{
    // The tap is read before the write, so it is the value stored length calls ago, and a length
    // equal to the ring size still finds it.
    const float tap = ring.Whole(length);
    const float inner = x - g * tap;
    ring.Write(inner);
    return g * inner + tap;
}

// AllpassDelayLine::Process (AllpassTap, AllpassWriteAndMix) on a ring.
[[gnu::always_inline]] inline float AllpassModulated(Ring& ring, float g, float delay, float x)
{
    // Converting a NaN or an out-of-range float to int is undefined in C++, so such delays keep
    // the minimum value and end up in the branch that reads the newest sample.
    int32_t whole = std::numeric_limits<int32_t>::min();
    if (delay > -2147483648.0f && delay < 2147483648.0f)
        whole = static_cast<int32_t>(delay);
    float tap;
    if (whole < 1)
    {
        tap = ring.Whole(1);
    }
    else
    {
        // Longer delays wrap round the ring: with 1000 slots, 1500 reads at 500. The fraction
        // below still uses the unreduced whole part.
        const int32_t reduced = whole > ring.mSize ? whole % ring.mSize : whole;
        const int i = ring.Slot(reduced);
        const float a = ring.mData[i];
        // One slot further back is one sample older, so a delay of 100.25 mixes 0.75 of the sample
        // at 100 with 0.25 of the one at 101.
        const float b = ring.mData[i == 0 ? ring.mSize - 1 : i - 1];
        tap = (b - a) * (delay - static_cast<float>(whole)) + a;
    }
    const float inner = x - g * tap;
    ring.Write(inner);
    return g * inner + tap;
}
} // namespace

// Parameters are fetched by index, as in mParameters[kSize], so the order of the AddParameter
// calls has to agree with the index constants.
DattorroCore::DattorroCore(std::string name) : UnitModule(std::move(name), 6, 2, kParameterCount)
{
    AddParameter(ModuleParameter("Predelay", MappingTools::kMappingExp, 0.0f, 0.2f, 3.0f));
    AddParameter(ModuleParameter("E_Id1"));
    AddParameter(ModuleParameter("E_Id2"));
    AddParameter(Linear("Decay", 0.0f, 1.0f));
    AddParameter(ModuleParameter("E_Dd1"));
    AddParameter(ModuleParameter("E_Dd2"));
    AddParameter(Linear("Damping", 0.0f, 1.0f));
    AddParameter(ModuleParameter("E_Excursion"));
    AddParameter(ModuleParameter("E_MKFosc"));
    AddParameter(ModuleParameter("E_MDFosc"));
    AddParameter(Linear("E_Size", 0.1f, 1.9f));
    AddParameter(ModuleParameter("SmoothTimeDelay"));
    AddParameter(ModuleParameter("Freeze", 2u, 0.0f, 1.0f));

    SetParameter(kPredelay, 0.0001f);
    SetParameterPlain(kId1, 0.75f);
    SetParameterPlain(kId2, 0.625f);
    SetParameter(kDecay, 0.5f);
    SetParameterPlain(kDd1, 0.7f);
    SetParameterPlain(kDd2, 0.5f);
    SetParameter(kDamping, 0.0005f);
    SetParameterPlain(kExcursion, 0.8f);
    SetParameterPlain(kMkFosc, 1.0f);
    SetParameterPlain(kMdFosc, 0.02f);
    SetParameterPlain(kSize, 1.0f);
    SetParameterPlain(kSmoothTimeDelay, 0.5f);
    SetParameterPlain(kFreeze, 0.0f);
}

DattorroCore::~DattorroCore() = default;

float DattorroCore::Plain(uint32_t index)
{
    return ClampToParameterRange(mParameters[index], GetParameterPlain(index));
}

float DattorroCore::ModulatedPlain(const ProcessContext& context, uint32_t index, uint32_t input)
{
    return ModulatedPlainInRange(mParameters[index], context, input);
}

// Sizes each line for the longest delay its parameters allow and sets provisional lengths for size
// 1. ResetImpl replaces those with lengths for the actual size, and needs mFs, mR and the size
// limits set here.
void DattorroCore::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    // A rate of 10000 Hz or less, or a NaN, falls back to the reference rate, so mR never gets
    // near 0.
    mFs = sampleRate > 10000.0f ? sampleRate : kReferenceRate;
    mR = mFs * kInverseReferenceRate;
    mBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;

    mSizeMin = mParameters[kSize].Lower();
    mSizeMax = mParameters[kSize].Upper();
    const int excursionMargin = static_cast<int>(mFs * mParameters[kExcursion].Upper() * 0.001f);
    // Below a maximum size of 1 the printed capacity would be shorter than the longest read.
    const float capacityScale = std::max(mSizeMax, 1.0f);

    mLineMemory.Begin();
    for (int i = 0; i < kStageCount; ++i)
    {
        // At 48000 Hz and a maximum size of 1.9, stage 0 needs 435 samples; scaled once more and
        // padded by 5 it gets 831.
        const int provisional = static_cast<int>(mSizeMax * mR * kStageBase[i]);
        int capacity = static_cast<int>(static_cast<float>(provisional) * capacityScale) + 5;
        // Stages 4 and 6 are the modulated ones, whose read position swings by the excursion on
        // top of their length.
        if (i == 4 || i == 6)
            capacity += 2 * excursionMargin;
        mStages[i].Resize(mLineMemory, capacity);
    }
    for (int j = 0; j < kLineCount; ++j)
    {
        const int provisional = static_cast<int>(kLineBase[j] * mR);
        mLineMemory.Add(mLines[j], static_cast<int>(static_cast<float>(provisional) * mSizeMax) + 5);
        mLineInt[j] = provisional;
        mLineFrac[j] = 0.0f;
    }
    for (int k = 0; k < kTapCount; ++k)
    {
        mTapInt[k] = static_cast<int>(mR * kTapBase[k]);
        mTapFrac[k] = 0.0f;
    }
    // The upper pre-delay is in seconds: 0.2 s at 48000 Hz gives 9600 + 5 slots. Process stays 3
    // below the size to leave room for the interpolation neighbour.
    mLineMemory.Add(mPredelayLine, static_cast<int>(mParameters[kPredelay].Upper() * mFs) + 5);

    UpdateCoefficients();

    for (SmootherLPF* smoother : {&mPredelaySmoother, &mDecaySmoother})
        smoother->Prepare(mFs, 1);
    for (SmootherInterpLPF* smoother : {&mSizeSmoother, &mExcursionSmoother})
        smoother->Prepare(mFs, 1, mBlockSize);

    float* buffers[9] = {};
    AllocateChannelBuffers(mBlockSize, mBufferStorage, buffers);
    mCapacity = mBlockSize > 0 ? RoundUpToMultipleOf4(mBlockSize) : 0u;
    // All nine pointers refer to mBufferStorage and must be renewed with it. mZero stands in for a
    // missing input and for the muted input during a freeze, so nothing may write to it after the
    // fill below.
    mModL = buffers[0];
    mModR = buffers[1];
    mPhaseBufL = buffers[2];
    mPhaseBufR = buffers[3];
    mDecayBuf = buffers[4];
    mPredelayBuf = buffers[5];
    mPredelayed = buffers[6];
    mZero = buffers[7];
    mExcursionBuf = buffers[8];
    if (mZero != nullptr)
        FillBlock(mZero, mCapacity, 0.0f);
}

// Coefficients go in pairs: stages 0 and 1, 2 and 3, 4 and 6, 5 and 7. The modulated tank stages 4
// and 6 take dd1 with its sign reversed.
void DattorroCore::UpdateCoefficients()
{
    const float id1 = Plain(kId1);
    const float id2 = Plain(kId2);
    const float dd1 = Plain(kDd1);
    const float dd2 = Plain(kDd2);
    mStages[0].SetCoefficient(id1);
    mStages[1].SetCoefficient(id1);
    mStages[2].SetCoefficient(id2);
    mStages[3].SetCoefficient(id2);
    mStages[4].SetCoefficient(-dd1);
    mStages[6].SetCoefficient(-dd1);
    mStages[5].SetCoefficient(dd2);
    mStages[7].SetCoefficient(dd2);
}

void DattorroCore::UpdateLengths(float size)
{
    const float a = size * mR;
    for (int i = 0; i < kStageCount; ++i)
    {
        const float b = std::max(a * kStageBase[i], 1.0f);
        int whole;
        SplitPosition(b, whole, mStageFrac[i]);
        mStages[i].SetLength(whole);
    }
    for (int j = 0; j < kLineCount; ++j)
        SplitPosition(a * kLineBase[j], mLineInt[j], mLineFrac[j]);
    for (int k = 0; k < kTapCount; ++k)
        SplitPosition(a * kTapBase[k], mTapInt[k], mTapFrac[k]);
}

// Smoothers jump to the current parameter values, so the first block after a reset does not glide
// in from old settings. The lengths are computed here because Process recomputes them only when
// the size changes.
void DattorroCore::ResetImpl(bool)
{
    mPredelayLine.Clear();
    for (auto& stage : mStages)
        stage.Clear();
    for (auto& line : mLines)
        line.Clear();
    mDampA = 0.0f;
    mDampB = 0.0f;

    mPredelaySmoother.Jump(Plain(kPredelay) * mFs);
    mDecaySmoother.Jump(Plain(kDecay));
    const float size = std::clamp(Plain(kSize), mSizeMin, mSizeMax);
    mSizeSmoother.Jump(size);
    mExcursionSmoother.Jump(mFs * Plain(kExcursion) * 0.001f);
    // Makes UpdateParameters look at the excursion smoother again and take its constant from
    // there.
    mExcursionSteady = false;
    // The oscillators start one radian apart, so the two halves of the tank are not modulated in
    // step.
    mPhaseL = 0.0f;
    mPhaseR = 1.0f;
    mLastModL = 0.0f;
    mLastModR = 0.0f;
    mCurrentSize = size;
    UpdateLengths(size);
    if (mModL != nullptr)
    {
        FillBlock(mModL, mCapacity, 0.0f);
        FillBlock(mModR, mCapacity, 0.0f);
    }
}

// Prepares what Process reads for the same block, above all mExcursionBuf, so it has to run before
// Process with the same block size.
bool DattorroCore::UpdateParameters(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;

    if (IsDirty(kFreeze))
        mFreeze = mParameters[kFreeze].GetNormalized() > 0.5f;

    const bool excursionDirty = IsDirty(kExcursion);
    if (excursionDirty)
    {
        // The excursion is in milliseconds: 0.8 at 48000 Hz is 38.4 samples.
        const float target = mFs * Plain(kExcursion) * 0.001f;
        mExcursionSmoother.SetTarget(target);
        mExcursionSteady = false;
        mExcursionConstant = target;
    }
    // While the excursion glides, its ramp is written for each block; once settled, the value is
    // captured once and this part is skipped until the parameter changes.
    if (!mExcursionSteady || excursionDirty)
    {
        if (!mExcursionSmoother.IsSettled())
        {
            if (n > 0 && n <= mCapacity)
                mExcursionSmoother.ProcessBlock(mExcursionBuf, n);
        }
        else
        {
            mExcursionSmoother.Next();
            mExcursionSteady = true;
            mExcursionConstant = static_cast<float>(mExcursionSmoother.GetCurrent());
        }
    }

    if (IsDirty(kMkFosc) || IsDirty(kMdFosc))
    {
        // Radians per sample: 1 Hz at 48000 Hz gives about 0.000131. With kMdFosc at 0.02 the
        // right oscillator runs 2 percent slower, so the phase difference drifts.
        mIncL = Plain(kMkFosc) * kTwoPi / mFs;
        mIncR = (1.0f - Plain(kMdFosc)) * mIncL;
    }
    if (IsDirty(kId1) || IsDirty(kId2) || IsDirty(kDd1) || IsDirty(kDd2))
        UpdateCoefficients();
    if (IsDirty(kSmoothTimeDelay))
    {
        float time = Plain(kSmoothTimeDelay);
        // Written as a negated comparison so that a NaN is replaced too, along with zero and
        // negative times.
        if (!(time > 1e-12f))
            time = 1e-12f;
        mPredelaySmoother.SetTime(time);
        mPredelaySmoother.UpdateCoefficients();
        mSizeSmoother.SetTime(time);
        mSizeSmoother.UpdateCoefficients();
    }
    return true;
}

// Runs the tank for a settled size with write positions and damping states held in locals. It
// returns false before changing any state if a line or delay does not qualify, so the caller can
// render the whole block the general way.
bool DattorroCore::ProcessSettledTank(float g, float* outL, float* outR, uint32_t n)
{
    AllpassDelayLine* const s = mStages;
    for (const AllpassDelayLine& stage : mStages)
        if (!Ring::Fits(stage.Line()))
            return false;
    for (const DelayLineBase<float>& line : mLines)
        if (!Ring::Fits(line))
            return false;
    // The rings make no range check of their own, so each fixed delay has to be proved valid here
    // once per block.
    auto within = [](int delay, const DelayLineBase<float>& line) { return delay >= 1 && delay <= line.mSize; };
    for (int i = 0; i < kStageCount; ++i)
        if (!within(s[i].GetLength(), s[i].Line()))
            return false;
    if (!within(mLineInt[0], mLines[0]) || !within(mLineInt[1] - 1, mLines[1]) || !within(mLineInt[2], mLines[2]) ||
        !within(mLineInt[3] - 1, mLines[3]))
        return false;
    // The line each tap reads, as in the loop below.
    const DelayLineBase<float>* const tapLines[kTapCount] = {
        &mLines[0], &mLines[0], &s[5].Line(), &mLines[1], &mLines[2], &s[7].Line(), &mLines[3],
        &mLines[2], &mLines[2], &s[7].Line(), &mLines[3], &mLines[0], &s[5].Line(), &mLines[1]};
    for (int k = 0; k < kTapCount; ++k)
        if (!within(mTapInt[k], *tapLines[k]))
            return false;

    Ring r[kStageCount] = {Ring(s[0].Line()), Ring(s[1].Line()), Ring(s[2].Line()), Ring(s[3].Line()),
                           Ring(s[4].Line()), Ring(s[5].Line()), Ring(s[6].Line()), Ring(s[7].Line())};
    Ring l[kLineCount] = {Ring(mLines[0]), Ring(mLines[1]), Ring(mLines[2]), Ring(mLines[3])};
    float c[kStageCount];
    int d[kStageCount];
    for (int i = 0; i < kStageCount; ++i)
    {
        c[i] = s[i].GetCoefficient();
        d[i] = s[i].GetLength();
    }
    // Kept as floats because the modulation in samples is added to them for each sample of the
    // block.
    const float length4 = static_cast<float>(d[4]);
    const float length6 = static_cast<float>(d[6]);
    int tap[kTapCount];
    std::copy(mTapInt, mTapInt + kTapCount, tap);
    const int read0 = mLineInt[0];
    const int read1 = mLineInt[1] - 1;
    const int read2 = mLineInt[2];
    const int read3 = mLineInt[3] - 1;
    const float oneMinusG = 1.0f - g;
    float dampA = mDampA;
    float dampB = mDampB;
    for (uint32_t i = 0; i < n; ++i)
    {
        // The order of reads and writes inside this loop sets the delays and must match the
        // settled branch in Process, otherwise the sound would change when the route does.
        const float x = mPredelayed[i];
        const float dec = mDecayBuf[i];
        float y = AllpassWhole(r[0], c[0], d[0], x);
        y = AllpassWhole(r[1], c[1], d[1], y);
        y = AllpassWhole(r[2], c[2], d[2], y);
        y = AllpassWhole(r[3], c[3], d[3], y);

        // The first half is fed by the diffused input plus the end of the second half, scaled by
        // the decay.
        float u = y + dec * l[3].Whole(read3);
        float v = AllpassModulated(r[4], c[4], mModL[i] + length4, u);
        float t = l[0].Whole(read0);
        l[0].Write(v);
        // One-pole low-pass: g = 0 passes the sample unchanged, and values nearer 1 remove more of
        // the high frequencies on each trip round the tank.
        dampA = g * dampA + oneMinusG * t;
        l[1].Write(AllpassWhole(r[5], c[5], d[5], dampA));

        u = y + dec * l[1].Whole(read1);
        v = AllpassModulated(r[6], c[6], mModR[i] + length6, u);
        t = l[2].Whole(read2);
        l[2].Write(v);
        dampB = g * dampB + oneMinusG * t;
        l[3].Write(AllpassWhole(r[7], c[7], d[7], dampB));

        // The taps are read after all writes, so a delay of 1 is the sample just stored. Left and
        // right use the same sign pattern with the two halves exchanged.
        const float left = l[0].Whole(tap[0]) + l[0].Whole(tap[1]) - r[5].Whole(tap[2]) + l[1].Whole(tap[3]) -
                           l[2].Whole(tap[4]) - r[7].Whole(tap[5]) - l[3].Whole(tap[6]);
        const float right = l[2].Whole(tap[7]) + l[2].Whole(tap[8]) - r[7].Whole(tap[9]) + l[3].Whole(tap[10]) -
                            l[0].Whole(tap[11]) - r[5].Whole(tap[12]) - l[1].Whole(tap[13]);
        if (outL != nullptr)
            outL[i] = left;
        if (outR != nullptr)
            outR[i] = right;
    }
    mDampA = dampA;
    mDampB = dampB;
    // The rings wrote into the lines' own memory but advanced only local indices. Without this
    // copy the next block would start again at the old positions.
    for (int i = 0; i < kStageCount; ++i)
        s[i].Line().mWriteIndex = r[i].mWrite;
    for (int j = 0; j < kLineCount; ++j)
        mLines[j].mWriteIndex = l[j].mWrite;
    return true;
}

bool DattorroCore::Process(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    float* outL = OutputOrNull(context, 0);
    float* outR = OutputOrNull(context, 1);
    if (n == 0 || n > mCapacity || !mLineMemory.HasMemory())
    {
        // Not prepared for this block (or no memory lent to the lines): silence rather than stale samples.
        SilenceOutputs(context);
        return true;
    }
    const float* audio = context.mInputCount >= 1 && context.mInputs != nullptr && context.mInputs[0] != nullptr
                             ? context.mInputs[0]
                             : mZero;

    // 1. Modulation of the two tank all-passes, in samples.
    if (!mFreeze)
    {
        // Phases grow through the block without wrapping and are reduced by fmod once at the end,
        // which keeps them small enough for float precision.
        float phaseL = mPhaseL;
        float phaseR = mPhaseR;
        for (uint32_t i = 0; i < n; ++i)
        {
            phaseL += mIncL;
            phaseR += mIncR;
            mPhaseBufL[i] = phaseL;
            mPhaseBufR[i] = phaseR;
        }
        SinCosPolyBlock(mPhaseBufL, mModL, nullptr, n);
        SinCosPolyBlock(mPhaseBufR, mModR, nullptr, n);
        if (mExcursionSteady)
        {
            const float amplitude = mExcursionConstant;
            for (uint32_t i = 0; i < n; ++i)
            {
                mModL[i] = amplitude * mModL[i];
                mModR[i] = amplitude * mModR[i];
            }
        }
        else
        {
            for (uint32_t i = 0; i < n; ++i)
            {
                mModL[i] = mExcursionBuf[i] * mModL[i];
                mModR[i] = mExcursionBuf[i] * mModR[i];
            }
        }
        mPhaseL = std::fmod(phaseL, kTwoPi);
        mPhaseR = std::fmod(phaseR, kTwoPi);
    }
    else
    {
        // Held at whole samples: the last offsets of the previous block, rounded.
        const float heldL = std::nearbyint(mLastModL);
        const float heldR = std::nearbyint(mLastModR);
        // The phases are not advanced during a freeze, so the modulation later continues from
        // where it stopped. With a settled size, whole offsets make the modulated stages read
        // without interpolation, which would otherwise dull the sound on each round.
        FillBlock(mModL, n, heldL);
        FillBlock(mModR, n, heldR);
    }
    // Kept for a freeze in the next block. A frozen block stores its own rounded offset, so
    // rounding again changes nothing.
    mLastModL = mModL[n - 1];
    mLastModR = mModR[n - 1];

    // 2. Decay and damping; frozen, the tank circulates losslessly without input.
    float g = 0.0f;
    const float* input = audio;
    if (!mFreeze)
    {
        mDecaySmoother.SetTarget(ModulatedPlain(context, kDecay, kInDecay));
        const float d = ModulatedPlain(context, kDamping, kInDamping);
        // Adapts the damping to the sample rate. With mR = 1 this gives g = d; with d = 0.5 and mR
        // about 1.6128 it gives about 0.617, as more samples per second need a stronger
        // coefficient for a similar cutoff.
        g = 1.0f - (1.0f - d) / (1.0f - d + d * mR);
    }
    else
    {
        // The decay glides to 1 rather than jumping. Audio already in the pre-delay line still
        // reaches the tank, since only the new input is replaced by zeros.
        mDecaySmoother.SetTarget(1.0f);
        input = mZero;
    }
    mDecaySmoother.ProcessBlock(mDecayBuf, n);
    const float oneMinusG = 1.0f - g;

    // 3. Pre-delay time in samples.
    mPredelaySmoother.SetTarget(ModulatedPlain(context, kPredelay, kInPredelay) * mFs);
    // Asked before ProcessBlock, because the smoother may settle within this block and its last
    // ramp would then go unnoticed.
    const bool predelayMoving = !mPredelaySmoother.IsSettled();
    mPredelaySmoother.ProcessBlock(mPredelayBuf, n);

    // 4. Size target, with the offset of input 5.
    float size = ModulatedPlain(context, kSize, kInSize);
    // The offset is taken from the first sample of the block, at a tenth of its value: 0.5 raises
    // the size by 0.05.
    if (context.mInputCount > 5)
        if (const float* offset = context.ActiveInput(kInSizeOffset))
            size = size + 0.1f * offset[0];
    // The negated comparison sends a NaN to the minimum as well, which keeps it out of the size
    // smoother and the line lengths.
    if (!(size >= mSizeMin))
        size = mSizeMin;
    if (size > mSizeMax)
        size = mSizeMax;
    mSizeSmoother.SetTarget(size);

    // 5. Pre-delay line.
    const int predelayLimit = mPredelayLine.mSize - 3;
    // A moving time interpolates between slots for each sample; a steady one drops the fraction,
    // so 480.6 reads at 480.
    if (predelayMoving || mPredelayBuf[0] != mPredelayBuf[n - 1])
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            const float delay = mPredelayBuf[i];
            const float x = input[i];
            float y = x;
            // Below one sample there is nothing stored to read yet, so the input passes straight
            // through. It is still written, to have history ready when the delay grows.
            if (delay >= 1.0f)
            {
                const int k = std::min(static_cast<int>(delay), predelayLimit);
                y = mPredelayLine.ReadLinear(k, delay - static_cast<float>(k));
            }
            mPredelayLine.Write(x);
            mPredelayed[i] = y;
        }
    }
    else
    {
        const float delay = mPredelayBuf[0];
        const int k = delay >= 1.0f ? std::min(static_cast<int>(delay), predelayLimit) : 0;
        // The ring gives the same samples as the loop below with less work per read. It is used
        // only if k fits the line, and its write index must be stored back.
        if (dsp::cpu::UseFastArithmetic() && Ring::Fits(mPredelayLine) && k <= mPredelayLine.mSize)
        {
            Ring ring(mPredelayLine);
            for (uint32_t i = 0; i < n; ++i)
            {
                const float x = input[i];
                mPredelayed[i] = k < 1 ? x : ring.Whole(k);
                ring.Write(x);
            }
            mPredelayLine.mWriteIndex = ring.mWrite;
        }
        else
        {
            for (uint32_t i = 0; i < n; ++i)
            {
                const float x = input[i];
                mPredelayed[i] = k < 1 ? x : mPredelayLine.ReadWhole(k);
                mPredelayLine.Write(x);
            }
        }
    }

    // 6. Diffusers, tank and output taps.
    if (dsp::cpu::UseFastArithmetic() && mSizeSmoother.IsSettled() && ProcessSettledTank(g, outL, outR, n))
        return true;
    AllpassDelayLine* const s = mStages;
    DelayLineBase<float>* const line = mLines;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float x = mPredelayed[i];
        const float dec = mDecayBuf[i];
        float left;
        float right;
        // Tested for each sample, as the size can settle in the middle of a block; the rest of
        // that block then takes the whole-sample branch.
        if (!mSizeSmoother.IsSettled())
        {
            const float step = mSizeSmoother.Next();
            // UpdateLengths recomputes 26 positions, so it is called only when the size has
            // actually moved.
            if (step != mCurrentSize)
            {
                mCurrentSize = step;
                UpdateLengths(step);
            }
            float y = s[0].Process(x, mStageFrac[0]);
            y = s[1].Process(y, mStageFrac[1]);
            y = s[2].Process(y, mStageFrac[2]);
            y = s[3].Process(y, mStageFrac[3]);

            float u = y + dec * line[3].ReadLinear(mLineInt[3] - 1, mLineFrac[3]);
            // The second argument is an offset added to the stage's whole length, so the
            // modulation and the fraction of the length are summed here.
            float v = s[4].Process(u, mModL[i] + mStageFrac[4]);
            float t = line[0].ReadLinear(mLineInt[0], mLineFrac[0]);
            line[0].Write(v);
            mDampA = g * mDampA + oneMinusG * t;
            line[1].Write(s[5].Process(mDampA, mStageFrac[5]));

            u = y + dec * line[1].ReadLinear(mLineInt[1] - 1, mLineFrac[1]);
            v = s[6].Process(u, mModR[i] + mStageFrac[6]);
            t = line[2].ReadLinear(mLineInt[2], mLineFrac[2]);
            line[2].Write(v);
            mDampB = g * mDampB + oneMinusG * t;
            line[3].Write(s[7].Process(mDampB, mStageFrac[7]));

            const DelayLineBase<float>& s5 = s[5].Line();
            const DelayLineBase<float>& s7 = s[7].Line();
            // The size glide moves the taps as well, so they need interpolated reads; whole
            // positions would jump by a sample at a time.
            left = line[0].ReadLinear(mTapInt[0], mTapFrac[0]) + line[0].ReadLinear(mTapInt[1], mTapFrac[1]) -
                   s5.ReadLinear(mTapInt[2], mTapFrac[2]) + line[1].ReadLinear(mTapInt[3], mTapFrac[3]) -
                   line[2].ReadLinear(mTapInt[4], mTapFrac[4]) - s7.ReadLinear(mTapInt[5], mTapFrac[5]) -
                   line[3].ReadLinear(mTapInt[6], mTapFrac[6]);
            right = line[2].ReadLinear(mTapInt[7], mTapFrac[7]) + line[2].ReadLinear(mTapInt[8], mTapFrac[8]) -
                    s7.ReadLinear(mTapInt[9], mTapFrac[9]) + line[3].ReadLinear(mTapInt[10], mTapFrac[10]) -
                    line[0].ReadLinear(mTapInt[11], mTapFrac[11]) - s5.ReadLinear(mTapInt[12], mTapFrac[12]) -
                    line[1].ReadLinear(mTapInt[13], mTapFrac[13]);
        }
        else
        {
            // Same signal path as the branch above, with the fractions left out;
            // ProcessSettledTank repeats it on rings. A change to the order, the delays or the
            // signs has to be made in all three places.
            float y = s[0].ProcessWhole(x);
            y = s[1].ProcessWhole(y);
            y = s[2].ProcessWhole(y);
            y = s[3].ProcessWhole(y);

            float u = y + dec * line[3].ReadWhole(mLineInt[3] - 1);
            float v = s[4].Process(u, mModL[i]);
            float t = line[0].ReadWhole(mLineInt[0]);
            line[0].Write(v);
            mDampA = g * mDampA + oneMinusG * t;
            line[1].Write(s[5].ProcessWhole(mDampA));

            u = y + dec * line[1].ReadWhole(mLineInt[1] - 1);
            v = s[6].Process(u, mModR[i]);
            t = line[2].ReadWhole(mLineInt[2]);
            line[2].Write(v);
            mDampB = g * mDampB + oneMinusG * t;
            line[3].Write(s[7].ProcessWhole(mDampB));

            const DelayLineBase<float>& s5 = s[5].Line();
            const DelayLineBase<float>& s7 = s[7].Line();
            left = line[0].ReadWhole(mTapInt[0]) + line[0].ReadWhole(mTapInt[1]) - s5.ReadWhole(mTapInt[2]) +
                   line[1].ReadWhole(mTapInt[3]) - line[2].ReadWhole(mTapInt[4]) - s7.ReadWhole(mTapInt[5]) -
                   line[3].ReadWhole(mTapInt[6]);
            right = line[2].ReadWhole(mTapInt[7]) + line[2].ReadWhole(mTapInt[8]) - s7.ReadWhole(mTapInt[9]) +
                    line[3].ReadWhole(mTapInt[10]) - line[0].ReadWhole(mTapInt[11]) - s5.ReadWhole(mTapInt[12]) -
                    line[1].ReadWhole(mTapInt[13]);
        }
        // Either output may be missing; the tank still runs in full, so its state does not depend
        // on which outputs are connected.
        if (outL != nullptr)
            outL[i] = left;
        if (outR != nullptr)
            outR[i] = right;
    }
    return true;
}
} // namespace dsp
