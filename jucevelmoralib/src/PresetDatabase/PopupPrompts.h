#pragma once
// The GUI's shared popups as the browser controller's prompts drive them: the text-input popup as the
// new-bank prompt and the message popup as the report of a refusal. Each lends itself to the menu actions
// that copy its pointer, so it lives as long as the view that made those menus.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include <functional>
#include <string>

namespace JuceVelmoraLib
{
class MessagePopup;
class TextInputPopup;

class TextInputPopupPrompt : public ITextInputPrompt
{
public:
    explicit TextInputPopupPrompt(TextInputPopup& popup) : mPopup(popup) {}

    // The title (and its icon, where the popup has one); nothing without a title element.
    void SetTitle(const std::string& title, const std::string& iconText) override;
    void SetText(const std::string& text, int maxLength, const std::string& allowedCharacters) override;
    void SetConfirmAction(std::function<bool(const std::string&)> action) override;
    void ResetCancelAction() override;
    void Show() override;

private:
    TextInputPopup& mPopup;
};

class MessagePopupReport : public IMessageReport
{
public:
    explicit MessagePopupReport(MessagePopup& popup) : mPopup(popup) {}

    // The kind's look and one "Ok" button, then the title and the message (hidden when empty).
    void ShowMessage(int kind, const std::string& title, const std::string& message) override;

private:
    MessagePopup& mPopup;
};
} // namespace JuceVelmoraLib
