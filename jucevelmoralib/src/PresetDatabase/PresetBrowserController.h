#pragma once
// The preset browser's controller: owns the model, decides with the other instances sharing "db.db3" whether
// this one fills it, and runs that population (folder scans, missing files, orphan rows, featured presets,
// descriptions, status bookkeeping) on a thread of its own, stoppable at every file and batch.
#include "jucevelmoralib/src/Preset/IHardwareOutputManager.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserFilters.h"
#include "jucevelmoralib/src/PresetDatabase/SmartFilledController.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"
#include "jucevelmoralib/src/PresetDatabase/PresetSaveInfo.h"

#include <algorithm>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
class Component;
}

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetManager;
class PlaylistController;
class PresetsResultListHeader;
class TagsManager;

// What the population asks of the playlists, tags and legacy playlist import; until they exist the
// population skips them. (Playlists, tag files and the legacy importer implement it.)
class IPopulationCompanions
{
public:
    virtual ~IPopulationCompanions() = default;
    // Imports the legacy playlists of the multi-instrument host; false on failure.
    virtual bool ImportLegacyPlaylists() = 0;
    // Drops the playlists whose folders are gone.
    virtual void RemoveMissingPlaylists() = 0;
    // Makes sure the built-in tags have their files and rows, and the tag links follow the files.
    virtual void InitDefaultTags() = 0;
};

// What the browser asks of the playlist controller while loading and stepping; the playlists implement it.
class IBrowserPlaylist
{
public:
    virtual ~IBrowserPlaylist() = default;
    // The browser shows a playlist; the live playlist takes the toolbar's steps.
    virtual bool IsPlaylistMode() = 0;
    virtual bool IsLivePlaylistActive() = 0;
    // Starts or ends the playlist's driving of the browser.
    virtual void SetPlaylistMode(bool on) = 0;
    // Selects item -1 without loading.
    virtual void ClearSelection() = 0;
    virtual void ReloadSelectedPreset() = 0;
    // Moves to the next or previous preset item (select only), or makes sure the current item is valid.
    virtual void SelectNextPresetItem() = 0;
    virtual void SelectPreviousPresetItem() = 0;
    virtual void ValidateCurrentItem() = 0;
    // Step and load: the next preset item; the previous one (the item before is only selected when it is
    // no preset; nothing at the first item).
    virtual void LoadNextPreset() = 0;
    virtual void LoadPreviousPreset() = 0;
    // Tells the views which item is current (a step may pass song rows without loading anything).
    virtual void PublishCurrentItem() = 0;
    // The current item's index, identity and display text.
    virtual int GetCurrentItemIndex() = 0;
    virtual int GetItemCount() = 0;
    virtual PresetDataId GetCurrentItemId() = 0;
    virtual std::string GetCurrentItemText() = 0;
    // The file of the current item (empty when it is no preset).
    virtual std::string GetCurrentItemPath() = 0;
    // The songs of the current playlist: their number, the song of the selected item, a step of the selection
    // to the next or previous song's first item, and the load of that item.
    virtual int GetSongCount() = 0;
    virtual std::string GetSelectedSongText() = 0;
    virtual void SelectSongStep(bool forward) = 0;
    virtual void LoadSongStep(bool forward) = 0;
    // Marks the playlist of that name in the playlists menu; an empty name clears the mark.
    virtual void HighlightPlaylist(const std::string& name) = 0;
    // Makes the playlist of that name the current one.
    virtual bool SetCurrentPlaylist(const std::string& name) = 0;
};

// Everything tests and tools put in place of files, clocks and the file system's answers.
struct PresetBrowserControllerSeams
{
    PresetBrowserModelSeams model;
    // From this many result rows on, the facet pass after a list query reads the characteristics from their
    // links instead of joining them to every preset again.
    size_t characteristicsScanRows = 5000;
    // Called with each indexed file's path before FillPathsAndStamps adds it; tests throw from it.
    std::function<void(const std::string&)> knownFileRow;
    // Reads a preset identity; empty: PresetData::ReadPresetId.
    std::function<bool(const std::filesystem::path&, PresetDataId&, unsigned)> readPresetId;
    // The errno of looking the path up (0: it exists); empty: stat.
    std::function<int(const std::string&)> existenceCheck;
    // Where "descriptions.xml" lies; empty: the Resources lookup.
    std::string resourcesFolder;
    // Posts a spoken announcement for screen readers (only while the accessibility switch is on); empty:
    // nothing is announced.
    std::function<void(const std::string&)> announce;
    // Writes a preset file (edited information, favourites); empty: PresetData::WritePresetFile.
    std::function<bool(const std::filesystem::path&, PresetData&)> writePresetFile;
    // Writes the favourite side file of a factory preset; empty: PresetData::WriteFactoryModified.
    std::function<bool(const std::filesystem::path&, const PresetDataId&)> writeFavoriteSideFile;
    // The shared data folder (bank images); empty: the Resources lookup.
    std::string sharedFolder;
    // Whether the Ctrl key is held; empty: the toolkit's modifier state.
    std::function<bool()> ctrlDown;
    // An asynchronous start where a message loop runs leaves the "DBUpdate" swap and the population to timer 0,
    // this many milliseconds later (0: at once), or to an earlier BeginDelayedPopulation; an instance released
    // before then never writes the database.
    int populationDelayMs = 0;
    // The preset root whose instrument folders hold the factory bank served from memory while the library cannot
    // be read; empty: the bundle's "preset" folder beside the resources folder.
    std::string factoryPresetRoot;
};

// The pieces of the list query that the filters, category, variation and search text make.
struct FilterClauses
{
    SqlText where;
    SqlText packs;
    SqlText types;
    SqlText characteristics;
    SqlText variations;
    SqlText artists;
    SqlText designers;
    SqlText instrument;
    SqlText extra;
    SqlText from;
    std::string with;
};

// A save asked for by the toolbar or a shortcut: through the save popup (saveAs; the checks set it when the
// preset cannot be saved in place) and which part (0 the whole preset, n the n-th part).
struct SaveRequest
{
    bool saveAs = false;
    int partIndex = 0;
};

// What the controller asks of the browser toolbar: the save of the current preset (popup or in place).
class IBrowserToolbar
{
public:
    virtual ~IBrowserToolbar() = default;
    virtual void Save(SaveRequest& request) = 0;
    // The like button shows the state.
    virtual void SetFavoriteButtonState(bool /*liked*/) {}
    // Exports a bank's presets to a file the user chooses.
    virtual void ExportBank(const std::string& /*bank*/) {}
    // The result code of a queued load's first step (0 prepared, 1 file missing, 2 refused), on the message
    // thread.
    virtual void OnLoadResult(int /*code*/) {}
    // One of the toolbar's browser panels is showing.
    virtual bool IsBrowserPanelShowing() { return false; }
    // Loads the listed preset at the index; false when there is none or the toolbar is busy.
    virtual bool LoadPresetAtIndex(int /*index*/) { return false; }
};

