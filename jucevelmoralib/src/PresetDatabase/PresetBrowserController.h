#pragma once
// The preset browser's controller: owns the model, decides with the other instances sharing "db.db3" whether
// this one fills it, and runs that population (folder scans, missing files, orphan rows, featured presets,
// descriptions, status bookkeeping) on a thread of its own, stoppable at every file and batch.
#include "jucevelmoralib/src/PresetBrowser/IPresetBrowserController.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetManager;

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

// Everything tests and tools put in place of files, clocks and the file system's answers.
struct PresetBrowserControllerSeams
{
    PresetBrowserModelSeams model;
    // Reads a preset identity; empty: PresetData::ReadPresetId.
    std::function<bool(const std::filesystem::path&, PresetDataId&, unsigned)> readPresetId;
    // The errno of looking the path up (0: it exists); empty: stat.
    std::function<int(const std::string&)> existenceCheck;
    // Where "descriptions.xml" lies; empty: the Resources lookup.
    std::string resourcesFolder;
};

class PresetBrowserController : public IPresetBrowserController, public juce::MultiTimer
{
public:
    static constexpr uint32_t kInstrumentId = 87;
    static constexpr size_t kBatchRows = 33;
    static constexpr int kBatchPauseMs = 3;
    static constexpr int64_t kStaleMarkSeconds = 120;
    static constexpr int64_t kMarkRefreshSeconds = 30;

    // file path (comparable form) to (stored time text, key text)
    using KnownPresetFiles = std::unordered_map<std::string, std::pair<std::string, std::string>>;

    PresetBrowserController(IPresetManager* presetManager, PresetBrowserControllerSeams seams = {});
    ~PresetBrowserController() override;
    PresetBrowserController(const PresetBrowserController&) = delete;
    PresetBrowserController& operator=(const PresetBrowserController&) = delete;

    // Opens the model on the file and installs it as the preset manager's database; throws DatabaseError.
    void Open(const std::string& databasePath, const std::vector<std::string>& instrumentNames);
    // The "DBUpdate" swap and decision; populates inline (synchronous start, tests and tools only) or on the
    // "PresetDbScan" thread.
    void Start(bool asynchronous);
    // Collects a finished background population without waiting; once per controller.
    void WaitForDatabasePopulation();
    // Timer 0: collects the population and follows the other instances' changes.
    void timerCallback(int timerId) override;
    // The period timer 0 was last asked to run at (0: never); it ticks only where a message loop runs.
    int GetTimerPeriodMs() const { return mTimerPeriodMs; }

    PresetBrowserModel& GetModel() { return *mModel; }
    void SetCompanions(IPopulationCompanions* companions) { mCompanions = companions; }

    // ---- IPresetBrowserController. ----
    bool Start(const std::string& databasePath, const std::vector<std::string>& instrumentNames) override;
    void SetDatabaseExisted(bool existed) override { mFirstPopulation = !existed; }
    int GetBrowsingMode() const override { return mBrowsingMode; }
    void SetBrowsingMode(int mode) override { mBrowsingMode = mode; }
    bool IsStageView() const override { return false; }
    void OnControllerMessage() override {}

    // ---- The population. ----
    void populateDatabase();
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
    void FindInstrumentNames(std::vector<std::string>& names, const std::string& prefix,
                             const std::string& presetName, const std::string& bank);

    // ---- Rows the controller writes. ----
    void UpdateLastOpenTime(const std::string& path);
    static std::string MakeLikePattern(const std::string& text);
    int AddPresetToDatabase(const PresetDataId& id, const std::string& path, const TaxonomyCache& cache,
                            uint64_t time, bool useTransaction, bool hidden);
    int AddOrUpdatePreset(const PresetDataId& id, const std::string& path, uint64_t time, bool useTransaction);

    std::atomic<bool> mIsPopulating {false};
    std::atomic<bool> mRefreshAfterPopulation {false};
    std::atomic<bool> mStopPopulation {false};
    std::atomic<bool> mWaitingForOtherUpdate {false};
    std::atomic<bool> mFirstPopulation {true};

private:
    struct ScannedPreset
    {
        PresetDataId id;
        std::string keyOrPath;
        uint64_t stamp = 0;
        bool inPlaylists = false;
    };
    struct ScannedNames;

    void PopulateDatabaseJob();
    void CompleteDatabasePopulation();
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
    std::unique_ptr<PresetBrowserModel> mModel;
    IPopulationCompanions* mCompanions = nullptr;
    int mBrowsingMode = 0;
    int mTimerPeriodMs = 0;
    bool mBrowserOpenedOnce = false;
    std::string mLastUpdateCounter = "0";
    std::future<void> mPopulationTask;
    int64_t mLastMarkTime = 0;
};
} // namespace JuceVelmoraLib
