#pragma once

// The fonts the sliders name ("center-text-font", "arrows-font", "fader-arrows-font", the icon font).

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace JuceVelmoraLib
{
// The font of that name; when it cannot be found or loaded the failure is logged in "gui" and the toolkit's
// default font is answered.
juce::Font GetSliderFont(const std::string& name);
} // namespace JuceVelmoraLib