// The entries the controller adds to a menu of the browser: a menu under its name, then (after a separator
// when asked) each sub-menu under its title.
struct ControllerMenuEntries
{
    std::string name;
    juce::PopupMenu menu;
    std::map<std::string, juce::PopupMenu> subMenus;
    bool separatorBeforeSubMenus = false;
};

// The shared text-input popup as the new-bank prompt drives it.
class ITextInputPrompt
{
public:
    virtual ~ITextInputPrompt() = default;
    virtual void SetTitle(const std::string& title, const std::string& iconText) = 0;
    // The text box's text and what may be typed into it.
    virtual void SetText(const std::string& text, int maxLength, const std::string& allowedCharacters) = 0;
    // Runs on confirmation with the typed text; true closes the popup.
    virtual void SetConfirmAction(std::function<bool(const std::string&)> action) = 0;
    // The cancel button only closes the popup.
    virtual void ResetCancelAction() = 0;
    virtual void Show() = 0;
};

// The shared message popup as the controller reports a refusal: a kind (4 error), a title and a message.
class IMessageReport
{
public:
    virtual ~IMessageReport() = default;
    virtual void ShowMessage(int kind, const std::string& title, const std::string& message) = 0;
};

namespace SearchFilters
{
// The kinds of the browse tree's nodes.
enum FiltersCategories : int
{
    Instruments = 0,
    Types = 1,
    Subtypes = 2,
    SoundBanks = 3,
    Characteristics = 4,
    Item = 5,
    MyFavorites = 6,
    LikedSounds = 7,
    Tag = 8,
    MyPlaylists = 9,
    Playlist = 10,
    Artists = 11,
};
} // namespace SearchFilters

// A node of the browse tree: a category, a value of a filter list (the single value child of a list node)
// or a fixed entry; the cursor is its selected index.
struct BrowseNode
{
    std::string mName;
    SmartFilledController* mList = nullptr;
    std::string mText;
    BrowseNode* mParent = nullptr;
    std::vector<std::unique_ptr<BrowseNode>> mChildren;
    int mCategory = SearchFilters::Item;
    // The browser's view of the category, when a browser is attached: hovered and clicked as the cursor moves.
    // It goes with its GUI (an editor closed or rebuilt), and the node then has none.
    juce::Component::SafePointer<juce::Component> mView;
    int mSelectedIndex = 0;
    // The entries are the values of mList, one value child standing for the selected one.
    bool mIsList = false;
    bool mSelectOnEntry = true;
    bool mShowingBack = false;
    // 1: a list with exactly one value is entered at once; 2: one with at most one value, not applied.
    int mAutoEnter = 0;

    BrowseNode* AddChild(const std::string& name, int category, SmartFilledController* list,
                         juce::Component* view = nullptr);
    BrowseNode* GetOrAddChild(const std::string& name, int category);
    BrowseNode* AddValueChild(int category, int autoEnter, SmartFilledController* list,
                              juce::Component* view = nullptr);
    void Clear();
};

// How the hardware controller in use browses (from its description in the controllers file).
struct BrowseOptions
{
    bool mCanSelectFilteringMode = false;
    bool mLockInCategory = false;
    bool mAddBackButtonInCategory = false;
    bool mSelectFirstPresetOnCategoryChange = false;
    bool mIncludeAllTypeSubtypeOnlyOnController = false;
    bool mSingleInstanceLink = false;
};

class PresetBrowserController : public IPresetBrowserController, public juce::MultiTimer, public IFilterListHost
{
public:
    static constexpr uint32_t kInstrumentId = 87;
    static constexpr size_t kBatchRows = 33;
    static constexpr int kBatchPauseMs = 3;
    static constexpr int64_t kStaleMarkSeconds = 120;
    static constexpr int64_t kMarkRefreshSeconds = 30;
    // All the waits for another connection's lock an asynchronous start may make, together.
    static constexpr int kStartWaitBudgetMs = 1200;
    // What a start may wait now: the whole budget, or nothing when the last start of the process found the
    // database locked and nothing has found it free since.
    static std::chrono::milliseconds StartWaitBudget();
    static constexpr const char* kLockedNotice =
        "The preset library is locked by another program: it opens as soon as the lock is released";
    static constexpr const char* kUnavailableNotice =
        "The preset library is unavailable: its database could not be opened in the user data folder";
    // The notice for a database that could not be opened there, naming what is wrong with the folder when that
    // shows: ", which is missing", ", which is read-only" or ", which is full" after kUnavailableNotice.
    static std::string UnavailableNotice(const std::string& databasePath);

    // file path (comparable form) to (stored time text, key text)
    using KnownPresetFiles = std::unordered_map<std::string, std::pair<std::string, std::string>>;

    PresetBrowserController(IPresetManager* presetManager, PresetBrowserControllerSeams seams = {});
    ~PresetBrowserController() override;
    PresetBrowserController(const PresetBrowserController&) = delete;
    PresetBrowserController& operator=(const PresetBrowserController&) = delete;

