// One instrument folder's scan: which entries are read, what a new or changed file writes, the pack filter,
// the playlist branch and the hidden flag of what the scan writes.
#include "DatabaseTestSupport.h"

#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "testkit/LogCapture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

namespace
{
class FolderScanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PresetBrowserControllerSeams seams;
        seams.model.libraryPath = dbtest::ShimPath();
        seams.readPresetId = [this](const fs::path& path, PresetDataId& id, unsigned flags) {
            mRead.push_back(path.filename().string());
            return PresetData::ReadPresetId(path, id, flags);
        };
        seams.resourcesFolder = (Folder() / "resources").string();
        seams.knownFileRow = [this](const std::string& path) {
            if (mRowHook)
                mRowHook(path);
        };
        mController = std::make_unique<PresetBrowserController>(nullptr, seams);
        mController->Open((mDir.Path() / "db.db3").string(), {"Zorvek"});
    }

    fs::path Folder() const { return mDir.Path() / "Zorvek"; }

    fs::path Write(const fs::path& relative, const std::string& pack, const std::string& designer = "Ada",
                   const std::vector<int32_t>& productIds = {})
    {
        PresetData record;
        record.mId.mProductIds = productIds;
        record.mId.mName = relative.filename().string();
        record.mId.mPackName = pack;
        record.mId.mInstrumentId = 87;
        record.mId.mSoundDesigner = designer;
        record.mId.mType = "Bass";
        record.mId.mSubtype = "Sub Bass";
        const fs::path path = Folder() / relative;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(PresetData::WritePresetFile(path, record));
        return path;
    }

    bool Scan(const std::string& packFilter = "", bool hideAll = false)
    {
        mRead.clear();
        PresetBrowserController::KnownPresetFiles known;
        mController->FillPathsAndStamps(known, PresetBrowserController::kInstrumentId);
        return mController->processPresetsFiles(Folder().generic_string(), known, packFilter, hideAll);
    }

    std::string Column(const std::string& column, const std::string& name)
    {
        return mController->GetModel().GetDatabase().ExecuteText(
            SqlText("SELECT " + column + " FROM Preset_Id WHERE name = ?", {name}));
    }

    std::vector<std::string> RowNames()
    {
        std::vector<std::string> names;
        mController->GetModel().GetDatabase().Execute("SELECT name FROM Preset_Id ORDER BY name",
                                                      Database::NameListCallback, &names);
        return names;
    }

    testkit::TempDir mDir;
    std::unique_ptr<PresetBrowserController> mController;
    std::vector<std::string> mRead;
    std::function<void(const std::string&)> mRowHook;
};

TEST_F(FolderScanTest, AMissingFolderIsLoggedAndChangesNothing)
{
    testkit::LogCapture log("preset error\n");
    const std::string missing = (mDir.Path() / "Nowhere").generic_string();
    PresetBrowserController::KnownPresetFiles known;
    EXPECT_FALSE(mController->processPresetsFiles(missing, known, "", false));
    EXPECT_TRUE(log.Contains("[DIR NOT FOUND] Cannot process presets " + missing));
    EXPECT_TRUE(RowNames().empty());
}

// A known row that cannot be taken is logged and left out; the rows after it are still read.
TEST_F(FolderScanTest, AKnownRowThatFailsIsLoggedAndTheOthersAreStillRead)
{
    const std::string first = Write("User/Acid/One", "Acid").generic_string();
    const std::string second = Write("User/Acid/Two", "Acid").generic_string();
    ASSERT_TRUE(Scan());
    std::vector<std::string> offered;
    mRowHook = [&](const std::string& path) {
        offered.push_back(path);
        if (offered.size() == 1)
            throw std::runtime_error("no room");
    };
    testkit::LogCapture log("database error\n");
    PresetBrowserController::KnownPresetFiles known;
    mController->FillPathsAndStamps(known, PresetBrowserController::kInstrumentId);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_TRUE(log.Contains("[FillPathsAndStamps] Failed to get data for preset with file_path -> " + offered[0]));
    EXPECT_EQ(known.size(), 1u);
    EXPECT_EQ(known.count(offered[1]), 1u);
    EXPECT_NE(std::find(offered.begin(), offered.end(), first), offered.end());
    EXPECT_NE(std::find(offered.begin(), offered.end(), second), offered.end());
}

TEST_F(FolderScanTest, NewFilesAreReadOnceAndAKnownRowWithoutATimeIsLeftAlone)
{
    Write("User/Acid/Named", "Acid");
    const fs::path unnamed = Write("User/Acid/Nobody", "Acid", "");
    EXPECT_TRUE(Scan());
    EXPECT_EQ(mRead.size(), 2u);
    // A preset without a designer takes its file name.
    EXPECT_EQ(mController->GetModel().GetDatabase().ExecuteText(
                  "SELECT sd.name FROM Preset_Id pi JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer "
                  "WHERE pi.name = 'Nobody'"),
              "Nobody");
    EXPECT_FALSE(Scan());
    EXPECT_TRUE(mRead.empty());

    // Without a stored time the row is never brought up to date, however the file changes.
    mController->GetModel().GetDatabase().Execute("UPDATE Preset_Id SET time_last_save = '' WHERE name = 'Nobody'");
    const struct timespec times[2] = {{1800000000, 0}, {1800000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, unnamed.c_str(), times, 0), 0);
    EXPECT_FALSE(Scan());
    EXPECT_TRUE(mRead.empty());
    EXPECT_EQ(Column("time_last_save", "Nobody"), "");
}

