// The seven colour tags: their files and rows at first start, files that disagree with the built-in table,
// members that come and go, and the tags manager's list and renames.
#include "BrowserTestSupport.h"

#include "basictools/CException.h"
#include "jucevelmoralib/src/Json/TagFile.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetDatabase/DefaultTags.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/TagsManager.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

namespace
{
class TagFileTest : public ::testing::Test
{
protected:
    void SetUp() override { mBrowser = dbtest::StartBrowser(mDir.Path()); }

    // Saves a TagFile for each row of the built-in table, which gives the tests their files and
    // database rows. The assertion returns from this helper alone, so a calling test goes on after
    // a failed save.
    void CreateAll()
    {
        for (const auto& tag : kDefaultTags)
        {
            TagFile file(std::string(tag.name), mBrowser.get());
            ASSERT_TRUE(file.Save(true));
        }
    }

    std::string WritePreset(const std::string& name) { return dbtest::WriteBankPreset(*mBrowser, mDir.Path(), name); }

    int Count(const std::string& sql) { return mBrowser->GetModel().GetDatabase().ExecuteInt(SqlText(sql)); }
    fs::path TagPath(const std::string& name) const { return mDir.Path() / "Shared/Tags" / (name + ".json"); }

    // Members are destroyed in reverse order, so the browser goes first, while the program data
    // scope and the temporary folder still exist. Keep the folder declared before the browser.
    testkit::TempDir mDir;
    dbtest::ScopedProgramData mProgramData;
    std::unique_ptr<PresetBrowserController> mBrowser;
};
} // namespace

TEST_F(TagFileTest, TheFirstStartWritesSevenFilesAndRowsFromTheBuiltInTable)
{
    CreateAll();
    EXPECT_EQ(Count("SELECT count(*) FROM Tags_V2"), 7);
    EXPECT_EQ(Count("SELECT count(*) FROM Tags_V2 WHERE show_in_menu = 1"), 3);
    // Positions count from 0, so the last of the seven tags has index 6.
    EXPECT_EQ(Count("SELECT idx FROM Tags_V2 WHERE name = 'Gray'"), 6);
    EXPECT_EQ(
        testkit::ReadFile(TagPath("Red")),
        R"({"color":"E41D1D","display_name":"Red","idx":0,"name":"Red","presets":[],"show_in_menu":true,"version":1})");
    // A name outside the built-in table is refused in the constructor, and so is one that tries to
    // climb out of the tags folder. The check after these two makes sure that no file with a
    // substituted name is left behind.
    EXPECT_THROW(TagFile("Pink", mBrowser.get()), Velmora::CException);
    EXPECT_THROW(TagFile("../Red", mBrowser.get()), Velmora::CException);
    EXPECT_FALSE(fs::exists(mDir.Path() / "Shared/Tags/_.json"));
}

