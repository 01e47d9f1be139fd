/*
 * Draws the widgets' pictures onto a juce::Graphics, with a transform turning the y-up projection
 * into JUCE's y-down coordinates. Shapes become path fills, gradients and clips. For a shader
 * strip, the strip's setter writes into a recording sink, and PaintCurveStrip reads the values
 * back by name to paint fill, feedback, glow and line, in that order. SetProjection has to come
 * before a shader strip, since it stores the height the strip is painted with. The canvas holds
 * one saved graphics state from construction to destruction, so it must not outlive the Graphics.
 */
#include "jucevelmoralib/src/graphics/Canvas.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
constexpr float kChannel = 1.0f / 255.0f;

juce::Colour FromFloats(const std::array<float, 4>& v)
{
    // Clamping comes before the cast so that values outside 0..1 cannot wrap. Rounding gives back
    // the byte that SetColour divided: 0.5 becomes 127.5 and then 128.
    const auto byte = [](float f) { return static_cast<juce::uint8>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
    return juce::Colour(byte(v[0]), byte(v[1]), byte(v[2]), byte(v[3]));
}

juce::Path PolygonPath(const std::vector<float>& xy)
{
    juce::Path path;
    // Stops before an unpaired last coordinate, so an odd count drops that value.
    for (size_t i = 0; i + 1 < xy.size(); i += 2)
    {
        if (i == 0)
            path.startNewSubPath(xy[0], xy[1]);
        else
            path.lineTo(xy[i], xy[i + 1]);
    }
    path.closeSubPath();
    // Even-odd filling makes parts the outline covers twice into holes.
    path.setUsingNonZeroWinding(false);
    return path;
}
} // namespace

void IUniformSink::SetColour(const char* name, juce::Colour colour)
{
    // Alpha goes last and the channels are not multiplied by it; FromFloats reads the same order
    // back.
    SetVec4(name, colour.getRed() * kChannel, colour.getGreen() * kChannel, colour.getBlue() * kChannel,
            colour.getAlpha() * kChannel);
}

void RecordingUniformSink::SetInt(const char* name, int value)
{
    // Integers share the float storage, which holds them exactly up to 16777216; the kind tells
    // them apart from floats.
    mValues[name] = {Kind::Int, {static_cast<float>(value), 0.0f, 0.0f, 0.0f}};
}

void RecordingUniformSink::SetFloat(const char* name, float value)
{
    mValues[name] = {Kind::Float, {value, 0.0f, 0.0f, 0.0f}};
}

void RecordingUniformSink::SetVec4(const char* name, float x, float y, float z, float w)
{
    mValues[name] = {Kind::Vec4, {x, y, z, w}};
}

std::optional<RecordingUniformSink::Kind> RecordingUniformSink::KindOf(const std::string& name) const
{
    const auto found = mValues.find(name);
    if (found == mValues.end())
        return std::nullopt;
    return found->second.mKind;
}

int RecordingUniformSink::IntOr(const std::string& name, int fallback) const
{
    const auto found = mValues.find(name);
    // A value of another kind counts as not set: after SetFloat("bipolar", 1), IntOr("bipolar", 0)
    // still returns 0.
    return found != mValues.end() && found->second.mKind == Kind::Int ? static_cast<int>(found->second.mValues[0])
                                                                      : fallback;
}

float RecordingUniformSink::FloatOr(const std::string& name, float fallback) const
{
    const auto found = mValues.find(name);
    return found != mValues.end() && found->second.mKind == Kind::Float ? found->second.mValues[0] : fallback;
}

juce::Colour RecordingUniformSink::ColourOr(const std::string& name, juce::Colour fallback) const
{
    const auto found = mValues.find(name);
    return found != mValues.end() && found->second.mKind == Kind::Vec4 ? FromFloats(found->second.mValues) : fallback;
}

GraphicsCanvas::GraphicsCanvas(juce::Graphics& g, juce::Rectangle<float> target) : mGraphics(g), mTarget(target)
{
    // The state saved here is the one SetProjection goes back to and the destructor restores.
    mGraphics.saveState();
}

