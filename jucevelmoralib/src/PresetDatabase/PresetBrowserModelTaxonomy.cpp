// The classification tables: instruments and variations, packs, designers, artists, types, subtypes and
// characteristics, their key cache and the removal of unreferenced rows.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"

#include "jucevelmoralib/src/PresetDatabase/DatabaseLog.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetDatabaseSchema.h"
#include "jucevelmoralib/src/Preset/PresetVocabulary.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace JuceVelmoraLib
{
namespace
{
using DatabaseLog::Log;

// SQL NULL arrives in a row callback as a null pointer. Turning it into an empty string gives NULL
// and '' the same map key.
std::string Text(char* value)
{
    return value ? value : "";
}

// Null and text without leading digits both give 0, and GetOrAddVariation reads 0 as "no row".
// Unlike CheckedKeyOf, this form never throws, so a malformed key does not end the statement.
int32_t KeyOf(char* value)
{
    return value ? std::atoi(value) : 0;
}

// A key that is not a number, or does not fit an int, throws and so ends the statement.
int32_t CheckedKeyOf(const char* value)
{
    return std::stoi(value);
}

// Key maps of the cache. A row with a NULL key is skipped.
int StoreNameKeyRow(void* user, int columnCount, char** values, char**)
{
    // The cast from void* is unchecked, so the caller must pass a map of exactly this type and
    // select the name first, the key second. If two rows share a name, the later one wins.
    if (columnCount >= 2 && values[1])
        (*static_cast<std::map<std::string, int32_t>*>(user))[Text(values[0])] = CheckedKeyOf(values[1]);
    return 0;
}

int StorePackKeyRow(void* user, int columnCount, char** values, char**)
{
    // Only the text "1" counts as factory, matching what Flag writes; 0 and NULL both read as
    // false.
    if (columnCount >= 3 && values[2])
        (*static_cast<std::map<std::pair<std::string, bool>, int32_t>*>(
            user))[{Text(values[0]), Text(values[1]) == "1"}] = KeyOf(values[2]);
    return 0;
}

int StoreSubtypeKeyRow(void* user, int columnCount, char** values, char**)
{
    // The type key is part of the map key because two types may each have a subtype of the same
    // name. A NULL type key is filed under 0.
    if (columnCount >= 3 && values[2])
        (*static_cast<std::map<std::pair<std::string, int32_t>, int32_t>*>(
            user))[{Text(values[0]), KeyOf(values[1])}] = KeyOf(values[2]);
    return 0;
}

int StoreCharacteristicKeyRow(void* user, int columnCount, char** values, char**)
{
    // Expects the column order of GetCharacteristics: characteristic name, type name, key.
    if (columnCount >= 3 && values[2])
        (*static_cast<std::map<std::pair<std::string, std::string>, int32_t>*>(
            user))[{Text(values[0]), Text(values[1])}] = CheckedKeyOf(values[2]);
    return 0;
}

// Target of a single-row lookup. When the statement yields no row the callback never runs, so key
// keeps its 0 and tells the caller that nothing was found.
struct KeyAndName
{
    int key = 0;
    std::string name;
};

int ReadKeyAndNameRow(void* user, int columnCount, char** values, char**)
{
    if (columnCount != 2)
        return 0;
    auto* out = static_cast<KeyAndName*>(user);
    out->key = KeyOf(values[0]);
    out->name = Text(values[1]);
    return 0;
}

int64_t Flag(bool on)
{
    return on ? 1 : 0;
}
} // namespace

// REPLACE drops a row with the same key and inserts a new one, so a changed name, version or
// category takes effect. RegisterInstruments uses IGNORE instead and leaves existing rows as they
// are.
void PresetBrowserModel::AddInstrument(uint32_t id)
{
    if (id == 0)
        return;
    const InstrumentRecord& record = InstrumentCatalog::Get(id);
    // Version and category are taken from the record only for ids below InstrumentCatalog::Size; a
    // larger id is stored with 0 for both.
    mDatabase.Execute(SqlText(
        "INSERT OR REPLACE INTO Instruments (key_id, name, display_name, version, category_id) VALUES (?, ?, ?, ?, ?)",
        {int64_t(id), InstrumentCatalog::GetName(id), InstrumentCatalog::GetNameWithOverride(id),
         std::to_string(static_cast<uint32_t>(id < InstrumentCatalog::Size ? record.version : 0)),
         int64_t(id < InstrumentCatalog::Size ? record.category : 0)}));
}

// Works in three steps whose order matters: instrument rows first, then their variations, then
// removal of variations without an instrument. Had the removal run before the instrument inserts,
// existing variations of an instrument about to be added would be lost.
void PresetBrowserModel::RegisterInstruments(const std::set<uint32_t>& ids)
{
    if (ids.empty())
        return;
    {
        // The inner block ends this transaction scope before the variation statements below begin.
        ScopedTransaction transaction(mDatabase, ScopedTransaction::Mode::Immediate, ScopedTransaction::Nesting::Join);
        for (const uint32_t id : ids)
        {
            const bool known = id < InstrumentCatalog::Size;
            const InstrumentRecord& record = InstrumentCatalog::Get(id);
            mDatabase.Execute(
                SqlText("INSERT OR IGNORE INTO Instruments (key_id, name, display_name, version, "
                        "category_id) VALUES (?, ?, ?, ?, ?)",
                        {int64_t(id), InstrumentCatalog::GetName(id), InstrumentCatalog::GetNameWithOverride(id),
                         int64_t(known ? record.version : 0), int64_t(known ? record.category : 0)}));
        }
        transaction.Commit();
    }
    for (const uint32_t id : ids)
    {
        // An id without an entry gets one variation at index 0, named after the instrument. An id
        // with three listed values gets indexes 0, 1 and 2.
        const auto it = InstrumentVariations().find(static_cast<int32_t>(id));
        if (it == InstrumentVariations().end())
            GetOrAddVariation(0, id, true);
        else
            for (size_t i = 0; i < it->second.values.size(); ++i)
                GetOrAddVariation(static_cast<int>(i), id, true);
    }
    // Covers the whole Variations table, not just the given ids: a row goes when its instrument_id
    // matches no key_id in Instruments.
    DeleteUnreferencedRows("Variations", "key_id", "Instruments", {}, "instrument_id");
}

// Looks up a variation by index and instrument, and with write set also renames or inserts it. A
// result of 0 means that the row was not there at lookup, even if this call has just inserted it,
// so a caller that needs the new key must look it up again.
int PresetBrowserModel::GetOrAddVariation(int index, uint32_t id, bool write)
{
    std::string name = InstrumentCatalog::GetName(id);
    std::string display = InstrumentCatalog::GetNameWithOverride(id);
    const auto it = InstrumentVariations().find(static_cast<int32_t>(id));
    if (it != InstrumentVariations().end())
    {
        // An index outside the listed values ends the call before any statement runs, so no row
        // appears for a value the table lacks.
        if (index < 0 || index >= static_cast<int>(it->second.values.size()))
            return 1;
        // A listed value replaces both the plain and the display name. For an unlisted id the
        // index is forced to 0 instead, so a call with index 3 reads and writes row 0.
        name = display = it->second.values[static_cast<size_t>(index)];
    }
    else
        index = 0;
    KeyAndName found;
    mDatabase.Execute(SqlText("SELECT key_id,name FROM Variations WHERE variation_idx = ? AND instrument_id = ?",
                              {int64_t(index), int64_t(id)}),
                      ReadKeyAndNameRow, &found);
    // Read-only calls end here, ahead of the UPDATE and INSERT.
    if (!write)
        return found.key;
    if (found.key != 0)
    {
        // Only name is compared, and display_name is rewritten along with it; a row whose name
        // still matches costs no write.
        if (found.name != name)
            mDatabase.Execute(SqlText("UPDATE Variations SET name=?, display_name=? WHERE key_id=?",
                                      {name, display, int64_t(found.key)}));
        return found.key;
    }
    mDatabase.Execute(SqlText("INSERT OR IGNORE INTO Variations (name, display_name, variation_idx, instrument_id) "
                              "VALUES  (?, ?, ?, ?)",
                              {name, display, int64_t(index), int64_t(id)}));
    return 0;
}

// Inserts first and selects afterwards, so the key comes back whether the row is new or old.
// IGNORE skips only rows that would break a constraint, so keeping packs unique rests on the
// schema.
int PresetBrowserModel::GetOrAddPack(const std::string& name, bool factory)
{
    if (name.empty())
        return 0;
    mDatabase.Execute(SqlText("INSERT OR IGNORE INTO Packs (name, factory) VALUES (?, ?)", {name, Flag(factory)}));
    return mDatabase.ExecuteInt(
        SqlText("SELECT key_id FROM Packs WHERE name = ? AND factory = ?", {name, Flag(factory)}));
}

// Bulk form that returns no keys. An empty name in the set is passed on to the INSERT, whereas
// GetOrAddPack turns it away.
void PresetBrowserModel::AddPacks(const std::set<std::pair<std::string, bool>>& packs)
{
    if (packs.empty())
        return;
    ScopedTransaction transaction(mDatabase, ScopedTransaction::Mode::Immediate, ScopedTransaction::Nesting::Join);
    for (const auto& [name, factory] : packs)
        mDatabase.Execute(SqlText("INSERT OR IGNORE INTO Packs (name,factory) VALUES (?, ?)", {name, Flag(factory)}));
    transaction.Commit();
}

// Lookup only: unlike GetOrAddPack it never creates the pack, and it returns the key as text.
std::string PresetBrowserModel::GetPackKey(const std::string& name, bool factory)
{
    if (name.empty())
        return "";
    return LookupText(SqlText("SELECT key_id FROM Packs WHERE name = ? AND factory = ?", {name, Flag(factory)}));
}

// Matches by name alone, so a factory pack and a non-factory pack with the same name are both
// renamed.
void PresetBrowserModel::RenamePack(const std::string& oldName, const std::string& newName)
{
    mDatabase.Execute(SqlText("UPDATE Packs SET name=? WHERE name=?", {newName, oldName}));
}

namespace
{
// The single-row and bulk forms of the one-column name tables; the table is one of these constants.
int GetOrAddName(Database& db, const char* table, const std::string& name)
{
    // Returns 0 without touching the table, so this path never stores an empty name.
    if (name.empty())
        return 0;
    // A table name cannot be a bound parameter and has to be joined into the text; the name itself
    // is always bound.
    db.Execute(SqlText(std::string("INSERT OR IGNORE INTO ") + table + " (name) VALUES (?)", {name}));
    return db.ExecuteInt(SqlText(std::string("SELECT key_id FROM ") + table + " WHERE name = ?", {name}));
}

void AddNames(Database& db, const char* table, const std::set<std::string>& names)
{
    if (names.empty())
        return;
    // One transaction around the loop spares a separate commit for each name.
    ScopedTransaction transaction(db, ScopedTransaction::Mode::Immediate, ScopedTransaction::Nesting::Join);
    for (const auto& name : names)
        db.Execute(SqlText(std::string("INSERT OR IGNORE INTO ") + table + " (name) VALUES (?)", {name}));
    transaction.Commit();
}
} // namespace

int PresetBrowserModel::GetOrAddSoundDesigner(const std::string& name)
{
    return GetOrAddName(mDatabase, "Sound_Designers", name);
}

void PresetBrowserModel::AddSoundDesigners(const std::set<std::string>& names)
{
    AddNames(mDatabase, "Sound_Designers", names);
}

int PresetBrowserModel::GetOrAddArtist(const std::string& name)
{
    return GetOrAddName(mDatabase, "Artists", name);
}

void PresetBrowserModel::AddArtists(std::set<std::string> names)
{
    // This test must come before the insert of "" below, or a call with no artists would still
    // write a row.
    if (names.empty())
        return;
    // Adds the empty artist name as a row of its own, which GetOrAddArtist cannot do because
    // GetOrAddName returns early on it. The set is taken by value so that the caller's copy stays
    // unchanged.
    names.insert("");
    AddNames(mDatabase, "Artists", names);
}

int PresetBrowserModel::GetOrAddType(const std::string& name)
{
    return GetOrAddName(mDatabase, "Types_V2", name);
}

// Fills the table GetTypeKey reads, so new types have to be added here before AddSubtypes or
// GetOrAddSubtype can use them.
void PresetBrowserModel::AddTypes(const std::set<std::string>& names)
{
    AddNames(mDatabase, "Types_V2", names);
}

// Writes the separate Types table. GetTypeKey does not look there, so a type known only here
// cannot take subtypes.
void PresetBrowserModel::AddLegacyTypes(const std::set<std::string>& names)
{
    AddNames(mDatabase, "Types", names);
}

std::string PresetBrowserModel::GetTypeKey(const std::string& name)
{
    if (name.empty())
        return "";
    return LookupText(SqlText("SELECT key_id FROM Types_V2 WHERE name = ?", {name}));
}

// An empty type is refused but an empty subtype is stored as a row named ''. GetSubtypeNames
// filters such rows out, and GetSubtypeKey returns "" for them.
int PresetBrowserModel::GetOrAddSubtype(const std::string& subtype, const std::string& type)
{
    if (type.empty())
        return 0;
    int64_t typeKey = 0;
    // A type without a row stores nothing.
    if (!ParseKey(GetTypeKey(type), typeKey))
        return 0;
    mDatabase.Execute(SqlText("INSERT OR IGNORE INTO Subtypes_V2 (name, type_key) VALUES (?, ?)", {subtype, typeKey}));
    return mDatabase.ExecuteInt(
        SqlText("SELECT key_id FROM Subtypes_V2 WHERE name = ? AND type_key = ?", {subtype, typeKey}));
}

void PresetBrowserModel::AddSubtypes(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    if (pairs.empty())
        return;
    std::vector<std::pair<std::string, int64_t>> rows;
    // All type keys are resolved before anything is written. If the third of five pairs names an
    // unknown type, the method returns here and none of the five is stored.
    for (const auto& [subtype, type] : pairs)
    {
        int64_t typeKey = 0;
        if (!ParseKey(GetTypeKey(type), typeKey))
        {
            // As one statement would: a pair without its type stores none of them.
            Log(LogLevel::Error, "[execute] query failed with error code 1 (type without a row): "
                                 "INSERT OR IGNORE INTO Subtypes_V2 (name,type_key) VALUES (?, ?)");
            return;
        }
        rows.emplace_back(subtype, typeKey);
    }
    ScopedTransaction transaction(mDatabase, ScopedTransaction::Mode::Immediate, ScopedTransaction::Nesting::Join);
    for (const auto& [subtype, typeKey] : rows)
        mDatabase.Execute(
            SqlText("INSERT OR IGNORE INTO Subtypes_V2 (name,type_key) VALUES (?, ?)", {subtype, typeKey}));
    transaction.Commit();
}

std::string PresetBrowserModel::GetSubtypeKey(const std::string& subtype, const std::string& type)
{
    int64_t typeKey = 0;
    if (subtype.empty() || !ParseKey(GetTypeKey(type), typeKey))
        return "";
    return LookupText(SqlText("SELECT key_id FROM Subtypes_V2 WHERE name = ? AND type_key = ?", {subtype, typeKey}));
}

// Merges two sources: subtypes that presets in the database use, and those the type table lists
// for the instrument. The instrument id affects only the second source.
std::vector<std::string> PresetBrowserModel::GetSubtypeNames(const std::string& type, uint32_t instrumentId)
{
    std::vector<std::string> names;
    int64_t typeKey = 0;
    // The inner join on Preset_Id leaves out subtypes no preset uses. A type without a row skips
    // the query, and the result then comes from the type table alone.
    if (ParseKey(GetTypeKey(type), typeKey))
        mDatabase.Execute(SqlText("SELECT DISTINCT(st.name) FROM Subtypes_V2 st  INNER JOIN Preset_Id pi ON "
                                  "pi.subtype_v2 = st.key_id  INNER JOIN Types_V2 t ON t.key_id = st.type_key  "
                                  "WHERE t.key_id = ?  AND st.name != ''",
                                  {typeKey}),
                          [&](int columns, char** values, char**) {
                              for (int c = 0; c < columns; ++c)
                                  if (values[c])
                                      names.emplace_back(values[c]);
                              return 0;
                          });
    const auto& table = TypeTableFor(instrumentId);
    if (const auto it = table.find(type); it != table.end())
        for (const auto& subtype : it->second)
            if (std::find(names.begin(), names.end(), subtype) == names.end())
                names.push_back(subtype);
    // Compares by character code, so "Zap" sorts before "bell".
    std::stable_sort(names.begin(), names.end());
    return names;
}

std::string PresetBrowserModel::GetCharacteristicTypeKey(const std::string& type)
{
    if (type.empty())
        return "";
    return LookupText(SqlText("SELECT key_id FROM Characteristics_Types WHERE name = ?", {type}));
}

// The inner join drops characteristics whose type row is missing. The selected column order is the
// one StoreCharacteristicKeyRow relies on.
std::map<std::pair<std::string, std::string>, int32_t> PresetBrowserModel::GetCharacteristics()
{
    std::map<std::pair<std::string, std::string>, int32_t> keys;
    mDatabase.Execute("SELECT c.name, ct.name, c.key_id FROM Characteristics c INNER JOIN Characteristics_Types ct ON "
                      "ct.key_id = c.type_key",
                      StoreCharacteristicKeyRow, &keys);
    return keys;
}

// Unlike AddSubtypes, this creates a missing type instead of giving up on it.
void PresetBrowserModel::AddCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics)
{
    size_t count = 0;
    // Counts names rather than types, so a map holding only empty lists writes nothing, not even
    // the type rows.
    for (const auto& [type, names] : characteristics)
        count += names.size();
    if (count == 0)
        return;
    std::vector<std::pair<std::string, int64_t>> rows;
    for (const auto& [type, names] : characteristics)
    {
        if (names.empty())
            continue;
        std::string key = GetCharacteristicTypeKey(type);
        if (key.empty())
        {
            // The key is read again after the insert, because the first lookup found none.
            mDatabase.Execute(SqlText("INSERT OR IGNORE INTO Characteristics_Types (name) VALUES (?)", {type}));
            key = GetCharacteristicTypeKey(type);
        }
        int64_t typeKey = 0;
        // Returns before any characteristic is written, since rows are only collected so far. Type
        // rows inserted in earlier rounds precede the transaction below, so this return does not
        // undo them.
        if (!ParseKey(key, typeKey))
        {
            Log(LogLevel::Error, "[execute] query failed with error code 1 (characteristic type without a row): "
                                 "INSERT OR IGNORE INTO Characteristics (name, type_key) VALUES (?, ?)");
            return;
        }
        for (const auto& name : names)
            rows.emplace_back(name, typeKey);
    }
    ScopedTransaction transaction(mDatabase, ScopedTransaction::Mode::Immediate, ScopedTransaction::Nesting::Join);
    for (const auto& [name, typeKey] : rows)
        mDatabase.Execute(
            SqlText("INSERT OR IGNORE INTO Characteristics (name, type_key) VALUES (?, ?)", {name, typeKey}));
    transaction.Commit();
}

