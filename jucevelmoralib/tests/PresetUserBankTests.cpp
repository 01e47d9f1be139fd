// Deleting presets and deleting or renaming user banks: refused names change nothing, nothing outside the
// presets folder is touched, and a renamed bank keeps the files its rows do not list.
#include "PresetLibraryFixture.h"

#include "testkit/LogCapture.h"

#include <fstream>

namespace presetlist
{
namespace
{
// Every file and folder below the root with its size, for before-and-after comparisons.
std::map<std::string, uintmax_t> Snapshot(const fs::path& root)
{
    // Paths are stored relative to the root and sorted by the map, so two snapshots compare equal
    // whatever order the iterator visits entries in. Equality covers names and file sizes, not
    // contents; a folder counts as size 0.
    std::map<std::string, uintmax_t> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries[entry.path().lexically_relative(root).string()] = entry.is_regular_file() ? entry.file_size() : 0;
    return entries;
}

class PresetUserBankTest : public PresetLibraryTest
{
protected:
    void SetUp() override
    {
        PresetLibraryTest::SetUp();
        // The seam puts the shared folder below mDir, so a pack image touched by a rename or
        // delete shows up in the same snapshot as the presets.
        mController = MakeController(7, nullptr, [this](PresetBrowserControllerSeams& seams) {
            seams.sharedFolder = (mDir.Path() / "shared").string();
        });
        mBrowser.Add("List Packs Filter");
        mBrowser.Add("List Types Filter");
        mController->setBrowserComponent(&mBrowser);
        // Both presets exist as a file in the bank folder and as a database row holding its path.
        // The file comes first, and a failed write ends SetUp before its row is added.
        for (const char* name : {"Sub", "Growl"})
        {
            PresetData record;
            record.mId.mName = name;
            record.mId.mPackName = "Bass 1";
            record.mId.mInstrumentId = 87;
            record.mId.mType = "Bass";
            record.mId.mSoundDesigner = "Ann";
            ASSERT_TRUE(PresetData::WritePresetFile(BankFolder("Bass 1") / name, record));
            mController->AddOrUpdatePreset(record.mId, (BankFolder("Bass 1") / name).string(), 0, true);
        }
        // A file the database does not list.
        std::ofstream(BankFolder("Bass 1") / "notes.txt") << "keep me";
        fs::create_directories(mDir.Path() / "shared/images/kx8_images/packs");
        std::ofstream(mDir.Path() / "shared/images/kx8_images/packs/Bass 1.png") << "png";
        // A preset beside the presets folder, listed by a row.
        PresetData outside;
        // This record claims the pack "Bass 1" although its file lives elsewhere, so renaming or
        // deleting that bank meets a row whose file it has to leave alone.
        outside.mId.mName = "Outside";
        outside.mId.mPackName = "Bass 1";
        outside.mId.mInstrumentId = 87;
        outside.mId.mType = "Bass";
        outside.mId.mSoundDesigner = "Ann";
        mOutsideFile = mOutside.Path() / "Outside";
        ASSERT_TRUE(PresetData::WritePresetFile(mOutsideFile, outside));
        mController->AddOrUpdatePreset(outside.mId, mOutsideFile.string(), 0, true);
    }
    void TearDown() override
    {
        // The controller was given a pointer to mBrowser, and mController is inherited, so it
        // would otherwise outlive the view, which is destroyed with the derived part of the
        // fixture. The view is detached first, then the controller goes.
        mController->ClearBrowserComponent();
        mController.reset();
    }
    fs::path BankFolder(const std::string& bank) const { return mDir.Path() / "Zorvek/User" / bank; }
    int64_t RowsOfBank(const std::string& bank)
    {
        return mController->GetModel().GetDatabase().ExecuteInt64(SqlText(
            "SELECT COUNT(*) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE p.name = ?", {bank}));
    }

