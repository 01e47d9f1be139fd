#pragma once

// Snaps dragged values onto a grid of equally spaced displayed values, optionally only while given modifier
// keys are held.

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"

namespace JuceVelmoraLib
{
class WithDiscretization : public SliderFeature
{
public:
    static void AddAttributes(AttributeTable& table);
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    SliderOffsetResult OffsetValue(float base, float offset, std::int32_t paramId);

    int mSteps = -1;
    int mApplyOnlyOn = 0;
};
} // namespace JuceVelmoraLib
