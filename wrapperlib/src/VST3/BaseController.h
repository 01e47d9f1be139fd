#pragma once
// The single plug-in object: VST3 component, audio processor and edit controller at once, the parameter
// manager of the rest of the plug-in, and the owner of the engine slots.
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "wrapperlib/src/Params/IParamListener.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ParameterNotifier.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/ControllerEngine.h"
#include "wrapperlib/src/VST3/IBaseController.h"
#include "wrapperlib/src/VST3/IParametersModifier.h"
#include "wrapperlib/src/VST3/ReservedParamIds.h"
#include "wrapperlib/src/VST3/SingleComponentEffect.h"
#include "wrapperlib/src/VST3/SlotRecord.h"
#include "wrapperlib/src/VST3/UndoRecorder.h"
#include "wrapperlib/src/actions/ActionHost.h"

#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IMidiConfigManager;
class IPresetBrowserController;
namespace Performance
{
class IPerformanceManager;
}
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class ContentLoader;
class IControllerGui;
class IGuiBuilder;
class IOutputHWManager;
class IOutputMidiManager;
class IParamMappingMgr;
class IPresetManagerLink;
class IStateServices;

// The change source passed with every edit and every listener notification.
namespace ChangeSource
{
inline constexpr int Host = 0;
inline constexpr int Silent = 1;
inline constexpr int Internal = 2;
inline constexpr int Engine = 3;
inline constexpr int PresetLoad = 4;
inline constexpr int Midi = 5;
inline constexpr int NotifyOnly = 6;
inline constexpr int Bookkeeping = 8;
inline constexpr int Mapping = 9;
inline constexpr int OneShot = 10;
inline constexpr int Gui = 11;
inline constexpr int Rpn = 12;
} // namespace ChangeSource

// The output safety limiter: unchanged up to +8 dBFS, a soft knee up to +12 dBFS, then held there.
float SoftClipSample(float x);

