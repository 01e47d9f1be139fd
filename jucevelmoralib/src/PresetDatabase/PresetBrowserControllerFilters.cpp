// The browser controller's filtering: the filter lists' descriptions, the filter clauses, the filter-list
// and facet refreshes, the one list query, the browser binding and the filter state.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/CTiming.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace JuceVelmoraLib
{
namespace
{
template <typename... Args>
void Log(const char* category, int level, const Args&... args)
{
    CLog::GetInstance()->Log(category, level, args...);
}

// An INNER JOIN drops a preset without a matching row, a LEFT JOIN keeps it. So type, pack,
// variation and designer must exist, while subtype, artist and the two part variations may be
// missing.
const char* const kTypesJoin = "INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 ";
const char* const kSubtypesJoin = "LEFT OUTER JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 ";
const char* const kBanksJoin = "INNER JOIN Packs p ON p.key_id = pi.pack ";
const char* const kVariationsJoin =
    "INNER JOIN Variations v ON v.key_id = pi.instrument_variation_key_id LEFT OUTER JOIN Variations v1 ON v1.key_id "
    "= pi.instrument_variation_part1_key_id LEFT OUTER JOIN Variations v2 ON v2.key_id = "
    "pi.instrument_variation_part2_key_id ";
const char* const kDesignersJoin = "INNER JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer ";
const char* const kArtistsJoin = "LEFT JOIN Artists a ON a.key_id = pi.artist ";

// The columns of the list query that filter lists show: their list's alias and the column index.
struct ResultColumn
{
    const char* alias;
    int column;
};
// The order must match columnLists in UpdateSmartFilledMatchingNames, which pairs the entries by
// position, and each column must follow the select of the list query. For example, values[2] of a
// row is the name shown in the types list.
constexpr std::array<ResultColumn, 5> kResultColumns {{{"t", 2}, {"p", 3}, {"sd", 6}, {"st", 8}, {"a", 26}}};

// The whole text must be a number: "12" gives 12, while "", " 12" and "12x" fail. On failure the
// key may still have been written, as "12x" stores 12 first, so it is to be used only after true.
bool ReadKey(const char* text, int64_t& key)
{
    if (text == nullptr)
        return false;
    const char* end = text + std::strlen(text);
    const auto [last, error] = std::from_chars(text, end, key);
    return error == std::errc() && last == end && last != text;
}

// The bound values count as well: two conditions with the same ? marks but other values select
// other rows.
bool SameText(const SqlText& a, const SqlText& b)
{
    return a.sql == b.sql && a.values == b.values;
}

// A where text (" WHERE a AND b") with further conditions appended.
SqlText Where(const SqlText& base, std::initializer_list<const SqlText*> conditions)
{
    SqlText where = base;
    for (const SqlText* condition : conditions)
        PresetBrowserModel::AppendCondition(where, *condition);
    return where;
}

// The presets carrying every selected characteristic, as one condition on the preset key.
SqlText AllCharacteristicsCondition(const std::vector<std::string>& names)
{
    // The inner select keeps the links to the chosen names and counts them per preset. With two
    // names, a preset carrying both counts 2 and stays, one carrying a single name counts 1 and
    // drops out. This relies on a preset being linked to a name once, and on a selection that is
    // not empty, which both callers check.
    std::vector<SqlValue> values(names.begin(), names.end());
    return SqlText("pi.key_id IN (SELECT pcx.preset_key FROM Preset_Characteristics pcx JOIN Characteristics cx ON "
                   "pcx.characteristic_key = cx.key_id WHERE cx.name IN ") +
           SqlValueList(values) +
           SqlText(" GROUP BY pcx.preset_key HAVING COUNT(pcx.preset_key) = ?", {int64_t(values.size())}) + ")";
}
} // namespace

void PresetBrowserController::RecordFilterEvent(const std::string& list, const std::string& name)
{
    if (mPresetManager)
        mPresetManager->AddStatisticsEvent("Filter", list, nlohmann::json(name), 1);
}

// Only stores the text; the list changes with the next query. Clearing the search is not recorded
// as an event.
void PresetBrowserController::SetSearchText(const std::string& text)
{
    if (mModel)
        mModel->mListFilter.searchText = text;
    if (!text.empty())
        RecordFilterEvent("Search", text);
}

// The seam, when set, answers instead of the keyboard. Otherwise the key's state at this moment is
// read, not the one stored with the last input event.
bool PresetBrowserController::IsCtrlDown()
{
    if (mSeams.ctrlDown)
        return mSeams.ctrlDown();
    return juce::ModifierKeys::getCurrentModifiersRealtime().isCtrlDown();
}

void PresetBrowserController::InitFilterLists()
{
    // The alias must be the one used in the join constants and in kResultColumns, since the
    // queries name the list's table by it.
    const auto describe = [](const char* table, const char* key, const char* display, const char* alias, bool sort,
                             bool multi) {
        SmartFilledDescription description(table, key, display, alias);
        description.mSort = sort;
        description.mMultiSelection = multi;
        return description;
    };
    mPacksController.Init(describe("Packs", "pack", "Banks", "p", false, false), this);
    mTypesController.Init(describe("Types_V2", "type_v2", "Types", "t", true, false), this);
    mSubtypesController.mAllowEmptyNames = false;
    mSubtypesController.Init(describe("Subtypes_V2", "subtype_v2", "Subtypes", "st", true, false), this);
    mVariationsController.Init(describe("Variations", "instrument_variation_key_id", "Instruments", "v", true, false),
                               this);
    // The variations list is usable only for an instrument that has an enabled entry in the
    // catalog, so mInstrumentId must be set before this runs.
    const auto variations = InstrumentVariations().find(static_cast<int32_t>(mInstrumentId));
    const bool hasVariations = variations != InstrumentVariations().end() && variations->second.enabled;
    mVariationsController.mBrowsable = hasVariations;
    mVariationsController.mInUse = hasVariations;
    mVariationsController.SetEnabled(hasVariations);
    mArtistsController.Init(describe("Artists", "artist", "Artists", "a", true, false), this);
    // The key column is empty because a preset has no single characteristic: the links are rows of
    // Preset_Characteristics. This is also the one list described as multi-selection.
    mCharacteristicsController.Init(describe("Characteristics", "", "Styles", "c", true, true), this);
    mDesignersController.Init(describe("Sound_Designers", "sound_designer", "Sound Designers", "sd", false, false),
                              this);
    // Same table and alias as the packs list, but a controller of its own, so the home banks keep
    // their own items and views.
    mHomeBanksController.Init(describe("Packs", "pack", "Banks", "p", false, false), this);
}

// Each list's condition goes into a field of its own, so that a facet query can leave out the list
// it is computed for. In facet mode the selections and the category are skipped, while instrument,
// visibility and variation still apply. The model must exist; the callers check it.
FilterClauses PresetBrowserController::BuildFilterClauses(const std::string& searchText, bool facetMode)
{
    FilterClauses clauses;
    if (!facetMode)
    {
        // Characteristics are combined with AND, the values of the other lists with OR. A call may
        // also append the joins its condition needs to the from text.
        mCharacteristicsController.BuildCondition(" AND ", clauses.characteristics, clauses.from);
        mPacksController.BuildCondition(" OR ", clauses.packs, clauses.from);
        mTypesController.BuildCondition(" OR ", clauses.types, clauses.from);
        mVariationsController.BuildCondition(" OR ", clauses.variations, clauses.from);
        mArtistsController.BuildCondition(" OR ", clauses.artists, clauses.from);
        mDesignersController.BuildCondition(" OR ", clauses.designers, clauses.from);
    }
    const auto [with, instrument] = GetInstrumentCondition(mModel->GetInstrumentKeys(), true);
    clauses.with = with;
    clauses.instrument = instrument;
    clauses.from += " LEFT OUTER JOIN Booleans is_allowed ON is_allowed.value = 1 ";
    // The condition names a search column, so it is added only for a search text.
    // UpdateSmartFilledControllers passes neither a text nor a search column.
    if (!searchText.empty())
        clauses.extra = " search_found ";
    // The join travels with the condition that needs it. The AND is written only after a search
    // condition: with a search the text reads " search_found  AND  " followed by the extra
    // condition, without one it starts at the condition.
    if (!mExtraMetadataCondition.empty())
    {
        clauses.from += " LEFT OUTER JOIN Preset_Metadata metadata ON metadata.preset_key = pi.key_id ";
        if (!clauses.extra.empty())
            clauses.extra += " AND ";
        clauses.extra += " ";
        clauses.extra += mExtraMetadataCondition;
    }
    PresetBrowserModel::AppendCondition(clauses.where, GetVisibilityCondition(facetMode));
    // Category 1 keeps liked presets, 2 those with the current tag and 3 those from packs that are
    // not factory packs. Any other value, such as 0, adds nothing.
    const int32_t category = mModel->mListFilter.category;
    if (!facetMode)
    {
        if (category == 1)
            PresetBrowserModel::AppendCondition(clauses.where, " (pi.favorite = 1) ");
        else if (category == 2)
            PresetBrowserModel::AppendCondition(clauses.where, SqlText(" (tags.name = ?) ", {GetCurrentTagName()}));
        else if (category == 3)
            PresetBrowserModel::AppendCondition(clauses.where, " (p.factory = 0) ");
    }
    // Applied in facet mode too, so the filter lists offer only what occurs within the chosen
    // variation.
    if (mHasVariation)
        PresetBrowserModel::AppendCondition(clauses.where,
                                            SqlText("pi.instrument_variation_key_id = ?", {mVariationKey}));
    // Joined only together with the category 2 condition above. Without that condition, a preset
    // with several tags would appear once per tag.
    if (!facetMode && category == 2)
        clauses.from += " LEFT JOIN Preset_Tags_V2 pt ON pt.preset_key = pi.key_id LEFT JOIN Tags_V2 tags ON "
                        "tags.key_id = pt.tag_key ";
    return clauses;
}

// Reloads the names that each filter list offers. The clauses are built in facet mode with no
// search text, so the offered names do not depend on the current selections; what still matches
// them is worked out later, in UpdateSmartFilledMatchingNames.
void PresetBrowserController::UpdateSmartFilledControllers(bool refilter)
{
    if (!mModel)
        return;
    if (!mReady)
    {
        // The filter lists wait for the browser; the result list, which program changes and the console read,
        // does not.
        if (refilter)
            RefreshPresetList(true, true);
        return;
    }
    Velmora::CTiming timing(std::string("UpdateSmartFilledControllers") + (refilter ? " + Refilter" : ""),
                            LogLevel::Notice, "timing");
    const FilterClauses clauses = BuildFilterClauses("", true);
    const SqlText& base = clauses.where;
    const SqlText scoped = Where(base, {&clauses.instrument});
    // The list's own table comes first in the joins, then the joins the shared clauses bring
    // along; the alias tells the query which table's names to read.
    const auto load = [&](SmartFilledController& list, const std::string& joins, const SqlText& where, bool prune) {
        list.LoadItems(list.BuildNamesQuery(SqlText(joins) + clauses.from, where, list.GetAlias(), {}, clauses.with),
                       prune);
    };
    load(mTypesController, std::string(kTypesJoin) + kBanksJoin + kVariationsJoin, scoped, true);
    load(mSubtypesController, std::string(kTypesJoin) + kSubtypesJoin + kBanksJoin, Where(base, {&clauses.types}),
         true);
    load(mCharacteristicsController, std::string(kBanksJoin) + kVariationsJoin, scoped, true);
    load(mVariationsController, std::string(kVariationsJoin) + kBanksJoin, scoped, true);
    load(mDesignersController, std::string(kDesignersJoin) + kBanksJoin + kVariationsJoin, scoped, true);
    load(mArtistsController, std::string(kArtistsJoin) + kBanksJoin + kVariationsJoin, scoped, true);
    load(mPacksController, std::string(kBanksJoin) + kVariationsJoin, scoped, false);
    load(mHomeBanksController, std::string(kBanksJoin) + kVariationsJoin, scoped, false);
    // Queried last, so that the conditions of the list query are built from the filter lists as
    // just loaded.
    if (refilter)
        RefreshPresetList(true, true);
}

// Subtypes are not asked for, because their step runs only inside the types' step and so depends
// on the types list marking its matches.
bool PresetBrowserController::AnyListMarksMatching() const
{
    return mCharacteristicsController.mMatching || mVariationsController.mMatching || mTypesController.mMatching ||
           mPacksController.mMatching || mDesignersController.mMatching || mArtistsController.mMatching;
}

void PresetBrowserController::UpdateSmartFilledMatchingNames()
{
    UpdateSmartFilledMatchingNames(nullptr);
}

// Replaces one joined query by two plain table reads matched in memory. The names are added only
// after both reads succeeded; on false the set is untouched, and the caller runs the ordinary
// query with it.
bool PresetBrowserController::ReadCharacteristicsOfResult(const ResultFacets& result, std::set<std::string>& names)
{
    Database* db = GetFilterDatabase();
    if (db == nullptr)
        return false;
    // The keys come in list order, but binary_search needs them ascending. For keys 9 and 4 the
    // copy is 4, 9; a link (4, 7) then adds characteristic 7, while (5, 8) is passed over.
    std::vector<int64_t> keys = result.keys;
    std::sort(keys.begin(), keys.end());
    std::map<int64_t, std::string> characteristics;
    // The join on the type table leaves out characteristics without a type, so their keys find no
    // name at the end.
    bool ok = db->Execute(SqlText("SELECT c.key_id, c.name FROM Characteristics c JOIN Characteristics_Types ct ON "
                                  "ct.key_id = c.type_key"),
                          [&](int count, char** values, char**) {
                              int64_t key = 0;
                              if (count >= 2 && values[1] != nullptr && ReadKey(values[0], key))
                                  characteristics.emplace(key, values[1]);
                              return 0;
                          }) == 0;
    // A set, because many presets carry the same characteristic and each name is needed once.
    std::set<int64_t> carried;
    ok = ok && db->Execute(SqlText("SELECT preset_key, characteristic_key FROM Preset_Characteristics"),
                           [&](int count, char** values, char**) {
                               int64_t preset = 0;
                               int64_t characteristic = 0;
                               if (count >= 2 && ReadKey(values[0], preset) && ReadKey(values[1], characteristic) &&
                                   std::binary_search(keys.begin(), keys.end(), preset))
                                   carried.insert(characteristic);
                               return 0;
                           }) == 0;
    if (!ok)
        return false;
    for (const int64_t key : carried)
        if (const auto found = characteristics.find(key); found != characteristics.end())
            names.insert(found->second);
    return true;
}

// For each list that marks matches, finds the names that still lead to a preset under the other
// selections. A list's own selection is left out, so that its other values stay choosable;
// characteristics are the exception. The result is given only right after the list query, and lets
// a list take its names from those rows instead of querying again. With null, each marking list
// runs its query.
void PresetBrowserController::UpdateSmartFilledMatchingNames(const ResultFacets* result)
{
    Velmora::CTiming timing("Time to UpdateSmartFilledMatchingNames", LogLevel::Info, "timing");
    if (!mModel)
        return;
    if (!AnyListMarksMatching())
        return;
    const std::string& search = mModel->mListFilter.searchText;
    FilterClauses c = BuildFilterClauses(search, false);
    // Under "all of", the other lists' facets count the presets carrying every selected characteristic, as
    // the result list does, not those carrying any one of them.
    if (mModel->mMatchAllCharacteristics && mCharacteristicsController.SelectedCount() != 0)
    {
        c.characteristics = AllCharacteristicsCondition(mCharacteristicsController.GetSelectedItems());
        // Right after the list query the filter text is its own, which joins no characteristic either.
        const size_t joins = c.from.sql.find(FilterCharacteristicsController::kConditionJoins);
        if (result != nullptr && joins != std::string::npos)
            c.from.sql.erase(joins, std::string_view(FilterCharacteristicsController::kConditionJoins).size());
    }
    // Put together just as filterPresetList does for the result, since the two are compared as
    // text. A change to one side alone would end the reuse of the rows.
    const SqlText from = SqlText(PresetBrowserModel::ListJoins(mInstrumentId)) + c.from;
    const SqlText extraColumn = PresetBrowserModel::BuildSearchRankColumn(search);
    // The rows a facet query would select are those of the list query when both texts are the same.
    const bool sameRows = result != nullptr && SameText(from, result->from);
    // Entry i belongs to kResultColumns[i] and to result->names[i]. Variations and characteristics
    // are not among them, so they never take their names from a row column.
    const std::array<const SmartFilledController*, kResultColumns.size()> columnLists {
        &mTypesController, &mPacksController, &mDesignersController, &mSubtypesController, &mArtistsController};
    // Tries the cheapest source first: names collected from the list's rows, then the two table
    // reads for characteristics, then a query. The where text must be compared per list, since
    // each list leaves out a different selection.
    const auto matching = [&](SmartFilledController& list, const char* line, const SqlText& where) {
        if (!list.mInUse || !list.mMatching)
            return;
        if (line != nullptr)
            Log("timing", LogLevel::Info, line);
        std::set<std::string> names;
        // The comparison can only err towards a query: the same conditions in another order count
        // as different texts, which costs time but gives the same names.
        if (sameRows && SameText(where, result->where))
        {
            // Besides the position, the list must take its names from that column and still use
            // the alias; otherwise the column would hold something else than the names it shows.
            for (size_t i = 0; i < kResultColumns.size(); ++i)
                if (&list == columnLists[i] && list.NamesAreRowColumn() && list.GetAlias() == kResultColumns[i].alias)
                {
                    list.SetAvailableItems(std::set<std::string>(result->names[i].begin(), result->names[i].end()));
                    return;
                }
            // Reading both tables whole pays off only for a large result, so it starts at
            // characteristicsScanRows keys. If a read fails, control falls through to the query
            // below.
            std::set<std::string> carried;
            if (&list == &mCharacteristicsController && result->keys.size() >= mSeams.characteristicsScanRows &&
                ReadCharacteristicsOfResult(*result, carried))
            {
                list.SetAvailableItems(carried);
                return;
            }
        }
        if (Database* db = GetFilterDatabase())
            db->Execute(list.BuildNamesQuery(from, where, list.GetAlias(), extraColumn, c.with), InsertColumn0Row,
                        &names);
        list.SetAvailableItems(names);
    };
    const SqlText& w = c.where;
    // Uses the complete condition of the last list query, with the selected characteristics
    // included. Since selections here narrow the list, a further one is marked only if a listed
    // preset carries it.
    matching(mCharacteristicsController, "Update Characteristics.", mListFilterText);
    matching(mVariationsController, "Update Variations.",
             Where(w, {&c.packs, &c.types, &c.characteristics, &c.instrument, &c.designers, &c.artists, &c.extra}));
    if (mTypesController.mInUse && mTypesController.mMatching)
    {
        // Shared by both lists: the selected types are left out for the subtypes as well.
        const SqlText where = Where(
            w, {&c.packs, &c.characteristics, &c.instrument, &c.variations, &c.designers, &c.artists, &c.extra});
        // One line for the pair: the subtypes are computed within the types' step.
        Log("timing", LogLevel::Info, "Update Types & Subtypes.");
        if (mSubtypesController.mInUse)
            matching(mSubtypesController, nullptr, where);
        matching(mTypesController, nullptr, where);
    }
    matching(
        mPacksController, "Update Packs.",
        Where(w, {&c.types, &c.characteristics, &c.instrument, &c.variations, &c.designers, &c.artists, &c.extra}));
    matching(mDesignersController, "Update Designers.",
             Where(w, {&c.packs, &c.types, &c.characteristics, &c.instrument, &c.variations, &c.artists, &c.extra}));
    matching(mArtistsController, "Update Artists.",
             Where(w, {&c.packs, &c.types, &c.characteristics, &c.instrument, &c.variations, &c.extra}));
    NotifyCurrentTagChanged();
}

void PresetBrowserController::ApplyFilterVisibility()
{
    for (SmartFilledController* list : std::initializer_list<SmartFilledController*> {
             &mCharacteristicsController, &mTypesController, &mSubtypesController, &mVariationsController,
             &mDesignersController, &mPacksController, &mArtistsController, &mHomeBanksController})
        list->SetEnabled(list->mAvailable);
}

// With requery the rows are read again, otherwise the view only shows those already there. A call
// that arrives while a refresh is running returns at once; it is dropped, not kept for later.
void PresetBrowserController::RefreshPresetList(bool requery, bool selectCurrent)
{
    if (mRefreshingList)
        return;
    mRefreshingList = true;
    // Read before the query, because afterwards the view's rows may be others.
    const int selectedRows = mBrowser ? mBrowser->GetSelectedRowCount() : 0;
    if (requery && mModel)
    {
        // A copy, so that the search text passed by reference is not the member that
        // filterPresetList assigns to.
        const PresetListFilter f = mModel->mListFilter;
        filterPresetList(f.searchText, f.category, f.favouritesFirst, f.featuredOrder, f.sortColumn, f.sortDescending,
                         f.secondSortColumn, f.secondSortDescending);
    }
    if (mBrowser)
    {
        // The new rows must be shown before the current one is selected among them.
        mBrowser->ShowResultRows();
        if (selectCurrent)
            mBrowser->SelectCurrentRow();
        if (selectedRows > 1)
            mBrowser->DropMultipleSelection();
    }
    mRefreshingList = false;
}

// Stores the arguments as the current filter, builds one query from them, fills the result list
// and then updates the filter lists' matches. firstRowOnly is not an argument but read from the
// stored filter: it limits the query to one row and skips the matches.
void PresetBrowserController::filterPresetList(const std::string& searchText, int category, bool favouritesFirst,
                                               bool featuredOrder, int sortColumn, bool sortDescending,
                                               int secondSortColumn, bool secondSortDescending)
{
    if (!mModel)
        return;
    PresetListFilter& f = mModel->mListFilter;
    f.searchText = searchText;
    f.category = category;
    f.favouritesFirst = favouritesFirst;
    f.featuredOrder = featuredOrder;
    f.sortColumn = sortColumn;
    f.sortDescending = sortDescending;
    f.secondSortColumn = secondSortColumn;
    f.secondSortDescending = secondSortDescending;
    mModel->mSortKey = sortColumn;
    Velmora::CTiming timing("Time to filterPresetList", LogLevel::Info, "timing");

    FilterClauses c = BuildFilterClauses(searchText, false);
    const size_t characteristics = mCharacteristicsController.SelectedCount();
    const bool allOf = mModel->mMatchAllCharacteristics && !f.firstRowOnly && characteristics != 0;
    if (allOf)
    {
        // "All of" as one condition on the preset key instead of the join and a grouping of every row: the
        // same presets, without grouping the wide result rows.
        c.characteristics = AllCharacteristicsCondition(mCharacteristicsController.GetSelectedItems());
        // The join came with the condition just replaced. Left in, it would give a preset one row
        // per characteristic, and the DISTINCT that would fold these is removed below.
        const size_t joins = c.from.sql.find(FilterCharacteristicsController::kConditionJoins);
        if (joins != std::string::npos)
            c.from.sql.erase(joins, std::string_view(FilterCharacteristicsController::kConditionJoins).size());
    }
    // SqlText carries its bound values along with the text, so the pieces are appended in the
    // order in which the query reads; each ? mark then meets its own value.
    SqlText condition = c.where;
    for (const SqlText* piece :
         {&c.packs, &c.types, &c.characteristics, &c.instrument, &c.variations, &c.artists, &c.designers, &c.extra})
        PresetBrowserModel::AppendCondition(condition, *piece);
    const std::string order = PresetBrowserModel::BuildOrderByClause(favouritesFirst, featuredOrder, sortColumn,
                                                                     sortDescending, secondSortColumn,
                                                                     secondSortDescending, !searchText.empty());
    SqlText select = PresetBrowserModel::BuildSearchSelect(searchText);
    // Every join but the characteristics one meets a preset once (the tag join is narrowed to one tag name),
    // and the all-of condition joins no characteristic: DISTINCT is only needed for an any-of selection.
    if (characteristics == 0 || allOf)
    {
        // Only the start of the select is changed, and only if it reads exactly so. The preset key
        // stays column 0, where the row callback expects it.
        const std::string distinct = "SELECT DISTINCT(pi.key_id),";
        if (select.sql.compare(0, distinct.size(), distinct) == 0)
            select.sql.replace(0, distinct.size(), "SELECT pi.key_id,");
    }
    const SqlText query = SqlText(c.with) + select + PresetBrowserModel::ListJoins(mInstrumentId) + c.from + condition +
                          order + (f.firstRowOnly ? " LIMIT 1 " : "");
    Log("database", LogLevel::Debug, "[Filter Query] ", query.sql);

    // Emptied first, because the rows of the query below are read into this same list.
    mModel->ClearResultList();
    // The facet pass that follows takes the names of the shown columns and the keys from these rows.
    const bool facets = !f.firstRowOnly && AnyListMarksMatching();
    ResultFacets result;
    if (facets)
    {
        // Kept as separate from and where texts, so that each filter list can check whether its
        // own query would select these very rows.
        result.from = SqlText(PresetBrowserModel::ListJoins(mInstrumentId)) + c.from;
        result.where = condition;
        result.names.resize(kResultColumns.size());
        PresetBrowserModel* model = mModel.get();
        mModel->GetDatabase().Execute(query, [&](int count, char** values, char** names) {
            for (size_t i = 0; i < kResultColumns.size(); ++i)
            {
                // A preset without a subtype or artist has NULL in that column and adds no name.
                const int column = kResultColumns[i].column;
                if (column >= count || values[column] == nullptr)
                    continue;
                auto& seen = result.names[i];
                // The lookup takes the view, so a string is built only for a name not seen before;
                // most rows repeat one.
                const std::string_view name(values[column]);
                if (seen.find(name) == seen.end())
                    seen.emplace(name);
            }
            int64_t key = 0;
            if (count > 0 && ReadKey(values[0], key))
                result.keys.push_back(key);
            // The row still goes to the ordinary reader, whose return value is passed on, so both
            // branches fill the list alike.
            return PresetBrowserModel::ReadPresetListRow(model, count, values, names);
        });
    }
    else
        mModel->GetDatabase().Execute(query, &PresetBrowserModel::ReadPresetListRow, mModel.get());

    // Shuffled after the query, since the order clause has sorted the rows. In category 1 the
    // leading favourites and the rest are shuffled apart: liked, liked, other, other keeps the two
    // liked rows in front.
    if (mRandomPresetMode)
    {
        auto& rows = mModel->GetResultList();
        auto& engine = mModel->GetRandomEngine();
        if (category == 1)
        {
            const auto firstOther = std::find_if(rows.begin(), rows.end(),
                                                 [](const PresetListEntry& e) { return !e.mId.mFavorite; });
            std::shuffle(rows.begin(), firstOther, engine);
            std::shuffle(firstOther, rows.end(), engine);
        }
        else
            std::shuffle(rows.begin(), rows.end(), engine);
    }
    // A query for one row leaves the stored condition and the filter lists' marks as the last full
    // list set them.
    if (!f.firstRowOnly)
    {
        // Must be stored before the call, which reads it for the characteristics list.
        mListFilterText = condition;
        UpdateSmartFilledMatchingNames(facets ? &result : nullptr);
    }
}

// ---- Browser binding and filter state. ----

void PresetBrowserController::setBrowserComponent(IPresetBrowserView* browser)
{
    // Binds the view's filter components to the lists' controllers. Packs and types must each be
    // there in at least one of the two layouts, otherwise an exception is thrown; the remaining
    // components may be missing. The view is held by plain pointer and not owned.
    if (!browser)
        throw std::runtime_error("Failed to load preset browser");
    mBrowser = browser;
    if (IActiveFiltersView* chips = browser->FindActiveFilters())
    {
        mFilterViews.Bind(this, chips);
        chips->SetFilterSet(&mFilterViews);
    }
    ISmartFilledView* listPacks = browser->FindFilterView("List Packs Filter");
    ISmartFilledView* gridPacks = browser->FindFilterView("Grid Packs Filter");
    if (!listPacks && !gridPacks)
        THROW_CEXCEPTION("SmartFilledComponent named \"List Packs Filter\" or \"Grid Packs Filter\" not found");
    ISmartFilledView* listTypes = browser->FindFilterView("List Types Filter");
    ISmartFilledView* gridTypes = browser->FindFilterView("Grid Types Filter");
    if (!listTypes && !gridTypes)
        THROW_CEXCEPTION("SmartFilledComponent named \"List Types Filter\" or \"Grid Types Filter\" not found");
    ISmartFilledView* subtypes = browser->FindFilterView("List Subtypes Filter");
    ISmartFilledView* listDesigners = browser->FindFilterView("List Designers Filter");
    ISmartFilledView* artists = browser->FindFilterView("List Artists Filter");
    ISmartFilledView* gridDesigners = browser->FindFilterView("Grid Designers Filter");

    // Ties view and list in both directions and skips a component that is absent. The list and
    // grid views of one kind get the same controller, and so show one selection.
    const auto attach = [](ISmartFilledView* view, SmartFilledController& list) {
        if (!view)
            return;
        view->SetControlled(true);
        view->SetController(&list);
        list.RegisterView(view);
    };
    attach(listPacks, mPacksController);
    attach(gridPacks, mPacksController);
    attach(listTypes, mTypesController);
    attach(gridTypes, mTypesController);
    attach(subtypes, mSubtypesController);
    attach(listDesigners, mDesignersController);
    attach(gridDesigners, mDesignersController);
    attach(artists, mArtistsController);
    // Looks for six names, such as "List Characteristics Styles Filter" and "Grid Characteristics
    // Genres Filter". Those found share one controller, and each is registered with the type it
    // shows.
    for (const char* type : {"Styles", "Genres", "Characteristics"})
        for (const char* layout : {"List", "Grid"})
            if (ISmartFilledView* view = browser->FindFilterView(std::string(layout) + " Characteristics " + type +
                                                                 " Filter"))
            {
                view->SetController(&mCharacteristicsController);
                mCharacteristicsController.AddCharacteristicsList({type, view});
            }
    attach(browser->FindFilterView("Browser Sound Banks Filter"), mHomeBanksController);
    const std::pair<const char*, SmartFilledController*> homes[] = {
        {"Home Instruments Filter", &mVariationsController},
        {"Home Types Filter", &mTypesController},
        {"Home Designers Filter", &mDesignersController},
    };
    // These views are filled at once with the names the list already holds, so they need not wait
    // for the next load.
    for (const auto& [name, list] : homes)
        if (ISmartFilledView* view = browser->FindFilterView(name))
        {
            view->SetControlled(true);
            view->SetController(list);
            list->SetMainViewPointer(view);
            view->FillNames(list->GetItems());
        }
    if (ISmartFilledView* view = browser->FindFilterView("Home Banks Filter"))
    {
        view->SetControlled(true);
        view->SetController(&mPacksController);
        mPacksController.SetMainView(view);
    }
    RebuildBrowseTree();
    mFilterViews.RefreshFilterViews();
}

void PresetBrowserController::ClearBrowserComponent()
{
    // Without its view the browser is closed: the next GUI's browser binds.
    mBrowser = nullptr;
    mBrowserOpen = false;
    // The controllers outlive the view and hold the plain pointers given to them in
    // setBrowserComponent, so every list bound there has to let go of them. A list added to the
    // binding belongs here too.
    for (SmartFilledController* list : std::initializer_list<SmartFilledController*> {
             &mPacksController, &mTypesController, &mSubtypesController, &mVariationsController, &mArtistsController,
             &mCharacteristicsController, &mDesignersController, &mHomeBanksController})
        list->ForgetViews();
    mFilterViews.Bind(nullptr, nullptr);
}

// Selected types are not counted here, nor is the category. A search text counts even when no list
// has a selection.
bool PresetBrowserController::HasFilterSelection() const
{
    const size_t selected = mSubtypesController.SelectedCount() + mCharacteristicsController.SelectedCount() +
                            mVariationsController.SelectedCount() + mDesignersController.SelectedCount() +
                            mArtistsController.SelectedCount() + mPacksController.SelectedCount();
    return selected > 0 || (mModel && !mModel->mListFilter.searchText.empty());
}

bool PresetBrowserController::HasActiveFilters() const
{
    // A single selected type is not an active filter by itself, but two are; one subtype is
    // enough, through HasFilterSelection.
    return mTypesController.SelectedCount() > 1 || HasFilterSelection();
}

// An empty name lifts the restriction. A name without a row for this instrument is logged and
// restricts nothing either. The name is kept in both cases, so passing it again refreshes nothing.
// A non-empty name needs the model to be present.
void PresetBrowserController::SelectVariation(const std::string& name)
{
    const bool changed = name != mVariationName;
    mVariationName = name;
    if (name.empty())
        mHasVariation = false;
    else
    {
        // Looked up together with the instrument, so that a variation of the same name under
        // another instrument is not taken.
        const std::string key = mModel->GetDatabase().ExecuteText(SqlText(
            "SELECT key_id FROM Variations WHERE name = ? AND instrument_id = ?", {name, int64_t(mInstrumentId)}));
        mHasVariation = ParseKey(key, mVariationKey);
        if (!mHasVariation)
            CLOG_AT("preset", LogLevel::Error, "Could not find variation ", name, " in database !");
    }
    if (changed)
    {
        UpdateSmartFilledControllers(true);
        RefreshPresetList(true, true);
    }
}

// In categories such as favourites or tags nothing is reloaded, neither the filter lists nor the
// result list.
void PresetBrowserController::RefreshFiltersIfBrowsingAll()
{
    if (mModel && mModel->mListFilter.category == 0)
        UpdateSmartFilledControllers(true);
}

// Without a browser there is no selection, which counts as at most one.
bool PresetBrowserController::HasAtMostOneSelectedRow()
{
    return !mBrowser || mBrowser->GetSelectedRowCount() <= 1;
}

// Extensions "abc" and "xyz" give "*.abc;*.xyz". If one is empty the other stands alone without a
// semicolon, and if both are empty the pattern is empty.
void PresetBrowserController::SetImportExtensions()
{
    const std::string preset = mPresetExtension.empty() ? "" : "*." + mPresetExtension;
    const std::string bank = mBackupExtension.empty() ? "" : "*." + mBackupExtension;
    mFileChooserPattern = !preset.empty() && !bank.empty() ? preset + ";" + bank : preset + bank;
}
} // namespace JuceVelmoraLib
