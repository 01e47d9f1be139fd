// The debug tool over a built GUI: the window the builder opens and its listener on every component, Alt-click
// selection and its marks, the tool's own buttons (Rebuild through the view's timer, repaint zones, the widget
// editor), the deselection timer and the destruction of a selected component.
#include "jucevelmoralib/src/debug/DebugController.h"
#include "jucevelmoralib/src/debug/DebugWindow.h"
#include "jucevelmoralib/src/debug/WidgetEditorWindow.h"

#include "jucevelmoralib/src/Builder/BaseView.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

using JuceVelmoraLib::Debug::DebugController;
using JuceVelmoraLib::DeclarativeUI::BaseView;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
using JuceVelmoraLib::DeclarativeUI::UIBuilder;
using JuceVelmoraLib::DeclarativeUI::ViewComp;
namespace gui = testkit::gui;

namespace
{
const juce::ModifierKeys kAlt(juce::ModifierKeys::altModifier);

// A GUI of a bound button "knob" and two plain boxes, with the debug tool open on it.
struct ToolRig : gui::WidgetFromXml
{
    // The box tag and the parameter are registered before Build because the XML refers to both,
    // and the tool opens last, over components that exist. The result is kept in a field since
    // gtest's ASSERT macros cannot be used in a constructor; the tests assert it first.
    ToolRig()
    {
        mGui.mBuilder.mPlainTags = {"box"};
        AddParameter("Cutoff", 5, 0.5f);
        built = Build(R"(<buttoncontrolled title="knob" x="10" y="10" w="40" h="20" param="Cutoff"/>
            <box title="left" x="100" y="10" w="30" h="30"/><box title="right" x="150" y="10" w="30" h="30"/>)");
        Builder().OpenDebugToolWindow(false);
    }
    // Runs before the base class is destroyed, so the tool goes while the builder and the
    // components it listens to exist. Some tests have already closed the window by then.
    ~ToolRig() { Builder().CloseDebugToolWindow(); }

    UIBuilder& Builder() { return mGui.mBuilder; }
    // Needs an open window, as the pointer is not checked. Closing the window ends the
    // controller's life, so a reference taken earlier must not be used after a close and reopen.
    DebugController& Tool() { return Builder().GetDebugWindow()->GetController(); }
    // Buttons take releases only while hovered.
    void AltClick(SmartComponent& component)
    {
        component.SetForcedHover(true);
        gui::Click(component, {2.0f, 2.0f}, kAlt);
    }
    void ClickButton(JuceVelmoraLib::Button& button, juce::ModifierKeys modifiers = {})
    {
        button.SetForcedHover(true);
        gui::Click(button, {5.0f, 5.0f}, modifiers);
    }
    std::string Field(JuceVelmoraLib::Debug::DebugComponentEditor& editor, const char* name)
    {
        return editor.FindField(name)->GetFieldText();
    }

    bool built = false;
};

// A host view that counts its rebuilds.
class CountingView : public BaseView
{
public:
    CountingView(UIBuilder* builder, ViewComp* root) : BaseView(builder, root, true) {}
    // Replaces the real rebuild with a counter, so a test can tell the moment of the call apart
    // from the click that asked for it.
    bool Rebuild() override
    {
        ++mRebuilds;
        return true;
    }
    int mRebuilds = 0;
};
} // namespace

