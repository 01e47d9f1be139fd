#pragma once

// The editable text field: idle it shows its text through its drawable or an embedded editor laid over the
// text area; while the user edits, the editor holds the keyboard focus. It owns when editing starts and ends,
// how text is committed, restored or validated, the input filters of its data types, the decimal and
// hexadecimal forms, the editing colours and the shortening of a text that does not fit.
//
// A box with a password character never lets its drawable, tooltip or accessibility title carry the text.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class TextBox;

// Ends the owner's editing when the user clicks anywhere else on the desktop.
class GlobalMouseHandler : public juce::MouseListener
{
public:
    explicit GlobalMouseHandler(TextBox& owner) : mOwner(owner) {}
    ~GlobalMouseHandler() override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    TextBox& mOwner;
};

// A click that gave the owner's editor the focus while its window had none (a window manager that focuses on
// click takes the window's focus away for a moment): once the window has the focus back, the toolkit gives it to
// the component focused before the click; this gives it to the editor again, unless the user clicked elsewhere
// since.
class WindowFocusWait : public juce::FocusChangeListener
{
public:
    explicit WindowFocusWait(TextBox& owner) : mOwner(owner) {}
    ~WindowFocusWait() override;
    void Start();
    void Stop();
    void globalFocusChanged(juce::Component* focused) override;

private:
    TextBox& mOwner;
    bool mWaiting = false;
    juce::Time mClick;
};

// While the owner's editor has the focus: a window whose focus the toolkit had not heard of yet when the editor
// took it (a window manager that focuses on click) gets its notice later, and the toolkit then gives the focus
// to the component focused when the window last lost it, without telling the editor. This gives the focus back
// to the editor. Every other way the focus leaves the editor tells it, and ends the watch.
class UntoldFocusLossWatch : public juce::FocusChangeListener
{
public:
    explicit UntoldFocusLossWatch(TextBox& owner) : mOwner(owner) {}
    ~UntoldFocusLossWatch() override;
    void Start();
    void Stop();
    void globalFocusChanged(juce::Component* focused) override;

private:
    TextBox& mOwner;
    bool mWatching = false;
};

// Deletes forbidden characters and keeps the editor within its maximum length.
class RemoveCharactersFilter : public juce::TextEditor::InputFilter
{
public:
    RemoveCharactersFilter(juce::String characters, int maximumLength)
        : mCharacters(std::move(characters)), mMaximumLength(maximumLength)
    {
    }
    juce::String filterNewText(juce::TextEditor& editor, const juce::String& newInput) override;

private:
    juce::String mCharacters;
    int mMaximumLength = 0;
};

struct TextBoxAttributes
{
    int mDataType = 0;
    bool mEditable = false;
    bool mUseIBeamCursor = false;
    bool mShowScrollbar = false;
    int mScrollbarWidth = -1;
    bool mMultiLine = false;
    bool mReturnStartsNewLine = false;
    bool mImmediateTextUpdate = true;
    juce::juce_wchar mPasswordChar = 0;
    int mMaxLength = 0;
    juce::Colour mHighlightColour {DeclarativeUI::SmartComponent::kUnsetColour};
    juce::Colour mHighlightedTextColour {DeclarativeUI::SmartComponent::kUnsetColour};
    juce::Colour mFocusedBorderColour {DeclarativeUI::SmartComponent::kUnsetColour};
    std::string mEmptyText;
    bool mForceEmptyText = false;
    int mDiscreteOffset = 0;
    bool mJustifyTextEditor = false;
    bool mHideEditorIfNotFocused = false;
    bool mDontEditOnSimpleClick = false;
    bool mFitToText = false;
};

class TextBox : public DeclarativeUI::SmartComponent, public juce::TextEditor::Listener
{
public:
    enum DataType : int
    {
        kString = 0,
        kFilename = 1,
        kLimitedString = 2,
        kDec = 3,
        kHex = 4
    };

    enum class NumberRead
    {
        Ok,
        Unreadable,
        TooBig
    };
    // The leading unsigned number of the text as strtoul reads it (blanks, "+", for base 16 an optional
    // "0x"); a "-" is unreadable, and a value beyond 32 bits is clamped to 4294967295.
    static NumberRead ReadUnsigned32(const std::string& text, int base, std::uint32_t& value);
    // In decimal, or in lower-case hexadecimal after "0x".
    static std::string NumberText(std::uint32_t value, bool hex);

    TextBox(const std::string& name, const TextBoxAttributes& attributes);
    ~TextBox() override;

