#pragma once
// The controller's hardware output: the hardware output manager it makes (or the one set from outside), and
// what that manager and the keyboard screens read of the plug-in (it is their host): the parameters, the
// current MIDI controller, the preset manager and its browser, the mappings, the undo history and the
// keyboard's duties. It hears the preset manager's loads and edits while its manager exists. What it reaches
// of the controller goes through the host face below (tests fake it).
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/Midi/IHardwareHost.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace JuceVelmoraLib
{
class IUndoSystem;
}

namespace WrapperLib
{
class ControllerHardwareDuties;
class IOutputHWManager;
class IOutputMidiManager;
class IParamMappingMgr;
class IPresetManagerLink;
class OutputHWManager;
class ParamMappingMgr;
class PresetBrowserHardwareLink;

class IHardwareOutputPartHost
{
public:
    virtual ~IHardwareOutputPartHost() = default;
    // Slot 0's reserved parameters by their index among the internal and the instrument names.
    virtual std::optional<ParamId> GetReservedInternalId(int index) const = 0;
    virtual std::optional<ParamId> GetReservedInstrumentId(int index) const = 0;
    virtual bool SetParamValue(int source, ParamId id, const ParamValue& value) = 0;
    virtual float GetParamFloatValue(ParamId id) const = 0;
    virtual void NudgeParam(ParamId id, int steps, float fraction) = 0;
    virtual void RegisterParamListener(ParamId id, IParamListener* listener) = 0;
    virtual std::optional<std::pair<const uint8_t*, size_t>> GetParamDataView(ParamId id) const = 0;
    // The live descriptor of the id's parameter; null without that parameter.
    virtual const ParamDescriptor* FindDescriptor(ParamId id) const = 0;
    // The instrument in the slot of the normal set (0 to 2).
    virtual int32_t GetLoadedInstrumentId(uint32_t slot) const = 0;

    virtual IOutputMidiManager* GetOutputMidi() const = 0;
    virtual bool IsStandaloneHost() const = 0;
    // The controller descriptions file; empty when there is none.
    virtual const std::string& GetControllersFile() const = 0;
    // The controller's own preset manager and the link its edits see; null while none exists.
    virtual JuceVelmoraLib::IPresetManager* GetPresetManager() const = 0;
    virtual IPresetManagerLink* GetPresetManagerLink() const = 0;
    virtual IParamMappingMgr* GetMappingMgr() const = 0;
    virtual JuceVelmoraLib::IUndoSystem& GetUndoHistory() = 0;
    virtual ControllerHardwareDuties& GetHardwareDuties() = 0;
    virtual void TriggerPresetBrowserUpdate() = 0;
};

class ControllerHardwareOutput final : public IHardwareHost, public JuceVelmoraLib::IPresetManager::IListener
{
public:
    explicit ControllerHardwareOutput(IHardwareOutputPartHost& host);
    ~ControllerHardwareOutput() override;
    ControllerHardwareOutput(const ControllerHardwareOutput&) = delete;
    ControllerHardwareOutput& operator=(const ControllerHardwareOutput&) = delete;

    // The manager in use (the owned one or one set from outside), and the one this part made.
    IOutputHWManager* GetManager() const { return mManager; }
    OutputHWManager* GetOwnedManager() const { return mOwned.get(); }
    void SetManager(IOutputHWManager* manager) { mManager = manager; }
    // Makes a manager listening to the undo history and the preset manager, unless one was set from outside.
    void CreateManager();
    // The owned manager stops listening and goes.
    void ReleaseManager();

    // ---- the preset manager's news ----
    void OnPresetListChanged() override {}
    // The keyboards' modified mark and save light follow the preset manager's flag, and the keyboard shows the
    // preset it now plays unless it is browsing filters.
    void OnPresetLoaded() override;
    // The first edit of the current preset lights the keyboards' modified mark.
    void OnEditedPresetChanged(const JuceVelmoraLib::PresetDataId& id, int part, int index) override;

    // ---- what the manager and the screens read ----
    std::optional<ParamId> GetReservedInternalId(int index) const override
    {
        return mHost.GetReservedInternalId(index);
    }
    std::optional<ParamId> GetReservedInstrumentId(int index) const override
    {
        return mHost.GetReservedInstrumentId(index);
    }
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override
    {
        return mHost.SetParamValue(source, id, value);
    }
    float GetParamFloatValue(ParamId id) const override { return mHost.GetParamFloatValue(id); }
    void NudgeParam(ParamId id, int steps, float fraction) override { mHost.NudgeParam(id, steps, fraction); }
    bool RegisterParamListener(ParamId id, IParamListener* listener) override;
    std::string GetParamData(ParamId id) const override;
    const ParamDescriptor* GetParamDescriptor(ParamId id) const override { return mHost.FindDescriptor(id); }
    std::optional<ParamId> FindInstrumentParam(uint32_t slot, const std::string& name) const override;

    std::string GetCurrentControllerName() const override;
    uint32_t GetCurrentControllerFlags() const override;
    bool HasInputOrOutputName() const override;
    bool IsStandaloneHost() const override { return mHost.IsStandaloneHost(); }
    std::string GetControllersFolder() const override;

    bool HasPresetManager() const override { return mHost.GetPresetManager() != nullptr; }
    JuceVelmoraLib::PresetData GetCurrentPreset() const override;
    bool IsPresetModified() const override;
    bool CanSaveCurrentPreset() const override;
    bool IsSoundDesignMode() const override;
    IHardwareBrowser* GetBrowser() override;
    std::string SaveCurrentPresetToTemp() override;

    bool HasMappingMgr() const override { return Mapping() != nullptr; }
    void ProcessHwSlotSelection(int part, int select) override;
    bool GetParamMapping(ParamId id, ParamId& target) const override;
    std::string GetHardwareParamName(ParamId id, bool twoPart) const override;
    void SetSplitPointMode(bool on) override;

    bool CanUndo() const override;
    bool CanRedo() const override;

    // The keyboard screens call these from their own timers too: nothing leaves them as an exception.
    void ValidateBrowserPreset(int pressed) override;
    void BrowseBrowserFilter(int steps, float value, int flag) override;
    void ValidateBrowserFilter(int pressed) override;
    void BrowseBrowserPreset(int steps, float value) override;
    void ToggleHighlightedPresetLike() override;
    void StepKeyboardSetting(int steps) override;
    void SetPartTransposeOrOctave(int part, int steps, bool transpose) override;
    void StepPartMidiChannel(int part, int steps) override;
    void TriggerPresetBrowserUpdate() override { mHost.TriggerPresetBrowserUpdate(); }

    bool IsAccessibilityEnabled() const override;
    void Announce(const std::string& text) override;

private:
    // Only the manager still in place is told to forget this listener: one replaced meanwhile is gone.
    void ListenToPresets(bool on);
    ParamMappingMgr* Mapping() const;

    IHardwareOutputPartHost& mHost;
    IOutputHWManager* mManager = nullptr;
    std::unique_ptr<PresetBrowserHardwareLink> mBrowserLink;
    JuceVelmoraLib::IPresetManager* mListened = nullptr;
    std::shared_ptr<OutputHWManager> mOwned;
};
} // namespace WrapperLib
