// Legacy host projects moved into playlists: hostile projects refused, a sound one beside them imported, the
// backup verified before the projects go, and the population going on whatever the import met.
#include "BrowserTestSupport.h"

#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Json/PlaylistFile.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistLegacyImporter.h"
#include "jucevelmoralib/src/UserPresets/PopulationCompanions.h"
#include "testkit/LogCapture.h"
#include "testkit/RawZip.h"
#include "testkit/SpecialFiles.h"

#include <Poco/Zip/Compress.h>
#include <Poco/Zip/ZipArchive.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

using namespace JuceVelmoraLib;
using namespace JuceVelmoraLib::UserPresets;
namespace fs = std::filesystem;

namespace
{
// Passes the first bytes to the file, then drops the rest while reporting success, as a lost write would.
class FailingAfterBuffer : public std::streambuf
{
public:
    // The limit counts bytes from the start of the file; it must be reached by the archive under
    // test, or the write is complete and nothing fails.
    FailingAfterBuffer(const fs::path& path, size_t limit) : mFile(path, std::ios::binary), mLimit(limit) {}

protected:
    // The buffer has no put area, so single characters arrive here and are passed on as one-byte
    // blocks. An eof argument carries no character and is answered with success.
    int_type overflow(int_type c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    // Keeps what still fits and claims the whole block. With a limit of 1024, a block of 1000 is
    // kept, the next of 100 leaves 24 in the file and still returns 100, and later ones leave
    // none.
    std::streamsize xsputn(const char* data, std::streamsize count) override
    {
        // mWritten never grows past mLimit, so the unsigned difference cannot wrap.
        const auto kept = static_cast<std::streamsize>(std::min(static_cast<size_t>(count), mLimit - mWritten));
        mFile.write(data, kept);
        mWritten += static_cast<size_t>(kept);
        return count;
    }

private:
    std::ofstream mFile;
    size_t mLimit;
    size_t mWritten = 0;
};

// Makes the buffer usable as an output stream that owns it.
class FailingStream : public std::ostream
{
public:
    // The base is built before mBuffer, so it starts with no buffer and in a bad state. Setting
    // the buffer in the body attaches it and clears that state.
    FailingStream(const fs::path& path, size_t limit) : std::ostream(nullptr), mBuffer(path, limit) { rdbuf(&mBuffer); }

private:
    FailingAfterBuffer mBuffer;
};

// Writes every byte, the one at the offset altered, as a medium that corrupts silently would; seeks as a file.
class FlippingBuffer : public std::streambuf
{
public:
    // The offset counts from the start of the file. A negative one matches no position and leaves
    // all bytes as they are.
    FlippingBuffer(const fs::path& path, std::streamoff offset) : mOffset(offset)
    {
        mFile.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
    }

protected:
    int_type overflow(int_type c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    // Works on a copy, as the caller's data is const. With offset 2048, a block of 100 bytes
    // written at position 2000 gets its byte 48 altered; a block that ends at 2048 is left alone,
    // because that byte belongs to the next one.
    std::streamsize xsputn(const char* data, std::streamsize count) override
    {
        std::string bytes(data, static_cast<size_t>(count));
        if (mOffset >= mPosition && mOffset < mPosition + count)
            bytes[static_cast<size_t>(mOffset - mPosition)] ^= 0x5a;
        // Advances by what the file really took, so a short write does not shift the place of the
        // altered byte.
        const std::streamsize written = mFile.sputn(bytes.data(), count);
        mPosition += written;
        return written;
    }
    // A zip writer may go back to fill in an entry's header. The position has to follow such
    // jumps, or the wrong byte would be altered afterwards.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        return Moved(mFile.pubseekoff(off, dir, which));
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return Moved(mFile.pubseekpos(position, which));
    }
    // Passes a flush on to the file; the base version would do nothing and leave bytes in the
    // file's own buffer.
    int sync() override { return mFile.pubsync(); }

private:
    // Takes over the position of a successful seek. A failed one returns -1 and leaves the file
    // where it was, so the tracked position stays too.
    pos_type Moved(pos_type position)
    {
        if (position != pos_type(off_type(-1)))
            mPosition = position;
        return position;
    }
    std::filebuf mFile;
    std::streamoff mOffset;
    std::streamoff mPosition = 0;
};

class FlippingStream : public std::ostream
{
public:
    // Takes an unsigned offset, yet a test passes -1: it wraps to the largest value and, where
    // both types have 64 bits, becomes -1 again in the buffer, which alters nothing.
    FlippingStream(const fs::path& path, size_t offset) : std::ostream(nullptr), mBuffer(path, offset)
    {
        rdbuf(&mBuffer);
    }

private:
    FlippingBuffer mBuffer;
};

// Keeps the legacy projects and their backup under resources, and the library with the new
// playlists in the test folder itself. The first test relies on this split to tell what the import
// may write where.
class PlaylistLegacyImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mBrowser = dbtest::StartBrowser(mDir.Path());
        fs::create_directories(Projects());
    }

