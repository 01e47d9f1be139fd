/*
 * Renders a sine or triangle wavefolder block by block. UpdateParameters has to run before
 * Process, because it copies changed parameters into members and renders the drive, output and wet
 * ramps that Process reads. Process turns the drive ramp from dB into gain, folds each channel
 * either directly or between two low-pass filters at twice the rate, and mixes the result with the
 * dry input. The scratch buffers are shared, so one channel is finished before the next begins,
 * while filter states and the previous fold input are kept per channel from block to block.
 */
#include "engine/distortion/Wavefolder.h"

#include "engine/core/ParameterNameList.h"
#include "engine/distortion/DistortionHelpers.h"
#include "engine/distortion/DriveMath.h"

#include <algorithm>
#include <cmath>

namespace dsp
{
namespace
{
// Level compensation in dB at drives of -60 + 3 i dB (entry 41 repeats entry 40).
constexpr float kSineCompensation[42] = {
    53.754f, 51.714f, 49.250f, 46.880f, 44.050f, 41.056f, 38.056f, 35.056f, 32.056f, 29.061f, 26.072f,
    23.072f, 20.073f, 17.074f, 14.076f, 11.080f, 8.097f,  5.123f,  2.191f,  -0.651f, -3.298f, -5.524f,
    -7.006f, -8.070f, -8.727f, -8.899f, -8.893f, -8.682f, -8.288f, -7.784f, -7.238f, -6.625f, -5.970f,
    -5.275f, -4.609f, -3.942f, -3.273f, -2.589f, -1.881f, -1.149f, -0.409f, -0.409f};
constexpr float kTriangleCompensation[42] = {
    54.094f, 54.094f, 52.442f, 50.022f, 47.687f, 44.962f, 41.972f, 38.978f, 35.978f, 32.978f, 29.983f,
    26.989f, 23.994f, 20.994f, 17.994f, 14.994f, 11.994f, 9.000f,  6.000f,  3.000f,  0.000f,  -2.908f,
    -4.768f, -6.044f, -6.917f, -7.156f, -7.168f, -6.937f, -6.562f, -6.058f, -5.480f, -4.869f, -4.225f,
    -3.525f, -2.842f, -2.182f, -1.511f, -0.829f, -0.119f, 0.611f,  1.352f,  1.352f};

// Fourth-order low-pass of the 2x path (transposed direct form II); the upsampling numerator is twice
// the downsampling one (gain 2 for the zero-stuffed signal).
constexpr float kDownNumerator[5] = {0.043332368f, 0.17332947f, 0.2599942f, 0.17332947f, 0.043332368f};
// With the feedback terms in RunFilter, the gain at DC is 1.3866 / 0.6933 = 2 here and 1 for the
// downsampling numerator.
constexpr float kUpNumerator[5] = {0.086664736f, 0.34665895f, 0.5199884f, 0.34665895f, 0.086664736f};

inline float RunFilter(float (&s)[4], const float (&b)[5], float v)
{
    const float out = b[0] * v + s[0];
    // s[1] is read here before the next line overwrites it, and likewise s[2] and s[3] further
    // down, so these updates can't be reordered.
    s[0] = 1.151526f * out + b[1] * v + s[1];
    s[1] = b[2] * v - 1.3424125f * out + s[2];
    s[2] = 0.762187f * out + b[3] * v + s[3];
    s[3] = b[4] * v - 0.26461843f * out;
    return out;
}

inline float Pow10Db(float dB)
{
    return std::pow(10.0f, dB * 0.05f);
}

// g^(p) as e^(p ln g); 0 for a gain of exactly 0.
inline float GainPower(float g, float p)
{
    // The logarithm of 0 isn't finite, and a negative p would make the power grow without bound.
    // With 0 the wet part is silent instead.
    if (g == 0.0f)
        return 0.0f;
    return CephesExp(p * drivemath::CephesLn(g));
}
} // namespace

Wavefolder::Wavefolder() : UnitModule("Wavefolder", 6, 4, kParameterCount)
{
    // The calls follow the order of ParameterIndex, whose enumerators later index mParameters.
    AddParameter(ModuleParameter(WavefolderParameterNames[kType]));
    AddParameter(ModuleParameter(WavefolderParameterNames[kWet]));
    AddParameter(ModuleParameter(WavefolderParameterNames[kDrive]));
    AddParameter(ModuleParameter(WavefolderParameterNames[kOutputGain]));
    AddParameter(ModuleParameter(WavefolderParameterNames[kOverload]));
    AddParameter(ModuleParameter(WavefolderParameterNames[kStereo], 2u, 0.0f, 1.0f));
    AddParameter(ModuleParameter(WavefolderParameterNames[kUpsmp]));
    AddParameter(ModuleParameter(WavefolderParameterNames[kAntiAl]));
    AddParameter(ModuleParameter(WavefolderParameterNames[kAutoComp]));
    AddParameter(ModuleParameter(WavefolderParameterNames[kConfFeedbackOn]));
    AddParameter(ModuleParameter(WavefolderParameterNames[kConfGainStagingIn], MappingTools::kMappingLinear, -60.0f,
                                 60.0f, 1.0f));
    AddParameter(ModuleParameter(WavefolderParameterNames[kConfGainStagingOut], MappingTools::kMappingLinear, -60.0f,
                                 60.0f, 1.0f));
    SetParameterPlain(kConfGainStagingIn, 0.0f);
    SetParameterPlain(kConfGainStagingOut, 0.0f);

    // mChannelCount starts at 0, and Process renders no channel while it is 0. The mark makes the
    // next UpdateParameters set it.
    MarkDirty(kStereo);
    MarkDirty(kConfGainStagingIn);
    MarkDirty(kConfGainStagingOut);
    SetParameter(kUpsmp, 1.0f);
    SetParameter(kAntiAl, 1.0f);
    SetParameter(kAutoComp, 0.0f);
}

Wavefolder::~Wavefolder() = default;

float Wavefolder::CompensationDb(bool sineFold, float driveDb)
{
    // Maps -60..60 dB to table positions 0..40. For the sine at 1 dB, p = 20.333 and i = 20, which
    // gives -3.298 + 0.333 * (-5.524 + 3.298) = -4.04 dB.
    float p = (driveDb + 60.0f) / 3.0f;
    // Drives outside -60..60 dB take the table's end values.
    p = p > 0.0f ? (p < 40.0f ? p : 40.0f) : 0.0f;
    const int i = static_cast<int>(p);
    const float* t = sineFold ? kSineCompensation : kTriangleCompensation;
    // From 60 dB upwards p is exactly 40, so t[i + 1] reads entry 41; the repeated last entry
    // keeps that read inside the array.
    return t[i] + (t[i + 1] - t[i]) * (p - static_cast<float>(i));
}

float Wavefolder::Triangle(float w)
{
    // d numbers the straight segments of length 2, each centred on 2d: even ones rise, odd ones
    // fall. For w = 1.5, d = 1 and the result is 2 - 1.5 = 0.5.
    const float d = std::floor((w + 1.0f) / 2.0f);
    // std::fmod keeps the sign of d, so an odd negative d gives -1; hence the test against 0 and
    // not against 1. For w = -1.5, d = -1 and the result is -0.5.
    const bool odd = std::fmod(d, 2.0f) != 0.0f;
    return odd ? 2.0f * d - w : w - 2.0f * d;
}

double Wavefolder::TriangleIntegral(double x)
{
    const double d = std::floor(x / 2.0 + 0.5);
    const double r = x - 2.0 * d;
    const bool odd = std::fmod(d, 2.0) != 0.0;
    // The constant 1 joins the pieces: at x = 1 both forms give 0.5. Without it, differences taken
    // across a segment border would contain a jump.
    return odd ? 1.0 - r * r / 2.0 : r * r / 2.0;
}

float Wavefolder::Fold(float a, float b, bool sineFold, bool antiAliasing)
{
    // The sine fold uses neither b nor antiAliasing. Scaling by pi/2 gives it the triangle's
    // period of 4 and the same peak of 1 at a = 1.
    if (sineFold)
        return std::sin(a * 1.5707964f);
    if (!antiAliasing)
        return Triangle(a);
    // Bounds the range of the integral. Two successive inputs above 998 become equal and fold to
    // Triangle(998) = 0.
    a = std::clamp(a, -998.0f, 998.0f);
    b = std::clamp(b, -998.0f, 998.0f);
    // The quotient is the mean of the triangle between b and a. For a = 1.5 and b = 0.5 it is
    // (0.875 - 0.125) / 1 = 0.75, whereas Triangle(1.5) alone is 0.5.
    if (std::fabs(a - b) > 0.0001f)
    {
        // Double precision, because the difference of two nearly equal integrals is divided by a
        // step that may be little more than 0.0001.
        const double da = a;
        const double db = b;
        return static_cast<float>((TriangleIntegral(da) - TriangleIntegral(db)) / (da - db));
    }
    // For nearly equal inputs the quotient tends to 0 / 0; the fold at their midpoint is its
    // limit.
    return Triangle((a + b) / 2.0f);
}

void Wavefolder::ClearChannelState()
{
    for (int ch = 0; ch < 2; ++ch)
    {
        mPreviousInput[ch] = 0.0f;
        mUpFilter[ch] = Filter {};
        mDownFilter[ch] = Filter {};
    }
}

void Wavefolder::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    // At least 1, since the block size is a divisor further down.
    mMaximumBlockSize = static_cast<uint32_t>(std::max(maximumBlockSize, 1));
    AllocateChannelBuffers(mMaximumBlockSize, mBlockStorage, mDriveRamp, mWetRamp, mDriveRoot, mDriveRootInverse,
                           mOutputRamp, mCompensationRamp, mFoldInput, mFolded);
    for (SmootherInterpLPF* smoother : {&mWetSmoother, &mDriveSmoother})
    {
        smoother->Prepare(sampleRate, 1);
        smoother->SetRampLength(mMaximumBlockSize);
    }
    mOutputSmoother.SetSampleRate(sampleRate);
    mOutputSmoother.SetSamplesPerStep(1);
    mOutputSmoother.UpdateCoefficients();
    // Blocks in 50 ms, rounded down: 44100 Hz with blocks of 64 gives 2205 / 64 = 34. Blocks
    // longer than 50 ms give 0, and Process then clears the flag on every call.
    mHoldBlocks = static_cast<uint32_t>(std::trunc(sampleRate * 0.05f)) / mMaximumBlockSize;
    mInvMaximumBlockSize = 1.0f / static_cast<float>(mMaximumBlockSize);
}

