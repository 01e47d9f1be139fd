#pragma once

// The drag step read from a curve of the slider's position between a minimum and a maximum sensitivity,
// or of its distance from the default value.

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"

namespace JuceVelmoraLib
{
class WithMappedSensitivity : public SliderFeature
{
public:
    static void AddAttributes(AttributeTable& table);
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    float GetDragSensitivity(const juce::MouseEvent& e, std::int32_t paramId);

    bool mBipolarSensitivity = false;
    MappingTools::PotardMapper mSensitivityMapper;
};
} // namespace JuceVelmoraLib
