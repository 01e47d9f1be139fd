#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

namespace dsp
{
// Allocator for block buffers: storage aligned to 16 bytes (one 128-bit vector).
template <typename T, std::size_t Alignment = 16>
struct AlignedAllocator
{
    using value_type = T;

    template <typename U>
    struct rebind
    {
        using other = AlignedAllocator<U, Alignment>;
    };

    AlignedAllocator() noexcept = default;
    template <typename U>
    AlignedAllocator(const AlignedAllocator<U, Alignment>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(Alignment)));
    }
    void deallocate(T* pointer, std::size_t) noexcept { ::operator delete(pointer, std::align_val_t(Alignment)); }

    template <typename U>
    bool operator==(const AlignedAllocator<U, Alignment>&) const noexcept
    {
        return true;
    }
};

using AlignedFloatVector = std::vector<float, AlignedAllocator<float>>;

// The block size rounded up to a multiple of 4: ((size - 1) with the two low bits cleared) + 4.
constexpr uint32_t RoundUpToMultipleOf4(uint32_t size) noexcept
{
    return ((size - 1u) & ~3u) + 4u;
}

// Sizes `storage` to hold pointers.size() buffers of the rounded block size and points each
// pointer at its buffer, in order. The storage grows when needed, is shrunk when larger than needed
// and released when the total is 0. Returns the number of buffers.
std::size_t AllocateChannelBuffers(uint32_t blockSize, AlignedFloatVector& storage, std::span<float*> pointers);

template <std::size_t N>
std::size_t AllocateChannelBuffers(uint32_t blockSize, AlignedFloatVector& storage, float* (&pointers)[N])
{
    return AllocateChannelBuffers(blockSize, storage, std::span<float*>(pointers, N));
}

// Writes count copies of value (0 as all-zero bytes).
void FillBlock(float* buffer, uint32_t count, float value) noexcept;
} // namespace dsp
