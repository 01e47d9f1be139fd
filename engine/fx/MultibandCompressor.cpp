/*
 * Splits a signal into three bands, compresses each and sums them again. UpdateParameters comes
 * first for a block: it passes changed controls on to the splitter and the bands, and fills the
 * two gain ramps. Process applies the input ramp, runs the splitter into mBandSignal, runs the
 * bands from there into mBandResult, and writes the sum scaled by the output ramp. All these
 * buffers come from one allocation in InitImpl, and mBlockCapacity limits how much of the ramps is
 * filled. The flags for stereo and for the low and high band are kept in step with the splitter's
 * own parameters, since both sides must agree on which buffers carry signal.
 */
#include "engine/fx/MultibandCompressor.h"

#include "basictools/PotardMapping.h"
#include "engine/core/ParameterNameList.h"
#include "engine/core/PlainRange.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

namespace dsp
{
namespace
{
using MappingTools::kMappingExp;
using MappingTools::kMappingLinear;

// The own parameters, named from the module's list and shaped by index.
std::vector<ModuleParameter> OwnParameters()
{
    const ParameterNameList& names = MultibandCompressorParameterNames;
    // The name list starts at the first own parameter, so the container index is shifted down by
    // kLowOnOff.
    auto name = [&](uint32_t index) { return names[index - MultibandCompressor::kLowOnOff]; };
    auto stepped = [&](uint32_t index) { return ModuleParameter(name(index), 2, 0.0f, 1.0f); };
    auto linear = [&](uint32_t index, float minimum, float maximum) {
        return ModuleParameter(name(index), kMappingLinear, minimum, maximum, 1.0f);
    };
    auto exponential = [&](uint32_t index, float minimum, float maximum, float curve) {
        return ModuleParameter(name(index), kMappingExp, minimum, maximum, curve);
    };

    std::vector<ModuleParameter> p;
    p.reserve(MultibandCompressor::kOwnParameterCount);
    // The pushes must keep the order of the Parameter enum: Own() finds a parameter by its
    // position here, while each name and range comes from the index passed in.
    p.push_back(stepped(MultibandCompressor::kLowOnOff));
    p.push_back(stepped(MultibandCompressor::kHighOnOff));
    p.push_back(stepped(MultibandCompressor::kRMS));
    p.push_back(linear(MultibandCompressor::kKneeWidth, 0.0f, 30.0f));
    p.push_back(stepped(MultibandCompressor::kStereoLinked));
    p.push_back(linear(MultibandCompressor::kOutput, -24.0f, 24.0f));
    p.push_back(exponential(MultibandCompressor::kTime, 10.0f, 1000.0f, 4.6f));
    p.push_back(linear(MultibandCompressor::kAmount, 0.0f, 100.0f));
    p.push_back(stepped(MultibandCompressor::kStereo));
    p.push_back(exponential(MultibandCompressor::kAttack, 0.2f, 50.0f, 8.23f));
    p.push_back(exponential(MultibandCompressor::kRelease, 0.1f, 20.0f, 6.1f));
    p.push_back(linear(MultibandCompressor::kInput, -24.0f, 24.0f));
    p.push_back(stepped(MultibandCompressor::kMode));
    p.push_back(linear(MultibandCompressor::kConfInGainCompensated, -36.0f, 36.0f));
    return p;
}

// Gives null both for a missing input array and for an index beyond the count, so callers need
// just one check.
const float* ContextInput(const ProcessContext& context, uint32_t index)
{
    return context.mInputs != nullptr && index < context.mInputCount ? context.mInputs[index] : nullptr;
}

float* ContextOutput(const ProcessContext& context, uint32_t index)
{
    return context.mOutputs != nullptr && index < context.mOutputCount ? context.mOutputs[index] : nullptr;
}
} // namespace

MultibandCompressor::MultibandCompressor(std::string name)
    : Base(std::move(name), 10, 2, OwnParameters(), std::make_tuple(std::string("MultibandSplitter")),
           std::make_tuple(std::string("CompressorLow")), std::make_tuple(std::string("CompressorMid")),
           std::make_tuple(std::string("CompressorHigh")))
{
    SetParameterPlain(kKneeWidth, 20.0f);
    SetParameterPlain(kOutput, 0.0f);
    SetParameterPlain(kTime, 100.0f);
    SetParameterPlain(kAmount, 100.0f);
    SetParameterPlain(kStereo, 1.0f);
    SetParameterPlain(kConfInGainCompensated, 0.0f);

    // Indexed by band in the order ForEachBand visits them: low, mid, high. The low band gets the
    // slowest attack, the high band the fastest attack and release.
    const float envelopeAttack[3] = {50.0f, 22.0f, 14.0f};
    const float envelopeRelease[3] = {280.0f, 280.0f, 130.0f};
    uint32_t band = 0;
    ForEachBand([&](CompressorUpDown& compressor) {
        compressor.SetParameterPlain(CompressorUpDown::kInputGain, 0.0f);
        compressor.SetParameterPlain(CompressorUpDown::kEnvFollowerAttack, envelopeAttack[band]);
        compressor.SetParameterPlain(CompressorUpDown::kEnvFollowerRelease, envelopeRelease[band]);
        compressor.SetFloorCoefficients(-36.2f, -29.1f, -76.2f);
        ++band;
    });
    Splitter().SetParameter(MultibandSplitter::kStereo, 1.0f);
}

MultibandCompressor::~MultibandCompressor() = default;

// Reads the parameter without modulation and limits it to its own range. Used for the controls
// that have no modulation input.
float MultibandCompressor::Plain(uint32_t index)
{
    ModuleParameter& parameter = Own(index);
    return ClampToParameterRange(parameter, parameter.GetPlain());
}

float MultibandCompressor::ModulatedPlain(uint32_t index, const ProcessContext& context, uint32_t inputIndex)
{
    return ModulatedPlainInRange(Own(index), context, inputIndex);
}

void MultibandCompressor::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    const uint32_t size = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    // Seventeen buffers: six band signals, six band results, two gain ramps, two gained inputs and
    // one of silence.
    float* buffers[17] = {};
    AllocateChannelBuffers(size, mBufferStorage, std::span<float*>(buffers, 17));
    for (uint32_t i = 0; i < 6; ++i)
    {
        // Entries 2 * b and 2 * b + 1 are the left and right channel of band b, the same order as
        // the splitter's six outputs.
        mBandSignal[i] = buffers[i];
        mBandResult[i] = buffers[6 + i];
    }
    mOutputRamp = buffers[12];
    mInputRamp = buffers[13];
    mGainedInput[0] = buffers[14];
    mGainedInput[1] = buffers[15];
    // Must stay all zero. Process only reads it, in place of an absent input.
    mSilence = buffers[16];
    mBlockCapacity = size == 0 ? 0u : RoundUpToMultipleOf4(size);