TEST(DebugTool, TheBuilderOpensOneWindowAndListensToEveryBuiltComponent)
{
    ToolRig rig;
    ASSERT_TRUE(rig.built) << rig.Error();
    auto* window = rig.Builder().GetDebugWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "Debug Tool Window");
    EXPECT_EQ(window->getBackgroundColour(), juce::Colour(0xFF1B1B20u));
    EXPECT_EQ(window->getBounds(), juce::Rectangle<int>(100, 100, 500, 680));
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_FALSE(window->isAlwaysOnTop());
    EXPECT_TRUE(window->isUsingNativeTitleBar());
    for (const char* name : {"knob", "left", "right"})
    {
        SmartComponent* component = rig.Find(name);
        ASSERT_NE(component, nullptr);
        EXPECT_TRUE(component->HasListener(&rig.Tool())) << name;
        EXPECT_TRUE(component->mDebugToolAttached) << name;
    }
    // A second open keeps the window.
    rig.Builder().OpenDebugToolWindow(true);
    // The argument true asks for the widget editor too, but with a window already open it has no
    // effect, as the next check shows.
    EXPECT_EQ(rig.Builder().GetDebugWindow(), window);
    EXPECT_EQ(rig.Tool().GetWidgetEditorWindow(), nullptr);

    // Layout of the tool at its width.
    DebugController& tool = rig.Tool();
    // Sized and laid out by hand so the numbers do not depend on the window's frame. The three
    // buttons fill the width of 500 evenly: margins of 30, three widths of 140 and two gaps of 10.
    tool.setSize(500, 680);
    tool.LayoutChildren();
    EXPECT_EQ(tool.GetParamEditor().getBounds(), juce::Rectangle<int>(0, 250, 500, 180));
    EXPECT_EQ(tool.GetLogLevelEditor().getBounds(), juce::Rectangle<int>(0, 430, 500, 180));
    EXPECT_EQ(tool.GetRebuildButton().getBounds(), juce::Rectangle<int>(30, 630, 140, 35));
    EXPECT_EQ(tool.GetRepaintButton().getBounds(), juce::Rectangle<int>(180, 630, 140, 35));
    EXPECT_EQ(tool.GetWidgetEditorButton().getBounds(), juce::Rectangle<int>(330, 630, 140, 35));

    // The close button removes the listener and deletes the window.
    window->closeButtonPressed();
    EXPECT_EQ(rig.Builder().GetDebugWindow(), nullptr);
    EXPECT_FALSE(rig.Find("knob")->mDebugToolAttached);
}

