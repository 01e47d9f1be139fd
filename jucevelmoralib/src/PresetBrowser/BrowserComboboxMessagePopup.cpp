/*
 * Asks for a name in a text box and hands the answer to a callback. UpdateAfterChildrenLoading
 * wires up the combo box, its text box and the two buttons, and has to run before a name can be
 * taken. Show starts a timer whose callback puts the text box into editing; Hide stops that timer
 * and ends the editing. The Ok button and the Return key both end in Accept, the one place where
 * mAcceptAction is called.
 */
#include "jucevelmoralib/src/PresetBrowser/BrowserComboboxMessagePopup.h"

#include "jucevelmoralib/src/PresetBrowser/BrowserCombobox.h"
#include "jucevelmoralib/src/Utils/NameCharacters.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "basictools/CException.h"

#include <memory>

namespace JuceVelmoraLib
{
namespace
{

bool NoModifiers(const juce::KeyPress& key)
{
    const juce::ModifierKeys modifiers = key.getModifiers();
    return !modifiers.isShiftDown() && !modifiers.isCtrlDown() && !modifiers.isAltDown();
}
} // namespace

BrowserComboboxMessagePopup::BrowserComboboxMessagePopup(const std::string& name)
    : ATopLevelComponent(name, CloseOnEscape | DarkeningParent | CenterOnOpening)
{
}

// Unhooks this popup from the buttons, the combo box and the text box, so that none of them calls
// a listener that no longer exists.
BrowserComboboxMessagePopup::~BrowserComboboxMessagePopup()
{
    stopTimer();
    for (ButtonSlot& slot : mButtons)
        if (slot.button != nullptr)
            slot.button->RemoveListener(this);
    if (mComboBox != nullptr)
    {
        mComboBox->RemoveListener(this);
        if (TextBox* box = mComboBox->GetTextBox())
            box->RemoveListener(this);
    }
}

BrowserComboboxMessagePopup* BrowserComboboxMessagePopup::Create(const rapidxml::xml_node<char>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::SShared& context)
{
    return CreateHiddenPopup<BrowserComboboxMessagePopup>(element, name, context);
}

TextBox* BrowserComboboxMessagePopup::GetTextBox() const
{
    return mComboBox != nullptr ? mComboBox->GetTextBox() : nullptr;
}

void BrowserComboboxMessagePopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    InitChildren();
    mComboBox = dynamic_cast<BrowserCombobox*>(FindChild(kComboName, true));
    if (mComboBox == nullptr)
        THROW_CEXCEPTION("Missing mandatory BrowserCombobox in BrowserComboboxMessagePopup");
    SetButton(
        0, "Ok",
        [this] {
            Accept();
            return true;
        },
        true, true);
    SetButton(
        1, "Cancel", [] { return true; }, true, true);
    mComboBox->AddListener(this);
    if (TextBox* box = GetTextBox())
    {
        box->AddListener(this);
        box->SetInputRestrictions(kMaxTextLength, NameCharacters);
    }
    if (IButton* ok = mButtons[0].button)
        ok->AddListener(this);
}

void BrowserComboboxMessagePopup::Accept()
{
    const TextBox* box = GetTextBox();
    const std::string text = box != nullptr ? box->GetText() : std::string();
    // A copy: the action may ask for the next name, which replaces it.
    const std::function<void(const std::string&)> accept = mAcceptAction;
    // With a default of "My Pack", an empty box yields "My Pack" and a box holding "Bass" yields
    // "Bass"; without an action the text is dropped.
    if (accept)
        accept(text.empty() ? mDefaultText : text);
}

void BrowserComboboxMessagePopup::LayoutChildren()
{
    if (mResizing)
        return;
    ATopLevelComponent::LayoutChildren();
    UpdateMarginHeight();
}

void BrowserComboboxMessagePopup::Show()
{
    ATopLevelComponent::Show();
    if (GetTextBox() != nullptr)
        startTimer(kEditDelayMs);
}

void BrowserComboboxMessagePopup::Hide()
{
    stopTimer();
    ATopLevelComponent::Hide();
    if (TextBox* box = GetTextBox())
        box->SetEditing(false);
}

void BrowserComboboxMessagePopup::timerCallback()
{
    // JUCE timers repeat until stopped, so without this the caret would jump to the end every 500
    // ms while the user types.
    stopTimer();
    TextBox* box = GetTextBox();
    if (box == nullptr)
        return;
    box->SetEditing(true);
    box->MoveCaretToEnd();
}

bool BrowserComboboxMessagePopup::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey && NoModifiers(key))
    {
        // Passing this popup itself gets through the name check in onReturnKey. Return with Shift,
        // Ctrl or Alt goes on to the base class instead.
        onReturnKey(this);
        return true;
    }
    return ATopLevelComponent::keyPressed(key);
}

void BrowserComboboxMessagePopup::onSmartComponentClicked(DeclarativeUI::SmartComponent* component,
                                                          const juce::MouseEvent&)
{
    // Clicks in the combo box or its text box can arrive here too, because this popup listens to
    // both; they are not button presses.
    if (component != mComboBox && component != GetTextBox())
        OnButtonClicked(component);
}

void BrowserComboboxMessagePopup::onReturnKey(DeclarativeUI::SmartComponent* component)
{
    const TextBox* box = GetTextBox();
    if (component == nullptr || (component->GetNameUtf8() != GetNameUtf8() &&
                                 (box == nullptr || component->GetNameUtf8() != box->GetNameUtf8())))
        return;
    // The accept action is outside code that may delete this popup, so Hide runs only if the popup
    // still exists.
    const SafePointer<BrowserComboboxMessagePopup> self(this);
    Accept();
    if (self != nullptr)
        Hide();
}
} // namespace JuceVelmoraLib
