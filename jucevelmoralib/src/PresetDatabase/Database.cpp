/*
 * Runs SQL through a SQLite library loaded at run time, over one main connection and further ones
 * that belong to single threads. Loading resolves the entry points before a database is opened;
 * Execute then picks the calling thread's connection, and Run splits the text into statements,
 * prepares or reuses them, binds the values and steps. Thread-local limits decide how long a
 * statement may wait for another connection's lock. ScopedTransaction registers its connection, so
 * that each carries one transaction at a time. Separate mutexes guard connections, statement cache
 * and registry, and none is held while a caller's statement runs.
 */
#include "jucevelmoralib/src/PresetDatabase/Database.h"

#include "jucevelmoralib/src/PresetDatabase/DatabaseLog.h"
#include "basictools/Resources.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace JuceVelmoraLib
{
namespace
{
using DatabaseLog::Log;

// How many ScopedNoWait objects live on this thread.
thread_local int tNoWaitDepth = 0;
// The deadline of the ScopedWaitBudget that lives on this thread, if one does.
thread_local bool tHasDeadline = false;
// Holds a meaningful time only while tHasDeadline is set.
thread_local std::chrono::steady_clock::time_point tDeadline;
// How long the statements of every thread have waited for another connection's lock, in all (nanoseconds).
constinit std::atomic<int64_t> gLockWaitNs {0};

// Sleeps until the time, counting the sleep as a wait for a lock.
void SleepWaitingForLock(std::chrono::steady_clock::time_point until)
{
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(until);
    // The measured time is added, not the requested one, as a sleep may overrun. Relaxed order is
    // enough for a plain total that orders no other data.
    gLockWaitNs.fetch_add(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count(),
        std::memory_order_relaxed);
}

// Whether this thread's statements may wait for a lock at all just now.
bool MayWait()
{
    return tNoWaitDepth == 0 && (!tHasDeadline || std::chrono::steady_clock::now() < tDeadline);
}

// How long a single wait may last now: the timeout, cut to what is left of the budget.
int AllowedWaitMs(int timeoutMs)
{
    // With a timeout of 5000 ms and 120 ms of budget left the answer is 120; with 8000 ms left it
    // is 5000. Less than a whole millisecond left counts as 0. The lower clamp is needed because
    // the deadline can pass between this check and the second reading of the clock.
    if (!MayWait())
        return 0;
    if (!tHasDeadline)
        return timeoutMs;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(tDeadline - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, timeoutMs));
}

// A pause before a retry, cut short at the budget's deadline.
void PauseBeforeRetry(std::chrono::milliseconds pause)
{
    auto until = std::chrono::steady_clock::now() + pause;
    if (tHasDeadline && tDeadline < until)
        until = tDeadline;
    SleepWaitingForLock(until);
}

// The busy wait of a connection: sleeps a millisecond per call until the timeout (in the user pointer) has
// passed since the first call of this wait or a ScopedWaitBudget's deadline has; no wait at all inside a
// ScopedNoWait. A wait runs on the thread
// that steps the statement.
int PollingBusyWait(void* timeoutMs, int count)
{
    // For SQLite, 0 means give up and report the statement as busy, and any other value means try
    // the lock again.
    if (!MayWait())
        return 0;
    thread_local std::chrono::steady_clock::time_point waitStart;
    const auto now = std::chrono::steady_clock::now();
    // SQLite passes how often it has already called the handler for the same lock, so 0 marks a
    // new wait. The start can be thread-local because one thread waits for one lock at a time.
    if (count == 0)
        waitStart = now;
    // The user pointer carries the timeout as a number and is never dereferenced.
    if (now - waitStart >= std::chrono::milliseconds(reinterpret_cast<intptr_t>(timeoutMs)))
        return 0;
    SleepWaitingForLock(now + std::chrono::milliseconds(1));
    return 1;
}

// Null counts as blank, and so do stray semicolons. A comment does not: a statement followed by
// one is neither cached nor allowed to take values in Run.
bool IsBlank(const char* text)
{
    for (; text && *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r' && *text != ';')
            return false;
    return true;
}

// Meant for the log only: quotes inside a text are not doubled, so the result is no SQL. The last
// branch takes whatever is left for a string, so a new kind of SqlValue needs a branch of its own
// here and in Bind, or std::get throws.
std::string DescribeValues(const std::vector<SqlValue>& values)
{
    std::string text;
    for (const auto& value : values)
    {
        if (!text.empty())
            text += ", ";
        if (std::holds_alternative<std::nullptr_t>(value))
            text += "NULL";
        else if (const auto* i = std::get_if<int64_t>(&value))
            text += std::to_string(*i);
        else if (const auto* d = std::get_if<double>(&value))
            text += std::to_string(*d);
        else
            text += "'" + std::get<std::string>(value) + "'";
    }
    return text;
}

int CallRowCallback(RowCallback callback, void* user, int columns, char** values, char** names)
{
    return callback ? callback(user, columns, values, names) : 0;
}
} // namespace

// Text and values grow together, so the nth placeholder keeps matching the nth value: "a=?" with 1
// plus " AND b=?" with 2 gives "a=? AND b=?" with 1, 2.
SqlText& SqlText::operator+=(const SqlText& other)
{
    sql += other.sql;
    values.insert(values.end(), other.values.begin(), other.values.end());
    return *this;
}

// Text appended this way brings no values; a placeholder in it leaves the counts unequal, and Run
// then refuses the statement.
SqlText& SqlText::operator+=(const std::string& text)
{
    sql += text;
    return *this;
}

SqlText& SqlText::operator+=(const char* text)
{
    sql += text;
    return *this;
}

SqlText operator+(SqlText left, const SqlText& right)
{
    left += right;
    return left;
}

SqlText operator+(SqlText left, const std::string& right)
{
    left += right;
    return left;
}

SqlText operator+(SqlText left, const char* right)
{
    left += right;
    return left;
}

// Three values give "(?,?,?)" and carry the values along in the same order. Without values the
// result is a fixed list with no placeholder, so the SQL around it stays well formed and nothing
// has to be bound.
SqlText SqlValueList(const std::vector<SqlValue>& values)
{
    if (values.empty())
        return SqlText("('')");
    SqlText list("(");
    for (size_t i = 0; i < values.size(); ++i)
        list.sql += i == 0 ? "?" : ",?";
    list.sql += ")";
    list.values = values;
    return list;
}

// Doubles each single quote, so Rock'n'Roll becomes Rock''n''Roll. The enclosing quotes are left
// to the caller.
std::string EscapeSqlQuotes(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size() + 4);
    for (const char c : text)
    {
        escaped += c;
        if (c == '\'')
            escaped += '\'';
    }
    return escaped;
}

