#pragma once
// The names the controller looks up in every instrument, and the per-slot cache of their ids.
#include "wrapperlib/src/Params/ParamId.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace WrapperLib
{
inline constexpr size_t kReservedParamCount = 69;
inline constexpr size_t kReservedVstParamCount = 34;
inline constexpr size_t kReservedVstProxyNameCount = 14;
inline constexpr size_t kReservedInternalParamCount = 25;
// The internal table also names "STATE", which is not cached.
inline constexpr size_t kReservedInternalNameCount = 26;
// Per proxy name: the name itself, then "Channel<k>_<name>" for k = 1..16.
inline constexpr size_t kProxyEntriesPerName = 17;
inline constexpr size_t kReservedProxyIdCount = kReservedVstProxyNameCount * kProxyEntriesPerName;

extern const std::array<std::string_view, kReservedParamCount> ReservedParamNames;
extern const std::array<std::string_view, kReservedVstParamCount + kReservedVstProxyNameCount> ReservedVstParamNames;
extern const std::array<std::string_view, kReservedInternalNameCount> ReservedInternalParamNames;

// The position of a name in ReservedParamNames / ReservedInternalParamNames; empty when it is not there.
std::optional<int> ReservedParamIndexOf(std::string_view name);
std::optional<int> ReservedInternalParamIndexOf(std::string_view name);

// Indexes of the table entries the controller itself uses.
namespace ReservedIndex
{
inline constexpr int SlotActive1 = 2;
inline constexpr int PresetLoading = 4;
inline constexpr int GuiSize = 6;
inline constexpr int MultiCore = 18;
inline constexpr int StandaloneTempo = 19;
inline constexpr int StandaloneTempoExternalSync = 20;
inline constexpr int MapControllerTab = 13;
inline constexpr int MidiControllerLock = 67;
inline constexpr int MidiEvent = 68;
} // namespace ReservedIndex
namespace ReservedVstIndex
{
inline constexpr int ProgramChange0 = 3;
inline constexpr int PitchBendProxy = 34;
inline constexpr int ModWheelProxy = 40;
} // namespace ReservedVstIndex
namespace ReservedInternalIndex
{
inline constexpr int MidiChannel = 5;
inline constexpr int Cpu = 6;
inline constexpr int MidiController = 7;
inline constexpr int MidiControllerName = 8;
inline constexpr int GuiVisible = 14;
inline constexpr int EnableAccessibility = 20;
} // namespace ReservedInternalIndex

// Ids of the reserved names for the three slots; kNoParamId where the slot's instrument lacks the name.
class ReservedParamIds
{
public:
    ReservedParamIds();

    // Fills the slot's rows from the instrument's names (instrument 0 empties them); slots above 2 are
    // ignored. The proxy rows are filled for slot 0 only.
    void Fill(int32_t instrumentId, uint32_t slot);
    // Exchanges one slot's rows with the other set.
    void SwapSlot(ReservedParamIds& other, uint32_t slot);

    std::optional<ParamId> General(size_t index, uint32_t slot) const;
    std::optional<ParamId> Vst(size_t index, uint32_t slot) const;
    std::optional<ParamId> Internal(size_t index, uint32_t slot) const;
    // Proxy name index 0..13 (table entries 34..47), channel entry 0 (no channel) or 1..16.
    std::optional<ParamId> Proxy(size_t nameIndex, size_t channelEntry, uint32_t slot) const;
    // Writes one proxy cell (nothing: empty); out-of-range positions are ignored.
    void SetProxy(size_t nameIndex, size_t channelEntry, uint32_t slot, std::optional<ParamId> id);

private:
    void Clear(uint32_t slot);

    std::array<std::array<ParamId, kReservedParamCount>, kControllerSlotCount> mGeneral {};
    std::array<std::array<ParamId, kReservedVstParamCount>, kControllerSlotCount> mVst {};
    std::array<std::array<ParamId, kReservedInternalParamCount>, kControllerSlotCount> mInternal {};
    std::array<std::array<ParamId, kReservedProxyIdCount>, kControllerSlotCount> mProxies {};
};
} // namespace WrapperLib
