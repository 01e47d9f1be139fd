/*
 * Checks the geometry that highlights parts of a window: grouping rectangles, outlining the
 * groups, clipping a focus rectangle to the overlay and computing the area to dim around it.
 * Outlines are judged by walking the finished path and counting its sub-paths, first for hand-made
 * layouts with known results and then for random ones. The dimmed area is judged by adding up
 * pixels. The functions take plain rectangles and return their results, so the tests share no
 * state and can run in any order.
 */
#include "jucevelmoralib/src/Tutorials/TutoFocusGeometry.h"

#include <gtest/gtest.h>

#include <random>

using namespace JuceVelmoraLib::TutoFocusGeometry;

namespace
{
struct PathShape
{
    int subPaths = 0;
    bool allClosed = true;
};

// Counts the sub-paths and notes one that is not closed before the next starts or the path ends.
// An empty path gives 0 sub-paths with allClosed still true, so callers also have to check the
// count.
PathShape Shape(const juce::Path& path)
{
    PathShape shape;
    bool open = false;
    for (juce::Path::Iterator it(path); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
        {
            if (open)
                shape.allClosed = false;
            ++shape.subPaths;
            open = true;
        }
        else if (it.elementType == juce::Path::Iterator::closePath)
        {
            open = false;
        }
    }
    // The last sub-path has no later start to reveal that it was left open, so it is checked here.
    if (open)
        shape.allClosed = false;
    return shape;
}

TEST(TutoFocusGeometry, EveryRectangleSetGivesClosedOutlines)
{
    struct Case
    {
        const char* name;
        std::vector<Rect> rects;
        int contours;     // closed sub-paths expected
        int failedGroups; // groups outlined rectangle by rectangle
        Rect bounds;      // of the square outline, before rounding
    };
    // A contours or failedGroups value of -1 means that the case does not fix that number. In
    // "ring" the hole from 10,10 to 20,20 gets no contour of its own, so one is expected. In
    // "inside at the start corner" the group cannot be traced as a whole: it counts as one failed
    // group and its two rectangles are outlined separately, giving two contours.
    const Case cases[] = {
        {"one", {{10, 10, 50, 30}}, 1, 0, {10, 10, 50, 30}},
        {"side by side", {{10, 10, 20, 20}, {30, 10, 20, 40}}, 1, 0, {10, 10, 40, 40}},
        {"stacked", {{10, 10, 40, 20}, {20, 30, 10, 10}}, 1, 0, {10, 10, 40, 30}},
        {"touching corners", {{0, 0, 10, 10}, {10, 10, 10, 10}}, 1, 0, {0, 0, 20, 20}},
        {"ring", {{0, 0, 30, 10}, {0, 10, 10, 10}, {20, 10, 10, 10}, {0, 20, 30, 10}}, 1, 0, {0, 0, 30, 30}},
        {"duplicates", {{5, 5, 20, 20}, {5, 5, 20, 20}, {5, 5, 20, 20}}, 1, 0, {5, 5, 20, 20}},
        {"inside another", {{0, 0, 100, 100}, {20, 20, 10, 10}}, 1, 0, {0, 0, 100, 100}},
        {"inside on the left edge", {{0, 0, 100, 100}, {0, 20, 10, 10}}, 1, 0, {0, 0, 100, 100}},
        {"inside at the start corner", {{0, 0, 100, 100}, {0, 50, 10, 50}}, 2, 1, {0, 0, 100, 100}},
        {"crossing", {{0, 40, 100, 20}, {40, 0, 20, 100}}, -1, -1, {0, 0, 100, 100}},
        {"two groups", {{0, 0, 10, 10}, {50, 50, 10, 10}}, 2, 0, {0, 0, 60, 60}},
        // One pixel apart: one group, and only the contour reached from the leftmost rectangle.
        {"one pixel apart", {{0, 0, 10, 10}, {11, 0, 10, 10}}, 1, 0, {0, 0, 10, 10}},
        {"two pixels apart", {{0, 0, 10, 10}, {12, 0, 10, 10}}, 2, 0, {0, 0, 22, 10}},
    };
    for (const Case& c : cases)
    {
        // Starting from -1 keeps a count that was not written from passing as 0 failed groups.
        int failed = -1;
        const juce::Path outline = BuildOutlinePath(c.rects, &failed);
        const PathShape shape = Shape(outline);
        EXPECT_TRUE(shape.allClosed) << c.name;
        if (c.contours >= 0)
        {
            EXPECT_EQ(shape.subPaths, c.contours) << c.name;
        }
        else
        {
            EXPECT_GE(shape.subPaths, 1) << c.name;
        }
        if (c.failedGroups >= 0)
        {
            EXPECT_EQ(failed, c.failedGroups) << c.name;
        }
        // Path bounds are floating point, so they are rounded before the comparison with whole
        // pixels.
        EXPECT_EQ(outline.getBounds().toNearestInt(), c.bounds) << c.name;
    }
}

// Random sets on a small grid, where edges, corners and overlaps coincide often: every walk ends within its bound
// and every outline is closed.
TEST(TutoFocusGeometry, RandomSetsFinishWithClosedOutlines)
{
    // The fixed seed gives the same sets on each run with the same standard library, so a reported
    // round can be repeated.
    std::mt19937 random(62);
    std::uniform_int_distribution<int> coordinate(0, 6);
    // Sizes start at 1, so no rectangle is empty and at least one contour must result. After
    // scaling by 10 the sets lie between 0 and 100.
    std::uniform_int_distribution<int> size(1, 4);
    std::uniform_int_distribution<int> count(1, 8);
    for (int round = 0; round < 2000; ++round)
    {
        std::vector<Rect> rects;
        const int n = count(random);
        for (int i = 0; i < n; ++i)
            rects.emplace_back(coordinate(random) * 10, coordinate(random) * 10, size(random) * 10, size(random) * 10);
        const juce::Path outline = BuildOutlinePath(rects);
        const PathShape shape = Shape(outline);
        ASSERT_TRUE(shape.allClosed) << "round " << round;
        ASSERT_GE(shape.subPaths, 1) << "round " << round;
        // A contour traced alone is closed too.
        for (const auto& group : GroupRectangles(rects))
        {
            juce::Path contour;
            // Tracing may fail for a group, as in the start corner case above, and then there is
            // no contour to check.
            if (TraceGroupContour(group, contour))
            {
                ASSERT_TRUE(Shape(contour).allClosed) << "round " << round;
            }
        }
    }
}

TEST(TutoFocusGeometry, RectanglesJoinTheFirstGroupTheyTouch)
{
    // The third rectangle is one pixel right of the first and joins its group. The last one spans
    // x 21 to 30 and touches both the third and the second rectangle; it joins the first group,
    // and the two groups are not merged.
    const std::vector<Rect> rects {{0, 0, 10, 10}, {30, 0, 10, 10}, {11, 0, 10, 10}, {0, 50, 5, 5}, {21, 0, 9, 10}};
    const auto groups = GroupRectangles(rects);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], (std::vector<Rect> {{0, 0, 10, 10}, {11, 0, 10, 10}, {21, 0, 9, 10}}));
    EXPECT_EQ(groups[1], (std::vector<Rect> {{30, 0, 10, 10}}));
    EXPECT_EQ(groups[2], (std::vector<Rect> {{0, 50, 5, 5}}));
}

