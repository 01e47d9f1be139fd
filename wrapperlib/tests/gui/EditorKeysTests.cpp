// The editor view's key shortcuts as a table: zoom in and out through the builder's resolutions, Escape
// announced by the root, and keys that are no shortcut left unhandled.
#include "wrapperlib/src/GUI/JucedBaseView.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "testkit/gui/BuilderFakes.h"
#include "testkit/gui/GuiFromXml.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "jucevelmoralib/src/widgets/MessageManager.h"
#include "wrapperlib/src/VST3/UndoHistory.h"
#include "jucevelmoralib/src/debug/DebugWindow.h"
#include "jucevelmoralib/src/debug/WidgetEditorWindow.h"

#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using WrapperLib::JucedBaseView;
using WrapperLib::JucedViewComp;

namespace
{
// The zoom tests walk these entries in the order listed: from 75%, one step up gives 100% and one
// step down gives 50%. The component list is empty because the tests that build this look at keys
// and resolutions, not at widgets.
constexpr const char* kSizes = R"(<gui><resolutions><r name="50%" w="400" h="200"/><r name="75%" w="600" h="300"/>
    <r name="100%" w="800" h="400"/></resolutions><components/></gui>)";

// Records what the browser keys ask of the browser controller.
struct RecordingBrowser : JuceVelmoraLib::IPresetBrowserController
{
    bool Start(const std::string&, const std::vector<std::string>&, bool) override { return true; }
    void SetDatabaseExisted(bool) override {}
    int GetBrowsingMode() const override { return mMode; }
    void SetBrowsingMode(int mode, bool clearFilters) override
    {
        mMode = mode;
        mClearFilters = clearFilters;
    }
    // Keeps the index as it arrives, so a test sees the zero-based value the key was turned into:
    // the digit 3 arrives as 2.
    bool ShowTagAt(int index) override
    {
        mTag = index;
        return true;
    }
    bool IsStageView() const override { return false; }
    void OnControllerMessage() override {}

    int mMode = 0;
    bool mClearFilters = false;
    // Stands for no tag asked for yet. Zero would not do, because it is a valid index.
    int mTag = -1;
};
} // namespace

// One view and one builder serve the whole table, so each row starts from the resolution and the
// Escape count that the row before it left. Rows cannot be moved, added or dropped without working
// out the later expectations again.
TEST(EditorKeys, ZoomEscapeAndOtherKeys)
{
    testkit::gui::DescriptionFolder folder;
    JucedViewComp root;
    JuceVelmoraLib::DeclarativeUI::UIBuilder builder(nullptr, nullptr, &root, 0);
    ASSERT_TRUE(folder.Build(builder, kSizes)) << builder.GetLastError();
    // Starting on the middle entry leaves one step free in either direction.
    builder.SetResolution("75%");
    // A new SDK object starts with one reference. owned takes over that reference without adding
    // another, so the smart pointer's release at the end of the test balances it.
    auto controller = Steinberg::owned(new Steinberg::Vst::EditController());
    auto view = Steinberg::owned(new JucedBaseView(controller, nullptr, &builder, &root, true));
    root.SetBaseView(view.get());
    int escapes = 0;
    // The lambda holds a reference to a local declared after the root and therefore destroyed
    // before it, so the signal must not fire during teardown.
    root.mKeyPressedEchap.connect([&] { ++escapes; });

    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    struct Case
    {
        // The first two fields are the press. The others are the state expected after it, not the
        // change it makes; escapes is a running total.
        int code;
        int modifiers;
        bool handled;
        const char* resolution;
        int escapes;
    };
    // Traced from 75%: up to 100%, held there, down to 75% and 50%, held at 50%, up to 75% and
    // 100%, then down and up twice more to end at 100%. From there the rows with Alt, without Ctrl
    // or with an unassigned letter must leave the resolution alone. Escape counts when pressed
    // bare; with Shift it is unhandled and the total stays at 1.
    const Case cases[] = {
        {'+', ctrl, true, "100%", 0},
        {'+', ctrl, true, "100%", 0}, // at the last entry nothing changes, still handled
        {'-', ctrl, true, "75%", 0},
        {juce::KeyPress::numberPadSubtract, ctrl, true, "50%", 0},
        {0xAD, ctrl, true, "50%", 0},
        {juce::KeyPress::numberPadAdd, ctrl, true, "75%", 0},
        {'=', ctrl | shift, true, "100%", 0},
        // The main row: "+" is typed with Shift, and the same key without it gives "=".
        {'-', ctrl, true, "75%", 0},
        {'+', ctrl | shift, true, "100%", 0},
        {'-', ctrl, true, "75%", 0},
        {'=', ctrl, true, "100%", 0},
        {'=', ctrl | alt, false, "100%", 0},
        {'-', ctrl | alt, false, "100%", 0},
        {'+', 0, false, "100%", 0},
        {juce::KeyPress::escapeKey, 0, true, "100%", 1},
        {juce::KeyPress::escapeKey, shift, false, "100%", 1},
        {'Q', ctrl, false, "100%", 1},
    };
    for (const Case& c : cases)
    {
        // The text character is left at 0, so the key code and the modifiers are all the view has
        // to recognise the shortcut by.
        const juce::KeyPress key(c.code, juce::ModifierKeys(c.modifiers), 0);
        EXPECT_EQ(view->keyPressed(key), c.handled) << c.code << " " << c.modifiers;
        // Checked for unhandled keys as well: a key that is turned down must not have zoomed on
        // the way.
        EXPECT_EQ(builder.GetContext().mCurrentResolution, c.resolution) << c.code << " " << c.modifiers;
        EXPECT_EQ(escapes, c.escapes) << c.code;
    }
    // The table ends at 100%, whose width is 800. This shows that the zoom resized the root
    // component and did not just change the name kept in the context.
    EXPECT_EQ(root.getWidth(), 800);
    // The view's handle is declared after the root and so goes first. Unlinking here keeps the
    // root from being torn down while still linked to it.
    root.SetBaseView(nullptr);
}

