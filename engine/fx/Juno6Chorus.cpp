/*
 * Turns parameter changes into LFO settings and a clock period range, then lets the LFO sweep each
 * channel's delay line within that range. UpdateParameters refreshes mPeriodBase, mPeriodSpan, the
 * gains and the distortion; Process then runs the LFO, fills the mix gains, passes the channels
 * through RunChannel and mixes. The channels run one after the other because they share the step
 * buffers and one random generator. InitImpl has to allocate the buffers before Process renders
 * anything, and ResetImpl fills the lines with the level that silence settles at.
 */
#include "engine/fx/Juno6Chorus.h"

#include "engine/core/NoteValueTables.h"
#include "engine/core/ParameterNameList.h"
#include "engine/core/WideKernels.h"
#include "engine/fx/ModulationFxMath.h"

#include <cmath>

#include <emmintrin.h>

namespace dsp
{
namespace
{
constexpr uint32_t kWetMixInput = 2;
constexpr uint32_t kDepthInput = 3;

// Fixed modes: LFO waveform, rate (Hz), stereo spread (degrees), and the clock frequencies (Hz) at
// which 128 cells give the shortest and the longest delay.
struct FixedMode
{
    float mWaveform;
    float mRate;
    float mSpread;
    float mHighClock;
    float mLowClock;
};
// At 128 cells the first two modes sweep from 128 / 119030 = 1.08 ms to 128 / 23227 = 5.51 ms; the
// third moves only between 3.02 and 3.47 ms.
constexpr FixedMode kFixedModes[3] = {
    {1.0f, 0.40896f, 180.0f, 119030.0f, 23227.0f},
    {1.0f, 0.74727f, 180.0f, 119030.0f, 23227.0f},
    {0.0f, 8.016f, 0.0f, 42446.0f, 36846.0f},
};
// The clocks above hold for this many cells. ApplyMode divides by the real count, so a line of 256
// cells is clocked twice as fast and keeps the same delay.
constexpr float kModeCells = 128.0f;
constexpr float kMsPerSecond = 999.99994f;
// The midpoint of the 1.08 and 5.51 ms ends of the first two modes; mode 3 spreads its depth
// around it.
constexpr float kCentreDelayMs = 3.2930934f;

// The xorshift generator's step is linear over the bits of its state: entry k holds the 32 columns of the
// step taken 2^k times, so that any number of steps is a few products with these.
struct XorShiftPowers
{
    // mColumns[k][j] is the state reached after 2^k steps from a state with only bit j set.
    uint32_t mColumns[32][32] = {};
};

// Zero maps to zero, so a generator started at 0 would stay there; seeds must be nonzero.
constexpr uint32_t XorShiftStep(uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Multiplies a bit matrix by the state: the columns of the set bits are XORed together. 0u - bit
// is all ones for a set bit and 0 for a clear one, so x = 5 gives columns[0] ^ columns[2].
constexpr uint32_t ApplyColumns(const uint32_t* columns, uint32_t x)
{
    uint32_t y = 0;
    for (uint32_t j = 0; j < 32; ++j)
        y ^= columns[j] & (0u - ((x >> j) & 1u));
    return y;
}

constexpr XorShiftPowers MakeXorShiftPowers()
{
    XorShiftPowers p;
    for (uint32_t j = 0; j < 32; ++j)
        p.mColumns[0][j] = XorShiftStep(1u << j);
    // Applying a matrix to its own columns squares it, which turns 2^(k - 1) steps into 2^k. Each
    // row needs the finished row before it.
    for (uint32_t k = 1; k < 32; ++k)
        for (uint32_t j = 0; j < 32; ++j)
            p.mColumns[k][j] = ApplyColumns(p.mColumns[k - 1], p.mColumns[k - 1][j]);
    return p;
}

constexpr XorShiftPowers kXorShiftPowers = MakeXorShiftPowers();

// The state after `steps` steps of the generator.
uint32_t SkipXorShift(uint32_t state, uint32_t steps)
{
    // Takes the bits of the count from the lowest: 136 steps are 8 + 128, so only entries 3 and 7
    // are applied. Their order does not matter, as powers of one matrix commute.
    for (uint32_t k = 0; steps != 0; ++k, steps >>= 1)
        if ((steps & 1u) != 0)
            state = ApplyColumns(kXorShiftPowers.mColumns[k], state);
    return state;
}

// The output depends only on s[0], so it comes first. The loop must run upwards, because s[i - 1]
// takes the old value of s[i]; the last state has no successor and is set separately.
inline float RunHighOrder(const Juno6Chorus::HighOrder& f, double* s, float input)
{
    const double x = input;
    const uint32_t order = f.mOrder;
    const double y = f.b[0] * x + s[0];
    for (uint32_t i = 1; i < order; ++i)
        s[i - 1] = f.b[i] * x - f.a[i] * y + s[i];
    s[order - 1] = f.b[order] * x - f.a[order] * y;
    return static_cast<float>(y);
}

// Bilinear high-pass, with c twice the sample rate times the time constant. b1 = -b0 puts the zero
// at DC, so a constant offset is removed.
Juno6Chorus::FirstOrder HighPass(double c)
{
    Juno6Chorus::FirstOrder f;
    f.b0 = static_cast<float>(c / (1.0 + c));
    f.b1 = -f.b0;
    f.a1 = static_cast<float>((1.0 - c) / (1.0 + c));
    return f;
}

// Here e is the tangent of half the cutoff angle per sample; the gain at DC is 1. For a cutoff at
// a quarter of the sample rate e = 1, which gives b0 = b1 = 0.5 and a1 = 0.
Juno6Chorus::FirstOrder LowPass(double e)
{
    Juno6Chorus::FirstOrder f;
    f.b0 = static_cast<float>(e / (1.0 + e));
    f.b1 = f.b0;
    f.a1 = static_cast<float>((e - 1.0) / (1.0 + e));
    return f;
}
} // namespace

// Substitutes s = g (1 - x) / (1 + x), x being one sample of delay, and multiplies through by (1 +
// x)^order. That leaves gain (1 + x)^order above a sum of polynomials in x. The arrays limit order
// to 5.
Juno6Chorus::HighOrder Juno6Chorus::BilinearAllPole(const double* d, uint32_t order, double gain, double wp,
                                                    double sampleRate)
{
    HighOrder f;
    f.mOrder = order;
    // This factor makes the digital response at wp equal the analog one. wp must stay below pi *
    // sampleRate, where the tangent has its pole.
    const double g = wp / std::tan(wp / (2.0 * sampleRate));
    double a[6] = {};
    double gk = 1.0;
    for (uint32_t k = 0; k <= order; ++k)
    {
        // (1 - x)^k (1 + x)^(order - k)
        double p[6] = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        uint32_t degree = 0;
        for (uint32_t i = 0; i < order; ++i)
        {
            const double sign = i < k ? -1.0 : 1.0;
            // Multiplies p by (1 + sign * x) in place; going down keeps p[j - 1] at its old value
            // until p[j] has used it.
            for (uint32_t j = degree + 1; j > 0; --j)
                p[j] += sign * p[j - 1];
            ++degree;
        }
        for (uint32_t i = 0; i <= order; ++i)
            a[i] += d[k] * gk * p[i];
        gk *= g;
    }
    // Runs through the coefficients of (1 + x)^order, for order 4 these are 1, 4, 6, 4, 1.
    // Dividing by a[0] gives f.a[0] = 1, which RunHighOrder takes for granted.
    double binomial = 1.0;
    for (uint32_t i = 0; i <= order; ++i)
    {
        f.b[i] = gain * binomial / a[0];
        f.a[i] = a[i] / a[0];
        binomial = binomial * static_cast<double>(order - i) / static_cast<double>(i + 1);
    }
    return f;
}

Juno6Chorus::Coefficients Juno6Chorus::ComputeCoefficients(double fs)
{
    Coefficients c;
    c.mInputHighPass = HighPass(0.022259431 * fs);
    const double input[5] = {1.0, 4.3098487e-5, 8.6995354e-10, 1.0538228e-14, 5.8751995e-20};
    c.mInputLowPass4 = BilinearAllPole(input, 4, 0.99923529, 59690.262, fs);
    // The tangent takes half the cutoff in radians per sample, so 22726.281 means about 7234 Hz,
    // and 12566.371 below means 4000 Hz.
    c.mInputLowPass1 = LowPass(std::tan(22726.281 / fs));
    // Centres the noise band at 67858.41 / (2 pi) = 10800 Hz, with a gain of 1 there.
    const double w0 = 67858.41 / fs;
    const double alpha = std::sin(w0) * 0.32258067;
    c.mNoiseBandPass.b0 = static_cast<float>(alpha / (1.0 + alpha));
    c.mNoiseBandPass.b1 = 0.0f;
    c.mNoiseBandPass.b2 = -c.mNoiseBandPass.b0;
    c.mNoiseBandPass.a1 = static_cast<float>(-2.0 * std::cos(w0) / (1.0 + alpha));
    c.mNoiseBandPass.a2 = static_cast<float>((1.0 - alpha) / (1.0 + alpha));
    c.mOutputHighPass = HighPass(0.043904811 * fs);
    const double output[6] = {1.0, 5.0296992e-5, 1.1928738e-9, 1.6246488e-14, 1.3063396e-19, 3.1892192e-25};
    c.mOutputLowPass5 = BilinearAllPole(output, 5, 0.88626732, 62831.854, fs);
    c.mOutputLowPass1 = LowPass(std::tan(12566.371 / fs));
    return c;
}

// The container gets a seed with flipped bits, so it does not start from the noise generator's
// state. The minimum of 4 cells keeps the four cells read by the reconstruction distinct.
Juno6Chorus::Juno6Chorus(bool randomPhase, uint32_t cellCount, uint32_t seed)
    : LFOContainer("Juno6Chorus", Juno6ChorusParameterNames, modfx::NonZeroSeed(seed ^ 0x9E3779B9u)),
      mCellCount(cellCount < 4 ? 4 : cellCount), mRandomState(modfx::NonZeroSeed(seed))
{
    using MappingTools::kMappingExp;
    using MappingTools::kMappingLinear;
    LFO& lfo = GetLFO();
    lfo.Parameter(LFO::kRateUnSynced).SetMapping(kMappingLinear, 0.0f, 100.0f, 1.0f, 0.5f, false);
    lfo.MarkDirty(LFO::kRateUnSynced);
    lfo.SetParameterPlain(LFO::kRateUnSynced, 0.5f);
    lfo.SetParameterPlain(LFO::kWaveform, 1.0f);
    lfo.SetParameter(LFO::kStereo, 1.0f);
    lfo.SetParameterPlain(LFO::kStereoSpread, 180.0f);
    // A random phase uses up one draw, so the clock noise then starts one step further along its
    // sequence.
    lfo.SetParameterPlain(LFO::kPhaseInit, randomPhase ? RandomUnit(mRandomState) * 360.0f : 0.0f);
    lfo.SetSyncRateTable(ModulationSyncRateNoteValues, {});

    SetParameterDiscreteRange(kModeSelector, 4, 0.0f, 1.0f);
    SetParameterMapping(kWetMix, kMappingLinear, 0.0f, 1.0f, 1.0f, 0.5f, false);
    SetParameterMapping(kRateHz, kMappingExp, 0.05f, 15.0f, 4.0f, 0.5f, false);
    SetParameterDiscreteRange(kMidiSync, 2, 0.0f, 1.0f);
    // Read after the sync table was installed above, so the parameter gets one position per entry.
    SetParameterDiscreteRange(kRateSync, static_cast<uint32_t>(lfo.GetSyncRates().size()), 0.0f, 1.0f);
    SetParameterMapping(kDepthMs, kMappingExp, 0.0f, 10.0f, 3.0f, 0.5f, false);
    SetParameterMapping(kManLFOPhase, kMappingExp, 0.0f, 180.0f, 2.2f, 0.5f, false);
    SetParameterMapping(kNoiseGaindB, kMappingLinear, -60.0f, 60.0f, 1.0f, 0.5f, false);
    SetParameterDiscreteRange(kWetMixKnobOn, 2, 0.0f, 1.0f);
    SetParameterMapping(kDistA, kMappingLinear, 0.0f, 1.0f, 1.0f, 0.5f, false);
    SetParameterMapping(kDistB, kMappingLinear, 0.0f, 1.0f, 1.0f, 0.5f, false);
    SetParameterMapping(kOutputGainLin, kMappingLinear, 1.0f, 10.0f, 1.0f, 0.5f, false);
    SetParameterPlain(kRateHz, 0.4038f);
    SetParameterPlain(kDepthMs, 4.435f);
    SetParameterPlain(kNoiseGaindB, -60.0f);
    SetParameterPlain(kOutputGainLin, 1.0f);
}

Juno6Chorus::~Juno6Chorus() = default;

void Juno6Chorus::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mSampleRate = sampleRate;
    // A size of zero or less leaves the buffer pointers null, and Process then returns early.
    mMaxBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    float* buffers[9] = {};
    AllocateChannelBuffers(mMaxBlockSize, mStorage, buffers);
    const bool allocated = mMaxBlockSize > 0;
    mLFOBuffers[0] = allocated ? buffers[0] : nullptr;
    mLFOBuffers[1] = allocated ? buffers[1] : nullptr;
    mWet[0] = allocated ? buffers[2] : nullptr;
    mWet[1] = allocated ? buffers[3] : nullptr;
    mSin = allocated ? buffers[4] : nullptr;
    mCos = allocated ? buffers[5] : nullptr;
    mSilence = allocated ? buffers[6] : nullptr;
    mStep = allocated ? buffers[7] : nullptr;
    mStepSamples = allocated ? buffers[8] : nullptr;
    if (mSilence != nullptr)
        FillBlock(mSilence, mMaxBlockSize, 0.0f);
    // The gain buffers may be new; a length of 0 makes Process fill them before it uses the knob's
    // gains.
    mMixLength = 0;

