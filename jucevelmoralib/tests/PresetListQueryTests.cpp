// The one list query: filters, category, sort codes, favourites and featured order, search as plain text,
// the random order, the preset queries of menus and tools, and the filter reset.
#include "PresetLibraryFixture.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetVocabulary.h"
#include "testkit/LogCapture.h"

#include <cctype>

namespace presetlist
{
namespace
{
// Its true answer makes a controller built with it take the characteristics from
// InstrumentCharacteristics() rather than from the database;
// MenuQueriesListTypesBanksAndCharacteristics passes it to MakeController for that.
class BuiltInCharacteristicsManager : public IPresetManager
{
public:
    BuiltInCharacteristicsManager() : IPresetManager(nullptr) {}
    bool UseBuiltInCharacteristics() override { return true; }
};

// Folds case byte by byte so the sort checks compare names without regard to ASCII case. The cast
// to unsigned char matters because std::tolower is undefined for negative values, and a UTF-8 name
// such as "\xC3\x9cnic" holds bytes that are negative where char is signed.
std::string Lower(std::string text)
{
    for (char& ch : text)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// Rebuilds each row's sort key in the test and asks whether the keys come out ordered.
// std::is_sorted accepts equal neighbours, so the order among rows with the same key is left open
// here.
TEST_F(PresetLibraryTest, SortCodesOrderTheRowsByTheirColumn)
{
    using Key = std::function<std::string(const PresetListEntry&)>;
    struct Case
    {
        int column;
        bool descending;
        Key key;
    };
    const Key name = [](const PresetListEntry& e) { return Lower(e.mId.mName); };
    // Column 2 joins type and subtype with a bar, so rows of one type are also compared by
    // subtype. Column 4 has the same key for every row, so that case checks just that the query
    // runs and keeps all 36 rows.
    const Case cases[] = {
        {1, false, name},
        {2, false, [](const PresetListEntry& e) { return Lower(e.mId.mType) + "|" + Lower(e.mId.mSubtype); }},
        {3, false, [](const PresetListEntry& e) { return Lower(e.mId.mSoundDesigner); }},
        {4, false, [](const PresetListEntry&) { return std::string("zorvek"); }},
        {5, false, [](const PresetListEntry& e) { return Lower(e.mId.mPackName); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.column);
        // Category 0 and an empty search restrict nothing, so a sort code that dropped or doubled
        // rows, for example through a join, would fail the count of 36 below.
        mController->filterPresetList("", 0, false, false, c.column, c.descending, 3, false);
        const auto& rows = mController->GetModel().GetResultList();
        ASSERT_EQ(rows.size(), 36u);
        std::vector<std::string> keys;
        for (const auto& row : rows)
            keys.push_back(c.key(row));
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    }
    mController->filterPresetList("", 0, false, false, 1, true, 3, false);
    std::vector<std::string> keys;
    for (const auto& row : mController->GetModel().GetResultList())
        keys.push_back(name(row));
    // Walking the keys backwards turns the ascending check into one for descending order, with
    // equal keys still allowed.
    EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend()));

    // Code 6, and the featured order of a name sort: featured presets first, the higher position first.
    for (const auto& [column, featured] : {std::pair(6, false), std::pair(1, true)})
    {
        // Two routes must give the same head of the list: sort code 6 alone, and a name sort with
        // the featured argument set. Row 2 must not be featured, so exactly two featured rows
        // lead.
        mController->filterPresetList("", 0, false, featured, column, false, 3, false);
        const auto& rows = mController->GetModel().GetResultList();
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[0].mId.mName, "Pad 2");
        EXPECT_EQ(rows[1].mId.mName, "Lead 3");
        EXPECT_TRUE(rows[0].mFeatured && rows[1].mFeatured && !rows[2].mFeatured);
    }

