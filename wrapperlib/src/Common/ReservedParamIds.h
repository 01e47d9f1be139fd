/*
 * Gives each reserved parameter name a fixed position in one of three constant tables and keeps,
 * per controller slot, the id that the slot's instrument has for it. Fill resolves the names for
 * one instrument; afterwards callers read ids by position through General, Vst, Internal and Proxy
 * instead of comparing strings. The tables, the counts and the index constants describe the same
 * order, so they have to change together. SwapSlot exchanges one slot's rows with another set, so
 * a set can be filled apart from the one being read.
 */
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
// One more than the last constant in ReservedIndex, MidiEvent = 68. It sizes both the name table
// and the rows behind General, so a new name needs a table entry, an index constant and a higher
// count.
inline constexpr size_t kReservedParamCount = 69;
inline constexpr size_t kReservedVstParamCount = 34;
inline constexpr size_t kReservedVstProxyNameCount = 14;
inline constexpr size_t kReservedInternalParamCount = 25;
// The internal table also names "STATE", which is not cached.
inline constexpr size_t kReservedInternalNameCount = 26;
// Per proxy name: the name itself, then "Channel<k>_<name>" for k = 1..16.
inline constexpr size_t kProxyEntriesPerName = 17;
// 14 names times 17 entries gives 238 cells for each slot.
inline constexpr size_t kReservedProxyIdCount = kReservedVstProxyNameCount * kProxyEntriesPerName;

// A std::array accepts fewer initialisers than its size and leaves empty names at the end. An
// entry dropped from the middle of a table therefore still compiles, but moves each later name one
// position away from its constant.
extern const std::array<std::string_view, kReservedParamCount> ReservedParamNames;
// 48 entries: the names with a single id at 0 to 33, then the proxy names at 34 to 47.
extern const std::array<std::string_view, kReservedVstParamCount + kReservedVstProxyNameCount> ReservedVstParamNames;
extern const std::array<std::string_view, kReservedInternalNameCount> ReservedInternalParamNames;

// The position of a name in ReservedParamNames / ReservedInternalParamNames; empty when it is not there.
std::optional<int> ReservedParamIndexOf(std::string_view name);
// The result can be 25, the position of "STATE", which is one past the cached ids. Compare it with
// kReservedInternalParamCount before using it as an index for Internal.
std::optional<int> ReservedInternalParamIndexOf(std::string_view name);

