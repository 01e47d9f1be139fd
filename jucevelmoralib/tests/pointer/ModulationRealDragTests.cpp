// One real drag on the virtual display: the pointer presses a modulation source, moves onto a knob's
// destination area and lets go; JUCE's drag and drop carries the source there and the routing stays.
#include "jucevelmoralib/src/modulation/ModulationDragAndDrop.h"
#include "jucevelmoralib/src/modulation/SourceEditor.h"

#include "testkit/gui/MessagePump.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

// Last: X's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace JuceVelmoraLib;

namespace
{
struct DisplayCloser
{
    void operator()(::Display* display) const { XCloseDisplay(display); }
};

// Moves the display's pointer to a point of the component (in its own coordinates), and delivers messages
// until the toolkit's pointer has arrived there.
bool MoveTo(::Display* display, juce::Component& component, juce::Point<int> local)
{
    const juce::Point<int> screen = component.localPointToGlobal(local);
    XTestFakeMotionEvent(display, -1, screen.x, screen.y, CurrentTime);
    XSync(display, False);
    return testkit::gui::PumpUntil(
        [screen] {
            return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() == screen;
        },
        10000);
}

// Presses or releases the left button, and delivers messages until the toolkit has seen it.
bool Press(::Display* display, bool down)
{
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XSync(display, False);
    return testkit::gui::PumpUntil(
        [down] { return juce::Desktop::getInstance().getMainMouseSource().isDragging() == down; }, 10000);
}

// Delivers messages until the X server shows the component's window.
bool WaitUntilViewable(::Display* display, juce::Component& component)
{
    const auto window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(component.getPeer()->getNativeHandle()));
    return testkit::gui::PumpUntil(
        [&] {
            XWindowAttributes attributes {};
            return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
        },
        10000);
}
} // namespace

TEST(ModulationRealDrag, ASourceDraggedOntoAKnobRoutesItThroughTheDesktopDrag)
{
    std::unique_ptr<::Display, DisplayCloser> display(XOpenDisplay(nullptr));
    ASSERT_NE(display, nullptr);
    testkit::gui::WidgetFromXml gui(400, 300);
    gui.AddParameter("Amount", 100, 0.5f);
    gui.AddParameter("Source", 200, 0.0f).items = {"None", "LFO", "Env"};
    gui.AddParameter("Level", 5, 0.5f);
    gui.AddParameter("ModAmount", 7, 0.5f);
    ASSERT_TRUE(gui.Build(
        R"(<draggable_modulation_container title="Mods" x="0" y="0" w="400" h="300" bg-color="#FF202020">)"
        R"(<modulation_drag_source title="Src1" source-index="1" x="20" y="20" w="60" h="30" bg-color="#FF808080"/>)"
        R"(<modulation_drag_dest title="Dest" dest-index="0" source-editor-name="SrcEd" x="250" y="150" w="80" h="80">)"
        R"(<softknob title="Knob" param="Level" type="modulation" x="0" y="0" w="80" h="80"><multiple_params param="ModAmount" title="mod-amount"/></softknob>)"
        R"(</modulation_drag_dest>)"
        R"(<source-editor-with-slots title="SrcEd" nb-src="2" nb-dest="1" src-colors="FFFF0000,FF00FF00" x="0" y="0" w="100" h="100">)"
        R"(<multiple_params title="dest0-amount-first" param="Amount"/><multiple_params title="dest0-src-first" param="Source"/>)"
        R"(<softknob title="SrcEd Amount 1" param="Amount" x="0" y="0" w="60" h="60"/>)"
        R"(</source-editor-with-slots></draggable_modulation_container>)"))
        << gui.Error();
    auto& root = gui.mGui.mRoot;
    root.addToDesktop(0);
    root.setTopLeftPosition(40, 40);
    root.setVisible(true);
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return root.isShowing() && root.getPeer() != nullptr; }));
    ASSERT_TRUE(WaitUntilViewable(display.get(), root));

    auto* source = gui.Find<ModulationDragSource>("Src1");
    auto* knob = gui.Find("Knob");
    auto* editor = gui.Find<SourceEditorWithSlots>("SrcEd");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(knob, nullptr);
    ASSERT_TRUE(MoveTo(display.get(), *source, {30, 15}));
    ASSERT_TRUE(Press(display.get(), true));
    // Moving past the drag start delay, then across onto the knob.
    for (int step = 1; step <= 5; ++step)
        ASSERT_TRUE(MoveTo(display.get(), *source, {30 + step, 15 + step})) << step;
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return source->IsDragging(); }, 10000));
    const juce::Point<int> target = knob->getLocalBounds().getCentre();
    const juce::Point<int> start = source->getLocalPoint(knob, target);
    for (int step = 1; step <= 10; ++step)
    {
        const juce::Point<int> p = juce::Point<int>(35, 20) + (start - juce::Point<int>(35, 20)) * step / 10;
        ASSERT_TRUE(MoveTo(display.get(), *source, p)) << step;
    }
    // Over the destination the routing is previewed in the source's first free slot.
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return gui.Parameter(100).value == 0.625f; }, 10000));
    EXPECT_TRUE(editor->isVisible());
    ASSERT_TRUE(Press(display.get(), false));
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return !source->IsDragging(); }, 10000));
    testkit::gui::PumpMessagesFor(200);
    // Dropped: kept.
    EXPECT_FLOAT_EQ(gui.Parameter(100).value, 0.625f);
    EXPECT_FLOAT_EQ(gui.Parameter(200).value, 1.0f);
    root.removeFromDesktop();
}
