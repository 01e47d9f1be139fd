#pragma once
// The UI library's preset manager: the current preset and the part being edited, loading through a preset
// loader, single/multi conversions, saving, and the notifications of preset state. Everything that needs the
// plug-in is a hook with a neutral default. Parameter values reach a record and back only through the
// manager's parameter wrapper (IPresetParamWrapper, below).
//
// PresetLoader and PresetLoadRequest (a struct) are declared in PresetLoader.h.
#include "jucevelmoralib/src/Preset/PresetBank.h"
#include "jucevelmoralib/src/Preset/PresetData.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace juce
{
class Component;
}

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI
class IPresetBrowserController;
class IPresetDatabase;
class IPresetManager;
class IPresetManagerMessageListener;
class IUndoSystem;
class IUndoSystemGetter;
class PresetLoader;
struct PresetLoadRequest;
// Opaque to the library: the plug-in's UI builder, preset validator, hardware output manager and per-slot
// GUI data.
class UIBuilder;
class PresetValidationReport;
class IHardwareOutputManager;
class ControllerSlotData;

// Parameter ids as the plug-in numbers them: slot x 1000000 + index, bit 31 for an internal parameter.
using PresetParamId = uint32_t;
using PresetParamIdList = std::vector<PresetParamId>;
// The argument of the macro and mapping hooks, handed over by value.
using MacroMappingInfo = std::array<uint8_t, 16>;

// Multi-instrument ids: presets whose parts each hold one instrument.
bool IsMultiInstrumentId(int32_t instrumentId);

// The bridge between a preset record and the plug-in's parameters. The base supplies the composite
// operations; the plug-in supplies the per-parameter work.
class IPresetParamWrapper
{
public:
    // Slot tables: 1 selects the shadow slot table (an interactive asynchronous load), any other value the
    // normal one.
    static constexpr int kNormalTable = 0;
    static constexpr int kShadowTable = 1;

    explicit IPresetParamWrapper(IPresetManager* manager) : mPresetManager(manager) {}
    virtual ~IPresetParamWrapper() = default;
    IPresetParamWrapper(const IPresetParamWrapper&) = delete;
    IPresetParamWrapper& operator=(const IPresetParamWrapper&) = delete;

    // Parameter groups; every caller selects the one it needs right before it builds or applies.
    virtual int UseNoGroup() { return 0; }
    virtual void UseStateGroup() {}
    virtual void UseLoadPresetGroup() {}
    virtual void UseSavePresetGroup() {}
    virtual void UsePresetGroupThroughManager() {}
    virtual void UseMidiAssignableGroup() {}

    // Removes the entries of parameters outside the group from the record.
    virtual void FilterPresetData(PresetData& preset, unsigned slot, int table) {}
    // Converts the value of one parameter saved by an older instrument version.
    virtual void UpdateVersionedValue(PresetData& preset, PresetParamId id, int table) {}
    virtual bool RunPresetConverter(PresetData& preset, unsigned part, int table) { return false; }
    // Converts the record's values saved by older versions of its instruments to the parameter sets installed
    // now, whatever instruments the slots hold; false when none of its instruments is known.
    virtual bool ConvertToCurrentParameterSet(PresetData& preset) { return false; }
    // Writes the record's value (or the parameter's default or reset value) into the parameter.
    virtual void ApplyParameter(const PresetData& preset, PresetParamId id, int table) = 0;
    // Reads the parameter's current value into the record.
    virtual void StoreParameter(PresetData& preset, PresetParamId id, int table) = 0;
    virtual std::string GetParamDisplayName(PresetParamId id) = 0;
    virtual std::string GetParamName(PresetParamId id) = 0;
    virtual int GetProcessorInstance(PresetParamId id) = 0;
    // The ids of the part's parameters (part 0: every slot with an instrument), filtered by the group.
    virtual PresetParamIdList GetPresetParamIds(unsigned part, int table) = 0;
    virtual bool ApplyPresetData(PresetData& preset, unsigned part, int table);
    // The installed version text of an instrument.
    virtual std::string GetInstrumentVersion(int32_t instrumentId);

