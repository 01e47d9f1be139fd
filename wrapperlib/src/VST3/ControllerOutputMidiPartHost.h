#pragma once
// What the MIDI output part (ControllerOutputMidi) reaches of the controller's parts: the controller's own
// face, the parameters, the MIDI configuration, the hardware output, the preset manager's link and the
// peripherals; handing the manager to the audio side and slot 0's stored texts come by callback.
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/ControllerOutputMidi.h"

#include <functional>

namespace WrapperLib
{
class ControllerHardwareOutput;
class ControllerParamManager;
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
                                 ControllerParamManager& params, const ControllerHardwareOutput& hardware,
                                 ControllerPeripherals& peripherals, AudioSideSetter setAudioSide,
                                 SlotValueFinder findSlotValue)
        : mCore(core), mRegistry(registry), mParams(params), mHardware(hardware), mPeripherals(peripherals),
          mSetAudioSide(std::move(setAudioSide)), mFindSlotValue(std::move(findSlotValue))
    {
    }
    void SetManagers(const ControllerManagers& managers)
    {
        mMidiConfig = managers.mMidiConfig;
        mPresets = managers.mPresets;
    }

    std::unique_ptr<IMidiOutputPortFactory> CreatePortFactory() override;
    void SetAudioOutputMidi(IOutputMidiAudioSide* manager) override { mSetAudioSide(manager); }
    bool IsApplyingAutomation() const override;
    std::optional<ParamValue> FindValue(ParamId id) const override;
    const ParamDescriptor& GetDescriptor(ParamId id) const override;
    std::optional<ParamId> GetReservedInternalId(int index) const override;
    void RegisterListener(ParamId id, IParamListener& listener) override;
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override;
    int32_t GetMainInstrumentId() const override;
    bool FindSlotValue(const std::string& key, std::string& out) override { return mFindSlotValue(key, out); }
    void SetGuiText(const std::string& key, const std::string& text) override;
    JuceVelmoraLib::IMidiConfigManager* GetMidiConfig() const override { return mMidiConfig; }
    IOutputHWManager* GetHardwareOutput() const override;
    bool HasPresetManager() const override { return mPresets != nullptr; }
    JuceVelmoraLib::IPresetBrowserController& RequireBrowserController() override;
    void SetPresetBrowsingMode(int mode) override;
    void ReleaseHardwareDisplay() override;

private:
    IControllerCore& mCore;
    ControllerParamRegistry& mRegistry;
    ControllerParamManager& mParams;
    JuceVelmoraLib::IMidiConfigManager* mMidiConfig = nullptr;
    const ControllerHardwareOutput& mHardware;
    IPresetManagerLink* mPresets = nullptr;
    ControllerPeripherals& mPeripherals;
    AudioSideSetter mSetAudioSide;
    SlotValueFinder mFindSlotValue;
};
} // namespace WrapperLib
