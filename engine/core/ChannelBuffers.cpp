/*
 * Carves one aligned allocation into equal channel buffers, and fills blocks with a constant.
 */
#include "engine/core/ChannelBuffers.h"

#include <cstring>

namespace dsp
{
std::size_t AllocateChannelBuffers(uint32_t blockSize, AlignedFloatVector& storage, std::span<float*> pointers)
{
    const std::size_t stride = blockSize == 0 ? 0 : RoundUpToMultipleOf4(blockSize);
    const std::size_t total = stride * pointers.size();
    if (total == 0)
    {
        // Swapping with an empty vector frees the memory, which clear() would keep.
        AlignedFloatVector().swap(storage);
    }
    else
    {
        const bool shrink = storage.capacity() > total;
        // Clearing first makes resize zero every sample, old ones included.
        storage.clear();
        storage.resize(total);
        if (shrink)
            storage.shrink_to_fit();
    }
    float* base = storage.empty() ? nullptr : storage.data();
    // Block size 5 gives a stride of 8, so buffers start at 0, 8, 16.
    for (std::size_t i = 0; i < pointers.size(); ++i)
        pointers[i] = base ? base + i * stride : nullptr;
    return pointers.size();
}

void FillBlock(float* buffer, uint32_t count, float value) noexcept
{
    if (buffer == nullptr || count == 0)
        return;
    // Also true for -0.0, which is therefore stored as +0.
    if (value == 0.0f)
    {
        std::memset(buffer, 0, count * sizeof(float));
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        buffer[i] = value;
}
} // namespace dsp
