#pragma once

// A translucent band from the slider's value to a ghost value of the same parameter given from outside.

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"

namespace JuceVelmoraLib
{
class WithGhost : public SliderFeature
{
public:
    static void AddAttributes(AttributeTable& table);
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    void PaintFeature(juce::Graphics& g);
    void SetGhostValue(std::int32_t paramId, float value);

    juce::Colour mGhostColour {0x3FFFFFFFu};
};
} // namespace JuceVelmoraLib
