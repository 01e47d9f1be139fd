// The browser's checks before a save, a rename or a move of a selection to another bank, and the identity
// read back from a row.
#include "PresetLibraryFixture.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Utils/NameValidation.h"

namespace presetlist
{
namespace
{
// Manager stub holding the two things the save checks are varied by: the sound design mode and the
// identity of the current preset.
class SaveCheckManager : public IPresetManager
{
public:
    SaveCheckManager() : IPresetManager(nullptr) {}
    bool IsSoundDesignModeActive() override { return soundDesign; }
    void MakeCurrent(const std::string& name, const std::string& pack)
    {
        mCurrentPreset.mId.mName = name;
        mCurrentPreset.mId.mPackName = pack;
        mCurrentPreset.mId.mInstrumentId = 87;
    }
    bool soundDesign = false;
};

// Connects a controller to a stub manager and a fake browser view, then runs the query that fills
// the result list the tests read their rows from.
class PresetSaveCheckTest : public PresetLibraryTest
{
protected:
    void SetUp() override
    {
        PresetLibraryTest::SetUp();
        mController = MakeController(7, &mManager);
        mBrowser.Add("List Packs Filter");
        mBrowser.Add("List Types Filter");
        mController->setBrowserComponent(&mBrowser);
        Query();
    }
    void TearDown() override
    {
        // The view is detached and the controller destroyed while mBrowser and mManager still
        // exist. The controller is an inherited member, so left alone it would outlive both
        // objects it was given pointers to.
        mController->ClearBrowserComponent();
        mController.reset();
    }
    // Finds a row by name and bank together and returns its key as text, the form a selection's
    // key list uses. A missing row records a failure and gives an empty string, so the test runs
    // on.
    std::string KeyOf(const std::string& name, const std::string& pack)
    {
        for (const auto& row : mController->GetModel().GetResultList())
            if (row.mId.mName == name && row.mId.mPackName == pack)
                return std::to_string(row.mKey);
        ADD_FAILURE() << name << "@" << pack;
        return "";
    }

