#pragma once

// The geometry of the sample viewers as plain functions: the reduction of a zoom window of a sample to one
// entry per pixel column, the five-point interpolation used when zoomed in beyond one frame per column, the
// filled band of the waveform viewer and the rounded bars of the bar viewer.

#include <array>
#include <cstdint>
#include <vector>

namespace JuceVelmoraLib
{
struct SampleColumn
{
    float x = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
};

struct SamplePoint
{
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const SamplePoint&) const = default;
};

using ColumnLists = std::array<std::vector<SampleColumn>, 2>;

// The drawing data of the waveform viewer, y down: in line mode a polyline through the visible frames, else per
// pixel column the negated extremes of its frames.
struct WaveformShape
{
    bool mLineMode = false;
    std::vector<SamplePoint> mPoints;
    std::vector<float> mTop;
    std::vector<float> mBottom;
};

namespace SampleReduction
{
// The value at a fractional frame position: a four-point, fifth-order polynomial through frames i and i + 1 whose
// slopes and curvatures at both ends are the central differences. Frames outside the vector read 0.
float Interpolate(const std::vector<float>& frames, std::uint64_t frameCount, float position);

// One entry per column for each channel drawn (the second list stays empty for one channel). The zoom window is
// clamped to 0..1 first; columns is the inner width truncated. An empty column (no frame in it) holds the
// largest float as its minimum and the lowest as its maximum.
void ComputeColumns(const std::array<std::vector<float>, 2>& data, std::int32_t channelCount, std::uint64_t frameCount,
                    double zoomStart, double zoomEnd, float innerWidth, ColumnLists& out);

// The filled band of each channel: left to right along the maxima, back along the minima, never thinner than
// 4 x scale; y upwards, centred on the component's middle.
void BuildFilledShape(const ColumnLists& columns, float innerHeight, float height, float marginX, float scale,
                      std::array<std::vector<SamplePoint>, 2>& polygons);

// The outline of one bar: a width x width square, x from 0 to width and y from -width / 2 to width / 2, corners
// rounded by the smaller of half the width and the corner size, counter-clockwise from the top edge.
std::vector<SamplePoint> BuildBarTemplate(float width, float cornerSize);

// The bars' triangles (three points each): as many bars of width + padding as fit in the columns, each spanning
// the lowest minimum to the highest maximum of its columns over both channels. Nothing when the pitch is not
// positive.
void BuildBars(const ColumnLists& columns, const std::vector<SamplePoint>& barTemplate, float innerHeight, float height,
               float marginX, float width, float padding, std::vector<SamplePoint>& vertices);

// The waveform viewer's reduction of the zoom window over width pixels: columns (width - 1 of them, each also
// taking the frame before its range, values clamped to -1..1 and negated) when more frames than pixels are
// visible, else a polyline reaching past the right edge, or a flat line for one visible frame or less.
void ComputeWaveform(const std::vector<float>& samples, double frameCount, double zoomStart, double zoomEnd, int width,
                     WaveformShape& out);
} // namespace SampleReduction
} // namespace JuceVelmoraLib
