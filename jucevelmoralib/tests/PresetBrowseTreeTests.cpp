// Step-wise browsing of the filter categories with an encoder and buttons: the tree, the cursor's moves,
// entering values as filters, and rebuilds that never leave the cursor on a deleted node.
#include "PresetLibraryFixture.h"

#include "jucevelmoralib/src/Preset/IHardwareOutputManager.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace presetlist
{
namespace
{
class BrowsingManager : public IPresetManager
{
public:
    BrowsingManager() : IPresetManager(nullptr) {}
    void SetPresetBrowsingValue(float value) override { values.push_back(value); }
    std::vector<float> values;
};

class PresetBrowseTreeTest : public PresetLibraryTest
{
protected:
    void SetUp() override
    {
        PresetLibraryTest::SetUp();
        mController = MakeController(7, &mManager);
        mController->RebuildBrowseTree();
    }
    void TearDown() override { mController.reset(); }
    static Names ChildNames(const BrowseNode& node)
    {
        Names names;
        for (const auto& child : node.mChildren)
            names.push_back(child->mName);
        return names;
    }

    BrowsingManager mManager;
};

TEST_F(PresetBrowseTreeTest, TheTreeHoldsTheBrowsableCategories)
{
    const BrowseNode& root = mController->GetBrowseRoot();
    // No variations, no playlists.
    EXPECT_EQ(ChildNames(root), (Names {"Types", "My Favorites", "Characteristics", "Sound Banks", "Artists"}));
    EXPECT_EQ(ChildNames(*root.mChildren[1]).front(), "Liked Sounds");
    EXPECT_EQ(mController->GetCurrentBrowseNode(), nullptr);
    EXPECT_TRUE(mController->GetBrowsingTexts().label.empty());

    // An instrument with variations offers them first, before any is selected.
    mController->GetVariationsList().mBrowsable = true;
    mController->RebuildBrowseTree();
    EXPECT_EQ(ChildNames(mController->GetBrowseRoot()).front(), "Instruments");
}

TEST_F(PresetBrowseTreeTest, TheEncoderWalksTypesAndEntersThemAsFilters)
{
    BrowsingTexts texts = mController->BrowseFilter(1, 0.0f, false);
    EXPECT_EQ(texts.category, "Types");
    EXPECT_EQ(texts.label, "Bass");
    texts = mController->BrowseFilter(1, 0.0f, false);
    EXPECT_EQ(texts.label, "Keys");
    // Half a detent is not a step; a second half is.
    EXPECT_EQ(mController->BrowseFilter(0, 0.3f, false).label, "Keys");
    EXPECT_EQ(mController->BrowseFilter(0, 0.3f, false).label, "Lead");
    EXPECT_EQ(mController->BrowseFilter(-1, 0.0f, false).label, "Keys");

    // Keys has one subtype: entering it goes down to the presets at once.
    mController->ValidateFilter(true);
    EXPECT_EQ(mController->GetTypesList().GetSelectedItems(), (Names {"Keys"}));
    ASSERT_NE(mController->GetCurrentBrowseNode(), nullptr);
    EXPECT_EQ(mController->GetCurrentBrowseNode()->mCategory, SearchFilters::Item);
    EXPECT_EQ(NamesOf(mController->GetModel().GetResultList()), (Names {"Glow@Factory"}));
    // Down there a turn below the threshold stays put; it neither goes up nor clears the filter.
    mController->BrowseFilter(0, 0.3f, false);
    ASSERT_NE(mController->GetCurrentBrowseNode(), nullptr);
    EXPECT_EQ(mController->GetCurrentBrowseNode()->mCategory, SearchFilters::Item);
    EXPECT_EQ(mController->GetTypesList().GetSelectedItems(), (Names {"Keys"}));

    // Leaving the tree keeps the filter.
    mController->ResetBrowsing(false);
    EXPECT_EQ(mController->GetCurrentBrowseNode(), nullptr);
    EXPECT_FALSE(mController->IsFilterBrowsingActive());
    EXPECT_EQ(mManager.values.back(), 1.0f);
}

TEST_F(PresetBrowseTreeTest, SwitchingToFilterModeLeavesTheTreeButKeepsItsFilter)
{
    // Down on the presets of the Keys filter, as the encoder goes there.
    mController->BrowseFilter(1, 0.0f, false);
    mController->BrowseFilter(1, 0.0f, false);
    mController->ValidateFilter(true);
    ASSERT_EQ(mController->GetTypesList().GetSelectedItems(), (Names {"Keys"}));
    ASSERT_NE(mController->GetCurrentBrowseNode(), nullptr);

    mController->SwitchToFilterMode(false);
    EXPECT_EQ(mController->GetCurrentBrowseNode(), nullptr);
    EXPECT_FALSE(mController->IsFilterBrowsingActive());
    EXPECT_EQ(mController->GetTypesList().GetSelectedItems(), (Names {"Keys"}));
    EXPECT_EQ(NamesOf(mController->GetModel().GetResultList()), (Names {"Glow@Factory"}));
}

TEST_F(PresetBrowseTreeTest, MovingBackFromTheFirstTypeLeavesBrowsing)
{
    EXPECT_EQ(mController->BrowseFilter(1, 0.0f, false).label, "Bass");
    mController->BrowseFilter(-1, 0.0f, false);
    EXPECT_EQ(mController->GetCurrentBrowseNode(), nullptr);
}

TEST_F(PresetBrowseTreeTest, LongStepsStopAtTheEndsOfTheCategoriesEvenWhenWrapIsAsked)
{
    mController->EnterBrowsing();
    EXPECT_TRUE(mController->IsFilterBrowsingActive());
    EXPECT_EQ(mController->GetBrowsingTexts().category, "Root");
    EXPECT_EQ(mController->GetBrowsingTexts().label, "Types");
    // Five categories and no list to wrap them.
    EXPECT_EQ(mController->BrowseFilter(13, 0.0f, true).label, "Artists");
    EXPECT_EQ(mController->BrowseFilter(-13, 0.0f, true).label, "Types");
    // Back past the first goes up, which at the root starts it again on its first category.
    const BrowsingTexts texts = mController->BrowseFilter(-1, 0.0f, true);
    EXPECT_EQ(texts.category, "Root");
    EXPECT_EQ(texts.label, "Types");
}

TEST_F(PresetBrowseTreeTest, LeavingTheTreeWithARefreshTellsTheFilterPanelsAgain)
{
    FakeBrowserView browser;
    for (const char* name : {"List Packs Filter", "Grid Types Filter"})
        browser.Add(name);
    mController->setBrowserComponent(&browser);
    mController->BrowseFilter(1, 0.0f, false);
    mController->ResetBrowsing(false);
    EXPECT_EQ(browser.panelStateRefreshes, 0);
    mController->BrowseFilter(1, 0.0f, false);
    mController->ResetBrowsing(true);
    EXPECT_EQ(browser.panelStateRefreshes, 1);
    mController->ClearBrowserComponent();
}

TEST_F(PresetBrowseTreeTest, RebuildsNeverLeaveTheCursorOnADeletedNode)
{
    mController->SetCurrentFilterCategory(SearchFilters::MyFavorites);
    ASSERT_NE(mController->GetCurrentBrowseNode(), nullptr);
    EXPECT_EQ(mController->GetCurrentBrowseNode()->mName, "My Favorites");
    mController->ValidateFilter(true);
    ASSERT_NE(mController->GetCurrentBrowseNode(), nullptr);
    EXPECT_EQ(mController->GetCurrentBrowseNode()->mName, "Liked Sounds");
    EXPECT_EQ(mController->GetBrowsingMode(), 1);

    mController->RefreshFavoriteCategories();
    ASSERT_NE(mController->GetCurrentBrowseNode(), nullptr);
    EXPECT_EQ(mController->GetCurrentBrowseNode()->mName, "My Favorites");
    EXPECT_EQ(mController->GetBrowsingTexts().label, "Liked Sounds");

    mController->EnterBrowsing();
    mController->BrowseFilter(1, 0.0f, false);
    mController->RebuildBrowseTree();
    EXPECT_EQ(mController->GetCurrentBrowseNode(), nullptr);
    EXPECT_FALSE(mController->IsFilterBrowsingActive());
    EXPECT_TRUE(mController->GetBrowsingTexts().category.empty());

    // An unknown category only logs.
    mController->SetCurrentFilterCategory(42);
    EXPECT_EQ(mController->GetBrowsingTexts().category, "Root");
}

// A category view of the browser: records the hovers and clicks the browse cursor sends it.
class RecordingView : public juce::Component
{
public:
    explicit RecordingView(Names& events, std::string name) : mEvents(events), mName(std::move(name)) {}
    void mouseEnter(const juce::MouseEvent&) override { mEvents.push_back("enter " + mName); }
    void mouseExit(const juce::MouseEvent&) override { mEvents.push_back("exit " + mName); }
    void mouseDown(const juce::MouseEvent&) override
    {
        const bool hardware = getProperties()[PresetBrowserController::kHardwareClickProperty];
        mEvents.push_back((hardware ? "hardware click " : "click ") + mName);
    }

private:
    Names& mEvents;
    std::string mName;
};

TEST_F(PresetBrowseTreeTest, CursorMovesAreMirroredOnTheBrowsersViews)
{
    Names events;
    RecordingView types(events, "types"), liked(events, "liked"), banks(events, "banks"), off(events, "artists");
    off.setEnabled(false);
    FakeBrowserView browser;
    for (const char* name : {"List Packs Filter", "Grid Types Filter"})
        browser.Add(name);
    browser.categoryViews = {{SearchFilters::Types, &types},
                             {SearchFilters::Subtypes, &types},
                             {SearchFilters::LikedSounds, &liked},
                             {SearchFilters::SoundBanks, &banks},
                             {SearchFilters::Artists, &off}};
    mController->setBrowserComponent(&browser);
    const auto take = [&] { return std::exchange(events, {}); };

    // At the root each move hovers the highlighted category's view and un-hovers the one before; a disabled
    // view is hovered but never clicked.
    mController->EnterBrowsing();
    take();
    mController->BrowseFilter(3, 0.0f, false);
    EXPECT_EQ(take(), (Names {"enter banks"}));
    mController->BrowseFilter(1, 0.0f, false);
    EXPECT_EQ(take(), (Names {"exit banks", "enter artists"}));
    mController->ValidateFilter(true);
    Names seen = take();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "hardware click artists"), 0);
    EXPECT_EQ(seen.front(), "exit artists");

    // Entering "Liked Sounds" clicks its view as the hardware's; leaving the tree drops the hover.
    mController->SetCurrentFilterCategory(SearchFilters::MyFavorites);
    seen = take();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "enter liked");
    mController->ValidateFilter(true);
    seen = take();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "hardware click liked"), 1);
    mController->ResetBrowsing(false);
    EXPECT_EQ(take(), (Names {"exit liked"}));
    // A click outside the browse cursor's carries no hardware mark.
    PresetBrowserController::ClickComponent(&liked);
    EXPECT_EQ(take(), (Names {"click liked"}));
    mController->ClearBrowserComponent();
}

