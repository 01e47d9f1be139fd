#pragma once

// A double click resets the clicked parameter to a value of the slider's own (in GUI orientation), switchable
// at run time through "UseCustomReset".

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"

namespace JuceVelmoraLib
{
class WithCustomResetValue : public SliderFeature
{
public:
    static void AddAttributes(AttributeTable& table);
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId);

    float mCustomResetValue = 0.5f;
    bool mUseCustomReset = true;
};
} // namespace JuceVelmoraLib
