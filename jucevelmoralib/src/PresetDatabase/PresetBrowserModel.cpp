// Construction of the model: opening, checking, repairing and migrating "db.db3", the schema and the
// registered instruments.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"

#include "basictools/CException.h"
#include "jucevelmoralib/src/PresetDatabase/DatabaseLog.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetDatabaseSchema.h"
#include "platform/Clock.h"
#include "platform/FileLock.h"

#include <sys/statvfs.h>

#include <set>
#include <stdexcept>
#include <system_error>

namespace JuceVelmoraLib
{
namespace fs = std::filesystem;

namespace
{
using DatabaseLog::Log;
constexpr int kRepairLockTimeoutMs = 5000;

bool IsRegularFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

void RemoveQuietly(const std::string& path)
{
    std::error_code ec;
    fs::remove(path, ec);
}

// No block left for this user on the file system of the file's folder.
bool IsDiskFull(const std::string& path)
{
    struct statvfs info
    {};
    const fs::path folder = fs::path(path).parent_path();
    return ::statvfs(folder.empty() ? "." : folder.c_str(), &info) == 0 && info.f_bavail == 0;
}

fs::path CanonicalFolderOf(const std::string& databasePath)
{
    const fs::path folder = fs::path(databasePath).parent_path();
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(folder.empty() ? fs::current_path(ec) : folder, ec);
    return ec ? folder : canonical;
}
} // namespace

PresetBrowserModel::PresetBrowserModel(const std::string& databasePath, const std::vector<std::string>& instrumentNames,
                                       PresetBrowserModelSeams seams)
    : mDatabasePath(databasePath), mSeams(std::move(seams)), mNewDatabase(!IsRegularFile(databasePath)),
      mDatabase(mSeams.libraryPath.empty() ? Database(databasePath) : Database(databasePath, mSeams.libraryPath)),
      mPresetRoot(CanonicalFolderOf(mSeams.presetRoot.empty() ? databasePath : mSeams.presetRoot + "/db.db3"))
{
    mFeaturedList.reserve(3);
    mRandomEngine.seed(mSeams.randomSeed ? *mSeams.randomSeed : std::random_device()());
    if (mDatabase.IsLoaded())
        RepairIfBad();
    Migrate();
    // Without its tables every later statement would fail on a missing table: say what is wrong instead.
    if (mDatabase.IsLoaded() && IsDiskFull(mDatabasePath) &&
        mDatabase.ExecuteInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'Status'") == 0)
        throw std::runtime_error("the disk is full, the preset database " + mDatabasePath + " cannot be created");
    AddInstruments(instrumentNames);
    FollowPresetRoot();
}

void PresetBrowserModel::FollowPresetRoot()
{
    if (!mDatabase.IsLoaded())
        return;
    const std::string root = MakeComparablePath(mPresetRoot, true);
    std::string stored;
    uint64_t stamp = 0;
    if (GetStatus("PresetRoot", stored, stamp) != 0)
        return;
    if (stored != root)
    {
        if (!stored.empty())
        {
            // The rows a scan already made for the files here give way: the renamed rows keep their keys, and with
            // them the presets' tags, favourites and playlists. The prefix is compared as text of its own length.
            const std::string old = stored + "/";
            const int result = mDatabase.Execute(
                SqlText("UPDATE OR REPLACE Preset_Id SET file_path = ? || substr(file_path, length(?)) "
                        "WHERE substr(file_path, 1, length(?)) = ?",
                        {root, old, old, old}));
            if (result != 0)
                return; // the same at the next opening
            Log(LogLevel::Notice, "Preset database ", mDatabasePath, ": ", mDatabase.Changes(), " rows of ", stored,
                " now name ", root);
        }
        SetStatus("PresetRoot", root);
    }
    AdoptRowsOfCopiedFolders(root);
}

namespace
{
// The data folder a user preset's path names: the text before "/<instrument>/User/<bank>/<file>", or "" for
// another shape (or the file system's root).
std::string DataFolderOfUserPreset(const std::string& path)
{
    size_t slashes[4] {};
    size_t end = path.size();
    for (size_t& slash : slashes)
    {
        if (end == 0)
            return {};
        slash = path.rfind('/', end - 1);
        if (slash == std::string::npos || slash + 1 >= end)
            return {};
        end = slash;
    }
    if (slashes[3] == 0 || path.compare(slashes[2] + 1, slashes[1] - slashes[2] - 1, "User") != 0)
        return {};
    return path.substr(0, slashes[3]);
}
} // namespace

void PresetBrowserModel::AdoptRowsOfCopiedFolders(const std::string& root)
{
    struct Row
    {
        int64_t key = 0;
        std::string path;
        bool user = false;
    };
    std::vector<Row> rows;
    const std::string inRoot = root + "/";
    const int read = mDatabase.Execute(
        SqlText("SELECT pi.key_id, pi.file_path, COALESCE(p.factory, 1) FROM Preset_Id pi LEFT JOIN Packs p ON "
                "p.key_id = pi.pack WHERE substr(pi.file_path, 1, length(?)) <> ?",
                {inRoot, inRoot}),
        [&](int columns, char** values, char**) {
            Row row;
            if (columns == 3 && values[0] && values[1] && ParseKey(values[0], row.key))
            {
                row.path = values[1];
                row.user = values[2] && std::string(values[2]) == "0";
                rows.push_back(std::move(row));
            }
            return 0;
        });
    if (read != 0)
        return;
    // The other folders are known only by their user presets' rows: a factory bank's rows (the bundle's) name
    // no folder, and a row keeps its path unless this folder holds the file it names below its folder.
    std::set<std::string> folders;
    for (const Row& row : rows)
        if (row.user)
            if (std::string folder = DataFolderOfUserPreset(row.path); !folder.empty() && folder != root)
                folders.insert(std::move(folder));
    if (folders.empty())
        return;
    std::vector<std::pair<int64_t, std::string>> moves;
    for (const Row& row : rows)
        for (const std::string& folder : folders)
        {
            if (row.path.size() <= folder.size() + 1 || row.path.compare(0, folder.size(), folder) != 0 ||
                row.path[folder.size()] != '/')
                continue;
            std::string target = root + row.path.substr(folder.size());
            if (IsRegularFile(target))
            {
                moves.emplace_back(row.key, std::move(target));
                break;
            }
        }
    if (moves.empty())
        return;
    ScopedTransaction transaction(mDatabase, ScopedTransaction::Mode::Immediate);
    if (!transaction.IsActive())
        return; // the same at the next opening
    // A row a scan already made for the file here gives way, as in the rename of a whole root.
    for (const auto& [key, target] : moves)
        if (mDatabase.Execute(
                SqlText("UPDATE OR REPLACE Preset_Id SET file_path = ? WHERE key_id = ?", {target, key})) != 0)
            return;
    if (!transaction.Commit())
        return;
    std::string names;
    for (const std::string& folder : folders)
        names += (names.empty() ? "" : ", ") + folder;
    Log(LogLevel::Notice, "Preset database ", mDatabasePath, ": ", moves.size(), " rows of ", names, " now name ",
        root);
}

PresetBrowserModel::~PresetBrowserModel() = default;

int64_t PresetBrowserModel::Now() const
{
    return mSeams.clock ? mSeams.clock() : platform::WallTick100ns() / 10000000;
}

PresetBrowserModel::FileState PresetBrowserModel::CheckFile()
{
    std::string schema;
    const int rc = mDatabase.Execute("PRAGMA schema_version", Database::SingleValueCallback, &schema);
    if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB)
        return FileState::Damaged;
    if (IsRegularFile(mDatabasePath + ".check"))
    {
        std::vector<std::string> answers;
        const int checked = mDatabase.Execute("PRAGMA quick_check", Database::NameListCallback, &answers);
        if (checked != 0 || answers.size() != 1 || answers.front() != "ok")
            return FileState::Damaged;
        RemoveQuietly(mDatabasePath + ".check");
    }
    const int version = mDatabase.ExecuteInt("PRAGMA user_version");
    const int tables = mDatabase.ExecuteInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'");
    if (version == 0 && tables > 0)
        return FileState::Foreign;
    return FileState::Usable;
}

void PresetBrowserModel::RepairIfBad()
{
    if (CheckFile() == FileState::Usable)
        return;
    // Another instance may be repairing the same file: one at a time, and look again under the lock.
    mDatabase.CloseMainConnection();
    platform::FileLock lock;
    if (!lock.Lock(mDatabasePath + ".lock", kRepairLockTimeoutMs))
    {
        Log(LogLevel::Error, "Preset database ", mDatabasePath, " is damaged (or foreign) and locked; left for now");
        mDatabase.ReopenMainConnection();
        return;
    }
    mDatabase.ReopenMainConnection();
    if (CheckFile() == FileState::Usable)
        return;
    MoveAsideAndReopen();
}

void PresetBrowserModel::MoveAsideAndReopen()
{
    mDatabase.CloseMainConnection();
    const std::string bad = mDatabasePath + ".bad";
    // The three files move together, so an old write-ahead log never replays into the new file.
    for (const char* suffix : {"", "-wal", "-shm"})
        RemoveQuietly(bad + suffix);
    for (const char* suffix : {"", "-wal", "-shm"})
    {
        std::error_code ec;
        if (fs::exists(mDatabasePath + suffix, ec))
            fs::rename(mDatabasePath + suffix, bad + suffix, ec);
    }
    RemoveQuietly(mDatabasePath + ".check");
    Log(LogLevel::Error, "Preset database ", mDatabasePath, " is damaged (or foreign); moved to ", bad, " and rebuilt");
    mDatabase.ReopenMainConnection();
    mRebuilt = true;
    mNewDatabase = true;
}

void PresetBrowserModel::Migrate()
{
    const auto tableCount = [this] {
        return mDatabase.ExecuteInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'");
    };
    if (!mDatabase.IsLoaded())
    {
        // As the schema's procedure without a library: every statement fails, the creation runs twice.
        if (mDatabase.ExecuteInt("PRAGMA user_version") < kSchemaVersion)
            CreateTables();
        if (tableCount() == 0)
            CreateTables();
        return;
    }
    const bool wasDeferred = mMigrationDeferred.exchange(false);
    const int found = mDatabase.ExecuteInt("PRAGMA user_version");
    // A later version is left as it is; the current one only when it lacks none of the schema.
    if (found >= kSchemaVersion && tableCount() > 0 && (found > kSchemaVersion || MissingSchemaStatements().empty()))
        return;

    bool dropped = false;
    bool failed = false;
    {
        ScopedTransaction transaction(mDatabase, ScopedTransaction::Mode::Immediate);
        if (!transaction.IsActive())
        {
            mMigrationDeferred = IsLockedResult(transaction.BeginResult());
            // Said once: the catch-up tries again every moment while the lock lasts.
            if (!wasDeferred || !mMigrationDeferred)
                Log(mMigrationDeferred ? LogLevel::Warning : LogLevel::Error, "Preset database ", mDatabasePath,
                    mMigrationDeferred ? " is locked by another connection; its migration waits for the lock"
                                       : " could not be locked for its migration; left as it is for this run");
            return;
        }
        if (mSeams.migrationLocked)
            mSeams.migrationLocked();
        const int version = mDatabase.ExecuteInt("PRAGMA user_version");
        if (version > 0 && version < kSchemaVersion)
        {
            Log(LogLevel::Notice, "EmptyDatabase");
            failed = !mDatabase.DropIndexesAndTables();
            dropped = true;
        }
        bool created = false;
        if (!failed && (version < kSchemaVersion || tableCount() == 0))
        {
            CreateTables();
            created = true;
        }
        else if (!failed && version == kSchemaVersion)
            CreateMissingTables();
        if (!failed && !transaction.Commit())
        {
            failed = true;
            // The creation joined this transaction, so its failed commit is this one.
            if (created)
                Log(LogLevel::Error, "Tables not created correctly :(");
        }
    }
    if (failed && dropped)
    {
        // An older file that cannot be emptied is rebuilt like a damaged one.
        MoveAsideAndReopen();
        CreateTables();
        return;
    }
    if (dropped)
        mDatabase.Execute("VACUUM");
}

void PresetBrowserModel::CreateTables()
{
    ScopedTransaction transaction(mDatabase, ScopedTransaction::Mode::Deferred, ScopedTransaction::Nesting::Join);
    try
    {
        for (const auto& table : PresetDatabaseSchema::Tables())
        {
            Log(LogLevel::Notice, "Creating table ", table.label, " : ");
            mDatabase.Execute(table.sql);
            Log(LogLevel::Notice, "-> success");
        }
        for (const char* index : PresetDatabaseSchema::Indexes())
            mDatabase.Execute(index);
        mDatabase.Execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
        // Inside the migration's transaction this object is inactive and the migration commits.
        if (transaction.IsActive() && !transaction.Commit())
            Log(LogLevel::Error, "Tables not created correctly :(");
    }
    catch (const std::runtime_error&)
    {
        Log(LogLevel::Notice, "-> fail");
        throw;
    }
}

std::vector<const char*> PresetBrowserModel::MissingSchemaStatements()
{
    std::vector<std::string> names;
    mDatabase.Execute("SELECT name FROM sqlite_master WHERE type IN ('table', 'index')", Database::NameListCallback,
                      &names);
    const std::set<std::string> present(names.begin(), names.end());
    // Tables first: an index may belong to a missing table.
    std::vector<const char*> missing;
    for (const auto& table : PresetDatabaseSchema::Tables())
        if (present.count(PresetDatabaseSchema::CreatedName(table.sql)) == 0)
            missing.push_back(table.sql);
    for (const char* index : PresetDatabaseSchema::Indexes())
        if (present.count(PresetDatabaseSchema::CreatedName(index)) == 0)
            missing.push_back(index);
    return missing;
}

void PresetBrowserModel::CreateMissingTables()
{
    for (const char* sql : MissingSchemaStatements())
    {
        Log(LogLevel::Warning, "Preset database ", mDatabasePath, " lacked ", PresetDatabaseSchema::CreatedName(sql),
            "; created");
        mDatabase.Execute(sql);
    }
}

namespace
{
// A row that already holds these values is left alone, so that an unchanged start writes nothing.
const char* const kInsertInstrument =
    "INSERT INTO Instruments (key_id, name, display_name, version, category_id) VALUES (?, ?, ?, ?, ?) "
    "ON CONFLICT(key_id) DO UPDATE SET name = excluded.name, display_name = excluded.display_name, "
    "version = excluded.version, category_id = excluded.category_id WHERE name IS NOT excluded.name OR "
    "display_name IS NOT excluded.display_name OR version IS NOT excluded.version OR "
    "category_id IS NOT excluded.category_id";
} // namespace

void PresetBrowserModel::AddInstruments(const std::vector<std::string>& instrumentNames)
{
    mInstrumentKeys.clear();
    if (instrumentNames.empty())
        return;
    Log(LogLevel::Notice, "Adding Instruments : ");
    for (const auto& name : instrumentNames)
    {
        uint32_t id = InstrumentCatalog::FindIdByDisplayName(name);
        if (id == 0)
            id = InstrumentCatalog::FindIdByName(name);
        if (id == 0)
        {
            Log(LogLevel::Notice, "No valid instrument id found for instrument: ", name);
            continue;
        }
        const InstrumentRecord& record = InstrumentCatalog::Get(id);
        if (record.name.empty())
            THROW_CEXCEPTION("ERROR: Instrument name is not defined");
        if (record.version == 0)
            THROW_CEXCEPTION("ERROR: Instrument major version will never be 0");
        const auto overrides = InstrumentNameOverrides().find(id);
        const std::string display = overrides != InstrumentNameOverrides().end() ? overrides->second : record.name;
        std::vector<SqlValue> values {int64_t(id), name, display, std::to_string(record.version),
                                      int64_t(record.category)};
        if (IsLockedResult(mDatabase.Execute(SqlText(kInsertInstrument, values))))
        {
            Log(LogLevel::Notice, "Instrument ", name, " waits for the lock another connection holds");
            std::lock_guard<std::mutex> lock(mPendingMutex);
            mPendingInstruments.push_back(std::move(values));
        }
        mInstrumentKeys.push_back(std::to_string(id));
    }
    Log(LogLevel::Notice, "-> success");
}

bool PresetBrowserModel::AddPendingInstruments()
{
    std::lock_guard<std::mutex> lock(mPendingMutex);
    while (!mPendingInstruments.empty())
    {
        if (IsLockedResult(mDatabase.Execute(SqlText(kInsertInstrument, mPendingInstruments.front()))))
            return false;
        mPendingInstruments.erase(mPendingInstruments.begin());
    }
    return true;
}

bool PresetBrowserModel::MigrateIfDeferred()
{
    if (mMigrationDeferred)
        Migrate();
    return !mMigrationDeferred;
}

bool PresetBrowserModel::HasPendingInstruments() const
{
    std::lock_guard<std::mutex> lock(mPendingMutex);
    return !mPendingInstruments.empty();
}
} // namespace JuceVelmoraLib
