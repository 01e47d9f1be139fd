// Opening "db.db3": creation, the check of damaged and foreign files, migration of older versions, the
// lock between instances, and the registered instruments.
#include "DatabaseTestSupport.h"

#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"
#include "testkit/LogCapture.h"
#include "testkit/SpecialFiles.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

using JuceVelmoraLib::Database;
using JuceVelmoraLib::PresetBrowserModel;
using JuceVelmoraLib::PresetBrowserModelSeams;
using JuceVelmoraLib::SqlText;
namespace fs = std::filesystem;

namespace
{
// Hands the model the library that dbtest::ShimPath() names. One test below builds its model
// without these seams, and it is the one that expects the library not to be loaded.
PresetBrowserModelSeams WithShim()
{
    PresetBrowserModelSeams seams;
    seams.libraryPath = dbtest::ShimPath();
    return seams;
}

// The constructor does the whole opening: check, migration, table creation and registration.
// OpenModel(path).reset() is therefore enough to leave a finished, closed database on disk for a
// test to damage afterwards. Callers can count on instrument key 87, since "Zorvek" is registered
// each time.
std::unique_ptr<PresetBrowserModel> OpenModel(const std::string& path)
{
    return std::make_unique<PresetBrowserModel>(path, std::vector<std::string> {"Zorvek"}, WithShim());
}

// A file made directly through the layer, closed when the function returns.
void MakeFile(const std::string& path, const std::string& sql)
{
    Database db(path, dbtest::ShimPath());
    // ASSERT_EQ returns from this helper only, so a failed statement marks the test as failed but
    // the caller goes on running. This is also why the helper returns void, which the ASSERT
    // macros require.
    ASSERT_EQ(db.Execute(sql), 0) << sql;
}

// Overwrites bytes in place. There is no O_TRUNC, so whatever lies before and after the written
// range stays: 4096 bytes at offset 4096 replace bytes 4096 to 8191 and nothing else. O_CREAT lets
// the same helper start a file that does not exist yet.
void WriteBytes(const std::string& path, off_t offset, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// The single description of what a current database looks like. The counts and the version are
// exact, so a change to the schema has to be carried over here and into the golden text file. The
// last check also needs the file to have been opened by a model that registers "Zorvek".
void ExpectCurrentSchema(Database& db)
{
    EXPECT_EQ(dbtest::CountSchema(db, "table"), 29);
    EXPECT_EQ(dbtest::CountSchema(db, "index"), 6);
    EXPECT_EQ(db.ExecuteInt("PRAGMA user_version"), 50);
    // group_concat joins rows in the order it receives them, so the sorting sits in the inner
    // query to make "0,1" dependable.
    EXPECT_EQ(db.ExecuteText("SELECT group_concat(value, ',') FROM (SELECT value FROM Booleans ORDER BY value)"),
              "0,1");
    EXPECT_EQ(db.ExecuteText("SELECT name || '/' || display_name || '/' || version || '/' || category_id "
                             "FROM Instruments WHERE key_id = 87"),
              "Zorvek/Zorvek/1/1");
}

// Lists the schema in order of rowid, which for a fresh file follows the order of creation, so a
// comparison also notices tables created in another order. SQLite stores a NULL sql for the
// indexes it makes itself; without coalesce the whole joined line would become NULL and the name
// would be lost.
std::string SchemaText(Database& db)
{
    std::string text;
    db.Execute("SELECT type || ' ' || name || ': ' || coalesce(sql, '') FROM sqlite_master ORDER BY rowid",
               [&](int, char** values, char**) {
                   text += std::string(values[0] ? values[0] : "") + "\n";
                   return 0;
               });
    return text;
}
} // namespace

TEST(PresetDatabaseSchema, StartUpFilesEndCurrentOrAreKept)
{
    // movedAside says that the old file must end up under ".bad" and a new one take its place.
    // current says that the schema is the present one afterwards; the one case with both set to
    // false is a newer file that has to be left as it is.
    struct Case
    {
        const char* label;
        std::function<void(const std::string&)> make;
        bool movedAside;
        bool current;
    };
    const Case cases[] = {
        {"no file", [](const std::string&) {}, false, true},
        {"random bytes",
         [](const std::string& path) {
             // The fixed seed gives the same 4096 bytes on each run, so a failure can be repeated.
             std::mt19937 random(7);
             std::string bytes(4096, '\0');
             for (auto& b : bytes)
                 b = static_cast<char>(random());
             WriteBytes(path, 0, bytes);
         },
         true, true},
        {"foreign file",
         [](const std::string& path) {
             // This is a sound SQLite file with user_version still at 0 and a table that the model
             // does not know. It has to be set aside with its row, not emptied as an older version
             // would be.
             MakeFile(path, "CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('kept')");
         },
         true, true},
        {"version 49 with rows",
         [](const std::string& path) {
             // Packs exists here with fewer columns than the current table, and old_pack is an
             // index the current schema lacks. Both must go during the migration, or the exact
             // counts in ExpectCurrentSchema would not come out.
             MakeFile(path, "CREATE TABLE Packs (key_id INTEGER PRIMARY KEY, name TEXT); "
                            "INSERT INTO Packs (name) VALUES ('Old'); CREATE INDEX old_pack ON Packs(name); "
                            "PRAGMA user_version = 49");
         },
         false, true},
        {"version 50 without tables", [](const std::string& path) { MakeFile(path, "PRAGMA user_version = 50"); },
         false, true},
        {"current version lacking a table and an index",
         [](const std::string& path) {
             // A complete database is created and closed first, so that the drops below are the
             // only difference from a current one. The row 'Mine' then shows that filling the gaps
             // leaves the other tables' contents alone.
             OpenModel(path).reset();
             MakeFile(path, "INSERT INTO Packs (name) VALUES ('Mine'); DROP TABLE Status; DROP INDEX pack_name; "
                            "DROP TABLE Preset_ProductIds");
         },
         false, true},
        {"zeroed page with the check marker",
         [](const std::string& path) {
             OpenModel(path).reset();
             // The first 4096 bytes stay intact, and with them the SQLite header and its version
             // number. The file therefore still presents itself as a current database, and the
             // damage lies further in.
             WriteBytes(path, 4096, std::string(4096, '\0'));
             std::ofstream(path + ".check").flush();
         },
         true, true},
        {"version 51",
         [](const std::string& path) {
             // One above the current version 50. Such a file is opened without being migrated,
             // emptied or moved, and the table Later has to remain its only one.
             MakeFile(path, "CREATE TABLE Later (v TEXT); INSERT INTO Later VALUES ('x'); PRAGMA user_version = 51");
         },
         false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        testkit::TempDir dir;
        const std::string path = (dir.Path() / "db.db3").string();
        c.make(path);
        // Read before the opening, because that may move or rewrite the file. An empty string
        // stands for "no file" here and feeds the IsNewDatabase check below.
        const std::string before = fs::exists(path) ? testkit::ReadFile(path) : "";
        // Capturing starts only after c.make, since some cases open a model of their own there and
        // its messages must not be counted.
        testkit::LogCapture log("database debug\n");
        auto model = OpenModel(path);
        Database& db = model->GetDatabase();
        const auto moved = log.Starting("Preset database " + path + " is damaged (or foreign); moved to " + path +
                                        ".bad and rebuilt");
        EXPECT_EQ(moved.size(), c.movedAside ? 1u : 0u);
        EXPECT_EQ(model->WasRebuilt(), c.movedAside);
        EXPECT_EQ(fs::exists(path + ".bad"), c.movedAside);
        EXPECT_FALSE(fs::exists(path + ".check"));
        // A database counts as new when there was no file or when the old one was set aside. The
        // file of version 49 loses its rows and still does not count as new.
        EXPECT_EQ(model->IsNewDatabase(), c.movedAside || before.empty());
        if (c.current)
            ExpectCurrentSchema(db);
        else
        {
            EXPECT_EQ(db.ExecuteInt("PRAGMA user_version"), 51);
            EXPECT_EQ(db.ExecuteText("SELECT v FROM Later"), "x");
            EXPECT_EQ(dbtest::CountSchema(db, "table"), 1);
        }
        if (std::string(c.label) == "random bytes")
        {
            // The file set aside must be the old one byte for byte, with nothing written to it
            // before the move.
            EXPECT_EQ(testkit::ReadFile(path + ".bad"), before);
        }
        if (std::string(c.label) == "foreign file")
        {
            // Opened through the plain layer, because a model would run its own check on this file
            // and move it again.
            Database bad(path + ".bad", dbtest::ShimPath());
            EXPECT_EQ(bad.ExecuteText("SELECT t FROM notes"), "kept");
        }
        if (std::string(c.label) == "current version lacking a table and an index")
        {
            EXPECT_EQ(db.ExecuteText("SELECT name FROM Packs"), "Mine");
            // Each object that was created again has its own line with its name, for tables and
            // indexes alike.
            EXPECT_EQ(log.Starting("Preset database " + path + " lacked Status; created").size(), 1u);
            EXPECT_EQ(log.Starting("Preset database " + path + " lacked pack_name; created").size(), 1u);
            EXPECT_EQ(log.Starting("Preset database " + path + " lacked Preset_ProductIds; created").size(), 1u);
        }
        if (std::string(c.label) == "version 49 with rows")
        {
            // Migrating from an older version does not carry rows over: 'Old' was inserted before
            // the opening, and the table is empty after it.
            EXPECT_EQ(db.ExecuteInt("SELECT COUNT(*) FROM Packs"), 0);
        }
    }
}

namespace
{
// The parameters are the suffix of the side file and the kind of object placed under that name.
class DamagedWithSpecialSideFile : public testing::TestWithParam<std::tuple<const char*, testkit::SpecialKind>>
{};
} // namespace

// A damaged file with a FIFO, a device or a folder named as one of its side files: the opening never waits on
// it. The marker that cannot be written is named in a line and the file is set aside and rebuilt; a lock that cannot
// be taken (anything but a FIFO, which locks) leaves the file for a later start, with a line.
TEST_P(DamagedWithSpecialSideFile, OpensWithoutWaiting)
{
    const auto [suffix, kind] = GetParam();
    testkit::TempDir dir;
    const std::string path = (dir.Path() / "db.db3").string();
    OpenModel(path).reset();
    // The SQLite header is 100 bytes long, so this overwrites exactly the header, and the file can
    // no longer be recognised as a database.
    WriteBytes(path, 0, std::string(100, 'x'));
    testkit::MakeInPlace(path + suffix, kind);
    testkit::LogCapture log("database debug\n");
    auto model = testkit::WithoutWaiting<std::unique_ptr<PresetBrowserModel>>(
        fs::path(path + suffix), [&] { return OpenModel(path); }, "the opening");
    const bool marker = std::string(suffix) == ".check";
    if (marker)
    {
        EXPECT_TRUE(log.Contains("The check marker " + path + ".check is not written: it is "));
    }
    // Of the six combinations four end in a rebuilt file: ".check" with each of the three kinds,
    // and ".lock" as a FIFO. The other two, ".lock" as a device or a folder, must leave the
    // damaged file where it is.
    if (marker || kind == testkit::SpecialKind::Fifo)
    {
        EXPECT_TRUE(model->WasRebuilt());
        ExpectCurrentSchema(model->GetDatabase());
    }
    else
    {
        EXPECT_FALSE(model->WasRebuilt());
        EXPECT_TRUE(log.Contains("is damaged (or foreign) and locked; left for now"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    SideFiles, DamagedWithSpecialSideFile,
    testing::Combine(testing::Values(".check", ".lock"),
                     testing::Values(testkit::SpecialKind::Fifo, testkit::SpecialKind::Device,
                                     testkit::SpecialKind::Folder)),
    [](const auto& info) {
        // The + 1 skips the leading dot, as GoogleTest accepts only letters, digits and
        // underscores in parameter names: ".check" becomes "check".
        return std::string(std::get<0>(info.param) + 1) + testkit::TestNameOf({std::get<1>(info.param), info.index});
    });

// A FIFO, a device or a folder under the name of one of the library's side files (its journal, its write-ahead
// log and its index): the opening is refused at once, naming it, and never waits on it.
TEST(PresetDatabaseSchema, ASpecialFileAsASideFileOfTheLibraryIsRefusedAtOnce)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        for (const auto kind : {testkit::SpecialKind::Fifo, testkit::SpecialKind::Device, testkit::SpecialKind::Folder})
        {
            SCOPED_TRACE(std::string(suffix) + " as " + testkit::NameOf(kind));
            testkit::TempDir dir;
            const std::string path = (dir.Path() / "db.db3").string();
            // The database itself is complete and closed before the special file is placed, so a
            // refusal can only come from the side file.
            OpenModel(path).reset();
            testkit::MakeInPlace(path + suffix, kind);
            const std::string refusal = testkit::WithoutWaiting<std::string>(fs::path(path + suffix),
                                                                             [&]() -> std::string {
                                                                                 try
                                                                                 {
                                                                                     // The model is dropped as soon as it is built. If no
                                                                                     // exception comes, the function returns "opened",
                                                                                     // which contains neither of the expected phrases, so
                                                                                     // both checks below fail and print it.
                                                                                     OpenModel(path);
                                                                                 }
                                                                                 catch (const std::exception& e)
                                                                                 {
                                                                                     return e.what();
                                                                                 }
                                                                                 return "opened";
                                                                             });
            EXPECT_NE(refusal.find(path + suffix + " is "), std::string::npos) << refusal;
            EXPECT_NE(refusal.find(", not a regular file"), std::string::npos) << refusal;
            // Refusing must not include removing or replacing what was found under that name.
            EXPECT_TRUE(testkit::StillInPlace(path + suffix, kind));
        }
}

TEST(PresetDatabaseSchema, ANewFileHoldsTheGoldenSchema)
{
    testkit::TempDir dir;
    auto model = OpenModel((dir.Path() / "db.db3").string());
    const std::string golden = testkit::ReadFile(std::string(ZORVEK_DB_FIXTURES) + "/preset-database-schema.txt");
    // Compares names, order and the full SQL text, so even a change of spacing in a CREATE
    // statement calls for a new fixture.
    EXPECT_EQ(SchemaText(model->GetDatabase()), golden);

    // Defaulted columns of a bare preset row, and a second start runs no table statement.
    Database& db = model->GetDatabase();
    ASSERT_EQ(db.Execute("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                         "time_last_save) VALUES ('p', 87, 0, 0, '/x', '0')"),
              0);
    // The insert above leaves these four columns out. Their defaults are read joined into one
    // string, so one comparison covers them together.
    EXPECT_EQ(db.ExecuteText("SELECT instrument_variation_key_id || featured_idx || instrument_variation_part1_key_id"
                             " || instrument_variation_part2_key_id FROM Preset_Id"),
              "11000011");
    // The first model has to be closed before the second opens the file. A plain assignment would
    // build the new one while the old one still held the database. The capture begins between the
    // two, so it sees only the second start.
    model.reset();
    testkit::LogCapture log("database debug\n");
    model = OpenModel((dir.Path() / "db.db3").string());
    EXPECT_FALSE(log.Contains("Creating table"));
    EXPECT_EQ(model->GetDatabase().ExecuteInt("SELECT COUNT(*) FROM Preset_Id"), 1);
}

TEST(PresetDatabaseSchema, InstrumentsRegisterByDisplayOrBaseName)
{
    testkit::TempDir dir;
    testkit::LogCapture log("database debug\n");
    // The third name contains an apostrophe, which would end a string literal early if it were
    // pasted into SQL text. It matches no instrument and has to be skipped with a log line, while
    // the keys of the other two come back in the order of the names.
    PresetBrowserModel model((dir.Path() / "db.db3").string(), {"Zorvek", "Tonarium", "Nobody's"}, WithShim());
    EXPECT_EQ(model.GetInstrumentKeys(), std::vector<std::string>({"87", "60"}));
    EXPECT_EQ(log.Starting("No valid instrument id found for instrument: Nobody's").size(), 1u);
    EXPECT_EQ(model.GetDatabase().ExecuteText("SELECT name || '/' || version FROM Instruments WHERE key_id = 60"),
              "Tonarium/5");
}

TEST(PresetDatabaseSchema, WithoutTheLibraryTheModelStillBuilds)
{
    testkit::TempDir dir;
    testkit::LogCapture log("database debug\n");
    dbtest::ScopedProgramData data(false);
    std::unique_ptr<PresetBrowserModel> model;
    // No seams are passed, so the model has to look for the library by itself. It must log the
    // failure and finish building rather than throw.
    ASSERT_NO_THROW(model = std::make_unique<PresetBrowserModel>((dir.Path() / "db.db3").string(),
                                                                 std::vector<std::string> {"Zorvek"}));
    EXPECT_FALSE(model->GetDatabase().IsLoaded());
    EXPECT_EQ(log.Starting("Tables not created correctly :(").size(), 2u);
    // The key is still found although nothing is loaded, so this lookup does not depend on the
    // database.
    EXPECT_EQ(model->GetInstrumentKeys(), std::vector<std::string>({"87"}));
}

// The child half of the next test: once the write lock is held, no file may grow past 64 KiB, so the new
// file's tables cannot be committed.
TEST(PresetDatabaseSchema, ChildCreatesTablesWithoutRoom)
{
    // The argument is empty in an ordinary run, and the test then skips itself. It does its work
    // only when the parent test starts it in a process of its own.
    const std::string path = dbtest::ChildArgument("ZORVEK_DB_NO_ROOM_FILE");
    if (path.empty())
        GTEST_SKIP() << "run by ANewFileWhoseTablesCannotBeCommittedSaysSo";
    testkit::LogCapture log("database debug\n");
    PresetBrowserModelSeams seams = WithShim();
    // The seam is called once the write lock is held, so what happens before that runs without the
    // limit and only the creation of the tables meets it.
    seams.migrationLocked = [] {
        // SIGXFSZ ends the process by default. With the signal ignored, a write beyond the limit
        // fails with EFBIG instead, and the database layer can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 65536 bytes and hold for the whole process until it ends,
        // which is why this cannot run inside the parent.
        const rlimit limit {64 * 1024, 64 * 1024};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    };
    PresetBrowserModel model(path, {"Zorvek"}, seams);
    EXPECT_EQ(log.Starting("Tables not created correctly :(").size(), 1u);
    // No table may remain: the creation is undone as a whole, and the model is still usable enough
    // to be asked.
    EXPECT_EQ(dbtest::CountSchema(model.GetDatabase(), "table"), 0);
}

TEST(PresetDatabaseSchema, ANewFileWhoseTablesCannotBeCommittedSaysSo)
{
    testkit::TempDir dir;
    const std::string path = (dir.Path() / "db.db3").string();
    // What the child finds reaches this process only as its exit status, 0 when none of its checks
    // failed.
    EXPECT_EQ(
        dbtest::RunChildTest("PresetDatabaseSchema.ChildCreatesTablesWithoutRoom", {"ZORVEK_DB_NO_ROOM_FILE=" + path}),
        0);
}

// The child half of the next test: it migrates the file and waits under the write lock until told.
TEST(PresetDatabaseSchema, ChildMigratesUnderTheLock)
{
    const std::string path = dbtest::ChildArgument("ZORVEK_DB_CHILD_FILE");
    if (path.empty())
        GTEST_SKIP() << "run by TwoProcessesMigrateAnOlderFileOnce";
    PresetBrowserModelSeams seams = WithShim();
    // ".locked" tells the parent that the lock is held, and ".go" is the parent's permission to
    // continue. The wait ends after 1000 rounds of 10 ms, about 10 seconds, so a parent that has
    // failed does not leave the child hanging.
    seams.migrationLocked = [&] {
        std::ofstream(path + ".locked").flush();
        for (int i = 0; i < 1000 && !fs::exists(path + ".go"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    PresetBrowserModel model(path, {"Zorvek"}, seams);
    // Written after the child's own migration has finished. A second migration by the other
    // process would empty Packs and take this row with it.
    ASSERT_EQ(model.GetDatabase().Execute("INSERT INTO Packs (name, factory) VALUES ('Written after', 0)"), 0);
}

TEST(PresetDatabaseSchema, TwoProcessesMigrateAnOlderFileOnce)
{
    testkit::TempDir dir;
    const std::string path = (dir.Path() / "db.db3").string();
    MakeFile(path, "CREATE TABLE Old (v TEXT); INSERT INTO Old VALUES ('x'); PRAGMA user_version = 49");

    int childStatus = -1;
    std::thread child([&] {
        childStatus = dbtest::RunChildTest("PresetDatabaseSchema.ChildMigratesUnderTheLock",
                                           {"ZORVEK_DB_CHILD_FILE=" + path});
    });
    // Waits up to 3000 rounds of 10 ms, about 30 seconds, because the child process has to start
    // and open the file before it can report the lock.
    for (int i = 0; i < 3000 && !fs::exists(path + ".locked"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(path + ".locked"));

    // The child logs in its own process, so this captures only what the second instance in this
    // one does.
    testkit::LogCapture log("database debug\n");
    std::unique_ptr<PresetBrowserModel> second;
    std::thread opener([&] { second = OpenModel(path); });
    // The second instance now waits for the write lock the child holds.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(path + ".go").flush();
    // Both threads must be joined before second and childStatus are read. Joining the child also
    // guarantees that its row has been written before it is counted below.
    opener.join();
    child.join();
    ASSERT_EQ(childStatus, 0);
    // The file was at version 49 when the second instance began to wait. It must look at the
    // version again once it has the lock, find 50, and neither empty the database nor create
    // tables.
    EXPECT_FALSE(log.Contains("EmptyDatabase"));
    EXPECT_FALSE(log.Contains("Creating table"));
    ExpectCurrentSchema(second->GetDatabase());
    EXPECT_EQ(second->GetDatabase().ExecuteInt("SELECT COUNT(*) FROM Packs WHERE name = 'Written after'"), 1);
}
