// The filter lists over an indexed library: names in their order with availability, selection, stepping,
// descriptions checked against the schema, and the conditions their selections add.
#include "PresetLibraryFixture.h"

namespace presetlist
{
namespace
{
TEST_F(PresetLibraryTest, EachFilterListShowsItsNamesInItsOrderWithAvailability)
{
    PresetBrowserController& c = *mController;
    EXPECT_EQ(c.GetTypesList().GetItems(), (Names {"Bass", "Keys", "Lead", "Pad"}));
    // Types follow the built-in order, which drops a type it does not know.
    Names loaded {"Lead", "Wobble", "Bass"};
    c.GetTypesList().SortItems(loaded);
    EXPECT_EQ(loaded, (Names {"Bass", "Lead"}));
    // Banks: the others first, factory ones before user ones, each by name; "Factory" last.
    EXPECT_EQ(c.GetPacksList().GetItems(), (Names {"Acid", "Dub", "Factory"}));
    // Designers: by count, at least 15 presets.
    EXPECT_EQ(c.GetDesignersList().GetItems(), (Names {"Ann"}));
    EXPECT_EQ(c.GetSubtypesList().GetSubtypesOfType("Bass"), (Names {"Bass Line", "Sub Bass"}));
    EXPECT_EQ(c.GetSubtypesList().GetSubtypesOfType("Pad"), (Names {"Atmosphere", "Choir"}));
    const auto& byType = c.GetCharacteristicsList().GetNamesByType();
    ASSERT_EQ(byType.count("Styles"), 1u);
    EXPECT_EQ(byType.at("Styles"), (Names {"Dark", "Warm"}));
    EXPECT_EQ(byType.at("Genres"), (Names {"House", "Techno"}));
    for (const auto& name : c.GetTypesList().GetItems())
        EXPECT_TRUE(c.GetTypesList().IsItemAvailable(name)) << name;

    // A type selection narrows the result list; the other lists' facets follow.
    c.GetTypesList().ToggleItem("Bass", false, true);
    EXPECT_EQ(Sorted(NamesOf(c.GetModel().GetResultList())), (Names {"Init@Acid", "Init@Dub"}));
    EXPECT_TRUE(c.GetPacksList().IsItemAvailable("Acid"));
    EXPECT_FALSE(c.GetPacksList().IsItemAvailable("Factory"));
    EXPECT_FALSE(c.GetCharacteristicsList().IsItemAvailable("House"));
    EXPECT_TRUE(c.GetCharacteristicsList().IsItemAvailable("Warm"));
    // The types facet leaves out its own condition.
    EXPECT_TRUE(c.GetTypesList().IsItemAvailable("Lead"));

    c.GetPacksList().ToggleItem("Acid", false, true);
    EXPECT_EQ(NamesOf(c.GetModel().GetResultList()), (Names {"Init@Acid"}));
    EXPECT_FALSE(c.GetTypesList().IsItemAvailable("Pad"));
    EXPECT_TRUE(c.GetTypesList().IsItemAvailable("Lead"));

    // A specific subtype of a selected type replaces the type in one OR group.
    c.GetPacksList().ClearSelection(false);
    c.GetTypesList().SetSelectedItems({"Bass", "Pad"}, false);
    c.GetSubtypesList().SetSelectedItems({"Choir"}, true);
    Names rows = NamesOf(c.GetModel().GetResultList());
    EXPECT_EQ(rows.size(), 15u);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("Pad ", 0) == 0; }),
              13);
}

TEST_F(PresetLibraryTest, SelectionClicksReplaceOrAddAndTheAllEntryMeansNoRestriction)
{
    SmartFilledController& types = mController->GetTypesList();
    types.ToggleItem("Bass", false, false);
    types.ToggleItem("Lead", false, false);
    EXPECT_EQ(types.GetSelectedItems(), (Names {"Lead"}));
    types.ToggleItem("Pad", true, false);
    EXPECT_EQ(types.GetSelectedItems(), (Names {"Lead", "Pad"}));
    types.ToggleItem("Lead", false, false);
    EXPECT_EQ(types.GetSelectedItems(), (Names {"Pad"}));

    // A single-selection click on another type clears the subtypes and focuses their first entry.
    FilterSubtypesController& subtypes = mController->GetSubtypesList();
    subtypes.SetSelectedItems({"Choir"}, false);
    types.ToggleItem("Bass", false, false);
    EXPECT_TRUE(subtypes.GetSelectedItems().empty());
    EXPECT_EQ(subtypes.GetFocusedIndex(), 0);

    subtypes.SetAllEntry(true, false);
    EXPECT_EQ(subtypes.GetItems().front(), "All");
    EXPECT_TRUE(subtypes.IsItemAvailable("All"));
    subtypes.SetSelectedItems({"All", "Choir"}, false);
    EXPECT_TRUE(subtypes.GetSelectedItems().empty());
    subtypes.SetAllEntry(true, true);
    EXPECT_EQ(subtypes.GetItems().front(), "All");
}

