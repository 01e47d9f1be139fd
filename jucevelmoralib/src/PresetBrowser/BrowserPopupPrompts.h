#pragma once

// The shared "TextInputPopup" and "MessagePopup" as the browser controller's prompts drive them (the new-bank
// prompt of the row menu and its refusals). Held by a shared pointer: a confirmation the text popup keeps holds
// the prompts alive, and a popup that is gone is left alone.

#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace JuceVelmoraLib
{
class BrowserPopupPrompts : public ITextInputPrompt,
                            public IMessageReport,
                            public std::enable_shared_from_this<BrowserPopupPrompts>
{
public:
    // Either popup may be null: its calls then do nothing.
    BrowserPopupPrompts(TextInputPopup* textInput, MessagePopup* message);

    // ---- ITextInputPrompt ----
    void SetTitle(const std::string& title, const std::string& iconText) override;
    void SetText(const std::string& text, int maxLength, const std::string& allowedCharacters) override;
    void SetConfirmAction(std::function<bool(const std::string&)> action) override;
    void ResetCancelAction() override;
    void Show() override;

    // ---- IMessageReport: a one-button message of the kind ----
    void ShowMessage(int kind, const std::string& title, const std::string& message) override;

private:
    juce::Component::SafePointer<TextInputPopup> mTextInput;
    juce::Component::SafePointer<MessagePopup> mMessage;
};
} // namespace JuceVelmoraLib
