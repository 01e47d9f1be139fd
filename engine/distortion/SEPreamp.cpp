/*
 * Runs one or two channels through a gain ramp, a tabulated clipping curve and a biquad low-pass,
 * one block at a time. InitImpl has to come first, because it sizes the scratch buffers and
 * computes the filter for the sample rate; without buffers Process returns early and leaves the
 * outputs untouched. UpdateParameters then caches the settings and sets the gain target that
 * Process ramps towards. Filter memory and compensation level carry over from block to block.
 */
#include "engine/distortion/SEPreamp.h"

#include "engine/core/ParameterNameList.h"
#include "engine/core/ModuleParameterFactory.h"
#include "engine/distortion/DistortionHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsp
{
namespace
{
// Rows must start at index 0, rise strictly and end at kTableSize - 1: BuildTable divides by the
// gap between neighbours and fills only the entries they span.
struct Row
{
    int index;
    float value;
};

// The measured curve at selected entries; every entry between two of these rows lies within 0.001 of
// the straight line joining them, so the full table is built by linear interpolation between them.
constexpr Row kRows[] = {
    {0, -0.323923f},   {100, -0.323758f}, {200, -0.323432f}, {250, -0.323142f}, {300, -0.322478f}, {320, -0.322191f},
    {328, -0.321764f}, {332, -0.321083f}, {336, -0.319678f}, {340, -0.317210f}, {344, -0.313348f}, {348, -0.308034f},
    {352, -0.301604f}, {356, -0.294423f}, {360, -0.286855f}, {368, -0.271444f}, {380, -0.247633f}, {400, -0.206844f},
    {450, -0.105238f}, {500, -0.004020f}, {502, -0.000001f}, {550, 0.095968f},  {600, 0.194052f},  {620, 0.233132f},
    {632, 0.259962f},  {640, 0.277333f},  {648, 0.291658f},  {652, 0.296810f},  {656, 0.300426f},  {660, 0.302801f},
    {664, 0.304260f},  {668, 0.305128f},  {676, 0.305987f},  {684, 0.306157f},  {700, 0.305955f},  {800, 0.306051f},
    {1004, 0.306038f},
};

std::array<float, SEPreamp::kTableSize> BuildTable()
{
    std::array<float, SEPreamp::kTableSize> table {};
    constexpr std::size_t kRowCount = sizeof(kRows) / sizeof(kRows[0]);
    for (std::size_t r = 0; r + 1 < kRowCount; ++r)
    {
        const Row& a = kRows[r];
        const Row& b = kRows[r + 1];
        // The upper end is left to the next segment, which starts there with t = 0. Entry 225,
        // between rows 200 and 250, has t = 0.5 and becomes about -0.323287.
        for (int i = a.index; i < b.index; ++i)
        {
            const double t = static_cast<double>(i - a.index) / static_cast<double>(b.index - a.index);
            table[static_cast<std::size_t>(i)] = static_cast<float>(static_cast<double>(a.value) +
                                                                    t * (static_cast<double>(b.value) - a.value));
        }
    }
    // The half-open segments stop at entry 1003, so the last entry is written here.
    table[SEPreamp::kTableSize - 1] = kRows[kRowCount - 1].value;
    return table;
}

const std::array<float, SEPreamp::kTableSize> kTable = BuildTable();

using dsp::parameters::Linear;

float DbToLinear(float dB)
{
    return std::pow(10.0f, dB * 0.05f);
}
} // namespace

const std::array<float, SEPreamp::kTableSize>& SEPreamp::TransferTable()
{
    return kTable;
}

float SEPreamp::Shape(float v)
{
    const float u = v > -1.0f ? (v < 1.0f ? v : 1.0f) : -1.0f; // NaN clips to -1
    // Clipping bounds the index: u = -1 gives p of about 2 and u = 1 about 1001, so entries i and
    // i + 1 both exist. Zero lands at about 501.5, between -0.00201 and -0.000001, so silence
    // comes out near -0.001, a small DC offset.
    const float p = (u + 1.004004f) * 499.5f;
    const auto i = static_cast<std::size_t>(p);
    return kTable[i] + (kTable[i + 1] - kTable[i]) * (p - static_cast<float>(i));
}

// A rational function whose denominator has no real root, so it does not vanish for any g. 0 dB
// gives about +0.76 dB and 20 dB about -6.2 dB, which takes back only part of the drive.
float SEPreamp::CompDb(float g)
{
    return (0.7632391f - 0.6562034f * g) / (1.0f + (0.03249169f + 0.00086249f * g) * g);
}

SEPreamp::SEPreamp() : UnitModule("SEPreamp", 5, 4, kParameterCount)
{
    // The order of these calls must match the Parameter enum, which indexes mParameters.
    AddParameter(Linear(SEPreampParameterNames[kGain], 0.0f, 60.0f));
    AddParameter(ModuleParameter(SEPreampParameterNames[kStereo], 2u, 0.0f, 1.0f));
    AddParameter(ModuleParameter(SEPreampParameterNames[kConfAutoComp], 2u, 0.0f, 1.0f));
    AddParameter(ModuleParameter(SEPreampParameterNames[kConfFeedbackOn], 2u, 0.0f, 1.0f));
    AddParameter(Linear(SEPreampParameterNames[kConfGainStagingIn], -60.0f, 60.0f));
    AddParameter(Linear(SEPreampParameterNames[kConfGainStagingOut], -60.0f, 60.0f));
    SetParameterPlain(kConfAutoComp, 0.0f);
    SetParameter(kConfFeedbackOn, 0.0f);
    SetParameterPlain(kConfGainStagingIn, 0.0f);
    SetParameterPlain(kConfGainStagingOut, 0.0f);
    SetAllParametersDirty(true);
}

SEPreamp::~SEPreamp() = default;

void SEPreamp::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mSampleRate = sampleRate;
    // Bilinear low-pass with alpha = sin(w) / (2 Q), Q = 0.7. The numerator and denominator sums
    // are equal, so the gain at DC is 1. At 48 kHz w is about 1.374, mB0 0.237 and mB1 0.473.
    const float w = 65973.4453f / sampleRate;
    const float sn = std::sin(w);
    const float cs = std::cos(w);
    const float alpha = sn * 0.714285731f;
    const float d = 1.0f + alpha;
    mB1 = (1.0f - cs) / d;
    mB0 = mB1 / 2.0f;
    mB2 = mB0;
    mA1 = -2.0f * cs / d;
    mA2 = (1.0f - alpha) / d;

    mMaximumBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    AllocateChannelBuffers(mMaximumBlockSize, mBufferStorage, mGainRamp, mCompRamp, mGained[0], mGained[1]);
    mGainSmoother.SetSampleRate(sampleRate);
    mGainSmoother.SetSamplesPerStep(1);
    mGainSmoother.UpdateCoefficients();
    mGainSmoother.SetRampLength(mMaximumBlockSize);
    mInvMaximumBlockSize = mMaximumBlockSize > 0 ? 1.0f / static_cast<float>(mMaximumBlockSize) : 1.0f;
}

