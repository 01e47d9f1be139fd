/*
 * Checks a patch cable as a simulated rope and as the component that draws it. PatchCable holds a
 * row of points between two fixed ends and moves them in Step, which takes an absolute time in
 * milliseconds. Its CableStyle turns the points into a path, an opacity and a set of tube strokes.
 * Physics values and the mouse position come from a settings object that the test keeps, so
 * changing it between steps changes what the cable does. Because time is handed in and never read
 * from a clock here, runs can be repeated exactly.
 */
#include "jucevelmoralib/src/widgets/cables/CableRope.h"
#include "jucevelmoralib/src/widgets/cables/CableStyle.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using JuceVelmoraLib::CablePhysicsSettings;
using JuceVelmoraLib::CableStyle;
using JuceVelmoraLib::PatchCable;

namespace
{
// The mouse is parked at -1000, far outside its reach of 30 from the cables used here, so it has
// no influence until a test moves it.
CablePhysicsSettings Hanging()
{
    CablePhysicsSettings s;
    s.mGravity = 9.81;
    s.mDamping = 0.4;
    s.mStiffness = 2.0;
    s.mTimeStep = 0.1;
    s.mPointMass = 1.0;
    s.mMouseX = -1000.0;
    s.mMouseY = -1000.0;
    s.mMouseReach = 30.0;
    s.mPushSpread = 4.0;
    return s;
}

// Every simulated value of the points, for exact comparison.
std::vector<double> State(const PatchCable& cable)
{
    std::vector<double> values;
    for (const auto& p : cable.GetPoints())
        values.insert(values.end(), {p.mX, p.mY, p.mVelocityX, p.mVelocityY, p.mLastForceX, p.mLastForceY});
    return values;
}

// The times are absolute, not intervals: each Step works from the difference to the time before
// it.
void RunClock(PatchCable& cable, const std::vector<int32_t>& times)
{
    for (const auto t : times)
        cable.Step(t);
}
} // namespace

TEST(CableRope, NewCableLiesOnTheLineAndItsEndsNeverMove)
{
    const auto settings = Hanging();
    PatchCable cable("cable", 0, 0, 390, 0, settings);
    // Held by reference, so the checks after RunClock see the moved points.
    const auto& points = cable.GetPoints();
    ASSERT_EQ(points.size(), 40u);
    for (size_t i = 0; i < points.size(); ++i)
    {
        // 40 points leave 39 gaps, and 390 / 39 puts them 10 apart.
        EXPECT_DOUBLE_EQ(points[i].mX, 10.0 * double(i));
        EXPECT_DOUBLE_EQ(points[i].mY, 0.0);
    }
    EXPECT_DOUBLE_EQ(points.front().mDepth, 0.0);
    EXPECT_DOUBLE_EQ(points.back().mDepth, 0.0);
    // With 40 points the middle falls between points 19 and 20, so the depth at 19 is only close
    // to 50.
    EXPECT_NEAR(points[19].mDepth, 50.0, 0.05);
    EXPECT_FALSE(points.front().mMovable);
    EXPECT_FALSE(points.back().mMovable);
    EXPECT_DOUBLE_EQ(cable.GetStraightDistance(), 390.0);

    RunClock(cable, {1000, 1016, 1100, 2000});
    EXPECT_DOUBLE_EQ(points.front().mX, 0.0);
    EXPECT_DOUBLE_EQ(points.front().mY, 0.0);
    EXPECT_DOUBLE_EQ(points.back().mX, 390.0);
    EXPECT_DOUBLE_EQ(points.back().mY, 0.0);
    EXPECT_GT(points[20].mY, 1.0) << "the middle sags under gravity";
}

