#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace JuceVelmoraLib
{
// The font of that name for a slider's texts and glyphs; when it cannot be had, the failure is logged in "gui"
// at error level and the fallback (the toolkit's default font unless given) is kept.
juce::Font GetSliderFont(const std::string& name, const juce::Font& fallback = juce::Font());
} // namespace JuceVelmoraLib