GraphicsCanvas::GraphicsCanvas(juce::Graphics& g) : mGraphics(g)
{
    mGraphics.saveState();
}

GraphicsCanvas::~GraphicsCanvas()
{
    // Takes back the projection as well as the colours and fills set through the canvas, so the
    // caller finds its Graphics as before.
    mGraphics.restoreState();
}

void GraphicsCanvas::SetProjection(float width, float height)
{
    // addTransform builds on the current transform, so a second projection would stack on the
    // first. Restoring drops the old one, and saving again keeps one state for the destructor.
    if (mProjected)
    {
        mGraphics.restoreState();
        mGraphics.saveState();
    }
    mHeight = height;
    juce::AffineTransform projection = juce::AffineTransform::verticalFlip(height);
    // For a 100 by 100 projection on a target 200 wide and 50 high at (10, 20), the origin flips
    // to (0, 100), scales to (0, 50) and moves to (10, 70), the target's bottom left. A size of
    // zero or less skips the division and leaves the plain flip.
    if (mTarget && width > 0.0f && height > 0.0f)
        projection = projection.scaled(mTarget->getWidth() / width, mTarget->getHeight() / height)
                         .translated(mTarget->getX(), mTarget->getY());
    mGraphics.addTransform(projection);
    mProjected = true;
}

void GraphicsCanvas::FillRectangle(juce::Rectangle<float> rectangle, juce::Colour colour)
{
    mGraphics.setColour(colour);
    mGraphics.fillRect(rectangle);
}

void GraphicsCanvas::FillTriangleStrip(const std::vector<float>& vertices, juce::Colour colour)
{
    juce::Path path;
    // Advances one vertex at a time, so four vertices give two triangles and fewer than three give
    // none. They share one path, so a translucent colour is laid down at most once at any point.
    for (size_t i = 0; i + 5 < vertices.size(); i += 2)
        path.addTriangle(vertices[i], vertices[i + 1], vertices[i + 2], vertices[i + 3], vertices[i + 4],
                         vertices[i + 5]);
    mGraphics.setColour(colour);
    mGraphics.fillPath(path);
}

void GraphicsCanvas::FillGradientQuad(const std::array<juce::Point<float>, 4>& corners,
                                      const std::array<juce::Colour, 4>& colours)
{
    // Blended from one side to the opposite one: from the mean of corners 0 and 3 to that of 1 and 2, or, where
    // corners 0 and 1 share a colour and 2 and 3 another, from the mean of 0 and 1 to that of 2 and 3 (as the
    // OpenGL canvas blends the corners' colours across).
    const bool acrossSecondPair = colours[0] == colours[1] && colours[2] == colours[3] &&
                                  !(colours[0] == colours[3] && colours[1] == colours[2]);
    // Corner 0 is paired with corner a, and corner 2 with corner b. For corners (0,0), (10,0),
    // (10,4), (0,4) the usual blend runs from (0,2) to (10,2), the other from (5,0) to (5,4). Four
    // equal colours take the usual one.
    const size_t a = acrossSecondPair ? 1 : 3;
    const size_t b = acrossSecondPair ? 3 : 1;
    const juce::Point<float> from = (corners[0] + corners[a]) * 0.5f;
    const juce::Point<float> to = (corners[b] + corners[2]) * 0.5f;
    juce::ColourGradient gradient(colours[0].interpolatedWith(colours[a], 0.5f), from,
                                  colours[b].interpolatedWith(colours[2], 0.5f), to, false);
    juce::Path quad;
    quad.startNewSubPath(corners[0]);
    for (size_t i = 1; i < corners.size(); ++i)
        quad.lineTo(corners[i]);
    quad.closeSubPath();
    // Coinciding midpoints give the gradient no direction, so corner 0's colour fills the quad.
    if (from == to)
        mGraphics.setColour(colours[0]);
    else
        mGraphics.setGradientFill(gradient);
    mGraphics.fillPath(quad);
}

