// The mini file browser on temporary folders: listing order, the menu's items, save, save as, delete and open
// through a scripted runner, the refusals of paths outside its folders, and unreadable folders.
#include "jucevelmoralib/src/widgets/files/MiniFileBrowser.h"

#include "MessagePopupFixture.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using JuceVelmoraLib::MiniFileBrowser;
using testkit::gui::ScriptedModalRunner;
namespace fs = std::filesystem;

namespace
{
// Fixture that builds one browser over a read-only factory folder and a writable user folder, then
// drives it the way a user would: a mouse press opens a menu, the scripted runner answers it, and
// the signals it raises are recorded. The signal handlers capture this, so an instance must stay
// where it was constructed.
struct Browser
{
    explicit Browser(
        const std::string& children =
            R"(<folder path="factory" is-read-only="1"/><folder path="user"/><separator/><save/><save_as/><delete/><open/>)",
        const std::string& attributes = R"(extension="*.XML")")
    {
        // Relative folder paths in the XML resolve against this temporary folder, so both folders
        // and their files have to exist before the build, which refuses a missing folder.
        const fs::path root = gui.mGui.mFolder.Path();
        fs::create_directories(root / "factory");
        fs::create_directories(root / "user");
        // Written out of order on purpose for the sorting checks, and notes.txt is there to be
        // filtered out by the extension. Each file holds its own name as content.
        for (const char* name : {"b.xml", "Default.xml", "a.xml", "C.xml", "notes.txt"})
            gui.mGui.mFolder.Write(std::string("user/") + name, name);
        gui.mGui.mFolder.Write("factory/Init.xml", "init");
        // The two popups are built along with the browser because Save As and the confirmation
        // questions appear in them, and Input() and Messages() look them up by title.
        built = gui.Build(testfixtures::MessagePopupElement() + testfixtures::TextInputPopupElement() +
                          R"(<mini_file_browser title="m" x="0" y="0" w="100" h="20" )" + attributes + ">" + children +
                          "</mini_file_browser>");
        browser = gui.Find<MiniFileBrowser>("m");
        // A refused description ends here with browser left null, so a test can still read built
        // and gui.Error() from the finished object.
        if (browser == nullptr)
            return;
        for (const char* signal : {"SaveFile", "FilePathChanged"})
        {
            JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
            // A signal the browser doesn't offer is passed over without failing, so it would show
            // up only as a missing entry in emitted.
            if (browser->GetSignal(signal, entry))
                JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(const std::string&)>(entry)->connect(
                    [this, signal](const std::string& text) { emitted.push_back(std::string(signal) + " " + text); });
        }
    }
    // Gives the path in the same textual form as mCurrentFile and the signals, without a closing
    // slash, so callers append "/a.xml" and compare strings directly.
    std::string Folder(const char* name) const { return MiniFileBrowser::ToGeneric(gui.mGui.mFolder.Path() / name); }
    // The texts of the menu a click opens.
    std::vector<std::string> Menu()
    {
        testkit::gui::MouseDown(*browser, {5.0f, 5.0f});
        std::vector<std::string> texts;
        // Only reads the menu and leaves it unanswered. back() takes the latest one recorded,
        // which relies on the mouse press having opened a menu.
        for (const auto& item : ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu))
            texts.push_back(item.mText);
        return texts;
    }
    // Opens the menu and picks the item of that text.
    bool Choose(const std::string& text)
    {
        // Opens a new menu each time, since the entries depend on the current file and the item
        // ids belong to that one menu.
        testkit::gui::MouseDown(*browser, {5.0f, 5.0f});
        for (const auto& item : ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu))
            if (item.mText == text)
                return runner.AnswerMenu(item.mId);
        // No entry has that text: 0 is what JUCE reports for a menu dismissed without a choice, so
        // the menu is closed and the caller's ASSERT_TRUE sees false.
        runner.AnswerMenu(0);
        return false;
    }
    // Calls a slot by name, as a connected signal would. An ASSERT in here returns from this
    // helper alone: it marks the test as failed, but the calling test goes on with its next line.
    void Slot(const std::string& slot, const std::string& text)
    {
        JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(browser->GetSlot(slot, entry));
        const auto* call = entry.GetSlotCallable<void(const std::string&)>();
        ASSERT_NE(call, nullptr);
        (*call)(text);
    }
    // Clicks the middle of the button at that position. The tests use index 0, the answer that
    // goes ahead with the overwrite or delete.
    static void Press(JuceVelmoraLib::IMessagePopup& popup, int index)
    {
        auto* button = popup.mButtons[static_cast<size_t>(index)].button;
        testkit::gui::Click(*button, button->getLocalBounds().getCentre().toFloat());
    }
    // Both lookups dereference the result at once, so they may be used only after built was found
    // true.
    JuceVelmoraLib::MessagePopup& Messages() { return *gui.Find<JuceVelmoraLib::MessagePopup>("MessagePopup"); }
    JuceVelmoraLib::TextInputPopup& Input() { return *gui.Find<JuceVelmoraLib::TextInputPopup>("TextInputPopup"); }

    // Declared before gui so that it is constructed first and destroyed last: it is in place while
    // the widgets are built and still there when they go away.
    ScriptedModalRunner runner;
    testkit::gui::WidgetFromXml gui {400, 400};
    bool built = false;
    MiniFileBrowser* browser = nullptr;
    // One entry per signal in the order raised, as "SaveFile " plus the path. Tests clear it
    // before the step they measure.
    std::vector<std::string> emitted;
};
} // namespace