    // The manager's current record with the slot's current values (normal slot table).
    PresetData& BuildPresetData(PresetData& out, unsigned slot);
    bool ApplyValues(const PresetParamIdList& ids, PresetData& preset, unsigned part, int table);
    PresetParamIdList GetInstanceParamIds(int instance, unsigned slot);
    PresetData& BuildInstancePreset(PresetData& out, int instance, unsigned slot);
    bool CopyProcessorInstance(int fromInstance, int toInstance, unsigned part);
    // Writes the installed instrument versions into the identity, the part identities and their own parts.
    void UpdatePresetVersions(PresetData& preset);

    IPresetManager* GetPresetManager() const { return mPresetManager; }

protected:
    IPresetManager* mPresetManager = nullptr;
};

// The result of a save: the written file (UTF-8) and whether it succeeded; the path is empty on failure.
struct PresetSaveResult
{
    std::string mPath;
    bool mSuccess = false;
};

// The result of the save dialog's checks; both texts are empty on success.
struct PresetSaveCheck
{
    bool mSuccess = true;
    std::string mTitle;
    std::string mMessage;
};

// The developer modes read from the marker files.
struct DeveloperModes
{
    bool mSoundDesignAvailable = false;
    bool mSoundDesignActive = false;
    bool mValidatorActive = false;
};

// The marker files live in the maker's folder of the shared data folder; readable and writable there.
std::filesystem::path GetDeveloperMarkerFolder();
DeveloperModes ReadDeveloperModes();
// Removes the preset root's "tmp" folder with everything in it; true when anything was removed.
bool ClearPresetTempFolder();
bool ClearPresetTempFolder(const std::filesystem::path& presetRoot);

class IPresetManager
{
public:
    // Observers of preset state.
    class IListener
    {
    public:
        virtual ~IListener() {}
        virtual void OnPresetListChanged() = 0;
        virtual void OnPresetLoaded() = 0;
        virtual void OnPresetLoadEnded() {}
        virtual void OnEditedPresetChanged(const PresetDataId& id, int slot, int part) {}
    };

    // Notification codes of PostNotification.
    enum Notification
    {
        eNotify_EditedPresetChanged = 0,
        eNotify_PresetLoaded = 1,
        eNotify_PresetListChanged = 2
    };

    // Takes over the loader.
    explicit IPresetManager(std::unique_ptr<PresetLoader> loader);
    virtual ~IPresetManager();
    IPresetManager(const IPresetManager&) = delete;
    IPresetManager& operator=(const IPresetManager&) = delete;