    void TearDown() override
    {
        // Both hooks are static and outlive the test. Cleared here, they cannot reach the next
        // test even when an assertion ended this one early.
        PlaylistLegacyImporter::BackupStreamFactory() = {};
        PlaylistLegacyImporter::FolderRemover() = {};
    }

    fs::path Resources() const { return mDir.Path() / "resources"; }
    fs::path Projects() const { return Resources() / "projects"; }
    // The first folder holds the projects and gets the backup, the second is the root that
    // receives the playlists.
    PlaylistLegacyImporter::Folders Folders() const { return {Resources(), mDir.Path()}; }

    // The bytes of a readable bass preset.
    std::string PresetBytes(const std::string& name)
    {
        PresetData record;
        record.mId.mName = name;
        record.mId.mInstrumentId = 87;
        record.mId.mType = "Bass";
        const fs::path path = mDir.Path() / "scratch" / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(PresetData::WritePresetFile(path, record));
        // The scratch file stays on disk and counts in Files(), so make all presets before taking
        // a snapshot of the whole folder.
        return xml_tools::ReadWholeFile(path);
    }

    // Builds a concert with one playlist. Names and paths are put in unescaped, so they must hold
    // no quotes or markup, while "../../.." gets through as it is.
    static std::string Concert(const std::string& playlist, const std::vector<std::string>& paths)
    {
        std::string xml = "<rootnode><playlist name=\"" + playlist + "\" notes=\"n\">";
        for (const auto& path : paths)
            xml += "<preset path=\"" + path + "\"/>";
        return xml + "</playlist></rootnode>";
    }

    // A deflated project archive in the projects folder.
    fs::path Deflated(const std::string& fileName, const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::ostringstream bytes;
        {
            Poco::Zip::Compress zip(bytes, true);
            for (const auto& [name, data] : files)
            {
                std::istringstream input(data);
                zip.addFile(input, Poco::DateTime(), Poco::Path(name, Poco::Path::PATH_UNIX));
            }
            // The central directory is written here, so the bytes are complete only from this
            // point on.
            zip.close();
        }
        return Write(fileName, bytes.str());
    }

    fs::path Write(const std::string& fileName, const std::string& bytes)
    {
        const fs::path path = Projects() / fileName;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Every file below the test folder but the database's, with its contents.
    std::map<std::string, std::string> Files() const
    {
        // Links are listed but not followed, and whatever is no regular file gets empty contents,
        // so a link or device left by an import shows up without being read. Folders are left out.
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(mDir.Path()))
            if (!fs::is_directory(entry.symlink_status()) && !entry.path().filename().string().starts_with("db.db3"))
                files[fs::relative(entry.path(), mDir.Path()).generic_string()] =
                    fs::is_regular_file(entry.symlink_status()) ? xml_tools::ReadWholeFile(entry.path()) : "";
        return files;
    }

    testkit::TempDir mDir;
    dbtest::ScopedProgramData mProgramData;
    std::unique_ptr<PresetBrowserController> mBrowser;
};
} // namespace

