// Pieces of the preset list queries (sort, search rank, instrument condition), the list row reader, the
// type text of a row, status flags, featured presets, tags and playlists.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"

#include "jucevelmoralib/src/PresetDatabase/DatabaseLog.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/PresetDatabase/DefaultTags.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/RowValues.h"

#include <cstdlib>
#include <set>
#include <stdexcept>

namespace JuceVelmoraLib
{
using namespace RowValues;

namespace
{
using DatabaseLog::Log;

// Column order is a contract with ReadPresetListRow, which reads by position. BuildSearchSelect
// puts the key in front as column 0, so pi.name is column 1 and artistName is column 26. A column
// added in the middle shifts every index behind it. The aliases come from ListJoins, except
// is_allowed, which the complete statement must bring in from elsewhere.
const char* const kListColumns =
    " pi.name AS pName, t.name AS typeName, p.name AS pkName, pi.key_id AS pKey, pi.file_path AS pPath, sd.name AS "
    "sdName, p.name AS packName, st.name AS subtypeName, i.name AS iName, pi.key_id AS pID, pi.instrument_key, "
    "pi.favorite, p.factory, pi.mode, f.featured_idx, is_allowed.value, v.variation_idx, pi.instrument_key_part1, "
    "pi.instrument_key_part2, v1.variation_idx, v2.variation_idx, pi.instrument_version, pi.instrument_version_part1, "
    "pi.instrument_version_part2, pi.tonarium_factory, a.name AS artistName";

// Changes only A to Z, so the bytes of multi-byte UTF-8 characters pass through untouched.
// SQLite's built-in LOWER folds the same range by default, which keeps a lowered pattern
// comparable with a lowered column.
std::string AsciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

int64_t Flag(bool on)
{
    return on ? 1 : 0;
}

// Filled once, on the first call, and kept until the program ends, so callers may hold the
// reference. Initialisation of a function-local static is thread-safe.
const std::vector<std::string>& BuiltInTagNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const auto& tag : kDefaultTags)
            all.emplace_back(tag.name);
        return all;
    }();
    return names;
}

// Row callback: user must point to a std::vector<std::string>. NULL columns are skipped, so the
// vector can end up shorter than the number of rows, and 0 lets the query continue with the next
// row.
int AppendNonNullColumns(void* user, int columnCount, char** values, char**)
{
    for (int c = 0; c < columnCount; ++c)
        if (values[c])
            static_cast<std::vector<std::string>*>(user)->emplace_back(values[c]);
    return 0;
}
} // namespace

// ---- List query pieces. ----

std::string PresetBrowserModel::GetSortColumn(int key, bool descending)
{
    // The returned text goes into the SQL unbound, which works because it is built from constants
    // and one of two directions. An unknown key gives an empty text, and BuildOrderByClause reads
    // that as "no sorting".
    const std::string direction = descending ? " DESC " : " ASC ";
    switch (key)
    {
    case 1: return "LOWER(pi.name)" + direction;
    // The direction is repeated because SQL applies ASC or DESC to one term only; without it the
    // subtypes would stay ascending inside descending types.
    case 2: return "LOWER(t.name)" + direction + ", LOWER(st.name)" + direction;
    case 3: return "LOWER(sd.name)" + direction;
    // Sorts by the variation name of part 1 if that part has an instrument, else by that of part
    // 2, else by the instrument name. With part1 = 0 and part2 = 5 the row sorts by v2.name.
    case 4:
        return "(CASE WHEN pi.instrument_key_part1 != 0 THEN LOWER(v1.name) ELSE (CASE WHEN pi.instrument_key_part2 != "
               "0 THEN LOWER(v2.name) ELSE LOWER(i.name) END) END)" +
               direction;
    // Rows with tonarium_factory above 0 sort under the catalogue name followed by " Factory"; the
    // others sort under their pack name.
    case 5:
        // The catalogue name is a constant of the code, not input.
        return "(CASE WHEN pi.tonarium_factory > 0 THEN LOWER('" +
               InstrumentCatalog::GetName(InstrumentCatalog::MultiHostId) + " Factory') ELSE LOWER(p.name) END)" +
               direction;
    // The featured index stays descending whatever the direction, which reverses only the names.
    // SQLite orders NULL below every number, so presets that are not featured come after the
    // featured ones both ways.
    case 6: return "f.featured_idx DESC, LOWER(pi.name)" + direction;
    default: return "";
    }
}

