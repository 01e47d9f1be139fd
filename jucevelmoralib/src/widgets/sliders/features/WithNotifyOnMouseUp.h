#pragma once

// Copies the slider's value into the "secondary" entry at the release (and at a double-click reset), so that
// parameter sees one change per gesture.

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"

namespace JuceVelmoraLib
{
class WithNotifyOnMouseUp : public SliderFeature
{
public:
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId);

    int mSecondaryParamIdx = 0;
};
} // namespace JuceVelmoraLib