// The product's instrument id.
inline constexpr int32_t kProductInstrumentId = 87;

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
                       public Steinberg::Vst::IMidiMapping,
                       public IBaseController,
                       public IParamManager,
                       public IParamListener,
                       public IParametersModifier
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

    // ---- state (component and controller) ----
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;

    // ---- IAudioProcessor / IComponent ----
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;

    // ---- IEditController / IEditController2 / IUnitInfo ----
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API setKnobMode(Steinberg::Vst::KnobMode) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API openHelp(Steinberg::TBool) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API openAboutBox(Steinberg::TBool onlyCheck) override;
    Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 busIndex, Steinberg::int32 channel,
                                               Steinberg::Vst::UnitID& unitId) override;
    void editorAttached(Steinberg::Vst::EditorView* view) override;
    void editorRemoved(Steinberg::Vst::EditorView* view) override;
    void editorDestroyed(Steinberg::Vst::EditorView* view) override;

    // ---- IMidiMapping ----
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                              Steinberg::Vst::ParamID& id) override;

    // ---- IBaseController ----
    void InitResourcePaths(const std::string& moduleName) override;
    bool setStateFromPresetData(JuceVelmoraLib::PresetData& record, bool consumeModified) override;
    SlotView GetSlotViewForId(ParamId id) override { return GetSlotView(id); }
    bool GetVstParamDisplayInfo(ParamId id, bool& outDiscrete, size_t& outItemCount, std::string& outText) override;
    bool HasNamedParam(const std::string& name, int32_t instrumentId) override;
    bool IsNamedParamOptimizeSave(const std::string& name, float& outDefault, int32_t instrumentId) override;
    bool IsNamedParamSavedInState(const std::string& name, float& outDefault, int32_t instrumentId) override;
    bool IsNamedParamSavedInPreset(const std::string& name, float& outDefault, int32_t instrumentId) override;
    bool IsNamedParamResetOnLoad(const std::string& name, int32_t instrumentId) override;
    bool TestAndClearFlag() override { return mControllerFlag.exchange(false); }
    bool WasDefaultPresetApplied() const override { return mDefaultPresetApplied; }

    // ---- IParamManager ----
    IMidiAssignmentManager* GetMidiAssignmentManager() override { return nullptr; }
    void SetLastSelectedParameterId(ParamId id) override;
    void ClearMidiAssignSelection() override;
    void MIDICCAssignmentParamChanged() override;
    void BeginParamEdit(int source, ParamId id) override;
    void EndParamEdit(int source, ParamId id) override;
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override;
    void ForwardViewHook(int a, int b, int c) override;
    void ForwardViewHook2(int a, int b, int c) override;
    void ForwardViewHook3(int a, int b, int c) override;
    void SetParamDisplayName(ParamId id, const std::string& text) override;
    void SetParamFloat(ParamId id, double value) override;
    void SetParamMapping(ParamId id, const MappingTools::PotardMapper& mapper) override;
    void SetParamTextField(ParamId id, const std::string& text) override;
    int AddParamListener(ParamId id, IParamListener* listener) override;
    void UnregisterController(ParamId id, IParamListener* listener) override;
    void ChangeRegisteredController(IParamListener* listener, ParamId oldId, ParamId newId) override;
    ParamInterface& GetParamInterface(ParamId id) override;
    const ParamInterface& GetParamInterface(ParamId id) const override;
    ParamInterface& RegisterController(ParamId id, IParamListener* listener) override;
    bool RegisterReservedInternalListener(int internalIndex, int slot, IParamListener* listener) override;
    bool UnregisterReservedInternalListener(int internalIndex, int slot, IParamListener* listener) override;
    bool RegisterReservedListener(int index, int slot, IParamListener* listener) override;
    bool UnregisterReservedListener(int index, int slot, IParamListener* listener) override;
    ParamInterface* GetReservedParamInterface(int index, int slot) override;
    const ParamInterface* GetReservedParamInterface(int index, int slot) const override;
    ParamInterface& GetReservedVstParamInterface(int vstIndex, int slot) override;
    ParamInterface& GetReservedInternalParamInterface(int internalIndex, int slot) override;
    const ParamInterface& GetReservedVstParamInterface(int vstIndex, int slot) const override;
    const ParamInterface& GetReservedInternalParamInterface(int internalIndex, int slot) const override;
    OptionalParamId GetReservedParamId(int index, int slot) const override;
    OptionalParamId GetReservedInternalParamId(int internalIndex, int slot) const override;
    OptionalParamId GetReservedVstParamId(int vstIndex, int slot) const override;
    bool HasReservedVstParam(int vstIndex, int slot) const override;
    bool HasReservedInternalParam(int internalIndex, int slot) const override;
    const ParamDescriptor& GetParamDescriptor(ParamId id) override;
    bool IsLoadingInProgress() const override;
    IPresetManagerQuery* GetPresetManagerQuery() override { return nullptr; }
    bool SetParamValueFromAnyThread(int source, ParamId id, const ParamValue& value) override;
    bool IsReplayingUndo() const override { return mUndo.GetHistory().IsPerforming(); }
    int TakeNextChangeSource() override { return mNextChangeSource++; }

    // ---- IParamListener (the controller's own reserved parameters) ----
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;

    // ---- IParametersModifier ----
    float GetParamFloatValue(ParamId id, bool& outPending) const override;
    float GetParamFloatValue(ParamId id) const override;
    size_t GetParamData(ParamId id, const uint8_t*& outBytes, bool& outPending) const override;
    std::optional<float> GetParamFloat(ParamId id, const SlotView& view) const override;
    bool SlotHasInstrument(uint32_t slot) const override;
    int32_t GetSlotInstrumentId(uint32_t slot) const override;
    int GetShadowLoadMode() const override;
    void CommitSlotLoad(uint32_t slot, bool swap) override;
    IParamAction* GetPolyLimiter(uint32_t slot) override;
    bool IsSlotGuiVisible(uint32_t slot) const override;

    // ---- registry ----
    // The slot view of the id's slot by the shadow rule; an invalid view for slot 3 and above.
    SlotView GetSlotView(ParamId id);
    SlotView GetSlotView(ParamId id) const;
    // The live set's view, whatever the thread.
    SlotView GetLiveSlotView(uint32_t slot);
    ParamInterface* FindParamInterface(ParamId id, const SlotView& view) const;
    BaseParameter* FindParameter(ParamId id, const SlotView& view) const;
    VstParam* FindVstParam(ParamId id, const SlotView& view) const;
    InternalParam* FindInternalParam(ParamId id);
    std::optional<std::pair<const uint8_t*, size_t>> GetParamDataView(ParamId id) const;
    bool CreateParameters(const SlotView& view, ReservedParamIds& reserved, int32_t instrumentId);
    // The shadow rule: the preset loader's worker while its mode is 1.
    bool UseShadowSet() const;
    ReservedParamIds& GetReservedIds() { return UseShadowSet() ? mShadowReservedIds : mReservedIds; }
    const ReservedParamIds& GetReservedIds() const { return UseShadowSet() ? mShadowReservedIds : mReservedIds; }
    SlotRecord& GetSlotRecord(uint32_t slot, bool shadow) { return shadow ? mShadowSlots[slot] : mSlots[slot]; }
    ParameterNotifier& GetNotifier() { return *mNotifier; }

    // ---- edits ----
    // Posts (kind, argument, -1, value) to the message thread, or handles it at once there.
    virtual void PostControllerMessage(int32_t kind, int32_t argument, float value);
    virtual void SendParamToProcessor(ParamId id, const ParamValue& value);
    // The undo recording entry of every edit except sources 1, 4 and 8.
    virtual void AddParameterUndoableChange(int source, ParamId id, const ParamValue& oldValue,
                                            const ParamValue& newValue, bool force);
    UndoRecorder& GetUndoRecorder() { return mUndo; }
    UndoControllerFlags GetUndoFlags() const;
    void BeginEdit(ParamId hostId);
    void EndEdit(ParamId hostId);
    ParamId ResolveHostEditId(const ParamDescriptor& descriptor, ParamId id);
    void SetSlotActive(uint32_t slot, int32_t value);

    // ---- slot notifications ----
    virtual void NotifySlotParameters(int slot, int source, const std::function<void()>& callback);
    void NotifyMarkedSlots(int slot, int source, const std::function<void()>& callback);
    void NotifySlotParams(uint32_t slot, int source, const std::function<void()>& callback);
    void PostSlotNotification(int source);
    void SwapShadowSlot(uint32_t slot);
    void CarryValuesToShadow(uint32_t slot);

    // ---- state ----
    void ApplyStoredState();
    void LoadMonoStereoDefaultPreset();
    void CheckSampleRateAndComponents();
    Steinberg::tresult readState(Steinberg::IBStream* stream, JuceVelmoraLib::PresetData& record);
    // The default-preset message with its value (1.0 mono, 0.5 mono to stereo, 0.0 stereo).
    void LoadMonoStereoDefaultPreset(const ParamValue& value);
    bool InitDefaultPreset(const std::string& bank);
    bool ApplySlotPreferences(uint32_t slot);
    // One parameter, or every preference parameter of the slot, then the file is saved.
    bool StoreSlotPreferences(uint32_t slot, std::optional<ParamId> id);
    bool FindSlotValue(const std::string& name, std::string& out, uint32_t slot);
    // The preset manager, browser and MIDI configuration as the state sees them (not owned).
    void SetStateServices(IStateServices* services) { mStateServices = services; }

    // ---- engine ----
    virtual bool InitProcessing();
    // Absolute path of the DSP library the description names; empty (logged) when it cannot be found.
    virtual std::string FindEngineLibrary();
    bool SendValuesToEngines(uint32_t slot);
    void CompleteEngineSwaps();
    void QueueGuiTask(std::function<void()> task);
    // Turns what the audio thread left for the GUI thread into edits and log lines.
    void DrainAudioNotices();

    // ---- actions ----
    virtual void LoadActions(uint32_t slot, bool shadow, const std::string& moduleStem);
    // Builds the actions of an actions file into the slot record (the polyphony limiter into the record
    // of the slot it reports). Failures throw after the loader logged them.
    virtual void ParseActionNodes(uint32_t slot, bool shadow, const std::string& path);

    // ---- host identification ----
    bool IsVst2WrapperHost() const { return mHostName == "VST2 Wrapper"; }
    bool IsVst3AuWrapperHost() const { return mHostName == "VST3-AU Wrapper"; }
    bool IsStandaloneHost() const { return mHostName == "Standalone Velmora"; }
    virtual bool IsFennickHost() const { return mHostName == "Velmora Fennick"; }
    bool IsPlainVst3Host() const;
    int HostFamilyFromCode(int hostCode) const;
    void BuildUnitsAndProgramLists();
    virtual void ClearUnitsAndProgramLists();
    bool InitPresetDatabase(std::vector<int32_t>& outInstrumentIds);
    void SetGuiBuilding(bool building);
    virtual void SetGuiVisible(bool visible);

    // ---- product layer ----
    virtual std::unique_ptr<IGuiBuilder> CreateSlotGuiBuilder(uint32_t slot) { return nullptr; }
    virtual IParamMappingMgr* GetParamMappingMgr() { return mMappingMgr; }

    // ---- test and diagnostics view ----
    bool IsInitialized() const { return mIsInitialized; }
    bool IsTerminating() const { return mIsTerminating.load(); }
    const std::string& GetParamXml() const { return mParamXML; }
    const std::string& GetActionsXml() const { return mActionsXML; }
    const std::string& GetControllersXml() const { return mControllersXML; }
    const std::string& GetGuiXml() const { return mGUIXML; }
    const std::string& GetHostName() const { return mHostName; }
    int GetHostFamily() const { return mHostFamily; }
    float GetMinSampleRate() const { return mMinSampleRate; }
    float GetMaxSampleRate() const { return mMaxSampleRate; }
    bool IsSampleRateSupported() const { return mSampleRateSupported; }
    BaseControllerMessageListener* GetMessageListener() { return mMessageListener.get(); }
    ControllerEngine* GetEngine() { return mEngine.get(); }
    const JuceVelmoraLib::PresetData& GetStateData() const { return mStateData; }
    bool WasStateReceived() const { return mStateReceived; }
    // The seams to subsystems that are wired in later; all null by default.
    void SetPresetManagerLink(IPresetManagerLink* link) { mPresetManager = link; }
    void SetParamMappingMgr(IParamMappingMgr* manager) { mMappingMgr = manager; }
    void SetControllerGui(IControllerGui* gui) { mGui = gui; }
    void SetMidiConfigManager(JuceVelmoraLib::IMidiConfigManager* manager) { mMidiConfig = manager; }
    // The module file name without its folder and without a leading "lib".
    static std::string ModuleNameFromPath(const std::string& path);
    // Text of the unsupported-rate message for the current range.
    std::string UnsupportedSampleRateText() const;

    static const char* const kUnsupportedSampleRateTitle;

