#pragma once
// Synthetic mouse events of the desktop's main mouse source, for clicks and hovers no mouse made.
#include <juce_gui_basics/juce_gui_basics.h>

namespace JuceVelmoraLib
{
struct FakeMouseEventSpec
{
    juce::Point<float> position;
    juce::Component* eventComponent = nullptr;
    juce::Point<float> mouseDownPosition;
    // The toolkit's modifier flags.
    int modifiers = 0;
};

// Pressure, orientation, rotation and tilts zero, no originating component, both times zero, no clicks,
// not dragged. Creates the desktop on first use; GUI thread only.
juce::MouseEvent MakeFakeMouseEvent(const FakeMouseEventSpec& spec);
} // namespace JuceVelmoraLib
