// The zoom ruler: drag steps that pan and zoom within their limits, the tick and label plan, and the widget built
// from the description with its signal, slots, double click and pointer handling.
#include "jucevelmoralib/src/Samples/ZoomRuler.h"

#include "testkit/gui/FakeGuiServices.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::ZoomRuler;
namespace rules = JuceVelmoraLib::ZoomRulerRules;
namespace gui = testkit::gui;

namespace
{
// Tests the ruler in two layers: the rules as plain functions on a window, and the widget that is
// driven with mouse events. A window is a start and an end within 0 to 1; a drag step changes it
// in place and returns whether to emit, and the tick plan turns window, pixel width and scale into
// positions and labels. The widget tests build a ruler from a description and read back the
// windows its signal carried and the fake services' pointer counters.
TEST(ZoomRulerTests, DragStepsPanAndZoomWithinTheirLimits)
{
    struct Case
    {
        const char* what;
        rules::Window window;
        double anchor;
        int dx, dy;
        double minimumWidth;
        bool emits;
        rules::Window expected;
    };
    const double m = 1.0 / 512.0;
    // The zoom rows fit a width divided by 1 + dy / 100 around the anchor: 100 gives 1 / 2 = 0.5,
    // -50 gives 0.5 / 0.5 = 1, and -100 would divide by 0, so it is refused. The pan rows add dx /
    // 500 of the window's width to its start: 0.2 + 0.2 * 100 / 500 = 0.24. At a limit the width
    // survives: 0.5 .. 0.9 ends as 0.6 .. 1.0.
    const Case cases[] = {
        {"100 px down from the middle", {0, 1}, 0.5, 0, 100, m, true, {0.25, 0.75}},
        {"up zooms out to the range", {0.25, 0.75}, 0.5, 0, -50, m, true, {0.0, 1.0}},
        {"a factor of 0 stops", {0.25, 0.75}, 0.5, 0, -100, m, false, {0.25, 0.75}},
        {"no motion keeps the window", {0.2, 0.4}, 0.3, 0, 0, m, true, {0.2, 0.4}},
        {"minimum width 1 forbids zooming in", {0, 1}, 0.5, 0, 300, 1.0, true, {0.0, 1.0}},
        {"pan left moves towards the end", {0.2, 0.4}, 0.0, 100, 0, m, true, {0.24, 0.44}},
        {"pan stops at the end", {0.5, 0.9}, 0.0, 500, 0, m, true, {0.6, 1.0}},
        {"pan stops at the start", {0.1, 0.3}, 0.0, -500, 0, m, true, {0.0, 0.2}},
    };
    for (const Case& c : cases)
    {
        rules::Window window = c.window;
        EXPECT_EQ(rules::Drag(window, c.anchor, c.dx, c.dy, 500, c.minimumWidth), c.emits) << c.what;
        EXPECT_NEAR(window.start, c.expected.start, 1e-12) << c.what;
        EXPECT_NEAR(window.end, c.expected.end, 1e-12) << c.what;
    }
    // However far down one drags, the window keeps the minimum width.
    rules::Window window;
    // From a width of 1, dividing by 1.9 per step passes 1 / 512 at the tenth step, so the
    // remaining steps push against the limit.
    for (int i = 0; i < 200; ++i)
        rules::Drag(window, 0.5, 0, 90, 500, m);
    EXPECT_NEAR(window.end - window.start, m, 1e-12);
    // A ruler without width does not pan.
    window = {0.2, 0.4};
    // A pan is a share of the pixel width, so 0 needs its own path: the step still returns true
    // and the start stays exactly 0.2.
    EXPECT_TRUE(rules::Drag(window, 0.0, 10, 0, 0, m));
    EXPECT_EQ(window.start, 0.2);
}

std::vector<std::string> Labels(const rules::TickPlan& plan)
{
    std::vector<std::string> labels;
    for (const auto& tick : plan.ticks)
        if (!tick.label.empty())
            labels.push_back(tick.label);
    return labels;
}

TEST(ZoomRulerTests, TicksAndLabelsFollowTheWindowAndTheLabelWidth)
{
    // 500 pixels over 10 units give 50 per unit, which just fits labels 50 wide, so each tick is
    // labelled although labelStep is 5.
    rules::TickPlan plan = rules::PlanTicks(500, 40, {0, 1}, 10.0f, 50);
    EXPECT_EQ(plan.pixelsPerUnit, 50.0f);
    EXPECT_EQ(plan.step, 1.0f);
    EXPECT_EQ(plan.labelStep, 5.0f);
    EXPECT_TRUE(plan.labelEveryTick);
    EXPECT_EQ(Labels(plan), (std::vector<std::string> {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(plan.ticks[3].x, 150);
    EXPECT_EQ(plan.ticks[3].height, 10);

    plan = rules::PlanTicks(500, 40, {0, 0.1}, 10.0f, 50);
    EXPECT_EQ(plan.step, 0.125f);
    EXPECT_EQ(plan.labelStep, 0.25f);
    EXPECT_EQ(Labels(plan),
              (std::vector<std::string> {"0", "0.125", "0.25", "0.375", "0.50", "0.625", "0.75", "0.875", "1"}));
    // One unit fills the ruler here, so ticks 0.125 apart are 62.5 pixels apart: enough for labels
    // of 50, too little for 70. Labels fall back to labelStep, 0.25 or 125 pixels, and the
    // unlabelled ticks between are shorter.
    plan = rules::PlanTicks(500, 40, {0, 0.1}, 10.0f, 70);
    EXPECT_FALSE(plan.labelEveryTick);
    EXPECT_EQ(Labels(plan), (std::vector<std::string> {"0", "0.25", "0.50", "0.75", "1"}));
    EXPECT_EQ(plan.ticks[1].height, 6);

    // After a pan the ticks sit at whole steps of the scale, shifted.
    plan = rules::PlanTicks(500, 40, {0.5, 0.75}, 10.0f, 50);
    // The window shows 5 to 7.5 at 200 pixels per unit, so a step is 50 pixels; x counts from the
    // window's start, and the tick at its end is included.
    EXPECT_EQ(plan.step, 0.25f);
    EXPECT_EQ(plan.ticks.front().label, "5");
    EXPECT_EQ(plan.ticks.front().x, 0);
    EXPECT_EQ(plan.ticks[1].x, 50);
    EXPECT_EQ(plan.ticks.back().label, "7.50");

    EXPECT_TRUE(rules::PlanTicks(500, 40, {0, 1}, 0.0f, 50).ticks.empty());
    EXPECT_TRUE(rules::PlanTicks(500, 40, {0.3, 0.3}, 10.0f, 50).ticks.empty());
    EXPECT_TRUE(rules::PlanTicks(500, 40, {0, 1}, -10.0f, 50).ticks.empty());
    // A scale too fine for float steps still ends.
    EXPECT_LE(rules::PlanTicks(500, 40, {0, 1}, 3.0e9f, 1).ticks.size(), 4096u);
}

class RulerGui : public gui::WidgetFromXml
{
public:
    RulerGui() : WidgetFromXml(600, 300) {}
    ZoomRuler& Build(const std::string& attributes = {})
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // function returns a reference.
        EXPECT_TRUE(WidgetFromXml::Build(R"(<zoomruler title="Ruler" x="0" y="0" w="500" h="40" )" + attributes + "/>"))
            << Error();
        ZoomRuler& ruler = *Find<ZoomRuler>("Ruler");
        JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
        if (ruler.GetSignal("ZoomChanged", entry))
            JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(double, double)>(entry)->connect(
                [this](double width, double start) {
                    // The signal carries a width, then a start: 0.5 and 0.25 are stored as 0.25 ..
                    // 0.75.
                    mEmitted.push_back({start, start + width});
                });
        return ruler;
    }
    std::vector<rules::Window> mEmitted;
    gui::ScopedFakeGuiServices mServices;
};

class Ruler : public testing::Test, public RulerGui
{};

TEST_F(Ruler, AttributesSetTheScaleAndTheNarrowestWindow)
{
    EXPECT_EQ(Build().GetMinimumWidth(), 1.0 / 512.0);
    ZoomRuler& ruler = *Find<ZoomRuler>("Ruler");
    EXPECT_EQ(ruler.GetMaxValue(), 10.0f);
    RulerGui other;
    ZoomRuler& set = other.Build(R"(max-value="4.5" max-zoom-factor="0")");
    EXPECT_EQ(set.GetMaxValue(), 4.5f);
    EXPECT_EQ(set.GetMinimumWidth(), 1.0);
}

TEST_F(Ruler, DragsEmitTheWindowAndTheDoubleClickShowsEverything)
{
    ZoomRuler& ruler = Build();
    gui::MouseDown(ruler, {250.0f, 10.0f});
    EXPECT_EQ(mServices.mPointer.mStarted, 1);
    // Pressed at 250 of 500, the anchor is 0.5, and 100 pixels down halve the width around it. The
    // single entry also shows that the press emitted nothing.
    ruler.mouseDrag(gui::MakeMouseEvent(ruler, {250.0f, 110.0f}));
    ASSERT_EQ(mEmitted.size(), 1u);
    EXPECT_NEAR(mEmitted[0].start, 0.25, 1e-6);
    EXPECT_NEAR(mEmitted[0].end, 0.75, 1e-6);
    gui::MouseUp(ruler, {250.0f, 110.0f});
    EXPECT_EQ(mServices.mPointer.mEnded, 1);

    gui::DoubleClick(ruler, {100.0f, 10.0f});
    EXPECT_EQ(ruler.GetWindow().start, 0.0);
    EXPECT_EQ(ruler.GetWindow().end, 1.0);
    EXPECT_EQ(mEmitted.back().start, 0.0);
    EXPECT_EQ(mEmitted.back().end, 1.0);

    // Slots: a new window without a word, a reset with one.
    const size_t before = mEmitted.size();
    // The arguments are a width and a start, not two ends, so the window's end is their sum, 0.6.
    ruler.NewZoom(0.2, 0.4);
    EXPECT_EQ(mEmitted.size(), before);
    EXPECT_NEAR(ruler.GetWindow().end, 0.6, 1e-12);
    ruler.ResetZoom();
    EXPECT_EQ(mEmitted.size(), before + 1);
}

TEST_F(Ruler, WithDisplayMouseThePointerStaysBounded)
{
    ZoomRuler& ruler = Build(R"(display-mouse="1")");
    // The same gesture on a ruler without the attribute counts one start and one end.
    gui::Drag(ruler, {100.0f, 10.0f}, {100.0f, 30.0f});
    EXPECT_EQ(mServices.mPointer.mStarted, 0);
    EXPECT_EQ(mServices.mPointer.mEnded, 0);
}

TEST_F(Ruler, ItPaintsTicksInTheForegroundOverTheBackground)
{
    ZoomRuler& ruler = Build(R"(bg-color="FF000080" fg-color="FFFFFF00")");
    const juce::Image image = gui::PaintComponent(ruler);
    // The tick at 1 of 10 on a 500-pixel ruler is at x 50, 10 pixels long.
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(image, 50.0f, 2.0f), juce::Colour(0xFFFFFF00u)));
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(image, 52.0f, 2.0f), juce::Colour(0xFF000080u)));
    // A scale of 0 plans no ticks, so the pixel that held the tick at 1 shows the background.
    ruler.SetMaxValue(0.0);
    const juce::Image empty = gui::PaintComponent(ruler);
    EXPECT_TRUE(gui::NearlyEqual(gui::PixelAt(empty, 50.0f, 2.0f), juce::Colour(0xFF000080u)));
}
} // namespace
