#pragma once
// The controls chunk 'elck': version 1. Data, little-endian: uint32 count, then per entry a uint16 id length,
// the id bytes and a float64 value. Reading checks every length against the chunk's size first.
#include "platform/aax/AaxTypes.h"

#include <string>
#include <utility>
#include <vector>

class AAX_CChunkDataParser
{
public:
    static constexpr int32_t kChunkVersion = 1;

    void Clear() { mEntries.clear(); }
    // Ids longer than 65535 bytes are not stored (returns false).
    bool AddDouble(const std::string& id, double value);
    const std::vector<std::pair<std::string, double>>& Entries() const { return mEntries; }

    int32_t GetChunkVersion() const { return kChunkVersion; }
    // Bytes of data the chunk needs.
    int32_t GetChunkDataSize() const;
    // Writes the data into the chunk's data area and sets its size; the area must hold capacity bytes.
    AAX_Result WriteChunk(AAX_SPlugInChunk* chunk, int32_t capacity) const;
    // Replaces the entries with the chunk's; a malformed chunk leaves them unchanged and answers -20008.
    AAX_Result LoadChunk(const AAX_SPlugInChunk* chunk);

private:
    std::vector<std::pair<std::string, double>> mEntries;
};