    // The "textbox" element: a bound box when it has "param", else a plain one.
    static TextBox* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                           DeclarativeUI::SShared& context);
    // Throws CException on a bad attribute.
    static void GetTextBoxAttribute(TextBoxAttributes& record, const rapidxml::xml_node<char>* element,
                                    DeclarativeUI::SShared& context);

    const AttributeTable& GetAttributeTable() const override;

    // ---- virtual operations ----
    virtual void SetTextBoxText(const std::string& text);
    virtual void SetValidateOnFocusLoss(bool validate) { mValidateOnFocusLoss = validate; }
    virtual void OnEditingFinished(bool validated);
    virtual void UpdateEditorTitle();
    virtual void ApplyText(const std::string& text);
    virtual void OnTextCommitted();

    // ---- public operations ----
    void SetEditing(bool editing);
    void ApplyEditingColours(bool editing);
    void FocusAndSelectAll();
    void MoveCaretToEnd();
    void CommitText();
    void CommitAndStopEditing();
    void SetEditable(bool editable);
    bool IsEditable() const;
    void SetEmptyText(const std::string& text);
    std::string FilterInputText(const std::string& text, int dataType);
    void SetInputRestrictions(int maximumLength, const juce::String& allowedCharacters);
    // The text shortened with "..." to the editor's width.
    std::string EllipsizeToEditorWidth(const std::string& text);

    bool IsEditing() const { return mEditing; }
    bool IsPasswordBox() const { return mEditor.getPasswordCharacter() != 0; }
    juce::TextEditor& GetEditor() { return mEditor; }
    bool EditorHasFocus() const;

    // ---- toolkit and component hooks ----
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void enablementChanged() override;
    void focusGained(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void SetAccessibilityTexts(const std::string& title, const std::string& description, const std::string& help,
                               bool notify) override;
    void SetTextColour(juce::Colour colour) override;
    void SetFont(const juce::Font& font, bool withSize) override;
    bool CreateSignal(const std::string& name) override;
    bool CreateSlot(const std::string& name) override;

    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    class TextBoxAH : public juce::AccessibilityHandler
    {
    public:
        explicit TextBoxAH(TextBox& box);
    };

protected:
    void ApplyForceEmptyText();
    void EmitCurrentlyEditing(bool editing);
    // The drawable paints the text only while idle, never the text of a password box.
    void SetDrawableTextShown(bool shown);

    int mDataType = kString;
    juce::TextEditor mEditor;
    bool mEditable = false;
    bool mShowScrollbar = false;
    int mScrollbarWidth = -1;
    bool mInWheelMove = false;
    std::string mEmptyText;
    bool mForceEmptyText = false;
    std::string mFullText;
    bool mImmediateTextUpdate = true;
    bool mSelectAllOnEdit = true;
    bool mEditOnFocusGained = true;
    int mDiscreteOffset = 0;
    bool mTextEllipsized = false;
    bool mJustifyTextEditor = false;
    bool mHideEditorIfNotFocused = false;
    bool mEditing = false;
    bool mFitToText = false;
    bool mDontEditOnSimpleClick = false;
    bool mValidateOnFocusLoss = false;
    bool mEditGestureAllowed = true;
    juce::Colour mFocusedBorderColour {kUnsetColour};
    juce::Colour mIdleBorderColour {kUnsetColour};
    juce::Colour mIdleBackgroundColour {kUnsetColour};
    GlobalMouseHandler mGlobalMouseHandler {*this};
    WindowFocusWait mWindowFocusWait {*this};
    UntoldFocusLossWatch mUntoldFocusLossWatch {*this};
    // Whether the editor was told it has the focus, and not told since that it lost it.
    bool mEditorFocused = false;

    std::unique_ptr<DeclarativeUI::Signal<void()>> mReturnKeyPressed;
    std::unique_ptr<DeclarativeUI::Signal<void()>> mEscapeKeyPressed;
    std::unique_ptr<DeclarativeUI::Signal<void()>> mTextEditorFocusLost;
    std::unique_ptr<DeclarativeUI::Signal<void(std::int32_t)>> mCurrentlyEditing;
    DeclarativeUI::Signal<void(const std::string&)> mTextValidatedSignal;

private:
    friend class GlobalMouseHandler;
    friend class WindowFocusWait;
    friend class UntoldFocusLossWatch;
    // The editor takes the keyboard focus; answers whether it has it.
    bool GrabEditorFocus();
};
} // namespace JuceVelmoraLib