class FakeHardwareOutput : public IHardwareOutputManager
{
public:
    void ShowPreset(const PresetDataId& id) override { calls.push_back("preset " + id.mName); }
    void ShowBrowsingTexts(const BrowsingTexts& texts) override
    {
        calls.push_back("texts " + texts.category + "/" + texts.label);
    }
    void ResetBrowsingEntry(int index) override { calls.push_back("reset " + std::to_string(index)); }
    std::string GetLikedPresetText() override { return "liked!"; }
    void SetLikedSoundsMode(bool on) override { calls.push_back(on ? "liked on" : "liked off"); }
    bool HandlesRootEntry() override { return handlesRoot; }
    void RefreshBrowsingScreen() override { ++refreshes; }
    bool handlesRoot = true;
    int refreshes = 0;
    Names calls;
};

class HardwareManager : public BrowsingManager
{
public:
    IHardwareOutputManager* GetHardwareOutputManager() override { return &hardware; }
    // The user turned the featured order off: the list is in name order.
    bool FindSlotValue(const std::string& name, std::string& out, uint32_t) override
    {
        if (name != PresetBrowserController::kFeaturedOrderPreference)
            return false;
        out = "0";
        return true;
    }
    FakeHardwareOutput hardware;
};

// The hardware display gets the position after each move, the preset when browsing ends, the liked-sounds
// mode, and a redraw after the facets or a like change; it decides whether the browser enters the root.
TEST_F(PresetBrowseTreeTest, TheHardwareDisplayFollowsTheBrowsing)
{
    HardwareManager manager;
    mController = MakeController(7, &manager);
    FakeHardwareOutput& hardware = manager.hardware;

    mController->EnterBrowsing();
    EXPECT_EQ(mController->GetCurrentBrowseNode(), &mController->GetBrowseRoot());
    EXPECT_EQ(hardware.calls, (Names {"texts Root/Types"}));

    // A display that leaves the root's entry to the browser lands on the first type.
    hardware.handlesRoot = false;
    hardware.calls.clear();
    mController->EnterBrowsing();
    EXPECT_EQ(hardware.calls, (Names {"texts Types/Bass"}));

    // Lead has one subtype: validating goes down to its presets, a node without children.
    mController->BrowseFilter(2, 0.0f, false);
    hardware.calls.clear();
    mController->ValidateFilter(true);
    EXPECT_EQ(std::count(hardware.calls.begin(), hardware.calls.end(), "reset 0"), 1);
    mController->mBrowseOptions.mCanSelectFilteringMode = true;
    const BrowsingTexts texts = mController->GetBrowsingTexts();
    EXPECT_EQ(texts.label, "Lead 1");
    EXPECT_EQ(texts.detail, "liked!");

    hardware.calls.clear();
    mController->ResetBrowsing(false);
    EXPECT_EQ(hardware.calls, (Names {"preset Lead 1"}));

    hardware.calls.clear();
    for (const int mode : {1, 1, 2, 0, 1, 0})
        mController->SetBrowsingMode(mode, false);
    Names liked;
    std::copy_if(hardware.calls.begin(), hardware.calls.end(), std::back_inserter(liked),
                 [](const std::string& call) { return call.rfind("liked", 0) == 0; });
    EXPECT_EQ(liked, (Names {"liked on", "liked off", "liked on", "liked off"}));

    const int refreshes = hardware.refreshes;
    mController->UpdateSmartFilledMatchingNames();
    EXPECT_EQ(hardware.refreshes, refreshes + 1);
    const std::string key = mController->GetModel().GetPresetKey((mDir.Path() / "Zorvek/User/Acid/Lead 5").string());
    ASSERT_FALSE(key.empty());
    ASSERT_TRUE(mController->SetFavorite(key, true, true, -1, false));
    EXPECT_EQ(hardware.refreshes, refreshes + 2);
    mController.reset();
}
// The browsing mode is the list's category: it refilters the list, and a browse cursor on an entry the new
// list no longer offers moves back by one; the hardware gets the liked-sounds mode and the new position.
TEST_F(PresetBrowseTreeTest, TheBrowsingModeRefiltersTheListAndMovesTheCursorOffAnEntryItLost)
{
    HardwareManager manager;
    mController = MakeController(7, &manager);
    mController->RebuildBrowseTree();
    FakeHardwareOutput& hardware = manager.hardware;
    EXPECT_EQ(mController->BrowseFilter(1, 0.0f, false).label, "Bass");

    hardware.calls.clear();
    mController->SetBrowsingMode(1, false);
    EXPECT_EQ(mController->GetBrowsingMode(), 1);
    EXPECT_EQ(Sorted(NamesOf(mController->GetModel().GetResultList())),
              (Names {"Lead 1@Acid", "Lead 2@Acid", "Pad 1@Dub"}));
    // Bass was the first type, so moving back by one leaves the types category.
    EXPECT_EQ(mController->GetCurrentBrowseNode(), nullptr);
    EXPECT_EQ(hardware.calls, (Names {"liked on", "texts /"}));

    // Unchanged: nothing happens. Back to all presets with clearFilters: the filters go too.
    hardware.calls.clear();
    mController->SetBrowsingMode(1, true);
    EXPECT_TRUE(hardware.calls.empty());
    mController->GetTypesList().SetSelectedItems({"Pad"}, true);
    mController->SetBrowsingMode(0, true);
    EXPECT_EQ(mController->GetBrowsingMode(), 0);
    EXPECT_TRUE(mController->GetTypesList().GetSelectedItems().empty());
    EXPECT_EQ(mController->GetModel().GetResultList().size(), 36u);
    EXPECT_EQ(hardware.calls.front(), "liked off");
    // Without clearFilters a return to all presets keeps the filters.
    mController->SetBrowsingMode(1, false);
    mController->GetTypesList().SetSelectedItems({"Pad"}, true);
    mController->SetBrowsingMode(0, false);
    EXPECT_EQ(mController->GetTypesList().GetSelectedItems(), (Names {"Pad"}));
    EXPECT_EQ(mController->GetModel().GetResultList().size(), 19u);
    // The controller goes before the manager it was made with.
    mController.reset();
}
} // namespace
} // namespace presetlist

