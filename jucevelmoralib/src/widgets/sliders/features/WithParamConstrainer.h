#pragma once

// Keeps the values a slider computes below the "constrain-upper" parameter and above the "constrain-lower"
// one, each with a margin.

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"

namespace JuceVelmoraLib
{
class WithParamConstrainer : public SliderFeature
{
public:
    static void AddAttributes(AttributeTable& table);
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    void UpdateViewFromModel(std::int32_t paramId);
    SliderOffsetResult OffsetValue(float base, float offset, std::int32_t paramId);

    float mUpperMargin = 0.0f;
    float mLowerMargin = 0.0f;
    int mUpperParamIdx = -1;
    int mLowerParamIdx = -1;
    float mUpperLimit = 1.0f;
    float mLowerLimit = 0.0f;

private:
    std::int32_t IdAt(int index) const { return index < 0 ? -1 : GetSlider().GetParamIdFromIdx(index); }
};
} // namespace JuceVelmoraLib
