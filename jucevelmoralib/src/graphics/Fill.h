#pragma once

#include "jucevelmoralib/src/graphics/AngularGradient.h"

#include <juce_graphics/juce_graphics.h>

#include <variant>

namespace JuceVelmoraLib
{
// What a shape is painted with: a colour, a linear or radial toolkit gradient, or an angular gradient.
// Colours and toolkit gradients go to juce::Graphics unchanged; angular ones through their conic fill.
class Fill
{
public:
    Fill() = default;
    Fill(juce::Colour colour);
    Fill(const juce::ColourGradient& gradient);
    Fill(const AngularGradient& gradient);

    bool IsColour() const { return std::holds_alternative<juce::Colour>(mKind); }
    const juce::Colour* GetColour() const { return std::get_if<juce::Colour>(&mKind); }
    const juce::ColourGradient* GetColourGradient() const { return std::get_if<juce::ColourGradient>(&mKind); }
    const AngularGradient* GetAngularGradient() const { return std::get_if<AngularGradient>(&mKind); }

    void FillPath(juce::Graphics& g, const juce::Path& path,
                  const juce::AffineTransform& transform = juce::AffineTransform()) const;
    void StrokePath(juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke,
                    const juce::AffineTransform& transform = juce::AffineTransform()) const;
    void FillRect(juce::Graphics& g, juce::Rectangle<float> area) const;

private:
    // A colour or toolkit gradient as the context's fill.
    void SetToolkitFill(juce::Graphics& g) const;

    std::variant<juce::Colour, juce::ColourGradient, AngularGradient> mKind {juce::Colour()};
};
} // namespace JuceVelmoraLib
