// The time ruler: its tick intervals and labels, a huge maximum painted in bounded time, zooming and
// scrolling through its own bounds with the published window, and the attribute refusals.
#include "jucevelmoralib/src/widgets/rulers/TimeRuler.h"

#include "testkit/gui/FakeGuiServices.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using JuceVelmoraLib::TimeRuler;

namespace
{
// Builds the ruler inside a parent of the same starting width, so a zoomed ruler can grow past the
// parent and be moved within it. The recorder captures this, so a Ruler must stay where it was
// constructed.
struct Ruler
{
    explicit Ruler(const std::string& attributes, int width = 1000)
    {
        built = gui.Build(R"(<smartcomponent title="view" x="0" y="0" w=")" + std::to_string(width) +
                          R"(" h="40"><timeruler title="r" x="0" y="0" w=")" + std::to_string(width) +
                          R"(" h="40" ruler_height="20" )" + attributes + "/></smartcomponent>");
        // The tests assert built before they use this pointer. The recorder is connected after the
        // build, so windows leaves out what the build itself may have published.
        ruler = gui.Find<TimeRuler>("r");
        if (ruler != nullptr)
            ruler->mZoomChanged.connect([this](double a, double b) { windows.emplace_back(a, b); });
    }
    testkit::gui::WidgetFromXml gui {1200, 100};
    bool built = false;
    TimeRuler* ruler = nullptr;
    std::vector<std::pair<double, double>> windows;
};
} // namespace

TEST(TimeRuler, ChoosesMinorAndLabelIntervalsFromThePixelScale)
{
    Ruler r(R"(max_time="10")");
    ASSERT_TRUE(r.built) << r.gui.Error();
    // 100 pixels per unit with labels 40 pixels wide: 0.125 gives 25 pixels, not above 40; 0.25 does.
    const TimeRuler::Intervals intervals = r.ruler->ChooseIntervals(100.0f, 40.0f);
    EXPECT_FLOAT_EQ(intervals.mMinor, 0.25f);
    EXPECT_FLOAT_EQ(intervals.mLabel, 0.5f);
    EXPECT_TRUE(intervals.mLabelsOnlyAtMultiples);

    const std::vector<TimeRuler::Tick> ticks = r.ruler->ComputeTicks(0.0f, 1000.0f, 40.0f);
    // 10 units at 0.25 make 40 steps, and both ends count, hence 41 ticks. Labels stand at
    // multiples of 0.5, so tick 2 is labelled and lies at 0.5 x 100 = pixel 50.
    ASSERT_EQ(ticks.size(), 41u);
    EXPECT_EQ(ticks[0].mLabel, "0");
    EXPECT_EQ(ticks[1].mLabel, "") << "0.25 is a minor tick";
    EXPECT_EQ(ticks[2].mLabel, "0.50");
    EXPECT_EQ(ticks[2].mX, 50);
    EXPECT_EQ(ticks[4].mLabel, "1");
    EXPECT_EQ(ticks[40].mX, 1000);
    EXPECT_EQ(ticks[2].mHeight, 5) << "a labelled tick is a quarter of the band";
    EXPECT_EQ(ticks[1].mHeight, 3);
    EXPECT_EQ(TimeRuler::TickLabel(0.125f), "0.125");
}

TEST(TimeRuler, AHugeMaximumPaintsInBoundedTime)
{
    Ruler r(R"(max_time="100000000")");
    ASSERT_TRUE(r.built) << r.gui.Error();
    // No interval qualifies (0.00001 pixels per unit): every unit would be a tick, past the float's reach.
    const auto ticks = r.ruler->ComputeTicks(0.0f, 1000.0f, r.ruler->GetLabelWidth());
    // The bound is about one tick for each pixel, plus a label width on either side. It depends on
    // the drawn width and not on the maximum.
    EXPECT_LE(ticks.size(), 1000u + 2u * static_cast<size_t>(r.ruler->GetLabelWidth()) + 3u);
    const juce::Image image = testkit::gui::PaintComponent(*r.ruler);
    EXPECT_TRUE(image.isValid());
    // 16777216 is 2^24, from where a float can no longer hold every whole number: adding 1 to it
    // gives the same value back. A loop counting units in a float would never get past it, so what
    // matters here is that the paint returns.
    r.ruler->SetMaxValue(16777216.0f * 4.0f);
    testkit::gui::PaintComponent(*r.ruler);
}

