// The debug tool's component editors: the mover's Shift-drags, arrow keys and typed bounds (with refused
// texts), the parameter editor's fields and remembered display names, detaching, and the panel button.
#include "jucevelmoralib/src/debug/DebugComponentEditor.h"

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/FakeParameterController.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::Debug::ComponentAttributeEditor;
using JuceVelmoraLib::Debug::SmartComponentMover;
using JuceVelmoraLib::Debug::SmartComponentParamEditor;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
namespace gui = testkit::gui;

namespace
{
// Shift is combined with the left button because a JUCE mouse event reports the held button in its
// modifiers, so a real Shift-drag carries both flags.
const juce::ModifierKeys kShift(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);

// A parent of 200 x 100 holding one named child of 50 x 20 at (10, 10), with the mover attached to it.
struct MoverRig
{
    // The child gets its bounds before the mover is attached, since attaching is what first fills
    // the fields; they therefore start out as knob, 10, 10, 50 and 20. The rig itself never
    // deletes the child.
    MoverRig()
    {
        parent.setSize(200, 100);
        child = new SmartComponent("knob");
        child->setBounds(10, 10, 50, 20);
        parent.addAndMakeVisible(child);
        // Being a JUCE child is not enough here: this call creates the named-child entry that
        // holds the relative bounds, and Record() reads that entry.
        parent.AddNamedChild(child);
        mover.setSize(400, 250);
        mover.SetComponent(child);
    }
    // The body runs before any member is destroyed, so the mover lets go of the child while both
    // exist. It also runs after tests that have already detached or deleted the child, so clearing
    // twice has to be harmless.
    ~MoverRig() { mover.SetComponent(nullptr); }

    std::string Field(const std::string& name) { return mover.FindField(name)->GetFieldText(); }
    // Setting the text alone changes nothing on the component. The Return handler is called
    // directly to commit it, which avoids needing keyboard focus or a real key event.
    void Type(const std::string& name, const std::string& text)
    {
        mover.FindField(name)->SetFieldText(text);
        mover.textEditorReturnKeyPressed(mover.FindField(name)->GetTextEditor());
    }
    // Takes the first entry, which is the knob because the rig adds no other child. Calling this
    // after the child has been deleted would read the front of an empty container.
    const SmartComponent::NamedChild& Record() { return parent.GetNamedChildren().front(); }

    // Declared before the mover so that it is destroyed after it; members go in reverse order of
    // declaration.
    SmartComponent parent {"panel"};
    SmartComponent* child = nullptr;
    SmartComponentMover mover {"Component Mover"};
};

// A component with a parameter binding, which the parameter editor needs in order to have
// something to show. SmartComponent is the first base, so it is fully constructed by the time this
// is handed to IViewControlled.
class BoundKnob : public SmartComponent, public JuceVelmoraLib::DeclarativeUI::IViewControlled
{
public:
    BoundKnob(gui::FakeParameterControllerGenerator* generator, std::int32_t id)
        : SmartComponent("cutoff-knob"), IViewControlled(generator, id, this)
    {
    }
    void UpdateViewFromModel(std::int32_t) override {}
};
} // namespace