void GraphicsCanvas::DrawInsidePolygon(const std::vector<float>& polygon, const std::function<void()>& draw)
{
    // Six floats are three vertices; fewer enclose nothing, so draw is not called at all.
    if (polygon.size() < 6)
        return;
    mGraphics.saveState();
    mGraphics.reduceClipRegion(PolygonPath(polygon));
    // Nested calls narrow the clip further. draw must not call SetProjection, which restores the
    // latest saved state and would drop this clip instead of the old projection.
    draw();
    mGraphics.restoreState();
}

void GraphicsCanvas::DrawInsideTriangles(const std::vector<float>& triangles, const std::function<void()>& draw)
{
    if (triangles.size() < 6)
        return;
    juce::Path path;
    // Takes six floats per triangle and ignores an incomplete last one.
    for (size_t i = 0; i + 5 < triangles.size(); i += 6)
        path.addTriangle(triangles[i], triangles[i + 1], triangles[i + 2], triangles[i + 3], triangles[i + 4],
                         triangles[i + 5]);
    // With even-odd filling, an area covered by two triangles lies outside the clip.
    path.setUsingNonZeroWinding(false);
    mGraphics.saveState();
    mGraphics.reduceClipRegion(path);
    draw();
    mGraphics.restoreState();
}

void GraphicsCanvas::FillEllipse(juce::Point<float> centre, float radiusX, float radiusY, juce::Colour colour)
{
    mGraphics.setColour(colour);
    mGraphics.fillEllipse(centre.x - radiusX, centre.y - radiusY, 2.0f * radiusX, 2.0f * radiusY);
}

