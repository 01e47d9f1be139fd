/*
 * Paints the button backgrounds of the editor: the fill comes from the button's state, and the
 * shape from whether it is joined to a neighbour on the left or right.
 */
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorLook.h"

#include <algorithm>

namespace JuceVelmoraLib::TutoEditor
{
TELookAndFeel::TELookAndFeel() : BaseLookAndFeel("TutoEditor") {}

void TELookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                         bool highlighted, bool down)
{
    // The half-pixel inset centres a one-pixel stroke inside the component: a width of 100 gives
    // edges at 0.5 and 99.5. The clamp stops a zero-sized button from getting a negative size.
    const juce::Rectangle<float> bounds(0.5f, 0.5f, static_cast<float>(std::max(button.getWidth() - 1, 0)),
                                        static_cast<float>(std::max(button.getHeight() - 1, 0)));
    juce::Colour base = background.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
                            .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    if (down)
        base = base.contrasting(0.2f);
    else if (highlighted)
        base = base.contrasting(0.05f);
    const juce::Colour outline = button.findColour(juce::ComboBox::outlineColourId);

    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    if (left || right)
    {
        juce::Path path;
        // The flags round just the corners on a free side, so joined buttons meet with square
        // edges.
        path.addRoundedRectangle(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 6.0f, 6.0f, !left,
                                 !right, !left, !right);
        g.setColour(base);
        g.fillPath(path);
        g.setColour(outline);
        g.strokePath(path, juce::PathStrokeType(1.0f));
        return;
    }
    g.setColour(base);
    g.fillRect(bounds);
    g.setColour(outline);
    g.drawRect(bounds, 1.0f);
}
} // namespace JuceVelmoraLib::TutoEditor
