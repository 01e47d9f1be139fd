/*
 * Gives every feature hook a default that changes nothing: the attribute, attach, paint and layout
 * hooks are empty, and the two value hooks return no value, which makes ButtonComposer use
 * IButton's own rule.
 */
#include "jucevelmoralib/src/widgets/buttons/ButtonFeature.h"

namespace JuceVelmoraLib
{
ButtonFeature::~ButtonFeature() = default;

void ButtonFeature::ReadFeatureAttributes(const rapidxml::xml_node<char>*, const rapidxml::xml_node<char>*,
                                          BasicShared&)
{
}

std::optional<float> ButtonFeature::FeatureValueForState(bool) const
{
    return std::nullopt;
}

std::optional<bool> ButtonFeature::FeatureStateFromParam(std::int32_t)
{
    return std::nullopt;
}
void ButtonFeature::AttachFeature() {}
void ButtonFeature::FeaturePreparePaint() {}
void ButtonFeature::FeaturePaint(juce::Graphics&) {}
void ButtonFeature::FeatureLayout() {}
} // namespace JuceVelmoraLib
