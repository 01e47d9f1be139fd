#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace JuceVelmoraLib::ShadowMask
{
// The spread of a blur of that radius: a Gaussian of standard deviation radius / 2.
float SigmaForRadius(float radius);

// The half-widths of three box blurs that together approximate the Gaussian of the radius.
std::vector<int> BoxHalfWidths(float radius);

// Blurs a single-channel image in place, rows then columns, with the three boxes of the radius (edges
// repeat): the cost does not grow with the radius.
void Blur(juce::Image& mask, float radius);

// Paints a single-channel mask laid over the area (logical pixels) in the colour; the mask holds
// the area at the given physical scale.
void Paint(juce::Graphics& g, const juce::Image& mask, juce::Rectangle<int> area, float physicalScale,
           juce::Colour colour);
// The two halves of Paint: the mask as an image of the colour, and that image drawn over the area.
juce::Image Tint(const juce::Image& mask, juce::Colour colour);
void DrawTinted(juce::Graphics& g, const juce::Image& tinted, juce::Rectangle<int> area, float physicalScale);
} // namespace JuceVelmoraLib::ShadowMask
