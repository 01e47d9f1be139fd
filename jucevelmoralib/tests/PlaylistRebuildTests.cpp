// A database deleted and filled again from the preset tree gets every playlist and tag back from its files.
#include "BrowserTestSupport.h"

#include "jucevelmoralib/src/Json/TagFile.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/UserPresets/PopulationCompanions.h"
#include "jucevelmoralib/src/UserPresets/TagsManager.h"

#include <gtest/gtest.h>

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

namespace
{
// The browser and its companions point at each other through raw pointers. The tests keep the
// browser in a local, so it is destroyed before the fixture's companions.
class PlaylistRebuildTest : public ::testing::Test
{
protected:
    // The companions are handed over before Start, so they are in place for the work it does. An
    // earlier browser must be gone before this is called again, because assigning mCompanions
    // destroys the object that browser still points to.
    std::unique_ptr<PresetBrowserController> OpenBrowser()
    {
        auto browser = std::make_unique<PresetBrowserController>(nullptr, dbtest::BrowserSeams(mDir.Path()));
        browser->Open((mDir.Path() / "db.db3").string(), {"Zorvek"});
        mCompanions = std::make_unique<PlaylistsAndTagsCompanions>(browser.get());
        browser->SetCompanions(mCompanions.get());
        browser->Start(false);
        return browser;
    }

    // The last callback reports success but never runs the function it is given, so work the store
    // posts through it is dropped in these tests.
    std::unique_ptr<PlaylistController> OpenStore(PresetBrowserController& browser)
    {
        return std::make_unique<PlaylistController>(
            &browser.GetModel(), nullptr, &browser, true, [](const std::string&) { return true; },
            [](std::function<void()>) { return true; });
    }

    // The preset is written to disk first and then added to the database. The returned path is
    // what CreatePlaylist, AddPresets and AddPresetsToTag take. The file name has no extension.
    std::string WritePreset(PresetBrowserController& browser, const std::string& name)
    {
        PresetData record;
        record.mId.mName = name;
        record.mId.mPackName = "Bank";
        record.mId.mInstrumentId = 87;
        record.mId.mType = "Bass";
        record.mId.mSubtype = "Sub Bass";
        const fs::path path = mDir.Path() / "Zorvek/User/Bank" / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(PresetData::WritePresetFile(path, record));
        browser.AddOrUpdatePreset(record.mId, path.string(), 0, true);
        return path.string();
    }

    // Songs and presets share one flat list, so a song gets the prefix "song " to tell it from a
    // preset of the same name.
    static std::vector<std::string> Rows(const PlaylistController& store)
    {
        std::vector<std::string> rows;
        for (const auto& item : store.mItems)
            rows.push_back(item.isSong ? "song " + item.song.name : item.preset.name);
        return rows;
    }

    testkit::TempDir mDir;
    dbtest::ScopedProgramData mProgramData;
    std::unique_ptr<PlaylistsAndTagsCompanions> mCompanions;
};
} // namespace

TEST_F(PlaylistRebuildTest, PlaylistsAndTagsReturnFromTheirFilesAfterTheDatabaseIsDeleted)
{
    // Declared outside the block because it must outlive the first browser. The end of the block
    // destroys the store and the browser before the database files are deleted.
    std::vector<std::string> before;
    {
        auto browser = OpenBrowser();
        auto store = OpenStore(*browser);
        std::string error;
        std::string b = "Beta";
        std::string a = "Alpha";
        ASSERT_TRUE(store->CreatePlaylist(b, error, false, {WritePreset(*browser, "p1"), WritePreset(*browser, "p2")}));
        ASSERT_TRUE(store->CreatePlaylist(a, error, false, {}));
        ASSERT_TRUE(store->AddSong("Beta", "Outro", error, false));
        store->SetCurrentPlaylist("Beta");
        store->AddPresets({WritePreset(*browser, "p3")}, "Beta", -1);
        // Row 2 is p2, and destination 0 means directly after row 0, the song header. The rows
        // Song 1, p1, p2, Outro, p3 become Song 1, p2, p1, Outro, p3.
        store->OrderPresets("Beta", store->mItems, store->GetPresetsAt({2}), 0);
        store->TouchCurrentPlaylist();
        before = Rows(*store);
        TagsManager tags(browser.get(), [](std::function<void()>) { return true; });
        tags.AddPresetsToTag({(mDir.Path() / "Zorvek/User/Bank/p1").string()}, "Green");
        std::string message;
        // Only the display name changes: after the rebuild "Hot" must still lead back to the tag
        // name "Red".
        ASSERT_TRUE(tags.RenameTag("Red", "Red", "Hot", message));
    }
    EXPECT_EQ(before, (std::vector<std::string> {"song Song 1", "p2", "p1", "song Outro", "p3"}));
    // The two side files go with the main one, since SQLite may keep committed pages in the
    // write-ahead log. fs::remove just returns false for a file that does not exist.
    for (const char* file : {"db.db3", "db.db3-wal", "db.db3-shm"})
        fs::remove(mDir.Path() / file);

    auto browser = OpenBrowser();
    auto store = OpenStore(*browser);
    ASSERT_EQ(store->mPlaylists.size(), 2u);
    // Beta was made first, so this order shows that the position was restored; an alphabetical
    // refill would put Alpha first.
    EXPECT_EQ(store->mPlaylists[0].name, "Beta");
    EXPECT_EQ(store->mPlaylists[1].name, "Alpha");
    store->SetCurrentPlaylist("Beta");
    EXPECT_EQ(Rows(*store), before);
    EXPECT_EQ(browser->GetModel().GetTagNameFromDisplayName("Hot"), "Red");
    EXPECT_EQ(browser->GetModel().GetDatabase().ExecuteInt(SqlText("SELECT count(*) FROM Preset_Tags_V2")), 1);
    EXPECT_EQ(
        browser->GetModel().GetDatabase().ExecuteInt(SqlText("SELECT show_in_menu FROM Tags_V2 WHERE name = 'Green'")),
        1);

    fs::remove_all(mDir.Path() / "Zorvek/Playlists/Alpha");
    // Released before the next OpenBrowser, which replaces the companions this browser points to.
    browser.reset();
    browser = OpenBrowser();
    store = OpenStore(*browser);
    ASSERT_EQ(store->mPlaylists.size(), 1u) << "the rows of a vanished playlist folder are removed";
}

TEST_F(PlaylistRebuildTest, ThePlaylistRowsOfEveryInstrumentWhoseFolderIsGoneAreRemoved)
{
    auto browser = OpenBrowser();
    PresetBrowserModel& model = browser->GetModel();
    // An instrument other than the one the browser was opened with, so a cleanup limited to the
    // open instrument would leave "Gone" behind.
    const uint32_t other = 5;
    const std::string key = std::to_string(other);
    model.AddInstrument(other);
    model.AddPlaylist("Gone", key, 0);
    model.AddPlaylist("Kept", key, 1);
    // The folder is left empty: its presence alone keeps the row, without a playlist file inside.
    fs::create_directories(mDir.Path() / InstrumentCatalog::GetDisplayName(other, true) / "Playlists" / "Kept");
    // Proves that the row existed, as the empty key expected after the cleanup would otherwise
    // show nothing.
    ASSERT_FALSE(model.GetPlaylistKey("Gone", key).empty());

    mCompanions->RemoveMissingPlaylists();
    EXPECT_TRUE(model.GetPlaylistKey("Gone", key).empty());
    EXPECT_FALSE(model.GetPlaylistKey("Kept", key).empty());
}
