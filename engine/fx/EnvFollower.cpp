/*
 * Tracks the loudness of a mono or stereo signal, from the module inputs or the side chain, as a
 * smoothed envelope. Samples are scaled by a gliding gain, rectified, turned into an RMS level
 * over a sliding window (or left as they are for a window of one sample), gated, then smoothed
 * with separate attack and release coefficients. InitImpl has to run before Process, because it
 * allocates the block buffers and the ring. UpdateParameters turns changed parameters into the
 * plain members that Process reads. Envelope, ring and running sum carry over between blocks until
 * ResetImpl clears them.
 */
#include "engine/fx/EnvFollower.h"

#include "engine/core/ParameterNameList.h"
#include "engine/core/ModuleParameterFactory.h"
#include "engine/core/PlainRange.h"

#include "platform/ProcessMemory.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace dsp
{
namespace
{
using dsp::parameters::Linear;

// 1 - exp(-5 / (time x rate)): a step is 99.3 % done after `time`.
float EnvelopeCoefficient(float timeSeconds, float sampleRate)
{
    // At 48 kHz and 0.005 s this is 1 - exp(-5 / 240), about 0.0206 per sample. The callers clamp
    // the time to 0.001 s or more, so it cannot make the divisor 0.
    return 1.0f - std::exp(-5.0f / (timeSeconds * sampleRate));
}
} // namespace

EnvFollower::DelayLineDouble::~DelayLineDouble()
{
    platform::FreeZeroedPages(mData, static_cast<size_t>(mSize) * sizeof(double));
}

void EnvFollower::DelayLineDouble::Resize(int32_t n)
{
    platform::FreeZeroedPages(mData, static_cast<size_t>(mSize) * sizeof(double));
    // The ring is marked empty before the new request, so that a throwing allocation leaves no
    // pointer to the freed pages for the destructor.
    mData = nullptr;
    mSize = 0;
    mWriteIndex = 0;
    mWritten = 0;
    if (n <= 0)
        return;
    void* pages = platform::AllocateZeroedPages(static_cast<size_t>(n) * sizeof(double));
    if (pages == nullptr)
        throw std::bad_alloc();
    mData = static_cast<double*>(pages);
    mSize = n;
}

void EnvFollower::DelayLineDouble::Clear()
{
    // Positions from mWritten on still hold the zeros they were allocated with, so clearing the
    // used part is enough.
    std::fill(mData, mData + mWritten, 0.0);
    mWritten = 0;
    mWriteIndex = 0;
}

EnvFollower::EnvFollower(std::string name) : UnitModule(std::move(name), 3, 1, kParameterCount)
{
    AddParameter(Linear(EnvFollowerParameterNames[kAttack], 0.001f, 5.0f));
    AddParameter(Linear(EnvFollowerParameterNames[kRelease], 0.001f, 5.0f));
    AddParameter(Linear(EnvFollowerParameterNames[kRmsWindowDurationMs], 0.0f, 100.0f));
    AddParameter(Linear(EnvFollowerParameterNames[kFixedLinearGain], 0.0f, 100.0f));
    AddParameter(Linear(EnvFollowerParameterNames[kGain], -24.0f, 24.0f));
    AddParameter(ModuleParameter(EnvFollowerParameterNames[kStereoInput]));
    AddParameter(Linear(EnvFollowerParameterNames[kThreshold], -120.0f, 0.0f));
    AddParameter(ModuleParameter(EnvFollowerParameterNames[kThresholdActive]));
    AddParameter(ModuleParameter(EnvFollowerParameterNames[kSource]));
    AddParameter(ModuleParameter(EnvFollowerParameterNames[kConfClipOutput]));
    AddParameter(ModuleParameter(EnvFollowerParameterNames[kEnableFeedbacks]));
    AddParameter(ModuleParameter(EnvFollowerParameterNames[kConfCntrlRateOutput]));

    SetParameterPlain(kAttack, 0.005f);
    SetParameterPlain(kRelease, 0.01f);
    SetParameterPlain(kRmsWindowDurationMs, 10.0f);
    // The square root of 2 brings the RMS of a sine up to its peak: 0.7071 x 1.4142 is about 1.
    SetParameterPlain(kFixedLinearGain, 1.4142135f);
    SetParameterPlain(kGain, 0.0f);
    SetParameterPlain(kThreshold, -120.0f);
    for (uint32_t index :
         {kStereoInput, kThresholdActive, kSource, kConfClipOutput, kEnableFeedbacks, kConfCntrlRateOutput})
        SetParameter(index, 0.0f);
    // Every default counts as a change, also where it equals the construction value.
    for (uint32_t index = 0; index < kParameterCount; ++index)
        MarkDirty(index);
}

EnvFollower::~EnvFollower() = default;

void EnvFollower::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mSampleRate = sampleRate;
    const uint32_t blockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    float* buffers[5] = {};
    AllocateChannelBuffers(blockSize, mBufferStorage, buffers);
    // Process compares block lengths with this rounded capacity: a promised 30 gives room for 32.
    mBlockCapacity = blockSize > 0 ? RoundUpToMultipleOf4(blockSize) : 0u;
    mGainRamp = buffers[0];
    mScaledLeft = buffers[1];
    mScaledRight = buffers[2];
    mControlEnvelope = buffers[3];
    mSilence = buffers[4];
    if (mSilence != nullptr)
        FillBlock(mSilence, mBlockCapacity, 0.0f);

    mGainSmoother.SetSampleRate(sampleRate);
    mGainSmoother.SetSamplesPerStep(1);
    mGainSmoother.UpdateCoefficients();

    // Room for the longest window (100 ms).
    mRing.Resize(5 + static_cast<int32_t>(100.0f * sampleRate * 0.001f));
}

