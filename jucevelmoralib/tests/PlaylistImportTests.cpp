// Playlist archives imported back: unique names, new uuids, private staging folders, hostile archives and
// files refused whole, and shutdown during an import.
#include "BrowserTestSupport.h"

#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Json/PlaylistFile.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "testkit/LogCapture.h"

#include <Poco/Zip/Compress.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <future>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

namespace
{
// One temporary folder serves as the library root, the place for archives and the parent of the
// staging folder. Members are destroyed in reverse order, so the controller goes first, while the
// browser it points to and the queue its posting function fills still exist. Keep mStore last when
// adding members.
class PlaylistImportTest : public ::testing::Test
{
protected:
    // The browser has to be running before MakeStore, which dereferences mBrowser for the model.
    void SetUp() override
    {
        mBrowser = dbtest::StartBrowser(mDir.Path());
        mStore = MakeStore();
    }

    // Builds a controller whose posted calls are only queued, so a test decides when they run by
    // calling Drain. Each controller made here shares the one queue and captures the fixture, so
    // it must not outlive it.
    std::unique_ptr<PlaylistController> MakeStore()
    {
        return std::make_unique<PlaylistController>(
            &mBrowser->GetModel(), nullptr, mBrowser.get(), true, [](const std::string&) { return true; },
            [this](std::function<void()> call) {
                // Imports run on several threads in some tests, so a post may come from any of
                // them.
                std::lock_guard<std::mutex> lock(mMutex);
                mPosted.push_back(std::move(call));
                return true;
            });
    }

    // Runs the queued calls on the calling thread, oldest first, including those that are posted
    // while it works, and returns once the queue is empty.
    void Drain()
    {
        for (;;)
        {
            std::function<void()> call;
            {
                // The lock covers only taking the call out. Were it still held at call(), a call
                // that posts again would lock the same non-recursive mutex and hang.
                std::lock_guard<std::mutex> lock(mMutex);
                if (mPosted.empty())
                    return;
                call = std::move(mPosted.front());
                mPosted.pop_front();
            }
            call();
        }
    }

    std::string WritePreset(const std::string& name)
    {
        return dbtest::WriteBankPreset(*mBrowser, mDir.Path(), name, "Sub Bass");
    }

    // Exports a playlist "Live" with two presets and removes it, leaving its archive.
    fs::path ExportedLive()
    {
        std::string error;
        std::string name = "Live";
        // The presets are given without a song; they come back as the two entries of a single
        // song, which the round-trip test checks.
        EXPECT_TRUE(mStore->CreatePlaylist(name, error, false, {WritePreset("a"), WritePreset("b")}));
        const fs::path archive = mDir.Path() / "out/Live.vplst";
        fs::create_directories(archive.parent_path());
        EXPECT_TRUE(mStore->Export("Live", archive.string(), "Live"));
        // "Live" is still installed here. A test that needs the name free deletes it first, while
        // the round-trip test relies on it being taken and so gets "Live (1)".
        return archive;
    }

    // Zips the given pairs of entry name and contents into in/<fileName>. A second call with the
    // same file name overwrites the first archive, so import one before building the next of that
    // name.
    fs::path Archive(const std::string& fileName, const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::ostringstream bytes;
        {
            Poco::Zip::Compress zip(bytes, true);
            for (const auto& [name, data] : files)
            {
                std::istringstream input(data);
                // PATH_UNIX makes the slashes in a name separate folders on each platform.
                zip.addFile(input, Poco::DateTime(), Poco::Path(name, Poco::Path::PATH_UNIX));
            }
            // Closing writes the zip's central directory; bytes taken before it would be no
            // readable archive.
            zip.close();
        }
        const fs::path path = mDir.Path() / "in" / fileName;
        fs::create_directories(path.parent_path());
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when the path is returned.
        std::ofstream(path, std::ios::binary) << bytes.str();
        return path;
    }