TEST(CableRope, SubStepsFollowTheElapsedTime)
{
    const auto settings = Hanging();
    PatchCable cable("cable", 0, 0, 390, 0, settings);
    struct Case
    {
        int32_t now;
        int subSteps;
    };
    // One sub-step per full 10 ms since the last call, at least 1 and at most 100. So 20 ms gives
    // 2 and 99 ms gives 9, while 5 ms still gives 1. 3000 ms is cut to 100, and a clock that goes
    // back by 24 ms counts as 1.
    const Case cases[] = {{1000, 100}, {1005, 1}, {1025, 2}, {1124, 9}, {4124, 100}, {4100, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(cable.Step(c.now), c.subSteps) << c.now;
}

TEST(CableRope, OneClockGivesBitIdenticalRopesAndPictures)
{
    const auto settings = Hanging();
    const std::vector<int32_t> clock = {1000, 1017, 1033, 1050, 1066, 1200, 1216, 1500};
    PatchCable a("a", 20, 30, 300, 80, settings);
    PatchCable b("b", 20, 30, 300, 80, settings);
    RunClock(a, clock);
    RunClock(b, clock);
    EXPECT_EQ(State(a), State(b));
    a.GetStyle().BuildShadingPalette(juce::Colours::orange);
    b.GetStyle().BuildShadingPalette(juce::Colours::orange);
    for (const float scale : {1.0f, 2.0f})
    {
        const auto pa = testkit::gui::PaintComponent(a.GetStyle(), scale);
        const auto pb = testkit::gui::PaintComponent(b.GetStyle(), scale);
        // The pixel loops read both pictures with the size of the first, so the sizes have to
        // agree before they start.
        ASSERT_EQ(pa.getBounds(), pb.getBounds());
        for (int y = 0; y < pa.getHeight(); ++y)
            for (int x = 0; x < pa.getWidth(); ++x)
                ASSERT_EQ(pa.getPixelAt(x, y), pb.getPixelAt(x, y)) << x << "," << y << " at " << scale;
    }

    PatchCable c("c", 20, 30, 300, 80, settings);
    // Ends at 1500 like the other clock but divides the time differently. Whole tens of
    // milliseconds add up to 149 sub-steps here and to 146 there, so the ropes end in different
    // states.
    RunClock(c, {1000, 1034, 1066, 1500});
    EXPECT_NE(State(a), State(c)) << "another clock moves the rope differently";
}

TEST(CableRope, OpacityFadesWhileTheMouseRestsOnTheMiddle)
{
    // The cable reads this object at each step, so it has to be declared before the cable and
    // outlive it.
    auto settings = Hanging();
    // Without gravity the cable stays straight at y 0, which keeps the mouse at y 2 right beside
    // its middle.
    settings.mGravity = 0.0;
    PatchCable cable("cable", 0, 0, 390, 0, settings);
    auto& style = cable.GetStyle();
    EXPECT_FLOAT_EQ(style.getAlpha(), 1.0f);
    cable.Step(1000);
    EXPECT_NEAR(style.getAlpha(), 0.8f, 1e-6) << "a new cable settles at 0.8";

    // Each step stores the opacity in 1/255 steps, so the tenths drift by up to a few 255ths on the way.
    const float drift = 0.013f;
    settings.mMouseX = 195.0;
    settings.mMouseY = 2.0;
    // The mouse is first seen at 1100, and the opacity holds for the steps up to 1300. From 1400
    // on it loses a tenth per step until it reaches 0.2.
    const std::vector<std::pair<int32_t, float>> resting = {
        {1100, 0.8f}, {1200, 0.8f}, {1300, 0.8f}, {1400, 0.7f}, {1500, 0.6f},
        {1600, 0.5f}, {1700, 0.4f}, {1800, 0.3f}, {1900, 0.2f}, {2000, 0.2f},
    };
    for (const auto& [now, alpha] : resting)
    {
        cable.Step(now);
        EXPECT_NEAR(style.getAlpha(), alpha, drift) << now;
    }
    EXPECT_FLOAT_EQ(style.getAlpha(), 51.0f / 255.0f) << "the floor is 0.2";

    settings.mMouseX = 5.0; // near an end: not hovered
    // The time stays at 2100 for all of these calls, yet the opacity rises by a tenth each time:
    // recovery goes by steps, not by elapsed time.
    for (const float alpha : {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.8f})
    {
        cable.Step(2100);
        EXPECT_NEAR(style.getAlpha(), alpha, drift);
    }
    EXPECT_FLOAT_EQ(style.getAlpha(), 204.0f / 255.0f) << "the ceiling is 0.8";

    settings.mPushEnabled = true;
    settings.mMouseX = 195.0;
    cable.Step(3000);
    EXPECT_NEAR(style.getAlpha(), 0.8f, 0.003) << "no fading while pushing";
}

TEST(CableRope, PathFollowsThePointsOnlyOnceTheyMovedEnough)
{
    const auto settings = Hanging();
    PatchCable cable("cable", 0, 0, 0, 0, settings);
    auto& style = cable.GetStyle();
    // Spread over 39 gaps, point i lies at 0.6 * i / 39. It rounds to pixel 1 from i = 33 on,
    // which makes the seven points 33 to 39.
    cable.ResetPoints(0, 0, 0.6, 0);
    EXPECT_TRUE(style.GetPath().isEmpty()) << "seven points one pixel off are not enough";

    // Now points 20 to 39 round to pixel 1. These twenty are enough for the drawn points to be
    // updated.
    cable.ResetPoints(0, 0, 1, 0);
    EXPECT_EQ(style.GetLastDrawnPoints().back(), juce::Point<int>(1, 0));

    cable.ResetPoints(40, 50, 240, 150);
    // The component surrounds the cable with a margin of 10 on each side: the 200 x 100 span from
    // (40, 50) gives 220 x 120 at (30, 40). The path is in the component's own coordinates and so
    // starts at (10, 10).
    EXPECT_EQ(style.getBounds(), juce::Rectangle<int>(30, 40, 220, 120));
    EXPECT_EQ(style.GetPath().getBounds(), juce::Rectangle<float>(10, 10, 200, 100));
}

TEST(CableRope, PaletteShadesFromDarkToLight)
{
    CableStyle style("s");
    style.BuildShadingPalette(juce::Colours::red);
    const auto& palette = style.GetPalette();
    EXPECT_NEAR(palette[0].getRed(), 128, 1);
    EXPECT_EQ(palette[0].getGreen(), 0);
    EXPECT_EQ(palette[0].getBlue(), 0);
    EXPECT_EQ(palette[255].getRed(), 255);
    EXPECT_NEAR(palette[255].getGreen(), 128, 1);
    EXPECT_NEAR(palette[255].getBlue(), 128, 1);
    // The ramp runs over entries 0 to 255, and one more entry after it holds the exact light end.
    EXPECT_EQ(palette[256], juce::Colour(255, 128, 128));
    for (const auto& c : palette)
        EXPECT_EQ(c.getAlpha(), 255);
    // Pure red has no green, so green can only come from lightening, and it must never fall along
    // the ramp.
    for (size_t i = 1; i < 256; ++i)
        EXPECT_GE(palette[i].getGreen(), palette[i - 1].getGreen()) << i;
}

TEST(CableRope, TubeStrokesFollowTheThickness)
{
    CableStyle style("s");
    style.BuildShadingPalette(juce::Colours::blue);
    const auto& palette = style.GetPalette();
    struct Case
    {
        int thickness;
        std::vector<float> widths;
        std::vector<int> entries;
    };
    // The widest stroke is two thirds of the thickness and each further one is a pixel narrower.
    // Thickness 5 gives 10/3, 7/3 and 4/3, and the remaining 1/3 is not drawn. Colours go from the
    // dark end of the palette outside to the light end inside; zero or negative thickness gives no
    // strokes.
    const Case cases[] = {
        {5, {10.0f / 3, 7.0f / 3, 4.0f / 3}, {0, 170, 255}},
        {2, {4.0f / 3}, {0}},
        {3, {2.0f, 1.0f}, {0, 255}},
        {1, {2.0f / 3}, {0}},
        {0, {}, {}},
        {-4, {}, {}},
    };
    for (const auto& c : cases)
    {
        style.SetThickness(c.thickness);
        const auto strokes = style.GetStrokes();
        ASSERT_EQ(strokes.size(), c.widths.size()) << c.thickness;
        for (size_t i = 0; i < strokes.size(); ++i)
        {
            EXPECT_FLOAT_EQ(strokes[i].width, c.widths[i]) << c.thickness << " " << i;
            // Only the outermost stroke is half transparent. The uint8_t cast below selects the
            // withAlpha overload that takes 0 to 255 instead of the one that takes a float from 0
            // to 1.
            const auto expected = palette[size_t(c.entries[i])];
            EXPECT_EQ(strokes[i].colour, i == 0 ? expected.withAlpha(uint8_t(128)) : expected)
                << c.thickness << " " << i;
        }
    }
}

TEST(CableRope, TwoPixelCablePaintsFiniteGeometry)
{
    const auto settings = Hanging();
    PatchCable cable("cable", 10, 10, 100, 60, settings);
    auto& style = cable.GetStyle();
    style.SetThickness(2);
    style.BuildShadingPalette(juce::Colours::white);
    RunClock(cable, {1000, 1100, 1200});
    for (const auto& p : cable.GetPoints())
        ASSERT_TRUE(std::isfinite(p.mX) && std::isfinite(p.mY));
    const auto bounds = style.GetPath().getBounds();
    EXPECT_TRUE(std::isfinite(bounds.getWidth()) && std::isfinite(bounds.getHeight()));
    const auto image = testkit::gui::PaintComponent(style, 2.0f);
    const auto start = cable.GetPoints().front();
    // Points are in the coordinates of the component's parent, so its position is subtracted to
    // find the pixel in its own picture. The first point never moves, which makes it a spot that
    // the cable must cover after any run.
    const auto at = juce::Point<float>(float(start.mX), float(start.mY)) - style.getPosition().toFloat();
    EXPECT_GT(testkit::gui::PixelAt(image, at.x, at.y, 2.0f).getAlpha(), 0);
}
