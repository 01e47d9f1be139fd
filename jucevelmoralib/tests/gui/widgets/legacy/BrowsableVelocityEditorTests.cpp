// The velocity curve library: the ".vel" text, listing the factory and user folders, loading a curve, saving
// under a name (refused names, a write failing half-way), deleting a user curve from the menu only in the
// listed folder, and user curves kept under the ProgramData stand-in, where those an older version saved in the
// bundle are moved.
#include "jucevelmoralib/src/widgets/legacy/BrowsableVelocityEditor.h"

#include "jucevelmoralib/src/widgets/dialogs/OkCancelDialog.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/legacy/DeprecatedVelocityCurveEditor.h"

#include "testkit/LogCapture.h"
#include "testkit/ScopedFileSizeLimit.h"
#include "testkit/TempDir.h"
#include "testkit/XmlDocument.h"
#include "testkit/gui/FakeParameterController.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include "generated/ProductInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using JuceVelmoraLib::BrowsableVelocityEditor;
using JuceVelmoraLib::DeprecatedVelocityCurveEditor;
namespace fs = std::filesystem;
namespace gui = testkit::gui;

namespace
{
// The coordinates are passed as text and copied in unchanged, so a test can also write a value
// that is no number, such as "zero". The points keep the order given.
std::string Curve(const std::vector<std::pair<const char*, const char*>>& points)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n";
    for (const auto& [x, y] : points)
        text += std::string("\t<velocity-curve-point x=\"") + x + "\" y=\"" + y + "\"/>\n";
    return text + "</rootnode>\n";
}

// A ProgramData stand-in of the test's own while it lives.
struct ProgramData
{
    ProgramData()
    {
        // The old value is copied into a string before setenv, because the pointer from getenv may
        // not stay valid once the variable changes.
        if (const char* previous = std::getenv("ZORVEK_PROGRAMDATA"))
            mPrevious = previous;
        ::setenv("ZORVEK_PROGRAMDATA", mDir.Path().c_str(), 1);
    }
    // A variable that was unset before is removed again rather than left empty, so later tests in
    // the same process see the environment they started with. The body runs before mDir is
    // destroyed.
    ~ProgramData()
    {
        if (mPrevious)
            ::setenv("ZORVEK_PROGRAMDATA", mPrevious->c_str(), 1);
        else
            ::unsetenv("ZORVEK_PROGRAMDATA");
    }
    // A copy would restore the environment a second time from its own destructor, so copying is
    // ruled out.
    ProgramData(const ProgramData&) = delete;
    ProgramData& operator=(const ProgramData&) = delete;
    fs::path UserCurves() const { return mDir.Path() / "Velmora" / ProductInfo::kProductName / "vel_profiles/User"; }

    testkit::TempDir mDir;
    std::optional<std::string> mPrevious;
};

// Fixture joining the browser, its children, the scripted menus and both temporary folders. Member
// order matters: data comes first, so the environment variable is set before the browser is built
// and stays set until after it is destroyed.
struct Library
{
    // The number of pairs decides how many points a curve may have here. With the default 3 the
    // ids run from 0 to 134, which is 129 plus two for each pair, and a curve of four points is
    // refused.
    explicit Library(int pairs = 3)
    {
        std::vector<std::int32_t> ids;
        for (int i = 0; i < 129 + 2 * pairs; ++i)
            ids.push_back(i);
        // The bound is inclusive: 3 pairs give the four entries "0" to "3", so a count of zero
        // points has an entry too.
        for (int n = 0; n <= pairs; ++n)
            generator.mParameters[128].items.push_back(std::to_string(n));
        browser.setSize(200, 104);
        auto* editor = new DeprecatedVelocityCurveEditor("vel Editor", &generator, ids, {});
        editor->setSize(240, 140);
        browser.AddNamedChild(editor);
        auto* button = new JuceVelmoraLib::Button("vel List Button", false);
        button->setSize(100, 20);
        browser.AddNamedChild(button);
        // Only the editor is finished here. The browser's own call is left to Load(), so a test
        // can put files in the folders before the first listing.
        editor->UpdateAfterChildrenLoading();
        browser.SetBaseFolder(dir.Path() / "vel_profiles");
    }
    fs::path Write(const std::string& relative, const std::string& text)
    {
        return dir.Write("vel_profiles/" + relative, text);
    }
    void Load() { browser.UpdateAfterChildrenLoading(); }
    // Dereferences mEditor without a check; the tests here call Load() before they use it.
    DeprecatedVelocityCurveEditor& Editor() { return *browser.mEditor; }
    // Reads the menu shown last, so OpenMenu() must have run at least once; back() on an empty
    // list is undefined.
    std::vector<gui::ScriptedModalRunner::MenuItem> Items()
    {
        return gui::ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu);
    }
    // Chooses "Save As" and types the name into the dialog's field.
    JuceVelmoraLib::OkCancelDialog& SaveAs(const std::string& name)
    {
        browser.OpenMenu();
        // "Save As" is the last entry, so taking the last id works however many curves are listed.
        runner.AnswerMenu(Items().back().mId);
        auto* dialog = browser.GetSaveDialog();
        dialog->GetEditor(0)->setText(juce::String::fromUTF8(name.c_str()));
        // Nothing is saved yet: the caller still runs CollectValues() and then
        // SaveVelocityCurveFile() on the returned dialog.
        return *dialog;
    }

    ProgramData data;
    testkit::TempDir dir;
    gui::ScriptedModalRunner runner;
    gui::FakeParameterControllerGenerator generator;
    BrowsableVelocityEditor browser {"vel"};
};
} // namespace

