/*
 * Ties a button's on/off state to a plug-in parameter in both directions. A click changes the
 * state through SetToggleState, and SendValueToParam then turns the state into a parameter value.
 * In the other direction UpdateViewFromModel derives the state from the parameter and sets it
 * through Button::SetToggleState, which skips the send, so an update from the parameter is not
 * written back. With a reset time set, an off update is carried out by a timer that fades the
 * button first. Slots run by these calls may delete the button, so members are touched afterwards
 * only once a SafePointer has been checked.
 */
#include "jucevelmoralib/src/widgets/buttons/ButtonControlled.h"

#include "jucevelmoralib/src/DeclarativeUI/MidiLearnHooks.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

// Reads a base 10 integer the way std::stoi does, throwing the same exception types:
// invalid_argument without digits, as for an empty text, and out_of_range when an int can't hold
// the number. Text after the digits is ignored, so " +250ms" gives 250.
int ParseDecimalInt(const std::string& text)
{
    // std::from_chars accepts neither leading white space nor a plus sign, so both are skipped by
    // hand.
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])) != 0)
        ++start;
    if (start < text.size() && text[start] == '+')
        ++start;
    int value = 0;
    const char* first = text.data() + start;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
        throw std::out_of_range("stoi argument out of range");
    if (error != std::errc() || end == first)
        throw std::invalid_argument("invalid stoi argument");
    return value;
}

namespace
{
// The item index of a normalised value among n values.
int IndexOf(float value, int n)
{
    // Without items the clamp below would get an upper bound of -1, under its lower bound, which
    // std::clamp does not allow.
    if (n <= 0)
        return 0;
    const float scaled = static_cast<float>(n) * value;
    if (!std::isfinite(scaled))
        return 0;
    // The clamp puts 1.0 into the last item: with n = 4 it scales to 4 and becomes 3, while 0.5
    // gives 2.
    return std::clamp(static_cast<int>(scaled), 0, n - 1);
}
} // namespace

// One step of the fade that UpdateViewFromModel starts. With mResetMs = 100 and a start level of 1
// there are 10 steps: k = 10 gives level 0.9, k = 6 gives 0.5, and k = 5 gives 0.4, the first
// below one half. There the button goes off and returns to full opacity, so only the upper half of
// the fade is seen.
void ButtonTimerReset::timerCallback()
{
    stopTimer();
    const int k = mRemainingSteps;
    const int steps = static_cast<int>(std::ceil(static_cast<double>(mResetMs) * 0.1));
    const float level = steps > 0 ? static_cast<float>(k - 1) * mStartLevel / static_cast<float>(steps) : 0.0f;
    const juce::Component::SafePointer<SmartComponent> self(&mButton);
    // Rounded to steps of 1/255, the resolution in which JUCE keeps a component's alpha, so that
    // the comparison with getAlpha can be exact. Level 0.4 becomes 102/255.
    const float alpha = static_cast<float>(std::clamp(juce::roundToInt(level * 255.0f), 0, 255)) / 255.0f;
    if (mButton.getAlpha() != alpha)
        mButton.setAlpha(alpha);
    if (k > 1)
    {
        // The next step is armed before the state changes below, because a slot may delete the
        // button and this timer with it.
        mRemainingSteps = k - 1;
        // The toolkit raises an interval below 1 ms to 1 ms.
        startTimer(std::max(1, std::min(mResetMs - 10 * k, 10)));
    }
    if (level < 0.5f)
    {
        // The qualified call bypasses ButtonControlled::SetToggleState, so the end of the fade
        // sends nothing to the parameter.
        mButton.Button::SetToggleState(false);
        if (self != nullptr)
            mButton.setAlpha(1.0f);
    }
}

ButtonControlled::ButtonControlled(const std::string& name, bool isToggle,
                                   DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId)
    : ButtonControlled(name, isToggle, generator, std::vector<std::int32_t> {paramId})
{
}

