#pragma once
// The single plug-in object: VST3 component, audio processor and edit controller at once. It holds its faces,
// its own state and the composition root of its parts (ControllerParts), and reaches every part through it.
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/Params/EditPath.h"
#include "wrapperlib/src/Params/IParamListener.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ParameterNotifier.h"
#include "wrapperlib/src/GUI/EditorControllerGui.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/VST3/ControllerActionPresets.h"
#include "wrapperlib/src/Remote/IRemoteController.h"
#include "wrapperlib/src/Midi/MidiRPN.h"
#include "wrapperlib/src/VST3/AudioNoticeText.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/ControllerAccessibility.h"
#include "wrapperlib/src/VST3/ControllerEditor.h"
#include "wrapperlib/src/VST3/ControllerFaces.h"
#include "wrapperlib/src/VST3/ControllerEngineSlots.h"
#include "wrapperlib/src/VST3/ControllerHardwareDuties.h"
#include "wrapperlib/src/VST3/ControllerHardwareOutput.h"
#include "wrapperlib/src/VST3/ControllerMidiLearn.h"
#include "wrapperlib/src/VST3/ControllerMidiMapping.h"
#include "wrapperlib/src/VST3/ControllerMidiMappingFace.h"
#include "wrapperlib/src/VST3/ControllerNks.h"
#include "wrapperlib/src/VST3/ControllerOutputMidi.h"
#include "wrapperlib/src/VST3/ControllerParamManager.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/ControllerParts.h"
#include "wrapperlib/src/VST3/ControllerPeripherals.h"
#include "wrapperlib/src/VST3/ControllerStandaloneLink.h"
#include "wrapperlib/src/VST3/ControllerUndoPresets.h"
#include "wrapperlib/src/VST3/ControllerProxyQueue.h"
#include "wrapperlib/src/VST3/NKSHostNotifier.h"
#include "platform/NksPluginInterfaces.h"
#include "jucevelmoralib/src/StandaloneHostNotifier.h"
#include "wrapperlib/src/VST3/EngineSlotState.h"
#include "wrapperlib/src/VST3/FactoryPrograms.h"
#include "wrapperlib/src/VST3/HostBlockSlice.h"
#include "wrapperlib/src/VST3/HostEditQueue.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/VST3/IControllerHardware.h"
#include "wrapperlib/src/VST3/IControllerSlotSteps.h"
#include "wrapperlib/src/VST3/ControllerSlotLifecycle.h"
#include "wrapperlib/src/VST3/IControllerViews.h"
#include "wrapperlib/src/Common/HostFamily.h"
#include "wrapperlib/src/VST3/PresetPeers.h"
#include "wrapperlib/src/VST3/PresetVersionConversion.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/VST3/SingleComponentEffect.h"
#include "wrapperlib/src/VST3/SlotRecord.h"
#include "wrapperlib/src/VST3/UndoRecorder.h"
#include "wrapperlib/src/actions/ActionHost.h"
#include "wrapperlib/src/VelmoraProcessor/EngineHostingPeers.h"
#include "wrapperlib/src/VelmoraProcessor/SlotTransitionState.h"

#include <nlohmann/json_fwd.hpp>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Velmora
{
class Resources;
}

namespace Processor
{
struct Info_V6;
}

namespace JuceVelmoraLib
{
class AudioPreviewPlayer;
class IMidiConfigManager;
class IPresetBrowserController;
struct FileToExport;
class StandaloneHostNotifier;
namespace DeclarativeUI
{
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI
namespace Performance
{
class IPerformanceManager;
}
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class ContentLoader;
class IControllerGui;
class EditorControllerGui;
class EditorGui;
class JucedUIBuilder;
class JucedViewComp;
class JucedBaseView;
class IOutputHWManager;
class OutputHWManager;
class IHardwareHost;
class IOutputMidiManager;
class IOutputMidiAudioSide;
class IMidiOutputPortFactory;
class IParamMappingMgr;
class ParamMappingMgr;
class IPresetManagerLink;
class IRemoteController;
class PlayedNoteSet;
class ControllerStandaloneLink;
class StaleParamNames;
struct SampleSettings;
class IStateServices;
class PlugInHandler;
class PlugInsManager;
class PlugInsMixer;
class ProcessDataManager;

// Keeps the GUI toolkit's message manager alive while any controller exists. Without a message manager
// in the process (a plug-in host), it runs the toolkit's dispatch loop on a thread of its own.
class BaseControllerInitFirst
{
public:
    BaseControllerInitFirst();
    ~BaseControllerInitFirst();
    BaseControllerInitFirst(const BaseControllerInitFirst&) = delete;
    BaseControllerInitFirst& operator=(const BaseControllerInitFirst&) = delete;

    static int LiveCount();
};

class BaseController : public BaseControllerInitFirst,
                       public SingleComponentEffect,
                       public IControllerCore,
                       public IControllerSlotSteps,
                       public IControllerViews,
                       public IControllerHardware
{
public:
    BaseController();
    ~BaseController() override;

    // ---- FUnknown ----
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return SingleComponentEffect::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return SingleComponentEffect::release(); }

    // ---- IPluginBase ----
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;

