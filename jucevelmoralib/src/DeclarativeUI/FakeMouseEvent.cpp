/*
 * Copies the spec's positions, modifiers and component into a juce::MouseEvent of the main mouse
 * source, with fixed neutral values for the remaining arguments.
 */
#include "jucevelmoralib/src/DeclarativeUI/FakeMouseEvent.h"

namespace JuceVelmoraLib
{
juce::MouseEvent MakeFakeMouseEvent(const FakeMouseEventSpec& spec)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), spec.position,
                            juce::ModifierKeys(spec.modifiers), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, spec.eventComponent,
                            nullptr, juce::Time(), spec.mouseDownPosition, juce::Time(), 0, false);
}
} // namespace JuceVelmoraLib