    // ---- virtual operations, in table order ----
    virtual ControllerSlotData* GetControllerSlotData() { return nullptr; }
    // A new parameter-bound GUI builder of the plug-in for the engine slot, over the root, into out, which the
    // caller owns and hands in empty; left empty without a plug-in. Handed out, not returned: this layer
    // cannot destroy a builder (Builder/ lies above).
    virtual void CreateUIBuilder(int slot, DeclarativeUI::SmartComponent& root,
                                 std::unique_ptr<DeclarativeUI::UIBuilder>& out);
    // The builder that built the plug-in's GUI; none while there is none (and always for the basic manager).
    virtual DeclarativeUI::UIBuilder* GetUIBuilder() { return nullptr; }
    virtual bool CanOverwritePreset(const PresetDataId& id);
    virtual void MergeStatistics(const nlohmann::json& value) {}
    virtual void AddStatisticsEvent(const std::string& category, const std::string& event, int revision) {}
    virtual void AddStatisticsEvent(const std::string& category, const std::string& event,
                                    const nlohmann::json& content, int revision)
    {
    }
    virtual void RefreshPresetBrowser() {}
    // The browser takes the characteristics from the built-in tables instead of the database.
    virtual bool UseBuiltInCharacteristics() { return false; }
    virtual bool IsSoundDesignModeActive() { return false; }
    virtual void SetSoundDesignMode(int on) {}
    virtual bool IsSoundDesignModeAvailable() { return false; }
    virtual bool IsValidatorModeActive() { return false; }
    // Runs the validator's sample check on every sample file the preset names.
    virtual void CheckPresetSamples(PresetValidationReport& errors, const PresetData& preset) {}
    virtual void SetHardwareFilterMode(float value) {}
    virtual void SetHardwareFilterDisplay(float value) {}
    virtual void ShowHardwareDisplayText(const std::string& text) {}
    virtual void SetMapControllerTab(float value) {}
    virtual float GetMapControllerTab() { return 0.0f; }
    virtual bool IsRestoringState() { return false; }
    virtual bool IsPresetStepRunning() { return false; }
    virtual bool IsPresetLoading() { return false; }
    virtual bool IsPresetLoadingAny() { return false; }
    virtual void SetPresetStepRunning(bool running) {}
    virtual void SetPresetLoading(bool loading, int part) {}
    virtual bool GetSpareFlag() { return mSpareFlag; }
    virtual void SetSpareFlag(bool flag) { mSpareFlag = flag; }
    virtual void UpdatePresetModeParam(int part) {}
    virtual bool GetAudioSideFlag() { return false; }
    // Hands the request unchanged to the loader's Load.
    virtual void InitPresetToLoad(const PresetLoadRequest& request);
    // The path is the file of the preset (UTF-8 or wide text); empty builds it from the identity.
    virtual void SetCurrentPreset(const PresetData& preset, const std::filesystem::path& path, unsigned part);
    // The same for a preset nothing reads afterwards: where it replaces the current preset whole, the two are
    // exchanged (the preset is left holding the one it replaced) instead of copied.
    virtual void TakeCurrentPreset(PresetData& preset, const std::filesystem::path& path, unsigned part);
    virtual void SetCurrentPresetFavorite(bool favorite);
    virtual void ClearCurrentPresetComment();
    virtual void SetParamEdited(PresetParamId id, unsigned part, unsigned index);
    virtual bool LoadPresetData(PresetData& preset, const PresetLoadRequest& request);
    virtual bool SavePreset(const PresetData& identitySource, unsigned part, bool makeCurrent);
    // What a save of the current preset would write: the parameters' values of the moment under its identity.
    PresetData BuildCurrentPresetRecord(unsigned part);
    // The same under the identity (and parts) of identitySource.
    PresetData BuildSaveRecord(const PresetData& identitySource, unsigned part);
    virtual std::string GetInstrumentDisplayName(unsigned part);
    virtual bool ConvertSingleOnSlot1ToMulti();
    virtual bool ConvertMultiToSingle(int removedPart);
    virtual void SelectPart(int part) { mSelectedPart = part; }
    virtual bool GenerateMacro(int macro, MacroMappingInfo info) { return true; }
    virtual bool LoadSlotMappings(int part, MacroMappingInfo info) { return true; }
    virtual bool CheckMacroMappings() { return false; }
    // Regenerate a macro (or all four) of the slot from its default mapping, or reload the slot's mapping;
    // false without a controller.
    virtual bool GenerateSlotMacro(unsigned slot, std::optional<unsigned> macro) { return false; }
    virtual bool ReloadSlotMacros(unsigned slot, std::optional<unsigned> macro) { return false; }
    virtual bool SetStateFromPresetData(PresetData& preset) { return true; }
    virtual void GetCurrentStateData(PresetData& out) { out = PresetData(); }
    virtual bool LoadInstrumentParams(int32_t instrumentId) { return false; }
    virtual void ConvertCurrentEditedPresetFromSingleToMulti(bool copyValues);
    virtual void ConvertCurrentEditedPresetFromMultiToSingle();
    virtual void BuildCurrentPresetData(PresetData& out) { BuildPartPresetData(out, 0); }
    virtual void BuildPartPresetData(PresetData& out, unsigned part);
    virtual bool SavePartToTempFile(std::string& outPath, unsigned part);
    virtual bool SaveCurrentToTempFile(std::string& outPath);
    virtual bool SavePresetToTempFile(std::string& outPath, const PresetData& preset);
    virtual bool SaveFilePartToTempFile(std::string& outPath, unsigned part, const std::string& sourceFile, int mode);
    virtual void ImportSysexBank(const std::string& file, std::vector<PresetData>& outPresets,
                                 const std::string& bankName)
    {
    }
    virtual bool HasSysexReader() { return false; }
    virtual bool FindSlotValue(const std::string& name, std::string& out, uint32_t slot) { return false; }
    virtual bool FindSlotFloatValue(const std::string& name, float& out, uint32_t slot) { return false; }
    virtual void SetSlotValue(const std::string& name, std::string&& text, bool store, uint32_t slot) {}
    virtual void SetSlotValue(const std::string& name, const std::string& text, bool store, uint32_t slot) {}
    virtual void SetSlotValue(const std::string& name, float value, bool store, uint32_t slot) {}
    virtual bool GetControllerFlag() { return false; }
    virtual bool FurtherHook1() { return false; }
    virtual void ExportNks() {}
    virtual IHardwareOutputManager* GetHardwareOutputManager() { return nullptr; }
    virtual void SelectMidiControllerByName(const std::string& name) {}
    virtual bool FurtherHook2() { return false; }
    virtual std::string GetParamNameFromDisplayName(const std::string& displayName) { return displayName; }
    virtual void CallWithSampleSettings(PresetData& preset, std::vector<FileToExport>& files, int flag) {}
    virtual void ProcessPresetSamples(PresetData& preset, std::vector<FileToExport>& files, int flag) {}
    // The import hook: places the additional files (samples) of one imported preset by rewriting their paths.
    virtual void PlaceImportedPresetSamples(PresetData& preset, std::vector<FileToImport>& files, bool flag) {}
    virtual std::string GetParamDisplayNameById(PresetParamId id);
    virtual std::string GetParamNameById(PresetParamId id);
    virtual void GetPartParamIds(PresetParamIdList& out, unsigned part);
    virtual std::pair<std::string, std::string> GetParamValueTexts(int32_t instrumentId, const std::string& name,
                                                                   float value, const std::array<int, 3>& version);
    virtual std::string GetParamDisplayName(int32_t instrumentId, const std::string& name) { return name; }
    virtual void GetPartMidiAssignableParamIds(PresetParamIdList& out, unsigned part);
    virtual void SetPreviewFile(const std::string& file) {}
    virtual void StopUrlAudioStream() {}
    virtual IUndoSystem* GetUndoSystem() { return nullptr; }
    virtual IUndoSystemGetter* GetUndoSystemGetter() { return nullptr; }
    virtual void BeginPresetLoadUndo(bool flag) {}
    virtual void EndPresetLoadUndo() {}
    virtual void AbortPresetLoadUndo() {}
    // The browser's load and browse hooks: the info panel edits the current preset's information; keep the
    // current state as the undo baseline of a preset change; the hardware browsing value; a browse event
    // outside playlist mode (a key code, up for previous and down for next), handed to the plug-in's
    // controller, which answers whether it took it.
    virtual bool IsEditingPresetInfo() { return false; }
    virtual void RecordPresetChangeBaseline() {}
    virtual void SetPresetBrowsingValue(float /*value*/) {}
    virtual bool ForwardBrowseEvent(int /*key*/) { return false; }
    // Runs before a synchronous load reads its file (the part the request loads, 0 for the whole preset).
    virtual void OnBeforePresetLoad(uint32_t /*part*/) {}
    // The product information of the instrument (its help addresses among others); false without one.
    virtual bool GetProductInformation(nlohmann::json& /*out*/, int /*instrumentId*/) { return false; }
    // Whether presets similar to the current one can be looked up (never in this product).
    virtual bool IsSimilarPresetDiscoveryAvailable() { return false; }
    // The row of the playlist entry just loaded, for the plug-in's parameter that carries it (none here).
    virtual void PublishPlaylistPosition(float /*position*/) {}

