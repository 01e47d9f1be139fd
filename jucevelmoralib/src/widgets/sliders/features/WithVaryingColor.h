#pragma once

// Recolours the slider's background from its displayed value: its opacity by the distance from an origin, or
// a blend from a neutral colour towards a positive or a negative one.

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"

namespace JuceVelmoraLib
{
class WithVaryingColor : public SliderFeature
{
public:
    static void AddAttributes(AttributeTable& table);
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    void UpdateViewFromModel(std::int32_t paramId);

    float mAlphaOrigin = 0.5f;
    float mMinAlpha = 0.5f;
    float mMaxAlpha = 1.0f;
    float mAlphaSpan = 1.0f;
    juce::Colour mPositiveColour {0x00FFFFFFu};
    juce::Colour mNeutralColour {0x00FFFFFFu};
    juce::Colour mNegativeColour {0x00FFFFFFu};
};
} // namespace JuceVelmoraLib
