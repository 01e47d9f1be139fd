/*
 * Renders the voice's main oscillator and its sub-oscillator from one shared phase. InitImpl picks
 * the oversampling factor and sizes the buffers, so it has to run before any block is processed.
 * UpdateParameters turns changed parameters into cached values and sets the phase generator's
 * frequency for the coming block. Process then runs the generator, feeds its phase to the
 * sub-oscillator and the sawtooth, and in the square waveform builds a second, oversampled
 * sawtooth for the shaper. The sawtooth passes through a latency line as long as the oversampler's
 * delay, so both waveforms reach the output equally late.
 */
#include "engine/voice/Osc303.h"

#include "engine/core/XorShiftRandom.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <tuple>
#include <vector>

namespace Processor
{
namespace
{
using dsp::ModuleParameter;

// UpdateParameters clamps to these limits, and the constructor gives the generator's frequency
// parameter the same range, so a clamped value always fits the mapping. Change both uses together
// by changing only the constants.
constexpr float kMinPhaseGenFrequency = 0.01f;
constexpr float kMaxPhaseGenFrequency = 40000.0f;

// The order here must match ParameterIndex: entry 0 is "Frequency", which is kFrequency = 5 once
// the sub-oscillator's five parameters are counted. Adding an entry also means a new enum value
// and a larger kOwnParameterCount.
std::vector<ModuleParameter> MakeOwnParameters()
{
    std::vector<ModuleParameter> parameters;
    parameters.reserve(Osc303::kOwnParameterCount);
    parameters.emplace_back("Frequency", MappingTools::kMappingLinear, 20.0f, 20000.0f, 1.0f);
    parameters.emplace_back("Coarse", MappingTools::kMappingLinear, -12.0f, 12.0f, 1.0f);
    parameters.emplace_back("Fine", MappingTools::kMappingLinear, -99.0f, 99.0f, 1.0f);
    parameters.emplace_back("Waveform");
    parameters.emplace_back("SquarePW", MappingTools::kMappingExp, 15.0f, 30.0f, -1.45f);
    parameters.emplace_back("ConfIdss", MappingTools::kMappingExp, 0.1f, 100.0f, 3.0f);
    parameters.emplace_back("ConfVp", MappingTools::kMappingLinear, -5.0f, 0.0f, 1.0f);
    parameters.emplace_back("GenerateOutput", 2u, 0.0f, 1.0f);
    parameters.emplace_back("PitchTracking", MappingTools::kMappingLinear, -1.0f, 1.0f, 1.0f);
    parameters.emplace_back("PhaseRetrig", 2u, 0.0f, 1.0f);
    parameters.emplace_back("PhaseInit", MappingTools::kMappingLinear, 0.0f, 0.25f, 1.0f);
    parameters.emplace_back("ConfOutputGain", MappingTools::kMappingLinear, -50.0f, 10.0f, 1.0f);
    return parameters;
}

// Keeps the oversampled rate at 352800 Hz or above for module rates from 44100 Hz up: 44100 x 8 =
// 352800, 96000 x 4 = 384000, 176400 x 2 = 352800. From 352800 Hz on, the factor is 1 and the
// oversampler is bypassed.
uint32_t FactorForRate(float rate) noexcept
{
    if (rate < 88200.0f)
        return 8;
    if (rate < 176400.0f)
        return 4;
    if (rate < 352800.0f)
        return 2;
    return 1;
}

// Copies the parent context, then replaces the channels, so a child never sees the parent's
// side-chain or auxiliary buffers. Only the pointers to the channel arrays are stored, so those
// arrays must live until the child has run.
dsp::ProcessContext MakeContext(const dsp::ProcessContext& parent, float* const* inputs, uint32_t inputCount,
                                float* const* outputs, uint32_t outputCount, uint32_t blockSize)
{
    dsp::ProcessContext context = parent;
    context.mInputs = inputs;
    context.mInputCount = inputCount;
    context.mOutputs = outputs;
    context.mOutputCount = outputCount;
    context.mSideChainInputs = nullptr;
    context.mSideChainInputCount = 0;
    context.mAuxOutputs = nullptr;
    context.mAuxOutputCount = 0;
    context.mBlockSize = blockSize;
    return context;
}

} // namespace

Osc303::Osc303(std::string name) : Osc303(std::move(name), dsp::ClockSeed()) {}

Osc303::Osc303(std::string name, uint32_t randomSeed)
    : Base(std::move(name), 2, 2, MakeOwnParameters(), std::make_tuple(std::string("SubOsc"))),
      mRandomState(randomSeed), mSeed(randomSeed)
{
    mPhaseGen.SetParameter(PhaseGenerator::kOn, 1.0f);
    mPhaseGen.Parameter(PhaseGenerator::kFrequency)
        .SetMapping(MappingTools::kMappingLinear, kMinPhaseGenFrequency, kMaxPhaseGenFrequency, 1.0f, 0.5f, false);
    mPhaseGen.MarkDirty(PhaseGenerator::kFrequency);

    mPhaseGen.SetParameter(PhaseGenerator::kPhase0, NextRandomPhase());

    mSawA.SetParameter(Saw::kOn, 1.0f);
    mSawA.SetParameter(Saw::kAAOn, 1.0f);
    // This sawtooth runs at the oversampled rate and receives only a phase buffer, without the
    // wrap information that mSawA gets, so its kAAOn stays off.
    mSawB.SetParameter(Saw::kOn, 1.0f);
    mSawB.SetParameter(Saw::kAAOn, 0.0f);

    SetParameterPlain(kConfIdss, 0.5f);
    SetParameterPlain(kConfVp, -1.33f);
    SetParameterPlain(kWaveform, 0.0f);
    SetParameterPlain(kSquarePW, 25.1f);
    SetParameterPlain(kGenerateOutput, 1.0f);
    SetParameterPlain(kPitchTracking, 0.0f);
    SetParameterPlain(kPhaseRetrig, 0.0f);
    SetParameterPlain(kConfOutputGain, 0.0f);
}

// A 32-bit xorshift step scaled to 0 <= phase < 1. From state 1 the next state is 270369, which
// gives a phase of about 0.000063. State 0 maps to itself and gives phase 0 every time.
float Osc303::NextRandomPhase()
{
    uint32_t x = mRandomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    mRandomState = x;
    const float phase = static_cast<float>(static_cast<double>(x) * 0x1p-32);
    // The float conversion may round the largest states up to 1.
    return phase < 1.0f ? phase : 0.0f;
}

// Takes an index in the module's numbering and returns the plain value within the parameter's
// range, also when mMin is the larger bound. The negated comparison sends NaN to the lower bound.
float Osc303::OwnPlainClamped(uint32_t index)
{
    ModuleParameter& parameter = OwnParameter(index - kChildParameterCount);
    const float lower = parameter.mMin < parameter.mMax ? parameter.mMin : parameter.mMax;
    const float upper = parameter.mMin < parameter.mMax ? parameter.mMax : parameter.mMin;
    const float value = parameter.GetPlain();
    if (!(value >= lower))
        return lower;
    return value > upper ? upper : value;
}

void Osc303::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    mSampleRate = sampleRate > 0.0f ? sampleRate : 176400.0f;
    // A non-positive maximum becomes 0, after which ProcessBody answers every non-empty block with
    // silence.
    mBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    dsp::AllocateChannelBuffers(mBlockSize, mStorage, mBuffers);