TEST_F(TagFileTest, FilesThatDisagreeWithTheTableKeepOnlyWhatTheUserMayChange)
{
    CreateAll();
    mDir.Write(
        "Shared/Tags/Red.json",
        R"({"color":"zz","display_name":"Bob's","idx":0,"name":"Red","presets":[],"show_in_menu":true,"version":1})");
    // Green's file becomes a copy of Red's, so the name inside contradicts the file it is in.
    // Green must then come back with the table's own display name and colour, not with Bob's.
    mDir.Write("Shared/Tags/Green.json", testkit::ReadFile(TagPath("Red")));
    // The member path climbs above the preset root, so loading has to drop that member and log it.
    mDir.Write(
        "Shared/Tags/Blue.json",
        R"({"color":"0087CC","display_name":"Blue","idx":4,"name":"Blue","presets":[{"date_added":12.7,"name":"x","path":"/../../etc/passwd"}],"show_in_menu":false,"version":1})");
    // The capture has to exist before the TagFile objects below, because the line it looks for is
    // logged while Blue is loaded.
    testkit::LogCapture log("preset debug\n");
    TagFile red("Red", mBrowser.get());
    EXPECT_EQ(red.mData.color, "E41D1D") << "an unreadable colour paints with the built-in one";
    EXPECT_EQ(red.mData.display_name, "Bob's");
    // The apostrophe in the display name checks that a quote character survives the way to this
    // lookup.
    EXPECT_EQ(mBrowser->GetModel().GetTagNameFromDisplayName("Bob's"), "Red");
    TagFile green("Green", mBrowser.get());
    EXPECT_EQ(green.mData.display_name, "Green");
    EXPECT_EQ(green.mData.color, "2C8F06");
    TagFile blue("Blue", mBrowser.get());
    EXPECT_TRUE(blue.mData.presets.empty());
    EXPECT_TRUE(log.Contains("[TagFile] Member outside the preset root : /../../etc/passwd"));
}

TEST_F(TagFileTest, MembersAreAddedOnceShowAHiddenTagAndLeaveWhenTheirFileIsGone)
{
    CreateAll();
    const std::string a = WritePreset("A");
    const std::string b = WritePreset("B");
    // This callback runs the call at once and reports success, so the effects of a manager call
    // can be checked on the next line.
    TagsManager manager(mBrowser.get(), [](std::function<void()> call) {
        call();
        return true;
    });
    int rebuilds = 0;
    manager.mRebuildView = [&] { ++rebuilds; };
    manager.ReloadTags();
    EXPECT_EQ(manager.mTags.size(), 3u);
    // A is passed twice, yet two rows and two members result. The three paths come in one call and
    // cause one rebuild of the view.
    manager.AddPresetsToTag({a, a, b}, "Blue");
    EXPECT_EQ(manager.mTags.size(), 4u) << "the first member shows a hidden tag";
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Preset_Tags_V2"), 2);
    TagFile blue("Blue", mBrowser.get());
    ASSERT_EQ(blue.mData.presets.size(), 2u);
    // A member is stored by its path below the preset root, while the caller passes the path of
    // the file on disk.
    EXPECT_EQ(blue.mData.presets[0].path, "/Zorvek/User/Bank/A");
    EXPECT_TRUE(blue.mData.show_in_menu);

    // A path outside the preset root is not added, so the file still holds two members.
    manager.AddPresetsToTag({"/etc/passwd"}, "Blue");
    EXPECT_EQ(TagFile("Blue", mBrowser.get()).mData.presets.size(), 2u);

    fs::remove(a);
    testkit::LogCapture log("GUI debug\n");
    // Removing nothing still checks the members against the disk: A's file was deleted above, so A
    // is logged and dropped, and the count goes from 2 to 1.
    manager.RemovePresetsFromTag({}, "Blue");
    EXPECT_TRUE(log.Contains("[TagFile::CheckPresets] Couldn't find preset key or file : /Zorvek/User/Bank/A"));
    EXPECT_EQ(TagFile("Blue", mBrowser.get()).mData.presets.size(), 1u);
    manager.RemovePresetsFromTag({b}, "Blue");
    EXPECT_EQ(Count("SELECT count(*) FROM Preset_Tags_V2"), 0);
    manager.ReloadTags();
    EXPECT_TRUE(manager.FindTagIndex("Blue").has_value()) << "removing the last member does not hide the tag";
}

TEST_F(TagFileTest, RenamesFollowTheNameRulesAndEditModeListsEveryTag)
{
    CreateAll();
    // This callback reports success without running what it is given, so deferred work does not
    // happen in this test.
    TagsManager manager(mBrowser.get(), [](std::function<void()>) { return true; });
    std::string message;
    struct Case
    {
        std::string from, to;
        bool ok;
        std::string message;
    };
    // The cases run in order on the same tag. The last one still starts from the display name Red,
    // which works because the refused renames before it changed nothing. The checks after the loop
    // rely on it being last.
    const std::vector<Case> cases {
        {"Red", "Red", true, ""},
        {"Red", "Orange", false, "This tag already exists"},
        {"Nope", "Fresh", false, "This tag does not exist"},
        {"Red", "", false, "This Tag name cannot be empty."},
        {"Red", "Dots.", false, "This Tag name cannot start or end with a dot."},
        {"Red", "Rot's", true, ""},
    };
    for (const auto& c : cases)
    {
        // The message is an output argument. Clearing it shows that a successful rename leaves it
        // empty and that no text is carried over from the case before.
        message.clear();
        EXPECT_EQ(manager.RenameTag("Red", c.from, c.to, message), c.ok) << c.to;
        EXPECT_EQ(message, c.message) << c.to;
    }
    EXPECT_EQ(TagFile("Red", mBrowser.get()).mData.display_name, "Rot's");
    // Outside edit mode the list holds just the tags shown in the menu; in edit mode the hidden
    // ones are listed as well, so 7 instead of 3.
    manager.mEditMode = true;
    manager.ReloadTags();
    EXPECT_EQ(manager.mTags.size(), 7u);
    manager.mCurrentTag = "Red";
    EXPECT_EQ(manager.GetCurrentTagDisplayName(), "Rot's");
    // A current tag that is not one of the listed colour tags is displayed under its own name.
    manager.mCurrentTag = "Liked";
    EXPECT_EQ(manager.GetCurrentTagDisplayName(), "Liked");
}