TEST_F(PlaylistLegacyImportTest, HostileProjectsAreRefusedAndASoundProjectBesideThemImports)
{
    using testkit::RawZip;
    const std::string preset = PresetBytes("a");
    const std::string concert = Concert("Set", {"a"});
    // The import looks for this marker in the projects folder; the population test shows that a
    // marker with no project beside it counts as a failure.
    mDir.Write("resources/projects/project_info.xml", "<info/>");
    // A file next to the projects folder, which has to survive the removal of that folder.
    mDir.Write("resources/keep.txt", "resources");
    // The sound project is stored under another folder name, which the import renames.
    Deflated("Good.vplst", {{"Old.trconcert/Playlist/plugin.concert.xml", Concert("Set", {"a", "sub/b", "missing"})},
                            {"Old.trconcert/Playlist/Set/a", preset},
                            {"Old.trconcert/Playlist/Set/sub/b", PresetBytes("b")}});
    // Lies inside the test folder, so an entry unpacked to its absolute path would be noticed and
    // would touch nothing else.
    const fs::path absolute = mDir.Path() / "absolute-x";
    struct Case
    {
        // The archive's stem. For ".." the file is named "...vplst", whose stem is the two dots.
        std::string project;
        std::string archive;
        std::string message;
    };
    // These are built as raw zips so they can hold entries with climbing or absolute names. In
    // "Link" the mode 0120777, in the upper 16 bits, marks a Unix symbolic link; "Huge" declares
    // 0x80000000 bytes, 2 GiB, for a small preset. The last three unpack, and are refused for
    // their name or because no preset is left to move.
    const std::vector<Case> cases {
        {"Up", RawZip({{"Up.vplst/Playlist/plugin.concert.xml", concert}, {"../evil", preset}}), "Failed to unzip "},
        {"Abs", RawZip({{"Abs.vplst/Playlist/plugin.concert.xml", concert}, {absolute.string(), preset}}),
         "Failed to unzip "},
        {"Link",
         RawZip({{"Link.vplst/Playlist/plugin.concert.xml", concert},
                 {"Link.vplst/Playlist/Set/a", "/etc/passwd", 0120777u << 16}}),
         "Failed to unzip "},
        {"Huge",
         RawZip({{"Huge.vplst/Playlist/plugin.concert.xml", concert},
                 {"Huge.vplst/Playlist/Set/a", preset, 0, 0x80000000u}}),
         "Failed to unzip "},
        {"..", RawZip({{"...vplst/Playlist/plugin.concert.xml", concert}, {"...vplst/Playlist/Set/a", preset}}),
         "Invalid name"},
        {"Dots",
         RawZip({{"Dots.vplst/Playlist/plugin.concert.xml", Concert("../../..", {"a"})}, {"Dots.vplst/a", preset}}),
         "No preset to move"},
        {"Climb",
         RawZip({{"Climb.vplst/Playlist/plugin.concert.xml", Concert("Set", {"../../x"})},
                 {"Climb.vplst/Playlist/Set/a", preset},
                 {"Climb.vplst/x", preset}}),
         "No preset to move"},
    };
    for (const auto& c : cases)
        Write(c.project + ".vplst", c.archive);
    // Taken after the last input is written; whatever is new later comes from the import.
    const auto before = Files();

    testkit::LogCapture log("init debug\n");
    LegacyImportResult result;
    // Refused projects do not make the import fail as long as it can go on with the others.
    ASSERT_TRUE(PlaylistLegacyImporter::ImportLegacyTRQ(result, Folders()));

    ASSERT_EQ(result.size(), 1u);
    // The key comes from the archive's file name, not from the folder "Old.trconcert" inside it.
    ASSERT_EQ(result.count("Good"), 1u);
    const auto& playlists = result["Good"];
    ASSERT_EQ(playlists.size(), 1u);
    EXPECT_EQ(playlists[0].name, "Set");
    EXPECT_EQ(playlists[0].notes, "n");
    // All three entries are kept, the one without a file included, so the playlist keeps its
    // length and order.
    ASSERT_EQ(playlists[0].presets.size(), 3u);
    const fs::path target = mDir.Path() / "Zorvek/Playlists/Good/Set";
    // Each preset is copied into a folder named by its uuid, which lets two presets of the same
    // name stand in one song.
    EXPECT_EQ(playlists[0].presets[0].path, (target / playlists[0].presets[0].uuid / "a").generic_string());
    EXPECT_EQ(playlists[0].presets[1].name, "b");
    PresetDataId copied;
    EXPECT_TRUE(PresetData::ReadPresetId(playlists[0].presets[0].path, copied, 0));
    EXPECT_EQ(copied.mName, "a");
    EXPECT_TRUE(fs::is_regular_file(playlists[0].presets[1].path));
    EXPECT_EQ(playlists[0].presets[2].path, "missing") << "an unreadable entry keeps its legacy path";
    EXPECT_TRUE(log.Contains("[ImportLegacyTRQ::UpdatePathPresetToMove] Preset "));

    for (const auto& c : cases)
    {
        EXPECT_TRUE(log.Contains(c.message)) << c.project;
        // For ".." the path would be Zorvek itself, which exists because the sound project was
        // installed there.
        if (c.project != "..")
        {
            EXPECT_FALSE(fs::exists(mDir.Path() / "Zorvek/Playlists" / c.project)) << c.project;
        }
    }
    EXPECT_TRUE(log.Contains("Failed to unzip " + (Projects() / "Up.vplst").generic_string()));
    EXPECT_TRUE(log.Contains("Failed to unzip " + (Projects() / "Link.vplst").generic_string()));
    // The path is logged as joined, not resolved. It leads to Climb.vplst/x, a file the archive
    // does hold, so it is refused for leaving the playlist's folder.
    EXPECT_TRUE(log.Contains("Preset " + (Projects() / "Climb/Climb.vplst/Playlist/Set/../../x").generic_string() +
                             " could not be read"));

    // Nothing new outside the target root and the backup; the projects folder is gone, the rest stays.
    const auto after = Files();
    for (const auto& [name, data] : after)
        if (!before.count(name))
        {
            EXPECT_TRUE(name.starts_with("Zorvek/Playlists/Good/Set/") || name == "resources/ProjectsBackup.zip")
                << name;
        }
    for (const auto& [name, data] : before)
        if (!name.starts_with("resources/projects/"))
        {
            // A file that has vanished makes at() throw, which fails the test just as changed
            // contents do.
            EXPECT_EQ(after.at(name), data) << name;
        }
    EXPECT_FALSE(fs::exists(Projects()));
    EXPECT_FALSE(fs::exists(absolute));
    EXPECT_FALSE(fs::exists(mDir.Path() / "evil"));
    // The backup is written under this name first, so it must be gone once the backup is in place.
    EXPECT_FALSE(fs::exists(Resources() / ".ProjectsBackup.zip.tmp"));

    // The backup holds every project archive, the refused ones included.
    std::ifstream backup(Resources() / "ProjectsBackup.zip", std::ios::binary);
    Poco::Zip::ZipArchive archive(backup);
    std::set<std::string> names;
    // Lists the names in the central directory. Folders have entries of their own, ending in a
    // slash.
    for (auto it = archive.headerBegin(); it != archive.headerEnd(); ++it)
        names.insert(it->first);
    EXPECT_TRUE(names.count("projects/"));
    EXPECT_TRUE(names.count("projects/project_info.xml"));
    EXPECT_TRUE(names.count("projects/Good.vplst"));
    for (const auto& c : cases)
        EXPECT_TRUE(names.count("projects/" + c.project + ".vplst")) << c.project;
}

