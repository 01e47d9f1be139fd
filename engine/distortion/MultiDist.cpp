/*
 * Runs a waveshaping module in two steps per block. UpdateParameters turns changed parameters into
 * cached flags and writes smoothed ramps for drive and output gain; Process then reads those
 * ramps, so it relies on UpdateParameters having run first for the same block. Process shapes each
 * active channel through MultiDistCurve and scales the result by the output ramp and, if enabled,
 * by a compensation ramp looked up from curve and drive. The last input and its integral are kept
 * per channel across blocks and belong to the current curve, which is why a curve change goes
 * through RefreshIntegrals.
 */
#include "engine/distortion/MultiDist.h"

#include "engine/core/ModuleParameterFactory.h"
#include "engine/distortion/DistortionHelpers.h"
#include "engine/distortion/MultiDistCurve.h"

#include <algorithm>
#include <cmath>

namespace dsp
{
namespace
{
// Level compensation per curve in dB at drives of -60 + 3 i dB, i = 0..40, entry 41 repeating entry 40.
// Only every fifth entry (every 15 dB) is known; the entries between are interpolated linearly in dB.
constexpr int kKnownPoints = 9;
// Each row belongs to the curve of the same number in MultiDistCurve, so renumbering curves means
// moving rows too. Column 4 is the value at 0 dB drive.
constexpr float kCompensationKnown[MultiDistCurve::kCurveCount][kKnownPoints] = {
    {48.137f, 33.663f, 18.934f, 5.207f, -5.531f, -12.038f, -15.138f, -16.489f, -17.116f},
    {52.430f, 38.957f, 23.974f, 8.979f, -5.496f, -12.911f, -14.914f, -15.526f, -15.842f},
    {52.430f, 38.957f, 23.974f, 8.979f, -5.631f, -13.008f, -14.945f, -15.538f, -15.843f},
    {46.559f, 31.716f, 16.927f, 2.978f, -7.802f, -13.232f, -15.009f, -15.596f, -15.895f},
    {45.027f, 30.061f, 15.145f, 0.923f, -9.060f, -12.609f, -13.148f, -13.318f, -13.432f},
    {50.010f, 35.974f, 21.001f, 6.006f, -5.478f, -12.800f, -14.883f, -15.518f, -15.837f},
    {44.189f, 29.681f, 17.052f, 8.558f, -4.252f, -12.583f, -14.829f, -15.505f, -15.823f},
    {38.009f, 23.174f, 8.907f, -3.018f, -10.654f, -12.616f, -13.047f, -13.297f, -13.379f},
    {14.614f, 14.551f, 14.113f, 10.652f, -0.702f, -11.184f, -14.486f, -15.393f, -15.747f},
    {40.454f, 25.752f, 12.224f, 2.563f, -5.633f, -13.087f, -14.967f, -15.544f, -15.845f},
    {39.787f, 25.021f, 11.216f, -0.159f, -9.538f, -13.814f, -15.161f, -15.639f, -15.887f},
    {44.006f, 29.204f, 15.177f, 4.222f, -4.557f, -12.630f, -14.849f, -15.502f, -15.827f},
    {52.430f, 38.957f, 23.974f, 8.979f, -4.970f, -12.900f, -14.915f, -15.520f, -15.840f},
    {47.657f, 32.937f, 17.953f, 2.959f, -8.722f, -13.245f, -14.862f, -15.515f, -15.836f},
    {44.009f, 29.020f, 14.041f, -0.642f, -10.684f, -14.169f, -15.156f, -15.649f, -15.895f},
    {47.657f, 32.937f, 17.953f, 2.959f, -10.176f, -12.892f, -13.310f, -13.567f, -13.650f},
};

// 41 interpolated points plus one guard entry, which lets CompensationDb read t[i + 1] when the
// drive sits at the 60 dB end and i is 40.
constexpr int kTableSize = 42;

struct CompensationTables
{
    float values[MultiDistCurve::kCurveCount][kTableSize];

