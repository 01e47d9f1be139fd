#pragma once

// A feature adds data and behaviour to a typed button; a composed button derives from both and forwards its
// hooks to the feature.

#include <rapidxml/rapidxml.hpp>

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>

namespace JuceVelmoraLib
{
struct BasicShared;
class IButton;

class ButtonFeature
{
public:
    virtual ~ButtonFeature();
    virtual IButton& GetButton() = 0;
    virtual const IButton& GetButton() const = 0;

    // Runs after the button's own attribute reading.
    virtual void ReadFeatureAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                                       BasicShared& context);
    // Empty: the button's own rule.
    virtual std::optional<float> FeatureValueForState(bool on) const;
    virtual std::optional<bool> FeatureStateFromParam(std::int32_t paramId);

    // Called once the composed button exists.
    virtual void AttachFeature();
    // Each runs after the button's own step of the same kind.
    virtual void FeaturePreparePaint();
    virtual void FeaturePaint(juce::Graphics& g);
    virtual void FeatureLayout();
};
} // namespace JuceVelmoraLib