    // The third argument moves favourites to the front without restricting the list. Category
    // stays 0, so other rows follow, and just the first three are compared, in name order.
    mController->filterPresetList("", 0, true, false, 1, false, 3, false);
    const Names favourites = {"Lead 1@Acid", "Lead 2@Acid", "Pad 1@Dub"};
    const Names rows = NamesOf(mController->GetModel().GetResultList());
    EXPECT_EQ(Names(rows.begin(), rows.begin() + 3), favourites);
}

// Each list's matching pass is logged once; the subtypes go with the types under one line.
TEST_F(PresetLibraryTest, EachMatchingPassLogsItsLineOnce)
{
    testkit::LogCapture log("timing info\n");
    mController->filterPresetList("", 0, false, false, 1, false, 3, false);
    std::vector<std::string> lines;
    // rfind with position 0 can match at the start alone, which makes it a prefix test. Other
    // timing lines are skipped, so the check doesn't depend on what else gets timed.
    for (const auto& line : log.Lines())
        if (line.category == "timing" && line.message.rfind("Update ", 0) == 0)
            lines.push_back(line.message);
    // The vectors are compared whole, so a repeated line, a missing line or a changed order of the
    // passes fails. Six facet lists give five lines because types and subtypes share one.
    EXPECT_EQ(lines, (Names {"Update Characteristics.", "Update Types & Subtypes.", "Update Packs.",
                             "Update Designers.", "Update Artists."}));
}

// Category 1 keeps the three favourites, category 3 keeps 35 of the 36 rows and category 0 keeps
// them all. Category 2 goes by the current tag name, which is why the tag is set before that
// query.
TEST_F(PresetLibraryTest, CategoriesRestrictTheRows)
{
    EXPECT_EQ(Sorted(NamesOf(Query("", 1))), (Names {"Lead 1@Acid", "Lead 2@Acid", "Pad 1@Dub"}));
    EXPECT_EQ(Query("", 3).size(), 35u);
    EXPECT_EQ(Query("", 0).size(), 36u);
    mController->SetCurrentTagName("Red");
    EXPECT_TRUE(Query("", 2).empty());
}

// Runs words that mean something to SQL or to LIKE and expects them to match as typed. The number
// of stored presets is taken before and after, so a word that ran as a statement and removed rows
// would show up even if its own result list looked right.
TEST_F(PresetLibraryTest, SearchWordsMatchAsPlainText)
{
    const int64_t rowsBefore = PresetRows();
    struct Case
    {
        std::string word;
        Names names;
    };
    // Unescaped, "%" would match every name and "_" any name with at least one character; here
    // each finds the single preset that contains it. "GLOW" finding "Glow" shows that ASCII case
    // is ignored, and the 10000-letter word must give an empty result rather than an error.
    const Case cases[] = {
        {"'", {"It's@Dub"}},
        {"It's", {"It's@Dub"}},
        {"%", {"50% off@Dub"}},
        {"_", {"a_b@Dub"}},
        {"a_b", {"a_b@Dub"}},
        {"\\", {"back\\slash@Dub"}},
        {"\xC3\x9cn", {"\xC3\x9cnic@Dub"}},
        {"x' OR '1'='1", {}},
        {"'; DROP TABLE Preset_Id; --", {}},
        {std::string(10000, 'a'), {}},
        {"GLOW", {"Glow@Factory"}},
    };
    for (const auto& c : cases)
    {
        // Cut to 20 characters so that the 10000-letter word doesn't flood a failure report.
        SCOPED_TRACE(c.word.substr(0, 20));
        EXPECT_EQ(Sorted(NamesOf(Query(c.word))), c.names);
    }
    EXPECT_EQ(Query("").size(), 36u);
    EXPECT_EQ(PresetRows(), rowsBefore);
    // The facets follow the search word too.
    Query("Lead");
    EXPECT_EQ(mController->GetTypesList().GetAvailableItems(), (std::set<std::string> {"Lead"}));
}

// Two presets are called Init, one in Acid and one in Dub. Both carry Warm, but just the Acid one
// carries Dark as well, so a match that grouped by name instead of by preset would wrongly let the
// Dub one in.
TEST_F(PresetLibraryTest, CharacteristicsMatchAllOfThemPerPresetNotPerName)
{
    FilterCharacteristicsController& characteristics = mController->GetCharacteristicsList();
    // With false the selection is stored without a query; the next call passes true, and the
    // result list read right after it must reflect both selections.
    mController->GetTypesList().SetSelectedItems({"Bass"}, false);
    characteristics.SetSelectedItems({"Dark", "Warm"}, true);
    EXPECT_EQ(NamesOf(mController->GetModel().GetResultList()), (Names {"Init@Acid"}));
    // The facets count the presets carrying both.
    EXPECT_FALSE(mController->GetPacksList().IsItemAvailable("Dub"));
    EXPECT_TRUE(mController->GetPacksList().IsItemAvailable("Acid"));
    // SetSelectedItems replaces the earlier selection instead of adding to it: with Dark gone,
    // Init@Dub comes back and so does its bank in the facet.
    characteristics.SetSelectedItems({"Warm"}, true);
    EXPECT_EQ(Sorted(NamesOf(mController->GetModel().GetResultList())), (Names {"Init@Acid", "Init@Dub"}));
    EXPECT_TRUE(mController->GetPacksList().IsItemAvailable("Dub"));

    // Sorts the answer, so the checks that use it hold whatever sort code the model has at the
    // time.
    const auto names = [](const std::vector<PresetDataId>& ids) {
        Names out;
        for (const auto& id : ids)
            out.push_back(id.mName + "@" + id.mPackName);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(mController->GetPresetsByTypesAndPacks(2, "", 2, "Bass", 105, "", {"Dark", "Warm"}, false)),
              (Names {"Init@Acid"}));
    EXPECT_EQ(names(mController->GetPresetsByTypesAndPacks(2, "", 2, "", 87, "", {"Warm"}, false)),
              (Names {"Glow@Factory", "Init@Acid", "Init@Dub"}));
    // The third argument picks the kind of bank: Dub has 13 matching presets under 1 and none
    // under 0, the value that elsewhere in these tests yields Factory. With 2 both kinds are
    // taken.
    EXPECT_EQ(names(mController->GetPresetsByTypesAndPacks(2, "Dub", 1, "Pad", 87, "Choir", {}, false)).size(), 13u);
    EXPECT_TRUE(mController->GetPresetsByTypesAndPacks(2, "Dub", 0, "", 87, "", {}, false).empty());
    EXPECT_EQ(mController->GetPresets(2, 105).size(), 36u);
    // Every sort code orders these queries too.
    for (const int column : {1, 2, 3, 4, 5, 6, 0})
    {
        // These queries take no sort argument. They read the column from the model's list filter,
        // so it is written there directly; the changed code must affect the order but not the row
        // count.
        mController->GetModel().mListFilter.sortColumn = column;
        EXPECT_EQ(mController->GetPresets(2, 105).size(), 36u) << column;
        EXPECT_EQ(mController->GetPresetsByTypesAndPacks(2, "", 2, "", 87, "", {"Warm"}, false).size(), 3u) << column;
    }
    mController->GetModel().mListFilter.sortColumn = 6;
    // Proves that the code is really used: under 6 the featured preset with the highest position
    // comes first, as it does in the main list.
    EXPECT_EQ(mController->GetPresets(2, 105).front().mName, "Pad 2");
    EXPECT_EQ(mController->GetPresets(0, 60).size(), 36u);
    EXPECT_TRUE(mController->GetPresets(1, 87).empty());
}

// The value for the kind of bank sits in a different place from call to call: third in
// GetTypeNamesForPack, first in GetPackNames. GetPackNames(2, 0, 105) still lists all three banks,
// so its 0 does not mean the Factory kind.
TEST_F(PresetLibraryTest, MenuQueriesListTypesBanksAndCharacteristics)
{
    EXPECT_EQ(mController->GetTypeNamesForPack(2, "Dub", 2, 105), (Names {"Bass", "Pad"}));
    EXPECT_EQ(mController->GetTypeNamesForPack(2, "", 0, 87), (Names {"Keys"}));
    EXPECT_EQ(mController->GetPackNames(1, 2, 87), (Names {"Acid", "Dub"}));
    EXPECT_EQ(mController->GetPackNames(2, 0, 105), (Names {"Acid", "Dub", "Factory"}));
    EXPECT_EQ(mController->GetPackNamesForInstruments(0), (Names {"Factory"}));
    EXPECT_EQ(Sorted(mController->GetPackNamesForInstruments(1)), (Names {"Acid", "Dub"}));
    std::map<std::string, std::vector<std::string>> byType;
    mController->GetCharacteristicsByType(byType);
    // Has to be fatal, because the next line reads element 0 of this list.
    ASSERT_FALSE(byType["Styles"].empty());
    EXPECT_EQ(byType["Styles"][0], "Dark");
    const Names all = mController->GetAllCharacteristicNames();
    EXPECT_NE(std::find(all.begin(), all.end(), "Techno"), all.end());

    // A preset manager that asks for the built-in tables gets them alone, whatever the database holds.
    BuiltInCharacteristicsManager manager;
    // The manager is declared before the controller that receives its address, so it is destroyed
    // after it.
    auto builtIn = MakeController(7, &manager);
    std::map<std::string, std::vector<std::string>> fromTables;
    builtIn->GetCharacteristicsByType(fromTables);
    EXPECT_EQ(fromTables, InstrumentCharacteristics());
    // Guards the check above: were the database's characteristics equal to the tables, that check
    // would pass whichever source had been used.
    EXPECT_NE(fromTables, byType);

    Names found;
    // MakeLikePattern("e") must match inside a name and not just at its start: "Keys" and "Lead"
    // hold an e in second place, while "Bass" and "Pad" hold none.
    mController->GetFilterDatabase()->Execute(
        mController->BuildFilterNameSearchQuery("Types_V2", "type_v2", PresetBrowserController::MakeLikePattern("e")),
        Database::NameListCallback, &found);
    EXPECT_EQ(Sorted(found), (Names {"Keys", "Lead"}));
    // The callback fills the same vector, so names left from the first query would make the empty
    // check below fail.
    found.clear();
    // The table name is not a plain identifier, so nothing may come back. The pattern "%" would
    // match every name if the query ran against the real table.
    mController->GetFilterDatabase()->Execute(mController->BuildFilterNameSearchQuery("Types_V2; DROP", "type_v2", "%"),
                                              Database::NameListCallback, &found);
    EXPECT_TRUE(found.empty());
}

// Two queries in a row on one controller must differ, while the first query of a fresh controller
// made with 7 must repeat the first order. The sequence therefore depends on the seed and on how
// many random queries ran before.
TEST_F(PresetLibraryTest, RandomOrderIsSeededAndKeepsFavouritesFirst)
{
    mController->SetRandomPresetMode(true);
    const Names first = NamesOf(Query("", 0));
    EXPECT_NE(first, NamesOf(Query("", 0)));
    auto other = MakeController(7);
    other->SetRandomPresetMode(true);
    other->filterPresetList("", 0, false, false, 1, false, 3, false);
    EXPECT_EQ(NamesOf(other->GetModel().GetResultList()), first);

    mController->filterPresetList("", 1, true, false, 1, false, 3, false);
    // Sorted before comparing, since random mode leaves the order open; the category must still
    // restrict the rows to the three favourites.
    EXPECT_EQ(Sorted(NamesOf(mController->GetModel().GetResultList())),
              (Names {"Lead 1@Acid", "Lead 2@Acid", "Pad 1@Dub"}));
}

TEST_F(PresetLibraryTest, FirstRowOnlyLimitsTheQueryAndKeepsTheFilterText)
{
    Query("");
    // Copied before the selection and the row limit change, so it can be compared with the text
    // after the second query. The equality below means that neither the characteristic nor the
    // limit becomes part of the filter text.
    const std::string text = mController->GetCurrentFilterText().sql;
    mController->GetCharacteristicsList().SetSelectedItems({"Dark"}, false);
    mController->GetModel().mListFilter.firstRowOnly = true;
    EXPECT_EQ(Query("").size(), 1u);
    EXPECT_EQ(mController->GetCurrentFilterText().sql, text);
    EXPECT_EQ(text.find("GROUP BY"), std::string::npos);
}

// The view's row callback asks for another refresh while the first is still running. If the inner
// call did its work, it would update the rows, call the callback again and so recurse; one nested
// call and one row update show that it returned early.
TEST_F(PresetLibraryTest, ARefreshFromInsideARefreshDoesNothing)
{
    FakeBrowserView browser;
    browser.Add("List Packs Filter");
    browser.Add("List Types Filter");
    mController->setBrowserComponent(&browser);
    int nested = 0;
    browser.onRows = [&] {
        ++nested;
        mController->RefreshPresetList(true, true);
    };
    browser.selectedRows = 3;
    mController->RefreshPresetList(true, true);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(browser.rowUpdates, 1);
    EXPECT_EQ(browser.currentSelections, 1);
    EXPECT_EQ(browser.dropped, 1);
}

TEST_F(PresetLibraryTest, ClearFiltersWithAndWithoutBanks)
{
    FakeBrowserView browser;
    browser.Add("List Packs Filter");
    browser.Add("List Types Filter");
    mController->setBrowserComponent(&browser);
    PresetBrowserController& c = *mController;
    // These three selections pass false, so nothing is queried until filterPresetList applies them
    // together with the search word.
    c.GetHomeBanksList().SetSelectedItems({"Acid"}, false);
    c.GetPacksList().SetSelectedItems({"Acid"}, false);
    c.GetTypesList().SetSelectedItems({"Lead"}, false);
    c.filterPresetList("Lead 1", 0, false, false, 1, false, 3, false);
    const size_t rows = c.GetModel().GetResultList().size();
    ASSERT_EQ(rows, 6u); // Lead 1, Lead 10 .. Lead 14
    // Taken as a baseline because the calls so far may already have updated the view; the later
    // checks count from here.
    const int updates = browser.rowUpdates;

    // Without the flag every filter list but the home page's banks is cleared, and nothing is queried.
    c.ClearFilters(false);
    EXPECT_TRUE(c.GetModel().mListFilter.searchText.empty());
    EXPECT_TRUE(c.GetTypesList().GetSelectedItems().empty());
    EXPECT_TRUE(c.GetPacksList().GetSelectedItems().empty());
    EXPECT_EQ(c.GetHomeBanksList().GetSelectedItems(), (Names {"Acid"}));
    // The old rows stay in the model although their filters are gone. A caller that clears without
    // the flag has to run a query itself before the list matches the filters again.
    EXPECT_EQ(c.GetModel().GetResultList().size(), rows);
    EXPECT_EQ(browser.rowUpdates, updates);
    EXPECT_EQ(browser.searchResets, 1);
    EXPECT_EQ(browser.clears, 1);

    c.ClearFilters(true);
    EXPECT_TRUE(c.GetHomeBanksList().GetSelectedItems().empty());
    EXPECT_EQ(c.GetModel().GetResultList().size(), 36u);
    // Clearing several lists must lead to one query and one row update, not one for each list.
    EXPECT_EQ(browser.rowUpdates, updates + 1);
    EXPECT_FALSE(c.HasActiveFilters());
}
} // namespace
} // namespace presetlist