    // ---- ownership ----
    PresetLoader* GetPresetLoader() const { return mPresetLoader.get(); }
    // Throws std::runtime_error when there is no browser controller.
    IPresetBrowserController& GetPresetBrowserController();
    IPresetBrowserController* FindPresetBrowserController() const { return mBrowserController.get(); }
    void SetPresetBrowserController(std::unique_ptr<IPresetBrowserController> browser);
    // Deletes the wrapper installed before.
    void SetPresetParamWrapper(std::unique_ptr<IPresetParamWrapper> wrapper);
    IPresetParamWrapper* GetPresetParamWrapper() const { return mPresetParamWrapper.get(); }
    // Throws CException when no wrapper is installed.
    IPresetParamWrapper& RequirePresetParamWrapper();
    // The preset database that saves register in; none until that subsystem exists (not owned).
    void SetPresetDatabase(IPresetDatabase* database) { mPresetDatabase = database; }
    IPresetDatabase* GetPresetDatabase() const { return mPresetDatabase; }

    // ---- listeners ----
    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    bool HasListeners() const { return !mListeners.empty(); }
    // At once on the message thread, else posted there.
    void PostNotification(int code);
    // Both call the listeners at once on the caller's thread.
    void NotifyPresetListChanged();
    void NotifyPresetLoaded();
    // Calls every listener's OnPresetLoadEnded at once.
    void NotifyPresetLoadEnded();
    // Delivers one code to the listeners (the handler of posted codes).
    void DeliverNotification(int code);

