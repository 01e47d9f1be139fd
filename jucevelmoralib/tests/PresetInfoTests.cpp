// The information of presets read from their rows and merged, their characteristics, and an edited record
// applied to a preset's file and row without ever losing or overwriting a preset.
#include "PresetLibraryFixture.h"

#include <fstream>
#include <iterator>

namespace presetlist
{
namespace
{
// Reads in binary mode, so no newline translation can hide a changed byte. A file that can't be
// opened gives an empty string, which is why the tests check existence separately.
std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the controller made by the base fixture with one whose file writer can be made to fail,
// and attaches a fake browser to it. The new controller is complete before the assignment releases
// the old one, and both open the same db.db3.
class PresetInfoTest : public PresetLibraryTest
{
protected:
    void SetUp() override
    {
        PresetLibraryTest::SetUp();
        mController = MakeController(7, nullptr, [this](PresetBrowserControllerSeams& seams) {
            // The lambda reads mFailWrites at the time of each write, so a test can flip the flag
            // long after the controller was built. When it is set, the real writer isn't called
            // and the file stays untouched.
            seams.writePresetFile = [this](const fs::path& path, PresetData& record) {
                return !mFailWrites && PresetData::WritePresetFile(path, record);
            };
        });
        mBrowser.Add("List Packs Filter");
        mBrowser.Add("List Types Filter");
        mController->setBrowserComponent(&mBrowser);
    }
    // mBrowser belongs to this class and is destroyed before the base's mController. The
    // controller is therefore detached and released here, while the view it points to still
    // exists.
    void TearDown() override
    {
        mController->ClearBrowserComponent();
        mController.reset();
    }
    // Covers user presets only; the factory preset's path is put together by hand where it is
    // needed.
    fs::path PathOf(const std::string& pack, const std::string& name) const
    {
        return mDir.Path() / "Zorvek/User" / pack / name;
    }
    // Looks the key up by path, in the same comparable form that the row's file_path column holds.
    // The key is text; std::stoll throws on an empty one, hence the emptiness checks in the tests.
    std::string KeyOf(const std::string& pack, const std::string& name)
    {
        return mController->GetModel().GetPresetKey(MakeComparablePath(PathOf(pack, name), true));
    }
    // Joins name, path and comment as "name|path|comment", so one string comparison shows whether
    // an edit touched the row. EXPECT is used because gtest's ASSERT macros can't return from a
    // function that yields a value.
    std::string RowText(const std::string& key)
    {
        int64_t bound = 0;
        EXPECT_TRUE(ParseKey(key, bound));
        return mController->GetModel().GetDatabase().ExecuteText(SqlText(
            "SELECT pi.name || '|' || pi.file_path || '|' || pi.comment FROM Preset_Id pi WHERE key_id = ?", {bound}));
    }

