#pragma once

// The curve-slope view: a quadratic curve across a centred square, straight at the middle of the range and bowed
// toward one corner or the other at its ends; rising (bottom-left to top-right) or falling.

#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/SliderComposer.h"

namespace JuceVelmoraLib
{
class CurveSlopeSlider : public ISlider
{
public:
    CurveSlopeSlider(const std::string& name, const ISliderAttribute& attributes,
                     DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<std::int32_t>& paramIds);

    void enablementChanged() override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void ParseViewAttributes(const Node* node, DeclarativeUI::SShared& shared) override;
    const AttributeTable& GetAttributeTable() const override;

    // The curve as painted: start, control point and end.
    juce::Path GetCurve();

    bool mRising = true;
    float mMargin = 6.0f;
    float mCurveSize = 4.0f;

private:
    void UpdateCursor();
};

template <>
struct SliderViewKey<CurveSlopeSlider>
{
    static constexpr std::string_view kKey = "curveslopeslider";
};
} // namespace JuceVelmoraLib
