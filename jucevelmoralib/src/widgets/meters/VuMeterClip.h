#pragma once

// A clip lamp: a latching button lit when its level parameter reaches full scale, put out by a click, the
// slot "ResetClip" or, in an automatic reset mode, a timer started by the next level below full scale.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class VuMeterClip : public Button, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    // The binding covers every id; the first answers when no "Peak" id is given.
    VuMeterClip(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<std::int32_t>& paramIds, std::int32_t peakParamId, std::int32_t resetModeParamId);
    ~VuMeterClip() override;

    // The "vumeterclip" element.
    static VuMeterClip* Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context);

    // t > 0 resets the lamp t ms after a level below full scale; otherwise it holds.
    void SetResetTime(int timeMs);
    void ResetClip();

    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintComponent(juce::Graphics& g) override;
    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;

    std::int32_t mPeakParamId = -1;
    std::int32_t mResetModeParamId = -1;
    int mResetMode = 0;
    int mResetTimeMs = 0;
    bool mClipped = false;
    bool mAutoReset = false;
    float mGlowMarginVertical = 0.0f;
    float mGlowMarginHorizontal = 0.0f;
};
} // namespace JuceVelmoraLib
