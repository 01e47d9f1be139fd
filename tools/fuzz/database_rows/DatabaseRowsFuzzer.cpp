// Preset databases whose schema is whole but whose rows come from outside: each input line is one row (its
// first byte picks the table, tab-separated fields give the values, bound), then a browser opens the file, runs
// its lists, lookups and filter queries over those rows and a population that checks them against the files.
#include "tools/fuzz/FuzzScratch.h"

#include "jucevelmoralib/src/PresetDatabase/Database.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using JuceVelmoraLib::Database;
using JuceVelmoraLib::SqlValue;

constexpr size_t kMaxRows = 256;

struct Table
{
    std::string name;
    int columns = 0;
};

JuceVelmoraLib::PresetBrowserControllerSeams Seams()
{
    JuceVelmoraLib::PresetBrowserControllerSeams seams;
    seams.model.libraryPath = ZORVEK_SQLITE_SHIM;
    seams.model.clock = [] { return int64_t(1700000000); };
    seams.model.randomSeed = 7u;
    seams.resourcesFolder = (fuzz::Scratch().Path() / "resources").string();
    return seams;
}

// Why the set-up of an input failed, told once per reason: a set-up that fails (a full or limited disk, a
// folder that cannot be removed) skips the input and leaves the run going.
void SetupFailed(const std::string& what)
{
    static std::set<std::string> told;
    if (told.insert(what).second)
        std::fprintf(stderr, "fuzz set-up skipped an input: %s\n", what.c_str());
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A database made by the schema, kept in memory: every input starts from its bytes. Made again at the next
// input when it could not be made.
const std::string* TemplateBytes()
{
    static std::string bytes;
    if (!bytes.empty())
        return &bytes;
    const fs::path made = fuzz::Scratch().Path() / "template/db.db3";
    std::error_code error;
    fs::remove_all(made.parent_path(), error);
    fs::create_directories(made.parent_path(), error);
    try
    {
        JuceVelmoraLib::PresetBrowserModel model(made.string(), {"Zorvek"}, Seams().model);
        if (model.GetDatabase().Execute("PRAGMA wal_checkpoint(TRUNCATE)") != 0 ||
            model.GetDatabase().Execute("PRAGMA journal_mode=DELETE") != 0)
        {
            SetupFailed("the template database could not be made");
            return nullptr;
        }
    }
    catch (const std::exception& e)
    {
        SetupFailed(std::string("the template database could not be made: ") + e.what());
        return nullptr;
    }
    bytes = ReadBytes(made);
    if (bytes.empty())
        SetupFailed("the template database could not be read");
    return bytes.empty() ? nullptr : &bytes;
}

// A new folder for the input's library holding a copy of the template; empty when it could not be made.
fs::path FreshLibrary(const std::string& bytes)
{
    static int number = 0;
    const fs::path parent = fuzz::Scratch().Path() / "libraries";
    std::error_code error;
    // Earlier folders go; one that stays (its removal failed) is never used again.
    fs::remove_all(parent, error);
    const fs::path folder = parent / std::to_string(++number);
    fs::create_directories(folder / "Zorvek/User/Acid", error);
    if (error)
    {
        SetupFailed("the library folder could not be made: " + error.message());
        return {};
    }
    std::ofstream out(folder / "db.db3", std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
    {
        SetupFailed("the template database could not be copied");
        return {};
    }
    return folder / "db.db3";
}

std::vector<Table> Tables(Database& database)
{
    std::vector<Table> tables;
    std::vector<std::string> names;
    database.Execute("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
                     Database::NameListCallback, &names);
    for (const auto& name : names)
    {
        std::vector<std::string> columns;
        database.Execute(JuceVelmoraLib::SqlText("SELECT name FROM pragma_table_info(?)", {name}),
                         Database::NameListCallback, &columns);
        if (!columns.empty())
            tables.push_back({name, static_cast<int>(columns.size())});
    }
    return tables;
}

SqlValue ValueOf(std::string_view field)
{
    if (field == "\\N")
        return nullptr;
    int64_t integer = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), integer);
    if (error == std::errc() && end == field.data() + field.size() && !field.empty())
        return integer;
    return std::string(field);
}

void InsertRows(Database& database, const std::vector<Table>& tables, std::string_view input)
{
    if (tables.empty())
        return;
    size_t rows = 0;
    while (!input.empty() && rows++ < kMaxRows)
    {
        const size_t end = input.find('\n');
        std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        if (line.empty())
            continue;
        const Table& table = tables[static_cast<unsigned char>(line.front()) % tables.size()];
        line.remove_prefix(1);
        std::vector<SqlValue> values;
        while (static_cast<int>(values.size()) < table.columns)
        {
            const size_t tab = line.find('\t');
            values.push_back(ValueOf(line.substr(0, tab)));
            if (tab == std::string_view::npos)
                break;
            line.remove_prefix(tab + 1);
        }
        values.resize(static_cast<size_t>(table.columns), nullptr);
        std::string sql = "INSERT OR REPLACE INTO \"" + table.name + "\" VALUES (";
        for (int c = 0; c < table.columns; ++c)
            sql += c == 0 ? "?" : ",?";
        sql += ")";
        database.Execute(JuceVelmoraLib::SqlText(sql, values));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string* bytes = TemplateBytes();
    const fs::path path = bytes != nullptr ? FreshLibrary(*bytes) : fs::path();
    if (path.empty())
        return 0;
    try
    {
        Database database(path.string(), ZORVEK_SQLITE_SHIM);
        InsertRows(database, Tables(database), std::string_view(reinterpret_cast<const char*>(data), size));
    }
    catch (const std::exception& e)
    {
        SetupFailed(std::string("the copy of the template could not be opened: ") + e.what());
        return 0;
    }

    JuceVelmoraLib::PresetBrowserController browser(nullptr, Seams());
    try
    {
        browser.Open(path.string(), {"Zorvek"});
    }
    catch (const std::exception&)
    {
        return 0; // a file the opening refuses is not a reader's fault
    }
    std::vector<std::string> names;
    browser.FindPresetNames(names, "", "", 0);
    browser.FindBankNames(names, "A", "", 0);
    browser.FindInstrumentNames(names, "", "", "");
    for (const int factory : {0, 1, 2})
    {
        browser.GetPresetsByTypesAndPacks(2, "", factory, "", 105, "", {}, false);
        browser.GetPackNames(factory, 2, 105);
        browser.GetTypeNamesForPack(2, "", factory, 105);
    }
    std::map<std::string, std::vector<std::string>> byType;
    browser.GetCharacteristicsByType(byType);
    browser.GetAllCharacteristicNames();
    browser.Start(false);
    browser.WaitForDatabasePopulation();
    browser.RefreshPresetList(true, true);
    return 0;
}
