#pragma once

#include "testkit/ScopedFlushDenormals.h"

// Shared fixtures of the drive-model tests: block buffers with the active flag at index -1, the
// child block protocol, test signals and the denormal mode of the audio path.

#include "engine/core/Module.h"
#include "engine/core/ProcessContext.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>
#include <xmmintrin.h>

namespace preamptest
{
using ScopedFlushDenormals = testkit::ScopedFlushDenormals;

// Input and output buffers of one block size for a module run by the child protocol.
class Rig
{
public:
    Rig(uint32_t blockSize, uint32_t inputCount, uint32_t outputCount)
        : mBlockSize(blockSize), mInputs(inputCount), mOutputs(outputCount), mInputPointers(inputCount),
          mOutputPointers(outputCount)
    {
        for (uint32_t i = 0; i < inputCount; ++i)
        {
            mInputs[i].assign(blockSize + 4, 0.0f);
            mInputPointers[i] = mInputs[i].data() + 4;
        }
        for (uint32_t i = 0; i < outputCount; ++i)
        {
            mOutputs[i].assign(blockSize + 4, 0.0f);
            mOutputPointers[i] = mOutputs[i].data() + 4;
        }
        mContext.mInputs = mInputPointers.data();
        mContext.mInputCount = inputCount;
        mContext.mOutputs = mOutputPointers.data();
        mContext.mOutputCount = outputCount;
        mContext.mBlockSize = blockSize;
    }

    uint32_t BlockSize() const { return mBlockSize; }
    float* In(uint32_t i) { return mInputs[i].data() + 4; }
    float* Out(uint32_t i) { return mOutputs[i].data() + 4; }
    // Null pointers: the owner provides no such channel.
    void RemoveInput(uint32_t i) { mInputPointers[i] = nullptr; }
    void RemoveOutput(uint32_t i) { mOutputPointers[i] = nullptr; }
    void RestoreInput(uint32_t i) { mInputPointers[i] = In(i); }
    // A modulation input: connected and active with a constant value.
    void Modulate(uint32_t i, float value)
    {
        In(i)[-1] = 1.0f;
        Fill(i, value);
    }
    void Fill(uint32_t i, float value)
    {
        for (uint32_t n = 0; n < mBlockSize; ++n)
            In(i)[n] = value;
    }
    void FillOutput(uint32_t i, float value)
    {
        for (uint32_t n = 0; n < mBlockSize; ++n)
            Out(i)[n] = value;
    }
    dsp::ProcessContext& Context() { return mContext; }

    bool Run(dsp::Module& module) { return dsp::RunModule(module, mContext); }

    // Runs `blocks` blocks with input 0 (and input 1 when `stereo`) fed from signal(sample index),
    // and returns output `channel` of all blocks in a row.
    std::vector<float> Render(dsp::Module& module, const std::function<float(std::size_t)>& signal, uint32_t blocks,
                              uint32_t channel = 0, bool stereo = false)
    {
        std::vector<float> out;
        out.reserve(static_cast<std::size_t>(blocks) * mBlockSize);
        for (uint32_t b = 0; b < blocks; ++b)
        {
            for (uint32_t n = 0; n < mBlockSize; ++n)
            {
                const float x = signal(mPosition + n);
                In(0)[n] = x;
                if (stereo)
                    In(1)[n] = x;
            }
            mPosition += mBlockSize;
            Run(module);
            out.insert(out.end(), Out(channel), Out(channel) + mBlockSize);
        }
        return out;
    }

private:
    uint32_t mBlockSize;
    std::vector<std::vector<float>> mInputs;
    std::vector<std::vector<float>> mOutputs;
    std::vector<float*> mInputPointers;
    std::vector<float*> mOutputPointers;
    dsp::ProcessContext mContext;
    std::size_t mPosition = 0;
};

inline std::function<float(std::size_t)> Sine(double frequency, double sampleRate, double amplitude = 1.0)
{
    return [=](std::size_t n) {
        return static_cast<float>(
            amplitude * std::sin(2.0 * 3.14159265358979323846 * frequency * static_cast<double>(n) / sampleRate));
    };
}

inline std::function<float(std::size_t)> Constant(float value)
{
    return [=](std::size_t) { return value; };
}
} // namespace preamptest