ButtonControlled::ButtonControlled(const std::string& name, bool isToggle,
                                   DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<std::int32_t>& paramIds)
    : Button(name, isToggle), IViewControlled(generator, paramIds, this)
{
}

ButtonControlled::~ButtonControlled()
{
    // The timer calls back into this button through a reference, so it is stopped before anything
    // is torn down.
    mTimer.stopTimer();
    DisconnectAll();
}

// The caller owns the returned button. Until the release a unique_ptr holds it, so an exception
// from a bad attribute in InitFromXML frees it.
ButtonControlled* ButtonControlled::Create(const Node* element, const std::string& title,
                                           DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(element, title, context);
    const ToggleAttributes toggle = GetToggleAttribute(element, context);
    auto button = std::make_unique<ButtonControlled>(title, toggle.mIsToggle, parameters.mGenerator,
                                                     parameters.mParamId);
    button->InitFromXML(element, context, toggle, parameters);
    return button.release();
}

void ButtonControlled::InitFromXML(const Node* element, DeclarativeUI::SShared& context, const ToggleAttributes& toggle,
                                   const DeclarativeUI::ParametersAttributes& parameters)
{
    SetToggleAttributes(toggle);
    if (ReadsIcon(element, context, "icon-buttoncontrolled"))
        ApplyIconAttributes(GetIconAttribute(element, context));
    const Node* style = context.GetPredefinedStyleNode(element);
    if (XMLUtils::GetOptionalBoolAttribute("switch", element, style, false, context.mDoubleConstants))
    {
        // Filled and applied only when "switch" is true; otherwise mSwitch keeps its disabled
        // default.
        SwitchAttributes attributes;
        ReadSwitchAttributes(element, context, attributes);
        SetSwitch(attributes);
    }
    SetButtonControlledAttributes(element, context);
    DeclarativeUI::ReadViewParamAttributes(element, GetNameUtf8(), context, parameters, *this, false);
    InitMidiAssignables(context.mMidiConfigManager, this);
    DeclarativeUI::ApplyParametersAttributes(*this, *this, context.mParamTooltipManager, parameters);
}

void ButtonControlled::SetButtonControlledAttributes(const Node* element, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(element);
    const auto& constants = context.mDoubleConstants;
    const std::string name = GetNameUtf8();
    if (XMLUtils::FindAttribute("invert", element, style) != nullptr)
    {
        mInvert = XMLUtils::GetOptionalBoolAttribute("invert", element, style, mInvert, constants);
        // Inversion changes which state the current value stands for. The reset time and state
        // values are read further down, so this refresh does not see them yet;
        // UpdateAfterChildrenLoading repeats it with everything loaded.
        UpdateViewFromModel(-1);
    }
    if (const auto* reset = XMLUtils::FindAttribute("automatic-reset-ms", element, style))
    {
        // A plain integer, not an expression with constants like the state values below. Zero or
        // less turns the fade off, and text without a number throws.
        mTimer.mResetMs = ParseDecimalInt(reset->value());
        if (context.mRecordUsedComponents)
            context.mUsedComponentNames.insert(std::string(element->name()) + "_automatic-reset-ms");
    }
    // Reads one state's value, either directly as a normalised number or as an item index of a
    // discrete parameter. With neither attribute, out keeps its default. The separator only
    // affects the wording of the error message.
    const auto readState = [&](const char* valueName, const char* discreteName, float& out, const char* separator) {
        const auto* value = XMLUtils::FindAttribute(valueName, element, style);
        const auto* discrete = XMLUtils::FindAttribute(discreteName, element, style);
        if (value != nullptr && discrete != nullptr)
            THROW_CEXCEPTION("buttoncontrolled " + name + ": " + valueName + " and " + discreteName +
                             " are exclusive.");
        if (value != nullptr)
            out = static_cast<float>(ArithmeticExpression::Evaluate(value->value(), constants));
        if (discrete == nullptr)
            return;
        if (!IsParamDiscrete(-1))
            THROW_CEXCEPTION("buttoncontrolled " + name + ": can't use " + discreteName +
                             " with non-discrete parameter" + separator + GetParamName(-1));
        const int n = GetParamItemCount(-1);
        const double evaluated = std::trunc(ArithmeticExpression::Evaluate(discrete->value(), constants));
        // The cast to long long is made only for finite values below 1e15, which fit; anything
        // else is quoted in the message as written.
        const std::string indexText = std::isfinite(evaluated) && std::fabs(evaluated) < 1e15
                                          ? std::to_string(static_cast<long long>(evaluated))
                                          : std::string(discrete->value());
        // A negative index would write a negative value: out of range like one past the end.
        if (!std::isfinite(evaluated) || evaluated < 0.0 || evaluated >= static_cast<double>(n))
            THROW_CEXCEPTION("buttoncontrolled " + name + ": using " + discreteName + "=\"" + indexText +
                             "\" but param has " + std::to_string(n) + " discrete values.");
        // Spreads the indices evenly over 0 to 1, and IndexOf maps them back: with n = 5, index 3
        // becomes 0.75, and 5 * 0.75 = 3.75 gives 3 again. A single item maps to 0, avoiding a
        // division by zero.
        out = n > 1 ? static_cast<float>(evaluated) / static_cast<float>(n - 1) : 0.0f;
    };
    readState("state-on-value", "state-on-discrete-value", mStateOnValue, ".");
    readState("state-off-value", "state-off-discrete-value", mStateOffValue, " ");
    if (XMLUtils::FindAttribute("midi-only", element, style) != nullptr)
        mMidiOnly = XMLUtils::GetOptionalBoolAttribute("midi-only", element, style, mMidiOnly, constants);
}

