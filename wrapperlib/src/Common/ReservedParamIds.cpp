/*
 * Resolves fixed lists of parameter names to the ids they have for the instrument in each slot, so
 * that later reads are array lookups instead of name searches. Fill clears a slot and then looks
 * every name up in the instrument's description; the index of a name in its list is also its index
 * in the matching id table. The getters read those tables through Cell, which turns the kNoParamId
 * marker into an empty result. SwapSlot exchanges one slot's tables with another object, and
 * SetProxy overwrites single proxy entries after a Fill.
 */
#include "wrapperlib/src/Common/ReservedParamIds.h"

#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <string>

namespace WrapperLib
{
// The position in this list is the index that General takes and ReservedParamIndexOf returns, so
// "KeyboardNote1" is 0 and "Mono" is 9. Inserting or moving a name shifts the index of those after
// it, and code that holds such an index must change with it. The spelling, with its spaces and
// capitals, has to equal the name in the instrument's description, or the entry stays without an
// id.
const std::array<std::string_view, kReservedParamCount> ReservedParamNames = {"KeyboardNote1",
                                                                              "NoteColor1",
                                                                              "SlotActive1",
                                                                              "ControllerTabSelect1",
                                                                              "PresetLoading",
                                                                              "PresetMode",
                                                                              "GUI Size",
                                                                              "Anti-aliasing",
                                                                              "FrameLimiter",
                                                                              "Mono",
                                                                              "MonoInput",
                                                                              "MonoOutput",
                                                                              "MapAssignModeOn",
                                                                              "MapControllerTab",
                                                                              "Macro Edited",
                                                                              "CurrentMapAssignTargetParamId",
                                                                              "MacroAssignedParamIdChanged",
                                                                              "FirstPlayableNote",
                                                                              "MultiCore",
                                                                              "StandaloneTempo",
                                                                              "StandaloneTempoExternalSync",
                                                                              "Split Mode",
                                                                              "Split Point",
                                                                              "Bass On/Off",
                                                                              "Grey Keys",
                                                                              "Lower Split",
                                                                              "Upper Split",
                                                                              "MIDI Mode",
                                                                              "Piano Model",
                                                                              "Slot1_LowNote",
                                                                              "Slot1_HighNote",
                                                                              "Slot1_MidiChannel",
                                                                              "Slot1_Transpose",
                                                                              "Slot1_TransposeOctave",
                                                                              "Slot2_LowNote",
                                                                              "Slot2_HighNote",
                                                                              "Slot2_MidiChannel",
                                                                              "Slot2_Transpose",
                                                                              "Slot2_TransposeOctave",
                                                                              "StartPage",
                                                                              "SplitPointMode",
                                                                              "SplitPointSwap",
                                                                              "SplitOnOff",
                                                                              "ParamTransferAssignModeOn",
                                                                              "MPE_Enabled",
                                                                              "MPE_GlobalChannel",
                                                                              "MPE_NoteChannelsNb",
                                                                              "MPE_SlideCC",
                                                                              "MPE_SlideMode",
                                                                              "LatencyUpdated",
                                                                              "Firmware Update",
                                                                              "HardwarePartLEDControl",
                                                                              "HardwareDisplayLEDControl1",
                                                                              "HardwareDisplayLEDControl2",
                                                                              "HardwareDisplayLEDControl3",
                                                                              "HardwareDisplayLEDControl4",
                                                                              "UrlAudioStreamerPlay",
                                                                              "HardwareSaveLEDControl",
                                                                              "HardwareUndoLEDControl",
                                                                              "HardwareRedoLEDControl",
                                                                              "ControlPartShortcuts",
                                                                              "HWOctaveMinusLEDColor",
                                                                              "HWOctavePlusLEDColor",
                                                                              "HWTransposeMinusLEDColor",
                                                                              "HWTransposePlusLEDColor",
                                                                              "TransposeMinus",
                                                                              "TransposePlus",
                                                                              "MIDI Controller Lock",
                                                                              "MidiEvent"};

// Two lists in one array: the first kReservedVstParamCount names fill the table behind Vst, and
// the rest are the base names of the proxies, which Proxy counts from 0 again. A new direct name
// therefore goes before the proxy names and needs kReservedVstParamCount raised with it; otherwise
// Fill would split the array at the wrong place.
const std::array<std::string_view, kReservedVstParamCount + kReservedVstProxyNameCount> ReservedVstParamNames = {
    "MPE_PitchBend_0", "MPE_Aftertouch_0", "MPE_Brightness_0", "VST_ProgramChange_0", "Select Preset Timeout",
    "Browse Preset", "Validate Preset", "Browse Filter", "Validate Filter", "Select Multi Filter", "Clear Filters",
    "Active Filter Preset", "Active Filter Category", "Browse Back", "SendValuesToMIDIController", "Previous Preset",
    "Next Preset", "HW Controller Shift", "Oct Minus", "Oct Plus", "Select MarlixMk2 Filter", "MPE_GlobalBrightness",
    "HardwareSaveControl", "HardwareUndoControl", "HardwareRedoControl", "HardwareDisplayControl1",
    "HardwareDisplayControl2", "HardwareDisplayControl3", "HardwareDisplayControl4", "HardwareDisplayControl5",
    "HardwareDisplayControl6", "HardwareDisplayControl7", "HardwareDisplayControl8", "HardwareBackControl",
    // Controller proxies.
    "VST3_PitchBend", "VST3_AfterTouch", "VST3_CtrlSustainOnOff", "VST3_CtrlSustenutoOnOff", "VST3_CtrlSoftPedalOnOff",
    "VST3_CtrlExpression", "VST3_CtrlModWheel", "VST3_CtrlBreath", "VST3_CtrlAllNotesOff", "VST3_CtrlAllSoundsOff",
    "VST3_CtrlOmniModeOff", "VST3_CtrlOmniModeOn", "VST3_CtrlPolyModeOnOff", "VST3_CtrlPolyModeOn"};

// The array is sized by kReservedInternalNameCount, while Fill resolves the first
// kReservedInternalParamCount names. ReservedInternalParamIndexOf searches the whole array, so
// finding a name here does not by itself mean that Internal has an id for it.
const std::array<std::string_view, kReservedInternalNameCount> ReservedInternalParamNames = {
    "__Mapped__0",
    "__HW_Mapped__0",
    "MIDI Assign",
    "CurrentParamIdSelectedForMidiCCAssignment",
    "ParamIdMidiAssignmentChanged",
    "MIDI Channel",
    "CPU",
    "MIDI Controller",
    "MidiControllerName",
    "Hardware Display",
    "Preview Mode",
    "Hardware MarlixMk2 Filter Mode",
    "Hardware MarlixMk2 Filter Display",
    "MIDITakeOverMode",
    "GUI Visible",
    "PluginHostType",
    "PolyLimiter",
    "PolyBudget",
    "PolyMaxAllowedCPU",
    "HardwareMappingChanged",
    "EnableAccessibility",
    "HardwareReceiveSoftConnect",
    "HardwareSendSoftConnect",
    "WarnSafetyClip",
    "GlobalInputMidiChannel",
    "STATE"};

namespace
{
// Shared bounds-checked read of the id tables. N is deduced from the table, so each table is
// checked against its own width.
template <size_t N>
std::optional<ParamId> Cell(const std::array<std::array<ParamId, N>, kControllerSlotCount>& table, size_t index,
                            uint32_t slot)
{
    // The range tests stand before the table access because the || stops at the first true one;
    // reordering them would read outside the arrays.
    if (slot >= kControllerSlotCount || index >= N || table[slot][index] == kNoParamId)
        return std::nullopt;
    return table[slot][index];
}

// Turns a name into a full parameter id: the index within the instrument's description plus the
// slot's offset. A name at index 5 gives 5 in slot 0 and 5 + 2 * kParamSlotStride in slot 2. A
// name the instrument does not have gives kNoParamId, which is stored like an ordinary id and
// filtered out on reading.
ParamId Lookup(InstrumentParamDesc& desc, uint32_t slot, std::string_view name)
{
    const auto index = desc.FindParamIndexByName(std::string(name));
    if (!index)
        return kNoParamId;
    return *index + slot * kParamSlotStride;
}

// Linear search with an exact, case-sensitive comparison. If a name stood in a list twice, the
// first position would win.
template <size_t N>
std::optional<int> IndexIn(const std::array<std::string_view, N>& names, std::string_view name)
{
    for (size_t i = 0; i < N; ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return std::nullopt;
}
} // namespace

// The result is an index for ReservedParamIds::General and not a parameter id; the id depends on
// the slot and its instrument. "GUI Size" gives 6, and "gui size" gives nothing.
std::optional<int> ReservedParamIndexOf(std::string_view name)
{
    return IndexIn(ReservedParamNames, name);
}

// The same for the internal names, so "MIDI Assign" gives 2. An index from here must not be passed
// to General or Vst, which number other lists.
std::optional<int> ReservedInternalParamIndexOf(std::string_view name)
{
    return IndexIn(ReservedInternalParamNames, name);
}

// Marks all entries as having no id, so that reads before the first Fill answer empty.
ReservedParamIds::ReservedParamIds()
{
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
        Clear(slot);
}

// Indexes the tables directly, so the slot must be below kControllerSlotCount; Fill tests it
// before calling. The proxies go too, including those written by SetProxy.
void ReservedParamIds::Clear(uint32_t slot)
{
    mGeneral[slot].fill(kNoParamId);
    mVst[slot].fill(kNoParamId);
    mInternal[slot].fill(kNoParamId);
    mProxies[slot].fill(kNoParamId);
}

// Rebuilds the slot for an instrument. A slot out of range changes nothing, while instrument 0 or
// one without a description leaves the slot empty.
void ReservedParamIds::Fill(int32_t instrumentId, uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    // Clearing comes before the instrument is looked up, so an early return below cannot leave ids
    // of the previous instrument in the slot.
    Clear(slot);
    InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId);
    if (instrumentId == 0 || desc == nullptr)
        return;
    for (size_t i = 0; i < kReservedParamCount; ++i)
        mGeneral[slot][i] = Lookup(*desc, slot, ReservedParamNames[i]);
    for (size_t i = 0; i < kReservedVstParamCount; ++i)
        mVst[slot][i] = Lookup(*desc, slot, ReservedVstParamNames[i]);
    for (size_t i = 0; i < kReservedInternalParamCount; ++i)
        mInternal[slot][i] = Lookup(*desc, slot, ReservedInternalParamNames[i]);
    // The proxies are resolved from names for slot 0 alone. In the other slots they stay at
    // kNoParamId from the Clear above until SetProxy writes them.
    if (slot != 0)
        return;
    for (size_t n = 0; n < kReservedVstProxyNameCount; ++n)
    {
        // The proxy names start right behind the direct ones, hence the offset.
        const std::string_view name = ReservedVstParamNames[kReservedVstParamCount + n];
        // Each name owns a run of kProxyEntriesPerName entries: the first holds the plain name's
        // id, and entry k the one of the name with the "Channel" prefix and k. For n = 1 and k = 1
        // the name is "Channel1_VST3_AfterTouch", stored at kProxyEntriesPerName + 1.
        mProxies[0][n * kProxyEntriesPerName] = Lookup(*desc, 0, name);
        for (size_t k = 1; k < kProxyEntriesPerName; ++k)
        {
            const std::string channelName = "Channel" + std::to_string(k) + "_" + std::string(name);
            mProxies[0][n * kProxyEntriesPerName + k] = Lookup(*desc, 0, channelName);
        }
    }
}

// Exchanges the slot with the same slot of the other object. The stored ids already contain the
// slot's offset, so they would be wrong under another slot number. All four tables move together,
// which keeps them on the same instrument.
void ReservedParamIds::SwapSlot(ReservedParamIds& other, uint32_t slot)
{
    if (slot >= kControllerSlotCount)
        return;
    std::swap(mGeneral[slot], other.mGeneral[slot]);
    std::swap(mVst[slot], other.mVst[slot]);
    std::swap(mInternal[slot], other.mInternal[slot]);
    std::swap(mProxies[slot], other.mProxies[slot]);
}

// Empty when the index or slot is out of range and when the slot's instrument has no such
// parameter; the caller cannot tell these cases apart.
std::optional<ParamId> ReservedParamIds::General(size_t index, uint32_t slot) const
{
    return Cell(mGeneral, index, slot);
}

std::optional<ParamId> ReservedParamIds::Vst(size_t index, uint32_t slot) const
{
    return Cell(mVst, index, slot);
}

std::optional<ParamId> ReservedParamIds::Internal(size_t index, uint32_t slot) const
{
    return Cell(mInternal, index, slot);
}

// Channel entry 0 is the plain name, and higher ones are the numbered channels.
std::optional<ParamId> ReservedParamIds::Proxy(size_t nameIndex, size_t channelEntry, uint32_t slot) const
{
    // Both parts are tested before they are joined into one index. Cell sees only the sum, so name
    // 0 with entry kProxyEntriesPerName would pass there and return the plain entry of name 1.
    if (nameIndex >= kReservedVstProxyNameCount || channelEntry >= kProxyEntriesPerName)
        return std::nullopt;
    return Cell(mProxies, nameIndex * kProxyEntriesPerName + channelEntry, slot);
}

// Works for every valid slot, unlike the name lookup in Fill. The id is stored as given, so it
// must already include the slot's offset. An empty id removes the entry, and Proxy then answers
// empty for it. A later Fill of the slot discards what was set here.
void ReservedParamIds::SetProxy(size_t nameIndex, size_t channelEntry, uint32_t slot, std::optional<ParamId> id)
{
    if (slot >= kControllerSlotCount || nameIndex >= kReservedVstProxyNameCount || channelEntry >= kProxyEntriesPerName)
        return;
    mProxies[slot][nameIndex * kProxyEntriesPerName + channelEntry] = id.value_or(kNoParamId);
}
} // namespace WrapperLib