// Returns one of three forms: nothing if the primary key is unknown, the primary column alone if
// the secondary key is unknown, or the full clause. The permission, search and favourite terms
// exist only in the full form, so a caller that needs them must pass a valid secondary key.
std::string PresetBrowserModel::BuildOrderByClause(bool favouritesFirst, bool nameSortVariant, int key, bool descending,
                                                   int secondaryKey, bool secondaryDescending, bool searchActive)
{
    // The name variant turns sorting by name into sorting by featured index and then name, in
    // either position. The direction given by the caller is kept.
    if (nameSortVariant)
    {
        if (key == 1 || key == 6)
            key = 6;
        if (secondaryKey == 1 || secondaryKey == 6)
            secondaryKey = 6;
    }
    const std::string primary = GetSortColumn(key, descending);
    if (primary.empty())
        return "";
    const std::string secondary = GetSortColumn(secondaryKey, secondaryDescending);
    if (secondary.empty())
        return " ORDER BY " + primary;
    // With key 1, secondary key 3, both ascending, favourites first and a search, the terms are
    // is_allowed.value, search_found, favorite, LOWER(pi.name), LOWER(sd.name). The search_found
    // alias exists only if BuildSearchRankColumn got a text, so searchActive must be false for an
    // empty search.
    return std::string(" ORDER BY is_allowed.value DESC, ") +
           (searchActive ? " cast(search_found as text) ASC, " : "") + (favouritesFirst ? " favorite DESC, " : "") +
           primary + ", " + secondary;
}

SqlText PresetBrowserModel::BuildSearchRankColumn(const std::string& searchText)
{
    // No search means no extra column, and the select then has no search_found alias.
    if (searchText.empty())
        return {};
    // Escaping comes before the surrounding % signs are added; the other way round they would be
    // escaped too and stop working as wildcards. The escape character must be the backslash named
    // in the ESCAPE clauses below.
    const std::string pattern = "%" + AsciiLower(EscapeLikeOperand(searchText)) + "%";
    // Ranks without filtering: 1 for a hit in the name, 2 for a hit in the comment only, and NULL
    // for no hit, as the CASE has no ELSE. A preset with hits in both gets 1, because the first
    // matching WHEN wins. The pattern is bound twice, once for each placeholder.
    return SqlText(", CASE WHEN LOWER(pi.name) LIKE ? ESCAPE '\\' THEN 1 WHEN LOWER(pi.comment) LIKE ? ESCAPE '\\' "
                   "THEN 2 END search_found ",
                   {pattern, pattern});
}

SqlText PresetBrowserModel::BuildSearchSelect(const std::string& searchText)
{
    // DISTINCT applies to the whole row; the parentheses do not limit it to the key. The rank
    // column goes last so that the positions read by ReadPresetListRow stay the same with and
    // without a search. The text ends after the table alias, ready for ListJoins.
    return SqlText(std::string("SELECT DISTINCT(pi.key_id),") + kListColumns) + BuildSearchRankColumn(searchText) +
           " FROM Preset_Id pi ";
}

