/*
 * Passes two channels through a chain of first-order all-pass stages with feedback and blends the
 * result with the dry input. InitImpl has to run first, as it hands out the work arrays that
 * Process fills. UpdateParameters turns changed settings into a resting coefficient, a stage count
 * and a sweep depth; Process then smooths gain and feedback, takes one LFO reading per block,
 * slews the coefficient per sample and runs the stages. Stage memory carries over between blocks
 * and is zeroed on reset or when the pole count is marked dirty.
 */
#include "engine/fx/Phaser.h"

#include "engine/fx/ModulationFxMath.h"

#include <cmath>
#include <numbers>

namespace dsp
{
namespace
{
constexpr uint32_t kGainInput = 2;
constexpr uint32_t kLFOInput = 3;
constexpr uint32_t kFeedbackInput = 4;
constexpr uint32_t kSweepInput = 5;

// Same order as ParameterIndex from kGain on; a new parameter has to take the same place in both.
const std::vector<std::string> kOwnNames = {"Gain", "Freq", "NPoles", "Feedback", "LFOAmount", "Stereo", "LFOWaveform"};
} // namespace

// Falls from 1.05925 without feedback to 0.28730 at 0.99. The last value is stored twice so that
// interpolation from entry 99 can still read entry 100.
const std::array<float, 101> Phaser::kCompensation = {
    1.05925f, 1.05844f, 1.05763f, 1.05682f, 1.05601f, 1.05520f, 1.05439f, 1.05358f, 1.05277f, 1.05196f, 1.05115f,
    1.05035f, 1.04954f, 1.04874f, 1.04793f, 1.04713f, 1.04633f, 1.04552f, 1.04472f, 1.04392f, 1.04312f, 1.04232f,
    1.04152f, 1.04072f, 1.03992f, 1.03912f, 1.03648f, 1.03384f, 1.03121f, 1.02858f, 1.02597f, 1.02336f, 1.02075f,
    1.01815f, 1.01556f, 1.01298f, 1.01040f, 1.00783f, 1.00526f, 1.00271f, 1.00015f, 0.99761f, 0.99507f, 0.99254f,
    0.99001f, 0.98749f, 0.98498f, 0.98247f, 0.97997f, 0.97748f, 0.97499f, 0.96924f, 0.96353f, 0.95786f, 0.95221f,
    0.94660f, 0.94102f, 0.93548f, 0.92997f, 0.92449f, 0.91904f, 0.91271f, 0.90643f, 0.90019f, 0.89399f, 0.88784f,
    0.88173f, 0.87566f, 0.86963f, 0.86364f, 0.85770f, 0.84853f, 0.83946f, 0.83049f, 0.82161f, 0.81283f, 0.80291f,
    0.79311f, 0.78343f, 0.77387f, 0.76442f, 0.75278f, 0.74131f, 0.72778f, 0.71231f, 0.69716f, 0.68444f, 0.67194f,
    0.65564f, 0.63582f, 0.61660f, 0.59452f, 0.57324f, 0.54639f, 0.52079f, 0.49166f, 0.45709f, 0.41687f, 0.36308f,
    0.28730f, 0.28730f};

Phaser::Phaser(uint32_t seed) : LFOContainer("Phaser", kOwnNames, modfx::NonZeroSeed(seed), 6, 2)
{
    SetParameterMapping(kGain, MappingTools::kMappingLinear, 0.0f, 1.0f, 1.0f, 0.5f, false);
    SetParameterMapping(kFreq, MappingTools::kMappingExp, 30.0f, 15000.0f, 6.0f, 0.5f, false);
    // Six values from 2 in steps of 2, hence 2, 4, up to 12, which is kMaxStages.
    SetParameterDiscreteRange(kNPoles, 6, 2.0f, 2.0f);
    // An all-pass chain has unit gain, so a feedback limit below 1 makes the loop die away.
    SetParameterMapping(kFeedback, MappingTools::kMappingLinear, 0.0f, 0.99f, 1.0f, 0.5f, false);
    SetParameterMapping(kLFOAmount, MappingTools::kMappingExp, 0.0f, 1.0f, 2.6f, 0.5f, false);
    SetParameterMapping(kStereo, MappingTools::kMappingLinear, 0.0f, 180.0f, 1.0f, 0.5f, false);
    SetParameterDiscreteRange(kLFOWaveform, 6, 0.0f, 1.0f);
    SetParameterPlain(kGain, 0.0f);
    SetParameterPlain(kFreq, 30.0f);
    SetParameterPlain(kNPoles, 2.0f);
    SetParameterPlain(kFeedback, 0.0f);
    SetParameterPlain(kLFOAmount, 0.0f);
    SetParameterPlain(kStereo, 0.0f);
    SetParameterPlain(kLFOWaveform, 0.0f);

    LFO& lfo = GetLFO();
    lfo.SetParameter(LFO::kStereo, 1.0f);
    lfo.SetParameter(LFO::kControlRate, 1.0f);
    lfo.SetParameterPlain(LFO::kPhaseInit, 0.0f);
    lfo.Parameter(LFO::kRateUnSynced).SetMapping(MappingTools::kMappingExp, 0.1f, 10.0f, 6.0f, 0.5f, false);
    // The mapping was changed directly on the parameter, so the LFO is told to work out its rate
    // again.
    lfo.MarkDirty(LFO::kRateUnSynced);
}

Phaser::~Phaser() = default;

// Linear interpolation in the table: fb = 0.255 gives position 25.5, halfway between 1.03912 and
// 1.03648, hence 1.0378. At fb = 1 the index is held at 99 and the fraction becomes 1, which stays
// inside the table.
float Phaser::Compensation(float fb)
{
    const float position = modfx::Clamp(fb, 0.0f, 1.0f) * 100.0f;
    uint32_t i = static_cast<uint32_t>(position);
    if (i > 99)
        i = 99;
    const float fraction = modfx::Clamp(position - static_cast<float>(i), 0.0f, 1.0f);
    return kCompensation[i] + (kCompensation[i + 1] - kCompensation[i]) * fraction;
}

// Bilinear all-pass coefficient without frequency prewarping. 1000 Hz at 44.1 kHz gives (88200 -
// 6283) / (88200 + 6283) = 0.867. Above sampleRate / pi the result turns negative, but for
// positive hz its magnitude stays below 1, which keeps each stage stable.
float Phaser::CoefficientFor(float hz) const
{
    const float w = 2.0f * std::numbers::pi_v<float> * hz;
    return (mTwiceSampleRate - w) / (mTwiceSampleRate + w);
}

void Phaser::ClearStages()
{
    mChannels[0].Clear();
    mChannels[1].Clear();
}

void Phaser::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mSampleRate = sampleRate;
    mTwiceSampleRate = 2.0f * sampleRate;
    // A zero or negative size leaves the pointers below null, and Process tests mSilence for that
    // before it touches an array.
    mMaxBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    float* buffers[9] = {};
    AllocateChannelBuffers(mMaxBlockSize, mStorage, buffers);
    const bool allocated = mMaxBlockSize > 0;
    mGain = allocated ? buffers[0] : nullptr;
    mNorm = allocated ? buffers[1] : nullptr;
    mFeedback = allocated ? buffers[2] : nullptr;
    mComp = allocated ? buffers[3] : nullptr;
    mCoefficients[0] = allocated ? buffers[4] : nullptr;
    mCoefficients[1] = allocated ? buffers[5] : nullptr;
    mLFOBuffers[0] = allocated ? buffers[6] : nullptr;
    mLFOBuffers[1] = allocated ? buffers[7] : nullptr;
    mSilence = allocated ? buffers[8] : nullptr;
    if (mSilence != nullptr)
        FillBlock(mSilence, mMaxBlockSize, 0.0f);

