#pragma once

#include "processorsdk/MidiEventQueue.h"

#include <cstdint>

namespace dsp
{
// What one block hands to UpdateParameters and Process. A container that runs a child on other
// buffers copies the context and replaces the buffer arrays and their counts.
struct ProcessContext
{
    // One buffer per input; null is an unconnected input. The float just before the first sample
    // (index -1) is the input's active flag: non-zero means active.
    float* const* mInputs = nullptr;
    float* const* mSideChainInputs = nullptr;
    float* const* mOutputs = nullptr;
    float* const* mAuxOutputs = nullptr;
    const MIDIEventQueue* mMidiInput = nullptr;
    MIDIEventQueue* mMidiOutput = nullptr;
    uint32_t mInputCount = 0;
    uint32_t mSideChainInputCount = 0;
    uint32_t mOutputCount = 0;
    uint32_t mAuxOutputCount = 0;
    uint32_t mBlockSize = 0; // a multiple of 4
    float mTempo = 120.0f;
    float mSongPosition = 0.0f; // quarter notes at the start of the block
    bool mPlaying = false;
    int32_t mOffline = 0;         // 1 when the host renders offline
    uint32_t mPositionOffset = 0; // sample from which mRebasedPosition applies; 0 when the position runs on
    float mRebasedPosition = 0.0f;

    // The buffer of input `index` when it is connected and flagged active, else null.
    const float* ActiveInput(uint32_t index) const noexcept
    {
        if (index >= mInputCount || mInputs == nullptr)
            return nullptr;
        const float* input = mInputs[index];
        if (input == nullptr || input[-1] == 0.0f)
            return nullptr;
        return input;
    }
};
// Input i of the context, or null when the context has no such input (an absent channel reads as
// silence and is never dereferenced).
inline const float* InputOrNull(const ProcessContext& context, uint32_t i) noexcept
{
    return i < context.mInputCount && context.mInputs != nullptr ? context.mInputs[i] : nullptr;
}

// Output i of the context, or null when absent (an absent output is never written).
inline float* OutputOrNull(const ProcessContext& context, uint32_t i) noexcept
{
    return i < context.mOutputCount && context.mOutputs != nullptr ? context.mOutputs[i] : nullptr;
}

// Zeroes every output of the context for its block (a module not prepared for the block writes silence).
inline void SilenceOutputs(const ProcessContext& context) noexcept
{
    for (uint32_t i = 0; i < context.mOutputCount; ++i)
        if (float* output = OutputOrNull(context, i))
            for (uint32_t k = 0; k < context.mBlockSize; ++k)
                output[k] = 0.0f;
}

} // namespace dsp