    SaveCheckManager mManager;
    FakeBrowserView mBrowser;
};

TEST_F(PresetSaveCheckTest, SaveChecksAnswerTheirMessages)
{
    const std::string updateRefused = "You are trying to update to an existing preset.\nOperation not permitted.";
    struct Case
    {
        std::string label;
        bool soundDesign;
        std::string current; // name of the manager's current preset in Acid
        PresetSaveInfo newInfo;
        PresetSaveInfo currentInfo;
        bool ok;
        std::string message;
    };
    // Used both as the new and as the current identity. Init onto Init passes, but with Lead 1 as
    // the current preset the same target is refused, because it would replace a different existing
    // preset.
    const PresetSaveInfo init {"Init", {}, "Acid", "87", false};
    // The first two cases differ only in the mode: the "Factory" bank is refused for a user and
    // accepted in sound design mode. " Drums" and " Lead" fail on their leading space, one
    // reported for the bank and the other for the preset.
    const std::vector<Case> cases = {
        {"reserved bank",
         false,
         "Init",
         {"Init", {}, "Factory", "", false},
         init,
         false,
         "This bank name is not allowed."},
        {"reserved bank, sound design", true, "Init", {"Init", {}, "Factory", "", false}, init, true, ""},
        {"blank bank", false, "Init", {"Init", {}, " Drums", "", false}, init, false, GetNameErrorMessage(2, "bank")},
        {"onto itself", false, "Init", init, init, true, ""},
        {"onto another", false, "Lead 1", init, {"Lead 1", {}, "Acid", "87", false}, false, updateRefused},
        {"bad new name",
         false,
         "Lead 1",
         {" Lead", {}, "Acid", "87", false},
         {"Lead 1", {}, "Acid", "87", false},
         false,
         GetNameErrorMessage(2, "preset")},
        {"new name",
         false,
         "Lead 1",
         {"Lead 99", {}, "Acid", "87", false},
         {"Lead 1", {}, "Acid", "87", false},
         true,
         ""},
        {"user onto factory",
         true,
         "Glow",
         {"Glow", {}, "Factory", "87", false},
         {"Glow", {}, "Acid", "87", false},
         false,
         "You are trying to save a modified USER preset under a FACTORY preset with the SAME PRESET and BANK "
         "name.\nOperation not permitted."},
    };
    for (const Case& c : cases)
    {
        // Mode and current preset are set anew for each case, since the cases share one manager
        // and would otherwise inherit the previous state.
        mManager.soundDesign = c.soundDesign;
        mManager.MakeCurrent(c.current, "Acid");
        // Starts empty in each round, so an accepted case also proves that no message was written.
        std::string message;
        EXPECT_EQ(mController->ValidateSave(c.newInfo, c.currentInfo, message), c.ok) << c.label;
        EXPECT_EQ(message, c.message) << c.label;
    }
}

TEST_F(PresetSaveCheckTest, AMovedSelectionChecksItsBankAndEveryPreset)
{
    // Matches the two keys below, so that the view and the save info describe the same selection.
    mBrowser.selectedRows = 2;
    const std::vector<std::string> keys = {KeyOf("Init", "Acid"), KeyOf("Lead 1", "Acid")};
    const PresetSaveInfo current {"Init", keys, "Acid", "87", false};
    struct Case
    {
        std::string bank;
        bool ok;
        std::string message;
    };
    // "Multiple Selection" and the presets' own bank "Acid" are accepted. "Dub" is a valid name
    // but is refused because one of the two presets already exists there, while "Fresh" has no
    // such clash.
    const std::vector<Case> cases = {
        {"Multiple Selection", true, ""},
        {"Acid", true, ""},
        {"..", false, "This bank name cannot start or end with a dot."},
        {"a/b", false, GetNameErrorMessage(6, "bank")},
        {"Dub", false,
         "You are trying to move a multiple selection, but one of the preset is already existing.\nOperation not "
         "permitted."},
        {"Fresh", true, ""},
    };
    for (const Case& c : cases)
    {
        std::string message;
        // The new info carries no name and no keys; the presets to move come from the key list in
        // the current info.
        EXPECT_EQ(mController->ValidateSave({"", {}, c.bank, "87", false}, current, message), c.ok) << c.bank;
        EXPECT_EQ(message, c.message) << c.bank;
    }
}

TEST_F(PresetSaveCheckTest, IdentitiesAreReadBackByKeyAndPath)
{
    const auto& rows = mController->GetModel().GetResultList();
    const auto init = std::find_if(rows.begin(), rows.end(), [](const PresetListEntry& row) {
        return row.mId.mName == "Init" && row.mId.mPackName == "Acid";
    });
    // Stops the test before the iterator is dereferenced if the row is missing.
    ASSERT_NE(init, rows.end());
    // Looking up by key and by file path must give the same identity, including the order of the
    // style values.
    for (const PresetDataId& id :
         {mController->GetPresetDataIdByKey(init->mKey), mController->GetPresetDataIdByPath(init->mFilePath)})
    {
        EXPECT_EQ(id.mName, "Init");
        EXPECT_EQ(id.mPackName, "Acid");
        EXPECT_EQ(id.mCharacteristics.at("Styles"), (std::vector<std::string> {"Dark", "Warm"}));
    }
    // An unknown path yields an identity with an empty name instead of an error.
    EXPECT_TRUE(mController->GetPresetDataIdByPath((mDir.Path() / "nothing").string()).mName.empty());
    // The quotes must be matched as plain path text. If they became part of a query condition,
    // '1'='1' would hold for each row and a name would come back.
    EXPECT_TRUE(mController->GetPresetDataIdByPath("x' OR '1'='1").mName.empty());
}
} // namespace
} // namespace presetlist
