/*
 * Paints fills and strokes onto a small Canvas and reads single pixels back to check where colour
 * lands. Each test runs once per canvas scale, and its coordinates are logical units that stay the
 * same at both scales. The probe points lie close to edges, so a shape that is shifted or too
 * large is noticed. The fill tests cover bounds, own areas and gradients; the stroke tests cover
 * thickness and dashes. A drawable is configured first and then painted, either through Draw or by
 * handing an explicit DrawableArea to FillArea or StrokeArea.
 */
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/graphics/FilledDrawable.h"
#include "jucevelmoralib/src/graphics/StrokeDrawable.h"
#include "jucevelmoralib/tests/gui/DrawableCanvas.h"

#include <gtest/gtest.h>

using drawabletest::Canvas;
using JuceVelmoraLib::DrawableArea;
using JuceVelmoraLib::FilledDrawable;
using JuceVelmoraLib::StrokeDrawable;

// The parameter is the scale given to each Canvas.
class FillStrokePaint : public ::testing::TestWithParam<float>
{};

TEST_P(FillStrokePaint, FillCoversItsBoundsOnly)
{
    const float scale = GetParam();
    FilledDrawable fill;
    fill.SetBounds({10, 10, 20, 10});
    Canvas nothing(40, 40, scale);
    nothing.Draw(fill);
    EXPECT_TRUE(nothing.IsBlank()); // no colour anywhere: transparent black

    fill.SetColour(juce::Colours::red);
    Canvas canvas(40, 40, scale);
    canvas.Draw(fill);
    // The rectangle spans 10..30 by 10..20. The probes sit at most half a unit inside or outside
    // its edges, so a fill that is a whole unit off fails.
    EXPECT_EQ(canvas.At(10.2f, 10.2f), juce::Colours::red);
    EXPECT_EQ(canvas.At(29.7f, 19.7f), juce::Colours::red);
    EXPECT_TRUE(canvas.IsClear(9.5f, 15));
    EXPECT_TRUE(canvas.IsClear(30.2f, 15));
    EXPECT_TRUE(canvas.IsClear(15, 20.2f));
}

TEST_P(FillStrokePaint, EllipsePathAndEmptyAreas)
{
    const float scale = GetParam();
    FilledDrawable fill;
    fill.SetColour(juce::Colours::blue);
    Canvas ellipse(40, 40, scale);
    ellipse.Paint([&](juce::Graphics& g) { fill.FillArea(g, DrawableArea::OfEllipse({0, 0, 40, 40})); });
    EXPECT_EQ(ellipse.At(20, 20), juce::Colours::blue);
    // (2, 2) is inside the 40 by 40 rectangle but about 25.5 from its centre, beyond the radius of
    // 20, so a plain rectangle fill would fail here.
    EXPECT_TRUE(ellipse.IsClear(2, 2));

    juce::Path triangle;
    triangle.addTriangle(0, 0, 10, 0, 0, 10);
    Canvas empty(40, 40, scale);
    empty.Paint([&](juce::Graphics& g) {
        DrawableArea area = DrawableArea::OfPath(triangle, {});
        area.mRect = {}; // a path area whose rectangle is empty paints nothing
        fill.FillArea(g, area);
        // A rectangle of zero width must paint nothing either, although the fill has a colour.
        fill.FillArea(g, DrawableArea::OfRectangle({5, 5, 0, 10}));
    });
    EXPECT_TRUE(empty.IsBlank());

    // An own area replaces the bounds.
    fill.SetArea(DrawableArea::OfPath(triangle, {}));
    // Bounds set after the area must not displace it: (30, 30) lies inside these bounds and has to
    // stay clear, while (2, 2) lies in the triangle.
    fill.SetBounds({20, 20, 20, 20});
    Canvas own(40, 40, scale);
    own.Draw(fill);
    EXPECT_EQ(own.At(2, 2), juce::Colours::blue);
    EXPECT_TRUE(own.IsClear(30, 30));
}

TEST_P(FillStrokePaint, VerticalGradientRunsTopToBottom)
{
    const float scale = GetParam();
    FilledDrawable fill;
    fill.SetBounds({0, 0, 10, 100});
    fill.SetUseGradient(true);
    // No direction is set, so this checks the default one. Stops are a position from 0 to 1 and an
    // ARGB colour.
    fill.GetOwnGradient().mStops = {{0.0f, 0xFFFF0000u}, {1.0f, 0xFF0000FFu}};
    Canvas canvas(10, 100, scale);
    canvas.Draw(fill);
    EXPECT_TRUE(drawabletest::Near(canvas.At(5, 0.2f), juce::Colours::red));
    EXPECT_TRUE(drawabletest::Near(canvas.At(5, 99.8f), juce::Colour(0xFF0000FFu)));
    // Halfway, red and blue are both near 127.5. One unit down changes a channel by about 2.55, so
    // a tolerance of 10 allows roughly four units of offset.
    EXPECT_TRUE(drawabletest::Near(canvas.At(5, 50), juce::Colour(0xFF7F0080u), 10));
}

