#pragma once
// The maker's SysEx manufacturer id, carried after F0 in every frame sent to a controller. The build sets
// it through the cache variable ZORVEK_MAKER_SYSEX_ID.
#include <array>
#include <cstdint>

#ifndef ZORVEK_MAKER_SYSEX_ID
#define ZORVEK_MAKER_SYSEX_ID 0x7D, 0x00, 0x00
#endif

namespace WrapperLib
{
inline constexpr std::array<uint8_t, 3> MakerSysexId {ZORVEK_MAKER_SYSEX_ID};
static_assert(MakerSysexId[0] < 0x80 && MakerSysexId[1] < 0x80 && MakerSysexId[2] < 0x80,
              "a SysEx manufacturer id has 7-bit bytes");
} // namespace WrapperLib
