// Playlists on disk: the folder, JSON file, preset copies and rows kept in line, and what a hostile file or
// name may not do.
#include "DatabaseTestSupport.h"

#include "jucevelmoralib/src/Json/PlaylistFile.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/Utils/ConfinedFiles.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

namespace
{
// Gives each test a controller and database in a temporary folder, so that a playlist's folder,
// JSON file and rows can be checked against each other. The controller is declared last and so
// destroyed before the folder it works in.
class PlaylistFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PresetBrowserControllerSeams seams;
        seams.model.libraryPath = dbtest::ShimPath();
        seams.resourcesFolder = (Root() / "resources").string();
        mController = std::make_unique<PresetBrowserController>(nullptr, seams);
        mController->Open((Root() / "db.db3").string(), {"Zorvek"});
        mController->Start(false);
    }

    fs::path Root() const { return mDir.Path(); }
    PresetBrowserModel* Model() { return &mController->GetModel(); }
    // Gives the place on disk. The paths stored in a playlist instead start at
    // "/Zorvek/Playlists", and FullPath turns those into paths on disk.
    fs::path Folder(const std::string& name) const { return Root() / "Zorvek/Playlists" / name; }

    // Each call makes a new object that reads the playlist's file, so opening a name a second time
    // shows what was really saved.
    PlaylistFile Open(const std::string& name)
    {
        return PlaylistFile(name, "Zorvek", mController.get(), Model(), true, false);
    }

    // Leaves the preset both as a file in the user library and as a record known to the
    // controller. The pack name becomes the folder name.
    fs::path WritePreset(const std::string& pack, const std::string& name)
    {
        PresetData record;
        record.mId.mName = name;
        record.mId.mPackName = pack;
        record.mId.mInstrumentId = 87;
        record.mId.mType = "Bass";
        record.mParamValues["Cutoff"] = 0.5f;
        const fs::path path = Root() / "Zorvek/User" / pack / name;
        fs::create_directories(path.parent_path());
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function
        // returning a path can't do.
        EXPECT_TRUE(PresetData::WritePresetFile(path, record));
        mController->AddOrUpdatePreset(record.mId, path.string(), 0, true);
        return path;
    }

    // Returns a single integer from any query, so it also serves to read one column, as the
    // renumbering test does with idx.
    int Count(const std::string& sql) { return Model()->GetDatabase().ExecuteInt(SqlText(sql)); }

    testkit::TempDir mDir;
    dbtest::ScopedProgramData mProgramData;
    std::unique_ptr<PresetBrowserController> mController;
};
} // namespace