    mPhaseGen.Init(mSampleRate, maximumBlockSize);
    mSawA.Init(mSampleRate, maximumBlockSize);

    mFactor = FactorForRate(mSampleRate);
    mOversampler = dsp::Oversampler(mFactor);
    // With factor 1 the square skips the oversampler, so there is no delay for the sawtooth to
    // match.
    mLatency = mFactor > 1 ? mOversampler.mLatency : 0u;
    mInvFactor = 1.0f / static_cast<float>(mFactor);
    mOversampledRate = mSampleRate * static_cast<float>(mFactor);

    // The square path writes n x mFactor samples per block, so these buffers must hold the largest
    // block times the factor.
    const auto oversampledBlock = static_cast<int32_t>(mBlockSize * mFactor);
    mSawB.Init(mOversampledRate, oversampledBlock);
    dsp::AllocateChannelBuffers(static_cast<uint32_t>(oversampledBlock), mOversampledStorage, mOversampledBuffers);

    mShaper.Prepare(static_cast<double>(mOversampledRate));
    mLatencyLine.Resize(static_cast<int>(mLatency) + 15);
}

void Osc303::ResetImpl(bool resetParameters)
{
    // Repeatable renders: with fixed seeds every reset starts from the same phase, however many resets the
    // host's path to the first note makes (a restored project resets the engine more often than a fresh one).
    if (dsp::FixedSeedsActive())
        mRandomState = mSeed;
    // Drawn even when "PhaseRetrig" is on, so the random sequence advances by one step per reset
    // whatever the switch says.
    const float randomPhase = NextRandomPhase();
    mPhaseGen.SetParameter(PhaseGenerator::kPhase0, mPhaseRetrig ? mPhaseInit : randomPhase);
    mPhaseGen.Reset(resetParameters);
    mSawA.Reset(resetParameters);
    mSawB.Reset(resetParameters);
    mOversampler.Clear();
    mLatencyLine.Clear();
}