// The position of every cached name in its table: ReservedParamNames, ReservedVstParamNames and
// ReservedInternalParamNames.
namespace ReservedIndex
{
// The constants are plain ints with no type per table: 0 is KeyboardNote1 here, MpePitchBend0 in
// ReservedVstIndex and Mapped0 in ReservedInternalIndex. One passed to the accessor of another
// table compiles and asks for an unrelated name.
inline constexpr int KeyboardNote1 = 0;
inline constexpr int NoteColor1 = 1;
inline constexpr int SlotActive1 = 2;
inline constexpr int ControllerTabSelect1 = 3;
inline constexpr int PresetLoading = 4;
inline constexpr int PresetMode = 5;
inline constexpr int GuiSize = 6;
inline constexpr int AntiAliasing = 7;
inline constexpr int FrameLimiter = 8;
inline constexpr int Mono = 9;
inline constexpr int MonoInput = 10;
inline constexpr int MonoOutput = 11;
inline constexpr int MapAssignModeOn = 12;
inline constexpr int MapControllerTab = 13;
inline constexpr int MacroEdited = 14;
inline constexpr int CurrentMapAssignTargetParamId = 15;
inline constexpr int MacroAssignedParamIdChanged = 16;
inline constexpr int FirstPlayableNote = 17;
inline constexpr int MultiCore = 18;
inline constexpr int StandaloneTempo = 19;
inline constexpr int StandaloneTempoExternalSync = 20;
inline constexpr int SplitMode = 21;
inline constexpr int SplitPoint = 22;
inline constexpr int BassOnOff = 23;
inline constexpr int GreyKeys = 24;
inline constexpr int LowerSplit = 25;
inline constexpr int UpperSplit = 26;
inline constexpr int MidiMode = 27;
inline constexpr int PianoModel = 28;
// The names for 1 and 2 come in two runs of five in the same order, so the second is the first
// plus 5: Slot1Transpose is 32 and Slot2Transpose is 37. The digit belongs to the name and is not
// the slot argument of the accessors.
inline constexpr int Slot1LowNote = 29;
inline constexpr int Slot1HighNote = 30;
inline constexpr int Slot1MidiChannel = 31;
inline constexpr int Slot1Transpose = 32;
inline constexpr int Slot1TransposeOctave = 33;
inline constexpr int Slot2LowNote = 34;
inline constexpr int Slot2HighNote = 35;
inline constexpr int Slot2MidiChannel = 36;
inline constexpr int Slot2Transpose = 37;
inline constexpr int Slot2TransposeOctave = 38;
inline constexpr int StartPage = 39;
inline constexpr int SplitPointMode = 40;
inline constexpr int SplitPointSwap = 41;
inline constexpr int SplitOnOff = 42;
inline constexpr int ParamTransferAssignModeOn = 43;
inline constexpr int MpeEnabled = 44;
inline constexpr int MpeGlobalChannel = 45;
inline constexpr int MpeNoteChannels = 46;
inline constexpr int MpeSlideCc = 47;
inline constexpr int MpeSlideMode = 48;
inline constexpr int LatencyUpdated = 49;
inline constexpr int FirmwareUpdate = 50;
inline constexpr int PartLED = 51;
// Four consecutive positions: number n is at 51 + n, so DisplayLED3 is at 54.
inline constexpr int DisplayLED1 = 52;
inline constexpr int DisplayLED2 = 53;
inline constexpr int DisplayLED3 = 54;
inline constexpr int DisplayLED4 = 55;
inline constexpr int UrlAudioStreamerPlay = 56;
inline constexpr int SaveLED = 57;
inline constexpr int UndoLED = 58;
inline constexpr int RedoLED = 59;
inline constexpr int ControlPartShortcuts = 60;
inline constexpr int OctaveMinusLED = 61;
inline constexpr int OctavePlusLED = 62;
inline constexpr int TransposeMinusLED = 63;
inline constexpr int TransposePlusLED = 64;
inline constexpr int TransposeMinus = 65;
inline constexpr int TransposePlus = 66;
inline constexpr int MidiControllerLock = 67;
inline constexpr int MidiEvent = 68;
} // namespace ReservedIndex
namespace ReservedVstIndex
{
inline constexpr int MpePitchBend0 = 0;
inline constexpr int MpeAftertouch0 = 1;
inline constexpr int MpeBrightness0 = 2;
inline constexpr int ProgramChange0 = 3;
inline constexpr int SelectPresetTimeout = 4;
inline constexpr int BrowsePreset = 5;
inline constexpr int ValidatePreset = 6;
inline constexpr int BrowseFilter = 7;
inline constexpr int ValidateFilter = 8;
inline constexpr int SelectMultiFilter = 9;
inline constexpr int ClearFilters = 10;
inline constexpr int ActiveFilterPreset = 11;
inline constexpr int ActiveFilterCategory = 12;
inline constexpr int BrowseBack = 13;
inline constexpr int SendValuesToMidiController = 14;
inline constexpr int PreviousPreset = 15;
inline constexpr int NextPreset = 16;
inline constexpr int HwControllerShift = 17;
inline constexpr int OctMinus = 18;
inline constexpr int OctPlus = 19;
inline constexpr int SelectMarlixMk2Filter = 20;
inline constexpr int MpeGlobalBrightness = 21;
inline constexpr int HardwareSaveControl = 22;
inline constexpr int HardwareUndoControl = 23;
inline constexpr int HardwareRedoControl = 24;
// Eight consecutive positions: number n is at 24 + n, so the eighth is at 32.
inline constexpr int HardwareDisplayControl1 = 25;
inline constexpr int HardwareDisplayControl2 = 26;
inline constexpr int HardwareDisplayControl3 = 27;
inline constexpr int HardwareDisplayControl4 = 28;
inline constexpr int HardwareDisplayControl5 = 29;
inline constexpr int HardwareDisplayControl6 = 30;
inline constexpr int HardwareDisplayControl7 = 31;
inline constexpr int HardwareDisplayControl8 = 32;
inline constexpr int HardwareBackControl = 33;
// Positions of the proxy names "VST3_PitchBend" and "VST3_CtrlModWheel".
inline constexpr int PitchBendProxy = 34;
// A table position, not an index for Vst or Proxy. Subtract kReservedVstParamCount to get the name
// index that Proxy and SetProxy take: 40 - 34 = 6 here, and 34 - 34 = 0 for PitchBendProxy.
inline constexpr int ModWheelProxy = 40;
} // namespace ReservedVstIndex
namespace ReservedInternalIndex
{
inline constexpr int Mapped0 = 0;
inline constexpr int HardwareMapped0 = 1;
inline constexpr int MidiAssign = 2;
inline constexpr int SelectedForMidiAssignment = 3;
inline constexpr int MidiAssignmentChanged = 4;
inline constexpr int MidiChannel = 5;
inline constexpr int Cpu = 6;
inline constexpr int MidiController = 7;
inline constexpr int MidiControllerName = 8;
inline constexpr int HardwareDisplay = 9;
inline constexpr int PreviewMode = 10;
inline constexpr int MarlixMk2FilterMode = 11;
inline constexpr int MarlixMk2FilterDisplay = 12;
inline constexpr int MidiTakeOverMode = 13;
inline constexpr int GuiVisible = 14;
inline constexpr int PluginHostType = 15;
inline constexpr int PolyLimiter = 16;
inline constexpr int PolyBudget = 17;
inline constexpr int PolyMaxAllowedCpu = 18;
inline constexpr int HardwareMappingChanged = 19;
inline constexpr int EnableAccessibility = 20;
inline constexpr int HardwareReceiveSoftConnect = 21;
inline constexpr int HardwareSendSoftConnect = 22;
inline constexpr int WarnSafetyClip = 23;
// The last cached position. Another cached name has to go before "STATE" in the table, because the
// rows cover only the first kReservedInternalParamCount positions.
inline constexpr int GlobalInputMidiChannel = 24;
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

