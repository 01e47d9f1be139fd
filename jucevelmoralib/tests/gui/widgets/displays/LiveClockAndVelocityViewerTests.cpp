// The live clock's trail across twelve o'clock and its sixteen-angle limit, and the velocity viewer's line and
// label positions for one velocity and for a range.
#include "jucevelmoralib/src/widgets/displays/LiveClock.h"
#include "jucevelmoralib/src/widgets/displays/VelocityViewer.h"

#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

using JuceVelmoraLib::LiveClock;
using JuceVelmoraLib::VelocityViewer;

TEST(LiveClock, TrailRunsClockwiseAcrossTwelveAndKeepsSixteenAngles)
{
    testkit::gui::WidgetFromXml gui;
    gui.AddParameter("Phase", 1, 0.0f);
    ASSERT_TRUE(gui.Build(
        R"(<liveclock title="c" x="0" y="0" w="40" h="40" param="Phase" bg-color="0xFF204060" fg-color="0xFFFF0000"/>)"))
        << gui.Error();
    auto* clock = gui.Find<LiveClock>("c");
    ASSERT_NE(clock, nullptr);
    const juce::Image blank = testkit::gui::PaintComponent(*clock);
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(blank, 30, 20), juce::Colour(0xFF204060u)));

    gui.Parameter(1).value = 0.9f;
    clock->UpdateViewFromModel(1);
    gui.Parameter(1).value = 0.1f;
    clock->UpdateViewFromModel(1);
    ASSERT_EQ(clock->GetAngles().size(), 2u);
    EXPECT_NEAR(clock->GetAngles()[0], 0.6283f, 1e-3f);
    EXPECT_NEAR(clock->GetAngles()[1], -0.6283f, 1e-3f);
    // The needle points at 36 degrees; the faint segment crosses twelve o'clock, nothing lies at six.
    const juce::Image painted = testkit::gui::PaintComponent(*clock);
    EXPECT_GT(testkit::gui::PixelAt(painted, 26, 11).getRed(), 200);
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(painted, 20, 33), juce::Colour(0xFF204060u)));

    for (int i = 0; i < 20; ++i)
    {
        gui.Parameter(1).value = static_cast<float>(i % 10) / 10.0f;
        clock->UpdateViewFromModel(1);
    }
    const auto& angles = clock->GetAngles();
    EXPECT_EQ(angles.size(), LiveClock::kMaxAngles);
    EXPECT_TRUE(std::is_sorted(angles.rbegin(), angles.rend()));
}

TEST(VelocityViewer, PlacesLinesAndLabels)
{
    // Velocity 1 sits e / 2 above the bottom; 127 one step below e / 2 under the top.
    EXPECT_EQ(VelocityViewer::LineY(200.0f, 20.0f, 0.0f), 190);
    EXPECT_EQ(VelocityViewer::LineY(200.0f, 20.0f, 126.0f * 0.007874016f),
              static_cast<int>(190.0f - 180.0f * 126.0f / 127.0f));

    struct Case
    {
        int h2, lh, first, last, wantFirst, wantLast;
    };
    const Case cases[] = {
        {100, 10, 60, 40, 60, 40}, // far enough apart
        {100, 10, 50, 48, 54, 44}, // pushed apart, 8 missing: 4 each
        {100, 10, 50, 47, 53, 44}, // 7 missing: 3 each, tops lh - 1 apart
        {100, 10, 5, 3, 10, 0},    // pushed above the top, then back inside
        {100, 10, 99, 97, 100, 90},
    };
    for (const Case& c : cases)
    {
        int yf = c.first;
        int yl = c.last;
        VelocityViewer::SpreadLabels(c.h2, c.lh, yf, yl);
        EXPECT_EQ(yf, c.wantFirst) << c.first << "," << c.last;
        EXPECT_EQ(yl, c.wantLast) << c.first << "," << c.last;
    }

    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(
        R"(<velocityviewer title="v" x="0" y="0" w="50" h="200" notes-height="20" border-color="0xFF00FF00" text-color="0xFFFFFFFF"/>)"))
        << gui.Error();
    auto* viewer = gui.Find<VelocityViewer>("v");
    ASSERT_NE(viewer, nullptr);
    EXPECT_FLOAT_EQ(viewer->mNotesHeight, 20.0f);
    viewer->SetSelectedVelocityRange(1, 1);
    const juce::Image one = testkit::gui::PaintComponent(*viewer);
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(one, 45, 190), juce::Colour(0xFF00FF00u)));
    viewer->SetSelectedVelocityRange(0, 1);
    EXPECT_EQ(testkit::gui::PixelAt(testkit::gui::PaintComponent(*viewer), 45, 190).getAlpha(), 0);
    viewer->SetSelectedVelocityRange(1, 128);
    EXPECT_EQ(testkit::gui::PixelAt(testkit::gui::PaintComponent(*viewer), 45, 190).getAlpha(), 0);
}
