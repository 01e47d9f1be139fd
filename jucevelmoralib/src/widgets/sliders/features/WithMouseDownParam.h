#pragma once

// Holds the "mouse-down-param" entry at 1 while the button is down on the slider, 0 after the release.

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"

namespace JuceVelmoraLib
{
class WithMouseDownParam : public SliderFeature
{
public:
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId);

    int mMouseDownParamIdx = 0;
};
} // namespace JuceVelmoraLib
