// The SQLite connection layer: loading, connections, bound statements, transactions and busy handling,
// on real files in temporary folders.
#include "DatabaseTestSupport.h"

#include "testkit/LogCapture.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

using JuceVelmoraLib::Database;
using JuceVelmoraLib::EscapeLikeOperand;
using JuceVelmoraLib::EscapeSqlQuotes;
using JuceVelmoraLib::ScopedTransaction;
using JuceVelmoraLib::SqlText;
using JuceVelmoraLib::SqlValue;
namespace fs = std::filesystem;

namespace
{
// Ends in a slash because file names are appended to it directly. It also serves as the prefix
// that a resolved library path must start with.
const char* const kDebianFolder = "/usr/lib/x86_64-linux-gnu/";

// Finds out which file on disk really defines the function held in the open slot. The result is
// empty when the slot holds nothing of the expected type, and an empty text then fails the prefix
// checks of the callers instead of crashing them.
std::string OpenSlotFile(Database& db)
{
    // target() yields a pointer to the stored function pointer, and only if the stored type
    // matches this signature exactly. Hence the null check, and the extra dereference that turns
    // it into the function's address.
    auto* target = db.open.target<int (*)(const char*, sqlite3**)>();
    return target ? platform::ModuleFileOf(reinterpret_cast<const void*>(*target)) : "";
}

// The user pointer must be an int that the caller has set to a start value. Returning 0 asks for
// the next row.
int CountRows(void* user, int, char**, char**)
{
    ++*static_cast<int*>(user);
    return 0;
}

// Owns the folder, not the database: Path() names a file that does not exist until a connection
// creates it. Declare it before the Database that uses it, so the connection is closed before the
// folder goes away.
struct DbFile
{
    testkit::TempDir dir;
    std::string Path() const { return (dir.Path() / "db.db3").string(); }
};
} // namespace

// Covers the lookup without an explicit library path. The one-argument constructor searches the
// ProgramData folder, so the ScopedProgramData has to exist before the Database is built.
TEST(DatabaseLoading, TheSharedFolderLibraryResolvesToDebiansSqlite)
{
    dbtest::ScopedProgramData data;
    DbFile file;
    Database db(file.Path());
    ASSERT_TRUE(db.IsLoaded());
    EXPECT_TRUE(static_cast<bool>(db.exec_blob));
    // rfind with position 0 can match only at the start, so this is a "starts with" test. The
    // library was found in the Shared folder, yet the open function must come from a file in
    // Debian's folder.
    EXPECT_EQ(OpenSlotFile(db).rfind(kDebianFolder, 0), 0u) << OpenSlotFile(db);
    EXPECT_EQ(db.Execute("CREATE TABLE t (v TEXT)"), 0);
    EXPECT_TRUE(fs::is_regular_file(file.Path()));

    // The shim's own entry point hands over each value's length, a blob's zero bytes included.
    std::vector<int> lengths;
    // The lambda captures nothing, so it converts to a plain C callback and gets the vector
    // through the user pointer. A NULL column is recorded as -1 to keep it apart from an empty
    // value of length 0.
    const auto collect = [](void* user, int columns, char** values, char**, int* sizes) {
        for (int c = 0; c < columns; ++c)
            static_cast<std::vector<int>*>(user)->push_back(values[c] ? sizes[c] : -1);
        return 0;
    };
    char* error = nullptr;
    // Both statements of the text feed the same callback. The blob gives 3 although it starts with
    // a zero byte, 'abc' gives 3, NULL gives -1, and the number 12 arrives as a text of 2
    // characters.
    EXPECT_EQ(db.exec_blob(db.GetConnection(), "SELECT x'00ff00', 'abc', NULL; SELECT 12", collect, &lengths, &error),
              0);
    EXPECT_EQ(lengths, std::vector<int>({3, 3, -1, 2}));
    // A callback that returns non-zero stops the run, which is reported as SQLITE_ABORT rather
    // than as success.
    EXPECT_EQ(db.exec_blob(
                  db.GetConnection(), "SELECT 1", [](void*, int, char**, char**, int*) { return 1; }, nullptr, &error),
              SQLITE_ABORT);
    // The message was allocated by the library, so it goes back through the library's own free
    // slot and not through the C runtime's.
    db.free(error);
}

