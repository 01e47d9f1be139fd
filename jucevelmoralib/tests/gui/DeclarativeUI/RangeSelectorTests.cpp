// Range selectors built from small descriptions: the boundaries over the child and the shading outside them,
// grabbing within the tolerance, drags that never cross, the tolerance following the width, split parameters
// copied into their boundary, live values out of order building with a warning, the drawing of a drawable
// child held back during a drag, and the load errors.
#include "jucevelmoralib/src/DeclarativeUI/IDrawableComponent.h"
#include "jucevelmoralib/src/Utils/BasicShared.h"
#include "jucevelmoralib/src/widgets/RangeSelector.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::RangeSelector;
namespace gui = testkit::gui;

namespace
{
// Gives each test four parameters. Ids 1 and 2 hold the boundaries at 0.25 and 0.75, while ids 3
// and 4 play no part unless the attributes name them as split parameters.
struct Selectors : gui::WidgetFromXml
{
    Selectors()
    {
        AddParameter("start", 1, 0.25f);
        AddParameter("stop", 2, 0.75f);
        AddParameter("split-start", 3, 0.0f);
        AddParameter("split-stop", 4, 0.0f);
    }
    // The attributes land inside the opening tag, after the two boundary ids. Passing false for
    // the child leaves out r_Child, which the selector requires. The width of 201 makes the span
    // 200 pixels, so a value times 200 is its x.
    bool BuildSelector(const std::string& attributes = {}, bool child = true)
    {
        return Build(
            R"(<rangeselector title="r" x="0" y="0" w="201" h="40" param-id-start="start" param-id-stop="stop" )" +
            attributes + ">" + (child ? R"(<smartcomponent title="r_Child" x="0" y="0" w="201" h="40"/>)" : "") +
            "</rangeselector>");
    }
    // Call this after a successful build: the expectation records a null pointer but does not stop
    // the function before the dereference.
    RangeSelector& Get()
    {
        auto* selector = Find<RangeSelector>("r");
        EXPECT_NE(selector, nullptr);
        return *selector;
    }
    // Mouse events come from the keyboard child.
    juce::MouseEvent At(float x, float y, bool dragged = false)
    {
        // Positions are relative to r_Child, which has the same origin and size as the selector,
        // so an x here can be compared directly with a boundary's x.
        gui::MouseOptions options;
        options.dragged = dragged;
        return gui::MakeMouseEvent(*Find("r_Child"), {x, y}, options);
    }
};
} // namespace

TEST(RangeSelectorTests, TheBoundariesLieOverTheChildWithTheOutsideShaded)
{
    Selectors selectors;
    ASSERT_TRUE(selectors.BuildSelector(R"(selector-color="FF00FF00")")) << selectors.Error();
    RangeSelector& selector = selectors.Get();
    // With 201 pixels the last column is 200, so 0.25 lies at 0.25 x 200 = 50 and 0.75 at 150.
    EXPECT_FLOAT_EQ(selector.BoundaryX(0), 50.0f);
    EXPECT_FLOAT_EQ(selector.BoundaryX(1), 150.0f);
    const juce::Image painted = gui::PaintComponent(selector);
    const juce::Colour shade = juce::Colour(0xFF555555u).withAlpha(static_cast<juce::uint8>(128));
    // Columns 20 and 180 lie outside the boundaries at 50 and 150 and take the half-transparent
    // grey. Column 100 lies between them and stays clear, because the plain child paints nothing
    // there.
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(painted, 20, 30), shade));
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(painted, 180, 30), shade));
    EXPECT_EQ(gui::PixelAt(painted, 100, 30).getAlpha(), 0);
    // The markers: a line down the boundary and a triangle at the top.
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(painted, 50, 30), juce::Colours::lime));
    // Column 153 is three pixels beside the stop line, so colour in row 1 there must come from the
    // triangle and not from the line.
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(painted, 153, 1), juce::Colours::lime));
}

