#include "jucevelmoralib/src/Json/JsonFile.h"
#include "jucevelmoralib/src/Json/PlaylistData.h"
#include "jucevelmoralib/src/Playlists/PlaylistRecords.h"

#include "testkit/LogCapture.h"
#include "testkit/ScopedFileSizeLimit.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace
{
using JuceVelmoraLib::JsonData::Playlist;

class TestPlaylistFile : public JuceVelmoraLib::JsonFile<Playlist>
{
public:
    explicit TestPlaylistFile(const std::string& path) : JsonFile(path, nullptr, nullptr) {}
    bool Save() override { return SerializeJsonFile(mPath, mData); }
    bool UpdateDatabase() override { return true; }
};

const char* kValid = R"({"idx":3,"instrument":"Zorvek","name":"Live","songs":[{"idx":0,"name":"Intro","presets":[)"
                     R"({"idx":0,"name":"Bass.x","path":"/Zorvek/Playlists/Live/Intro/0a1b-2c3d-4e5f-6789/Bass.x",)"
                     R"("uuid":"0a1b-2c3d-4e5f-6789"}]}],"version":2})";

std::string Nested(int depth)
{
    return R"({"idx":0,"instrument":"","name":"","version":2,"songs":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}";
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}
} // namespace

TEST(JsonFileTests, ReadsAValidFileAndWritesItBackAsOneSortedCompactLine)
{
    testkit::TempDir dir;
    const auto path = dir.Write("Live/Live.json", kValid);
    TestPlaylistFile file(path.string());
    EXPECT_EQ(file.mName, "Live");
    ASSERT_EQ(file.mData.songs.size(), 1u);
    EXPECT_EQ(file.mData.idx, 3);
    EXPECT_EQ(file.mData.songs[0].presets[0].uuid, "0a1b-2c3d-4e5f-6789");
    std::filesystem::remove(path);
    ASSERT_TRUE(file.Save());
    EXPECT_EQ(testkit::ReadFile(path), kValid);
}

TEST(JsonFileTests, AMissingFileKeepsTheDefaultsSilentlyAndSavingCreatesItsFolders)
{
    testkit::TempDir dir;
    testkit::LogCapture log("preset debug\n");
    const auto path = dir.Path() / "a" / "b" / "New.json";
    TestPlaylistFile file(path.string());
    EXPECT_EQ(file.mData, Playlist {});
    EXPECT_TRUE(file.mJson.is_null());
    EXPECT_TRUE(log.Lines().empty());
    ASSERT_TRUE(file.Save());
    EXPECT_EQ(testkit::ReadFile(path), R"({"idx":0,"instrument":"","name":"","songs":[],"version":2})");
}

TEST(JsonFileTests, ExtraKeysAreIgnoredAndIntegersAcceptBooleansAndTruncatedFloats)
{
    testkit::TempDir dir;
    const auto path = dir.Write("P.json", R"({"idx":2.9,"instrument":"","name":"","songs":[],"version":true,"x":1})");
    TestPlaylistFile version1(path.string());
    EXPECT_EQ(version1.mData.version, 1);
    EXPECT_EQ(version1.mData.idx, 0) << "a version 1 file has no index";
    dir.Write("P.json", R"({"idx":2.9,"instrument":"","name":"","songs":[],"version":2,"x":1})");
    TestPlaylistFile file(path.string());
    EXPECT_EQ(file.mData.idx, 2);
    ASSERT_TRUE(file.Save());
    EXPECT_EQ(testkit::ReadFile(path).find("\"x\""), std::string::npos);
}

TEST(JsonFileTests, HostileOrInvalidFilesAreRefusedWithTheirLogLineAndKeepTheDefaults)
{
    testkit::TempDir dir;
    const auto fifo = dir.Path() / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto big = dir.Path() / "big.json";
    {
        std::ofstream out(big);
        out << "[\"" << std::string(17u * 1024u * 1024u, 'a') << "\"]";
    }
    std::filesystem::create_directory(dir.Path() / "folder.json");
    struct Case
    {
        std::string what;
        std::filesystem::path path;
    };
    const std::vector<Case> cases {
        {"a FIFO", fifo},
        {"17 MiB", big},
        {"a folder", dir.Path() / "folder.json"},
        {"40 nested arrays", dir.Write("deep.json", Nested(40))},
        {"an idx of 1e300",
         dir.Write("huge.json", R"({"idx":1e300,"instrument":"","name":"","songs":[],"version":2})")},
        {"a negative overflow",
         dir.Write("neg.json", R"({"idx":-3000000000,"instrument":"","name":"","songs":[],"version":2})")},
        {"an empty object", dir.Write("empty.json", "{}")},
        {"an empty file", dir.Write("zero.json", "")},
        {"truncated text", dir.Write("cut.json", std::string(kValid).substr(0, 40))},
        {"a number for a name", dir.Write("kind.json", R"({"idx":0,"instrument":"","name":5,"songs":[],"version":2})")},
    };
    for (const auto& c : cases)
    {
        testkit::LogCapture log("preset debug\n");
        TestPlaylistFile file(c.path.string());
        EXPECT_EQ(file.mData, Playlist {}) << c.what;
        EXPECT_EQ(log.Containing("[INVALID JSON] The json file is not valid " + file.mPath).size(), 1u) << c.what;
    }
    TestPlaylistFile shallow(dir.Write("ok.json", Nested(20)).string());
    EXPECT_EQ(shallow.mData.version, 2) << "a deep but bounded document is read";
}