// The child half of the next test: it reports the file that defines the open slot.
TEST(DatabaseLoading, ChildReportsWhereOpenComesFrom)
{
    // The variable is set only by the parent test. In an ordinary run of the whole binary this
    // test has nowhere to report to and skips itself.
    const std::string out = dbtest::ChildArgument("ZORVEK_DB_CHILD_OUT");
    if (out.empty())
        GTEST_SKIP() << "run by DecoyOnTheLibraryPathIsNeverUsed";
    DbFile file;
    Database db(file.Path(), dbtest::ShimPath());
    // The reason for a failed load is written out as well, so the parent's failure message shows
    // it in place of a path.
    std::ofstream(out) << (db.IsLoaded() ? OpenSlotFile(db) : std::string("not loaded"));
}

// Needs a child process because the dynamic loader takes LD_LIBRARY_PATH from the environment a
// process starts with; setting it in the running test would come too late.
TEST(DatabaseLoading, DecoyOnTheLibraryPathIsNeverUsed)
{
    testkit::TempDir decoy;
    // The decoy is a complete, working SQLite. A lookup by bare name would load it without any
    // error, so only the path reported by the child can tell the two apart.
    fs::copy_file(fs::canonical(std::string(kDebianFolder) + "libsqlite3.so.0"), decoy.Path() / "libsqlite3.so.0");
    const std::string out = (decoy.Path() / "report.txt").string();
    // A status of 0 alone proves little, since a skipped test also exits with 0. The check of the
    // reported path below is what decides.
    ASSERT_EQ(dbtest::RunChildTest("DatabaseLoading.ChildReportsWhereOpenComesFrom",
                                   {"LD_LIBRARY_PATH=" + decoy.Path().string(), "ZORVEK_DB_CHILD_OUT=" + out}),
              0);
    const std::string reported = testkit::ReadFile(out);
    EXPECT_EQ(reported.rfind(kDebianFolder, 0), 0u) << reported;
}

// The stock library lacks the shim's additional entry point. That slot is optional: it stays
// empty, while the connection loads and runs queries as usual.
TEST(DatabaseLoading, ALibraryWithoutTheBlobExecStillLoads)
{
    testkit::TempDir shared;
    // The link gives the stock library the shim's file name, so only its exported functions differ
    // from the normal case.
    fs::create_symlink(std::string(kDebianFolder) + "libsqlite3.so.0", shared.Path() / "libsqlite.so");
    DbFile file;
    Database db(file.Path(), (shared.Path() / "libsqlite.so").string());
    ASSERT_TRUE(db.IsLoaded());
    EXPECT_FALSE(static_cast<bool>(db.exec_blob));
    EXPECT_EQ(db.ExecuteInt("SELECT 7"), 7);
}

