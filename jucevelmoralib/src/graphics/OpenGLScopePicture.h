#pragma once

// The OpenGL oscilloscope's picture as a function of its samples: glowing bands between pairs of lines (the
// wave, its copies moved up, down and along its normal, and an envelope of windows of the wave), in
// coordinates with y pointing up over a width x height box. Drawn with OpenGL quads, or the same quads in
// software.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace JuceVelmoraLib
{
struct ScopeBand
{
    std::vector<juce::Point<float>> mFirst;
    std::uint32_t mFirstColour = 0;
    std::vector<juce::Point<float>> mSecond;
    std::uint32_t mSecondColour = 0;
};

// samples holds one value per horizontal pixel (width values); zoom is the vertical gain; scaleFactor the
// GUI's, which sets the line's half-width (3.4 x scale, at least 1.5).
std::vector<ScopeBand> BuildOpenGLScope(const float* samples, int width, int height, float zoom, float scaleFactor);
// Points per envelope window: width / 15, at least 1.
int ScopeEnvelopeWindow(int width);

// Draws the bands in the current context with a 0..width by 0..height projection (render thread).
void DrawOpenGLScope(const std::vector<ScopeBand>& bands, float width, float height);
void PaintOpenGLScopeInSoftware(juce::Graphics& g, const std::vector<ScopeBand>& bands, float width, float height);
} // namespace JuceVelmoraLib