    // One step per sample, because Process asks for a coefficient for each sample.
    for (SmootherSRL& slew : mCoefficientSlews)
    {
        slew.SetSampleRate(sampleRate);
        slew.SetSamplesPerStep(1);
        slew.UpdateCoefficients();
    }
    for (SmootherInterpLPF* smoother : {&mGainSmoother, &mFeedbackSmoother})
        smoother->Prepare(sampleRate, 1, mMaxBlockSize);
}

// Jumps the smoothers to the present settings so that playback doesn't open with a glide. The
// slews start from the unswept frequency; the LFO's offset comes in with the next Process.
void Phaser::ResetImpl(bool)
{
    mFeedbackSmoother.Jump(modfx::PlainInRange(Own(kFeedback)));
    mGainSmoother.Jump(modfx::PlainInRange(Own(kGain)));
    const float freq = modfx::PlainInRange(Own(kFreq));
    mStaticOmega = 2.0f * std::numbers::pi_v<float> * freq;
    mStaticCoefficient = CoefficientFor(freq);
    mCoefficientSlews[0].Jump(mStaticCoefficient);
    mCoefficientSlews[1].Jump(mStaticCoefficient);
    ClearStages();
}

bool Phaser::UpdateParameters(const ProcessContext&)
{
    if (OwnDirty(kFreq))
    {
        const float freq = modfx::PlainInRange(Own(kFreq));
        mStaticOmega = 2.0f * std::numbers::pi_v<float> * freq;
        mStaticCoefficient = (mTwiceSampleRate - mStaticOmega) / (mTwiceSampleRate + mStaticOmega);
    }
    if (OwnDirty(kNPoles))
    {
        mStageCount = static_cast<uint32_t>(modfx::PlainInRange(Own(kNPoles)));
        // Process indexes y[stages - 1], so the count has to stay within 1 and kMaxStages.
        if (mStageCount < 1)
            mStageCount = 1;
        if (mStageCount > kMaxStages)
            mStageCount = kMaxStages;
        // The stored outputs belong to the old chain length, and the entry that feeds back changes
        // with the count, so the chain restarts from zero.
        ClearStages();
    }
    if (OwnDirty(kLFOAmount))
    {
        // Halved because the LFO swings both ways: full amount moves the normalised frequency by
        // up to 0.5 each way, the whole range when "Freq" sits in the middle.
        mDepth = 0.5f * modfx::PlainInRange(Own(kLFOAmount));
        mSweepActive = mDepth != 0.0f;
    }
    if (OwnDirty(kStereo))
        GetLFO().SetParameterPlain(LFO::kStereoSpread, modfx::PlainInRange(Own(kStereo)));
    if (OwnDirty(kLFOWaveform))
    {
        mWaveform = static_cast<int>(modfx::PlainInRange(Own(kLFOWaveform)));
        GetLFO().SetParameterPlain(LFO::kWaveform, static_cast<float>(mWaveform));
    }
    return true;
}

