#pragma once

// The double sliders: a second parameter, the entry titled "secondary", edited with Shift or the right
// button, optionally drawn as a marker and listed in the tooltip entries.

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"

namespace JuceVelmoraLib
{
class WithSecondaryParam : public SliderFeature
{
public:
    static void AddAttributes(AttributeTable& table);
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    void PaintFeature(juce::Graphics& g);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId);
    float GetDragSensitivity(const juce::MouseEvent& e, std::int32_t paramId);
    void GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos);
    void UpdateViewFromModel(std::int32_t paramId);

    std::int32_t GetSecondaryId() const;
    float GetSecondaryValue();

    juce::Colour mSecondaryColour {0xFFFFFFFFu};
    bool mShowBothParams = false;
    bool mHideSecondaryTooltip = false;
    int mSecondaryIndex = 0;
    bool mSecondaryEdit = false;
    float mLastDrawnValue = -1.0f;
};
} // namespace JuceVelmoraLib
