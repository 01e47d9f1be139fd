// The playlist store on a real database and preset root: playlists, songs and entries change in the rows
// and in the files together, and the current entry survives edits and a restored state.
#include "DatabaseTestSupport.h"

#include "jucevelmoralib/src/Json/PlaylistFile.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/IPlaylistController.h"
#include "platform/SharedLibrary.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <deque>

#include <sqlite3.h>

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

namespace
{
// Stands in for a store that loads presets: a load is counted, and both kinds of call end in
// MarkCurrentItem. The tests can thus tell an entry that was made current from one that was really
// loaded.
class MarkingStore : public IPlaylistController
{
public:
    using IPlaylistController::IPlaylistController;
    bool LoadItem(int32_t row, bool markOnly) override
    {
        if (!markOnly)
            ++loads;
        return MarkCurrentItem(row);
    }
    bool PasteCopiedElements(int32_t, const std::string&) override { return false; }
    bool Export(const std::string&, const std::string&, const std::string&) override { return false; }
    int loads = 0;
};

class CountingView : public IPlaylistController::IView
{
public:
    // The songs test checks this count against a lower bound, so an edit may send more than one
    // notice.
    void OnContentChanged() override { ++contents; }
    void OnCurrentItemChanged(int row) override { current = row; }
    void OnItemLoading(int) override {}
    void OnSelectionChanged(int) override {}
    int contents = 0;
    int current = -2;
};

class PlaylistStoreTest : public ::testing::Test
{
protected:
    // The store is built on the controller's model, so the controller is opened and started first.
    // The callback queues posted calls in mPosted and reports success; they wait there until Drain
    // runs them.
    void SetUp() override
    {
        PresetBrowserControllerSeams seams;
        seams.model.libraryPath = dbtest::ShimPath();
        seams.resourcesFolder = (Root() / "resources").string();
        mController = std::make_unique<PresetBrowserController>(nullptr, seams);
        mController->Open((Root() / "db.db3").string(), {"Zorvek"});
        mController->Start(false);
        mStore = std::make_unique<MarkingStore>(&mController->GetModel(), nullptr, mController.get(), true,
                                                [this](std::function<void()> call) {
                                                    mPosted.push_back(std::move(call));
                                                    return true;
                                                });
        mStore->LoadPlaylistList();
    }

    // The call is moved out and popped before it runs, because it may post again and change the
    // queue. Emptiness is tested afresh on each turn, so calls posted meanwhile run too.
    void Drain()
    {
        while (!mPosted.empty())
        {
            auto call = std::move(mPosted.front());
            mPosted.pop_front();
            call();
        }
    }

    fs::path Root() const { return mDir.Path(); }
    // An empty name gives the Playlists folder itself, which the test of the empty row relies on.
    fs::path Folder(const std::string& name) const { return Root() / "Zorvek/Playlists" / name; }
    // Joins name and idx, as in "Set:0", so one comparison covers the order of the list and the
    // stored positions.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& p : mStore->mPlaylists)
            names.push_back(p.name + ":" + std::to_string(p.idx));
        return names;
    }
    // Writes the preset file and then its database row, and returns the path for CreatePlaylist or
    // AddPresets. The same name twice means the same file.
    std::string Preset(const std::string& name)
    {
        PresetData record;
        record.mId.mName = name;
        record.mId.mPackName = "Bank";
        record.mId.mInstrumentId = 87;
        record.mId.mType = "Bass";
        record.mId.mSubtype = "Sub Bass";
        const fs::path path = Root() / "Zorvek/User/Bank" / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(PresetData::WritePresetFile(path, record));
        mController->AddOrUpdatePreset(record.mId, path.string(), 0, true);
        return path.string();
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (const auto& item : mStore->mItems)
            rows.push_back(item.isSong ? "song " + item.song.name : item.preset.name);
        return rows;
    }
    // Makes a new PlaylistFile on each call, so a check does not lean on the lists the store holds
    // in memory.
    PlaylistFile File(const std::string& name)
    {
        return PlaylistFile(name, "Zorvek", mController.get(), &mController->GetModel(), true, false);
    }