    for (SmootherInterpLPF* smoother : {&mOutputGainSmoother, &mInputGainSmoother})
    {
        smoother->Prepare(sampleRate, 1);
        smoother->SetRampLength(size);
    }
}

// The gain smoothers are not touched here; their jump sits in UpdateParameters, where the
// modulated levels are known.
void MultibandCompressor::ResetImpl(bool) {}

bool MultibandCompressor::UpdateParameters(const ProcessContext& context)
{
    const uint32_t n = std::min(context.mBlockSize, mBlockCapacity);
    const float outputDb = ModulatedPlain(kOutput, context, kOutputModulation);
    const float inputDb = ModulatedPlain(kInput, context, kInputModulation);
    if (NeedsUpdate())
    {
        // Converts decibels to a linear factor: 6 dB gives 10^0.3, about 2.
        mOutputGainSmoother.Jump(std::pow(10.0f, outputDb * 0.05f));
        mInputGainSmoother.Jump(std::pow(10.0f, inputDb * 0.05f));
    }
    if (IsDirty(kMode))
    {
        // The switch is inverted: mode 0 enables the part below the threshold control, mode 1
        // disables it.
        const float below = static_cast<int32_t>(Plain(kMode)) == 0 ? 1.0f : 0.0f;
        ForEachBand([&](CompressorUpDown& band) { band.SetParameter(CompressorUpDown::kBelowEnabled, below); });
    }
    if (IsDirty(kStereo))
    {
        const float stereo = Plain(kStereo);
        // Process loops over mChannelCount and the splitter over its own count, so both are set
        // from the same value.
        mStereo = stereo > 0.5f;
        mChannelCount = mStereo ? 2u : 1u;
        Splitter().SetParameter(MultibandSplitter::kStereo, stereo);
    }
    if (IsDirty(kStereoLinked))
    {
        const float linked = Plain(kStereoLinked);
        ForEachBand([&](CompressorUpDown& band) { band.SetParameter(CompressorUpDown::kStereoMode, linked); });
    }
    if (IsDirty(kRMS))
    {
        const float rms = Plain(kRMS);
        ForEachBand([&](CompressorUpDown& band) { band.SetParameter(CompressorUpDown::kRMS, rms); });
    }
    if (IsDirty(kKneeWidth))
    {
        const float knee = Plain(kKneeWidth);
        ForEachBand([&](CompressorUpDown& band) { band.SetParameterPlain(CompressorUpDown::kKneeWidth, knee); });
    }
    if (IsDirty(kTime))
    {
        const float time = Plain(kTime);
        ForEachBand([&](CompressorUpDown& band) { band.SetParameterPlain(CompressorUpDown::kTime, time); });
    }
    if (IsDirty(kLowOnOff))
    {
        const float on = Plain(kLowOnOff);
        mLowOn = on > 0.5f;
        Splitter().SetParameter(MultibandSplitter::kLowOnOff, on);
        // Process does not run a band that is off, so its state would be left over from before the
        // switch. The splitter clears the matching filters itself.
        LowBand().Reset(false);
    }
    if (IsDirty(kHighOnOff))
    {
        const float on = Plain(kHighOnOff);
        mHighOn = on > 0.5f;
        Splitter().SetParameter(MultibandSplitter::kHighOnOff, on);
        HighBand().Reset(false);
    }
    if (IsDirty(kConfInGainCompensated))
    {
        // The output factor is the reciprocal of the input factor: +6 dB multiplies by about 2
        // before the bands and 0.5 after them. The offset thus moves the level the compressors
        // see, not the overall gain. Both factors start at 0, which mutes the output until this
        // has run once.
        mInputCompensation = std::pow(10.0f, Plain(kConfInGainCompensated) * 0.05f);
        mOutputCompensation = 1.0f / mInputCompensation;
    }

    // Set for each block rather than on a change, because the modulation input can move the value
    // while the parameter itself stays put.
    const float amount = ModulatedPlain(kAmount, context, kAmountModulation);
    ForEachBand([&](CompressorUpDown& band) { band.SetParameterPlain(CompressorUpDown::kAmount, amount); });
    const float f = amount * 0.01f;

    // "Amount" scales the decibels, not the linear gain: 12 dB at 50 percent gives the exponent 12
    // * 0.5 * 0.05 = 0.3, which is 6 dB. At 0 percent the exponent is 0.
    mOutputGainSmoother.SetTarget(mOutputGain(outputDb * f * 0.05f));
    mOutputGainSmoother.ProcessBlock(mOutputRamp, n);
    mInputGainSmoother.SetTarget(mInputGain(inputDb * f * 0.05f));
    mInputGainSmoother.ProcessBlock(mInputRamp, n);

    const float attack = ModulatedPlain(kAttack, context, kAttackModulation);
    const float release = ModulatedPlain(kRelease, context, kReleaseModulation);
    ForEachBand([&](CompressorUpDown& band) {
        band.SetParameterPlain(CompressorUpDown::kAttack, attack);
        band.SetParameterPlain(CompressorUpDown::kRelease, release);
    });
    return true;
}