TEST_F(FolderScanTest, ThePackFilterComparesWholeNamesWithoutCase)
{
    Write("User/BASS/In", "BASS");
    Write("User/Bassline/Out", "Bassline");
    Write("Factory/bass/Also in", "bass");
    EXPECT_TRUE(Scan("bass"));
    EXPECT_EQ(RowNames(), (std::vector<std::string> {"Also in", "In"}));
}

TEST_F(FolderScanTest, ThePlaylistBranchTakesEachSlotsFirstPresetAndRemovesStrayFiles)
{
    const fs::path playlists = Folder() / "Playlists";
    Write("User/Acid/Shown", "Acid");
    fs::create_directories(playlists / "Live/Song/Slot A");
    std::ofstream(playlists / "Live/Song/Slot A/a unreadable") << "not a preset";
    Write("Playlists/Live/Song/Slot A/b first", "Acid");
    Write("Playlists/Live/Song/Slot A/c second", "Acid");
    std::ofstream(playlists / "stray") << "x";
    Write("Playlists/Live/In the playlist folder", "Acid");
    Write("Playlists/Live/Song/In the song folder", "Acid");

    EXPECT_TRUE(Scan());
    EXPECT_FALSE(fs::exists(playlists / "stray"));
    EXPECT_TRUE(fs::exists(playlists / "Live/In the playlist folder"));
    EXPECT_TRUE(fs::exists(playlists / "Live/Song/In the song folder"));
    // The unreadable file is passed over for the next one; the slot's other files are not visited.
    EXPECT_EQ(RowNames(), (std::vector<std::string> {"Shown", "b first"}));
    EXPECT_EQ(std::count(mRead.begin(), mRead.end(), "c second"), 0);
    EXPECT_EQ(Column("hide_in_browser", "b first"), "1");
    EXPECT_EQ(Column("hide_in_browser", "Shown"), "0");
}

TEST_F(FolderScanTest, AChangedFileRewritesItsRowAndReplacesItsProductIds)
{
    const fs::path changed = Write("User/Acid/Changed", "Acid", "Ada", {3});
    Write("User/Acid/Untouched", "Acid");
    EXPECT_TRUE(Scan());
    Database& db = mController->GetModel().GetDatabase();
    const std::string key = Column("key_id", "Changed");
    const std::string path = Column("file_path", "Changed");
    db.Execute(SqlText("INSERT INTO Preset_ProductIds (preset_key, product_id) VALUES (?, 99)", {key}));
    db.Execute("UPDATE Preset_Id SET comment = 'old'");

    Write("User/Acid/Changed", "Acid", "Ada", {7, 3, 7});
    const struct timespec times[2] = {{1800000000, 0}, {1800000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, changed.c_str(), times, 0), 0);
    EXPECT_TRUE(Scan());
    EXPECT_EQ(mRead, std::vector<std::string> {"Changed"});
    EXPECT_EQ(db.ExecuteText(SqlText("SELECT group_concat(product_id) FROM (SELECT product_id FROM "
                                     "Preset_ProductIds WHERE preset_key = ? ORDER BY product_id)",
                                     {key})),
              "3,7");
    EXPECT_EQ(Column("time_last_save", "Changed"), "1800000000");
    EXPECT_EQ(Column("comment", "Changed"), "");
    EXPECT_EQ(Column("comment", "Untouched"), "old");
    EXPECT_EQ(Column("key_id", "Changed"), key);
    EXPECT_EQ(Column("file_path", "Changed"), path);

    // The preset's deletion takes its product ids along.
    mController->GetModel().DeletePresetRows(key, true);
    EXPECT_EQ(db.ExecuteInt("SELECT COUNT(*) FROM Preset_ProductIds"), 0);
}

// Rows are committed 33 at a time, however long a batch takes: every statement is slowed here so that a
// batch bounded by time would end sooner.
TEST_F(FolderScanTest, NewRowsAreWrittenInBatchesOf33)
{
    for (int i = 0; i < 70; ++i)
        Write("User/Acid/P" + std::to_string(i), "Acid");
    Database& db = mController->GetModel().GetDatabase();
    const auto step = db.step;
    db.step = [step](sqlite3_stmt* statement) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return step(statement);
    };
    testkit::LogCapture log("database notice\n");
    EXPECT_TRUE(Scan());
    db.step = step;
    std::vector<int> batches;
    int rows = 0;
    for (const auto& line : log.Lines())
    {
        if (line.message.rfind("[execute] INSERT OR REPLACE INTO Preset_Id", 0) == 0)
            ++rows;
        else if (line.message == "[execute] COMMIT" && rows > 0)
        {
            batches.push_back(rows);
            rows = 0;
        }
    }
    EXPECT_EQ(batches, (std::vector<int> {33, 33, 4}));
    EXPECT_EQ(RowNames().size(), 70u);
}

TEST_F(FolderScanTest, HideAllHidesEveryRowTheScanWrites)
{
    const fs::path changed = Write("User/Acid/Changed", "Acid");
    EXPECT_TRUE(Scan());
    EXPECT_EQ(Column("hide_in_browser", "Changed"), "0");
    Write("User/Acid/Added", "Acid");
    const struct timespec times[2] = {{1800000000, 0}, {1800000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, changed.c_str(), times, 0), 0);
    EXPECT_TRUE(Scan("", true));
    EXPECT_EQ(Column("hide_in_browser", "Changed"), "1");
    EXPECT_EQ(Column("hide_in_browser", "Added"), "1");
}
} // namespace