TEST(MiniFileBrowser, ListsItsFoldersSortedWithDefaultFirst)
{
    Browser b;
    ASSERT_TRUE(b.built) << b.gui.Error();
    // "*.XML" loses its star and becomes lower case, which is how it matches the files ending in
    // .xml.
    EXPECT_EQ(b.browser->mExtensions, std::vector<std::string> {".xml"});
    // Folders keep their XML order, so Init from factory leads. Within user, Default is moved to
    // the front and the rest is in plain character order, where the capital C comes before a.
    // Names are shown without extension.
    EXPECT_EQ(b.Menu(), (std::vector<std::string> {"Init", "Default", "C", "a", "b", "Save as...", "Open..."}))
        << "no Save or Delete without a current file";
    // A bare name is enough: the browser finds a.xml in the user folder and makes its full path
    // current.
    b.Slot("SetFile", "a.xml");
    EXPECT_EQ(b.browser->mCurrentFile, b.Folder("user") + "/a.xml");
    EXPECT_EQ(b.browser->GetText(), "a");
    EXPECT_EQ(b.Menu(),
              (std::vector<std::string> {"Init", "Default", "C", "a", "b", "Save", "Save as...", "Delete", "Open..."}));
    // Stepping compares full paths: factory/Init.xml, then user/C.xml, user/Default.xml,
    // user/a.xml and user/b.xml. From a the next is b, the last one, so the second step wraps
    // round to Init.
    b.Slot("SetFile", "next");
    EXPECT_EQ(b.browser->mCurrentFile, b.Folder("user") + "/b.xml") << "plain text order across the folders";
    b.Slot("SetFile", "next");
    EXPECT_EQ(b.browser->mCurrentFile, b.Folder("factory") + "/Init.xml") << "wraps to the first";
    // Five files plus "Save as..." and "Open..." make 7; Save and Delete would make it 9.
    EXPECT_EQ(b.Menu().size(), 7u) << "a read-only folder's file is neither saved nor deleted";
    b.Slot("SetFile", "../factory/Init.xml");
    EXPECT_EQ(b.browser->mCurrentFile, b.Folder("factory") + "/Init.xml") << "a name leaving its folder is refused";
}