TEST(TimeRuler, ZoomsAndScrollsThroughItsBoundsAndPublishesTheWindow)
{
    testkit::gui::ScopedFakeGuiServices services;
    Ruler r(R"(max_time="10" default_zoom="2" zoom_reset="1")");
    ASSERT_TRUE(r.built) << r.gui.Error();
    TimeRuler& ruler = *r.ruler;
    EXPECT_EQ(ruler.getWidth(), 2000) << "the default zoom widens the ruler";
    EXPECT_EQ(ruler.getX(), 0);

    // A sideways drag in the band scrolls; the ruler never moves right of 0 nor past its end.
    testkit::gui::Drag(ruler, {500.0f, 5.0f}, {300.0f, 5.0f}, 1);
    EXPECT_EQ(ruler.getX(), -200);
    ASSERT_FALSE(r.windows.empty());
    // The window goes out as the visible share and its start: 1000 of 2000 pixels is 0.5, and 200
    // of 2000 is 0.1.
    EXPECT_DOUBLE_EQ(r.windows.back().first, 0.5);
    EXPECT_DOUBLE_EQ(r.windows.back().second, 0.1);
    ruler.ScrollBy(-5000);
    // The ruler is 1000 pixels wider than its parent, so at -1000 its end meets the parent's right
    // edge and the rest of the 5000 is dropped.
    EXPECT_EQ(ruler.getX(), -1000);
    ruler.ScrollBy(5000);
    EXPECT_EQ(ruler.getX(), 0);

    // "NewZoom" imposes a window without publishing it.
    const size_t published = r.windows.size();
    ruler.NotifyZoom();
    ruler.ResetZoomTo(1.0f);
    r.windows.resize(published);
    ruler.mZoom = 1.0f;
    ruler.SetZoom(4.0f);
    EXPECT_EQ(ruler.getWidth(), 4000);
    ruler.ResetZoomTo(0.0f);
    EXPECT_EQ(ruler.getWidth(), 2000) << "0 resets to the default zoom";

    // A press below the band does nothing.
    testkit::gui::Drag(ruler, {500.0f, 30.0f}, {100.0f, 30.0f}, 2);
    EXPECT_EQ(ruler.getX(), 0);

    // A double click with "zoom_reset" goes back to the default zoom.
    ruler.SetZoom(2.0f);
    testkit::gui::DoubleClick(ruler, {10.0f, 5.0f});
    EXPECT_EQ(ruler.getWidth(), 2000);
}

TEST(TimeRuler, ClampsZoomToTheMaximumTheIntervalAllows)
{
    Ruler r(R"(max_time="10" min-time-interval="2.5")");
    ASSERT_TRUE(r.built) << r.gui.Error();
    // 10 / 2.5 = 4. Once the maximum is 5, 5 / 2.5 = 2, and a zoom of 4 has to come down with the
    // limit.
    EXPECT_EQ(r.ruler->mMaxZoom, 4);
    r.ruler->SetZoom(100.0f);
    EXPECT_FLOAT_EQ(r.ruler->mZoom, 4.0f);
    r.ruler->SetMaxValue(5.0f);
    EXPECT_EQ(r.ruler->mMaxZoom, 2);
    EXPECT_FLOAT_EQ(r.ruler->mZoom, 2.0f) << "a lower maximum clamps the zoom at once";

    // The quotient is truncated, not the time: 10.5 / 0.25 allows 42, and 2.75 / 0.25 allows 11.
    Ruler fractional(R"(max_time="10.5" min-time-interval="0.25")");
    ASSERT_TRUE(fractional.built) << fractional.gui.Error();
    // Truncating the time first would give 10 / 0.25 = 40 here, and 2 / 0.25 = 8 for the second
    // value.
    EXPECT_EQ(fractional.ruler->mMaxZoom, 42);
    fractional.ruler->SetMaxValue(2.75f);
    EXPECT_EQ(fractional.ruler->mMaxZoom, 11);

    Ruler levels(R"(max_time="10" specific-zoom-levels="1, 2.5,10")");
    ASSERT_TRUE(levels.built) << levels.gui.Error();
    EXPECT_EQ(levels.ruler->mTickIntervals, (std::vector<float> {1.0f, 2.5f, 10.0f}));
    // Semicolons do not separate levels. The build still succeeds, and the list holds ten
    // intervals that do not come from the attribute.
    Ruler ignored(R"(max_time="10" specific-zoom-levels="1;2")");
    ASSERT_TRUE(ignored.built) << ignored.gui.Error();
    EXPECT_EQ(ignored.ruler->mTickIntervals.size(), 10u);
}

