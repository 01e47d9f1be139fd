/*
 * Runs in-place editing, text shortening and the delete glyph of a list item button. Releasing the
 * mouse on an editable button calls StartEditing, which builds the text field on first use and
 * lays it over the text; Return or a loss of focus takes the typed text through SetText, Escape
 * drops it, and each of them finishes in EndEdit. With a visible-character limit the button keeps
 * the full text in mFullText while the base class holds the cut one. Calls into base classes or
 * the text box may delete the button, so handlers hold a SafePointer across them.
 */
#include "jucevelmoralib/src/PresetBrowser/EditableButton.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "basictools/CLog.h"

#include <algorithm>

namespace JuceVelmoraLib
{
namespace
{
bool IsContinuationByte(char c)
{
    // The mask keeps the top two bits, which are 10 in the trailing bytes of a UTF-8 sequence. For
    // the pair C3 A9, C3 gives C0 and is a start, while A9 gives 80 and is a continuation.
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

bool IsUnset(juce::Colour colour)
{
    return colour.getARGB() == DeclarativeUI::SmartComponent::kUnsetColour;
}
} // namespace

EditableButton::EditableButton(const std::string& name, bool editable)
    : Button(name, true), MouseEnterGroup(static_cast<juce::Component&>(*this)), mEditable(editable)
{
}

EditableButton::~EditableButton()
{
    // The field must lose its listener and its parent while this object is still whole, since the
    // members are destroyed only after this body.
    if (mEditor != nullptr)
    {
        mEditor->GetEditor().removeListener(this);
        removeChildComponent(mEditor.get());
    }
}

EditableButton* EditableButton::Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context)
{
    const ToggleAttributes toggle = GetToggleAttribute(element, context);
    const Node* style = context.GetPredefinedStyleNode(element);
    const bool editable = XMLUtils::GetOptionalBoolAttribute("editable", element, style, false);
    // The unique_ptr owns the button until release, so an exception from a later setter frees it;
    // after that the caller owns it.
    auto button = std::make_unique<EditableButton>(title, editable);
    button->SetEditable(editable);
    button->SetToggleAttributes(toggle);
    button->SetBorderColour(juce::Colour(kUnsetColour));
    // No field exists yet, so the limits are only stored here and reach the field when
    // CreateEditor makes it.
    button->SetEditRestriction(32, kAllowedChars);
    button->mRespectTextDisplay = XMLUtils::GetOptionalBoolAttribute("respect-text-display", element, style, false);
    return button.release();
}

std::string EditableButton::ShortenText(const std::string& text, int limit)
{
    // The limit decides whether to cut and is no cap on the result. With limit 12, a text of 20
    // ASCII bytes keeps bytes 0 to 7 and 16 to 19 around the dots, 15 bytes in all. A limit of
    // zero or less means no cutting.
    if (limit <= 0 || text.size() <= static_cast<size_t>(limit))
        return text;
    size_t head = static_cast<size_t>(std::max(0, limit - 4));
    // Cutting inside a multi-byte character would leave invalid UTF-8, so the head gives up bytes
    // until it ends before a sequence start.
    while (head > 0 && IsContinuationByte(text[head]))
        --head;
    size_t tail = text.size() - 4;
    while (tail < text.size() && IsContinuationByte(text[tail]))
        ++tail;
    return text.substr(0, head) + "..." + text.substr(tail);
}

void EditableButton::SetText(const std::string& text)
{
    // While this flag is up, GetText and HasText answer from the base class, so a question asked
    // during the base call is about the text being shown and not about mFullText.
    mSettingText = true;
    if (mMaxVisibleChars <= 0)
        SmartComponent::SetText(text);
    else
    {
        // mFullText is filled only under a limit. A limit set after the text therefore needs
        // another SetText before GetText returns the right string.
        mFullText = text;
        SmartComponent::SetText(ShortenText(text, mMaxVisibleChars));
    }
    mSettingText = false;
}

std::string EditableButton::GetText() const
{
    if (mMaxVisibleChars > 0 && !mSettingText)
        return mFullText;
    return Button::GetText();
}

bool EditableButton::HasText(const std::string& text) const
{
    if (mMaxVisibleChars > 0 && !mSettingText)
        return mFullText == text;
    return Button::HasText(text);
}

std::string EditableButton::GetDisplayedText() const
{
    // Gives the shown text, cut or not, whereas GetText gives the full one when a limit is set.
    return Button::GetText();
}

void EditableButton::SetEditRestriction(int maxLength, const std::string& allowed)
{
    // Both values are kept even with no field present, because CreateEditor reads them later; an
    // existing field gets them at once.
    mMaxLength = maxLength;
    mAllowedChars = allowed;
    if (mEditor != nullptr)
        mEditor->SetInputRestrictions(mMaxLength, juce::String::fromUTF8(mAllowedChars.c_str()));
}

bool EditableButton::IsEditing() const
{
    return mEditor != nullptr && mEditor->isVisible();
}

juce::Colour EditableButton::EffectiveTextColour() const
{
    return GetTextColour();
}

void EditableButton::mouseUp(const juce::MouseEvent& e)
{
    // The base handler may run click listeners that delete this button, so nothing of it is
    // touched before the pointer is tested.
    const juce::Component::SafePointer<EditableButton> self(this);
    Button::mouseUp(e);
    if (self == nullptr || !mEditable)
        return;
    Guarded("mouseUp", [&] { StartEditing(); });
}

void EditableButton::StartEditing()
{
    // The button's own text is hidden so that it does not show behind the field; EndEdit turns it
    // on again in the same case.
    if (!mRespectTextDisplay)
        SetTextDisplay(false);
    if (mEditor == nullptr)
        CreateEditor();
    // The field starts at the left edge of the text and runs to the button's right edge, so
    // whatever lies left of the text stays visible.
    const int x = static_cast<int>(TextElement().GetBounds().getX());
    mEditor->setEnabled(true);
    mEditor->setVisible(true);
    mEditor->setBounds(x, 0, getWidth() - x, getHeight());
    mEditor->SetEditing(true);
    mEditor->SetTextColour(EffectiveTextColour());
    mEditor->FocusAndSelectAll();
    repaint();
}

void EditableButton::CreateEditor()
{
    // Without an inactive text colour of its own the button's current text colour serves, so the
    // field does not get the unset marker as a colour.
    const juce::Colour offText = IsUnset(mInactiveTextColour) ? EffectiveTextColour() : mInactiveTextColour;
    // The editing colour (border and caret while editing) is the off-state text colour.
    TextBoxAttributes attributes;
    attributes.mFocusedBorderColour = offText;
    mEditor = std::make_unique<TextBox>(getName().toStdString() + "_textEditor", attributes);
    // The field stays disabled and hidden until StartEditing, which also lets IsEditing rely on
    // its visibility alone.
    mEditor->setEnabled(false);
    mEditor->setVisible(false);
    mEditor->SetFont(TextElement().GetFont(), true);
    juce::TextEditor& editor = mEditor->GetEditor();
    editor.setColour(juce::TextEditor::highlightColourId, offText);
    editor.setColour(juce::TextEditor::highlightedTextColourId, mInactiveBackgroundColour.contrasting(0.8f));
    mEditor->SetBgColour(mInactiveBackgroundColour);
    mEditor->SetTextColour(EffectiveTextColour());
    mEditor->SetInputRestrictions(mMaxLength, juce::String::fromUTF8(mAllowedChars.c_str()));
    mEditor->SetEditable(mEditable);
    addChildComponent(mEditor.get());
    editor.addListener(this);
    LayoutChildren();
}

void EditableButton::SetEditable(bool editable)
{
    if (mEditor != nullptr)
    {
        // Turning editing off in the middle of an edit commits the text box and closes the field
        // first, so no open field is left on a button that is no longer editable.
        if (!editable)
        {
            mEditor->CommitText();
            mEditor->SetEditing(false);
        }
        mEditor->SetEditable(editable);
        if (!editable && mEditor->isVisible())
            EndEdit();
    }
    mEditable = editable;
}

// Closes the field and restores the button's text display. It needs an existing field, and callers
// must read the typed text beforehand because the field is emptied here, without notifying its
// listeners.
void EditableButton::EndEdit()
{
    if (mRespectTextDisplay)
    {
        if (!GetTextDisplay())
            SetText("");
    }
    else
        SetTextDisplay(true);
    mEditor->setEnabled(false);
    mEditor->setVisible(false);
    mEditor->GetEditor().setText({}, false);
    mEditor->SetEditing(false);
    LayoutChildren();
    repaint();
}

void EditableButton::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (mEditor == nullptr)
        return;
    const juce::Component::SafePointer<EditableButton> self(this);
    Guarded("textEditorReturnKeyPressed", [&] {
        // The text box commits first; its own call, which comes after, finds it disabled by the edit's end.
        mEditor->textEditorReturnKeyPressed(editor);
        if (self == nullptr || mEditor == nullptr)
            return;
        // The text is read before EndEdit, which clears the field; read afterwards it would be
        // empty.
        const std::string typed = editor.getText().toStdString();
        SetText(typed);
        EndEdit();
        SetToggleState(false);
    });
}

