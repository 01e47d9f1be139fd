// Playlist archives: the playlist folder under a root name, links left out, written atomically.
#include "BrowserTestSupport.h"

#include "jucevelmoralib/src/Json/PlaylistFile.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "testkit/LogCapture.h"

#include <Poco/Zip/ZipArchive.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

namespace
{
// Runs a playlist store over a real preset browser in a temporary folder. The store holds raw
// pointers into the browser, so mStore is declared after mBrowser and destroyed before it; the
// temporary folder, declared first, goes last.
class PlaylistExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mBrowser = dbtest::StartBrowser(mDir.Path());
        mStore = std::make_unique<PlaylistController>(
            &mBrowser->GetModel(), nullptr, mBrowser.get(), true, [](const std::string&) { return true; },
            [](std::function<void()>) { return true; });
    }

    std::string WritePreset(const std::string& name) { return dbtest::WriteBankPreset(*mBrowser, mDir.Path(), name); }

    // Collects the names in the archive's headers. A folder's name ends in a slash, which lets the
    // tests tell folders from files.
    std::set<std::string> Entries(const fs::path& archive)
    {
        std::ifstream input(archive, std::ios::binary);
        Poco::Zip::ZipArchive zip(input);
        std::set<std::string> names;
        for (auto it = zip.headerBegin(); it != zip.headerEnd(); ++it)
            names.insert(it->first);
        return names;
    }

    testkit::TempDir mDir;
    dbtest::ScopedProgramData mProgramData;
    std::unique_ptr<PresetBrowserController> mBrowser;
    std::unique_ptr<PlaylistController> mStore;
};
} // namespace

TEST_F(PlaylistExportTest, TheArchiveHoldsThePlaylistFolderUnderTheRootNameWithoutLinks)
{
    std::string error;
    std::string name = "Live";
    ASSERT_TRUE(mStore->CreatePlaylist(name, error, false, {WritePreset("a"), WritePreset("b")}));
    // A song without presets has no file to imply its folder, so the archive needs an entry for
    // the folder itself.
    ASSERT_TRUE(mStore->AddSong("Live", "Empty", error, false));
    const fs::path folder = mDir.Path() / "Zorvek/Playlists/Live";
    // The link's target lies outside the playlist folder; following the link would pack a file
    // that isn't part of the playlist.
    mDir.Write("outside.txt", "secret");
    fs::create_symlink(mDir.Path() / "outside.txt", folder / "link.txt");
    const fs::path archive = mDir.Path() / "out/Live.vplst";
    fs::create_directories(archive.parent_path());
    testkit::LogCapture log("playlists debug\n");
    ASSERT_TRUE(mStore->Export("Live", archive.string(), "Live"));
    const auto names = Entries(archive);
    EXPECT_TRUE(names.count("Live/Live.json"));
    EXPECT_TRUE(names.count("Live/Empty/"));
    EXPECT_FALSE(names.count("Live/link.txt"));
    EXPECT_TRUE(log.Contains("[PlaylistFile::Export] Skipping the link "));
    int presets = 0;
    // Counted rather than looked up, because a preset copy sits in a folder named by a generated
    // uuid. Folder entries are skipped, leaving one file each for a and b.
    for (const auto& entry : names)
        if (entry.starts_with("Live/Song 1/") && !entry.ends_with("/"))
            ++presets;
    EXPECT_EQ(presets, 2);
}

TEST_F(PlaylistExportTest, AFailedExportLeavesAnOlderArchiveByteIdentical)
{
    const fs::path archive = mDir.Write("out/Live.vplst", "older archive");
    testkit::LogCapture log("playlists debug\n");
    EXPECT_FALSE(mStore->Export("Missing", archive.string(), "Missing"));
    // Opening a playlist that has no file yields an empty one, so this checks that the failed
    // export didn't create it on the way.
    EXPECT_FALSE(mStore->PlaylistExists("Missing"));
    EXPECT_EQ(testkit::ReadFile(archive), "older archive");
    EXPECT_FALSE(mStore->Export("Live", (mDir.Path() / "no/such/folder/x.vplst").string(), "Live"));
    EXPECT_TRUE(log.Contains("[PlaylistFile::Export] Couldn't zip : "));
    std::string error;
    std::string name = "Live";
    // With the playlist in place and the destination as before, what is left to refuse is the root
    // name, which would put entries above the folder the archive is unpacked in.
    ASSERT_TRUE(mStore->CreatePlaylist(name, error, false, {}));
    EXPECT_FALSE(mStore->Export("Live", archive.string(), "../x"));
    EXPECT_EQ(testkit::ReadFile(archive), "older archive");
}