bool MultibandCompressor::Process(const ProcessContext& context)
{
    const uint32_t n = std::min(context.mBlockSize, mBlockCapacity);
    if (n == 0)
        return true;

    for (uint32_t c = 0; c < mChannelCount; ++c)
    {
        const float* input = ContextInput(context, kInputLeft + c);
        if (input == nullptr)
            input = mSilence; // an absent input is silence
        float* gained = mGainedInput[c];
        for (uint32_t k = 0; k < n; ++k)
            gained[k] = input[k] * mInputRamp[k] * mInputCompensation;
    }

    ProcessContext splitContext = context;
    float* splitInputs[2] = {mGainedInput[0], mGainedInput[1]};
    splitContext.mInputs = splitInputs;
    splitContext.mInputCount = 2;
    splitContext.mOutputs = mBandSignal;
    splitContext.mOutputCount = 6;
    RunModule(Splitter(), splitContext);

    // The casts are needed only because a context holds pointers to non-const samples. An absent
    // modulation input stays null and is passed on to the band as such.
    float* const parentInputs[3] = {
        const_cast<float*>(ContextInput(context, kLowOutputGainModulation)),
        const_cast<float*>(ContextInput(context, kMidOutputGainModulation)),
        const_cast<float*>(ContextInput(context, kHighOutputGainModulation)),
    };
    auto runBand = [&](CompressorUpDown& band, uint32_t b) {
        // Band 2 reads entries 4 and 5. In mono the second input is null, since the splitter does
        // not write the right-hand buffers then.
        float* inputs[5] = {mBandSignal[2 * b], mStereo ? mBandSignal[2 * b + 1] : nullptr, mGainedInput[0],
                            mGainedInput[1], parentInputs[b]};
        float* outputs[2] = {mBandResult[2 * b], mBandResult[2 * b + 1]};
        ProcessContext bandContext = context;
        bandContext.mInputs = inputs;
        bandContext.mInputCount = 5;
        bandContext.mOutputs = outputs;
        bandContext.mOutputCount = 2;
        RunModule(band, bandContext);
    };
    // The final sum reads all three bands, so the result of a skipped band has to be zeroed or its
    // last block would sound again.
    auto silenceBand = [&](uint32_t b) {
        for (uint32_t c = 0; c < mChannelCount; ++c)
            std::fill(mBandResult[2 * b + c], mBandResult[2 * b + c] + n, 0.0f);
    };

    if (mLowOn)
        runBand(LowBand(), 0);
    else
        silenceBand(0);
    // Runs unconditionally: the mid band has no switch and also carries the content of a band that
    // is off.
    runBand(MidBand(), 1);
    if (mHighOn)
        runBand(HighBand(), 2);
    else
        silenceBand(2);

    for (uint32_t c = 0; c < mChannelCount; ++c)
    {
        float* output = ContextOutput(context, c);
        if (output == nullptr)
            continue;
        const float* low = mBandResult[c];
        const float* mid = mBandResult[2 + c];
        const float* high = mBandResult[4 + c];
        // The caller's outputs are first written here, after the bands have consumed the inputs,
        // so an output may share a buffer with an input.
        for (uint32_t k = 0; k < n; ++k)
            output[k] = (mid[k] + low[k] + high[k]) * mOutputRamp[k] * mOutputCompensation;
    }
    return true;
}
} // namespace dsp
