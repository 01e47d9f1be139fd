/*
 * Saturates audio between two complementary shelving filters, so that high frequencies reach the
 * curve louder and are lowered again afterwards. InitImpl allocates the ramps and computes both
 * shelves, ResetImpl clears their memory, and UpdateParameters sets the targets that Process
 * smooths towards. Process works in place in the output buffers, then applies a compensation and
 * output ramp common to all active channels.
 */
#include "engine/distortion/TapeDistortion.h"

#include "engine/core/ModuleParameterFactory.h"
#include "engine/distortion/DistortionHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsp
{
namespace
{
using dsp::parameters::Linear;

float DbToLinear(float dB)
{
    return std::pow(10.0f, dB * 0.05f);
}

// RBJ high shelf at 6 kHz, Q 0.4, for the gain A (the linear amplitude of +/-12 dB) and
// beta = 2 sqrt(A) * 1.25.
TapeDistortion::Shelf HighShelf(float sampleRate, float A, float beta)
{
    // The gain is 1 at DC and A squared at the top, about 3.98 for A = 1.995. Using 1/A with the
    // same Q yields the exact inverse filter, so mPre and mDe cancel for signals that Saturate
    // leaves almost unchanged. Changing one shelf alone breaks this.
    const float w = 37699.113f / sampleRate;
    const float sn = std::sin(w);
    const float cs = std::cos(w);
    const float b = beta * sn; // 2 sqrt(A) alpha
    const float d = (A + 1.0f) - (A - 1.0f) * cs + b;
    TapeDistortion::Shelf s;
    s.b0 = A * ((A + 1.0f) + (A - 1.0f) * cs + b) / d;
    s.b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cs) / d;
    s.b2 = A * ((A + 1.0f) + (A - 1.0f) * cs - b) / d;
    s.a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cs) / d;
    s.a2 = ((A + 1.0f) - (A - 1.0f) * cs - b) / d;
    return s;
}

// Transposed direct form II, in place. y must be computed from the old z1, and z1 from the old z2,
// before either is overwritten.
void RunShelf(const TapeDistortion::Shelf& f, float& s1, float& s2, float* buffer, uint32_t n)
{
    float z1 = s1;
    float z2 = s2;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float x = buffer[i];
        const float y = f.b0 * x + z1;
        z1 = f.b1 * x - f.a1 * y + z2;
        z2 = f.b2 * x - f.a2 * y;
        buffer[i] = y;
    }
    s1 = z1;
    s2 = z2;
}
} // namespace

float TapeDistortion::Saturate(float x)
{
    // c carries the sign and m the magnitude, which makes the curve odd. The pieces meet at about
    // 0.7616 for m = 1 and 0.9640 for m = 2, so new coefficients must be fitted together.
    const float c = x >= 0.0f ? 1.0f : -1.0f;
    const float m = c * x;
    if (m <= 1.0f)
        return (-0.103213973f * m - 0.135191873f) * (x * m) + x;
    if (m <= 2.0f)
        return ((0.085758321f * m - 0.560574174f) * m + 1.28384781f) * x - 0.0474377386f * c;
    // Infinity would make the quotient below infinity over infinity, so the limit is returned
    // directly. The pole at m = 1.49 is out of reach, since that line only sees m above 2.
    if (m == HUGE_VALF)
        return c;
    return (x - 1.50915778f * c) / (m - 1.49084222f);
}

float TapeDistortion::Comp(float d)
{
    // The polynomial is a base-10 exponent of amplitude, not dB. A drive of 0 gives about 1.027
    // and 30 dB about 0.167.
    return std::pow(10.0f, ((8.583335e-6f * d + 0.0003860119f) * d - 0.045649406f) * d + 0.0117381f);
}

TapeDistortion::TapeDistortion(std::string name) : UnitModule(std::move(name), 5, 4, kParameterCount)
{
    AddParameter(ModuleParameter("Stereo", 2u, 0.0f, 1.0f));
    AddParameter(Linear("Drive", -30.0f, 30.0f));
    AddParameter(Linear("OutputGain", -30.0f, 30.0f));
    AddParameter(ModuleParameter("ConfFeedbackOn", 2u, 0.0f, 1.0f));
    SetParameter(kStereo, 1.0f);
    MarkDirty(kStereo);
    SetParameterPlain(kDrive, 0.0f);
    MarkDirty(kDrive);
    SetParameterPlain(kOutputGain, 0.0f);
    MarkDirty(kOutputGain);
    SetParameter(kConfFeedbackOn, 0.0f);
    MarkDirty(kConfFeedbackOn);
}

TapeDistortion::~TapeDistortion() = default;

