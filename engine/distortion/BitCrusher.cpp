/*
 * Crushes audio by holding or ramping samples at a reduced rate and rounding them to few levels.
 * UpdateParameters turns parameters and modulation into cached values; Process then computes the
 * hold lengths for the block and runs each channel through gain, filters, decimator, quantizer and
 * mix. The output buffer doubles as the work buffer, so the dry input is copied first when both
 * are the same memory. InitImpl must run before either, since it sets up the wet ramp and dry
 * buffers. Filter, counter and random states carry over from block to block.
 */
#include "engine/distortion/BitCrusher.h"

#include "engine/core/ParameterNameList.h"
#include "engine/core/ModuleParameterFactory.h"
#include "engine/distortion/CircuitMath.h"
#include "engine/distortion/DistortionHelpers.h"
#include "engine/distortion/DriveMath.h"

#include <algorithm>
#include "engine/core/XorShiftRandom.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace dsp
{
namespace
{
constexpr uint32_t kFallbackSeed = 2463534242u;

using dsp::parameters::Identity;
using dsp::parameters::Mapped;
using dsp::parameters::Switch;

// A NaN passes through unchanged, since both comparisons are false for it.
inline float Clamp1(float v)
{
    return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}
} // namespace

BitCrusher::BitCrusher(std::string name) : BitCrusher(std::move(name), ClockSeed()) {}

BitCrusher::BitCrusher(std::string name, uint32_t seed)
    : UnitModule(std::move(name), 10, 4, kParameterCount), mRandomState(seed != 0 ? seed : kFallbackSeed)
{
    // Parameters are read back by index, so the order of these calls must match ParameterIndex,
    // and their number kParameterCount.
    AddParameter(ModuleParameter(BitCrusherParameterNames[kWet]));
    AddParameter(Mapped(BitCrusherParameterNames[kBitdepth], MappingTools::kMappingReverse, 1.5f, 16.0f));
    AddParameter(Mapped(BitCrusherParameterNames[kDownsample], MappingTools::kMappingExp, 1.0f, 80.0f, 3.0f));
    AddParameter(Mapped(BitCrusherParameterNames[kFrequency], MappingTools::kMappingExp, 200.0f, 44100.0f, 5.4f));
    AddParameter(ModuleParameter(BitCrusherParameterNames[kStereoBC]));
    AddParameter(Mapped(BitCrusherParameterNames[kAliasing], MappingTools::kMappingExp, 0.0f, 1.0f, 3.0f));
    AddParameter(Mapped(BitCrusherParameterNames[kJitter], MappingTools::kMappingLinear, 0.0f, 100.0f));
    AddParameter(Mapped(BitCrusherParameterNames[kJitterRate], MappingTools::kMappingLinear, 20.0f, 3000.0f));
    AddParameter(Switch(BitCrusherParameterNames[kJitterMode]));
    AddParameter(Switch(BitCrusherParameterNames[kMode]));
    AddParameter(Mapped(BitCrusherParameterNames[kScale], MappingTools::kMappingLinear, 0.1f, 255.0f));
    AddParameter(Switch(BitCrusherParameterNames[kConfDownSample]));
    AddParameter(Identity(BitCrusherParameterNames[kConfAliasing]));
    AddParameter(Identity(BitCrusherParameterNames[kConfScale]));
    AddParameter(Identity(BitCrusherParameterNames[kConfFeedbackOn]));
    AddParameter(Mapped(BitCrusherParameterNames[kInGainCompensated], MappingTools::kMappingLinear, -40.0f, 40.0f));

    SetParameterPlain(kBitdepth, 1.5f);
    SetParameterPlain(kDownsample, 1.0f);
    SetParameterPlain(kFrequency, 200.0f);
    SetParameterPlain(kStereoBC, 1.0f);
    SetParameterPlain(kAliasing, 0.0f);
    SetParameterPlain(kJitter, 0.0f);
    SetParameterPlain(kJitterRate, 100.0f);
    SetParameterPlain(kScale, 0.1f);
    SetParameterPlain(kInGainCompensated, 0.0f);
}

BitCrusher::~BitCrusher() = default;

uint32_t BitCrusher::ClockSeed()
{
    uint32_t fixed = 0;
    // A fixed seed, when one is provided, takes the place of the clock and makes the jitter
    // sequence repeatable.
    if (dsp::NextFixedSeed(fixed))
        return fixed;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // The value changes every 10 ms, and the cast keeps its low 32 bits. A result of 0 is replaced
    // in the constructor.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms.count()) / 10u);
}

// Does not touch the member state: callers must store the result to move the sequence on. A
// non-zero input never gives 0; for example, 1 gives 270369.
uint32_t BitCrusher::NextRandom(uint32_t s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

void BitCrusher::UpdateAliasingFilter()
{
    // The base frequency slides from the decimated rate (aliasing 0) up to 44100 Hz (aliasing 1):
    // for 11025 Hz and 0.5 it is 27562.5 Hz.
    const float f = (44100.0f - mPeriod) * mAliasing + mPeriod;
    // The factor is just under pi/2, not pi, which puts the cutoff near half of f, the Nyquist
    // limit of the decimated signal. Staying below pi/2 also keeps the tangent finite when f
    // equals the sample rate.
    const float c = std::tan(1.5671835f * f / mSampleRate);
    mFilterA1 = 1.0f / ((c + 1.4142071f) * c + 1.0f);
    mFilterA2 = mFilterA1 * c;
    mFilterA3 = mFilterA2 * c;
}

void BitCrusher::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mSampleRate = sampleRate;
    mInvSampleRate = 1.0f / sampleRate;
    // At least 1, so that the buffers and the ramp are never set up with a zero or negative
    // length.
    mMaximumBlockSize = static_cast<uint32_t>(std::max(maximumBlockSize, 1));
    AllocateChannelBuffers(mMaximumBlockSize, mBlockStorage, mWetRamp, mDry);
    mWetSmoother.SetSampleRate(sampleRate);
    mWetSmoother.SetSamplesPerStep(1);
    mWetSmoother.UpdateCoefficients();
    mWetSmoother.SetRampLength(mMaximumBlockSize);
    // 31.415928 is pi times the 10 Hz corner. At 44100 Hz this gives mDcM of about 0.99929 and
    // mDcK of about -0.99858, so the pole lies just inside the unit circle.
    mDcM = sampleRate / (sampleRate + 31.415928f);
    mDcK = (31.415928f - sampleRate) / (sampleRate + 31.415928f);
    UpdateAliasingFilter();
    // Companding counts as on only above this minimum, so the lowest scale setting turns it off.
    mScaleMinimum = mParameters[kScale].mMin;
}

// Clears the signal state only. The random state is kept, so the jitter sequence goes on instead
// of repeating, and the flag for resetting parameters is not used.
void BitCrusher::ResetImpl(bool)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        mDcState[ch] = 0.0f;
        mCounter[ch] = 0.0f;
        mHeld[ch] = 0.0f;
        mSlope[ch] = 0.0f;
        mFilter[ch][0] = FilterState {};
        mFilter[ch][1] = FilterState {};
    }
    mJitterCounter = 0;
}

