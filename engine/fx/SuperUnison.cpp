/*
 * Builds the wet signal from modulated delay taps and blends it with the input. UpdateParameters
 * must run before Process for the same block: it renders the detune and wet ramps that Process
 * reads, and refreshes the filters and oscillator steps. Process then moves each triangle on by
 * one step, smooths it into a per-sample sweep, and uses the sweep to place the taps in one delay
 * line per channel. The summed taps pass through the low-pass and the child stage before the final
 * mix. Oscillators, smoothers and voice buffers share one lane numbering, in which each group of
 * four holds two left lanes and then two right ones.
 */
#include "engine/fx/SuperUnison.h"

#include "engine/fx/ModulationFxMath.h"

#include <cmath>
#include <numbers>
#include <tuple>

namespace dsp
{
namespace
{
constexpr uint32_t kWetInput = 2;
constexpr uint32_t kDetuneInput = 3;
constexpr uint32_t kMidSideInput = 4;
constexpr uint32_t kRateInput = 5;
constexpr uint32_t kHighPassInput = 6;
constexpr uint32_t kLowPassInput = 7;

// Half the lowest and twice the highest "Rate".
constexpr float kRateLow = 0.0f;
constexpr float kRateHigh = 2.0f;
// Runs the right oscillators slightly faster, so the channels drift apart even for voice 0, whose
// multiplier is 1 on both sides: a rate of 0.6 becomes about 0.624 on the right.
constexpr float kRightRateFactor = 1.0404041f;
// The longest detune, seconds.
constexpr float kMaxDetuneSeconds = 0.03f;

std::vector<ModuleParameter> OwnParameters()
{
    std::vector<ModuleParameter> parameters;
    parameters.emplace_back("Voices", 8u, 1.0f, 1.0f);
    parameters.emplace_back("Detune", MappingTools::kMappingLinear, 2.0f, 30.0f, 1.0f);
    parameters.emplace_back("Rate", MappingTools::kMappingExp, 0.0f, 1.0f, 2.15f);
    parameters.emplace_back("Wet", MappingTools::kMappingLinear, 0.0f, 1.0f, 1.0f);
    parameters.emplace_back("HPFCutoff", MappingTools::kMappingExp, 10.0f, 2000.0f, 3.0f);
    parameters.emplace_back("LPFCutoff", MappingTools::kMappingExp, 250.0f, 20000.0f, 3.0f);
    parameters.emplace_back("ResetLFO", 2u, 0.0f, 1.0f);
    return parameters;
}

// Normalised value plus modulation (when active), held in [0, 1].
float ModulatedNormalized(ModuleParameter& parameter, const ProcessContext& context, uint32_t input)
{
    float x = parameter.GetNormalized();
    if (const float* modulation = context.ActiveInput(input))
        x += modulation[0];
    return ClampNormalized(x);
}
} // namespace

// For n = 4 the square root gives 0.5, and 0.5 to the power 0.75 is about 0.595. That lies between
// 1/n, for identical copies, and 0.5, for uncorrelated ones.
const std::array<float, SuperUnison::kMaxVoices> SuperUnison::kVoiceGains = [] {
    std::array<float, kMaxVoices> gains {};
    for (uint32_t n = 1; n <= kMaxVoices; ++n)
        gains[n - 1] = static_cast<float>(std::pow(10.0, 0.75 * std::log10(std::sqrt(1.0 / n))));
    return gains;
}();

const std::array<float, SuperUnison::kMaxVoices> SuperUnison::kLeftRateMultipliers = {
    1.0f, 1.084f, 0.908f, 1.323f, 0.7212f, 1.5735f, 0.6065f, 1.82399f};
const std::array<float, SuperUnison::kMaxVoices> SuperUnison::kRightRateMultipliers = {
    1.0f, 0.919f, 1.086f, 0.75837f, 1.38612f, 0.6352f, 1.6492f, 0.51203f};

// mRandomState is initialised from mSeed, which therefore has to stay declared before it. The seed
// is kept nonzero because a xorshift generator never leaves the zero state.
SuperUnison::SuperUnison(std::string name, uint32_t seed)
    : ModuleContainer<StereoEnhancer>(std::move(name), 8, 2, OwnParameters(),
                                      std::make_tuple(std::string("MidSideMixer"))),
      mSeed(modfx::NonZeroSeed(seed)), mRandomState(mSeed)
{
    SetParameterPlain(kVoices, 5.0f);
    SetParameterPlain(kDetune, 10.0f);
    SetParameterPlain(kRate, 0.6f);
    SetParameterPlain(kWet, 0.5f);
    SetParameterPlain(kHPFCutoff, 250.0f);
    SetParameterPlain(kLPFCutoff, 20000.0f);
    SetParameterPlain(kResetLFO, 0.0f);
    mGain = kVoiceGains[mVoiceCount - 1];
}

SuperUnison::~SuperUnison() = default;

uint32_t SuperUnison::BlockLength(const ProcessContext& context) const
{
    return (context.mBlockSize < mMaxBlockSize ? context.mBlockSize : mMaxBlockSize) & ~3u;
}

void SuperUnison::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mSampleRate = sampleRate;
    mMaxBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    // Length of a full block in seconds, which turns a rate in cycles per second into a phase step
    // per block.
    mBlockOverRate = static_cast<float>(mMaxBlockSize) / sampleRate;