    FakeBrowserView mBrowser;
    bool mFailWrites = false;
};

TEST(PresetSaveInfoMerge, AFieldKeepsTheCommonValueOrBecomesMixed)
{
    struct Case
    {
        std::vector<std::string> values;
        std::string result;
        bool mixed;
    };
    // Order matters: a leading empty value gives way to the first real one, so "", "a", "a" yields
    // "a", while "a" followed by "" is already a conflict. Once mixed, a field stays mixed: the
    // last "a" of "a", "b", "a" doesn't restore it.
    const std::vector<Case> cases = {
        {{"a"}, "a", false},        {{"a", "a"}, "a", false}, {{"", "a", "a"}, "a", false},
        {{"", "a", "b"}, "", true}, {{"a", ""}, "", true},    {{"a", "b", "a"}, "", true},
    };
    for (const Case& c : cases)
    {
        PresetSaveInfo info;
        for (const std::string& value : c.values)
            info.MergeField(PresetSaveInfo::eComment, value);
        EXPECT_EQ(info.comment, c.result) << testing::PrintToString(c.values);
        EXPECT_EQ(info.IsMixed(PresetSaveInfo::eComment), c.mixed) << testing::PrintToString(c.values);
        // Masks out the comment's own bit; what remains must be 0, so merging one field marks no
        // other as mixed.
        EXPECT_EQ(info.mixedFields & ~(1u << PresetSaveInfo::eComment), 0u);
    }
    PresetSaveInfo info;
    info.MergeField(13, "x");
    EXPECT_EQ(info.mixedFields, 0u);
}

TEST_F(PresetInfoTest, TheRecordOfSeveralPresetsHoldsWhatTheyShare)
{
    const std::string acid = KeyOf("Acid", "Init");
    const std::string dub = KeyOf("Dub", "Init");
    const std::string glow = mController->GetModel().GetPresetKey(
        MakeComparablePath(mDir.Path() / "Zorvek/Factory/Factory/Glow", true));
    ASSERT_FALSE(acid.empty());
    ASSERT_FALSE(glow.empty());

    PresetSaveInfo one = mController->MakePresetSaveInfo(std::stoll(acid));
    EXPECT_EQ(one.name, "Init");
    EXPECT_EQ(one.bank, "Acid");
    EXPECT_EQ(one.soundDesigner, "Ann");
    EXPECT_EQ(one.typeName, "Bass");
    EXPECT_EQ(one.subtypeName, "Sub Bass");
    EXPECT_EQ(one.instrumentKey, "87");
    EXPECT_EQ(one.presetKeys, (std::vector<std::string> {acid}));
    EXPECT_FALSE(one.isFactory);
    EXPECT_EQ(one.mixedFields, 0u);

    // The two Init presets share name and type. They differ in pack, designer (Ann and Bob),
    // subtype (Sub Bass and Bass Line) and path, so those fields end up empty or flagged as mixed.
    PresetSaveInfo both;
    both.LoadFromKeys({std::stoll(acid), std::stoll(dub)}, mController->GetModel().GetDatabase());
    EXPECT_EQ(both.name, "Init");
    EXPECT_EQ(both.typeName, "Bass");
    EXPECT_TRUE(both.bank.empty());
    for (int field : {PresetSaveInfo::eBank, PresetSaveInfo::ePackKey, PresetSaveInfo::eSoundDesigner,
                      PresetSaveInfo::eSubtypeName, PresetSaveInfo::eFilePath})
        EXPECT_TRUE(both.IsMixed(field)) << field;
    EXPECT_FALSE(both.IsMixed(PresetSaveInfo::eName));
    EXPECT_EQ(both.presetKeys.size(), 2u);

    // The same record is loaded again, so the earlier keys and mixed bits have to be dropped. One
    // factory preset among the keys is enough to mark the whole record as factory.
    both.LoadFromKeys({std::stoll(acid), std::stoll(glow)}, mController->GetModel().GetDatabase());
    EXPECT_TRUE(both.isFactory);
    // An empty key list must reset the record, including the factory flag set by the load just
    // before.
    both.LoadFromKeys({}, mController->GetModel().GetDatabase());
    EXPECT_TRUE(both.presetKeys.empty());
    EXPECT_EQ(both.mixedFields, 0u);
    EXPECT_FALSE(both.isFactory);
}

// The apostrophe in the name also checks that it reaches the database without breaking the query,
// on both ways of searching.
TEST_F(PresetInfoTest, AKeyIsFoundByPathOrByBankAndName)
{
    PresetSaveInfo byPath;
    byPath.name = "It's";
    byPath.filePath = MakeComparablePath(PathOf("Dub", "It's"), true);
    mController->FindPresetKey(byPath);
    EXPECT_EQ(byPath.presetKeys, (std::vector<std::string> {KeyOf("Dub", "It's")}));

    PresetSaveInfo byName;
    byName.name = "It's";
    byName.bank = "Dub";
    byName.instrumentKey = "87";
    mController->FindPresetKey(byName);
    EXPECT_EQ(byName.presetKeys, byPath.presetKeys);

    // Emptied first, so that a key from the earlier search can't be taken for a match. The preset
    // is a user preset, so asking for a factory one finds nothing.
    byName.presetKeys.clear();
    byName.isFactory = true;
    mController->FindPresetKey(byName);
    EXPECT_TRUE(byName.presetKeys.empty());
}

TEST_F(PresetInfoTest, ToggledCharacteristicsReachEveryPresetAndOnlyThose)
{
    PresetSaveInfo info;
    info.presetKeys = {KeyOf("Acid", "Init"), KeyOf("Dub", "Init")};
    // Dark off, Bright on; Warm is left as each preset has it.
    const PresetBrowserController::CharacteristicToggles toggles = {{"Styles", {{"Dark", false}, {"Bright", true}}}};
    // With toggles, the stored set is worked out per preset: Acid goes from Dark, Warm to Bright,
    // Warm and Dub from Warm to Bright, Warm. The second argument alone would have lost Warm.
    ASSERT_TRUE(mController->SaveCharacteristics(info, {{"Styles", {"Bright"}}}, toggles));
    std::map<std::string, std::vector<std::string>> acid, dub, all;
    // The last argument is a position in presetKeys; -1 reads the presets together.
    mController->LoadCharacteristics(info, acid, 0);
    mController->LoadCharacteristics(info, dub, 1);
    mController->LoadCharacteristics(info, all, -1);
    EXPECT_EQ(acid, (std::map<std::string, std::vector<std::string>> {{"Styles", {"Bright", "Warm"}}}));
    EXPECT_EQ(dub, (std::map<std::string, std::vector<std::string>> {{"Styles", {"Bright", "Warm"}}}));
    EXPECT_EQ(all.at("Styles"), (std::vector<std::string> {"Bright", "Warm"}));

    PresetSaveInfo one;
    one.presetKeys = {KeyOf("Acid", "Init")};
    // Without toggles the given map replaces what was stored, so the Styles category disappears.
    ASSERT_TRUE(mController->SaveCharacteristics(one, {{"Genres", {"House"}}}, {}));
    std::map<std::string, std::vector<std::string>> replaced;
    mController->LoadCharacteristics(one, replaced, -1);
    EXPECT_EQ(replaced, (std::map<std::string, std::vector<std::string>> {{"Genres", {"House"}}}));
}

TEST_F(PresetInfoTest, EditedInformationNeverOverwritesOrLosesAPreset)
{
    struct Case
    {
        std::string label;
        std::string name;
        std::string bank;
        bool failWrite;
        bool ok;
        fs::path expected; // where the preset is afterwards
    };
    // An empty name or bank keeps the present one: the second case tries to place "Lead 1" in Dub,
    // the last one moves it to Fresh under its old name. The own-name case must not be refused as
    // a clash with itself.
    const std::vector<Case> cases = {
        {"onto an existing preset", "Lead 2", "", false, false, PathOf("Acid", "Lead 1")},
        {"into a bank holding the name", "", "Dub", false, false, PathOf("Acid", "Lead 1")},
        {"write fails", "Lead 99", "", true, false, PathOf("Acid", "Lead 1")},
        {"name with a separator", "../x", "", false, false, PathOf("Acid", "Lead 1")},
        {"bank with a separator", "", "a/b", false, false, PathOf("Acid", "Lead 1")},
        {"own name", "Lead 1", "", false, true, PathOf("Acid", "Lead 1")},
        {"plain rename", "Lead 99", "", false, true, PathOf("Acid", "Lead 99")},
        {"move to a new bank", "", "Fresh", false, true, PathOf("Fresh", "Lead 1")},
    };
    // "Lead 1" exists in Dub too for the move case.
    {
        // The test writes this file without adding a row for it, so the refusal has to notice the
        // file on disk.
        PresetData blocker;
        blocker.mId.mName = "Lead 1";
        blocker.mId.mPackName = "Dub";
        blocker.mId.mInstrumentId = 87;
        ASSERT_TRUE(PresetData::WritePresetFile(PathOf("Dub", "Lead 1"), blocker));
    }
    for (const Case& c : cases)
    {
        // Start every case from a fresh "Lead 1" in Acid.
        for (const fs::path& stray : {PathOf("Acid", "Lead 99"), PathOf("Fresh", "Lead 1")})
            fs::remove(stray);
        PresetData lead;
        lead.mId.mName = "Lead 1";
        lead.mId.mPackName = "Acid";
        lead.mId.mInstrumentId = 87;
        lead.mId.mType = "Lead";
        lead.mId.mSoundDesigner = "Ann";
        ASSERT_TRUE(PresetData::WritePresetFile(PathOf("Acid", "Lead 1"), lead));
        // The row is added after the file is written, and both are captured below before the edit,
        // so a refused edit can be compared with the exact state it started from.
        mController->AddOrUpdatePreset(lead.mId, PathOf("Acid", "Lead 1").string(), 0, true);
        const std::string key = KeyOf("Acid", "Lead 1");
        ASSERT_FALSE(key.empty()) << c.label;
        const std::string before = RowText(key);
        const std::string leadBytes = Bytes(PathOf("Acid", "Lead 1"));
        const std::string lead2Bytes = Bytes(PathOf("Acid", "Lead 2"));

        PresetSaveInfo edited;
        edited.name = c.name;
        edited.bank = c.bank;
        edited.comment = "edited";
        mFailWrites = c.failWrite;
        EXPECT_EQ(mController->ApplyPresetInfo(edited, key, false), c.ok) << c.label;
        // Cleared straight after the call, which limits the simulated failure to this one edit.
        mFailWrites = false;

        EXPECT_TRUE(fs::exists(c.expected)) << c.label;
        EXPECT_EQ(Bytes(PathOf("Acid", "Lead 2")), lead2Bytes) << c.label;
        // A refused edit must leave both the preset file and its row as they were, not just one of
        // the two.
        if (!c.ok)
        {
            EXPECT_EQ(Bytes(PathOf("Acid", "Lead 1")), leadBytes) << c.label;
            EXPECT_EQ(RowText(key), before) << c.label;
            continue;
        }
        // After a rename or move the old file must be gone. The own-name case is left out, as its
        // old and new paths are the same.
        if (c.expected != PathOf("Acid", "Lead 1"))
        {
            EXPECT_FALSE(fs::exists(PathOf("Acid", "Lead 1"))) << c.label;
        }
        PresetData written;
        ASSERT_TRUE(PresetData::ReadPresetFile(c.expected, written, 0)) << c.label;
        EXPECT_EQ(written.mId.mComment, "edited") << c.label;
        // The row is looked up by the key from before the edit, so the edit must have updated that
        // row instead of adding another. Its name is compared with the one read from the file,
        // which ties row and file together.
        EXPECT_EQ(RowText(key), written.mId.mName + "|" + MakeComparablePath(c.expected, true) + "|edited") << c.label;
        // Put the preset back where the next case expects it.
        if (c.expected != PathOf("Acid", "Lead 1"))
            fs::rename(c.expected, PathOf("Acid", "Lead 1"));
        // The rename above bypasses the controller, so the row would still hold the edited name
        // and path. Deleting it lets the next case add a fresh row for "Lead 1".
        mController->GetModel().GetDatabase().Execute(
            SqlText("DELETE FROM Preset_Id WHERE key_id = ?", {int64_t(std::stoll(key))}));
    }
    EXPECT_TRUE(fs::exists(PathOf("Dub", "Lead 1")));
    // Digits followed by a letter don't form a key, so the edit is refused.
    EXPECT_FALSE(mController->ApplyPresetInfo({}, "12a", false));
}

// The fixture gives every preset instrument 87, so the scope count equals the total: 3 single
// presets, 14 leads, 13 pads and 6 odd names make 36.
TEST_F(PresetInfoTest, PresetsAreCountedAllAndInTheInstrumentScope)
{
    EXPECT_EQ(mController->CountAllPresets(), static_cast<unsigned>(PresetRows()));
    EXPECT_EQ(mController->CountScopePresets(), static_cast<unsigned>(PresetRows()));
    EXPECT_EQ(mController->CountAllPresets(), 36u);
}
} // namespace
} // namespace presetlist