bool BitCrusher::UpdateParameters(const ProcessContext& context)
{
    // Jumps to the wet value when a full update is due, so that the mix does not glide there from
    // an old value.
    if (mNeedsUpdate)
        mWetSmoother.Jump(mParameters[kWet].GetModulatedPlain(context, 2));

    if (IsDirty(kConfDownSample))
        mSource = mParameters[kConfDownSample].GetPlain() >= 1.0f ? 1 : 0;
    if (IsDirty(kConfAliasing))
        mAntiAliasing = mParameters[kConfAliasing].GetPlain() > 0.5f;
    if (IsDirty(kConfScale))
        mCompanding = mParameters[kConfScale].GetPlain() > 0.5f;
    if (IsDirty(kStereoBC))
        mChannelCount = mParameters[kStereoBC].GetPlain() >= 1.0f ? 2 : 1;
    if (IsDirty(kMode))
        mMode = mParameters[kMode].GetPlain() >= 1.0f ? 1 : 0;
    // The jitter period in samples: 100 Hz at 44100 Hz gives 441.
    if (IsDirty(kJitterRate))
        mJitterPeriod = mSampleRate / mParameters[kJitterRate].GetPlain();
    if (IsDirty(kJitterMode))
        mJitterMode = mParameters[kJitterMode].GetPlain() >= 1.0f ? 1 : 0;

    mWetSmoother.SetTarget(mParameters[kWet].GetModulatedPlain(context, 2));
    mWetSmoother.ProcessBlock(mWetRamp, mMaximumBlockSize);

    const float bits = mParameters[kBitdepth].GetModulatedPlain(context, 3);
    // Skips the exponentials while the depth is unchanged. mBits begins at -1, below the 1.5
    // minimum, so the first call computes them.
    if (bits != mBits)
    {
        mBits = bits;
        // Values closer to zero than this become exact silence. Up to 8 bits the zone stays at
        // 2^-8, about 0.0039; above that it shrinks with the depth.
        mDeadZone = bits > 8.0f ? std::exp2(-bits) : std::exp2(-8.0f);
        mQ = std::exp2(bits);
        mInvQ = 1.0f / mQ;
        mHalfQ = mQ / 2.0f;
        mTwoOverQ = 2.0f / mQ;
    }

    // Despite its name mPeriod is a rate in Hz. A downsample factor of 4 gives 11025 whatever the
    // sample rate is; both sources share modulation input 4.
    if (mSource == 1)
        mPeriod = mParameters[kFrequency].GetModulatedPlain(context, 4);
    else
        mPeriod = 44100.0f / mParameters[kDownsample].GetModulatedPlain(context, 4);

    mAliasing = mParameters[kAliasing].GetModulatedPlain(context, 6);
    mJitterAmount = mParameters[kJitter].GetModulatedPlain(context, 5);
    mScale = mParameters[kScale].GetModulatedPlain(context, 7);

    // Must follow the updates of mPeriod and mAliasing, as the coefficients are computed from
    // both.
    if (mAntiAliasing)
        UpdateAliasingFilter();

    if (IsDirty(kConfFeedbackOn))
        mFeedback = mParameters[kConfFeedbackOn].GetNormalized() > 0.5f;
    if (IsDirty(kInGainCompensated))
    {
        const float dB = mParameters[kInGainCompensated].GetPlain();
        // The two gains cancel: 20 dB gives 10 on the way in and 0.1 on the wet signal. The input
        // level thus changes how hard the quantizer is driven more than the loudness.
        mGain = std::pow(10.0f, dB / 20.0f);
        mInvGain = std::pow(10.0f, -dB / 20.0f);
    }
    return true;
}

