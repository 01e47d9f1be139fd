#pragma once
// The plug-in's preset manager: the two steps of every preset load (step 1 on the loader's thread, step 2
// on the message thread), saving through the base, the developer modes, and the bridges to the
// controller. It is also the controller's preset-manager link, the state's services and the presets the
// keyboard and the mappings read.
#include "jucevelmoralib/src/Preset/PresetUsageStatistics.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "wrapperlib/src/Macros/IMappingPresets.h"
#include "wrapperlib/src/VST3/IKeyboardPresets.h"
#include "wrapperlib/src/VST3/PresetPeers.h"
#include "wrapperlib/src/actions/SamplesManager.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib
{
class IPopulationCompanions;
class PlaylistController;
class PresetBrowserController;
class TagsManager;
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class AsyncPresetLoader;
class PresetBrowserNavigation;
class PresetParamWrapper;

class PresetManager : public JuceVelmoraLib::IPresetManager,
                      public IPluginPresetManager,
                      public IKeyboardPresets,
                      public IMappingPresets
{
public:
    // Creates the asynchronous loader and the parameter wrapper. The controller may be null: every
    // operation that needs it then answers a neutral default.
    explicit PresetManager(const PresetPeers* peers);
    ~PresetManager() override;
    // Its loader takes them too.
    void SetManagers(const ControllerManagers& managers) override;

    // ---- IPresetManager ----
    bool IsSoundDesignModeActive() override { return mSoundDesignModeActive; }
    void SetSoundDesignMode(int on) override;
    bool IsSoundDesignModeAvailable() override { return mSoundDesignModeAvailable; }
    bool IsValidatorModeActive() override { return mValidatorModeActive; }
    // The controller's GUI builder, and new builders of the controller (the widget preview's).
    JuceVelmoraLib::DeclarativeUI::UIBuilder* GetUIBuilder() override;
    void CreateUIBuilder(int slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root,
                         std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>& out) override;
    void SetHardwareFilterMode(float value) override;
    void SetHardwareFilterDisplay(float value) override;
    void SetMapControllerTab(float value) override;
    float GetMapControllerTab() override;
    bool IsRestoringState() override;
    bool IsPresetStepRunning() override { return mPresetStepRunning.load(); }
    bool IsPresetLoading() override { return mPresetLoading.load(); }
    bool IsPresetLoadingAny() override { return IsPresetLoading() || IsRestoringState(); }
    void SetPresetStepRunning(bool running) override;
    void SetPresetLoading(bool loading, int part) override;
    void UpdatePresetModeParam(int part) override;
    void SetCurrentPreset(const JuceVelmoraLib::PresetData& preset, const std::filesystem::path& path,
                          unsigned part) override;
    void TakeCurrentPreset(JuceVelmoraLib::PresetData& preset, const std::filesystem::path& path,
                           unsigned part) override;
    void SetParamEdited(JuceVelmoraLib::PresetParamId id, unsigned part, unsigned index) override;
    bool LoadPresetData(JuceVelmoraLib::PresetData& preset, const JuceVelmoraLib::PresetLoadRequest& request) override;
    bool SavePreset(const JuceVelmoraLib::PresetData& identitySource, unsigned part, bool makeCurrent) override;
    // The plug-in takes no browse event of the preset browser.
    bool ForwardBrowseEvent(int /*key*/) override { return false; }
    // Has the controller read the instrument's parameter description; false without a controller or for id 0.
    bool LoadInstrumentParams(int32_t instrumentId) override;
    // The validator's sample rule for every sample file the preset names, with the sample settings read once per
    // instrument from its actions file.
    void CheckPresetSamples(JuceVelmoraLib::PresetValidationReport& validator,
                            const JuceVelmoraLib::PresetData& preset) override;
    // Bank export: adds the sample files the preset uses and points its records at their place in the bank.
    void CallWithSampleSettings(JuceVelmoraLib::PresetData& preset, std::vector<JuceVelmoraLib::FileToExport>& files,
                                int flag) override;
    // The same collection for one preset, the flag asking for the override that keeps samples an ordinary export
    // leaves out (full in-app export, or a sample in the preset's own factory pack).
    void ProcessPresetSamples(JuceVelmoraLib::PresetData& preset, std::vector<JuceVelmoraLib::FileToExport>& files,
                              int flag) override;
    // Bank import: places the preset's sample files in the samples folder of its instrument, numbering a name
    // taken by other content and dropping a file already there, and points its records at them.
    void PlaceImportedPresetSamples(JuceVelmoraLib::PresetData& preset,
                                    std::vector<JuceVelmoraLib::FileToImport>& files, bool flag) override;
    std::string GetInstrumentDisplayName(unsigned part) override;
    bool ConvertSingleOnSlot1ToMulti() override;
    // Through the controller's mapping manager; false without a controller.
    bool GenerateSlotMacro(unsigned slot, std::optional<unsigned> macro) override;
    bool ReloadSlotMacros(unsigned slot, std::optional<unsigned> macro) override;
    // The same for macro n of the part being edited, and for every macro of a part.
    bool GenerateMacro(int macro, JuceVelmoraLib::MacroMappingInfo info) override;
    bool LoadSlotMappings(int part, JuceVelmoraLib::MacroMappingInfo info) override;
    // Repairs the four macros of slot 0, and of both parts for a multi-instrument preset; true when one changed.
    bool CheckMacroMappings() override;
    void MergeStatistics(const nlohmann::json& value) override { mStatistics.MergeStatistics(value); }
    void AddStatisticsEvent(const std::string& category, const std::string& event, int revision) override
    {
        mStatistics.AddStatisticsEvent(category, event, revision);
    }
    void AddStatisticsEvent(const std::string& category, const std::string& event, const nlohmann::json& content,
                            int revision) override
    {
        mStatistics.AddStatisticsEvent(category, event, content, revision);
    }
    // The usage statistics of this run (kept in memory).
    const JuceVelmoraLib::PresetUsageStatistics& GetUsageStatistics() const { return mStatistics; }
    bool ConvertMultiToSingle(int removedPart) override;
    void SelectPart(int part) override;
    bool SetStateFromPresetData(JuceVelmoraLib::PresetData& preset) override;
    void GetCurrentStateData(JuceVelmoraLib::PresetData& out) override;
    void ConvertCurrentEditedPresetFromSingleToMulti(bool copyValues) override;
    bool FindSlotValue(const std::string& name, std::string& out, uint32_t slot) override;
    using JuceVelmoraLib::IPresetManager::SetSlotValue;
    void SetSlotValue(const std::string& name, std::string&& text, bool store, uint32_t slot) override;
    void SetSlotValue(const std::string& name, const std::string& text, bool store, uint32_t slot) override;
    void SetSlotValue(const std::string& name, float value, bool store, uint32_t slot) override;
    bool FindSlotFloatValue(const std::string& name, float& out, uint32_t slot) override;
    bool GetAudioSideFlag() override;
    bool GetControllerFlag() override;
    void ExportNks() override;
    void SetPreviewFile(const std::string& file) override;
    void SelectMidiControllerByName(const std::string& name) override;
    std::string GetParamNameFromDisplayName(const std::string& displayName) override;
    std::pair<std::string, std::string> GetParamValueTexts(int32_t instrumentId, const std::string& name, float value,
                                                           const std::array<int, 3>& version) override;
    std::string GetParamDisplayName(int32_t instrumentId, const std::string& name) override;
    void StopUrlAudioStream() override;
    // The browser's filter lists are filled again from the library (a finished population), re-filtered.
    void RefreshPresetBrowser() override;
    JuceVelmoraLib::IUndoSystem* GetUndoSystem() override;
    JuceVelmoraLib::IUndoSystemGetter* GetUndoSystemGetter() override;
    void ShowHardwareDisplayText(const std::string& text) override;
    JuceVelmoraLib::IHardwareOutputManager* GetHardwareOutputManager() override;
    void BeginPresetLoadUndo(bool flag) override;
    void EndPresetLoadUndo() override;
    void AbortPresetLoadUndo() override;

    // Once the controller has its engine, the engine counts the value as already sent for the parameter: the
    // slot's next blocks start from it. Nothing before the engine exists or without a controller.
    void SetInitialEngineValue(ParamId id, float value);

    // Removes the part from the current preset when it has a name and a pack.
    void RemovePartFromCurrentPreset(unsigned part) override;
    JuceVelmoraLib::PresetDataId* GetCurrentPresetIdentity() override { return &mCurrentPreset.mId; }
    // A per-part flag of the controller; false in this product.
    bool GetControllerPartFlag(int part) { return false; }

    // ---- IPresetManagerLink ----
    bool IsPresetLoading() const override { return mPresetLoading.load(); }
    void MarkPresetModified(ParamId id, uint32_t slot, int32_t singleId) override;
    bool IsPresetModified() const override { return mModified; }
    // Float parameters only; any other id is logged and left out.
    void StoreCurrentPresetValue(ParamId id, float value) override;
    int GetLoaderMode() const override;
    bool IsAsyncLoading() const override;
    bool HasLoadInFlight() const override;
    bool WithPresetValues(const std::vector<std::filesystem::path>& paths,
                          const std::function<bool(size_t, const SlotPresetValues&)>& use) override;
    void EndPresetLoad(uint32_t slot) override { SetPresetLoading(false, static_cast<int>(slot)); }
    void Stop() override;
    JuceVelmoraLib::IPresetBrowserController* GetBrowserController() override { return FindPresetBrowserController(); }
    bool IsMultiPreset() const override;
    void SetGuiRebuildMark(bool marked) override { mGuiRebuildMark = marked; }
    bool HasGuiRebuildMark() const override { return mGuiRebuildMark; }
    // The instrument of each part of the current preset; none for a preset without parts.
    std::vector<int32_t> GetPartInstrumentIds() const override;
    unsigned GetCurrentPartIndex() const override { return mCurrentPart; }
    // Parts above 2 are refused; a part other than 0 gets its GUI rebuilt.
    void SetCurrentPartIndex(unsigned part) override;
    std::string GetSelectedPlaylistEntryName() const override;
    void RecordUsageEvent(const std::string& category, const std::string& action, int value) override
    {
        mStatistics.AddStatisticsEvent(category, action, value);
    }
    void RecordUsageEventText(const std::string& category, const std::string& action,
                              const std::string& value) override;

    // ---- IKeyboardPresets ----
    IHardwareNavigationBrowser* GetNavigationBrowser() override;
    bool IsCurrentPresetSavable() override { return CanSaveCurrentPreset(); }
    bool IsTwoPartPreset() const override;
    bool HasAnyPartEntry() const override;
    bool IsFirstPartFilledOrAbsent() const override;
    std::pair<bool, std::string> GetCurrentPresetLike() const override
    {
        return {mCurrentPreset.mId.mFavorite, mCurrentPreset.mId.mName};
    }

    // ---- IMappingPresets ----
    const JuceVelmoraLib::PresetData* FindCurrentPreset() override { return &mCurrentPreset; }
    void SetEditedPart(uint32_t part) override { SelectPart(static_cast<int>(part)); }
    int GetEditedPart() override { return GetSelectedPart(); }
    // A part the current preset has (parts 1 and 2 only in a two-part multi), asked of the browser.
    bool SelectBrowserPart(int currentPart, int requestedPart) override;
    void ShowBrowserPart(int part) override;

    // ---- IStateServices ----
    JuceVelmoraLib::PresetData CollectStateRecord() override;
    const JuceVelmoraLib::PresetData& GetCurrentPreset() override { return mCurrentPreset; }
    bool IsForbiddenInstrument(const JuceVelmoraLib::PresetData& record) override { return false; }
    void ResetPendingLoads() override;
    bool LoadRecord(JuceVelmoraLib::PresetData& record) override;
    bool TakeRecord(JuceVelmoraLib::PresetData& record) override;
    void CopyPartsToCurrent(const JuceVelmoraLib::PresetData& record) override;
    void RestoreModifiedMark() override { MarkEdited(0); }
    void NotifyHardwarePresetLoaded() override {}
    void NotifyHardwarePresetModified() override {}

    // ---- IControllerStateContext ----
    bool HasPresetManager() override { return true; }
    bool IsPresetModified() override { return mModified; }
    bool HasBrowserController() override;
    int GetBrowsingMode() override;
    bool HasPlaylistController() override { return mPlaylists != nullptr; }
    std::string GetCurrentPlaylistName() override;
    std::string GetCurrentPlaylistEntryUuid() override;
    bool IsStageView() override;
    bool IsStandaloneHost() override;
    bool MidiConfigHasEmbeddedMark() override;
    std::string GetMidiConfigXml() override;
    void SetBrowsingMode(int mode, bool notify) override;
    bool PlaylistExists(const std::string& name) override;
    void SelectPlaylist(const std::string& name) override;
    bool SelectPlaylistEntry(const std::string& uuid) override;
    void SelectFirstPresetOfFirstSong() override;
    void SetStageView(bool on) override {}
    void SetBrowserStateRestored(bool restored) override {}
    bool ApplyMidiConfigXml(const std::string& xml) override;
    std::string GetCurrentMidiConfigName() override { return {}; }
    void SelectMidiConfig(const std::string& name) override {}

    // ---- playlists and tags ----
    // What the browser's population asks of the playlists and tags, given before the browser starts.
    void OnBrowserControllerCreated(JuceVelmoraLib::PresetBrowserController& browser) override;
    // The playlist store and the tags manager, on a browser whose database is open.
    void OnBrowserControllerStarted(JuceVelmoraLib::PresetBrowserController& browser) override;
    JuceVelmoraLib::PlaylistController* GetPlaylistController() const override { return mPlaylists; }
    JuceVelmoraLib::TagsManager* GetTagsManager() const { return mTags.get(); }

    // ---- the loads ----
    // Raised first by the controller's terminate: waits give up.
    bool IsStep2Pending() const { return mStep2Pending.load(); }
    bool IsStep2Running() const { return mStep2Running.load(); }

    // What step 1 hands to step 2.
    struct PendingPresetLoad
    {
        JuceVelmoraLib::PresetData mPreset;
        // The caller's record when step 2 runs at once; mPreset stays empty then.
        JuceVelmoraLib::PresetData* mRecord = nullptr;
        // The current preset and the caller's record are exchanged instead of copied.
        bool mTakeRecord = false;
        JuceVelmoraLib::PresetLoadRequest mRequest;
        int32_t mLoadMode = 0;
        JuceVelmoraLib::PresetData& Preset() { return mRecord != nullptr ? *mRecord : mPreset; }
    };
    // Step 2 (message thread); answers the result of the engines taking the values.
    bool RunStep2(PendingPresetLoad& load);

private:
    struct AliveToken
    {
        PresetManager* mManager = nullptr;
    };

    void PostStep2(std::shared_ptr<PendingPresetLoad> load);
    // LoadPresetData; with takeRecord a step 2 run at once exchanges the record and the current preset.
    bool LoadPresetData(JuceVelmoraLib::PresetData& preset, const JuceVelmoraLib::PresetLoadRequest& request,
                        bool takeRecord);
    void AssignCurrent(const JuceVelmoraLib::PresetData& preset, JuceVelmoraLib::PresetData* takeOver,
                       const std::filesystem::path& path, unsigned part);
    // The slots a load of that part touches.
    std::vector<uint32_t> TargetSlots(unsigned part) const;
    void CopyShadowSlotValues(uint32_t slot);
    void ReplaySlotValues(uint32_t slot);
    // Fades the part's engines out to silence before values reach them (while audio runs).
    void FadeOutEngines(unsigned part);
    void ResumeSlots(unsigned part);
    std::optional<ParamId> FindReservedParam(const char* name, int slot) const;
    void SetReservedValue(const char* name, int slot, float value);
    std::optional<ParamId> FindReservedInternalParam(const char* name) const;
    // The instrument the slot holds in the set the controller uses.
    int32_t SlotInstrumentId(uint32_t slot) const;
    UndoControllerFlags UndoFlags() const;

    IControllerCore* mCore = nullptr;
    IParamLookup* mLookup = nullptr;
    IControllerSlots* mSlots = nullptr;
    IControllerSlotSteps* mSteps = nullptr;
    ISlotTables* mTables = nullptr;
    IParamManager* mParams = nullptr;
    UndoRecorder* mUndo = nullptr;
    IControllerPeripherals* mPeripherals = nullptr;
    IEngineSlots* mEngines = nullptr;
    ISlotGuis* mGuis = nullptr;
    IHardwareScreens* mScreens = nullptr;
    IControllerPrograms* mPrograms = nullptr;
    JuceVelmoraLib::IMidiConfigManager* mMidiConfig = nullptr;
    JuceVelmoraLib::Performance::IPerformanceManager* mPerformance = nullptr;
    AsyncPresetLoader* mLoader = nullptr;
    bool mSoundDesignModeAvailable = false;
    bool mSoundDesignModeActive = false;
    bool mValidatorModeActive = false;
    bool mGuiRebuildMark = false;
    std::mutex mLoadMutex;
    std::atomic<bool> mStep2Running {false};
    std::atomic<bool> mStep2Pending {false};
    std::atomic<bool> mTerminating {false};
    std::atomic<bool> mPresetLoading {false};
    // Step 2 of a load whose values slot 0's engine plays already: the engine hears nothing of it.
    bool mEngineKeepsValues = false;
    std::atomic<bool> mPresetStepRunning {false};
    // Posted step 2 records check it before they touch the manager (message thread only).
    std::shared_ptr<AliveToken> mAlive;
    JuceVelmoraLib::PresetUsageStatistics mStatistics;
    bool mRunRecorded = false;
    std::unordered_map<int32_t, SampleSettings> mSampleSettingsCache;
    // They use the browser controller: ~PresetManager lets the store and the tags go before it, and the
    // companions after it, since its population may still call them.
    std::unique_ptr<JuceVelmoraLib::IPopulationCompanions> mCompanions;
    // Owned by the browser controller.
    JuceVelmoraLib::PlaylistController* mPlaylists = nullptr;
    std::unique_ptr<JuceVelmoraLib::TagsManager> mTags;
    // The browser the tags manager was handed to, cleared from it before the manager goes.
    JuceVelmoraLib::PresetBrowserController* mTagsBrowser = nullptr;
    // The keyboard's navigation of the browser controller, made again when the browser changes.
    std::unique_ptr<PresetBrowserNavigation> mNavigation;
};

// The plug-in's preset manager for the controller's peers, with the presets folder of the installation.
std::unique_ptr<IPluginPresetManager> CreatePluginPresetManager(const PresetPeers& peers);
} // namespace WrapperLib
