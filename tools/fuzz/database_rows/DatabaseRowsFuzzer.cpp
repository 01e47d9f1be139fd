// Preset databases whose schema is whole but whose rows come from outside: each input line is one row (its
// first byte picks the table, tab-separated fields give the values, bound), then a browser opens the file, runs
// its lists, lookups and filter queries over those rows and a population that checks them against the files.
#include "tools/fuzz/FuzzScratch.h"

#include "jucevelmoralib/src/PresetDatabase/Database.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include <charconv>
#include <map>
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

// A database made by the schema once; every input starts from a copy of it.
const fs::path& TemplatePath()
{
    static const fs::path path = [] {
        const fs::path made = fuzz::Scratch().Path() / "template/db.db3";
        fs::create_directories(made.parent_path());
        JuceVelmoraLib::PresetBrowserModel model(made.string(), {"Zorvek"}, Seams().model);
        model.GetDatabase().Execute("PRAGMA wal_checkpoint(TRUNCATE)");
        model.GetDatabase().Execute("PRAGMA journal_mode=DELETE");
        return made;
    }();
    return path;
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
    const fs::path folder = fuzz::Scratch().Path() / "library";
    const fs::path path = folder / "db.db3";
    const fs::path& source = TemplatePath();
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder / "Zorvek/User/Acid", error);
    fs::copy_file(source, path, error);
    if (error)
        fuzz::Fail("the template database could not be copied");
    {
        Database database(path.string(), ZORVEK_SQLITE_SHIM);
        InsertRows(database, Tables(database), std::string_view(reinterpret_cast<const char*>(data), size));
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