TEST(VelocityCurveFile, WritesSixDecimalsAndReadsNumericPrefixes)
{
    const std::string text = JuceVelmoraLib::WriteVelocityCurve({{0.0f, 1.0f}, {0.25f, 0.5f}});
    // The expected text ends with two line feeds, one more than Curve() writes.
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                    "\t<velocity-curve-point x=\"0.000000\" y=\"1.000000\"/>\n"
                    "\t<velocity-curve-point x=\"0.250000\" y=\"0.500000\"/>\n</rootnode>\n\n");
    // Leading blanks are skipped and reading stops at the first character that cannot continue the
    // number, so " 0.5abc" gives 0.5.
    EXPECT_FLOAT_EQ(JuceVelmoraLib::ParseCurveNumber(" 0.5abc"), 0.5f);
    EXPECT_FLOAT_EQ(JuceVelmoraLib::ParseCurveNumber("+1e-1"), 0.1f);
    EXPECT_THROW(JuceVelmoraLib::ParseCurveNumber("x"), std::invalid_argument);
    // 1e99 is well formed but far above the largest float, about 3.4e38, hence a range error and
    // not an invalid argument.
    EXPECT_THROW(JuceVelmoraLib::ParseCurveNumber("1e99"), std::out_of_range);
}

TEST(BrowsableVelocityEditor, ListsFactoryThenUserCurvesOnlyWithAFactoryFolder)
{
    Library lib;
    lib.Write("User/mine.vel", Curve({{"0", "0"}, {"1", "1"}}));
    lib.Load();
    EXPECT_TRUE(lib.browser.mPresetNames.empty());

    lib.Write("Factory/soft.vel", Curve({{"0", "0"}, {"1", "1"}}));
    lib.Write("Factory/soft.txt", "not a curve");
    lib.browser.OpenMenu();
    // Load() is not called again after the factory files are written, so these entries show that
    // OpenMenu() lists the folders afresh.
    const auto items = lib.Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].mText, "soft");
    EXPECT_EQ(items[1].mText, "mine");
    EXPECT_EQ(items[2].mText, "Save As");
    // Ids count from 1 across both folders: "soft" is 1, "mine" is 2, and "Save As" takes the next
    // one, 3.
    EXPECT_EQ(items[2].mId, 3);
    EXPECT_EQ(lib.browser.mPresetIsUser, (std::vector<bool> {false, true}));
}

TEST(BrowsableVelocityEditor, LoadsACurveAndRefusesBadFilesWithoutChange)
{
    Library lib;
    lib.Write("Factory/soft.vel", Curve({{"0", "0"}, {"0.5", "0.25"}, {"1", "1"}}));
    // Each bad file fails in its own way: this one lacks a y, "big" has four points where three
    // fit, and "word" has a y that is no number. "missing" has no file at all.
    lib.Write("Factory/noy.vel", "<rootnode><velocity-curve-point x=\"0.5\"/></rootnode>");
    lib.Write("Factory/big.vel", Curve({{"0", "0"}, {"0.2", "0"}, {"0.4", "0"}, {"1", "1"}}));
    lib.Write("Factory/word.vel", Curve({{"0", "zero"}, {"1", "1"}}));
    lib.Load();
    testkit::LogCapture log("description debug\nmidi debug\n");
    lib.browser.LoadProfile("soft", false, 0);
    ASSERT_EQ(lib.Editor().GetNumPoints(), 3);
    EXPECT_NEAR(lib.Editor().GetNormalisedPoints()[1].first, 0.5f, 0.01f);
    EXPECT_NEAR(lib.Editor().GetNormalisedPoints()[1].second, 0.25f, 0.01f);
    EXPECT_EQ(lib.browser.mCurrentPresetName, "soft");
    EXPECT_FALSE(lib.Editor().IsModified());

    for (const char* bad : {"noy", "big", "word", "missing"})
    {
        lib.browser.LoadProfile(bad, false, 1);
        // The three points and the name come from "soft", so a load that changed the editor before
        // finding the error would show up here.
        EXPECT_EQ(lib.Editor().GetNumPoints(), 3) << bad;
        EXPECT_EQ(lib.browser.mCurrentPresetName, "soft") << bad;
    }
    EXPECT_TRUE(log.Contains("Trying to load too many points"));
}