TEST(JsonFileTests, AnUnreadableFileIsKeptAsideBeforeItsDefaultsReplaceIt)
{
    testkit::TempDir dir;
    const std::string truncated = std::string(kValid).substr(0, 40);
    const std::string wrongKind = R"({"idx":0,"instrument":"","name":5,"songs":[],"version":2})";
    for (const std::string& text : {std::string("{}"), truncated, wrongKind})
    {
        const auto path = dir.Write("Live/Live.json", text);
        testkit::LogCapture log("preset debug\n");
        TestPlaylistFile file(path.string());
        EXPECT_EQ(testkit::ReadFile(path.string() + ".bad"), text);
        EXPECT_EQ(log.Containing("is kept as " + file.mPath + ".bad").size(), 1u) << text;
        ASSERT_TRUE(file.Save());
        EXPECT_EQ(testkit::ReadFile(path), R"({"idx":0,"instrument":"","name":"","songs":[],"version":2})");
        EXPECT_EQ(testkit::ReadFile(path.string() + ".bad"), text) << "the copy outlives the write";
        std::filesystem::remove(path.string() + ".bad");
    }
    // Nothing is copied for a readable file, a missing one, a folder or a FIFO.
    const auto fifo = dir.Path() / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.Path() / "folder.json");
    for (const auto& path :
         {dir.Write("Good/Good.json", kValid), dir.Path() / "none.json", dir.Path() / "folder.json", fifo})
    {
        TestPlaylistFile file(path.string());
        EXPECT_FALSE(std::filesystem::exists(path.string() + ".bad")) << path;
    }
}

TEST(JsonFileTests, AFailedWriteLeavesTheOldFileByteIdenticalWithNoTemporaryFile)
{
    testkit::TempDir dir;
    const auto path = dir.Write("Live/Live.json", kValid);
    {
        testkit::LogCapture log("preset debug\n");
        TestPlaylistFile file(path.string());
        file.mData.name = "bad \xff name";
        EXPECT_FALSE(file.Save());
        EXPECT_EQ(log.Containing("[INVALID JSON] The json data is not valid ").size(), 1u);
    }
    EXPECT_EQ(testkit::ReadFile(path), kValid);
    {
        testkit::LogCapture log("preset debug\n");
        TestPlaylistFile file(path.string());
        file.mData.songs.resize(200);
        testkit::ScopedFileSizeLimit limit(64);
        EXPECT_FALSE(file.Save()) << "a write that fails half-way";
    }
    EXPECT_EQ(testkit::ReadFile(path), kValid);
    EXPECT_EQ(FilesIn(path.parent_path()), std::vector<std::string> {"Live.json"});
}

TEST(PlaylistRecordsTests, TheFlatListPutsEachSongBeforeItsEntriesAndFindsTheSongOfARow)
{
    using namespace JuceVelmoraLib;
    PlaylistPresetInfo a;
    a.uuid = "aaaa-aaaa-aaaa-aaaa";
    PlaylistPresetInfo b;
    b.uuid = "bbbb-bbbb-bbbb-bbbb";
    std::vector<PlaylistSong> songs(3);
    songs[0].name = "Empty";
    songs[1].name = "Also empty";
    songs[2].name = "Full";
    songs[2].presets = {a, b};
    const auto items = MakePlaylistItems(songs);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_TRUE(items[0].isSong && items[1].isSong && items[2].isSong);
    EXPECT_EQ(SongOfItem(items, 4).name, "Full");
    EXPECT_EQ(SongOfItem(items, 4).presets.size(), 2u);
    EXPECT_EQ(SongOfItem(items, 1).name, "Also empty");
    EXPECT_EQ(SongOfItem(items, -1), PlaylistSong {});
    EXPECT_EQ(SongOfItem(items, 5), PlaylistSong {});
    EXPECT_EQ(FindItemByUuid(items, "bbbb-bbbb-bbbb-bbbb"), 4);
    EXPECT_EQ(FindItemByUuid(items, ""), -1);
    testkit::LogCapture log("playlists debug\n");
    const auto presets = PresetsAt(items, {4, 3, 9});
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].uuid, a.uuid);
    EXPECT_EQ(log.Containing("skips the row 9").size(), 1u);
}

TEST(PlaylistRecordsTests, EntryUuidsHaveFourLowerCaseHexGroups)
{
    for (const char* good : {"0a1b-2c3d-4e5f-6789", "ffff-0000-ffff-0000"})
        EXPECT_TRUE(JuceVelmoraLib::IsEntryUuid(good)) << good;
    for (const char* bad :
         {"", "..", "0A1B-2c3d-4e5f-6789", "0a1b-2c3d-4e5f-678", "0a1b/2c3d-4e5f-6789", "0a1b-2c3d-4e5f-67890"})
        EXPECT_FALSE(JuceVelmoraLib::IsEntryUuid(bad)) << bad;
}
