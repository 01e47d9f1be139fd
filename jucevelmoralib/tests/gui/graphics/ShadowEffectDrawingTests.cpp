/*
 * Paints drop and inner shadows of a box on a plain background and checks which pixels they
 * darken. One helper builds a shadow, another paints background, box and shadow in that order for
 * a chosen outline, and the tests compare single pixels with the two flat colours. Further tests
 * cover the widget scale, shadows that must draw nothing, clamping of extreme values, and the
 * shadows kept between paints. That cache is shared by all ShadowEffect objects, so the last test
 * clears it wherever it needs a fresh painting.
 */
#include "jucevelmoralib/src/graphics/ShadowEffect.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

#include <functional>

using JuceVelmoraLib::ShadowEffect;

namespace
{
const juce::Colour kBackground(0xff20a040);
const juce::Colour kTrack(0xffe0e0e0);
// The box spans 30 to 70 on both axes, leaving 30 units of background on each side; the probe
// points below are worked out from these edges.
const juce::Rectangle<float> kBox(30.0f, 30.0f, 40.0f, 40.0f);

enum class Outline
{
    Path,
    Rectangle,
    Ellipse
};

// Builds an enabled black shadow. Tests that need another colour or a disabled shadow change the
// returned copy.
ShadowEffect Shadow(bool inner, float radius, int offsetX, int offsetY)
{
    ShadowEffect effect;
    effect.mEnabled = true;
    effect.mColour = juce::Colours::black;
    effect.mRadius = radius;
    effect.mOffsetX = offsetX;
    effect.mOffsetY = offsetY;
    effect.mInner = inner;
    return effect;
}

// A 100 x 100 picture at the scale: background, the box filled with the track colour, then its shadow.
struct Picture
{
    juce::Image image;
    float scale;
    // Takes coordinates in unscaled units and hands the scale on, so one set of points serves
    // pictures of either scale.
    juce::Colour At(int x, int y) const { return testkit::gui::PixelAt(image, float(x), float(y), scale); }
};

// The box is filled before the shadow is drawn, so an inner shadow lands on the track colour and a
// drop shadow leaking into the shape would show as a change of it. The scale here enlarges the
// picture only; the widget scale given to the effect stays 1.
Picture Paint(const ShadowEffect& effect, Outline outline, float scale)
{
    return {testkit::gui::PaintPicture(100, 100, scale,
                                       [&](juce::Graphics& g) {
                                           g.fillAll(kBackground);
                                           g.setColour(kTrack);
                                           if (outline == Outline::Ellipse)
                                               g.fillEllipse(kBox);
                                           else
                                               g.fillRect(kBox);
                                           juce::Path path;
                                           path.addRectangle(kBox);
                                           if (outline == Outline::Path)
                                               effect.DrawForPath(g, path, 1.0f);
                                           else if (outline == Outline::Rectangle)
                                               effect.DrawForRectangle(g, kBox, 1.0f);
                                           else
                                               effect.DrawForEllipse(g, kBox, 1.0f);
                                       }),
            scale};
}

// The channel sum must fall by more than 30, so rounding noise does not count as shadow. The
// background sums to 256, so a pixel there needs 225 or less; the track sums to 672 and needs 641
// or less.
bool Darker(juce::Colour c, juce::Colour than)
{
    return c.getRed() + c.getGreen() + c.getBlue() + 30 < than.getRed() + than.getGreen() + than.getBlue();
}

const char* Name(Outline o)
{
    return o == Outline::Path ? "path" : o == Outline::Rectangle ? "rectangle" : "ellipse";
}
} // namespace

TEST(ShadowDrawing, InnerShadowOfRadiusFourDarkensOnlyTheInsideEdge)
{
    for (const Outline outline : {Outline::Path, Outline::Rectangle})
        for (const float scale : {1.0f, 2.0f})
        {
            const auto picture = Paint(Shadow(true, 4.0f, 0, 0), outline, scale);
            SCOPED_TRACE(std::string(Name(outline)) + " at scale " + std::to_string(int(scale)));
            // The points (31, 50) and (50, 68) lie within 2 units of the left and bottom edges,
            // inside the reach of radius 4. The middle is 20 units from the nearest edge and must
            // keep the exact track colour.
            EXPECT_TRUE(Darker(picture.At(31, 50), kTrack));
            EXPECT_TRUE(Darker(picture.At(50, 68), kTrack));
            EXPECT_EQ(picture.At(50, 50), kTrack) << "the middle is beyond the radius";
            for (const auto& outside : {juce::Point<int>(29, 50), juce::Point<int>(50, 71), juce::Point<int>(25, 25),
                                        juce::Point<int>(75, 75)})
                EXPECT_EQ(picture.At(outside.x, outside.y), kBackground) << outside.toString();
        }
}

