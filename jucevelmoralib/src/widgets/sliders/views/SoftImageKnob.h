#pragma once

// The knob whose centre is a picture with a hover variant; a second picture can show over the knob while the
// pointer is over the ring, and the background image can be tinted.

#include "jucevelmoralib/src/widgets/sliders/views/SoftKnob.h"

namespace JuceVelmoraLib
{
class SoftImageKnob : public SoftKnob
{
public:
    SoftImageKnob(const std::string& name, const ISliderAttribute& attributes,
                  DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds);
    ~SoftImageKnob() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void ParseViewAttributes(const Node* node, DeclarativeUI::SShared& shared) override;
    void DrawBackgroundImage(juce::Graphics& g) override;
    void DrawCenter(juce::Graphics& g, bool centreHover, bool enabled) override;
    const AttributeTable& GetAttributeTable() const override;

    // The centre rectangle in pixels at the current size.
    juce::Rectangle<float> GetCenterImageTarget() const;

    juce::Colour mBgImageColour {0x00FFFFFFu};
    juce::Colour mSpanHoverImageColour {0x00FFFFFFu};
    float mCenterImageX = 0.0f;
    float mCenterImageY = 0.0f;
    float mCenterImageW = 0.0f;
    float mCenterImageH = 0.0f;
    bool mCenterImageRelative = false;
};

template <>
struct SliderViewKey<SoftImageKnob>
{
    static constexpr std::string_view kKey = "softimageknob";
};
} // namespace JuceVelmoraLib
