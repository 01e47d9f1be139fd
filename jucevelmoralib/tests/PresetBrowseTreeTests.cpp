// Step-wise browsing of the filter categories with an encoder and buttons: the tree, the cursor's moves,
// entering values as filters, and rebuilds that never leave the cursor on a deleted node.
#include "PresetLibraryFixture.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"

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

    // Leaving the tree keeps the filter.
    mController->ResetBrowsing(false);
    EXPECT_EQ(mController->GetCurrentBrowseNode(), nullptr);
    EXPECT_FALSE(mController->IsFilterBrowsingActive());
    EXPECT_EQ(mManager.values.back(), 1.0f);
}

TEST_F(PresetBrowseTreeTest, MovingBackFromTheFirstTypeLeavesBrowsing)
{
    EXPECT_EQ(mController->BrowseFilter(1, 0.0f, false).label, "Bass");
    mController->BrowseFilter(-1, 0.0f, false);
    EXPECT_EQ(mController->GetCurrentBrowseNode(), nullptr);
}

TEST_F(PresetBrowseTreeTest, LongBackwardStepsWrapAroundTheCategories)
{
    mController->EnterBrowsing();
    EXPECT_TRUE(mController->IsFilterBrowsingActive());
    EXPECT_EQ(mController->GetBrowsingTexts().category, "Root");
    EXPECT_EQ(mController->GetBrowsingTexts().label, "Types");
    // Five categories, from the first: seven back is three forward.
    EXPECT_EQ(mController->BrowseFilter(-7, 0.0f, true).label, "Sound Banks");
    EXPECT_EQ(mController->BrowseFilter(-13, 0.0f, true).label, "Types");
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
} // namespace
} // namespace presetlist