    // ---- the current and the edited preset ----
    const PresetData& GetCurrentPreset() const { return mCurrentPreset; }
    PresetData& GetCurrentPresetForEdit() { return mCurrentPreset; }
    const std::filesystem::path& GetCurrentPresetPath() const { return mCurrentPresetPath; }
    unsigned GetCurrentPart() const { return mCurrentPart; }
    int GetSelectedPart() const { return mSelectedPart; }
    bool IsModified() const { return mModified; }
    // The inline edit mark: sets the modified flag and, with listeners, publishes the edited identity
    // (the current identity, the part, index -1) with code 0.
    void MarkEdited(int part);
    // Sets the modified flag only.
    void SetModified(bool modified) { mModified = modified; }
    // Raised when the current preset's identity changed in place, without a load (the info viewer renamed a
    // playlist preset); the manager never lowers it itself.
    bool IsIdentityChanged() const { return mIdentityChanged; }
    void SetIdentityChanged(bool changed) { mIdentityChanged = changed; }
    std::string GetModifiedIndicator() const;
    bool CanSaveCurrentPreset();
    void SetCurrentPresetIdAsMulti(const PresetDataId& id, int instrumentId);
    void SetChildPresetName(const PresetDataId& source, unsigned part, unsigned index);
    // Renames part `part` of the slot's preset (slot 0: the current preset), marks it modified and tells the
    // listeners.
    void SetPartName(const std::string& name, unsigned slot, unsigned part);
    std::vector<PresetDataId>& GetEditedPartChildren();

    // ---- loading ----
    bool LoadPresetInSlot(const PresetDataId& id, int fromInstance, unsigned toInstance);
    // The record and whether it was read.
    std::pair<PresetData, bool> ReadPresetData(const PresetDataId& id);
    bool IsPresetVersionSupported(const PresetData& preset, int instrumentId);
    // The destination part (a processor instance of the current slot) takes the current values of the source
    // part; false, with nothing written, when the slot's instrument names no parts.
    virtual bool CopyInstanceValues(int fromPart, int toPart);