namespace presetlist
{
// After a list query the facets come from its rows (and, for a large result, the characteristics from their
// links): they are the names the facet queries give for the same filters.
TEST_F(PresetLibraryTest, FacetsTakenFromTheResultAreThoseOfTheFacetQueries)
{
    // The two limits are chosen to lie on either side of the result sizes, which are at most 36
    // rows, so both ways of collecting the characteristics are compared with the facet queries.
    for (const size_t scanRows : {size_t(1), size_t(1000000)})
    {
        // Assigning the new controller destroys the previous one. The reference and the list
        // pointers below are therefore taken anew in each pass and must not be kept beyond it.
        mController = MakeController(
            7, nullptr, [&](PresetBrowserControllerSeams& seams) { seams.characteristicsScanRows = scanRows; });
        PresetBrowserController& c = *mController;
        const std::vector<SmartFilledController*> lists {&c.GetTypesList(),     &c.GetSubtypesList(),
                                                         &c.GetPacksList(),     &c.GetCharacteristicsList(),
                                                         &c.GetDesignersList(), &c.GetArtistsList()};
        struct Case
        {
            const char* name;
            // Runs after the filters are cleared and before the list query. Its selections pass
            // false, so the query that follows is the one that fills the facets.
            std::function<void()> select;
            std::string search;
            int category;
        };
        const std::vector<Case> cases = {
            {"no filter", [] {}, "", 0},
            {"bank", [&] { c.GetPacksList().SetSelectedItems({"Acid"}, false); }, "", 0},
            {"type", [&] { c.GetTypesList().SetSelectedItems({"Pad"}, false); }, "", 0},
            {"search word", [] {}, "Lead", 0},
            {"favourites", [] {}, "", 1},
            {"designer and bank",
             [&] {
                 c.GetDesignersList().SetSelectedItems({"Bob"}, false);
                 c.GetPacksList().SetSelectedItems({"Dub"}, false);
             },
             "", 0},
            {"any of two characteristics",
             [&] {
                 c.GetModel().mMatchAllCharacteristics = false;
                 c.GetCharacteristicsList().SetSelectedItems({"Dark", "Warm"}, false);
             },
             "", 0},
            {"all of two characteristics",
             [&] {
                 c.GetCharacteristicsList().SetSelectedItems({"Dark", "Warm"}, false);
             },
             "", 0},
        };
        for (const Case& k : cases)
        {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(scanRows));
            c.ClearFilters(true);
            c.GetCharacteristicsList().ClearSelection(false);
            // Set again for each case because "any of two characteristics" switches it off, and
            // the case after it relies on matching all of them.
            c.GetModel().mMatchAllCharacteristics = true;
            k.select();
            c.filterPresetList(k.search, k.category, false, false, 1, false, 3, false);
            // The available names are copied out here because UpdateSmartFilledMatchingNames below
            // writes the facet queries' answers into the same lists. Without the copy the lists
            // would be compared with themselves.
            std::vector<std::set<std::string>> fromResult;
            for (SmartFilledController* list : lists)
                fromResult.push_back(list->GetAvailableItems());
            c.UpdateSmartFilledMatchingNames();
            for (size_t i = 0; i < lists.size(); ++i)
                EXPECT_EQ(fromResult[i], lists[i]->GetAvailableItems()) << lists[i]->GetAlias();
        }
        // The facets follow the rows: a bank leaves the types of its presets.
        c.ClearFilters(true);
        c.GetPacksList().SetSelectedItems({"Acid"}, false);
        Query();
        EXPECT_EQ(c.GetTypesList().GetAvailableItems(), (std::set<std::string> {"Bass", "Lead"}));
        EXPECT_EQ(c.GetCharacteristicsList().GetAvailableItems(), (std::set<std::string> {"Dark", "Warm", "House"}));
    }
}
} // namespace presetlist