TEST_F(PlaylistLegacyImportTest, ProjectsStayWhenTheBackupCannotBeVerified)
{
    mDir.Write("resources/projects/project_info.xml", "<info/>");
    mDir.Write("resources/ProjectsBackup.zip", "older backup");
    // Incompressible content, so the archive passes the writer's limit.
    std::string noise;
    // A generator with a fixed start, so each run gets the same bytes. Unsigned arithmetic wraps
    // at 32 bits and the top byte is used: from 1 the next value is 1103527590, whose top byte is
    // 65.
    for (uint32_t x = 1; noise.size() < 8192;)
        noise += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    Deflated("Gig.vplst", {{"Gig.vplst/Playlist/plugin.concert.xml", Concert("Set", {"a"})},
                           {"Gig.vplst/Playlist/Set/a", PresetBytes("a")},
                           {"Gig.vplst/Playlist/Set/noise", noise}});
    // Only resources is compared, as the playlists copied before the backup failed stay in the
    // library.
    const auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const auto& [name, data] : Files())
            if (name.starts_with("resources/"))
                files[name] = data;
        return files;
    };
    const auto before = snapshot();
    PlaylistLegacyImporter::BackupStreamFactory() = [](const fs::path& path) {
        // Only 1024 bytes reach the file while the writer sees no error, so checking the stream's
        // state would not reveal the loss.
        return std::make_unique<FailingStream>(path, 1024);
    };

    testkit::LogCapture log("init debug\n");
    LegacyImportResult result;
    // The presets are converted before the backup, so the result is false although playlists were
    // already copied.
    EXPECT_FALSE(PlaylistLegacyImporter::ImportLegacyTRQ(result, Folders()));
    EXPECT_TRUE(log.Contains("[ImportLegacyTRQ::BackupFolder] Couldn't archive : \n" +
                             (Resources() / "ProjectsBackup.zip").generic_string()));
    EXPECT_EQ(snapshot(), before) << "projects and the older backup stay byte-identical";

    // A later run with a working writer imports again, under a suffixed name beside the first copies.
    PlaylistLegacyImporter::BackupStreamFactory() = {};
    // Emptied so that the names below can only come from the second run.
    result.clear();
    EXPECT_TRUE(PlaylistLegacyImporter::ImportLegacyTRQ(result, Folders()));
    // The first run's copies still hold the name "Gig", so the retry neither overwrites nor mixes
    // with them.
    EXPECT_EQ(result.count("Gig (1)"), 1u);
    EXPECT_FALSE(fs::exists(Projects()));
}