// The builder gets no preset manager, so there is no browser controller to ask. The resulting
// exception has to end inside keyPressed, because it would otherwise travel up into the caller
// that delivers the key. It becomes one log line, and the key is returned as unhandled.
TEST(EditorKeys, BrowserShortcutsWithoutABrowserLogOnceAndThrowNothing)
{
    testkit::gui::DescriptionFolder folder;
    JucedViewComp root;
    JuceVelmoraLib::DeclarativeUI::UIBuilder builder(nullptr, nullptr, &root, 0);
    ASSERT_TRUE(folder.Build(builder, kSizes));
    auto controller = Steinberg::owned(new Steinberg::Vst::EditController());
    auto view = Steinberg::owned(new JucedBaseView(controller, nullptr, &builder, &root, true));
    root.SetBaseView(view.get());
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    for (const juce::KeyPress& key :
         {juce::KeyPress('f', juce::ModifierKeys(ctrl), 0), juce::KeyPress('L', juce::ModifierKeys(ctrl | alt), 0),
          juce::KeyPress('3', juce::ModifierKeys(ctrl | alt), 0),
          juce::KeyPress('s', juce::ModifierKeys(ctrl | alt), 0)})
    {
        // A new capture for each key makes the count below belong to that press alone; one shared
        // capture would add up to four lines.
        testkit::LogCapture log("internal debug\n");
        // Starts as true so that the false expected below can only come from keyPressed having
        // returned it.
        bool handled = true;
        EXPECT_NO_THROW(handled = view->keyPressed(key));
        EXPECT_FALSE(handled);
        EXPECT_EQ(log.Starting("exception caught in keyPressed :The preset Browser Controller hasn't been created yet")
                      .size(),
                  1u)
            << key.getTextDescription();
    }
    // Without a builder the browser search has nothing to do and counts as handled.
    JucedViewComp bare;
    // The same Ctrl+F that is unhandled above is handled here. The difference is the null builder,
    // with which the view does not get as far as asking for a browser controller.
    auto lone = Steinberg::owned(new JucedBaseView(controller, nullptr, nullptr, &bare, true));
    EXPECT_TRUE(lone->keyPressed(juce::KeyPress('f', juce::ModifierKeys(ctrl), 0)));
    // Shift+R and Shift+D act only in the developer mode.
    EXPECT_FALSE(view->keyPressed(juce::KeyPress('R', juce::ModifierKeys(juce::ModifierKeys::shiftModifier), 0)));
    EXPECT_FALSE(view->keyPressed(juce::KeyPress('d', juce::ModifierKeys(juce::ModifierKeys::shiftModifier), 0)));
    root.SetBaseView(nullptr);
}

