#pragma once
// The SQLite connection layer of the preset database: the library loaded at run time from the Shared
// folder, one main connection plus one per thread that asks for its own, every statement prepared with
// bound values, scoped transactions.
#include "basictools/DynamicLibrary.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

namespace JuceVelmoraLib
{
// A value bound to one "?" placeholder: NULL, an integer, a real or a text.
using SqlValue = std::variant<std::nullptr_t, int64_t, double, std::string>;

// SQL text with the values of its placeholders, in order. Fragments concatenate with their values.
struct SqlText
{
    std::string sql;
    std::vector<SqlValue> values;

    SqlText() = default;
    SqlText(const char* text) : sql(text) {}
    SqlText(std::string text) : sql(std::move(text)) {}
    SqlText(std::string text, std::vector<SqlValue> bound) : sql(std::move(text)), values(std::move(bound)) {}

    bool empty() const { return sql.empty(); }
    SqlText& operator+=(const SqlText& other);
    SqlText& operator+=(const std::string& text);
    SqlText& operator+=(const char* text);
};
SqlText operator+(SqlText left, const SqlText& right);
SqlText operator+(SqlText left, const std::string& right);
SqlText operator+(SqlText left, const char* right);

// "(?,?,?)" with one placeholder per value; "('')" for an empty list, which matches nothing.
SqlText SqlValueList(const std::vector<SqlValue>& values);

// The text with every single quote doubled, for use between single quotes. No statement of the system
// composes values into its text; they are bound.
std::string EscapeSqlQuotes(const std::string& text);
// "%", "_" and "\" preceded by "\", for a LIKE operand whose statement says ESCAPE '\'.
std::string EscapeLikeOperand(const std::string& text);
// The keys travel as decimal text; this is the bound form. False for an empty or non-numeric text.
bool ParseKey(const std::string& text, int64_t& key);

class DatabaseError : public std::runtime_error
{
public:
    DatabaseError(int resultCode, const std::string& message) : std::runtime_error(message), mResultCode(resultCode) {}
    int ResultCode() const { return mResultCode; }

private:
    int mResultCode;
};

// SQLite's exec callback: (user, column count, values (null for NULL), column names); non-zero aborts.
using RowCallback = int (*)(void*, int, char**, char**);
// The same as a function object.
using RowFunction = std::function<int(int, char**, char**)>;

class Database
{
public:
    static constexpr int kNotLoaded = 57005;
    static constexpr int kBusyRetries = 3;
    static constexpr int kBusyRetryPauseMs = 50;
    static constexpr int kBusyTimeoutMs = 1000;
    static constexpr size_t kStatementCacheSize = 64;
    static constexpr size_t kMaxValuesPerStatement = 500;

    // Entry points, resolved by name. The first fifteen are the published set of the layer (sqlite3_exec_blob
    // optional); the rest serve the bound execution path. All but exec_blob are required for loading.
    std::function<int(sqlite3*)> close;
    std::function<int(const char*, sqlite3**)> open;
    std::function<int(sqlite3*, int)> busy_timeout;
    std::function<int(sqlite3*, const char*, RowCallback, void*, char**)> exec;
    std::function<int(sqlite3*, const char*, int (*)(void*, int, char**, char**, int*), void*, char**)> exec_blob;
    std::function<void(void*)> free;
    std::function<int(sqlite3*, const char*, int, int*, int*)> wal_checkpoint_v2;
    std::function<const char*(sqlite3*)> errmsg;
    std::function<int(sqlite3*, const char*, int, sqlite3_stmt**, const char**)> prepare;
    std::function<int(sqlite3*, const char*, int, sqlite3_stmt**, const char**)> prepare_v2;
    std::function<int(sqlite3_stmt*, int, const void*, int, void (*)(void*))> bind_blob;
    std::function<int(sqlite3_stmt*)> step;
    std::function<int(sqlite3_stmt*)> finalize;
    std::function<int(sqlite3_stmt*, int)> column_bytes;
    std::function<const void*(sqlite3_stmt*, int)> column_blob;
    std::function<int(sqlite3_stmt*, int, const char*, int, void (*)(void*))> bind_text;
    std::function<int(sqlite3_stmt*, int, sqlite3_int64)> bind_int64;
    std::function<int(sqlite3_stmt*, int, double)> bind_double;
    std::function<int(sqlite3_stmt*, int)> bind_null;
    std::function<int(sqlite3_stmt*)> bind_parameter_count;
    std::function<int(sqlite3_stmt*)> column_count;
    std::function<const unsigned char*(sqlite3_stmt*, int)> column_text;
    std::function<const char*(sqlite3_stmt*, int)> column_name;
    std::function<int(sqlite3_stmt*)> reset;
    std::function<int()> threadsafe;
    // Optional: when present, a connection waiting for a lock looks again every millisecond instead of
    // backing off to 100 ms sleeps, so it takes the lock within a moment of its release.
    std::function<int(sqlite3*, int (*)(void*, int), void*)> busy_handler;