    // Names what lies directly in tmp, where imports stage their files. A test compares it with
    // what it put there itself, usually nothing.
    std::vector<std::string> StagingLeft() const
    {
        std::vector<std::string> names;
        std::error_code error;
        // With the error_code overload a missing tmp folder gives an empty list instead of an
        // exception, so a test passes whether the import removed the folder or only emptied it.
        for (const auto& entry : fs::directory_iterator(mDir.Path() / "tmp", error))
            names.push_back(entry.path().filename().string());
        return names;
    }

    testkit::TempDir mDir;
    dbtest::ScopedProgramData mProgramData;
    std::unique_ptr<PresetBrowserController> mBrowser;
    std::mutex mMutex;
    std::deque<std::function<void()>> mPosted;
    std::unique_ptr<PlaylistController> mStore;
};
} // namespace

TEST_F(PlaylistImportTest, AnExportedPlaylistImportsBackUnderAUniqueNameWithNewUuids)
{
    const fs::path archive = ExportedLive();
    // A file of someone else in the staging parent: the import may remove its own folder there but
    // not this one, which the last check confirms.
    mDir.Write("tmp/keep.txt", "shared");
    ASSERT_TRUE(mStore->Import(archive.string()));
    ASSERT_TRUE(mStore->PlaylistExists("Live (1)"));
    PlaylistFile original("Live", "Zorvek", mBrowser.get(), &mBrowser->GetModel(), true, false);
    PlaylistFile copy("Live (1)", "Zorvek", mBrowser.get(), &mBrowser->GetModel(), true, false);
    ASSERT_EQ(copy.mData.songs.size(), 1u);
    ASSERT_EQ(copy.mData.songs[0].presets.size(), 2u);
    EXPECT_EQ(copy.mData.name, "Live (1)");
    // Both playlists hold copies of the same presets, so equal uuids would mean the import had
    // kept the archive's ones.
    EXPECT_NE(copy.mData.songs[0].presets[0].uuid, original.mData.songs[0].presets[0].uuid);
    for (const auto& entry : copy.mData.songs[0].presets)
    {
        EXPECT_TRUE(fs::is_regular_file(copy.FullPath(entry.path))) << entry.path;
        // A key is the preset's row id as text. An empty one means the copied file is on disk but
        // not in the database.
        EXPECT_FALSE(mBrowser->GetModel().GetPresetKey(copy.FullPath(entry.path)).empty());
    }
    std::vector<PlaylistSong> songs;
    mStore->GetSongs("Live (1)", songs);
    ASSERT_EQ(songs.size(), 1u);
    EXPECT_EQ(songs[0].presets.size(), 2u);
    EXPECT_EQ(StagingLeft(), (std::vector<std::string> {"keep.txt"}));
}

TEST_F(PlaylistImportTest, TwoImportsAtOnceFromTwoControllersBothInstall)
{
    const fs::path archive = ExportedLive();
    std::string error;
    // With the name free, one import gets "Live" and the other "Live (1)". Which thread gets which
    // is left open, so only the two names are checked below.
    ASSERT_TRUE(mStore->DeletePlaylist("Live"));
    // A single controller refuses a second import while one runs, so the overlap needs two
    // controllers on the same library.
    auto second = MakeStore();
    bool first = false;
    bool other = false;
    // Each thread writes its own flag, and the flags are read only after both joins, so they need
    // no lock.
    std::thread a([&] { first = mStore->Import(archive.string()); });
    std::thread b([&] { other = second->Import(archive.string()); });
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(other);
    EXPECT_TRUE(mStore->PlaylistExists("Live"));
    EXPECT_TRUE(mStore->PlaylistExists("Live (1)"));
    EXPECT_TRUE(StagingLeft().empty());
}

TEST_F(PlaylistImportTest, ANameTakenByAnotherInstrumentsPlaylistIsNotTaken)
{
    const fs::path archive = ExportedLive();
    ASSERT_TRUE(mStore->DeletePlaylist("Live"));
    std::string other;
    // Takes the first catalog name that is neither empty nor the instrument under test, so the
    // test depends on no particular other instrument.
    for (uint32_t id = 1; id < InstrumentCatalog::Size && other.empty(); ++id)
    {
        const std::string name = InstrumentCatalog::GetDisplayName(id, true);
        if (!name.empty() && name != "Zorvek")
            other = name;
    }
    // An empty name would drop out of the path below and put the folder straight under the root,
    // where it stands for no instrument.
    ASSERT_FALSE(other.empty());
    // An empty folder is enough to take the name; no playlist file has to be in it.
    fs::create_directories(mBrowser->GetModel().GetPresetRoot() / other / "Playlists" / "Live");
    ASSERT_TRUE(mStore->Import(archive.string()));
    EXPECT_FALSE(mStore->PlaylistExists("Live"));
    EXPECT_TRUE(mStore->PlaylistExists("Live (1)"));
}