    CompensationTables()
    {
        for (int c = 0; c < MultiDistCurve::kCurveCount; ++c)
        {
            for (int i = 0; i <= 40; ++i)
            {
                // Entry 7 (-39 dB) of curve 0 has k = 1 and r = 2, giving 33.663 + (18.934 -
                // 33.663) * 2 / 5 = 27.771 dB. At i = 40, k is 8 and k + 1 would lie past the row,
                // so the r == 0 case must not read it.
                const int k = i / 5;
                const int r = i % 5;
                const float a = kCompensationKnown[c][k];
                values[c][i] = r == 0 ? a : a + (kCompensationKnown[c][k + 1] - a) * static_cast<float>(r) / 5.0f;
            }
            values[c][41] = values[c][40];
        }
    }
};
const CompensationTables kCompensation;

// Amplitude ratio, not power: 20 dB gives 10, -20 dB gives 0.1.
float Pow10Db(float dB)
{
    return std::pow(10.0f, dB * 0.05f);
}

using dsp::parameters::Linear;
using dsp::parameters::Switch;
} // namespace

// The AddParameter calls have to follow the order of ParameterIndex, because mParameters is
// indexed with those enum values. The curve positions need the explicit -1, since their zero
// initialisation would report every curve at position 0.
MultiDist::MultiDist(std::string name) : UnitModule(std::move(name), 5, 4, kParameterCount)
{
    AddParameter(Switch("Stereo"));
    AddParameter(ModuleParameter("DistType", 16u, 0.0f, 1.0f));
    AddParameter(Linear("Drive", 0.0f, 60.0f));
    AddParameter(Linear("OutputGain", -24.0f, 3.0f));
    AddParameter(Switch("AutoComp"));
    AddParameter(Switch("ConfFeedbackOn"));
    AddParameter(Linear("ConfGainStagingIn", -60.0f, 60.0f));
    AddParameter(Linear("ConfGainStagingOut", -60.0f, 60.0f));
    AddParameter(Switch("ConfAntiAl"));
    AddParameter(Switch("ConfUpsamp"));

    SetParameter(kStereo, 1.0f);
    // While no curve list is set, CurveForDistType takes the plain value as the curve number
    // itself, so this agrees with mCurve starting at 1.
    SetParameterPlain(kDistType, 1.0f);
    SetParameterPlain(kDrive, 0.0f);
    SetParameterPlain(kOutputGain, 0.0f);
    SetParameter(kAutoComp, 1.0f);
    SetParameter(kConfFeedbackOn, 0.0f);
    SetParameterPlain(kConfGainStagingIn, 0.0f);
    SetParameterPlain(kConfGainStagingOut, 0.0f);
    SetParameter(kConfAntiAl, 0.0f);
    SetParameter(kConfUpsamp, 1.0f);
    mCurvePositions.fill(-1);
}

MultiDist::~MultiDist() = default;

void MultiDist::SetCurveList(std::span<const int> curves)
{
    mCurveCount = static_cast<uint32_t>(std::min<std::size_t>(curves.size(), kMaxCurves));
    mCurvePositions.fill(-1);
    for (uint32_t i = 0; i < mCurveCount; ++i)
    {
        mCurveList[i] = curves[i];
        // The range test comes first because the curve number is used as an index. The last test
        // keeps the first position of a duplicate: {5, 2, 5} puts curve 5 at 0 and curve 2 at 1.
        if (curves[i] >= 0 && curves[i] < static_cast<int>(kMaxCurves) && mCurvePositions[curves[i]] < 0)
            mCurvePositions[curves[i]] = static_cast<int>(i);
    }
    // An empty list leaves the parameter's steps as they were, and CurveForDistType goes back to
    // direct curve numbers.
    if (mCurveCount > 0)
        mParameters[kDistType].SetDiscreteRange(mCurveCount, 0.0f, 1.0f);
}

int MultiDist::GetCurvePosition(int curve) const
{
    if (curve < 0 || curve >= static_cast<int>(kMaxCurves))
        return -1;
    return mCurvePositions[curve];
}

float MultiDist::CompensationDb(int curve, float driveDb)
{
    curve = std::clamp(curve, 0, MultiDistCurve::kCurveCount - 1);
    // Drive 1.5 dB gives p = 20.5, so curve 0 returns the midpoint of -5.531 and -6.832, about
    // -6.18 dB. The limiting below is written so that a NaN drive fails its first comparison and
    // takes entry 0, keeping the cast to int defined.
    float p = (driveDb + 60.0f) / 3.0f;
    // Drives outside -60..60 dB take the table's end values.
    p = p > 0.0f ? (p < 40.0f ? p : 40.0f) : 0.0f;
    const int i = static_cast<int>(p);
    const float* t = kCompensation.values[curve];
    return t[i] + (t[i + 1] - t[i]) * (p - static_cast<float>(i));
}

int MultiDist::CurveForDistType()
{
    const float plain = mParameters[kDistType].GetPlain();
    // Negative and NaN values become index 0, and the cap at 64 keeps a huge value from
    // overflowing the cast. Truncation, not rounding, picks the entry: 2.9 gives index 2.
    const int index = plain > 0.0f ? static_cast<int>(std::min(plain, 64.0f)) : 0;
    if (mCurveCount == 0)
        return std::min(index, MultiDistCurve::kCurveCount - 1);
    // An index past the list takes its last entry, so with {5, 2, 9} a value of 7 selects curve 9.
    // The entry is then clamped because SetCurveList stores numbers unchecked.
    const int curve = mCurveList[std::min<uint32_t>(static_cast<uint32_t>(index), mCurveCount - 1)];
    return std::clamp(curve, 0, MultiDistCurve::kCurveCount - 1);
}

// Antiderivatives of different curves do not share values, so a stored integral from the old curve
// would make the first difference quotient after a change jump. Call this after mCurve has its new
// value; both channels are covered even when one is active.
void MultiDist::RefreshIntegrals()
{
    for (int ch = 0; ch < 2; ++ch)
        mPreviousIntegral[ch] = MultiDistCurveIntegral::Evaluate(mCurve, mPreviousInput[ch]);
}

void MultiDist::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mMaximumBlockSize = static_cast<uint32_t>(std::max(maximumBlockSize, 1));
    float* blocks[4];
    AllocateChannelBuffers(mMaximumBlockSize, mBlockStorage, blocks);
    mDriveRamp = blocks[0];
    mDriven = blocks[1];
    mOutputRamp = blocks[2];
    mCompensationRamp = blocks[3];
    float* work[1];
    // Twice the block length, since the 2x oversampler fills two samples for each input sample.
    AllocateChannelBuffers(2 * mMaximumBlockSize, mWorkStorage, work);