namespace presetlist
{
// Removing the last active filter while the cursor is in a type's subtype list takes the cursor back up; a
// removal that leaves other filters does not.
TEST_F(PresetBrowseTreeTest, RemovingTheLastActiveFilterLeavesASubtypeList)
{
    EXPECT_EQ(mController->BrowseFilter(1, 0.0f, false).label, "Bass");
    mController->ValidateFilter(true);
    const BrowseNode* node = mController->GetCurrentBrowseNode();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->mCategory, SearchFilters::Subtypes);
    PresetBrowserFilters& filters = mController->GetActiveFilters();
    filters.Bind(mController.get(), nullptr);
    ASSERT_TRUE(filters.AddFilter(MakeActiveFilter(FilterCategories::Type, "Bass", mController.get())));
    ASSERT_TRUE(filters.AddFilter(MakeActiveFilter(FilterCategories::Bank, "Acid", mController.get())));
    filters.RemoveFilterAt(1, false);
    EXPECT_EQ(mController->GetCurrentBrowseNode(), node);
    filters.RemoveFilterAt(0, false);
    EXPECT_TRUE(filters.GetEntries().empty());
    EXPECT_EQ(mController->GetCurrentBrowseNode(), node->mParent);
}
} // namespace presetlist

namespace presetlist
{
// Backing out of a subtype's presets, or jumping to another category from there, takes the type alone as the
// filter again: what was picked by hand meanwhile goes, and stepping onto the subtypes' "All" leaves no subtype.
TEST_F(PresetBrowseTreeTest, LeavingASubtypeReappliesTheTypeAlone)
{
    const std::vector<std::pair<std::string, std::function<void(PresetBrowserController&)>>> moves = {
        {"All", [](PresetBrowserController& c) { c.BrowsePrevious(false); }},
        {"Characteristics",
         [](PresetBrowserController& c) { c.SetCurrentFilterCategory(SearchFilters::Characteristics); }},
    };
    for (const auto& [category, move] : moves)
    {
        SCOPED_TRACE(category);
        mController = MakeController(7, &mManager);
        mController->RebuildBrowseTree();
        mController->GetSubtypesList().SetAllEntry(true, false);
        mController->EnterBrowsing();
        mController->ValidateFilter(true);
        EXPECT_EQ(mController->GetBrowsingTexts().label, "Bass");
        mController->ValidateFilter(true);
        mController->BrowseFilter(1, 0.0f, false);
        ASSERT_EQ(mController->GetBrowsingTexts().label, "Bass Line");
        mController->ValidateFilter(true);
        ASSERT_EQ(mController->GetSubtypesList().GetSelectedItems(), (Names {"Bass Line"}));
        mController->GetCharacteristicsList().SetSelectedItems({"Warm"}, true);
        ASSERT_EQ(mController->GetCharacteristicsList().GetSelectedItems(), (Names {"Warm"}));

        move(*mController);
        EXPECT_EQ(mController->GetBrowsingTexts().category, category);
        EXPECT_EQ(mController->GetTypesList().GetSelectedItems(), (Names {"Bass"}));
        EXPECT_TRUE(mController->GetSubtypesList().GetSelectedItems().empty());
        EXPECT_TRUE(mController->GetCharacteristicsList().GetSelectedItems().empty());
        EXPECT_EQ(Sorted(NamesOf(mController->GetModel().GetResultList())), (Names {"Init@Acid", "Init@Dub"}));
    }
}
} // namespace presetlist
