/*
 * Checks a conic gradient, whose colour depends on the angle around a centre, by its arithmetic
 * and by the pixels it paints. A gradient is built from a centre, a reference point that fixes
 * position 0, and stops from 0 to 1. It is wrapped in a Fill, which paints a ring, a stroke or a
 * rectangle, and single pixels of the picture are then compared with the colour expected at their
 * angle. Most samples sit close to the seam where position 1 meets position 0, because a wrong
 * direction or start angle shows there at once.
 */
#include "jucevelmoralib/src/graphics/AngularGradient.h"
#include "jucevelmoralib/src/graphics/Fill.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

#include <cmath>

using JuceVelmoraLib::AngularGradient;
using JuceVelmoraLib::Fill;

namespace
{
const juce::Colour kRed(0xffff0000);
const juce::Colour kGreen(0xff00ff00);
const juce::Colour kBlue(0xff0000ff);

// Red at 0 and blue at 1 meet in a hard edge on the ray from the centre through the reference.
// Along the turn red falls as blue rises, so either channel reads as the position.
AngularGradient RedToBlue(juce::Point<float> centre, juce::Point<float> reference)
{
    return AngularGradient(centre, reference, {{0.0, kRed}, {1.0, kBlue}});
}

struct Picture
{
    juce::Image image;
    float scale;
    // Takes coordinates in unscaled picture units, so a test uses the same numbers at scale 1 and
    // 2.
    juce::Colour At(float x, float y) const { return testkit::gui::PixelAt(image, x, y, scale); }
};

// A ring around (50, 50) between radii 20 and 40 filled by the fill, in a 100 x 100 picture at the scale.
Picture PaintRing(const Fill& fill, float scale)
{
    return {testkit::gui::PaintPicture(100, 100, scale,
                                       [&](juce::Graphics& g) {
                                           juce::Path ring;
                                           ring.addEllipse(10.0f, 10.0f, 80.0f, 80.0f);
                                           ring.addEllipse(30.0f, 30.0f, 40.0f, 40.0f);
                                           // Even-odd filling turns the inner ellipse into a hole.
                                           // With non-zero winding both ellipses, added in the
                                           // same direction, would fill the centre as well.
                                           ring.setUsingNonZeroWinding(false);
                                           fill.FillPath(g, ring);
                                       }),
            scale};
}
} // namespace

TEST(AngularGradient, PositionTurnsClockwiseFromTheReference)
{
    struct Case
    {
        juce::Point<float> reference;
        juce::Point<float> point;
        double position;
    };
    const juce::Point<float> centre(50.0f, 50.0f);
    // Y grows downwards, so (50, 10) is straight up from the centre. From there (90, 50) on the
    // right is a quarter turn clockwise, 0.25; with the reference on the right, the point straight
    // up is three quarters, 0.75. The first case has the point farther out than the reference:
    // distance plays no part.
    const Case cases[] = {
        {{50, 10}, {50, 0}, 0.0},   {{50, 10}, {90, 50}, 0.25}, {{50, 10}, {50, 90}, 0.5},
        {{50, 10}, {10, 50}, 0.75}, {{90, 50}, {50, 10}, 0.75}, {{90, 50}, {50, 90}, 0.25},
    };
    for (const auto& c : cases)
    {
        const auto gradient = RedToBlue(centre, c.reference);
        EXPECT_NEAR(gradient.PositionAt(c.point), c.position, 1e-9) << c.point.toString();
    }
}

TEST(AngularGradient, RedToBlueRingFollowsTheAngleAtBothScales)
{
    for (const float scale : {1.0f, 2.0f})
    {
        const auto picture = PaintRing(Fill(RedToBlue({50, 50}, {50, 10})), scale);
        // Two units beside the seam at radius 35 is about 3 degrees, or position 0.01, which is
        // nearly pure red. The sample on the other side lies near 0.99, nearly pure blue.
        const auto justClockwise = picture.At(52.0f, 15.0f);
        const auto justAnticlockwise = picture.At(47.5f, 15.0f);
        // Half a turn from the reference is position 0.5, where red and blue are both about 128.
        const auto bottom = picture.At(50.0f, 85.0f);
        EXPECT_GT(justClockwise.getRed(), 230) << scale;
        EXPECT_LT(justClockwise.getBlue(), 25) << scale;
        EXPECT_GT(justAnticlockwise.getBlue(), 230) << scale;
        EXPECT_LT(justAnticlockwise.getRed(), 25) << scale;
        EXPECT_NEAR(bottom.getRed(), 128, 4) << scale;
        EXPECT_NEAR(bottom.getBlue(), 128, 4) << scale;
        EXPECT_EQ(picture.At(50.0f, 50.0f).getAlpha(), 0) << "the hole stays empty";
        EXPECT_EQ(picture.At(2.0f, 2.0f).getAlpha(), 0) << "nothing outside the ring";
    }
}

TEST(AngularGradient, OppositeAnglesDifferWhereARadialGradientGivesOneColour)
{
    juce::ColourGradient radial(kRed, 50.0f, 50.0f, kBlue, 50.0f, 10.0f, true);
    // The conversion takes the first point as the centre and the second as the reference, so red
    // again starts straight up.
    const auto angular = PaintRing(Fill(AngularGradient::FromColourGradient(radial)), 1.0f);
    const auto round = PaintRing(Fill(radial), 1.0f);
    // Pixels 79 and 20 have their centres 29.5 from the centre's pixel corner 50 on either side.
    EXPECT_NEAR(round.At(79.0f, 50.0f).getRed(), round.At(20.0f, 50.0f).getRed(), 1);
    EXPECT_NEAR(round.At(79.0f, 50.0f).getBlue(), round.At(20.0f, 50.0f).getBlue(), 1);
    // The right side is near position 0.25 with red about 191, the left side near 0.75 with red
    // about 64. The difference of about 127 leaves room above the limit of 100.
    EXPECT_GT(std::abs(angular.At(79.0f, 50.0f).getRed() - angular.At(20.0f, 50.0f).getRed()), 100);
}