    for (Channel& channel : mChannels)
        channel.mCells.assign(mCellCount, 0.0f);
    mCoefficients = ComputeCoefficients(sampleRate);
    ClearFilters();
    // White noise spreads its power up to half the sample rate, so its amplitude grows with the
    // square root of the rate to keep the density per Hz constant: four times the rate needs twice
    // the amplitude.
    mNoiseScale = std::sqrt(sampleRate) * 3.8095238e-6f;
    mMixSmoother.SetSampleRate(sampleRate);
    mMixSmoother.SetRampLength(mMaxBlockSize);
    mMixSmoother.UpdateCoefficients();
}

void Juno6Chorus::ClearFilters()
{
    for (Channel& channel : mChannels)
    {
        channel.mInputHighPass = 0.0f;
        channel.mInputLowPass1 = 0.0f;
        channel.mOutputHighPass = 0.0f;
        channel.mOutputLowPass1 = 0.0f;
        for (uint32_t i = 0; i < 5; ++i)
        {
            channel.mInputLowPass4[i] = 0.0;
            channel.mOutputLowPass5[i] = 0.0;
        }
        // The noise coefficients are copied into each channel, so mCoefficients must be computed
        // before this method runs.
        channel.mNoiseBandPass = mCoefficients.mNoiseBandPass;
        channel.mNoiseState[0] = channel.mNoiseState[1] = 0.0f;
    }
}

void Juno6Chorus::ResetImpl(bool)
{
    if (mSampleRate > 0.0f)
        mCoefficients = ComputeCoefficients(mSampleRate);
    ClearFilters();
    // With silent input the distortion yields mDistA and the line stores mDistA - kRestOffset.
    // Starting every cell and history value there makes the reconstruction equal the rest level,
    // so the wet path begins at zero. The parameter is read directly because mDistA changes only
    // in UpdateParameters.
    const float rest = modfx::PlainInRange(Own(kDistA)) - kRestOffset;
    for (Channel& channel : mChannels)
    {
        for (float& cell : channel.mCells)
            cell = rest;
        channel.mPrevious = rest;
        channel.mH1 = channel.mH2 = channel.mH3 = rest;
        channel.mPhase = 0.0f;
        channel.mWriteIndex = 0;
    }
    // Makes the next ApplyMode run even if no parameter is dirty.
    mRefresh = true;
}

void Juno6Chorus::ApplyMode(const ProcessContext& context)
{
    const bool depthActive = context.ActiveInput(kDepthInput) != nullptr;
    const bool modeDirty = OwnDirty(kModeSelector);
    if (!(modeDirty || OwnDirty(kRateHz) || OwnDirty(kMidiSync) || OwnDirty(kRateSync) || OwnDirty(kDepthMs) ||
          OwnDirty(kManLFOPhase) || mRefresh || depthActive))
        return;

    LFO& lfo = GetLFO();
    const float cells = static_cast<float>(mCellCount);
    mMode = static_cast<int>(modfx::PlainInRange(Own(kModeSelector)));
    if (mMode < 0 || mMode > 3)
        mMode = 0;
    if (mMode < 3)
    {
        const FixedMode& fixed = kFixedModes[mMode];
        lfo.SetParameter(LFO::kMidiSync, 0.0f);
        lfo.SetParameterPlain(LFO::kWaveform, fixed.mWaveform);
        lfo.SetParameterPlain(LFO::kStereoSpread, fixed.mSpread);
        lfo.SetParameterPlain(LFO::kRateUnSynced, fixed.mRate);
        // Clock periods in seconds per cell. The LFO moves linearly in period, so the delay, not
        // the clock frequency, follows its waveform.
        mPeriodBase = kModeCells / (cells * fixed.mHighClock);
        mPeriodSpan = kModeCells / (cells * fixed.mLowClock) - mPeriodBase;
        return;
    }

    lfo.SetParameterPlain(LFO::kWaveform, 1.0f);
    lfo.SetParameterPlain(LFO::kStereoSpread, modfx::PlainInRange(Own(kManLFOPhase)));
    // The fixed modes overwrite the LFO's rate and sync, so a change of mode writes them again
    // even if the mode 3 parameters stayed the same.
    if (modeDirty || OwnDirty(kRateHz) || OwnDirty(kMidiSync) || OwnDirty(kRateSync))
    {
        if (modfx::NormalizedInRange(Own(kMidiSync)) >= 0.5f)
        {
            lfo.SetParameter(LFO::kMidiSync, 1.0f);
            lfo.SetParameterPlain(LFO::kRateSynced, modfx::PlainInRange(Own(kRateSync)));
        }
        else
        {
            lfo.SetParameter(LFO::kMidiSync, 0.0f);
            lfo.SetParameterPlain(LFO::kRateUnSynced, modfx::PlainInRange(Own(kRateHz)));
        }
    }
    if (modeDirty || OwnDirty(kDepthMs) || mRefresh || depthActive)
    {
        const float depth = modfx::ModulatedPlainInRange(Own(kDepthMs), context, kDepthInput);
        // Shifts the whole sweep up by v when its short end would fall below 0.1 ms, which keeps
        // the depth. Depth 10 gives a = -1.71 and v = 1.81, so the delay runs from 0.1 to 10.1 ms;
        // depth 4.435 needs no shift and runs from 1.08 to 5.51 ms.
        const float a = kCentreDelayMs - depth * 0.5f;
        const float v = modfx::Clamp(0.1f - a, 0.0f, 100.0f);
        const float shortest = modfx::Clamp(a + v, 0.1f, 100.0f);
        const float longest = modfx::Clamp(depth * 0.5f + kCentreDelayMs + v, 0.1f, 100.0f);
        mPeriodBase = shortest / (cells * kMsPerSecond);
        mPeriodSpan = longest / (cells * kMsPerSecond) - mPeriodBase;
    }
}

bool Juno6Chorus::UpdateParameters(const ProcessContext& context)
{
    ApplyMode(context);
    if (OwnDirty(kNoiseGaindB))
    {
        ModuleParameter& noise = Own(kNoiseGaindB);
        // The bottom of the range means exactly 0 instead of -60 dB = 0.001, which lets Process
        // choose the path without noise.
        mNoiseGain = noise.GetNormalized() > 0.0f ? std::pow(10.0f, modfx::PlainInRange(noise) / 20.0f) : 0.0f;
    }
    if (OwnDirty(kOutputGainLin))
        mOutputGain = modfx::PlainInRange(Own(kOutputGainLin));
    if (OwnDirty(kDistA) || OwnDirty(kDistB))
    {
        mDistA = modfx::PlainInRange(Own(kDistA));
        mDistB = modfx::PlainInRange(Own(kDistB));
        mDistortion = std::fabs(mDistA) > 1e-6f || std::fabs(mDistB) > 1e-6f;
    }
    // Set after ApplyMode has used it, this remembers that the depth was modulated. When the
    // modulation input goes away, the next update still recalculates the period from the plain
    // parameter.
    mRefresh = context.ActiveInput(kDepthInput) != nullptr;
    return true;
}

template <bool kFast, bool kNoise>
[[gnu::always_inline]] inline void Juno6Chorus::RunChannel(Channel& ch, const float* in, const float* lfo, float* wet,
                                                           uint32_t n)
{
    const Coefficients& k = mCoefficients;
    [[maybe_unused]] const float noiseLevel = mNoiseScale * mNoiseGain;
    // One value for the whole block: the LFO at -1, 0 and 1 gives 0, 50 and 100.
    [[maybe_unused]] const float noiseDepth = 50.0f * modfx::ClampBipolar(lfo[0]) + 50.0f;
    const float rest = mDistA - kRestOffset;
    const float inverseRate = 1.0f / mSampleRate;
    const uint32_t cells = mCellCount;
    // The line's clock state in locals for the block (the cell stores cannot move them otherwise).
    // The clock's step and samples per step from the LFO, for the whole block ahead of the line.
    float* const steps = mStep;
    float* const stepSamples = mStepSamples;
    const float periodBase = mPeriodBase;
    const float periodSpan = mPeriodSpan;
    const float sampleRate = mSampleRate;
    // Four at a time (n is a multiple of 4): the clamp to [-1, 1] as a maximum and a minimum with the bound
    // second (a not-a-number gives the bound), then the not-a-numbers set to 0.
    const __m128 one = _mm_set1_ps(1.0f);
    for (uint32_t i = 0; i < n; i += 4)
    {
        const __m128 x = _mm_loadu_ps(lfo + i);
        const __m128 clamped = _mm_and_ps(_mm_cmpord_ps(x, x), _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-1.0f)), one));
        // Maps the LFO from [-1, 1] to [0, 1]: -1 selects mPeriodBase, the shortest delay, and 1
        // adds the full span.
        const __m128 position = _mm_mul_ps(_mm_add_ps(clamped, one), _mm_set1_ps(0.5f));
        const __m128 period = _mm_add_ps(_mm_set1_ps(periodBase), _mm_mul_ps(_mm_set1_ps(periodSpan), position));
        // Clock steps per sample, 1 / (period * sample rate): a 119030 Hz clock at 44100 Hz takes
        // about 2.7 steps per sample, a 23227 Hz clock about 0.53.
        const __m128 s = _mm_mul_ps(_mm_div_ps(one, period), _mm_set1_ps(inverseRate));
        _mm_storeu_ps(steps + i, s);
        _mm_storeu_ps(stepSamples + i, kFast ? _mm_mul_ps(period, _mm_set1_ps(sampleRate)) : _mm_div_ps(one, s));
    }
    float* const line = ch.mCells.data();
    float phase = ch.mPhase;
    float previous = ch.mPrevious;
    float h1 = ch.mH1;
    float h2 = ch.mH2;
    float h3 = ch.mH3;
    uint32_t write = ch.mWriteIndex;
    for (uint32_t i = 0; i < n; ++i)
    {
        float m = RunFirstOrder(k.mInputHighPass, ch.mInputHighPass, in[i]);
        m = RunHighOrder(k.mInputLowPass4, ch.mInputLowPass4, m);
        m = RunFirstOrder(k.mInputLowPass1, ch.mInputLowPass1, m);

        if (mDistortion)
            m = m + mDistA - mDistA * m * m - mDistB * m * m * m;
        float o = m - kRestOffset;
        if constexpr (kNoise)
        {
            // Both channels draw from the same state, two numbers per sample in this order. The
            // noiseless path skips 2 * n steps to match, so adding or removing a draw here means
            // changing that count too.
            const float white = (2.0f * RandomUnit(mRandomState) - 1.0f) * noiseLevel;
            const float whiteBand = (2.0f * RandomUnit(mRandomState) - 1.0f) * noiseLevel;
            const float band = RunSecondOrder(ch.mNoiseBandPass, ch.mNoiseState, whiteBand);
            const float noise = white + noiseDepth * band;
            o = m + noise - kRestOffset;
        }

        const float s = steps[i];
        // The samples per clock step.
        const float t = stepSamples[i];
        phase += s;
        // The first two clock steps without a branch on the phase (a step not taken writes back the
        // cell it read and keeps the rest), then any further steps.
        for (int taken = 0; taken < 2; ++taken)
        {
            const bool step = phase >= 1.0f;
            // This cell is the oldest in the line and has to be read before the new value replaces
            // it; it then becomes h1, the latest value to leave.
            const float cell = line[write];
            const float late = kFast ? (1.0f - phase) * t : (1.0f - phase) / s;
            // late is the time of the clock step relative to this sample, between -1 and 0, so the
            // input is interpolated at the moment of the step. With s = 0.5 and phase 1.25, late
            // is -0.5 and the value lies halfway between previous and o.
            const float written = previous + (o - previous) * (1.0f + late);
            line[write] = step ? written : cell;
            h3 = step ? h2 : h3;
            h2 = step ? h1 : h2;
            h1 = step ? cell : h1;
            const uint32_t next = write + 1 < cells ? write + 1 : 0;
            write = step ? next : write;
            phase = step ? phase - 1.0f : phase;
        }
        // Needed for fast clocks: a 0.1 ms delay over 128 cells at 44100 Hz takes about 29 steps
        // per sample.
        while (phase >= 1.0f)
        {
            float& cell = line[write];
            h3 = h2;
            h2 = h1;
            h1 = cell;
            const float late = kFast ? (1.0f - phase) * t : (1.0f - phase) / s;
            cell = previous + (o - previous) * (1.0f + late);
            write = write + 1 < cells ? write + 1 : 0;
            phase -= 1.0f;
        }

        const uint32_t i0 = write;
        const uint32_t i1 = i0 + 1 < cells ? i0 + 1 : i0 + 1 - cells;
        const uint32_t i2 = i1 + 1 < cells ? i1 + 1 : i1 + 1 - cells;
        const uint32_t i3 = i2 + 1 < cells ? i2 + 1 : i2 + 1 - cells;
        const float c0 = line[i0];
        const float c1 = line[i1];
        const float c2 = line[i2];
        const float c3 = line[i3];
        // Distances in samples from now to the last clock step (d) and to the next one (e);
        // further steps lie whole multiples of t away.
        const float d = phase * t;
        const float e = (1.0f - phase) * t;
        auto kernel = [](float x) {
            return kFast ? modfx::ReconstructionKernelByProduct(x) : modfx::ReconstructionKernel(x);
        };
        // The line's output is a staircase now standing at c0. Each of the three past and three
        // coming jumps adds a correction weighted by its distance, which smooths the edges. If all
        // seven values are equal, the differences vanish and y is c0.
        const float y = c0 - ((c3 - c2) * kernel(e + 2.0f * t) + (c2 - c1) * kernel(e + t) + (c1 - c0) * kernel(e) +
                              (h1 - c0) * kernel(d) + (h3 - h2) * kernel(d + 2.0f * t) + (h2 - h1) * kernel(d + t));
        // Must follow the clock steps, which interpolate from the previous sample's input.
        previous = o;

        // Removing the rest level makes silence enter the output filters as zero.
        float w = RunFirstOrder(k.mOutputHighPass, ch.mOutputHighPass, (y - rest) * 1.15f);
        w = RunHighOrder(k.mOutputLowPass5, ch.mOutputLowPass5, w);
        wet[i] = RunFirstOrder(k.mOutputLowPass1, ch.mOutputLowPass1, w);
    }
    // Without noise the generator only moves on, two draws a sample.
    if constexpr (!kNoise)
        mRandomState = SkipXorShift(mRandomState, 2 * n);
    // The next block continues from these values; losing them would break the line's timing and
    // the reconstruction at the block border.
    ch.mPhase = phase;
    ch.mPrevious = previous;
    ch.mH1 = h1;
    ch.mH2 = h2;
    ch.mH3 = h3;
    ch.mWriteIndex = write;
}

