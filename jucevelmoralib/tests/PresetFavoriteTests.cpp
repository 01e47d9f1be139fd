// Favourites: the liked flag in the preset's row, its file (or a factory preset's side file) and the
// browser's copies always agree, and a failed write changes nothing.
#include "PresetLibraryFixture.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"

#include <fstream>
#include <iterator>

namespace presetlist
{
namespace
{
// Stands in for the real manager and only records what it is told, in order. Current() opens the
// manager's current preset to the tests, which set it to decide whether the liked preset counts as
// the loaded one.
class LikingManager : public IPresetManager
{
public:
    LikingManager() : IPresetManager(nullptr) {}
    void SetCurrentPresetFavorite(bool favorite) override { told.push_back(favorite); }
    PresetData& Current() { return mCurrentPreset; }
    std::vector<bool> told;
};

class LikingToolbar : public IBrowserToolbar
{
public:
    void Save(SaveRequest&) override {}
    void SetFavoriteButtonState(bool liked) override { states.push_back(liked); }
    std::vector<bool> states;
};

// Reads in binary mode, so that two results can be compared byte for byte. A file that cannot be
// opened gives an empty string.
std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PresetFavoriteTest : public PresetLibraryTest
{
protected:
    void SetUp() override
    {
        PresetLibraryTest::SetUp();
        // Each write goes to the real WritePresetFile, except for the file name held in
        // mFailingName, which is reported as failed without touching the disk. The name is looked
        // up at the moment of the write, so a test can set it after the controller has been built.
        mController = MakeController(7, &mManager, [this](PresetBrowserControllerSeams& seams) {
            seams.writePresetFile = [this](const fs::path& path, PresetData& record) {
                return path.filename() != mFailingName && PresetData::WritePresetFile(path, record);
            };
        });
        mBrowser.Add("List Packs Filter");
        mBrowser.Add("List Types Filter");
        mController->setBrowserComponent(&mBrowser);
        mController->SetToolbar(&mToolbar);
        Query();
    }
    // The controller is a member of the base class and would outlive the manager, browser and
    // toolbar declared here, to which it was given pointers. It is therefore detached and
    // destroyed before they go.
    void TearDown() override
    {
        mController->ClearBrowserComponent();
        mController->ClearToolbar();
        mController.reset();
    }
    // The index holds only until the list is queried again. When nothing matches, the test is
    // marked as failed and -1 is returned, which Row turns into a huge index that at() rejects
    // with an exception.
    int RowOf(const std::string& name, const std::string& pack)
    {
        const auto& rows = mController->GetModel().GetResultList();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].mId.mName == name && rows[i].mId.mPackName == pack)
                return static_cast<int>(i);
        ADD_FAILURE() << name << "@" << pack;
        return -1;
    }
    const PresetListEntry& Row(int index)
    {
        return mController->GetModel().GetResultList().at(static_cast<size_t>(index));
    }
    // Asks the database and not the list, so that the tests can tell the stored flag from the copy
    // in the entry.
    bool StoredFlag(int64_t key)
    {
        return mController->GetModel().GetDatabase().ExecuteInt64(
                   SqlText("SELECT favorite FROM Preset_Id WHERE key_id = ?", {key})) != 0;
    }
    bool FileFlag(const std::string& path)
    {
        PresetDataId id;
        EXPECT_TRUE(PresetData::ReadPresetId(path, id, 0)) << path;
        return id.mFavorite;
    }

    LikingManager mManager;
    LikingToolbar mToolbar;
    FakeBrowserView mBrowser;
    std::string mFailingName;
};

TEST_F(PresetFavoriteTest, LikedRowsAreStoredOnlyWhereTheirFileWasWritten)
{
    const int lead = RowOf("Lead 5", "Acid");
    const int pad = RowOf("Pad 5", "Dub");
    mFailingName = "Pad 5";
    // One request holds three outcomes: a row that succeeds, one whose file write fails, and an
    // index beyond the list, which has to be passed over without disturbing the others.
    mController->ApplyLikedRows({{lead, true}, {pad, true}, {9999, true}});
    EXPECT_TRUE(StoredFlag(Row(lead).mKey));
    EXPECT_FALSE(StoredFlag(Row(pad).mKey));
    EXPECT_TRUE(Row(lead).mId.mFavorite);
    EXPECT_FALSE(Row(pad).mId.mFavorite);
    // The browser receives only the rows that were really changed, by database key. The failed
    // "Pad 5" must not appear in the map.
    EXPECT_EQ(mBrowser.likedRows, (std::map<int64_t, bool> {{Row(lead).mKey, true}}));
    for (const PresetListEntry& row : mController->GetModel().GetResultList())
        if (!row.mId.mIsFactory)
        {
            EXPECT_EQ(StoredFlag(row.mKey), FileFlag(row.mFilePath)) << row.mId.mName;
        }
    // Neither row is the current preset: the manager and the toolbar hear nothing.
    EXPECT_TRUE(mManager.told.empty());
    EXPECT_TRUE(mToolbar.states.empty());
}

