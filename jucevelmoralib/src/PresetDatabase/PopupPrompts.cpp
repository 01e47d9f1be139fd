/*
 * Forwards the prompt and report calls of the controller's interfaces to two popups, which hold
 * all the state. The title, text and cancel steps each do nothing when the popup lacks that part,
 * so callers need no checks of their own.
 */
#include "jucevelmoralib/src/PresetDatabase/PopupPrompts.h"

#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

namespace JuceVelmoraLib
{
void TextInputPopupPrompt::SetTitle(const std::string& title, const std::string& iconText)
{
    if (mPopup.mTitleElement == nullptr)
        return;
    mPopup.mTitleElement->SetText(title);
    if (mPopup.mTitleIconElement != nullptr)
        mPopup.mTitleIconElement->SetText(iconText);
}

void TextInputPopupPrompt::SetText(const std::string& text, int maxLength, const std::string& allowedCharacters)
{
    TextBox* box = mPopup.GetTextBox();
    if (box == nullptr)
        return;
    box->SetTextBoxText(text);
    // The allowed characters arrive as UTF-8 bytes and are decoded here, so a multi-byte character
    // counts as one.
    box->SetInputRestrictions(maxLength, juce::String::fromUTF8(allowedCharacters.c_str()));
}

void TextInputPopupPrompt::SetConfirmAction(std::function<bool(const std::string&)> action)
{
    mPopup.mAcceptAction = std::move(action);
}

void TextInputPopupPrompt::ResetCancelAction()
{
    if (mPopup.mCancelAction)
        mPopup.SetOnCancel({});
}

void TextInputPopupPrompt::Show()
{
    mPopup.Show();
}

void MessagePopupReport::ShowMessage(int kind, const std::string& title, const std::string& message)
{
    mPopup.SetType(kind);
    mPopup.SetTitle(title);
    mPopup.SetMessage(message);
    mPopup.Show();
}
} // namespace JuceVelmoraLib