TEST_P(FillStrokePaint, AngularGradientTurnsAroundTheStartPoint)
{
    // Start at the centre, end straight up: two points at equal distance left and right of the centre are
    // a quarter turn either way, so they differ for the angular type and match for the radial one.
    const float scale = GetParam();
    for (const int type : {JuceVelmoraLib::Gradient::Radial, JuceVelmoraLib::Gradient::Angular})
    {
        FilledDrawable fill;
        fill.SetBounds({0, 0, 40, 40});
        fill.SetUseGradient(true);
        auto& gradient = fill.GetOwnGradient();
        gradient.mType = type;
        // Fractions of the bounds: the start is (20, 20) and the end (20, 0) on this 40 by 40
        // square.
        gradient.mDirection = {0.5f, 0.5f, 0.5f, 0.0f};
        gradient.mStops = {{0.0f, 0xFFFF0000u}, {1.0f, 0xFF0000FFu}};
        Canvas canvas(40, 40, scale);
        canvas.Draw(fill);
        const juce::Colour left = canvas.At(10, 20);
        // The pixel at 10 covers 10..11 at scale 1, whose mirror about 20 is 29..30 and starts at
        // 29. At scale 2 it covers 10..10.5, and the mirror starts at 29.5.
        const juce::Colour right = canvas.At(30 - 1 / scale, 20); // the mirror pixel of the left one
        if (type == JuceVelmoraLib::Gradient::Angular)
            EXPECT_FALSE(drawabletest::Near(left, right, 40)) << left.toString() << " " << right.toString();
        else
            EXPECT_TRUE(drawabletest::Near(left, right, 2)) << left.toString() << " " << right.toString();
    }
}

TEST_P(FillStrokePaint, StrokeNeedsAThicknessAndIsInsetByHalfOfIt)
{
    const float scale = GetParam();
    StrokeDrawable stroke;
    stroke.SetColour(juce::Colours::white);
    stroke.SetBounds({10, 10, 20, 20});
    Canvas none(40, 40, scale);
    // A colour and bounds are not enough: with the default thickness nothing is painted.
    none.Draw(stroke);
    EXPECT_TRUE(none.IsBlank());

    stroke.SetThickness(2.0f);
    Canvas canvas(40, 40, scale);
    canvas.Draw(stroke);
    // The outline of (10, 10, 20, 20) with thickness 2 covers 9..11 on each edge.
    EXPECT_EQ(canvas.At(9.2f, 20), juce::Colours::white);
    EXPECT_EQ(canvas.At(10.8f, 20), juce::Colours::white);
    EXPECT_TRUE(canvas.IsClear(8.5f, 20));
    EXPECT_TRUE(canvas.IsClear(20, 20));
}

TEST_P(FillStrokePaint, DashesAlternateWithGapsOfTheSameLength)
{
    const float scale = GetParam();
    JuceVelmoraLib::ScaleContext gui;
    for (const float factor : {1.0f, 2.0f})
    {
        // Thickness and dash length are multiplied by the same factor as the context. The dash
        // expected on the canvas is 4 times the factor, so the setters take lengths that are
        // already scaled and must not be scaled again.
        gui.mScaleFactor = factor;
        StrokeDrawable stroke;
        stroke.SetScaleContext(&gui);
        stroke.SetColour(juce::Colours::white);
        stroke.SetThickness(2.0f * factor);
        stroke.SetDashLength(4.0f * factor);
        juce::Path line;
        line.startNewSubPath(0, 5);
        line.lineTo(40, 5);
        Canvas canvas(40, 10, scale);
        canvas.Paint([&](juce::Graphics& g) { stroke.StrokeArea(g, DrawableArea::OfPath(line, {0, 4, 40, 2})); });
        const float dash = 4.0f * factor;
        // Probes the middle of each dash and gap. For factor 1 these are 2, 6, 10 up to 34; for
        // factor 2 they are 4, 12, 20, 28 and 36. Even steps are painted, odd ones are gaps, and
        // the line starts with a dash.
        for (int n = 0; n * dash < 36; ++n)
        {
            const float middle = n * dash + dash / 2;
            if (n % 2 == 0)
                EXPECT_EQ(canvas.At(middle, 5), juce::Colours::white) << "dash " << n << " factor " << factor;
            else
                EXPECT_TRUE(canvas.IsClear(middle, 5)) << "gap " << n << " factor " << factor;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, FillStrokePaint, ::testing::Values(1.0f, 2.0f));