// The child starts at (10, 10), so an offset of (30.4, 5.6) gives (40.4, 15.6), rounded to (40,
// 16). The far limits are parent size minus child size: 200 - 50 = 150 and 100 - 20 = 80. The
// recorded bounds are fractions of the parent, here 40 / 200 = 0.2 and 16 / 100 = 0.16.
TEST(DebugComponentEditors, ShiftDragMovesInsideTheParentAndRecordsRelativeBounds)
{
    struct Case
    {
        juce::Point<float> offset;
        juce::Point<int> expected;
    };
    const Case cases[] = {
        {{30.4f, 5.6f}, {40, 16}},     // rounded to the nearest pixel
        {{500.0f, 500.0f}, {150, 80}}, // stops at the right and bottom edges
        {{-100.0f, -100.0f}, {0, 0}},  // stops at 0
    };
    for (const Case& c : cases)
    {
        // A new rig for each case, because the expected positions all assume a start at (10, 10).
        MoverRig rig;
        const juce::Point<float> from(5.0f, 5.0f);
        // The press goes to the child, while the drag below is handed straight to the mover. Both
        // use the same start point, so the movement equals the case's offset.
        gui::MouseDown(*rig.child, from, kShift);
        gui::MouseOptions options;
        options.modifiers = kShift;
        options.downAt = from;
        options.dragged = true;
        rig.mover.onMouseDrag(rig.child, gui::MakeMouseEvent(*rig.child, from + c.offset, options));
        EXPECT_EQ(rig.child->getPosition(), c.expected) << c.offset.toString();
        EXPECT_EQ(rig.child->getWidth(), 50);
        EXPECT_EQ(rig.Field("x"), std::to_string(c.expected.x));
        EXPECT_EQ(rig.Field("y"), std::to_string(c.expected.y));
        // The divisor is a double; with an int 200 the division would truncate to 0.
        EXPECT_DOUBLE_EQ(rig.Record().mRelative[0], c.expected.x / 200.0);
        EXPECT_DOUBLE_EQ(rig.Record().mRelative[1], c.expected.y / 100.0);
    }

    // A component larger than its parent is placed at 0.
    MoverRig big;
    // At 300 x 150 in a 200 x 100 parent the far limits become -100 and -50, below the near limit
    // of 0. The near limit has to win, or the component would end at a negative position.
    big.child->setBounds(10, 10, 300, 150);
    gui::MouseDown(*big.child, {1.0f, 1.0f}, kShift);
    gui::MouseOptions options;
    options.modifiers = kShift;
    options.downAt = juce::Point<float>(1.0f, 1.0f);
    big.mover.onMouseDrag(big.child, gui::MakeMouseEvent(*big.child, {20.0f, 20.0f}, options));
    EXPECT_EQ(big.child->getPosition(), juce::Point<int>(0, 0));
}

// Without the Shift check this drag of (35, 25) would put the child at (45, 35).
TEST(DebugComponentEditors, DragWithoutShiftNeitherMovesNorRefreshes)
{
    MoverRig rig;
    gui::MouseDown(*rig.child, {5.0f, 5.0f});
    // A marker text: any refresh would overwrite it with the real x, 10.
    rig.mover.FindField("x")->SetFieldText("stale");
    gui::MouseOptions options;
    options.downAt = juce::Point<float>(5.0f, 5.0f);
    options.modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    rig.mover.onMouseDrag(rig.child, gui::MakeMouseEvent(*rig.child, {40.0f, 30.0f}, options));
    EXPECT_EQ(rig.child->getPosition(), juce::Point<int>(10, 10));
    EXPECT_EQ(rig.Field("x"), "stale");
}

// From (1, 0) the first Left reaches x = 0, and the second Left and the Up are stopped at the edge
// yet still report the key as handled. Down and Right then lead to (1, 1).
TEST(DebugComponentEditors, ArrowKeysMoveByOnePixelWithoutRefreshingTheFields)
{
    MoverRig rig;
    rig.child->setTopLeftPosition(1, 0);
    rig.mover.RefreshFields();
    EXPECT_TRUE(gui::PressKey(rig.mover, gui::MakeKey(juce::KeyPress::leftKey)));
    EXPECT_TRUE(gui::PressKey(rig.mover, gui::MakeKey(juce::KeyPress::leftKey)));
    EXPECT_TRUE(gui::PressKey(rig.mover, gui::MakeKey(juce::KeyPress::upKey)));
    EXPECT_EQ(rig.child->getPosition(), juce::Point<int>(0, 0));
    EXPECT_TRUE(gui::PressKey(rig.mover, gui::MakeKey(juce::KeyPress::downKey)));
    EXPECT_TRUE(gui::PressKey(rig.mover, gui::MakeKey(juce::KeyPress::rightKey)));
    EXPECT_EQ(rig.child->getPosition(), juce::Point<int>(1, 1));
    // Key moves update the relative bounds just as drags do.
    EXPECT_DOUBLE_EQ(rig.Record().mRelative[1], 1.0 / 100.0);
    EXPECT_EQ(rig.Field("x"), "1");
    // This is the telling field: the component is at y = 1, so a refresh would have shown 1. The x
    // field reads 1 either way.
    EXPECT_EQ(rig.Field("y"), "0");
    // False means the key was not consumed. That holds for keys other than the arrows, and for the
    // arrows themselves once no component is attached.
    EXPECT_FALSE(gui::PressKey(rig.mover, gui::MakeKey('a')));
    rig.mover.SetComponent(nullptr);
    EXPECT_FALSE(gui::PressKey(rig.mover, gui::MakeKey(juce::KeyPress::upKey)));
}

