/*
 * Paints scroll bars, button backgrounds and toggle buttons for components that use this look and
 * feel. The draw methods work from their arguments and the component's current state, so nothing
 * is kept between calls. ContrastingBy is a free function with which drawButtonBackground tints
 * pressed and hovered buttons. In the scroll bar the painting order matters: slot, slot shade,
 * thumb, thumb shade and outline are laid over one another.
 */
#include "jucevelmoralib/src/SoundDesign/SDLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib::SoundDesignManager
{
SDLookAndFeel::SDLookAndFeel() : BaseLookAndFeel("SDLookAndFeel") {}

// Weighs the channels into a perceived brightness; the weights add up to 1, so white gives 1 and
// black 0. Pure green gives sqrt(0.691), about 0.83, and gets black laid over it; pure blue gives
// sqrt(0.068), about 0.26, and gets white. The colour's own alpha plays no part in the choice.
juce::Colour ContrastingBy(juce::Colour colour, float alpha)
{
    const float r = colour.getFloatRed();
    const float g = colour.getFloatGreen();
    const float b = colour.getFloatBlue();
    const float brightness = std::sqrt(0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    return colour.overlaidWith((brightness >= 0.5f ? juce::Colours::black : juce::Colours::white).withAlpha(alpha));
}

void SDLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                  bool vertical, int thumbStart, int thumbSize, bool, bool)
{
    g.fillAll(juce::Colours::white);
    // A bar 16 pixels wide gets a slot of 14 with radius 7 and a thumb of 12 with radius 6; at 15
    // pixels the slot takes the full width and the thumb 13.
    const float slotIndent = std::min(width, height) > 15 ? 1.0f : 0.0f;
    const float thumbIndent = slotIndent + 1.0f;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    const float fw = static_cast<float>(width);
    const float fh = static_cast<float>(height);

    juce::Path slot;
    juce::Path thumb;
    float gx1 = 0, gy1 = 0, gx2 = 0, gy2 = 0;
    if (vertical)
    {
        slot.addRoundedRectangle(fx + slotIndent, fy + slotIndent, fw - 2 * slotIndent, fh - 2 * slotIndent,
                                 (fw - 2 * slotIndent) * 0.5f);
        // Without a thumb the path stays empty, and the later fills and the stroke draw nothing
        // for it.
        if (thumbSize > 0)
            thumb.addRoundedRectangle(fx + thumbIndent, static_cast<float>(thumbStart) + thumbIndent,
                                      fw - 2 * thumbIndent, static_cast<float>(thumbSize) - 2 * thumbIndent,
                                      (fw - 2 * thumbIndent) * 0.5f);
        // The gradient runs across the bar's thickness: a vertical bar moves only the x ends, a
        // horizontal one only the y ends.
        gx1 = fx;
        gx2 = fx + fw * 0.7f;
    }
    else
    {
        slot.addRoundedRectangle(fx + slotIndent, fy + slotIndent, fw - 2 * slotIndent, fh - 2 * slotIndent,
                                 (fh - 2 * slotIndent) * 0.5f);
        if (thumbSize > 0)
            thumb.addRoundedRectangle(static_cast<float>(thumbStart) + thumbIndent, fy + thumbIndent,
                                      static_cast<float>(thumbSize) - 2 * thumbIndent, fh - 2 * thumbIndent,
                                      (fh - 2 * thumbIndent) * 0.5f);
        gy1 = fy;
        gy2 = fy + fh * 0.7f;
    }
    const juce::Colour black = juce::Colours::black;
    // Translucent black over opaque black stays opaque black, so both ends are equal and the slot
    // fills solid.
    g.setGradientFill(juce::ColourGradient(black.overlaidWith(juce::Colour(0x44000000)), gx1, gy1,
                                           black.overlaidWith(juce::Colour(0x19000000)), gx2, gy2, false));
    g.fillPath(slot);

    // The axis moved to 0.6 to 1.0 of the bar's thickness.
    if (vertical)
    {
        gx1 = fx + fw * 0.6f;
        gx2 = fx + fw;
    }
    else
    {
        gy1 = fy + fh * 0.6f;
        gy2 = fy + fh;
    }
    g.setGradientFill(
        juce::ColourGradient(juce::Colours::transparentBlack, gx1, gy1, juce::Colour(0x19000000), gx2, gy2, false));
    g.fillPath(slot);

    g.setColour(juce::Colours::white);
    g.fillPath(thumb);
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0x10000000), gx1, gy1, juce::Colours::transparentBlack, gx2, gy2, false));
    {
        // A gradient extends its first colour ahead of its start, so without the clip the thumb's
        // near half would be tinted too. The saved state ends with this block, which lets the
        // outline below go round the whole thumb.
        juce::Graphics::ScopedSaveState state(g);
        if (vertical)
            g.reduceClipRegion(juce::Rectangle<int>(x + width / 2, y, width, height));
        else
            g.reduceClipRegion(juce::Rectangle<int>(x, y + height / 2, width, height));
        g.fillPath(thumb);
    }
    g.setColour(juce::Colour(0x4C000000));
    g.strokePath(thumb, juce::PathStrokeType(0.4f));
}

void SDLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                         bool highlighted, bool down)
{
    // The half-pixel inset keeps a one-pixel stroke centred on the edge inside the component: a
    // width of 100 spans 0.5 to 99.5. The clamps hold a button of zero size at zero instead of -1.
    const juce::Rectangle<float> bounds = button.getLocalBounds()
                                              .toFloat()
                                              .reduced(0.5f)
                                              .withWidth(std::max(0.0f, button.getWidth() - 1.0f))
                                              .withHeight(std::max(0.0f, button.getHeight() - 1.0f));
    juce::Colour base = background.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
                            .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    // Pressed wins over hovered, so the two tints are not added together.
    if (down)
        base = ContrastingBy(base, 0.2f);
    else if (highlighted)
        base = ContrastingBy(base, 0.05f);
    const juce::Colour outline = button.findColour(juce::ComboBox::outlineColourId);
    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    if (left || right)
    {
        juce::Path shape;
        // Corners on a connected side stay square so that neighbours join flush; a button
        // connected on both sides has no round corner.
        shape.addRoundedRectangle(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 6.0f, 6.0f,
                                  !left, !right, !left, !right);
        g.setColour(base);
        g.fillPath(shape);
        g.setColour(outline);
        g.strokePath(shape, juce::PathStrokeType(1.0f));
        return;
    }
    g.setColour(base);
    g.fillRect(bounds);
    g.setColour(outline);
    g.drawRect(bounds, 1.0f);
}

void SDLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const float w = static_cast<float>(button.getWidth());
    juce::Path triangle;
    // 0.8660254 is half the square root of 3, which makes the triangle equilateral, with its tip
    // pointing down.
    triangle.addTriangle(0.0f, 0.0f, w, 0.0f, w * 0.5f, w * 0.8660254f);
    // The angle is in radians, about 29 degrees, and the turn is about the component's top left
    // corner, not the triangle's centre. The tip lands near (0.02 w, 1.0 w), so a switched-on
    // button needs about as much height as width.
    if (button.getToggleState())
        triangle.applyTransform(juce::AffineTransform::rotation(0.5f));
    g.setColour(juce::Colours::white);
    g.fillPath(triangle);
}
} // namespace JuceVelmoraLib::SoundDesignManager