    // Loads the library the Shared folder holds ("sqlite") and opens the file. Without such a library the
    // Database stays not loaded, logged. A file that cannot be opened throws DatabaseError.
    explicit Database(const std::string& databasePath);
    // The same with the library's absolute path given.
    Database(const std::string& databasePath, const std::string& libraryPath);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool IsLoaded() const { return mLoaded; }
    const std::string& GetPath() const { return mPath; }
    int GetBusyTimeout() const { return mBusyTimeoutMs; }

    void OpenDatabase(const std::string& path);
    void OpenConnection(const std::string& path, sqlite3** out, int busyTimeoutMs);
    void OpenThreadConnection();
    void CloseThreadConnection();
    sqlite3* GetConnection();
    // Closes the main connection (and its statements); only the opening check of the schema calls it,
    // before any other thread uses the Database. ReopenMainConnection opens it again on the stored path.
    void CloseMainConnection();
    void ReopenMainConnection();

    // Runs the text's statements in turn on the calling thread's connection; 0 on success, else the SQLite
    // code. Values are bound to the placeholders of a one-statement text. Never throws.
    int Execute(const SqlText& text, RowCallback callback = nullptr, void* user = nullptr);
    int Execute(const std::string& sql, const std::vector<SqlValue>& values, RowCallback callback, void* user);
    int Execute(const SqlText& text, const RowFunction& reader);
    // The value of a one-column row (the last row wins) read like atoi; 0 without one.
    int ExecuteInt(const SqlText& text);
    int64_t ExecuteInt64(const SqlText& text);
    // The text of a one-column row (the last row wins); empty without one.
    std::string ExecuteText(const SqlText& text);

    bool EmptyDatabase();
    // Every index and table dropped, in the calling transaction; false when a drop failed.
    bool DropIndexesAndTables();

    // The statements of the calling thread's connection that returned the code from the last Execute;
    // the number of rows the last INSERT, UPDATE or DELETE of the calling thread's connection changed.
    int64_t Changes();

    // Callbacks of the layer: a one-column row's text into a std::string (the last row wins), and the first
    // column of every row appended to a std::vector<std::string>.
    static int SingleValueCallback(void* user, int columnCount, char** values, char** names);
    static int NameListCallback(void* user, int columnCount, char** values, char** names);

private:
    friend class ScopedTransaction;

    struct CachedStatement
    {
        std::string sql;
        sqlite3_stmt* statement = nullptr;
    };
    struct ConnectionCache
    {
        std::list<CachedStatement> entries; // most recently used first
    };

    void Load(const std::string& libraryPath);
    bool ResolveEntryPoints();
    int Run(sqlite3* connection, const std::string& sql, const std::vector<SqlValue>& values,
            const RowFunction* reader);
    int RunStatement(sqlite3* connection, sqlite3_stmt* statement, const std::string& sql, const RowFunction* reader,
                     bool& delivered);
    int Bind(sqlite3_stmt* statement, const std::vector<SqlValue>& values);
    sqlite3_stmt* TakeCached(sqlite3* connection, const std::string& sql);
    void ReturnCached(sqlite3* connection, const std::string& sql, sqlite3_stmt* statement);
    void FinalizeCached(sqlite3* connection);
    void CloseConnection(sqlite3* connection);
    void LogFailure(sqlite3* connection, int result, const std::string& sql);