    // Members are destroyed in reverse order: the store goes first, while the controller it points
    // to and the queue its callback fills still exist. Calls left in the queue are discarded
    // without being run.
    testkit::TempDir mDir;
    dbtest::ScopedProgramData mProgramData;
    std::unique_ptr<PresetBrowserController> mController;
    std::deque<std::function<void()>> mPosted;
    std::unique_ptr<MarkingStore> mStore;
};
} // namespace

TEST_F(PlaylistStoreTest, PlaylistsAreCreatedNumberedRenamedDuplicatedMovedAndDeletedInRowsAndFiles)
{
    std::string error;
    for (const char* name : {"Set", "Set", "Set"})
    {
        // CreatePlaylist writes the name it settled on back into its argument, so it needs a
        // string of its own. With the flag true a taken name gets a number: "Set", then "Set (1)",
        // then "Set (2)".
        std::string n = name;
        ASSERT_TRUE(mStore->CreatePlaylist(n, error, true, {})) << error;
    }
    std::string again = "Set";
    // With the flag false a taken name is refused with a text instead of being numbered.
    EXPECT_FALSE(mStore->CreatePlaylist(again, error, false, {}));
    EXPECT_EQ(error, "This Playlist already exists.");
    EXPECT_EQ(Names(), (std::vector<std::string> {"Set:0", "Set (1):1", "Set (2):2"}));
    // The numbering flag does not rescue a name that is unfit for a folder: the parent folder, an
    // empty name, one with a separator and one with a leading space are refused, and the list
    // stays at three.
    for (const char* bad : {"..", "", "a/b", " x"})
    {
        std::string n = bad;
        EXPECT_FALSE(mStore->CreatePlaylist(n, error, true, {})) << bad;
    }
    EXPECT_EQ(mStore->mPlaylists.size(), 3u);

    // Made current first, so that the rename also has to carry mCurrentPlaylist over to the new
    // name.
    ASSERT_TRUE(mStore->SetCurrentPlaylist("Set (1)"));
    // The quote and the SQL words must be kept as plain text, in the row as well as in the folder
    // and file name. The count on sqlite_master at the end shows that the table Preset_Id is still
    // there.
    ASSERT_TRUE(mStore->RenamePlaylist("Set (1)", "x'); DROP TABLE Preset_Id;--", error)) << error;
    EXPECT_EQ(mStore->mCurrentPlaylist, "x'); DROP TABLE Preset_Id;--");
    EXPECT_TRUE(fs::exists(Folder("x'); DROP TABLE Preset_Id;--") / "x'); DROP TABLE Preset_Id;--.json"));
    EXPECT_FALSE(fs::exists(Folder("Set (1)")));
    EXPECT_FALSE(mStore->RenamePlaylist("Set", "Set (2)", error));
    EXPECT_EQ(error, "This playlist already exists");

    EXPECT_FALSE(mStore->DuplicatePlaylist("Set", "Set", error));
    EXPECT_EQ(error, "You must select a different name");
    ASSERT_TRUE(mStore->DuplicatePlaylist("Set", "Copy", error));
    EXPECT_EQ(mStore->mCurrentPlaylist, "Copy");

    // Copy was appended at index 3, and destination -1 means before the first playlist. The other
    // three move down by one, so Set goes from 0 to 1.
    mStore->MovePlaylist(3, -1);
    EXPECT_EQ(Names(), (std::vector<std::string> {"Copy:0", "Set:1", "x'); DROP TABLE Preset_Id;--:2", "Set (2):3"}));
    testkit::LogCapture log("playlists debug\n");
    // Four playlists have the indexes 0 to 3, so 4 is refused with a log line and the order stays.
    // The file of "Set (2)" still says 3.
    mStore->MovePlaylist(0, 4);
    EXPECT_TRUE(log.Contains("Trying to move playlist to invalid index 4"));
    EXPECT_EQ(File("Set (2)").mData.idx, 3);

    // Deleting the current playlist clears mCurrentPlaylist, and the gap in the numbering closes:
    // 1, 2, 3 become 0, 1, 2.
    ASSERT_TRUE(mStore->DeletePlaylist("Copy"));
    EXPECT_EQ(mStore->mCurrentPlaylist, "");
    EXPECT_FALSE(fs::exists(Folder("Copy")));
    EXPECT_EQ(Names(), (std::vector<std::string> {"Set:0", "x'); DROP TABLE Preset_Id;--:1", "Set (2):2"}));
    // Cleared so that the lines found below can only come from the second, failing deletion.
    log.Clear();
    EXPECT_FALSE(mStore->DeletePlaylist("Copy"));
    // The look-up names itself in its line, the deletion in its own.
    EXPECT_TRUE(log.Contains(
        "[GetPlaylist] [PlaylistController] Error : GetPlaylist() called with argument Copy which does not exist."));
    EXPECT_TRUE(log.Contains("[DeletePlaylist] Error: The playlist Copy does not exist"));
    EXPECT_EQ(mController->GetModel().GetDatabase().ExecuteInt(
                  SqlText("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'Preset_Id'")),
              1);
}

