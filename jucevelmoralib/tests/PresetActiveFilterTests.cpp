// The browser binding and the active filter set: named views handed to their lists, chips in the order the
// filters became active, removal through the filter's own action, and the re-entrant refresh.
#include "PresetLibraryFixture.h"

#include "basictools/CException.h"

namespace presetlist
{
namespace
{
// Extends the library fixture with a browser that has the views under their names. Chips reads
// what was published to the browser, while Categories reads the active set itself, so the two can
// be checked against each other.
class ActiveFilterTest : public PresetLibraryTest
{
protected:
    // The views are added before the browser is bound, because binding looks them up by name.
    void SetUp() override
    {
        PresetLibraryTest::SetUp();
        for (const char* name : {"List Packs Filter", "Grid Types Filter", "List Subtypes Filter",
                                 "List Designers Filter", "List Artists Filter", "List Characteristics Styles Filter",
                                 "Grid Characteristics Styles Filter", "List Characteristics Genres Filter",
                                 "Home Banks Filter", "Home Types Filter", "Home Instruments Filter"})
            mBrowser.Add(name);
        mController->setBrowserComponent(&mBrowser);
    }

    // Returns a reference to the browser's own list, so the content follows later publications.
    const Names& Chips() { return mBrowser.chips.items; }
    std::vector<FilterCategory> Categories()
    {
        std::vector<FilterCategory> categories;
        for (const auto& entry : mController->GetActiveFilters().GetEntries())
            categories.push_back(entry.category);
        return categories;
    }

