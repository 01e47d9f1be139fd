/*
 * Builds the name-and-confirm dialog on top of VelmoraDialog and decides when "Ok" may go through.
 * A click on "Ok" collects the values, checks the editors and then the combo boxes, and reaches
 * the base handler only if they pass. A failed check ends in ShowError, which disables "Ok";
 * typing or choosing another valid entry enables it again.
 */
#include "jucevelmoralib/src/widgets/dialogs/OkCancelDialog.h"

#include "jucevelmoralib/src/Utils/NameCheck.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <memory>

namespace JuceVelmoraLib
{
namespace
{
bool Close(VelmoraDialog*)
{
    return true;
}

std::string OrDefault(const std::string& text, const char* fallback)
{
    return text.empty() ? fallback : text;
}
} // namespace

OkCancelDialog::OkCancelDialog(const std::string& name, const std::string& message, Action okAction,
                               const std::string& okText, const std::string& cancelText, Action extraAction,
                               const std::string& extraText)
    : VelmoraDialog(name, kWidth, kHeight, nullptr, true)
{
    SetMessage(message, -1);
    // The order of these three calls gives the buttons their indices, so it must match
    // ButtonIndex: extra 0, cancel 1, ok 2.
    AddButton(OrDefault(extraText, "Don't show this again"), std::move(extraAction));
    AddButton(OrDefault(cancelText, "Cancel"), Close);
    AddButton(OrDefault(okText, "Ok"), std::move(okAction));
    GetButton(kDontShowAgain)->setVisible(false);
}

OkCancelDialog* OkCancelDialog::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                       DeclarativeUI::SShared&)
{
    const auto* title = element->first_attribute("window-title");
    // Must stay ahead of the title->value() call below, which would dereference null for an
    // element without the attribute.
    XMLUtils::CheckRequiredAttribute(title, __FILE__, __LINE__, "window-title", "");
    const auto* label = element->first_attribute("label");
    auto dialog = std::make_unique<OkCancelDialog>(name, label != nullptr ? label->value() : "", Close, "", "", Close);
    dialog->mWindowTitle = title->value();
    return dialog.release();
}

void OkCancelDialog::SetMessage(const std::string& text, int)
{
    mDescriptionLabel.setText(juce::String::fromUTF8(text.c_str()), juce::dontSendNotification);
    // An empty message collapses the label to 0 x 0; any other text gets the dialog's width less
    // both margins and a fixed height of 50. The height argument is ignored.
    if (text.empty())
        mDescriptionLabel.setBounds(mMarginX, mVerticalGap, 0, 0);
    else
        mDescriptionLabel.setBounds(mMarginX, mVerticalGap, getWidth() - 2 * mMarginX, 50);
    LayoutChildren();
    mRowMargin = 20;
}

void OkCancelDialog::ShowError(const std::string& text, bool enableOk)
{
    if (juce::TextButton* ok = GetButton(kOk))
        ok->setEnabled(enableOk);
    VelmoraDialog::ShowError(text);
}

void OkCancelDialog::AddNameEditor(const std::string& name, const std::string& labelText,
                                   const std::string& initialText)
{
    AddTextEditor(name, labelText, initialText, 25, kNameLength, Close);
}

bool OkCancelDialog::CheckName(const std::string& text)
{
    std::string message;
    // The limit is raised to at least 0 before the cast, because a negative length such as -1
    // would turn into a huge size_t.
    if (IsValidName(text, static_cast<size_t>(std::max(mEditLength, 0)), message))
        return true;
    ShowError(message, false);
    return false;
}

bool OkCancelDialog::ValidateEditors()
{
    // Stops at the first editor that fails, so the reason on display belongs to that one.
    // mEditorExempt runs parallel to mEditorRows.
    for (size_t i = 0; i < mEditorRows.size(); ++i)
        if (!mEditorExempt[i] && !CheckName(mEditorRows[i].mEditor->getText().toStdString()))
            return false;
    return true;
}

void OkCancelDialog::textEditorTextChanged(juce::TextEditor& editor)
{
    // Any text is enough here; the real check waits for the click.
    if (editor.getText().isNotEmpty())
        if (juce::TextButton* ok = GetButton(kOk))
            ok->setEnabled(true);
}

void OkCancelDialog::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (editor.getText().isEmpty())
        return;
    if (juce::TextButton* ok = GetButton(kOk))
    {
        // A disabled JUCE button ignores triggerClick, and an earlier failed check may have left
        // "Ok" disabled.
        ok->setEnabled(true);
        ok->triggerClick();
    }
}

void OkCancelDialog::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    if (juce::TextButton* cancel = GetButton(kCancel))
        cancel->triggerClick();
}

void OkCancelDialog::comboBoxChanged(juce::ComboBox* comboBox)
{
    if (comboBox != nullptr && CheckName(comboBox->getText().toStdString()))
        if (juce::TextButton* ok = GetButton(kOk))
            ok->setEnabled(true);
}

void OkCancelDialog::buttonClicked(juce::Button* button)
{
    if (button != GetButton(kOk))
    {
        VelmoraDialog::buttonClicked(button);
        return;
    }
    // The base handler may destroy this dialog, so the pointer is tracked and the extra action is
    // copied before that call.
    const SafePointer<OkCancelDialog> self(this);
    CollectValues();
    bool valid = ValidateEditors();
    for (size_t i = 0; valid && i < mComboBoxes.size(); ++i)
        valid = CheckName(mComboBoxes[i]->getText().toStdString());
    // The extra component's action runs after the check, whatever its outcome.
    const Action extra = mExtraComponent.mAction;
    if (valid)
        VelmoraDialog::buttonClicked(button);
    // self is tested first because the members may no longer exist.
    if (self != nullptr && mExtraComponent.mComponent != nullptr && extra)
        extra(this);
}
} // namespace JuceVelmoraLib
