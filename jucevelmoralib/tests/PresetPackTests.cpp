// User packs made on disk and in the database, copies into a pack, the default preset's path, and pack
// names that would lead outside the presets folder.
#include "PresetLibraryFixture.h"

namespace presetlist
{
namespace
{
// Counts regular files at any depth. Directories don't add to the count, so a stray empty folder
// has to be looked for separately.
size_t CountFiles(const fs::path& root)
{
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

// The apostrophes in the name matter: spliced unescaped into an SQL string literal, the first one
// would end it.
TEST_F(PresetLibraryTest, CreatePackMakesTheFolderAndTheRowOnce)
{
    std::wstring folder;
    EXPECT_FALSE(mController->PackExists("Rock'n'Roll"));
    EXPECT_TRUE(mController->CreatePack("Rock'n'Roll", folder));
    EXPECT_TRUE(fs::is_directory(fs::path(folder)));
    EXPECT_EQ(fs::path(folder), mDir.Path() / "Zorvek/User/Rock'n'Roll");
    EXPECT_TRUE(mController->PackExists("Rock'n'Roll"));
    // Taken after the first creation, so the refused repeat below must leave this number
    // unchanged.
    const int packs = mController->GetModel().GetDatabase().ExecuteInt("SELECT COUNT(*) FROM Packs");
    EXPECT_FALSE(mController->CreatePack("Rock'n'Roll", folder));
    EXPECT_EQ(mController->GetModel().GetDatabase().ExecuteInt("SELECT COUNT(*) FROM Packs"), packs);
    EXPECT_FALSE(mController->CreatePack("Acid", folder));

    // A regular file takes the folder's name. This case throws, unlike the duplicate names above,
    // which return false. The temporary stream closes at the end of the statement, so the file
    // exists before the call.
    std::ofstream(mDir.Path() / "Zorvek/User/Blocker") << "x";
    try
    {
        mController->CreatePack("Blocker", folder);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Cannot create pack: Path already exists and is not a directory");
    }
}

TEST_F(PresetLibraryTest, PackNamesThatAreNoFolderNameAreRefused)
{
    // Both baselines are taken before the loop, so one comparison at the end covers all the
    // refused names.
    const size_t files = CountFiles(mDir.Path());
    const int packs = mController->GetModel().GetDatabase().ExecuteInt("SELECT COUNT(*) FROM Packs");
    // Joined to Zorvek/User, "../x" would land in Zorvek/x and "a/b" in a nested folder, while an
    // absolute path like "/tmp/x" replaces the left side of an fs::path join altogether.
    for (const std::string& name : std::vector<std::string> {"../x", "a/b", "", "..", "/tmp/x", "a\nb"})
    {
        SCOPED_TRACE(name);
        std::wstring folder;
        EXPECT_FALSE(mController->CreatePack(name, folder));
        PresetData record;
        // The source is a readable preset, which leaves the pack name as the reason for the
        // refusal.
        ASSERT_TRUE(PresetData::ReadPresetFile(mDir.Path() / "Zorvek/User/Acid/Init", record, 3));
        EXPECT_FALSE(mController->CopyPresetToPack(record, name));
    }
    // These catch folders created without a file in them, which CountFiles would miss.
    EXPECT_FALSE(fs::exists(mDir.Path() / "Zorvek/x"));
    EXPECT_FALSE(fs::exists(mDir.Path() / "x"));
    EXPECT_FALSE(fs::exists(mDir.Path() / "Zorvek/User/a"));
    EXPECT_EQ(CountFiles(mDir.Path()), files);
    EXPECT_EQ(mController->GetModel().GetDatabase().ExecuteInt("SELECT COUNT(*) FROM Packs"), packs);
}

TEST_F(PresetLibraryTest, CopiesIntoAPackAreWrittenOnceAndIndexed)
{
    std::wstring folder;
    ASSERT_TRUE(mController->CreatePack("Keep", folder));
    const std::string source = (mDir.Path() / "Zorvek/User/Acid/Init").string();
    // The second path names no file; the valid preset beside it must still be copied.
    mController->CopyPresetsToPack("Keep", {source, (mDir.Path() / "missing").string()});
    const fs::path copy = mDir.Path() / "Zorvek/User/Keep/Init";
    ASSERT_TRUE(fs::is_regular_file(copy));
    const auto copies = mController->GetPresetsByTypesAndPacks(2, "Keep", 1, "", 87, "", {}, false);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].mName, "Init");
    // User packs come first in name order and Factory last, although it would sort before "Keep".
    EXPECT_EQ(mController->GetPacksList().GetItems(), (Names {"Acid", "Dub", "Keep", "Factory"}));