void SEPreamp::ResetImpl(bool)
{
    mLowPass[0] = LowPassState {};
    mLowPass[1] = LowPassState {};
    mAutoComp = BoundedPlain(mParameters[kConfAutoComp]) > 0.5f;
}

bool SEPreamp::UpdateParameters(const ProcessContext& context)
{
    if (IsAnyDirty())
    {
        // Jumps straight to the current gain instead of gliding to it. The staging is read from
        // its parameter because mStagingIn is refreshed only further down.
        if (mNeedsUpdate)
            mGainSmoother.Jump(BoundedModulatedPlain(mParameters[kGain], context, 2) +
                               BoundedPlain(mParameters[kConfGainStagingIn]));
        if (IsDirty(kStereo))
            mChannelCount = BoundedPlain(mParameters[kStereo]) > 0.5f ? 2u : 1u;
        if (IsDirty(kConfAutoComp))
            mAutoComp = BoundedPlain(mParameters[kConfAutoComp]) > 0.5f;
        if (IsDirty(kConfFeedbackOn))
            mFeedback = BoundedPlain(mParameters[kConfFeedbackOn]) > 0.5f;
        if (IsDirty(kConfGainStagingIn))
            mStagingIn = BoundedPlain(mParameters[kConfGainStagingIn]);
        if (IsDirty(kConfGainStagingOut))
            mOutputGain = DbToLinear(BoundedPlain(mParameters[kConfGainStagingOut]));
    }
    // Evaluated on every call, since the modulation input can move while no parameter is dirty.
    const float g = BoundedModulatedPlain(mParameters[kGain], context, 2) + mStagingIn;
    if (static_cast<double>(g) != mGainSmoother.GetRampValue())
        mGainSmoother.SetTarget(g);
    return true;
}

bool SEPreamp::Process(const ProcessContext& context)
{
    // Rounded down to a multiple of four and capped at the length of the scratch buffers: 67
    // samples become 64.
    const uint32_t n = std::min(context.mBlockSize & ~3u, mMaximumBlockSize);
    if (n == 0 || mGainRamp == nullptr)
        return true;
    mGainSmoother.ProcessBlock(mGainRamp, n);

    for (uint32_t c = 0; c < mChannelCount; ++c)
    {
        float* out = OutputOrNull(context, c);
        if (out == nullptr)
            continue;
        const float* in = InputOrNull(context, c);
        const float* feedback = mFeedback ? InputOrNull(context, c + 3) : nullptr;
        float* gained = mGained[c];
        // The whole input is read into mGained before out is written, so a channel may use one
        // buffer for both. Feedback is added after the gain and is therefore not amplified by it.
        for (uint32_t i = 0; i < n; ++i)
        {
            float v = in != nullptr ? in[i] * CephesDbToGain(mGainRamp[i]) : 0.0f;
            if (feedback != nullptr)
                v += feedback[i];
            gained[i] = v;
        }
        LowPassState s = mLowPass[c];
        for (uint32_t i = 0; i < n; ++i)
        {
            const float t = Shape(gained[i]);
            const float y = mB0 * t + mB1 * s.x1 + mB2 * s.x2 - mA1 * s.y1 - mA2 * s.y2;
            s.x2 = s.x1;
            s.x1 = t;
            s.y2 = s.y1;
            s.y1 = y;
            out[i] = y;
        }
        mLowPass[c] = s;
        // The send must be copied here, because the loops below scale out in place.
        if (mFeedback)
            if (float* send = OutputOrNull(context, c + 2))
                std::memcpy(send, out, n * sizeof(float));
    }

    if (mAutoComp)
    {
        // Follows the smoothed gain at the end of the block, input staging included, so the
        // compensation moves with the gain actually applied.
        const float target = DbToLinear(CompDb(mGainRamp[n - 1]));
        mCompState = RenderLinearRamp(n, mCompRamp, mCompState, target, mInvMaximumBlockSize);
        for (uint32_t c = 0; c < mChannelCount; ++c)
            if (float* out = OutputOrNull(context, c))
                for (uint32_t i = 0; i < n; ++i)
                    out[i] *= mCompRamp[i] * mOutputGain;
    }
    else
    {
        for (uint32_t c = 0; c < mChannelCount; ++c)
            if (float* out = OutputOrNull(context, c))
                ScaleBlock(n, out, out, mOutputGain);
    }
    return true;
}
} // namespace dsp
