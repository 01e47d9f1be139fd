#pragma once

// The XML button bound to one parameter: one value written when it is on and another when it is off, the
// parameter's state shown when it changes elsewhere, optionally inverted, sent only as a signal ("midi-only"),
// or faded out over a time when the parameter leaves its on value.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
struct ParametersAttributes;
}

struct ButtonControlledAttributes
{
    bool mInvert = false;
    float mStateOnValue = 1.0f;
    float mStateOffValue = 0.0f;
    bool mMidiOnly = false;
};

class ButtonControlled;

// Dims the button step by step and switches it off once it has lost half of its level.
class ButtonTimerReset : public juce::Timer
{
public:
    explicit ButtonTimerReset(ButtonControlled& button) : mButton(button) {}
    void timerCallback() override;

    ButtonControlled& mButton;
    int mResetMs = 0;
    int mRemainingSteps = 0;
    float mStartLevel = 0.0f;
};

class ButtonControlled : public Button, public DeclarativeUI::IViewControlled, public ButtonControlledAttributes
{
public:
    ButtonControlled(const std::string& name, bool isToggle, DeclarativeUI::IParameterControllerGenerator* generator,
                     std::int32_t paramId);
    ButtonControlled(const std::string& name, bool isToggle, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<std::int32_t>& paramIds);
    ~ButtonControlled() override;

    // The "buttoncontrolled" and "icon-buttoncontrolled" elements. Throws CException on a bad description.
    static ButtonControlled* Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context);
    using ADrawable::InitFromXML;
    void InitFromXML(const Node* element, DeclarativeUI::SShared& context, const ToggleAttributes& toggle,
                     const DeclarativeUI::ParametersAttributes& parameters);
    void SetButtonControlledAttributes(const Node* element, DeclarativeUI::SShared& context);

    // The button's own change, then the value of the new state goes to the parameter.
    void SetToggleState(bool on) override;
    virtual void SendValueToParam();

    const AttributeTable& GetAttributeTable() const override;
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    // The button's painting, then the MIDI-learn overlay.
    void PaintComponent(juce::Graphics& g) override;
    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;

    ButtonTimerReset mTimer {*this};

protected:
    // The last accepted press went to MIDI assignment; its release is ignored too.
    bool mClickTakenByParam = false;

private:
    friend class ButtonTimerReset;
    // The parameter's value clamped to [0, 1], 0 when it is not a number.
    float CurrentValue(std::int32_t paramId);
};

// "automatic-reset-ms" and the like: a decimal integer, whatever the locale; throws std::invalid_argument
// ("invalid stoi argument") or std::out_of_range ("stoi argument out of range").
int ParseDecimalInt(const std::string& text);
} // namespace JuceVelmoraLib
