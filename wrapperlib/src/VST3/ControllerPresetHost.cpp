// What the preset code reads and drives of the controller's parts.
#include "wrapperlib/src/VST3/ControllerPresetHost.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"
#include "wrapperlib/src/VST3/ControllerEditor.h"
#include "wrapperlib/src/VST3/ControllerEngineSlots.h"
#include "wrapperlib/src/VST3/ControllerHardwareOutput.h"
#include "wrapperlib/src/VST3/ControllerPeripherals.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <vector>

namespace WrapperLib
{
JuceVelmoraLib::IHardwareOutputManager* ControllerPresetHost::GetHardwareOutputManager()
{
    // Takes the part's owned manager, where ControllerPeripheralsHost asks the same part for
    // GetManager: the two calls are not interchangeable.
    return mHardware.GetOwnedManager();
}

ProcessDataManager* ControllerPresetHost::GetEngineProcessData()
{
    ProcessDataManager* data = mProcessData;
    // Data that exists but is not set up is reported as null, so one null test tells the caller
    // whether it can be used.
    return data != nullptr && data->IsSetUp() ? data : nullptr;
}

bool ControllerPresetHost::AreEnginesPlaying() const
{
    return mEngines.AreEnginesPlaying();
}

void ControllerPresetHost::RebuildSlotGui(uint32_t slot)
{
    mEditor.RebuildSlotGui(slot);
}

JuceVelmoraLib::DeclarativeUI::UIBuilder* ControllerPresetHost::GetUIBuilder() const
{
    // Slot 0's builder stands for the whole controller here, while RebuildSlotGui works on the
    // slot it is given.
    return mEditor.GetSlotGuiBuilder(0);
}

VersionnedPresetConverter& ControllerPresetHost::GetVersionnedPresetConverter(const JuceVelmoraLib::PresetData& record,
                                                                              uint32_t slot, int32_t instrumentId)
{
    // A product converter serves every record, slot and instrument: the arguments matter only to
    // the base class's choice below.
    if (mConverter != nullptr)
        return *mConverter;
    return IPresetHost::GetVersionnedPresetConverter(record, slot, instrumentId);
}

void ControllerPresetHost::WithSampleSettings(JuceVelmoraLib::PresetData& preset,
                                              const std::function<void(const SampleSettings&)>& callback)
{
    // The peripherals' routine wants a file list and a flag that this caller has no use for. The
    // empty list only fills the parameter and is dropped on return.
    std::vector<std::string> unused;
    // The lambda reduces the five arguments to the settings. It holds the callback by reference,
    // so it must run before this method returns; a routine that stored it for later would leave
    // that reference dangling. When the instrument has no settings, the callback is not called.
    mPeripherals.CallWithSampleSettings(preset, unused, false,
                                        [&callback](JuceVelmoraLib::PresetData&, std::vector<std::string>&,
                                                    const SampleSettings& settings, const std::string&,
                                                    bool) { callback(settings); });
}
} // namespace WrapperLib
