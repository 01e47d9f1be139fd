#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Module.h"
#include "engine/core/ProcessContext.h"

#include <cstdint>
#include <vector>

namespace generatortest
{
// Runs a module block by block with its own output and modulation-input buffers and a transport
// that moves on by the block's length in beats while playing.
class BlockRunner
{
public:
    BlockRunner(uint32_t blockSize, uint32_t outputCount, uint32_t inputCount = 0)
        : mBlockSize(blockSize), mOutputs(outputCount), mInputStorage(inputCount), mInputPointers(inputCount)
    {
        for (auto& output : mOutputs)
            output.assign(blockSize, 0.0f);
        for (auto& output : mOutputs)
            mOutputPointers.push_back(output.data());
        for (uint32_t i = 0; i < inputCount; ++i)
        {
            mInputStorage[i].assign(blockSize + 4, 0.0f);
            mInputPointers[i] = mInputStorage[i].data() + 4; // active flag at index -1, inactive
        }
        mContext.mOutputs = mOutputPointers.data();
        mContext.mOutputCount = outputCount;
        mContext.mInputs = mInputPointers.data();
        mContext.mInputCount = inputCount;
        mContext.mBlockSize = blockSize;
        mContext.mTempo = 120.0f;
    }

    // Sets input i active with a constant modulation value.
    void SetInput(uint32_t i, float value, bool active = true)
    {
        mInputPointers[i][-1] = active ? 1.0f : 0.0f;
        for (uint32_t n = 0; n < mBlockSize; ++n)
            mInputPointers[i][n] = value;
    }

    bool Run(dsp::Module& module)
    {
        if (mContext.mSongPosition != mLastWrittenPosition)
            mPosition = mContext.mSongPosition; // moved by the test
        const bool result = dsp::RunModule(module, mContext);
        if (mContext.mPlaying)
            mPosition += static_cast<double>(mBlockSize) * mContext.mTempo / 60.0 / mSampleRate;
        mContext.mSongPosition = static_cast<float>(mPosition);
        mLastWrittenPosition = mContext.mSongPosition;
        return result;
    }

    // Runs `blocks` blocks and appends output channel `channel` of each.
    std::vector<float> Render(dsp::Module& module, uint32_t blocks, uint32_t channel = 0)
    {
        std::vector<float> samples;
        samples.reserve(static_cast<std::size_t>(blocks) * mBlockSize);
        for (uint32_t b = 0; b < blocks; ++b)
        {
            Run(module);
            samples.insert(samples.end(), mOutputs[channel].begin(), mOutputs[channel].end());
        }
        return samples;
    }

    // Renders both channels interleaved by block: first channel 0 then channel 1.
    void RenderStereo(dsp::Module& module, uint32_t blocks, std::vector<float>& left, std::vector<float>& right)
    {
        for (uint32_t b = 0; b < blocks; ++b)
        {
            Run(module);
            left.insert(left.end(), mOutputs[0].begin(), mOutputs[0].end());
            right.insert(right.end(), mOutputs[1].begin(), mOutputs[1].end());
        }
    }

    const float* Output(uint32_t channel) const { return mOutputs[channel].data(); }
    dsp::ProcessContext& Context() { return mContext; }
    uint32_t BlockSize() const { return mBlockSize; }
    void SetSampleRate(float sampleRate) { mSampleRate = sampleRate; }

private:
    uint32_t mBlockSize;
    float mSampleRate = 48000.0f;
    double mPosition = 0.0;
    float mLastWrittenPosition = 0.0f;
    std::vector<dsp::AlignedFloatVector> mOutputs;
    std::vector<float*> mOutputPointers;
    std::vector<std::vector<float>> mInputStorage;
    std::vector<float*> mInputPointers;
    dsp::ProcessContext mContext;
};
} // namespace generatortest
