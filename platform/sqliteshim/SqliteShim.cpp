// The SQLite library the preset database loads: Debian's libsqlite3 (a dependency of this module, found
// through its absolute run path) plus sqlite3_exec_blob, an exec whose callback also receives the byte
// length of every value. The published entry points are looked up through this module's handle and resolve
// to Debian's library; nothing is forwarded here.
#include <sqlite3.h>

#include <dlfcn.h>

#include <vector>

namespace
{
// Each slot has the type of the published function, so a call through it is checked by the
// compiler like a direct one. complete becomes true only when all eleven slots were found;
// sqlite3_exec_blob tests it before it calls through any of them.
struct Api
{
    decltype(&sqlite3_prepare_v2) prepare = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_column_count) columnCount = nullptr;
    decltype(&sqlite3_column_type) columnType = nullptr;
    decltype(&sqlite3_column_blob) columnBlob = nullptr;
    decltype(&sqlite3_column_text) columnText = nullptr;
    decltype(&sqlite3_column_bytes) columnBytes = nullptr;
    decltype(&sqlite3_column_name) columnName = nullptr;
    decltype(&sqlite3_errmsg) errorText = nullptr;
    decltype(&sqlite3_mprintf) print = nullptr;
    bool complete = false;
};

// dlsym gives null for a name it cannot find, which leaves the slot null and so keeps complete
// false.
template <typename F>
void Take(void* handle, const char* name, F& slot)
{
    slot = reinterpret_cast<F>(dlsym(handle, name));
}

// Debian's functions, taken from the already loaded dependency so that SQLite symbols a host process
// exports cannot capture these calls.
const Api& Sqlite()
{
    // Runs once, on first use, even when several threads arrive together. A failed lookup is kept
    // as well and not tried again.
    static const Api api = [] {
        Api a;
        // RTLD_NOLOAD loads nothing: it gives a handle only if the library is already in the
        // process, otherwise null, and the table stays empty.
        void* handle = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (!handle)
            return a;
        Take(handle, "sqlite3_prepare_v2", a.prepare);
        Take(handle, "sqlite3_step", a.step);
        Take(handle, "sqlite3_finalize", a.finalize);
        Take(handle, "sqlite3_column_count", a.columnCount);
        Take(handle, "sqlite3_column_type", a.columnType);
        Take(handle, "sqlite3_column_blob", a.columnBlob);
        Take(handle, "sqlite3_column_text", a.columnText);
        Take(handle, "sqlite3_column_bytes", a.columnBytes);
        Take(handle, "sqlite3_column_name", a.columnName);
        Take(handle, "sqlite3_errmsg", a.errorText);
        Take(handle, "sqlite3_mprintf", a.print);
        a.complete = a.prepare && a.step && a.finalize && a.columnCount && a.columnType && a.columnBlob &&
                     a.columnText && a.columnBytes && a.columnName && a.errorText && a.print;
        // The handle stays open: the module keeps its dependency loaded anyway.
        return a;
    }();
    return api;
}

// The copy comes from SQLite's own allocator, so the caller releases it with sqlite3_free. The
// text is passed through %s because a message may itself contain percent signs.
void SetError(const Api& api, char** errorText, const char* text)
{
    if (errorText)
        *errorText = api.print ? api.print("%s", text) : nullptr;
}
} // namespace

// Runs the statements of sql one after another and stops at the first failure; the effects of
// earlier ones are not undone here. The pointers given to the callback last only until the next
// step or finalize, so it must copy what it keeps. A non-zero return from it ends the run with
// SQLITE_ABORT.
extern "C" __attribute__((visibility("default"))) int
sqlite3_exec_blob(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**, int*), void* user,
                  char** errorText)
{
    const Api& api = Sqlite();
    if (errorText)
        *errorText = nullptr;
    if (!api.complete)
        return SQLITE_MISUSE;
    if (!db || !sql)
        return SQLITE_MISUSE;

    const char* next = sql;
    std::vector<char*> values;
    std::vector<char*> names;
    std::vector<int> lengths;
    while (next && *next)
    {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        // Compiles one statement and sets tail just past it: with "SELECT 1; SELECT 2" the second
        // pass starts at " SELECT 2".
        int rc = api.prepare(db, next, -1, &statement, &tail);
        if (rc != SQLITE_OK)
        {
            SetError(api, errorText, api.errorText(db));
            return rc;
        }
        next = tail;
        if (!statement)
            continue; // only blanks or a comment
        const int columns = api.columnCount(statement);
        for (;;)
        {
            rc = api.step(statement);
            if (rc != SQLITE_ROW)
                break;
            // Without a callback the rows are still stepped through, so that the statement runs to
            // its end.
            if (!callback)
                continue;
            values.assign(static_cast<size_t>(columns), nullptr);
            names.assign(static_cast<size_t>(columns), nullptr);
            lengths.assign(static_cast<size_t>(columns), 0);
            for (int c = 0; c < columns; ++c)
            {
                // Read before the value, since the type is undefined once sqlite3_column_text has
                // converted it.
                const int type = api.columnType(statement, c);
                if (type == SQLITE_BLOB)
                    values[c] = static_cast<char*>(const_cast<void*>(api.columnBlob(statement, c)));
                else if (type != SQLITE_NULL)
                    values[c] = reinterpret_cast<char*>(const_cast<unsigned char*>(api.columnText(statement, c)));
                // Asked after the text, so it counts the converted bytes: the integer 42 arrives
                // as "42" with length 2. The closing zero is not counted.
                lengths[c] = type == SQLITE_NULL ? 0 : api.columnBytes(statement, c);
                names[c] = const_cast<char*>(api.columnName(statement, c));
            }
            if (callback(user, columns, values.data(), names.data(), lengths.data()) != 0)
            {
                api.finalize(statement);
                SetError(api, errorText, "query aborted");
                return SQLITE_ABORT;
            }
        }
        if (rc != SQLITE_DONE)
        {
            // Copied before finalize, as a later call on the connection may replace the message.
            SetError(api, errorText, api.errorText(db));
            api.finalize(statement);
            return rc;
        }
        rc = api.finalize(statement);
        if (rc != SQLITE_OK)
        {
            SetError(api, errorText, api.errorText(db));
            return rc;
        }
    }
    return SQLITE_OK;
}