TEST_F(PlaylistStoreTest, AFolderOnDiskThatTheDatabaseDoesNotKnowCountsAsTaken)
{
    // Creates the folder Live with a foreign file in it and without any playlist row.
    mDir.Write("Zorvek/Playlists/Live/keep.txt", "stray");
    std::string error;
    std::string name = "Live";
    EXPECT_FALSE(mStore->CreatePlaylist(name, error, false, {}));
    ASSERT_TRUE(mStore->CreatePlaylist(name, error, true, {}));
    EXPECT_EQ(name, "Live (1)");
    // The stray folder is left as it was: its file keeps its content and no playlist file is added
    // beside it.
    EXPECT_EQ(testkit::ReadFile(Folder("Live") / "keep.txt"), "stray");
    EXPECT_FALSE(fs::exists(Folder("Live") / "Live.json"));
}

// The population drops the rows of a playlist whose folder is missing, and may run while one is being made:
// a made or duplicated playlist's folder is there before its row.
TEST_F(PlaylistStoreTest, ANewPlaylistsFolderIsThereBeforeItsRow)
{
    using Hook = void (*)(void*, int, const char*, const char*, sqlite3_int64);
    using SetHook = void* (*)(sqlite3*, Hook, void*);
    // The shim's SQLite is the one the database runs on.
    platform::SharedLibrary library;
    ASSERT_TRUE(library.Open(dbtest::ShimPath())) << library.ErrorText();
    const auto setHook = reinterpret_cast<SetHook>(library.FindSymbol("sqlite3_update_hook"));
    ASSERT_NE(setHook, nullptr);
    struct Watch
    {
        fs::path folder;
        std::vector<bool> present;
    } watch;
    sqlite3* connection = mController->GetModel().GetDatabase().GetConnection();
    // The lambda captures nothing, since SQLite takes a plain function pointer; its state travels
    // through the void pointer. The hook runs while the row is being inserted, so it sees the disk
    // at that moment. A check made after CreatePlaylist returned could not tell which came first.
    setHook(
        connection,
        [](void* data, int op, const char*, const char* table, sqlite3_int64) {
            auto* seen = static_cast<Watch*>(data);
            if (op == SQLITE_INSERT && std::string(table) == "Playlists_V2")
                seen->present.push_back(fs::is_directory(seen->folder));
        },
        &watch);
    std::string error;
    std::string name = "Fresh";
    // The hook tests whatever folder is set here, so it is changed before each of the two calls.
    watch.folder = Folder(name);
    // An EXPECT and not an ASSERT: an early return would skip the removal of the hook and leave
    // the connection with a pointer to a dead local.
    EXPECT_TRUE(mStore->CreatePlaylist(name, error, false, {})) << error;
    watch.folder = Folder("Copy");
    EXPECT_TRUE(mStore->DuplicatePlaylist("Fresh", "Copy", error)) << error;
    // The connection belongs to the controller and outlives this test body, so the hook must be
    // removed before the watched object goes out of scope.
    setHook(connection, nullptr, nullptr);
    // Exactly two inserts were seen, one per call, each with its folder already present.
    EXPECT_EQ(watch.present, (std::vector<bool> {true, true}));
}