    testkit::TempDir mOutside;
    fs::path mOutsideFile;
    FakeBrowserView mBrowser;
};

TEST_F(PresetUserBankTest, RefusedBanksAndPathsChangeNothing)
{
    const auto before = Snapshot(mDir.Path());
    const auto outsideBefore = Snapshot(mOutside.Path());
    const int64_t rows = PresetRows();
    // "Bass 9" is free and has the same form as the accepted "Bass 2", so a refused rename can be
    // put down to the first argument.
    for (const char* bank : {"../../x", "a/b", "", "..", "Factory", "Unknown"})
    {
        EXPECT_FALSE(mController->DeleteUserBank(bank)) << bank;
        EXPECT_FALSE(mController->RenameUserBank(bank, "Bass 9")) << bank;
    }
    for (const char* bank : {"../../x", "a/b", "", ".."})
        EXPECT_FALSE(mController->RenameUserBank("Bass 1", bank)) << bank;
    // Onto an existing user bank.
    EXPECT_FALSE(mController->RenameUserBank("Bass 1", "Acid"));
    EXPECT_FALSE(mController->RenameUserBank("Tonarium Factory", "Bass 9"));
    // A row whose file lies outside the presets folder: the file stays, so does the row.
    const std::string key = mController->GetModel().GetPresetKey(mOutsideFile.string());
    ASSERT_FALSE(key.empty());
    EXPECT_FALSE(mController->DeletePreset(key, mOutsideFile.string()));
    // The path is judged, not just the row: the same key comes with a path that starts at mDir and
    // climbs out through "..".
    EXPECT_FALSE(mController->DeletePreset(key, (mDir.Path() / "../elsewhere").string()));
    EXPECT_EQ(Snapshot(mDir.Path()), before);
    EXPECT_EQ(Snapshot(mOutside.Path()), outsideBefore);
    EXPECT_EQ(PresetRows(), rows);
}

TEST_F(PresetUserBankTest, ABankIsRenamedWithAllItsFilesAndThenDeleted)
{
    const auto outsideBefore = Snapshot(mOutside.Path());
    ASSERT_TRUE(mController->RenameUserBank("Bass 1", "Bass 2"));
    EXPECT_FALSE(fs::exists(BankFolder("Bass 1")));
    // "notes.txt" has no row, so finding it under the new name shows that the whole folder moved,
    // not just the listed presets.
    for (const char* name : {"Sub", "Growl", "notes.txt"})
        EXPECT_TRUE(fs::exists(BankFolder("Bass 2") / name)) << name;
    EXPECT_TRUE(fs::exists(mDir.Path() / "shared/images/kx8_images/packs/Bass 2.png"));
    PresetDataId id;
    // The pack name is kept in the preset file as well as in the database. This reads the file
    // itself, the lookup by path below asks the controller, and both have to name the new bank.
    ASSERT_TRUE(PresetData::ReadPresetId(BankFolder("Bass 2") / "Sub", id, 0));
    EXPECT_EQ(id.mPackName, "Bass 2");
    EXPECT_EQ(mController->GetPresetDataIdByPath((BankFolder("Bass 2") / "Growl").string()).mPackName, "Bass 2");
    const auto banks = mController->GetUserPackNames();
    EXPECT_EQ(std::count(banks.begin(), banks.end(), "Bass 2"), 1);
    EXPECT_EQ(std::count(banks.begin(), banks.end(), "Bass 1"), 0);

    // This works on the bank as renamed, so the rows must already hold the new paths; with stale
    // ones Sub and Growl would be left on disk.
    ASSERT_TRUE(mController->DeleteUserBank("Bass 2"));
    EXPECT_FALSE(fs::exists(BankFolder("Bass 2") / "Sub"));
    EXPECT_FALSE(fs::exists(BankFolder("Bass 2") / "Growl"));
    // The file no row lists keeps the folder.
    EXPECT_TRUE(fs::exists(BankFolder("Bass 2") / "notes.txt"));
    EXPECT_FALSE(fs::exists(mDir.Path() / "shared/images/kx8_images/packs/Bass 2.png"));
    // The row of the file outside the presets folder keeps its pack row; its file is untouched.
    EXPECT_EQ(Snapshot(mOutside.Path()), outsideBefore);
    EXPECT_TRUE(fs::exists(BankFolder("Acid") / "Init"));
}

TEST_F(PresetUserBankTest, DeletingSelectedRowsMovesTheSelectionToANeighbour)
{
    Query();
    const auto& rows = mController->GetModel().GetResultList();
    // Index and path are copied before the delete because rows may refer to the list that changes.
    // With 5 rows last is 4; afterwards 4 rows are left and row 3 is selected.
    const int last = static_cast<int>(rows.size()) - 1;
    const std::string lastPath = rows.back().mFilePath;
    // The view's selection and the model's current preset both point at the last row, so no row
    // follows and the selection has to move up.
    mController->GetModel().SetCurrentPreset(rows.back(), rows.back().mFilePath, last);
    mBrowser.selectedIndices = {last};
    mController->DeleteSelectedPresets();
    EXPECT_FALSE(fs::exists(lastPath));
    EXPECT_EQ(static_cast<int>(mController->GetModel().GetResultList().size()), last);
    ASSERT_FALSE(mBrowser.selectedRow.empty());
    EXPECT_EQ(mBrowser.selectedRow.back(), last - 1);

    // A preset whose file went by hand still loses its rows.
    const PresetListEntry first = mController->GetModel().GetResultList().front();
    // first is a copy, so its key and path stay usable after the row is gone. A file that is
    // already missing is no failure: the call answers true.
    fs::remove(first.mFilePath);
    EXPECT_TRUE(mController->DeletePreset(std::to_string(first.mKey), first.mFilePath));
    EXPECT_TRUE(mController->GetModel().GetPresetKey(first.mFilePath).empty());
}

TEST_F(PresetUserBankTest, AFailedRemoveAnswersFalseWithALocatedLineAndKeepsTheRowsDeleted)
{
    testkit::LogCapture log("preset debug\n");
    // A folder that still holds a file cannot be removed as a preset file.
    const fs::path stuck = BankFolder("Bass 1") / "Stuck";
    fs::create_directories(stuck);
    std::ofstream(stuck / "inside") << "x";
    // The key belongs to Sub while the path names the stuck folder, so the row can be deleted
    // although the file removal fails.
    const std::string key = mController->GetModel().GetPresetKey((BankFolder("Bass 1") / "Sub").string());
    ASSERT_FALSE(key.empty());
    EXPECT_FALSE(mController->DeletePreset(key, stuck.string()));
    EXPECT_TRUE(fs::exists(stuck / "inside"));
    // A false answer does not mean that nothing changed: the rows are already gone and are not put
    // back.
    EXPECT_TRUE(mController->GetModel().GetPresetKey((BankFolder("Bass 1") / "Sub").string()).empty());
    const auto lines = log.Containing("Failed to remove preset " + key + " with error : ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().level, "error");
    EXPECT_EQ(lines.front().message.rfind("PresetBrowserControllerBanks.cpp:", 0), 0u) << lines.front().message;
    EXPECT_NE(lines.front().message.find(" [DeletePreset] Failed to remove preset "), std::string::npos);
}
} // namespace
} // namespace presetlist
