/*
 * Edits one MIDI assignment through a channel menu, a CC box and two range sliders, each holding
 * the (CC, channel) slot it stands for. A new channel or CC ends in MoveAssignment, which frees
 * the old and the target slot, assigns the parameter to the new one and then writes the range
 * back. The sliders stay on their slot and rewrite one bound, reading the other back from the
 * manager. ReadMidiSlot is the lookup they share, and it chooses between the controller side and
 * the plug-in side.
 */
#include "jucevelmoralib/src/widgets/midi/MidiAssignmentWidgets.h"

#include "basictools/FloatToString.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
constexpr int kChannels = 16;

// Sets the flag for its scope, also when a manager call throws.
class EditingScope
{
public:
    // The destructor writes false and not the former value, so two scopes on one flag must not
    // nest.
    explicit EditingScope(bool& flag) : mFlag(flag) { mFlag = true; }
    ~EditingScope() { mFlag = false; }
    EditingScope(const EditingScope&) = delete;
    EditingScope& operator=(const EditingScope&) = delete;

private:
    bool& mFlag;
};
} // namespace

// On a miss both branches return the untouched defaults, so the sliders of an empty slot read 0
// for the minimum and 1 for the maximum.
MidiSlotReading ReadMidiSlot(const MidiConfigManager& manager, std::int32_t cc, std::int32_t channel,
                             bool controllerConfig)
{
    MidiSlotReading reading;
    if (controllerConfig)
    {
        const MidiAssignmentConfig& config = manager.GetCurrentMidiConfig(true);
        if (!config.IsAssigned(cc, channel))
            return reading;
        reading.mParamId = config.GetAssignedParamId(cc, channel);
        reading.mMin = config.GetMin(cc, channel);
        reading.mMax = config.GetMax(cc, channel);
        return reading;
    }
    const MidiAssignment assignment = manager.GetAssignment(cc, channel, false);
    if (!assignment.mFound)
        return reading;
    reading.mParamId = assignment.mParamId;
    reading.mMin = assignment.mMin;
    reading.mMax = assignment.mMax;
    return reading;
}

// Example: moving from CC 21 to CC 30, held by parameter 7, first takes parameter 7 off its slot,
// then takes the widget's own parameter off CC 21, and last assigns it to CC 30 with the range it
// had on CC 21.
void MidiAssignementWidgetBase::MoveAssignment(std::int32_t cc, std::int32_t channel, bool readTargetWithFallback,
                                               bool notifyRemovals)
{
    // Without this test, choosing the present slot would remove the assignment and build it again.
    // It also absorbs the CC box's second commit, when Return is followed by a loss of focus.
    if (mManager == nullptr || (cc == mCC && channel == mChannel))
        return;
    const std::int32_t side = mControllerConfig ? 1 : 0;
    // Both slots are read before anything is removed, since the parameter and range can no longer
    // be found under the old slot afterwards.
    const MidiSlotReading current = ReadMidiSlot(*mManager, mCC, mChannel, mControllerConfig);
    MidiSlotReading target;
    if (readTargetWithFallback)
    {
        const MidiAssignment found = mManager->GetAssignment(cc, channel, mControllerConfig);
        target.mParamId = found.mFound ? found.mParamId : -1;
    }
    else
        target = ReadMidiSlot(*mManager, cc, channel, mControllerConfig);
    {
        EditingScope editing(mEditing);
        if (target.mParamId != -1)
            mManager->SetMIDICCAssigned(target.mParamId, -1, -1, side, notifyRemovals);
        mManager->SetMIDICCAssigned(current.mParamId, -1, -1, side, notifyRemovals);
        // This call passes true whatever notifyRemovals says. The range comes after it because it
        // is stored under the new slot, which has to be assigned first.
        mManager->SetMIDICCAssigned(current.mParamId, cc, channel, side, true);
        mManager->SetMIDICCMinMax(current.mMin, current.mMax, cc, channel, mControllerConfig);
        // The widget takes the new slot after the manager calls, so an exception from one of them
        // leaves it on the old slot.
        mCC = cc;
        mChannel = channel;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The channel menu
MidiAssignementChannel::MidiAssignementChannel(std::int32_t paramId, MidiConfigManager* manager, std::int32_t cc,
                                               std::int32_t channel, bool controllerConfig)
    : MidiAssignementWidgetBase(manager, cc, channel, controllerConfig),
      SmartComponent("Channel_Selector_" + std::to_string(paramId))
{
}

void MidiAssignementChannel::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    if (!isEnabled() && !mReactToMouseWhenDisabled)
        return;
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    juce::PopupMenu menu;
    for (int n = 1; n <= kChannels; ++n)
        menu.addItem(n, juce::String(n));
    runner->ShowMenu(std::move(menu), juce::PopupMenu::Options().withTargetComponent(this).withItemThatMustBeVisible(4),
                     DeclarativeUI::WhileAlive(this, [](MidiAssignementChannel& self, int chosen) {
                         // Menu ids count from 1 and stored channels from 0: id 10 sets channel 9.
                         // The 0 that JUCE gives for a dismissed menu fails the test.
                         if (chosen >= 1 && chosen <= kChannels)
                             self.SetChannel(chosen - 1);
                     }));
}

void MidiAssignementChannel::SetChannel(std::int32_t channel)
{
    MoveAssignment(mCC, channel, true, false);
}

// ---------------------------------------------------------------------------------------------------------
// The CC box
MidiAssignementCC::MidiAssignementCC(std::int32_t paramId, MidiConfigManager* manager, std::int32_t cc,
                                     std::int32_t channel, bool controllerConfig)
    : MidiAssignementWidgetBase(manager, cc, channel, controllerConfig),
      TextBox("CC_Selector_" + std::to_string(paramId), TextBoxAttributes())
{
    // The number is drawn while the box is idle; the editor shows only while it is being edited.
    mHideEditorIfNotFocused = true;
    // Seeds the text that Escape restores before a first commit.
    mLastText = std::to_string(cc);
    SetTextBoxText(mLastText);
}

std::int32_t MidiAssignementCC::ParseCC(const std::string& text)
{
    std::int64_t value = 0;
    for (const char c : text)
    {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        // The cap keeps a long run of digits from overflowing: "99999" goes 9, 99, 999, 1000, 1000
        // and ends as 127. "12ab" gives 12, and "-5" gives 0 because it stops at the sign.
        value = std::min<std::int64_t>(value * 10 + (c - '0'), 1000);
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, 127));
}