    // An instrument need not have each reserved name, so test the result before using it as an id.
    std::optional<ParamId> General(size_t index, uint32_t slot) const;
    // Takes positions 0 to 33; the proxy names behind them have 17 ids each and are read through
    // Proxy.
    std::optional<ParamId> Vst(size_t index, uint32_t slot) const;
    std::optional<ParamId> Internal(size_t index, uint32_t slot) const;
    // Proxy name index 0..13 (table entries 34..47), channel entry 0 (no channel) or 1..16.
    std::optional<ParamId> Proxy(size_t nameIndex, size_t channelEntry, uint32_t slot) const;
    // Writes one proxy cell (nothing: empty); out-of-range positions are ignored.
    void SetProxy(size_t nameIndex, size_t channelEntry, uint32_t slot, std::optional<ParamId> id);

private:
    void Clear(uint32_t slot);

    // The slot comes first and the name position second, so one slot's ids form whole rows that
    // can be replaced without touching another slot.
    std::array<std::array<ParamId, kReservedParamCount>, kControllerSlotCount> mGeneral {};
    std::array<std::array<ParamId, kReservedVstParamCount>, kControllerSlotCount> mVst {};
    std::array<std::array<ParamId, kReservedInternalParamCount>, kControllerSlotCount> mInternal {};
    // Fill puts ids in slot 0's row only, while SetProxy writes single cells and takes the slot as
    // an argument.
    std::array<std::array<ParamId, kReservedProxyIdCount>, kControllerSlotCount> mProxies {};
};
} // namespace WrapperLib