TEST_F(PresetFavoriteTest, AFactoryPresetKeepsItsFileAndTakesTheFlagInItsSideFile)
{
    const int glow = RowOf("Glow", "Factory");
    const std::string path = Row(glow).mFilePath;
    const std::string before = Bytes(path);
    // Index -1 points to no entry, so the preset is found by its key. The preset's own file must
    // stay unchanged, and the flag is then read from the side file.
    ASSERT_TRUE(mController->SetFavorite(std::to_string(Row(glow).mKey), true, true, -1, true));
    EXPECT_EQ(Bytes(path), before);
    PresetDataId side;
    ASSERT_TRUE(PresetData::ReadFactoryModified(path, side));
    EXPECT_TRUE(side.mFavorite);
    EXPECT_TRUE(StoredFlag(Row(glow).mKey));
    EXPECT_TRUE(Row(glow).mId.mFavorite);
    EXPECT_EQ(mManager.told, (std::vector<bool> {true}));
    EXPECT_EQ(mToolbar.states, (std::vector<bool> {true}));
    EXPECT_EQ(mAnnounced.back(), "Glow : Liked");

    // An empty key and a key that belongs to no row are both refused.
    EXPECT_FALSE(mController->SetFavorite("", true, true, -1, true));
    EXPECT_FALSE(mController->SetFavorite("999999", true, true, -1, true));
}

TEST_F(PresetFavoriteTest, TheEntryIsFoundByIndexOrElseByKey)
{
    const int lead = RowOf("Lead 7", "Acid");
    const std::string key = std::to_string(Row(lead).mKey);
    // Both indexes lie outside the list, one below and one above, so the key has to decide. The
    // first pass likes the preset and the second unlikes it, so each has a change to show.
    for (const int index : {-1, 100000})
    {
        ASSERT_TRUE(mController->SetFavorite(key, index == -1, false, index, true));
        EXPECT_EQ(Row(lead).mId.mFavorite, index == -1) << index;
        EXPECT_EQ(FileFlag(Row(lead).mFilePath), index == -1) << index;
    }
    // A failed write changes neither the row nor the entry.
    mFailingName = "Lead 7";
    // The index is valid this time and the preset is unliked after the loop, so a flag of true
    // afterwards could only come from the failed write.
    EXPECT_FALSE(mController->SetFavorite(key, true, false, lead, true));
    EXPECT_FALSE(Row(lead).mId.mFavorite);
    EXPECT_FALSE(StoredFlag(Row(lead).mKey));
}

TEST_F(PresetFavoriteTest, UnlikingInTheLikedCategoryRefreshesTheList)
{
    Query("", 1);
    const int before = static_cast<int>(mController->GetModel().GetResultList().size());
    // More than one entry is needed, so that the list still holds something after one has left it.
    ASSERT_GT(before, 1);
    // Taken before the calls, because row 0 may be another preset once the list has been
    // refreshed.
    const std::string key = std::to_string(Row(0).mKey);
    // With the last argument false the flag is cleared but the list keeps its length. The same
    // call with true then refreshes it and the entry disappears, although the flag was already
    // off.
    ASSERT_TRUE(mController->SetFavorite(key, false, false, 0, false));
    EXPECT_EQ(static_cast<int>(mController->GetModel().GetResultList().size()), before);
    ASSERT_TRUE(mController->SetFavorite(key, false, false, 0, true));
    EXPECT_EQ(static_cast<int>(mController->GetModel().GetResultList().size()), before - 1);
}

TEST_F(PresetFavoriteTest, TogglingTellsTheManagerOnlyForTheLoadedPreset)
{
    // The return value is the new state of the flag, and false as well when no preset is selected,
    // as here.
    EXPECT_FALSE(mController->ToggleSelectedPresetFavorite());
    const int lead = RowOf("Lead 9", "Acid");
    mController->GetModel().SetCurrentPreset(Row(lead), Row(lead).mFilePath, lead);
    // The manager holds another preset than the selected one, so the file changes but the manager
    // is not told.
    mManager.Current().mId = Row(RowOf("Init", "Acid")).mId;
    EXPECT_TRUE(mController->ToggleSelectedPresetFavorite());
    EXPECT_TRUE(FileFlag(Row(lead).mFilePath));
    EXPECT_TRUE(mManager.told.empty());

    mManager.Current().mId = Row(lead).mId;
    EXPECT_FALSE(mController->ToggleSelectedPresetFavorite());
    EXPECT_FALSE(FileFlag(Row(lead).mFilePath));
    EXPECT_EQ(mManager.told, (std::vector<bool> {false}));

    // Sets the given state instead of reversing the present one, and reaches both the file and the
    // database row.
    mController->SetCurrentPresetFavorite(true);
    EXPECT_TRUE(FileFlag(Row(lead).mFilePath));
    EXPECT_TRUE(StoredFlag(Row(lead).mKey));
}
} // namespace
} // namespace presetlist
