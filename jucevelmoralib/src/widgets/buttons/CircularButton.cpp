/*
 * Steps a discrete parameter through its values with each click, leaving out a set of skipped
 * ones. Press and release only switch the button's look through Button::SetToggleState; the
 * writing is done by Step, which turns the parameter's value into an index, asks NextIndex for the
 * following one and writes it back as a fraction. The skipped set is filled from XML at creation
 * and can change later through a slot.
 */
#include "jucevelmoralib/src/widgets/buttons/CircularButton.h"

#include "jucevelmoralib/src/DeclarativeUI/MidiLearnHooks.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonControlled.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

CircularButton::CircularButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               std::int32_t paramId, int step, bool wrap, std::unordered_set<int>&& skipped)
    : Button(name, false), IViewControlled(generator, paramId, this), mStep(step), mWrap(wrap),
      mSkipped(std::move(skipped))
{
    const int n = GetParamController(-1).GetItemCount();
    // Computed in 64 bits and signed, so an item count of 0 gives -1 and throws even with nothing
    // skipped. With 4 values, 3 may be skipped and 4 may not. Entries outside the range count as
    // well.
    if (static_cast<long long>(mSkipped.size()) > static_cast<long long>(n) - 1)
        THROW_CEXCEPTION("[CircularButton] You should not skip as many values as the number of discrete values of the "
                         "parameter controlled");
}

CircularButton::~CircularButton()
{
    DisconnectAll();
}

// The caller owns the result. A unique_ptr holds the button until the end, so a throw in a later
// step frees it.
CircularButton* CircularButton::Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(element, title, context);
    const ToggleAttributes toggle = GetToggleAttribute(element, context);
    const Node* style = context.GetPredefinedStyleNode(element);
    const auto& constants = context.mDoubleConstants;
    const int step = XMLUtils::GetOptionalAttributeWithMax<int>("step", element, style, 1, constants,
                                                                std::numeric_limits<int>::max());
    const bool wrap = XMLUtils::GetOptionalBoolAttribute("wrap", element, style, true, constants);
    std::unordered_set<int> skipped;
    const std::string list = XMLUtils::GetOptionalStringAttribute(context, "values-skipped", element, style, "");
    size_t start = 0;
    while (start <= list.size())
    {
        // A missing comma gives the end of the list, after which start passes size() and the loop
        // ends. Empty entries are dropped, so "1,,3" yields 1 and 3, while text that is no number
        // throws.
        const size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start)
            skipped.insert(ParseDecimalInt(list.substr(start, comma - start)));
        start = comma + 1;
    }
    auto button = std::make_unique<CircularButton>(title, parameters.mGenerator, parameters.mParamId, step, wrap,
                                                   std::move(skipped));
    button->SetToggleAttributes(toggle);
    DeclarativeUI::ReadViewParamAttributes(element, title, context, parameters, *button, false);
    button->InitMidiAssignables(context.mMidiConfigManager, button.get());
    DeclarativeUI::ApplyParametersAttributes(*button, *button, context.mParamTooltipManager, parameters);
    return button.release();
}

// Returns the index to go to, or -1 if no value is left. n must be above 0 because of the modulo.
// With n = 5, step 1 and wrap, index 4 leads to 0, and to 1 if 0 is skipped.
int CircularButton::NextIndex(int current, int n) const
{
    const int last = n - 1;
    // With wrap the step is reduced modulo n, keeping its sign; without wrap the whole step is clamped. The sum is
    // taken in 64 bits, so it cannot overflow.
    const long long step = mWrap ? mStep % n : static_cast<long long>(mStep);
    // Adding n before the second modulo handles negative sums: with n = 5, -1 becomes 4.
    const auto move = [&](long long index) {
        return static_cast<int>(mWrap ? ((index % n) + n) % n : std::clamp<long long>(index, 0, last));
    };
    // Counted again on every call, since the slot can add indices after the constructor's check.
    // Those outside the range do not use up a value.
    int skippedInRange = 0;
    for (const int skipped : mSkipped)
        if (skipped >= 0 && skipped < n)
            ++skippedInRange;
    if (skippedInRange >= n)
        return -1;
    int index = move(current + step);
    // Past a skipped value the search goes on one by one in the step's direction, not by whole
    // steps. A step of 0 searches downwards.
    const int direction = mStep < 1 ? -1 : 1;
    // At most one walk over every value.
    for (int moves = 0; mSkipped.count(index) != 0; ++moves)
    {
        if (moves >= n)
            return -1;
        const int next = move(static_cast<long long>(index) + direction);
        if (next == index)
            break;
        index = next;
    }
    return index;
}