// RunChannel is always inlined, so its body is compiled here under this function's target
// settings.
template <bool kNoise>
ZORVEK_WIDE_KERNEL void Juno6Chorus::RunChannelWide(Channel& ch, const float* in, const float* lfo, float* wet,
                                                    uint32_t n)
{
    RunChannel<true, kNoise>(ch, in, lfo, wet, n);
}

bool Juno6Chorus::Process(const ProcessContext& context)
{
    // Rounded down to a multiple of 4 for the four-wide loop in RunChannel, and never longer than
    // the buffers.
    const uint32_t n = (context.mBlockSize < mMaxBlockSize ? context.mBlockSize : mMaxBlockSize) & ~3u;
    if (mSilence == nullptr || n == 0)
        return true;

    // 1. The LFO, every sample.
    {
        // The LFO gets a context without inputs, so the audio and modulation inputs do not reach
        // it.
        ProcessContext lfoContext = context;
        lfoContext.mInputs = nullptr;
        lfoContext.mInputCount = 0;
        lfoContext.mOutputs = mLFOBuffers;
        lfoContext.mOutputCount = 2;
        lfoContext.mBlockSize = n;
        lfoContext.mSideChainInputs = nullptr;
        lfoContext.mSideChainInputCount = 0;
        if (!RunModule(GetLFO(), lfoContext))
        {
            // A flat zero holds the delay in the middle of its range.
            FillBlock(mLFOBuffers[0], n, 0.0f);
            FillBlock(mLFOBuffers[1], n, 0.0f);
        }
    }

    // 2. Mix position.
    const bool first = mNeedsUpdate;
    ModuleParameter& wetMix = Own(kWetMix);
    // The first block starts at the requested mix instead of gliding there.
    if (first)
        mMixSmoother.Jump(modfx::ModulatedPlainInRange(wetMix, context, kWetMixInput));
    const bool knobOn = modfx::PlainInRange(Own(kWetMixKnobOn)) > 0.5f;
    if (knobOn)
    {
        mMixSmoother.SetTarget(modfx::ModulatedPlainInRange(wetMix, context, kWetMixInput));
        // Also when the knob was just switched on or the block grew, so the gains are never stale.
        if (!mMixSmoother.IsSettled() || first || OwnDirty(kWetMixKnobOn) || n > mMixLength)
        {
            mMixSmoother.ProcessBlock(mSin, n);
            for (uint32_t i = 0; i < n; ++i)
            {
                // mSin holds the smoothed mix position until it is overwritten here, so the angle
                // is taken first. The squares of both gains add up to about 1: position 0 is dry
                // only, 1 wet only, and 0.5 gives about 0.707 each.
                const float angle = mSin[i] * modfx::kHalfPi;
                mSin[i] = modfx::PolySin(angle);
                mCos[i] = modfx::PolyCos(angle);
            }
            mMixLength = n;
        }
    }

    // 3. Both channels.
    const float* inL = modfx::InputBuffer(context, 0);
    const float* inR = modfx::InputBuffer(context, 1);
    // A missing right input repeats the left one; a missing left input is silent even when the
    // right is present.
    const float* dry[2] = {inL != nullptr ? inL : mSilence, inR != nullptr ? inR : (inL != nullptr ? inL : mSilence)};
    const bool fast = cpu::UseFastArithmetic();
    const bool wide = cpu::UseWideKernels();
    for (uint32_t c = 0; c < 2; ++c)
    {
        // With the noise off and its band-pass at rest the noise adds a signed zero: only its draws remain.
        Channel& ch = mChannels[c];
        const bool silent = mNoiseScale * mNoiseGain == 0.0f && ch.mNoiseState[0] == 0.0f && ch.mNoiseState[1] == 0.0f;
        if (!fast)
            RunChannel<false, true>(ch, dry[c], mLFOBuffers[c], mWet[c], n);
        else if (wide && silent)
            RunChannelWide<false>(ch, dry[c], mLFOBuffers[c], mWet[c], n);
        else if (wide)
            RunChannelWide<true>(ch, dry[c], mLFOBuffers[c], mWet[c], n);
        else if (silent)
            RunChannel<true, false>(ch, dry[c], mLFOBuffers[c], mWet[c], n);
        else
            RunChannel<true, true>(ch, dry[c], mLFOBuffers[c], mWet[c], n);
    }

    // 4. One output: the average of both wet channels.
    float* outputs[2] = {modfx::OutputBuffer(context, 0), modfx::OutputBuffer(context, 1)};
    // Done before mixing, so the single output blends the averaged wet signal with the left dry
    // input.
    if (outputs[1] == nullptr)
        for (uint32_t i = 0; i < n; ++i)
            mWet[0][i] = (mWet[0][i] + mWet[1][i]) * 0.5f;

    // 5. Mix.
    for (uint32_t c = 0; c < 2; ++c)
    {
        float* out = outputs[c];
        if (out == nullptr)
            continue;
        const float* x = dry[c];
        const float* wet = mWet[c];
        // With the knob off both signals get 0.70795, close to the gains at a mix of 0.5.
        if (knobOn)
            for (uint32_t i = 0; i < n; ++i)
                out[i] = (x[i] * mCos[i] + mSin[i] * wet[i]) * mOutputGain;
        else
            for (uint32_t i = 0; i < n; ++i)
                out[i] = (wet[i] + x[i]) * 0.70795f * mOutputGain;
    }
    return true;
}
} // namespace dsp
