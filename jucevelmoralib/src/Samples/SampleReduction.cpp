/*
 * Reduces sample frames to shapes sized in pixels. ComputeColumns comes first on one path: it
 * gives a minimum and maximum per pixel column and channel, from which BuildFilledShape makes an
 * outline per channel and BuildBars makes triangles, stamping the outline from BuildBarTemplate
 * once per bar. ComputeWaveform is a path of its own, from one buffer straight to an envelope or a
 * line. The functions share no state; results go to containers the caller owns, and y grows with
 * the sample value except in ComputeWaveform, which negates it.
 */
#include "jucevelmoralib/src/Samples/SampleReduction.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace JuceVelmoraLib::SampleReduction
{
namespace
{
// Starting value for minimum searches, negated for maximum searches. A pair left at these extremes
// is inverted and marks an empty range, which changes nothing when merged with a real one.
constexpr float kHighest = std::numeric_limits<float>::max();

// Frames outside the data read as silence, so Interpolate can ask for neighbours before the first
// frame and after the last. The sign is tested before the casts because a negative k would turn
// into a huge unsigned index.
float FrameAt(const std::vector<float>& frames, std::uint64_t frameCount, std::int64_t k)
{
    if (k < 0 || static_cast<std::uint64_t>(k) >= frameCount || static_cast<std::uint64_t>(k) >= frames.size())
        return 0.0f;
    return frames[static_cast<size_t>(k)];
}

// Truncation of a non-negative float to a frame index, saturating at the frame count.
std::uint64_t FrameIndex(float position, std::uint64_t frameCount)
{
    if (!(position > 0.0f))
        return 0;
    // Tested before the conversion, since casting a float too large for the integer type is
    // undefined.
    if (position >= static_cast<float>(frameCount))
        return frameCount;
    return std::min(frameCount, static_cast<std::uint64_t>(position));
}

double Clamp01(double value)
{
    // std::clamp would pass NaN through, because its comparisons with NaN are false.
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}
} // namespace

// A fifth degree polynomial through the two frames around the position, using one more neighbour
// on each side. It returns the frames themselves at whole positions, and slope and curvature agree
// where two segments meet. The curve can exceed its frames: 0, 1, 1, 0 gives 1.125 halfway between
// the two ones.
float Interpolate(const std::vector<float>& frames, std::uint64_t frameCount, float position)
{
    const float floorF = std::floor(position);
    const auto i = static_cast<std::int64_t>(floorF);
    const float x = position - floorF;
    const float a = FrameAt(frames, frameCount, i - 1);
    const float b = FrameAt(frames, frameCount, i);
    const float c = FrameAt(frames, frameCount, i + 1);
    const float d = FrameAt(frames, frameCount, i + 2);
    const float c1 = (c - a) * 0.5f;
    const float c2 = (a + c) * 0.5f - b;
    const float c3 = (c - b) * 4.5f - (d - a) * 1.5f;
    const float c4 = (d - a) * 2.5f - (c - b) * 7.5f;
    const float c5 = (c - b) * 3.0f - (d - a);
    return ((((c5 * x + c4) * x + c3) * x + c2) * x + c1) * x + b;
}

void ComputeColumns(const std::array<std::vector<float>, 2>& data, std::int32_t channelCount, std::uint64_t frameCount,
                    double zoomStart, double zoomEnd, float innerWidth, ColumnLists& out)
{
    // Both lists are emptied first, so with one channel the second stays empty, which the shape
    // builders take as nothing to draw.
    out[0].clear();
    out[1].clear();
    if (channelCount == 0)
        return;
    // Kept within the sample: columns beside it would be empty, and their sentinel extremes would put the band and
    // the bars at infinite heights.
    const double start = Clamp01(zoomStart);
    const double end = Clamp01(zoomEnd);
    // A column per pixel; a width beyond any display is not one.
    std::uint64_t n = innerWidth >= 1.0f && innerWidth < 1.0e7f ? static_cast<std::uint64_t>(innerWidth) : 0;
    const std::uint64_t frames = frameCount;
    const double visible = (end - start) * static_cast<double>(frames);
    float step = 1.0f;
    // A reversed or empty zoom range, or a sample without frames, yields no columns. Otherwise
    // step is the number of frames per pixel: 24000 visible frames on 600 columns give 40.
    if (!(visible > 0.0))
        n = 0;
    else if (n >= 1)
        step = static_cast<float>(visible / static_cast<double>(n));

    const int channels = channelCount == 2 ? 2 : 1;
    for (int c = 0; c < channels; ++c)
    {
        const std::vector<float>& samples = data[static_cast<size_t>(c)];
        // The vector may hold fewer frames than the count states; positions follow the count,
        // reads stop here.
        const std::uint64_t readable = std::min<std::uint64_t>(frames, samples.size());
        std::vector<SampleColumn>& columns = out[static_cast<size_t>(c)];
        float position = static_cast<float>(static_cast<double>(frames) * start);
        std::uint64_t first = FrameIndex(position, frames);
        columns.resize(static_cast<size_t>(n));
        for (std::uint64_t j = 0; j < n; ++j)
        {
            const float next = position + step;
            SampleColumn& entry = columns[static_cast<size_t>(j)];
            // With at least one frame per pixel a column takes the extremes of its frames; below
            // that, neighbouring pixels would repeat frames, so the curve is interpolated instead
            // and minimum equals maximum.
            if (step >= 1.0f)
            {
                const std::uint64_t last = std::min(FrameIndex(next, frames), readable);
                if (last <= first)
                {
                    entry.minimum = kHighest;
                    entry.maximum = -kHighest;
                }
                else
                {
                    const auto [lo, hi] = std::minmax_element(samples.begin() + static_cast<std::ptrdiff_t>(first),
                                                              samples.begin() + static_cast<std::ptrdiff_t>(last));
                    entry.minimum = *lo;
                    entry.maximum = *hi;
                }
            }
            else
            {
                const float value = Interpolate(samples, readable, position);
                entry.minimum = value;
                entry.maximum = value;
            }
            entry.x = static_cast<float>(j);
            // The next column starts at the index where this one ended, so no frame is skipped or
            // counted twice. A step of 2.5 from 0 covers frames 0 to 1, 2 to 4, then 5 to 6.
            first = FrameIndex(next, frames);
            position = next;
        }
    }
}

void BuildFilledShape(const ColumnLists& columns, float innerHeight, float height, float marginX, float scale,
                      std::array<std::vector<SamplePoint>, 2>& polygons)
{
    const size_t n = columns[0].size();
    const float half = innerHeight * 0.5f;
    const float centre = height * 0.5f;
    for (size_t c = 0; c < 2; ++c)
    {
        const std::vector<SampleColumn>& list = columns[c];
        std::vector<SamplePoint>& polygon = polygons[c];
        // The outline runs along the maxima from left to right and back along the minima, which is
        // why the minima are filled from the end: with three columns, column 0 takes slots 0 and 5
        // and column 2 takes slots 2 and 3.
        polygon.assign(2 * list.size(), SamplePoint {});
        if (list.empty() || n == 0)
            continue;
        const size_t count = std::min(n, list.size());
        const size_t size = polygon.size();
        for (size_t i = 0; i < count; ++i)
        {
            const SampleColumn& e = list[i];
            const float top = centre + half * e.maximum;
            // Keeps the band at least 4 x scale thick, so silence and interpolated columns, whose
            // extremes are equal, stay visible.
            const float bottom = std::min(centre + half * e.minimum, top - 4.0f * scale);
            polygon[i] = {marginX + e.x, top};
            polygon[size - 1 - i] = {marginX + e.x, bottom};
        }
    }
}

// Gives the outline of a rounded square of side width, with x from 0 to width and y centred on 0,
// starting at the top of the left edge's upper corner and passing down the left side, along the
// bottom and up the right. BuildBars relies on the sign of y to pull the halves apart.
std::vector<SamplePoint> BuildBarTemplate(float width, float cornerSize)
{
    const float w = width;
    const float h = w * 0.5f;
    // The radius is capped near half the width so that opposite corners do not overlap.
    float r = std::min(w * 0.5f - 1.1920929e-7f, cornerSize);
    int m = 0;
    // Larger corners get more segments: a radius of 4 gives m = 3, hence four points per corner
    // and 16 in all. Without a positive radius m stays 0 and each corner is a single point.
    if (r > 0.0f)
        m = static_cast<int>(std::ceil(r * 0.5f)) + 1;
    else
        r = 0.0f;
    // The angles k x (pi / 2) / m, by rotating the previous point.
    std::vector<float> sines(static_cast<size_t>(m) + 1), cosines(static_cast<size_t>(m) + 1);
    sines[0] = 0.0f;
    cosines[0] = 1.0f;
    if (m > 0)
    {
        const float angle = static_cast<float>(M_PI / 2.0) / static_cast<float>(m);
        const float cs = std::cos(angle);
        const float sn = std::sin(angle);
        for (int k = 1; k <= m; ++k)
        {
            cosines[static_cast<size_t>(k)] = cosines[static_cast<size_t>(k) - 1] * cs -
                                              sines[static_cast<size_t>(k) - 1] * sn;
            sines[static_cast<size_t>(k)] = sines[static_cast<size_t>(k) - 1] * cs +
                                            cosines[static_cast<size_t>(k) - 1] * sn;
        }
    }
    std::vector<SamplePoint> points;
    points.reserve(4 * (static_cast<size_t>(m) + 1));
    for (int k = 0; k <= m; ++k)
        points.push_back({r - r * sines[static_cast<size_t>(k)], h - r + r * cosines[static_cast<size_t>(k)]});
    for (int k = 0; k <= m; ++k)
        points.push_back({r - r * cosines[static_cast<size_t>(k)], r - h - r * sines[static_cast<size_t>(k)]});
    for (int k = 0; k <= m; ++k)
        points.push_back({w - r + r * sines[static_cast<size_t>(k)], r - h - r * cosines[static_cast<size_t>(k)]});
    for (int k = 0; k <= m; ++k)
        points.push_back({w - r + r * cosines[static_cast<size_t>(k)], h - r + r * sines[static_cast<size_t>(k)]});
    return points;
}

void BuildBars(const ColumnLists& columns, const std::vector<SamplePoint>& barTemplate, float innerHeight, float height,
               float marginX, float width, float padding, std::vector<SamplePoint>& vertices)
{
    vertices.clear();
    const size_t n = columns[0].size();
    const float pitch = width + padding;
    if (!(pitch > 0.0f) || barTemplate.empty())
        return;
    // The last bar needs no padding after it, so one padding is added before dividing: 98 columns
    // with width 8 and padding 2 give 100 / 10 = 10 bars.
    const float bars = (static_cast<float>(n) + padding) / pitch;
    if (!(bars >= 1.0f))
        return;
    const auto b = static_cast<size_t>(std::min(bars, 1.0e7f));
    const size_t d = barTemplate.size();
    // Leaves room for the template's own height, so a bar from -1 to 1 spans exactly innerHeight:
    // for 100 and width 8, t is 46 and the caps add 4 on each side.
    const float t = (innerHeight - width) * 0.5f;
    // Each bar is a fan of d triangles around its centre, three vertices each.
    vertices.resize(b * d * 3);
    size_t out = 0;
    float u = 0.0f;
    for (size_t k = 0; k < b; ++k)
    {
        const float end = u + pitch;
        const size_t from = u > 0.0f ? static_cast<size_t>(u) : 0;
        // The range covers the whole pitch, gap included, so a peak that falls between two bars
        // still counts for the bar on its left.
        const size_t to = std::min(n, end > 0.0f ? static_cast<size_t>(end) : 0);
        float lo = kHighest;
        float hi = -kHighest;
        // Both channels are merged into the same bar.
        for (size_t c = 0; c < 2; ++c)
        {
            const std::vector<SampleColumn>& list = columns[c];
            if (list.empty())
                continue;
            for (size_t i = from; i < std::min(to, list.size()); ++i)
            {
                lo = std::min(lo, list[i].minimum);
                hi = std::max(hi, list[i].maximum);
            }
        }
        const float half = (t * hi - t * lo) * 0.5f;
        const float x0 = u + marginX;
        const SamplePoint centre {x0 + width * 0.5f, height * 0.5f + t * (lo + hi) * 0.5f};
        const auto point = [&](size_t j) {
            const SamplePoint& p = barTemplate[j];
            // The upper points move up and the lower ones down by the same amount, which lengthens
            // the straight sides and leaves the corners undistorted.
            return SamplePoint {x0 + p.x, centre.y + p.y + (p.y >= 0.0f ? half : -half)};
        };
        vertices[out++] = centre;
        // This triangle joins the last outline point to the first; the loop below adds the other d
        // - 1.
        vertices[out++] = point(d - 1);
        vertices[out++] = point(0);
        for (size_t j = 0; j + 1 < d; ++j)
        {
            vertices[out++] = centre;
            vertices[out++] = point(j);
            vertices[out++] = point(j + 1);
        }
        u = end;
    }
}
} // namespace JuceVelmoraLib::SampleReduction