TEST(ShadowDrawing, DropShadowOffsetThreeThreeDarkensOnlyOutsideTowardsTheLowerRight)
{
    for (const Outline outline : {Outline::Path, Outline::Rectangle, Outline::Ellipse})
        for (const float scale : {1.0f, 2.0f})
        {
            const auto picture = Paint(Shadow(false, 2.0f, 3, 3), outline, scale);
            SCOPED_TRACE(std::string(Name(outline)) + " at scale " + std::to_string(int(scale)));
            const bool round = outline == Outline::Ellipse;
            // The corner (71, 71) is just outside the box but inside the shadow box, which spans
            // 33 to 73. The ellipse leaves its corners empty, so it is probed at (66, 66): about
            // 22.6 from its centre and outside its radius of 20, yet only about 18.4 from the
            // shadow's centre at (53, 53).
            const juce::Point<int> lowerRight = round ? juce::Point<int>(66, 66) : juce::Point<int>(71, 71);
            EXPECT_TRUE(Darker(picture.At(lowerRight.x, lowerRight.y), kBackground));
            EXPECT_TRUE(Darker(picture.At(50, 71), kBackground));
            EXPECT_EQ(picture.At(50, 50), kTrack);
            // For the ellipse (68, 68) would already be background, so the point moves to (50,
            // 68), which is 18 below the centre and still inside the shape.
            EXPECT_EQ(picture.At(round ? 50 : 68, 68), kTrack) << "the shape keeps its colour";
            // The shadow's top edge is at 33 and a radius of 2 brings it up to about 31, so row 27
            // is out of reach. Below, it ends near 73 + 2 = 75, well before row 80.
            EXPECT_EQ(picture.At(50, 27), kBackground) << "nothing above the shape";
            EXPECT_EQ(picture.At(27, 50), kBackground) << "nothing left of the shape";
            EXPECT_EQ(picture.At(50, 80), kBackground) << "nothing beyond offset and radius";
        }
}

TEST(ShadowDrawing, WidgetScaleMultipliesRadiusAndOffset)
{
    for (const float widgetScale : {1.0f, 2.0f})
    {
        // The picture stays at scale 1 and the path is not enlarged, so a difference between the
        // two rounds comes only from the widget scale applied to radius and offset.
        const auto image = testkit::gui::PaintPicture(100, 100, 1.0f, [&](juce::Graphics& g) {
            g.fillAll(kBackground);
            juce::Path path;
            path.addRectangle(kBox);
            Shadow(false, 2.0f, 3, 3).DrawForPath(g, path, widgetScale);
        });
        // Offset 6 and radius 4 at scale 2 reach row 75; offset 3 and radius 2 at scale 1 fade out before it.
        EXPECT_EQ(Darker(image.getPixelAt(50, 75), kBackground), widgetScale == 2.0f) << widgetScale;
    }
}

TEST(ShadowDrawing, ShadowsThatCannotShowDrawNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(ShadowEffect&)> change;
        float scale;
    };
    // Each case alters one thing in a shadow that would otherwise show. The limit applies to the
    // scaled radius: 1.5 at scale 0.5 gives 0.75, under a pixel just as 0.9 is at scale 1.
    const Case cases[] = {
        {"disabled", [](ShadowEffect& e) { e.mEnabled = false; }, 1.0f},
        {"transparent colour", [](ShadowEffect& e) { e.mColour = juce::Colours::transparentBlack; }, 1.0f},
        {"radius under a pixel", [](ShadowEffect& e) { e.mRadius = 0.9f; }, 1.0f},
        {"radius under a pixel once scaled", [](ShadowEffect& e) { e.mRadius = 1.5f; }, 0.5f},
    };
    for (const auto& c : cases)
        for (const bool inner : {false, true})
        {
            auto effect = Shadow(inner, 4.0f, 2, 2);
            c.change(effect);
            juce::Image image(juce::Image::ARGB, 100, 100, true);
            juce::Graphics g(image);
            juce::Path path;
            path.addRectangle(kBox);
            effect.DrawForPath(g, path, c.scale);
            effect.DrawForRectangle(g, kBox, c.scale);
            effect.DrawForEllipse(g, kBox, c.scale);
            // The image starts fully transparent, so drawing of any colour would leave alpha
            // behind. Testing every third pixel is enough, as a shadow of this box would be far
            // wider than the gaps.
            for (int y = 0; y < 100; y += 3)
                for (int x = 0; x < 100; x += 3)
                    ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << c.name << " inner " << inner;
        }
}

