#pragma once
// The data side of the preset browser: the database "db.db3" (opened, checked and migrated at
// construction), the result list with its current row, and the statements on the preset, taxonomy, status,
// featured, tag and playlist tables. Every value reaches SQLite as a bound value.
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetDatabase/Database.h"
#include "jucevelmoralib/src/PresetDatabase/DatabaseRowReaders.h"
#include "jucevelmoralib/src/Preset/IPresetDatabase.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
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

    // Fills the row from its values, as the sound-design tools build rows.
    void Assign(const std::string& packName, const std::string& name, const std::string& type,
                const std::string& soundDesigner, int32_t mode, int32_t instrumentKey, int32_t part1InstrumentKey,
                int32_t part2InstrumentKey, int32_t part1VariationIndex, int32_t part2VariationIndex,
                const std::string& instrumentVersion, const std::string& part1Version, const std::string& part2Version,
                bool favourite, bool factory, bool hostFactory, int32_t variationIndex, int64_t key,
                const std::string& filePath, const std::string& subtype, bool featured, const std::string& artist);
};

// One row of the controller's featured list.
struct FeaturedEntry
{
    std::string text;
    std::string filePath;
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
    // The seed of the result list's shuffle; empty: a random device.
    std::optional<uint32_t> randomSeed;
    // The preset root; empty: the database file's folder.
    std::string presetRoot;
};

// The filter state of the result list, replaced by every list query.
struct PresetListFilter
{
    std::string searchText;
    // 1 favourites only, 2 presets of the current tag, 3 user presets only, other values no restriction.
    int32_t category = 0;
    bool favouritesFirst = false;
    // Name sorts become the featured order.
    bool featuredOrder = false;
    int32_t sortColumn = 1;
    bool sortDescending = false;
    int32_t secondSortColumn = 3;
    bool secondSortDescending = false;
    bool firstRowOnly = false;
};

// The comparable form of a path: canonical (canonical set; the file must exist) or weakly canonical, in the
// generic '/' form; a drive letter is upper-cased. A file-system error gives the path as given.
std::string MakeComparablePath(const std::filesystem::path& path, bool canonical);

// Row callback: appends a record filled from the row (PresetDataId::ReadFromRow) to the std::vector<PresetDataId>
// user; nothing without a user.
int AppendPresetRecordRow(void* user, int columnCount, char** values, char** names);

class PresetBrowserModel : public IPresetDatabase
{
public:
    static constexpr int32_t kSchemaVersion = 50;

    // Opens the file (a damaged or foreign one is moved aside to "<path>.bad" and rebuilt), migrates it and
    // registers the named instruments. Throws DatabaseError when the file cannot be opened or created.
    PresetBrowserModel(const std::string& databasePath, const std::vector<std::string>& instrumentNames,
                       PresetBrowserModelSeams seams = {});
    ~PresetBrowserModel() override;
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
    // A row another connection's lock kept out (a start that may not wait) stays pending.
    void AddInstruments(const std::vector<std::string>& instrumentNames);
    // Writes the pending instrument rows; true when none is left pending.
    bool AddPendingInstruments();
    bool HasPendingInstruments() const;
    // Runs the schema's check and migration that another connection's lock kept out of the construction; true
    // when none is left deferred.
    bool MigrateIfDeferred();
    bool IsMigrationDeferred() const { return mMigrationDeferred; }

    // ---- Result list. ----
    std::vector<PresetListEntry>& GetResultList() { return mResultList; }
    const PresetDataId& GetCurrentPreset() const { return mCurrentPreset; }
    const std::string& GetCurrentPath() const { return mCurrentPath; }
    int32_t GetCurrentIndex() const { return mCurrentIndex; }
    int32_t GetHighlightedIndex() const { return mHighlightedIndex; }
    void SetHighlightedIndex(int32_t index) { mHighlightedIndex = index; }
    void SetCurrentPreset(const PresetListEntry& row, const std::string& path, int index);
    void ClearCurrentPreset();
    void ClearPresetList();
    // Empties the result list before a list query; the current preset stays, its index becomes -1.
    void ClearResultList()
    {
        ClearPresetList();
        mCurrentIndex = -1;
    }
    int ApplyPendingIndex();
    std::vector<std::string> GetFilePathsAt(const std::vector<int>& indices) const;
    int FindPresetIndex(const PresetDataId& id, int hint) const;
    void SelectNextFrom(int index);
    void SelectPreviousFrom(int index);
    std::vector<FeaturedEntry>& GetFeaturedList() { return mFeaturedList; }
    // The position of the current preset's path in the featured list; -1 none.
    int32_t GetFeaturedRowIndex() const { return mFeaturedRowIndex; }
    void SetFeaturedRowIndex(int32_t index) { mFeaturedRowIndex = index; }
    // The position of the path in the featured list, or -1.
    int32_t FindFeaturedRow(const std::string& path) const;