// Late sits in a part that is not built while its panel is hidden, so it does not exist when the
// tool opens. It must get the listener when it is built, without the tool being opened again.
TEST(DebugTool, TheListenerInPlaceIsKeptAndPartsBuiltWhenShownAreWatchedToo)
{
    gui::WidgetFromXml rig;
    ASSERT_TRUE(rig.Build(R"(<smartcomponent title="Panel" hide="1" x="10" y="10" w="200" h="100">
        <smartcomponent title="Cells" build-when-shown="1" x="0" y="0" w="200" h="100">
        <label title="Late" x="10" y="10" w="80" h="20" text="A"/></smartcomponent></smartcomponent>)"))
        << rig.Error();
    UIBuilder& builder = rig.mGui.mBuilder;
    // Confirms the starting point: were Late already built, opening the tool would attach the
    // listener and the later checks would prove nothing about late parts.
    ASSERT_EQ(builder.GetContext().mComponents.count("Late"), 0u);
    builder.OpenDebugToolWindow(false);
    DebugController& tool = builder.GetDebugWindow()->GetController();
    {
        // Handing over the listener already in place neither takes it off nor puts it back.
        testkit::LogCapture log("gui debug\n");
        builder.SetDebugToolListener(&tool);
        EXPECT_FALSE(log.Contains("Remove Listeners for widget "));
        EXPECT_FALSE(log.Contains("Add Listeners for widget "));
    }
    EXPECT_TRUE(rig.Find<SmartComponent>("Panel")->HasListener(&tool));

    // Showing the outer panel is enough to build the part nested inside it.
    rig.Find<SmartComponent>("Panel")->setVisible(true);
    SmartComponent* late = rig.Find<SmartComponent>("Late");
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(late->HasListener(&tool));
    EXPECT_TRUE(late->mDebugToolAttached);
    builder.CloseDebugToolWindow();
    // Closing has to reach parts added after the tool was opened, or they would keep a pointer to
    // a deleted listener.
    EXPECT_FALSE(late->HasListener(&tool));
    EXPECT_FALSE(late->mDebugToolAttached);
}

// Walks through the selection states in order: a plain click selects nothing, Alt-click selects,
// Alt-click elsewhere moves the selection, and Alt-click on the selected component starts a
// delayed deselection.
TEST(DebugTool, AltClickSelectsAndShowsTheNameAndParameter)
{
    ToolRig rig;
    ASSERT_TRUE(rig.built) << rig.Error();
    DebugController& tool = rig.Tool();
    SmartComponent& knob = *rig.Find("knob");
    SmartComponent& left = *rig.Find("left");

    gui::Click(left, {2.0f, 2.0f});
    EXPECT_EQ(tool.GetSelected(), nullptr);

    rig.AltClick(knob);
    EXPECT_EQ(tool.GetSelected(), &knob);
    EXPECT_TRUE(knob.mDebugToolSelected);
    // Selecting sets two separate marks on the component, and both must be cleared when the
    // selection moves on.
    EXPECT_TRUE(knob.mEditorHighlight);
    EXPECT_EQ(rig.Field(tool.GetMover(), "title"), "knob");
    EXPECT_EQ(rig.Field(tool.GetMover(), "x"), "10");
    EXPECT_EQ(rig.Field(tool.GetParamEditor(), "param"), "Cutoff");
    EXPECT_EQ(rig.Field(tool.GetParamEditor(), "val"), "0.5000");
    EXPECT_EQ(tool.GetMover().GetComponent(), &knob);

    // Another component: the first loses its marks before the second is selected.
    rig.AltClick(left);
    EXPECT_EQ(tool.GetSelected(), &left);
    EXPECT_FALSE(knob.mDebugToolSelected);
    EXPECT_FALSE(knob.mEditorHighlight);
    // The box has no parameter, so the field must be emptied; otherwise it would go on showing the
    // knob's Cutoff.
    EXPECT_EQ(rig.Field(tool.GetParamEditor(), "param"), "");
    EXPECT_EQ(rig.Field(tool.GetMover(), "title"), "left");

    // On the selected one: still selected until the timer fires.
    rig.AltClick(left);
    EXPECT_EQ(tool.GetSelected(), &left);
    EXPECT_TRUE(tool.isTimerRunning());
    // Called directly instead of waiting for the interval. The callback also stops the timer, so
    // deselection happens once per request.
    tool.timerCallback();
    EXPECT_EQ(tool.GetSelected(), nullptr);
    EXPECT_FALSE(left.mEditorHighlight);
    EXPECT_FALSE(tool.isTimerRunning());
    EXPECT_EQ(rig.Field(tool.GetMover(), "title"), "");
}

// The same moves as in the mover's own tests, but reached through a selection made in the built
// GUI, with the controller passing the component to the mover.
TEST(DebugTool, ShiftDragArrowsAndTypedBoundsMoveTheSelectedComponent)
{
    ToolRig rig;
    ASSERT_TRUE(rig.built) << rig.Error();
    DebugController& tool = rig.Tool();
    SmartComponent& left = *rig.Find("left");
    rig.AltClick(left);
    const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
    // The drag covers (20, 10), taking the box from (100, 10) to (120, 20); the two arrow keys
    // then add one pixel each way.
    gui::Drag(left, {5.0f, 5.0f}, {25.0f, 15.0f}, 4, shift);
    EXPECT_EQ(left.getPosition(), juce::Point<int>(120, 20));
    EXPECT_EQ(rig.Field(tool.GetMover(), "x"), "120");
    EXPECT_TRUE(gui::PressKey(tool.GetMover(), gui::MakeKey(juce::KeyPress::rightKey)));
    EXPECT_TRUE(gui::PressKey(tool.GetMover(), gui::MakeKey(juce::KeyPress::downKey)));
    EXPECT_EQ(left.getPosition(), juce::Point<int>(121, 21));
    auto& x = *tool.GetMover().FindField("x");
    x.SetFieldText("10+5");
    tool.GetMover().textEditorReturnKeyPressed(x.GetTextEditor());
    // The typed x replaces the position, it is not added to it: 10+5 gives 15, not 121 + 15. The
    // commit applies the other bounds fields too, but x alone is checked.
    EXPECT_EQ(left.getX(), 15);
}

TEST(DebugTool, TheToolsButtonsComeBeforeSelectionAndTheWidgetEditorOpensOnce)
{
    // Declared before the rig so it captures from the start of the build and outlives the windows.
    testkit::LogCapture log("gui debug\n");
    ToolRig rig;
    ASSERT_TRUE(rig.built) << rig.Error();
    DebugController& tool = rig.Tool();
    // Without a root view Rebuild and the repaint zones do nothing; Alt does not select the buttons.
    rig.ClickButton(tool.GetRebuildButton(), kAlt);
    rig.ClickButton(tool.GetRepaintButton(), kAlt);
    EXPECT_EQ(tool.GetSelected(), nullptr);
    // The button's own toggle state changes on the click even though there is no root view to show
    // the zones on.
    EXPECT_TRUE(tool.GetRepaintButton().GetToggleState());

    rig.ClickButton(tool.GetWidgetEditorButton());
    auto* editor = tool.GetWidgetEditorWindow();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isAlwaysOnTop());
    EXPECT_EQ(editor->getName(), "Widget Editor");
    EXPECT_TRUE(editor->isUsingNativeTitleBar());
    // A second click keeps the window that is open; comparing pointers shows it was not recreated.
    rig.ClickButton(tool.GetWidgetEditorButton(), kAlt);
    EXPECT_EQ(tool.GetWidgetEditorWindow(), editor);
    // No widget editor description in this resources folder.
    EXPECT_TRUE(log.Contains("Build ui failed for file " + editor->GetGuiFilePath()));
    // Deletes the editor window, so its path had to be read for the log check before this.
    editor->closeButtonPressed();
    EXPECT_EQ(tool.GetWidgetEditorWindow(), nullptr);

    // Opened with the widget editor flag, both windows exist.
    rig.Builder().CloseDebugToolWindow();
    rig.Builder().OpenDebugToolWindow(true);
    // Asks the rig for the controller again: the tool reference above belongs to the window that
    // was just closed.
    EXPECT_NE(rig.Tool().GetWidgetEditorWindow(), nullptr);
}

