// The named positions of the reserved tables point at the names they are named after.
#include "wrapperlib/src/Common/ReservedParamIds.h"

#include <gtest/gtest.h>

#include <string_view>

namespace WrapperLib
{
namespace
{
struct NamedIndex
{
    int index;
    std::string_view name;
};

template <size_t N>
void ExpectNames(const std::array<std::string_view, N>& table, std::initializer_list<NamedIndex> cases)
{
    for (const auto& c : cases)
    {
        ASSERT_LT(static_cast<size_t>(c.index), N) << c.name;
        EXPECT_EQ(table[static_cast<size_t>(c.index)], c.name);
    }
}
} // namespace

TEST(ReservedParamIndexTest, InstrumentTablePositionsNameTheirEntries)
{
    ExpectNames(ReservedParamNames, {
                                        {ReservedIndex::KeyboardNote1, "KeyboardNote1"},
                                        {ReservedIndex::NoteColor1, "NoteColor1"},
                                        {ReservedIndex::SlotActive1, "SlotActive1"},
                                        {ReservedIndex::ControllerTabSelect1, "ControllerTabSelect1"},
                                        {ReservedIndex::PresetLoading, "PresetLoading"},
                                        {ReservedIndex::PresetMode, "PresetMode"},
                                        {ReservedIndex::GuiSize, "GUI Size"},
                                        {ReservedIndex::AntiAliasing, "Anti-aliasing"},
                                        {ReservedIndex::FrameLimiter, "FrameLimiter"},
                                        {ReservedIndex::Mono, "Mono"},
                                        {ReservedIndex::MonoInput, "MonoInput"},
                                        {ReservedIndex::MonoOutput, "MonoOutput"},
                                        {ReservedIndex::MapAssignModeOn, "MapAssignModeOn"},
                                        {ReservedIndex::MapControllerTab, "MapControllerTab"},
                                        {ReservedIndex::MacroEdited, "Macro Edited"},
                                        {ReservedIndex::CurrentMapAssignTargetParamId, "CurrentMapAssignTargetParamId"},
                                        {ReservedIndex::MacroAssignedParamIdChanged, "MacroAssignedParamIdChanged"},
                                        {ReservedIndex::FirstPlayableNote, "FirstPlayableNote"},
                                        {ReservedIndex::MultiCore, "MultiCore"},
                                        {ReservedIndex::StandaloneTempo, "StandaloneTempo"},
                                        {ReservedIndex::StandaloneTempoExternalSync, "StandaloneTempoExternalSync"},
                                        {ReservedIndex::SplitMode, "Split Mode"},
                                        {ReservedIndex::SplitPoint, "Split Point"},
                                        {ReservedIndex::BassOnOff, "Bass On/Off"},
                                        {ReservedIndex::GreyKeys, "Grey Keys"},
                                        {ReservedIndex::LowerSplit, "Lower Split"},
                                        {ReservedIndex::UpperSplit, "Upper Split"},
                                        {ReservedIndex::MidiMode, "MIDI Mode"},
                                        {ReservedIndex::PianoModel, "Piano Model"},
                                        {ReservedIndex::Slot1LowNote, "Slot1_LowNote"},
                                        {ReservedIndex::Slot1HighNote, "Slot1_HighNote"},
                                        {ReservedIndex::Slot1MidiChannel, "Slot1_MidiChannel"},
                                        {ReservedIndex::Slot1Transpose, "Slot1_Transpose"},
                                        {ReservedIndex::Slot1TransposeOctave, "Slot1_TransposeOctave"},
                                        {ReservedIndex::Slot2LowNote, "Slot2_LowNote"},
                                        {ReservedIndex::Slot2HighNote, "Slot2_HighNote"},
                                        {ReservedIndex::Slot2MidiChannel, "Slot2_MidiChannel"},
                                        {ReservedIndex::Slot2Transpose, "Slot2_Transpose"},
                                        {ReservedIndex::Slot2TransposeOctave, "Slot2_TransposeOctave"},
                                        {ReservedIndex::StartPage, "StartPage"},
                                        {ReservedIndex::SplitPointMode, "SplitPointMode"},
                                        {ReservedIndex::SplitPointSwap, "SplitPointSwap"},
                                        {ReservedIndex::SplitOnOff, "SplitOnOff"},
                                        {ReservedIndex::ParamTransferAssignModeOn, "ParamTransferAssignModeOn"},
                                        {ReservedIndex::MpeEnabled, "MPE_Enabled"},
                                        {ReservedIndex::MpeGlobalChannel, "MPE_GlobalChannel"},
                                        {ReservedIndex::MpeNoteChannels, "MPE_NoteChannelsNb"},
                                        {ReservedIndex::MpeSlideCc, "MPE_SlideCC"},
                                        {ReservedIndex::MpeSlideMode, "MPE_SlideMode"},
                                        {ReservedIndex::LatencyUpdated, "LatencyUpdated"},
                                        {ReservedIndex::FirmwareUpdate, "Firmware Update"},
                                        {ReservedIndex::PartLED, "HardwarePartLEDControl"},
                                        {ReservedIndex::DisplayLED1, "HardwareDisplayLEDControl1"},
                                        {ReservedIndex::DisplayLED2, "HardwareDisplayLEDControl2"},
                                        {ReservedIndex::DisplayLED3, "HardwareDisplayLEDControl3"},
                                        {ReservedIndex::DisplayLED4, "HardwareDisplayLEDControl4"},
                                        {ReservedIndex::UrlAudioStreamerPlay, "UrlAudioStreamerPlay"},
                                        {ReservedIndex::SaveLED, "HardwareSaveLEDControl"},
                                        {ReservedIndex::UndoLED, "HardwareUndoLEDControl"},
                                        {ReservedIndex::RedoLED, "HardwareRedoLEDControl"},
                                        {ReservedIndex::ControlPartShortcuts, "ControlPartShortcuts"},
                                        {ReservedIndex::OctaveMinusLED, "HWOctaveMinusLEDColor"},
                                        {ReservedIndex::OctavePlusLED, "HWOctavePlusLEDColor"},
                                        {ReservedIndex::TransposeMinusLED, "HWTransposeMinusLEDColor"},
                                        {ReservedIndex::TransposePlusLED, "HWTransposePlusLEDColor"},
                                        {ReservedIndex::TransposeMinus, "TransposeMinus"},
                                        {ReservedIndex::TransposePlus, "TransposePlus"},
                                        {ReservedIndex::MidiControllerLock, "MIDI Controller Lock"},
                                        {ReservedIndex::MidiEvent, "MidiEvent"},
                                    });
}

TEST(ReservedParamIndexTest, VstTablePositionsNameTheirEntries)
{
    ExpectNames(ReservedVstParamNames, {
                                           {ReservedVstIndex::MpePitchBend0, "MPE_PitchBend_0"},
                                           {ReservedVstIndex::MpeAftertouch0, "MPE_Aftertouch_0"},
                                           {ReservedVstIndex::MpeBrightness0, "MPE_Brightness_0"},
                                           {ReservedVstIndex::ProgramChange0, "VST_ProgramChange_0"},
                                           {ReservedVstIndex::SelectPresetTimeout, "Select Preset Timeout"},
                                           {ReservedVstIndex::BrowsePreset, "Browse Preset"},
                                           {ReservedVstIndex::ValidatePreset, "Validate Preset"},
                                           {ReservedVstIndex::BrowseFilter, "Browse Filter"},
                                           {ReservedVstIndex::ValidateFilter, "Validate Filter"},
                                           {ReservedVstIndex::SelectMultiFilter, "Select Multi Filter"},
                                           {ReservedVstIndex::ClearFilters, "Clear Filters"},
                                           {ReservedVstIndex::ActiveFilterPreset, "Active Filter Preset"},
                                           {ReservedVstIndex::ActiveFilterCategory, "Active Filter Category"},
                                           {ReservedVstIndex::BrowseBack, "Browse Back"},
                                           {ReservedVstIndex::SendValuesToMidiController, "SendValuesToMIDIController"},
                                           {ReservedVstIndex::PreviousPreset, "Previous Preset"},
                                           {ReservedVstIndex::NextPreset, "Next Preset"},
                                           {ReservedVstIndex::HwControllerShift, "HW Controller Shift"},
                                           {ReservedVstIndex::OctMinus, "Oct Minus"},
                                           {ReservedVstIndex::OctPlus, "Oct Plus"},
                                           {ReservedVstIndex::SelectMarlixMk2Filter, "Select MarlixMk2 Filter"},
                                           {ReservedVstIndex::MpeGlobalBrightness, "MPE_GlobalBrightness"},
                                           {ReservedVstIndex::HardwareSaveControl, "HardwareSaveControl"},
                                           {ReservedVstIndex::HardwareUndoControl, "HardwareUndoControl"},
                                           {ReservedVstIndex::HardwareRedoControl, "HardwareRedoControl"},
                                           {ReservedVstIndex::HardwareDisplayControl1, "HardwareDisplayControl1"},
                                           {ReservedVstIndex::HardwareDisplayControl2, "HardwareDisplayControl2"},
                                           {ReservedVstIndex::HardwareDisplayControl3, "HardwareDisplayControl3"},
                                           {ReservedVstIndex::HardwareDisplayControl4, "HardwareDisplayControl4"},
                                           {ReservedVstIndex::HardwareDisplayControl5, "HardwareDisplayControl5"},
                                           {ReservedVstIndex::HardwareDisplayControl6, "HardwareDisplayControl6"},
                                           {ReservedVstIndex::HardwareDisplayControl7, "HardwareDisplayControl7"},
                                           {ReservedVstIndex::HardwareDisplayControl8, "HardwareDisplayControl8"},
                                           {ReservedVstIndex::HardwareBackControl, "HardwareBackControl"},
                                           {ReservedVstIndex::PitchBendProxy, "VST3_PitchBend"},
                                           {ReservedVstIndex::ModWheelProxy, "VST3_CtrlModWheel"},
                                       });
}

TEST(ReservedParamIndexTest, InternalTablePositionsNameTheirEntries)
{
    ExpectNames(ReservedInternalParamNames,
                {
                    {ReservedInternalIndex::Mapped0, "__Mapped__0"},
                    {ReservedInternalIndex::HardwareMapped0, "__HW_Mapped__0"},
                    {ReservedInternalIndex::MidiAssign, "MIDI Assign"},
                    {ReservedInternalIndex::SelectedForMidiAssignment, "CurrentParamIdSelectedForMidiCCAssignment"},
                    {ReservedInternalIndex::MidiAssignmentChanged, "ParamIdMidiAssignmentChanged"},
                    {ReservedInternalIndex::MidiChannel, "MIDI Channel"},
                    {ReservedInternalIndex::Cpu, "CPU"},
                    {ReservedInternalIndex::MidiController, "MIDI Controller"},
                    {ReservedInternalIndex::MidiControllerName, "MidiControllerName"},
                    {ReservedInternalIndex::HardwareDisplay, "Hardware Display"},
                    {ReservedInternalIndex::PreviewMode, "Preview Mode"},
                    {ReservedInternalIndex::MarlixMk2FilterMode, "Hardware MarlixMk2 Filter Mode"},
                    {ReservedInternalIndex::MarlixMk2FilterDisplay, "Hardware MarlixMk2 Filter Display"},
                    {ReservedInternalIndex::MidiTakeOverMode, "MIDITakeOverMode"},
                    {ReservedInternalIndex::GuiVisible, "GUI Visible"},
                    {ReservedInternalIndex::PluginHostType, "PluginHostType"},
                    {ReservedInternalIndex::PolyLimiter, "PolyLimiter"},
                    {ReservedInternalIndex::PolyBudget, "PolyBudget"},
                    {ReservedInternalIndex::PolyMaxAllowedCpu, "PolyMaxAllowedCPU"},
                    {ReservedInternalIndex::HardwareMappingChanged, "HardwareMappingChanged"},
                    {ReservedInternalIndex::EnableAccessibility, "EnableAccessibility"},
                    {ReservedInternalIndex::HardwareReceiveSoftConnect, "HardwareReceiveSoftConnect"},
                    {ReservedInternalIndex::HardwareSendSoftConnect, "HardwareSendSoftConnect"},
                    {ReservedInternalIndex::WarnSafetyClip, "WarnSafetyClip"},
                    {ReservedInternalIndex::GlobalInputMidiChannel, "GlobalInputMidiChannel"},
                });
}
} // namespace WrapperLib