void MidiAssignementCC::SetCC(std::int32_t cc)
{
    MoveAssignment(cc, mChannel, false, true);
}

void MidiAssignementCC::Commit()
{
    // The text is kept before the move, so a later Escape returns to what was last committed.
    mLastText = mEditor.getText().toStdString();
    SetCC(ParseCC(mLastText));
}

void MidiAssignementCC::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    TextBox::textEditorReturnKeyPressed(editor);
    Commit();
}

void MidiAssignementCC::textEditorFocusLost(juce::TextEditor& editor)
{
    TextBox::textEditorFocusLost(editor);
    Commit();
}

void MidiAssignementCC::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    TextBox::textEditorEscapeKeyPressed(editor);
    mEditor.setText(juce::String::fromUTF8(mLastText.c_str()), true);
}

// ---------------------------------------------------------------------------------------------------------
// The range sliders
MidiMinMaxSlider::MidiMinMaxSlider(std::int32_t paramId, std::int32_t bound, MidiConfigManager* manager,
                                   IParameterController* controller, std::int32_t cc, std::int32_t channel,
                                   bool controllerConfig)
    : IUncontrolledSlider("Param_" + std::to_string(paramId) + (bound == 0 ? "_Min_Slider" : "_Max_Slider")),
      mManager(manager), mController(controller), mCC(cc), mChannel(channel), mBound(bound),
      mControllerConfig(controllerConfig)
{
    Refresh();
}

void MidiMinMaxSlider::Refresh()
{
    if (mManager != nullptr)
    {
        const MidiSlotReading reading = ReadMidiSlot(*mManager, mCC, mChannel, mControllerConfig);
        // A bound other than 0 or 1 reads as 0, and SetValue writes nothing to the manager for it.
        mValue = mBound == 0 ? reading.mMin : mBound == 1 ? reading.mMax : 0.0f;
    }
    UpdateText();
}

void MidiMinMaxSlider::SetValue(float value)
{
    // NaN is caught first because clamp would let it through to lround, whose result for it is
    // unspecified.
    const float x = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // Rounds to one of the 128 MIDI steps: 0.5 * 127 = 63.5 becomes step 64, stored as 64 / 127,
    // about 0.504.
    const auto step = static_cast<std::uint8_t>(std::lround(x * 127.0f) & 0xFF);
    const float q = static_cast<float>(step) / 127.0f;
    if (mManager != nullptr && (mBound == 0 || mBound == 1))
    {
        // The manager takes both bounds in one call, so the other one is read fresh here and a
        // change made by the sibling slider is kept.
        const MidiSlotReading reading = ReadMidiSlot(*mManager, mCC, mChannel, mControllerConfig);
        if (mBound == 0)
            mManager->SetMIDICCMinMax(q, reading.mMax, mCC, mChannel, mControllerConfig);
        else
            mManager->SetMIDICCMinMax(reading.mMin, q, mCC, mChannel, mControllerConfig);
    }
    mValue = q;
    UpdateText();
}

std::string MidiMinMaxSlider::ValueText() const
{
    if (mController == nullptr)
        return {};
    // The normalised 0..1 value goes through the parameter's own mapper, so the text has the
    // parameter's scale and decimals.
    const auto& mapper = mController->GetMapper();
    std::string text = WrapperLib::FloatToString(mapper.NormalizedToMapped(mValue), mapper.GetMinDecimals());
    const std::string unit = mController->GetUnit();
    if (!unit.empty())
        text += " " + unit;
    return text;
}

void MidiMinMaxSlider::UpdateText()
{
    SetText(ValueText());
    repaint();
}
} // namespace JuceVelmoraLib