// Turns 50%_a into 50\%\_a. SQLite's LIKE has no escape character by default, so the query must
// add ESCAPE '\' for this to match literally. The backslash is escaped as well, or one in the text
// would swallow the character after it.
std::string EscapeLikeOperand(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size() + 4);
    for (const char c : text)
    {
        if (c == '%' || c == '_' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The whole text must be a decimal number within 64 bits: a leading blank or plus sign, trailing
// characters and overflow all give false. The key counts only on true, since "12a" fails after 12
// has already been stored in it.
bool ParseKey(const std::string& text, int64_t& key)
{
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, key);
    return ec == std::errc() && ptr == end;
}

// Each row overwrites the one before, so the last row wins. NULL is stored as an empty text, and
// without any row the caller's string stays as it was. Rows of more than one column are passed
// over.
int Database::SingleValueCallback(void* user, int columnCount, char** values, char** /*names*/)
{
    if (user && columnCount == 1)
        *static_cast<std::string*>(user) = values[0] ? values[0] : "";
    return 0;
}

// Collects the first column of every row, with NULL as an empty name so that the list keeps one
// entry per row.
int Database::NameListCallback(void* user, int columnCount, char** values, char** /*names*/)
{
    if (user && columnCount >= 1)
        static_cast<std::vector<std::string>*>(user)->push_back(values[0] ? values[0] : "");
    return 0;
}

Database::Database(const std::string& databasePath) : mPath(databasePath)
{
    std::string libraryPath;
    try
    {
        libraryPath = Velmora::Resources::GetInstance()->GetDynamicLibraryPath("sqlite");
    }
    catch (const std::runtime_error& e)
    {
        // No Shared folder holds the library: the browser runs without a database.
        Log(LogLevel::Error, e.what());
        // mLoaded stays false, which makes Execute return kNotLoaded and the other operations do
        // nothing. Load stands outside the try block, so a DatabaseError from opening the file
        // still leaves the constructor.
        return;
    }
    Load(libraryPath);
}

Database::Database(const std::string& databasePath, const std::string& libraryPath) : mPath(databasePath)
{
    Load(libraryPath);
}

void Database::Load(const std::string& libraryPath)
{
    std::error_code ec;
    const auto status = std::filesystem::status(libraryPath, ec);
    if (libraryPath.empty() || ec || status.type() == std::filesystem::file_type::not_found)
    {
        Log(LogLevel::Error, "Failed to find sqlite dynamic library ", libraryPath);
        return;
    }
    if (!mSharedSQLite.LoadLib(libraryPath.c_str()))
    {
        Log(LogLevel::Error, "Condition failed  => ",
            "loadLibrarySuccess = mSharedSQLite.LoadLib(sqlite_lib_path.c_str(), false)\n",
            "in file : ", LogShortNameView(__FILE__, "/\\"), ":", __LINE__, "\n",
            "Failed to load sqlite dynamic library from ", libraryPath);
        return;
    }
    if (!ResolveEntryPoints())
    {
        Log(LogLevel::Error, "Failed to load sqlite functions");
        return;
    }
    // Must be set before opening: OpenDatabase returns at once without it, and OpenConnection
    // would install no busy wait.
    mLoaded = true;
    OpenDatabase(mPath);
}

namespace
{
// The symbol is cast to the signature of the std::function it fills, and nothing checks that
// against the library. The declared type of each slot must therefore match the C function exactly.
// A symbol that is not found leaves the slot empty.
template <typename R, typename... A>
bool Resolve(const Velmora::DynamicLibrary& library, const char* name, std::function<R(A...)>& slot)
{
    using Pointer = R (*)(A...);
    if (void* symbol = library.FindSymbol(name))
    {
        slot = reinterpret_cast<Pointer>(symbol);
        return true;
    }
    return false;
}
} // namespace

bool Database::ResolveEntryPoints()
{
    const auto& lib = mSharedSQLite;
    bool all = true;
    all &= Resolve(lib, "sqlite3_close", close);
    all &= Resolve(lib, "sqlite3_open", open);
    all &= Resolve(lib, "sqlite3_busy_timeout", busy_timeout);
    all &= Resolve(lib, "sqlite3_exec", exec);
    // The result is not counted, so a library without this entry still loads.
    Resolve(lib, "sqlite3_exec_blob", exec_blob);
    all &= Resolve(lib, "sqlite3_free", free);
    all &= Resolve(lib, "sqlite3_wal_checkpoint_v2", wal_checkpoint_v2);
    all &= Resolve(lib, "sqlite3_errmsg", errmsg);
    all &= Resolve(lib, "sqlite3_prepare", prepare);
    all &= Resolve(lib, "sqlite3_prepare_v2", prepare_v2);
    all &= Resolve(lib, "sqlite3_bind_blob", bind_blob);
    all &= Resolve(lib, "sqlite3_step", step);
    all &= Resolve(lib, "sqlite3_finalize", finalize);
    all &= Resolve(lib, "sqlite3_column_bytes", column_bytes);
    all &= Resolve(lib, "sqlite3_column_blob", column_blob);
    all &= Resolve(lib, "sqlite3_bind_text", bind_text);
    all &= Resolve(lib, "sqlite3_bind_int64", bind_int64);
    all &= Resolve(lib, "sqlite3_bind_double", bind_double);
    all &= Resolve(lib, "sqlite3_bind_null", bind_null);
    all &= Resolve(lib, "sqlite3_bind_parameter_count", bind_parameter_count);
    all &= Resolve(lib, "sqlite3_column_count", column_count);
    all &= Resolve(lib, "sqlite3_column_text", column_text);
    all &= Resolve(lib, "sqlite3_column_name", column_name);
    all &= Resolve(lib, "sqlite3_reset", reset);
    all &= Resolve(lib, "sqlite3_threadsafe", threadsafe);
    // Optional too: without it OpenConnection falls back on SQLite's own timeout, and Run adjusts
    // that timeout around each call.
    Resolve(lib, "sqlite3_busy_handler", busy_handler);
    all &= Resolve(lib, "sqlite3_changes", mChanges);
    all &= Resolve(lib, "sqlite3_last_insert_rowid", mLastInsertRowId);
    // The main connection serves several threads: the library must run serialized.
    if (all && threadsafe() != 1)
        all = false;
    return all;
}

// Closes the connections of all threads, including those that did not close their own, so no
// thread may still be running a statement. The main one is closed here directly, since
// CloseMainConnection would lock the same non-recursive mutex again.
Database::~Database()
{
    if (!mLoaded)
        return;
    std::lock_guard<std::mutex> lock(mConnectionMutex);
    if (mMainConnection)
        CloseConnection(std::exchange(mMainConnection, nullptr));
    for (auto& [thread, connection] : mThreadConnections)
        CloseConnection(connection);
    mThreadConnections.clear();
}

// The cached statements go first because sqlite3_close refuses a connection that still has
// prepared ones. The registry entry goes before the close, as a later connection may get the same
// address and would then seem to be inside a transaction. Callers hold mConnectionMutex while this
// takes the cache and registry mutexes, so code holding either of those must not ask for
// mConnectionMutex.
void Database::CloseConnection(sqlite3* connection)
{
    FinalizeCached(connection);
    {
        std::lock_guard<std::mutex> lock(mRegistryMutex);
        mOpenTransactions.erase(connection);
    }
    close(connection);
}

ScopedNoWait::ScopedNoWait()
{
    // A depth instead of a flag, so that leaving an inner scope does not end the outer one. The
    // object must be destroyed on the thread that made it.
    ++tNoWaitDepth;
}

ScopedNoWait::~ScopedNoWait()
{
    --tNoWaitDepth;
}

bool ScopedNoWait::IsActive()
{
    return tNoWaitDepth > 0;
}

// A nested budget can shorten the outer one but not extend it: with 100 ms left outside, an inner
// 500 keeps the outer deadline, while an inner 50 ends in 50 ms. The previous deadline is saved
// before it is changed and restored at the end, so budgets must end in reverse order on the thread
// that made them.
ScopedWaitBudget::ScopedWaitBudget(std::chrono::milliseconds budget) : mPrevious(tDeadline), mHadPrevious(tHasDeadline)
{
    const auto deadline = std::chrono::steady_clock::now() + budget;
    if (!tHasDeadline || deadline < tDeadline)
        tDeadline = deadline;
    tHasDeadline = true;
}

ScopedWaitBudget::~ScopedWaitBudget()
{
    tDeadline = mPrevious;
    tHasDeadline = mHadPrevious;
}

bool ScopedWaitBudget::IsSpent()
{
    // Without a budget on this thread nothing can be spent, so the answer is false.
    return tHasDeadline && std::chrono::steady_clock::now() >= tDeadline;
}

// The total covers all threads and never goes back, so the difference of two readings also
// includes what other threads waited meanwhile. Waits inside SQLite's own timeout are not in it.
std::chrono::nanoseconds LockWaitsSoFar()
{
    return std::chrono::nanoseconds(gLockWaitNs.load(std::memory_order_relaxed));
}

// Overwrites mMainConnection without closing it, so an open main connection must be closed
// beforehand. If opening throws, the member is left untouched.
void Database::OpenDatabase(const std::string& path)
{
    if (!mLoaded)
        return;
    Log(LogLevel::Notice, "openDatabase");
    sqlite3* connection = nullptr;
    OpenConnection(path, &connection, kBusyTimeoutMs);
    {
        // The lock ends with this block because Execute below takes the same mutex in
        // GetConnection.
        std::lock_guard<std::mutex> lock(mConnectionMutex);
        mMainConnection = connection;
    }
    std::string mode;
    // WAL mode is stored in the file, so the switch, which needs a lock on the database, is made
    // only when the file is not in that mode yet.
    if (Execute("PRAGMA journal_mode", SingleValueCallback, &mode) == 0 && mode != "wal" && mode != "WAL")
        Execute("PRAGMA journal_mode=WAL");
    // A negative size is counted in KiB, here about 20 MB. It holds for the connection only and is
    // not stored in the file, so it is set at each opening.
    Execute("PRAGMA cache_size=-20000");
}

void Database::OpenConnection(const std::string& path, sqlite3** out, int busyTimeoutMs)
{
    // The library opens its journal to read it back: a FIFO or a device under one of the side files' names would
    // hold that open for ever, so such a file is refused before the database is opened.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
    {
        struct stat side
        {};
        // lstat does not follow links, so a symbolic link under one of these names is refused as
        // well. A side file that does not exist passes.
        if (::lstat((path + suffix).c_str(), &side) == 0 && !S_ISREG(side.st_mode))
            throw DatabaseError(SQLITE_CANTOPEN, "Failed to open/create database : " + path + " : " + path + suffix +
                                                     " is " + platform::FileKindName(side.st_mode) +
                                                     ", not a regular file");
    }
    const int result = open(path.c_str(), out);
    if (result != 0)
    {
        // SQLite usually hands out a connection even when opening fails, and the error text lives
        // in it. The text is therefore copied before the close, and the close is needed to release
        // the handle.
        const std::string text = (*out && errmsg) ? errmsg(*out) : "";
        if (*out)
        {
            close(*out);
            *out = nullptr;
        }
        throw DatabaseError(result, "Failed to open/create database : " + path + " : " + text);
    }
    if (mLoaded)
    {
        // Kept for later: thread connections are opened with the same timeout, and Run restores it
        // after a temporary change.
        mBusyTimeoutMs = busyTimeoutMs;
        if (busy_handler)
            busy_handler(*out, PollingBusyWait, reinterpret_cast<void*>(static_cast<intptr_t>(busyTimeoutMs)));
        else
            busy_timeout(*out, busyTimeoutMs);
        // The file is a cache of the preset files: in WAL mode a commit need not reach the disk at once (only
        // checkpoints sync), and a commit a crash takes away is made again by the next population.
        if (exec)
            exec(*out, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
}

// A second call on the same thread does nothing. Connections are keyed by thread id, and an id can
// be reused once its thread has ended, so a thread should close its connection before it ends or a
// later thread may inherit it.
void Database::OpenThreadConnection()
{
    std::lock_guard<std::mutex> lock(mConnectionMutex);
    if (!mLoaded || mThreadConnections.count(std::this_thread::get_id()) != 0)
        return;
    sqlite3* connection = nullptr;
    OpenConnection(mPath, &connection, mBusyTimeoutMs);
    mThreadConnections[std::this_thread::get_id()] = connection;
}

// Afterwards the statements of this thread run on the main connection again.
void Database::CloseThreadConnection()
{
    std::lock_guard<std::mutex> lock(mConnectionMutex);
    if (!mLoaded)
        return;
    const auto found = mThreadConnections.find(std::this_thread::get_id());
    if (found == mThreadConnections.end())
        return;
    CloseConnection(found->second);
    mThreadConnections.erase(found);
}

// A thread without a connection of its own shares the main one. The result can be null, which Run
// answers with SQLITE_MISUSE. It is used after the mutex is released, so a connection must not be
// closed while a statement runs on it.
sqlite3* Database::GetConnection()
{
    std::lock_guard<std::mutex> lock(mConnectionMutex);
    const auto found = mThreadConnections.find(std::this_thread::get_id());
    return found != mThreadConnections.end() ? found->second : mMainConnection;
}

void Database::CloseMainConnection()
{
    std::lock_guard<std::mutex> lock(mConnectionMutex);
    if (mLoaded && mMainConnection)
        CloseConnection(std::exchange(mMainConnection, nullptr));
}

// Clearing the flag lets damage found in the reopened file write the check marker anew. If opening
// throws, there is no main connection afterwards.
void Database::ReopenMainConnection()
{
    CloseMainConnection();
    mMarkerWritten = false;
    OpenDatabase(mPath);
}

int Database::Execute(const SqlText& text, RowCallback callback, void* user)
{
    return Execute(text.sql, text.values, callback, user);
}

int Database::Execute(const std::string& sql, const std::vector<SqlValue>& values, RowCallback callback, void* user)
{
    if (!mLoaded)
        return kNotLoaded;
    const RowFunction reader = [callback, user](int columns, char** row, char** names) {
        return CallRowCallback(callback, user, columns, row, names);
    };
    // Without a callback Run gets null, so rows are stepped over without reading their columns.
    // The adapter may live on the stack because Run finishes before returning.
    return Run(GetConnection(), sql, values, callback ? &reader : nullptr);
}

int Database::Execute(const SqlText& text, const RowFunction& reader)
{
    if (!mLoaded)
        return kNotLoaded;
    return Run(GetConnection(), text.sql, text.values, reader ? &reader : nullptr);
}

// A failed statement, no row, NULL and text that is no number all give 0, so a caller that must
// tell these from a real 0 needs Execute. Row ids and other values beyond the range of int belong
// in ExecuteInt64.
int Database::ExecuteInt(const SqlText& text)
{
    std::string value;
    Execute(text, SingleValueCallback, &value);
    return std::atoi(value.c_str());
}

int64_t Database::ExecuteInt64(const SqlText& text)
{
    std::string value;
    Execute(text, SingleValueCallback, &value);
    return std::atoll(value.c_str());
}

std::string Database::ExecuteText(const SqlText& text)
{
    std::string value;
    Execute(text, SingleValueCallback, &value);
    return value;
}

// SQLite counts per connection, so this must be asked on the thread that made the change. On the
// shared main connection another thread's statement may have replaced the count in between.
int64_t Database::Changes()
{
    sqlite3* connection = mLoaded ? GetConnection() : nullptr;
    return connection ? mChanges(connection) : 0;
}

void Database::LogFailure(sqlite3* connection, int result, const std::string& sql)
{
    // The message belongs to the latest call on the connection, so it has to be read before any
    // further call there.
    const char* library = connection ? errmsg(connection) : nullptr;
    const std::string text = (library && *library) ? library : "Unknown sqlite error";
    // A lock met by a caller that asked not to wait is its answer, not a failure: the caller says what follows.
    const int level = IsLockedResult(result) && !MayWait() ? LogLevel::Debug : LogLevel::Error;
    Log(level, "[execute] query failed with error code ", result, " (", text, "): ", sql);
    // A damaged or foreign file: the next opening checks it whole.
    if ((result == SQLITE_CORRUPT || result == SQLITE_NOTADB) && !mMarkerWritten.exchange(true))
    {
        std::string refusal;
        // An empty file is all the marker needs: it is created by the opening and closed at once.
        // The exchange above lets only the first failure try this until the main connection is
        // reopened. The global close is meant here, as the plain name is the member that closes a
        // SQLite connection.
        const int marker = platform::OpenRegularFileForAppending(mPath + ".check", refusal);
        if (marker >= 0)
            ::close(marker);
        else
            Log(LogLevel::Error, "The check marker ", mPath, ".check is not written: ", refusal);
    }
}

int Database::Bind(sqlite3_stmt* statement, const std::vector<SqlValue>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        // SQLite numbers placeholders from 1, so values[0] goes to placeholder 1.
        const int index = static_cast<int>(i) + 1;
        const SqlValue& value = values[i];
        int rc = 0;
        if (std::holds_alternative<std::nullptr_t>(value))
            rc = bind_null(statement, index);
        else if (const auto* integer = std::get_if<int64_t>(&value))
            rc = bind_int64(statement, index, *integer);
        else if (const auto* real = std::get_if<double>(&value))
            rc = bind_double(statement, index, *real);
        else
        {
            const auto& text = std::get<std::string>(value);
            // SQLITE_TRANSIENT makes SQLite copy the text, which a cached statement needs because
            // it outlives the values. The length is passed along, so a zero byte inside the text
            // does not cut it short.
            rc = bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        if (rc != 0)
            return rc;
    }
    return 0;
}

// The statement leaves the cache while it is in use. A second thread on the main connection, or a
// row reader running the same SQL, therefore finds nothing and prepares its own instead of
// resetting the one being stepped. The key is the exact text, so a difference in spacing is a
// miss.
sqlite3_stmt* Database::TakeCached(sqlite3* connection, const std::string& sql)
{
    std::lock_guard<std::mutex> lock(mCacheMutex);
    auto& entries = mStatementCache[connection].entries;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->sql == sql)
        {
            sqlite3_stmt* statement = it->statement;
            entries.erase(it);
            return statement;
        }
    return nullptr;
}

void Database::ReturnCached(sqlite3* connection, const std::string& sql, sqlite3_stmt* statement)
{
    // An unfinished statement would keep its read lock on the database while it lies in the cache.
    // The bindings survive a reset, but Run binds every placeholder again before the next use.
    reset(statement);
    sqlite3_stmt* evicted = nullptr;
    {
        std::lock_guard<std::mutex> lock(mCacheMutex);
        auto& entries = mStatementCache[connection].entries;
        // New entries go to the front and the back is dropped, so the statement unused for longest
        // leaves first. It is finalized after the mutex is released.
        entries.push_front({sql, statement});
        if (entries.size() > kStatementCacheSize)
        {
            evicted = entries.back().statement;
            entries.pop_back();
        }
    }
    if (evicted)
        finalize(evicted);
}

void Database::FinalizeCached(sqlite3* connection)
{
    std::list<CachedStatement> entries;
    {
        std::lock_guard<std::mutex> lock(mCacheMutex);
        const auto found = mStatementCache.find(connection);
        if (found == mStatementCache.end())
            return;
        // The list is moved out under the mutex, so that other connections need not wait while the
        // statements are finalized.
        entries.swap(found->second.entries);
        mStatementCache.erase(found);
    }
    for (auto& entry : entries)
        finalize(entry.statement);
}

// Steps one bound statement to its end and returns 0 or the SQLite code, leaving the statement to
// the caller. A busy result is retried from the start, but only while no row has come out.
int Database::RunStatement(sqlite3* connection, sqlite3_stmt* statement, const std::string& sql,
                           const RowFunction* reader, bool& delivered)
{
    int retries = 0;
    std::vector<char*> row;
    std::vector<char*> names;
    // The columns and their names stay those of the first row for the whole run.
    int columns = -1;
    for (;;)
    {
        const int rc = step(statement);
        if (rc == SQLITE_ROW)
        {
            // Set even when there is no reader. Once a row is out, a retry would start over and
            // deliver the same rows twice.
            delivered = true;
            if (!reader)
                continue;
            if (columns < 0)
            {
                columns = column_count(statement);
                row.resize(static_cast<size_t>(columns));
                names.resize(static_cast<size_t>(columns));
                for (int c = 0; c < columns; ++c)
                    names[c] = const_cast<char*>(column_name(statement, c));
            }
            // These pointers hold only until the next step, so a reader must copy what it keeps. A
            // NULL column arrives as a null pointer.
            for (int c = 0; c < columns; ++c)
                row[c] = reinterpret_cast<char*>(const_cast<unsigned char*>(column_text(statement, c)));
            // A reader stops the run by returning anything but 0, as with sqlite3_exec, and the
            // caller gets SQLITE_ABORT.
            if ((*reader)(columns, row.data(), names.data()) != 0)
            {
                reset(statement);
                Log(LogLevel::Error, "[execute] query failed with error code ", SQLITE_ABORT,
                    " (query aborted): ", sql);
                return SQLITE_ABORT;
            }
            continue;
        }
        if (rc == SQLITE_DONE)
            return 0;
        // Busy arrives here after the connection's own wait has given up, so without a budget each
        // retry may wait up to the full timeout again.
        if (rc == SQLITE_BUSY && !delivered && retries < kBusyRetries && MayWait())
        {
            ++retries;
            reset(statement);
            PauseBeforeRetry(std::chrono::milliseconds(kBusyRetryPauseMs));
            continue;
        }
        // prepare_v2 statements report the specific code from step; reset clears the statement.
        LogFailure(connection, rc, sql);
        reset(statement);
        return rc;
    }
}

// Runs the statements of the text in order and stops at the first failure; what ran before stays
// done unless a transaction encloses it. Values are accepted only for a text of one statement.
// That kind is also the one that is cached: "A;" leaves a blank tail and is kept, while "A; B" is
// prepared piece by piece and finalized each time.
int Database::Run(sqlite3* connection, const std::string& sql, const std::vector<SqlValue>& values,
                  const RowFunction* reader)
{
    Log(LogLevel::Notice, "[execute] ", sql);
    if (!values.empty())
        Log(LogLevel::Debug, "[execute] values: ", DescribeValues(values));
    if (!connection)
    {
        Log(LogLevel::Error, "[execute] query failed with error code ", SQLITE_MISUSE, " (no connection): ", sql);
        return SQLITE_MISUSE;
    }
    // Without the polling busy handler, SQLite's own timeout would wait: set aside for a statement that must not,
    // and cut to what is left of a budget.
    struct OwnTimeoutSetAside
    {
        Database& db;
        sqlite3* connection;
        // Initialized from db, so it must stay declared after it. The value is fixed at
        // construction, so the destructor restores the timeout exactly when the constructor
        // changed it.
        const bool active = (tNoWaitDepth > 0 || tHasDeadline) && !db.busy_handler;
        OwnTimeoutSetAside(Database& d, sqlite3* c) : db(d), connection(c)
        {
            if (active)
                db.busy_timeout(connection, AllowedWaitMs(db.mBusyTimeoutMs));
        }
        ~OwnTimeoutSetAside()
        {
            if (active)
                db.busy_timeout(connection, db.mBusyTimeoutMs);
        }
    } setAside(*this, connection);

    const char* next = sql.c_str();
    int result = 0;
    while (next && *next)
    {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        // Compares positions, not contents: true only for the first statement of the text. Later
        // ones are neither looked up in the cache nor put there.
        const bool whole = next == sql.c_str();
        bool cached = false;
        if (whole)
            statement = TakeCached(connection, sql);
        if (statement)
        {
            cached = true;
            tail = nullptr;
        }
        else
        {
            int rc = SQLITE_BUSY;
            // Preparing may have to read the schema and can meet a lock. The first try is made
            // even when waiting is forbidden; the further ones, up to kBusyRetries, only while
            // MayWait agrees.
            for (int tries = 0; rc == SQLITE_BUSY && tries <= kBusyRetries && (tries == 0 || MayWait()); ++tries)
            {
                if (tries > 0)
                    PauseBeforeRetry(std::chrono::milliseconds(kBusyRetryPauseMs));
                rc = prepare_v2(connection, next, -1, &statement, &tail);
            }
            if (rc != 0)
            {
                LogFailure(connection, rc, sql);
                return rc;
            }
            if (!statement)
                break; // only blanks or a comment remain
            // From here on this says what becomes of the statement: returned to the cache, or
            // finalized. Each way out below must do one of the two, or the statement leaks and the
            // connection cannot be closed.
            cached = whole && IsBlank(tail);
        }

        if (!values.empty() || bind_parameter_count(statement) != 0)
        {
            const bool single = whole && (cached || IsBlank(tail));
            // "a=? AND b=?" with one value is refused, as 2 differs from 1. Were it run, SQLite
            // would take the unbound placeholder for NULL, or a cached statement would reuse the
            // value of its previous run.
            if (!single || bind_parameter_count(statement) != static_cast<int>(values.size()))
            {
                Log(LogLevel::Error, "[execute] query failed with error code ", SQLITE_MISUSE, " (",
                    single ? "placeholders and values differ" : "values given to several statements", "): ", sql);
                if (cached)
                    ReturnCached(connection, sql, statement);
                else
                    finalize(statement);
                return SQLITE_MISUSE;
            }
            const int bound = Bind(statement, values);
            if (bound != 0)
            {
                LogFailure(connection, bound, sql);
                if (cached)
                    ReturnCached(connection, sql, statement);
                else
                    finalize(statement);
                return bound;
            }
        }

        bool delivered = false;
        try
        {
            result = RunStatement(connection, statement, sql, reader, delivered);
        }
        catch (...)
        {
            // An exception from a row reader ends here and becomes SQLITE_ERROR, so it does not
            // reach the caller of Execute and the statement is still given back below.
            Log(LogLevel::Notice, "[execute] PREVIOUS CMD THROW");
            reset(statement);
            result = SQLITE_ERROR;
            Log(LogLevel::Error, "[execute] query failed with error code ", result, " (callback threw): ", sql);
        }
        if (cached)
            ReturnCached(connection, sql, statement);
        else
            finalize(statement);
        // A cached statement was the whole text, so there is no tail to go on with.
        if (result != 0 || cached)
            return result;
        next = tail;
    }
    return result;
}

bool Database::DropIndexesAndTables()
{
    bool ok = true;
    // Indexes go first: dropping a table removes its indexes too, and their own DROP INDEX would
    // then fail.
    for (const char* kind : {"index", "table"})
    {
        std::vector<std::string> names;
        const std::string type = kind;
        // The names are collected before the first drop because SQLite refuses to drop a table
        // while a SELECT is still running on the connection. Names starting with sqlite_ are its
        // internal objects, which cannot be dropped.
        Execute("SELECT name FROM sqlite_master WHERE type = '" + type +
                    "' AND name NOT LIKE 'sqlite_%' ORDER BY rootpage DESC",
                NameListCallback, &names);
        for (const auto& name : names)
        {
            // The names come from the file's own schema; quoted as identifiers.
            std::string identifier = "\"";
            // An inner double quote is doubled, so a"b becomes "a""b".
            for (const char c : name)
            {
                identifier += c;
                if (c == '"')
                    identifier += '"';
            }
            identifier += "\"";
            const std::string drop = (type == "index" ? "DROP INDEX " : "DROP TABLE ") + identifier;
            Log(LogLevel::Debug, drop);
            // One failed drop does not keep the others from being tried.
            if (Execute(drop) != 0)
                ok = false;
        }
    }
    return ok;
}

// Must not be called inside an open transaction on this connection: the one made here would stay
// inactive and Commit would give false. The result is that of the commit alone.
bool Database::EmptyDatabase()
{
    if (!mLoaded)
        return false;
    Log(LogLevel::Notice, "EmptyDatabase");
    ScopedTransaction transaction(*this);
    DropIndexesAndTables();
    const bool committed = transaction.Commit();
    if (!committed)
        Log(LogLevel::Warning, "Database was not cleaned correctly.");
    // SQLite refuses VACUUM inside a transaction, so it comes after the commit. It gives the space
    // of the dropped tables back to the file system.
    Execute("VACUUM");
    return committed;
}

// Only the first transaction on a connection becomes active. A nested one sends no SQL, its Commit
// returns false and its destructor does nothing, so the outer one decides about all the work.
ScopedTransaction::ScopedTransaction(Database& database, Mode mode, Nesting nesting) : mDatabase(database), mMode(mode)
{
    mConnection = database.GetConnection();
    {
        std::lock_guard<std::mutex> lock(database.mRegistryMutex);
        if (database.mOpenTransactions.count(mConnection) != 0)
        {
            if (nesting == Nesting::Refuse)
                Log(LogLevel::Error, "ScopedTransaction: could not begin a transaction on this connection.");
            return;
        }
        // Claimed before BEGIN is sent, so two threads sharing the main connection cannot both
        // start a transaction on it.
        database.mOpenTransactions[mConnection] = 1;
    }
    // The statement runs outside the registry mutex, so a BEGIN that waits for a lock stalls only its own
    // connection.
    mBeginResult = database.Execute(mode == Mode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
    // BEGIN IMMEDIATE asks for the write lock at once and can fail on it. The claim is then
    // withdrawn, or every later transaction on this connection would be taken for a nested one.
    if (mode == Mode::Immediate && mBeginResult != 0)
    {
        std::lock_guard<std::mutex> lock(database.mRegistryMutex);
        database.mOpenTransactions.erase(mConnection);
        return;
    }
    mActive = true;
}

// Rolls back whatever was not committed. Execute picks the connection by the calling thread, so
// the object must end on the thread that made it. Exceptions are swallowed because one leaving a
// destructor ends the program.
ScopedTransaction::~ScopedTransaction()
{
    if (!mActive || mCommitted)
        return;
    try
    {
        mDatabase.Execute("ROLLBACK");
    }
    catch (...)
    {
    }
    // Released only after the rollback, so that no other thread sends its BEGIN while this
    // transaction is still open.
    std::lock_guard<std::mutex> lock(mDatabase.mRegistryMutex);
    mDatabase.mOpenTransactions.erase(mConnection);
}

bool ScopedTransaction::Commit()
{
    if (!mActive)
        return mCommitted;
    if (mCommitted)
        return true;
    // When this fails, for instance on a lock, the transaction stays open and registered: Commit
    // can be called again, and otherwise the destructor rolls back. After a success a further call
    // just returns true.
    const int result = mDatabase.Execute("COMMIT");
    mCommitted = result == 0;
    if (mCommitted)
    {
        std::lock_guard<std::mutex> lock(mDatabase.mRegistryMutex);
        mDatabase.mOpenTransactions.erase(mConnection);
    }
    return mCommitted;
}

// Splits long work into several transactions; the destructor then undoes only what came after the
// last restart. Other connections may write between the two statements, but the registry entry
// stays, so no other ScopedTransaction can start on this connection in the gap.
void ScopedTransaction::CommitAndRestart()
{
    if (!mActive)
        return;
    mDatabase.Execute("COMMIT");
    mDatabase.Execute(mMode == Mode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
    mCommitted = false;
}
} // namespace JuceVelmoraLib