std::string PresetBrowserModel::ListJoins(uint32_t instrumentKey)
{
    // An inner join drops a preset whose type, instrument, pack, main variation or sound designer
    // has no row, so those rows must exist before the preset can be listed. Subtype, part
    // variations, artist and featured entry are optional and read as NULL. The instrument test for
    // Featured sits in the ON part; in a WHERE it would remove every preset that is not featured.
    return "INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 LEFT OUTER JOIN Subtypes_V2 st ON st.key_id = "
           "pi.subtype_v2 INNER JOIN Instruments i ON i.key_id = pi.instrument_key INNER JOIN Packs p ON p.key_id = "
           "pi.pack INNER JOIN Variations v ON v.key_id = pi.instrument_variation_key_id LEFT OUTER JOIN Variations "
           "v1 ON v1.key_id = pi.instrument_variation_part1_key_id LEFT OUTER JOIN Variations v2 ON v2.key_id = "
           "pi.instrument_variation_part2_key_id LEFT JOIN Artists a ON a.key_id = pi.artist INNER JOIN "
           "Sound_Designers sd ON sd.key_id = pi.sound_designer LEFT OUTER JOIN Featured f ON f.preset_key = "
           "pi.key_id AND f.instrument_key = " +
           std::to_string(instrumentKey) + " ";
}

void PresetBrowserModel::AppendCondition(SqlText& conditions, const SqlText& condition)
{
    // An empty condition adds nothing, so callers can pass optional filters unchecked and never
    // get a dangling AND.
    if (condition.empty())
        return;
    // The first condition opens the WHERE, later ones are joined with AND. AND binds tighter than
    // OR, so a condition with an OR at its top level must bring its own parentheses, as
    // BuildInstrumentCondition does.
    conditions += conditions.empty() ? " WHERE " : " AND ";
    conditions += condition;
}

// The first text of the pair is a WITH clause that belongs in front of the SELECT, the second a
// parenthesised condition for AppendCondition. The first is empty when the condition needs no
// value list. The two must be used together, since the condition refers to the names defined in
// the WITH clause.
std::pair<std::string, std::string> PresetBrowserModel::BuildInstrumentCondition(const std::vector<std::string>& keys,
                                                                                 bool ignoreReplaced)
{
    std::vector<int> any;
    std::vector<int> multi;
    for (const auto& text : keys)
    {
        // Throws std::invalid_argument or std::out_of_range if the text does not start with a
        // number that fits an int. The SQL below is built from the parsed numbers, so the caller's
        // text itself never reaches it.
        const int id = std::stoi(text);
        // An instrument that has a replacement is left out when the caller asks for that. Negative
        // ids skip the lookup, because the cast to unsigned would turn them into large keys.
        if (ignoreReplaced && id >= 0 && InstrumentReplacements().count(static_cast<uint32_t>(id)) != 0)
            continue;
        (id == 26 ? multi : any).push_back(id);
    }
    // With no key left, either because none was given or because all were skipped as replaced, the
    // condition is always true and the list is not narrowed by instrument.
    if (any.empty() && multi.empty())
        return {"", "(0=0)"};
    // Tests the number of keys passed in, not the number kept: {"3"} gives (pi.instrument_key=3)
    // and {"26"} adds pi.mode=1, while two keys of which one was skipped still take the list form
    // below.
    if (keys.size() == 1)
    {
        const std::string key = std::to_string(any.empty() ? multi.front() : any.front());
        return {"", any.empty() ? "(pi.mode=1 AND pi.instrument_key=" + key + ")" : "(pi.instrument_key=" + key + ")"};
    }
    // Writes only the inner separators: {3, 7} becomes "3),(7", and the callers add the outer
    // parentheses to get VALUES (3),(7), one row per id.
    const auto join = [](const std::vector<int>& ids) {
        std::string text;
        for (size_t i = 0; i < ids.size(); ++i)
            text += (i == 0 ? "" : "),(") + std::to_string(ids[i]);
        return text;
    };
    std::string prefix;
    std::string condition = "((";
    if (!any.empty())
    {
        prefix = "WITH insts_any AS (VALUES (" + join(any) + ")) ";
        condition += " (pi.instrument_key IN insts_any) ";
    }
    if (!multi.empty())
    {
        // WITH may appear once in a statement, so a second list is added after a comma. Keys 3, 7
        // and 26 give insts_any with 3 and 7 and insts_multi with 26, and the condition joins the
        // two IN tests with OR.
        prefix += prefix.empty() ? "WITH " : ", ";
        prefix += "insts_multi AS (VALUES (" + join(multi) + ")) ";
        if (!any.empty())
            condition += "OR";
        condition += " (pi.mode=1 AND pi.instrument_key IN insts_multi) ";
    }
    condition += "))";
    return {prefix, condition};
}