    // A second copy of the same preset into the pack writes nothing.
    const auto written = fs::last_write_time(copy);
    PresetData record;
    ASSERT_TRUE(PresetData::ReadPresetFile(source, record, 3));
    EXPECT_FALSE(mController->CopyPresetToPack(record, "Keep"));
    // The false result alone would not show whether the file had been rewritten; the unchanged
    // write time does.
    EXPECT_EQ(fs::last_write_time(copy), written);
    EXPECT_EQ(mController->PresetExistsInDatabase(copies[0], true), 1);
    EXPECT_FALSE(mController->GetPresetFilePath(copies[0], true).empty());
    EXPECT_TRUE(mController->PresetNameExists("Init"));
    EXPECT_FALSE(mController->PresetNameExists("Nope"));

    EXPECT_EQ(mController->GetDefaultPresetName(), "Default");
    const std::string path = mController->GetFactoryDefaultPresetPath();
    EXPECT_EQ(path, (mController->GetModel().GetPresetRoot() / "Zorvek/Factory/Factory/Default").generic_string());
}
TEST_F(PresetLibraryTest, TheExistenceCheckCountsTheVisiblePresetsOfANameInAPack)
{
    // The same name in the factory and the user pack "Acid".
    PresetData record;
    ASSERT_TRUE(PresetData::ReadPresetFile(mDir.Path() / "Zorvek/User/Acid/Init", record, 3));
    // Only the factory flag changes, so both presets share name and pack and differ just in their
    // bank.
    record.mId.mIsFactory = true;
    const fs::path factory = mDir.Path() / "Zorvek/Factory/Acid/Init";
    fs::create_directories(factory.parent_path());
    ASSERT_TRUE(PresetData::WritePresetFile(factory, record));
    ASSERT_GT(mController->AddOrUpdatePreset(record.mId, factory.generic_string(), 0, true), 0);
    PresetDataId user = record.mId;
    user.mIsFactory = false;
    // With false the flag is ignored and both banks count, 1 + 1 = 2; with true only the bank of
    // the given id counts, giving 1 each.
    EXPECT_EQ(mController->PresetExistsInDatabase(user, false), 2);
    EXPECT_EQ(mController->PresetExistsInDatabase(user, true), 1);
    EXPECT_EQ(mController->PresetExistsInDatabase(record.mId, true), 1);

    // A hidden copy does not count.
    const std::string key = mController->GetModel().GetPresetKey(factory.string());
    // Must come before std::stoll, which throws on an empty string.
    ASSERT_FALSE(key.empty());
    mController->GetModel().GetDatabase().Execute(
        SqlText("UPDATE Preset_Id SET hide_in_browser = 1 WHERE key_id = ?", {int64_t(std::stoll(key))}));
    // Hiding the factory row takes one from each count that included it: 2 becomes 1 across both
    // banks, and 1 becomes 0 for the factory bank.
    EXPECT_EQ(mController->PresetExistsInDatabase(user, false), 1);
    EXPECT_EQ(mController->PresetExistsInDatabase(record.mId, true), 0);
}
} // namespace
} // namespace presetlist
