// The sound-designer look: scroll-bar insets and thumb, connected and disabled button backgrounds, and the
// toggle triangle, read from painted images.
#include "jucevelmoralib/src/SoundDesign/SDLookAndFeel.h"

#include <gtest/gtest.h>

using JuceVelmoraLib::SoundDesignManager::ContrastingBy;
using JuceVelmoraLib::SoundDesignManager::SDLookAndFeel;

namespace
{
// Paints single controls through the look into a cleared, transparent image and samples a few
// pixels, so an alpha of 0 means that nothing was drawn there. Each test has a paint lambda that
// captures its control by reference: state set on the control between two calls shows in the next
// image.
juce::Image Canvas(int width, int height)
{
    return juce::Image(juce::Image::ARGB, width, height, true);
}
} // namespace

TEST(SDLookAndFeel, ScrollBarsInsetTheirSlotOnlyWhenThickAndDrawAWhiteThumb)
{
    SDLookAndFeel look;
    juce::ScrollBar bar(true);
    const auto paint = [&](int width, int thumbSize) {
        juce::Image image = Canvas(width, 100);
        juce::Graphics g(image);
        // The thumb starts at 20, so a size of 40 covers rows 20 to 60: row 40 is thumb and row 80
        // is bare slot.
        look.drawScrollbar(g, bar, 0, 0, width, 100, true, 20, thumbSize, false, false);
        return image;
    };
    // Wider than 15: a one-pixel white margin around a dark slot.
    const juce::Image wide = paint(20, 0);
    EXPECT_EQ(wide.getPixelAt(0, 50), juce::Colours::white);
    EXPECT_LT(wide.getPixelAt(10, 50).getBrightness(), 0.2f);
    // Thinner: the slot starts at the edge.
    const juce::Image thin = paint(12, 0);
    EXPECT_LT(thin.getPixelAt(0, 50).getBrightness(), 0.3f);
    EXPECT_LT(thin.getPixelAt(6, 40).getBrightness(), 0.2f) << "no thumb for a size of 0";
    const juce::Image withThumb = paint(12, 40);
    EXPECT_GT(withThumb.getPixelAt(5, 40).getBrightness(), 0.9f);
    EXPECT_LT(withThumb.getPixelAt(6, 80).getBrightness(), 0.2f);
}

TEST(SDLookAndFeel, ButtonBackgroundsRoundOnlyTheirUnconnectedSidesAndFadeWhenDisabled)
{
    SDLookAndFeel look;
    juce::TextButton button("b");
    button.setSize(60, 24);
    const juce::Colour red(0xFFCC2020);
    const auto paint = [&](int flags) {
        button.setConnectedEdges(flags);
        juce::Image image = Canvas(60, 24);
        juce::Graphics g(image);
        look.drawButtonBackground(g, button, red, false, false);
        return image;
    };
    const juce::Image top = paint(juce::Button::ConnectedOnTop);
    EXPECT_GT(top.getPixelAt(1, 1).getAlpha(), 200) << "connected only at the top: square corners";
    const juce::Image left = paint(juce::Button::ConnectedOnLeft);
    EXPECT_GT(left.getPixelAt(1, 1).getAlpha(), 200);
    // x 58 mirrors x 1 on a button 60 wide, so one image shows a square and a round corner.
    EXPECT_LT(left.getPixelAt(58, 1).getAlpha(), 100) << "the right corners stay round";

    // Must be painted before setEnabled(false), as it is the reference for the faded colour.
    const juce::Colour enabled = paint(0).getPixelAt(30, 12);
    button.setEnabled(false);
    const juce::Colour disabled = paint(0).getPixelAt(30, 12);
    // Disabled means half the alpha: 255 would become 127, with 2 either way for rounding.
    EXPECT_NEAR(disabled.getAlpha(), enabled.getAlpha() / 2, 2);

    // Contrast darkens bright colours and lightens dark ones.
    EXPECT_LT(ContrastingBy(juce::Colours::white, 0.2f).getBrightness(), 1.0f);
    EXPECT_GT(ContrastingBy(juce::Colours::black, 0.2f).getBrightness(), 0.0f);
}

TEST(SDLookAndFeel, ATogglePointsDownAndTurnsWhenOn)
{
    SDLookAndFeel look;
    juce::ToggleButton toggle;
    toggle.setSize(20, 20);
    const auto paint = [&](bool on) {
        toggle.setToggleState(on, juce::dontSendNotification);
        juce::Image image = Canvas(20, 20);
        juce::Graphics g(image);
        look.drawToggleButton(g, toggle, false, false);
        return image;
    };
    const juce::Image off = paint(false);
    EXPECT_EQ(off.getPixelAt(18, 1), juce::Colours::white);
    EXPECT_EQ(off.getPixelAt(10, 8).getAlpha(), 255);
    const juce::Image on = paint(true);
    // At x 18 a top edge turned by 0.5 about the corner lies near 18 * tan(0.5) = 9.8, so row 1,
    // white before, is now outside the triangle.
    EXPECT_EQ(on.getPixelAt(18, 1).getAlpha(), 0) << "turned by half a radian about the top-left corner";
}