TEST_F(PlaylistLegacyImportTest, EachConvertedPlaylistIsWrittenWithOneLogLine)
{
    // Two playlists of the same name within one project; they end up as a single song, as the last
    // checks show.
    const LegacyImportResult result {{"Solo", {LegacyPlaylist {0, "Set", "", {}}, LegacyPlaylist {1, "Set", "", {}}}}};
    testkit::LogCapture log("playlists debug\n");
    PlaylistController::CreatePlaylistsFromLegacy(result, mBrowser.get(), "Zorvek", true);
    // Counts the line to make sure the file is saved once for the project and not once for each of
    // its songs.
    EXPECT_EQ(log.Containing("Saving playlist Solo").size(), 1u);
    PlaylistFile file("Solo", "Zorvek", mBrowser.get(), &mBrowser->GetModel(), true, false);
    ASSERT_EQ(file.mData.songs.size(), 1u);
    EXPECT_EQ(file.mData.songs[0].name, "Set");
}

TEST_F(PlaylistLegacyImportTest, ThePopulationWritesTheImportedPlaylistAndGoesOnWhenTheImportFails)
{
    mDir.Write("resources/projects/project_info.xml", "<info/>");
    Deflated("Gig.vplst", {{"Gig.vplst/Playlist/plugin.concert.xml", Concert("Set", {"a", "b"})},
                           {"Gig.vplst/Playlist/Set/a", PresetBytes("a")},
                           {"Gig.vplst/Playlist/Set/b", PresetBytes("b")}});
    // Starts a new browser on the same database, the way a program start would, with the
    // companions that bring in legacy playlists.
    const auto populate = [&] {
        // The previous browser has to go first, so that two of them never have the database open
        // at once.
        mBrowser.reset();
        auto browser = std::make_unique<PresetBrowserController>(nullptr, dbtest::BrowserSeams(mDir.Path()));
        browser->Open((mDir.Path() / "db.db3").string(), {"Zorvek"});
        auto companions = std::make_unique<PlaylistsAndTagsCompanions>(browser.get());
        browser->SetCompanions(companions.get());
        browser->Start(false);
        // The companions are destroyed when this function returns while the browser lives on, so
        // its pointer to them is cleared before.
        browser->SetCompanions(nullptr);
        return browser;
    };
    mBrowser = populate();
    // Only reads what the population wrote. Posted calls are accepted and dropped, since nothing
    // here waits for them.
    PlaylistController store(
        &mBrowser->GetModel(), nullptr, mBrowser.get(), true, [](const std::string&) { return true; },
        [](std::function<void()>) { return true; });
    ASSERT_TRUE(store.PlaylistExists("Gig"));
    std::vector<PlaylistSong> songs;
    store.GetSongs("Gig", songs);
    ASSERT_EQ(songs.size(), 1u);
    EXPECT_EQ(songs[0].name, "Set");
    ASSERT_EQ(songs[0].presets.size(), 2u);
    EXPECT_EQ(songs[0].presets[1].name, "b");
    EXPECT_FALSE(fs::exists(Projects()));

    // A marker without any project makes the import fail; the population still indexes the library.
    mDir.Write("resources/projects/project_info.xml", "<info/>");
    PresetData record;
    record.mId.mName = "later";
    record.mId.mPackName = "Bank";
    record.mId.mInstrumentId = 87;
    record.mId.mType = "Bass";
    // An ordinary user preset, new since the first population, so a key for it can only come from
    // the second one.
    const fs::path later = mDir.Path() / "Zorvek/User/Bank/later";
    fs::create_directories(later.parent_path());
    ASSERT_TRUE(PresetData::WritePresetFile(later, record));
    testkit::LogCapture log("init debug\n");
    mBrowser = populate();
    EXPECT_TRUE(log.Contains("[PresetBrowserController::populateDatabase] Couldn't parse legacy playlists"));
    EXPECT_TRUE(log.Contains("No project detected"));
    // The library is indexed although the legacy import reported a failure in the same run.
    EXPECT_FALSE(mBrowser->GetModel().GetPresetKey(later.string()).empty());
    // After a failed import the projects folder must stay, as no backup of it was made.
    EXPECT_TRUE(fs::exists(Projects() / "project_info.xml"));
}