// The import waits on the message thread without stopping it: what the task posts there runs meanwhile.
TEST_F(PlaylistImportTest, OnTheMessageThreadTheImportKeepsItsMessagesRunning)
{
    // Uses the import's hook as a probe: from inside the running import it posts a message and
    // waits for it to run.
    class Store : public PlaylistController
    {
    public:
        using PlaylistController::PlaylistController;
        // Passes only if the hook runs off the message thread while that thread still dispatches.
        // If Import simply blocked it, the message could not run and the wait would end after five
        // seconds with the flag false.
        void OnPlaylistImported(const std::string&) override
        {
            // The promise is shared with the message, because after a timeout this function has
            // returned and the message may still run and set it.
            auto ran = std::make_shared<std::promise<void>>();
            std::future<void> done = ran->get_future();
            juce::MessageManager::callAsync([ran] { ran->set_value(); });
            mMessageRan = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        }
        // Written by the thread that runs the hook and read by the test's thread.
        std::atomic<bool> mMessageRan {false};
    };
    const fs::path archive = ExportedLive();
    ASSERT_TRUE(mStore->DeletePlaylist("Live"));
    // Makes the test's own thread the message thread, so that Import is called from the very
    // thread that its posts need.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    // Unlike the fixture's store this one posts to JUCE's real queue, so the calls run during
    // Import and no Drain is needed.
    Store store(
        &mBrowser->GetModel(), nullptr, mBrowser.get(), true, [](const std::string&) { return true; },
        [](std::function<void()> call) {
            juce::MessageManager::callAsync(std::move(call));
            return true;
        });
    ASSERT_TRUE(store.Import(archive.string()));
    EXPECT_TRUE(store.mMessageRan);
    EXPECT_TRUE(store.PlaylistExists("Live"));
}