TEST_F(PresetLibraryTest, StepIndexSkipsUnavailableNamesAndWrapsWhenAsked)
{
    SmartFilledController& packs = mController->GetPacksList();
    packs.SetAvailableItems(Names {"Acid"});
    // Acid (0) available, Dub (1) and Factory (2) not.
    EXPECT_EQ(packs.StepIndex(0, 1, false), 0);
    packs.mWrapNavigation = true;
    EXPECT_EQ(packs.StepIndex(0, 1, false), 0);
    packs.SetAvailableItems(Names {"Acid", "Factory"});
    EXPECT_EQ(packs.StepIndex(0, 1, false), 2);
    EXPECT_EQ(packs.StepIndex(2, 1, false), 0);
    EXPECT_EQ(packs.StepIndex(0, 3, true), 2);
    EXPECT_EQ(packs.IndexOf("Nope"), -1);
    EXPECT_EQ(packs.GetItem(-1), "");
    EXPECT_EQ(mController->GetCharacteristicsList().IndexOf("Nope"), 0);
}

TEST_F(PresetLibraryTest, ConditionsBindTheNamesAndDescriptionsAreCheckedAgainstTheSchema)
{
    PresetBrowserController& c = *mController;
    SqlText condition;
    SqlText joins;
    c.GetPacksList().SetSelectedItems({"Acid", "Dub"}, false);
    c.GetPacksList().BuildCondition(" OR ", condition, joins);
    EXPECT_EQ(condition.sql, "(pack=? OR pack=?)");
    EXPECT_EQ(condition.values.size(), 2u);
    // Names the table does not hold, or only empty names, add nothing.
    c.GetPacksList().SetSelectedItems({"x' OR '1'='1"}, false);
    c.GetPacksList().BuildCondition(" OR ", condition, joins);
    EXPECT_TRUE(condition.empty());
    condition = SqlText("kept");
    c.GetPacksList().BuildKeyCondition(" OR ", condition, {"", ""});
    EXPECT_EQ(condition.sql, "kept");

    c.GetCharacteristicsList().SetSelectedItems({"Dark", "Warm"}, false);
    condition = {};
    joins = {};
    c.GetCharacteristicsList().BuildCondition(" AND ", condition, joins);
    EXPECT_EQ(condition.sql, "c0.name IN (?,?)");
    EXPECT_NE(joins.sql.find("JOIN Preset_Characteristics pc0"), std::string::npos);

    // The variations names query stands without a where text.
    std::vector<std::string> names;
    c.GetFilterDatabase()->Execute(
        c.GetVariationsList().BuildNamesQuery(SqlText("INNER JOIN Variations v ON v.key_id = "
                                                      "pi.instrument_variation_key_id "),
                                              {}, "v", {}, ""),
        Database::NameListCallback, &names);
    EXPECT_FALSE(names.empty());

    // A description naming something outside the schema is refused and runs nothing.
    struct Case
    {
        SmartFilledDescription description;
        bool usable;
    };
    const Case cases[] = {
        {{"Packs", "pack", "Banks", "p"}, true},           {{"Packs; DROP TABLE Packs", "pack", "Banks", "p"}, false},
        {{"Packs", "pack = 1 OR 1", "Banks", "p"}, false}, {{"Packs", "pack", "Banks", "p JOIN"}, false},
        {{"Nope", "pack", "Banks", "p"}, false},
    };
    for (const auto& test : cases)
    {
        SmartFilledController list;
        list.Init(test.description, &c);
        EXPECT_EQ(list.IsUsable(), test.usable) << test.description.mTable << " " << test.description.mKeyColumn;
        list.LoadItems(list.BuildNamesQuery(SqlText("INNER JOIN Packs p ON p.key_id = pi.pack "), {}, "p", {}, ""),
                       false);
        EXPECT_EQ(list.GetItems().size(), test.usable ? 3u : 0u);
    }
    EXPECT_EQ(c.GetModel().GetDatabase().ExecuteInt("SELECT COUNT(*) FROM Packs"), 3);
}

