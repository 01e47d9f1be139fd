#include "jucevelmoralib/src/graphics/Fill.h"
#include "jucevelmoralib/src/graphics/WholePixelDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <functional>
#include <string>

using JuceVelmoraLib::DrawImageInArea;
using JuceVelmoraLib::DrawWholePixelImage;
using JuceVelmoraLib::Fill;
using JuceVelmoraLib::FillWholePixelRect;

namespace
{
// A picture resampled by the toolkit moves by a level or two with where its sampling starts (its position on the
// device and the repaint region's spans round its source positions to 1/256 of a pixel); a scaled copy drawn
// later starts at its own origin.
constexpr int kResampledTolerance = 2;

// How the picture's context is set up before the drawing: a clip of several rectangles (as a window's repaint
// regions give), a moved origin, a scale, a path clip.
struct Context
{
    std::string name;
    std::function<void(juce::Graphics&)> apply;
};

std::vector<Context> Contexts()
{
    return {
        {"plain", [](juce::Graphics&) {}},
        {"rectangle list",
         [](juce::Graphics& g) {
             g.excludeClipRegion({10, 10, 7, 40});
             g.excludeClipRegion({30, 0, 5, 5});
             g.excludeClipRegion({41, 33, 20, 3});
         }},
        {"origin", [](juce::Graphics& g) { g.setOrigin(3, 5); }},
        {"scale 2", [](juce::Graphics& g) { g.addTransform(juce::AffineTransform::scale(2.0f)); }},
        {"path clip",
         [](juce::Graphics& g) {
             juce::Path p;
             p.addEllipse(4.0f, 6.0f, 70.0f, 50.0f);
             g.reduceClipRegion(p);
         }},
    };
}

juce::Image Picture(const Context& setup, const std::function<void(juce::Graphics&)>& draw, int width = 90)
{
    juce::Image image(juce::Image::ARGB, width, 70, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.fillAll(juce::Colour(0xff203040));
    setup.apply(g);
    draw(g);
    return image;
}

// The first pixel that differs by more than tolerance in a channel, or an empty text.
std::string FirstDifference(const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    const auto channels = [](juce::Colour c) {
        return std::array<int, 4> {c.getAlpha(), c.getRed(), c.getGreen(), c.getBlue()};
    };
    for (int y = 0; y < std::min(a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < std::min(a.getWidth(), b.getWidth()); ++x)
            if (const auto ca = channels(a.getPixelAt(x, y)), cb = channels(b.getPixelAt(x, y));
                std::inner_product(
                    ca.begin(), ca.end(), cb.begin(), 0, [](int l, int r) { return std::max(l, r); },
                    [](int l, int r) { return std::abs(l - r); }) > tolerance)
                return "(" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + a.getPixelAt(x, y).toDisplayString(true).toStdString() + " against " +
                       b.getPixelAt(x, y).toDisplayString(true).toStdString();
    return {};
}

juce::Image Translucent()
{
    juce::Image image(juce::Image::ARGB, 23, 17, true, juce::SoftwareImageType());
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt(x, y,
                             juce::Colour(static_cast<juce::uint8>(x * 11), static_cast<juce::uint8>(y * 15),
                                          static_cast<juce::uint8>(200),
                                          static_cast<juce::uint8>((x * 37 + y * 13) % 256)));
    return image;
}
} // namespace

TEST(WholePixelDrawing, FillsTheSamePixelsAsThePathFill)
{
    juce::ColourGradient gradient(juce::Colour(0xffff0000), 5.0f, 5.0f, juce::Colour(0x8000ff00), 60.0f, 50.0f, false);
    gradient.addColour(0.4, juce::Colour(0xff0000ff));
    const Fill fills[] = {Fill(juce::Colour(0xffe0c010)), Fill(juce::Colour(0x6630a0ff)), Fill(gradient)};
    const juce::Rectangle<float> areas[] = {
        {8.0f, 4.0f, 50.0f, 40.0f}, {0.0f, 0.0f, 90.0f, 70.0f}, {33.0f, 20.0f, 1.0f, 30.0f}};
    for (const Context& setup : Contexts())
        for (const Fill& fill : fills)
            for (const auto area : areas)
            {
                // The path's reference in a wider picture: where the clip ends with the rectangle, the path
                // fill leaves its last column not quite covered, which the rectangle fill does not copy.
                const juce::Image byPath = Picture(
                    setup,
                    [&](juce::Graphics& g) {
                        juce::Path p;
                        p.addRectangle(area);
                        fill.FillPath(g, p);
                    },
                    290);
                const juce::Image byRect = Picture(setup, [&](juce::Graphics& g) { fill.FillRect(g, area); });
                EXPECT_EQ(FirstDifference(byPath, byRect), "")
                    << setup.name << ", area " << area.toString() << ", colour fill " << fill.IsColour();
            }
}

TEST(WholePixelDrawing, OnlyWholeDevicePixelsTakeTheRectanglePath)
{
    struct Case
    {
        const char* what;
        juce::AffineTransform transform;
        juce::Rectangle<float> area;
        bool taken;
    };
    const Case cases[] = {
        {"whole pixels", {}, {2.0f, 3.0f, 10.0f, 10.0f}, true},
        {"a fraction", {}, {2.5f, 3.0f, 10.0f, 10.0f}, false},
        {"scaled onto whole pixels", juce::AffineTransform::scale(2.0f), {2.0f, 3.0f, 10.0f, 10.0f}, true},
        {"scaled off them", juce::AffineTransform::scale(1.5f), {1.0f, 3.0f, 10.0f, 10.0f}, false},
        {"rotated", juce::AffineTransform::rotation(0.3f), {2.0f, 3.0f, 10.0f, 10.0f}, false},
    };
    for (const Case& c : cases)
    {
        juce::Image image(juce::Image::ARGB, 40, 40, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        g.addTransform(c.transform);
        g.setColour(juce::Colours::white);
        EXPECT_EQ(FillWholePixelRect(g, c.area), c.taken) << c.what;
    }
}

TEST(WholePixelDrawing, DrawsImagesAsTheToolkitDoes)
{
    const juce::Image image = Translucent();
    const juce::Image opaque = image.convertedToFormat(juce::Image::RGB);
    struct Case
    {
        const char* what;
        juce::Rectangle<float> area;
        float opacity;
        bool whole;
    };
    const Case cases[] = {
        {"at its size", {7.0f, 9.0f, 23.0f, 17.0f}, 1.0f, true},
        {"half opaque", {7.0f, 9.0f, 23.0f, 17.0f}, 0.5f, true},
        {"partly outside", {-5.0f, 60.0f, 23.0f, 17.0f}, 1.0f, true},
        {"a fraction off", {7.4f, 9.0f, 23.0f, 17.0f}, 1.0f, false},
        {"stretched onto whole pixels", {7.0f, 9.0f, 46.0f, 17.0f}, 1.0f, true},
        {"stretched off them", {7.0f, 9.0f, 45.5f, 17.0f}, 1.0f, false},
    };
    for (const Context& setup : Contexts())
        for (const juce::Image& source : {image, opaque})
            for (const Case& c : cases)
            {
                const juce::Image byToolkit = Picture(setup, [&](juce::Graphics& g) {
                    g.setOpacity(c.opacity);
                    g.drawImage(source, c.area);
                });
                const juce::Image byUs = Picture(setup, [&](juce::Graphics& g) {
                    g.setOpacity(c.opacity);
                    DrawImageInArea(g, source, c.area);
                });
                const bool resampled = c.area.getWidth() != 23.0f || setup.name == "scale 2";
                EXPECT_EQ(FirstDifference(byToolkit, byUs, resampled ? kResampledTolerance : 0), "")
                    << setup.name << ", " << c.what;
                if (setup.name == "plain")
                {
                    juce::Image scratch(juce::Image::ARGB, 90, 70, true, juce::SoftwareImageType());
                    juce::Graphics g(scratch);
                    const auto fit = juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit)
                                         .getTransformToFit(source.getBounds().toFloat(), c.area);
                    EXPECT_EQ(DrawWholePixelImage(g, source, fit), c.whole) << c.what;
                }
            }
}

TEST(WholePixelDrawing, AnOpaqueImageOnWholePixelsHidesWhatLiesBelow)
{
    juce::Image opaque(juce::Image::ARGB, 20, 10, true, juce::SoftwareImageType());
    opaque.clear(opaque.getBounds(), juce::Colour(0xff336699));
    juce::Image holed = opaque.createCopy();
    holed.setPixelAt(19, 9, juce::Colour(0xfe336699));
    juce::Image doubled(juce::Image::ARGB, 40, 20, true, juce::SoftwareImageType());
    doubled.clear(doubled.getBounds(), juce::Colour(0xff336699));
    struct Case
    {
        const char* what;
        juce::Image image;
        juce::AffineTransform transform;
        float opacity;
        juce::Rectangle<float> area;
        bool hides;
    };
    const Case cases[] = {
        {"opaque", opaque, {}, 1.0f, {3.0f, 4.0f, 20.0f, 10.0f}, true},
        {"one pixel below full alpha", holed, {}, 1.0f, {3.0f, 4.0f, 20.0f, 10.0f}, false},
        {"without alpha", holed.convertedToFormat(juce::Image::RGB), {}, 1.0f, {3.0f, 4.0f, 20.0f, 10.0f}, true},
        {"under an opacity", opaque, {}, 0.5f, {3.0f, 4.0f, 20.0f, 10.0f}, false},
        {"a fraction off the pixels", opaque, {}, 1.0f, {3.5f, 4.0f, 20.0f, 10.0f}, false},
        {"stretched", opaque, {}, 1.0f, {3.0f, 4.0f, 30.0f, 10.0f}, false},
        {"its pixels at scale 2", doubled, juce::AffineTransform::scale(2.0f), 1.0f, {3.0f, 4.0f, 20.0f, 10.0f}, true},
        {"scaled up", opaque, juce::AffineTransform::scale(2.0f), 1.0f, {3.0f, 4.0f, 20.0f, 10.0f}, false},
    };
    for (const Case& c : cases)
    {
        juce::Image target(juce::Image::ARGB, 80, 60, true, juce::SoftwareImageType());
        juce::Graphics g(target);
        g.addTransform(c.transform);
        g.setOpacity(c.opacity);
        EXPECT_EQ(JuceVelmoraLib::DrawsOpaqueImageInArea(g, c.image, c.area), c.hides) << c.what;
    }
    // An image drawn on after it was found opaque is looked at again.
    juce::Image target(juce::Image::ARGB, 80, 60, true, juce::SoftwareImageType());
    juce::Graphics g(target);
    EXPECT_TRUE(JuceVelmoraLib::DrawsOpaqueImageInArea(g, opaque, {0.0f, 0.0f, 20.0f, 10.0f}));
    opaque.clear({2, 2, 1, 1});
    EXPECT_FALSE(JuceVelmoraLib::DrawsOpaqueImageInArea(g, opaque, {0.0f, 0.0f, 20.0f, 10.0f}));
}

TEST(WholePixelDrawing, AnImagesOpaqueRowsAndColumnsAreCopiedAndTheFillBelowThemLeftOut)
{
    // Rounded translucent corners, one translucent pixel inside, opaque elsewhere; held twice, as the image
    // manager and a component hold their images.
    juce::Image image(juce::Image::ARGB, 200, 100, true, juce::SoftwareImageType());
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const int cx = std::min(x, image.getWidth() - 1 - x);
            const int cy = std::min(y, image.getHeight() - 1 - y);
            const int alpha = cx + cy < 12 ? 20 * (cx + cy) : 255;
            image.setPixelAt(x, y,
                             juce::Colour(static_cast<juce::uint8>(x), static_cast<juce::uint8>(y * 2),
                                          static_cast<juce::uint8>(90), static_cast<juce::uint8>(alpha)));
        }
    image.setPixelAt(150, 40, juce::Colour(0x80ffffff));
    const juce::Image held = image;
    const juce::Rectangle<float> area(-30.0f, -12.0f, 200.0f, 100.0f);
    const juce::Colour fill(0xffe0c010);
    for (const Context& setup : Contexts())
    {
        const juce::Image byToolkit = Picture(
            setup, [&](juce::Graphics& g) { g.drawImage(image, area); }, 190);
        const juce::Image byUs = Picture(
            setup, [&](juce::Graphics& g) { DrawImageInArea(g, image, area); }, 190);
        const int tolerance = setup.name == "scale 2" ? kResampledTolerance : 0;
        EXPECT_EQ(FirstDifference(byToolkit, byUs, tolerance), "") << setup.name;

        // A fill left out where the image is opaque, then the image: the same picture as the fill everywhere.
        juce::RectangleList<int> covered;
        const juce::Image leftOut = Picture(
            setup,
            [&](juce::Graphics& g) {
                covered = JuceVelmoraLib::OpaqueImageArea(g, image, area);
                {
                    const juce::Graphics::ScopedSaveState state(g);
                    for (const juce::Rectangle<int>& r : covered)
                        g.excludeClipRegion(r);
                    g.setColour(fill);
                    g.fillRect(area);
                }
                DrawImageInArea(g, image, area);
            },
            190);
        const juce::Image everywhere = Picture(
            setup,
            [&](juce::Graphics& g) {
                g.setColour(fill);
                g.fillRect(area);
                DrawImageInArea(g, image, area);
            },
            190);
        EXPECT_EQ(FirstDifference(everywhere, leftOut, tolerance), "") << setup.name;
        // The opaque rows and columns found beside the translucent pixel; nothing under a path clip.
        if (setup.name == "plain")
        {
            // Rows 41 to 87 and columns 12 to 149 of the image, placed at (-30, -12).
            EXPECT_TRUE(covered.containsRectangle({-30, 29, 200, 47}));
            EXPECT_TRUE(covered.containsRectangle({-18, -12, 138, 100}));
            EXPECT_FALSE(covered.containsPoint({150 - 30, 40 - 12}));
            EXPECT_FALSE(covered.containsPoint({-30, -12}));
        }
        if (setup.name == "path clip")
        {
            EXPECT_TRUE(covered.isEmpty());
        }
        // Scaled, from its scaled copy's opaque rows and columns.
        if (setup.name == "scale 2")
        {
            EXPECT_TRUE(covered.containsRectangle({0, 32, 100, 40}));
            EXPECT_FALSE(covered.containsPoint({150 - 30, 40 - 12}));
        }
    }
}

// The knobs' and the sections' pictures drawn smaller or larger than their files (a zoom between the image sets):
// drawn from a copy scaled once, with the pixels the toolkit's resampling gives at every repaint (within the
// level or two its own sampling moves by).
TEST(WholePixelDrawing, ScaledPicturesAreTheToolkitsFromOneCopy)
{
    // A knob's picture: a shaded disc with a hard rim and a pointer over a translucent surround; held twice, as
    // the image manager and a component hold their images.
    juce::Image image(juce::Image::ARGB, 160, 120, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        g.setGradientFill(juce::ColourGradient(juce::Colour(0x40ffffff), 0.0f, 0.0f, juce::Colour(0xa0102030), 160.0f,
                                               120.0f, false));
        g.fillAll();
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xffd0d8e0), 60.0f, 30.0f, juce::Colour(0xff202428), 100.0f,
                                               100.0f, true));
        g.fillEllipse(25.0f, 5.0f, 110.0f, 110.0f);
        g.setColour(juce::Colour(0xffff8020));
        g.drawLine(80.0f, 60.0f, 120.0f, 20.0f, 5.0f);
        g.drawEllipse(25.0f, 5.0f, 110.0f, 110.0f, 2.0f);
    }
    const juce::Image held = image;
    const juce::Image opaque = image.convertedToFormat(juce::Image::RGB);
    const juce::Image heldOpaque = opaque;
    // 125 % from the 200 % set (0.625), 100 % from it (0.5), up, and two scales on the two axes.
    const std::pair<const char*, juce::Rectangle<float>> cases[] = {
        {"to 0.625", {3.0f, 4.0f, 100.0f, 75.0f}},
        {"to a half", {-7.0f, 10.0f, 80.0f, 60.0f}},
        {"up by 1.25", {1.0f, -9.0f, 200.0f, 150.0f}},
        {"two scales", {5.0f, 6.0f, 63.0f, 90.0f}},
    };
    for (const Context& setup : Contexts())
        for (const juce::Image& source : {image, opaque})
            for (const auto& [what, area] : cases)
            {
                const juce::Image byToolkit = Picture(
                    setup, [&](juce::Graphics& g) { g.drawImage(source, area); }, 220);
                // Twice: the copy made, then the copy kept.
                for (int pass = 0; pass < 2; ++pass)
                {
                    const juce::Image byUs = Picture(
                        setup, [&](juce::Graphics& g) { DrawImageInArea(g, source, area); }, 220);
                    EXPECT_EQ(FirstDifference(byToolkit, byUs, kResampledTolerance), "")
                        << setup.name << ", " << what << ", pass " << pass;
                }
            }
    // A picture drawn on after it was scaled is scaled again.
    const juce::Rectangle<float> area(0.0f, 0.0f, 100.0f, 75.0f);
    const auto draw = [&](const std::function<void(juce::Graphics&)>& paint) {
        return Picture(Contexts().front(), paint, 220);
    };
    EXPECT_EQ(FirstDifference(draw([&](juce::Graphics& g) { g.drawImage(image, area); }),
                              draw([&](juce::Graphics& g) { DrawImageInArea(g, image, area); }), kResampledTolerance),
              "");
    image.clear({0, 0, 160, 60}, juce::Colour(0xff10e020));
    EXPECT_EQ(FirstDifference(draw([&](juce::Graphics& g) { g.drawImage(image, area); }),
                              draw([&](juce::Graphics& g) { DrawImageInArea(g, image, area); }), kResampledTolerance),
              "");
}