    // ---- saving ----
    PresetSaveResult SavePresetFileAndUpdatePresetList(const PresetData& preset, unsigned part, bool skipWrapper,
                                                       bool selectInBrowser);
    // Saves imported presets as user presets of one bank (renamed when taken); answers the identities written
    // with their files.
    std::vector<std::pair<PresetDataId, std::string>> AddPresetsToDataBase(std::vector<PresetData> presets,
                                                                           bool skipWrapper);
    // Exports to a bank file; the current preset goes with its unsaved edits.
    ExportResult ExportPresets(const std::filesystem::path& path, std::vector<PresetData> presets);
    // The callback every bank import passes: it hands each imported preset and its files to the import hook.
    ImportCallback MakeImportCallback();
    PresetSaveCheck ValidateSave(const PresetDataId& id);
    bool PresetFileExists(const PresetDataId& id);
    void MakeUniquePackName(std::string& name);
    void MakeUniquePresetName(PresetDataId& id);

    // ---- folders ----
    void SetPresetsFolder(const std::filesystem::path& folder) { mPresetsFolder = folder; }
    // The preset root: the folder of the preset database when there is one, else the presets folder.
    std::filesystem::path GetPresetRoot() const;
    // The preset root's temporary folder ("tmp").
    std::filesystem::path GetPresetTempFolder() const;

    const std::string mBankImageName = "__Bank_Image";
    // Raised by the info viewer while it refreshes the browser; the manager never reads it.
    bool mInfoEditRefresh = false;
    // Set while an import saves many presets, so that each save skips the browser refresh.
    bool mBatchImport = false;

    // An undo transaction on the manager's undo history for the scope, opened only when none is open.
    class ScopedUndoTransaction
    {
    public:
        ScopedUndoTransaction(IPresetManager& manager, const std::string& name);
        ~ScopedUndoTransaction();
        ScopedUndoTransaction(const ScopedUndoTransaction&) = delete;
        ScopedUndoTransaction& operator=(const ScopedUndoTransaction&) = delete;
        bool Opened() const { return mOpened; }

    private:
        IUndoSystem* mUndo = nullptr;
        bool mOpened = false;
    };

protected:
    // SetCurrentPreset; with takeOver (the preset itself) the two are exchanged instead of copied.
    void AssignCurrentPreset(const PresetData& preset, PresetData* takeOver, const std::filesystem::path& path,
                             unsigned part);
    // Copies an identity into the edited identity and publishes it with code 0 (only with listeners).
    void PublishEdited(const PresetDataId& id, int part, int index);
    // The identity that the single/multi conversions of the edited part work on.
    PresetDataId& GetEditedPartIdentity();
    bool IsCurrentMultiCapable() const;
    // The file a temporary copy is written to: tmp / (pack /) name, sanitised.
    std::filesystem::path TempFilePath(const PresetDataId& id, bool withPack) const;
    bool WriteTempFile(std::string& outPath, PresetData& record, bool withPack);

    std::set<IListener*> mListeners;
    std::unique_ptr<IPresetManagerMessageListener> mMessageListener;
    std::filesystem::path mPresetsFolder = "./";
    std::unique_ptr<IPresetBrowserController> mBrowserController;
    std::unique_ptr<PresetLoader> mPresetLoader;
    PresetData mCurrentPreset;
    bool mModified = false;
    bool mIdentityChanged = false;
    std::filesystem::path mCurrentPresetPath;
    unsigned mCurrentPart = 0;
    int mSelectedPart = 0;
    std::unique_ptr<IPresetParamWrapper> mPresetParamWrapper;
    PresetDataId mEditedPresetId;
    int mEditedPart = 0;
    int mEditedIndex = -1;
    bool mSpareFlag = false;
    IPresetDatabase* mPresetDatabase = nullptr;
};
} // namespace JuceVelmoraLib
