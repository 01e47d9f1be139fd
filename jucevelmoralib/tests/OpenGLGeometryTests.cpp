// The geometry the OpenGL widgets submit: thick lines, ellipses, arcs, Bezier samples, flattened paths, soft
// edges, image-strip batches and the error log, all without a context.
#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"

#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gl = JuceVelmoraLib::OpenGLHelpers;
using gl::Point;
using gl::Polyline;

namespace
{
// Turns the flat x, y list into points; a trailing single value would be dropped.
std::vector<Point> Pairs(const std::vector<float>& xy)
{
    std::vector<Point> points;
    for (size_t i = 0; i + 1 < xy.size(); i += 2)
        points.emplace_back(xy[i], xy[i + 1]);
    return points;
}
} // namespace

TEST(OpenGLThickLine, StraightOpenLineHasEdgesHalfTheWidthAway)
{
    std::vector<float> vertices;
    // Width 4 puts the edges at y 8 and 12. The middle point lies on the line, so its joint adds
    // no extra vertices.
    gl::BuildThickLineVertices({{0, 10}, {50, 10}, {100, 10}}, vertices, 4.0f);
    const auto points = Pairs(vertices);
    ASSERT_EQ(points.size(), 8u); // two segments, four vertices each
    for (const auto& p : points)
        EXPECT_NEAR(std::abs(p.y - 10.0f), 2.0f, 1e-5f) << p.x;
    EXPECT_FLOAT_EQ(points.front().x, 0.0f);
    EXPECT_FLOAT_EQ(points.back().x, 100.0f);
}