TEST_F(PlaylistLegacyImportTest, TheBackupIsReadBackBeforeItReplacesTheOlderOne)
{
    // Incompressible content, so the altered byte lands in the stored data of the entry.
    std::string noise;
    for (uint32_t x = 7; noise.size() < 8192;)
        noise += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    // Not a real archive: BackupFolder packs the files as they are and never opens a project.
    mDir.Write("resources/projects/Gig.vplst", noise);
    mDir.Write("resources/projects/sub/notes.txt", "notes");
    mDir.Write("resources/ProjectsBackup.zip", "older backup");
    const std::string archive = (Resources() / "ProjectsBackup.zip").generic_string();

    // The write itself succeeds; only reading the archive back shows the damage.
    PlaylistLegacyImporter::BackupStreamFactory() = [](const fs::path& path) {
        // The noise takes up about 8192 bytes even when packed, so offset 2048 falls well inside
        // its data and not in a header.
        return std::make_unique<FlippingStream>(path, 2048);
    };
    testkit::LogCapture log("init debug\n");
    EXPECT_FALSE(PlaylistLegacyImporter::BackupFolder(archive, Projects().generic_string()));
    EXPECT_TRUE(log.Contains("[ImportLegacyTRQ::BackupFolder] Couldn't archive : \n" + archive));
    // The older backup is replaced only after the new one has passed, so a damaged one must leave
    // it untouched.
    EXPECT_EQ(xml_tools::ReadWholeFile(archive), "older backup");
    EXPECT_FALSE(fs::exists(Resources() / ".ProjectsBackup.zip.tmp"));

    // The same writer leaving every byte alone gives a backup that passes.
    PlaylistLegacyImporter::BackupStreamFactory() = [](const fs::path& path) {
        // No byte has the offset -1, so this run uses the same stream and differs only in the
        // missing damage. It shows that the failure above came from the altered byte.
        return std::make_unique<FlippingStream>(path, -1);
    };
    ASSERT_TRUE(PlaylistLegacyImporter::BackupFolder(archive, Projects().generic_string()));
    std::ifstream backup(archive, std::ios::binary);
    Poco::Zip::ZipArchive zip(backup);
    std::set<std::string> names;
    for (auto it = zip.headerBegin(); it != zip.headerEnd(); ++it)
        names.insert(it->first);
    // Names start at the backed-up folder's own name, and subfolders are listed too, so unpacking
    // restores the folder as a whole.
    EXPECT_EQ(names,
              (std::set<std::string> {"projects/", "projects/Gig.vplst", "projects/sub/", "projects/sub/notes.txt"}));
    EXPECT_TRUE(fs::exists(Projects() / "Gig.vplst")) << "the backup leaves its folder";
}

