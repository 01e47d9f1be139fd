#pragma once

// The OpenGL knob's picture as a function of its value and colours: ring sectors (arc bands) around a centre,
// in coordinates with y pointing up over a width x height box, plus the MIDI-learn frame. The OpenGL slider
// draws it with DrawArcBand; the software picture fills the same sectors through juce::Graphics.

#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace JuceVelmoraLib
{
struct ArcBand
{
    int mSegments = 1;
    juce::Point<float> mCentre;
    float mInnerRadius = 0.0f;
    std::uint32_t mInnerColour = 0;
    float mOuterRadius = 0.0f;
    std::uint32_t mOuterColour = 0;
    float mStart = 0.0f;
    float mEnd = 0.0f;
};

struct KnobPicture
{
    std::vector<ArcBand> mBands;
    // The 4-pixel black loop along the edges while MIDI learn applies.
    bool mLearnFrame = false;
};

// value is the slider's normalised value after its discretisation; a transparent overlay leaves the colours.
KnobPicture BuildOpenGLKnob(float width, float value, bool bipolar, juce::Colour disc, juce::Colour learnOverlay,
                            bool learnFrame);
// The pointer's angle: value x 5 pi / 3 + 2 pi / 3.
float KnobPointerAngle(float value);

// Draws the picture in the current context with a 0..width by 0..height projection (render thread).
void DrawOpenGLKnob(const KnobPicture& picture, float width, float height);
// The same picture through the toolkit's software renderer, in component coordinates (y down).
void PaintOpenGLKnobInSoftware(juce::Graphics& g, const KnobPicture& picture, float width, float height);
} // namespace JuceVelmoraLib
