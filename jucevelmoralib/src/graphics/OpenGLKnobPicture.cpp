/*
 * Describes a rotary knob as a list of coloured ring sectors and renders that list either with
 * OpenGL or with the software renderer. Building needs no context and fixes all angles, radii and
 * colours, so both renderers work from the same data. Sectors are painted in list order, later
 * ones covering earlier ones, which makes the order of insertion part of the picture.
 */
#include "jucevelmoralib/src/graphics/OpenGLKnobPicture.h"

#include <cmath>

namespace JuceVelmoraLib
{
using namespace juce::gl;

namespace
{
constexpr float kPi = 3.14159265f;

// Any overlay that isn't fully transparent counts the same: it is made opaque and mixed in at one
// half, so its own alpha never changes the strength of the tint.
juce::Colour Mixed(juce::Colour colour, juce::Colour overlay)
{
    if (overlay.getAlpha() == 0)
        return colour;
    return colour.interpolatedWith(overlay.withAlpha(static_cast<juce::uint8>(255)), 0.5f);
}

ArcBand Band(int segments, juce::Point<float> centre, float inner, juce::Colour innerColour, float outer,
             juce::Colour outerColour, float start, float end)
{
    return {segments, centre, inner, innerColour.getARGB(), outer, outerColour.getARGB(), start, end};
}
} // namespace

// The sweep covers 300 degrees: 0 gives 120 degrees, 0.5 gives 270 and 1 gives 420, which is the
// same direction as 60.
float KnobPointerAngle(float value)
{
    return value * 5.0f * kPi / 3.0f + 2.0f * kPi / 3.0f;
}

KnobPicture BuildOpenGLKnob(float w, float value, bool bipolar, juce::Colour disc, juce::Colour overlay,
                            bool learnFrame)
{
    const juce::Colour dark = Mixed(juce::Colour(0xFF252525), overlay);
    const juce::Colour mid = Mixed(juce::Colour(0xFF373737), overlay);
    disc = Mixed(disc, overlay);
    const float a = KnobPointerAngle(value);
    // Sizes are fractions of the width alone. For w = 64 the centre is (32, 34.25) and the ring
    // reaches from radius 12.5 to 23.5.
    const juce::Point<float> centre(0.5f * w, 0.53515625f * w);

    KnobPicture picture;
    auto& bands = picture.mBands;
    bands.push_back(Band(40, centre, 0.1953125f * w, dark, 0.3671875f * w, dark, 0.0f, 2.0f * kPi));
    // Covers the 60 to 120 degree gap that the value sweep leaves free.
    bands.push_back(Band(40, centre, 0.1953125f * w, mid, 0.3671875f * w, mid, kPi / 3.0f, 2.0f * kPi / 3.0f));
    const float dot = 0.03125f * w;
    for (const float x : {0.24609375f, 0.75390625f})
        bands.push_back(Band(15, {x * w, 0.91796875f * w}, 0.0f, disc, dot, disc, 0.0f, 2.0f * kPi));

    const juce::Colour track = disc.interpolatedWith(dark, 0.7f);
    // from has to be below to, since AddArcPoints gives no points otherwise. At value 0 a
    // one-sided knob still stores these two bands, but they draw nothing.
    auto valueSectors = [&](float from, float to) {
        bands.push_back(Band(40, centre, 0.29296875f * w, dark, 0.3203125f * w, track, from, to));
        bands.push_back(Band(40, centre, 0.3203125f * w, disc, 0.3671875f * w, disc, from, to));
    };
    if (!bipolar)
        valueSectors(2.0f * kPi / 3.0f, a);
    else
    {
        // The bipolar arc grows from 270 degrees, the pointer angle of 0.5, so the sides are
        // swapped by case to keep the angles ascending. At exactly 0.5 no value arc is added.
        if (value < 0.5f)
            valueSectors(a, 1.5f * kPi);
        else if (value > 0.5f)
            valueSectors(1.5f * kPi, a);
        bands.push_back(Band(15, {0.5f * w, 0.0390625f * w}, 0.0f, disc, dot, disc, 0.0f, 2.0f * kPi));
    }
    // The pointer is always 0.04 pi wide, but slides around its angle: it starts at a for value 0
    // and ends at a for value 1, so it never leaves the sweep.
    bands.push_back(Band(2, centre, 0.25390625f * w, disc, 0.3671875f * w, disc, a - 0.04f * kPi * value,
                         a + 0.04f * kPi * (1.0f - value)));
    picture.mLearnFrame = learnFrame;
    return picture;
}

void DrawOpenGLKnob(const KnobPicture& picture, float width, float height)
{
    // The projection is pushed here and popped at the end, while the modelview matrix is used as
    // the caller left it.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, double(width), 0.0, double(height), -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    for (const ArcBand& band : picture.mBands)
        OpenGLHelpers::DrawArcBand(band.mSegments, band.mCentre, band.mInnerRadius, band.mInnerColour,
                                   band.mOuterRadius, band.mOuterColour, band.mStart, band.mEnd);
    if (picture.mLearnFrame)
    {
        glLineWidth(4.0f);
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        glBegin(GL_LINE_LOOP);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(width, 0.0f);
        glVertex2f(width, height);
        glVertex2f(0.0f, height);
        glEnd();
        glLineWidth(1.0f);
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void PaintOpenGLKnobInSoftware(juce::Graphics& g, const KnobPicture& picture, float width, float height)
{
    // Each band as one path of the same quads the OpenGL path draws (y flipped), so no seams show between
    // its segments; a band's two colours blend from its inner to its outer radius.
    for (const ArcBand& band : picture.mBands)
    {
        OpenGLHelpers::Polyline inner;
        OpenGLHelpers::Polyline outer;
        OpenGLHelpers::AddArcPoints(inner, band.mCentre, band.mInnerRadius, band.mSegments, band.mStart, band.mEnd);
        OpenGLHelpers::AddArcPoints(outer, band.mCentre, band.mOuterRadius, band.mSegments, band.mStart, band.mEnd);
        if (inner.size() < 2)
            continue;
        juce::Path path;
        path.startNewSubPath(inner.front().x, height - inner.front().y);
        for (size_t i = 1; i < inner.size(); ++i)
            path.lineTo(inner[i].x, height - inner[i].y);
        // The outer arc runs backwards so the outline doesn't cross itself. In a full ring the two
        // circles then wind in opposite directions, which leaves the hole unfilled under the
        // non-zero rule.
        for (size_t i = outer.size(); i-- > 0;)
            path.lineTo(outer[i].x, height - outer[i].y);
        path.closeSubPath();
        path.setUsingNonZeroWinding(true);
        const juce::Colour innerColour(band.mInnerColour);
        const juce::Colour outerColour(band.mOuterColour);
        if (innerColour == outerColour || band.mOuterRadius <= 0.0f)
            g.setColour(innerColour);
        else
        {
            const float cx = band.mCentre.x;
            const float cy = height - band.mCentre.y;
            juce::ColourGradient gradient(innerColour, cx, cy, outerColour, cx + band.mOuterRadius, cy, true);
            // The gradient starts at the centre, so this second stop holds the inner colour up to
            // the inner radius and confines the blend to the ring. For radii 0.29296875 w and
            // 0.3203125 w the stop is at about 0.915.
            gradient.addColour(band.mInnerRadius / band.mOuterRadius, innerColour);
            g.setGradientFill(gradient);
        }
        g.fillPath(path);
    }
    if (picture.mLearnFrame)
    {
        g.setColour(juce::Colours::black);
        // The OpenGL loop is 4 wide but centred on the box edge, so 2 of it lie inside, the
        // thickness drawn here.
        g.drawRect(juce::Rectangle<float>(0.0f, 0.0f, width, height), 2.0f);
    }
}
} // namespace JuceVelmoraLib