    // Opens the model on the file and installs it as the preset manager's database; throws DatabaseError.
    // Without waitForLocks an instrument row another connection's lock keeps out stays pending (Start's
    // background job writes it).
    void Open(const std::string& databasePath, const std::vector<std::string>& instrumentNames,
              bool waitForLocks = true);
    // The "DBUpdate" swap and decision; populates inline (synchronous start, tests and tools only) or on the
    // "PresetDbScan" thread. An asynchronous start never waits for a lock another connection holds: when the
    // swap or an instrument row meets one, the "PresetDbScan" thread catches up once the lock is released.
    void Start(bool asynchronous);
    // A delayed start's swap and population wait for timer 0 (or an opened browser, or the plug-in set to play).
    bool IsPopulationDelayed() const { return mPopulationDelayed; }
    // Collects a finished background population without waiting; once per controller.
    void WaitForDatabasePopulation();
    // Timer 0: collects the population and follows the other instances' changes.
    void timerCallback(int timerId) override;
    // A background population has finished and waits to be collected by the timer.
    bool IsPopulationTaskReady() const
    {
        return mPopulationTask.valid() &&
               mPopulationTask.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    // The period timer 0 was last asked to run at (0: never); it ticks only where a message loop runs.
    int GetTimerPeriodMs() const { return mTimerPeriodMs; }

    // The model that serves; on the thread of a first population that fills a new library while the factory
    // bank serves, that library.
    PresetBrowserModel& GetModel();
    // False until Open succeeded: a database that could not be opened leaves the controller without a model,
    // unless the factory bank serves in its place.
    bool HasModel() const { return mModel != nullptr; }
    // The model is the factory bank read from the bundle into memory: the library's database could not be
    // opened, or another program holds its lock. Nothing may be written to the library meanwhile.
    bool IsFactoryBankOnly() const { return mFactoryBankOnly; }
    // The factory bank serves while the first population fills a new library (no fault of the library's).
    bool IsLibraryFilling() const { return mFactoryBankOnly && mLibrary != nullptr && GetLibraryNotice().empty(); }
    // Why the library is unavailable or not yet shown (its database could not be opened, or another program
    // holds its lock), for the editor's message bar; empty while the library serves.
    std::string GetLibraryNotice() const;
    // Null until the database is opened.
    PresetBrowserModel* FindModel() { return mModel.get(); }
    IPresetManager* GetPresetManager() const { return mPresetManager; }
    // The resources folder of the seams, else of the Resources lookup; empty when there is none.
    std::string ResourcesFolder() const;
    // The bundle's copy of a factory preset of the preset root (".../<instrument>/Factory/..."), for a file the
    // data folder lost; empty for any other file, or when the bundle holds no such file.
    std::filesystem::path BundledFactoryCopy(const std::filesystem::path& file) const;
    // The file, or the bundle's copy of a factory preset the data folder lost.
    std::filesystem::path LoadableFile(const std::filesystem::path& file) const;
    void SetCompanions(IPopulationCompanions* companions) { mCompanions = companions; }
    // Indexes the new and changed preset files below the folder, one scan at a time with the population;
    // from any thread that has its own database connection. The presets already indexed are those of the
    // instrument key (InstrumentCatalog::Size: of every instrument).
    bool IndexPresetFolder(const std::string& folder, uint32_t instrumentKey = kInstrumentId);
    // Held for one scan of FillPathsAndStamps and processPresetsFiles outside the population.
    [[nodiscard]] std::unique_lock<std::mutex> LockScan() { return std::unique_lock<std::mutex>(mScanMutex); }

    // ---- IPresetBrowserController. ----
    bool Start(const std::string& databasePath, const std::vector<std::string>& instrumentNames,
               bool asynchronous) override;
    void SetDatabaseExisted(bool existed) override { mFirstPopulation = !existed; }
    void StopPopulation() override { SignalStop(); }
    // At the process's exit with controllers still alive (a host that never released its plug-in): every
    // population in flight is asked to stop and waited for, up to the limit in all, so that none runs into the
    // process's teardown. Only once the message thread dispatches no more.
    static void StopPopulationsForExit(std::chrono::milliseconds limit);
    // A delayed start's swap and population, unless the run was stopped first; on the message thread.
    void BeginDelayedPopulation() override;
    int GetBrowsingMode() const override;
    bool IsStageView() const override { return false; }
    void OnControllerMessage() override {}
    // Hands the code to the toolbar, when one is registered.
    void OnAsyncLoadResult(int code) override
    {
        if (mToolbar)
            mToolbar->OnLoadResult(code);
    }
    void OnPresetFileOpened(const std::string& path) override
    {
        mLoadedWhenStepped.clear();
        if (mModel)
            UpdateLastOpenTime(path);
    }

    // ---- Filter lists (IFilterListHost). ----
    Database* GetFilterDatabase() override { return mModel ? &mModel->GetDatabase() : nullptr; }
    void OnFilterChanged() override { RefreshPresetList(true, true); }
    void RefreshFilterViews() override { mFilterViews.RefreshFilterViews(); }
    IPresetBrowserView* GetBrowserView() override { return mBrowser; }
    void RecordFilterEvent(const std::string& list, const std::string& name) override;
    // The model's search text; a text that is not empty is recorded as a "Search" filter event.
    void SetSearchText(const std::string& text);
    bool IsCtrlDown() override;
    FilterTypesController& GetTypesList() override { return mTypesController; }
    FilterSubtypesController& GetSubtypesList() override { return mSubtypesController; }
    // Gives every filter list its description (a start does it).
    void InitFilterLists();

    // ---- Preset queries for menus, toolbar and tools. Mode 2 is any mode; instrument 105 every instrument,
    // 60 (where asked) the browser's instruments; factory filter 0 factory, 1 user, 2 both. ----
    std::vector<PresetDataId> GetPresets(int mode, int instrument);
    std::vector<PresetDataId> GetPresetsByTypesAndPacks(int mode, const std::string& bank, int factoryFilter,
                                                        const std::string& type, int instrument,
                                                        const std::string& subtype,
                                                        const std::vector<std::string>& characteristics,
                                                        bool useInstrumentList);
    std::vector<std::string> GetTypeNamesForPack(int mode, const std::string& bank, int factoryFilter, int instrument);
    std::vector<std::string> GetPackNames(int factoryFilter, int mode, int instrument);
    std::vector<std::string> GetPackNamesForInstruments(int factoryFilter);
    void GetCharacteristicsByType(std::map<std::string, std::vector<std::string>>& byType);
    std::vector<std::string> GetAllCharacteristicNames();
    // The names of a filter table whose lower-cased name matches the (bound) LIKE pattern.
    SqlText BuildFilterNameSearchQuery(const std::string& table, const std::string& column, const std::string& pattern);
    static std::vector<std::string> FlattenNameMap(const std::map<std::string, std::vector<std::string>>& map);

    // ---- The list query. ----
    FilterClauses BuildFilterClauses(const std::string& searchText, bool facetMode);
    static std::string GetVisibilityCondition(bool facetMode) { return "(pi.hide_in_browser = 0)"; }
    std::pair<std::string, std::string> GetInstrumentCondition(const std::vector<std::string>& keys,
                                                               bool ignoreReplaced)
    {
        return PresetBrowserModel::BuildInstrumentCondition(keys, ignoreReplaced);
    }
    void UpdateSmartFilledControllers(bool refilter);
    void UpdateSmartFilledMatchingNames();
    void ApplyFilterAvailability();
    void RefreshPresetList(bool requery, bool selectCurrent) override;
    void RefreshFilters(bool refilter) override { UpdateSmartFilledControllers(refilter); }
    void filterPresetList(const std::string& searchText, int category, bool favouritesFirst, bool featuredOrder,
                          int sortColumn, bool sortDescending, int secondSortColumn, bool secondSortDescending);
    const SqlText& GetCurrentFilterText() const { return mListFilterText; }
    void SetExtraMetadataCondition(SqlText condition) { mExtraMetadataCondition = std::move(condition); }
    void SetRandomPresetMode(bool on) { mRandomPresetMode = on; }
    bool IsRandomPresetMode() const { return mRandomPresetMode; }
    // The mode goes to the model and refilters the list; the hardware display follows the liked-sounds mode
    // (1), and a browse cursor left on an entry the new list no longer offers moves back by one.
    void SetBrowsingMode(int mode, bool clearFilters) override;
    // Ends hardware category browsing without touching the filters; the current entry is highlighted again
    // (a step of 0), the hardware filter mode is on, and, unless the live playlist runs, the highlight is
    // applied. Answers the highlighted entry.
    PresetDataId SwitchToFilterMode(bool closePanels) override;
    // The stored third column, favourites-first and featured choices go to the header; the toggles reach the
    // browser through the header's notifications (not by user).
    void ApplyResultListPreferences(PresetsResultListHeader& header);
    static constexpr const char* kFavoritesFirstPreference = "Pref_presetbrowserresultlist_favorites";
    static constexpr const char* kFeaturedOrderPreference = "Pref_presetbrowserresultlist_featured";
    // The list's order from the same preferences, for a list filled before (or without) any header.
    void ApplyStoredListOrder();
    // The current tag of the tags list (category 2): the tags manager's when there is one, which the tag
    // list then shows.
    void SetCurrentTagName(const std::string& name);
    std::string GetCurrentTagName() const;
    // The tags manager's listed tag at the index becomes current, then the tag view shows its presets; past the
    // list the tag view opens on the current tag.
    bool ShowTagAt(int index) override;
    bool LoadPresetAtIndex(int index) override;
    // The tags manager's tags read again and its list rebuilt; nothing without a manager.
    void RefreshTagList();
    // The tag list marks the row of the tag of that display name; an empty name clears the mark.
    void HighlightTagRow(const std::string& displayName);
    // The tags' entries of a renamed or moved preset follow it; a tag that fails is logged and skipped.
    void MoveTaggedPreset(const std::string& oldPath, const std::string& newPath, const std::vector<std::string>& tags);

    // ---- Browser binding and filter state. ----
    void setBrowserComponent(IPresetBrowserView* browser);
    // Opening (a browser binds only while closed) collects a finished population and loads the filter lists
    // the first time; closing forgets the browser view and every filter view.
    void SetBrowserOpen(bool open) override;
    bool IsBrowserOpen() const { return mBrowserOpen; }
    // A part from 0 to 2 is taken and becomes the part shown; any other is refused.
    bool SelectPart(int currentPart, int requestedPart) override;
    void ShowPart(int part) override { SetShownPart(part); }
    void SetShownPart(int part) override { mShownPart = std::clamp(part, 0, 2); }
    int GetShownPart() const override { return mShownPart; }
    // The browser view is gone: its filter views are forgotten too, so no list reaches them afterwards, and the
    // browser is closed, so that the next GUI's browser binds.
    void ClearBrowserComponent();
    bool HasActiveFilters() const;
    bool HasFilterSelection() const;
    void SelectVariation(const std::string& name);
    void RefreshFiltersIfUncategorised();
    bool IsSingleSelection();
    void SetImportExtensions();
    PresetBrowserFilters& GetActiveFilters() { return mFilterViews; }
    SmartFilledController& GetPacksList() { return mPacksController; }
    PacksController& GetHomeBanksList() { return mHomeBanksController; }
    FilterCharacteristicsController& GetCharacteristicsList() { return mCharacteristicsController; }
    FilterVariationsController& GetVariationsList() { return mVariationsController; }
    FilterDesignersController& GetDesignersList() { return mDesignersController; }
    SmartFilledController& GetArtistsList() { return mArtistsController; }
    bool HasVariation() const { return mHasVariation; }
    int64_t GetVariationKey() const { return mVariationKey; }
    std::string mPresetExtension;
    std::string mBackupExtension;
    std::string mFileChooserPattern;

    // ---- Packs, default preset and filter reset. ----
    void ClearFilters(bool clearBanks);
    int PresetExistsInDatabase(const PresetDataId& id, bool compareFactory);
    std::string GetPresetFilePath(const PresetDataId& id, bool compareFactory);
    bool PresetNameExists(const std::string& name);
    bool PackExists(const std::string& name);
    std::string GetDefaultPresetName() const { return "Default"; }
    virtual std::string GetDefaultBankName() const { return "Default"; }
    std::string GetFactoryDefaultPresetPath();
    // The folder of this instrument's factory presets under the preset root ('/' separators).
    virtual std::string GetFactoryPresetFolder() const;
    // True when the pack was made, false when its folder existed or the name is refused; throws
    // std::runtime_error when something other than a folder is in the way.
    bool CreatePack(const std::string& name, std::wstring& folder);
    void CopyPresetsToPack(const std::string& pack, const std::vector<std::string>& paths);
    bool CopyPresetToPack(PresetData record, const std::string& pack);
    std::vector<std::string> GetUserPackNames();
    // The product folder of the preset root ("Zorvek").
    std::filesystem::path GetProductFolder() const;

    // ---- Loading, stepping and the current entry. ----
    static constexpr float kStepThreshold = 0.55f;
    void SetPlaylist(IBrowserPlaylist* playlist) { mPlaylistController = playlist; }
    IBrowserPlaylist* GetPlaylist() const { return mPlaylistController; }
    std::string GetCurrentPlaylistEntryPath() override
    {
        return mPlaylistController ? mPlaylistController->GetCurrentItemPath() : std::string();
    }
    // The playlist controller a start made, which this controller owns; null before the start.
    PlaylistController* GetPlaylistController() const;
    // The playlist controller of a start: on the model, the preset manager and this controller, its list of
    // playlists read.
    virtual std::unique_ptr<IBrowserPlaylist> CreatePlaylistController();
    // The playlist drives the browsing: its steps and keys walk the current playlist.
    virtual bool IsPlaylistMode() { return mPlaylistController && mPlaylistController->IsPlaylistMode(); }
    // The playlist's live mode takes the browser's steps.
    virtual bool IsLivePlaylistActive() { return mPlaylistController && mPlaylistController->IsLivePlaylistActive(); }
    bool LoadPresetOfRow(int index);
    // Only an absolute path is tried as given; any other must name a file inside the preset root.
    bool LoadPresetFromPath(int origin, int slot, const std::string& path, int readFlags);
    void NotifyPresetLoaded(bool listOnly);
    bool HandleBrowseCommand(int key);
    PresetDataId StepPreset(int steps, float fraction);
    void ValidatePreset();
    void SelectPresetAt(int steps);
    PresetDataId GetHighlightedPresetId();
    void SubmitLoadRequest(const PresetLoadRequest& request);
    // Told every request's path (UTF-8) before the preset manager queues it; nothing in this class.
    virtual void OnLoadRequested(const std::string& /*path*/) {}
    // The file loaded into the first part as the user loads it (read option 1, not marked modified).
    void SubmitInteractiveLoad(const std::filesystem::path& path);
    // Loads the identity's preset file into the part (0 the whole preset); false when refused.
    virtual bool LoadPresetIntoPart(const PresetDataId& id, int part);
    // The folder a relative path is taken from.
    std::filesystem::path GetLoadRoot() const;
    float GetStepAccumulator() const { return mStepAccumulator; }
    void ResetStepAccumulator() { mStepAccumulator = 0.0f; }
    bool mSuppressPresetFocus = false;

    void SelectFirstPreset();
    bool SelectPresetByPath(const std::string& path);
    void SetCurrentEntry(const PresetDataId& id, const std::string& path);
    void ClearCurrentEntry();
    virtual int SelectNextPreset(bool wrap);
    virtual int SelectPreviousPreset(bool wrap);
    // The result row of the current preset: the current entry's, else the row of the preset the manager has
    // loaded (one loaded before the list held it, as at start-up); -1 when the list has neither.
    int FindCurrentRow() const;
    // The row of the preset the preset manager has loaded, when no load is under way and that preset came after
    // the arrows' last own choice (whose load may still wait on the toolbar's delay); -1 otherwise.
    int FindLoadedPresetRow() const;
    // The preset manager's preset when the arrows last chose an entry of their own.
    std::string mLoadedWhenStepped;
    // Applies the pending row and loads it; raises "OpenGuiPageInstrument" unless the first preset is chosen.
    void LoadPendingEntry();

    // ---- Identity reads and save checks. ----
    // A copy of the preset manager's current identity; the default identity without a preset manager.
    virtual PresetDataId GetCurrentPresetId() const;
    // Where the identity's file belongs: the preset root, the instrument's folder, then "Factory" or "User",
    // the pack and the name, in the comparable form the database lists its files in (UTF-8, '/' separators).
    std::string GetExpectedPresetPath(const PresetDataId& id) const;
    // The catalogue name, with its override, of the identity's instrument or of an id; empty for an id
    // outside the catalogue.
    virtual std::string GetInstrumentName(const PresetDataId& id) const;
    virtual std::string GetInstrumentName(int id) const;
    // The bank text shown for a selection of several banks.
    static constexpr const char* kMultipleSelection = "Multiple Selection";
    // The identity of the last row matching the condition, with its variation index, characteristics and
    // metadata; the default identity when no row matches.
    PresetDataId ReadPresetDataId(const SqlText& condition);
    virtual PresetDataId GetPresetDataIdByKey(int64_t key);
    PresetDataId GetPresetDataIdByPath(const std::string& path);
    // True when the save, rename or move may go ahead; otherwise the message says why.
    bool ValidateSave(const PresetSaveInfo& newInfo, const PresetSaveInfo& currentInfo, std::string& message);

    // ---- The information of presets. ----
    // Per characteristic type, the user's changes: (name, switched on).
    using CharacteristicToggles = std::map<std::string, std::vector<std::pair<std::string, bool>>>;
    // The record of one preset as the database holds it.
    PresetSaveInfo MakePresetSaveInfo(int64_t key);
    // Appends the key of the preset the record names (by path and name, else by bank, instrument, name,
    // factory and hidden flags) when there is one.
    bool FindPresetKey(PresetSaveInfo& info);
    // The characteristics of the record's presets: all of them for a negative or outside index, else of the
    // preset at the index.
    void LoadCharacteristics(const PresetSaveInfo& info, std::map<std::string, std::vector<std::string>>& target,
                             int index);
    // One preset takes the characteristics; several keep theirs with the toggles applied.
    bool SaveCharacteristics(const PresetSaveInfo& info,
                             const std::map<std::string, std::vector<std::string>>& characteristics,
                             const CharacteristicToggles& toggles);
    // Rewrites the preset of the key with the edited information: renamed or moved to another bank, never
    // onto another preset; the new file is written before the old one goes. False when nothing changed.
    virtual bool ApplyPresetInfo(const PresetSaveInfo& edited, const std::string& key, bool replaceCharacteristics);
    virtual unsigned CountAllPresets();
    // The presets of the browser's instruments.
    virtual unsigned CountScopePresets();
    // The tag files that follow renamed and moved presets (not owned).
    void SetTagsManager(TagsManager* tags) { mTagsManager = tags; }
    TagsManager* GetTagsManager() const { return mTagsManager; }

    // ---- Favourites. ----
    // Writes the liked flag into the preset's file (a factory preset's side file) and, when asked, its row;
    // the result list's entry and row follow. With notify the preset manager and the toolbar are told.
    // False (nothing changed) when the file could not be read or written.
    virtual bool SetFavorite(const std::string& key, bool liked, bool notify, int index, bool updateDatabase);
    void SetCurrentPresetFavorite(bool liked);
    // Whether the library holds the loaded preset as liked; none when it does not list that preset.
    std::optional<bool> IsCurrentPresetLiked();
    // Flips the flag of the browser's current preset; answers the new state (false without one).
    bool ToggleSelectedPresetFavorite();
    // Flips the flag of the highlighted preset (the playlist's in playlist mode) without making it current;
    // answers the new state, or nothing when no preset is highlighted or its file took no flag.
    std::optional<bool> ToggleHighlightedPresetFavorite();
    std::string GetPresetFilePathByKey(const std::string& key);
    // The result list's liked rows (row index to the new state): each file first, then one row update for
    // the rows whose file took the flag.
    void ApplyLikedRows(const std::map<int, bool>& likedRows);

    // ---- Deletion and user banks. Names must be safe folder names; nothing outside the presets folder (and
    // the shared bank images) is removed, and no symbolic link is followed. ----
    virtual bool DeletePreset(const std::string& key, const std::string& path);
    void DeleteSelectedPresets();
    // The files of the rows selected in the browser.
    std::vector<std::string> GetSelectedPresetPaths();
    // Deletes the presets of these files, then refreshes the list and selects and loads a neighbour.
    void DeletePresets(const std::vector<std::string>& paths);
    bool DeleteUserBank(const std::string& bank);
    bool RenameUserBank(const std::string& oldName, const std::string& newName);
    // False when some preset of the bank could not be removed; the bank's own files then stay.
    bool DeleteUserBankContents(const std::string& bank, uint32_t instrumentId);
    void RenameUserBankContents(const std::string& oldName, const std::string& newName);
    // The folder of the bank images; empty when there is no shared folder.
    std::string GetSharedImagesFolder() const;

    // ---- Menu entries. Each action keeps copies of what it needs and does nothing once the controller is
    // gone. ----
    virtual ControllerMenuEntries GetPresetMenuEntries();
    // "Copy To Bank": every user bank, then "+ New Bank".
    virtual ControllerMenuEntries GetSelectionMenuEntries(const std::vector<std::string>& paths,
                                                          IMessageReport* messagePopup,
                                                          ITextInputPrompt* textInputPopup);
    void PromptNewBank(const std::vector<std::string>& paths, IMessageReport* messagePopup,
                       ITextInputPrompt* textInputPopup);
    // The prompt's confirmation: false (the prompt stays) with the refusal shown; true once the presets
    // were copied.
    bool CreateBankFromPrompt(const std::string& name, const std::vector<std::string>& paths,
                              IMessageReport* messagePopup);

    // ---- Saving. ----
    // Chooses what a save writes (the whole preset or one part) and raises saveAs when it cannot be saved in
    // place (a factory preset outside sound-design mode and playlists, or no name or bank).
    void PrepareSave(PresetDataId& target, SaveRequest& request);
    // Saves the current preset's values under the target identity; false when nothing was written.
    virtual bool SavePreset(const PresetDataId& target, int partIndex);
    // Asks the toolbar to save the current preset (through the save popup with the flag).
    void SaveCurrentPreset(bool saveAs);
    virtual bool CanSaveInPlace();
    virtual bool CanSaveCurrentPresetInPlace() { return CanSaveInPlace(); }
    // A controller that keeps the info panel from editing presets (never this product's).
    virtual bool RefusesPresetEditing() { return false; }
    virtual bool IsCurrentPresetOutsidePlaylist();
    // Throws std::runtime_error without a toolbar.
    virtual void SetToolbar(IBrowserToolbar* toolbar);
    // The toolbar is gone.
    void ClearToolbar() { mToolbar = nullptr; }
    // The toolbar is gone, when it is the registered one.
    void ForgetToolbar(const IBrowserToolbar* toolbar)
    {
        if (mToolbar == toolbar)
            mToolbar = nullptr;
    }
    IBrowserToolbar* GetToolbar() const { return mToolbar; }
    // The playlist number of an identity (0: not a playlist preset), from its field or its metadata.
    static int32_t GetPlaylistNumber(const PresetDataId& id);

    // ---- Announcements and clicks. ----
    void AnnounceBrowsingState(const BrowsingTexts& texts, int currentNodeKind);
    // Posts the text for screen readers (only while accessibility is on).
    void Announce(const std::string& text)
    {
        if (mSeams.announce)
            mSeams.announce(text);
    }
    // The preset manager's hardware output manager; null without one.
    IHardwareOutputManager* GetHardwareOutput() const;
    // Asks the hardware display, when there is one, to draw its browsing screen again.
    void NotifyCurrentTagChanged();
    // Stores the browsing mode in the model (nothing without one) and tells the hardware when the liked-sounds
    // mode is entered or left; answers the previous mode.
    int StoreBrowsingMode(int mode);
    void TellLikedSoundsMode(int previous, int mode);
    // What reaches the hardware display, when there is one: the preset display drawn again (entering the
    // browsing with the flag), a part being added or replaced, the part control given up, a preset to show
    // and the browsing position.
    virtual void RefreshPresetDisplay(bool enterBrowsing);
    virtual void StartAddingOrReplacingPart(int part);
    virtual void ResetControlledPart();
    virtual void ShowPresetOnHardware(const PresetDataId& id);
    virtual void ShowBrowsingTexts(const BrowsingTexts& texts);

    // ---- Step-wise browsing of the filter categories. ----
    BrowseOptions mBrowseOptions;
    // The hardware controller's name and focus-button state, as the browser view shows them once its GUI
    // has loaded.
    std::string mBrowserText;
    int32_t mBrowserValue = 0;
    // Tells the browser view the name ("ChangeMidiController") and whether the controller links single
    // instances ("ShowLinkMidiControllerBtn"), then keeps the name.
    void SetBrowserText(const std::string& name) override;
    // Tells the browser view the focus-button state ("ChangeMidiFocusBtnState"), then keeps it.
    virtual void SetBrowserValue(int value);
    // The browser view's "FlashMidiLed" and "OpenGuiPageLibrary".
    virtual void FireBrowserSignalA();
    virtual void FireBrowserSignalB();
    // A row of the current playlist's flat list made current and loaded; false when the list is empty or the
    // playlist refuses the row.
    virtual bool QueryPlaylistItem(int index);
    // MIDI bank and program selections. A playlist by its position in the playlist list; a song of the current
    // playlist becomes the pending song; a preset is the row of the current result list, loaded.
    bool SelectPlaylist(int index) override;
    bool SetPlaylistSongIndex(int index) override;
    bool SelectPreset(int index) override;
    bool SelectPresetFile(const std::string& path) override;
    int GetPendingSongIndex() const { return mPendingSongIndex; }
    // Rebuilds the categories; browsing becomes idle.
    void RebuildBrowseTree();
    // Rebuild "My Favorites" and "My Playlists"; a cursor inside stays on the category node.
    void RefreshFavoriteCategories();
    void RefreshPlaylistCategories();
    void SetCurrentFilterCategory(int category);
    void ClearCurrentFilterCategory() override;
    BrowsingTexts BrowseFilter(int steps, float fraction, bool wrap);
    BrowsingTexts ValidateFilter(bool applyList);
    // Leaves the tree; answers the highlighted preset.
    PresetDataId ResetBrowsing(bool refreshBrowser);
    // The cursor leaves the tree where it stands: no category, no highlighted value, browsing idle.
    void EndCategoryBrowsing();
    void EnterBrowsing();
    BrowsingTexts LeaveBrowsing();
    // The keyboard's type buttons: 1 to 8 filter one instrument type, 9 the multi variation; asking for
    // the current type again (or for anything outside 0 to 9) clears it. Loads the first matching preset.
    bool SelectInstrumentType(int current, int requested);
    void BrowseSoundBanks();
    void BrowsePrevious(bool presetsOnly);
    void BrowseNext(bool presetsOnly);
    BrowsingTexts GetBrowsingTexts();
    bool IsFilterBrowsingActive() const { return mFilterBrowsingActive; }
    // One of the toolbar's browser panels is showing (false without a toolbar).
    virtual bool IsBrowserPanelShowing();
    // The hardware previous, next and validate keys held down, as the controller's hardware handler sets them.
    static constexpr int kPreviousKey = 0;
    static constexpr int kNextKey = 1;
    static constexpr int kValidateKey = 2;
    void SetHardwareKeyHeld(int key, bool held)
    {
        if (key >= 0 && key < static_cast<int>(mHardwareKeysHeld.size()))
            mHardwareKeysHeld[static_cast<size_t>(key)] = held;
    }
    // One of the keys is held.
    bool IsHardwareKeyHeld() const { return mHardwareKeysHeld[0] || mHardwareKeysHeld[1] || mHardwareKeysHeld[2]; }
    const BrowseNode& GetBrowseRoot() const { return mBrowseRoot; }
    const BrowseNode* GetCurrentBrowseNode() const { return mCurrentBrowseNode; }
    // With the last active filter gone, a browse cursor inside a subtype list goes back to the list's parent.
    void LeaveSubtypesBrowseNode()
    {
        if (mCurrentBrowseNode != nullptr && mCurrentBrowseNode->mCategory == SearchFilters::Subtypes)
            mCurrentBrowseNode = mCurrentBrowseNode->mParent;
    }
    // A mouse-down and a mouse-up at (0, 0) on an enabled component.
    static void ClickComponent(juce::Component* component);
    // Set on a view's properties while the browse cursor clicks it.
    static constexpr const char* kHardwareClickProperty = "hardwareClick";

    // ---- The population. ----
    void populateDatabase();
    // A playlist folder found by a scan: its name, its instrument folder and (song, [(uuid, file)]) in order.
    struct FoundPlaylist
    {
        std::string name;
        std::string instrument;
        std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> songs;
    };
    void SyncPlaylistFiles(const std::vector<FoundPlaylist>& playlists);
    bool processPresetsFiles(const std::string& folder, KnownPresetFiles& knownFiles, const std::string& packFilter,
                             bool hideAll);
    void FillPathsAndStamps(KnownPresetFiles& knownFiles, uint32_t instrumentKey);
    void RemoveMissingPresetFiles();
    void RemoveOrphanRows(bool ownTransaction);
    void IncrementUpdateCounter();
    bool LoadDescriptions();
    // Repairs: rows stored with the fallback variation, rows without a type or subtype.
    void RefreshVariationKeys();
    bool RefreshVariationKeyOfFile(const std::string& path);
    void FixPresetRows();
    // Flags the factory presets stored under an instrument's old folder name (old folder -> current display
    // name with version).
    void FlagRenamedInstrumentRows(const std::map<std::string, std::string>& renamed);

    // ---- Lookups of the remote console, within the browser's instruments (key 0: all of them). Names are
    // matched as plain text; an empty bank or preset name sets no condition. ----
    // (file path, instrument key) of the presets called exactly name.
    void FindPresetFiles(std::vector<std::pair<std::string, int>>& matches, const std::string& name,
                         const std::string& bank, int instrumentKey);
    // The distinct names beginning with prefix, sorted.
    void FindPresetNames(std::vector<std::string>& names, const std::string& prefix, const std::string& bank,
                         int instrumentKey);
    void FindBankNames(std::vector<std::string>& names, const std::string& prefix, const std::string& presetName,
                       int instrumentKey);
    void FindInstrumentNames(std::vector<std::string>& names, const std::string& prefix, const std::string& presetName,
                             const std::string& bank);

    // ---- Rows the controller writes. ----
    void UpdateLastOpenTime(const std::string& path);
    static std::string MakeLikePattern(const std::string& text);
    int AddPresetToDatabase(const PresetDataId& id, const std::string& path, const TaxonomyCache& cache, uint64_t time,
                            bool useTransaction, bool hidden);
    int AddOrUpdatePreset(const PresetDataId& id, const std::string& path, uint64_t time, bool useTransaction) override;
    // Inserts the rows of a preset file with its variation (created when missing) and its characteristics, in
    // one transaction unless the population runs; the key, or 0 when nothing was inserted.
    virtual int UpdatePresetRows(const PresetDataId& id, const std::string& path, uint64_t time);

    std::atomic<bool> mIsPopulating {false};
    std::atomic<bool> mRefreshAfterPopulation {false};
    mutable std::mutex mNoticeMutex;
    std::string mLibraryNotice;
    std::atomic<bool> mStopPopulation {false};
    std::atomic<bool> mWaitingForOtherUpdate {false};
    std::atomic<bool> mFirstPopulation {true};

private:
    // What the rows of a list query showed, for the facet pass that follows it: the from and where texts, the
    // names of the columns that filter lists show, and the preset keys.
    struct ResultFacets
    {
        SqlText from;
        SqlText where;
        std::vector<std::set<std::string, std::less<>>> names;
        std::vector<int64_t> keys;
    };
    bool AnyListMarksMatching() const;
    // The library file of the loaded preset (a multi instrument's first part alone); empty when none.
    std::string CurrentPresetFilePath();
    // Without result facets, or for a list whose query would select other rows, the facets are queried.
    void UpdateSmartFilledMatchingNames(const ResultFacets* result);
    // The characteristics carried by the result's presets, read from the links, when the result is large.
    bool ReadCharacteristicsOfResult(const ResultFacets& result, std::set<std::string>& names);

    struct ScannedPreset
    {
        PresetDataId id;
        std::string keyOrPath;
        uint64_t stamp = 0;
        bool inPlaylists = false;
    };
    struct ScannedNames;

    void PopulateDatabaseJob();
    // The "DBUpdate" swap and the decision whether this instance populates; the swap's result code.
    int ClaimPopulation(PresetBrowserModel& model, bool asynchronous, bool& populate);
    // The start's swap and its decision: no population, the population inline or on the "PresetDbScan" thread,
    // or the catch-up after a lock.
    void BeginPopulation(bool asynchronous);
    // The start's work a lock kept out: the pending instrument rows and, unless claimed, the swap, tried
    // without waiting until the lock is released or the controller closes; then the population if decided.
    void CatchUpJob(bool claimed, bool populate);
    // A new library's first population while the factory bank serves; the library then serves in its place.
    void FillLibraryJob();
    // Sets the stop flag and wakes a catch-up that waits for a lock.
    void SignalStop();
    // Waits the pause or until a stop is signalled; true when stopped.
    bool WaitForStop(std::chrono::milliseconds pause);
    // The factory bank of the bundle read into a database in memory, with the instruments; null when there is
    // none or it cannot be read. Its serving is logged as a warning, or as a notice for a new library's filling.
    std::unique_ptr<PresetBrowserModel> ReadFactoryBank(bool warn);
    // The bundle's preset folder, which holds the factory bank; empty when unknown.
    std::string FactoryBankRoot() const;
    // Serves the factory bank in place of the library (kept in mLibrary when asked); false without a bank.
    bool ServeFactoryBank(bool keepLibrary, bool warn = true);
    // The library replaces the factory bank once its lock went; the population follows when decided.
    void ServeLibraryAfterCatchUp();
    // The owned playlists read the model that serves now; shown (a browser was opened): their menu and browse
    // categories follow.
    void PlaylistsFollowModel(bool shown);
    // Whether another connection's lock keeps this one from reading the database now (asked without waiting).
    static bool IsLockedNow(Database& database);
    // The filter lists, the browse tree and the result list read the model anew.
    void ShowModelChange();
    // Runs work on the scan thread with a database connection of its own, closed again, and marks the run over.
    void RunOnThreadConnection(Database& db, const std::function<void()>& work, bool waitForLocks = true);
    // Starts the population job at once on a thread of its own; the future is the run's only handle.
    static std::future<void> LaunchPopulationTask(PresetBrowserController* controller);
    // The browse tree's moves.
    static int CountBrowseEntries(const BrowseNode& node);
    static std::string GetHighlightedEntryText(const BrowseNode& node);
    void KeepCursorIn(BrowseNode* category);
    void RefreshBrowseHighlight();
    void LeaveBrowseNode(BrowseNode& node);
    // The browse cursor's moves shown on the browser's views: a click marked as the hardware's, and a hover
    // that moves from one view to the next.
    void ClickNodeView(const BrowseNode& node);
    void HoverBrowseView(juce::Component* view, bool hovered);
    juce::Component* GetCategoryView(int category) const;
    void MoveSelection(int delta, int enterKind, bool wrap);
    void Enter(int kind, bool applyList);
    void ApplySelection(bool applyList);
    // A list node's highlighted value becomes its list's only filter, the others cleared (banks kept).
    void ApplyListSelection(const BrowseNode& node);
    void GoUp(bool resetMode);
    void BackOut(int delta);
    void RunInstrumentQuery(const std::string& prefix, const SqlText& countQuery, const SqlText& rowQuery,
                            std::vector<PresetDataId>& presets, const char* label);
    SqlText VariationCondition() const;
    std::string OrderClause() const;

public:
    // Collects the population task; answers (and clears) the presets-changed flag.
    bool CompleteDatabasePopulation();

private:
    // The stop flag, read at every file and batch; also keeps this run's "DBUpdate" mark fresh.
    bool StopRequested();
    bool AcceptFile(const std::filesystem::path& file, KnownPresetFiles& knownFiles, bool inPlaylists,
                    std::vector<ScannedPreset>& changed, std::vector<ScannedPreset>& added, ScannedNames& names);
    void updatePresetFromFile(const PresetDataId& id, const std::string& key, const TaxonomyCache& cache,
                              uint64_t stamp, bool hidden);
    bool ReadIdentity(const std::filesystem::path& path, PresetDataId& id, unsigned flags);
    // A regular file of at most 16 MiB (a FIFO, a device or a huge file is no preset); logged when not.
    static bool IsPresetFileToOpen(const std::filesystem::path& path);
    void WriteNames(const ScannedNames& names);
    int ExistenceError(const std::string& path);
    int64_t FileSeconds(const std::string& path);
    void Checkpoint(int mode);
    void RunTimer(int periodMs);
    // " AND <column> IN (...)" over the browser's instruments, or "= key" for one of them; false for a key
    // outside them.
    bool InstrumentCondition(const char* column, int instrumentKey, SqlText& condition) const;
    // The first column of the query's rows within the instruments, sorted by the column named.
    void FindNames(std::vector<std::string>& names, int instrumentKey, const char* instrumentColumn,
                   const SqlText& query, const char* orderColumn);

    IPresetManager* mPresetManager = nullptr;
    PresetBrowserControllerSeams mSeams;
    juce::Component::SafePointer<juce::Component> mHoveredBrowseView;
    std::unique_ptr<PresetBrowserModel> mModel;
    // The library while its lock keeps it out and the factory bank serves; the catch-up works on it.
    std::unique_ptr<PresetBrowserModel> mLibrary;
    // A factory bank that served: views made meanwhile may still point at it.
    std::unique_ptr<PresetBrowserModel> mServedFactoryBank;
    std::vector<std::string> mInstrumentNames;
    bool mFactoryBankOnly = false;
    // The catch-up claimed a population for the library, run once the library serves.
    std::atomic<bool> mPopulateAfterCatchUp {false};
    // The catch-up found the library's lock gone.
    std::atomic<bool> mLibraryFree {false};
    std::mutex mStopMutex;
    std::condition_variable mStopSignal;
    IPopulationCompanions* mCompanions = nullptr;
    // One folder scan at a time: the population and the playlist imports.
    std::mutex mScanMutex;
    int mTimerPeriodMs = 0;
    bool mBrowserOpenedOnce = false;
    bool mBrowserOpen = false;
    std::string mLastUpdateCounter = "0";
    std::future<void> mPopulationTask;
    bool mPopulationDelayed = false;
    // The opening met another program's lock: the start serves the factory bank without its delay.
    bool mLockedAtOpen = false;
    // The opening made a new library: the start serves the factory bank until the first population filled it.
    bool mFillingAtOpen = false;
    // Presets saved while the library waited behind the factory bank: the library takes their rows when it serves.
    struct SavedRow
    {
        PresetDataId id;
        std::string path;
        uint64_t time = 0;
    };
    std::vector<SavedRow> mSavedWhileServed;
    int64_t mLastMarkTime = 0;
    bool mReady = false;

    PacksController mPacksController;
    FilterTypesController mTypesController;
    FilterSubtypesController mSubtypesController;
    FilterVariationsController mVariationsController;
    SmartFilledController mArtistsController;
    FilterCharacteristicsController mCharacteristicsController;
    FilterDesignersController mDesignersController;
    PacksController mHomeBanksController;
    PresetBrowserFilters mFilterViews;
    IPresetBrowserView* mBrowser = nullptr;
    uint32_t mInstrumentId = kInstrumentId;
    bool mIsEffectProduct = false;
    std::string mVariationName;
    int64_t mVariationKey = 0;
    bool mHasVariation = false;
    bool mRefreshingList = false;
    bool mRandomPresetMode = false;
    SqlText mListFilterText;
    SqlText mExtraMetadataCondition;
    std::string mCurrentTagName;
    std::string mLastAnnouncement;
    IBrowserPlaylist* mPlaylistController = nullptr;
    std::unique_ptr<IBrowserPlaylist> mOwnedPlaylists;
    IBrowserToolbar* mToolbar = nullptr;
    BrowseNode mBrowseRoot;
    BrowseNode* mCurrentBrowseNode = nullptr;
    bool mFilterBrowsingActive = false;
    TagsManager* mTagsManager = nullptr;
    // Menu actions that outlive the controller see it gone.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    float mStepAccumulator = 0.0f;
    int mPendingSongIndex = -1;
    int mShownPart = 0;
    std::array<bool, 3> mHardwareKeysHeld {};
};
} // namespace JuceVelmoraLib