TEST(DebugComponentEditors, TypedBoundsApplyAndRefusedTextsLeaveTheComponentInPlace)
{
    MoverRig rig;
    EXPECT_EQ(rig.Field("title"), "knob");
    rig.Type("x", "10+5");
    EXPECT_EQ(rig.child->getBounds(), juce::Rectangle<int>(15, 10, 50, 20));
    // Not clamped to the parent; an empty field counts as 0.
    rig.mover.FindField("y")->SetFieldText("2*100");
    // Committing one field applies all four bounds, so the y text set above, which got no Return
    // of its own, takes effect here as 200 along with the empty width.
    rig.Type("w", "");
    EXPECT_EQ(rig.child->getBounds(), juce::Rectangle<int>(15, 200, 0, 20));
    rig.Type("title", "renamed");
    // The title field is for display: committing a new text there does not rename the component.
    EXPECT_EQ(rig.child->GetNameUtf8(), "knob");

    // Puts the component's own values back into the fields, so each refused text below is the one
    // field that differs from it.
    rig.mover.RefreshFields();
    const juce::Rectangle<int> before = rig.child->getBounds();
    struct Case
    {
        const char* field;
        const char* text;
    };
    // One case per way to be refused: an unfinished expression, values beyond the range of a
    // 32-bit int in both directions, and a division that yields no number.
    for (const Case& c : {Case {"x", "10+"}, Case {"w", "1e20"}, Case {"h", "-1e10"}, Case {"y", "0/0"}})
    {
        // Created inside the loop so that the count of one message below covers this case alone.
        testkit::LogCapture log("gui debug\n");
        rig.Type(c.field, c.text);
        EXPECT_EQ(rig.child->getBounds(), before) << c.text;
        EXPECT_EQ(log.Containing("Component Mover: bounds of knob left unchanged").size(), 1u) << c.text;
        // Without this the refused text would stay in its field and spoil the next case's commit,
        // which reads all the bounds fields.
        rig.mover.RefreshFields();
    }
}

// Covers both ways a component can go: the caller detaches it, or it is destroyed while attached.
// The mover must drop its listener in the first case and its pointer in the second.
TEST(DebugComponentEditors, DetachingOrDestroyingTheComponentEmptiesTheFields)
{
    MoverRig rig;
    rig.mover.SetComponent(nullptr);
    for (const char* name : {"title", "x", "y", "w", "h"})
        EXPECT_EQ(rig.Field(name), "") << name;
    EXPECT_FALSE(rig.child->HasListener(&rig.mover));

    rig.mover.SetComponent(rig.child);
    EXPECT_EQ(rig.Field("w"), "50");
    // Nobody tells the mover directly; it has to notice the destruction by itself. The rig's child
    // pointer dangles from here on and is not used again.
    rig.parent.DeleteNamedChild(rig.child);
    EXPECT_EQ(rig.mover.GetComponent(), nullptr);
    EXPECT_EQ(rig.Field("w"), "");
}

