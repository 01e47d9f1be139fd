#pragma once

// An icon drawn beside the text of a typed button: a text drawable per state (an icon-font glyph or a short
// text), optionally coloured like the button's current text and placed next to it with a gap.

#include "jucevelmoralib/src/graphics/TextDrawable.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonFeature.h"

namespace JuceVelmoraLib
{
class AttributeTable;

class WithIcon : public ButtonFeature
{
public:
    static constexpr const char* kType = "icon";
    static void AddAttributes(AttributeTable& table);

    void AttachFeature() override;
    void ReadFeatureAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                               BasicShared& context) override;
    // Colours and places the icon of the current state.
    void FeaturePreparePaint() override;
    void FeaturePaint(juce::Graphics& g) override;

    // The icon of the button's current state.
    TextDrawable& CurrentIcon();

    bool mLinkedTextColours = true;
    // Side flags: 0 none, 1 top, 2 bottom, 4 left, 8 right.
    int mAutoPosition = 4;
    float mAutoPositionPadding = 10.0f;
    TextDrawable mIcon;
    TextDrawable mIconHover;
    TextDrawable mIconDisable;
    TextDrawable mIconActive;
    TextDrawable mIconHoverActive;
    TextDrawable mIconDisableActive;
};
} // namespace JuceVelmoraLib