// A FIFO, a device or a folder named as the backup's temporary file: the backup is refused at once, with its line,
// and the older backup stays.
TEST_F(PlaylistLegacyImportTest, ASpecialFileInPlaceOfTheBackupsTemporaryIsRefusedAtOnce)
{
    mDir.Write("resources/projects/Gig.vplst", "gig");
    mDir.Write("resources/ProjectsBackup.zip", "older backup");
    const std::string archive = (Resources() / "ProjectsBackup.zip").generic_string();
    const fs::path temporary = Resources() / ".ProjectsBackup.zip.tmp";
    for (const auto kind : {testkit::SpecialKind::Fifo, testkit::SpecialKind::Device, testkit::SpecialKind::Folder})
    {
        SCOPED_TRACE(testkit::NameOf(kind));
        // The file from the previous round is still there and is replaced by the next kind.
        testkit::MakeInPlace(temporary, kind);
        testkit::LogCapture log("init debug\n");
        // Opening a FIFO for writing blocks until someone reads from it, so a plain call could
        // hang the test instead of failing it.
        EXPECT_FALSE(testkit::WithoutWaiting<bool>(
            temporary, [&] { return PlaylistLegacyImporter::BackupFolder(archive, Projects().generic_string()); }));
        EXPECT_TRUE(log.Contains("[ImportLegacyTRQ::BackupFolder] Couldn't archive : \n" + archive));
        EXPECT_EQ(xml_tools::ReadWholeFile(archive), "older backup");
    }
}

// A folder that cannot be removed is reported by the kind of failure and the folder stays.
TEST_F(PlaylistLegacyImportTest, ClearPathReportsEachKindOfFailure)
{
    const fs::path folder = Resources() / "old";
    fs::create_directories(folder / "inner");
    // Ends in a space, after which the cases add either ": " and the path or "(Unknown Error)"
    // with the path in quotes.
    const std::string prefix = "[ImportLegacyTRQ::ClearPath] Failed to delete old playlist directory ";
    struct Case
    {
        const char* what;
        // Stands in for the real removal. It may report through the error code or throw, and
        // ClearPath has to turn both into false and a log line.
        std::function<void(const fs::path&, std::error_code&)> remover;
        std::string line;
    };
    const Case cases[] = {
        {"error code",
         [](const fs::path&, std::error_code& error) { error = std::make_error_code(std::errc::permission_denied); },
         prefix + ": " + folder.generic_string() + ": " + std::make_error_code(std::errc::permission_denied).message()},
        {"file-system exception",
         [](const fs::path& path, std::error_code&) {
             // The exception's own text also holds the operation and the path; the expected line
             // carries just the message of its error code, in the same form as the first case.
             throw fs::filesystem_error("remove", path, std::make_error_code(std::errc::device_or_resource_busy));
         },
         prefix + ": " + folder.generic_string() + ": " +
             std::make_error_code(std::errc::device_or_resource_busy).message()},
        {"other exception", [](const fs::path&, std::error_code&) { throw std::runtime_error("boom"); },
         prefix + "(Unknown Error) : \"" + folder.generic_string() + "\""},
    };
    for (const Case& c : cases)
    {
        PlaylistLegacyImporter::FolderRemover() = c.remover;
        testkit::LogCapture log("init debug\n");
        EXPECT_FALSE(PlaylistLegacyImporter::ClearPath(folder, Resources())) << c.what;
        EXPECT_TRUE(log.Contains(c.line)) << c.what;
        // None of these removers deletes anything, so a missing folder would mean that ClearPath
        // had removed it some other way.
        EXPECT_TRUE(fs::is_directory(folder)) << c.what;
    }
    // An empty function selects the real removal again. The same folder, with "inner" still in it,
    // is then deleted, so the failures came from the removers and not from the folder.
    PlaylistLegacyImporter::FolderRemover() = {};
    EXPECT_TRUE(PlaylistLegacyImporter::ClearPath(folder, Resources()));
    EXPECT_FALSE(fs::exists(folder));
}
