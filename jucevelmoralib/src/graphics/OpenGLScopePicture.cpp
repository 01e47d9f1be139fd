/*
 * Turns a row of samples into six coloured bands and paints them in one of two ways.
 * BuildOpenGLScope does the geometry and returns plain data, so the OpenGL quad strips and the
 * column-by-column juce::Graphics painter work from the same bands and share no state. The two
 * lines of a band are paired point by point, and both painters skip a band whose lines differ in
 * length or have fewer than two points.
 */
#include "jucevelmoralib/src/graphics/OpenGLScopePicture.h"

#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
using namespace juce::gl;
using Point = juce::Point<float>;

namespace
{
constexpr std::uint32_t kScopeRgb = 0x46FFC6;

// Packs 0xAARRGGBB, so alpha has to stay within 0 to 255: 51 gives 0x3346FFC6.
std::uint32_t WithAlpha(int alpha)
{
    return (static_cast<std::uint32_t>(alpha) << 24) | kScopeRgb;
}
} // namespace

int ScopeEnvelopeWindow(int width)
{
    // A scope narrower than 15 pixels takes one sample per window.
    return std::max(1, width / 15);
}

std::vector<ScopeBand> BuildOpenGLScope(const float* samples, int width, int height, float zoom, float scaleFactor)
{
    std::vector<ScopeBand> bands;
    // The wave loop reads samples[1] to samples[width - 2], so a width of 3 is the least that
    // yields a sample.
    if (samples == nullptr || width < 3 || height <= 0)
        return bands;
    const float y0 = static_cast<float>(height / 2);
    const float t = std::max(1.5f, 3.4f * scaleFactor);
    const float shift = 0.1f * y0;
    const float envelope = 0.3f * y0;

    // The first point sits on the centre line whatever samples[0] holds, and the wave ends at x =
    // width - 2, which makes width - 1 points.
    std::vector<Point> wave {{0.0f, y0}};
    for (int x = 1; x <= width - 2; ++x)
        wave.emplace_back(static_cast<float>(x), y0 + y0 * zoom * samples[x]);
    std::vector<Point> up;
    std::vector<Point> down;
    std::vector<Point> outward {{0.0f, y0 + t}};
    std::vector<Point> inward {{0.0f, y0 - t}};
    for (const Point& p : wave)
    {
        up.emplace_back(p.x, p.y + shift);
        down.emplace_back(p.x, p.y - shift);
    }
    // The slope comes from the step to the next point, one unit of x away; the last point has no
    // next one and counts as flat. A rise of 1 gives the normal (-0.71, 0.71), so the line keeps
    // its half-width t on slopes, where a plain vertical shift would thin it.
    for (size_t i = 1; i < wave.size(); ++i)
    {
        const float d = i + 1 < wave.size() ? wave[i + 1].y - wave[i].y : 0.0f;
        const float length = std::sqrt(d * d + 1.0f);
        const Point normal(-d / length, 1.0f / length);
        outward.push_back(wave[i] + normal * t);
        inward.push_back(wave[i] - normal * t);
    }

    // Envelope: one point per window, at the window's end less half a window.
    std::vector<Point> upper;
    std::vector<Point> lower;
    std::vector<Point> middle;
    const int window = ScopeEnvelopeWindow(width);
    if (window > 0)
    {
        upper.emplace_back(0.0f, y0 + envelope);
        lower.emplace_back(0.0f, y0 - envelope);
        middle.emplace_back(0.0f, y0);
        float high = -1.0e30f;
        float low = 1.0e30f;
        int count = 0;
        for (size_t i = 1; i < wave.size(); ++i)
        {
            high = std::max(high, wave[i].y);
            low = std::min(low, wave[i].y);
            if (++count < window)
                continue;
            // With a width of 300 the window is 20: points 1 to 20 give their extremes at x = 10,
            // points 21 to 40 at x = 30.
            const float x = wave[i].x - static_cast<float>(window) / 2.0f;
            const size_t at = static_cast<size_t>(std::max(1.0f, x));
            upper.emplace_back(x, high + envelope);
            lower.emplace_back(x, low - envelope);
            middle.emplace_back(x, wave[std::min(at, wave.size() - 1)].y);
            high = -1.0e30f;
            low = 1.0e30f;
            count = 0;
        }
        // Points after the last full window add no extremes: that window's heights run flat to the
        // right edge. The middle line ends halfway between its high and low, as the two envelope
        // terms cancel out.
        const Point lastHigh = upper.back();
        const Point lastLow = lower.back();
        const auto end = static_cast<float>(width - 1);
        upper.emplace_back(end, lastHigh.y);
        lower.emplace_back(end, lastLow.y);
        middle.emplace_back(end, (lastHigh.y - envelope + lastLow.y + envelope) * 0.5f);
    }

    // The painters keep this order, so the faint envelope lies at the back and the opaque wave
    // line on top.
    bands.push_back({upper, WithAlpha(20), middle, WithAlpha(0)});
    bands.push_back({lower, WithAlpha(20), middle, WithAlpha(0)});
    bands.push_back({up, WithAlpha(51), wave, WithAlpha(0)});
    bands.push_back({down, WithAlpha(51), wave, WithAlpha(0)});
    bands.push_back({outward, WithAlpha(13), wave, WithAlpha(255)});
    bands.push_back({inward, WithAlpha(13), wave, WithAlpha(255)});
    return bands;
}