// The sum is the running total of the terms in the ring, so both have to be cleared together. The
// gain smoother keeps its state.
void EnvFollower::ResetImpl(bool)
{
    mEnvelope = 0.0f;
    mRing.Clear();
    mWindowSum = 0.0;
}

float EnvFollower::ReadGain(const ProcessContext& context)
{
    const float gainDb = ModulatedPlainInRange(mParameters[kGain], context, kInputGainModulation);
    // Decibels to a linear factor: 6 dB gives 10^0.3, about 1.995.
    return std::pow(10.0f, gainDb * 0.05f);
}

bool EnvFollower::UpdateParameters(const ProcessContext& context)
{
    // Read on every call, not only when the parameter is dirty, because the modulation input can
    // move the gain by itself.
    const float gain = ReadGain(context);
    if (mNeedsUpdate)
        mGainSmoother.Jump(gain);
    else
        mGainSmoother.SetTarget(gain);

    if (IsDirty(kAttack))
        mAttackCoefficient = EnvelopeCoefficient(
            ClampToParameterRange(mParameters[kAttack], GetParameterPlain(kAttack)), mSampleRate);
    if (IsDirty(kRelease))
        mReleaseCoefficient = EnvelopeCoefficient(
            ClampToParameterRange(mParameters[kRelease], GetParameterPlain(kRelease)), mSampleRate);
    if (IsDirty(kStereoInput))
        mStereo = mParameters[kStereoInput].GetNormalized() > 0.5f;
    if (IsDirty(kRmsWindowDurationMs))
    {
        const float windowMs = ClampToParameterRange(mParameters[kRmsWindowDurationMs],
                                                     GetParameterPlain(kRmsWindowDurationMs));
        // 10 ms at 48 kHz give 480 samples. A window of 0 ms gives 0, which is raised to 1 below
        // and switches the RMS path off.
        int32_t length = static_cast<int32_t>(windowMs * mSampleRate * 0.001f);
        // The ring is sized for the longest window; it always holds the window plus one slot.
        if (length > mRing.mSize - 1)
            length = mRing.mSize - 1;
        mWindowLength = std::max(length, 1);
        mInvWindowLength = 1.0 / static_cast<double>(mWindowLength);
        mRmsMode = mWindowLength > 1;
        // The stored terms are already divided by the old window length and laid out for the old
        // ring size, so they cannot be carried into the new window.
        ResetImpl(false);
        mNeedsUpdate = true;
        // The restarted envelope starts from the gain it is meant to have, without a glide.
        mGainSmoother.Jump(gain);
    }
    if (IsDirty(kFixedLinearGain))
        mFixedLinearGain = ClampToParameterRange(mParameters[kFixedLinearGain], GetParameterPlain(kFixedLinearGain));
    if (IsDirty(kThreshold) || IsDirty(kThresholdActive))
    {
        const float thresholdDb = ClampToParameterRange(mParameters[kThreshold], GetParameterPlain(kThreshold));
        mThresholdLinear = std::pow(10.0f, thresholdDb * 0.05f);
        // A threshold at the bottom of its range keeps the gate off even when the switch is on.
        mGate = mParameters[kThresholdActive].GetNormalized() > 0.5f && mParameters[kThreshold].GetNormalized() > 0.0f;
    }
    if (IsDirty(kConfCntrlRateOutput))
        mControlRate = mParameters[kConfCntrlRateOutput].GetNormalized() > 0.5f;
    return true;
}