    float* buffers[kLanes + 7] = {};
    AllocateChannelBuffers(mMaxBlockSize, mStorage, buffers);
    const bool allocated = mMaxBlockSize > 0;
    for (uint32_t i = 0; i < kLanes; ++i)
        mVoiceBuffers[i] = allocated ? buffers[i] : nullptr;
    mDetune = allocated ? buffers[kLanes] : nullptr;
    mWetGain = allocated ? buffers[kLanes + 1] : nullptr;
    mWet[0] = allocated ? buffers[kLanes + 2] : nullptr;
    mWet[1] = allocated ? buffers[kLanes + 3] : nullptr;
    mScratch[0] = allocated ? buffers[kLanes + 4] : nullptr;
    mScratch[1] = allocated ? buffers[kLanes + 5] : nullptr;
    mSilence = allocated ? buffers[kLanes + 6] : nullptr;
    if (mSilence != nullptr)
        FillBlock(mSilence, mMaxBlockSize, 0.0f);

    for (SmootherInterpLPF& smoother : mVoiceSmoothers)
    {
        smoother.SetTime(0.01);
        smoother.SetSampleRate(sampleRate);
        smoother.SetSamplesPerStep(1);
        smoother.SetRampLength(mMaxBlockSize);
        smoother.UpdateCoefficients();
    }
    mDetuneSmoother.SetSampleRate(sampleRate);
    mDetuneSmoother.UpdateCoefficients();
    mWetSmoother.SetSampleRate(sampleRate);
    mWetSmoother.SetRampLength(mMaxBlockSize);
    mWetSmoother.UpdateCoefficients();
    mHighPassSlew.SetSampleRate(sampleRate);
    mHighPassSlew.SetSamplesPerStep(mMaxBlockSize);
    mHighPassSlew.UpdateCoefficients();
    mLowPassSmoother.SetSampleRate(sampleRate);
    mLowPassSmoother.SetSamplesPerStep(mMaxBlockSize);
    mLowPassSmoother.UpdateCoefficients();

    // At 48000 Hz this gives 1440 + 5 = 1445 samples and a mMaxDelay of 1443, so the longest
    // detune of 1440 samples fits below the clamp in Process.
    const int length = static_cast<int>(std::ceil(kMaxDetuneSeconds * sampleRate)) + 5;
    for (DelayLineBase<float>& line : mLines)
        line.Resize(length);
    // The last position whose older neighbour is still inside the line.
    mMaxDelay = static_cast<float>(length - 2);

    ComputeHighPass(PlainInRange(kHPFCutoff));
    ComputeLowPass(PlainInRange(kLPFCutoff));
    // Needed after a change of block size or sample rate, since UpdateParameters does not
    // recompute the steps for an unchanged rate alone. Before the first update mRate is -1, which
    // the clamp turns into steps of 0.
    ComputeIncrements();
}

