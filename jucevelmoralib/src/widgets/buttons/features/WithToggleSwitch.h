#pragma once

// A switch knob drawn inside a typed button: a drawable per state, placed at one side of the button when off
// and at another when on, with an optional drop shadow.

#include "jucevelmoralib/src/graphics/ADrawable.h"
#include "jucevelmoralib/src/graphics/ShadowEffect.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonFeature.h"

namespace JuceVelmoraLib
{
class AttributeTable;

class WithToggleSwitch : public ButtonFeature
{
public:
    static constexpr const char* kType = "toggle-switch";
    static void AddAttributes(AttributeTable& table);

    WithToggleSwitch();

    void AttachFeature() override;
    void ReadFeatureAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                               BasicShared& context) override;
    void FeatureLayout() override;
    void FeaturePaint(juce::Graphics& g) override;

    // The knob of the button's current state.
    ADrawable& CurrentKnob();
    // Moves the drawable's origin to the side of the button the position names.
    static void PlaceKnob(ADrawable& knob, int position, float width, float height);

    ADrawable mSwitch;
    ADrawable mSwitchHover;
    ADrawable mSwitchDisable;
    ADrawable mSwitchActive;
    ADrawable mSwitchHoverActive;
    ADrawable mSwitchDisableActive;
    int mPosition = ADrawable::Left;
    int mActivePosition = ADrawable::Right;
    ShadowEffect mShadow;
};
} // namespace JuceVelmoraLib