TEST(ConfinedFilesTests, OnlyPathsStrictlyBelowTheRootAreInsideAndRemovable)
{
    testkit::TempDir dir;
    const fs::path root = dir.Path() / "root";
    fs::create_directories(root / "a/b");
    // Its name begins with "root", so comparing the paths as plain strings would wrongly count it
    // as inside.
    fs::create_directories(dir.Path() / "rootx");
    // Points at the root's parent: link/rootx looks as if it lay below the root but resolves to
    // the neighbouring folder.
    fs::create_symlink(dir.Path(), root / "link");
    struct Case
    {
        fs::path path;
        bool inside;
    };
    // The root itself doesn't count as inside, however it is spelled, while a path that doesn't
    // exist yet, such as a/b/new, does.
    const std::vector<Case> cases {
        {root / "a", true},           {root / "a/b/new", true},  {root, false},
        {root / ".", false},          {root / "a/../..", false}, {dir.Path() / "rootx", false},
        {root / "link/rootx", false}, {"/etc/passwd", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsInside(root, c.path), c.inside) << c.path;
    EXPECT_FALSE(RemoveTreeInside(root, root));
    EXPECT_FALSE(RemoveTreeInside(root, root / "link/rootx"));
    EXPECT_TRUE(fs::exists(dir.Path() / "rootx"));
    EXPECT_TRUE(RemoveTreeInside(root, root / "a"));
    EXPECT_FALSE(fs::exists(root / "a"));
}

TEST(ConfinedFilesTests, AMoveNeverReplacesAnExistingFileOrFolder)
{
    testkit::TempDir dir;
    const auto from = dir.Write("from/x", "new");
    const auto file = dir.Write("file", "old");
    const auto folder = dir.Write("folder/y", "kept");
    std::error_code error;
    // This overload reports a taken destination through its result and the error code; the one
    // without an error code throws. A plain POSIX rename would replace the file silently.
    EXPECT_FALSE(MoveNoReplace(from, file, error));
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_THROW(MoveNoReplace(dir.Path() / "from", dir.Path() / "folder"), fs::filesystem_error);
    EXPECT_EQ(testkit::ReadFile(file), "old");
    EXPECT_EQ(testkit::ReadFile(folder), "kept");
    // Both refused moves left the source alone, so the folder still holds x and moves as a whole.
    EXPECT_TRUE(MoveNoReplace(dir.Path() / "from", dir.Path() / "moved", error));
    EXPECT_EQ(testkit::ReadFile(dir.Path() / "moved/x"), "new");
}

TEST_F(PlaylistFileTest, AMissingFileGivesAnEmptyPlaylistPlacedLastThatSavesAndReadsBack)
{
    PlaylistFile first = Open("Live");
    ASSERT_TRUE(first.Save(true));
    PlaylistFile second = Open("Gig.2");
    // Live was saved first and holds index 0, so the next new playlist gets 1.
    EXPECT_EQ(second.mData.idx, 1);
    EXPECT_EQ(second.mData.name, "Gig.2");
    const auto preset = WritePreset("Bank", "Bass");
    // An index of -1 appends the song at the end.
    second.AddSong("Intro", -1);
    ASSERT_TRUE(second.AddPresetToSong(preset.string(), "Intro", -1));
    second.AddSong("Outro", -1);
    ASSERT_TRUE(second.Save(true));
    EXPECT_EQ(Count("SELECT count(*) FROM Playlist_Presets"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Playlist_Songs"), 2);

    PlaylistFile again = Open("Gig.2");
    ASSERT_EQ(again.mData.songs.size(), 2u);
    ASSERT_EQ(again.mData.songs[0].presets.size(), 1u);
    const auto& entry = again.mData.songs[0].presets[0];
    EXPECT_TRUE(IsEntryUuid(entry.uuid));
    // The uuid folder between song and preset name keeps two copies of a preset with the same name
    // apart.
    EXPECT_EQ(entry.path, "/Zorvek/Playlists/Gig.2/Intro/" + entry.uuid + "/Bass");
    EXPECT_TRUE(fs::is_regular_file(again.FullPath(entry.path)));
    const std::string text = testkit::ReadFile(Folder("Gig.2") / "Gig.2.json");
    // rfind with position 0 tests for a prefix, so this pins the key order and the compact layout
    // but not the songs, whose uuids differ on each run.
    EXPECT_EQ(text.rfind("{\"idx\":1,\"instrument\":\"Zorvek\",\"name\":\"Gig.2\",\"songs\":[", 0), 0u) << text;
}

TEST_F(PlaylistFileTest, AMultiInstrumentPresetAddedToThisInstrumentsPlaylistBecomesItsFirstPart)
{
    PresetData record;
    record.mId.mName = "Bass";
    record.mId.mPackName = "Bank";
    record.mId.mInstrumentId = 87;
    record.mId.mType = "Bass";
    record.mParamValues["Cutoff"] = 0.5f;
    ASSERT_TRUE(record.ConvertPresetToTonariumSlot(1, PresetDataId::eMode_Single));
    ASSERT_EQ(record.mId.mInstrumentId, 60);
    // Renamed after the conversion, so that the wrapper and the part inside it have different
    // names and the copy shows which one was used.
    record.mId.mName = "Wrapped";
    const fs::path path = Root() / "Zorvek/User/Bank/Wrapped";
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(PresetData::WritePresetFile(path, record));

    testkit::LogCapture log("playlists debug\n");
    PlaylistFile file = Open("Live");
    file.AddSong("Intro", -1);
    ASSERT_TRUE(file.AddPresetToSong(path.string(), "Intro", -1));
    ASSERT_EQ(file.mData.songs[0].presets.size(), 1u);
    PresetData copy;
    // Reads the copy back from disk, since the entry in memory wouldn't show what was written.
    ASSERT_TRUE(PresetData::ReadPresetFile(file.FullPath(file.mData.songs[0].presets[0].path), copy, 0));
    EXPECT_EQ(copy.mId.mInstrumentId, 87);
    EXPECT_EQ(copy.mId.mName, "Bass") << "the part's own identity, not the wrapper's";
    EXPECT_EQ(copy.mParamValues.at("Cutoff"), 0.5f);
    bool warned = false;
    for (const auto& line : log.Lines())
        warned |= line.message.find("from a (by mistake) Tonarium preset to a Zorvek preset.") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST_F(PlaylistFileTest, HostileSongsAndEntriesAreDroppedWhenReadAndNeverTouchLibraryFiles)
{
    const auto library = WritePreset("MyBank", "Bass");
    const std::string before = testkit::ReadFile(library);
    // The uuid is well formed and the file exists, so only the check of the path against the
    // playlist folder can reject this entry.
    const std::string escaping =
        R"({"idx":0,"name":"Bass","path":"/Zorvek/User/MyBank/Bass","uuid":"0a1b-2c3d-4e5f-6789"})";
    const std::string badUuid = R"({"idx":1,"name":"Bass","path":"/Zorvek/Playlists/Live/Intro/../Bass","uuid":".."})";
    // Of the four songs only Intro has a usable name; "..", "x/y" and the empty name account for
    // the three log lines. Intro itself stays but loses both its entries.
    mDir.Write(
        "Zorvek/Playlists/Live/Live.json",
        R"({"idx":0,"instrument":"Zorvek","name":"Live","version":2,"songs":[)"
        R"({"idx":0,"name":"Intro","presets":[)" +
            escaping + "," + badUuid +
            R"(]},)"
            R"({"idx":1,"name":"..","presets":[]},{"idx":2,"name":"x/y","presets":[]},{"idx":3,"name":"","presets":[]}]})");
    testkit::LogCapture log("playlists debug\n");
    PlaylistFile file = Open("Live");
    ASSERT_EQ(file.mData.songs.size(), 1u);
    EXPECT_TRUE(file.mData.songs[0].presets.empty());
    EXPECT_EQ(log.Containing("[PlaylistFile] Entry outside its playlist folder : /Zorvek/User/MyBank/Bass").size(), 1u);
    EXPECT_EQ(log.Containing("[PlaylistFile] Invalid song name : ").size(), 3u);

    // The library path is now passed in directly, so the deletion must make its own check and
    // can't rely on the one made when reading.
    file.DeletePresetFile(library.string());
    file.DeleteSong("Intro");
    file.Delete();
    EXPECT_EQ(testkit::ReadFile(library), before);
    EXPECT_FALSE(fs::exists(Folder("Live")));
    EXPECT_TRUE(fs::exists(Root() / "Zorvek/Playlists"));
    // A refused song comes back with an empty name. "CON" is a reserved device name on Windows.
    for (const char* bad : {"..", "", "x/y", " a", "CON"})
        EXPECT_TRUE(file.AddSong(bad, -1).name.empty()) << bad;
    // Below Playlists, ".." is the folder that also holds User, so a Delete that went ahead would
    // take the preset library with it.
    PlaylistFile escaping2("..", "Zorvek", mController.get(), Model(), true, false);
    EXPECT_FALSE(escaping2.IsValid());
    escaping2.Delete();
    EXPECT_TRUE(fs::exists(Root() / "Zorvek/User/MyBank"));
}

TEST_F(PlaylistFileTest, ARenameOntoAnExistingFolderRaisesAndChangesNothing)
{
    const auto preset = WritePreset("Bank", "Bass");
    PlaylistFile file = Open("Live");
    file.AddSong("Intro", -1);
    ASSERT_TRUE(file.AddPresetToSong(preset.string(), "Intro", -1));
    ASSERT_TRUE(file.Save(true));
    // Exists on disk only and was never made through the model, so the database alone can't reveal
    // the clash.
    mDir.Write("Zorvek/Playlists/Stray/keep.txt", "stray");
    const std::string json = testkit::ReadFile(Folder("Live") / "Live.json");
    EXPECT_THROW(file.Rename("Stray"), fs::filesystem_error);
    EXPECT_EQ(testkit::ReadFile(Folder("Live") / "Live.json"), json);
    EXPECT_EQ(testkit::ReadFile(Folder("Stray") / "keep.txt"), "stray");
    EXPECT_EQ(Model()->GetPlaylistKey("Live", "87"), file.mKey);

    // A successful rename moves the folder and rewrites the entries' paths and preset rows to
    // match, while the uuids and the playlist's key stay the same.
    file.Rename("Gig");
    ASSERT_TRUE(file.Save(false));
    EXPECT_FALSE(fs::exists(Folder("Live")));
    EXPECT_FALSE(fs::exists(Folder("Gig") / "Live.json"));
    const auto& entry = file.mData.songs[0].presets[0];
    EXPECT_EQ(entry.path, "/Zorvek/Playlists/Gig/Intro/" + entry.uuid + "/Bass");
    EXPECT_FALSE(Model()->GetPresetKey(file.FullPath(entry.path)).empty());
    EXPECT_EQ(Model()->GetPlaylistKey("Gig", "87"), file.mKey);
}

TEST_F(PlaylistFileTest, SongsRenumberAfterADeleteAndARenameNeverReplacesAStrayFolder)
{
    PlaylistFile file = Open("Live");
    for (const char* song : {"A", "B", "C"})
        file.AddSong(song, -1);
    file.DeleteSong("B");
    ASSERT_EQ(file.mData.songs.size(), 2u);
    EXPECT_EQ(file.mData.songs[1].name, "C");
    // Songs are numbered without gaps: A, B and C start as 0, 1 and 2, and deleting B moves C from
    // 2 to 1. No Save is called, yet the row already agrees.
    EXPECT_EQ(file.mData.songs[1].idx, 1);
    EXPECT_EQ(Count("SELECT idx FROM Playlist_Songs WHERE name = 'C'"), 1);
    mDir.Write("Zorvek/Playlists/Live/D/keep.txt", "stray");
    EXPECT_THROW(file.RenameSong("C", "D"), fs::filesystem_error);
    // The failed move must leave the name in memory as it was, or the playlist would point at the
    // stray folder.
    EXPECT_EQ(file.mData.songs[1].name, "C");
    EXPECT_EQ(testkit::ReadFile(Folder("Live") / "D/keep.txt"), "stray");
}
