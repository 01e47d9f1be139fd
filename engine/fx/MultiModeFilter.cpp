/*
 * Filters one or two channels through the mode picked from an installed list, using one-pole
 * stages, a cascade of state-variable sections or a comb line. UpdateParameters has to run before
 * Process for a block: it decides on mode switches and bypass, advances the smoothers and fills
 * the per-sample buffers that Process then reads. ApplyMode is the one place where the mode,
 * family and section count change, and it clears the filter memory as it does so.
 * ComputeCoefficients turns the current frequency, Q, bell gain and comb amount into coefficients,
 * per block or, under audio-rate FM, per sample. ProcessFade scales the finished output, and its
 * state tells UpdateParameters when a faded switch may take place.
 */
#include "engine/fx/MultiModeFilter.h"

#include "engine/core/ModuleParameterFactory.h"
#include "engine/core/PlainRange.h"
#include "engine/core/FastMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dsp
{
namespace
{
constexpr float kPi = 3.1415927f;

// Per mode ID: family (0 one-pole, 1 state-variable, 2 comb) and the number of sections.
constexpr int32_t kFamilies[MultiModeFilter::kModeIdCount] = {0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1,
                                                              1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
// The family 1 loops in Process run this many sections in series, and ComputeGainCompensation uses
// the count less one as its table row. One-pole and comb modes carry 1 here, but their loops do
// not read it.
constexpr int32_t kStageCounts[MultiModeFilter::kModeIdCount] = {1, 1, 2, 3, 1, 1, 2, 3, 1, 1, 2,
                                                                 3, 1, 2, 3, 1, 2, 3, 1, 1, 1};

// Bass compensation in dB over Q: index 0 at Q 0.5, one entry per 0.5 of Q.
constexpr float kBassCompensationDb[31] = {
    -31.0f,    -23.72727f, -16.45455f, -14.02865f, -12.81447f, -11.60029f, -10.38611f, -9.67724f,
    -9.20398f, -8.73071f,  -8.25745f,  -7.86912f,  -7.58209f,  -7.29506f,  -7.00804f,  -6.72101f,
    -6.43398f, -6.14696f,  -6.0f,      -6.0f,      -6.0f,      -6.0f,      -6.0f,      -6.0f,
    -6.0f,     -6.0f,      -6.0f,      -6.0f,      -6.0f,      -6.0f,      -6.0f};

// Gain compensation in dB at these Qs, per section count; linear in between.
constexpr float kCompensationQs[6] = {0.5f, 1.25f, 2.5f, 5.0f, 10.0f, 15.0f};
// The row is the section count less one and the column matches kCompensationQs, so three sections
// at Q 2.5 give -10 dB.
constexpr float kPassCompensationDb[3][6] = {
    {0.0f, -1.0f, -2.0f, -3.0f, -5.0f, -6.0f},
    {0.0f, -1.5f, -3.0f, -11.0f, -22.0f, -28.0f},
    {0.0f, -3.0f, -10.0f, -22.0f, -36.0f, -48.0f},
};
// A section's band output peaks at a gain equal to Q, which at Q 0.5 is about -6 dB, so the first
// entry of the one-section row lifts the peak back to unity.
constexpr float kBandPassCompensationDb[3][6] = {
    {6.0f, 4.0f, 2.0f, -2.0f, -6.0f, -8.0f},
    {12.0f, 6.0f, 0.0f, -12.0f, -22.0f, -24.0f},
    {20.0f, 10.0f, -3.0f, -18.0f, -36.0f, -48.0f},
};

// True for the state-variable low-pass (1 to 3) and high-pass (5 to 7) cascades. The one-pole
// modes 0 and 4 are left out because they have no resonance to compensate.
bool IsPassBand(int32_t id)
{
    return (id >= 1 && id <= 3) || (id >= 5 && id <= 7);
}
bool IsBandPass(int32_t id)
{
    return id >= 9 && id <= 11;
}

using dsp::parameters::Exponential;

float Clamp(float x, float lo, float hi)
{
    // The negated comparison also catches NaN, which therefore becomes lo instead of reaching the
    // coefficients.
    if (!(x >= lo))
        return lo;
    return x > hi ? hi : x;
}
} // namespace

MultiModeFilter::MultiModeFilter(std::string name)
    : UnitModule(std::move(name), static_cast<int32_t>(kInputCount), 2, kParameterCount)
{
    // The order of these calls has to match ParameterIndex, because the parameters are addressed
    // by position from here on.
    AddParameter(ModuleParameter("Stereo"));
    AddParameter(ModuleParameter("Mode", 21, 0.0f, 1.0f));
    AddParameter(Exponential("Freq", 20.0f, 20000.0f, 6.0f));
    AddParameter(Exponential("CombFreq", 20.0f, 2000.0f, 6.0f));
    AddParameter(Exponential("Q", 0.5f, 15.0f, 5.0f));
    AddParameter(ModuleParameter("Gain", MappingTools::kMappingLinear, -15.0f, 15.0f, 1.0f));
    AddParameter(ModuleParameter("FMAmount"));
    AddParameter(ModuleParameter("ConfBypassOnOpen"));
    AddParameter(ModuleParameter("ConfFadeOnModeChange"));
    AddParameter(ModuleParameter("ConfGainCompensationOn"));
    AddParameter(ModuleParameter("BassComp"));
    AddParameter(ModuleParameter("ConfFMAudioRate", 2, 0.0f, 1.0f));

    // Mode 1 matches the initial mModeId and the fallback in ListedModeId, so an instance without
    // a mode list acts as a one-section low-pass.
    SetParameterPlain(kMode, 1.0f);
    SetParameterPlain(kFreq, 20000.0f);
    SetParameterPlain(kCombFreq, 2000.0f);
    SetParameterPlain(kQ, 0.70710677f);
    SetParameterPlain(kGain, 0.0f);
    SetParameter(kConfGainCompensationOn, 1.0f);

    // Until a list is installed no mode is on offer, so GetModeIndex gives -1 for each ID.
    std::fill(std::begin(mModeIndex), std::end(mModeIndex), -1.0f);
    mFrequencySmoother.SetTime(0.004);
    mQSmoother.SetTime(0.1);
    mBellGainSmoother.SetTime(0.004);
}

MultiModeFilter::~MultiModeFilter() = default;

void MultiModeFilter::SetModeList(std::span<const int32_t> modeIds)
{
    // The list is frozen once Init has run, because InitImpl sizes the comb lines only when the
    // list holds a comb mode.
    if (mInitialised || modeIds.empty())
        return;
    mModeList.assign(modeIds.begin(), modeIds.end());
    SetParameterDiscreteRange(kMode, static_cast<uint32_t>(mModeList.size()), 0.0f, 1.0f);
    std::fill(std::begin(mModeIndex), std::end(mModeIndex), -1.0f);
    // IDs outside 0 to 20 keep their place in the list but get no index here, and ListedModeId
    // reads them as mode 1. For a repeated ID the last position wins: {1, 5, 1} gives index 2 for
    // mode 1.
    for (size_t i = 0; i < mModeList.size(); ++i)
        if (mModeList[i] >= 0 && mModeList[i] < kModeIdCount)
            mModeIndex[mModeList[i]] = static_cast<float>(i);
}

float MultiModeFilter::GetModeIndex(int32_t modeId) const
{
    return modeId >= 0 && modeId < kModeIdCount ? mModeIndex[modeId] : -1.0f;
}

void MultiModeFilter::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mSampleRate = sampleRate;
    mInvSampleRate = 1.0f / sampleRate;
    mMaximumBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    // At least one step keeps the divisions by the block size finite when the prepared size is
    // zero.
    const uint32_t steps = mMaximumBlockSize > 0 ? mMaximumBlockSize : 1u;
    mInvBlockSize = 1.0f / static_cast<float>(steps);

    float* buffers[5] = {};
    AllocateChannelBuffers(mMaximumBlockSize, mBufferStorage, buffers);
    // Process accepts blocks up to this rounded size, so a prepared size of 30 allows 32 samples.
    mBlockCapacity = mMaximumBlockSize > 0 ? RoundUpToMultipleOf4(mMaximumBlockSize) : 0u;
    mCombDelays = buffers[0];
    mGainCompensation = buffers[1];
    mBassGain = buffers[2];
    mFMFrequencies = buffers[3];
    mSilence = buffers[4];
    // This buffer stands in for absent audio inputs in Process, so it must stay zero and must not
    // be written to afterwards.
    if (mSilence != nullptr)
        FillBlock(mSilence, mBlockCapacity, 0.0f);

    const bool hasComb = std::find_if(mModeList.begin(), mModeList.end(),
                                      [](int32_t id) { return id == 19 || id == 20; }) != mModeList.end();
    // At 48 kHz the longest delay is 48000 / 20 = 2400 samples and the line gets 2405. Without a
    // comb mode in the list the lines are not sized here.
    if (hasComb)
        for (DelayLineBase<float>& line : mCombLines)
            line.Resize(static_cast<int>(sampleRate / 20.0f) + 5); // 20 Hz is the lowest "CombFreq"

    // The range ends are sorted because mMin may be the larger of the two. They bound the FM
    // result and mark the fully open positions for the bypass.
    mFrequencyMin = std::min(mParameters[kFreq].mMin, mParameters[kFreq].mMax);
    mFrequencyMax = std::max(mParameters[kFreq].mMin, mParameters[kFreq].mMax);

    // These three smoothers advance once per block through Next, so they are prepared with the
    // block length as their step.
    for (SmootherLPF* smoother : {&mFrequencySmoother, &mQSmoother, &mBellGainSmoother})
        smoother->Prepare(sampleRate, steps);
    // Chosen so that the last sample of a full-size fade reaches exactly 1. With blocks of 64 the
    // step is 1/1599, and the final sample of block 24 has position 24 * 64 + 63 = 1599.
    mFadeStep = 1.0f / (static_cast<float>(kFadeBlocks) * static_cast<float>(steps) - 1.0f);

    // A full sweep of the comb's delay range (20 to 2000 Hz) takes 0.03 s.
    mCombDelaySmoother.SetSampleRate(sampleRate);
    // The delay is smoothed per sample, since UpdateParameters fills mCombDelays with one value
    // for each sample of the block.
    mCombDelaySmoother.SetSamplesPerStep(1);
    mCombDelaySmoother.SetTime(0.03f);
    // At 48 kHz the span is 2400 - 24 = 2376 samples.
    mCombDelaySmoother.SetSpan(sampleRate / 20.0f - sampleRate / 2000.0f);
    mCombDelaySmoother.UpdateCoefficients();

    for (SmootherInterpLPF* smoother : {&mGainCompensationSmoother, &mBassGainSmoother})
        smoother->Prepare(sampleRate, 1, steps);

    mInitialised = true;
    mFMAudioOption = GetParameterPlain(kConfFMAudioRate) > 0.5f;
}

// Drops a running fade. Counter 0 while idle makes the next update compare the wanted mode with
// the current one. The filter memory is not touched here but in ApplyMode.
void MultiModeFilter::ResetImpl(bool)
{
    mGainCompensationOption = mParameters[kConfGainCompensationOn].GetNormalized() > 0.5f;
    mFadeState = kFadeIdle;
    mFadeCounter = 0;
}

const float* MultiModeFilter::Input(const ProcessContext& context, uint32_t index) const
{
    return index < context.mInputCount && context.mInputs != nullptr ? context.mInputs[index] : nullptr;
}

// Maps the "Mode" value to a mode ID that is valid as an index into kFamilies and kStageCounts.
// With the list {0, 4, 8}, a plain value of 1 gives mode 4.
int32_t MultiModeFilter::ListedModeId() const
{
    if (mModeList.empty())
        return 1; // no list installed: the construction mode
    // A const method cannot refresh the parameter's cached plain value, so a stale one is
    // converted locally.
    const float plain = mParameters[kMode].mState == ModuleParameter::kStatePlainStale
                            ? mParameters[kMode].NormalizedToPlain(mParameters[kMode].mNormalized)
                            : mParameters[kMode].mPlain;
    const int32_t last = static_cast<int32_t>(mModeList.size()) - 1;
    // A negative or NaN value selects the first entry, and one beyond the list selects the last.
    const int32_t index = plain >= 0.0f ? std::min(static_cast<int32_t>(plain), last) : 0;
    const int32_t id = mModeList[static_cast<size_t>(index)];
    return id >= 0 && id < kModeIdCount ? id : 1;
}

// Delay in samples for one period of the comb frequency: at 48 kHz, 2000 Hz gives 24 and 20 Hz
// gives 2400. It shares its modulation input with "Freq".
float MultiModeFilter::ReadCombDelay(const ProcessContext& context)
{
    return mSampleRate / ModulatedPlainInRange(mParameters[kCombFreq], context, kInputFreq);
}

// The comb modes reuse the "Q" control as an amount from 0 to 1. Modulation is added to the
// normalised value, not to the Q itself, and the first sample of the block counts for the whole
// block.
float MultiModeFilter::ReadCombAmount(const ProcessContext& context)
{
    const float* modulation = context.ActiveInput(kInputQ);
    const float normalised = mParameters[kQ].GetNormalized();
    return modulation != nullptr ? ClampNormalized(normalised + modulation[0]) : ClampNormalized(normalised);
}

float MultiModeFilter::BassCompensationGain() const
{
    // Q 0.5 maps to position 0 and Q 15 to 29. Capping the index at 29 keeps index + 1 inside the
    // 31 entries. Q 1.25 gives position 1.5, halfway between -23.73 and -16.45 dB, so about -20.09
    // dB or a gain of 0.099.
    const float position = std::clamp(2.0f * mQ - 1.0f, 0.0f, 30.0f);
    const int32_t index = std::min(static_cast<int32_t>(position), 29);
    const float fraction = position - static_cast<float>(index);
    const float db = kBassCompensationDb[index] +
                     (kBassCompensationDb[index + 1] - kBassCompensationDb[index]) * fraction;
    return std::pow(10.0f, db / 20.0f);
}

float MultiModeFilter::ClampFrequency(float frequency) const
{
    return Clamp(frequency, mFrequencyMin, mFrequencyMax);
}

float MultiModeFilter::ComputeGainCompensation() const
{
    const int32_t id = mModeId;
    // These modes have no compensation curve, so they run at unity gain, as does any mode when the
    // option is off.
    if (!mGainCompensationOption || mFamily == 0 || (id >= 12 && id <= 18) || id == 20)
        return 1.0f;
    if (id == 19)
    {
        // A cubic in the feedback gain: close to 1 without feedback and about 0.22 at the largest
        // gain, 0.99.
        const float g = mCombGain;
        return 1.00086f - 0.5438554f * g + 1.296221f * g * g - 1.560468f * g * g * g;
    }
    // With bass compensation chosen, the level is handled by mBassGain around the cascade instead.
    // The feedback comb has already returned above and keeps its curve.
    if (mBassOption)
        return 1.0f;
    if (!IsPassBand(id) && !IsBandPass(id))
        return 1.0f;
    // The table gives the breakpoints; between them the dB value is interpolated linearly.
    const float q = mQ;
    // Q up to 1.25 stays in segment 0. Above that, the first segment whose upper breakpoint
    // reaches Q is taken, with the last one as default. For one low-pass section at Q 7.5 that is
    // segment 3, midway between -3 and -5 dB, so -4 dB or a gain of about 0.63.
    int32_t segment = 0;
    if (q > kCompensationQs[1])
    {
        segment = 4;
        for (int32_t s = 1; s < 5; ++s)
            if (kCompensationQs[s + 1] >= q)
            {
                segment = s;
                break;
            }
    }
    const int32_t row = std::clamp(mStages - 1, 0, 2);
    const float* db = IsBandPass(id) ? kBandPassCompensationDb[row] : kPassCompensationDb[row];
    const float q0 = kCompensationQs[segment];
    const float q1 = kCompensationQs[segment + 1];
    const float value = db[segment] + (db[segment + 1] - db[segment]) * (q - q0) / (q1 - q0);
    return std::pow(10.0f, value / 20.0f);
}

// Switches to the listed mode at once, with no glide from the old one. UpdateParameters calls it
// on the first update, on an unfaded mode change, or at the silent point between fade-out and
// fade-in.
void MultiModeFilter::ApplyMode(const ProcessContext& context)
{
    mModeId = ListedModeId();
    mBassOption = mParameters[kBassComp].GetNormalized() > 0.5f;
    const int32_t id = mModeId;
    // One-pole modes and modes 12 to 18 ignore the bass option. It stays set for the combs too,
    // but their branch in Process does not use it.
    mBassActive = mBassOption && !(id == 0 || id == 4 || id == 8 || (id >= 12 && id <= 18));
    mFamily = kFamilies[id];
    mStages = kStageCounts[id];
    // Extra drive into the saturating cascade for the band-pass modes, growing with the section
    // count. The output division by mBassGain does not take it back out.
    mBassFactor = id == 9 ? 2.0f : id == 10 ? 4.0f : id == 11 ? 10.0f : 1.0f;

    mQ = ModulatedPlainInRange(mParameters[kQ], context, kInputQ);
    mInvQ = 1.0f / mQ;
    mCombAmount = ReadCombAmount(context);
    mFrequency = ModulatedPlainInRange(mParameters[kFreq], context, kInputFreq);
    const float gainDb = ModulatedPlainInRange(mParameters[kGain], context, kInputGain);
    mBellGain = std::pow(10.0f, gainDb / 20.0f);

    // Has to follow the family assignment, because only the memory of the current family is
    // cleared.
    ClearFilterState(context);
    ComputeCoefficients();

    // The smoothers start at their targets, so the new mode does not open with a sweep from the
    // old mode's settings.
    mQSmoother.Jump(mQ);
    mFrequencySmoother.Jump(mFrequency);
    // This smoother holds decibels, not the linear gain, in line with how UpdateParameters reads
    // it.
    mBellGainSmoother.Jump(gainDb);
    mCombDelaySmoother.Jump(ReadCombDelay(context));
    // Comes after ComputeCoefficients because the feedback comb's compensation depends on the
    // mCombGain set there.
    mGainCompensationSmoother.Jump(ComputeGainCompensation());
    if (mBassActive)
        mBassGainSmoother.Jump(BassCompensationGain());
}

void MultiModeFilter::ClearFilterState(const ProcessContext& context)
{
    switch (mFamily)
    {
    case 0:
        mState[0] = mState[1] = 0.0f;
        mHighState[0] = mHighState[1] = 0.0f;
        break;
    case 1:
        for (int32_t s = 0; s < 3; ++s)
            for (int32_t c = 0; c < 2; ++c)
                mIc1[s][c] = mIc2[s][c] = 0.0f;
        break;
    default:
        // The delay jumps to its target along with the clearing, so the emptied line does not
        // start with a glide from an old delay.
        mCombDelaySmoother.Jump(ReadCombDelay(context));
        for (DelayLineBase<float>& line : mCombLines)
            line.Clear();
        break;
    }
}

void MultiModeFilter::ComputeCoefficients()
{
    const int32_t id = mModeId;
    const float fs = mSampleRate;
    // The printed frequency ranges stay below 0.46 fs at the supported rates; this only keeps the
    // prewarping defined at lower rates.
    const float f = std::min(mFrequency, 0.49f * fs);
    if (mFamily == 0)
    {
        if (id == 0 || id == 8)
        {
            // Bilinear low-pass with unity gain at DC. At a quarter of the sample rate c is 1, so
            // mB0 and mB1 are 0.5 and mA1 is 0.
            const float c = std::tan(kPi * f / fs);
            mB0 = mB1 = 1.0f / (1.0f / c + 1.0f);
            mA1 = (1.0f - 1.0f / c) * mB0;
        }
        if (id == 4 || id == 8)
        {
            // The high-pass uses pi * f / fs directly where the low-pass takes its tangent.
            const float b = fs / (kPi * f);
            const float h = 1.0f / (b + 1.0f);
            if (id == 4)
            {
                mB0 = h * b;
                mB1 = -h * b;
                mA1 = (1.0f - b) * h;
            }
            else
            {
                mHighB0 = h * b;
                mHighB1 = -h * b;
                mHighA1 = 0.5f * h - 0.5f * h * b;
            }
        }
        return;
    }
    if (mFamily == 1)
    {
        // The glide starts from the previous targets, not from wherever the last block stopped.
        // After ApplyMode, UpdateParameters calls this a second time in the same block when
        // audio-rate FM is off, so the new mode starts from its own coefficients and not the old
        // mode's. Under audio-rate FM each sample starts from the previous sample's target, so the
        // coefficients trail by about one sample.
        mSvfA1 = mSvfA1Target;
        mSvfA2 = mSvfA2Target;
        mSvfA3 = mSvfA3Target;
        mSvfM1 = mSvfM1Target;
        const float g = std::tan(kPi * f / fs);
        const float k = mInvQ;
        mSvfA1Target = 1.0f / (g * (g + k) + 1.0f);
        mSvfA2Target = mSvfA1Target * g;
        mSvfA3Target = mSvfA2Target * g;
        // The output is m0 * input + m1 * band + m2 * low, and at the cutoff the band signal is
        // 1/k times the input. So at the cutoff -k cancels the input (15 to 17), -2k inverts it
        // (12 to 14), and (gain - 1) * k yields exactly the bell gain (18).
        if (id <= 3)
        {
            mSvfM0 = 0.0f, mSvfM1Target = 0.0f, mSvfM2 = 1.0f;
        }
        else if (id <= 7)
        {
            mSvfM0 = 1.0f, mSvfM1Target = -k, mSvfM2 = -1.0f;
        }
        else if (id <= 11)
        {
            mSvfM0 = 0.0f, mSvfM1Target = 1.0f, mSvfM2 = 0.0f;
        }
        else if (id <= 14)
        {
            mSvfM0 = 1.0f, mSvfM1Target = -2.0f * k, mSvfM2 = 0.0f;
        }
        else if (id <= 17)
        {
            mSvfM0 = 1.0f, mSvfM1Target = -k, mSvfM2 = 0.0f;
        }
        else
        {
            mSvfM0 = 1.0f, mSvfM1Target = (mBellGain - 1.0f) * k, mSvfM2 = 0.0f;
        }
        // Process adds the increments once per sample, so a block of the full prepared size ends
        // on the targets.
        const float n = static_cast<float>(mMaximumBlockSize > 0 ? mMaximumBlockSize : 1u);
        mSvfA1Inc = (mSvfA1Target - mSvfA1) / n;
        mSvfA2Inc = (mSvfA2Target - mSvfA2) / n;
        mSvfA3Inc = (mSvfA3Target - mSvfA3) / n;
        mSvfM1Inc = (mSvfM1Target - mSvfM1) / n;
        return;
    }
    // The factor keeps the feedback gain below 1 even at full amount, so the feedback comb decays.
    mCombGain = 0.99f * mCombAmount;
}

bool MultiModeFilter::UpdateParameters(const ProcessContext& context)
{
    // Limits the writes to the per-sample buffers when the block is too long. Process refuses such
    // a block afterwards.
    const uint32_t n = std::min(context.mBlockSize, mBlockCapacity);

    if (IsDirty(kConfBypassOnOpen))
        mBypassOption = mParameters[kConfBypassOnOpen].GetNormalized() > 0.5f;
    if (IsDirty(kConfGainCompensationOn))
        mGainCompensationOption = mParameters[kConfGainCompensationOn].GetNormalized() > 0.5f;
    if (IsDirty(kConfFadeOnModeChange))
        mFadeOption = mParameters[kConfFadeOnModeChange].GetNormalized() > 0.5f;
    if (IsDirty(kStereo))
        mStereo = mParameters[kStereo].GetNormalized() > 0.5f;

    // The first update applies the mode directly, as there is no earlier sound to fade out.
    bool apply = false;
    if (mNeedsUpdate)
    {
        apply = true;
    }
    else
    {
        if (mFadeOption)
        {
            // A mode change made during a fade cannot start another one. Counter 0 while idle
            // marks the first block after a fade or reset, and comparing the IDs there picks up
            // such a change. The switch itself waits for the first fade-in block, when the output
            // has reached zero.
            if (mFadeState == kFadeIdle && (IsDirty(kMode) || (mFadeCounter == 0 && ListedModeId() != mModeId)))
                mFadeState = kFadeOut;
            else if (mFadeState == kFadeIn && mFadeCounter == 0)
                apply = true;
        }
        else if (IsDirty(kMode))
        {
            apply = true;
        }
        // A bass-compensation change always fades.
        const bool bassOption = mParameters[kBassComp].GetNormalized() > 0.5f;
        // The same scheme as for the mode, but independent of the fade option.
        if (mFadeState == kFadeIdle && (IsDirty(kBassComp) || (mFadeCounter == 0 && bassOption != mBassOption)))
            mFadeState = kFadeOut;
        else if (mFadeState == kFadeIn && mFadeCounter == 0)
            apply = true;
    }
    if (apply)
        ApplyMode(context);

    if (IsDirty(kConfFMAudioRate))
        mFMAudioOption = GetParameterPlain(kConfFMAudioRate) > 0.5f;

    const float* fmSource = Input(context, kInputFMSource);
    if (mFamily == 0 || mFamily == 1)
    {
        mFMAmount = ModulatedPlainInRange(mParameters[kFMAmount], context, kInputFMAmount);
        const float f = ModulatedPlainInRange(mParameters[kFreq], context, kInputFreq);
        float target = f;
        // Block-rate FM takes the first source sample and bends the smoother's target by up to ten
        // octaves at full amount. A source of 0.5 with amount 0.2 gives 0.5 * 10 * 0.2 = 1 octave,
        // doubling the frequency.
        if (!mFMAudioOption && mFMAmount > 0.0f && fmSource != nullptr)
            target = ClampFrequency(std::exp2(fmSource[0] * 10.0f * mFMAmount) * f);
        mFrequencySmoother.SetTarget(target);
        mFrequency = mFrequencySmoother.Next();
        if (mFamily == 1)
        {
            // One-pole modes have no resonance, so Q is advanced only for the state-variable
            // family.
            mQSmoother.SetTarget(ModulatedPlainInRange(mParameters[kQ], context, kInputQ));
            mQ = mQSmoother.Next();
            mInvQ = 1.0f / mQ;
        }
        if (mModeId == 18)
        {
            mBellGainSmoother.SetTarget(ModulatedPlainInRange(mParameters[kGain], context, kInputGain));
            mBellGain = std::pow(10.0f, mBellGainSmoother.Next() / 20.0f);
        }
    }
    else
    {
        mCombDelaySmoother.SetTarget(ReadCombDelay(context));
        if (mCombDelays != nullptr)
            mCombDelaySmoother.ProcessBlock(mCombDelays, n);
        mCombAmount = ReadCombAmount(context);
    }

    mFMActive = mFMAmount > 0.0f && mFMAudioOption && fmSource != nullptr;
    // The FM curve is prepared around the smoothed frequency, and Process then computes
    // coefficients per sample. Otherwise one set per block is computed here.
    if (mFMActive)
    {
        for (uint32_t i = 0; i < n; ++i)
            mFMFrequencies[i] = ClampFrequency(std::exp2(fmSource[i] * 10.0f * mFMAmount) * mFrequency);
    }
    else
    {
        ComputeCoefficients();
    }

    // Placed after the coefficients because the target depends on the mQ and mCombGain of this
    // block.
    mGainCompensationSmoother.SetTarget(ComputeGainCompensation());
    if (mGainCompensation != nullptr)
        mGainCompensationSmoother.ProcessBlock(mGainCompensation, n);

    if (mBypassOption)
    {
        const float smoothed = static_cast<float>(mFrequencySmoother.GetCurrent());
        // The bypass waits until the smoothed frequency has landed exactly on the end of its
        // range: the top for low-pass modes 0 to 3, the bottom for high-pass modes 4 to 7. An
        // active frequency modulation input rules it out.
        const bool open = context.ActiveInput(kInputFreq) == nullptr &&
                          ((smoothed == mFrequencyMax && mModeId >= 0 && mModeId <= 3) ||
                           (smoothed == mFrequencyMin && mModeId >= 4 && mModeId <= 7));
        // The memory stood still during the bypass and holds old signal, so it is cleared before
        // filtering resumes.
        if (mBypassed && !open)
            ClearFilterState(context);
        mBypassed = open;
    }
    else if (mBypassed)
    {
        // Without the option the filter is never bypassed: leave a bypass the option had started.
        ClearFilterState(context);
        mBypassed = false;
    }

    if (mBassActive)
    {
        mBassGainSmoother.SetTarget(BassCompensationGain());
        if (mBassGain != nullptr)
            mBassGainSmoother.ProcessBlock(mBassGain, n);
    }
    return true;
}

// Applies the fade to the finished output in place. Its position comes from the block counter and
// the sample index, which the channels share, so they fade together.
void MultiModeFilter::ProcessFade(float* const* outputs, uint32_t channels, uint32_t n)
{
    if (mFadeState == kFadeIdle)
    {
        // Marks that the first idle block has passed, which ends the comparison of wanted and
        // current settings in UpdateParameters.
        mFadeCounter = 1;
        return;
    }
    for (uint32_t c = 0; c < channels; ++c)
    {
        float* out = outputs[c];
        if (out == nullptr)
            continue;
        for (uint32_t j = 0; j < n; ++j)
        {
            const float ramp = static_cast<float>(j + n * static_cast<uint32_t>(mFadeCounter)) * mFadeStep;
            out[j] *= mFadeState == kFadeOut ? 1.0f - ramp : ramp;
        }
    }
    // After the last block a fade-out turns into a fade-in at counter 0, the signal for
    // UpdateParameters to apply the new mode. A finished fade-in returns to idle.
    if (++mFadeCounter >= kFadeBlocks)
    {
        mFadeCounter = 0;
        mFadeState = mFadeState == kFadeOut ? kFadeIn : kFadeIdle;
    }
}

bool MultiModeFilter::Process(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    if (n > mBlockCapacity)
        return false; // Init not run, or a longer block than it prepared for

    const uint32_t channels = mStereo ? 2u : 1u;
    const float* inputs[2];
    float* outputs[2];
    for (uint32_t c = 0; c < 2; ++c)
    {
        const float* in = Input(context, c);
        // In mono the second channel is neither read nor written.
        inputs[c] = in != nullptr ? in : mSilence;
        outputs[c] = c < context.mOutputCount && context.mOutputs != nullptr ? context.mOutputs[c] : nullptr;
    }

    if (mBypassed)
    {
        // When input and output share a buffer the signal is already in place.
        for (uint32_t c = 0; c < channels; ++c)
            if (outputs[c] != nullptr && outputs[c] != inputs[c])
                std::copy(inputs[c], inputs[c] + n, outputs[c]);
        return true;
    }

    // Samples of an absent output go nowhere; the filter state still runs.
    float discard = 0.0f;
    auto write = [&](uint32_t c, uint32_t i) -> float& { return outputs[c] != nullptr ? outputs[c][i] : discard; };

    for (uint32_t i = 0; i < n; ++i)
    {
        if (mFMActive)
        {
            // Overwrites the smoothed value for the rest of this block. The next UpdateParameters
            // sets mFrequency from its smoother again before using it.
            mFrequency = mFMFrequencies[i];
            ComputeCoefficients();
        }
        if (mFamily == 0)
        {
            for (uint32_t c = 0; c < channels; ++c)
            {
                const float x = inputs[c][i];
                float y = mB0 * x + mState[c];
                // One state value per channel is enough, since it combines the input and output
                // parts of the one-sample delay.
                mState[c] = mB1 * x - mA1 * y;
                if (mModeId == 8)
                {
                    // Mode 8 runs the low-pass result, doubled, through the high-pass stage within
                    // the same sample.
                    const float u = 2.0f * y;
                    y = mHighB0 * u + mHighState[c];
                    mHighState[c] = mHighB1 * u - mHighA1 * y;
                }
                write(c, i) = y;
            }
        }
        else if (mFamily == 1)
        {
            // Advanced once per sample outside the channel loop, so both channels use identical
            // coefficients.
            mSvfA1 += mSvfA1Inc;
            mSvfA2 += mSvfA2Inc;
            mSvfA3 += mSvfA3Inc;
            mSvfM1 += mSvfM1Inc;
            const float a1 = mSvfA1, a2 = mSvfA2, a3 = mSvfA3, m0 = mSvfM0, m1 = mSvfM1, m2 = mSvfM2;
            for (uint32_t c = 0; c < channels; ++c)
            {
                float x = inputs[c][i];
                if (mBassActive)
                {
                    // The signal is lowered before the cascade and raised again by the same
                    // smoothed gain at the end, which sets how hard the integrators meet the tanh.
                    // Quiet signals stay nearly linear, while loud resonances are held back.
                    x = x * mBassGain[i] * mBassFactor;
                    for (int32_t s = 0; s < mStages; ++s)
                    {
                        float& ic1 = mIc1[s][c];
                        float& ic2 = mIc2[s][c];
                        const float u = x - ic2;
                        const float band = a1 * ic1 + a2 * u;
                        const float low = ic2 + a2 * ic1 + a3 * u;
                        ic1 = FastTanh(2.0f * band - ic1);
                        ic2 = FastTanh(2.0f * low - ic2);
                        // The section's output becomes the input of the next one, and each section
                        // keeps its own pair of states per channel.
                        x = m0 * x + m1 * band + m2 * low;
                    }
                    write(c, i) = x * mGainCompensation[i] / mBassGain[i];
                }
                else
                {
                    for (int32_t s = 0; s < mStages; ++s)
                    {
                        float& ic1 = mIc1[s][c];
                        float& ic2 = mIc2[s][c];
                        const float u = x - ic2;
                        const float band = a1 * ic1 + a2 * u;
                        const float low = ic2 + a2 * ic1 + a3 * u;
                        // Trapezoidal integrator update: the new state is twice the section's
                        // output less the old state.
                        ic1 = 2.0f * band - ic1;
                        ic2 = 2.0f * low - ic2;
                        x = m0 * x + m1 * band + m2 * low;
                    }
                    write(c, i) = x * mGainCompensation[i];
                }
            }
        }
        else
        {
            for (uint32_t c = 0; c < channels; ++c)
            {
                const float x = inputs[c][i];
                DelayLineBase<float>& line = mCombLines[c];
                if (line.mSize <= 0)
                {
                    write(c, i) = x;
                    continue;
                }
                const float delay = mCombDelays[i];
                // The smoothed delay is cut to whole samples. Negative or NaN values read as 0,
                // and the upper bound keeps the read inside the line.
                int delaySamples = delay >= 0.0f ? static_cast<int>(delay) : 0;
                if (delaySamples >= line.mSize)
                    delaySamples = line.mSize - 1;
                const float r = line.ReadWhole(delaySamples);
                const float y = x + mCombGain * r;
                // Mode 19 stores its own output, so echoes recirculate and need the gain
                // compensation. Mode 20 stores the plain input, which gives a single echo per
                // sample and no feedback.
                if (mModeId == 19)
                {
                    line.Write(y);
                    write(c, i) = y * mGainCompensation[i];
                }
                else
                {
                    line.Write(x);
                    write(c, i) = y;
                }
            }
        }
    }

    // Runs after the filter, so the fade scales the output and leaves the filter memory
    // unaffected.
    ProcessFade(outputs, channels, n);
    return true;
}
} // namespace dsp