TEST_F(PlaylistStoreTest, ARowWithAnEmptyNameIsCleanedWithItsStrayFile)
{
    std::string error;
    std::string name = "Set";
    ASSERT_TRUE(mStore->CreatePlaylist(name, error, false, {}));
    // The row is inserted directly because CreatePlaylist refuses an empty name. The store learns
    // of it only through the LoadPlaylistList that follows.
    mController->GetModel().GetDatabase().Execute(
        SqlText("INSERT INTO Playlists_V2 (name, instrument_key, idx, last_change) VALUES ('', 87, 1, '0')"));
    mDir.Write("Zorvek/Playlists/.json", "{}");
    mStore->LoadPlaylistList();
    ASSERT_EQ(Names(), (std::vector<std::string> {"Set:0", ":1"}));
    testkit::LogCapture log("playlists debug\n");
    // For an empty name the folder path is the Playlists folder itself, so deleting it the usual
    // way would take the other playlists along. Only the row and the stray ".json" may go, and the
    // check on Set.json guards that.
    ASSERT_TRUE(mStore->DeletePlaylist(""));
    EXPECT_TRUE(log.Contains("Cleaning an empty playlist. That should not be possible."));
    EXPECT_EQ(Names(), (std::vector<std::string> {"Set:0"}));
    EXPECT_FALSE(fs::exists(Folder("") / ".json"));
    EXPECT_TRUE(fs::exists(Folder("Set") / "Set.json"));
}