void EditableButton::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    if (mEditor == nullptr || !mEditor->isVisible())
        return;
    const juce::Component::SafePointer<EditableButton> self(this);
    Guarded("textEditorEscapeKeyPressed", [&] {
        mEditor->textEditorEscapeKeyPressed(editor);
        if (self == nullptr || mEditor == nullptr)
            return;
        // The typed text is not passed to SetText, so the button keeps its earlier text unless
        // EndEdit itself blanks it.
        EndEdit();
        SetToggleState(false);
    });
}

void EditableButton::textEditorFocusLost(juce::TextEditor& editor)
{
    // A focus loss reported after EndEdit has hidden the field is ignored; otherwise the emptied
    // field would be stored as the new text.
    if (mEditor == nullptr || !mEditor->isVisible())
        return;
    const juce::Component::SafePointer<EditableButton> self(this);
    Guarded("textEditorFocusLost", [&] {
        mEditor->textEditorFocusLost(editor);
        if (self == nullptr || mEditor == nullptr)
            return;
        const std::string typed = editor.getText().toStdString();
        SetText(typed);
        EndEdit();
        SetToggleState(false);
    });
}

void EditableButton::AddDeleteButton(const std::string& glyph)
{
    // A second call changes nothing, even with another glyph; RemoveDeleteButton has to come
    // first.
    if (mDeleteButton != nullptr)
        return;
    mDeleteButton = std::make_unique<Button>(getName().toStdString() + " delete", false);
    // The glyph takes no clicks itself, so a press on it arrives at this button.
    mDeleteButton->setInterceptsMouseClicks(false, false);
    mIcon.mRelativeFontSize = getWidth() > 0 ? 2.0f / static_cast<float>(getWidth()) : 2.0f;
    UpdateIcon();
    const float factor = glyph == kDeleteGlyph ? 0.6f : 1.0f;
    Button& d = *mDeleteButton;
    // At a width of 100, mIcon got 0.02, and 0.02 * 100 * 0.6 gives 1.2 for the delete glyph and
    // 2.0 for another one. The result becomes relative to the glyph button only when that button
    // already has a width.
    float relative = mIcon.mRelativeFontSize * (getWidth() > 0 ? static_cast<float>(getWidth()) : 1.0f) * factor;
    if (d.getWidth() > 0)
        relative /= static_cast<float>(d.getWidth());
    // The glyph needs the GUI's icon font; without it the button is placed all the same.
    try
    {
        d.SetFont(AFont::GetInstance()->GetBrandFont(), true);
        IconAttributes icon = d.GetIcon();
        icon.mFontName = "Velmora.ttf";
        icon.mActive = true;
        icon.mText = glyph;
        icon.mRelativeFontSize = relative;
        d.ApplyIconAttributes(icon);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Warning, std::string("[EditableButton::AddDeleteButton] ") + e.what());
    }
    d.SetRepaintsOnMouseActivity(false);
    d.SetBgColour(juce::Colour(kUnsetColour));
    // At rest the glyph wears this button's hover text colour, or its text colour when none is
    // set, and it takes the active colour when hovered.
    const juce::Colour hover = IsUnset(mHoverTextColour) ? GetTextColour() : mHoverTextColour;
    d.SetTextColour(hover);
    d.mInactiveTextColour = hover;
    d.mActiveTextColour = mActiveTextColour;
    d.mHoverTextColour = mActiveTextColour;
    d.mTextColoursSet = true;
    d.ApplyTextColourForState(d.GetToggleState());
    addAndMakeVisible(d);
    d.repaint();
    LayoutChildren();
}