void Wavefolder::ResetImpl(bool)
{
    ClearChannelState();
    mOverload = false;
    mHoldCounter = 0;
    SetParameter(kOverload, 0.0f);
}

bool Wavefolder::UpdateParameters(const ProcessContext& context)
{
    // Jumps the smoothers so that they don't glide from old values. The parameters are read
    // directly because mGainStagingIn, mGainStagingOut and mSineFold are refreshed only further
    // down.
    if (mNeedsUpdate)
    {
        const float drive = mParameters[kDrive].GetModulatedPlain(context, 3) +
                            mParameters[kConfGainStagingIn].GetPlain();
        mDriveSmoother.Jump(drive);
        mWetSmoother.Jump(mParameters[kWet].GetModulatedPlain(context, 2));
        mOutputSmoother.Jump(
            Pow10Db(mParameters[kConfGainStagingOut].GetPlain() + mParameters[kOutputGain].GetPlain()));
        mCompensationGain = Pow10Db(CompensationDb(mParameters[kType].GetPlain() < 0.5f, drive));
    }
    if (IsDirty(kType))
        mSineFold = mParameters[kType].GetPlain() < 0.5f;
    if (IsDirty(kStereo))
    {
        const float plain = mParameters[kStereo].GetPlain();
        mChannelCount = plain >= 1.0f ? 2 : 1;
        // Keeps a channel that is switched back on from starting with old filter history.
        ClearChannelState();
    }
    if (IsDirty(kUpsmp))
        mOversampling = mParameters[kUpsmp].GetPlain() >= 0.5f;
    if (IsDirty(kAntiAl))
        mAntiAliasing = mParameters[kAntiAl].GetPlain() >= 0.5f;
    if (IsDirty(kAutoComp))
        mAutoComp = mParameters[kAutoComp].GetNormalized() > 0.5f;
    if (IsDirty(kConfFeedbackOn))
        mFeedback = mParameters[kConfFeedbackOn].GetNormalized() > 0.5f;
    if (IsDirty(kConfGainStagingIn))
        mGainStagingIn = mParameters[kConfGainStagingIn].GetPlain();
    if (IsDirty(kConfGainStagingOut))
        mGainStagingOut = mParameters[kConfGainStagingOut].GetPlain();

    // Drive is smoothed in dB because the compensation tables are indexed in dB; the output level
    // is smoothed as linear gain.
    mDriveSmoother.SetTarget(mParameters[kDrive].GetModulatedPlain(context, 3) + mGainStagingIn);
    mDriveSmoother.ProcessBlock(mDriveRamp, mMaximumBlockSize);
    mOutputSmoother.SetTarget(Pow10Db(mParameters[kOutputGain].GetPlain() + mGainStagingOut));
    mOutputSmoother.ProcessBlock(mOutputRamp, mMaximumBlockSize);
    mWetSmoother.SetTarget(mParameters[kWet].GetModulatedPlain(context, 2));
    mWetSmoother.ProcessBlock(mWetRamp, mMaximumBlockSize);
    return true;
}