// One browser goes through all the steps, and each step starts from the current file the previous
// one left, so their order matters.
TEST(MiniFileBrowser, SavesSavesAsDeletesAndOpens)
{
    Browser b;
    ASSERT_TRUE(b.built) << b.gui.Error();
    const std::string user = b.Folder("user");
    b.Slot("SetFile", "a.xml");
    // Drops anything that selecting a.xml announced, so the comparison below sees only what Save
    // raises.
    b.emitted.clear();
    ASSERT_TRUE(b.Choose("Save"));
    EXPECT_EQ(b.emitted, std::vector<std::string> {"SaveFile " + user + "/a.xml"});

    // Save As a new name: the popup's Ok announces the file in the last writable folder.
    b.emitted.clear();
    ASSERT_TRUE(b.Choose("Save as..."));
    JuceVelmoraLib::TextInputPopup& input = b.Input();
    EXPECT_TRUE(input.isVisible());
    // The popup is prefilled with the current file's name without its extension.
    EXPECT_EQ(input.GetTextBox()->GetText(), "a");
    // Calling the action directly stands in for pressing Ok. False means the name is rejected and
    // the popup stays; true means it was taken.
    EXPECT_FALSE(input.mAcceptAction("")) << "an empty name keeps the popup open";
    EXPECT_FALSE(input.mAcceptAction(".hidden"));
    EXPECT_FALSE(input.mAcceptAction("a/b")) << "a separator is refused, not changed";
    EXPECT_TRUE(b.emitted.empty());
    EXPECT_TRUE(input.mAcceptAction("New one"));
    // The extension is added to the typed name and the blank inside it is kept. SaveFile has to
    // come before FilePathChanged, as the whole vector is compared in order.
    EXPECT_EQ(b.emitted, (std::vector<std::string> {"SaveFile " + user + "/New one.xml",
                                                    "FilePathChanged " + user + "/New one.xml"}));

    // A taken name asks first.
    b.emitted.clear();
    ASSERT_TRUE(b.Choose("Save as..."));
    // b.xml exists from the fixture. The name itself is acceptable, so the action returns true,
    // but nothing may be announced until the message popup is answered.
    EXPECT_TRUE(input.mAcceptAction("b"));
    EXPECT_TRUE(b.emitted.empty());
    EXPECT_TRUE(b.Messages().isVisible());
    Browser::Press(b.Messages(), 0);
    EXPECT_EQ(b.emitted.front(), "SaveFile " + user + "/b.xml");

    // Delete asks, then removes the file and clears the current one.
    ASSERT_TRUE(b.Choose("Delete"));
    // The overwrite above made b.xml the current file, so that is the one this question is about.
    Browser::Press(b.Messages(), 0);
    EXPECT_FALSE(fs::exists(user + "/b.xml"));
    EXPECT_TRUE(b.browser->mCurrentFile.empty());

    // Open takes any file, which can then be saved (it was chosen) but not deleted.
    testkit::TempDir elsewhere;
    elsewhere.Write("song.xml", "x");
    ASSERT_TRUE(b.Choose("Open..."));
    ASSERT_EQ(b.runner.mFileRequests.size(), 1u);
    EXPECT_EQ(b.runner.mFileRequests[0].mRequest.mTitle, "Find a file");
    // The pattern offers every file first and then the browser's own extension.
    EXPECT_EQ(b.runner.mFileRequests[0].mRequest.mPattern, "*;*.xml");
    // Delivers the picked file to the pending request; until then the browser still has no current
    // file.
    b.runner.AnswerFiles({juce::File((elsewhere.Path() / "song.xml").string())});
    EXPECT_EQ(b.browser->GetText(), "song");
    const std::vector<std::string> menu = b.Menu();
    EXPECT_NE(std::find(menu.begin(), menu.end(), "Save"), menu.end());
    EXPECT_EQ(std::find(menu.begin(), menu.end(), "Delete"), menu.end());
}

// Counterpart to the Open case above: here the outside path arrives through a slot, not through
// the user's choice in a file dialog, and that difference decides whether saving is allowed.
TEST(MiniFileBrowser, APathFromStateOutsideItsFoldersIsNeverSaved)
{
    Browser b;
    ASSERT_TRUE(b.built) << b.gui.Error();
    testkit::TempDir elsewhere;
    elsewhere.Write("secret.xml", "x");
    b.Slot("SetFilePath", (elsewhere.Path() / "secret.xml").string());
    // The name is still displayed; only saving is withheld.
    EXPECT_EQ(b.browser->GetText(), "secret");
    const std::vector<std::string> menu = b.Menu();
    EXPECT_EQ(std::find(menu.begin(), menu.end(), "Save"), menu.end());
    b.emitted.clear();
    // Calls the method without the menu, because a missing menu entry alone would not show that
    // Save itself refuses.
    b.browser->Save();
    EXPECT_TRUE(b.emitted.empty()) << "no SaveFile for a file outside the folders";
}