void EditableButton::LayoutChildren()
{
    Button::LayoutChildren();
    // For a button 200 wide and 40 high, s is 30 and m is 5, so the glyph sits at x 200 - 36 - 5 =
    // 159 and y 6, 30 pixels square.
    const int s = getHeight() * 3 / 4;
    const int m = std::max(0, (getHeight() - s) / 2);
    if (mEditor != nullptr)
    {
        const int x = static_cast<int>(TextElement().GetBounds().getX());
        mEditor->setBounds(x, 0, getWidth() - x, getHeight());
    }
    if (mDeleteButton != nullptr)
        mDeleteButton->setBounds(getWidth() - static_cast<int>(static_cast<float>(s) * 1.2f) - m, m + 1, s, s);
    repaint();
}

void EditableButton::RemoveDeleteButton()
{
    if (mDeleteButton == nullptr)
        return;
    removeChildComponent(mDeleteButton.get());
    mDeleteButton.reset();
    repaint();
}

void EditableButton::MouseEnteredGroup(const juce::MouseEvent& e)
{
    // The group event covers the button together with its children, so moving between the button
    // and its glyph does not count as leaving.
    if (mDeleteButton != nullptr)
        repaint();
    Button::mouseEnter(e);
}

void EditableButton::MouseExitedGroup(const juce::MouseEvent& e)
{
    if (mDeleteButton != nullptr)
    {
        // Once the mouse has left the whole group the colours go back to those of the toggle
        // state, which may have changed during the hover.
        const bool on = GetToggleState();
        SetBgColour(on ? mActiveBackgroundColour : mInactiveBackgroundColour);
        ApplyTextColourForState(on);
        repaint();
    }
    Button::mouseExit(e);
}

void EditableButton::mouseExit(const juce::MouseEvent& e)
{
    // The mouse has only moved onto a child here, so just the text colour is set again; the
    // background is left to MouseExitedGroup.
    if (IsMouseOverGroup())
    {
        ApplyTextColourForState(GetToggleState());
        repaint();
    }
    Button::mouseExit(e);
}
} // namespace JuceVelmoraLib