TEST(ShadowDrawing, EmptyOutlinesAndTinyAreasDrawNothing)
{
    juce::Image image(juce::Image::ARGB, 20, 20, true);
    juce::Graphics g(image);
    // A radius of 1 is not under a pixel, so the empty result has to come from the outlines and
    // the clip, not from the radius check.
    const auto effect = Shadow(false, 1.0f, 0, 0);
    // The empty outlines are drawn before the clip is reduced; afterwards the clip alone could
    // hide a wrongly drawn shadow.
    effect.DrawForPath(g, juce::Path(), 1.0f);
    effect.DrawForRectangle(g, {}, 1.0f);
    effect.DrawForEllipse(g, {5.0f, 5.0f, 0.0f, 3.0f}, 1.0f);
    // Clipped to a 1 x 1 region far from the shape, the area shrinks to nothing.
    g.reduceClipRegion(18, 18, 1, 1);
    juce::Path dot;
    dot.addRectangle(0.0f, 0.0f, 1.0f, 1.0f);
    effect.DrawForPath(g, dot, 1.0f);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0);
}

TEST(ShadowDrawing, HugeRadiiAndOffsetsDrawAtTheLimit)
{
    // A radius up to the largest float is accepted from descriptions; the mask stays near the clip.
    for (const bool inner : {false, true})
    {
        // Doubling these values goes past what a float or an int can hold, so the scaled results
        // must be limited to kMaxPixels, with the sign of the offset kept.
        auto effect = Shadow(inner, 3.0e38f, 2147483647, -2147483647);
        EXPECT_EQ(effect.RadiusInPixels(2.0f), ShadowEffect::kMaxPixels);
        EXPECT_EQ(ShadowEffect::OffsetInPixels(effect.mOffsetX, 2.0f), ShadowEffect::kMaxPixels);
        EXPECT_EQ(ShadowEffect::OffsetInPixels(effect.mOffsetY, 2.0f), -ShadowEffect::kMaxPixels);
        const auto image = testkit::gui::PaintPicture(40, 40, 1.0f, [&](juce::Graphics& g) {
            juce::Path path;
            path.addRectangle(kBox);
            effect.DrawForPath(g, path, 2.0f);
            effect.DrawForRectangle(g, kBox, 2.0f);
        });
        // What counts is that both calls come back with such values; the pixels are not compared.
        EXPECT_EQ(image.getWidth(), 40);
    }
}

TEST(ShadowDrawing, AKeptShadowPaintsTheSamePixelsAndEveryChangeOfTheShadowIsPaintedAnew)
{
    // Compares exactly, without tolerance, and walks the size of the first image, so both must
    // have the same size.
    const auto identical = [](const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    };
    for (const float scale : {1.0f, 2.0f})
    {
        // Starts from an empty cache so that the first painting is computed anew; the second one
        // may then use the kept shadow and has to match it pixel for pixel.
        ShadowEffect::ClearCachedShadows();
        const ShadowEffect drop = Shadow(false, 4.0f, 3, 3);
        const Picture fresh = Paint(drop, Outline::Path, scale);
        EXPECT_TRUE(identical(Paint(drop, Outline::Path, scale).image, fresh.image)) << scale;

        // Another colour, kind, offset or radius is never served from the kept one.
        ShadowEffect red = drop;
        red.mColour = juce::Colours::red;
        const ShadowEffect variants[] = {red, Shadow(true, 4.0f, 3, 3), Shadow(false, 4.0f, 0, 3),
                                         Shadow(false, 6.0f, 3, 3)};
        for (const ShadowEffect& variant : variants)
        {
            // Painted while another shadow is still kept: the plain drop shadow in the first
            // round, the previous variant in later rounds, because the clear below removes the
            // earlier ones. The repaint after that clear gives the reference picture.
            const Picture kept = Paint(variant, Outline::Path, scale);
            ShadowEffect::ClearCachedShadows();
            EXPECT_TRUE(identical(kept.image, Paint(variant, Outline::Path, scale).image)) << scale;
            // Guards the check above: if a variant looked just like the original shadow, serving
            // the wrong kept one would go unnoticed.
            EXPECT_FALSE(identical(kept.image, fresh.image)) << scale;
        }
    }
}
