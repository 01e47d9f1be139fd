#pragma once
// An AAX chunk record for tests: the header, a data area of the given size and 16 guard bytes after it.
#include "platform/aax/AaxTypes.h"

#include <cstring>
#include <vector>

namespace testkit
{
struct AaxChunkRecord
{
    explicit AaxChunkRecord(size_t dataSize) : bytes(AAX_ChunkRecordBytes(dataSize) + kGuard, 0xA5)
    {
        std::memset(bytes.data(), 0, AAX_kChunkHeaderSize);
        Chunk()->fSize = static_cast<int32_t>(dataSize);
    }
    AAX_SPlugInChunk* Chunk() { return reinterpret_cast<AAX_SPlugInChunk*>(bytes.data()); }
    bool GuardIntact() const
    {
        for (size_t i = bytes.size() - kGuard; i < bytes.size(); ++i)
            if (bytes[i] != 0xA5)
                return false;
        return true;
    }

    static constexpr size_t kGuard = 16;
    std::vector<unsigned char> bytes;
};
} // namespace testkit
