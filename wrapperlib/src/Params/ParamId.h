#pragma once
// Parameter identifiers: slot x 1000000 + index within the slot; bit 31 marks an internal parameter.
#include <cstdint>

namespace WrapperLib
{
using ParamId = uint32_t;

inline constexpr ParamId kNoParamId = 0xFFFFFFFFu;
inline constexpr uint32_t kInternalParamBit = 0x80000000u;
inline constexpr uint32_t kParamSlotStride = 1000000u;
inline constexpr uint32_t kControllerSlotCount = 3;
// The product's instrument id.
inline constexpr int32_t kProductInstrumentId = 87;

constexpr bool IsInternalParam(ParamId id)
{
    return (id & kInternalParamBit) != 0;
}

// The slot of the id (bit 31 masked off before the division).
constexpr uint32_t GetParamSlot(ParamId id)
{
    return (id & ~kInternalParamBit) / kParamSlotStride;
}

// The index within the slot's list, without the internal bit.
constexpr uint32_t GetParamIndex(ParamId id)
{
    const uint32_t plain = id & ~kInternalParamBit;
    return plain - (plain / kParamSlotStride) * kParamSlotStride;
}

// The id without its slot part; an internal id keeps bit 31, so the result is a descriptor index.
constexpr uint32_t RemoveParamSlot(ParamId id)
{
    return id - GetParamSlot(id) * kParamSlotStride;
}

constexpr ParamId MakeParamId(uint32_t slot, uint32_t index, bool internal)
{
    const ParamId id = index + slot * kParamSlotStride;
    return internal ? (id | kInternalParamBit) : id;
}
} // namespace WrapperLib
