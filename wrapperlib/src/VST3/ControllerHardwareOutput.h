#pragma once
// The controller's hardware output: the hardware output manager it makes (or the one set from outside), and
// what that manager and the keyboard screens read of the plug-in (it is their host): the parameters, the
// current MIDI controller, the preset manager and its browser, the mappings, the undo history and the
// keyboard's duties. It hears the preset manager's loads and edits while its manager exists. It is given the
// faces of the parts it reaches; the preset managers, the output MIDI and the mappings come and go (SetManagers).
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/Macros/IControlledPartListener.h"
#include "wrapperlib/src/Midi/IHardwareHost.h"
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/IHardwareScreens.h"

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
class IControllerCore;
class IControllerHardware;
class IControllerPeripherals;
class IKeyboardDuties;
class IOutputHWManager;
class IOutputMidiManager;
class IParamMappingMgr;
class IParamLookup;
class IParamManager;
class IPluginPresetManager;
class IPresetManagerLink;
class OutputHWManager;
class ParamMappingMgr;
class PresetBrowserHardwareLink;

class ControllerHardwareOutput final : public IHardwareHost,
                                       public IHardwareScreens,
                                       public IControlledPartListener,
                                       public JuceVelmoraLib::IPresetManager::IListener
{
public:
    // controllersFile: the controller descriptions file, empty when there is none.
    ControllerHardwareOutput(IControllerCore& core, IParamLookup& lookup, IParamManager& params,
                             IControllerHardware& ops, IControllerPeripherals& peripherals,
                             JuceVelmoraLib::IUndoSystem& undo, const std::string& controllersFile);
    // The keyboard's duties use this part's screens: they are given once made, before the first key.
    void SetDuties(IKeyboardDuties& duties) { mDuties = &duties; }
    void SetManagers(const ControllerManagers& managers);
    ~ControllerHardwareOutput() override;
    ControllerHardwareOutput(const ControllerHardwareOutput&) = delete;
    ControllerHardwareOutput& operator=(const ControllerHardwareOutput&) = delete;

    // The manager in use (the owned one or one set from outside), and the one this part made.
    IOutputHWManager* GetManager() const { return mManager; }
    OutputHWManager* GetOwnedManager() const { return mOwned.get(); }
    JuceVelmoraLib::IHardwareOutputManager* GetOwnedOutputManager() const override;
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
    // The mappings now control another part: the owned manager shows it on the keyboard.
    void OnControlledPartChanged() override;

    // ---- what the manager and the screens read ----
    std::optional<ParamId> GetReservedInternalId(int index) const override;
    std::optional<ParamId> GetReservedInstrumentId(int index) const override;
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override;
    float GetParamFloatValue(ParamId id) const override;
    void NudgeParam(ParamId id, int steps, float fraction) override;
    bool RegisterParamListener(ParamId id, IParamListener* listener) override;
    std::string GetParamData(ParamId id) const override;
    const ParamDescriptor* GetParamDescriptor(ParamId id) const override;
    std::optional<ParamId> FindInstrumentParam(uint32_t slot, const std::string& name) const override;

    std::string GetCurrentControllerName() const override;
    uint32_t GetCurrentControllerFlags() const override;
    bool HasInputOrOutputName() const override;
    bool IsStandaloneHost() const override;
    std::string GetControllersFolder() const override;

    bool HasPresetManager() const override { return PresetManager() != nullptr; }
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
    void TriggerPresetBrowserUpdate() override;

    bool IsAccessibilityEnabled() const override;
    void Announce(const std::string& text) override;

    // ---- the keyboard's screen and lights, as the duties drive them (the manager this part made) ----
    bool HasHardware() const override;
    bool IsHardwareAttached() const override;
    void SetHardwareDisplayText(const std::string& text) override;
    void ShowTranspose(int part, const std::string& text, bool transpose, int steps) override;
    void ShowEditingPart(int part, const std::string& text) override;
    int GetKeyRangeSetting() const override;
    void ShowPartRanges() override;
    void ShowBrowserState(const JuceVelmoraLib::BrowsingTexts& state) override;
    // A keyboard's screen tree, else the essential keyboard's browsing states, take the encoder first.
    bool ScreenTakesBrowse(const HardwareStep& step) override;
    bool ScreenTakesValidate(bool pressed) override;
    void HardwareValidatePreset(bool pressed) override;
    void SendSoftConnectActiveAndRefreshParts() override;
    void FollowRebuiltGui() override;
    void OnSoftConnect() override;
    void ShowPresetAsCurrent(const JuceVelmoraLib::PresetDataId& id) override;
    void OnDisplayButton(int button, bool pressed) override;
    void SetSaveButtonState(bool pressed) override;
    void SetUndoButtonState(bool pressed) override;
    void SetRedoButtonState(bool pressed) override;
    void OnBackButton(bool pressed) override;
    void RedrawBrowserScreen() override;
    void LeavePartEditingAndShowRanges() override;
    void ShowTwoLines(const std::string& first, const std::string& second) override;
    void ShowSplitPointSetting() override;
    void FollowCycledPart(int next) override;
    void SendBrowsingStateToHardware() override;
    void ShowLikeState(bool liked, const std::string& name) override;

private:
    // Only the manager still in place is told to forget this listener: one replaced meanwhile is gone.
    void ListenToPresets(bool on);
    ParamMappingMgr* Mapping() const;
    // The preset manager the controller made; null while none exists.
    JuceVelmoraLib::IPresetManager* PresetManager() const;

    IControllerCore& mCore;
    IParamLookup& mLookup;
    IParamManager& mParams;
    IControllerHardware& mOps;
    IControllerPeripherals& mPeripherals;
    JuceVelmoraLib::IUndoSystem& mUndo;
    IKeyboardDuties* mDuties = nullptr;
    const std::string& mControllersFile;
    IPresetManagerLink* mPresets = nullptr;
    IPluginPresetManager* mOwnedPresets = nullptr;
    IOutputMidiManager* mOutputMidi = nullptr;
    IParamMappingMgr* mMapping = nullptr;
    IOutputHWManager* mManager = nullptr;
    std::unique_ptr<PresetBrowserHardwareLink> mBrowserLink;
    JuceVelmoraLib::IPresetManager* mListened = nullptr;
    std::shared_ptr<OutputHWManager> mOwned;
};
} // namespace WrapperLib