TEST_F(PlaylistImportTest, HostileArchivesAndFilesAreRefusedWholeAndLeaveNothingBehind)
{
    const std::string uuid = "0a1b-2c3d-4e5f-6789";
    // Builds the playlist's JSON by joining text. The songs argument goes in raw and must itself
    // be a JSON array such as "[]"; the names are not escaped, which lets a case pass ".." or
    // "x/y" unchanged.
    const auto file = [&](const std::string& name, const std::string& songs, const std::string& instrument) {
        return R"({"idx":0,"instrument":")" + instrument + R"(","name":")" + name + R"(","songs":)" + songs +
               R"(,"version":2})";
    };
    // Each archive is written just before its import: they all carry the name Gig.vplst.
    using Files = std::vector<std::pair<std::string, std::string>>;
    struct Case
    {
        std::string what;
        Files files; // none: a plain file that is no zip archive
        std::string message;
        std::string detail = {}; // the line goes on with this, the parser's own text after the path
    };
    const std::string invalid = "Invalid Json file : ";
    const std::vector<Case> cases {
        {"not a zip", {}, "Couldn't unzip : "},
        {"no JSON file", {{"Gig/Intro/" + uuid + "/p", "x"}}, "The playlist doesn't contain any JSON file : "},
        {"not JSON",
         {{"Gig/Gig.json", "{\"instrument\": "}},
         "Failed to load : ",
         "Gig.json : [json.exception.parse_error"},
        {"no instrument", {{"Gig/Gig.json", R"({"name":"Gig"})"}}, invalid},
        {"other instrument", {{"Gig/Gig.json", file("Gig", "[]", "Other")}}, "Wrong instrument : \"Other\" | Zorvek"},
        {"song named ..",
         {{"Gig/Gig.json", file("Gig", R"([{"idx":0,"name":"..","presets":[]}])", "Zorvek")}},
         invalid},
        {"song named x/y",
         {{"Gig/Gig.json", file("Gig", R"([{"idx":0,"name":"x/y","presets":[]}])", "Zorvek")}},
         invalid},
        {"bad uuid",
         {{"Gig/Gig.json",
           file("Gig", R"([{"idx":0,"name":"S","presets":[{"idx":0,"name":"p","path":"/x","uuid":".."}]}])",
                "Zorvek")}},
         invalid},
    };
    for (const auto& c : cases)
    {
        // A case without files gets plain text under the archive's name, so the unzip step is what
        // fails.
        const fs::path archive = c.files.empty() ? mDir.Write("in/Gig.vplst", "not a zip")
                                                 : Archive("Gig.vplst", c.files);
        // A new capture for each case, so a line logged for an earlier archive cannot satisfy this
        // one's check.
        testkit::LogCapture log("playlists debug\n");
        EXPECT_FALSE(mStore->Import(archive.string())) << c.what;
        EXPECT_TRUE(log.Contains("[PlaylistController::Import] " + c.message)) << c.what;
        if (!c.detail.empty())
        {
            // Looked for on its own, because the path of the unpacked file stands between the
            // message and the parser's text and is not spelled out here.
            EXPECT_TRUE(log.Contains(c.detail)) << c.what;
        }
        EXPECT_FALSE(fs::exists(mDir.Path() / "Zorvek/Playlists/Gig")) << c.what;
        EXPECT_FALSE(mStore->PlaylistExists("Gig")) << c.what;
        EXPECT_TRUE(StagingLeft().empty()) << c.what;
        // The cases use x in a song name and as a preset path; neither may turn into a file or
        // folder at the library root.
        EXPECT_FALSE(fs::exists(mDir.Path() / "x")) << c.what;
    }
}

// A move of the install that reports success but leaves nothing at its target fails the import with the move's
// line, once, and leaves nothing installed: the playlist's folder, and under a new name its renamed file.
TEST_F(PlaylistImportTest, AnInstallMoveThatLeavesNothingAtItsTargetFails)
{
    const fs::path archive = Archive(
        "Gig.vplst", {{"Gig/Gig.json", R"({"idx":0,"instrument":"Zorvek","name":"Gig","songs":[],"version":2})"}});
    const fs::path playlists = mDir.Path() / "Zorvek/Playlists";
    const struct
    {
        const char* what;
        // Creates an empty "Gig" beforehand, which forces the import to "Gig (1)" and so adds the
        // second move, the one that renames the JSON file.
        bool nameTaken;
        // The moves that report success and do nothing; the others move.
        const char* skippedExtension;
        // The end of the expected line, with the tail of the source and the full target. The
        // source's start is left out, as the folder move begins in a staging folder whose name the
        // test does not know.
        std::string lineEnd;
        fs::path installed;
    } cases[] = {
        {"the folder", false, "", "/Gig to " + (playlists / "Gig").generic_string(), playlists / "Gig"},
        {"the renamed file", true, ".json",
         "/Gig (1)/Gig.json to " + (playlists / "Gig (1)/Gig (1).json").generic_string(), playlists / "Gig (1)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The successful import that ends each case leaves a playlist behind, which would take the
        // name in the next one.
        fs::remove_all(playlists);
        if (c.nameTaken)
            fs::create_directories(playlists / "Gig");
        const std::string skipped = c.skippedExtension;
        // Picks the move to fake by the source's extension. The folder "Gig" has none, so "" skips
        // the folder move; with ".json" the folder really moves and only Gig.json to "Gig
        // (1).json" is skipped.
        mStore->SetInstallMove([skipped](const fs::path& from, const fs::path& to, std::error_code& error) {
            if (from.extension() == skipped)
                return true;
            fs::rename(from, to, error);
            return !error;
        });
        {
            testkit::LogCapture log("playlists debug\n");
            EXPECT_FALSE(mStore->Import(archive.string()));
            // The two spaces before the colon belong to the logged text.
            const auto lines = log.Containing("[PlaylistController::Import] Failed to rename  : ");
            // An assertion rather than an expectation, since the next lines read lines[0].
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, "error");
            EXPECT_TRUE(lines[0].message.ends_with(c.lineEnd)) << lines[0].message;
            // In the second case the folder had already been moved into place when the rename
            // failed, so the import has to take it away again.
            EXPECT_FALSE(fs::exists(c.installed));
            EXPECT_FALSE(mStore->PlaylistExists(c.installed.filename().string()));
            EXPECT_TRUE(StagingLeft().empty());
        }
        // A null function brings back the real move. The same archive then installs under the very
        // name that failed, which shows that the failed run left neither a file nor a taken name.
        mStore->SetInstallMove(nullptr);
        EXPECT_TRUE(mStore->Import(archive.string()));
        // The JSON file carries its folder's name: Gig/Gig.json in the first case, "Gig (1)/Gig
        // (1).json" in the second.
        EXPECT_TRUE(fs::is_regular_file(c.installed / (c.installed.filename().string() + ".json")));
    }
}

