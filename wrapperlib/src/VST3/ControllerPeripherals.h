#pragma once
// What lies around the controller: the preset browser's glue (its update, the hardware controller's name and
// browsing mode), the choice of the hardware controller's output port and the popup when it cannot be opened,
// the keyboard display's release, the console of the standalone host application, the sample settings the
// preset code and the hardware transfer ask for, and the engines' preset transition. It is given the faces of
// the peers it reaches; the preset managers, the output MIDI and hardware output managers and the GUI half come
// and go (SetManagers).
#include "wrapperlib/src/Common/HostFamily.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/IControllerPeripherals.h"
#include "wrapperlib/src/actions/SamplesManager.h"
#include "wrapperlib/src/VST3/StandaloneLinkFaces.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetBrowserController;
class IPresetParamWrapper;
class PresetData;
struct FileToExport;
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class IControllerCore;
class IControllerGui;
class IGuiTaskQueue;
class IOutputHWManager;
class IOutputMidiManager;
class IParamLookup;
class IParamManager;
class IPluginPresetManager;
class IPresetManagerLink;
class IPresetTransition;
class IRemoteController;
class ISlotResources;
class PlayedNoteSet;
class StaleParamNames;

class ControllerPeripherals final : public IControllerPeripherals, public IStandaloneConsole
{
public:
    // Slot 0's reserved parameters are looked up and edited through the parameter manager; the host family,
    // the standalone host, the console maker and the sample-rate range are the controller's own face's; the
    // descriptors, values and the slots' instruments the registry's lookups; the slots' sample settings and
    // engine caches the registry's; the transition the engines'.
    ControllerPeripherals(IParamManager& params, IControllerCore& core, IParamLookup& lookup, ISlotResources& slots,
                          IPresetTransition& transition);
    // The GUI's waiting tasks are the editor's, which uses this part too: given once it is made.
    void SetGuiTasks(IGuiTaskQueue& guiTasks) { mGuiTasks = &guiTasks; }
    void SetManagers(const ControllerManagers& managers);
    ~ControllerPeripherals() override;
    ControllerPeripherals(const ControllerPeripherals&) = delete;
    ControllerPeripherals& operator=(const ControllerPeripherals&) = delete;

    // ---- the preset browser ----
    // Fires the browser view's update unless it is showing; nothing without a view.
    void TriggerPresetBrowserUpdate() override;
    // The browser view's notice that the MIDI output's helper library is missing; nothing without a view.
    void ShowMissingLibraryNotice();
    // Selects the controller type in "MIDI Controller" (the keyboard size left out, without regard to case;
    // a name not in the list selects the first entry) and tells the browser the name as given.
    void SelectMidiControllerByName(const std::string& name) override;
    // The browser's mode, and "MIDI Controller Lock": 0.0 for modes 0 and 1, 1.0 for mode 2.
    void SetPresetBrowsingMode(int mode) override;

    // ---- the hardware controller's ports and display ----
    // Makes the output MIDI manager use that controller. A port that cannot be opened is reported by a popup
    // with a retry when its description asks for it (never in Pro Tools or Digital Performer); before the
    // GUI is built the popup waits for it.
    void SelectMidiOutputController(const std::string& name) override;
    // The port-error popup ("Cancel", and "Retry" 200 ms after the click); nothing without slot 0's GUI.
    void ShowMidiPortError(const std::string& name);
    // "_Q" to the display of the one keyboard model that is handed its display back.
    void ReleaseHardwareDisplay() override;
    void UnlockMidiOutputPort() override;

    // ---- the console ----
    // Message 2 of the standalone host application makes a new console; the old one goes after it.
    void HandleStandaloneHostMessage(int32_t message) override;
    // The console goes (at terminate and at the end of the controller).
    void ReleaseConsole();
    IRemoteController* GetConsole() const { return mConsole.get(); }
    // What other threads tell a console; each console made shares them.
    const std::shared_ptr<PlayedNoteSet>& GetPlayedNotes() const { return mPlayedNotes; }
    const std::shared_ptr<StaleParamNames>& GetStaleNames() const { return mStaleNames; }
    // The engine plays (or ends) a note: kept while a console exists (any thread).
    void SetPlayedNote(int note, bool on) override;
    // The loader replaced a slot's parameters: a console rebuilds their names.
    void MarkParamNamesStale(uint32_t slot);

    // ---- sample settings ----
    using SampleSettingsCallback = std::function<void(JuceVelmoraLib::PresetData&, std::vector<std::string>&,
                                                      const SampleSettings&, const std::string&, bool)>;
    // The callback with the record's instrument's sample settings; not called when there are none.
    void CallWithSampleSettings(JuceVelmoraLib::PresetData& record, std::vector<std::string>& files, bool flag,
                                const SampleSettingsCallback& callback);
    void WithSampleSettings(JuceVelmoraLib::PresetData& preset,
                            const std::function<void(const SampleSettings&)>& callback) override;
    // The same through the preset manager's routine for sample files.
    void CallWithSampleSettings(JuceVelmoraLib::PresetData& record, JuceVelmoraLib::PresetData& second, bool flag);
    // From a normal slot record that holds the instrument, else from the instrument's actions file; false
    // (logged) when neither gives them, leaving the settings as they were.
    bool ReloadActions(int32_t instrumentId, SampleSettings& outSettings);
    // Migrates the record's values to the parameter set installed now for its instruments.
    void ConvertPresetForHardware(JuceVelmoraLib::PresetData& preset);
    // Converted first when asked, then its sample files added to the list (nothing added without settings).
    void PrepareToSendToHardware(JuceVelmoraLib::PresetData& preset, std::vector<JuceVelmoraLib::FileToExport>& files,
                                 bool convert);

    // ---- engines and the GUI's popups ----
    // On: the main slot's engine-cache transition (kind 3 when it holds none); off: none.
    void SetSmoothPresetTransition(bool on);
    // The "Ok" of the "Unsupported Sample Rate" popup: the standalone host is told the range.
    bool OnUnsupportedSampleRateOk() override;

private:
    // The settings of the record's instrument: slot 0's samples manager for the product's own instrument,
    // else ReloadActions.
    std::optional<SampleSettings> SettingsFor(int32_t instrumentId);

    // The browser controller of the preset manager; it throws when that manager has none.
    JuceVelmoraLib::IPresetBrowserController& Browser() const;

    IParamManager& mParams;
    IControllerCore& mCore;
    IParamLookup& mLookup;
    ISlotResources& mSlots;
    IGuiTaskQueue* mGuiTasks = nullptr;
    IPresetTransition& mTransition;
    IPresetManagerLink* mPresets = nullptr;
    IPluginPresetManager* mOwnedPresets = nullptr;
    IOutputMidiManager* mOutput = nullptr;
    IOutputHWManager* mHardware = nullptr;
    IControllerGui* mGui = nullptr;
    std::unique_ptr<IRemoteController> mConsole;
    std::shared_ptr<PlayedNoteSet> mPlayedNotes;
    std::shared_ptr<StaleParamNames> mStaleNames;
    std::atomic<bool> mConsoleExists {false};
};
} // namespace WrapperLib
