#pragma once

// The panel's colours (those of the look-and-feel file) and the small drawing helpers the painters share.

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace assets
{
inline const juce::Colour kPanelColour(0xFF23262B);
inline const juce::Colour kSectionColour(0xFF2E3238);
inline const juce::Colour kWellColour(0xFF1A1C20);
inline const juce::Colour kLineColour(0xFF4A4F57);
inline const juce::Colour kCreamColour(0xFFE8E2D0);
inline const juce::Colour kGreyColour(0xFF9AA0A6);
inline const juce::Colour kAmberColour(0xFFF0A040);
inline const juce::Colour kBlueColour(0xFF8FB8DE);
inline const juce::Colour kGreenColour(0xFF6FCFA8);

constexpr float kPi = 3.14159265358979f;

// A clear ARGB image of the design size times the scale, drawn by the software renderer.
inline juce::Image BlankImage(int width, int height, int scale)
{
    return juce::Image(juce::Image::ARGB, width * scale, height * scale, true, juce::SoftwareImageType());
}

inline juce::Point<float> OnCircle(juce::Point<float> centre, float radius, float angle)
{
    // angle 0 points up, growing clockwise
    return {centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle)};
}

inline void Line(juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float width)
{
    juce::Path path;
    path.startNewSubPath(from);
    path.lineTo(to);
    g.strokePath(path, juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// A lamp: a soft halo when lit, the lens, and a small reflection on its upper left.
inline void Lamp(juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, bool lit)
{
    if (lit)
        for (int ring = 3; ring >= 1; --ring)
        {
            const float r = radius * (1.0f + 0.45f * static_cast<float>(ring));
            g.setColour(colour.withAlpha(0.10f));
            g.fillEllipse(centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
        }
    const juce::Colour lens = lit ? colour : colour.withMultipliedBrightness(0.28f).withMultipliedSaturation(0.6f);
    g.setGradientFill(juce::ColourGradient(lit ? lens.brighter(0.5f) : lens.brighter(0.2f), centre.x - radius * 0.4f,
                                           centre.y - radius * 0.4f, lens.darker(0.3f), centre.x + radius,
                                           centre.y + radius, true));
    g.fillEllipse(centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawEllipse(centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius, radius * 0.18f);
    g.setColour(juce::Colours::white.withAlpha(lit ? 0.55f : 0.18f));
    const float glint = radius * 0.35f;
    g.fillEllipse(centre.x - radius * 0.55f, centre.y - radius * 0.6f, glint, glint);
}
} // namespace assets