// Returns whether a value was written.
bool CircularButton::Step()
{
    const int n = GetParamItemCount(-1);
    if (n <= 0)
    {
        CLOG_AT("param", LogLevel::Error, "Parameter is not discrete for circular button");
        return false;
    }
    const float raw = GetParamController(-1).GetValue();
    // A value that is not finite counts as 0, so the cast below is well defined.
    const float value = std::isfinite(raw) ? std::clamp(raw, 0.0f, 1.0f) : 0.0f;
    // Splits 0..1 into n equal parts: with n = 5, 0.5 gives index 2, and 1.0 gives 5, which is
    // clamped to 4.
    const int current = std::clamp(static_cast<int>(static_cast<float>(n) * value), 0, n - 1);
    const int index = NextIndex(current, n);
    if (index < 0)
    {
        CLOG_AT("param", LogLevel::Error,
                "Every value of circular button " + GetNameUtf8() + " is skipped: nothing written");
        return false;
    }
    const int last = n - 1;
    // Spreads the indices over 0..1 with both ends included. With n = 5, index 3 is written as
    // 0.75 and reads back as 3.75, cut to 3 again.
    const float next = last > 0 ? static_cast<float>(index) / static_cast<float>(last) : 0.0f;
    const juce::Component::SafePointer<SmartComponent> self(this);
    GetParamController(-1).BeginEdit();
    SetActiveParamsValue(next, true);
    // Writing the value may delete the button, after which no member may be touched. The value was
    // written, so the result is still true.
    if (self == nullptr)
        return true;
    GetParamController(-1).EndEdit();
    EmitParameterValueChangedWithParamId(GetParamIdFromIdx(0), next);
    return true;
}

void CircularButton::mouseDown(const juce::MouseEvent& e)
{
    if (!IsEnabledForMouse())
        return;
    const juce::Component::SafePointer<SmartComponent> self(this);
    // Cleared on each press, so that an earlier press taken by MIDI assignment does not swallow
    // this one's release.
    mClickTakenByParam = false;
    Guarded("mouseDown", [&] { mClickTakenByParam = MidiLearnHooks::PressTakenByParameter(*this, e); });
    if (self == nullptr || mClickTakenByParam)
        return;
    Guarded("mouseDown", [&] {
        Button::SetToggleState(true);
        if (self != nullptr && mTrigOnMouseDown)
            Step();
    });
    // Goes straight to SmartComponent, bypassing Button::mouseDown, which could flip the state
    // just set.
    if (self != nullptr)
        SmartComponent::mouseDown(e);
}

void CircularButton::mouseUp(const juce::MouseEvent& e)
{
    if (!IsEnabledForMouse() || mClickTakenByParam)
        return;
    const juce::Component::SafePointer<SmartComponent> self(this);
    Guarded("mouseUp", [&] {
        Button::SetToggleState(false);
        // Steps on release only if the press did not, so one click moves one step. An Alt-click
        // with the debug tool attached changes nothing.
        if (self != nullptr && !mTrigOnMouseDown && !(mDebugToolAttached && e.mods.isAltDown()))
            Step();
    });
    if (self != nullptr)
        SmartComponent::mouseUp(e);
}

void CircularButton::PaintComponent(juce::Graphics& g)
{
    Button::PaintComponent(g);
    // The overlay comes after the button's painting to lie on top, and gets the same image that
    // was just drawn.
    if (IsEnabledForMouse())
        MidiLearnHooks::PaintOverlay(*this, g, GetImageForState(GetToggleState()), getLocalBounds().toFloat());
}

bool CircularButton::CreateSignal(const std::string& name)
{
    return Button::CreateSignal(name);
}

bool CircularButton::CreateSlot(const std::string& name)
{
    if (name != "SetValueSkipped")
        return Button::CreateSlot(name);
    // Flag 1 skips the value and any other flag allows it again. The index is not checked here,
    // which NextIndex allows for.
    RegisterSlot<void(std::int32_t, std::int32_t)>(name, [this](std::int32_t index, std::int32_t flag) {
        if (flag == 1)
            mSkipped.insert(index);
        else
            mSkipped.erase(index);
    });
    return true;
}
} // namespace JuceVelmoraLib