TEST(RangeSelectorTests, APressNearABoundaryGrabsItAndDragsNeverCross)
{
    Selectors selectors;
    ASSERT_TRUE(selectors.BuildSelector()) << selectors.Error();
    RangeSelector& selector = selectors.Get();
    // Both presses are 5 pixels right of the start boundary at 50. They differ only in height: at
    // y 11 nothing is grabbed, at y 4 the start is.
    selector.mouseDown(selectors.At(55, 11));
    EXPECT_FALSE(selector.IsDragging());
    selector.mouseDown(selectors.At(55, 4));
    ASSERT_TRUE(selector.IsDragging());
    EXPECT_EQ(selector.GetDraggedParam(), 1);
    selector.mouseDrag(selectors.At(100, 20, true));
    // The pointer's x gives the value: 100 / 200 = 0.5.
    EXPECT_FLOAT_EQ(selectors.Parameter(1).value, 0.5f);
    // Past the stop boundary the handle passes to it; the start stays where it was last set.
    selector.mouseDrag(selectors.At(180, 20, true));
    // At x 180 the pointer has passed the stop at 150, so the drag switches to parameter 2 and
    // writes 180 / 200 = 0.9. The start is not pulled along to 0.75.
    EXPECT_EQ(selector.GetDraggedParam(), 2);
    EXPECT_FLOAT_EQ(selectors.Parameter(1).value, 0.5f);
    EXPECT_FLOAT_EQ(selectors.Parameter(2).value, 0.9f);
    selector.mouseDrag(selectors.At(500, 20, true));
    // An x beyond the component is limited to the last column, so 500 gives 1 and not 2.5.
    EXPECT_FLOAT_EQ(selectors.Parameter(2).value, 1.0f);
    selector.mouseUp(selectors.At(500, 20, true));
    EXPECT_FALSE(selector.IsDragging());
    // Each write is one gesture.
    int begins = 0;
    for (const auto& line : selectors.mParameters.mJournal)
        begins += line.rfind("begin", 0) == 0 ? 1 : 0;
    // The journal's "begin" lines count the gestures. The three drags wrote 0.5, 0.9 and 1.0; the
    // missed press, the grab and the release opened none of their own.
    EXPECT_EQ(begins, 3);

    selector.setSize(402, 40);
    // Twice the width gives a tolerance of 20, so it has to be worked out from the current size
    // and not stored at build time.
    EXPECT_FLOAT_EQ(selector.GetGrabTolerance(), 20.0f);
}

TEST(RangeSelectorTests, ADragHoldsBackTheDrawingOfADrawableChildUntilTheRelease)
{
    // The child needs both bases: the selector takes it as a named component, and mDrawable is the
    // switch that a drag turns off.
    struct DrawableChild : JuceVelmoraLib::DeclarativeUI::SmartComponent, JuceVelmoraLib::IDrawableComponent
    {
        using SmartComponent::SmartComponent;
    };
    // The selector under test is connected to nothing, so a context that answers each lookup with
    // null is enough.
    struct NoLookups : JuceVelmoraLib::BasicShared
    {
        JuceVelmoraLib::DeclarativeUI::Signals* GetSignalsOf(const std::string&) override { return nullptr; }
        JuceVelmoraLib::DeclarativeUI::Slots* GetSlotsOf(const std::string&) override { return nullptr; }
    };
    gui::FakeParameterControllerGenerator parameters;
    parameters.mParameters[1].name = "start";
    parameters.mParameters[1].value = 0.25f;
    parameters.mParameters[2].name = "stop";
    parameters.mParameters[2].value = 0.75f;
    // Here the selector is made by hand, with boundary ids 1 and 2 and an empty list of split
    // parameters, because the test needs a child type of its own.
    RangeSelector selector("r", &parameters, {1, 2}, {});
    selector.setBounds(0, 0, 201, 40);
    // The name matters: the selector looks for its own title followed by "_Child", and refuses to
    // load without it.
    auto* child = new DrawableChild("r_Child");
    child->setBounds(0, 0, 201, 40);
    selector.addAndMakeVisible(child);
    selector.AddNamedChild(child);
    selector.UpdateAfterChildrenLoading();
    NoLookups context;
    selector.InitAfterAllGUILoaded(context);

    // A press that grabs nothing leaves the child drawing.
    selector.mouseDown(gui::MakeMouseEvent(*child, {100.0f, 4.0f}));
    EXPECT_TRUE(child->mDrawable);
    selector.mouseUp(gui::MakeMouseEvent(*child, {100.0f, 4.0f}));
    // Two pixels left of the stop boundary is close enough to grab it. The child's drawing is
    // switched off by the press itself, before any movement.
    selector.mouseDown(gui::MakeMouseEvent(*child, {148.0f, 4.0f}));
    ASSERT_TRUE(selector.IsDragging());
    EXPECT_FALSE(child->mDrawable);
    gui::MouseOptions dragged;
    dragged.dragged = true;
    selector.mouseDrag(gui::MakeMouseEvent(*child, {120.0f, 4.0f}, dragged));
    EXPECT_FALSE(child->mDrawable);
    // The release must switch the drawing back on, or the child would stay frozen after the first
    // drag.
    selector.mouseUp(gui::MakeMouseEvent(*child, {120.0f, 4.0f}, dragged));
    EXPECT_TRUE(child->mDrawable);
}