    // ---- Preset rows. ----
    int AddOrUpdatePreset(const PresetDataId& id, const std::string& path, uint64_t fileTime);
    struct PresetKeys
    {
        int64_t type = 0;
        int64_t subtype = 0;
        int64_t instrument = 0;
        int64_t designer = 0;
        int64_t pack = 0;
        int64_t variation = 1;
        int64_t artist = 0;
        int64_t part1Instrument = 0;
        int64_t part2Instrument = 0;
        int64_t part1Variation = 1;
        int64_t part2Variation = 1;
        int64_t legacyType = 0;
    };
    int InsertPreset(const PresetDataId& id, const PresetKeys& keys, const std::string& path, uint64_t fileTime,
                     bool hideInBrowser);
    // Texts of empty keys leave their columns unchanged.
    struct PresetUpdate
    {
        std::string designerKey;
        std::string typeKey;
        std::string subtypeKey;
        std::string packKey;
        std::string artistKey;
        std::string variationKey;
        std::string modeText;
        bool writeComment = false;
        bool writeFavorite = false;
        bool writeMetadata = false;
        bool hideInBrowser = false;
        int64_t part1Variation = 1;
        int64_t part2Variation = 1;
    };
    void UpdatePreset(const std::string& key, const PresetDataId& id, const std::string& path, uint64_t fileTime,
                      const PresetUpdate& update);
    void ReplacePresetMetadata(const std::string& key, const std::map<std::string, std::string>& metadata);
    void ReplacePresetProductIds(const std::string& key, const std::vector<int32_t>& productIds);
    void LinkPresetToCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics,
                                     const std::string& key,
                                     const std::map<std::pair<std::string, std::string>, int32_t>& known);
    // False when a row could not be deleted (a full disk, a lock): the transaction's rows stay.
    bool DeletePresetRows(const std::string& key, bool inOwnTransaction);
    std::string GetPresetKey(const std::string& path);
    std::string GetPresetFilePath(const PresetDataId& id, bool matchFactory);
    bool IsPresetNameTaken(const PresetDataId& id, bool matchFactory);
    void UpdatePresetFilePath(const std::string& oldPath, const std::string& newPath);
    void RenamePreset(const std::string& oldPath, const std::string& newName, const std::string& newPath);
    void SetFavoriteInDatabase(const std::string& key, bool on);
    void SetFavoriteForKeys(const std::vector<std::string>& keys, bool on);
    // The key of a preset in tag and playlist files: its comparable path under the preset root, or the whole
    // comparable path (with a warning) for a file outside it.
    std::string GetRelativePresetPath(const std::string& path) const;

    // ---- Taxonomy rows. ----
    void AddInstrument(uint32_t id);
    void RegisterInstruments(const std::set<uint32_t>& ids);
    int GetOrAddVariation(int index, uint32_t id, bool write);
    int GetOrAddPack(const std::string& name, bool factory);
    void AddPacks(const std::set<std::pair<std::string, bool>>& packs);
    std::string GetPackKey(const std::string& name, bool factory);
    void RenamePack(const std::string& oldName, const std::string& newName);
    int GetOrAddSoundDesigner(const std::string& name);
    void AddSoundDesigners(const std::set<std::string>& names);
    int GetOrAddArtist(const std::string& name);
    void AddArtists(std::set<std::string> names);
    int GetOrAddType(const std::string& name);
    void AddTypes(const std::set<std::string>& names);
    void AddLegacyTypes(const std::set<std::string>& names);
    std::string GetTypeKey(const std::string& name);
    int GetOrAddSubtype(const std::string& subtype, const std::string& type);
    void AddSubtypes(const std::vector<std::pair<std::string, std::string>>& pairs);
    std::string GetSubtypeKey(const std::string& subtype, const std::string& type);
    std::vector<std::string> GetSubtypeNames(const std::string& type, uint32_t instrumentId);
    std::string GetCharacteristicTypeKey(const std::string& type);
    std::map<std::pair<std::string, std::string>, int32_t> GetCharacteristics();
    void AddCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics);
    TaxonomyCache LoadTaxonomyCache();
    // Deletes the rows of the table whose column no row of refTable refers to. The names must be the
    // schema's; anything else is refused with an error line and runs nothing.
    void DeleteUnreferencedRows(const std::string& table, const std::string& refColumn, const std::string& refTable,
                                const SqlText& condition = {}, const std::string& column = "key_id");

    // ---- List query pieces. ----
    PresetListFilter mListFilter;
    // A characteristics selection matches the presets that carry all of its names.
    bool mMatchAllCharacteristics = true;
    std::mt19937& GetRandomEngine() { return mRandomEngine; }
    // The fixed joins of the list query, ending with the featured join's instrument key.
    static std::string ListJoins(uint32_t instrumentKey);
    int32_t mSortKey = 1;
    bool mSortDescending = false;
    static std::string GetSortColumn(int key, bool descending);
    static std::string BuildOrderByClause(bool favouritesFirst, bool nameSortVariant, int key, bool descending,
                                          int secondaryKey, bool secondaryDescending, bool searchActive);
    static SqlText BuildSearchRankColumn(const std::string& searchText);
    static SqlText BuildSearchSelect(const std::string& searchText);
    static void AppendCondition(SqlText& conditions, const SqlText& condition);
    static std::pair<std::string, std::string> BuildInstrumentCondition(const std::vector<std::string>& keys,
                                                                        bool ignoreReplaced);
    static int ReadPresetListRow(void* user, int columnCount, char** values, char** names);
    std::string GetTypeDisplayText(const PresetListEntry& entry) const;

    // ---- Status and featured presets. ----
    int SetStatus(const std::string& name, const std::string& value);
    // Writes the row with the given time instead of now (0: a mark no instance takes for a recent one).
    int SetStatus(const std::string& name, const std::string& value, uint64_t timestamp);
    int GetStatus(const std::string& name, std::string& value, uint64_t& timestamp);
    int ExchangeUpdateStatus(std::string& value, uint64_t& timestamp);
    bool LoadFeaturedPresets(uint32_t instrumentKey);

    // ---- Tags and playlists. ----
    std::vector<TagRecord> GetTags(bool onlyShown);
    void DeleteNonDefaultTags();
    std::vector<std::string> GetPresetTagNames(const std::string& path);
    std::set<std::string> GetTagNamesOfPresets(const std::vector<std::string>& paths);
    std::string GetTagKey(const std::string& name);
    std::string GetTagNameFromDisplayName(const std::string& displayName);
    void AddTag(const std::string& name, const std::string& displayName, int idx, bool shown, const std::string& color);
    void UpdateTag(const std::string& key, const std::string& name, const std::string& displayName, int idx, bool shown,
                   const std::string& color);
    void SetTagShownInMenu(const std::string& key, bool shown);
    std::vector<std::string> GetPlaylistNames(const std::string& instrumentKey);
    void AddPlaylist(const std::string& name, const std::string& instrumentKey, int idx);
    void TouchPlaylist(const std::string& name);
    std::string GetPlaylistKey(const std::string& name, const std::string& instrumentKey);
    void DeletePlaylist(const std::string& key);
    void DeletePlaylistPresets(const std::string& key);
    void AddPlaylistSong(const std::string& playlistKey, const std::string& name, int idx);
    void SetPlaylistSongIndex(const std::string& playlistKey, const std::string& name, int idx);
    std::string GetSongKey(const std::string& playlistKey, const std::string& name);
    bool GetPlaylistSongKey(const std::string& playlistName, const std::string& instrumentKey,
                            const std::string& songName);
    void RenamePlaylistSong(const std::string& playlistKey, const std::string& oldName, const std::string& newName);

    // ---- IPresetDatabase. ----
    std::filesystem::path GetDatabaseFolder() const override;
    std::string GetPresetFilePath(const PresetDataId& id) override;
    bool PresetExists(const PresetDataId& id, bool withFactory) override;
    bool PresetNameExists(const std::string& name) override;
    bool PackNameExists(const std::string& name) override;

