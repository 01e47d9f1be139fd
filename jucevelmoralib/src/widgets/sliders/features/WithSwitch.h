#pragma once

// A two-state "Switch" parameter engaged by dragging the slider past one end of its travel; while engaged the
// view stops painting and the "switch-img" image covers the slider.

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"

namespace JuceVelmoraLib
{
class WithSwitch : public SliderFeature
{
public:
    static void AddAttributes(AttributeTable& table);
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId);
    void UpdateViewFromModel(std::int32_t paramId);
    void PaintFeature(juce::Graphics& g);
    void GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos);

    bool mIsSwitchOn = false;
    bool mSwitchOnMin = true;
    float mOnState = 1.0f;
    float mOffState = 0.0f;
    std::string mTooltipOn;
    std::string mTooltipOff;
    float mSwitchSensitivity = 0.0f;
    int mSwitchParamIdx = -1;
    float mLastMousePos = 0.0f;

private:
    std::int32_t SwitchId() const { return mSwitchParamIdx < 0 ? -1 : GetSlider().GetParamIdFromIdx(mSwitchParamIdx); }
    float AxisPosition(const juce::MouseEvent& e) const;
    void Write(std::int32_t id, float value);
    void SetEngaged(bool on, float position);
};
} // namespace JuceVelmoraLib
