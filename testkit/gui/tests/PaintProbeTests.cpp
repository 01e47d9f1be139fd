// Painting into images reads back in logical coordinates at both scales.
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

namespace
{
// Left half red, right half blue, with a green child in the top-left 4 x 4 corner.
struct SplitComponent : juce::Component
{
    // The child covers logical (0, 0) to (4, 4) and is painted after its parent, so lime there
    // shows that children are included.
    SplitComponent()
    {
        addAndMakeVisible(child);
        child.setBounds(0, 0, 4, 4);
    }
    void paint(juce::Graphics& g) override
    {
        g.setColour(juce::Colours::red);
        g.fillRect(0, 0, getWidth() / 2, getHeight());
        g.setColour(juce::Colours::blue);
        // The right half takes the remainder, so an odd width leaves no unpainted column.
        g.fillRect(getWidth() / 2, 0, getWidth() - getWidth() / 2, getHeight());
    }
    struct Child : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::lime); }
    } child;
};
} // namespace

TEST(PaintProbe, ReadsLogicalPointsAtScaleOneAndTwo)
{
    SplitComponent component;
    component.setSize(20, 10);
    for (const float scale : {1.0f, 2.0f})
    {
        const auto image = testkit::gui::PaintComponent(component, scale);
        EXPECT_EQ(image.getWidth(), int(20 * scale));
        EXPECT_EQ(image.getHeight(), int(10 * scale));
        // The three points lie in the child, the left half and the right half. At scale 2 the last
        // one, (15, 5), is read at device pixel (30, 10) of a 40 x 20 image.
        EXPECT_EQ(testkit::gui::PixelAt(image, 2, 2, scale), juce::Colours::lime) << scale;
        EXPECT_EQ(testkit::gui::PixelAt(image, 5, 5, scale), juce::Colours::red) << scale;
        EXPECT_EQ(testkit::gui::PixelAt(image, 15, 5, scale), juce::Colours::blue) << scale;
    }
}

TEST(PaintProbe, ToleranceComparesEveryChannel)
{
    const juce::Colour base(10, 20, 30);
    // The channels differ by 2, 2 and 1, so a difference equal to the tolerance still passes.
    EXPECT_TRUE(testkit::gui::NearlyEqual(base, juce::Colour(12, 18, 31), 2));
    // One channel off by 3 is enough to fail.
    EXPECT_FALSE(testkit::gui::NearlyEqual(base, juce::Colour(10, 20, 33), 2));
    // Alpha counts too: 255 against 250 is 5 apart.
    EXPECT_FALSE(testkit::gui::NearlyEqual(base, base.withAlpha(uint8_t(250)), 2));
}

TEST(PaintProbe, PicturesAreDrawnInLogicalCoordinates)
{
    for (const float scale : {1.0f, 2.0f})
    {
        const auto image = testkit::gui::PaintPicture(10, 6, scale, [](juce::Graphics& g) {
            g.setColour(juce::Colours::red);
            // Fills logical columns 5 to 9, which are device columns 10 to 19 at scale 2.
            g.fillRect(5, 0, 5, 6);
        });
        EXPECT_EQ(image.getWidth(), int(10 * scale));
        EXPECT_EQ(image.getHeight(), int(6 * scale));
        // Column 4 lies just left of the fill and keeps the transparency the image was cleared to;
        // column 5 is the first one filled.
        EXPECT_EQ(testkit::gui::PixelAt(image, 4, 3, scale).getAlpha(), 0) << scale;
        EXPECT_EQ(testkit::gui::PixelAt(image, 5, 3, scale), juce::Colours::red) << scale;
    }
}
