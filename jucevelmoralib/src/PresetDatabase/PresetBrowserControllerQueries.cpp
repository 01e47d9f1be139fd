// The browser controller's preset queries for menus, the toolbar and tools: presets by mode, instrument, bank,
// type, subtype and characteristics; type, bank and characteristic names.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetVocabulary.h"

#include <algorithm>

namespace JuceVelmoraLib
{
namespace
{
// Builds the SQL behind the preset menus and tools and runs it on the database held by mModel.
// Small helpers each turn one filter into a condition with bound values, or into an empty SqlText
// when the filter is off; Append joins them, and the result goes after the shared joins. Full
// preset lists pass through RunInstrumentQuery, name lists through CollectNames, and single
// presets through ReadPresetDataId, which fills in characteristics and metadata with further
// queries. The product's variation, held in mHasVariation and mVariationKey, narrows several of
// these queries. Without a model the preset and bank queries return empty results.
const char* const kPresetSelect =
    "SELECT pi.key_id, pi.name AS presetName, i.key_id AS instruID, i.version AS instruVers, sd.name AS sdName, "
    "t.name AS typeName, p.name AS pkName, pi.favorite AS pFav, p.factory as pkFactory, pi.comment, pi.mode, "
    "pi.time_last_save, pi.instrument_variation_key_id,pi.hide_in_browser, st.name AS subtypeName, "
    "COALESCE(a.name, '') AS artistName,pi.instrument_key_part1, pi.instrument_key_part2";
const char* const kPresetSource = " FROM Preset_Id pi ";
// The inner joins drop a preset whose instrument, type, subtype, designer or pack row is missing,
// while a missing artist, variation or featured row keeps it. The test on f.instrument_key sits in
// the ON part for that reason: in a WHERE it would remove every preset that is not featured.
const char* const kPresetJoins =
    "INNER JOIN Instruments i ON i.key_id = pi.instrument_key INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 INNER "
    "JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 INNER JOIN Sound_Designers sd ON sd.key_id = "
    "pi.sound_designer INNER JOIN Packs p ON p.key_id = pi.pack LEFT JOIN Artists a ON a.key_id = pi.artist "
    // What the instrument and featured sort codes order by.
    "LEFT OUTER JOIN Variations v1 ON v1.key_id = pi.instrument_variation_part1_key_id LEFT OUTER JOIN Variations v2 "
    "ON v2.key_id = pi.instrument_variation_part2_key_id LEFT OUTER JOIN Featured f ON f.preset_key = pi.key_id AND "
    "f.instrument_key = 87 ";
const char* const kBooleansJoin = " LEFT OUTER JOIN Booleans is_allowed ON is_allowed.value = 1 ";
// Yields one row per preset and characteristic and drops presets that have none, so a query that
// uses it must group by preset to list each one once.
const char* const kCharacteristicsJoin = " JOIN Preset_Characteristics pc ON pi.key_id = pc.preset_key JOIN "
                                         "Characteristics c ON pc.characteristic_key = c.key_id ";

// Callers place the joined text directly after the joins and write no WHERE themselves, and they
// pass empty conditions for filters that are off. AppendCondition therefore has to supply the
// WHERE and AND words and ignore empty input.
void Append(SqlText& conditions, const SqlText& condition)
{
    PresetBrowserModel::AppendCondition(conditions, condition);
}

// Mode 2 stands for both modes and gives no condition; any other value is compared as it is, so
// mode 0 becomes pi.mode = ? bound to 0.
SqlText ModeCondition(int mode)
{
    return mode == 2 ? SqlText() : SqlText("  pi.mode = ?", {int64_t(mode)});
}

// The filter value is the reverse of the column value: filter 0 binds 1 (factory banks) and filter
// 1 binds 0 (user banks). Any other value means no restriction. The column name becomes part of
// the SQL text, so it must be a literal from the code that matches the alias the query gives to
// Packs.
SqlText FactoryCondition(int factoryFilter, const char* column)
{
    if (factoryFilter != 0 && factoryFilter != 1)
        return {};
    return SqlText(std::string(" ") + column + " = ?", {int64_t(factoryFilter == 0 ? 1 : 0)});
}

// 105 means every instrument. 60 gets no special treatment here: callers that want it expanded to
// a list of instruments must do so before calling.
SqlText InstrumentKeyCondition(int instrument)
{
    return instrument == 105 ? SqlText() : SqlText(" pi.instrument_key = ?", {int64_t(instrument)});
}

// The catalog holds the ids as text while the key columns are compared with integers; an id that
// does not parse is left out of the list.
std::vector<SqlValue> EffectIds()
{
    std::vector<SqlValue> ids;
    for (const auto& id : InstrumentCatalog::GetEffectIds())
    {
        int64_t key = 0;
        if (ParseKey(id, key))
            ids.emplace_back(key);
    }
    return ids;
}

// Takes every column of every row, so the query must select nothing but names. NULL values are
// skipped, and names is appended to without being cleared, in the order the query returns.
void CollectNames(Database& db, const SqlText& query, std::vector<std::string>& names)
{
    db.Execute(query, [&](int count, char** values, char**) {
        for (int c = 0; c < count; ++c)
            if (values[c])
                names.emplace_back(values[c]);
        return 0;
    });
}
} // namespace

SqlText PresetBrowserController::VariationCondition() const
{
    return mHasVariation ? SqlText(" pi.instrument_variation_key_id = ?", {mVariationKey}) : SqlText();
}

// Reads the sort settings through mModel without a check, so callers must have tested it first.
// The clause may refer to aliases defined in kPresetJoins and has to come last in the query.
std::string PresetBrowserController::OrderClause() const
{
    const PresetListFilter& f = mModel->mListFilter;
    return PresetBrowserModel::BuildOrderByClause(f.favouritesFirst, false, f.sortColumn, f.sortDescending,
                                                  f.secondSortColumn, f.secondSortDescending, false);
}

// Runs the count and then the rows, appending to presets. The prefix has to lead both statements
// because the conditions may refer to names it defines.
void PresetBrowserController::RunInstrumentQuery(const std::string& prefix, const SqlText& countQuery,
                                                 const SqlText& rowQuery, std::vector<PresetDataId>& presets,
                                                 const char* label)
{
    Database& db = mModel->GetDatabase();
    const int count = db.ExecuteInt(SqlText(prefix) + countQuery);
    // The count only sizes the vector. For a grouped query it is not the total, since the count is
    // made per group, but that costs at most a reallocation and never loses a row. The test also
    // keeps a negative value from turning into a huge size_t.
    if (count > 0)
        presets.reserve(static_cast<size_t>(count));
    const SqlText query = SqlText(prefix) + rowQuery;
    CLOG("database", LogLevel::Debug, label, query.sql);
    db.Execute(query, AppendPresetRecordRow, &presets);
}

// Lists the visible presets of one instrument, of all (105) or of the model's instrument list
// (60), in the order chosen in the browser.
std::vector<PresetDataId> PresetBrowserController::GetPresets(int mode, int instrument)
{
    std::vector<PresetDataId> presets;
    if (!mModel)
        return presets;
    std::string prefix;
    SqlText instrumentCondition;
    // The list form comes in two parts: text that goes before SELECT and a condition for the
    // WHERE. They belong together, so both are taken from the same call.
    if (instrument == 60)
    {
        const auto [with, condition] = GetInstrumentCondition(mModel->GetInstrumentKeys(), false);
        prefix = with;
        instrumentCondition = condition;
    }
    else
        instrumentCondition = InstrumentKeyCondition(instrument);
    SqlText conditions;
    Append(conditions, ModeCondition(mode));
    Append(conditions, VariationCondition());
    Append(conditions, " (pi.hide_in_browser = 0) ");
    Append(conditions, instrumentCondition);
    // Both statements share the same conditions, so the bound values must follow the order of the
    // question marks in each; joining SqlText pieces in text order keeps them aligned.
    RunInstrumentQuery(prefix, SqlText("SELECT COUNT(pi.key_id) ") + kPresetSource + kPresetJoins + conditions,
                       SqlText(kPresetSelect) + kPresetSource + kPresetJoins + kBooleansJoin + conditions +
                           OrderClause(),
                       presets, "[GetPresets] ");
    return presets;
}

// An empty bank, type, subtype or characteristics list leaves that filter off. Characteristics
// combine as AND: a preset must carry all of them. Instrument 60 is expanded to the instrument
// list only when useInstrumentList is set; otherwise it is matched as an ordinary key.
std::vector<PresetDataId> PresetBrowserController::GetPresetsByTypesAndPacks(
    int mode, const std::string& bank, int factoryFilter, const std::string& type, int instrument,
    const std::string& subtype, const std::vector<std::string>& characteristics, bool useInstrumentList)
{
    std::vector<PresetDataId> presets;
    if (!mModel)
        return presets;
    std::string prefix;
    SqlText instrumentCondition;
    if (instrument == 60 && useInstrumentList)
    {
        const auto [with, condition] = GetInstrumentCondition(mModel->GetInstrumentKeys(), false);
        prefix = with;
        instrumentCondition = condition;
    }
    else
        instrumentCondition = InstrumentKeyCondition(instrument);
    SqlText conditions;
    if (!bank.empty())
        Append(conditions, SqlText(" p.name = ?", {bank}));
    Append(conditions, FactoryCondition(factoryFilter, "p.factory"));
    if (!type.empty())
        Append(conditions, SqlText("t.name = ? ", {type}));
    if (!subtype.empty())
        Append(conditions, SqlText("st.name = ? ", {subtype}));
    // IN alone keeps a preset that has just one of the names; the HAVING test below demands the
    // rest. For Warm and Dark, a preset with only Warm counts 1 against 2 and is dropped. The
    // names must be distinct: Warm given twice asks for 2 where the distinct count can only reach
    // 1.
    if (!characteristics.empty())
        Append(conditions, SqlText("c.name IN ") + SqlValueList({characteristics.begin(), characteristics.end()}));
    Append(conditions, ModeCondition(mode));
    Append(conditions, VariationCondition());
    Append(conditions, " pi.hide_in_browser=0 ");
    Append(conditions, instrumentCondition);
    // The characteristics join, the counted column and the GROUP BY go together. Joining without
    // grouping would repeat a preset for each matching characteristic, and HAVING needs the
    // nbCharacs alias in both the count and the row statement. The extra column comes last, so the
    // columns of kPresetSelect keep their positions.
    const bool grouped = !characteristics.empty();
    const std::string counted = grouped ? ", COUNT(DISTINCT c.name) AS nbCharacs " : "";
    SqlText body = SqlText(kPresetSource) + kPresetJoins + kBooleansJoin + (grouped ? kCharacteristicsJoin : "") +
                   conditions;
    // Grouped by preset, not by name: same-named presets of other banks keep their own characteristics.
    if (grouped)
        body += SqlText(" GROUP BY pi.key_id HAVING nbCharacs = ?", {int64_t(characteristics.size())});
    RunInstrumentQuery(prefix, SqlText("SELECT COUNT(pi.key_id) ") + counted + body,
                       SqlText(kPresetSelect) + counted + body + OrderClause(), presets,
                       "[GetPresetsByTypesAndPacks] ");
    return presets;
}

// Lists only types used by at least one visible preset that passes the filters, because Preset_Id
// is inner joined. The sort ignores case for ASCII letters.
std::vector<std::string> PresetBrowserController::GetTypeNamesForPack(int mode, const std::string& bank,
                                                                      int factoryFilter, int instrument)
{
    std::vector<std::string> names;
    if (!mModel)
        return names;
    SqlText conditions;
    if (!bank.empty())
        Append(conditions, SqlText(" p.name = ?", {bank}));
    Append(conditions, FactoryCondition(factoryFilter, "p.factory"));
    Append(conditions, ModeCondition(mode));
    Append(conditions, InstrumentKeyCondition(instrument));
    Append(conditions, VariationCondition());
    Append(conditions, " (pi.hide_in_browser = 0) ");
    CollectNames(mModel->GetDatabase(),
                 SqlText("SELECT DISTINCT(t.name) FROM Types_V2 t INNER JOIN Preset_Id pi ON pi.type_v2 = t.key_id "
                         "INNER JOIN Packs p ON pi.pack = p.key_id ") +
                     (instrument == 105 ? "" : " INNER JOIN Instruments i ON i.key_id = pi.instrument_key ") +
                     conditions + " ORDER BY LOWER(t.name) ASC",
                 names);
    return names;
}

// Packs has the alias t in this query, hence t.factory below. The inner join leaves out banks
// without a visible preset, and the product's variation is not applied.
std::vector<std::string> PresetBrowserController::GetPackNames(int factoryFilter, int mode, int instrument)
{
    std::vector<std::string> names;
    if (!mModel)
        return names;
    SqlText conditions;
    Append(conditions, mode == 2 ? SqlText() : SqlText(" pi.mode = ?", {int64_t(mode)}));
    Append(conditions, " (pi.hide_in_browser = 0) ");
    Append(conditions, InstrumentKeyCondition(instrument));
    Append(conditions, FactoryCondition(factoryFilter, "t.factory"));
    CollectNames(mModel->GetDatabase(),
                 SqlText("SELECT DISTINCT(t.name) FROM Packs t  INNER JOIN Preset_Id pi ON pi.pack = t.key_id ") +
                     conditions + " ORDER BY LOWER(t.name) ASC",
                 names);
    return names;
}

// Unlike GetPackNames, this starts from Packs with an outer join, so a bank without presets can be
// listed too, and the order follows the bank key instead of the name. Hidden presets count here.
std::vector<std::string> PresetBrowserController::GetPackNamesForInstruments(int factoryFilter)
{
    std::vector<std::string> names;
    if (!mModel)
        return names;
    // Ignores mode 0 presets of instrument 26. The IS NULL part is needed for banks without
    // presets: their joined columns are NULL, the NOT expression then gives NULL as well, and
    // WHERE would drop the row. The outer brackets keep the OR together when other conditions are
    // added with AND.
    const SqlText exclusion(" (pi.instrument_key IS NULL OR NOT(pi.instrument_key = ? AND pi.mode = 0))",
                            {int64_t(26)});
    SqlText condition;
    if (factoryFilter == 0)
        condition = SqlText(" p.factory = 1 AND ") + exclusion;
    else if (factoryFilter == 1)
        condition = " p.factory = 0";
    else
        condition = exclusion;
    // A NULL instrument key never satisfies IN, so for an effect product banks without presets
    // drop out after all.
    if (mIsEffectProduct)
    {
        if (!condition.empty())
            condition += " AND ";
        condition += SqlText(" pi.instrument_key IN ") + SqlValueList(EffectIds());
        if (mHasVariation)
            condition += SqlText(" AND pi.instrument_variation_key_id = ?", {mVariationKey});
    }
    SqlText query("SELECT DISTINCT(p.name) FROM Packs p LEFT OUTER JOIN Preset_Id pi ON pi.pack = p.key_id ");
    if (!condition.empty())
        query += SqlText(" WHERE ") + condition;
    CollectNames(mModel->GetDatabase(), query + " ORDER BY p.key_id", names);
    return names;
}

// Adds to byType without clearing it. Names in use in the database come first, and the built-in
// table then adds those not yet present under the same type.
void PresetBrowserController::GetCharacteristicsByType(std::map<std::string, std::vector<std::string>>& byType)
{
    const NameTable& builtIn = mIsEffectProduct ? FxCharacteristics() : InstrumentCharacteristics();
    // The first occurrence keeps its place and later duplicates are ignored, so the order of the
    // database query survives the merge.
    const auto add = [&byType](const std::string& type, const std::string& name) {
        auto& names = byType[type];
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    // The built-in table is the only source when the manager asks for it or there is no model;
    // returning here also keeps the null model from being used below.
    if ((mPresetManager != nullptr && mPresetManager->UseBuiltInCharacteristics()) || !mModel)
    {
        for (const auto& [type, names] : builtIn)
            for (const auto& name : names)
                add(type, name);
        return;
    }
    // Selects names used by at least one preset of an effect, or with NOT of any other instrument.
    // The comparison in ORDER BY gives 1 or 0, so with DESC the name equal to
    // VintageFactoryPackName leads and the others follow alphabetically.
    mModel->GetDatabase().Execute(
        SqlText("SELECT DISTINCT c.name, ct.name FROM Characteristics c INNER JOIN Characteristics_Types ct ON "
                "ct.key_id = c.type_key INNER JOIN Preset_Characteristics pc ON pc.characteristic_key = c.key_id "
                "INNER JOIN Preset_Id pi ON pi.key_id = pc.preset_key INNER JOIN Instruments i ON i.key_id = "
                "pi.instrument_key WHERE i.key_id ") +
            (mIsEffectProduct ? "" : " NOT") + " IN " + SqlValueList(EffectIds()) +
            SqlText(" ORDER BY c.name == ? DESC, LOWER(c.name) ASC", {std::string(VintageFactoryPackName)}),
        GroupByColumn1Row, &byType);
    for (const auto& [type, names] : builtIn)
        for (const auto& name : names)
            add(type, name);
}

// Types come out in the map's key order and names in their stored order. A name listed under two
// types appears twice.
std::vector<std::string>
PresetBrowserController::FlattenNameMap(const std::map<std::string, std::vector<std::string>>& map)
{
    std::vector<std::string> names;
    for (const auto& [key, values] : map)
        names.insert(names.end(), values.begin(), values.end());
    return names;
}

std::vector<std::string> PresetBrowserController::GetAllCharacteristicNames()
{
    std::map<std::string, std::vector<std::string>> byType;
    GetCharacteristicsByType(byType);
    return FlattenNameMap(byType);
}

// Table and column names cannot be bound as parameters, so they go into the text and must match a
// known pair. The pattern is bound and handed to LIKE as given: the caller supplies the %
// wildcards and puts a backslash before a % or _ meant literally.
SqlText PresetBrowserController::BuildFilterNameSearchQuery(const std::string& table, const std::string& column,
                                                            const std::string& pattern)
{
    // The table and column are the code's own filter tables; anything else selects nothing.
    static const std::set<std::pair<std::string, std::string>> known = {
        {"Characteristics", "characteristic_key"},
        {"Types_V2", "type_v2"},
        {"Subtypes_V2", "subtype_v2"},
        {"Packs", "pack"},
        {"Sound_Designers", "sound_designer"},
        {"Artists", "artist"},
        {"Variations", "instrument_variation_key_id"},
    };
    // The two are checked as a pair: Packs with artist is refused although each appears in the
    // set. The query returned instead has one column and no rows, so it can be run like any other.
    if (known.count({table, column}) == 0)
    {
        CLOG("database", LogLevel::Error, "Filter name search refused for table ", table, " and column ", column);
        return SqlText("SELECT NULL WHERE 0");
    }
    // A preset can have many characteristics, so that table is reached through
    // Preset_Characteristics; the others are referenced by a column of Preset_Id itself.
    const std::string join = table == "Characteristics"
                                 ? "INNER JOIN Preset_Characteristics pc ON pc." + column +
                                       " = t.key_id LEFT  JOIN Preset_Id pi ON pi.key_id = pc.preset_key "
                                 : "LEFT JOIN Preset_Id pi ON pi." + column + " = t.key_id ";
    // The WHERE tests columns of pi, which cancels the effect of the left join: a name that no
    // visible preset of instrument 87 uses is not returned.
    SqlText query = SqlText("SELECT DISTINCT(t.name) FROM " + table + " t " + join + "WHERE pi.hide_in_browser = 0 " +
                            " AND pi.instrument_key = 87");
    if (mHasVariation)
        query += SqlText(" AND pi.instrument_variation_key_id = ?", {mVariationKey});
    query += SqlText(" AND LOWER(t.name) LIKE ? ESCAPE '\\'", {pattern});
    return query;
}
// ---- Identity reads and save checks. ----

PresetDataId PresetBrowserController::ReadPresetDataId(const SqlText& condition)
{
    // Stays in its default state when there is no model, no matching row or no readable key, and
    // callers get that back instead of an error.
    PresetDataId id;
    if (!mModel)
        return id;
    Database& db = mModel->GetDatabase();
    std::string key;
    SqlText query = SqlText(kPresetSelect) + kPresetSource + kPresetJoins;
    if (!condition.empty())
        query = query + " WHERE " + condition;
    // The row callback fills the record and its key text through this pair. An empty key
    // afterwards is the sign that no row matched. Hidden presets are found too, since no condition
    // excludes them.
    PresetRecordTarget target {&id, &key};
    db.Execute(query, FillPresetRecordRow, &target);
    if (key.empty())
        return id;
    int64_t presetKey = 0;
    if (!ParseKey(key, presetKey))
        return id;
    // At this point the field holds the variation's key from the preset row; the lookup replaces
    // it with the variation's index. Running it a second time would treat the index as a key.
    id.mVariationIndex = db.ExecuteInt(
        SqlText("SELECT variation_idx FROM Variations WHERE key_id = ?", {int64_t(id.mVariationIndex)}));
    id.mCharacteristics.clear();
    db.Execute(SqlText("SELECT c.name, ct.name FROM Characteristics c INNER JOIN Characteristics_Types ct ON ct.key_id "
                       "= c.type_key WHERE c.key_id IN (SELECT Characteristic_key FROM Preset_Characteristics WHERE "
                       "preset_key = ?)",
                       {presetKey}),
               GroupByColumn1Row, &id.mCharacteristics);
    // GetPlaylistNumber later looks for its PlaylistPreset entry among these pairs.
    id.mMetadata.clear();
    db.Execute(SqlText("SELECT name,value FROM Preset_Metadata WHERE preset_key = ?", {presetKey}), StoreNewPairRow,
               &id.mMetadata);
    return id;
}

PresetDataId PresetBrowserController::GetPresetDataIdByKey(int64_t key)
{
    return ReadPresetDataId(SqlText("pi.key_id = ?", {key}));
}

// SQL equality compares the text exactly, so the path is first brought into the comparable form;
// stored paths must have that same form to be found.
PresetDataId PresetBrowserController::GetPresetDataIdByPath(const std::string& path)
{
    return ReadPresetDataId(SqlText("pi.file_path = ?", {MakeComparablePath(path, true)}));
}

} // namespace JuceVelmoraLib
