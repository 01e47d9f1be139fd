// The keyboards' view of the preset browser over a real browser controller and its SQLite library: the
// filter lists and subtypes the list screens show, the browse categories, the view's tabs and pages, and the
// held browse keys.
#include "wrapperlib/src/Midi/PresetBrowserHardwareLink.h"

#include "jucevelmoralib/tests/PresetLibraryFixture.h"

#include <chrono>
#include <thread>

using namespace WrapperLib;

namespace presetlist
{
namespace
{
class HardwareLinkTest : public PresetLibraryTest
{
protected:
    void SetUp() override
    {
        PresetLibraryTest::SetUp();
        mLink = std::make_unique<PresetBrowserHardwareLink>(*mController);
    }

    std::unique_ptr<PresetBrowserHardwareLink> mLink;
};

TEST_F(HardwareLinkTest, FilterListsAndSubtypesComeFromTheBrowsersLists)
{
    EXPECT_EQ(mLink->GetFilterNames(0), (Names {"Bass", "Keys", "Lead", "Pad"}));
    const Names banks = mLink->GetFilterNames(4);
    for (const char* bank : {"Acid", "Dub", "Factory"})
        EXPECT_NE(std::find(banks.begin(), banks.end(), bank), banks.end()) << bank;
    // The subtypes list knows no "All" entry here: each type lists its own subtypes only.
    EXPECT_EQ(mLink->GetSubtypeNames("Lead"), (Names {"Solo Lead"}));
    EXPECT_EQ(mLink->GetSubtypeNames("Pad"), (Names {"Atmosphere", "Choir"}));
    EXPECT_TRUE(mLink->GetSubtypeNames("Nothing").empty());

    // Every characteristic until a family is chosen; then that family's names only.
    const Names all = mLink->GetFilterNames(3);
    for (const char* name : {"Dark", "House", "Techno", "Warm"})
        EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name;
    mLink->SetCharacteristicFamily("Genres");
    EXPECT_EQ(mLink->GetFilterNames(3), (Names {"House", "Techno"}));

    // Modes without a list (the subtypes' mode 1 and anything outside) give nothing.
    for (int mode : {1, 5, -1})
        EXPECT_TRUE(mLink->GetFilterNames(mode).empty()) << mode;
    // The browser's own playlist store holds nothing yet: no playlists, no songs, no entries.
    EXPECT_TRUE(mLink->HasPlaylist());
    EXPECT_FALSE(mLink->IsPlaylistMode());
    EXPECT_TRUE(mLink->GetPlaylistNames().empty());
    EXPECT_EQ(mLink->GetCurrentSongName(), (std::pair<std::string, std::string> {}));
    EXPECT_EQ(mLink->GetCurrentEntryText(), "");
    mLink->EnsurePlaylistItemValid();
}

TEST_F(HardwareLinkTest, TheFirstLookAtTheLibraryCollectsAFinishedPopulationWithItsLists)
{
    // A population on its own task that ends before anything asks for the lists.
    PresetBrowserControllerSeams seams;
    seams.model.libraryPath = dbtest::ShimPath();
    seams.resourcesFolder = (mDir.Path() / "resources").string();
    PresetBrowserController browser(nullptr, seams);
    browser.Open((mDir.Path() / "second.db3").string(), {"Zorvek"});
    browser.Start(true);
    for (int i = 0; i < 600 && !browser.IsPopulationTaskReady(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(browser.IsPopulationTaskReady());
    EXPECT_TRUE(browser.GetTypesList().GetItems().empty());

    PresetBrowserHardwareLink link(browser);
    EXPECT_EQ(link.GetFilterNames(0), (Names {"Bass", "Keys", "Lead", "Pad"}));
    EXPECT_EQ(link.GetSubtypeNames("Lead"), (Names {"Solo Lead"}));
    EXPECT_FALSE(link.IsResultListEmpty());
}

TEST_F(HardwareLinkTest, CategoriesResultListAndHeldKeysFollowTheBrowser)
{
    mLink->SelectTypeCategory();
    ASSERT_NE(mController->GetCurrentBrowseNode(), nullptr);
    EXPECT_EQ(mController->GetCurrentBrowseNode()->mCategory, SearchFilters::SoundBanks);
    ASSERT_TRUE(mLink->GetCurrentFilterNode().has_value());
    EXPECT_NE(mLink->GetCurrentFilterNode()->first, "Root");
    mLink->SetFilterCategory(SearchFilters::Types);
    EXPECT_EQ(mController->GetCurrentBrowseNode()->mCategory, SearchFilters::Types);

    Query();
    ASSERT_FALSE(mLink->IsResultListEmpty());
    mLink->SelectFirstPreset();
    EXPECT_TRUE(mLink->HasCurrentEntry());

    EXPECT_FALSE(mLink->IsBrowseKeyHeld());
    for (int key : {PresetBrowserController::kPreviousKey, PresetBrowserController::kNextKey,
                    PresetBrowserController::kValidateKey})
    {
        mController->SetHardwareKeyHeld(key, true);
        EXPECT_TRUE(mLink->IsBrowseKeyHeld()) << key;
        mController->SetHardwareKeyHeld(key, false);
        EXPECT_FALSE(mLink->IsBrowseKeyHeld()) << key;
    }
    // A key outside the three changes nothing.
    mController->SetHardwareKeyHeld(3, true);
    mController->SetHardwareKeyHeld(-1, true);
    EXPECT_FALSE(mLink->IsBrowseKeyHeld());
}

TEST_F(HardwareLinkTest, TheViewsTabsAndPagesAreReachedOnlyWhenThereIsAView)
{
    // Without a view nothing is open and nothing opens.
    EXPECT_FALSE(mLink->HasView());
    EXPECT_FALSE(mLink->IsAllSoundsTabActive());
    mLink->OpenBrowseView();
    mLink->OpenLikedView();

    FakeBrowserView view;
    for (const char* name : {"List Packs Filter", "Grid Types Filter"})
        view.Add(name);
    mController->setBrowserComponent(&view);
    ASSERT_TRUE(mLink->HasView());
    EXPECT_FALSE(mLink->IsAllSoundsTabActive());
    EXPECT_FALSE(mLink->IsLikedTabActive());
    view.allSoundsTab = true;
    view.likedTab = true;
    EXPECT_TRUE(mLink->IsAllSoundsTabActive());
    EXPECT_TRUE(mLink->IsLikedTabActive());
    mLink->OpenLikedView();
    mLink->OpenBrowseView();
    EXPECT_EQ(view.pages, (Names {"liked", "explore"}));

    // A refresh runs the query again and hands the rows to the view.
    const int before = view.rowUpdates;
    mLink->RefreshPresetList();
    EXPECT_GT(view.rowUpdates, before);
    mController->ClearBrowserComponent();
    EXPECT_FALSE(mLink->HasView());
}
} // namespace
} // namespace presetlist