protected:
    friend class ControllerStateAccess;
    bool performEdit(int source, ParamId id, const ParamValue& value, BaseParameter* parameter, uint32_t slot);
    const ParamDescriptor& LiveDescriptor(ParamId id) const;
    bool IsOnMessageThread() const;
    bool PostToMessageThread(int32_t kind, int32_t first, int32_t second, ParamValue&& value);
    void RegisterReservedListeners();
    void ReadAccessibilityState();
    void LockEngineSlot(uint32_t slot);
    void UnlockEngineSlot(uint32_t slot);
    void InitJuceGui();
    void ShutdownJuceGui();

    // Lifecycle.
    bool mIsInitialized = false;
    std::atomic<bool> mIsTerminating {false};

    ReservedParamIds mReservedIds;
    ReservedParamIds mShadowReservedIds;
    InstrumentParamDescProxy mDescProxy;
    JuceVelmoraLib::PresetData mDefaultPreset;
    JuceVelmoraLib::PresetData mStateData;
    JuceVelmoraLib::PresetData mComponentStateData;
    JuceVelmoraLib::Performance::IPerformanceManager* mPerformance = nullptr;
    std::unique_ptr<ParameterNotifier> mNotifier;
    std::string mParamXML;
    std::string mActionsXML;
    std::string mControllersXML;
    std::string mGUIXML;
    std::string mAccessibilityStateFile;
    bool mApplyingPresetData = false;
    Steinberg::IPlugView* mPlugView = nullptr;

    std::array<SlotRecord, kControllerSlotCount> mSlots;
    std::array<SlotRecord, kControllerSlotCount> mShadowSlots;
    Steinberg::Vst::ParameterContainer mShadowParameters;

    // Subsystems wired in from outside (not owned); null until they exist.
    IPresetManagerLink* mPresetManager = nullptr;
    std::unique_ptr<BaseControllerMessageListener> mMessageListener;
    IOutputMidiManager* mOutputMidiManager = nullptr;
    IOutputHWManager* mOutputHWManager = nullptr;
    IParamMappingMgr* mMappingMgr = nullptr;
    IControllerGui* mGui = nullptr;
    JuceVelmoraLib::IMidiConfigManager* mMidiConfig = nullptr;
    JuceVelmoraLib::IPresetBrowserController* mBrowser = nullptr;
    std::unique_ptr<ContentLoader> mContentLoader;

    std::string mHostName;
    int mHostFamily = 0;
    int mHostCode = 0;
    int32_t mProductInstrumentId = kProductInstrumentId;
    std::string mInstrumentName;
    bool mDefaultPresetApplied = true;
    bool mPresetApplying = false;
    ParamId mPanicParamId = kNoParamId;
    std::atomic<bool> mControllerFlag {false};
    int mNextChangeSource = 0;
    int mRegistrationCounter = 0;
    bool mSetStateBeforeInit = false;
    bool mStateReceived = false;
    int32_t mSetStateCount = 0;
    IStateServices* mStateServices = nullptr;
    // Held while a state is written and while a state or preset record is applied.
    std::recursive_mutex mStateMutex;

    // Edits.
    ParamId mParamIdAutomation = kNoParamId;
    ParamId mParamIdSentToHost = kNoParamId;
    ParamId mEditedParamId = kNoParamId;
    int32_t mInputMidiChannel = 0;

    // Audio path.
    std::unique_ptr<ControllerEngine> mEngine;
    float mMinSampleRate = 44100.0f;
    float mMaxSampleRate = 384000.0f;
    bool mSampleRateSupported = true;
    std::atomic<bool> mAudioStarted {false};
    std::atomic<bool> mEnginesRan {false};
    std::array<std::vector<float>, 2> mInPlaceScratch;
    std::array<float*, 2> mInPlaceChannels {nullptr, nullptr};
    float mFastFadeStep = 200.0f / 44100.0f;
    float mSlowFadeStep = 0.5f / 44100.0f;
    // Left by the audio thread for the GUI thread (no allocation there).
    std::atomic<bool> mNoteActivity {false};
    std::atomic<bool> mOversizeBlockSeen {false};
    std::atomic<bool> mOversizeBlockLogged {false};
    std::atomic<int> mProcessErrors {0};
    std::atomic<bool> mProcessUnknownError {false};

    std::deque<std::function<void()>> mGuiTasks;

    // What the parameter actions read of the controller.
    class ActionHost : public IActionHost
    {
    public:
        explicit ActionHost(BaseController& owner) : mOwner(owner) {}
        bool IsPresetLoading() const override;
        bool IsRestoringState() const override { return mOwner.mApplyingPresetData; }
        bool IsInitialized() const override { return mOwner.mIsInitialized; }
        bool IsAnySlotBusy() const override;
        int32_t GetSlotInstrumentId(uint32_t slot) const override { return mOwner.GetSlotInstrumentId(slot); }
        IActionPresetManager* GetPresetManager() override { return nullptr; }
        std::optional<std::string> GetUserSamplesFolder() const override { return std::nullopt; }

    private:
        BaseController& mOwner;
    };
    ActionHost mActionHost {*this};
    UndoRecorder mUndo;
    std::atomic<bool> mPostedDrain {false};
};
} // namespace WrapperLib