bool Phaser::Process(const ProcessContext& context)
{
    // The block is held to the allocated size and rounded down to a multiple of four: 130 samples
    // give n = 128.
    const uint32_t n = (context.mBlockSize < mMaxBlockSize ? context.mBlockSize : mMaxBlockSize) & ~3u;
    if (mSilence == nullptr || n == 0)
        return true;

    // 1. Gain and its normaliser.
    mGainSmoother.SetTarget(modfx::ModulatedPlainInRange(Own(kGain), context, kGainInput));
    mGainSmoother.ProcessBlock(mGain, n);
    // Scales wet plus dry by their summed gains: gain 0 passes the dry signal unchanged, gain 1
    // weights both by one half. Gain isn't negative, so the divisor is at least 1.
    for (uint32_t i = 0; i < n; ++i)
        mNorm[i] = 1.0f / (1.0f + mGain[i]);

    // 2. Feedback and loudness compensation.
    mFeedbackSmoother.SetTarget(modfx::ModulatedPlainInRange(Own(kFeedback), context, kFeedbackInput));
    mFeedbackSmoother.ProcessBlock(mFeedback, n);
    // Looked up from the smoothed feedback, not its target, so the loudness correction moves
    // together with the feedback.
    for (uint32_t i = 0; i < n; ++i)
        mComp[i] = Compensation(mFeedback[i]);

    // 3. Coefficients.
    const float* sweep = context.ActiveInput(kSweepInput);
    float targets[2] = {mStaticCoefficient, mStaticCoefficient};
    if (mSweepActive || sweep != nullptr)
    {
        float m[2] = {0.0f, 0.0f};
        if (mSweepActive)
        {
            float* lfoInputs[1] = {modfx::InputPointer(context, kLFOInput)};
            // The LFO runs on a copy of the context with its own buffers, so the caller's inputs
            // and outputs stay untouched. This module's input 3 becomes the LFO's input 0.
            ProcessContext lfoContext = context;
            lfoContext.mInputs = lfoInputs;
            lfoContext.mInputCount = 1;
            lfoContext.mOutputs = mLFOBuffers;
            lfoContext.mOutputCount = 2;
            lfoContext.mBlockSize = n;
            lfoContext.mSideChainInputs = nullptr;
            lfoContext.mSideChainInputCount = 0;
            // Only the first sample of each buffer is read below; presetting it to zero means no
            // sweep if the LFO writes nothing.
            mLFOBuffers[0][0] = 0.0f;
            mLFOBuffers[1][0] = 0.0f;
            RunModule(GetLFO(), lfoContext);
            m[0] = mDepth * modfx::ClampBipolar(mLFOBuffers[0][0]);
            m[1] = mDepth * modfx::ClampBipolar(mLFOBuffers[1][0]);
        }
        if (sweep != nullptr)
        {
            // NaN differs from itself, so a NaN input counts as no offset and can't reach the
            // filter state.
            const float offset = sweep[0] == sweep[0] ? sweep[0] : 0.0f;
            m[0] += offset;
            m[1] += offset;
        }
        ModuleParameter& freq = Own(kFreq);
        // Modulation is added to the normalised position, so it follows the knob's exponential
        // curve. Position 0.5 with an offset of -0.5 lands on 30 Hz; the clamp holds larger
        // offsets at the range ends.
        const float position = freq.GetNormalized();
        for (uint32_t c = 0; c < 2; ++c)
            targets[c] = CoefficientFor(freq.NormalizedToPlain(modfx::Clamp(position + m[c], 0.0f, 1.0f)));
    }

    // 4. Per-sample coefficients.
    for (uint32_t c = 0; c < 2; ++c)
    {
        // The target changes once per block; the slew spreads that step over samples to avoid
        // zipper noise.
        mCoefficientSlews[c].SetTarget(targets[c]);
        mCoefficientSlews[c].ProcessBlock(mCoefficients[c], n);
    }

    // 5, 6. The cascades.
    const uint32_t stages = mStageCount;
    for (uint32_t c = 0; c < 2; ++c)
    {
        const float* in = modfx::InputBuffer(context, c);
        if (in == nullptr)
            in = mSilence;
        float* out = modfx::OutputBuffer(context, c);
        Channel& channel = mChannels[c];
        float* y = channel.mOutputs;
        const float* coefficients = mCoefficients[c];
        for (uint32_t j = 0; j < n; ++j)
        {
            const float k = coefficients[j];
            const float x = in[j];
            // y[stages - 1] still holds the previous sample's output, so the feedback path has one
            // sample of delay and can be computed directly.
            const float u = y[stages - 1] * mFeedback[j] + x;
            float current = channel.mPreviousInput - k * u + k * y[0];
            for (uint32_t s = 1; s < stages; ++s)
            {
                // Each stage computes previous input - k * input + k * previous output. y[s - 1]
                // is both the last output of the stage before and the previous input of this one,
                // so it may be overwritten only after next is known.
                const float next = y[s - 1] - k * current + k * y[s];
                y[s - 1] = current;
                current = next;
            }
            channel.mPreviousInput = u;
            y[stages - 1] = current;
            // The stages run even without an output buffer, which keeps their state continuous.
            if (out != nullptr)
                out[j] = (mGain[j] * mComp[j] * current + x) * mNorm[j];
        }
    }
    return true;
}
} // namespace dsp
