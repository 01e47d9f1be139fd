/*
 * Fills one output with generated noise and takes no input. InitImpl derives the low-pass and
 * high-pass coefficients from the sample rate, and UpdateParameters turns the decibel setting into
 * a linear factor. Process runs the chain on a local copy and hands it back, so the noise
 * continues across blocks.
 */
#include "engine/voice/OutputNoise.h"

#include "engine/voice/ParameterRange.h"

#include "engine/core/FastMath.h"

#include <algorithm>
#include "engine/core/XorShiftRandom.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace Processor
{
OutputNoise::OutputNoise(std::string name) : OutputNoise(std::move(name), ClockSeed()) {}

OutputNoise::OutputNoise(std::string name, uint32_t seed)
    : dsp::UnitModule(std::move(name), 0, 1, kParameterCount), mState(seed)
{
    AddParameter(dsp::ModuleParameter("NoiseGain", MappingTools::kMappingLinear, -100.0f, -40.0f, 1.0f));
    SetParameterPlain(kNoiseGain, -90.0f);
}

OutputNoise::~OutputNoise() = default;

uint32_t OutputNoise::ClockSeed()
{
    return dsp::ClockSeed();
}

void OutputNoise::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    constexpr float kTwoPi = 6.2831855f;
    {
        // Second-order low-pass at 11 kHz with Q 0.71 (0.70422536 is 1 / 1.42) and unity gain at
        // DC. The sample rate must exceed 22 kHz to keep w below pi and alpha positive.
        const float w = kTwoPi * 11000.0f / sampleRate;
        const float c = std::cos(w);
        const float alpha = 0.70422536f * std::sin(w);
        const float h = 1.0f / (1.0f + alpha);
        mLowPass.b0 = (1.0f - c) * h / 2.0f;
        mLowPass.b1 = (1.0f - c) * h;
        mLowPass.b2 = mLowPass.b0;
        mLowPass.a1 = -2.0f * c * h;
        mLowPass.a2 = (1.0f - alpha) * h;
    }
    {
        // High-pass at 494.2 Hz; its low Q of 0.3 gives a gradual knee, and b1 = -2 b0 cancels DC.
        const float w = kTwoPi * 494.2f / sampleRate;
        const float c = std::cos(w);
        const float alpha = std::sin(w) * 0.5f / 0.3f;
        const float h = 1.0f / (1.0f + alpha);
        mHighPass.b0 = (1.0f + c) * h / 2.0f;
        mHighPass.b1 = -(1.0f + c) * h;
        mHighPass.b2 = mHighPass.b0;
        mHighPass.a1 = -2.0f * c * h;
        mHighPass.a2 = (1.0f - alpha) * h;
    }
    const uint32_t blockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 4u;
    mCapacity = dsp::RoundUpToMultipleOf4(blockSize);
}

void OutputNoise::ResetImpl(bool)
{
    // Only the filter memories are cleared; the generator keeps its state, so a reset does not
    // replay the noise.
    mLowPass.z1 = mLowPass.z2 = 0.0f;
    mHighPass.z1 = mHighPass.z2 = 0.0f;
}

bool OutputNoise::UpdateParameters(const dsp::ProcessContext&)
{
    // The default of -90 dB becomes 10^-4.5, about 3.2e-5.
    if (IsDirty(kNoiseGain))
        mGain = dsp::FastPow10(0.05f * PlainInRange(*this, kNoiseGain));
    return true;
}

bool OutputNoise::Process(const dsp::ProcessContext& context)
{
    const uint32_t blockSize = std::min(context.mBlockSize, mCapacity);
    if (blockSize == 0 || context.mOutputs == nullptr || context.mOutputCount == 0 || context.mOutputs[0] == nullptr)
        return true;
    float* out = context.mOutputs[0];
    // The generator and the filters in locals for the block: the output stores may alias the members.
    Chain chain = BeginChain();
    for (uint32_t i = 0; i < blockSize; ++i)
        out[i] = chain.Next();
    // Without this the next block would start from the old state and repeat the same samples.
    EndChain(chain);
    for (uint32_t i = blockSize; i < context.mBlockSize; ++i)
        out[i] = 0.0f;
    return true;
}
} // namespace Processor
