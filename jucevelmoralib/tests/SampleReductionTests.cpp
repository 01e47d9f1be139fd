// The sample viewers' geometry as functions: columns zoomed out and zoomed in, the interpolation, windows outside
// 0..1, the filled band's minimum thickness, and the bars with and without rounded ends.
#include "jucevelmoralib/src/Samples/SampleReduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using JuceVelmoraLib::ColumnLists;
using JuceVelmoraLib::SampleColumn;
using JuceVelmoraLib::SamplePoint;
namespace reduction = JuceVelmoraLib::SampleReduction;

namespace
{
std::array<std::vector<float>, 2> Ramp(size_t frames, bool stereo)
{
    std::array<std::vector<float>, 2> data;
    for (size_t i = 0; i < frames; ++i)
    {
        data[0].push_back(std::sin(static_cast<float>(i) * 0.37f));
        if (stereo)
            data[1].push_back(0.5f * std::cos(static_cast<float>(i) * 0.11f));
    }
    return data;
}

TEST(SampleReductionTests, ZoomedOutEachColumnHoldsTheExtremesOfItsFrames)
{
    const auto data = Ramp(1000, true);
    for (const int channels : {1, 2})
    {
        ColumnLists columns;
        reduction::ComputeColumns(data, channels, 1000, 0.0, 1.0, 100.0f, columns);
        ASSERT_EQ(columns[0].size(), 100u);
        EXPECT_EQ(columns[1].size(), channels == 2 ? 100u : 0u);
        for (const size_t column : {size_t {0}, size_t {57}, size_t {99}})
            for (int c = 0; c < channels; ++c)
            {
                const auto& frames = data[static_cast<size_t>(c)];
                const auto begin = frames.begin() + static_cast<std::ptrdiff_t>(column * 10);
                const SampleColumn& e = columns[static_cast<size_t>(c)][column];
                EXPECT_EQ(e.x, static_cast<float>(column));
                EXPECT_EQ(e.minimum, *std::min_element(begin, begin + 10)) << column;
                EXPECT_EQ(e.maximum, *std::max_element(begin, begin + 10)) << column;
            }
    }
}

TEST(SampleReductionTests, ZoomedInEachColumnHoldsOneInterpolatedValue)
{
    const auto data = Ramp(1000, false);
    ColumnLists columns;
    reduction::ComputeColumns(data, 1, 1000, 0.0, 0.01, 100.0f, columns);
    ASSERT_EQ(columns[0].size(), 100u);
    EXPECT_EQ(columns[0][0].minimum, data[0][0]);
    float position = 0.0f;
    for (size_t j = 0; j < 100; ++j)
    {
        const SampleColumn& e = columns[0][j];
        EXPECT_EQ(e.minimum, e.maximum);
        EXPECT_EQ(e.minimum, reduction::Interpolate(data[0], 1000, position)) << j;
        position += 0.1f;
    }
}

TEST(SampleReductionTests, TheInterpolationPassesThroughTheFramesAndReadsZerosOutside)
{
    const std::vector<float> line {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    // A straight line stays straight: every coefficient above the first vanishes.
    for (const float at : {1.0f, 1.25f, 2.5f, 3.75f})
        EXPECT_FLOAT_EQ(reduction::Interpolate(line, 6, at), at) << at;
    const std::vector<float> bumps {0.3f, -0.7f, 0.9f, 0.1f, -0.4f};
    for (size_t i = 0; i < bumps.size(); ++i)
        EXPECT_EQ(reduction::Interpolate(bumps, 5, static_cast<float>(i)), bumps[i]);
    EXPECT_NEAR(reduction::Interpolate(bumps, 5, 1.99999f), bumps[2], 1e-3f);
    // Past the last frame and before the first, the neighbours are zeros.
    EXPECT_EQ(reduction::Interpolate(bumps, 5, 5.0f), 0.0f);
    EXPECT_EQ(reduction::Interpolate(bumps, 5, -2.0f), 0.0f);
    EXPECT_TRUE(std::isfinite(reduction::Interpolate(bumps, 5, 4.5f)));
}

TEST(SampleReductionTests, EmptySamplesAndDegenerateWindowsGiveFiniteOrNoColumns)
{
    struct Case
    {
        std::int32_t channels;
        double start, end;
        float width;
        size_t expected;
    };
    const auto data = Ramp(1000, false);
    const Case cases[] = {
        {0, 0.0, 1.0, 100.0f, 0},    // empty slot
        {1, 0.5, 0.5, 100.0f, 0},    // empty window
        {1, 0.7, 0.2, 100.0f, 0},    // reversed window
        {1, 0.0, 1.0, 0.0f, 0},      // no width
        {1, 0.0, 1.0, -20.0f, 0},    // negative width
        {1, 0.0, 1.0, NAN, 0},       // width not a number
        {1, -0.5, 0.5, 100.0f, 100}, // start before 0: clamped
        {1, 0.5, 7.0, 100.0f, 100},  // end after 1: clamped
        {1, -3.0, -1.0, 100.0f, 0},  // wholly outside
    };
    for (const Case& c : cases)
    {
        ColumnLists columns;
        reduction::ComputeColumns(data, c.channels, 1000, c.start, c.end, c.width, columns);
        EXPECT_EQ(columns[0].size(), c.expected) << c.start << " " << c.end << " " << c.width;
        EXPECT_TRUE(columns[1].empty());
        for (const SampleColumn& e : columns[0])
            EXPECT_TRUE(std::isfinite(e.minimum) && std::isfinite(e.maximum));
    }
    // A sample whose frame count exceeds what it holds reads only what is there.
    ColumnLists columns;
    reduction::ComputeColumns(data, 1, 5000, 0.0, 1.0, 100.0f, columns);
    ASSERT_EQ(columns[0].size(), 100u);
    EXPECT_EQ(columns[0][99].minimum, std::numeric_limits<float>::max());
}

TEST(SampleReductionTests, AWindowReachingPastTheSampleStillGivesAFiniteBandAndFiniteBars)
{
    const auto data = Ramp(1000, true);
    const auto finite = [](const std::vector<SamplePoint>& points) {
        return std::all_of(points.begin(), points.end(),
                           [](const SamplePoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
    };
    const auto bar = reduction::BuildBarTemplate(6.0f, 3.0f);
    for (const auto& [start, end] : {std::pair {-0.5, 0.5}, std::pair {0.5, 1.5}, std::pair {-3.0, -1.0}})
    {
        ColumnLists columns;
        reduction::ComputeColumns(data, 2, 1000, start, end, 100.0f, columns);
        std::array<std::vector<SamplePoint>, 2> polygons;
        reduction::BuildFilledShape(columns, 90.0f, 100.0f, 0.0f, 1.0f, polygons);
        EXPECT_TRUE(finite(polygons[0]) && finite(polygons[1])) << start << " " << end;
        std::vector<SamplePoint> vertices;
        reduction::BuildBars(columns, bar, 100.0f, 100.0f, 0.0f, 6.0f, 4.0f, vertices);
        EXPECT_TRUE(finite(vertices)) << start << " " << end;
    }
}

TEST(SampleReductionTests, TheFilledBandRunsAlongTheMaximaAndBackAndIsNeverThinnerThanFourUnits)
{
    ColumnLists columns;
    columns[0] = {{0.0f, -0.5f, 0.5f}, {1.0f, 0.0f, 0.0f}, {2.0f, -1.0f, 1.0f}};
    std::array<std::vector<SamplePoint>, 2> polygons;
    // Height 100 with margins of 5: inner height 90.
    reduction::BuildFilledShape(columns, 90.0f, 100.0f, 0.0f, 2.0f, polygons);
    ASSERT_EQ(polygons[0].size(), 6u);
    EXPECT_TRUE(polygons[1].empty());
    EXPECT_EQ(polygons[0][0], (SamplePoint {0.0f, 72.5f}));
    EXPECT_EQ(polygons[0][1], (SamplePoint {1.0f, 50.0f}));
    EXPECT_EQ(polygons[0][2], (SamplePoint {2.0f, 95.0f}));
    EXPECT_EQ(polygons[0][3], (SamplePoint {2.0f, 5.0f}));
    // The flat column: from the centre line down by 4 x the scale.
    EXPECT_EQ(polygons[0][4], (SamplePoint {1.0f, 42.0f}));
    EXPECT_EQ(polygons[0][5], (SamplePoint {0.0f, 27.5f}));

    columns[1] = columns[0];
    reduction::BuildFilledShape(columns, 90.0f, 100.0f, 3.0f, 1.0f, polygons);
    EXPECT_EQ(polygons[1].size(), 6u);
    EXPECT_EQ(polygons[1][0].x, 3.0f);
}

TEST(SampleReductionTests, BarsFitTheColumnsWithTheirGaps)
{
    struct Case
    {
        size_t columns;
        float width, padding;
        size_t bars;
    };
    const Case cases[] = {{100, 6.0f, 4.0f, 10}, {95, 6.0f, 4.0f, 9},   {5, 6.0f, 4.0f, 0},
                          {100, 0.0f, 0.0f, 0},  {100, -6.0f, 2.0f, 0}, {100, 12.0f, 0.0f, 8}};
    for (const Case& c : cases)
    {
        ColumnLists columns;
        for (size_t i = 0; i < c.columns; ++i)
            columns[0].push_back({static_cast<float>(i), -0.1f, 0.1f});
        const auto shape = reduction::BuildBarTemplate(c.width, 0.0f);
        std::vector<SamplePoint> vertices;
        reduction::BuildBars(columns, shape, 100.0f, 100.0f, 0.0f, c.width, c.padding, vertices);
        EXPECT_EQ(vertices.size(), c.bars * shape.size() * 3) << c.columns << " " << c.width;
        for (const SamplePoint& p : vertices)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
}

TEST(SampleReductionTests, EachBarSpansItsColumnsOverBothChannels)
{
    ColumnLists columns;
    for (size_t i = 0; i < 100; ++i)
    {
        columns[0].push_back({static_cast<float>(i), 0.0f, 0.0f});
        columns[1].push_back({static_cast<float>(i), 0.0f, 0.0f});
    }
    columns[0][13].maximum = 0.5f;   // bar 1
    columns[1][19].minimum = -0.25f; // bar 1, other channel
    columns[0][20].maximum = 0.9f;   // bar 2
    const auto shape = reduction::BuildBarTemplate(6.0f, 0.0f);
    ASSERT_EQ(shape, (std::vector<SamplePoint> {{0, 3}, {0, -3}, {6, -3}, {6, 3}}));
    std::vector<SamplePoint> vertices;
    // Inner height 106: a value of 1 reaches t = 50 above the centre (53).
    reduction::BuildBars(columns, shape, 106.0f, 106.0f, 0.0f, 6.0f, 4.0f, vertices);
    ASSERT_EQ(vertices.size(), 10u * 4 * 3);
    const auto bar = [&](size_t k) {
        float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
        for (size_t i = k * 12; i < (k + 1) * 12; ++i)
        {
            left = std::min(left, vertices[i].x);
            right = std::max(right, vertices[i].x);
            bottom = std::min(bottom, vertices[i].y);
            top = std::max(top, vertices[i].y);
        }
        return std::array<float, 4> {left, right, bottom, top};
    };
    // A silent bar is a 6 x 6 square on the middle line.
    EXPECT_EQ(bar(0), (std::array<float, 4> {0.0f, 6.0f, 50.0f, 56.0f}));
    EXPECT_EQ(bar(1), (std::array<float, 4> {10.0f, 16.0f, 53.0f - 12.5f - 3.0f, 53.0f + 25.0f + 3.0f}));
    EXPECT_EQ(bar(2), (std::array<float, 4> {20.0f, 26.0f, 50.0f, 53.0f + 45.0f + 3.0f}));
    EXPECT_EQ(bar(9)[0], 90.0f);
    // The first triangle closes the outline: centre, last point, first point.
    EXPECT_EQ(vertices[0], (SamplePoint {3.0f, 53.0f}));
    EXPECT_EQ(vertices[1], (SamplePoint {6.0f, 56.0f}));
    EXPECT_EQ(vertices[2], (SamplePoint {0.0f, 56.0f}));
}

TEST(SampleReductionTests, RoundedBarsEndInHalfCircles)
{
    const auto shape = reduction::BuildBarTemplate(6.0f, 10.0f);
    ASSERT_EQ(shape.size(), 16u);
    for (const SamplePoint& p : shape)
    {
        // Every point lies on the square's outline or on a corner circle of radius 3.
        const float cy = p.y >= 0.0f ? 0.0f : 0.0f;
        EXPECT_NEAR(std::hypot(p.x - 3.0f, p.y - cy), 3.0f, 1e-5f) << p.x << " " << p.y;
    }
    EXPECT_EQ(shape[0], (SamplePoint {3.0f, 3.0f}));
    EXPECT_EQ(reduction::BuildBarTemplate(6.0f, 1.0f).size(), 4u * 3);
    EXPECT_EQ(reduction::BuildBarTemplate(6.0f, -1.0f).size(), 4u);
}

// The waveform viewer's reduction: columns of visible frames / width frames, each taking the frame before its
// range; a polyline one point per frame when zoomed in; a flat line for one frame or less.
TEST(SampleReductionTests, TheWaveformReductionPicksColumnsOrALine)
{
    std::vector<float> ramp;
    for (int i = 0; i < 10000; ++i)
        ramp.push_back(static_cast<float>(i) / 10000.0f);
    JuceVelmoraLib::WaveformShape shape;
    reduction::ComputeWaveform(ramp, 10000.0, 0.0, 1.0, 200, shape);
    EXPECT_FALSE(shape.mLineMode);
    ASSERT_EQ(shape.mTop.size(), 199u);
    ASSERT_EQ(shape.mBottom.size(), 199u);
    // 50 frames a column: column 0 holds frames 0..49, column 1 frames 49..99 (negated, y down).
    EXPECT_FLOAT_EQ(shape.mTop[0], -49.0f / 10000.0f);
    EXPECT_FLOAT_EQ(shape.mBottom[0], 0.0f);
    EXPECT_FLOAT_EQ(shape.mTop[1], -99.0f / 10000.0f);
    EXPECT_FLOAT_EQ(shape.mBottom[1], -49.0f / 10000.0f);
    EXPECT_FLOAT_EQ(shape.mTop[198], -9949.0f / 10000.0f);

    // 100 visible frames on 200 pixels: one point every 2 pixels, the last one past the right edge.
    reduction::ComputeWaveform(ramp, 10000.0, 0.0, 0.01, 200, shape);
    EXPECT_TRUE(shape.mLineMode);
    ASSERT_EQ(shape.mPoints.size(), 101u);
    EXPECT_EQ(shape.mPoints[0], (SamplePoint {0.0f, -0.0f}));
    EXPECT_EQ(shape.mPoints[1].x, 2.0f);
    EXPECT_FLOAT_EQ(shape.mPoints[1].y, -1.0f / 10000.0f);
    EXPECT_EQ(shape.mPoints[100].x, 200.0f);
    // The same over a file of 100 frames: the line stops with the frames and is carried past the edge.
    const std::vector<float> hundred(ramp.begin(), ramp.begin() + 100);
    reduction::ComputeWaveform(hundred, 100.0, 0.0, 1.0, 200, shape);
    ASSERT_EQ(shape.mPoints.size(), 100u);
    EXPECT_EQ(shape.mPoints[98].x, 196.0f);
    EXPECT_EQ(shape.mPoints[99].x, 201.0f);

    // 100.5 visible frames move the points left by half a step.
    reduction::ComputeWaveform(ramp, 10000.0, 0.0, 0.01005, 200, shape);
    ASSERT_TRUE(shape.mLineMode);
    const float step = 200.0f / 100.5f;
    EXPECT_NEAR(shape.mPoints[0].x, -0.5f * step, 1e-3f);
    EXPECT_NEAR(shape.mPoints[1].x, 0.5f * step, 1e-3f);

    // One visible frame or less: a flat line across the width.
    for (const double end : {0.0001, 0.00005, 0.0})
    {
        reduction::ComputeWaveform(ramp, 10000.0, 0.0, end, 200, shape);
        EXPECT_TRUE(shape.mLineMode);
        EXPECT_EQ(shape.mPoints, (std::vector<SamplePoint> {{0.0f, 0.0f}, {200.0f, 0.0f}})) << end;
    }
}

TEST(SampleReductionTests, TheWaveformReductionClampsAndStaysInsideItsFrames)
{
    const std::vector<float> loud {2.0f, -3.0f, 0.5f, 4.0f, -0.25f, 1.0f};
    JuceVelmoraLib::WaveformShape shape;
    reduction::ComputeWaveform(loud, 6.0, 0.0, 1.0, 3, shape);
    ASSERT_FALSE(shape.mLineMode);
    ASSERT_EQ(shape.mTop.size(), 2u);
    EXPECT_EQ(shape.mTop[0], -1.0f);
    EXPECT_EQ(shape.mBottom[0], 1.0f);

    struct Case
    {
        double count, start, end;
        int width;
    };
    // Windows outside 0..1, a count larger than the frames held, widths 0 and 1, a NaN window.
    const Case cases[] = {{6.0, -2.0, 5.0, 3}, {6.0, 0.9, 40.0, 2}, {600.0, 0.0, 1.0, 50},       {6.0, 0.0, 1.0, 0},
                          {6.0, 0.0, 1.0, 1},  {6.0, -0.5, 0.5, 2}, {6.0, std::nan(""), 1.0, 10}};
    for (const Case& c : cases)
    {
        reduction::ComputeWaveform(loud, c.count, c.start, c.end, c.width, shape);
        for (const SamplePoint& p : shape.mPoints)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        for (size_t i = 0; i < shape.mTop.size(); ++i)
            EXPECT_TRUE(std::abs(shape.mTop[i]) <= 1.0f && std::abs(shape.mBottom[i]) <= 1.0f);
    }
    reduction::ComputeWaveform({}, 6.0, 0.0, 1.0, 200, shape);
    EXPECT_TRUE(shape.mPoints.empty() && shape.mTop.empty() && shape.mBottom.empty());
}
} // namespace