    for (SmootherInterpLPF* smoother : {&mDriveSmoother, &mOutputSmoother})
    {
        smoother->Prepare(sampleRate, 1);
        smoother->SetRampLength(mMaximumBlockSize);
    }
}

void MultiDist::ResetImpl(bool)
{
    for (Oversampler& oversampler : mOversamplers)
        oversampler.Clear();
    // Starts the output gain at its target, so no glide from an earlier setting is heard after a
    // reset. Drive also depends on the modulation input, so its jump waits for a context in
    // UpdateParameters.
    mOutputSmoother.Jump(Pow10Db(mParameters[kConfGainStagingOut].GetPlain() + mParameters[kOutputGain].GetPlain()));
    for (int ch = 0; ch < 2; ++ch)
    {
        mPreviousInput[ch] = 0.0f;
        mPreviousIntegral[ch] = 0.0f;
    }
}

bool MultiDist::UpdateParameters(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    // Both smoothers and the compensation gain start at their final values here. The block reads
    // the parameters directly, and asks CurveForDistType instead of using mCurve, because the
    // cached members are refreshed only further down.
    if (mNeedsUpdate)
    {
        mOutputSmoother.Jump(
            Pow10Db(mParameters[kConfGainStagingOut].GetPlain() + mParameters[kOutputGain].GetPlain()));
        const float drive = mParameters[kDrive].GetModulatedPlain(context, 2) +
                            mParameters[kConfGainStagingIn].GetPlain();
        mDriveSmoother.Jump(drive);
        mCompensationGain = Pow10Db(CompensationDb(CurveForDistType(), drive));
        if (mAntiAliasing)
            RefreshIntegrals();
    }
    if (IsDirty(kConfFeedbackOn))
        mFeedback = mParameters[kConfFeedbackOn].GetNormalized() > 0.5f;
    if (IsDirty(kConfGainStagingIn))
        mGainStagingIn = mParameters[kConfGainStagingIn].GetPlain();
    if (IsDirty(kConfGainStagingOut))
        mGainStagingOut = mParameters[kConfGainStagingOut].GetPlain();
    if (IsDirty(kStereo))
        mChannelCount = mParameters[kStereo].GetNormalized() >= 0.5f ? 2 : 1;
    // Switched on after a stretch without it, the first sample pairs the last shaped sample with the
    // integral kept from before the stretch.
    if (IsDirty(kConfAntiAl))
        mAntiAliasing = mParameters[kConfAntiAl].GetPlain() > 0.5f;
    if (IsDirty(kConfUpsamp))
        mOversampling = mParameters[kConfUpsamp].GetPlain() > 0.5f;
    // Comes after the anti-aliasing flag is updated, so switching that on together with a new
    // curve still yields matching integrals.
    if (IsDirty(kDistType))
    {
        mCurve = CurveForDistType();
        if (mAntiAliasing)
            RefreshIntegrals();
    }

    // Drive is smoothed in dB and converted to gain in Process, while the output gain is converted
    // first and smoothed as a linear factor.
    mDriveSmoother.SetTarget(mParameters[kDrive].GetModulatedPlain(context, 2) + mGainStagingIn);
    mDriveSmoother.ProcessBlock(mDriveRamp, n);
    mOutputSmoother.SetTarget(Pow10Db(mParameters[kOutputGain].GetPlain() + mGainStagingOut));
    mOutputSmoother.ProcessBlock(mOutputRamp, n);

    if (IsDirty(kAutoComp))
        mAutoComp = mParameters[kAutoComp].GetNormalized() > 0.5f;
    return true;
}

