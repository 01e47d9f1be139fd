#include "jucevelmoralib/src/graphics/ShapeTables.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using JuceVelmoraLib::ShapeTables;

namespace
{
struct Context
{
    std::string name;
    std::function<void(juce::Graphics&)> apply;
};

// Clips whose bounds hold every cell (a window's repaint regions with holes, a path), moved origins, scales.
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
        {"other origin", [](juce::Graphics& g) { g.setOrigin(-7, 2); }},
        {"scale 1.25", [](juce::Graphics& g) { g.addTransform(juce::AffineTransform::scale(1.25f)); }},
        {"scale 2", [](juce::Graphics& g) { g.addTransform(juce::AffineTransform::scale(2.0f)); }},
        {"path clip",
         [](juce::Graphics& g) {
             juce::Path p;
             p.addEllipse(-20.0f, -20.0f, 150.0f, 120.0f);
             g.reduceClipRegion(p);
         }},
    };
}

// A grid of rounded cells at fractional places, each filled by fill(g, index, area, corner).
juce::Image Cells(const Context& setup,
                  const std::function<void(juce::Graphics&, size_t, juce::Rectangle<float>, float)>& fill)
{
    juce::Image image(juce::Image::ARGB, 200, 140, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.fillAll(juce::Colour(0xff203040));
    setup.apply(g);
    for (size_t i = 0; i < 15; ++i)
    {
        const auto column = static_cast<float>(i % 5);
        const auto row = static_cast<float>(i / 5);
        g.setColour(i % 2 == 0 ? juce::Colour(0xff535353) : juce::Colour(0x80ffc251));
        fill(g, i, {3.3f + column * 17.7f, 2.6f + row * 21.1f, 14.2f, 17.5f}, 4.5f);
    }
    return image;
}

int Differing(const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    return differing;
}
} // namespace

// The same pixels as the toolkit's fill in every context, one set of tables going from one context to the next
// and back: a context seen before makes nothing again, a new one makes its own.
TEST(ShapeTables, FillsTheToolkitsPixelsAndMakesEachShapeOncePerTransform)
{
    ShapeTables tables;
    const auto kept = [&](juce::Graphics& g, size_t index, juce::Rectangle<float> area, float corner) {
        tables.FillRoundedRectangle(g, index, area, corner);
    };
    const auto toolkit = [](juce::Graphics& g, size_t, juce::Rectangle<float> area, float corner) {
        g.fillRoundedRectangle(area, corner);
    };
    const std::vector<Context> contexts = Contexts();
    for (const std::vector<size_t>& order : {std::vector<size_t> {0, 1, 2, 3}, {4, 5, 6}, {2, 3, 0, 1}})
    {
        tables.Clear();
        for (const size_t c : order)
        {
            const juce::Image expected = Cells(contexts[c], toolkit);
            EXPECT_EQ(Differing(Cells(contexts[c], kept), expected), 0) << contexts[c].name;
            const size_t made = tables.Made();
            EXPECT_EQ(Differing(Cells(contexts[c], kept), expected), 0) << contexts[c].name << ", again";
            EXPECT_EQ(tables.Made(), made) << contexts[c].name;
        }
        // Each of them is still kept.
        const size_t made = tables.Made();
        for (const size_t c : order)
            EXPECT_EQ(Differing(Cells(contexts[c], kept), Cells(contexts[c], toolkit)), 0) << contexts[c].name;
        EXPECT_EQ(tables.Made(), made);
    }
}

// A moved or resized shape is made again; so is every shape of a transform pushed out by newer ones.
TEST(ShapeTables, AChangedShapeOrAForgottenTransformIsMadeAgain)
{
    ShapeTables tables;
    juce::Image image(juce::Image::ARGB, 60, 60, true, juce::SoftwareImageType());
    const auto fill = [&](int origin, juce::Rectangle<float> area, float corner) {
        juce::Graphics g(image);
        g.setOrigin(origin, 0);
        g.setColour(juce::Colours::white);
        tables.FillRoundedRectangle(g, 0, area, corner);
    };
    fill(0, {1.5f, 2.5f, 20.0f, 10.0f}, 3.0f);
    fill(0, {1.5f, 2.5f, 20.0f, 10.0f}, 3.0f);
    EXPECT_EQ(tables.Made(), 1u);
    fill(0, {1.5f, 2.5f, 21.0f, 10.0f}, 3.0f);
    fill(0, {1.5f, 2.5f, 21.0f, 10.0f}, 4.0f);
    EXPECT_EQ(tables.Made(), 3u);
    for (int origin = 1; origin <= static_cast<int>(ShapeTables::kTransformsKept); ++origin)
        fill(origin, {1.5f, 2.5f, 21.0f, 10.0f}, 4.0f);
    EXPECT_EQ(tables.Made(), 3u + ShapeTables::kTransformsKept);
    fill(0, {1.5f, 2.5f, 21.0f, 10.0f}, 4.0f);
    EXPECT_EQ(tables.Made(), 4u + ShapeTables::kTransformsKept);
    // Outside the clip nothing is filled.
    {
        juce::Graphics g(image);
        g.reduceClipRegion(40, 40, 10, 10);
        const size_t filled = tables.Filled();
        tables.FillRoundedRectangle(g, 0, {1.5f, 2.5f, 21.0f, 10.0f}, 4.0f);
        EXPECT_EQ(tables.Filled(), filled);
    }
}