int PresetBrowserModel::ReadPresetListRow(void* user, int columnCount, char** values, char**)
{
    // Rows of an unexpected width are skipped without stopping the query. BuildSearchSelect yields
    // 27 columns, or 28 with the search rank at the end, which is not read here.
    if (!user || columnCount < 26 || columnCount > 29)
        return 0;
    auto* model = static_cast<PresetBrowserModel*>(user);
    PresetListEntry entry;
    PresetDataId& id = entry.mId;
    // Columns 7, 9, 10 and 16 are not read: 7 and 10 repeat the pack name and the key, the other
    // two are the instrument name and the permission value.
    id.mName = Text(columnCount, values, 1);
    id.mType = Text(columnCount, values, 2);
    id.mPackName = Text(columnCount, values, 3);
    const char* key = Column(columnCount, values, 4);
    entry.mKey = key ? std::atoll(key) : 0;
    entry.mFilePath = Text(columnCount, values, 5);
    id.mSoundDesigner = Text(columnCount, values, 6);
    id.mSubtype = Text(columnCount, values, 8);
    id.mInstrumentId = Number(columnCount, values, 11);
    id.mFavorite = IsOne(columnCount, values, 12);
    id.mIsFactory = IsOne(columnCount, values, 13);
    id.mMode = Number(columnCount, values, 14);
    // Only the presence of a featured row counts, not its index; NULL comes from the outer join in
    // ListJoins.
    entry.mFeatured = Column(columnCount, values, 15) != nullptr;
    id.mVariationIndex = Number(columnCount, values, 17);
    id.mInstrumentPart1 = Number(columnCount, values, 18);
    id.mInstrumentPart2 = Number(columnCount, values, 19);
    id.mVariationIndexPart1 = Number(columnCount, values, 20);
    id.mVariationIndexPart2 = Number(columnCount, values, 21);
    id.mInstrumentVersion = Text(columnCount, values, 22);
    id.mInstrumentVersionPart1 = Text(columnCount, values, 23);
    id.mInstrumentVersionPart2 = Text(columnCount, values, 24);
    entry.mHostFactory = IsOne(columnCount, values, 25);
    id.mArtist = Text(columnCount, values, 26);
    // Rows are added to whatever the list already holds, so the list has to be cleared before a
    // new query, for instance with ClearPresetList.
    model->mResultList.push_back(std::move(entry));
    return 0;
}

std::string PresetBrowserModel::GetTypeDisplayText(const PresetListEntry& entry) const
{
    const PresetDataId& id = entry.mId;
    // The subtype is preferred as the more specific name; the type stands in when there is none.
    std::string text = id.mSubtype.empty() ? id.mType : id.mSubtype;
    if (InstrumentCatalog::Get(InstrumentCatalog::ProductId).category != 9)
    {
        // "Other" says nothing without its type, so with type "Bass" the text becomes "Other
        // Bass".
        if (id.mSubtype == "Other")
            text = id.mSubtype + " " + id.mType;
        // Comes last, so it overrides both texts above: while the list is sorted by type the same
        // row reads "Bass > Other", matching the order of type and then subtype in GetSortColumn.
        if (mSortKey == 2)
            text = id.mType + " > " + id.mSubtype;
    }
    return text;
}

// ---- Status and featured presets. ----

int PresetBrowserModel::SetStatus(const std::string& name, const std::string& value)
{
    return SetStatus(name, value, static_cast<uint64_t>(Now()));
}

int PresetBrowserModel::SetStatus(const std::string& name, const std::string& value, uint64_t timestamp)
{
    // The result code of the database is returned unchanged; ExchangeUpdateStatus hands it on to
    // its own caller.
    return mDatabase.Execute(SqlText("INSERT OR REPLACE INTO Status (name, value, timestamp) VALUES (?, ?, ?)",
                                     {name, value, std::to_string(timestamp)}));
}