    // ---- IComponent calls that need the whole start ----
    Steinberg::tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                                 Steinberg::Vst::RoutingInfo& outInfo) override;
    Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                              Steinberg::int32 index, Steinberg::TBool state) override;

    // An instance a host made for its component alone may start with its buses only: initialize then stops
    // once the buses are known, and the first call that needs more finishes the start on its own thread.
    void AllowStartWithBusesOnly() { mMayStartWithBusesOnly.store(true, std::memory_order_relaxed); }
    bool IsStartPending() const { return mStartPending.load(std::memory_order_acquire); }
    // Finishes a start that stopped at the buses; nothing when there is none.
    void FinishStart();

    // ---- state (component and controller) ----
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;

    // ---- IAudioProcessor / IComponent ----
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;

    // ---- IEditController / IEditController2 / IUnitInfo ----
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
    // Slot 0's parameters in the host's listing order, answered from their shared facts.
    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 index,
                                                   Steinberg::Vst::ParameterInfo& info) override;
    Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value,
                                                        Steinberg::Vst::String128 text) override;
    Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* text,
                                                        Steinberg::Vst::ParamValue& value) override;
    Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                                 Steinberg::Vst::ParamValue value) override;
    Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                                 Steinberg::Vst::ParamValue plain) override;
    Steinberg::tresult PLUGIN_API setKnobMode(Steinberg::Vst::KnobMode) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API openHelp(Steinberg::TBool) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API openAboutBox(Steinberg::TBool onlyCheck) override;
    Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 busIndex, Steinberg::int32 channel,
                                               Steinberg::Vst::UnitID& unitId) override;
    // The editor: a view over the GUI built from the description, its root kept across views.
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
    void editorAttached(Steinberg::Vst::EditorView* view) override;
    void editorRemoved(Steinberg::Vst::EditorView* view) override;
    void editorDestroyed(Steinberg::Vst::EditorView* view) override;

    // ---- IMidiMapping (a face of its own, queried like the others) ----
    Steinberg::Vst::IMidiMapping& MidiMapping() { return mParts.mMidiMappingFace; }

    // ---- resource names, named parameters and records ----
    // Derives every resource file name from the module's file name (folder removed, "lib" cut).
    void InitResourcePaths(const std::string& moduleName);
    // Applies a record (values and browser state) to the plug-in.
    bool setStateFromPresetData(JuceVelmoraLib::PresetData& record, bool consumeModified) override;

    // ---- a slot's set-up, loads, notifications, engine calls and value transfers: a part of its own ----
    ControllerSlotLifecycle& GetSlotLifecycle() { return mParts.mSlots; }
    // The engine slots' swap and fade states and the work on them.
    ControllerEngineSlots& GetEngineSlots() { return mParts.mEngines; }
    // The factory programs, the host's and MIDI program changes and the engine's own program switches.
    ControllerPrograms& GetPrograms() { return mParts.mPrograms; }

    // ---- the parameter manager (edits, listeners, reserved lookups): a part of its own ----
    ControllerParamManager& GetParamManager() { return mParts.mParams; }
    const ControllerParamManager& GetParamManager() const { return mParts.mParams; }

    // ---- the controller's own reserved parameters ----
    // The listener registered with the reserved parameters: MIDI learn's assign mode and every reaction of
    // ControllerHardwareDuties; nothing leaves it as an exception.
    IParamListener& ReservedParamListener() { return mParts.mReservedListener; }

    // ---- parameter values and slots ----
    // -1.0 for -1 or an unknown id; else the float value, and the pending-notification flag in outPending.
    float GetParamFloatValue(ParamId id, bool& outPending) const;
    float GetParamFloatValue(ParamId id) const;
    // Unknown id: 0 with null bytes and false. Else the value's bytes (a float value's 4 bytes).
    size_t GetParamData(ParamId id, const uint8_t*& outBytes, bool& outPending) const;
    // The slot record of the calling thread's set.
    int32_t GetSlotInstrumentId(uint32_t slot) const;
    bool SlotHasInstrument(uint32_t slot) const;
    // False for -1 or no VST parameter; else its discrete flag, item count and display name.
    bool GetVstParamDisplayInfo(ParamId id, bool& outDiscrete, size_t& outItemCount, std::string& outName) const;
    // Whether the name gives a parameter of the instrument ("_Slot<n>_<base>" gives the base name's). The flag
    // queries answer false for a name that gives none and leave outDefault alone; else a float default is
    // written to it first.
    bool HasNamedParam(const std::string& name, int32_t instrumentId) const;
    bool IsNamedParamOptimizeSave(const std::string& name, float& outDefault, int32_t instrumentId) const;
    bool IsNamedParamSavedInState(const std::string& name, float& outDefault, int32_t instrumentId) const;
    // False too for a parameter saved only when the user changed a macro.
    bool IsNamedParamSavedInPreset(const std::string& name, float& outDefault, int32_t instrumentId) const;
    bool IsNamedParamResetOnLoad(const std::string& name, int32_t instrumentId) const;
    // The preset loader's mode on its worker thread, 0 elsewhere.
    int GetShadowLoadMode() const override;
    bool IsSlotGuiVisible(uint32_t slot) const;

    // ---- registry ----
    // The slot view of the id's slot by the shadow rule; an invalid view for slot 3 and above.
    SlotView GetSlotView(ParamId id);
    SlotView GetSlotView(ParamId id) const;
    // The view of the normal or the shadow set, whatever the thread.
    SlotView GetTableSlotView(uint32_t slot, bool shadow);
    ParamInterface* FindParamInterface(ParamId id, const SlotView& view) const;
    BaseParameter* FindParameter(ParamId id, const SlotView& view) const;
    VstParam* FindVstParam(ParamId id, const SlotView& view) const;
    std::optional<std::pair<const uint8_t*, size_t>> GetParamDataView(ParamId id) const;
    bool CreateParameters(const SlotView& view, ReservedParamIds& reserved, int32_t instrumentId) override;
    // The screen-reader switch kept between runs: written when the file can be, the switch set in any case.
    void WriteAccessibilityState(bool on) { mParts.mAccessibility.StoreState(on); }
    // (on, readable): on only when the file's first line is "1".
    std::pair<bool, bool> ReadAccessibilityState() const;
    // A reader of the instrument's parameter file; option non-zero for the controller's own instrument.
    std::unique_ptr<ContentLoader> CreateContentLoader(int32_t instrumentId, int32_t option,
                                                       const std::vector<std::string>& names) override;
    // The shadow rule: the preset loader's worker while its mode is 1.
    bool UseShadowSet() const override;
    ReservedParamIds& GetReservedIds() { return mParts.mRegistry.GetReservedIds(UseShadowSet()); }
    ReservedParamIds& GetReservedIds(bool shadow) { return mParts.mRegistry.GetReservedIds(shadow); }
    // A whole state is being applied (the state-restore flag).
    bool IsRestoringState() const { return mApplyingPresetData; }
    JuceVelmoraLib::Performance::IPerformanceManager* GetPerformanceManager() const { return mPerformance; }
    // The data point the first controller of the process records once the message thread first runs.
    static constexpr const char* kBootFirstMessage = "Boot first message";
    const ReservedParamIds& GetReservedIds() const { return mParts.mRegistry.GetReservedIds(UseShadowSet()); }
    SlotRecord& GetSlotRecord(uint32_t slot, bool shadow) { return mParts.mRegistry.GetSlotRecord(slot, shadow); }
    ParameterNotifier& GetNotifier() { return *mParts.mParams.GetNotifier(); }

    // ---- edits ----
    // Posts (kind, argument, -1, value) to the message thread, or handles it at once there.
    virtual void PostControllerMessage(int32_t kind, int32_t argument, float value);
    void SendParamToProcessor(ParamId id, const ParamValue& value) override;
    UndoRecorder& GetUndoRecorder() { return mParts.mUndo; }
    // The undo switch; off with clear empties the history.
    void SetUndoActive(bool active, bool clear) { mParts.mUndo.SetUndoActive(active, clear); }
    bool IsUndoActive() const { return mParts.mUndo.IsUndoActive(); }
    bool ShouldRecordUndo(int source, ParamId id) const
    {
        return mParts.mUndo.ShouldRecordUndo(source, id, GetUndoFlags());
    }
    // By the instrument of the parameter's slot; false when the change is not to be recorded on its own.
    bool ApplyUndoNamingRules(int source, ParamId id, const std::string& name, const ParamValue& newValue);
    // How widgets, the hardware and the preset manager reach the undo history.
    JuceVelmoraLib::IUndoSystemGetter& GetUndoSystemGetter() { return mParts.mUndo.GetHistoryGetter(); }

    // ---- slot notifications ----

    // ---- host edits waiting for the message thread ----
    // Applies up to max waiting edits (the message thread, or a host call holding the toolkit's lock);
    // answers how many still wait.
    size_t ApplyHostEdits(size_t max);

    // ---- state ----
    void LoadMonoStereoDefaultPreset();
    void CheckSampleRateAndComponents() override;
    Steinberg::tresult readState(Steinberg::IBStream* stream, JuceVelmoraLib::PresetData& record);
    // The default-preset message with its value (1.0 mono, 0.5 mono to stereo, 0.0 stereo).
    void LoadMonoStereoDefaultPreset(const ParamValue& value);
    bool InitDefaultPreset(const std::string& bank);
    // The mono / stereo choice's value as the instrument's "Variations" parameter and, when the product has a
    // variation table, as the variation index of the edited preset's identity.
    void ApplyVariation(float value);
    void StoreSlotPreference(uint32_t slot, ParamId id) override { mParts.mSlots.StoreSlotPreferences(slot, id); }
    // The preset manager, browser and MIDI configuration as the state sees them (not owned).
    void SetStateServices(IStateServices* services)
    {
        mStateServices = services;
        ShareManagers();
    }

    // ---- engine ----
    virtual bool InitProcessing();
    // Absolute path of the DSP library the description names; empty (logged) when it cannot be found.
    virtual std::string FindEngineLibrary();
    void RefreshSlotListeners(uint32_t slot) override { mParts.mSlots.RefreshSlotListeners(slot); }
    void QueueGuiTask(std::function<void()> task) { mParts.mEditor.QueueGuiTask(std::move(task)); }
    // Turns what the audio thread left for the GUI thread into edits and log lines.
    void DrainAudioNotices() override;
    void UpdateHardwareStateFromParam(ParamId id) override;
    void ExportNks() override { ExportNKS2Text(); }
    void SetPreviewFile(const std::string& file) override;

    // The engine hosting's managers; null before initialize and after terminate.
    PlugInsManager* GetPlugInsManager() { return mParts.Hosting() ? &mParts.Hosting()->PlugIns() : nullptr; }
    ProcessDataManager* GetProcessDataManager()
    {
        return mParts.Hosting() ? &mParts.Hosting()->ProcessData() : nullptr;
    }
    PlugInsMixer* GetPlugInsMixer() { return mParts.Hosting() ? &mParts.Hosting()->Mixer() : nullptr; }
    EngineSlotState& GetEngineSlotState(uint32_t slot) { return mParts.mEngines.GetStates()[slot < 3 ? slot : 0]; }
    // An engine swap of some slot was requested and has not completed.
    bool IsEngineSwapPending() const { return mParts.mEngines.IsSwapPending(); }
    bool HasAudioStarted() const { return mParts.mEngines.HasAudioStarted(); }
    // ---- actions ----
    void LoadActions(uint32_t slot, bool shadow, const std::string& moduleStem) override;
    // Builds the actions of an actions file into the slot record (the polyphony limiter into the record
    // of the slot it reports). Failures throw after the loader logged them.
    virtual void ParseActionNodes(uint32_t slot, bool shadow, const std::string& path);

    // ---- host identification ----
    bool IsVst2WrapperHost() const override { return mHostName == "VST2 Wrapper"; }
    bool IsStandaloneHost() const override { return mHostName == "Standalone Velmora"; }
    bool IsFennickHost() const override { return mHostName == "Velmora Fennick"; }
    bool IsPlainVst3Host() const override;
    // The instrument's factory folder inside the bundle ("preset/<instrument>/Factory" beside the resources).
    virtual std::filesystem::path FactoryPresetsFolder() const;
    // The browser's instruments from the GUI description's "database" element (hasDatabase) and its
    // "instruments" list, else the default name; unknown names throw. False: no instrument, so no database.
    static bool ResolveBrowserInstruments(bool hasDatabase, const std::optional<std::string>& instruments,
                                          const std::string& defaultName, std::vector<std::string>& names,
                                          std::vector<int32_t>& ids);
    // Makes the preset browser controller, hands it to the preset manager and starts it: in the background,
    // or populating before it returns inside the libraries' own test runners.
    virtual void CreatePresetBrowserController(const std::string& databasePath,
                                               const std::vector<std::string>& instrumentNames);
    static bool StartsPresetDatabaseInBackground(const Velmora::Resources& resources);
    // A background start's database swap and population follow this long after the start.
    static constexpr int kPresetPopulationDelayMs = 500;
    void SetGuiBuilding(bool building) override;
    void SetGuiVisible(bool visible) override;

    // ---- product layer ----
    // The UI builder of a slot's GUI over the root; the product makes its own kind (the default: MakeUIBuilder's).
    virtual std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
    CreateUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root);
    // A builder of a slot over the root for a caller who owns it (the widget preview's, through the preset
    // manager); the product makes its own kind.
    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
    MakeUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root) override;
    // Gives a builder of a slot the controller's links: the undo history and the slot's samples manager.
    void LinkUIBuilder(JucedUIBuilder& builder, uint32_t slot);
    // The editor's root view component of a new GUI build ("JUCED_VIEW_COMP").
    std::unique_ptr<JucedViewComp> CreateViewComp() override;
    // An effect passes its input through while its engine does not run; the product's own instrument says so
    // by its category in the instrument catalogue.
    virtual bool IsEffectProduct() const;
    // The mapping manager loads the slot's stored mappings again, as the controller's own change.
    void ReloadSlotMappings(uint32_t slot, bool defaults, bool macros, bool hardwareDefaults,
                            std::optional<int32_t> macro = std::nullopt);
    // The mapping manager makes a macro (or all) of the slot again from the default mappings; false without
    // a mapping manager or when nothing was made.
    bool GenerateMacro(uint32_t slot, std::optional<int32_t> macro = std::nullopt);
    // The mapping manager's macro queries; false without a mapping manager.
    bool HasAssignedMacro() const;
    bool HasMacroWithNegativeTarget() const;
    // Slot 0's "Mono", "MonoInput" and "MonoOutput", each where it exists; false when none exists.
    bool SetMonoLayout(bool monoInput, bool monoOutput) { return mParts.mParams.SetMonoLayout(monoInput, monoOutput); }
    // Slot 0's "MIDI Controller" back to 0, where it exists.
    void ResetMidiControllerParam() { mParts.mParams.ResetMidiControllerParam(); }
    // A copy of the preset manager's current preset; an empty record without a preset manager.
    JuceVelmoraLib::PresetData GetCurrentPresetData() const;
    // The product's builder of the slot, told where the mini presets live: the "Sequences" folder of the
    // presets root and the slot's samples folder.
    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
    MakeSlotUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root) override;
    // Resources of another version: the text the editor shows; empty when they match.
    std::string GetPluginVersion() const override;
    // With a built GUI: fills and shows its "MessagePopup" (throws std::runtime_error when the GUI lacks
    // it) and answers true; false without a GUI.
    bool ShowUnsupportedSampleRatePopup(const std::string& text)
    {
        return mParts.mEditor.ShowUnsupportedSampleRatePopup(kUnsupportedSampleRateTitle, text);
    }
    // Registers the slots' samples managers with the GUI's sample-missing popup, when both exist.
    void AttachSamplesManagersToGui() { mParts.mEditor.AttachSamplesManagers(); }
    // Presses (velocity 100) or releases the virtual keyboard's note "KeyboardNote1" + offset of slot 0; an
    // offset outside 0..127 or a missing parameter does nothing. A released key is released again only when
    // forced.
    void SetNoteKeyState(int offset, bool pressed, bool force) override;
    // Rebuilds the whole GUI of the open view with the GUI-build flag raised (lowered again on every way
    // out); false without a view, a preset manager or a browser controller (the last one logged).
    bool RebuildGui() { return mParts.mEditor.RebuildGui(); }
    std::string GetResourcesVersion() const override;
    IParamMappingMgr* GetParamMappingMgr() { return mParts.mParams.GetMappingManager(); }

    // ---- host MIDI controllers, program change and MIDI learn ----
    // Fills the controller-proxy rows of a part's slot (1 or 2) from the part instrument's names and, where
    // it lacks one, from its MIDI configuration.
    void FillPartControllerProxies(int32_t mainInstrumentId, int32_t partInstrumentId, ReservedParamIds& ids,
                                   uint32_t slot, const std::string& partInstrumentName) override;
    // A configuration manager over the resources folder and the user's "tmp" folder: the controller's own one
    // (made at initialize unless one was set) and the ones of single lookups.
    virtual std::unique_ptr<JuceVelmoraLib::IMidiConfigManager> CreateMidiConfigManager();
    // Replaces the output MIDI manager the controller owns; the audio side lets go of the old one first.
    virtual void CreateOutputMidiManager();
    // The ports of that manager; null lets the manager choose the system's.
    std::unique_ptr<IMidiOutputPortFactory> CreateMidiOutputPortFactory() override;
    void ChooseConnectedController();
    // Hands the output MIDI manager to the audio side; clearing waits for every slot's control lock.
    void SetAudioOutputMidi(IOutputMidiAudioSide* manager) override;
    virtual int32_t GetParamAssignedToController(int32_t controller, int32_t channel, int32_t part);
    // Audio thread: keeps the controller-proxy values of the block's parameter changes for the GUI thread.
    void QueueControllerProxies(Steinberg::Vst::IParameterChanges* changes) noexcept;
    // GUI thread: maps the kept controller-proxy values.
    void DrainControllerProxies();

    // ---- MIDI learn: the assign mode, the selected parameter, the assignments' edits ----
    ControllerMidiLearn& GetMidiLearn() { return mParts.mLearn; }

    // ---- hardware encoders ----
    using EncoderStep = WrapperLib::EncoderStep;
    virtual EncoderStep RelativeStep(int32_t step);
    EncoderStep DecodeEncoderValue(ParamId id, float value) override;
    void NudgeParam(ParamId id, const EncoderStep& step) override;
    float ToggleForController(ParamId id, float value) override;

    // ---- hardware display feedback, part settings and preset navigation ----
    // Writes the text to the keyboard display when a hardware output manager exists.
    virtual void ShowHardwareDisplayText(const std::string& text);
    // While a part button is held: the edited parameter's part transfer toggles once per hold.
    void ShowParameterEditOnDisplay(ParamId id, float value) override;

    // ---- preset browser, hardware controllers, console and sample settings: the peripherals part's ----
    void TriggerPresetBrowserUpdate() { mParts.mPeripherals.TriggerPresetBrowserUpdate(); }
    void SelectMidiControllerByName(const std::string& name) { mParts.mPeripherals.SelectMidiControllerByName(name); }
    void SetPresetBrowsingMode(int mode) { mParts.mPeripherals.SetPresetBrowsingMode(mode); }
    void SelectMidiOutputController(const std::string& name) { mParts.mPeripherals.SelectMidiOutputController(name); }
    // How consoles are made; without a factory the controller makes the console over itself.
    using RemoteControllerFactory =
        std::function<std::unique_ptr<IRemoteController>(BaseController&, const std::string& consoleName)>;
    static void SetRemoteControllerFactory(RemoteControllerFactory factory);
    std::unique_ptr<IRemoteController> CreateRemoteController() override;
    // A message of the standalone host application; 2 creates the console.
    void HandleStandaloneHostMessage(int32_t message) { mParts.mPeripherals.HandleStandaloneHostMessage(message); }
    // The standalone host application's messages: 0 names the MIDI input device it found, 1 a port it
    // takes, 2 asks for a new console.
    void OnStandaloneHostMessage(int32_t kind, const std::string& text);
    void SetSmoothPresetTransition(bool on) { mParts.mPeripherals.SetSmoothPresetTransition(on); }
    IRemoteController* GetRemoteController() const { return mParts.mPeripherals.GetConsole(); }
    const std::shared_ptr<PlayedNoteSet>& GetConsolePlayedNotes() const { return mParts.mPeripherals.GetPlayedNotes(); }
    const std::shared_ptr<StaleParamNames>& GetConsoleStaleNames() const { return mParts.mPeripherals.GetStaleNames(); }
    // The built GUI's builder and the editor's root view; null while no editor GUI exists.
    JuceVelmoraLib::DeclarativeUI::UIBuilder* GetUIBuilder() const { return mParts.mEditor.GetSlotGuiBuilder(0); }
    JucedViewComp* GetRootView() const { return mParts.mEditor.GetEditorRoot(); }
    // The standalone host application's link (the editor view's notifier), null where it has not connected.
    virtual JuceVelmoraLib::StandaloneHostNotifier* GetStandaloneHostLink();
    void NotifyStandaloneHost(int type, const std::string& bytes, bool queue) override;
    // The audio-preview player: made with the engines only by a controller that uses previews (this one does
    // not); its streams are let go by the preview timer's job.
    virtual bool UsesAudioPreview() const { return false; }
    bool HasAudioPreview() const override { return mPreviewStreamer != nullptr; }
    void SetAudioPreviewPlaying(bool play) override;
    JuceVelmoraLib::AudioPreviewPlayer* GetPreviewPlayer() const { return mPreviewStreamer.get(); }
    // The preview timer's job; the timer stops once the finished stream went, or at once without a player.
    void ReleasePreviewStreams();
    // The link part: the listener of the host's messages, and the set-up sent when the host attaches its
    // listener (the MIDI port set-up of the current controller description, then the sample-rate range).
    ControllerStandaloneLink& GetStandaloneLink() override;
    using SampleSettingsCallback = ControllerPeripherals::SampleSettingsCallback;
    void CallWithSampleSettings(JuceVelmoraLib::PresetData& record, std::vector<std::string>& files, bool flag,
                                const SampleSettingsCallback& callback);
    bool ReloadActions(int32_t instrumentId, SampleSettings& outSettings);
    void PrepareToSendToHardware(JuceVelmoraLib::PresetData& preset, std::vector<JuceVelmoraLib::FileToExport>& files,
                                 bool convert);
    void ShowMissingLibraryNotice() { mParts.mPeripherals.ShowMissingLibraryNotice(); }
    // 50 ms after the "MIDI Controller Lock" value fell to 0.5 or below.
    void UnlockMidiOutputPort() { mParts.mPeripherals.UnlockMidiOutputPort(); }
    // The "Ok" action of the "Unsupported Sample Rate" popup.
    bool OnUnsupportedSampleRateOk() { return mParts.mPeripherals.OnUnsupportedSampleRateOk(); }

    // ---- NKS ----
    // The NKS faces, the metadata, the key light guide and the parameter exports.
    ControllerNks& GetNks() { return mParts.mNks; }
    // Writes slot 0's NKS outline to the desktop and shows it as a menu; a product may replace it.
    virtual void ExportNKS2Text() { mParts.mNks.ExportNks2Text(); }

    // ---- test and diagnostics view ----
    bool IsInitialized() const override { return mIsInitialized; }
    bool IsTerminating() const override { return mIsTerminating.load(); }
    bool IsEngineSlotReady(uint32_t slot) const override;
    const std::string& GetParamXml() const { return mParamXML; }
    const std::string& GetActionsXml() const { return mActionsXML; }
    const std::string& GetControllersXml() const { return mControllersXML; }
    const std::string& GetGuiXml() const override { return mGUIXML; }
    const std::string& GetGuiFileName() const override { return mGuiFileName; }
    const std::string& GetHostName() const { return mHostName; }
    HostFamily GetHostFamily() const override { return mHostFamily; }
    int GetHostCode() const override { return mHostCode; }
    // A preset being applied, and a state or preset record being applied to the parameters.
    bool IsPresetApplying() const override { return mPresetApplying; }
    bool IsApplyingPresetData() const override { return mApplyingPresetData; }

    // ---- the host's edit calls, its restarts and its component handler ----
    bool HostPerformEdit(ParamId id, double normalized) override;
    void HostBeginEdit(ParamId id) override;
    void HostEndEdit(ParamId id) override;
    void HostRestart(int32_t flags) override;
    Steinberg::Vst::IComponentHandler* GetComponentHandler() const override;
    float GetMinSampleRate() const { return mMinSampleRate; }
    std::pair<float, float> GetSampleRateRange() const override { return {mMinSampleRate, mMaxSampleRate}; }
    std::thread::id GetLockedEditThread() const override { return mLockedEditThread.load(std::memory_order_relaxed); }
    void SetLockedEditThread(std::thread::id thread) override
    {
        mLockedEditThread.store(thread, std::memory_order_relaxed);
    }
    bool IsSampleRateSupported() const { return mSampleRateSupported; }
    BaseControllerMessageListener* GetMessageListener() { return mMessageListener.get(); }
    const JuceVelmoraLib::PresetData& GetStateData() const { return mStateData; }
    bool WasStateReceived() const { return mStateReceived; }
    // The seams to subsystems that are wired in later; all null by default.
    void SetPresetManagerLink(IPresetManagerLink* link)
    {
        mPresetManager = link;
        ShareManagers();
    }
    IPresetManagerLink* GetPresetManagerLink() const { return mPresetManager; }
    void SetParamMappingMgr(IParamMappingMgr* manager)
    {
        mParts.mParams.SetMappingManager(manager);
        ShareManagers();
    }
    void SetControllerGui(IControllerGui* gui) override
    {
        mGui = gui;
        ShareManagers();
    }
    IControllerGui* GetControllerGui() const { return mGui; }
    // The editor GUIs and the editor's answers of the GUI side: a part of their own.
    ControllerEditor& GetEditor() { return mParts.mEditor; }
    // The editor's root view, kept across views; null before the first view.
    JucedViewComp* GetEditorRoot() const { return mParts.mEditor.GetEditorRoot(); }
    // Slot 0's editor GUI builder, or a part slot's while its GUI exists; null otherwise.
    JuceVelmoraLib::DeclarativeUI::UIBuilder* GetSlotGuiBuilder(uint32_t slot) const
    {
        return mParts.mEditor.GetSlotGuiBuilder(slot);
    }
    // The build error of the slot's builder (a description that failed, a resources version that differs).
    // Throws std::runtime_error for a slot without builder.
    std::string GetSlotBuildError(uint32_t slot) const;

    // ---- part slot GUIs (slots 1 and 2): the editor part's ----
    bool BuildSlotGui(uint32_t slot, const std::string& guiName) { return mParts.mEditor.BuildSlotGui(slot, guiName); }
    void UnloadSlotGui(uint32_t slot, bool lowerVisibility) { mParts.mEditor.UnloadSlotGui(slot, lowerVisibility); }
    void ClearSlotEditors() { mParts.mEditor.ClearSlotEditors(); }
    const std::string& GetSlotGuiName(uint32_t slot) const { return mParts.mEditor.GetSlotGuiName(slot); }
    void RebuildSlotGui(uint32_t slot) { mParts.mEditor.RebuildSlotGui(slot); }
    void SetMidiConfigManager(JuceVelmoraLib::IMidiConfigManager* manager)
    {
        mMidiConfig = manager;
        ShareManagers();
    }
    JuceVelmoraLib::IMidiConfigManager* GetMidiConfigManager() const { return mMidiConfig; }
    // The preset manager the controller creates in initialize; null before and after.
    IPluginPresetManager* GetPluginPresetManager() const { return mParts.mOwnedPresetManager.get(); }
    // How that preset manager is made; the product module installs it. Without it no preset manager exists.
    static void SetPresetManagerFactory(PresetManagerFactory factory);
    // What the preset code is built with, and its conversion of older presets (the product's converter).
    const PresetPeers& GetPresetPeers() const { return mParts.mPresetPeers; }
    PresetVersionConversion& GetPresetConversion() { return mParts.mPresetConversion; }
    // A manager set from outside stays; otherwise initialize creates one (CreateOutputMidiManager).
    void SetOutputMidiManager(IOutputMidiManager* manager)
    {
        mParts.mOutputMidi.SetManager(manager);
        ShareManagers();
    }
    IOutputMidiManager* GetOutputMidiManager() const { return mParts.mOutputMidi.GetManager(); }
    void SetOutputHWManager(IOutputHWManager* manager)
    {
        mParts.mHardware.SetManager(manager);
        ShareManagers();
    }
    // Made in initialize once the preset manager exists (a manager set from outside stays); destroyed before
    // the output MIDI manager.
    virtual void CreateOutputHWManager();
    OutputHWManager* GetOwnedOutputHWManager() const { return mParts.mHardware.GetOwnedManager(); }
    // What the hardware output manager and the keyboard screens reach of the controller.
    IHardwareHost& GetHardwareHost() { return mParts.mHardware; }
    // The module file name without its folder and without a leading "lib".
    static std::string ModuleNameFromPath(const std::string& path);

