#pragma once

// The item button of the filled filter lists: a toggle button whose text can be typed in place (when it is
// editable, releasing the mouse opens a text field over its text), whose long texts are shown cut in the
// middle, and which can carry a small delete glyph on its right side.

#include "jucevelmoralib/src/DeclarativeUI/MouseGroup.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace JuceVelmoraLib
{
class TextBox;

class EditableButton : public Button, public MouseEnterGroup, public juce::TextEditor::Listener
{
public:
    static constexpr const char* kDeleteGlyph = "\xee\xa4\x85"; // U+E905
    static constexpr const char* kAllowedChars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";

    EditableButton(const std::string& name, bool editable);
    ~EditableButton() override;

    // The "editablebutton" element.
    static EditableButton* Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context);

    // The text shown for a limit: whole when it has at most limit bytes, else its first limit - 4 bytes, "..."
    // and its last 4 bytes, each cut moved to a UTF-8 sequence boundary (the first backwards, the last
    // forwards).
    static std::string ShortenText(const std::string& text, int limit);

    void SetEditable(bool editable);
    bool IsEditable() const { return mEditable; }
    void AddDeleteButton(const std::string& glyph);
    // Deletes the delete glyph button, when there is one.
    void RemoveDeleteButton();
    virtual std::string GetDisplayedText() const;

    void SetMaxVisibleChars(int count) { mMaxVisibleChars = count; }
    void SetEditRestriction(int maxLength, const std::string& allowed);
    // The add element (" + ") of a list, whose text the user may type in place.
    void SetIsAddElement(bool add) { mIsAddElement = add; }
    bool IsAddElement() const { return mIsAddElement; }

    bool IsEditing() const;
    TextBox* GetEditorBox() const { return mEditor.get(); }
    Button* GetDeleteButton() const { return mDeleteButton.get(); }
    int GetMaxLength() const { return mMaxLength; }

    void SetText(const std::string& text) override;
    std::string GetText() const override;
    bool HasText(const std::string& text) const override;

    void mouseExit(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void LayoutChildren() override;
    void MouseEnteredGroup(const juce::MouseEvent& e) override;
    void MouseExitedGroup(const juce::MouseEvent& e) override;

    void textEditorTextChanged(juce::TextEditor&) override {}
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    // Opens the editor over the text, as releasing the mouse on an editable button does.
    void StartEditing();

private:
    void CreateEditor();
    void EndEdit();
    juce::Colour EffectiveTextColour() const;

    std::unique_ptr<TextBox> mEditor;
    std::unique_ptr<Button> mDeleteButton;
    int mMaxVisibleChars = 0;
    std::string mFullText;
    bool mSettingText = false;
    int mMaxLength = 0;
    std::string mAllowedChars;
    bool mEditable = false;
    bool mRespectTextDisplay = false;
    bool mIsAddElement = false;
};
} // namespace JuceVelmoraLib