namespace JuceVelmoraLib::SampleReduction
{
void ComputeWaveform(const std::vector<float>& samples, double frameCount, double zoomStart, double zoomEnd, int width,
                     WaveformShape& out)
{
    const double visible = (zoomEnd - zoomStart) * frameCount;
    const double first = zoomStart * frameCount;
    if (width < 0 || samples.empty() || !std::isfinite(visible) || !std::isfinite(first))
    {
        out.mPoints.clear();
        out.mTop.clear();
        out.mBottom.clear();
        return;
    }
    const double w = static_cast<double>(width);
    // Never past the frames held, whatever the count says.
    const double lastFrame = std::min(frameCount, static_cast<double>(samples.size())) - 1.0;
    // More visible frames than pixels gives an envelope in mTop and mBottom, otherwise a line in
    // mPoints; mLineMode tells which of them this call worked on.
    if (visible > w)
    {
        out.mLineMode = false;
        const size_t columns = width >= 2 ? static_cast<size_t>(width - 1) : 0;
        out.mTop.resize(columns, 0.0f);
        out.mBottom.resize(columns, 0.0f);
        const double perColumn = visible / w;
        for (size_t u = 0; u < columns; ++u)
        {
            const double end = std::min(lastFrame, static_cast<double>(u + 1) * perColumn + first);
            // Reaches back one frame so that neighbouring columns share a frame and the envelope
            // has no breaks. With 10 frames per column from 0, column 3 reads frames 29 to 39 and
            // column 2 ends with 29.
            const double start = std::max(0.0, static_cast<double>(u) * perColumn + first - 1.0);
            if (end < start)
                break;
            const auto a = static_cast<size_t>(std::min(lastFrame, start));
            const auto b = static_cast<size_t>(end);
            // Read before the loop, so a column whose range holds no further frame still has a
            // value.
            float minimum = samples[a];
            float maximum = samples[a];
            for (size_t k = a + 1; k < b; ++k)
            {
                minimum = std::min(minimum, samples[k]);
                maximum = std::max(maximum, samples[k]);
            }
            // Negated for y pointing down, so the highest sample becomes the top edge.
            out.mTop[u] = std::clamp(-maximum, -1.0f, 1.0f);
            out.mBottom[u] = std::clamp(-minimum, -1.0f, 1.0f);
        }
        return;
    }
    out.mLineMode = true;
    out.mPoints.clear();
    // One frame or less cannot form a line, so a flat one at zero is drawn across the width.
    if (visible <= 1.0)
    {
        out.mPoints.push_back({0.0f, 0.0f});
        out.mPoints.push_back({static_cast<float>(width), 0.0f});
        return;
    }
    const double step = w / visible;
    // Shifts the points left by the fractional part of the visible count: 10.25 frames on 205
    // pixels give a step of 20, with points at -5, 15, 35 and so on.
    const double fraction = visible - std::floor(visible);
    const auto firstFrame = static_cast<std::int64_t>(first);
    for (std::int64_t k = 0;; ++k)
    {
        // Looks at the previous point, so the line goes on until one point lies at or beyond the
        // right edge.
        if (k > 0 && w <= (static_cast<double>(k - 1) - fraction) * step)
            break;
        const std::int64_t frame = firstFrame + k;
        if (frame < 0 || static_cast<double>(frame) > lastFrame)
            break;
        out.mPoints.push_back({static_cast<float>((static_cast<double>(k) - fraction) * step),
                               -std::clamp(samples[static_cast<size_t>(frame)], -1.0f, 1.0f)});
    }
    // When the frames run out early, the last point is moved just past the right edge, keeping its
    // height, so the line still fills the width.
    if (!out.mPoints.empty() && out.mPoints.back().x < static_cast<float>(width))
        out.mPoints.back().x = static_cast<float>(width + 1);
}
} // namespace JuceVelmoraLib::SampleReduction