// Each case fails at a later stage than the one before: finding a folder, finding the file,
// loading it, and resolving its functions. Whatever the stage, the object must still be
// constructed and must answer every call below without running anything.
TEST(DatabaseLoading, WithoutTheLibraryNothingRunsAndNothingThrows)
{
    testkit::TempDir dir;
    // The file exists but is filled with the letter z, so it gets past the check for a missing
    // file and fails only when it is loaded.
    const auto notALibrary = dir.Write("x64/libsqlite.so", std::string(4096, 'z'));
    struct Case
    {
        const char* label;
        std::string library; // empty: looked up in a ProgramData folder without the shim
        const char* logged;
    };
    const Case cases[] = {
        {"no Shared folder holds it", "", "ERROR : unable to find sqlite folder"},
        {"missing file", (dir.Path() / "none.so").string(), "Failed to find sqlite dynamic library "},
        {"not a library", notALibrary.string(), "Condition failed  => "},
        {"no sqlite functions", std::string(kDebianFolder) + "libz.so.1", "Failed to load sqlite functions"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Created anew for each case and before the Database, so it sees the constructor's
        // messages and none from an earlier case.
        testkit::LogCapture log("database debug\n");
        // Passing false leaves the folder without a shim, which is what the first case needs. The
        // other cases name their library and do not depend on the lookup.
        dbtest::ScopedProgramData data(false);
        DbFile file;
        std::unique_ptr<Database> db;
        // The object is held by pointer so that it can be built inside the assertion and still be
        // used after it.
        ASSERT_NO_THROW(db = c.library.empty() ? std::make_unique<Database>(file.Path())
                                               : std::make_unique<Database>(file.Path(), c.library));
        EXPECT_FALSE(db->IsLoaded());
        EXPECT_EQ(log.Starting(c.logged).size(), 1u);
        int rows = 0;
        // Both forms of Execute, plain text and bound values, return the same special code and
        // never call the row callback, so the row count stays 0.
        EXPECT_EQ(db->Execute("SELECT 1", CountRows, &rows), Database::kNotLoaded);
        EXPECT_EQ(db->Execute(SqlText("SELECT ?", {int64_t(1)}), CountRows, &rows), Database::kNotLoaded);
        EXPECT_EQ(rows, 0);
        EXPECT_EQ(db->ExecuteInt("SELECT 1"), 0);
        EXPECT_FALSE(db->EmptyDatabase());
        EXPECT_NO_THROW(db->OpenThreadConnection());
        EXPECT_EQ(db->GetConnection(), nullptr);
        db->CloseThreadConnection();
        {
            // No transaction could begin, so Commit reports false, and leaving the block must
            // cause no trouble either.
            ScopedTransaction transaction(*db);
            EXPECT_FALSE(transaction.Commit());
        }
        // Without a library no connection was opened, so not even an empty database file may
        // appear.
        EXPECT_FALSE(fs::exists(file.Path()));
    }
}

// SQLite creates a missing file but not missing folders, so this path cannot be opened. Unlike a
// library that fails to load, this failure leaves the constructor as an exception.
TEST(DatabaseLoading, AFileThatCannotBeOpenedThrowsDatabaseError)
{
    testkit::TempDir dir;
    try
    {
        Database db((dir.Path() / "missing/folder/db.db3").string(), dbtest::ShimPath());
        // Reached only if the constructor returns normally.
        FAIL() << "no error";
    }
    catch (const JuceVelmoraLib::DatabaseError& e)
    {
        EXPECT_NE(e.ResultCode(), 0);
        EXPECT_EQ(std::string(e.what()).rfind("Failed to open/create database : " + dir.Path().string(), 0), 0u);
    }
}

// The journal mode is stored in the database file itself, so a second opening finds WAL already in
// place and must not issue the switch again.
TEST(DatabaseConnection, TheMainConnectionRunsInWalModeSetOnce)
{
    DbFile file;
    {
        testkit::LogCapture log("database debug\n");
        // The inner block closes this connection before the file is opened a second time, so the
        // second Database relies only on what the file has kept.
        Database db(file.Path(), dbtest::ShimPath());
        EXPECT_EQ(db.ExecuteText("PRAGMA journal_mode"), "wal");
        EXPECT_TRUE(log.Contains("[execute] PRAGMA journal_mode=WAL"));
        // SQLite reads a negative cache size as KiB instead of pages, so this asks for about 20
        // MB.
        EXPECT_TRUE(log.Contains("[execute] PRAGMA cache_size=-20000"));
    }
    testkit::LogCapture log("database debug\n");
    Database again(file.Path(), dbtest::ShimPath());
    EXPECT_FALSE(log.Contains("[execute] PRAGMA journal_mode=WAL"));
    EXPECT_EQ(again.GetBusyTimeout(), 1000);
}

// Also fixes the fallback: no row, NULL, a row of two columns, text without leading digits and a
// failing statement all give 0. A caller therefore cannot tell these apart from a stored 0.
TEST(DatabaseConnection, ExecuteIntReadsTheLastOneColumnRow)
{
    DbFile file;
    Database db(file.Path(), dbtest::ShimPath());
    ASSERT_EQ(db.Execute("CREATE TABLE n (v INTEGER); INSERT INTO n VALUES (3),(9),(4)"), 0);
    // Rows overwrite each other, so the ordered query 3, 4, 9 yields 9. Text is read up to its
    // first non-digit: '12x' gives 12, while 'x12' gives 0.
    const std::pair<const char*, int> cases[] = {
        {"SELECT v FROM n WHERE v > 100", 0},
        {"SELECT NULL", 0},
        {"SELECT 5, 6", 0},
        {"SELECT v FROM n ORDER BY v", 9},
        {"SELECT 'x12'", 0},
        {"SELECT '12x'", 12},
        {"SELECT nothing FROM nowhere", 0},
        {"SELECT -2147483648", INT32_MIN},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(db.ExecuteInt(sql), expected) << sql;
}

TEST(DatabaseStatements, EscapeHelpersTouchOnlyTheirCharacters)
{
    // Quotes are doubled and everything else passes through byte by byte, LIKE wildcards and
    // multi-byte characters included. Two quotes become four, as existing pairs get no special
    // treatment.
    const std::pair<std::string, std::string> quotes[] = {
        {"", ""}, {"a'b", "a''b"}, {"''", "''''"}, {"plain %_\\", "plain %_\\"}, {"Dämon'", "Dämon''"}};
    for (const auto& [in, out] : quotes)
        EXPECT_EQ(EscapeSqlQuotes(in), out);
    // The backslash is the escape character and so must be escaped itself. A quote stays single
    // here because the operand is bound as a value and is not pasted into the SQL text.
    const std::pair<std::string, std::string> likes[] = {
        {"a_c", "a\\_c"}, {"100%", "100\\%"}, {"x\\y", "x\\\\y"}, {"a'b", "a'b"}, {"", ""}};
    for (const auto& [in, out] : likes)
        EXPECT_EQ(EscapeLikeOperand(in), out);
    int64_t key = 0;
    EXPECT_TRUE(JuceVelmoraLib::ParseKey("42", key));
    EXPECT_EQ(key, 42);
    // A key must be a number from its first character to its last, which rules out the leading
    // space and the trailing letter. The last entry has 20 digits and is too large for 64 bits.
    for (const char* bad : {"", "4x", " 4", "x", "99999999999999999999"})
        EXPECT_FALSE(JuceVelmoraLib::ParseKey(bad, key)) << bad;
}

// The names are chosen to change the statement, or to match too much, if they were ever treated as
// SQL or as a pattern instead of plain values.
TEST(DatabaseStatements, BoundValuesRoundTripAndNeverReachTheLog)
{
    DbFile file;
    Database db(file.Path(), dbtest::ShimPath());
    ASSERT_EQ(db.Execute("CREATE TABLE names (name TEXT UNIQUE, n INTEGER, r REAL)"), 0);
    // Kept as one text, so that a dropped or altered table shows up in a single comparison after
    // the inserts.
    const std::string schema = db.ExecuteText("SELECT group_concat(sql, ';') FROM sqlite_master");

    testkit::LogCapture log("database debug\n");
    const std::vector<std::string> names = {
        "a'b", "x' OR '1'='1", "'; DROP TABLE names; --", "%", "_", "\\", "Dämon", "Rock'n'Roll", "a_c", "abc", ""};
    for (const auto& name : names)
        ASSERT_EQ(
            db.Execute(SqlText("INSERT INTO names (name, n, r) VALUES (?, ?, ?)", {name, int64_t(1) << 40, 0.25})), 0)
            << name;
    for (const auto& name : names)
    {
        EXPECT_EQ(db.ExecuteText(SqlText("SELECT name FROM names WHERE name = ?", {name})), name);
        EXPECT_EQ(db.ExecuteInt64(SqlText("SELECT n FROM names WHERE name = ?", {name})), int64_t(1) << 40);
    }
    EXPECT_EQ(db.ExecuteInt("SELECT COUNT(*) FROM names"), static_cast<int>(names.size()));
    EXPECT_EQ(db.ExecuteText("SELECT group_concat(sql, ';') FROM sqlite_master"), schema);
    // A nullptr is bound as a real NULL, not as an empty text, for which the answer would be 0.
    EXPECT_EQ(db.ExecuteInt(SqlText("SELECT ? IS NULL", {nullptr})), 1);
    EXPECT_EQ(db.ExecuteText(SqlText("SELECT r FROM names WHERE name = ?", {std::string("%")})), "0.25");

    // LIKE operands: the wildcards of the word match only themselves.
    std::vector<std::string> found;
    // Builds the pattern from the escaped word between two open wildcards, so "a_c" becomes
    // %a\_c%. The result list is shared by all calls and must be cleared first.
    const auto like = [&](const std::string& word) {
        found.clear();
        db.Execute(SqlText("SELECT name FROM names WHERE name LIKE ? ESCAPE '\\' ORDER BY name",
                           {"%" + EscapeLikeOperand(word) + "%"}),
                   Database::NameListCallback, &found);
        return found;
    };
    // An unescaped underscore would match any character and bring in "abc" as well.
    EXPECT_EQ(like("a_c"), std::vector<std::string>({"a_c"}));
    EXPECT_EQ(like("%"), std::vector<std::string>({"%"}));
    EXPECT_EQ(like("\\"), std::vector<std::string>({"\\"}));
    // Two names contain an underscore. The lone "_" sorts first because its byte value is below
    // that of "a".
    EXPECT_EQ(like("_"), std::vector<std::string>({"_", "a_c"}));

    for (const auto& line : log.Lines())
    {
        // Bound values may appear at debug level only; the lines of all other levels are searched
        // for fragments of the names.
        if (line.level == "debug")
            continue;
        for (const auto& name : {"Dämon", "Rock'n'Roll", "DROP TABLE names", "OR '1'='1"})
            EXPECT_EQ(line.message.find(name), std::string::npos) << line.level << ": " << line.message;
    }
    // Shows that the values were in fact logged at debug level; otherwise the loop above could
    // pass simply because nothing was written.
    EXPECT_TRUE(log.Contains("[execute] values: "));
}

TEST(DatabaseStatements, MisusedPlaceholdersRunNothing)
{
    DbFile file;
    Database db(file.Path(), dbtest::ShimPath());
    ASSERT_EQ(db.Execute("CREATE TABLE t (v TEXT)"), 0);
    testkit::LogCapture log("database debug\n");
    // The cases are too few values, too many values, and a placeholder in a text of two
    // statements, once in the second and once in the first.
    const std::pair<const char*, std::vector<SqlValue>> cases[] = {
        {"INSERT INTO t VALUES (?)", {}},
        {"INSERT INTO t VALUES (?)", {std::string("a"), std::string("b")}},
        {"INSERT INTO t VALUES ('first'); INSERT INTO t VALUES (?)", {std::string("a")}},
        {"INSERT INTO t VALUES (?); INSERT INTO t VALUES ('second')", {std::string("a")}},
    };
    for (const auto& [sql, values] : cases)
        EXPECT_EQ(db.Execute(SqlText(sql, values)), SQLITE_MISUSE) << sql;
    // The count of 0 shows that the refusal comes before anything runs. In the third case even the
    // constant first insert must have no effect.
    EXPECT_EQ(db.ExecuteInt("SELECT COUNT(*) FROM t"), 0);
    EXPECT_EQ(log.Starting("[execute] query failed with error code 21").size(), 4u);

    // A text of constant statements runs each in turn; a failing one stops the rest.
    EXPECT_EQ(db.Execute("INSERT INTO t VALUES ('a'); INSERT INTO t VALUES ('b');"), 0);
    // There is no surrounding transaction, so 'c' is already committed when the second statement
    // fails and stays in the table. 'd' is never reached.
    EXPECT_EQ(db.Execute("INSERT INTO t VALUES ('c'); INSERT INTO nowhere VALUES (1); INSERT INTO t VALUES ('d')"),
              SQLITE_ERROR);
    EXPECT_EQ(db.ExecuteText("SELECT group_concat(v, '') FROM t"), "abc");
    EXPECT_TRUE(log.Contains("[execute] query failed with error code 1 (no such table: nowhere): "));
}

TEST(DatabaseStatements, AReaderThatThrowsOrStopsEndsItsStatementCleanly)
{
    DbFile file;
    Database db(file.Path(), dbtest::ShimPath());
    ASSERT_EQ(db.Execute("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1),(2),(3)"), 0);
    testkit::LogCapture log("database debug\n");
    const SqlText query("SELECT v FROM t WHERE v > ?", {int64_t(0)});
    int seen = 0;
    // The exception must not pass through the library's C code or out of Execute. It is turned
    // into an error code, and the reader is not called for a second row.
    EXPECT_EQ(db.Execute(query,
                         [&](int, char**, char**) -> int {
                             ++seen;
                             throw std::runtime_error("reader failed");
                         }),
              SQLITE_ERROR);
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(log.Contains("[execute] PREVIOUS CMD THROW"));
    EXPECT_EQ(db.Execute(query, [&](int, char**, char**) { return 1; }), SQLITE_ABORT);

    // The statement was reset: a writer on another connection commits, and the query runs again whole.
    Database other(file.Path(), dbtest::ShimPath());
    EXPECT_EQ(other.Execute("INSERT INTO t VALUES (4)"), 0);
    std::vector<std::string> all;
    // A statement left half stepped would hold its old view of the file, and this query would then
    // miss the 4 written by the other connection.
    EXPECT_EQ(db.Execute(query, Database::NameListCallback, &all), 0);
    EXPECT_EQ(all, std::vector<std::string>({"1", "2", "3", "4"}));

    // A reader may run the same statement again while the outer one is stepping.
    std::vector<std::string> inner;
    // The outer query has four rows and the inner one finds only the 4 each time, hence four
    // entries. If both shared one running statement, the inner call would rebind and rewind the
    // outer one.
    EXPECT_EQ(db.Execute(query,
                         [&](int, char**, char**) {
                             db.Execute(SqlText("SELECT v FROM t WHERE v > ?", {int64_t(3)}),
                                        Database::NameListCallback, &inner);
                             return 0;
                         }),
              0);
    EXPECT_EQ(inner, std::vector<std::string>(4, "4"));
}

// SQLite has no nested BEGIN, so an inner object stays inactive. Its Commit returns false and its
// destructor must not roll back, because the transaction belongs to the outer object.
TEST(DatabaseTransactions, NestedObjectsJoinTheOuterTransaction)
{
    DbFile file;
    Database db(file.Path(), dbtest::ShimPath());
    ASSERT_EQ(db.Execute("CREATE TABLE t (v INTEGER)"), 0);
    testkit::LogCapture log("database debug\n");
    {
        ScopedTransaction outer(db);
        db.Execute("INSERT INTO t VALUES (1)");
        {
            ScopedTransaction inner(db);
            EXPECT_FALSE(inner.IsActive());
            db.Execute("INSERT INTO t VALUES (2)");
            EXPECT_FALSE(inner.Commit());
        }
        EXPECT_FALSE(log.Contains("[execute] ROLLBACK"));
        EXPECT_EQ(log.Starting("ScopedTransaction: could not begin a transaction on this connection.").size(), 1u);
        {
            // A unit of work meant to run inside larger ones joins without a complaint.
            ScopedTransaction joined(db, ScopedTransaction::Mode::Immediate, ScopedTransaction::Nesting::Join);
            // With Nesting::Join the object is just as inactive, but the count of log lines below
            // stays at 1.
            EXPECT_FALSE(joined.IsActive());
            db.Execute("INSERT INTO t VALUES (4)");
        }
        EXPECT_EQ(log.Starting("ScopedTransaction: could not begin a transaction on this connection.").size(), 1u);
        EXPECT_TRUE(outer.Commit());
    }
    // 1 + 2 + 4 = 7: the rows written under the inactive objects are committed by the outer one.
    EXPECT_EQ(db.ExecuteInt("SELECT SUM(v) FROM t"), 7);
    {
        ScopedTransaction dropped(db);
        db.Execute("INSERT INTO t VALUES (10)");
        // Makes the 10 permanent and begins a new transaction at once. The 100 falls into that
        // second one and is rolled back when the object is destroyed, so the sum becomes 7 + 10 =
        // 17.
        dropped.CommitAndRestart();
        db.Execute("INSERT INTO t VALUES (100)");
    }
    EXPECT_EQ(db.ExecuteInt("SELECT SUM(v) FROM t"), 17);
    // The connection is free again for a new transaction.
    ScopedTransaction next(db);
    EXPECT_TRUE(next.IsActive());
}

TEST(DatabaseTransactions, EmptyDatabaseDropsEverything)
{
    DbFile file;
    Database db(file.Path(), dbtest::ShimPath());
    EXPECT_TRUE(db.EmptyDatabase()); // no tables: an empty commit
    // The second table's name contains a space and a double quote, so dropping it works only if
    // names read from the schema are quoted again. The index checks that more than tables
    // disappear.
    ASSERT_EQ(db.Execute("CREATE TABLE a (v); CREATE TABLE \"odd \"\"name\" (v); CREATE INDEX ai ON a(v)"), 0);
    EXPECT_TRUE(db.EmptyDatabase());
    EXPECT_EQ(db.ExecuteInt("SELECT COUNT(*) FROM sqlite_master"), 0);
}

TEST(DatabaseConnection, ThreadConnectionsAreTheirThreadsOwn)
{
    DbFile file;
    Database db(file.Path(), dbtest::ShimPath());
    sqlite3* main = db.GetConnection();
    ASSERT_NE(main, nullptr);
    db.CloseThreadConnection(); // never opened: nothing changes
    EXPECT_EQ(db.GetConnection(), main);
    sqlite3* own = nullptr;
    // GetConnection answers for the calling thread: its own connection while one is open,
    // otherwise the main one. The worker therefore sees the main connection again after closing
    // its own.
    std::thread worker([&] {
        db.OpenThreadConnection();
        own = db.GetConnection();
        db.Execute("CREATE TABLE w (v)");
        db.CloseThreadConnection();
        EXPECT_EQ(db.GetConnection(), main);
    });
    worker.join();
    // Reading this variable without a lock is fine because the join above orders the worker's
    // write before it.
    EXPECT_NE(own, main);
    // The table was created through the worker's connection and is found through the main one, as
    // both work on the same file.
    EXPECT_EQ(db.ExecuteInt("SELECT COUNT(*) FROM sqlite_master WHERE name = 'w'"), 1);
    // A thread that never closes its connection leaves it to the destructor.
    std::thread leaver([&] { db.OpenThreadConnection(); });
    leaver.join();
}

// One connection holds the write lock. A writer on a second gives up within the bound (4 tries of the
// 1000 ms busy wait plus 3 pauses of 50 ms), while a transaction on a third runs meanwhile.
TEST(DatabaseBusy, AWaitingWriterGivesUpWithinTheBoundAndStallsNoOtherConnection)
{
    DbFile file;
    Database holder(file.Path(), dbtest::ShimPath());
    ASSERT_EQ(holder.Execute("CREATE TABLE t (v INTEGER)"), 0);
    // Takes the write lock and keeps it until the ROLLBACK below, after both threads have
    // finished.
    ASSERT_EQ(holder.Execute("BEGIN IMMEDIATE"), 0);

    Database db(file.Path(), dbtest::ShimPath());
    std::atomic<bool> writerDone {false};
    std::atomic<bool> readerFinishedFirst {false};
    int writerResult = -1;
    double writerSeconds = 0;
    std::thread writer([&] {
        const auto start = std::chrono::steady_clock::now();
        // This thread has opened no connection of its own, so the wait takes place on the main
        // connection of db.
        ScopedTransaction transaction(db, ScopedTransaction::Mode::Immediate);
        writerResult = transaction.BeginResult();
        writerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        writerDone = true;
    });
    std::thread reader([&] {
        // Wait until the writer's BEGIN IMMEDIATE is under way on the main connection.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        db.OpenThreadConnection();
        {
            // This transaction only reads, and in WAL mode a reader does not need the write lock.
            // What could still hold it up is a lock inside db that the waiting writer keeps.
            ScopedTransaction transaction(db);
            EXPECT_TRUE(transaction.IsActive());
            EXPECT_EQ(db.ExecuteInt("SELECT COUNT(*) FROM t"), 0);
            EXPECT_TRUE(transaction.Commit());
        }
        // Recorded right after the commit, so the time for closing the connection does not count.
        readerFinishedFirst = !writerDone.load();
        db.CloseThreadConnection();
    });
    writer.join();
    reader.join();
    holder.Execute("ROLLBACK");
    EXPECT_EQ(writerResult, SQLITE_BUSY);
    // The full wait is 4 x 1000 ms + 3 x 50 ms = 4.15 s. The lower limit allows for timer
    // inaccuracy, the upper one for a heavily loaded machine.
    EXPECT_GE(writerSeconds, 3.9);
    EXPECT_LT(writerSeconds, 12.0);
    EXPECT_TRUE(readerFinishedFirst.load());
}

// A statement that waits for another connection's lock adds its wait to the process's count, never more than it
// took; one that may not wait (no-wait scope, spent budget) adds nothing.
TEST(DatabaseBusy, WaitsForALockAreCountedAndOnlyThose)
{
    DbFile file;
    Database holder(file.Path(), dbtest::ShimPath());
    ASSERT_EQ(holder.Execute("CREATE TABLE t (v INTEGER)"), 0);
    // In WAL mode this keeps out other writers but not readers, so the second Database can still
    // be opened while the lock is held.
    ASSERT_EQ(holder.Execute("BEGIN EXCLUSIVE"), 0);
    Database db(file.Path(), dbtest::ShimPath());

    enum class Scope
    {
        NoWait,
        SpentBudget,
        Budget
    };
    const struct
    {
        const char* name;
        Scope scope;
        bool waits;
    } cases[] = {{"no-wait scope", Scope::NoWait, false},
                 {"spent budget", Scope::SpentBudget, false},
                 {"budget of 150 ms", Scope::Budget, true}};
    for (const auto& c : cases)
    {
        // Optionals let the case pick one of the two scope objects at run time and keep it alive
        // until the end of the iteration. Each case thus starts without the limits of the previous
        // one.
        std::optional<JuceVelmoraLib::ScopedNoWait> noWait;
        std::optional<JuceVelmoraLib::ScopedWaitBudget> budget;
        if (c.scope == Scope::NoWait)
            noWait.emplace();
        else
            budget.emplace(std::chrono::milliseconds(c.scope == Scope::Budget ? 150 : 0));
        // The count covers the whole process and is never reset here, so only the difference
        // around the statement says anything.
        const auto countedBefore = JuceVelmoraLib::LockWaitsSoFar();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(JuceVelmoraLib::IsLockedResult(db.Execute("INSERT INTO t VALUES (1)"))) << c.name;
        const auto took = std::chrono::steady_clock::now() - start;
        const auto counted = JuceVelmoraLib::LockWaitsSoFar() - countedBefore;
        if (c.waits)
        {
            EXPECT_GT(counted.count(), 0) << c.name;
            // The clock is read outside the statement on both sides, so the counted wait cannot
            // exceed the measured time.
            EXPECT_LE(counted, took) << c.name;
        }
        else
            EXPECT_EQ(counted.count(), 0) << c.name;
    }
    holder.Execute("ROLLBACK");
}
