/*
 * Passes the calls of two prompt interfaces on to a text-input popup and a message popup that it
 * does not own. Both are held as safe pointers, which turn null when a popup is deleted, so the
 * calls test them first and then do nothing.
 */
#include "jucevelmoralib/src/PresetBrowser/BrowserPopupPrompts.h"

#include "jucevelmoralib/src/widgets/text/TextBox.h"

namespace JuceVelmoraLib
{
BrowserPopupPrompts::BrowserPopupPrompts(TextInputPopup* textInput, MessagePopup* message)
    : mTextInput(textInput), mMessage(message)
{
}

void BrowserPopupPrompts::SetTitle(const std::string& title, const std::string& iconText)
{
    if (mTextInput == nullptr)
        return;
    mTextInput->SetTitle(title);
    if (mTextInput->mTitleIconElement != nullptr)
        mTextInput->mTitleIconElement->SetText(iconText);
}

void BrowserPopupPrompts::SetText(const std::string& text, int maxLength, const std::string& allowedCharacters)
{
    if (mTextInput == nullptr || mTextInput->GetTextBox() == nullptr)
        return;
    TextBox& box = *mTextInput->GetTextBox();
    box.SetInputRestrictions(maxLength, juce::String::fromUTF8(allowedCharacters.c_str()));
    box.SetTextBoxText(text);
}

// shared_from_this needs this object to be owned by a std::shared_ptr already; otherwise it
// throws. The popup owns the prompts through the action while the prompts merely observe the
// popup, so no ownership cycle arises.
void BrowserPopupPrompts::SetConfirmAction(std::function<bool(const std::string&)> action)
{
    if (mTextInput == nullptr)
        return;
    // The popup's action keeps these prompts, which its refusals are shown through, alive.
    mTextInput->mAcceptAction = [keep = shared_from_this(), action = std::move(action)](const std::string& text) {
        // With an empty action the answer is true, whatever the text.
        return action ? action(text) : true;
    };
}

void BrowserPopupPrompts::ResetCancelAction()
{
    if (mTextInput != nullptr)
        mTextInput->SetOnCancel({});
}

void BrowserPopupPrompts::Show()
{
    if (mTextInput != nullptr)
        mTextInput->Show();
}

void BrowserPopupPrompts::ShowMessage(int kind, const std::string& title, const std::string& message)
{
    if (mMessage == nullptr)
        return;
    mMessage->SetType(kind);
    mMessage->SetTitle(title);
    mMessage->SetMessage(message);
    mMessage->SetButton(
        0, "Ok", [] { return true; }, true, true);
    mMessage->Show();
}
} // namespace JuceVelmoraLib