// The keys have to do two things: set up the browser through its controller and bring up the page
// that the library button is connected to.
TEST(EditorKeys, BrowserKeysOpenTheBrowserPageAsTheLibraryButtonDoes)
{
    testkit::gui::DescriptionFolder folder;
    JucedViewComp root;
    testkit::gui::FakePresetManager presets;
    auto owned = std::make_unique<RecordingBrowser>();
    // The reference is taken before the pointer is moved away. Moving a unique_ptr hands over
    // ownership and leaves the object where it is, so the test can go on reading the recorded
    // values.
    RecordingBrowser& browser = *owned;
    presets.SetPresetBrowserController(std::move(owned));
    // The manager is declared before the builder and so is destroyed after it, which keeps the
    // address passed here valid for the builder's whole life.
    JuceVelmoraLib::DeclarativeUI::UIBuilder builder(&presets, nullptr, &root, 0);
    // The page starts hidden, and the description's one way to open it is the connection from the
    // button's MouseUpVoid signal to the page's OpenComponentVoid slot. Renaming the button or the
    // page in one place would break that link.
    ASSERT_TRUE(folder.Build(builder, R"(<gui><resolutions><r name="100%" w="800" h="400"/></resolutions>
        <components x="0" y="0" w="800" h="400">
          <button title="Toolbar_Preset_Lib" x="10" y="10" w="80" h="30" text="LIBRARY" monostable="1"/>
          <smartcomponent title="Page" x="0" y="50" w="800" h="350" hide="1"/>
        </components>
        <actions><connect src="Toolbar_Preset_Lib" signal="MouseUpVoid" dest="Page" slot="OpenComponentVoid"/></actions>
        </gui>)"))
        << builder.GetLastError();
    auto* page = builder.FindComponent("Page");
    ASSERT_NE(page, nullptr);
    auto controller = Steinberg::owned(new Steinberg::Vst::EditController());
    auto view = Steinberg::owned(new JucedBaseView(controller, nullptr, &builder, &root, true));
    root.SetBaseView(view.get());

    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    struct Case
    {
        int code;
        int modifiers;
        int mode;
        int tag;
    };
    // The recorder keeps its values between rows. Ctrl+F leaves the tag at -1, Ctrl+Alt+L changes
    // the mode to 1, and the digits then pick a tag one below their number: 3 gives 2 and the
    // number pad's 9 gives 8, there with Shift held too.
    const Case cases[] = {
        {'f', ctrl, 0, -1},
        {'L', ctrl | alt, 1, -1},
        {'3', ctrl | alt, 1, 2},
        {juce::KeyPress::numberPad9, ctrl | alt | shift, 1, 8},
    };
    for (const Case& c : cases)
    {
        // Hidden again before each press, so that every key has to open the page itself and cannot
        // pass on the work of the row before.
        page->setVisible(false);
        EXPECT_TRUE(view->keyPressed(juce::KeyPress(c.code, juce::ModifierKeys(c.modifiers), 0))) << c.code;
        EXPECT_TRUE(page->isVisible()) << c.code;
        EXPECT_EQ(browser.mMode, c.mode) << c.code;
        EXPECT_EQ(browser.mTag, c.tag) << c.code;
    }
    // The recorder overwrites this flag at each mode change, so it tells what the last such call
    // asked for.
    EXPECT_TRUE(browser.mClearFilters);
    root.SetBaseView(nullptr);
}

// Four things take the same name in turn: nothing, a link, a directory and a regular file. The
// last alone is reported.
TEST(EditorKeys, TheLogConfigurationIsARegularFileNeverALink)
{
    testkit::TempDir desktop;
    const char* previous = std::getenv("XDG_DESKTOP_DIR");
    // The text is copied before the variable is changed, because setenv may invalidate the pointer
    // getenv returned. Afterwards that pointer is used just to tell whether the variable existed.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("XDG_DESKTOP_DIR", desktop.Path().c_str(), 1);
    const std::filesystem::path config = desktop.Path() / "sdk.log.conf";
    EXPECT_EQ(JucedBaseView::FindLogConfig(), "");
    desktop.Write("elsewhere.conf", "LogInRelease=1\n");
    // The link's target exists and has the same content as the file accepted at the end, so being
    // a link is the one reason left for turning it down.
    std::filesystem::create_symlink(desktop.Path() / "elsewhere.conf", config);
    EXPECT_EQ(JucedBaseView::FindLogConfig(), "");
    // Removes the link itself and not the file it points to, which frees the name for the
    // directory.
    std::filesystem::remove(config);
    std::filesystem::create_directory(config);
    EXPECT_EQ(JucedBaseView::FindLogConfig(), "");
    std::filesystem::remove(config);
    desktop.Write("sdk.log.conf", "LogInRelease=1\n");
    EXPECT_EQ(JucedBaseView::FindLogConfig(), config.string());
    // A variable that was absent is unset again instead of being left empty, since later tests in
    // the same process could tell the two apart.
    if (previous != nullptr)
        setenv("XDG_DESKTOP_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_DESKTOP_DIR");
}

// A single recorded change is undone and redone, so the history soon has nothing left in either
// direction and the fall-through can be seen as well.
TEST(EditorKeys, UndoAndRedoWalkTheHistoryGivenAndOtherwiseFallThrough)
{
    testkit::gui::DescriptionFolder folder;
    JucedViewComp root;
    JuceVelmoraLib::DeclarativeUI::UIBuilder builder(nullptr, nullptr, &root, 0);
    ASSERT_TRUE(folder.Build(builder, kSizes));
    builder.SetResolution("75%");
    auto controller = Steinberg::owned(new Steinberg::Vst::EditController());
    auto view = Steinberg::owned(new JucedBaseView(controller, nullptr, &builder, &root, true));
    root.SetBaseView(view.get());
    int64_t now = 10'000'000'000;
    // The history reads its time through this lambda, which lets the test move the clock by hand.
    // It captures the variable by reference, so the variable has to be declared first.
    WrapperLib::UndoSystem history([&] { return now; });
    int undone = 0;
    int redone = 0;
    // The first lambda is the redo and the second the undo. Each counts its call and returns true,
    // because the counter is above 0 once incremented.
    history.AddLambdaChange([&] { return ++redone > 0; }, [&] { return ++undone > 0; }, "Cutoff");

    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    const juce::KeyPress undo('z', juce::ModifierKeys(ctrl), 0);
    // Outside the standalone host the view has no history: Ctrl+Z reaches the zoom tests and is no shortcut.
    EXPECT_FALSE(view->keyPressed(undo));
    view->SetUndoSystem(&history);
    struct Case
    {
        int code;
        int modifiers;
        bool handled;
        int undone;
        int redone;
    };
    // With one change recorded, the first Ctrl+Z undoes it and the second finds nothing.
    // Ctrl+Shift+Z redoes it, after which Ctrl+Y finds nothing. Ctrl+Alt+Z and Ctrl+Shift+Y then
    // repeat the pair, bringing both running totals to 2.
    const Case cases[] = {
        {'z', ctrl, true, 1, 0},         {'Z', ctrl, false, 1, 0}, // nothing left to undo
        {'z', ctrl | shift, true, 1, 1}, {'y', ctrl, false, 1, 1}, // nothing left to redo
        {'Z', ctrl | alt, true, 2, 1},   {'Y', ctrl | shift, true, 2, 2}, {'z', 0, false, 2, 2},
    };
    for (const Case& c : cases)
    {
        now += 1'000'000'000;
        EXPECT_EQ(view->keyPressed(juce::KeyPress(c.code, juce::ModifierKeys(c.modifiers), 0)), c.handled)
            << char(c.code) << " " << c.modifiers;
        EXPECT_EQ(undone, c.undone) << char(c.code) << " " << c.modifiers;
        EXPECT_EQ(redone, c.redone) << char(c.code) << " " << c.modifiers;
    }
    // Undo keys that fell through went on to the zoom tests, and the resolution must still be the
    // one set at the start.
    EXPECT_EQ(builder.GetContext().mCurrentResolution, "75%");
    // The history is declared after the view and is destroyed before it, so the view has to drop
    // its pointer while the history still exists.
    view->SetUndoSystem(nullptr);
    root.SetBaseView(nullptr);
}

TEST(EditorKeys, UndoAndRedoShowTheirStepOnTheMessageBarCutTo150Characters)
{
    struct Case
    {
        size_t length;
        bool redo;
        std::string expected;
    };
    const std::string a149(149, 'a');
    // A name of 149 characters passes whole. At 150 it is cut to its first 146 plus three dots,
    // which makes 149 again; the quotes and the closing word come on top.
    const Case cases[] = {
        {5, false, "\"aaaaa\" Undone !"},
        {5, true, "\"aaaaa\" Redone !"},
        {149, false, "\"" + a149 + "\" Undone !"},
        {150, false, "\"" + std::string(146, 'a') + "...\" Undone !"},
        {0, true, "\"\" Redone !"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JucedBaseView::UndoStepMessage(std::string(c.length, 'a'), c.redo), c.expected) << c.length;
    // Characters are counted, not bytes: a name of two-byte characters is cut between characters.
    const auto repeat = [](const std::string& piece, size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    // One character that takes two bytes in UTF-8. 149 of them are 298 bytes and still pass uncut,
    // while 150 are cut to 146 characters, or 292 bytes. A cut by bytes would fail both checks.
    const std::string e = "\xC3\xA9";
    EXPECT_EQ(JucedBaseView::UndoStepMessage(repeat(e, 149), false), "\"" + repeat(e, 149) + "\" Undone !");
    EXPECT_EQ(JucedBaseView::UndoStepMessage(repeat(e, 150), true), "\"" + repeat(e, 146) + "...\" Redone !");

    testkit::gui::DescriptionFolder folder;
    JucedViewComp root;
    JuceVelmoraLib::DeclarativeUI::UIBuilder builder(nullptr, nullptr, &root, 0);
    ASSERT_TRUE(folder.Build(builder, R"(<gui><resolutions><r name="100%" w="800" h="400"/></resolutions>
        <sharedcomponents><messagemanager x="0" y="0" w="10" h="10"/></sharedcomponents>
        <components><smartcomponent title="Toolbar" x="0" y="360" w="800" h="40" check-bounds="0">
          <autoscroll-label title="Toolbar_bottom_Description" x="0" y="0" w="800" h="40"/>
        </smartcomponent></components></gui>)"))
        << builder.GetLastError();
    // The cast gives null for any other type, so the check below stops the test before the bar is
    // used.
    auto* bar = dynamic_cast<JuceVelmoraLib::MessageManager*>(builder.GetContext().mMessageManager);
    ASSERT_NE(bar, nullptr);
    auto controller = Steinberg::owned(new Steinberg::Vst::EditController());
    auto view = Steinberg::owned(new JucedBaseView(controller, nullptr, &builder, &root, true));
    root.SetBaseView(view.get());
    int64_t now = 10'000'000'000;
    WrapperLib::UndoSystem history([&] { return now; });
    history.AddLambdaChange([] { return true; }, [] { return true; }, "Cutoff");
    now += 1'000'000'000;
    // Recorded second and therefore undone first, which is why the table begins with this name.
    // Redo then brings back the change undone last, "Cutoff".
    history.AddLambdaChange([] { return true; }, [] { return true; }, "Resonance");
    view->SetUndoSystem(&history);
    const auto ctrl = juce::ModifierKeys::ctrlModifier;

    // The last press has nothing to do with undo: Alt+L puts its notice on the same bar and under
    // the same timer.
    const struct
    {
        int code;
        int modifiers;
        const char* shown;
    } presses[] = {
        {'z', ctrl, "\"Resonance\" Undone !"},
        {'z', ctrl, "\"Cutoff\" Undone !"},
        {'y', ctrl, "\"Cutoff\" Redone !"},
        {'l', juce::ModifierKeys::altModifier, "Logs activated on this session."},
    };
    for (const auto& press : presses)
    {
        now += 1'000'000'000;
        EXPECT_TRUE(view->keyPressed(juce::KeyPress(press.code, juce::ModifierKeys(press.modifiers), 0)));
        EXPECT_EQ(bar->GetDescriptionLabel()->GetText(), press.shown);
        // Each press must leave the notice timer running at two seconds, so a new message gets its
        // own full time on the bar.
        EXPECT_EQ(bar->getTimerInterval(JuceVelmoraLib::MessageManager::kNoticeTimer), 2000);
    }
    // Calls the timer's callback directly, so the test need not wait two seconds for the notice to
    // be cleared.
    bar->timerCallback(JuceVelmoraLib::MessageManager::kNoticeTimer);
    EXPECT_EQ(bar->GetDescriptionLabel()->GetText(), "");
    view->SetUndoSystem(nullptr);
    root.SetBaseView(nullptr);
}

// The same key is pressed before and after the mode's marker file appears, with the view left open
// throughout.
TEST(EditorKeys, ShiftDTogglesTheDebugToolOnlyInTheDeveloperMode)
{
    testkit::TempDir programData;
    const char* previous = std::getenv("ZORVEK_PROGRAMDATA");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("ZORVEK_PROGRAMDATA", programData.Path().c_str(), 1);

    testkit::gui::DescriptionFolder folder;
    JucedViewComp root;
    JuceVelmoraLib::DeclarativeUI::UIBuilder builder(nullptr, nullptr, &root, 0);
    ASSERT_TRUE(folder.Build(builder, kSizes));
    auto controller = Steinberg::owned(new Steinberg::Vst::EditController());
    auto view = Steinberg::owned(new JucedBaseView(controller, nullptr, &builder, &root, true));
    root.SetBaseView(view.get());
    const juce::KeyPress shiftD('D', juce::ModifierKeys(juce::ModifierKeys::shiftModifier), 0);
    const juce::KeyPress ctrlShiftD(
        'D', juce::ModifierKeys(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier), 0);

    // The mode is off: nothing opens.
    EXPECT_FALSE(view->keyPressed(shiftD));
    EXPECT_EQ(builder.GetDebugWindow(), nullptr);

    // An empty file is enough, as its presence turns the mode on. The view is already open and has
    // refused the key once, so the answer cannot be one remembered from its creation or from that
    // first press.
    programData.Write("Velmora/debugmode.txt", "");
    EXPECT_TRUE(view->keyPressed(shiftD));
    ASSERT_NE(builder.GetDebugWindow(), nullptr);
    // Shift+D opens the debug tool alone. With Ctrl added, further down, the widget editor comes
    // up along with it.
    EXPECT_EQ(builder.GetDebugWindow()->GetController().GetWidgetEditorWindow(), nullptr);
    EXPECT_TRUE(view->keyPressed(shiftD));
    EXPECT_EQ(builder.GetDebugWindow(), nullptr);
    {
        testkit::LogCapture log("gui error\n");
        EXPECT_TRUE(view->keyPressed(ctrlShiftD));
        ASSERT_NE(builder.GetDebugWindow(), nullptr);
        EXPECT_NE(builder.GetDebugWindow()->GetController().GetWidgetEditorWindow(), nullptr);
    }
    // Closed through the builder and not by another key press, so the next press starts with no
    // window and has to open one.
    builder.CloseDebugToolWindow();
    // Shift is all the developer keys ask: Alt or Ctrl held too changes nothing.
    const juce::KeyPress altShiftD(
        'D', juce::ModifierKeys(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier), 0);
    EXPECT_TRUE(view->keyPressed(altShiftD));
    EXPECT_NE(builder.GetDebugWindow(), nullptr);
    builder.CloseDebugToolWindow();
    EXPECT_TRUE(view->keyPressed(juce::KeyPress(
        'R', juce::ModifierKeys(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier), 0)));
    root.SetBaseView(nullptr);
    if (previous != nullptr)
        setenv("ZORVEK_PROGRAMDATA", saved.c_str(), 1);
    else
        unsetenv("ZORVEK_PROGRAMDATA");
}
