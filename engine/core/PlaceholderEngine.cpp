/*
 * Answers the engine interface with fixed results: updates and processing succeed, parameter data
 * is empty and can't be set, and each block is silent.
 */
#include "engine/core/PlaceholderEngine.h"

#include "engine/core/ChannelBuffers.h"

#include <vector>

namespace Processor
{
PlaceholderEngine::PlaceholderEngine() : dsp::ModuleContainer<>("", 0, 2, std::vector<dsp::ModuleParameter>{})
{
}

bool PlaceholderEngine::UpdateParameters(const dsp::ProcessContext&)
{
    return true;
}

bool PlaceholderEngine::Process(const dsp::ProcessContext& context)
{
    // The outputs are written even though there is no signal; otherwise they would keep whatever
    // the buffers held before.
    for (uint32_t channel = 0; channel < context.mOutputCount; ++channel)
        dsp::FillBlock(context.mOutputs[channel], context.mBlockSize, 0.0f);
    return true;
}

std::span<const std::byte> PlaceholderEngine::GetParameterData(uint32_t)
{
    return {};
}

bool PlaceholderEngine::SetParameterData(uint32_t, const void*, uint32_t)
{
    return false;
}

void PlaceholderEngine::GetToolTipText(uint32_t, char* buffer, uint32_t capacity)
{
    // Even an empty text needs one byte for its terminator, so a capacity of 0 writes nothing.
    if (buffer != nullptr && capacity > 0)
        buffer[0] = '\0';
}
} // namespace Processor