float SuperUnison::PlainInRange(uint32_t index)
{
    return modfx::PlainInRange(OwnParameter(index - kChildParameterCount));
}

void SuperUnison::ResetImpl(bool)
{
    // The same phases after every reset: what the unison plays after one does not depend on how many came before.
    mRandomState = mSeed;
    for (uint32_t i = 0; i < kLanes; ++i)
    {
        // Phases are drawn for all lanes, not just those in use, so the voice count has no effect
        // on which phase a lane receives.
        mInitialPhases[i] = RandomUnit(mRandomState);
        mPhases[i] = mInitialPhases[i];
    }
    for (DelayLineBase<float>& line : mLines)
        line.Clear();
    for (uint32_t c = 0; c < 2; ++c)
    {
        mHighPass[c].Clear();
        mLowPass[c].Clear();
    }
}

void SuperUnison::ComputeIncrements()
{
    const float rate = mRate;
    const float rightRate = mRightRate;
    // Lanes of unused voices keep a step of 0 and stand still, even when they share a group with
    // an active voice.
    mIncrements.fill(0.0f);
    for (uint32_t i = 0; i < mVoiceCount; ++i)
    {
        // With a rate of 0.6, voice 1 on the left runs at 0.6 * 1.084 = 0.6504 cycles per second;
        // for blocks of 480 samples at 48000 Hz its phase moves by 0.006504 per block.
        mIncrements[LeftLane(i)] = modfx::Clamp(rate * kLeftRateMultipliers[i], kRateLow, kRateHigh) * mBlockOverRate;
        mIncrements[RightLane(i)] = modfx::Clamp(rightRate * kRightRateMultipliers[i], kRateLow, kRateHigh) *
                                    mBlockOverRate;
    }
}

// Second-order Butterworth high-pass: alpha is sin(w0) / (2Q) with Q = 1/sqrt(2). The work is done
// in double because at low cutoffs cos(w0) almost equals 1: for 10 Hz at 48000 Hz it falls short
// by only about 8.6e-7, a few float steps.
void SuperUnison::ComputeHighPass(float hz)
{
    const double w0 = static_cast<double>(hz) * 2.0 * std::numbers::pi / static_cast<double>(mSampleRate);
    const double alpha = std::sin(w0) * 0.5 * 1.4142135;
    const double cw = std::cos(w0);
    const double a0 = 1.0 + alpha;
    Biquad& first = mHighPass[0];
    first.b0 = static_cast<float>((1.0 + cw) * 0.5 / a0);
    first.b1 = static_cast<float>(-(1.0 + cw) / a0);
    first.b2 = first.b0;
    first.a1 = static_cast<float>(-2.0 * cw / a0);
    first.a2 = static_cast<float>((1.0 - alpha) / a0);
    // Coefficients are copied one by one because assigning the whole struct would also overwrite
    // the second channel's filter history.
    mHighPass[1].b0 = first.b0;
    mHighPass[1].b1 = first.b1;
    mHighPass[1].b2 = first.b2;
    mHighPass[1].a1 = first.a1;
    mHighPass[1].a2 = first.a2;
    mHighPassHz = hz;
}

void SuperUnison::ComputeLowPass(float hz)
{
    // Keeps w0 below pi, beyond which alpha turns negative and the filter unstable. At 32000 Hz a
    // cutoff of 20000 is held at 15840.
    const float limited = hz < 0.495f * mSampleRate ? hz : 0.495f * mSampleRate;
    const double w0 = static_cast<double>(limited) * 2.0 * std::numbers::pi / static_cast<double>(mSampleRate);
    const double alpha = std::sin(w0) * 0.5 * 1.4142135;
    const double cw = std::cos(w0);
    const double a0 = 1.0 + alpha;
    Biquad& first = mLowPass[0];
    first.b0 = static_cast<float>((1.0 - cw) * 0.5 / a0);
    first.b1 = static_cast<float>((1.0 - cw) / a0);
    first.b2 = first.b0;
    first.a1 = static_cast<float>(-2.0 * cw / a0);
    first.a2 = static_cast<float>((1.0 - alpha) / a0);
    mLowPass[1].b0 = first.b0;
    mLowPass[1].b1 = first.b1;
    mLowPass[1].b2 = first.b2;
    mLowPass[1].a1 = first.a1;
    mLowPass[1].a2 = first.a2;
    // Stores the requested value, not the limited one, because UpdateParameters compares against
    // it; otherwise a limited cutoff would look changed in every block.
    mLowPassHz = hz;
}