// Under a new name every entry folder the archive holds gets a new uuid; an entry without its folder does not
// stop the import.
TEST_F(PlaylistImportTest, ARenamedImportGivesEveryEntryFolderANewUuid)
{
    // The archive below holds a folder for this uuid; the other one appears in the JSON only.
    const std::string kept = "0a1b-2c3d-4e5f-6789";
    const std::string missing = "1111-2222-3333-4444";
    // Takes the bytes of a real preset, so that the entry with a folder can be read after the
    // import.
    std::ifstream preset(WritePreset("a"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(preset)), std::istreambuf_iterator<char>());
    const std::string json = R"({"idx":0,"instrument":"Zorvek","name":"Live","songs":[{"idx":0,"name":"Intro",)"
                             R"("presets":[{"idx":0,"name":"a","path":"/x","uuid":")" +
                             kept + R"("},{"idx":1,"name":"q","path":"/y","uuid":")" + missing +
                             R"("}]}],"version":2})";
    const fs::path archive = Archive("Live.vplst", {{"Live/Live.json", json}, {"Live/Intro/" + kept + "/a", bytes}});
    // Takes the name "Live", so the import has to rename the playlist and with it the entry
    // folders.
    fs::create_directories(mDir.Path() / "Zorvek/Playlists/Live");
    ASSERT_TRUE(mStore->Import(archive.string()));
    PlaylistFile copy("Live (1)", "Zorvek", mBrowser.get(), &mBrowser->GetModel(), true, false);
    ASSERT_EQ(copy.mData.songs.size(), 1u);
    // What becomes of the entry without a folder is left open; only the first entry, which has
    // one, is looked at.
    ASSERT_FALSE(copy.mData.songs[0].presets.empty());
    const auto& moved = copy.mData.songs[0].presets[0];
    EXPECT_NE(moved.uuid, kept);
    EXPECT_TRUE(fs::is_regular_file(copy.FullPath(moved.path))) << moved.path;
    // The folder must have moved to the new uuid, not been copied, or the old one would remain
    // beside it.
    EXPECT_FALSE(fs::exists(mDir.Path() / "Zorvek/Playlists/Live (1)/Intro" / kept));
    EXPECT_TRUE(StagingLeft().empty());
}

TEST_F(PlaylistImportTest, AnArchiveNamedOtherwiseInstallsUnderItsTopFolderName)
{
    const fs::path archive = Archive(
        "Other.vplst", {{"Live/Live.json", R"({"idx":0,"instrument":"Zorvek","name":"Live","songs":[],"version":2})"}});
    testkit::LogCapture log("playlists debug\n");
    ASSERT_TRUE(mStore->Import(archive.string()));
    // The line names the top folder first and the archive's stem second, although the folder's
    // name is the one that is kept.
    EXPECT_TRUE(log.Contains("[PlaylistController::Import] Playlist filename has been changed from Live to Other"));
    EXPECT_TRUE(mStore->PlaylistExists("Live"));
    EXPECT_FALSE(mStore->PlaylistExists("Other"));
    EXPECT_TRUE(fs::is_regular_file(mDir.Path() / "Zorvek/Playlists/Live/Live.json"));
    EXPECT_TRUE(StagingLeft().empty());

    // The browser's "My Playlists" entries follow once the posted calls ran.
    Drain();
    std::vector<std::string> entries;
    for (const auto& category : mBrowser->GetBrowseRoot().mChildren)
        if (category->mName == "My Playlists")
            for (const auto& entry : category->mChildren)
                entries.push_back(entry->mName);
    // Comparing the whole list also catches a duplicate entry or one under the archive's name.
    EXPECT_EQ(entries, (std::vector<std::string> {"Live"}));
}