void BitCrusher::ComputeHoldLengths()
{
    const float fs = mSampleRate;
    const float d = mPeriod;
    if (!(mJitterAmount > 0.0f))
    {
        mHold[0] = mHold[1] = std::max(fs / d, 1.0f);
        // Puts the channels back in step, as separate hold lengths may have moved their counters
        // apart.
        mCounter[1] = mCounter[0];
    }
    else if (mJitterMode == 0)
    {
        // Checked once per block, so an offset lasts at least the whole block, even when the
        // jitter period is shorter.
        if (static_cast<float>(mJitterCounter) > mJitterPeriod)
        {
            const uint32_t r1 = NextRandom(mRandomState);
            const uint32_t r2 = NextRandom(r1);
            mRandomState = r2;
            mJitterCounter = 0;
            // A signed difference: the offset takes both signs.
            const auto difference = static_cast<float>(static_cast<int64_t>(r1) - static_cast<int64_t>(r2));
            // The factor is 0.005 / 2^32, so the offset stays within half a percent of the rate
            // for each unit of jitter. At 100 the rate moves between 0.5 and 1.5 times d.
            mJitterOffset = difference * 1.1641532e-12f * d * mJitterAmount;
        }
        mHold[0] = mHold[1] = std::max(fs / (d + mJitterOffset), 1.0f);
    }
    else
    {
        mJitterOffset = 0.0f;
        const float base = fs / d;
        for (int ch = 0; ch < 2; ++ch)
        {
            const uint32_t r = NextRandom(mRandomState);
            float hold;
            // Scales the draw to 0..100. With a jitter of 100 about 90 percent of the blocks get a
            // changed hold, with 50 about 45 percent.
            if (static_cast<float>(r) * 2.3283064e-8f >= 0.9f * mJitterAmount)
            {
                hold = base;
                mRandomState = r;
            }
            else
            {
                const uint32_t r1 = NextRandom(r);
                const uint32_t r2 = NextRandom(r1);
                const auto difference = static_cast<float>(static_cast<int64_t>(r1) - static_cast<int64_t>(r2));
                // The random part spans -0.6 to 0.6, so a jittered hold is 1.1 to 2.3 times the
                // base length.
                hold = (1.7f + difference * 1.3969839e-10f) * base;
                // Stored within the loop, so that the second channel continues the sequence and
                // gets its own hold.
                mRandomState = r2;
            }
            mHold[ch] = std::max(hold, 1.0f);
        }
    }
    // A rate that makes no finite hold (no decimation set) holds for one sample.
    for (int ch = 0; ch < 2; ++ch)
    {
        // Catches NaN as well: std::max returns its first argument when that is NaN.
        if (!std::isfinite(mHold[ch]))
            mHold[ch] = 1.0f;
        mInvHold[ch] = 1.0f / mHold[ch];
    }
}

