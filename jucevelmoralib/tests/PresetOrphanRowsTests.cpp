// Removing the rows nothing refers to any more: packs, characteristics and their categories, tag links; in
// one transaction of its own, except while a background population runs.
#include "PresetLibraryFixture.h"

#include "testkit/LogCapture.h"

namespace presetlist
{
namespace
{
class OrphanRowsTest : public PresetLibraryTest
{
protected:
    Database& Db() { return mController->GetModel().GetDatabase(); }
    int Count(const std::string& sql) { return Db().ExecuteInt(sql); }
};

TEST_F(OrphanRowsTest, RowsWithoutReferencesGoAndFactoryPacksStay)
{
    std::wstring folder;
    ASSERT_TRUE(mController->CreatePack("Spare", folder));
    // The pads' rows go by hand, their characteristic links stay behind; the factory preset's row goes too.
    Db().Execute("DELETE FROM Preset_Id WHERE name LIKE 'Pad %' OR name = 'Glow'");
    // A category whose only characteristic nothing uses.
    Db().Execute("INSERT INTO Characteristics_Types (name) VALUES ('Moods')");
    Db().Execute("INSERT INTO Characteristics (name, type_key) VALUES ('Calm', "
                 "(SELECT key_id FROM Characteristics_Types WHERE name = 'Moods'))");
    // A link to a tag that does not exist, and one of the deleted Glow to a tag that does.
    Db().Execute("INSERT INTO Tags_V2 (idx, name, display_name) VALUES (0, 'Red', 'Red')");
    Db().Execute("INSERT INTO Preset_Tags_V2 (preset_key, tag_key, date_added) VALUES "
                 "((SELECT key_id FROM Preset_Id WHERE name = 'Lead 1'), 999, '0')");
    Db().Execute("INSERT INTO Preset_Tags_V2 (preset_key, tag_key, date_added) VALUES "
                 "(123456, (SELECT key_id FROM Tags_V2 WHERE name = 'Red'), '0')");
    // Product ids of a preset row that is gone, and of one that stays.
    Db().Execute("INSERT INTO Preset_ProductIds (preset_key, product_id) VALUES (123456, 4), "
                 "((SELECT key_id FROM Preset_Id WHERE name = 'Lead 1'), 5)");

    // A sound designer no preset names.
    Db().Execute("INSERT INTO Sound_Designers (name) VALUES ('Nobody')");

    mController->RemoveOrphanRows(true);
    EXPECT_FALSE(mController->PackExists("Spare"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Sound_Designers WHERE name = 'Nobody'"), 0);
    EXPECT_TRUE(mController->PackExists("Factory"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Characteristics WHERE name = 'Calm'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Characteristics_Types WHERE name = 'Moods'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Preset_Tags_V2 WHERE tag_key = 999"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Preset_Tags_V2 WHERE preset_key = 123456"), 1);
    EXPECT_EQ(Count("SELECT group_concat(product_id) FROM Preset_ProductIds"), 5);
    // "Techno" was still linked when its rule ran; the links went after it, so the next call removes it.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Characteristics WHERE name = 'Techno'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Preset_Characteristics WHERE preset_key NOT IN "
                    "(SELECT key_id FROM Preset_Id)"),
              0);
    mController->RemoveOrphanRows(true);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Characteristics WHERE name = 'Techno'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Characteristics WHERE name = 'House'"), 1);
}

TEST_F(OrphanRowsTest, ABackgroundPopulationKeepsTheRulesOutOfATransactionOfTheirOwn)
{
    for (const bool populating : {false, true})
    {
        SCOPED_TRACE(populating);
        const std::string pack = populating ? "Spare during a run" : "Spare";
        std::wstring folder;
        ASSERT_TRUE(mController->CreatePack(pack, folder));
        testkit::LogCapture log("database notice\n");
        mController->mIsPopulating = populating;
        mController->RemoveOrphanRows(true);
        mController->mIsPopulating = false;
        EXPECT_FALSE(mController->PackExists(pack));
        EXPECT_EQ(log.Contains("[execute] BEGIN IMMEDIATE"), !populating);
    }
}
} // namespace
} // namespace presetlist
