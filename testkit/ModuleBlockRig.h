#pragma once

// Block buffers and a process context for driving one voice module in tests. Every buffer has a
// float in front of its first sample: the active flag the modulated parameter reads look at.

#include "engine/core/Module.h"
#include "engine/core/ProcessContext.h"

#include <cstdint>
#include <vector>

namespace testkit
{
class BlockRig
{
public:
    BlockRig(uint32_t inputCount, uint32_t outputCount, uint32_t blockSize) : mBlockSize(blockSize)
    {
        mInputs.assign(inputCount, std::vector<float>(blockSize + kLead, 0.0f));
        mOutputs.assign(outputCount, std::vector<float>(blockSize + kLead, 0.0f));
        for (auto& buffer : mInputs)
        {
            buffer[kLead - 1] = 1.0f;
            mInputPointers.push_back(buffer.data() + kLead);
        }
        for (auto& buffer : mOutputs)
            mOutputPointers.push_back(buffer.data() + kLead);
        context.mInputs = mInputPointers.data();
        context.mOutputs = mOutputPointers.data();
        context.mInputCount = inputCount;
        context.mOutputCount = outputCount;
        context.mBlockSize = blockSize;
    }

    float* In(uint32_t index) { return mInputPointers[index]; }
    float* Out(uint32_t index) { return mOutputPointers[index]; }
    uint32_t BlockSize() const { return mBlockSize; }

    void SetActive(uint32_t input, bool active) { mInputs[input][kLead - 1] = active ? 1.0f : 0.0f; }
    void SetAllInactive()
    {
        for (uint32_t i = 0; i < mInputs.size(); ++i)
            SetActive(i, false);
    }
    void Fill(uint32_t input, float value)
    {
        for (uint32_t i = 0; i < mBlockSize; ++i)
            mInputPointers[input][i] = value;
    }

    // Runs one block with the engine's block protocol.
    bool Run(dsp::Module& module) { return dsp::RunModule(module, context); }

    // Runs blocks and appends output `output` of each to `record`.
    void RunBlocks(dsp::Module& module, uint32_t blocks, std::vector<float>& record, uint32_t output = 0)
    {
        for (uint32_t b = 0; b < blocks; ++b)
        {
            Run(module);
            record.insert(record.end(), Out(output), Out(output) + mBlockSize);
        }
    }

    dsp::ProcessContext context;

private:
    static constexpr uint32_t kLead = 4; // keeps each buffer 16-byte aligned relative to its storage
    uint32_t mBlockSize;
    std::vector<std::vector<float>> mInputs;
    std::vector<std::vector<float>> mOutputs;
    std::vector<float*> mInputPointers;
    std::vector<float*> mOutputPointers;
};
} // namespace testkit
