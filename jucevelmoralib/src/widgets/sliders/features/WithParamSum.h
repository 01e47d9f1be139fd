#pragma once

// Keeps three entries of the slider bound by result = base + offset: an offset change rewrites the result, a
// base or result change rewrites the offset.

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"

namespace JuceVelmoraLib
{
enum class SumOffsetType : int
{
    Positive = 0,
    Negative = 1,
    Bipolar = 2
};

class WithParamSum : public SliderFeature
{
public:
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    void UpdateViewFromModel(std::int32_t paramId);

    int mBaseIndex = -1;
    int mOffsetIndex = -1;
    int mResultIndex = 0;
    SumOffsetType mOffsetType = SumOffsetType::Bipolar;
    bool mMappedValues = false;
    bool mUpdatingResult = false;
    bool mUpdatingOffset = false;

private:
    float Value(std::int32_t id, bool mapped);
    void Write(std::int32_t id, float value, bool& flag);
};
} // namespace JuceVelmoraLib