TEST(BrowsableVelocityEditor, SavesUnderSafeNamesOnlyAndKeepsTheOldFileOnAFailedWrite)
{
    Library lib;
    lib.Write("Factory/soft.vel", Curve({{"0", "0"}, {"1", "1"}}));
    lib.Load();
    // The marker of "nothing loaded" pre-fills the dialog as an empty text.
    lib.browser.OpenMenu();
    lib.runner.AnswerMenu(lib.Items().back().mId);
    EXPECT_TRUE(lib.browser.GetSaveDialog()->GetEditor(0)->getText().isEmpty());

    lib.Editor().SetNormalisedPoints({{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}});
    auto& dialog = lib.SaveAs("Bass (2)");
    dialog.CollectValues();
    ASSERT_TRUE(lib.browser.SaveVelocityCurveFile(&dialog));
    const fs::path saved = lib.data.UserCurves() / "Bass (2).vel";
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_FALSE(fs::exists(lib.dir.Path() / "vel_profiles/User")) << "written into the bundle";

    // Loads back.
    lib.Editor().SetNormalisedPoints({{0.0f, 1.0f}, {1.0f, 0.0f}});
    lib.Load();
    lib.browser.LoadProfile("Bass (2)", true, 1);
    // The editor held a two-point curve just before, so three points can only have come from the
    // saved file.
    ASSERT_EQ(lib.Editor().GetNumPoints(), 3);
    EXPECT_NEAR(lib.Editor().GetNormalisedPoints()[1].second, 0.5f, 0.01f);

    // The literal is split after \x01 because a hex escape takes every hex digit that follows:
    // "\x01b" would be the single character 0x1B.
    for (const std::string& bad : std::vector<std::string> {"..", "a/b",
                                                            "a\x01"
                                                            "b",
                                                            ".hidden"})
    {
        auto& refused = lib.SaveAs(bad);
        refused.CollectValues();
        EXPECT_FALSE(lib.browser.SaveVelocityCurveFile(&refused)) << bad;
    }
    EXPECT_FALSE(fs::exists(lib.dir.Path() / "vel_profiles/a"));
    std::vector<std::string> users;
    for (const auto& entry : fs::directory_iterator(lib.data.UserCurves()))
        users.push_back(entry.path().filename().string());
    // The listing also includes folders, so it would show any "a" created here for the name "a/b".
    EXPECT_EQ(users, std::vector<std::string> {"Bass (2).vel"});

    // A write failing half-way leaves the old file as it was.
    const std::string before = testkit::ReadFile(saved);
    // Numbers from 0 to 1 are written with six decimals and this curve again has three points, so
    // its text is as long as the old one. A limit of half that size is therefore sure to cut the
    // write short.
    lib.Editor().SetNormalisedPoints({{0.0f, 0.0f}, {0.1f, 0.2f}, {1.0f, 1.0f}});
    auto& again = lib.SaveAs("Bass (2)");
    again.CollectValues();
    {
        // The limit is scoped to this block, so it no longer applies when the file is read back.
        testkit::ScopedFileSizeLimit limit(before.size() / 2);
        EXPECT_FALSE(lib.browser.SaveVelocityCurveFile(&again));
    }
    EXPECT_EQ(testkit::ReadFile(saved), before);
}

