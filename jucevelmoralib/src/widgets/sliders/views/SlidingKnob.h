#pragma once

// The knob that shows its value as a short arc, the thumb, sliding along the ring track.

#include "jucevelmoralib/src/widgets/sliders/views/SoftKnob.h"

namespace JuceVelmoraLib
{
enum ThumbPosition : std::int32_t
{
    ThumbStandard = 0,
    ThumbCentered = 1,
    ThumbLeft = 2,
    ThumbRight = 3
};

class SlidingKnob : public SoftKnob
{
public:
    SlidingKnob(const std::string& name, const ISliderAttribute& attributes,
                DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds);
    ~SlidingKnob() override;

    static ThumbPosition ParseThumbPosition(const std::string& text, const std::string& componentName);

    void PaintComponent(juce::Graphics& g) override;
    void ParseViewAttributes(const Node* node, DeclarativeUI::SShared& shared) override;
    const AttributeTable& GetAttributeTable() const override;

    // The thumb's start for the value; its length is GetThumbLength.
    float GetThumbStart(float value) const;
    float GetThumbLength() const;

    float mThumbAngle = 0.15707964f;
    std::int32_t mThumbPosition = ThumbStandard;
};

template <>
struct SliderViewKey<SlidingKnob>
{
    static constexpr std::string_view kKey = "slidingknob";
};
} // namespace JuceVelmoraLib