void DrawOpenGLScope(const std::vector<ScopeBand>& bands, float width, float height)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, double(width), 0.0, double(height), -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    for (const ScopeBand& band : bands)
    {
        if (band.mFirst.size() != band.mSecond.size() || band.mFirst.size() < 2)
            continue;
        glBegin(GL_QUAD_STRIP);
        for (size_t i = 0; i < band.mFirst.size(); ++i)
        {
            // glVertex2f takes the colour current at the call, so each colour has to precede its
            // vertex.
            OpenGLHelpers::SetColour(band.mFirstColour);
            glVertex2f(band.mFirst[i].x, band.mFirst[i].y);
            OpenGLHelpers::SetColour(band.mSecondColour);
            glVertex2f(band.mSecond[i].x, band.mSecond[i].y);
        }
        glEnd();
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

namespace
{
// The line's height at x, linear between its points (x ascending); the nearest end outside them.
float HeightAt(const std::vector<Point>& line, float x)
{
    // The line must hold at least one point; the callers have checked for two.
    if (x <= line.front().x)
        return line.front().y;
    for (size_t i = 1; i < line.size(); ++i)
        if (x <= line[i].x)
        {
            const float span = line[i].x - line[i - 1].x;
            const float f = span > 0.0f ? (x - line[i - 1].x) / span : 0.0f;
            return line[i - 1].y + f * (line[i].y - line[i - 1].y);
        }
    return line.back().y;
}
} // namespace

void PaintOpenGLScopeInSoftware(juce::Graphics& g, const std::vector<ScopeBand>& bands, float width, float height)
{
    // One pixel column at a time, so neighbouring pieces of a band meet without seams: each column blends
    // from the first line's colour to the second's, as the OpenGL quads do.
    for (const ScopeBand& band : bands)
    {
        if (band.mFirst.size() != band.mSecond.size() || band.mFirst.size() < 2)
            continue;
        const int from = std::max(
            0, static_cast<int>(std::floor(std::min(band.mFirst.front().x, band.mSecond.front().x))));
        const int to = std::min(static_cast<int>(width),
                                static_cast<int>(std::ceil(std::max(band.mFirst.back().x, band.mSecond.back().x))));
        for (int x = from; x < to; ++x)
        {
            const float centre = static_cast<float>(x) + 0.5f;
            // Bands have y pointing up and juce::Graphics has it pointing down, hence the
            // subtraction from height.
            const float first = height - HeightAt(band.mFirst, centre);
            const float second = height - HeightAt(band.mSecond, centre);
            // Where the lines meet there is nothing to fill, and the gradient's two points would
            // coincide.
            if (std::abs(first - second) < 1.0e-3f)
                continue;
            g.setGradientFill(juce::ColourGradient(juce::Colour(band.mFirstColour), 0.0f, first,
                                                   juce::Colour(band.mSecondColour), 0.0f, second, false));
            g.fillRect(
                juce::Rectangle<float>(static_cast<float>(x), std::min(first, second), 1.0f, std::abs(first - second)));
        }
    }
}
} // namespace JuceVelmoraLib