bool EnvFollower::Process(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    if (n > mBlockCapacity || mRing.mSize < 2)
        return false; // not prepared for this block (Init not run, or a longer block than promised)

    // Sources; an absent buffer reads as silence.
    auto input = [&](uint32_t index) -> const float* {
        return index < context.mInputCount && context.mInputs != nullptr ? context.mInputs[index] : nullptr;
    };
    const float* a = input(0);
    // A missing right input takes the left one, so stereo mode then averages two equal channels.
    // The side chain below follows the same rule.
    const float* b = input(1) != nullptr ? input(1) : a;
    if (GetParameterPlain(kSource) == 1.0f && context.mSideChainInputCount >= 1 && context.mSideChainInputs != nullptr)
    {
        a = context.mSideChainInputs[0];
        const float* right = context.mSideChainInputCount >= 2 ? context.mSideChainInputs[1] : nullptr;
        b = right != nullptr ? right : a;
    }
    if (a == nullptr)
        a = mSilence;
    if (b == nullptr)
        b = mSilence;

    float* output = context.mOutputCount >= 1 && context.mOutputs != nullptr ? context.mOutputs[0] : nullptr;
    // The envelope goes to an own buffer when the output is absent or gets one value per block;
    // the feedback outputs can still be served from it.
    float* destination = mControlRate || output == nullptr ? mControlEnvelope : output;

    mGainSmoother.ProcessBlock(mGainRamp, n);
    for (uint32_t i = 0; i < n; ++i)
        mScaledLeft[i] = mGainRamp[i] * a[i];
    if (mStereo)
        for (uint32_t i = 0; i < n; ++i)
            mScaledRight[i] = mGainRamp[i] * b[i];

    // The window reads the term written mWindowLength samples ago, so a ring of mWindowLength + 1 positions
    // is enough; the rest of the room stays untouched.
    const int32_t size = std::min(mWindowLength + 1, mRing.mSize);
    double* ring = mRing.mData;
    // Records how far the ring is about to be written, which Clear relies on to wipe every used
    // position.
    if (mRmsMode)
        mRing.mWritten = std::max(mRing.mWritten, size);
    // The running states in locals for the block (the ring's and the output's stores could alias them).
    double windowSum = mWindowSum;
    int32_t writeIndex = mRing.mWriteIndex;
    float envelope = mEnvelope;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float x = mStereo ? (std::fabs(mScaledRight[i]) + std::fabs(mScaledLeft[i])) * 0.5f
                                : std::fabs(mScaledLeft[i]);
        float level;
        if (mRmsMode)
        {
            const double term = static_cast<double>(x) * static_cast<double>(x) * mInvWindowLength;
            // With a window of 480 the ring has 481 positions: writing at 0 reads -480 + 481 = 1,
            // the oldest term, and writing at 480 reads 0.
            int32_t read = writeIndex - mWindowLength;
            if (read < 0)
                read += size;
            windowSum = windowSum - ring[read] + term;
            // The negated comparison also catches not-a-number and a negative rounding residue, so
            // the square root below gets 0 or a valid sum.
            if (!(windowSum >= 1e-10))
                windowSum = 0.0;
            ring[writeIndex] = term;
            if (++writeIndex >= size)
                writeIndex = 0;
            level = static_cast<float>(std::sqrt(windowSum));
            // Here the gate tests the RMS level before the fixed gain is applied.
            level = !mGate || level > mThresholdLinear ? level * mFixedLinearGain : 0.0f;
        }
        else
        {
            // Without a window the gate tests the level after the fixed gain.
            level = x * mFixedLinearGain;
            if (mGate && !(level > mThresholdLinear))
                level = 0.0f;
        }

        const float c = level >= envelope ? mAttackCoefficient : mReleaseCoefficient;
        envelope += (level - envelope) * c;
        // Ends the long decay towards 0 at 1e-6, and brings the state back to 0 if it has become
        // not-a-number.
        if (!(envelope >= 1e-6f))
            envelope = 0.0f;
        destination[i] = envelope;
    }
    mWindowSum = windowSum;
    mRing.mWriteIndex = writeIndex;
    mEnvelope = envelope;

    const bool clip = mParameters[kConfClipOutput].GetNormalized() > 0.5f;
    const bool feedbacks = mParameters[kEnableFeedbacks].GetNormalized() > 0.5f;
    auto feedback = [&](uint32_t index) -> float* {
        return index < context.mAuxOutputCount && context.mAuxOutputs != nullptr ? context.mAuxOutputs[index] : nullptr;
    };

    if (mControlRate)
    {
        // The first envelope sample stands for the whole block: the output gets it at index 0
        // only, the second feedback output in all n samples.
        float first = destination[0];
        if (clip)
            first = std::clamp(first, 0.0f, 1.0f);
        if (output != nullptr)
            output[0] = first;
        if (feedbacks)
        {
            if (float* scaled = feedback(0))
                std::copy(mScaledLeft, mScaledLeft + n, scaled);
            if (float* envelope = feedback(1))
                std::fill(envelope, envelope + n, first);
        }
        return true;
    }

    // mEnvelope was stored before this step, so clipping limits what is sent out and does not
    // alter the state of the next block.
    if (clip)
        for (uint32_t i = 0; i < n; ++i)
            destination[i] = std::clamp(destination[i], 0.0f, 1.0f);
    if (feedbacks && n > 0)
    {
        // The first feedback output carries the left signal after the gain, in stereo mode too;
        // the second carries the envelope after any clipping.
        if (float* scaled = feedback(0))
            std::copy(mScaledLeft, mScaledLeft + n, scaled);
        if (float* envelope = feedback(1))
            std::copy(destination, destination + n, envelope);
    }
    return true;
}
} // namespace dsp
