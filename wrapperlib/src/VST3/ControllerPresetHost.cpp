// What the preset code reads and drives of the controller's parts.
#include "wrapperlib/src/VST3/ControllerPresetHost.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"
#include "wrapperlib/src/VST3/ControllerEditor.h"
#include "wrapperlib/src/VST3/ControllerEngineSlots.h"
#include "wrapperlib/src/VST3/ControllerHardwareOutput.h"
#include "wrapperlib/src/VST3/ControllerParamManager.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/ControllerPeripherals.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/VST3/IControllerSlots.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <vector>

namespace WrapperLib
{
bool ControllerPresetHost::setStateFromPresetData(JuceVelmoraLib::PresetData& record, bool consumeModified)
{
    return mSlots.setStateFromPresetData(record, consumeModified);
}

bool ControllerPresetHost::FindSlotValue(const std::string& name, std::string& out, uint32_t slot)
{
    return mSlots.FindSlotValue(name, out, slot);
}

void ControllerPresetHost::SetSlotValue(const std::string& name, const std::string& text, bool store, uint32_t slot)
{
    mSlots.SetSlotValue(name, text, store, slot);
}

JuceVelmoraLib::IHardwareOutputManager* ControllerPresetHost::GetHardwareOutputManager()
{
    return mHardware.GetOwnedManager();
}

bool ControllerPresetHost::SetParamValue(int source, ParamId id, const ParamValue& value)
{
    return mParams.SetParamValue(source, id, value);
}

const ParamDescriptor& ControllerPresetHost::GetParamDescriptor(ParamId id)
{
    return mParams.GetParamDescriptor(id);
}

OptionalParamId ControllerPresetHost::GetReservedParamId(int index, int slot) const
{
    return mParams.GetReservedParamId(index, slot);
}

OptionalParamId ControllerPresetHost::GetReservedInternalParamId(int internalIndex, int slot) const
{
    return mParams.GetReservedInternalParamId(internalIndex, slot);
}

ReservedParamIds& ControllerPresetHost::GetReservedIds(bool shadow)
{
    return mRegistry.GetReservedIds(shadow);
}

SlotView ControllerPresetHost::GetTableSlotView(uint32_t slot, bool shadow)
{
    return mRegistry.GetTableSlotView(slot, shadow);
}

SlotRecord& ControllerPresetHost::GetSlotRecord(uint32_t slot, bool shadow)
{
    return mRegistry.GetSlotRecord(slot, shadow);
}

BaseParameter* ControllerPresetHost::FindParameter(ParamId id, const SlotView& view) const
{
    return ControllerParamRegistry::FindParameter(id, view);
}

bool ControllerPresetHost::CreateParameters(const SlotView& view, ReservedParamIds& reserved, int32_t instrumentId)
{
    return mSlots.CreateParameters(view, reserved, instrumentId);
}

void ControllerPresetHost::LoadProcessorDescriptors(uint32_t slot, int32_t instrumentId, bool shadow)
{
    mSlots.LoadProcessorDescriptors(slot, instrumentId, shadow);
}

void ControllerPresetHost::NotifySlotParameters(int slot, int source, const std::function<void()>& callback)
{
    mSlots.NotifySlotParameters(slot, source, callback);
}

ProcessDataManager* ControllerPresetHost::GetEngineProcessData()
{
    ProcessDataManager* data = mProcessData;
    return data != nullptr && data->IsSetUp() ? data : nullptr;
}

bool ControllerPresetHost::HasAudioStarted() const
{
    return mEngines.HasAudioStarted();
}

void ControllerPresetHost::FadeOutSlot(uint32_t slot)
{
    mSlots.FadeOutSlot(slot);
}

void ControllerPresetHost::SetSlotPlaying(uint32_t slot)
{
    mSlots.SetSlotPlaying(slot);
}

void ControllerPresetHost::LockEngineSlots(bool lock, uint32_t slot)
{
    mSlots.LockEngineSlots(lock, slot);
}

void ControllerPresetHost::RequestEngineSwap(uint32_t slot, int32_t instrumentId, bool shadow)
{
    mSlots.RequestEngineSwap(slot, instrumentId, shadow);
}

void ControllerPresetHost::RequestEngineSwapAll(const std::array<int32_t, 3>& instrumentIds, bool shadow)
{
    mSlots.RequestEngineSwapAll(instrumentIds, shadow);
}

void ControllerPresetHost::CommitSlotLoad(uint32_t slot, bool swap)
{
    mSlots.CommitSlotLoad(slot, swap);
}

bool ControllerPresetHost::SendValuesToEngines(uint32_t slot)
{
    return mSlots.SendValuesToEngines(slot);
}

bool ControllerPresetHost::CanSendValuesBetweenBlocks(uint32_t slot) const
{
    return mSlots.CanSendValuesBetweenBlocks(slot);
}

bool ControllerPresetHost::SendValuesBetweenBlocks(uint32_t slot)
{
    return mSlots.SendValuesBetweenBlocks(slot);
}

IParamMappingMgr* ControllerPresetHost::GetParamMappingMgr()
{
    return mSlots.GetParamMappingMgr();
}

void ControllerPresetHost::SelectMidiControllerByName(const std::string& name)
{
    mPeripherals.SelectMidiControllerByName(name);
}

void ControllerPresetHost::RebuildSlotGui(uint32_t slot)
{
    mEditor.RebuildSlotGui(slot);
}

JuceVelmoraLib::DeclarativeUI::UIBuilder* ControllerPresetHost::GetUIBuilder() const
{
    return mEditor.GetSlotGuiBuilder(0);
}

std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
ControllerPresetHost::CreateUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root)
{
    return mSlots.MakeUIBuilder(slot, root);
}

VersionnedPresetConverter& ControllerPresetHost::GetVersionnedPresetConverter(const JuceVelmoraLib::PresetData& record,
                                                                              uint32_t slot, int32_t instrumentId)
{
    if (mConverter != nullptr)
        return *mConverter;
    return IPresetHost::GetVersionnedPresetConverter(record, slot, instrumentId);
}

bool ControllerPresetHost::LoadInstrumentParams(int32_t instrumentId)
{
    return instrumentId != 0 && mSlots.ParseParamFile(instrumentId).first;
}

void ControllerPresetHost::WithSampleSettings(JuceVelmoraLib::PresetData& preset,
                                              const std::function<void(const SampleSettings&)>& callback)
{
    std::vector<std::string> unused;
    mPeripherals.CallWithSampleSettings(preset, unused, false,
                                        [&callback](JuceVelmoraLib::PresetData&, std::vector<std::string>&,
                                                    const SampleSettings& settings, const std::string&,
                                                    bool) { callback(settings); });
}
} // namespace WrapperLib