TEST(AngularGradient, StrokeAndRectangleFillsUseTheConicColours)
{
    const Fill fill(RedToBlue({50, 50}, {50, 10}));
    for (const float scale : {1.0f, 2.0f})
    {
        const Picture ring {testkit::gui::PaintPicture(100, 100, scale,
                                                       [&](juce::Graphics& g) {
                                                           juce::Path circle;
                                                           circle.addEllipse(20.0f, 20.0f, 60.0f, 60.0f);
                                                           // The circle has radius 30 and the stroke is 6 wide,
                                                           // so it covers radii 27 to 33. The samples at y 20
                                                           // fall on it, just beside the seam, while the centre
                                                           // stays empty.
                                                           fill.StrokePath(g, circle, juce::PathStrokeType(6.0f));
                                                       }),
                            scale};
        EXPECT_GT(ring.At(53, 20).getRed(), 220) << scale;
        EXPECT_GT(ring.At(46, 20).getBlue(), 220) << scale;
        EXPECT_EQ(ring.At(50, 50).getAlpha(), 0) << scale;

        const Picture square {testkit::gui::PaintPicture(100, 100, scale,
                                                         [&](juce::Graphics& g) {
                                                             fill.FillRect(g, {0.0f, 0.0f, 100.0f, 100.0f});
                                                         }),
                              scale};
        EXPECT_GT(square.At(60, 5).getRed(), 220) << scale;
        EXPECT_GT(square.At(40, 5).getBlue(), 220) << scale;
    }
}

TEST(AngularGradient, ReverseAndScaleMoveTheStops)
{
    struct Case
    {
        const char* name;
        std::vector<AngularGradient::Stop> stops;
        bool reverse;
        double factor;
        std::vector<AngularGradient::Stop> expected;
    };
    // Doubling moves green from 0.25 to 0.5 and blue from 1 to 2, so the cut at 1 corresponds to
    // 0.5 before scaling. That is (0.5 - 0.25) / (1 - 0.25), one third of the way from green to
    // blue.
    const juce::Colour greenToBlueThird = kGreen.interpolatedWith(kBlue, 1.0f / 3.0f);
    // Reversing maps a position p to 1 - p, so 0.3 becomes 0.7. Shrinking leaves a gap at the end,
    // which the last colour fills up to 1. When a stop lands exactly on 1, as 0.5 does when
    // doubled, no second stop is added there and the later ones are dropped.
    const Case cases[] = {
        {"reverse", {{0.0, kRed}, {0.3, kGreen}, {1.0, kBlue}}, true, 1.0, {{0.0, kBlue}, {0.7, kGreen}, {1.0, kRed}}},
        {"half repeats the last colour",
         {{0.0, kRed}, {1.0, kBlue}},
         false,
         0.5,
         {{0.0, kRed}, {0.5, kBlue}, {1.0, kBlue}}},
        {"double cuts at an interpolated stop",
         {{0.0, kRed}, {0.25, kGreen}, {1.0, kBlue}},
         false,
         2.0,
         {{0.0, kRed}, {0.5, kGreen}, {1.0, greenToBlueThird}}},
        {"a stop landing on 1 is kept alone",
         {{0.0, kRed}, {0.5, kGreen}, {1.0, kBlue}},
         false,
         2.0,
         {{0.0, kRed}, {1.0, kGreen}}},
        {"a factor of 1 changes nothing", {{0.0, kRed}, {1.0, kBlue}}, false, 1.0, {{0.0, kRed}, {1.0, kBlue}}},
    };
    for (const auto& c : cases)
    {
        // The centre and reference are arbitrary, since only the stops are looked at.
        AngularGradient gradient({0, 0}, {0, -1}, c.stops);
        if (c.reverse)
            gradient.ReverseStops();
        // Also runs for the reversed case, where the factor 1 leaves the stops as they are.
        gradient.ScalePositions(c.factor);
        // Stops the test on a wrong count, because the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(gradient.mStops.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_NEAR(gradient.mStops[i].position, c.expected[i].position, 1e-12) << c.name << " " << i;
            EXPECT_EQ(gradient.mStops[i].colour, c.expected[i].colour) << c.name << " " << i;
        }
    }
}

TEST(AngularGradient, WithoutStopsNothingIsPaintedAndOneStopIsSolid)
{
    const auto empty = PaintRing(Fill(AngularGradient({50, 50}, {50, 10}, {})), 1.0f);
    EXPECT_EQ(empty.At(50.0f, 15.0f).getAlpha(), 0);
    // The only stop is at 0.4, and the two samples lie near positions 0.01 and 0.99. Its colour
    // therefore has to extend both before and after it.
    const auto solid = PaintRing(Fill(AngularGradient({50, 50}, {50, 10}, {{0.4, kGreen}})), 1.0f);
    EXPECT_EQ(solid.At(52.0f, 15.0f), kGreen);
    EXPECT_EQ(solid.At(47.0f, 15.0f), kGreen);
}