bool MultiDist::Process(const ProcessContext& context)
{
    // Rounded down to a multiple of four because DbToGainBlock counts groups of four samples: 130
    // becomes 128, and 3 becomes 0 and returns early.
    const uint32_t n = std::min(context.mBlockSize & ~3u, mMaximumBlockSize);
    if (n == 0)
        return true;

    // Has to run before the drive ramp is converted in place, since the table is looked up in dB.
    // The ramp is linear from the previous block's end to the new target: from 1.0 to 0.5 over
    // four samples it gives 0.875, 0.75, 0.625, 0.5.
    if (mAutoComp)
    {
        const float target = Pow10Db(CompensationDb(mCurve, mDriveRamp[n - 1]));
        const float step = (target - mCompensationGain) / static_cast<float>(n);
        for (uint32_t i = 0; i < n; ++i)
            mCompensationRamp[i] = mCompensationGain + step * static_cast<float>(i + 1);
        mCompensationGain = mCompensationRamp[n - 1];
    }

    // The drive ramp becomes the linear drive gain.
    DbToGainBlock(n / 4, mDriveRamp, mDriveRamp);

    float* work = mWorkStorage.data();
    for (int ch = 0; ch < mChannelCount; ++ch)
    {
        // A channel without an output buffer is skipped entirely, so its oversampler and stored
        // integral stay as they were.
        float* out = static_cast<uint32_t>(ch) < context.mOutputCount && context.mOutputs ? context.mOutputs[ch]
                                                                                          : nullptr;
        if (out == nullptr)
            continue;
        const float* in = static_cast<uint32_t>(ch) < context.mInputCount && context.mInputs ? context.mInputs[ch]
                                                                                             : nullptr;
        if (in != nullptr)
            for (uint32_t i = 0; i < n; ++i)
                mDriven[i] = in[i] * mDriveRamp[i];
        else
            FillBlock(mDriven, n, 0.0f);
        if (mFeedback)
        {
            // Returns are added after the drive gain, so turning up the drive does not multiply
            // the fed-back signal directly. They still reach the curve when the audio input is
            // absent.
            const uint32_t fbIndex = static_cast<uint32_t>(ch) + 3;
            const float* fb = fbIndex < context.mInputCount ? context.mInputs[fbIndex] : nullptr;
            if (fb != nullptr)
                for (uint32_t i = 0; i < n; ++i)
                    mDriven[i] += fb[i];
        }

        const uint32_t workCount = mOversampling ? 2 * n : n;
        if (mOversampling)
            mOversamplers[ch].Upsample(mDriven, work, n);
        else
            std::copy(mDriven, mDriven + n, work);

        if (mAntiAliasing)
        {
            MultiDistCurve::ShapeBlockAntiAliased(mCurve, work, workCount, mPreviousInput[ch], mPreviousIntegral[ch]);
        }
        else
        {
            MultiDistCurve::ShapeBlock(mCurve, work, workCount);
            mPreviousInput[ch] = work[workCount - 1];
        }

        if (mOversampling)
            mOversamplers[ch].Downsample(work, out, n);
        else
            std::copy(work, work + n, out);

        if (mFeedback)
        {
            // Copied before the in-place scaling below, which keeps output gain and compensation
            // out of the feedback send.
            const uint32_t sendIndex = static_cast<uint32_t>(ch) + 2;
            float* send = sendIndex < context.mOutputCount ? context.mOutputs[sendIndex] : nullptr;
            if (send != nullptr)
                std::copy(out, out + n, send);
        }

        if (mAutoComp)
            for (uint32_t i = 0; i < n; ++i)
                out[i] = out[i] * mOutputRamp[i] * mCompensationRamp[i];
        else
            for (uint32_t i = 0; i < n; ++i)
                out[i] *= mOutputRamp[i];
    }
    return true;
}
} // namespace dsp