    Velmora::DynamicLibrary mSharedSQLite;
    std::function<int(sqlite3*)> mChanges;
    std::function<sqlite3_int64(sqlite3*)> mLastInsertRowId;
    sqlite3* mMainConnection = nullptr;
    std::mutex mConnectionMutex;
    std::unordered_map<std::thread::id, sqlite3*> mThreadConnections;
    std::string mPath;
    int mBusyTimeoutMs = kBusyTimeoutMs;
    bool mLoaded = false;
    std::atomic<bool> mMarkerWritten {false};
    std::mutex mRegistryMutex;
    std::unordered_map<sqlite3*, int> mOpenTransactions;
    std::mutex mCacheMutex;
    std::unordered_map<sqlite3*, ConnectionCache> mStatementCache;
};

// While one lives, the statements the calling thread runs never wait for a lock another connection holds:
// they answer SQLITE_BUSY at once, without the busy wait and the retries. For paths that must not stall,
// such as a host's main thread starting an instance. Scopes nest.
class ScopedNoWait
{
public:
    ScopedNoWait();
    ~ScopedNoWait();
    ScopedNoWait(const ScopedNoWait&) = delete;
    ScopedNoWait& operator=(const ScopedNoWait&) = delete;

    // Whether one lives on the calling thread.
    static bool IsActive();
};

// While one lives, every wait for a lock the calling thread's statements make (the busy wait, the retries of a
// step or a prepare) ends by one deadline, shared by all of them: the waits of a whole start stay within the
// bound however many statements it runs. Past the deadline they answer SQLITE_BUSY at once, as in a
// ScopedNoWait. Scopes nest; an inner one never moves the deadline later.
class ScopedWaitBudget
{
public:
    explicit ScopedWaitBudget(std::chrono::milliseconds budget);
    ~ScopedWaitBudget();
    ScopedWaitBudget(const ScopedWaitBudget&) = delete;
    ScopedWaitBudget& operator=(const ScopedWaitBudget&) = delete;

    // Whether the calling thread's deadline has passed (false without a budget).
    static bool IsSpent();

private:
    std::chrono::steady_clock::time_point mPrevious;
    bool mHadPrevious;
};

// How long the statements of this process, on every thread, have waited for another connection's lock so far:
// the busy wait's sleeps and the pauses before a retry. SQLite's own timeout, used where the library has no busy
// handler, waits uncounted.
std::chrono::nanoseconds LockWaitsSoFar();

// Whether a statement's code says another connection holds the lock it needed.
inline bool IsLockedResult(int resultCode)
{
    return (resultCode & 0xFF) == SQLITE_BUSY || (resultCode & 0xFF) == SQLITE_LOCKED;
}

// A transaction on the calling thread's connection, rolled back unless committed. Inactive (and harmless)
// when one of these is already open on that connection: its owner's statements join the open one.
class ScopedTransaction
{
public:
    enum class Mode
    {
        Deferred, // "BEGIN"
        // "BEGIN IMMEDIATE": takes the write lock at once, so a writer never fails on a snapshot another
        // connection's write made stale; inactive when the lock stays busy.
        Immediate,
    };

    // What a transaction made while one of ours is open on the connection does.
    enum class Nesting
    {
        // Logs an error: the caller meant a transaction of its own.
        Refuse,
        // A unit of work that also runs inside a larger one: it joins the open transaction quietly.
        Join,
    };

    // Either way a nested object stays inactive and its statements go into the open transaction.
    explicit ScopedTransaction(Database& database, Mode mode = Mode::Deferred, Nesting nesting = Nesting::Refuse);
    ~ScopedTransaction();
    ScopedTransaction(const ScopedTransaction&) = delete;
    ScopedTransaction& operator=(const ScopedTransaction&) = delete;

    bool Commit();
    void CommitAndRestart();
    bool IsActive() const { return mActive; }
    // The code "BEGIN" answered (0 when this object did not begin).
    int BeginResult() const { return mBeginResult; }

private:
    Database& mDatabase;
    Mode mMode;
    sqlite3* mConnection = nullptr;
    bool mCommitted = false;
    bool mActive = false;
    int mBeginResult = 0;
};
} // namespace JuceVelmoraLib