TEST_F(PlaylistStoreTest, SongsAndEntriesChangeInRowsAndFilesAndTheLoadedEntryStaysCurrent)
{
    CountingView view;
    mStore->AddView(&view);
    std::string error;
    std::string name = "Live";
    // Presets given at creation are placed under a first song, "Song 1". A playlist created
    // without presets starts without a song.
    ASSERT_TRUE(mStore->CreatePlaylist(name, error, false, {Preset("a1"), Preset("a2")}));
    ASSERT_TRUE(mStore->SetCurrentPlaylist("Live"));
    EXPECT_EQ(Rows(), (std::vector<std::string> {"song Song 1", "a1", "a2"}));
    ASSERT_TRUE(mStore->AddSong("Live", "B", error, false));
    EXPECT_FALSE(mStore->AddSong("Live", "B", error, false));
    EXPECT_EQ(error, "This Song already exists.");
    ASSERT_TRUE(mStore->AddSong("Live", "B", error, true));
    EXPECT_EQ(Rows(), (std::vector<std::string> {"song Song 1", "a1", "a2", "song B", "song B (1)"}));
    mStore->DeleteSongs("Live", {"B (1)"});
    // Position -1 appends at the end, so b1 falls under B, the last song.
    mStore->AddPresets({Preset("b1")}, "Live", -1);
    EXPECT_EQ(Rows(), (std::vector<std::string> {"song Song 1", "a1", "a2", "song B", "b1"}));

    // Marks row 2, a2, as current without loading it. Its uuid is kept to recognise the entry once
    // its row number has changed.
    ASSERT_TRUE(mStore->LoadItem(2, true));
    const std::string loaded = mStore->mCurrentItemUuid;
    // Takes row 4, b1, and puts it after row 1, a1, which also moves it from song B to Song 1. The
    // marked a2 slides from row 2 to row 3.
    mStore->OrderPresets("Live", mStore->mItems, mStore->GetPresetsAt({4}), 1);
    mStore->TouchCurrentPlaylist();
    EXPECT_EQ(Rows(), (std::vector<std::string> {"song Song 1", "a1", "b1", "a2", "song B"}));
    EXPECT_EQ(mStore->mCurrentItem, 3) << "the loaded entry is found again by its uuid";
    EXPECT_EQ(mStore->mItems[3].preset.uuid, loaded);
    const auto file = File("Live");
    ASSERT_EQ(file.mData.songs[0].presets.size(), 3u);
    EXPECT_EQ(file.mData.songs[0].presets[1].name, "b1");
    // The entry's file moved with it: the new path leads to an existing file, and the folder of B,
    // which held nothing else, is empty.
    EXPECT_TRUE(fs::exists(file.FullPath(file.mData.songs[0].presets[1].path)));
    EXPECT_TRUE(fs::is_empty(Folder("Live") / "B"));

    ASSERT_TRUE(mStore->RenamePreset("Live", "a1", mStore->mItems[1].preset.uuid, "first", error)) << error;
    EXPECT_EQ(mStore->mItems[1].preset.name, "first");
    // Row 0 is a song and is not copied, so two of the three rows reach the clipboard.
    mStore->CopyItems({0, 1, 2});
    ASSERT_EQ(mStore->mClipboard.size(), 2u);
    // Deleting the entry "first" also takes its copy off the clipboard, which leaves b1.
    mStore->DeleteItems({1});
    mStore->TouchCurrentPlaylist();
    ASSERT_EQ(mStore->mClipboard.size(), 1u);
    EXPECT_EQ(mStore->mClipboard[0].preset.name, "b1");
    EXPECT_EQ(Rows(), (std::vector<std::string> {"song Song 1", "b1", "a2", "song B"}));
    EXPECT_GT(view.contents, 3);
    EXPECT_EQ(mStore->loads, 0);

    std::string playlist, uuid;
    // The state is a playlist name and an entry uuid. A second store on the same database finds
    // the entry again from these two and marks it without a load, so its counter stays at 0.
    ASSERT_TRUE(mStore->GetStateKeys(playlist, uuid));
    MarkingStore restored(&mController->GetModel(), nullptr, mController.get(), true,
                          [](std::function<void()>) { return true; });
    restored.LoadPlaylistList();
    restored.RestoreStateKeys(playlist, uuid);
    EXPECT_EQ(restored.mCurrentPlaylist, "Live");
    EXPECT_EQ(restored.mCurrentItemUuid, loaded);
    EXPECT_EQ(restored.loads, 0);
    MarkingStore gone(&mController->GetModel(), nullptr, mController.get(), true,
                      [](std::function<void()>) { return true; });
    // A state that names an unknown playlist leaves no playlist current.
    gone.RestoreStateKeys("../Elsewhere", uuid);
    EXPECT_EQ(gone.mCurrentPlaylist, "");
    // The store holds the address of this local and outlives the test body, so the view has to be
    // taken out first.
    mStore->RemoveView(&view);
}

TEST_F(PlaylistStoreTest, SongsReorderAndPostedMenuCallsDoNothingOnceTheStoreIsGone)
{
    std::string error;
    std::string name = "Live";
    ASSERT_TRUE(mStore->CreatePlaylist(name, error, false, {}));
    mStore->SetCurrentPlaylist("Live");
    for (const char* song : {"S0", "S1", "S2"})
        ASSERT_TRUE(mStore->AddSong("Live", song, error, false));
    // A copy of the store's songs, so the arguments stay valid while OrderSongs rearranges its own
    // list.
    auto songs = mStore->mSongs;
    // Destination -1 puts S2 before the first song.
    mStore->OrderSongs("Live", songs, {songs[2]}, -1);
    mStore->TouchCurrentPlaylist();
    EXPECT_EQ(Rows(), (std::vector<std::string> {"song S2", "song S0", "song S1"}));
    // The file does not sort its songs by position: the third one in the array now has idx 0.
    EXPECT_EQ(File("Live").mData.songs[2].idx, 0);
    testkit::LogCapture log("playlists debug\n");
    songs = mStore->mSongs;
    // Three songs have the indexes 0 to 2, so 3 is refused with a log line.
    mStore->OrderSongs("Live", songs, {songs[0]}, 3);
    EXPECT_TRUE(log.Contains("Trying to move songs to invalid index 3"));
    // The edits above posted calls that have not run yet. The store is destroyed before Drain runs
    // them, so each must find out for itself that its store is gone.
    EXPECT_FALSE(mPosted.empty());
    mStore.reset();
    Drain();
}