int PresetBrowserModel::GetStatus(const std::string& name, std::string& value, uint64_t& timestamp)
{
    // Both outputs are reset first, so an unknown name gives an empty value and time 0 with a
    // successful result. The result code alone does not tell a missing entry from an empty one.
    value.clear();
    timestamp = 0;
    return mDatabase.Execute(SqlText("SELECT value,timestamp FROM Status WHERE name = ?", {name}),
                             [&](int columns, char** values, char**) {
                                 if (columns == 2)
                                 {
                                     value = values[0] ? values[0] : "";
                                     timestamp = values[1] ? std::strtoull(values[1], nullptr, 10) : 0;
                                 }
                                 return 0;
                             });
}

// A transaction like any other: every connection reads it from the write-ahead log, so it needs no checkpoint
// (each one waits for two syncs of the files).
int PresetBrowserModel::ExchangeUpdateStatus(std::string& value, uint64_t& timestamp)
{
    // Value goes in as the new status and comes back as the previous one, together with the
    // previous timestamp. The immediate mode takes the write lock before the read, so two
    // connections cannot both read the same old status and then both write.
    ScopedTransaction transaction(mDatabase, ScopedTransaction::Mode::Immediate);
    // Another connection holds the lock: nothing is read or written outside the transaction.
    if (IsLockedResult(transaction.BeginResult()))
        return transaction.BeginResult();
    // GetStatus clears its output first; reading straight into value would wipe the new status
    // before it is written.
    std::string previous;
    const int read = GetStatus("DBUpdate", previous, timestamp);
    // After a failed read nothing is written and value still holds what the caller passed in.
    if (read != 0)
    {
        transaction.Commit();
        return read;
    }
    const int result = SetStatus("DBUpdate", value);
    // The old status is handed back even if the write failed, so the caller must check the result
    // before relying on the exchange.
    value = previous;
    transaction.Commit();
    return result;
}

namespace
{
// The featured file names presets relative to the root, with or without a leading '/'.
std::string JoinUnderRoot(const std::string& root, const std::string& relative)
{
    // Adds a separator only if neither side has one: "/p" with "a/b" gives "/p/a/b", and "/p" with
    // "/a/b" gives the same.
    if (root.empty() || root.back() == '/' || (!relative.empty() && relative.front() == '/'))
        return root + relative;
    return root + "/" + relative;
}
} // namespace

