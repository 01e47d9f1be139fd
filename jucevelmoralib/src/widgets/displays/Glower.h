#pragma once

// A wrapper that paints a soft glow around the outline of its single child, rounded where the child's drawable
// rounds its corners. The glow's thickness is kept relative to the wrapper's height.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class Glower : public DeclarativeUI::SmartComponent
{
public:
    // The thickness in pixels; it becomes a fraction of the height once the child is loaded.
    Glower(const std::string& name, float glowThickness, juce::Colour glowColour);
    ~Glower() override;
    // Throws CException without "glow-thickness" or "glow-color".
    static Glower* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                          DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;

    // The child's rectangle, with the corners its drawable rounds; empty without a child.
    juce::Path GetGlowOutline() const;
    // The glow size for the current height.
    float GetGlowSize() const;

    float mGlowThickness = 0.0f;
    juce::Colour mGlowColour;

private:
    DeclarativeUI::SmartComponent* Child() const;
};
} // namespace JuceVelmoraLib