void GraphicsCanvas::DrawArcBand(juce::Point<float> centre, float firstRadius, juce::Colour firstColour,
                                 float secondRadius, juce::Colour secondColour, float startAngle, float endAngle,
                                 int steps)
{
    // Also keeps the division by steps below away from zero.
    if (endAngle <= startAngle || steps <= 0)
        return;
    const auto at = [&](float radius, int i) {
        // From 0 to pi in 4 steps, i = 2 gives pi/2, the point straight above the centre in the
        // y-up projection.
        const float a = startAngle + float(i) * (endAngle - startAngle) / float(steps);
        return juce::Point<float>(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    };
    // Each segment ends on the points where the next begins, so the band has no gaps. The corner
    // order puts the first rim on corners 0 and 3, which makes the blend run from one radius to
    // the other.
    for (int i = 0; i < steps; ++i)
        FillGradientQuad({at(firstRadius, i), at(secondRadius, i), at(secondRadius, i + 1), at(firstRadius, i + 1)},
                         {firstColour, secondColour, secondColour, firstColour});
}

void GraphicsCanvas::DrawShaderStrip(const ShaderStrip& strip)
{
    // A new sink for each strip, so a uniform this strip leaves unset takes its fallback and not
    // an earlier strip's value.
    RecordingUniformSink uniforms;
    if (strip.mUniforms)
        strip.mUniforms(uniforms);
    PaintCurveStrip(mGraphics, strip.mVertices, strip.mVertexCount, mHeight, uniforms);
}

void GraphicsCanvas::PaintCurveStrip(juce::Graphics& g, const float* vertices, int vertexCount, float height,
                                     const RecordingUniformSink& uniforms)
{
    if (vertices == nullptr || vertexCount < 1)
        return;
    juce::Path line;
    bool started = false;
    for (int i = 0; i < vertexCount; ++i)
    {
        const float x = vertices[2 * i];
        const float y = vertices[2 * i + 1];
        // Skipped points do not break the line: (0, 1), (1, NaN), (2, 3) draws straight from the
        // first to the last.
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        if (!started)
            line.startNewSubPath(x, y);
        else
            line.lineTo(x, y);
        started = true;
    }
    if (!started)
        return;
    const juce::Colour colour = uniforms.ColourOr("color", juce::Colours::white);
    const float thickness = std::max(uniforms.FloatOr("thickness", 1.0f), 0.0f);
    const float glow = std::max(uniforms.FloatOr("glow_size", 0.0f), 0.0f);
    const bool bipolar = uniforms.IntOr("bipolar", 0) != 0;
    // The fill closes on this line: y 0, or 50 for a bipolar curve of height 100.
    const float base = bipolar ? height * 0.5f : 0.0f;
    const juce::Rectangle<float> bounds = line.getBounds();

    // Closes the curve down to the base at its right edge and back along to its left, which suits
    // vertices running from left to right.
    juce::Path area(line);
    area.lineTo(bounds.getRight(), base);
    area.lineTo(bounds.getX(), base);
    area.closeSubPath();
    if (uniforms.IntOr("fill_under_curve", 0) != 0)
    {
        const juce::Colour fill = colour.withMultipliedAlpha(0.25f);
        if (uniforms.IntOr("alpha_fill", 0) != 0)
        {
            // Strongest along the curve's top, fading towards the base line.
            const float top = bipolar ? std::max(std::abs(bounds.getBottom() - base), std::abs(bounds.getY() - base))
                                      : bounds.getBottom();
            // With y up, getBottom() is the curve's highest point: a curve that is not bipolar and
            // peaks at 80 has its full fill colour there and none at 0.
            g.setGradientFill(
                juce::ColourGradient(fill, 0.0f, bipolar ? base + top : top, fill.withAlpha(0.0f), 0.0f, base, false));
        }
        else
            g.setColour(fill);
        g.fillPath(area);
    }
    // Painted after the fill but before the glow and line, so the curve stays on top of the bands.
    if (uniforms.IntOr("curve_feedback", 0) != 0)
    {
        // At least 1, so the bands have an extent and the gradient's two ends stay apart.
        const float width = std::max(uniforms.FloatOr("feedback_width", 1.0f), 1.0f);
        const juce::Colour marker = uniforms.ColourOr("feedback_color", juce::Colours::white);
        const int type = uniforms.IntOr("feedback_type", 0);
        std::vector<float> positions {uniforms.FloatOr("feedback_x0", 0.0f)};
        if (uniforms.IntOr("stereo", 0) != 0)
            positions.push_back(uniforms.FloatOr("feedback_x1", 0.0f));
        for (const float x : positions)
        {
            // Each position gets its own state, so the clip and fill set for one do not carry over
            // to the next or to the glow.
            g.saveState();
            if (uniforms.IntOr("fill_feedback", 0) != 0)
                g.reduceClipRegion(area);
            // For x = 50 and width 10, type 2 is a line from 49 to 51 and type 1 an even band from
            // 40 to 50; other types fade in over that band, from clear at 40 to 70 percent of the
            // marker's alpha at 50.
            if (type == 2)
            {
                g.setColour(marker);
                g.fillRect(juce::Rectangle<float>(x - 1.0f, 0.0f, 2.0f, height));
            }
            else if (type == 1)
            {
                g.setColour(marker.withMultipliedAlpha(0.5f));
                g.fillRect(juce::Rectangle<float>(x - width, 0.0f, width, height));
            }
            else
            {
                g.setGradientFill(juce::ColourGradient(marker.withAlpha(0.0f), x - width, 0.0f,
                                                       marker.withMultipliedAlpha(0.7f), x, 0.0f, false));
                g.fillRect(juce::Rectangle<float>(x - width, 0.0f, width, height));
            }
            g.restoreState();
        }
    }
    // A wider, fainter stroke under the line: thickness 2 and glow 6 make it 8 wide, 3 past the
    // line on each side.
    if (glow > 0.0f)
    {
        g.setColour(colour.withMultipliedAlpha(0.2f));
        g.strokePath(
            line, juce::PathStrokeType(thickness + glow, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.setColour(colour);
    // The lower limit keeps the curve visible when its thickness is 0.
    g.strokePath(line, juce::PathStrokeType(std::max(thickness, 0.5f), juce::PathStrokeType::curved,
                                            juce::PathStrokeType::rounded));
}
} // namespace JuceVelmoraLib