bool PresetBrowserModel::LoadFeaturedPresets(uint32_t instrumentKey)
{
    const std::filesystem::path file = mPresetRoot / InstrumentCatalog::GetDisplayName(instrumentKey, true) /
                                       "presets.featured.xml";
    std::unique_ptr<xml_tools::XmlDocument> document;
    try
    {
        // The file is read before anything is deleted, so a missing or unreadable file leaves the
        // instrument's existing featured rows in place.
        if (!xml_tools::LoadXmlFromFile(file, document) || !document || !document->mRoot)
            return false;
    }
    catch (const std::exception& e)
    {
        Log(LogLevel::Error, "Featured presets not read from ", file.generic_string(), ": ", e.what());
        return false;
    }
    mDatabase.Execute(SqlText("DELETE FROM Featured WHERE instrument_key = ?", {int64_t(instrumentKey)}));
    struct Item
    {
        std::string path;
        bool ignoreMissing = false;
    };
    // All items are parsed before the transaction opens. A bad attribute throws here, while no
    // lock is held and no new row has been written.
    std::vector<Item> items;
    const std::string root = mPresetRoot.generic_string();
    try
    {
        for (auto* node = document->mRoot->first_node("item"); node; node = node->next_sibling("item"))
        {
            Item item;
            item.path = JoinUnderRoot(root, xml_tools::GetRequiredAttribute(node, "path"));
            // The attribute only silences the log entry for a missing preset; such an item gets no
            // row either way.
            if (const auto* flag = node->first_attribute("ignore-not-existing"))
                item.ignoreMissing = xml_tools::AttributeToBool(flag, "item");
            items.push_back(std::move(item));
        }
    }
    catch (const std::exception& e)
    {
        // The instrument is left without featured rows, as the file asks for none it can give.
        Log(LogLevel::Error, "Featured presets not read from ", file.generic_string(), ": ", e.what());
        return false;
    }
    ScopedTransaction transaction(mDatabase, ScopedTransaction::Mode::Immediate);
    int64_t position = 0;
    for (const auto& item : items)
    {
        // Counts missing items too, so the index is the place in the file: if the second of three
        // items is missing, the stored indices are 1 and 3.
        ++position;
        const std::string comparable = MakeComparablePath(item.path, true);
        const std::string key = LookupText(SqlText("SELECT key_id FROM Preset_Id WHERE file_path = ?", {comparable}));
        int64_t presetKey = 0;
        // A path without a row in Preset_Id yields no usable key, and the item is then treated as
        // missing.
        if (ParseKey(key, presetKey))
            mDatabase.Execute(
                SqlText("INSERT INTO Featured (instrument_key, preset_key, featured_idx) VALUES (?, ?, ?)",
                        {int64_t(instrumentKey), presetKey, position}));
        else if (!item.ignoreMissing)
            Log(LogLevel::Error, "Preset ", item.path, " from presets.featured.xml not found in db.");
    }
    transaction.Commit();
    return true;
}

// ---- Tags and playlists. ----

std::vector<TagRecord> PresetBrowserModel::GetTags(bool onlyShown)
{
    std::vector<TagRecord> tags;
    // Only a starting capacity; more tags than this make the vector grow as usual.
    tags.reserve(7);
    mDatabase.Execute(std::string("SELECT name, display_name, color FROM Tags_V2 ") +
                          (onlyShown ? "WHERE show_in_menu = 1 " : "") + "ORDER BY idx",
                      AppendTagRow, &tags);
    return tags;
}

void PresetBrowserModel::DeleteNonDefaultTags()
{
    // The names are bound as values of the NOT IN list, so each built-in tag keeps its row
    // whatever its display name, colour or position.
    std::vector<SqlValue> names(BuiltInTagNames().begin(), BuiltInTagNames().end());
    mDatabase.Execute(SqlText("DELETE FROM Tags_V2 WHERE name NOT IN ") + SqlValueList(names));
}

std::vector<std::string> PresetBrowserModel::GetPresetTagNames(const std::string& path)
{
    // The result follows no particular order and is empty both for an unknown path and for a
    // preset without tags. The path is brought into the stored form first, otherwise the
    // comparison would miss the row.
    std::vector<std::string> names;
    mDatabase.Execute(SqlText("SELECT t.name FROM Tags_V2 t INNER JOIN Preset_Tags_V2 pt ON pt.tag_key = t.key_id "
                              "INNER JOIN Preset_Id pi ON pi.key_id = pt.preset_key WHERE pi.file_path = ?",
                              {MakeComparablePath(path, true)}),
                      AppendNonNullColumns, &names);
    return names;
}

std::set<std::string> PresetBrowserModel::GetTagNamesOfPresets(const std::vector<std::string>& paths)
{
    std::set<std::string> names;
    const SqlText head("SELECT DISTINCT t.name FROM Tags_V2 t INNER JOIN Preset_Tags_V2 pt ON pt.tag_key = t.key_id "
                       "INNER JOIN Preset_Id pi ON pi.key_id = pt.preset_key WHERE pi.file_path IN ");
    if (paths.empty())
    {
        mDatabase.Execute(head + SqlValueList({}), InsertColumn0Row, &names);
        return names;
    }
    // The paths are split because a statement takes a limited number of bound values. If the limit
    // were 500, 1200 paths would run as three statements starting at 0, 500 and 1000. DISTINCT
    // works only inside one statement; the set removes repeats across them.
    for (size_t start = 0; start < paths.size(); start += Database::kMaxValuesPerStatement)
    {
        std::vector<SqlValue> chunk;
        for (size_t i = start; i < paths.size() && i < start + Database::kMaxValuesPerStatement; ++i)
            chunk.emplace_back(MakeComparablePath(paths[i], true));
        mDatabase.Execute(head + SqlValueList(chunk), InsertColumn0Row, &names);
    }
    return names;
}