// The result is a snapshot: rows added or renamed later do not show up in it. Each SELECT must
// keep its column order in step with its callback, and the map passed must be the type that
// callback casts to.
TaxonomyCache PresetBrowserModel::LoadTaxonomyCache()
{
    TaxonomyCache cache;
    mDatabase.Execute("SELECT name, factory, key_id FROM Packs", StorePackKeyRow, &cache.packs);
    mDatabase.Execute("SELECT name, key_id FROM Sound_Designers", StoreNameKeyRow, &cache.soundDesigners);
    mDatabase.Execute("SELECT name, key_id FROM Artists", StoreNameKeyRow, &cache.artists);
    mDatabase.Execute("SELECT name, key_id FROM Types_V2", StoreNameKeyRow, &cache.types);
    mDatabase.Execute("SELECT name, key_id FROM Types", StoreNameKeyRow, &cache.legacyTypes);
    mDatabase.Execute("SELECT name, type_key, key_id FROM Subtypes_V2", StoreSubtypeKeyRow, &cache.subtypes);
    cache.characteristics = GetCharacteristics();
    return cache;
}

// Deletes the rows of table whose key column does not occur in refTable.refColumn. If refTable
// holds no non-NULL reference at all, every row meeting the condition is deleted.
void PresetBrowserModel::DeleteUnreferencedRows(const std::string& table, const std::string& refColumn,
                                                const std::string& refTable, const SqlText& condition,
                                                const std::string& column)
{
    const std::string key = column.empty() ? "key_id" : column;
    // These four names become part of the statement text, where binding is not possible, so each
    // must be a known schema identifier; one unknown name cancels the whole deletion.
    for (const std::string* name : {&table, &refColumn, &refTable, &key})
        if (!PresetDatabaseSchema::IsSchemaIdentifier(name->c_str()))
        {
            Log(LogLevel::Error, "DeleteUnreferencedRows: not a name of the schema: ", *name);
            return;
        }
    // NULL references are left out, so that one of them does not keep every row from being deleted.
    SqlText sql("DELETE FROM " + table + " WHERE " + key + " NOT IN (SELECT DISTINCT " + refColumn + " FROM " +
                refTable + " WHERE " + refColumn + " IS NOT NULL)");
    // The condition narrows the deletion. AND binds tighter than OR, so a condition with an OR at
    // its top level must bring its own parentheses, or it would also match referenced rows.
    if (!condition.empty())
        sql += " AND " + condition;
    mDatabase.Execute(sql);
}
} // namespace JuceVelmoraLib