TEST(MiniFileBrowser, DeleteRemovesTheFileAskedAboutAndOnlyInsideAWritableFolder)
{
    Browser b;
    ASSERT_TRUE(b.built) << b.gui.Error();
    b.Slot("SetFile", "a.xml");
    // The question is left open here. The path has to be fixed at this moment, since the current
    // file changes before the answer comes.
    ASSERT_TRUE(b.Choose("Delete"));
    // While the question is open, automation points the browser at the read-only folder's file.
    b.Slot("SetFilePath", b.Folder("factory") + "/Init.xml");
    Browser::Press(b.Messages(), 0);
    EXPECT_TRUE(fs::exists(b.Folder("factory") + "/Init.xml")) << "the read-only file survives";
    EXPECT_FALSE(fs::exists(b.Folder("user") + "/a.xml")) << "the file asked about is the one removed";

    // A link is removed itself, never the file it points to.
    testkit::TempDir outside;
    outside.Write("target.xml", "keep");
    fs::create_symlink(outside.Path() / "target.xml", b.Folder("user") + "/link.xml");
    b.Slot("SetFile", "link.xml");
    ASSERT_TRUE(b.Choose("Delete"));
    Browser::Press(b.Messages(), 0);
    // symlink_status looks at the link itself. A plain exists(path) follows links, so it would
    // also report false for a link left behind with its target gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(b.Folder("user") + "/link.xml")));
    EXPECT_TRUE(fs::exists(outside.Path() / "target.xml"));

    // Goes straight to the step behind the question, showing that the folder check is made there
    // too and not just when the menu is put together.
    b.browser->DeleteConfirmed(b.Folder("factory") + "/Init.xml");
    EXPECT_TRUE(fs::exists(b.Folder("factory") + "/Init.xml"));

    // A file that is gone already: one line, the path and the error text right after their words.
    testkit::LogCapture log("MiniFileBrowser debug\n");
    const std::string gone = b.Folder("user") + "/gone.xml";
    b.browser->DeleteConfirmed(gone);
    // The three pieces are joined without separators, so the expected text is built the same way.
    EXPECT_TRUE(log.Contains("Failed to remove file" + gone + "Error code:")) << "no blanks around the path";
}

// Taking every permission from the user folder makes listing it fail, while the menu still has to
// offer its fixed entries.
TEST(MiniFileBrowser, AnUnreadableFolderStillOpensTheMenuWithOneErrorLine)
{
    Browser b;
    ASSERT_TRUE(b.built) << b.gui.Error();
    const std::string user = b.Folder("user");
    ::chmod(user.c_str(), 0);
    std::vector<std::string> menu;
    size_t errors = 0;
    {
        // The capture lives only in this block, so the count is taken before it ends. No assertion
        // may leave the test between the two chmod calls, or the folder would stay locked when the
        // temporary folder is cleaned up.
        testkit::LogCapture log("MiniFileBrowser debug\ngui debug\n");
        menu = b.Menu();
        errors = log.Containing("Can't list folder").size();
    }
    ::chmod(user.c_str(), 0755);
    EXPECT_NE(std::find(menu.begin(), menu.end(), "Open..."), menu.end());
    // Root reads the folder anyway.
    EXPECT_EQ(errors, ::geteuid() == 0 ? 0u : 1u);
}

TEST(MiniFileBrowser, RefusesBrokenDescriptions)
{
    const struct
    {
        const char* children;
        // Searched for as part of the error, so a message may stop short of a path that differs
        // from run to run.
        const char* message;
    } cases[] = {
        {R"(<folder path="missing"/>)", "MiniFileBrowser : folder path "},
        {R"(<folder path="user"/><file/>)", "MiniFileBrowser : invalid sub-node file"},
        {R"(<folder path="factory" is-read-only="1"/><save_as/>)",
         "[MiniFileBrowser] You're adding a SaveAs option but all folders are read only."},
    };
    for (const auto& c : cases)
    {
        // A full fixture per case with only the children replaced; factory and user exist, so each
        // description is refused for its own reason.
        Browser b(c.children);
        EXPECT_FALSE(b.built) << c.children;
        EXPECT_NE(b.gui.Error().find(c.message), std::string::npos) << b.gui.Error();
    }
    // Both levels are absent beforehand. The check comes after a menu was opened, so it holds
    // whether the build or the first listing creates them.
    Browser created(R"(<folder path="new/deeper" create-if-doesnt-exist="1"/>)");
    ASSERT_TRUE(created.built) << created.gui.Error();
    created.Menu();
    EXPECT_TRUE(fs::is_directory(created.Folder("new/deeper")));
}

TEST(MiniFileBrowser, MiniPresetFoldersLieUnderTheRootTheGuiIsGiven)
{
    // The same XML serves both halves; only the root folder in the builder's context differs,
    // which pins the refusal on that alone.
    const std::string element = R"(<mini_file_browser title="m" x="0" y="0" w="100" h="20" extension="*.xml">
        <folder path="User" is-mini-preset-path="1" create-if-doesnt-exist="1"/></mini_file_browser>)";
    {
        // Without a root the folder would be one relative to the process: refused.
        testkit::gui::WidgetFromXml gui {400, 400};
        EXPECT_FALSE(gui.Build(element));
        EXPECT_NE(gui.Error().find("MiniFileBrowser : no mini preset folder for path User"), std::string::npos)
            << gui.Error();
    }
    ScriptedModalRunner runner;
    testkit::gui::WidgetFromXml gui {400, 400};
    testkit::TempDir presets;
    presets.Write("Sequences/User/Acid.xml", "<a/>");
    // Has to be set before Build, which already fails when the root is missing. The folder path
    // "User" is appended to it, giving Sequences/User.
    gui.mGui.mBuilder.GetContext().mMiniPresetRootFolder = (presets.Path() / "Sequences").string();
    ASSERT_TRUE(gui.Build(element)) << gui.Error();
    auto* browser = gui.Find<MiniFileBrowser>("m");
    ASSERT_NE(browser, nullptr);
    testkit::gui::MouseDown(*browser, {5.0f, 5.0f});
    const auto items = ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu);
    // The XML asks for no save or open entries, so the single preset is the whole menu.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].mText, "Acid");
    runner.AnswerMenu(items[0].mId);
    EXPECT_EQ(browser->mCurrentFile, MiniFileBrowser::ToGeneric(presets.Path() / "Sequences" / "User" / "Acid.xml"));
}

