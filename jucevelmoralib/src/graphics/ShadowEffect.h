#pragma once

#include "jucevelmoralib/src/Utils/BasicShared.h"

#include <juce_graphics/juce_graphics.h>

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>

namespace JuceVelmoraLib
{
// A shadow cast around an outline (drop shadow) or inside it (inner shadow). Sizes are design pixels;
// the drawing multiplies them by the widget's scale factor.
struct ShadowEffect
{
    bool mEnabled = false;
    juce::Colour mColour;
    float mRadius = 0.0f;
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
    bool mInner = false;

    using Node = rapidxml::xml_node<char>;

    // Reads prefix + "shadow" (on; absent: off), "shadow-color", "shadow-radius" and "shadow-offset" ("x,y",
    // each an expression) from the node, else the fallback node; other absent values are kept. An offset that
    // is not two pieces throws CException.
    static void InitFromXML(ShadowEffect& effect, const Node* node, const Node* fallback, const BasicShared& context,
                            const std::string& prefix);
    // InitFromXML with prefix + "drop-" and prefix + "inner-".
    static void InitDropShadowFromXML(ShadowEffect& effect, const Node* node, const Node* fallback,
                                      const BasicShared& context, const std::string& prefix);
    static void InitInnerShadowFromXML(ShadowEffect& effect, const Node* node, const Node* fallback,
                                       const BasicShared& context, const std::string& prefix);

    // Radii and offsets beyond this many pixels are drawn at it: a larger blur shows nothing more, and its mask
    // would not fit in memory.
    static constexpr int kMaxPixels = 512;

    // The radius in pixels at the scale: the integer part of radius x scale.
    int RadiusInPixels(float scale) const;
    // The integer part of offset x scale.
    static int OffsetInPixels(int32_t offset, float scale);
    // False when the effect is off, transparent or thinner than one pixel at the scale.
    bool Draws(float scale) const;

    // A drop shadow paints only outside the path, an inner shadow only inside it. The painted shadow is kept
    // for the painting thread's next paint of the same path, frame and colour.
    void DrawForPath(juce::Graphics& g, const juce::Path& path, float scale) const;
    // Forgets the painting thread's kept shadows.
    static void ClearCachedShadows();
    // The same shadow for a rectangle, or the ellipse inside it, without rendering a path or a blur.
    void DrawForRectangle(juce::Graphics& g, juce::Rectangle<float> rectangle, float scale) const;
    void DrawForEllipse(juce::Graphics& g, juce::Rectangle<float> rectangle, float scale) const;
};
} // namespace JuceVelmoraLib