TEST(RangeSelectorTests, SplitParametersDriveTheirBoundaryAndOtherChangesOnlyRepaint)
{
    Selectors selectors;
    ASSERT_TRUE(selectors.BuildSelector(R"(split-param-stop="split-stop" split-param-start="split-start")"))
        << selectors.Error();
    RangeSelector& selector = selectors.Get();
    selectors.Parameter(4).value = 0.6f;
    // Setting the value alone does nothing to the boundary; the copy is made when the selector is
    // told which parameter changed. Id 4 is copied to 2, and id 3 to 1.
    selector.UpdateViewFromModel(4);
    EXPECT_FLOAT_EQ(selectors.Parameter(2).value, 0.6f);
    selectors.Parameter(3).value = 0.1f;
    selector.UpdateViewFromModel(3);
    EXPECT_FLOAT_EQ(selectors.Parameter(1).value, 0.1f);
    // The two copies above have already written to the journal. Clearing it leaves room for just
    // what the next update writes, which must be nothing: a boundary's own change is not written
    // back.
    selectors.mParameters.mJournal.clear();
    selector.UpdateViewFromModel(1);
    EXPECT_TRUE(selectors.mParameters.mJournal.empty());
}

TEST(RangeSelectorTests, LiveValuesOutOfOrderBuildWithAWarningAndBadDescriptionsFail)
{
    {
        testkit::LogCapture log("gui debug\n");
        Selectors selectors;
        // The values are reversed before the build, so the selector meets a stop below its start
        // while loading. That is a warning and not an error, since live values may be in any
        // order.
        selectors.Parameter(1).value = 0.8f;
        selectors.Parameter(2).value = 0.2f;
        EXPECT_TRUE(selectors.BuildSelector()) << selectors.Error();
        EXPECT_TRUE(log.Contains("Value param 2 is lower than value param 1"));
    }
    {
        Selectors selectors;
        EXPECT_FALSE(selectors.BuildSelector({}, false));
        EXPECT_NE(selectors.Error().find("Midi Zone should have a keyboard child name r_Child"), std::string::npos)
            << selectors.Error();
    }
    Selectors selectors;
    // The start id is given, so the error has to name the stop id as the missing one.
    EXPECT_FALSE(selectors.Build(R"(<rangeselector title="r" x="0" y="0" w="20" h="20" param-id-start="start"/>)"));
    EXPECT_NE(selectors.Error().find("Attribute (param-id-stop) required not defined"), std::string::npos)
        << selectors.Error();
}
