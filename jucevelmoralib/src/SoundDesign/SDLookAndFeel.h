#pragma once
// The sound-designer window's look: the plug-in's look and feel with white-thumbed scroll bars, flat or
// rounded button backgrounds and toggle buttons drawn as a turning triangle.

#include "jucevelmoralib/src/BaseLookAndFeel.h"

namespace JuceVelmoraLib::SoundDesignManager
{
class SDLookAndFeel : public BaseLookAndFeel
{
public:
    SDLookAndFeel();

    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool vertical,
                       int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool highlighted,
                              bool down) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;
};

// Black or white overlaid with the alpha, whichever stands out against the colour.
juce::Colour ContrastingBy(juce::Colour colour, float alpha);
} // namespace JuceVelmoraLib::SoundDesignManager