// The parameter's value forced into 0 to 1, with NaN or infinity read as 0, so that comparisons
// and index calculations get a usable number.
float ButtonControlled::CurrentValue(std::int32_t paramId)
{
    const float value = GetParamController(paramId).GetValue();
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

void ButtonControlled::SetToggleState(bool on)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    // The state must change first, since SendValueToParam reads it back to choose the value.
    Button::SetToggleState(on);
    if (self != nullptr)
        SendValueToParam();
}

void ButtonControlled::SendValueToParam()
{
    const bool on = GetToggleState();
    const float plain = on ? mStateOnValue : mStateOffValue;
    // Inversion swaps only what is written to the parameter. With on = 1 and off = 0, an inverted
    // button that is on writes 0, yet the signal at the end still carries the plain 1.
    const float value = mInvert ? (on ? mStateOffValue : mStateOnValue) : plain;
    // Nothing is written or emitted when the parameter already holds the value. A "midi-only"
    // button leaves the parameter alone, so this test does not stop it from emitting again.
    if (!HasControllers() || value == CurrentValue(-1))
        return;
    const juce::Component::SafePointer<SmartComponent> self(this);
    if (!mMidiOnly)
    {
        IParameterController& controller = GetParamController(-1);
        controller.BeginEdit();
        SetActiveParamsValue(value, true);
        if (self == nullptr)
            return;
        // The controller is fetched anew, as the write may have run code that replaced it.
        GetParamController(-1).EndEdit();
    }
    EmitParameterValueChangedWithParamId(GetParamIdFromIdx(0), plain);
}

const AttributeTable& ButtonControlled::GetAttributeTable() const
{
    static const AttributeTable table("buttoncontrolled", Button::GetAttributeTable());
    return table;
}

void ButtonControlled::UpdateAfterChildrenLoading()
{
    Button::UpdateAfterChildrenLoading();
    UpdateViewFromModel(-1);
}