bool Osc303::IsPhaseRetrigSet()
{
    return OwnParameter(kPhaseRetrig - kChildParameterCount).GetNormalized() > 0.5f;
}

// Reads the parameter itself instead of the cached mPhaseInit, which may be a block behind. Only
// the generator restarts; both oscillators follow because ProcessBody derives their phases from
// it.
void Osc303::RestartPhase()
{
    mPhaseGen.SetParameter(PhaseGenerator::kPhase0, OwnPlainClamped(kPhaseInit));
    mPhaseGen.Reset(false);
}

bool Osc303::UpdateParameters(const dsp::ProcessContext& context)
{
    if (mAnyDirty)
    {
        if (IsOwnDirty(kGenerateOutput - kChildParameterCount))
            mGenerating = OwnPlainClamped(kGenerateOutput) > 0.5f;
        if (IsOwnDirty(kFrequency - kChildParameterCount) || IsOwnDirty(kPitchTracking - kChildParameterCount))
        {
            const double frequency = OwnPlainClamped(kFrequency);
            const double tracking = OwnPlainClamped(kPitchTracking);
            // Scales the distance from 110 Hz, which is the pivot: there the bracket is 0 and the
            // result is 110 Hz at any tracking. Tracking 0 returns the frequency unchanged.
            // Tracking 1 adds 3 cents per semitone, so 220 Hz gives 12 x (1/12 + 0.0025) - 2 =
            // -0.97 octaves, or about 224.6 Hz.
            const double octaves = (12.0 * std::log2(frequency / 440.0) + 24.0) * (1.0 / 12.0 + 0.0025 * tracking) -
                                   2.0;
            mBasePitch = static_cast<float>(440.0 * std::exp2(octaves));
        }
        if (IsOwnDirty(kWaveform - kChildParameterCount))
        {
            mSquare = OwnParameter(kWaveform - kChildParameterCount).GetNormalized() >= 0.5f;
            SubOsc& sub = Child<0>();
            sub.SetParameter(SubOsc::kInvertSinus, mSquare ? 1.0f : 0.0f);
            sub.SetParameter(SubOsc::kOffsetRmpSqr, mSquare ? 0.0f : 1.0f);
        }
        if (IsOwnDirty(kSquarePW - kChildParameterCount))
            mShaper.SetPulseWidthResistance(static_cast<double>(OwnPlainClamped(kSquarePW)) * 1000.0);
        if (IsOwnDirty(kConfVp - kChildParameterCount))
            mJfet.SetPinchOffVoltage(OwnPlainClamped(kConfVp));
        if (IsOwnDirty(kConfIdss - kChildParameterCount))
            mJfet.SetSaturationCurrent(OwnPlainClamped(kConfIdss) * 0.001f);
        // Decibels to a linear factor: 0 gives 1, -20 gives 0.1.
        if (IsOwnDirty(kConfOutputGain - kChildParameterCount))
            mOutputGain = std::pow(10.0f, OwnPlainClamped(kConfOutputGain) * 0.05f);
        if (IsOwnDirty(kPhaseRetrig - kChildParameterCount))
            mPhaseRetrig = OwnParameter(kPhaseRetrig - kChildParameterCount).GetNormalized() > 0.5f;
        if (IsOwnDirty(kPhaseInit - kChildParameterCount))
            mPhaseInit = OwnPlainClamped(kPhaseInit);
    }

    // Pitch modulation: the first sample of input 0, active or not, in normalised "Coarse" units.
    float modulation = 0.0f;
    if (context.mInputCount > 0 && context.mInputs != nullptr && context.mInputs[0] != nullptr)
        modulation = context.mInputs[0][0];
    const float coarse = dsp::ClampNormalized(OwnParameter(kCoarse - kChildParameterCount).GetNormalized());
    const double fine = OwnPlainClamped(kFine);
    // Everything is summed in octaves. Normalised "Coarse" 0..1 spans -1..+1, so a modulation of
    // 0.5 raises the pitch by one octave, and "Fine" is in cents. The final -2 puts the generator
    // two octaves down, which ProcessBody undoes with its factor of 4: a base pitch of 440 Hz with
    // centred controls runs the generator at 110 Hz.
    const double exponent = 2.0 * (static_cast<double>(coarse) + static_cast<double>(modulation)) - 1.0 +
                            fine / 1200.0 - 2.0;
    double frequency = static_cast<double>(mBasePitch) * std::exp2(exponent);
    // Written as a negation so that a NaN from the modulation input also ends at the minimum.
    if (!(frequency >= kMinPhaseGenFrequency))
        frequency = kMinPhaseGenFrequency;
    else if (frequency > kMaxPhaseGenFrequency)
        frequency = kMaxPhaseGenFrequency;
    mPhaseGen.SetParameterPlain(PhaseGenerator::kFrequency, static_cast<float>(frequency));
    return true;
}