private:
    // A key text bound as an integer; false (with the error line of a failed statement) when it is no number.
    bool Key(const std::string& key, const std::string& sql, SqlValue& out) const;
    std::string LookupText(const SqlText& query);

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
    // Renames the rows of the preset root the database was last opened in to this one (a data folder copied or
    // moved whole), so that each preset has one row, naming where it now is; the root is kept as the status
    // "PresetRoot".
    void FollowPresetRoot();
    // Gives this folder's path to the rows that name another data folder's copy of a file this folder holds (a
    // folder copied or moved whole by a database that kept no root), keeping their keys.
    void AdoptRowsOfCopiedFolders(const std::string& root);
    // The statements of the schema whose table or index the file lacks, tables first.
    std::vector<const char*> MissingSchemaStatements();
    void CreateMissingTables();

    std::string mDatabasePath;
    PresetBrowserModelSeams mSeams;
    bool mNewDatabase = false;
    bool mRebuilt = false;
    Database mDatabase;
    std::filesystem::path mPresetRoot;
    std::vector<std::string> mInstrumentKeys;
    // The instrument rows not written yet (the values of their statements), guarded by mPendingMutex.
    mutable std::mutex mPendingMutex;
    std::vector<std::vector<SqlValue>> mPendingInstruments;
    std::atomic<bool> mMigrationDeferred {false};
    PresetDataId mCurrentPreset;
    int32_t mCurrentIndex = -1;
    int32_t mHighlightedIndex = -1;
    std::string mCurrentPath;
    std::vector<PresetListEntry> mResultList;
    std::mt19937 mRandomEngine;
    std::vector<FeaturedEntry> mFeaturedList;
    int32_t mFeaturedRowIndex = -1;
};
} // namespace JuceVelmoraLib
