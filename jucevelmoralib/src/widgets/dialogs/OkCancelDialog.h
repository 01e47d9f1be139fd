#pragma once

// The dialog that asks for a name and a confirmation: 600 x 130, modal, "Ok", "Cancel" and a hidden "Don't
// show this again". "Ok" closes only when every editor and combo box holds a valid name; otherwise the reason
// shows in red and "Ok" stays disabled until the text changes.

#include "jucevelmoralib/src/widgets/dialogs/VelmoraDialog.h"

#include <string>

namespace JuceVelmoraLib
{
class OkCancelDialog : public VelmoraDialog
{
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 130;
    static constexpr int kNameLength = 32;
    enum ButtonIndex : int
    {
        kDontShowAgain = 0,
        kCancel = 1,
        kOk = 2
    };

    // Empty texts take the defaults.
    OkCancelDialog(const std::string& name, const std::string& message, Action okAction, const std::string& okText = {},
                   const std::string& cancelText = {}, Action extraAction = {}, const std::string& extraText = {});

    // The "okcanceldialog" element; throws CException without "window-title".
    static OkCancelDialog* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                  DeclarativeUI::SShared& context);

    void SetMessage(const std::string& text, int height) override;
    void ShowError(const std::string& text) override { ShowError(text, false); }
    void ShowError(const std::string& text, bool enableOk);
    virtual void AddNameEditor(const std::string& name, const std::string& labelText, const std::string& initialText);

    // The name check; a failure shows its reason and disables "Ok".
    bool CheckName(const std::string& text);
    bool ValidateEditors();

    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor&) override {}
    void comboBoxChanged(juce::ComboBox* comboBox) override;
    void buttonClicked(juce::Button* button) override;
};
} // namespace JuceVelmoraLib
