/*
 * Runs a dsp::Module over blocks of one fixed size, with buffers the harness owns. A test writes
 * samples and active flags into mInputs, Run or Render passes the module a context of raw pointers
 * into the buffers, and results are read from mOutputs. Render does not refill the inputs between
 * its blocks. The pointer lists are filled once, at construction, so the buffers must not be
 * resized afterwards.
 */
#pragma once

// Small harness for running oscillator modules block by block in tests and benchmarks.

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Module.h"
#include "engine/core/ProcessContext.h"

#include <cstdint>
#include <vector>

namespace testkit
{
// A block buffer with the active flag just before its first sample (16-byte aligned samples).
class SignalBuffer
{
public:
    explicit SignalBuffer(uint32_t size = 0, float fill = 0.0f, bool active = true) { Resize(size, fill, active); }

    void Resize(uint32_t size, float fill = 0.0f, bool active = true)
    {
        // Four floats lead the samples and four trail them: size 64 stores 72 floats, with the
        // flag at index 3, seen as Data()[-1], and sample 0 at index 4. The fill value covers the
        // lead too, so the flag has to be written after it.
        mStorage.assign(size + 8u, fill);
        mStorage[3] = active ? 1.0f : 0.0f;
        mSize = size;
    }
    void SetActive(bool active) { mStorage[3] = active ? 1.0f : 0.0f; }
    void Fill(float value)
    {
        for (uint32_t i = 0; i < mSize; ++i)
            Data()[i] = value;
    }
    float* Data() { return mStorage.data() + 4; }
    const float* Data() const { return mStorage.data() + 4; }
    float& operator[](uint32_t i) { return Data()[i]; }
    uint32_t Size() const { return mSize; }

private:
    dsp::AlignedFloatVector mStorage;
    uint32_t mSize = 0;
};

// Inputs and outputs of one module for blocks of a fixed size.
struct ModuleHarness
{
    ModuleHarness(uint32_t inputCount, uint32_t outputCount, uint32_t blockSize) : mBlockSize(blockSize)
    {
        for (uint32_t i = 0; i < inputCount; ++i)
            mInputs.emplace_back(blockSize);
        for (uint32_t i = 0; i < outputCount; ++i)
            mOutputs.emplace_back(blockSize);
        for (auto& buffer : mInputs)
            mInputPointers.push_back(buffer.Data());
        for (auto& buffer : mOutputs)
            mOutputPointers.push_back(buffer.Data());
    }

    // The context points into this harness, which must outlive it.
    dsp::ProcessContext Context()
    {
        dsp::ProcessContext context;
        context.mInputs = mInputPointers.data();
        context.mInputCount = static_cast<uint32_t>(mInputPointers.size());
        context.mOutputs = mOutputPointers.data();
        context.mOutputCount = static_cast<uint32_t>(mOutputPointers.size());
        context.mBlockSize = mBlockSize;
        return context;
    }

    bool Run(dsp::Module& module) { return dsp::RunModule(module, Context()); }

    // Runs `blocks` blocks and appends output `output` of each.
    std::vector<float> Render(dsp::Module& module, uint32_t blocks, uint32_t output = 0)
    {
        std::vector<float> result;
        result.reserve(static_cast<size_t>(blocks) * mBlockSize);
        for (uint32_t b = 0; b < blocks; ++b)
        {
            Run(module);
            result.insert(result.end(), mOutputs[output].Data(), mOutputs[output].Data() + mBlockSize);
        }
        return result;
    }

    uint32_t mBlockSize;
    std::vector<SignalBuffer> mInputs;
    std::vector<SignalBuffer> mOutputs;
    std::vector<float*> mInputPointers;
    std::vector<float*> mOutputPointers;
};

inline std::vector<float> WithoutMean(std::vector<float> x)
{
    double sum = 0.0;
    for (float v : x)
        sum += v;
    // For {1, 2, 3} the mean is 2 and the result {-1, 0, 1}. An empty x divides 0 by 0, but then
    // no sample is left to change.
    const auto mean = static_cast<float>(sum / static_cast<double>(x.size()));
    for (float& v : x)
        v -= mean;
    return x;
}
} // namespace testkit