TEST(TutoFocusGeometry, FocusRectanglesKeepTheBandInsideTheOverlay)
{
    struct Case
    {
        Rect given;
        std::vector<Rect> added;
    };
    // The overlay is 800 by 600 and the result stays 4 pixels inside it, so x runs from 4 to 796
    // and y from 4 to 596. For {2, 1, 50, 50} the right edge 52 and the bottom edge 51 stay, while
    // left and top move to 4, leaving 48 by 47. A rectangle without width or height adds nothing.
    const Case cases[] = {
        {{0, 100, 800, 50}, {{4, 100, 792, 50}}},    // full width at x 0
        {{2, 1, 50, 50}, {{4, 4, 48, 47}}},          // near the top-left corner
        {{100, 100, 50, 50}, {{100, 100, 50, 50}}},  // well inside
        {{700, 560, 100, 40}, {{700, 560, 96, 36}}}, // against the bottom-right edges
        {{10, 10, 0, 20}, {}},                       // no width
        {{10, 10, 20, -1}, {}},                      // no height
    };
    for (const Case& c : cases)
    {
        std::vector<Rect> focus;
        AddFocusRectangle(focus, c.given, 800, 600);
        EXPECT_EQ(focus, c.added) << c.given.toString();
    }
}

TEST(TutoFocusGeometry, DimAreaIsTheOverlayMinusTheFocus)
{
    const Rect overlay(0, 0, 200, 100);
    // The first two overlap in 20 by 10 pixels and the third reaches beyond the overlay. Inside it
    // they cover 1000 + 3000 - 200 + 5000 = 8800 pixels, which leaves 11200 to dim.
    const std::vector<Rect> focus {{10, 10, 50, 20}, {40, 20, 100, 30}, {150, 0, 60, 200}};
    const std::vector<Rect> dim = DimRectangles(overlay, focus);
    juce::RectangleList<int> dimArea;
    for (const Rect& r : dim)
    {
        EXPECT_TRUE(overlay.contains(r)) << r.toString();
        for (const Rect& f : focus)
            EXPECT_FALSE(r.intersects(f)) << r.toString() << " " << f.toString();
        // Adding without merging keeps overlaps between dim rectangles, so a pixel dimmed twice
        // would push the sum below over 20000.
        dimArea.addWithoutMerging(r);
    }
    juce::RectangleList<int> focusArea;
    // Here add removes overlaps, so a pixel shared by two focus rectangles counts once.
    for (const Rect& f : focus)
        focusArea.add(f.getIntersection(overlay));
    int64_t dimPixels = 0;
    for (const Rect& r : dimArea)
        dimPixels += static_cast<int64_t>(r.getWidth()) * r.getHeight();
    int64_t focusPixels = 0;
    for (const Rect& r : focusArea)
        focusPixels += static_cast<int64_t>(r.getWidth()) * r.getHeight();
    EXPECT_EQ(dimPixels + focusPixels, 200 * 100);

    // Without a focus the whole overlay is dimmed as one rectangle; an overlay of no width, or one
    // fully in focus, leaves nothing to dim.
    EXPECT_EQ(DimRectangles(overlay, {}), (std::vector<Rect> {overlay}));
    EXPECT_TRUE(DimRectangles({0, 0, 0, 100}, {}).empty());
    EXPECT_TRUE(DimRectangles(overlay, {overlay}).empty());
}
} // namespace