    FakeBrowserView mBrowser;
};

TEST_F(PresetLibraryTest, BindingNeedsABankViewAndATypeView)
{
    // One bank view and one type view are enough, and the list and grid forms may be mixed.
    FakeBrowserView gridOnly;
    gridOnly.Add("List Packs Filter");
    gridOnly.Add("Grid Types Filter");
    EXPECT_NO_THROW(mController->setBrowserComponent(&gridOnly));
    EXPECT_TRUE(gridOnly.View("Grid Types Filter").controlled);
    EXPECT_EQ(gridOnly.View("Grid Types Filter").shown, (Names {"Bass", "Keys", "Lead", "Pad"}));

    // The grid form satisfies the need for a bank view, so the failure concerns the types, and the
    // message gives both names that would have been accepted.
    FakeBrowserView noTypes;
    noTypes.Add("Grid Packs Filter");
    try
    {
        mController->setBrowserComponent(&noTypes);
        // Records a failure without leaving the try block by an exception of its own, so a missing
        // throw is not mistaken for the expected one.
        ADD_FAILURE() << "no exception";
    }
    catch (const Velmora::CException& e)
    {
        EXPECT_NE(std::string(e.what()).find(
                      "SmartFilledComponent named \"List Types Filter\" or \"Grid Types Filter\" not found"),
                  std::string::npos);
    }
    EXPECT_THROW(mController->setBrowserComponent(nullptr), std::runtime_error);
}

TEST_F(ActiveFilterTest, ViewsAreBoundToTheirListsAndTheHomeBanksWaitForAUserBank)
{
    EXPECT_EQ(mBrowser.View("List Packs Filter").controller, &mController->GetPacksList());
    EXPECT_EQ(mBrowser.View("List Characteristics Styles Filter").shown, (Names {"Dark", "Warm"}));
    EXPECT_EQ(mBrowser.View("List Characteristics Genres Filter").shown, (Names {"House", "Techno"}));
    EXPECT_FALSE(mBrowser.View("List Characteristics Styles Filter").controlled);
    EXPECT_EQ(mBrowser.View("Home Banks Filter").shown, (Names {"Acid", "Dub", "Factory"}));
    // Compared with the items of the types list and not with fixed names, since both views must
    // show the same content.
    EXPECT_EQ(mBrowser.View("Home Types Filter").shown, mController->GetTypesList().GetItems());
    mController->UpdateSmartFilledControllers(false);
    EXPECT_GT(mBrowser.View("List Packs Filter").titleColours, 0);
    // With no filter anywhere, the set is empty and publishes an empty list.
    EXPECT_TRUE(Chips().empty());
    EXPECT_GT(mBrowser.chips.publications, 0);
    EXPECT_EQ(mBrowser.chips.filters, &mController->GetActiveFilters());
}

TEST_F(ActiveFilterTest, TheListAndGridViewsOfATypeBothStayAndANewViewOfTheSameNameReplacesItsOld)
{
    // Kept as a reference so that the later checks see the list as it is after each new binding.
    const auto& views = mController->GetCharacteristicsList().GetTypeViews();
    // The three are the list and grid views of Styles and the list view of Genres. Two views of
    // one type differ by name and so do not replace each other.
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(mBrowser.View("Grid Characteristics Styles Filter").shown, (Names {"Dark", "Warm"}));
    EXPECT_FALSE(mBrowser.View("List Characteristics Styles Filter").removed);
    EXPECT_FALSE(mBrowser.View("Grid Characteristics Styles Filter").removed);

    // Binding the same browser again removes no view from its place.
    mController->setBrowserComponent(&mBrowser);
    EXPECT_EQ(views.size(), 3u);
    for (const char* name : {"List Characteristics Styles Filter", "Grid Characteristics Styles Filter",
                             "List Characteristics Genres Filter"})
        EXPECT_FALSE(mBrowser.View(name).removed) << name;

    // A browser made again brings new views: each takes the place of the old view of its name.
    FakeBrowserView rebuilt;
    for (const char* name : {"List Packs Filter", "Grid Types Filter", "List Characteristics Styles Filter"})
        rebuilt.Add(name);
    mController->setBrowserComponent(&rebuilt);
    EXPECT_TRUE(mBrowser.View("List Characteristics Styles Filter").removed);
    // The new browser has no view of this name, so the old one keeps its place.
    EXPECT_FALSE(mBrowser.View("Grid Characteristics Styles Filter").removed);
    EXPECT_EQ(rebuilt.View("List Characteristics Styles Filter").shown, (Names {"Dark", "Warm"}));
    // One view left and one came, so the count stays at three. The newcomer stands at the end and
    // not in the old position.
    EXPECT_EQ(views.size(), 3u);
    EXPECT_EQ(views.back().view, &rebuilt.View("List Characteristics Styles Filter"));
    // The lists now hold addresses of views inside a local, so they must let go before it is
    // destroyed.
    mController->ClearBrowserComponent();
}

TEST_F(ActiveFilterTest, FiltersAppearInTheOrderTheyBecameActiveAndLeaveOnDeselection)
{
    PresetBrowserController& c = *mController;
    c.GetTypesList().ToggleItem("Bass", true, true);
    c.GetTypesList().ToggleItem("Keys", true, true);
    c.GetTypesList().ToggleItem("Lead", true, true);
    c.GetPacksList().ToggleItem("Acid", true, true);
    EXPECT_EQ(Chips(), (Names {"Bass", "Keys", "Lead", "Acid"}));
    EXPECT_EQ(Categories(), (std::vector<FilterCategory> {1, 1, 1, 4}));

    // A second toggle of the same item deselects it. The remaining chips keep their order.
    c.GetTypesList().ToggleItem("Bass", true, true);
    EXPECT_EQ(Chips(), (Names {"Keys", "Lead", "Acid"}));

    // Two characteristic views of one list give the entries of one.
    c.GetCharacteristicsList().ToggleItem("Dark", true, true);
    EXPECT_EQ(Chips(), (Names {"Keys", "Lead", "Acid", "Dark"}));

    // Clicking a chip deselects its item through the filter's action.
    c.GetActiveFilters().RemoveFilterAt(1, true);
    EXPECT_EQ(Chips(), (Names {"Keys", "Acid", "Dark"}));
    EXPECT_EQ(c.GetTypesList().GetSelectedItems(), (Names {"Keys"}));
    // Three chips are left, at 0 to 2, so index 3 is out of range and nothing changes.
    c.GetActiveFilters().RemoveFilterAt(3, true);
    EXPECT_EQ(Chips(), (Names {"Keys", "Acid", "Dark"}));

    EXPECT_TRUE(c.HasActiveFilters());
    // Removed from the back, so that the first removal does not shift the index of the second:
    // Dark goes, then Acid, and Keys remains.
    c.GetActiveFilters().RemoveFilterAt(2, true);
    c.GetActiveFilters().RemoveFilterAt(1, true);
    // One selected type alone is no active filter, and the filter selection ignores types.
    EXPECT_FALSE(c.HasActiveFilters());
    EXPECT_FALSE(c.HasFilterSelection());
    // With Keys and Pad selected there are two types, which do count as active filters, while
    // HasFilterSelection still looks past them.
    c.GetTypesList().ToggleItem("Pad", true, true);
    EXPECT_TRUE(c.HasActiveFilters());
    EXPECT_FALSE(c.HasFilterSelection());
    // The search text counts as a filter selection but never becomes a chip: the chips are empty
    // at the end although the text is still set.
    c.GetModel().mListFilter.searchText = "x";
    EXPECT_TRUE(c.HasFilterSelection());

    // Index 0 twice, because the second chip moves up once the first is gone.
    c.GetActiveFilters().RemoveFilterAt(0, true);
    c.GetActiveFilters().RemoveFilterAt(0, true);
    EXPECT_TRUE(Chips().empty());
    EXPECT_TRUE(c.GetTypesList().GetSelectedItems().empty());
}

TEST_F(ActiveFilterTest, ASubtypeChosenInTheListBesideTheTypesHasAChipThatRemovesIt)
{
    PresetBrowserController& c = *mController;
    // No subtype view is registered with its list here, so the chip has to come from the selection
    // in the list and not from a view.
    ASSERT_TRUE(c.GetSubtypesList().GetTypeViews().empty());
    c.GetTypesList().ToggleItem("Bass", true, true);
    c.GetSubtypesList().ToggleItem("Sub Bass", true, true);
    EXPECT_EQ(Chips(), (Names {"Bass", "Sub Bass"}));
    EXPECT_EQ(Categories(), (std::vector<FilterCategory> {FilterCategories::Type, FilterCategories::Subtype}));

    // The chip deselects the subtype in its list; the type stays chosen.
    c.GetActiveFilters().RemoveFilterAt(1, true);
    EXPECT_TRUE(c.GetSubtypesList().GetSelectedItems().empty());
    EXPECT_EQ(Chips(), (Names {"Bass"}));
    // Deselected in the list, the chip goes as well.
    c.GetSubtypesList().ToggleItem("Bass Line", true, true);
    EXPECT_EQ(Chips(), (Names {"Bass", "Bass Line"}));
    c.GetSubtypesList().ToggleItem("Bass Line", true, true);
    EXPECT_EQ(Chips(), (Names {"Bass"}));
}

TEST_F(ActiveFilterTest, ASelectedItemThatBecameDisabledIsDeselectedFromInsideTheRefresh)
{
    PresetBrowserController& c = *mController;
    c.GetTypesList().ToggleItem("Bass", true, true);
    c.GetTypesList().ToggleItem("Lead", true, true);
    c.GetTypesList().ToggleItem("Pad", true, true);
    c.GetPacksList().ToggleItem("Dub", true, true);
    // Disabled after they were selected, which leaves two selections that the views no longer
    // allow.
    mBrowser.View("Grid Types Filter").disabled = {"Bass", "Lead"};
    // Each action refreshes the set from inside this refresh, erasing entries under the outer pass.
    c.RefreshFilterViews();
    EXPECT_EQ(c.GetTypesList().GetSelectedItems(), (Names {"Pad"}));
    EXPECT_EQ(Chips(), (Names {"Pad", "Dub"}));
    // The result list followed each deselection.
    EXPECT_EQ(c.GetModel().GetResultList().size(), 19u);
}

TEST_F(PresetLibraryTest, AClosedBrowsersViewsAreForgotten)
{
    // Held by pointer so that the browser can be destroyed in the middle of the test while the
    // controller lives on.
    auto browser = std::make_unique<FakeBrowserView>();
    for (const char* name : {"List Packs Filter", "List Types Filter", "List Characteristics Styles Filter",
                             "Home Banks Filter", "List Subtypes Filter"})
        browser->Add(name);
    mController->setBrowserComponent(browser.get());
    mController->GetTypesList().ToggleItem("Bass", true, true);
    // Must come before the reset: afterwards the lists and the active set have no view left to
    // update, and the calls below work on the selections alone.
    mController->ClearBrowserComponent();
    browser.reset();
    // Nothing reaches the destroyed views (an address sanitizer build checks it).
    mController->GetTypesList().ToggleItem("Lead", true, true);
    mController->GetCharacteristicsList().ToggleItem("Dark", true, true);
    mController->UpdateSmartFilledControllers(true);
    mController->ClearFilters(true);
    EXPECT_EQ(mController->GetModel().GetResultList().size(), 36u);
    EXPECT_TRUE(mController->GetActiveFilters().GetEntries().size() <= 1);
}

TEST_F(ActiveFilterTest, AnUnknownCategoryHasNoActionAndAnOutOfRangeRemovalDoesNothing)
{
    // Category 5 has no removal action to build, so the factory throws instead of returning an
    // entry that could not be removed.
    EXPECT_THROW(MakeActiveFilter(5, "x", mController.get()), std::runtime_error);
    EXPECT_EQ(FilterCategoryLabel(3), "Style");
    PresetBrowserFilters& set = mController->GetActiveFilters();
    EXPECT_TRUE(set.AddFilter(MakeActiveFilter(7, "Ann", mController.get())));
    // The same category and text a second time is rejected, so the set keeps one entry.
    EXPECT_FALSE(set.AddFilter(MakeActiveFilter(7, "Ann", mController.get())));
    // With a single entry at index 0, 1 lies just past the end and -1 before the start; both are
    // ignored.
    set.RemoveFilterAt(1, true);
    set.RemoveFilterAt(-1, true);
    EXPECT_EQ(set.GetEntries().size(), 1u);
    // The variations view is not in use with the built-in data: its selections never become entries.
    mController->GetVariationsList().RegisterView(&mBrowser.View("Home Instruments Filter"));
    mController->GetVariationsList().SetSelectedItems({"Zorvek"}, false);
    mController->RefreshFilterViews();
    // Looks at the category of whatever entries are left, so the check does not depend on what the
    // refresh did with "Ann".
    for (const auto& entry : set.GetEntries())
        EXPECT_NE(entry.category, FilterCategories::Variation);
}

TEST_F(ActiveFilterTest, VariationSelectionRefreshesOnlyOnChange)
{
    PresetBrowserController& c = *mController;
    // The set-up has already caused row updates, so the later counts are taken relative to this
    // one.
    const int before = mBrowser.rowUpdates;
    // A change reloads the lists with a refilter and refreshes the list again.
    c.SelectVariation("No Such Variation");
    EXPECT_FALSE(c.HasVariation());
    EXPECT_EQ(mBrowser.rowUpdates, before + 2);
    c.SelectVariation("No Such Variation");
    EXPECT_EQ(mBrowser.rowUpdates, before + 2);
    c.SelectVariation("");
    EXPECT_EQ(mBrowser.rowUpdates, before + 4);
    EXPECT_EQ(Query().size(), 36u);

    struct Case
    {
        const char* preset;
        const char* bank;
        const char* pattern;
    };
    // Each extension that is set becomes "*." plus its text, with ";" between two: "a" and "b"
    // give "*.a;*.b". An empty one leaves neither a pattern nor a separator, so two empty ones
    // give an empty string.
    for (const auto& [preset, bank, pattern] :
         {Case {"a", "b", "*.a;*.b"}, Case {"", "b", "*.b"}, Case {"a", "", "*.a"}, Case {"", "", ""}})
    {
        c.mPresetExtension = preset;
        c.mBackupExtension = bank;
        c.SetImportExtensions();
        EXPECT_EQ(c.mFileChooserPattern, pattern);
    }
    EXPECT_TRUE(c.HasAtMostOneSelectedRow());
    mBrowser.selectedRows = 2;
    EXPECT_FALSE(c.HasAtMostOneSelectedRow());
}
} // namespace
} // namespace presetlist