bool Wavefolder::Process(const ProcessContext& context)
{
    // Rounds down to a multiple of 4, so a block of 67 samples gives n = 64.
    const uint32_t n = std::min(context.mBlockSize & ~3u, mMaximumBlockSize & ~3u);

    // The counter runs whether or not an overload occurs. With mHoldBlocks = 34, every 35th call
    // clears the flag, and in between it stays set once raised.
    if (mHoldCounter == mHoldBlocks)
    {
        mOverload = false;
        mHoldCounter = 0;
    }
    else
    {
        ++mHoldCounter;
    }
    if (n == 0)
        return true;

    if (mAutoComp)
    {
        // Has to come before DbToGainBlock, which overwrites mDriveRamp with gains while the table
        // needs dB. The returned gain is the start of the next block's ramp.
        const float target = Pow10Db(CompensationDb(mSineFold, mDriveRamp[n - 1]));
        mCompensationGain = RenderLinearRamp(n, mCompensationRamp, mCompensationGain, target, mInvMaximumBlockSize);
    }
    else
    {
        FillBlock(mCompensationRamp, n, 1.0f);
    }

    DbToGainBlock(mMaximumBlockSize / 4, mDriveRamp, mDriveRamp);
    for (uint32_t i = 0; i < n; ++i)
    {
        // The folder is driven by g^1.25 and the wet output is scaled by g^-0.25. At 12 dB, g is
        // 3.98, the fold input is scaled by 5.62 and the output by 0.71.
        mDriveRoot[i] = GainPower(mDriveRamp[i], 0.25f);
        mDriveRootInverse[i] = GainPower(mDriveRamp[i], -0.25f);
    }

    for (int ch = 0; ch < mChannelCount; ++ch)
    {
        float* out = static_cast<uint32_t>(ch) < context.mOutputCount ? context.mOutputs[ch] : nullptr;
        if (out == nullptr)
            continue;
        const float* in = static_cast<uint32_t>(ch) < context.mInputCount ? context.mInputs[ch] : nullptr;
        const float* fb = nullptr;
        if (mFeedback && static_cast<uint32_t>(ch) + 4 < context.mInputCount)
            fb = context.mInputs[ch + 4];

        for (uint32_t i = 0; i < n; ++i)
        {
            const float x = in != nullptr ? in[i] : 0.0f;
            float v = x * mDriveRamp[i] * mDriveRoot[i];
            // The feedback return is added after the drive, so the drive gain doesn't multiply it.
            if (fb != nullptr)
                v += fb[i];
            mFoldInput[i] = v;
        }

        float& previous = mPreviousInput[ch];
        if (mOversampling)
        {
            Filter& up = mUpFilter[ch];
            Filter& down = mDownFilter[ch];
            for (uint32_t i = 0; i < n; ++i)
            {
                float kept = 0.0f;
                for (int phase = 0; phase < 2; ++phase)
                {
                    // The second phase feeds a zero, which doubles the rate. Both filters have to
                    // run in both phases to keep their states in step, though only the first
                    // phase's output is kept.
                    const float filtered = RunFilter(up.s, kUpNumerator, phase == 0 ? mFoldInput[i] : 0.0f);
                    // Beyond 1 the signal starts to fold back, so this marks the onset of folding.
                    if (std::fabs(filtered) > 1.0f)
                        mOverload = true;
                    const float folded = Fold(filtered, previous, mSineFold, mAntiAliasing);
                    previous = filtered;
                    const float y = RunFilter(down.s, kDownNumerator, folded);
                    if (phase == 0)
                        kept = y;
                }
                mFolded[i] = kept;
            }
        }
        else
        {
            for (uint32_t i = 0; i < n; ++i)
            {
                const float x = mFoldInput[i];
                if (std::fabs(x) > 1.0f)
                    mOverload = true;
                mFolded[i] = Fold(x, previous, mSineFold, mAntiAliasing);
                previous = x;
            }
        }

        // Must run before the next channel reuses mFolded.
        if (mFeedback && static_cast<uint32_t>(ch) + 2 < context.mOutputCount)
        {
            float* send = context.mOutputs[ch + 2];
            if (send != nullptr)
                std::copy(mFolded, mFolded + n, send);
        }

        // The dry input is read before output ch is written, so the two may be one buffer.
        for (uint32_t i = 0; i < n; ++i)
        {
            const float dry = in != nullptr ? in[i] : 0.0f;
            const float wet = mWetRamp[i];
            out[i] = wet * mDriveRootInverse[i] * mOutputRamp[i] * mCompensationRamp[i] * mFolded[i] +
                     (1.0f - wet) * dry;
        }
    }

    // Written after the loop, so one flag covers all rendered channels.
    SetParameter(kOverload, mOverload ? 1.0f : 0.0f);
    return true;
}
} // namespace dsp