protected:
    bool IsVst3AuWrapperHost() const { return mHostName == "VST3-AU Wrapper"; }
    virtual void ClearUnitsAndProgramLists();
    // The display name of the maker's multi-instrument host product.
    virtual std::string GetMultiInstrumentHostName() const { return "Velmora Fennick"; }
    virtual bool ResolveRpnParam(ParamId& outId, ParamValue& outValue, const MidiRPNMessage& message);
    // The live set's view, whatever the thread.
    SlotView GetLiveSlotView(uint32_t slot);
    InternalParam* FindInternalParam(ParamId id);
    // The description of the controller's own instrument; null before it was read.
    InstrumentParamDesc* GetInstrumentDescriptors() const;
    UndoControllerFlags GetUndoFlags() const;
    // The message thread's share: one batch, and a new post while edits still wait.
    void DrainHostEdits();
    // The values the engine set after host edits, as the plug-in's own edits (the message thread, or a host
    // call holding the toolkit's lock).
    void ApplyHostEditFollowUps();
    void ApplyStoredState();
    // setStateFromPresetData; with takeRecord the current preset and the record may be exchanged.
    bool ApplyRecord(JuceVelmoraLib::PresetData& record, bool consumeModified, bool takeRecord);
    // Whether these state bytes are those applied last, with nothing changed since.
    bool IsStateInEffect(const std::string& bytes);
    // Off the message thread: waits (within a limit) while the controller still follows a program slot 0's engine
    // switched to, so that a state saved or restored now comes after that program's load.
    void AwaitProgramFollow();
    // Keeps the state just written for a moment.
    void KeepWrittenState(JuceVelmoraLib::PresetData&& record, const std::string& text);
    // The buses alone (a start that stops at the buses), from the record kept for the engine's library file
    // or else from an engine made for it and let go at once; false, logged, when no engine can be made.
    bool AddBusesFromEngineRecord();
    // The buses every start has, and those the engine's record asks for (none without a record).
    void AddBuses(const Processor::Info_V6* engine);
    // The library of a processor the description names.
    bool ResolveLibrary(const std::string& type, std::string& outPath);
    // The start from the parsed description to the buses: the start-up record, the parameters, the units,
    // the actions and the engine.
    bool StartParametersAndEngine(int32_t instrumentId);
    // The start after the buses: the presets, the start-up values, the MIDI set-up.
    bool StartAfterBuses(int32_t instrumentId);
    // Lets go of the state written last (see mWrittenState) and of the bytes of the state applied last.
    void DropWrittenState();
    void DropAppliedStateBytes();
    HostFamily HostFamilyFromCode(int hostCode) const;
    void BuildUnitsAndProgramLists();
    // Starts the preset database from the GUI description's "database" element; false without a readable
    // description (then no browser controller is made).
    bool InitPresetDatabase(std::vector<int32_t>& outInstrumentIds);
    // A host that sets a component handler or sets the plug-in to play uses it: the preset database's delayed
    // population begins.
    void BeginPresetPopulation();
    // {"session_data": ...}: the run's product, version, host names and chosen hardware controller.
    nlohmann::json SessionRecord() const;
    // Loads the controller descriptions into the output MIDI manager and chooses the current controller;
    // a description that cannot be loaded is logged and the plug-in starts without hardware output.
    void LoadOutputMidiControllers();
    // The start-up loads: factory and user files, the controller description and the user's edits of it.
    void LoadMidiConfigurations(int32_t instrumentId);
    void ReleaseOutputHWManager();
    // Text of the unsupported-rate message for the current range.
    std::string UnsupportedSampleRateText() const;
    static const char* const kUnsupportedSampleRateTitle;
    // Hands the managers of the moment to every part that uses one; called whenever one comes or goes, before
    // one that goes is destroyed.
    void ShareManagers();
    // The managers as they stand, each null while it does not exist.
    ControllerManagers CurrentManagers();
    void ReleaseOwnedPresetManager();
    void ReleaseMessageListener();
    // What the listener's message kinds and timers do, each for the part it is for.
    void GiveListenerItsWork(BaseControllerMessageListener& listener);
    // The state's modified mark set again (nothing without the state's services).
    void RestoreStateModifiedMark();
    const ParamDescriptor& LiveDescriptor(ParamId id) const;
    bool IsOnMessageThread() const override;
    bool PostToMessageThread(int32_t kind, int32_t first, int32_t second, ParamValue&& value);
    void RegisterReservedListeners();
    // At initialize: the switch and its parameter take the state file's value, or the file takes the parameter's.
    void ApplyAccessibilityState();
    // At initialize, once the host is known: no MIDI output to DigitalPerformer, the Live option for Ableton Live
    // outside the wrapper hosts.
    void ApplyHostProcessOptions();
    void ReleaseEngines();
    void InitJuceGui();
    void ShutdownJuceGui();

    // The controller's faces, taken once; the parts are given theirs from here. Declared before every part.
    ControllerFaces mFaces {*this};
    // What the parts read of the controller's own state, and what outlives them: declared before them.
    // Read by the audio thread, which renders silence while a state is applied.
    std::atomic<bool> mApplyingPresetData {false};
    std::string mControllersXML;
    int32_t mMidiChannelIndex = 0;
    std::atomic<bool> mMultiCore {false};
    std::array<std::atomic<bool>, 3> mSlotGuiVisible {};
    std::atomic<bool> mOfflineProcessing {false};
    std::string mParamXML;
    std::string mHostName;
    // The controller's performance recorder; declared before everything that reports to it.
    std::unique_ptr<JuceVelmoraLib::Performance::IPerformanceManager> mOwnedPerformance;
    JuceVelmoraLib::Performance::IPerformanceManager* mPerformance = nullptr;
    std::unique_ptr<BaseControllerMessageListener> mMessageListener;
    // Every part of the controller: the composition root.
    ControllerParts mParts {mFaces,
                            ControllerOwnState {mApplyingPresetData, mMidiChannelIndex, mControllersXML, mMultiCore,
                                                mSlotGuiVisible, mOfflineProcessing, mParamXML, mHostName,
                                                [this](Steinberg::Vst::Unit* unit) { return addUnit(unit); },
                                                [this] { RestoreStateModifiedMark(); }}};

    // Lifecycle.
    bool mIsInitialized = false;
    std::atomic<bool> mIsTerminating {false};
    // Set by terminate once the engines and the GUI are gone, cleared by initialize: the destructor then has
    // nothing to release under the toolkit's lock.
    bool mEnginesAndGuiReleased = false;
    // The terminate under way found the start stopped at the buses.
    bool mTerminatedPending = false;
    // That terminate let go of the message listener and the timers: the release needs no toolkit lock.
    bool mMessageThreadPartsReleased = false;
    // A start stopped at the buses: set by initialize, cleared by the finish or terminate (under mStartMutex).
    std::atomic<bool> mMayStartWithBusesOnly {false};
    // This initialize stops at the buses (read by CreateOutputMidiManager).
    bool mStartsWithBusesOnly = false;
    std::atomic<bool> mStartPending {false};
    bool mStartFinishing = false;
    std::recursive_mutex mStartMutex;
    int32_t mStartInstrumentId = 0;

    // The start-up preset as read from its file, shared with every controller that read the same file.
    std::shared_ptr<const JuceVelmoraLib::PresetData> mDefaultPresetData;
    // The last state received; its values go to the apply step, its identity stays.
    JuceVelmoraLib::PresetData mStateData;
    bool mStateDataPending = false;
    JuceVelmoraLib::PresetData mComponentStateData;
    // The bytes of the pending state; those of the last state applied, kept a moment, and the parameters' value
    // writes counted right after it (a host that gives both faces of this object the same state sends it twice).
    std::string mPendingStateBytes;
    std::string mAppliedStateBytes;
    uint64_t mAppliedStateWrites = 0;
    // The state written last, its record and its text, kept a moment (a host that asks both faces of this object
    // for their state asks twice): a record equal to it in every written field is the same text.
    struct WrittenState
    {
        JuceVelmoraLib::PresetData mRecord;
        std::string mText;
    };
    std::unique_ptr<WrittenState> mWrittenState;
    // Expires with the controller: calls posted to the message thread check it first.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    std::string mActionsXML;
    std::string mGUIXML;
    // The main GUI's file name, looked up again at each build.
    std::string mGuiFileName;
    bool mPresetDatabaseExisted = false;
    // The preset root when the database lies elsewhere (a read-only one replaced by a writable copy).
    std::string mPresetRootOfDatabase;

    // Subsystems wired in from outside (not owned); null until they exist.
    IPresetManagerLink* mPresetManager = nullptr;
    HostEditQueue mHostEdits;
    std::vector<HostEditQueue::Edit> mHostEditBatch;
    // A host thread holding the toolkit's lock while it applies waiting edits counts as the message thread,
    // so that what the edits set off runs there and then, not later on top of newer edits.
    std::atomic<std::thread::id> mLockedEditThread {};
    // The first start armed the exit stop (ArmExitStop) for what it loaded.
    bool mExitStopArmedByStart = false;
    IControllerGui* mGui = nullptr;
    JuceVelmoraLib::IMidiConfigManager* mMidiConfig = nullptr;
    // Where the user's writable files go: the resources folder's "tmp", else the ProgramData stand-in's.
    std::string mUserTmpFolder;
    std::unique_ptr<ContentLoader> mContentLoader;

    HostFamily mHostFamily = HostFamily::Unknown;
    int mHostCode = 0;
    int32_t mProductInstrumentId = kProductInstrumentId;
    std::string mInstrumentName;
    bool mDefaultPresetApplied = true;
    bool mPresetApplying = false;
    ParamId mPanicParamId = kNoParamId;
    bool mSetStateBeforeInit = false;
    bool mStateReceived = false;
    int32_t mSetStateCount = 0;
    IStateServices* mStateServices = nullptr;
    // Held while a state is written and while a state or preset record is applied.
    std::recursive_mutex mStateMutex;

    // Audio path (the engine hosting is the second stage of the parts).
    float mMinSampleRate = 44100.0f;
    float mMaxSampleRate = 384000.0f;
    bool mSampleRateSupported = true;
    // IsEffectProduct's answer, taken at initialize for the audio thread.
    std::atomic<bool> mPassesInputThrough {false};

    // Host MIDI controllers and MIDI learn.
    JuceVelmoraLib::IPresetBrowserController& RequireBrowserController();
    Steinberg::tresult HandleControllerProxy(Steinberg::Vst::ParamID id, double value);
    // A value a MIDI controller gave a host parameter reaches the host as an edit of that parameter, in a
    // gesture of its own unless the parameter is being edited already.
    void SendControllerEditToHost(ParamId id);
    int32_t FirstControllerProxy() const;
    std::atomic<bool> mPostedDrain {false};

    // Hands the recorder the presets part (detached: none).
    void AttachUndoPresets(bool attach) { mParts.mUndo.SetPresetManager(attach ? &mParts.mUndoPresets : nullptr); }
    // The standalone host link and what it reaches of the controller.
    std::shared_ptr<ControllerStandaloneLink> mStandaloneLink;
    bool UpdateMpeStateFromParamCache() override;
    // Slot 0's GUI takes the named resolution; the open view follows.
    void ApplyGuiResolution(const std::string& name)
    {
        mParts.mEditor.ApplyResolution(name, mParts.mEditor.GetView() != nullptr);
    }
    // The first to go with the controller, not with terminate.
    std::unique_ptr<JuceVelmoraLib::AudioPreviewPlayer> mPreviewStreamer;
};
} // namespace WrapperLib