bool BitCrusher::Process(const ProcessContext& context)
{
    // Rounds down to a multiple of four and never goes past the size the ramp and dry buffers were
    // made for.
    const uint32_t n = std::min(context.mBlockSize & ~3u, mMaximumBlockSize & ~3u);
    ComputeHoldLengths();

    const bool companding = CompandingOn();
    const float scale = mScale;
    float compress = 0.0f;
    float expandLog = 0.0f;
    if (companding)
    {
        // 3.321928 is log2(10) and cancels the 0.30103, log10(2), used below, leaving log2(1 +
        // scale * |v|) / log2(1 + scale). This maps 0 to 0 and 1 to 1; with scale 255, an input of
        // 15/255 becomes 4/8 = 0.5.
        compress = 3.321928f / drivemath::RationalLog2(1.0f + scale);
        expandLog = drivemath::CubicLog2(1.0f + scale);
    }

    for (int c = 0; c < mChannelCount; ++c)
    {
        float* out = static_cast<uint32_t>(c) < context.mOutputCount ? context.mOutputs[c] : nullptr;
        if (out == nullptr)
            continue;
        const float* in = static_cast<uint32_t>(c) < context.mInputCount ? context.mInputs[c] : nullptr;
        // Working in place: keep the dry input for the mix.
        const float* dry = in;
        if (in == out)
        {
            // Has to happen before the first write to out, which would destroy the input.
            std::copy(in, in + n, mDry[c]);
            dry = mDry[c];
        }
        const float* fb = nullptr;
        if (mFeedback && static_cast<uint32_t>(c) + 8 < context.mInputCount)
            fb = context.mInputs[c + 8];

        for (uint32_t i = 0; i < n; ++i)
        {
            float x = dry != nullptr ? dry[i] * mGain : 0.0f;
            if (fb != nullptr)
                x += fb[i];
            out[i] = x;
        }

        float& dcState = mDcState[c];
        const float hold = mHold[c];
        const float invHold = mInvHold[c];
        for (uint32_t i = 0; i < n; ++i)
        {
            const float x = out[i];
            float y = mDcM * x + dcState;
            // The state settles at -mDcM * x for a constant input, so y goes to zero and the
            // offset is removed.
            dcState = -(mDcK * y + mDcM * x);

            if (mAntiAliasing)
            {
                // Two sections in series: the low-pass output of the first is the input of the
                // second, which doubles the steepness.
                for (FilterState& section : mFilter[c])
                {
                    const float u = y - section.ic2;
                    const float band = mFilterA1 * section.ic1 + mFilterA2 * u;
                    const float low = section.ic2 + mFilterA2 * section.ic1 + mFilterA3 * u;
                    section.ic1 = 2.0f * band - section.ic1;
                    section.ic2 = 2.0f * low - section.ic2;
                    y = low;
                }
            }

            mCounter[c] += 1.0f;
            if (mCounter[c] > hold)
            {
                // Subtracting keeps the fraction, so the average spacing is right: a hold of 2.5
                // captures after 3, 3, 2, 3, 2 samples. The loop covers a hold that became much
                // shorter since the last block.
                while (mCounter[c] > hold)
                    mCounter[c] -= hold;
                if (mMode == 1)
                    mHeld[c] = y;
                else
                    mSlope[c] = (y - mHeld[c]) * invHold;
            }
            float v = Clamp1(mMode == 1 ? mHeld[c] : mHeld[c] + mSlope[c]);
            // Storing the clamped value keeps a ramp from running on past full scale.
            mHeld[c] = v;

            if (companding)
                v = compress * drivemath::RationalLog2(1.0f + scale * std::fabs(v)) *
                    (v >= 0.0f ? 0.30103f : -0.30103f);

            float r;
            if (-mDeadZone < v && v < mDeadZone)
                r = 0.0f;
            else if (v > 0.0f)
                r = std::trunc(v * mHalfQ) * mTwoOverQ + mInvQ;
            else
                r = std::trunc(v * mHalfQ) * mTwoOverQ - mInvQ;

            if (companding && r != 0.0f)
            {
                // The inverse of the compression above: with scale 255, a magnitude of 0.5 gives
                // (2^4 - 1) / 255.
                const float magnitude = (FastPow2(std::fabs(r) * expandLog) - 1.0f) / scale;
                r = r > 0.0f ? magnitude : -magnitude;
            }
            // Needed even for input in range: at 2 bits a full-scale 1.0 quantizes to 1.25.
            out[i] = Clamp1(r);
        }

        // Must come before the mix below, which overwrites out with the blended signal.
        if (mFeedback && static_cast<uint32_t>(c) + 2 < context.mOutputCount)
        {
            float* send = context.mOutputs[c + 2];
            if (send != nullptr)
                std::copy(out, out + n, send);
        }

        for (uint32_t i = 0; i < n; ++i)
        {
            const float w = mWetRamp[i];
            const float d = dry != nullptr ? dry[i] : 0.0f;
            // The dry part never had the input gain, so only the wet part is scaled back.
            out[i] = (1.0f - w) * d + w * mInvGain * out[i];
        }
    }
    // Advanced once per block, outside the channel loop, so that it counts time and not samples of
    // both channels.
    mJitterCounter += n;
    return true;
}
} // namespace dsp