TEST(DebugComponentEditors, ParamEditorShowsTheBoundParameterAndKeepsTheFirstDisplayName)
{
    // Declared before the knob, which is given its address, so that it outlives the knob.
    gui::FakeParameterControllerGenerator generator;
    generator.mParameters[5].name = "Cutoff";
    generator.mParameters[5].value = 0.25f;
    BoundKnob knob(&generator, 5);
    SmartComponent plain("label");
    SmartComponentParamEditor editor("Component Param Editor");
    editor.setSize(400, 180);
    const auto field = [&](const char* name) { return editor.FindField(name)->GetFieldText(); };

    // A component without a parameter binding is accepted, but leaves all three fields empty.
    editor.SetComponent(&plain);
    EXPECT_EQ(field("param"), "");
    EXPECT_EQ(field("val"), "");
    EXPECT_EQ(field("display_name"), "");
    editor.SetComponent(nullptr);

    editor.SetComponent(&knob);
    EXPECT_EQ(field("param"), "Cutoff");
    EXPECT_EQ(field("val"), "0.2500");
    // With no name remembered yet, the field falls back to the component's own display name.
    EXPECT_EQ(field("display_name"), knob.GetParamDisplayName(5));
    ComponentAttributeEditor& display = *editor.FindField("display_name");
    display.SetFieldText("Filter Cutoff");
    editor.textEditorReturnKeyPressed(display.GetTextEditor());
    display.SetFieldText("Second");
    // Losing focus commits like Return does, but a name is already stored for Cutoff, so Second is
    // not taken. The refresh below then replaces it in the field as well.
    editor.textEditorFocusLost(display.GetTextEditor());
    EXPECT_EQ(editor.GetDisplayNames().at("Cutoff"), "Filter Cutoff");
    editor.RefreshFields();
    EXPECT_EQ(field("display_name"), "Filter Cutoff");

    editor.SetComponent(nullptr);
    EXPECT_EQ(field("param"), "");
    EXPECT_EQ(field("display_name"), "");
}

TEST(DebugComponentEditors, LayoutPlacesTitleAndRows)
{
    SmartComponentMover mover("Component Mover");
    mover.setSize(500, 250);
    mover.LayoutChildren();
    EXPECT_EQ(mover.GetTitle().getBounds(), juce::Rectangle<int>(25, 0, 500, 50));
    EXPECT_EQ(mover.FindField("title")->getBounds(), juce::Rectangle<int>(50, 50, 350, 40));
    // Rows are 40 high and start at 50, so the fifth field lies at 50 + 4 * 40 = 210.
    EXPECT_EQ(mover.FindField("h")->getBounds(), juce::Rectangle<int>(50, 210, 350, 40));
    EXPECT_EQ(mover.FindField("x")->GetLabel().GetText(), "x");
    // Relative to its row: 100 + 250 reaches the row's width of 350, and 10 above and below the 20
    // high editor make up its height of 40.
    EXPECT_EQ(mover.FindField("x")->GetTextEditor().getBounds(), juce::Rectangle<int>(100, 10, 250, 20));
}

TEST(DebugComponentEditors, DebugButtonTakesClicksOnItsWholeArea)
{
    // Remembers the last component clicked. It is declared ahead of the parent and the button, so
    // it outlives the button that reports to it.
    struct Listener : JuceVelmoraLib::DeclarativeUI::ISmartComponentListener
    {
        Listener() : ISmartComponentListener("probe") {}
        void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&) override
        {
            clicked = component;
        }
        SmartComponent* clicked = nullptr;
    } listener;
    SmartComponent parent("panel");
    auto button = JuceVelmoraLib::Debug::MakeDebugButton(parent, &listener, "Rebuild_Button", "Rebuild");
    EXPECT_EQ(button->GetNameUtf8(), "Rebuild_Button");
    EXPECT_EQ(button->GetText(), "Rebuild");
    EXPECT_EQ(button->getParentComponent(), &parent);
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(button->IsToggle());
    EXPECT_EQ(button->mActiveBackgroundColour, juce::Colour(0xFF00BCFAu));
    button->setBounds(0, 0, 140, 35);
    // The last pixel inside 140 x 35, since coordinates run from 0 to 139 and 0 to 34.
    EXPECT_TRUE(button->hitTest(139, 34));
    // No real pointer is over the button, and a release counts as a click only while it is
    // hovered.
    button->SetForcedHover(true);
    gui::Click(*button, {70.0f, 17.0f});
    EXPECT_EQ(listener.clicked, button.get());
}