TEST_F(PlaylistImportTest, ASecondImportIsRefusedAndShutdownDuringAnImportCancelsIt)
{
    // 40 MiB of one letter pack into a small archive but take time to unpack, so the import is
    // still under way during the next steps.
    std::string big(40u * 1024u * 1024u, 'z');
    const fs::path archive = Archive("Big.vplst", {{"Big/Big.json", "{}"}, {"Big/S/0a1b-2c3d-4e5f-6789/p", big}});
    bool delivered = false;
    ASSERT_TRUE(mStore->ImportAsync(archive.string(), [&](bool) { delivered = true; }));
    testkit::LogCapture log("playlists debug\n");
    // Refused at once, not queued behind the first: the controller runs one import at a time.
    EXPECT_FALSE(mStore->Import(archive.string()));
    EXPECT_TRUE(log.Contains("[PlaylistController::Import] An import is already running"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Destroys the controller in mid-import. The staging folder is checked right afterwards, so
    // the destructor may not return before the import has stopped and cleaned up.
    mStore.reset();
    // Gives a result that was already queued its chance to run. Without this, the flag would stay
    // false even if such a call still reached the callback.
    Drain();
    EXPECT_FALSE(delivered) << "no result reaches a controller that is gone";
    EXPECT_TRUE(StagingLeft().empty());
    EXPECT_FALSE(fs::exists(mDir.Path() / "Zorvek/Playlists/Big"));
}

TEST_F(PlaylistImportTest, LegacyConcertArchivesInstallAsPlaylistsUnderFreeNames)
{
    // Writes a readable preset to a scratch file and returns its bytes, so an archive can hold it
    // under any entry name; Outro/a below holds the preset named "c".
    const auto preset = [&](const std::string& name) {
        PresetData record;
        record.mId.mName = name;
        record.mId.mInstrumentId = 87;
        record.mId.mType = "Bass";
        const fs::path path = mDir.Path() / "scratch" / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(PresetData::WritePresetFile(path, record));
        return xml_tools::ReadWholeFile(path);
    };
    // Each playlist element of the concert becomes one song. The path sub/b covers a preset in a
    // folder below its song.
    const std::string concert = "<rootnode><playlist name=\"Intro\"><preset path=\"a\"/><preset path=\"sub/b\"/>"
                                "</playlist><playlist name=\"Outro\"><preset path=\"a\"/></playlist></rootnode>";
    // The top folder is named with its extension, as in "Old.vplst"; the playlist's name is taken
    // without it.
    const auto legacy = [&](const std::string& file, const std::string& top) {
        return Archive(file, {{top + "/Playlist/plugin.concert.xml", concert},
                              {top + "/Playlist/Intro/a", preset("a")},
                              {top + "/Playlist/Intro/sub/b", preset("b")},
                              {top + "/Playlist/Outro/a", preset("c")}});
    };
    // By the archive's stem, twice, then by the top folder of an archive named otherwise.
    const fs::path old = legacy("Old.vplst", "Old.vplst");
    ASSERT_TRUE(mStore->Import(old.string()));
    // The same archive again: "Old" is now taken, so this one becomes "Old (1)".
    ASSERT_TRUE(mStore->Import(old.string()));
    ASSERT_TRUE(mStore->Import(legacy("Other.vplst", "Gig.vplst").string()));
    for (const std::string name : {"Old", "Old (1)", "Gig"})
    {
        ASSERT_TRUE(mStore->PlaylistExists(name)) << name;
        std::vector<PlaylistSong> songs;
        mStore->GetSongs(name, songs);
        ASSERT_EQ(songs.size(), 2u) << name;
        EXPECT_EQ(songs[0].name, "Intro");
        EXPECT_EQ(songs[1].name, "Outro");
        ASSERT_EQ(songs[0].presets.size(), 2u) << name;
        // The folder in sub/b does not become part of the entry's name.
        EXPECT_EQ(songs[0].presets[1].name, "b");
        PlaylistFile file(name, "Zorvek", mBrowser.get(), &mBrowser->GetModel(), true, false);
        ASSERT_EQ(file.mData.songs.size(), 2u);
        for (const auto& song : file.mData.songs)
            for (const auto& entry : song.presets)
            {
                const std::string copy = file.FullPath(entry.path);
                // Each entry must point into the playlist's own folder, not at the scratch files
                // or the unpacked archive.
                EXPECT_TRUE(copy.starts_with((mDir.Path() / "Zorvek/Playlists" / name).string())) << copy;
                EXPECT_FALSE(mBrowser->GetModel().GetPresetKey(copy).empty()) << copy;
            }
    }
    EXPECT_TRUE(StagingLeft().empty());

    // A concert naming a file outside its folder, or no concert at all, installs nothing.
    const std::vector<std::pair<std::string, fs::path>> refused {
        {"Couldn't UpdatePathPresetToMove : ",
         Archive("Climb.vplst", {{"Climb.vplst/Playlist/plugin.concert.xml",
                                  "<rootnode><playlist name=\"S\"><preset path=\"../../x\"/></playlist></rootnode>"},
                                 {"Climb.vplst/x", preset("x")}})},
        {"Couldn't parse : ", Archive("Empty.vplst", {{"Empty.vplst/Playlist/other.xml", "<rootnode/>"}})},
    };
    // In Climb.vplst the path resolves from Playlist/S/../../x to Climb.vplst/x. That file is in
    // the archive and readable, so the refusal is about where it lies, not about a missing file.
    for (const auto& [message, archive] : refused)
    {
        testkit::LogCapture log("playlists debug\n");
        EXPECT_FALSE(mStore->Import(archive.string())) << archive;
        EXPECT_TRUE(log.Contains("[PlaylistController::ImportLegacy] " + message)) << archive;
        // Located at the import itself.
        EXPECT_TRUE(log.Contains("[ImportLegacy] [PlaylistController::ImportLegacy] " + message)) << archive;
        // The stem is the name the playlist would have got, "Climb" or "Empty".
        EXPECT_FALSE(fs::exists(mDir.Path() / "Zorvek/Playlists" / archive.stem())) << archive;
        EXPECT_TRUE(StagingLeft().empty());
    }
    EXPECT_FALSE(fs::exists(mDir.Path() / "x"));
}

TEST_F(PlaylistImportTest, TheHostsImportKnowsThePresetsOfEveryInstrumentAndLeavesTheirRowsAlone)
{
    const std::string path = WritePreset("Other");
    PresetBrowserModel& model = mBrowser->GetModel();
    const std::string key = model.GetPresetKey(path);
    ASSERT_FALSE(key.empty());
    // Reads the instrument of this one row; it is run after the import scan to see whether the row
    // was rewritten.
    const SqlText instrument("SELECT instrument_key FROM Preset_Id WHERE key_id = ?", {int64_t(std::stoll(key))});
    // The row of an unchanged file that belongs to another instrument, as the multi-instrument host's do.
    model.GetDatabase().Execute(
        SqlText("UPDATE Preset_Id SET instrument_key = 12 WHERE key_id = ?", {int64_t(std::stoll(key))}));
    // A key other than the row's 12, so that the scan meets a preset that belongs to another
    // instrument.
    mStore->mInstrumentKey = "60";
    ASSERT_TRUE(mStore->ProcessPresetsFromImport());
    // Indexing the file again would have written its own instrument over the 12 set above.
    EXPECT_EQ(model.GetDatabase().ExecuteInt(instrument), 12) << "the unchanged file was indexed again";
}