std::string PresetBrowserModel::GetTagKey(const std::string& name)
{
    // An empty name is answered without a query, so callers get the same empty text as for a name
    // that is not found.
    if (name.empty())
        return "";
    return LookupText(SqlText("SELECT key_id FROM Tags_V2 WHERE name = ?", {name}));
}

std::string PresetBrowserModel::GetTagNameFromDisplayName(const std::string& displayName)
{
    if (displayName.empty())
        return "";
    return LookupText(SqlText("SELECT name FROM Tags_V2 WHERE display_name = ?", {displayName}));
}

void PresetBrowserModel::AddTag(const std::string& name, const std::string& displayName, int idx, bool shown,
                                const std::string& color)
{
    mDatabase.Execute(
        SqlText("INSERT INTO Tags_V2 (name, display_name, idx, show_in_menu, color) VALUES (?, ?, ?, ?, ?)",
                {name, displayName, int64_t(idx), Flag(shown), color}));
}

void PresetBrowserModel::UpdateTag(const std::string& key, const std::string& name, const std::string& displayName,
                                   int idx, bool shown, const std::string& color)
{
    // The statement is kept in a variable because Key also needs it, to name it in the log when
    // the key text is not a number. The update is then skipped. The other methods below that take
    // a key as text follow the same pattern.
    const std::string sql =
        "UPDATE Tags_V2 SET name = ?, display_name = ?, idx = ?, show_in_menu = ?, color = ? WHERE key_id = ?";
    SqlValue bound;
    if (Key(key, sql, bound))
        mDatabase.Execute(SqlText(sql, {name, displayName, int64_t(idx), Flag(shown), color, bound}));
}

void PresetBrowserModel::SetTagShownInMenu(const std::string& key, bool shown)
{
    const std::string sql = "UPDATE Tags_V2 SET show_in_menu = ? WHERE key_id = ?";
    SqlValue bound;
    if (Key(key, sql, bound))
        mDatabase.Execute(SqlText(sql, {Flag(shown), bound}));
}

std::vector<std::string> PresetBrowserModel::GetPlaylistNames(const std::string& instrumentKey)
{
    std::vector<std::string> names;
    // One column per row, so AppendNonNullColumns yields one name per playlist, in idx order.
    const std::string sql = "SELECT name FROM Playlists_V2 WHERE instrument_key = ? ORDER BY idx";
    SqlValue bound;
    if (Key(instrumentKey, sql, bound))
        mDatabase.Execute(SqlText(sql, {bound}), AppendNonNullColumns, &names);
    return names;
}

void PresetBrowserModel::AddPlaylist(const std::string& name, const std::string& instrumentKey, int idx)
{
    // A row that breaks a uniqueness rule of the table is dropped silently and the existing
    // playlist keeps its index and time. Callers that need the key must look it up with
    // GetPlaylistKey.
    const std::string sql =
        "INSERT OR IGNORE INTO Playlists_V2 (name, instrument_key, idx, last_change) VALUES (?, ?, ?, ?)";
    SqlValue bound;
    if (Key(instrumentKey, sql, bound))
        mDatabase.Execute(SqlText(sql, {name, bound, int64_t(idx), std::to_string(Now())}));
}

void PresetBrowserModel::TouchPlaylist(const std::string& name)
{
    // Matches by name alone, so playlists of the same name under different instruments all get the
    // new time.
    mDatabase.Execute(SqlText("UPDATE Playlists_V2 SET last_change = ? WHERE name = ?", {std::to_string(Now()), name}));
}