void ButtonControlled::UpdateViewFromModel(std::int32_t paramId)
{
    const float current = CurrentValue(paramId);
    // For a continuous parameter any value above 0 counts as on, whatever mStateOnValue says. A
    // discrete one must be on the same item: with 3 items and an on value of 1, a current value of
    // 0.5 is item 1, not 2, and does not match.
    bool match = current > 0.0f;
    if (IsParamDiscrete(paramId))
    {
        const int n = GetParamItemCount(paramId);
        match = IndexOf(mStateOnValue, n) == IndexOf(current, n);
    }
    const juce::Component::SafePointer<SmartComponent> self(this);
    if (match != GetToggleState())
    {
        EmitParameterValueChanged(current);
        if (self == nullptr)
            return;
    }
    const bool on = mInvert ? !match : match;
    if (on)
    {
        Button::SetToggleState(true);
        if (self != nullptr)
            mTimer.stopTimer();
        return;
    }
    if (mTimer.mResetMs <= 0)
    {
        Button::SetToggleState(false);
        return;
    }
    // A further off update during a fade starts it over. The step count is rounded up, so 25 ms
    // gives 3 steps. The level starts at 0 when the button is already off, which makes the first
    // tick finish at once.
    mTimer.stopTimer();
    mTimer.mRemainingSteps = static_cast<int>(std::ceil(static_cast<double>(mTimer.mResetMs) * 0.1));
    mTimer.mStartLevel = GetToggleState() ? 1.0f : 0.0f;
    if (getAlpha() != 1.0f)
        setAlpha(1.0f);
    mTimer.startTimer(std::min(mTimer.mResetMs, 10));
}

void ButtonControlled::mouseDown(const juce::MouseEvent& e)
{
    if (!IsEnabledForMouse())
        return;
    const juce::Component::SafePointer<SmartComponent> self(this);
    // Cleared on each accepted press and kept until the release, so that mouseUp also ignores a
    // click the parameter has taken.
    mClickTakenByParam = false;
    Guarded("mouseDown", [&] { mClickTakenByParam = MidiLearnHooks::PressTakenByParameter(*this, e); });
    if (self == nullptr || mClickTakenByParam)
        return;
    const bool before = GetToggleState();
    Guarded("mouseDown", [&] {
        // The virtual SetToggleState also sends the value. A momentary button flips here as well,
        // since mIsToggle is not consulted.
        if (mTrigOnMouseDown && PassesClickFilter(e))
            SetToggleState(!GetToggleState());
    });
    if (self == nullptr)
        return;
    // Called in place of Button::mouseDown, because the change on press has been handled above.
    SmartComponent::mouseDown(e);
    // A change of state has sent its value already; a second send would repeat a "midi-only" emission.
    if (self != nullptr && mTrigOnMouseDown && GetToggleState() == before)
        Guarded("mouseDown", [&] { SendValueToParam(); });
}

void ButtonControlled::mouseUp(const juce::MouseEvent& e)
{
    if (!IsEnabledForMouse() || mClickTakenByParam)
        return;
    const juce::Component::SafePointer<SmartComponent> self(this);
    const bool before = GetToggleState();
    Button::mouseUp(e);
    // A changed state has already sent its value through SetToggleState, and a toggle that reacts
    // to the press did its work in mouseDown. In the remaining cases the value is sent again,
    // which brings a parameter that has drifted from the shown state back in line.
    if (self == nullptr || GetToggleState() != before || (IsToggle() && mTrigOnMouseDown) ||
        (mDebugToolAttached && e.mods.isAltDown()))
        return;
    Guarded("mouseUp", [&] { SendValueToParam(); });
}

void ButtonControlled::PaintComponent(juce::Graphics& g)
{
    Button::PaintComponent(g);
    // Drawn after the button so that the overlay lies on top of it.
    if (IsEnabledForMouse())
        MidiLearnHooks::PaintOverlay(*this, g, GetImageForState(GetToggleState()), getLocalBounds().toFloat());
}

bool ButtonControlled::CreateSignal(const std::string& name)
{
    return Button::CreateSignal(name);
}

bool ButtonControlled::CreateSlot(const std::string& name)
{
    return Button::CreateSlot(name);
}
} // namespace JuceVelmoraLib