bool SuperUnison::UpdateParameters(const ProcessContext& context)
{
    const bool first = mNeedsUpdate;
    const uint32_t own = kChildParameterCount;

    if (IsOwnDirty(kVoices - own))
    {
        const float voices = PlainInRange(kVoices);
        mVoiceCount = static_cast<uint32_t>(voices);
        if (mVoiceCount < 1)
            mVoiceCount = 1;
        if (mVoiceCount > kMaxVoices)
            mVoiceCount = kMaxVoices;
        // Two voices per group, rounded up: 5 voices need 3 groups.
        mGroupCount = (mVoiceCount + 1) / 2;
        mGain = kVoiceGains[mVoiceCount - 1];
        ComputeIncrements();
    }

    const float rate = modfx::ModulatedPlainInRange(OwnParameter(kRate - own), context, kRateInput);
    // Compared by value because modulation can move the rate without marking the parameter dirty.
    // The initial mRate of -1 lies outside the parameter's range.
    if (ValuesDiffer(rate, mRate))
    {
        mRate = rate;
        mRightRate = rate * kRightRateFactor;
        ComputeIncrements();
    }

    // Both cutoffs are smoothed as normalised values and converted afterwards, so a glide follows
    // the parameter's exponential mapping instead of moving evenly in hertz.
    const float lowPass = ModulatedNormalized(OwnParameter(kLPFCutoff - own), context, kLowPassInput);
    const float highPass = ModulatedNormalized(OwnParameter(kHPFCutoff - own), context, kHighPassInput);
    if (first)
    {
        mLowPassSmoother.Jump(lowPass);
        mHighPassSlew.Jump(highPass);
    }
    else
    {
        mLowPassSmoother.SetTarget(lowPass);
        mHighPassSlew.SetTarget(highPass);
    }
    const float highPassHz = OwnParameter(kHPFCutoff - own).NormalizedToPlain(mHighPassSlew.Next());
    if (first || ValuesDiffer(highPassHz, mHighPassHz))
        ComputeHighPass(highPassHz);
    const float lowPassHz = OwnParameter(kLPFCutoff - own).NormalizedToPlain(mLowPassSmoother.Next());
    if (first || ValuesDiffer(lowPassHz, mLowPassHz))
        ComputeLowPass(lowPassHz);

    // Milliseconds to samples: 10 ms at 48000 Hz is 480.
    const float detune = modfx::ModulatedPlainInRange(OwnParameter(kDetune - own), context, kDetuneInput) *
                         mSampleRate / 1000.0f;
    const float wet = modfx::ModulatedPlainInRange(OwnParameter(kWet - own), context, kWetInput);
    if (first)
    {
        mDetuneSmoother.Jump(detune);
        mWetSmoother.Jump(wet);
    }
    else
    {
        mDetuneSmoother.SetTarget(detune);
        mWetSmoother.SetTarget(wet);
    }

    const uint32_t n = BlockLength(context);
    if (mWetGain != nullptr)
    {
        mWetSmoother.ProcessBlock(mWetGain, n);
        mDetuneSmoother.ProcessBlock(mDetune, n);
    }
    return true;
}

