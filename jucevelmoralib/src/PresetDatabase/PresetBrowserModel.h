#pragma once
// The data side of the preset browser: the database "db.db3" (opened, checked and migrated at
// construction), the result list with its current row, and the statements on the preset, taxonomy, status,
// featured, tag and playlist tables. Every value reaches SQLite as a bound value.
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetDatabase/Database.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
// One row of the result list.
struct PresetListEntry
{
    PresetDataId mId;
    int64_t mKey = 0;
    std::string mFilePath;
    bool mFeatured = false;
    bool mHostFactory = false;
};

// Name-to-key maps of the taxonomy tables, loaded once by the population.
struct TaxonomyCache
{
    std::map<std::pair<std::string, bool>, int32_t> packs;
    std::map<std::string, int32_t> soundDesigners;
    std::map<std::string, int32_t> artists;
    std::map<std::string, int32_t> types;
    std::map<std::string, int32_t> legacyTypes;
    std::map<std::pair<std::string, int32_t>, int32_t> subtypes;
    std::map<std::pair<std::string, std::string>, int32_t> characteristics;
};

// What tests and tools put in place of the library lookup, the wall clock and the migration's timing.
struct PresetBrowserModelSeams
{
    // The SQLite library's absolute path; empty: the Shared folder's.
    std::string libraryPath;
    // Seconds since 1970; empty: the system clock.
    std::function<int64_t()> clock;
    // Called while the migration holds the file's write lock.
    std::function<void()> migrationLocked;
};

class PresetBrowserModel
{
public:
    static constexpr int32_t kSchemaVersion = 50;

    // Opens the file (a damaged or foreign one is moved aside to "<path>.bad" and rebuilt), migrates it and
    // registers the named instruments. Throws DatabaseError when the file cannot be opened or created.
    PresetBrowserModel(const std::string& databasePath, const std::vector<std::string>& instrumentNames,
                       PresetBrowserModelSeams seams = {});
    ~PresetBrowserModel();
    PresetBrowserModel(const PresetBrowserModel&) = delete;
    PresetBrowserModel& operator=(const PresetBrowserModel&) = delete;

    Database& GetDatabase() { return mDatabase; }
    const std::string& GetDatabasePath() const { return mDatabasePath; }
    const std::filesystem::path& GetPresetRoot() const { return mPresetRoot; }
    // The damaged or foreign file was moved aside and a new one made.
    bool WasRebuilt() const { return mRebuilt; }
    // No regular file stood at the path, or it was rebuilt: nothing of an earlier run is in it.
    bool IsNewDatabase() const { return mNewDatabase; }
    const std::vector<std::string>& GetInstrumentKeys() const { return mInstrumentKeys; }
    int64_t Now() const;

    // ---- Schema (construction). ----
    void CreateTables();
    void AddInstruments(const std::vector<std::string>& instrumentNames);

private:
    enum class FileState
    {
        Usable,
        Damaged,
        Foreign,
    };

    FileState CheckFile();
    void RepairIfBad();
    void MoveAsideAndReopen();
    void Migrate();

    std::string mDatabasePath;
    PresetBrowserModelSeams mSeams;
    bool mNewDatabase = false;
    bool mRebuilt = false;
    Database mDatabase;
    std::filesystem::path mPresetRoot;
    std::vector<std::string> mInstrumentKeys;
};
} // namespace JuceVelmoraLib
