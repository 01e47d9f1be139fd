/*
 * Drives the prompt from loading its children to handing over the text. UpdateAfterChildrenLoading
 * has to run first: it finds the text box, fills the two button slots and starts listening. Show
 * then arms a timer that puts the box into editing. Clicks on other components go to
 * OnButtonClicked, while Return calls the accept action directly and Escape just hides the popup
 * without calling mCancelAction itself.
 */
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"

#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "basictools/CException.h"

#include <boost/algorithm/string/trim.hpp>

#include <locale>
#include <memory>

namespace JuceVelmoraLib
{
TextInputPopup::TextInputPopup(const std::string& name) : ATopLevelComponent(name, DarkeningParent) {}

TextInputPopup::~TextInputPopup()
{
    stopTimer();
    for (ButtonSlot& slot : mButtons)
        if (slot.button != nullptr)
            slot.button->RemoveListener(this);
    if (mTextBox != nullptr)
        mTextBox->RemoveListener(this);
}

TextInputPopup* TextInputPopup::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                       DeclarativeUI::SShared& context)
{
    return CreateHiddenPopup<TextInputPopup>(element, name, context);
}

void TextInputPopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    InitChildren();
    mTextBox = dynamic_cast<TextBox*>(FindChild(kTextEntryName, true));
    if (mTextBox == nullptr)
        THROW_CEXCEPTION("Missing mandatory TextBox in TextInputPopup");
    // Returning true closes the popup, so Accept passes on the accept action's own answer and the
    // plain "Cancel" simply returns true.
    SetButton(
        0, "Ok", [this] { return Accept(); }, true, true);
    SetButton(
        1, "Cancel", [] { return true; }, true, true);
    mTextBox->AddListener(this);
}

bool TextInputPopup::Accept()
{
    // A copy: the action may prompt for the next text, which replaces it.
    const std::function<bool(const std::string&)> accept = mAcceptAction;
    if (!accept || mTextBox == nullptr)
        return true;
    return accept(EnteredText());
}

std::string TextInputPopup::EnteredText() const
{
    return mTextBox != nullptr ? boost::algorithm::trim_copy(mTextBox->GetText(), std::locale::classic())
                               : std::string();
}

void TextInputPopup::SetOnCancel(std::function<bool()> action)
{
    mCancelAction = std::move(action);
    SetButton(
        1, "Cancel",
        [this] {
            // Called through a copy, so the action may set a new mCancelAction while it is still
            // running.
            const std::function<bool()> cancel = mCancelAction;
            if (cancel)
                cancel();
            return true;
        },
        true, true);
}

void TextInputPopup::LayoutChildren()
{
    if (mResizing)
        return;
    ATopLevelComponent::LayoutChildren();
    UpdateMarginHeight();
}

void TextInputPopup::Show()
{
    ATopLevelComponent::Show();
    // Calling Show again before the delay has passed restarts it.
    if (mTextBox != nullptr)
        startTimer(kEditDelayMs);
}

void TextInputPopup::Hide()
{
    // Stopped first, so a popup hidden within the delay does not begin editing afterwards.
    stopTimer();
    ATopLevelComponent::Hide();
    if (mTextBox != nullptr)
        mTextBox->SetEditing(false);
}

void TextInputPopup::timerCallback()
{
    // A juce::Timer repeats until it is stopped; this makes the start of editing happen once per
    // Show.
    stopTimer();
    if (mTextBox == nullptr)
        return;
    mTextBox->SetEditing(true);
    mTextBox->MoveCaretToEnd();
}

void TextInputPopup::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (component != mTextBox)
        OnButtonClicked(component);
}

void TextInputPopup::onReturnKey(DeclarativeUI::SmartComponent* component)
{
    if (component != mTextBox || mTextBox == nullptr)
        return;
    const std::function<bool(const std::string&)> accept = mAcceptAction;
    // Taken before the action runs, to be compared afterwards. In that test self comes first,
    // because no member may be read once the popup is gone.
    const std::uint64_t generation = GetTypeGeneration();
    const SafePointer<TextInputPopup> self(this);
    // Return hands on the text as typed; only "Ok" trims it.
    const bool close = !accept || accept(mTextBox->GetText());
    // The action may have shown the next prompt in this popup, or taken the GUI down.
    if (self == nullptr || !close || generation != GetTypeGeneration())
        return;
    Hide();
}

bool TextInputPopup::onEscapeKey(DeclarativeUI::SmartComponent*)
{
    Hide();
    return true;
}
} // namespace JuceVelmoraLib
