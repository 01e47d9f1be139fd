/*
 * Converts parameter ids to and from floats and data values, and builds or takes apart the
 * numbered names and slot-relative ids of mappings; unusable input is answered with kNoParamId, an
 * empty result or -1.
 */
#include "wrapperlib/src/Macros/MappingIds.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include <utf8.h>

namespace WrapperLib
{
float IdToFloat(ParamId id)
{
    return id == kNoParamId ? -1.0f : static_cast<float>(static_cast<uint32_t>(id));
}

ParamId FloatToId(float value)
{
    if (!std::isfinite(value) || value < 0.0f)
        return kNoParamId;
    // Compared as double because 4294967295 has no exact float and would round to 2^32, letting
    // 2^32 reach the cast. A fraction is cut off: 12.7 gives 12.
    const double wide = static_cast<double>(value);
    if (wide > 4294967295.0)
        return kNoParamId;
    return static_cast<ParamId>(static_cast<uint32_t>(wide));
}

std::optional<int32_t> ReadMappingValue(const ParamValue& value)
{
    if (!value.IsData() || value.GetLength() != sizeof(int32_t))
        return std::nullopt;
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
    value.GetData(bytes, length);
    if (bytes == nullptr || length != sizeof(int32_t))
        return std::nullopt;
    int32_t stored = 0;
    std::memcpy(&stored, bytes, sizeof stored);
    return stored;
}

ParamValue MakeMappingValue(int32_t stored)
{
    return ParamValue(&stored, sizeof stored);
}

std::string DataText(const ParamValue& value)
{
    if (!value.IsData())
        return std::string();
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
    value.GetData(bytes, length);
    if (bytes == nullptr)
        return std::string();
    const char* text = reinterpret_cast<const char*>(bytes);
    // The length bounds the search for the NUL, so data without one is taken whole.
    const std::string raw(text, strnlen(text, static_cast<size_t>(length)));
    std::string clean;
    utf8::replace_invalid(raw.begin(), raw.end(), std::back_inserter(clean));
    return clean;
}

std::string StripTrailingDigits(const std::string& name)
{
    size_t end = name.size();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9')
        --end;
    // "Macro12" gives "Macro", while "123" stays "123" instead of becoming empty.
    return end == 0 ? name : name.substr(0, end);
}

std::string MacroFamilyName(size_t macro)
{
    constexpr size_t kLongest = 15;
    // Index 998 gives "Macro999_Mapped", exactly 15 characters; index 999 is cut to
    // "Macro1000_Mappe".
    std::string name = "Macro" + std::to_string(macro + 1) + "_Mapped";
    if (name.size() > kLongest)
        name.resize(kLongest);
    return name;
}

int64_t TrailingNumber(const std::string& name)
{
    size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
        --start;
    // At most nine digits, leading zeros included, keep the conversion in range; a longer run
    // counts as no number.
    if (start == name.size() || name.size() - start > 9)
        return -1;
    return std::stoll(name.substr(start));
}

std::optional<ParamId> AbsoluteMappedId(int64_t stored, int64_t slotOffset)
{
    const uint32_t bits = static_cast<uint32_t>(stored);
    // The internal bit is set aside so the offset and range check work on the plain id, then put
    // back: 1500 with offset 1000000 gives 1001500.
    const int64_t plain = static_cast<int64_t>(bits & ~kInternalParamBit) + slotOffset;
    if (plain < 0 || plain >= static_cast<int64_t>(kControllerSlotCount) * kParamSlotStride)
        return std::nullopt;
    return static_cast<ParamId>(plain) | (bits & kInternalParamBit);
}
} // namespace WrapperLib