TEST(MiniFileBrowser, SampleFoldersLieUnderTheSamplesFolderOfTheBuild)
{
    const std::string element = R"(<mini_file_browser title="m" x="0" y="0" w="100" h="20" extension="*.wav">
        <folder path="Kicks" is-sample-path="1"/><folder path="user"/></mini_file_browser>)";
    {
        // Without a samples folder the folder would be one relative to the process: refused.
        testkit::gui::WidgetFromXml gui {400, 400};
        // The ordinary folder is made valid so that the sample folder is the only thing left to
        // refuse.
        gui.mGui.mFolder.Write("user/x.wav", "x");
        EXPECT_FALSE(gui.Build(element));
        EXPECT_NE(gui.Error().find("MiniFileBrowser : no samples folder for path Kicks"), std::string::npos)
            << gui.Error();
    }
    ScriptedModalRunner runner;
    testkit::gui::WidgetFromXml gui {400, 400};
    gui.mGui.mFolder.Write("user/Snare.wav", "s");
    testkit::TempDir samples;
    samples.Write("Kicks/Boom.wav", "b");
    // The context value ends in a slash here, and the path checked at the end must still come out
    // with single separators.
    gui.mGui.mBuilder.GetContext().mSamplesFolder = samples.Path().string() + "/";
    ASSERT_TRUE(gui.Build(element)) << gui.Error();
    auto* browser = gui.Find<MiniFileBrowser>("m");
    ASSERT_NE(browser, nullptr);
    testkit::gui::MouseDown(*browser, {5.0f, 5.0f});
    const auto items = ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu);
    ASSERT_EQ(items.size(), 2u);
    // One sample folder and one ordinary folder share the menu, in the order the XML lists them.
    EXPECT_EQ(items[0].mText, "Boom");
    EXPECT_EQ(items[1].mText, "Snare");
    runner.AnswerMenu(items[0].mId);
    EXPECT_EQ(browser->mCurrentFile, MiniFileBrowser::ToGeneric(samples.Path() / "Kicks" / "Boom.wav"));
}

// A float answers its own four bytes, yet only a data parameter can hold a path.
TEST(MiniFileBrowser, AFloatPathOrNameParameterIsRefused)
{
    const struct
    {
        // Either an attribute for the opening tag or a list of child elements; the first character
        // tells which.
        const char* params;
        const char* message;
    } cases[] = {
        {R"(param="level")", "MiniFileBrowser : file path param must be a data."},
        {R"(<multiple_params title="file-path" param="path"/><multiple_params title="file-name" param="level"/>)",
         "MiniFileBrowser : file name param must be a data."},
    };
    for (const auto& c : cases)
    {
        testkit::gui::WidgetFromXml gui {400, 400};
        gui.AddParameter("level", 1, 0.5f);
        testkit::gui::FakeParameter& path = gui.AddParameter("path", 2);
        // Being given a data size sets this one apart from level: it is the valid data parameter,
        // so in the second case only the file name is wrong.
        path.dataSize = 1024;
        const std::string params = c.params;
        // param="level" starts with p and goes inside the opening tag; text starting with < goes
        // after the folder element.
        const bool list = params.front() == '<';
        fs::create_directories(gui.mGui.mFolder.Path() / "user");
        EXPECT_FALSE(gui.Build(R"(<mini_file_browser title="m" x="0" y="0" w="100" h="20" extension="*.XML" )" +
                               (list ? std::string() : params) + "><folder path=\"user\"/>" +
                               (list ? params : std::string()) + "</mini_file_browser>"))
            << c.params;
        EXPECT_NE(gui.Error().find(c.message), std::string::npos) << gui.Error();
    }
}