TEST(DebugTool, DestroyingTheSelectedComponentClearsTheSelectionQuietly)
{
    ToolRig rig;
    ASSERT_TRUE(rig.built) << rig.Error();
    DebugController& tool = rig.Tool();
    SmartComponent* right = rig.Find("right");
    rig.AltClick(*right);
    ASSERT_EQ(tool.GetSelected(), right);
    // The registry entry goes with it, as a rebuild's would.
    rig.Builder().GetContext().mComponents.erase("right");
    rig.mGui.mRoot.DeleteNamedChild(right);
    // The test makes no deselect call; both the controller and its mover have to drop their
    // pointers in response to the destruction.
    EXPECT_EQ(tool.GetSelected(), nullptr);
    EXPECT_EQ(tool.GetMover().GetComponent(), nullptr);
    EXPECT_EQ(rig.Field(tool.GetMover(), "title"), "");
}

// Sets up the parts by hand instead of using ToolRig, because the buttons act through a host view
// and that rig has none. The builder, root and view are locals declared in the order they depend
// on each other.
TEST(DebugTool, RepaintZonesAndRebuildGoThroughTheRootView)
{
    testkit::gui::DescriptionFolder folder;
    testkit::gui::FakePresetManager presets;
    ViewComp root("View Component");
    root.setSize(300, 200);
    testkit::gui::TestUIBuilder builder(&presets, &root);
    builder.mPlainTags = {"box"};
    ASSERT_TRUE(
        folder.Build(builder, R"(<gui><components><box title="a" x="0" y="0" w="10" h="10"/></components></gui>)"))
        << builder.GetLastError();
    CountingView view(&builder, &root);
    // Must come before the tool is opened, so that the controller finds the view the assertion
    // below expects.
    root.AttachToHost(&view);
    builder.OpenDebugToolWindow(false);
    DebugController& tool = builder.GetDebugWindow()->GetController();
    ASSERT_EQ(tool.GetRootView(), &view);

    int willRebuild = 0;
    // The lambda refers to a local counter that is destroyed before root, so the connection is cut
    // at the end of the test.
    auto connection = root.mGuiWillRebuild.connect([&] { ++willRebuild; });
    auto& repaint = tool.GetRepaintButton();
    repaint.SetForcedHover(true);
    gui::Click(repaint, {5.0f, 5.0f});
    EXPECT_TRUE(root.GetDebugOverlay());
    // The hover set above is still in force, so this second click counts too and switches the
    // overlay off again.
    gui::Click(repaint, {5.0f, 5.0f});
    EXPECT_FALSE(root.GetDebugOverlay());

    // Rebuild: the signal at once, the rebuild when the view's timer fires; the tool comes back where it was.
    builder.GetDebugWindow()->setBounds(120, 130, 500, 680);
    auto& rebuild = tool.GetRebuildButton();
    rebuild.SetForcedHover(true);
    gui::Click(rebuild, {5.0f, 5.0f});
    EXPECT_EQ(willRebuild, 1);
    // Nothing has run the message loop yet, so the timer cannot have fired. PumpUntil below lets
    // it.
    EXPECT_EQ(view.mRebuilds, 0);
    EXPECT_TRUE(gui::PumpUntil([&] { return view.mRebuilds == 1; }));
    // Looked up again after the rebuild, since the tool comes back anew; references taken before
    // the pump, such as tool and rebuild, are not used past this point.
    ASSERT_NE(builder.GetDebugWindow(), nullptr);
    EXPECT_EQ(builder.GetDebugWindow()->getBounds(), juce::Rectangle<int>(120, 130, 500, 680));
    EXPECT_TRUE(builder.FindComponent("a")->HasListener(&builder.GetDebugWindow()->GetController()));
    connection.disconnect();
    // Taken apart in order: the tool closes while everything it listens to exists, then root drops
    // its host. The view is declared after root and so is destroyed first, which would leave root
    // with a dangling host pointer.
    builder.CloseDebugToolWindow();
    root.AttachToHost(nullptr);
    view.removeChildComponent(&root);
}