bool SuperUnison::Process(const ProcessContext& context)
{
    const uint32_t n = BlockLength(context);
    if (mSilence == nullptr || n == 0)
        return true;
    const bool first = mNeedsUpdate;

    FillBlock(mWet[0], n, 0.0f);
    FillBlock(mWet[1], n, 0.0f);

    // Oscillators, once per block, four lanes per group.
    for (uint32_t g = 0; g < mGroupCount; ++g)
    {
        // The triangle is taken before the phase advances, so the first block after a reset plays
        // the drawn phase itself.
        for (uint32_t lane = 4 * g; lane < 4 * g + 4; ++lane)
        {
            float phase = mPhases[lane];
            // One subtraction is enough as long as a step stays below a full cycle. The triangle
            // rises from 0 to 1 at phase 0.5 and falls back: 0.25 and 0.75 both give 0.5.
            if (phase > 1.0f)
                phase -= 1.0f;
            mTriangles[lane] = phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase;
            mPhases[lane] = phase + mIncrements[lane];
        }
    }

    for (uint32_t v = 0; v < mVoiceCount; ++v)
    {
        for (const uint32_t lane : {LeftLane(v), RightLane(v)})
        {
            // There is one triangle value per block, so the smoother supplies the samples in
            // between. On the first block it jumps, or the taps would sweep in from an unrelated
            // position.
            if (first)
                mVoiceSmoothers[lane].Jump(mTriangles[lane]);
            else
                mVoiceSmoothers[lane].SetTarget(mTriangles[lane]);
            mVoiceSmoothers[lane].ProcessBlock(mVoiceBuffers[lane], n);
        }
    }

    const float* inputs[2] = {modfx::InputBuffer(context, 0), modfx::InputBuffer(context, 1)};
    for (uint32_t c = 0; c < 2; ++c)
    {
        const float* in = inputs[c] != nullptr ? inputs[c] : mSilence;
        DelayLineBase<float>& line = mLines[c];
        float* wet = mWet[c];
        for (uint32_t i = 0; i < n; ++i)
        {
            // Filtering ahead of the delay line lets one high-pass per channel serve all voices. A
            // missing input still runs as silence, so the line and filters play out their tails.
            const float u = mHighPass[c].Run(in[i]);
            float sum = 0.0f;
            const float detune = mDetune[i];
            for (uint32_t v = 0; v < mVoiceCount; ++v)
            {
                const uint32_t lane = c == 0 ? LeftLane(v) : RightLane(v);
                float position = mVoiceBuffers[lane][i] * detune;
                // A triangle of 0.5 with a detune of 480 reads at 240; a triangle of 0 is raised
                // to 1, since the current sample enters the line only after the reads. The upper
                // bound keeps the interpolation's second sample inside the line.
                position = modfx::Clamp(position, 1.0f, mMaxDelay);
                const float whole = std::floor(position);
                sum += line.ReadLinear(static_cast<int>(whole), position - whole);
            }
            const float w = mLowPass[c].Run(sum);
            line.Write(u);
            wet[i] = w * mGain;
        }
    }

    float* outputs[2] = {modfx::OutputBuffer(context, 0), modfx::OutputBuffer(context, 1)};
    // Gives the child and the mix two valid buffers even when an output is not connected.
    for (uint32_t c = 0; c < 2; ++c)
        if (outputs[c] == nullptr)
            outputs[c] = mScratch[c];

    // The child writes the widened wet signal straight into the outputs, while the mix below reads
    // the inputs again, so the dry samples must still be intact then.
    float* childInputs[3] = {mWet[0], mWet[1], modfx::InputPointer(context, kMidSideInput)};
    ProcessContext childContext = context;
    childContext.mInputs = childInputs;
    childContext.mInputCount = 3;
    childContext.mOutputs = outputs;
    childContext.mOutputCount = 2;
    childContext.mBlockSize = n;
    // If the child fails, silence replaces whatever the outputs held, and the mix below adds only
    // the dry part.
    if (!RunModule(Child<0>(), childContext))
    {
        FillBlock(outputs[0], n, 0.0f);
        FillBlock(outputs[1], n, 0.0f);
    }

    for (uint32_t c = 0; c < 2; ++c)
    {
        const float* in = inputs[c] != nullptr ? inputs[c] : mSilence;
        float* out = outputs[c];
        for (uint32_t i = 0; i < n; ++i)
        {
            // Squared gains sum to 1: a wet of 0 passes only the dry signal, 1 only the wet one,
            // and 0.5 gives pi/4 and about 0.707 for each.
            const float angle = mWetGain[i] * modfx::kHalfPi;
            out[i] = modfx::PolyCos(angle) * in[i] + modfx::PolySin(angle) * out[i];
        }
    }
    return true;
}
} // namespace dsp