inline bool Osc303::ProcessBody(const dsp::ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    float* const mainOut = OutputOrNull(context, 0);
    float* const subOut = OutputOrNull(context, 1);
    if (n == 0)
        return true;
    if (n > mBlockSize)
    {
        // Larger than prepared for: nothing sensible can be rendered into the buffers we own.
        for (float* out : {mainOut, subOut})
            if (out != nullptr)
                dsp::FillBlock(out, n, 0.0f);
        return true;
    }

    float* const phase = mBuffers[0];
    float* const increment = mBuffers[1];
    float* const wrapFlag = mBuffers[2];
    float* const toWrap = mBuffers[3];
    float* const sinceWrap = mBuffers[4];
    float* const mainPhase = mBuffers[5];
    float* const mainIncrement = mBuffers[6];
    float* const saw = mBuffers[7];

    float* const phaseOutputs[5] = {phase, increment, wrapFlag, toWrap, sinceWrap};
    // Runs before the mGenerating test, so the phase keeps advancing while output generation is
    // off.
    dsp::RunModule(mPhaseGen, MakeContext(context, nullptr, 0, phaseOutputs, 5, n));

    if (!mGenerating)
        return true;

    SubOsc::WrapPhases(phase, 4.0f, 0.0f, mainPhase, n);
    for (uint32_t i = 0; i < n; ++i)
        mainIncrement[i] = 4.0f * increment[i];

    // Sub-oscillator on the generator's phase, with the main increment.
    float* const levelModulation = context.mInputCount > 1 && context.mInputs != nullptr ? context.mInputs[1] : nullptr;
    float* const subInputs[6] = {phase, mainIncrement, wrapFlag, toWrap, sinceWrap, levelModulation};
    // Without a connected output the sub-oscillator still runs, into a scratch buffer. Index 3 is
    // free because the square path uses only 0 to 2.
    float* const subOutputs[1] = {subOut != nullptr ? subOut : mOversampledBuffers[3]};
    dsp::RunModule(Child<0>(), MakeContext(context, subInputs, 6, subOutputs, 1, n));

    // The sawtooth is rendered in both waveforms, so that the latency line always holds the current
    // sawtooth and a switch back from the square does not replay an old block.
    float* const sawInputs[5] = {mainPhase, mainIncrement, wrapFlag, toWrap, sinceWrap};
    float* const sawOutputs[1] = {saw};
    dsp::RunModule(mSawA, MakeContext(context, sawInputs, 5, sawOutputs, 1, n));
    // In the square waveform the sawtooth is not heard in this block: only the newest samples the latency
    // line reads after a switch back go through the JFET stage and the line (at the same distances from its
    // write position).
    const int latency = static_cast<int>(mLatency);
    uint32_t sawStart = 0;
    // With a latency of 20, a block of 64 starts at 44 and a block of 16 starts at 0. With latency
    // 0 the start is n, and neither the JFET stage nor the line gets any samples.
    if (mSquare && dsp::cpu::UseFastArithmetic())
        sawStart = n - std::min(n, static_cast<uint32_t>(latency));
    mJfet.ProcessBlock(saw + sawStart, n - sawStart);

    float* square = nullptr;
    if (mSquare)
    {
        const uint32_t m = n * mFactor;
        float* const oversampledPhase = mOversampledBuffers[0];
        float* const oversampled = mOversampledBuffers[1];
        const float phase0 = phase[0];
        const float delta = increment[0];
        const float invFactor = mInvFactor;
        // Rebuilds the phase as a straight ramp from the block's first sample, which relies on the
        // frequency being set once per block. With factor 4, j = 3 lands exactly one module-rate
        // increment after phase0. Computing each point from j avoids accumulated rounding, and the
        // ramp may run past a full cycle because WrapPhases follows.
        for (uint32_t j = 0; j < m; ++j)
            oversampledPhase[j] = phase0 + static_cast<float>(j + 1) * delta * invFactor;
        SubOsc::WrapPhases(oversampledPhase, 4.0f, 0.0f, oversampledPhase, m);
        float* const sawBInputs[1] = {oversampledPhase};
        float* const sawBOutputs[1] = {oversampled};
        dsp::RunModule(mSawB, MakeContext(context, sawBInputs, 1, sawBOutputs, 1, m));
        mJfet.ProcessBlock(oversampled, m);
        square = mOversampledBuffers[2];
        if (mFactor > 1)
        {
            // Shapes and decimates in one call, leaving n samples in square.
            mShaper.ProcessBlockDownsampling(oversampled, n, mOversampler, square);
        }
        else
        {
            // Here m equals n, so the shaped block is copied over without decimation.
            mShaper.ProcessBlock(oversampled, m);
            for (uint32_t i = 0; i < n; ++i)
                square[i] = oversampled[i];
        }
    }

    // The sawtooth through the latency line in place: the line always holds the current sawtooth.
    if (latency > 0 && sawStart < n)
        mLatencyLine.DelayWhole(saw + sawStart, saw + sawStart, static_cast<int>(n - sawStart), latency);
    if (mainOut != nullptr)
    {
        // In the square waveform the sawtooth has only kept the latency line filled; the output
        // takes the shaped block, which already carries the oversampler's delay.
        const float* const source = square != nullptr ? square : saw;
        const float gain = mOutputGain;
        for (uint32_t i = 0; i < n; ++i)
            mainOut[i] = source[i] * gain;
    }
    return true;
}

bool Osc303::Process(const dsp::ProcessContext& context)
{
    if (dsp::cpu::UseWideKernels())
        return ProcessWide(context);
    return ProcessBaseline(context);
}

bool Osc303::ProcessBaseline(const dsp::ProcessContext& context)
{
    return ProcessBody(context);
}

// ProcessBody has to be inlined here: as an ordinary call it would be compiled once, for the
// baseline instruction set.
ZORVEK_WIDE_KERNEL bool Osc303::ProcessWide(const dsp::ProcessContext& context)
{
    return ProcessBody(context);
}
} // namespace Processor
