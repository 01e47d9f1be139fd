#pragma once
// What the MIDI output part (ControllerOutputMidi) reaches of the controller's parts beside the parameter
// manager's face: the controller's own face, the parameter sets, the hardware output, the preset manager's
// link and the peripherals; handing the manager to the audio side and slot 0's stored texts come by callback.
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/ControllerOutputMidi.h"

#include <functional>

namespace WrapperLib
{
class ControllerHardwareOutput;
class ControllerParamRegistry;
class ControllerPeripherals;
class IControllerCore;
class IPresetManagerLink;

class ControllerOutputMidiPartHost : public IOutputMidiPartHost
{
public:
    using AudioSideSetter = std::function<void(IOutputMidiAudioSide* manager)>;
    using SlotValueFinder = std::function<bool(const std::string& key, std::string& out)>;

    ControllerOutputMidiPartHost(IControllerCore& core, ControllerParamRegistry& registry,
                                 const ControllerHardwareOutput& hardware, ControllerPeripherals& peripherals,
                                 AudioSideSetter setAudioSide, SlotValueFinder findSlotValue)
        : mCore(core), mRegistry(registry), mHardware(hardware), mPeripherals(peripherals),
          mSetAudioSide(std::move(setAudioSide)), mFindSlotValue(std::move(findSlotValue))
    {
    }
    void SetManagers(const ControllerManagers& managers) { mPresets = managers.mPresets; }

    void SetAudioOutputMidi(IOutputMidiAudioSide* manager) override { mSetAudioSide(manager); }
    std::optional<ParamValue> FindValue(ParamId id) const override;
    const ParamDescriptor& GetDescriptor(ParamId id) const override;
    int32_t GetMainInstrumentId() const override;
    bool FindSlotValue(const std::string& key, std::string& out) override { return mFindSlotValue(key, out); }
    void SetGuiText(const std::string& key, const std::string& text) override;
    IOutputHWManager* GetHardwareOutput() const override;
    bool HasPresetManager() const override { return mPresets != nullptr; }
    JuceVelmoraLib::IPresetBrowserController& RequireBrowserController() override;
    void SetPresetBrowsingMode(int mode) override;
    void ReleaseHardwareDisplay() override;

private:
    IControllerCore& mCore;
    ControllerParamRegistry& mRegistry;
    const ControllerHardwareOutput& mHardware;
    IPresetManagerLink* mPresets = nullptr;
    ControllerPeripherals& mPeripherals;
    AudioSideSetter mSetAudioSide;
    SlotValueFinder mFindSlotValue;
};
} // namespace WrapperLib
