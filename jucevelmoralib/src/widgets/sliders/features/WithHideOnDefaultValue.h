#pragma once

// Hides a slider while its main parameter sits at its reset value: a cover in a solid colour, or the whole
// component made transparent.

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"

namespace JuceVelmoraLib
{
class WithHideOnDefaultValue : public SliderFeature
{
public:
    static void AddAttributes(AttributeTable& table);
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    void UpdateViewFromModel(std::int32_t paramId);
    void PaintFeature(juce::Graphics& g);
    // The main value in GUI orientation against the reset value in the same orientation.
    bool IsAtResetValue();

    juce::Colour mHidingColour {0xFF555555u};
    bool mHideComponentMode = false;
};
} // namespace JuceVelmoraLib
