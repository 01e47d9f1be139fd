#pragma once
// The hosted plug-in's state in the 'T303' chunk: a 32-bit little-endian length N, then N bytes of state.
// Its reported size is N + 60 (the chunk header and the length), so a chunk of size S holds at most S - 60
// bytes of state; anything else is refused whole.
#include <cstdint>
#include <cstring>
#include <optional>

namespace fennick
{
constexpr int32_t kHostedStateOverhead = 60;

// The state's length when the chunk's size field and its length agree; nothing otherwise.
inline std::optional<uint32_t> ReadHostedStateLength(int32_t chunkSize, const void* data)
{
    if (!data || chunkSize < kHostedStateOverhead)
        return std::nullopt;
    uint32_t length = 0;
    std::memcpy(&length, data, sizeof length);
    if (length > static_cast<uint32_t>(chunkSize - kHostedStateOverhead))
        return std::nullopt;
    return length;
}

// The size a state of `length` bytes reports; nothing when it would not fit the 32-bit size field.
inline std::optional<int32_t> HostedStateSize(uint64_t length)
{
    if (length > static_cast<uint64_t>(INT32_MAX - kHostedStateOverhead))
        return std::nullopt;
    return static_cast<int32_t>(length) + kHostedStateOverhead;
}

// Writes the length and the state into data when `capacity` bytes hold the reported size.
inline bool WriteHostedState(void* data, int32_t capacity, const void* state, uint32_t length, int32_t* outSize)
{
    const auto size = HostedStateSize(length);
    if (!data || !size || capacity < *size)
        return false;
    std::memcpy(data, &length, sizeof length);
    if (length > 0)
        std::memcpy(static_cast<unsigned char*>(data) + sizeof length, state, length);
    *outSize = *size;
    return true;
}
} // namespace fennick
