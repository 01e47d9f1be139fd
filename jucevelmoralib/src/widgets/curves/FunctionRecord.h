#pragma once

// The function data record a function editor exchanges through its data parameter: a little-endian count
// followed by (x, y, curve) float triples, at most 72 of them (868 bytes), then zero bytes up to the
// parameter's data size. Records come from presets, so reading never trusts the count or the values.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace JuceVelmoraLib
{
struct FunctionRecordEntry
{
    float mX = 0.0f;
    float mY = 0.0f;
    // 0.5 is straight; the tension is (2 * curve - 1) * 1000.
    float mCurve = 0.5f;
};

constexpr std::size_t kFunctionRecordMaxPoints = 72;
constexpr std::size_t kFunctionRecordSize = 4 + 12 * kFunctionRecordMaxPoints;
static_assert(kFunctionRecordSize == 868);

// The entries of a record of size bytes: the count is limited to 72, to what the bytes hold and to the
// points limit (a cut logs "corrupted preset data"); a value that is not finite reads as 0, a curve as 0.5.
std::vector<FunctionRecordEntry> ReadFunctionRecord(const void* data, std::size_t size, std::size_t pointsLimit);

// The first dataSize bytes of a zeroed record of at least 868 bytes holding the entries (at most 72, and
// only as many as the bytes hold).
std::vector<std::uint8_t> WriteFunctionRecord(const std::vector<FunctionRecordEntry>& entries, std::size_t dataSize);
} // namespace JuceVelmoraLib
