#pragma once

// Small displays bound to parameters: a parameter's value as text, and the peak of level parameters in
// decibels ("-inf", "CLIP" at full scale) refreshed after a time its reset-mode parameter chooses.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class ParamTextDisplay : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    ParamTextDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     std::int32_t paramId);
    static ParamTextDisplay* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                    DeclarativeUI::SShared& context);
    void UpdateViewFromModel(std::int32_t paramId) override;
};

class VuMeterPeakDisplay : public DeclarativeUI::SmartComponent,
                           public DeclarativeUI::IViewControlled,
                           public juce::Timer
{
public:
    VuMeterPeakDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<std::int32_t>& levelParamIds, std::int32_t resetModeParamId);
    ~VuMeterPeakDisplay() override;

    // Throws CException without a declared level parameter.
    static VuMeterPeakDisplay* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                      DeclarativeUI::SShared& context);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void DisplayPeak();
    void RefreshFromParameters();

    std::vector<std::int32_t> mLevelParamIds;
    std::int32_t mResetModeParamId = -1;
    bool mAutoReset = false;
    int mResetTimeMs = 1500;
    float mPeak = 0.0f;
    bool mDisplayDb = true;
};
} // namespace JuceVelmoraLib