TEST(BrowsableVelocityEditor, TheDeleteMarkRemovesOnlyTheListedUserFile)
{
    Library lib;
    lib.Write("Factory/soft.vel", Curve({{"0", "0"}, {"1", "1"}}));
    lib.Write("User/a.vel", Curve({{"0", "0"}, {"1", "1"}}));
    lib.Write("User/b.vel", Curve({{"0", "0"}, {"1", "1"}}));
    lib.Load();
    lib.browser.OpenMenu();
    auto& menu = lib.runner.mMenus.back().mMenu;
    // Finds the entry through the menu's own items, as the clickable component is the first child
    // of the item's custom component. Returns null for an unknown id or an item without such a
    // component.
    const auto itemOf = [&](int id) -> JuceVelmoraLib::VelocityCurvePopupItem* {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().itemID == id && it.getItem().customComponent != nullptr)
                return dynamic_cast<JuceVelmoraLib::VelocityCurvePopupItem*>(
                    it.getItem().customComponent->getChildComponent(0));
        return nullptr;
    };
    // A factory entry has no mark: a click in its right-hand part loads it.
    auto* factory = itemOf(1);
    ASSERT_NE(factory, nullptr);
    EXPECT_FALSE(factory->mDeletable);
    gui::MouseDown(*factory, {float(factory->getWidth()) - 2.0f, 5.0f});
    // User curves come in listing order: find "a".
    const int idOfA = lib.Items()[1].mText == "a" ? 2 : 3;
    auto* user = itemOf(idOfA);
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(user->getName(), "a");
    ASSERT_TRUE(user->mDeletable);
    // The leftmost 93% is the entry itself.
    gui::MouseDown(*user, {0.9f * float(user->getWidth()), 5.0f});
    // A press at 90% of the width still falls within the entry.
    EXPECT_FALSE(user->mMenu->mDeleteRequested);
    gui::MouseDown(*user, {float(user->getWidth()) - 2.0f, 5.0f});
    // The press only marks the request; the file is removed when the menu is answered with that
    // item's id.
    ASSERT_TRUE(lib.runner.AnswerMenu(idOfA));
    EXPECT_FALSE(fs::exists(lib.data.UserCurves() / "a.vel"));
    // Load() moved the file out of the bundle, so both places are checked: the deletion must not
    // leave or bring back a copy.
    EXPECT_FALSE(fs::exists(lib.dir.Path() / "vel_profiles/User/a.vel"));
    // The menu shows again without it; "Save As" moves down.
    ASSERT_EQ(lib.runner.mMenus.size(), 2u);
    const auto items = lib.Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].mText, "b");
    EXPECT_EQ(items[2].mId, 3);
    // Zero is the result of a menu closed without a choice, which ends the reopened menu.
    lib.runner.AnswerMenu(0);

    // A "User/b.vel" present only in the working folder is never deleted.
    testkit::TempDir work;
    const fs::path stray = work.Write("resources/vel_profiles/User/c.vel", "keep");
    const fs::path previous = fs::current_path();
    // The working folder belongs to the whole process, so it is put back right after DeleteItem()
    // and before the checks.
    fs::current_path(work.Path());
    JuceVelmoraLib::VelocityCurvePresetMenu other;
    other.mUserFolder = lib.dir.Path() / "vel_profiles/User";
    other.AddPresetItem(1, "c", true, false);
    other.DeleteItem(1);
    fs::current_path(previous);
    EXPECT_TRUE(fs::exists(stray));
    // With no c.vel in mUserFolder nothing is deleted, and the entry stays in the list.
    EXPECT_EQ(other.mItems.size(), 1u);
}

// Curves an older version saved in the bundle move to the data folder when that folder is made, and only then.
TEST(BrowsableVelocityEditor, UserCurvesLiveInTheDataFolderAndThoseInTheBundleMoveThereOnce)
{
    Library lib;
    lib.Write("Factory/soft.vel", Curve({{"0", "0"}, {"1", "1"}}));
    lib.Write("User/bundled.vel", Curve({{"0", "0"}, {"0.5", "0.75"}, {"1", "1"}}));
    lib.Write("User/notes.txt", "not a curve");
    // The path is already known before Load(), when no curve has been moved yet.
    EXPECT_EQ(lib.browser.GetUserFolder(), lib.data.UserCurves());

    lib.Load();
    EXPECT_TRUE(fs::exists(lib.data.UserCurves() / "bundled.vel"));
    EXPECT_FALSE(fs::exists(lib.dir.Path() / "vel_profiles/User/bundled.vel"));
    EXPECT_TRUE(fs::exists(lib.dir.Path() / "vel_profiles/User/notes.txt"));
    EXPECT_FALSE(fs::exists(lib.data.UserCurves() / "notes.txt"));
    // One Load() both moves and lists: "bundled" appears at once, so the move comes before the
    // listing.
    EXPECT_EQ(lib.browser.mPresetNames, (std::vector<std::string> {"soft", "bundled"}));
    EXPECT_EQ(lib.browser.mPresetIsUser, (std::vector<bool> {false, true}));
    lib.browser.LoadProfile("bundled", true, 1);
    ASSERT_EQ(lib.Editor().GetNumPoints(), 3);
    EXPECT_NEAR(lib.Editor().GetNormalisedPoints()[1].second, 0.75f, 0.01f);

    // A curve that shows up in the bundle later is neither moved nor listed.
    lib.Write("User/late.vel", Curve({{"0", "0"}, {"1", "1"}}));
    // The data folder exists since the first Load(), so this second one leaves the bundle's curves
    // where they are.
    lib.Load();
    EXPECT_EQ(lib.browser.mPresetNames, (std::vector<std::string> {"soft", "bundled"}));
    EXPECT_TRUE(fs::exists(lib.dir.Path() / "vel_profiles/User/late.vel"));
}