void TapeDistortion::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mMaximumBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    AllocateChannelBuffers(mMaximumBlockSize, mBufferStorage, mDriveRamp, mOutputRamp, mCompRamp);
    mInvMaximumBlockSize = mMaximumBlockSize > 0 ? 1.0f / static_cast<float>(mMaximumBlockSize) : 1.0f;
    mPre = HighShelf(sampleRate, 1.9952624f, 3.531344f);
    mDe = HighShelf(sampleRate, 0.5011872f, 1.7698644f);
    for (SmootherInterpLPF* smoother : {&mDriveSmoother, &mOutputSmoother})
    {
        smoother->Prepare(sampleRate, 1);
        smoother->SetRampLength(mMaximumBlockSize);
    }
}

void TapeDistortion::ClearFilters()
{
    for (uint32_t c = 0; c < 2; ++c)
        mPreS1[c] = mPreS2[c] = mDeS1[c] = mDeS2[c] = 0.0f;
}

void TapeDistortion::ResetImpl(bool)
{
    ClearFilters();
}

bool TapeDistortion::UpdateParameters(const ProcessContext& context)
{
    // Drive, compensation and output gain all start at their current values. Setting mCompState as
    // well keeps the first block from ramping the compensation while the drive stands still.
    if (mNeedsUpdate)
    {
        const float d = BoundedModulatedPlain(mParameters[kDrive], context, 2);
        mDriveSmoother.Jump(d);
        mCompState = Comp(d);
        mOutputSmoother.Jump(DbToLinear(BoundedPlain(mParameters[kOutputGain])));
    }
    // The filters are cleared with the channel count, so a channel that is switched back on does
    // not resume from old memory.
    if (IsDirty(kStereo))
    {
        mChannelCount = mParameters[kStereo].GetNormalized() >= 0.5f ? 2u : 1u;
        ClearFilters();
    }
    const float d = BoundedModulatedPlain(mParameters[kDrive], context, 2);
    if (static_cast<double>(d) != mDriveSmoother.GetRampValue())
        mDriveSmoother.SetTarget(d);
    if (IsDirty(kOutputGain))
    {
        // Output gain is smoothed as a linear factor, whereas drive is smoothed in dB and
        // converted per sample in Process.
        const float g = DbToLinear(BoundedPlain(mParameters[kOutputGain]));
        if (static_cast<double>(g) != mOutputSmoother.GetRampValue())
            mOutputSmoother.SetTarget(g);
    }
    if (IsDirty(kConfFeedbackOn))
        mFeedback = BoundedPlain(mParameters[kConfFeedbackOn]) > 0.5f;
    return true;
}

bool TapeDistortion::Process(const ProcessContext& context)
{
    const uint32_t n = std::min(context.mBlockSize & ~3u, mMaximumBlockSize);
    if (n == 0 || mDriveRamp == nullptr)
        return true;
    mDriveSmoother.ProcessBlock(mDriveRamp, n);

    for (uint32_t c = 0; c < mChannelCount; ++c)
    {
        float* out = OutputOrNull(context, c);
        // A channel without an output is skipped entirely, its send included, because out is also
        // the working buffer.
        if (out == nullptr)
            continue;
        const float* in = InputOrNull(context, c);
        const float* feedback = mFeedback ? InputOrNull(context, c + 3) : nullptr;
        for (uint32_t i = 0; i < n; ++i)
        {
            float v = in != nullptr ? in[i] * CephesDbToGain(mDriveRamp[i]) : 0.0f;
            if (feedback != nullptr)
                v += feedback[i];
            out[i] = v;
        }
        RunShelf(mPre, mPreS1[c], mPreS2[c], out, n);
        for (uint32_t i = 0; i < n; ++i)
            out[i] = Saturate(out[i]);
        RunShelf(mDe, mDeS1[c], mDeS2[c], out, n);
        // Taken before the final loop, which scales out in place.
        if (mFeedback)
            if (float* send = OutputOrNull(context, c + 2))
                std::memcpy(send, out, n * sizeof(float));
    }

    // Both ramps advance once per block, outside the channel loop, so that every active channel
    // gets the same gains. The compensation aims at the drive reached by the last sample.
    mCompState = RenderLinearRamp(n, mCompRamp, mCompState, Comp(mDriveRamp[n - 1]), mInvMaximumBlockSize);
    mOutputSmoother.ProcessBlock(mOutputRamp, n);
    for (uint32_t c = 0; c < mChannelCount; ++c)
        if (float* out = OutputOrNull(context, c))
            for (uint32_t i = 0; i < n; ++i)
                out[i] *= mCompRamp[i] * mOutputRamp[i];
    return true;
}
} // namespace dsp
