/*
 * Turns a list of id and value pairs into the flat bytes of a chunk and back. Entries gathered by
 * AddDouble are measured first, then written in the order they were added. Loading parses into a
 * local list that replaces the entries only once all bytes are accounted for.
 */
#include "platform/aax/AaxChunkDataParser.h"

#include <bit>
#include <cstring>
#include <limits>

namespace
{
static_assert(std::endian::native == std::endian::little, "the chunk layout is written as little-endian");

template <typename T>
void Put(unsigned char*& out, T value)
{
    // Copied bytewise because the fields are packed: after an id of odd length the value sits at
    // an unaligned address.
    std::memcpy(out, &value, sizeof value);
    out += sizeof value;
}

template <typename T>
bool Take(const unsigned char*& in, const unsigned char* end, T* value)
{
    if (static_cast<size_t>(end - in) < sizeof(T))
        return false;
    std::memcpy(value, in, sizeof(T));
    in += sizeof(T);
    return true;
}
} // namespace

bool AAX_CChunkDataParser::AddDouble(const std::string& id, double value)
{
    // The length field has 16 bits; a longer id would be stored with a cut length and shift all
    // that follows.
    if (id.size() > std::numeric_limits<uint16_t>::max())
        return false;
    mEntries.emplace_back(id, value);
    return true;
}

int32_t AAX_CChunkDataParser::GetChunkDataSize() const
{
    // The count alone takes 4 bytes; one entry with a 4-byte id gives 4 + 2 + 4 + 8 = 18.
    size_t size = sizeof(uint32_t);
    for (const auto& entry : mEntries)
        size += sizeof(uint16_t) + entry.first.size() + sizeof(double);
    return size > size_t(std::numeric_limits<int32_t>::max()) ? -1 : static_cast<int32_t>(size);
}

AAX_Result AAX_CChunkDataParser::WriteChunk(AAX_SPlugInChunk* chunk, int32_t capacity) const
{
    const int32_t size = GetChunkDataSize();
    if (!chunk || size < 0 || size > capacity)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    unsigned char* out = chunk->fData;
    Put(out, static_cast<uint32_t>(mEntries.size()));
    for (const auto& [id, value] : mEntries)
    {
        Put(out, static_cast<uint16_t>(id.size()));
        std::memcpy(out, id.data(), id.size());
        out += id.size();
        Put(out, value);
    }
    chunk->fSize = size;
    return AAX_SUCCESS;
}

AAX_Result AAX_CChunkDataParser::LoadChunk(const AAX_SPlugInChunk* chunk)
{
    if (!chunk || chunk->fSize < int32_t(sizeof(uint32_t)))
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    const unsigned char* in = chunk->fData;
    const unsigned char* end = in + chunk->fSize;
    uint32_t count = 0;
    Take(in, end, &count);
    // Each entry takes at least 10 bytes, which bounds the count before anything is reserved.
    if (count > static_cast<size_t>(end - in) / (sizeof(uint16_t) + sizeof(double)))
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    std::vector<std::pair<std::string, double>> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t length = 0;
        // Covers the id and the value together, so the value's Take below cannot fail.
        if (!Take(in, end, &length) || static_cast<size_t>(end - in) < size_t(length) + sizeof(double))
            return AAX_ERROR_INCORRECT_CHUNK_SIZE;
        std::string id(reinterpret_cast<const char*>(in), length);
        in += length;
        double value = 0.0;
        Take(in, end, &value);
        entries.emplace_back(std::move(id), value);
    }
    // Leftover bytes mean that count and size disagree, so the chunk is refused whole.
    if (in != end)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    mEntries = std::move(entries);
    return AAX_SUCCESS;
}
