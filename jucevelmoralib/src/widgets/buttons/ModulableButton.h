#pragma once

// An on/off button bound to a parameter that is also a destination of the modulation manager: while the
// selected source acts on it, a click switches that source's amount on this destination between 0 and 1
// instead of the button's own parameter, and an overlay shows the assignment. An optional feedback parameter
// tells that an assign source imposes the value: the button then shows dedicated images and disables itself
// while not modulated.

#include "jucevelmoralib/src/widgets/buttons/ButtonControlled.h"
#include "jucevelmoralib/src/widgets/sliders/features/ModulationManagerDest.h"

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ModulableButton : public ButtonControlled, public ModulationManagerDest
{
public:
    // Throws CException when the amount or the feedback parameter has the wrong shape.
    ModulableButton(const std::string& name, bool isToggle, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<std::int32_t>& paramIds);
    ~ModulableButton() override;

    static ModulableButton* Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos) override;

    int GetAmountParamIndex() override { return 1; }
    int GetActivationParamIndex() override { return -1; }
    int GetAssignedParamIndex() override { return -1; }
    void SetDestinationIndex(std::uint64_t) override {}
    float GetNeutralAmount() override { return 0.0f; }
    void SetModulationActive(bool active) override;

    std::int32_t GetFeedbackValue() const { return mFeedbackValue; }

    juce::Colour mModColour {0xFFE88723u};

private:
    void ToggleAmount();
    bool AmountOn();
    void UpdateEnablement();

    bool mPressConsumed = false;
    bool mModulated = false;
    bool mHasFeedback = false;
    DeclarativeUI::Signal<void(std::int32_t)> mHasModulation;
    std::int32_t mFeedbackValue = 0;
};
} // namespace JuceVelmoraLib