std::string PresetBrowserModel::GetPlaylistKey(const std::string& name, const std::string& instrumentKey)
{
    const std::string sql = "SELECT key_id FROM Playlists_V2 WHERE name = ? AND instrument_key = ?";
    SqlValue bound;
    return Key(instrumentKey, sql, bound) ? LookupText(SqlText(sql, {name, bound})) : "";
}

void PresetBrowserModel::DeletePlaylist(const std::string& key)
{
    SqlValue bound;
    // The key is checked once up front, so a bad key leaves all three tables alone. The deletes
    // open no transaction here; a caller that needs all or nothing has to provide one.
    if (!Key(key, "DELETE FROM Playlists_V2 WHERE key_id = ?", bound))
        return;
    mDatabase.Execute(SqlText("DELETE FROM Playlists_V2 WHERE key_id = ?", {bound}));
    mDatabase.Execute(SqlText("DELETE FROM Playlist_Songs WHERE playlist_key = ?", {bound}));
    DeletePlaylistPresets(key);
}

void PresetBrowserModel::DeletePlaylistPresets(const std::string& key)
{
    // Also usable on its own to empty a playlist while keeping its row and songs.
    const std::string sql = "DELETE FROM Playlist_Presets WHERE playlist_key = ?";
    SqlValue bound;
    if (Key(key, sql, bound))
        mDatabase.Execute(SqlText(sql, {bound}));
}

void PresetBrowserModel::AddPlaylistSong(const std::string& playlistKey, const std::string& name, int idx)
{
    const std::string sql = "INSERT OR IGNORE INTO Playlist_Songs (playlist_key, name, idx) VALUES (?, ?, ?)";
    SqlValue bound;
    if (Key(playlistKey, sql, bound))
        mDatabase.Execute(SqlText(sql, {bound, name, int64_t(idx)}));
}

void PresetBrowserModel::SetPlaylistSongIndex(const std::string& playlistKey, const std::string& name, int idx)
{
    // Values are bound in the order of the placeholders, so the index comes first and the key
    // second, unlike in AddPlaylistSong.
    const std::string sql = "UPDATE Playlist_Songs SET idx = ? WHERE playlist_key = ? AND name = ?";
    SqlValue bound;
    if (Key(playlistKey, sql, bound))
        mDatabase.Execute(SqlText(sql, {int64_t(idx), bound, name}));
}

std::string PresetBrowserModel::GetSongKey(const std::string& playlistKey, const std::string& name)
{
    if (name.empty())
        return "";
    const std::string sql = "SELECT key_id FROM Playlist_Songs WHERE playlist_key = ? AND name = ?";
    SqlValue bound;
    return Key(playlistKey, sql, bound) ? LookupText(SqlText(sql, {bound, name})) : "";
}

bool PresetBrowserModel::GetPlaylistSongKey(const std::string& playlistName, const std::string& instrumentKey,
                                            const std::string& songName)
{
    const std::string sql = "SELECT ps.key_id FROM Playlist_Songs ps INNER JOIN Playlists_V2 p ON p.key_id = "
                            "ps.playlist_key WHERE p.name = ?  AND p.instrument_key = ?  AND ps.name = ?";
    SqlValue bound;
    // Answers only whether the song exists, not its key. An instrument key that is not a number
    // gives false without a query.
    return Key(instrumentKey, sql, bound) && !LookupText(SqlText(sql, {playlistName, bound, songName})).empty();
}

void PresetBrowserModel::RenamePlaylistSong(const std::string& playlistKey, const std::string& oldName,
                                            const std::string& newName)
{
    // The new name is bound before the old one, following the placeholders; swapping the two would
    // rename in the wrong direction.
    const std::string sql = "UPDATE Playlist_Songs SET name = ? WHERE name = ?   AND playlist_key = ?";
    SqlValue bound;
    if (Key(playlistKey, sql, bound))
        mDatabase.Execute(SqlText(sql, {newName, oldName, bound}));
}
} // namespace JuceVelmoraLib
