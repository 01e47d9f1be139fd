/*
 * Converts between a raw byte record and a vector of point entries, handling each field through
 * the little-endian helpers so that the layout does not depend on the host's byte order. Both
 * directions work in a zeroed buffer of at least the full record size, so short data needs no
 * separate path. The stored count is treated as a claim to be cut down, and no state is kept
 * between calls.
 */
#include "jucevelmoralib/src/widgets/curves/FunctionRecord.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace JuceVelmoraLib
{
namespace
{
std::uint32_t ReadU32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

float ReadFloat(const std::uint8_t* bytes)
{
    // Copying the bits with memcpy avoids the alignment and aliasing trouble of casting the byte
    // pointer to a float pointer.
    const std::uint32_t bits = ReadU32(bytes);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void WriteU32(std::uint8_t* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void WriteFloat(std::uint8_t* bytes, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    WriteU32(bytes, bits);
}
} // namespace

std::vector<FunctionRecordEntry> ReadFunctionRecord(const void* data, std::size_t size, std::size_t pointsLimit)
{
    std::uint8_t record[kFunctionRecordSize] = {};
    const std::size_t copied = data != nullptr ? std::min(size, kFunctionRecordSize) : 0;
    if (copied > 0)
        std::memcpy(record, data, copied);
    const std::uint32_t stored = copied >= 4 ? ReadU32(record) : 0;
    // Only whole triples count: 28 bytes hold (28 - 4) / 12 = 2, so a record claiming 5 points
    // yields 2 and a log line. Below 4 bytes the count itself is missing and the result is empty
    // without a log.
    const std::size_t held = copied >= 4 ? (copied - 4) / 12 : 0;
    const std::size_t count = std::min({std::size_t(stored), kFunctionRecordMaxPoints, held, pointsLimit});
    if (count < stored)
        CLOG("preset", LogLevel::Error, "corrupted preset data: function record of ", size, " bytes claims ", stored,
             " points, ", count, " read");
    std::vector<FunctionRecordEntry> entries(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint8_t* at = record + 4 + 12 * i;
        const float x = ReadFloat(at);
        const float y = ReadFloat(at + 4);
        const float curve = ReadFloat(at + 8);
        entries[i] = {std::isfinite(x) ? x : 0.0f, std::isfinite(y) ? y : 0.0f, std::isfinite(curve) ? curve : 0.5f};
    }
    return entries;
}

std::vector<std::uint8_t> WriteFunctionRecord(const std::vector<FunctionRecordEntry>& entries, std::size_t dataSize)
{
    // The buffer may be larger than dataSize so that the count can be written even when dataSize
    // is below 4; the final resize cuts it back.
    std::vector<std::uint8_t> record(std::max(dataSize, kFunctionRecordSize), 0);
    const std::size_t fits = dataSize >= 4 ? (dataSize - 4) / 12 : 0;
    const std::size_t count = std::min({entries.size(), kFunctionRecordMaxPoints, fits});
    WriteU32(record.data(), static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        std::uint8_t* at = record.data() + 4 + 12 * i;
        WriteFloat(at, entries[i].mX);
        WriteFloat(at + 4, entries[i].mY);
        WriteFloat(at + 8, entries[i].mCurve);
    }
    record.resize(dataSize);
    return record;
}
} // namespace JuceVelmoraLib
