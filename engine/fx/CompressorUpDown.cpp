/*
 * Turns a band signal and a detector signal into one linear gain per sample, boosting below one
 * threshold and reducing above another. UpdateDynamics turns changed parameters into coefficients
 * and smoother targets. ComputeGain then follows the level, converts it to dB, adds the two gain
 * curves, smooths the sum and writes it as a factor. InitDynamics has to come first, since it sets
 * the buffers and the capacity ComputeGain works within. Level and gain states sit in the
 * inherited smoothers and carry over from block to block.
 */
#include "engine/fx/CompressorUpDown.h"

#include "basictools/PotardMapping.h"
#include "engine/core/GainMath.h"
#include "engine/core/ModuleParameterFactory.h"
#include "engine/fx/DynamicsMath.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

namespace dsp
{
namespace
{
using dsp::parameters::Exponential;
using dsp::parameters::Linear;

// The list begins at kInputGain, one past kConfOnlyComputeGain, hence kParameterCount - 1 entries.
// Its order must follow the Parameter enum, because values are looked up by index.
std::vector<ModuleParameter> BandParameters()
{
    std::vector<ModuleParameter> p;
    p.reserve(CompressorUpDown::kParameterCount - 1);
    p.push_back(Linear("InputGain", -24.0f, 24.0f));
    p.push_back(Linear("OutputGain", -24.0f, 24.0f));
    p.push_back(Exponential("AttackGR", 0.1f, 5000.0f, 10.0f));
    p.push_back(Exponential("ReleaseGR", 0.1f, 5000.0f, 10.0f));
    p.push_back(Exponential("EnvFollowerAttack", 0.1f, 5000.0f, 10.0f));
    p.push_back(Exponential("EnvFollowerRelease", 0.1f, 5000.0f, 10.0f));
    p.push_back(Linear("ThresholdBelow", -80.0f, 0.0f));
    p.push_back(Linear("ThresholdAbove", -80.0f, 0.0f));
    // The ratio ranges end at 101 so that the top passes 100, above which ComputeGain takes the
    // inverse ratio as 0. Ratios under 1 reverse the curve: 0.5 gives a slope of 2.
    p.push_back(Exponential("RatioBelow", 0.25f, 101.0f, 9.75f));
    p.push_back(Exponential("RatioAbove", 0.75f, 101.0f, 9.75f));
    p.push_back(Linear("KneeWidth", 0.0f, 30.0f));
    p.push_back(ModuleParameter("StereoMode", 2, 0.0f, 1.0f));
    p.push_back(ModuleParameter("RMS", 2, 0.0f, 1.0f));
    p.push_back(Linear("Amount", 0.0f, 100.0f));
    p.push_back(Exponential("Time", 10.0f, 1000.0f, 4.6f));
    p.push_back(Linear("OutInputLevelL", -80.0f, 0.0f));
    p.push_back(Linear("OutInputLevelR", -80.0f, 0.0f));
    p.push_back(Linear("OutOutputLevelL", -80.0f, 0.0f));
    p.push_back(Linear("OutOutputLevelR", -80.0f, 0.0f));
    p.emplace_back("LinkedInputGains");
    p.push_back(Exponential("Attack", 0.2f, 50.0f, 8.23f));
    p.push_back(Exponential("Release", 0.1f, 20.0f, 6.1f));
    p.emplace_back("BelowEnabled");
    return p;
}

const float* ContextInput(const ProcessContext& context, uint32_t index)
{
    return context.mInputs != nullptr && index < context.mInputCount ? context.mInputs[index] : nullptr;
}

float* ContextOutput(const ProcessContext& context, uint32_t index)
{
    return context.mOutputs != nullptr && index < context.mOutputCount ? context.mOutputs[index] : nullptr;
}

float Clamp(float x, float lo, float hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}
} // namespace

CompressorUpDown::CompressorUpDown(std::string name) : DynamicsModuleInterface(std::move(name), 5, 2, BandParameters())
{
    SetParameterPlain(kInputGain, 0.0f);
    SetParameterPlain(kOutputGain, 0.0f);
    SetParameterPlain(kThresholdBelow, -60.0f);
    SetParameterPlain(kThresholdAbove, -20.0f);
    SetParameterPlain(kRatioBelow, 1.0f);
    SetParameterPlain(kRatioAbove, 1.0f);
    SetParameterPlain(kKneeWidth, 20.0f);
    SetParameter(kRMS, 1.0f);
    SetParameterPlain(kAmount, 100.0f);
    SetParameterPlain(kTime, 100.0f);
    GetSmoother<kSideSmoother>().mTime = 0.001f;
    GetSmoother<kMeterSmoother>().mTime = 0.01f;
}

CompressorUpDown::~CompressorUpDown() = default;

void CompressorUpDown::SetFloorCoefficients(float a0, float a1, float a2)
{
    mFloor[0] = a0;
    mFloor[1] = a1;
    mFloor[2] = a2;
}

void CompressorUpDown::InitDynamics(float sampleRate, uint32_t maximumBlockSize)
{
    mSampleRate = sampleRate;
    mMaximumBlockSize = maximumBlockSize;
    // The pointers assigned below refer to mBufferStorage, so all of them must be renewed whenever
    // it is allocated again.
    float* buffers[13] = {};
    AllocateChannelBuffers(maximumBlockSize, mBufferStorage, std::span<float*>(buffers, 13));
    mAmountRamp = buffers[0];
    mBelowSlope = buffers[1];
    mLevel = buffers[2];
    mFloorLevel = buffers[3];
    mSideLevel = buffers[4];
    mGainDb = buffers[5];
    mOutputRamp = buffers[6];
    mBand[0] = buffers[7];
    mBand[1] = buffers[8];
    mDetector[0] = buffers[9];
    mDetector[1] = buffers[10];
    mSilence = buffers[11];
    mScratch = buffers[12];
    mBlockCapacity = maximumBlockSize == 0 ? 0u : RoundUpToMultipleOf4(maximumBlockSize);

    // These five advance by one Next() per ComputeGain call and are prepared with the block size.
    // The amount and output gain smoothers below deliver a value per sample and use a step of 1.
    for (SmootherLPF* smoother : {&mInputGainSmoother, &mRatioBelowSmoother, &mRatioAboveSmoother,
                                  &mThresholdBelowSmoother, &mThresholdAboveSmoother})
    {
        smoother->Prepare(sampleRate, maximumBlockSize);
    }
    mAmountSmoother.SetSampleRate(sampleRate);
    mAmountSmoother.SetSamplesPerStep(1);
    mAmountSmoother.UpdateCoefficients();
    mAmountSmoother.SetRampLength(maximumBlockSize);
    mOutputGainSmoother.SetSampleRate(sampleRate);
    mOutputGainSmoother.SetSamplesPerStep(1);
    mOutputGainSmoother.UpdateCoefficients();

    // A coefficient of 1 - exp(-r / sampleRate) has a time constant of 1 / r seconds, here about
    // 3.24 ms for attack and 1.08 ms for release.
    SmootherAR& gate = GetSmoother<kGateSmoother>();
    gate.mAttack = 1.0f - std::exp(-308.3279f / sampleRate);
    gate.mRelease = 1.0f - std::exp(-924.98376f / sampleRate);
}

void CompressorUpDown::ResetDynamics(bool)
{
    // Amount is a percentage that scales the gain in dB, not the linear factor: 12 dB at an amount
    // of 50 becomes 6 dB.
    mInputGainSmoother.Jump(FastDbToGain(Plain(kAmount) * Plain(kInputGain) * 0.01f));
    mRatioBelowSmoother.Jump(Plain(kRatioBelow));
    mRatioAboveSmoother.Jump(Plain(kRatioAbove));
    mThresholdBelowSmoother.Jump(Plain(kThresholdBelow));
    mThresholdAboveSmoother.Jump(Plain(kThresholdAbove));
    mAmountSmoother.Jump(Plain(kAmount));
    for (uint32_t index = kOutInputLevelL; index <= kOutOutputLevelR; ++index)
        StoreOutputNormalized(index, 0.0f);
}

// Time acts as a percentage on the product of the other two. With Time 100, a time of 10 and a
// multiplier of 1, t is 10 ms, then 1.0811 ms after scaling, which at 48000 Hz gives a coefficient
// of about 0.0191.
float CompressorUpDown::TimeCoefficient(uint32_t timeIndex, uint32_t multiplierIndex)
{
    float t = Plain(kTime) * Plain(timeIndex) * Plain(multiplierIndex) * 0.01f;
    t = Clamp(t, 0.1f, 5000.0f) * 0.10811f;
    // After the clamp only a NaN can fail this test; the coefficient is then 1, which means no
    // smoothing.
    return t > 0.0f ? 1.0f - std::exp(-1.0f / (t * 0.001f * mSampleRate)) : 1.0f;
}

bool CompressorUpDown::UpdateDynamics(const ProcessContext& context)
{
    const float outputGainDb = ModulatedPlain(kOutputGain, context, kOutputGainModulation);
    if (NeedsUpdate())
        mOutputGainSmoother.Jump(std::pow(10.0f, outputGainDb * Plain(kAmount) * 0.01f * 0.05f));
    if (IsDirty(kBelowEnabled))
        mBelowFactor = Plain(kBelowEnabled);
    if (IsDirty(kLinkedInputGains))
        mLinkedInputGains = Plain(kLinkedInputGains) > 0.5f;

    const bool timeDirty = IsDirty(kTime);
    SmootherAR& gain = GetSmoother<kGainSmoother>();
    SmootherAR& follower = GetSmoother<kEnvelopeFollower>();
    if (timeDirty || IsDirty(kAttackGR) || IsDirty(kAttack))
        gain.mAttack = TimeCoefficient(kAttackGR, kAttack);
    if (timeDirty || IsDirty(kReleaseGR) || IsDirty(kRelease))
        gain.mRelease = TimeCoefficient(kReleaseGR, kRelease);
    if (timeDirty || IsDirty(kEnvFollowerAttack) || IsDirty(kAttack))
        follower.mAttack = TimeCoefficient(kEnvFollowerAttack, kAttack);
    if (timeDirty || IsDirty(kEnvFollowerRelease) || IsDirty(kRelease))
        follower.mRelease = TimeCoefficient(kEnvFollowerRelease, kRelease);

    if (IsDirty(kThresholdBelow))
        mThresholdBelowSmoother.SetTarget(Plain(kThresholdBelow));
    if (IsDirty(kThresholdAbove))
        mThresholdAboveSmoother.SetTarget(Plain(kThresholdAbove));
    if (IsDirty(kRatioBelow))
        mRatioBelowSmoother.SetTarget(Plain(kRatioBelow));
    if (IsDirty(kRatioAbove))
        mRatioAboveSmoother.SetTarget(Plain(kRatioAbove));
    if (IsDirty(kAmount))
    {
        if (NeedsUpdate())
            mAmountSmoother.Jump(Plain(kAmount));
        else
            mAmountSmoother.SetTarget(Plain(kAmount));
    }
    if (IsDirty(kStereoMode))
        mLinked = Normalized(kStereoMode) >= 0.5f;
    if (IsDirty(kRMS))
    {
        // The follower's state averages squares in RMS mode and absolute values in peak mode. Kept
        // across a switch to RMS, a peak state of 0.1 (-20 dB) would be read as a square, giving
        // -10 dB.
        follower.Clear();
        mRms = Normalized(kRMS) >= 0.5f;
    }
    if (IsDirty(kKneeWidth))
    {
        mKneeWidth = Plain(kKneeWidth);
        // The soft knee formulas divide by the width, so a width of 0 has to take the hard branch.
        mHardKnee = mKneeWidth == 0.0f;
    }
    // With linked input gains, a change of Amount alone leaves the input gain target as it is; the
    // new amount enters with the next change of InputGain.
    if (IsDirty(kInputGain) || (IsDirty(kAmount) && !mLinkedInputGains))
        mInputGainSmoother.SetTarget(FastDbToGain(Plain(kAmount) * Plain(kInputGain) * 0.01f));
    mOutputGainSmoother.SetTarget(FastDbToGain(outputGainDb * Plain(kAmount) * 0.01f));
    return true;
}

// Runs one pass for mono, one shared pass for linked stereo and two for independent stereo. Each
// pass keeps its smoother states under its own index, and its working buffers are overwritten by
// the next pass, so its gains must be written out before it ends.
void CompressorUpDown::ComputeGain(const ProcessContext& context)
{
    // Rounding down to a multiple of four lets the SSE loops run without a remainder step. Before
    // InitDynamics the capacity is 0 and the method returns here.
    const uint32_t n = std::min(context.mBlockSize, mBlockCapacity) & ~3u;
    if (n == 0)
        return;

    // One value serves the whole block. It scales the copies used for measuring and is multiplied
    // into the written gain at the end, because the band signal itself is left unscaled here.
    const float g = mInputGainSmoother.Next();
    mOutputGainSmoother.ProcessBlock(mOutputRamp, n);

    const float* in[4] = {ContextInput(context, kBandLeft), ContextInput(context, kBandRight),
                          ContextInput(context, kDetectorLeft), ContextInput(context, kDetectorRight)};
    // This must be tested before mSilence replaces null inputs, after which a missing right band
    // would look like a silent one.
    const bool mono = in[kBandRight] == nullptr;
    SetChannelCount(mono ? 1u : 2u);
    for (const float*& input : in)
        if (input == nullptr)
            input = mSilence;
    float* out[2] = {ContextOutput(context, 0), ContextOutput(context, 1)};
    for (float*& output : out)
        if (output == nullptr)
            output = mScratch;

    const uint32_t channels = mono ? 1u : 2u;
    for (uint32_t c = 0; c < channels; ++c)
    {
        const float* band = in[kBandLeft + c];
        const float* detector = in[kDetectorLeft + c];
        for (uint32_t k = 0; k < n; ++k)
        {
            mBand[c][k] = g * band[k];
            mDetector[c][k] = g * detector[k];
        }
    }

    const float ratioBelow = mRatioBelowSmoother.Next();
    const float ratioAbove = mRatioAboveSmoother.Next();
    const float thresholdBelow = mThresholdBelowSmoother.Next();
    const float thresholdAbove = mThresholdAboveSmoother.Next();
    mAmountSmoother.ProcessBlock(mAmountRamp, n);

    // A ratio above 100 acts as infinite.
    const float inverseBelow = ratioBelow <= 100.0f ? 1.0f / ratioBelow : 0.0f;
    const float inverseAbove = ratioAbove <= 100.0f ? 1.0f / ratioAbove : 0.0f;
    const bool linkedPass = mLinked && !mono;
    const uint32_t passes = mono || mLinked ? 1u : 2u;
    const float knee = mKneeWidth;
    // Closing the gate pulls the lower curve to 0 dB. At a ratio under 1 that curve attenuates
    // instead of boosting, so it is left ungated; peak mode does not use the gate either.
    const bool gateUpward = mRms && ratioBelow > 1.0f;

    SmootherFixed& sideSmoother = GetSmoother<kSideSmoother>();
    SmootherFixed& meterSmoother = GetSmoother<kMeterSmoother>();
    SmootherAR& gainSmoother = GetSmoother<kGainSmoother>();
    SmootherAR& gateSmoother = GetSmoother<kGateSmoother>();
    SmootherAR& follower = GetSmoother<kEnvelopeFollower>();
    float* level = mLevel;
    float* side = mSideLevel;
    // Shares memory with side: the loop loads four side levels before storing four gate values
    // over them, and side is not read again in that pass.
    float* gate = mSideLevel;
    float* slopeBelow = mBelowSlope;
    float* floorLevel = mFloorLevel;

    for (uint32_t p = 0; p < passes; ++p)
    {
        if (linkedPass)
        {
            for (uint32_t k = 0; k < n; ++k)
            {
                const float dl = mDetector[0][k], dr = mDetector[1][k];
                const float bl = mBand[0][k], br = mBand[1][k];
                side[k] = std::max(dl * dl, dr * dr);
                level[k] = mRms ? std::max(bl * bl, br * br) : std::max(std::fabs(bl), std::fabs(br));
            }
        }
        else
        {
            const float* band = mBand[p];
            const float* detector = mDetector[p];
            for (uint32_t k = 0; k < n; ++k)
            {
                side[k] = detector[k] * detector[k];
                level[k] = mRms ? band[k] * band[k] : std::fabs(band[k]);
            }
        }

        // The smoothers as locals over each loop: the buffers' stores could alias their states.
        {
            SmootherFixed meter = meterSmoother;
            SmootherAR envelope = follower;
            SmootherFixed sideLevel = sideSmoother;
            for (uint32_t k = 0; k < n; ++k)
            {
                // The meter steps first, because the next line replaces the raw level with the
                // followed one.
                meter.Step(p, level[k]);
                level[k] = envelope.Step(p, level[k]);
                side[k] = sideLevel.Step(p, side[k]);
            }
            meterSmoother = meter;
            follower = envelope;
            sideSmoother = sideLevel;
        }

        // Four at a time, the same operations as one at a time: std::max(a, b) is _mm_max_ps(b, a), and
        // the gate is 1 unless the side level is below the floor.
        {
            const __m128 belowFactor = _mm_set1_ps(mBelowFactor);
            const __m128 inverse = _mm_set1_ps(inverseBelow);
            const __m128 threshold = _mm_set1_ps(thresholdBelow);
            const __m128 floor0 = _mm_set1_ps(mFloor[0]);
            const __m128 floor1 = _mm_set1_ps(mFloor[1]);
            const __m128 floor2 = _mm_set1_ps(mFloor[2]);
            const __m128 one = _mm_set1_ps(1.0f);
            const __m128 tiny = _mm_set1_ps(1e-10f);
            const bool rms = mRms;
            for (uint32_t k = 0; k < n; k += 4)
            {
                // The amount, as 0 to 1, is cancelled by a below factor of 0. The slope blends
                // towards 1: ratio 2 at amount 50 gives 0.5 * 0.5 + 0.5 = 0.75, while a = 0 gives
                // 1 and thus no upward gain.
                const __m128 a = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(mAmountRamp + k), _mm_set1_ps(0.01f)), belowFactor);
                const __m128 s = _mm_add_ps(_mm_mul_ps(inverse, a), _mm_sub_ps(one, a));
                _mm_storeu_ps(slopeBelow + k, s);
                __m128 l = _mm_loadu_ps(level + k);
                if (rms)
                    l = _mm_sqrt_ps(l);
                l = FastGainToDb4(_mm_add_ps(l, tiny));
                const __m128 curve = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(floor2, s), floor1), s);
                const __m128 floorDb = _mm_max_ps(_mm_add_ps(_mm_add_ps(threshold, curve), floor0),
                                                  _mm_set1_ps(-100.0f));
                _mm_storeu_ps(floorLevel + k, floorDb);
                // Holding the level at the floor caps the boost. With threshold -60, slope 0.5, a0
                // = -30 and the other coefficients 0, the floor is -90 and a hard knee yields at
                // most 0.5 * 30 = 15 dB.
                _mm_storeu_ps(level + k, _mm_max_ps(floorDb, l));
                const __m128 sideDb = FastGainToDb4(_mm_add_ps(_mm_sqrt_ps(_mm_loadu_ps(side + k)), tiny));
                // The gate closes once the detector is more than 20 dB under the floor, so below
                // -80 for a floor of -60. The AND turns the compare mask into 1.0 or 0.0.
                const __m128 open = _mm_cmpnlt_ps(sideDb, _mm_sub_ps(floorDb, _mm_set1_ps(20.0f)));
                _mm_storeu_ps(gate + k, _mm_and_ps(open, one));
            }
        }

        SmootherAR gateLocal = gateSmoother;
        const float attack = gainSmoother.mAttack;
        const float release = gainSmoother.mRelease;
        // The gain state is advanced by hand in dB and stored back after the loop, because attack
        // or release is chosen by magnitude below.
        float state = gainSmoother.mState[p];
        for (uint32_t k = 0; k < n; ++k)
        {
            gate[k] = gateLocal.Step(p, gate[k]);
            const float a = mAmountRamp[k] * 0.01f;
            const float slopeAbove = inverseAbove * a + (1.0f - a);
            const float sb = slopeBelow[k];
            const float l = level[k];
            float gainBelow;
            float gainAbove;
            if (!mHardKnee)
            {
                // The curve is 0 above the knee, a line under it and a parabola between. For knee
                // 20 and slope 0.5 the parabola gives 0 dB at x = 10, 1.25 dB at x = 0 and 5 dB at
                // x = -10, where it meets the line.
                const float x = l - thresholdBelow;
                if (knee < std::fabs(2.0f * x))
                    gainBelow = 2.0f * x >= -knee ? 0.0f : (sb - 1.0f) * x;
                else
                {
                    const float t = x - knee / 2.0f;
                    gainBelow = -0.5f * (sb - 1.0f) * (t * t) / knee;
                }
                // Mirrors the lower knee: with the same numbers, y = -10, 0 and 10 give 0, -1.25
                // and -5 dB. Where the two knees overlap, their gains add up.
                const float y = l - thresholdAbove;
                if (knee < std::fabs(2.0f * y))
                    gainAbove = 2.0f * y <= knee ? 0.0f : (slopeAbove - 1.0f) * y;
                else
                {
                    const float t = y + knee / 2.0f;
                    gainAbove = 0.5f * (slopeAbove - 1.0f) * (t * t) / knee;
                }
            }
            else
            {
                gainBelow = l >= thresholdBelow ? 0.0f : (sb - 1.0f) * (l - thresholdBelow);
                gainAbove = l <= thresholdAbove ? 0.0f : (l - thresholdAbove) * (slopeAbove - 1.0f);
            }
            if (gateUpward)
                gainBelow = gainBelow * gate[k];
            const float target = gainBelow + gainAbove;

            // Attack applies when the target lies further from 0 dB than the state, in either
            // direction: 3 to 6 dB and -3 to -6 dB both use it.
            const float coefficient = std::fabs(target) > std::fabs(state) ? attack : release;
            state += coefficient * (target - state);
            mGainDb[k] = state;
        }
        gateSmoother = gateLocal;
        gainSmoother.mState[p] = state;

        // Four at a time (n is a multiple of four): the same products as one at a time.
        float* outP = out[p];
        const __m128 inputGain = _mm_set1_ps(g);
        for (uint32_t k = 0; k < n; k += 4)
        {
            const __m128 gain = FastDbToGain4(_mm_loadu_ps(mGainDb + k));
            const __m128 gainLinear = _mm_mul_ps(_mm_mul_ps(gain, _mm_loadu_ps(mOutputRamp + k)), inputGain);
            _mm_storeu_ps(outP + k, gainLinear);
            // No second pass follows in linked stereo, so this one fills the right output as well.
            if (linkedPass)
                _mm_storeu_ps(out[1] + k, gainLinear);
        }
    }

    float inputLevel[2] = {0.0f, 0.0f};
    for (uint32_t p = 0; p < passes; ++p)
    {
        const float m = meterSmoother.mState[p];
        inputLevel[p] = mRms ? FastGainToDb(std::sqrt(m) + 1e-10f) : FastGainToDb(m + 1e-10f);
    }
    StoreOutputPlain(kOutInputLevelL, Clamp(inputLevel[0], -80.0f, 0.0f));
    StoreOutputPlain(kOutInputLevelR, Clamp(inputLevel[1], -80.0f, 0.0f));
    // The output level is the input level plus the last smoothed gain, so -20 dB with -4 dB of
    // gain shows -24. OutputGain is not included.
    StoreOutputPlain(kOutOutputLevelL, Clamp(inputLevel[0] + gainSmoother.mState[0], -80.0f, 0.0f));
    StoreOutputPlain(kOutOutputLevelR, Clamp(inputLevel[1] + gainSmoother.mState[1], -80.0f, 0.0f));
}
} // namespace dsp