TEST_F(PresetLibraryTest, DescriptionsLoadAtInitAndReachThePreviewPanel)
{
    Database& db = mController->GetModel().GetDatabase();
    db.Execute(SqlText("INSERT INTO Descriptions (table_display_name, name, description) VALUES (?, ?, ?)",
                       {std::string("Banks"), std::string("Acid"), std::string("Squelchy lines")}));
    mController->InitFilterLists();
    SmartFilledController& packs = mController->GetPacksList();
    EXPECT_EQ(packs.GetDescriptions().at("Acid"), "Squelchy lines");
    FakeBrowserView browser;
    browser.Add("List Packs Filter");
    browser.Add("List Types Filter");
    mController->setBrowserComponent(&browser);
    const FilterItemView item {10, 20, 31, 11, "Acid"};
    packs.ShowPreviewPanel(&item, 100.0f, true, false);
    EXPECT_EQ(browser.preview, std::make_pair(25, 25));
    EXPECT_EQ(browser.previewDescription, "Squelchy lines");
    packs.OnItemClicked(true);
    EXPECT_EQ(browser.panelCloses, 1);
    ASSERT_FALSE(browser.signals.empty());
    EXPECT_EQ(browser.signals.back(), std::make_pair(std::string("ShowHideResultButton"), false));
    mController->GetCharacteristicsList().OnItemClicked(true);
    EXPECT_EQ(browser.panelCloses, 1);
}
TEST_F(PresetLibraryTest, ADisabledListWithASelectionShowsOnlyItsSelectedNames)
{
    SmartFilledController& artists = mController->GetArtistsList();
    FakeFilterView view("List Artists Filter");
    artists.RegisterView(&view);
    artists.SetEnabled(false);
    EXPECT_FALSE(view.shownFlag);
    EXPECT_FALSE(view.visible);
    artists.SetSelectedItems({"Someone"}, false);
    artists.SetEnabled(false);
    EXPECT_TRUE(view.visible);
    EXPECT_TRUE(view.selectedOnly);
    // A selected name stays enabled; the others do not while the list is disabled.
    EXPECT_TRUE(artists.IsItemEnabled("Someone", true));
    EXPECT_FALSE(artists.IsItemEnabled("Other", true));
    artists.SetEnabled(true);
    EXPECT_TRUE(view.shownFlag);
    EXPECT_FALSE(view.selectedOnly);
}

TEST_F(PresetLibraryTest, OnlyMultiAloneSelectsTheHostsTwoPartPresets)
{
    FilterVariationsController& variations = mController->GetVariationsList();
    SqlText condition;
    SqlText joins;
    variations.SetSelectedItems({"Multi"}, false);
    variations.BuildCondition(" OR ", condition, joins);
    EXPECT_EQ(condition.sql, "(v.name=? AND pi.instrument_key_part1 != 0 AND pi.instrument_key_part2 != 0)");
    variations.SetSelectedItems({"Multi", "Zorvek"}, false);
    variations.BuildCondition(" OR ", condition, joins);
    EXPECT_EQ(condition.sql.find("v.name"), std::string::npos);
    // No preset of this library is a two-part preset of the host.
    variations.SetSelectedItems({"Multi"}, false);
    EXPECT_TRUE(Query().empty());
}

TEST_F(PresetLibraryTest, TheHomeBanksViewWaitsForAUserBank)
{
    PacksController packs;
    packs.Init({"Packs", "pack", "Banks", "p"}, mController.get());
    FakeFilterView home("Home Banks Filter");
    packs.SetMainView(&home);
    packs.LoadItems("SELECT 'Factory'", false);
    EXPECT_TRUE(home.shown.empty());
    packs.LoadItems("SELECT 'Factory' UNION ALL SELECT 'Mine'", false);
    EXPECT_EQ(home.shown, (Names {"Factory", "Mine"}));
}

// The first opening of the browser loads the filter lists (the population ran inline); a later opening reads
// nothing again; closing forgets the browser and every filter view, so no list reaches them afterwards.
TEST_F(PresetLibraryTest, OpeningTheBrowserLoadsTheListsOnceAndClosingForgetsItsViews)
{
    PresetBrowserControllerSeams seams;
    seams.model.libraryPath = dbtest::ShimPath();
    seams.resourcesFolder = (mDir.Path() / "resources").string();
    PresetBrowserController controller(nullptr, seams);
    controller.Open((mDir.Path() / "db.db3").string(), {"Zorvek"});
    controller.Start(false);
    EXPECT_FALSE(controller.IsBrowserOpen());
    EXPECT_TRUE(controller.GetPacksList().GetItems().empty());

    FakeBrowserView browser;
    FakeFilterView& packs = browser.Add("List Packs Filter");
    browser.Add("List Types Filter");
    controller.setBrowserComponent(&browser);
    controller.SetBrowserOpen(true);
    EXPECT_TRUE(controller.IsBrowserOpen());
    EXPECT_EQ(controller.GetPacksList().GetItems(), (Names {"Acid", "Dub", "Factory"}));
    EXPECT_EQ(packs.shown, controller.GetPacksList().GetItems());
    EXPECT_EQ(browser.rowUpdates, 1);

    controller.SetBrowserOpen(false);
    EXPECT_FALSE(controller.IsBrowserOpen());
    EXPECT_EQ(controller.GetBrowserView(), nullptr);
    EXPECT_EQ(browser.chips.filters, &controller.GetActiveFilters());
    const int fills = packs.fills;
    const int rows = browser.rowUpdates;
    controller.GetPacksList().ToggleItem("Acid", false, true);
    EXPECT_EQ(packs.fills, fills);
    EXPECT_EQ(browser.rowUpdates, rows);

    controller.GetPacksList().LoadItems("SELECT 'only'", false);
    controller.SetBrowserOpen(true);
    EXPECT_EQ(controller.GetPacksList().GetItems(), (Names {"only"}));
}
} // namespace
} // namespace presetlist