TEST(OpenGLThickLine, ClosedSquareIsMiteredAtEveryCorner)
{
    std::vector<float> vertices;
    // The line counts as closed because its last point equals the first. Repeating the first
    // segment gives 5 * 4 = 20 vertices and joins the final corner.
    gl::BuildThickLineVertices({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, vertices, 2.0f);
    const auto points = Pairs(vertices);
    // Four real segments and the first one repeated, no bevels.
    ASSERT_EQ(points.size(), 20u);
    const float miter = std::sqrt(2.0f); // half width 1 along the diagonal
    for (size_t segment = 0; segment < 5; ++segment)
        for (size_t corner = 0; corner < 4; ++corner)
        {
            const Point p = points[segment * 4 + corner];
            // Rounding to multiples of 10 finds the corner a vertex belongs to: an outer vertex at
            // (11, -1) maps to (10, 0), at distance sqrt(2).
            const Point nearest(std::round(p.x / 10.0f) * 10.0f, std::round(p.y / 10.0f) * 10.0f);
            EXPECT_NEAR(p.getDistanceFrom(nearest), miter, 1e-4f) << segment << " " << corner;
        }
}

TEST(OpenGLThickLine, LineTurningBackGetsABevelTriangle)
{
    std::vector<float> vertices;
    // The second segment runs almost straight back, where a miter would shoot far out. The count
    // is 4 + 3 + 4, and index 6 is the bevel's third vertex.
    gl::BuildThickLineVertices({{0, 0}, {10, 0}, {1, 1}}, vertices, 2.0f);
    // First segment: four vertices; second: a bevel triangle ending on the joint, then four.
    const auto points = Pairs(vertices);
    ASSERT_EQ(points.size(), 11u);
    EXPECT_EQ(points[6], Point(10, 0));
}

TEST(OpenGLThickLine, DegenerateInputGivesNothingOrFiniteGeometry)
{
    // Filled beforehand to show that a single point clears the output instead of leaving old
    // vertices.
    std::vector<float> vertices {1, 2, 3};
    gl::BuildThickLineVertices({{5, 5}}, vertices, 2.0f);
    EXPECT_TRUE(vertices.empty());
    // The repeated point makes a segment of length zero; dividing by that length would put NaN or
    // infinity into the vertices.
    gl::BuildThickLineVertices({{5, 5}, {5, 5}, {9, 5}}, vertices, 2.0f);
    ASSERT_FALSE(vertices.empty());
    for (float v : vertices)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(OpenGLEllipse, StepsFollowTheLargerRadiusAndTheRimCloses)
{
    EXPECT_EQ(gl::EllipseSteps(10, 10), 20);
    // Half the larger radius, 100, gives 50. The same ratio would give 5 for radius 10, but 20 is
    // returned, so small ellipses stay round.
    EXPECT_EQ(gl::EllipseSteps(100, 20), 50);
    Polyline rim;
    gl::BuildEllipseRim({50, 40}, 30, 20, gl::EllipseSteps(30, 20), rim);
    // Twenty steps and a closing point. The rim starts at (50, 60), the centre shifted by the
    // vertical radius.
    ASSERT_EQ(rim.size(), 21u);
    EXPECT_NEAR(rim.front().getDistanceFrom(rim.back()), 0.0f, 1e-3f);
    EXPECT_NEAR(rim.front().x, 50.0f, 1e-5f);
    EXPECT_NEAR(rim.front().y, 60.0f, 1e-5f);
    // Each point scaled by its radii must lie on the unit circle.
    for (const auto& p : rim)
    {
        const float u = (p.x - 50.0f) / 30.0f;
        const float v = (p.y - 40.0f) / 20.0f;
        EXPECT_NEAR(u * u + v * v, 1.0f, 1e-4f);
    }
}

TEST(OpenGLArcAndBezier, PointCountsAndEnds)
{
    Polyline arc;
    gl::AddArcPoints(arc, {0, 0}, 10, 8, 0.0f, 3.1415927f);
    // Eight steps make nine points, both ends included. Angle 0 points along positive x, so half a
    // turn ends at x = -10.
    ASSERT_EQ(arc.size(), 9u);
    EXPECT_NEAR(arc.back().x, -10.0f, 1e-4f);
    // Points are appended, and an arc of no extent adds none, so the nine remain.
    gl::AddArcPoints(arc, {0, 0}, 10, 8, 1.0f, 1.0f);
    EXPECT_EQ(arc.size(), 9u);

    // Unlike the arc, sampling replaces what the list held: the point (7, 7) is gone and 21
    // samples remain, with both ends exact. Empty input clears the list.
    Polyline samples {{7, 7}};
    gl::BezierToPoints({{Point(0, 0), Point(0, 10), Point(10, 10), Point(10, 0)}}, samples);
    ASSERT_EQ(samples.size(), 21u);
    EXPECT_EQ(samples.front(), Point(0, 0));
    EXPECT_EQ(samples.back(), Point(10, 0));
    gl::BezierToPoints({}, samples);
    EXPECT_TRUE(samples.empty());
}

TEST(OpenGLFlattenPath, ClosedSubPathsBecomeOnePolylineEach)
{
    juce::Path path;
    path.addRectangle(0, 0, 10, 10);
    path.addRectangle(20, 0, 10, 10);
    std::vector<Polyline> polylines;
    gl::FlattenPath(path, polylines);
    ASSERT_EQ(polylines.size(), 2u);
    for (const auto& line : polylines)
    {
        // Four corners and the start repeated make at least five points.
        ASSERT_GE(line.size(), 5u);
        EXPECT_EQ(line.front(), line.back());
    }
    EXPECT_EQ(polylines[1].front().x, 20.0f);
    // An empty path leaves the two earlier polylines in place.
    gl::FlattenPath(juce::Path(), polylines);
    EXPECT_EQ(polylines.size(), 2u);
}

TEST(OpenGLSoftEdge, EveryPointGetsAnEdgePointThreeUnitsOut)
{
    Polyline strip;
    // Two points are too few for a soft edge, so the strip stays empty.
    gl::BuildSoftEdge({{0, 0}, {10, 0}}, strip);
    EXPECT_TRUE(strip.empty());
    gl::BuildSoftEdge({{0, 0}, {10, 0}, {20, 0}}, strip);
    ASSERT_EQ(strip.size(), 6u);
    // Even indices hold the line's points, odd ones their edge points. A line running towards
    // positive x gets its edge on the negative y side.
    for (size_t i = 0; i < strip.size(); i += 2)
    {
        EXPECT_NEAR(strip[i].getDistanceFrom(strip[i + 1]), 3.0f, 1e-5f);
        EXPECT_NEAR(strip[i + 1].y, -3.0f, 1e-5f);
    }
}

TEST(OpenGLImageStrip, BatchesOfSixtyFourOverlapByTheirLastSegment)
{
    // Two floats per segment; the first is the position, here 2 * i.
    std::vector<float> segments;
    for (int i = 0; i < 130; ++i)
        segments.insert(segments.end(), {float(i) * 2.0f, 0.5f});
    const auto batches = gl::PlanImageStripSegments(segments.data(), 130, 0.0f);
    ASSERT_EQ(batches.size(), 3u);
    // Each batch begins on the last segment of the one before: 0 + 63 = 63, 63 + 63 = 126, and the
    // remaining 130 - 126 = 4 make the third.
    const int firsts[] = {0, 63, 126};
    const int counts[] = {64, 64, 4};
    for (int j = 0; j < 3; ++j)
    {
        EXPECT_EQ(batches[j].first, firsts[j]);
        EXPECT_EQ(batches[j].count, counts[j]);
        EXPECT_EQ(batches[j].iteration, j);
    }
    // Quads abut.
    EXPECT_FLOAT_EQ(batches[0].right, batches[1].left);
    EXPECT_FLOAT_EQ(batches[1].right, batches[2].left);
    // The last segment, 129, sits at 2 * 129 = 258.
    EXPECT_FLOAT_EQ(batches[2].right, 258.0f);
}

TEST(OpenGLImageStrip, OverlapWiderThanABatchStillEnds)
{
    std::vector<float> segments;
    for (int i = 0; i < 200; ++i)
        segments.insert(segments.end(), {float(i), 0.0f});
    // The overlap of 1000 exceeds the whole span of 199. Going back that far would restart at the
    // beginning for ever, so every batch has to advance; the last one must still reach segment
    // 200.
    const auto batches = gl::PlanImageStripSegments(segments.data(), 200, 1000.0f);
    ASSERT_FALSE(batches.empty());
    EXPECT_LT(batches.size(), 10u);
    EXPECT_EQ(batches.back().first + batches.back().count, 200);
    EXPECT_TRUE(gl::PlanImageStripSegments(segments.data(), 0, 0.0f).empty());
}

TEST(OpenGLErrors, EveryPendingErrorIsLoggedWithItsName)
{
    testkit::LogCapture log("gui debug\n");
    // Plays the part of glGetError, which hands out one error per call. The closing 0 means no
    // error and must end the loop: a further call would read past the vector.
    std::vector<std::uint32_t> pending {1282, 1285, 7, 0};
    size_t next = 0;
    gl::LogGLErrors("Widget.cpp", 42, [&] { return pending[next++]; });
    const auto lines = log.Starting("[OpenGL Error]");
    // The 0 is not logged, and the unknown code 7 does not stop the reading.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].message, "[OpenGL Error] 1282: GL_INVALID_OPERATION at Widget.cpp: 42");
    EXPECT_EQ(lines[1].message, "[OpenGL Error] 1285: GL_OUT_OF_MEMORY at Widget.cpp: 42");
    EXPECT_EQ(lines[2].message, "[OpenGL Error] 7: Unknown error at Widget.cpp: 42");
}