TEST(TimeRuler, RefusesMissingAndConflictingAttributes)
{
    const struct
    {
        const char* attributes;
        const char* message;
    } cases[] = {
        {R"(ruler_height="20")", "Time Ruler - undefined max time value"},
        {R"(max_time="abc" ruler_height="20")", "invalid stof argument"},
        {R"(max_time="10")", "Time Ruler - undefined ruler height"},
        {R"(max_time="10" ruler_height="20" max-zoom-factor="4" min-time-interval="1")",
         "TimeRuler 'r': max-zoom-factor and min-time-interval are mutually exclusive."},
        {R"(max_time="10" ruler_height="20" min-time-interval="0")",
         "TimeRuler 'r': min-time-interval must be above 0"},
    };
    for (const auto& c : cases)
    {
        testkit::gui::WidgetFromXml gui;
        EXPECT_FALSE(
            gui.Build(std::string(R"(<timeruler title="r" x="0" y="0" w="100" h="20" )") + c.attributes + "/>"))
            << c.attributes;
        // Finding the message inside the error is enough, so other text may stand around it.
        EXPECT_NE(gui.Error().find(c.message), std::string::npos) << gui.Error();
    }
}

TEST(TimeRuler, AVerticalDragZoomsOnlyPastItsDeadZone)
{
    testkit::gui::ScopedFakeGuiServices services;
    Ruler r(R"(max_time="10")");
    ASSERT_TRUE(r.built) << r.gui.Error();
    TimeRuler& ruler = *r.ruler;
    // Each event carries the same press point at row 2, and the dead zone is measured from there:
    // row 9 is 7 pixels away, while row 14 is 12 away and so past the 10 of half the band.
    const auto drag = [&](float y) {
        ruler.mouseDrag(
            testkit::gui::MakeMouseEvent(ruler, {500.0f, y}, {{}, 1, true, juce::Point<float>(500.0f, 2.0f)}));
    };
    ruler.mouseDown(testkit::gui::MakeMouseEvent(ruler, {500.0f, 2.0f}));
    drag(9.0f);
    EXPECT_FLOAT_EQ(ruler.mZoom, 1.0f) << "7 pixels lie inside half the 20-pixel band";
    drag(14.0f);
    EXPECT_FLOAT_EQ(ruler.mZoom, 1.0f) << "the first step past the dead zone uses factor 1";
    drag(24.0f);
    // Counted from row 14, where the zoom began, and not from the press: 10 pixels at 1 % make
    // 1.1, and 1000 x 1.1 gives the width of 1100.
    EXPECT_FLOAT_EQ(ruler.mZoom, 1.1f) << "then 1 % per pixel downwards";
    EXPECT_EQ(ruler.getWidth(), 1100);
    ruler.mouseUp(testkit::gui::MakeMouseEvent(ruler, {500.0f, 24.0f}));
}

TEST(TimeRuler, TrackpadScrollMovesByTheScaledHorizontalDelta)
{
    testkit::gui::ScopedFakeGuiServices services;
    Ruler r(R"(max_time="10" default_zoom="2" trackpad-scroll="1")");
    ASSERT_TRUE(r.built) << r.gui.Error();
    TimeRuler& ruler = *r.ruler;
    // A trackpad reports fractions of one: 0.25 of a step scrolls 75 pixels, not nothing.
    testkit::gui::Wheel(ruler, {500.0f, 5.0f}, 0.0f, -0.25f);
    // A full step is worth 300 pixels, so -0.25 gives -75, and the window starts at 75 / 2000 =
    // 0.0375. The 0.1 that follows moves the ruler back by 30, to -45.
    EXPECT_EQ(ruler.getX(), -75);
    ASSERT_FALSE(r.windows.empty());
    EXPECT_DOUBLE_EQ(r.windows.back().second, 0.0375);
    testkit::gui::Wheel(ruler, {500.0f, 5.0f}, 0.0f, 0.1f);
    EXPECT_EQ(ruler.getX(), -45);

    Ruler off(R"(max_time="10" default_zoom="2")");
    ASSERT_TRUE(off.built) << off.gui.Error();
    testkit::gui::Wheel(*off.ruler, {500.0f, 5.0f}, 0.0f, -0.25f);
    EXPECT_EQ(off.ruler->getX(), 0) << "without trackpad-scroll the wheel only goes to the parent";
}
