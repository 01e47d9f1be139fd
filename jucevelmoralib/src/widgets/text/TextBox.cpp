/*
 * Pairs a juce::TextEditor with the component's own drawn text and keeps the two in step. Text
 * typed or assigned goes through ApplyText, which filters it by data type, stores it in the
 * SmartComponent and writes the result back to the editor; CommitText takes that path from the
 * editor's content. Mouse, focus and key events move the box in and out of editing, and the end of
 * an edit commits before it reports. mEditable, mEditing and the editor's keyboard focus are
 * separate states, tested separately. Listeners and signals may delete the box, which is why many
 * methods hold a SafePointer.
 */
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/text/TextBoxControlled.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <optional>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
// Characters to take out, the ones Windows refuses in file names; kLimitedCharacters is the
// opposite, a list of those allowed.
constexpr const char* kFilenameForbidden = "\\/:*?\"<>|";
constexpr const char* kLimitedCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
} // namespace

// Reads the number at the start of the text and ignores what follows it, so "12ab" in base 10
// gives 12. A minus sign is unreadable, and value is then left untouched.
TextBox::NumberRead TextBox::ReadUnsigned32(const std::string& text, int base, std::uint32_t& value)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    // The prefix is skipped only when a hex digit follows. A lone "0x" therefore reads as 0, from
    // its first character, instead of being unreadable.
    if (base == 16 && text.size() >= i + 3 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        i += 2;
    std::uint64_t wide = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, wide, base);
    if (end == first)
        return NumberRead::Unreadable;
    // 4294967296 fits the 64-bit variable but not the result, while longer numbers fail in
    // from_chars itself; both give the 32-bit maximum. In the second case end still lies past the
    // digits, so the test above doesn't take it for unreadable text.
    if (error == std::errc::result_out_of_range || wide > 0xFFFFFFFFull)
    {
        value = 0xFFFFFFFFu;
        return NumberRead::TooBig;
    }
    value = static_cast<std::uint32_t>(wide);
    return NumberRead::Ok;
}

std::string TextBox::NumberText(std::uint32_t value, bool hex)
{
    // Ample room for the longest results, 10 decimal or 8 hex digits. to_chars writes no
    // terminator, so the string is built from the pointer range; 255 in hex gives "0xff".
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, hex ? 16 : 10);
    return (hex ? "0x" : "") + std::string(buffer, result.ptr);
}

namespace
{

juce::String ToJuce(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

std::optional<juce::Colour> ReadOptionalColour(const char* name, const rapidxml::xml_node<char>* element,
                                               const rapidxml::xml_node<char>* style, DeclarativeUI::SShared& context,
                                               const std::string& tag)
{
    const auto* attribute = XMLUtils::FindAttribute(name, element, style);
    if (attribute == nullptr)
        return std::nullopt;
    const juce::Colour colour = AColour::GetColourFromAttribute(attribute, context);
    // The attribute record uses kUnsetColour to mean "not given", so a colour equal to it would be
    // silently ignored by the constructor.
    if (colour.getARGB() == SmartComponent::kUnsetColour)
        THROW_CEXCEPTION("Cannot use transparentwhite colour for attribute " + std::string(name) + " on component " +
                         tag + " as it is the default value");
    return colour;
}
} // namespace

// ---- helpers ----

GlobalMouseHandler::~GlobalMouseHandler()
{
    // The box's constructor registers this handler with the desktop, which keeps a bare pointer to
    // it.
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
}

void GlobalMouseHandler::mouseUp(const juce::MouseEvent& e)
{
    // The end of a drag selection, wherever it ends, keeps editing.
    if (e.mouseWasDraggedSinceMouseDown() && !mOwner.mEditor.getHighlightedRegion().isEmpty())
        return;
    if (mOwner.isShowing() && mOwner.getScreenBounds().contains(e.getScreenPosition()))
        return;
    if (mOwner.EditorHasFocus() || mOwner.mEditing)
    {
        // textEditorFocusLost reads this flag, so it is set before SetEditing, which can give the
        // focus away.
        mOwner.SetValidateOnFocusLoss(true);
        mOwner.SetEditing(false);
    }
}

juce::String RemoveCharactersFilter::filterNewText(juce::TextEditor& editor, const juce::String& newInput)
{
    // Forbidden characters go first, so they use up none of the room.
    juce::String text = mCharacters.isEmpty() ? newInput : newInput.removeCharacters(mCharacters);
    if (mMaximumLength > 0)
    {
        // The selection is about to be replaced and doesn't count. With a maximum of 10, 10
        // characters present and 3 of them selected, the room is 3, and "abcdef" is cut to "abc".
        const int room = mMaximumLength - (editor.getTotalNumChars() - editor.getHighlightedRegion().getLength());
        text = text.substring(0, std::max(0, room));
    }
    return text;
}

TextBox::TextBoxAH::TextBoxAH(TextBox& box) : juce::AccessibilityHandler(box, juce::AccessibilityRole::editableText) {}

// ---- creation ----

void TextBox::GetTextBoxAttribute(TextBoxAttributes& record, const rapidxml::xml_node<char>* element,
                                  DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const std::string tag(element->name(), element->name_size());
    const auto& numbers = context.mDoubleConstants;
    const auto boolean = [&](const char* name, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(name, element, style, fallback, numbers);
    };
    const auto integer = [&](const char* name, int fallback) {
        return XMLUtils::GetOptionalAttributeWithMax<int>(name, element, style, fallback, numbers, INT_MAX);
    };

    if (const auto* attribute = XMLUtils::FindAttribute("data-type", element, style))
    {
        const std::string value = XMLUtils::ResolveConstants(context, attribute->value());
        // The index of the name is stored as the data type and later compared with kFilename,
        // kLimitedString, kDec and kHex, so the order of this list matters.
        static const char* const kNames[] = {"string", "filename", "limited-string", "dec", "hex"};
        int type = -1;
        for (int i = 0; i < 5; ++i)
            if (value == kNames[i])
                type = i;
        if (type < 0)
            THROW_CEXCEPTION(tag + ": unknown data type '" + value + "'");
        record.mDataType = type;
    }
    if (const auto* attribute = XMLUtils::FindAttribute("password-char", element, style))
    {
        const juce::String value = ToJuce(XMLUtils::ResolveConstants(context, attribute->value()));
        // One code point of the basic plane, no surrogate: what fits one UTF-16 unit.
        const juce::juce_wchar c = value.isEmpty() ? 0 : value[0];
        if (value.length() != 1 || c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF))
            THROW_CEXCEPTION(tag + ": password-char: must be only one unicode character.");
        record.mPasswordChar = c;
    }
    record.mEditable = boolean("editable", false);
    if (record.mEditable)
        record.mUseIBeamCursor = boolean("use-ibeam-cursor", false);
    record.mFitToText = boolean("fit-to-text", false);
    record.mShowScrollbar = boolean("show-scrollbar", false);
    record.mScrollbarWidth = integer("scrollbar-width", -1);
    record.mMaxLength = integer("max-length", 0);
    record.mMultiLine = boolean("multiline", false);
    // Depends on the attribute being present, not on its value; without it the record's own
    // default stays.
    if (XMLUtils::FindAttribute("multiline", element, style) != nullptr)
        record.mReturnStartsNewLine = boolean("return-starts-new-line", false);
    record.mImmediateTextUpdate = boolean("immediate-text-update", true);
    if (const auto colour = ReadOptionalColour("highlight-color", element, style, context, tag))
        record.mHighlightColour = *colour;
    if (const auto colour = ReadOptionalColour("highlighted-text-color", element, style, context, tag))
        record.mHighlightedTextColour = *colour;
    if (const auto colour = ReadOptionalColour("focused-border-color", element, style, context, tag))
        record.mFocusedBorderColour = *colour;
    record.mEmptyText = XMLUtils::GetOptionalStringAttribute(context, "empty-text", element, style, "");
    record.mDontEditOnSimpleClick = boolean("dont-edit-on-simple-click", false);
    record.mDiscreteOffset = integer("discrete-offset", 0);
    record.mJustifyTextEditor = boolean("justify-text-editor", false);
    record.mHideEditorIfNotFocused = boolean("hide-editor-if-not-focused", false);
    record.mForceEmptyText = boolean("force-empty-text", false);
}

TextBox* TextBox::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                         DeclarativeUI::SShared& context)
{
    TextBoxAttributes record;
    GetTextBoxAttribute(record, element, context);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    // The presence of "param" alone selects the controlled kind, which gets the record already
    // read.
    if (XMLUtils::FindAttribute("param", element, style) != nullptr)
        return TextBoxControlled::Create(element, name, context, record);
    return new TextBox(name, record);
}

TextBox::TextBox(const std::string& name, const TextBoxAttributes& attributes)
    : SmartComponent(name), mDataType(attributes.mDataType),
      mEditor(juce::String::fromUTF8(name.c_str()) + " TextEditor"), mEmptyText(attributes.mEmptyText),
      mForceEmptyText(attributes.mForceEmptyText), mDontEditOnSimpleClick(attributes.mDontEditOnSimpleClick)
{
    juce::Desktop::getInstance().addGlobalMouseListener(&mGlobalMouseHandler);
    // Taken before the call of enablementChanged below, which paints with it;
    // UpdateAfterChildrenLoading takes it again later.
    mIdleBackgroundColour = Background().GetColour();
    // The caret (and its blinking timer) exists only while the editor has the keyboard focus.
    mEditor.setCaretVisible(false);

    // The same steps as in SetEditable, so a change to one of the two concerns the other.
    mEditGestureAllowed = false;
    if (!attributes.mEditable)
    {
        CommitText();
        SetEditing(false);
    }
    mEditGestureAllowed = true;
    mEditor.setEnabled(attributes.mEditable);
    mEditable = attributes.mEditable;
    enablementChanged();

    addAndMakeVisible(mEditor);
    mEditor.setPopupMenuEnabled(false);
    mEditor.addListener(this);
    // The box takes every mouse event and hands the editor what it needs; the editor gets the focus only
    // from FocusAndSelectAll.
    mEditor.setInterceptsMouseClicks(false, false);
    mEditor.setWantsKeyboardFocus(false);

    // These filters look at characters and length only. Whether the digits form a number that fits
    // 32 bits is settled in FilterInputText.
    switch (mDataType)
    {
    case kFilename:
        // The true argument hands the filter to the editor, which deletes it.
        mEditor.setInputFilter(new RemoveCharactersFilter(kFilenameForbidden, attributes.mMaxLength), true);
        break;
    case kLimitedString: SetInputRestrictions(attributes.mMaxLength, kLimitedCharacters); break;
    case kDec: SetInputRestrictions(attributes.mMaxLength, "0123456789"); break;
    // The x lets the user type the "0x" prefix that NumberText writes.
    case kHex: SetInputRestrictions(attributes.mMaxLength, "0123456789ABCDEFabcdefx"); break;
    default: SetInputRestrictions(attributes.mMaxLength, {}); break;
    }
    if (attributes.mPasswordChar != 0)
    {
        mEditor.setPasswordCharacter(attributes.mPasswordChar);
        // The editor masks its characters, but the component's own drawn text would show them.
        SetDrawableTextShown(false);
    }

    // The editor is made transparent so that the box's own background and border show through.
    for (const int id : {juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                         juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId})
        mEditor.setColour(id, juce::Colour(0x00000000u));

    mShowScrollbar = attributes.mShowScrollbar;
    mEditor.setScrollbarsShown(attributes.mShowScrollbar);
    mScrollbarWidth = attributes.mScrollbarWidth;
    // -1 leaves the thickness alone and a positive width is used as given; 0 and other negative
    // values take the look-and-feel's width.
    if (mScrollbarWidth != -1)
        mEditor.setScrollBarThickness(mScrollbarWidth > 0 ? mScrollbarWidth
                                                          : getLookAndFeel().getDefaultScrollbarWidth());

    SetBgColour(juce::Colour(0xFF000000u));
    SetTextColour(juce::Colour(0xFFFFFFFFu));
    SetBorderColour(juce::Colour(0xFFFFFFFFu));

    // An unset colour leaves the look-and-feel's colour in force.
    if (attributes.mHighlightColour.getARGB() != kUnsetColour)
        mEditor.setColour(juce::TextEditor::highlightColourId, attributes.mHighlightColour);
    if (attributes.mHighlightedTextColour.getARGB() != kUnsetColour)
        mEditor.setColour(juce::TextEditor::highlightedTextColourId, attributes.mHighlightedTextColour);
    if (attributes.mFocusedBorderColour.getARGB() != kUnsetColour)
        mFocusedBorderColour = attributes.mFocusedBorderColour;

    mHideEditorIfNotFocused = attributes.mHideEditorIfNotFocused;
    mEditor.setMultiLine(attributes.mMultiLine, true);
    mEditor.setReturnKeyStartsNewLine(attributes.mReturnStartsNewLine);
    // Comes after mHideEditorIfNotFocused is set, so that a box with that option starts with its
    // editor hidden, or shown if it is empty.
    SetEditing(false);

    mFitToText = attributes.mFitToText;
    mImmediateTextUpdate = attributes.mImmediateTextUpdate;
    mDiscreteOffset = attributes.mDiscreteOffset;
    mJustifyTextEditor = attributes.mJustifyTextEditor;
    // The box acts on these two keys, yet they still travel on to the parent components.
    mEditor.setEscapeAndReturnKeysConsumed(false);

    RegisterSignal<void(const std::string&)>("TextValidatedSuccessfully", &mTextValidatedSignal);
    if (attributes.mUseIBeamCursor)
        setMouseCursor(juce::MouseCursor::IBeamCursor);
}

TextBox::~TextBox()
{
    mEditor.removeListener(this);
}

const AttributeTable& TextBox::GetAttributeTable() const
{
    // Built once, by the first box that asks, and shared by the later ones. The accessors
    // therefore take the box as an argument, and nothing belonging to a single box may go into the
    // table.
    static const AttributeTable table = [this] {
        AttributeTable t("textbox", SmartComponent::GetAttributeTable());
        t.AddAccessors<TextBox, bool>("editable", &TextBox::IsEditable, &TextBox::SetEditable, false);
        t.AddMember("show-scrollbar", &TextBox::mShowScrollbar, false);
        t.AddAccessors<TextBox, juce::Colour>(
            "highlight-color",
            [](const TextBox& b) { return b.mEditor.findColour(juce::TextEditor::highlightColourId); },
            [](TextBox& b, juce::Colour c) { b.mEditor.setColour(juce::TextEditor::highlightColourId, c); },
            juce::Colour(kUnsetColour));
        t.AddAccessors<TextBox, juce::Colour>(
            "highlighted-text-color",
            [](const TextBox& b) { return b.mEditor.findColour(juce::TextEditor::highlightedTextColourId); },
            [](TextBox& b, juce::Colour c) { b.mEditor.setColour(juce::TextEditor::highlightedTextColourId, c); },
            juce::Colour(kUnsetColour));
        t.AddMember("focused-border-color", &TextBox::mFocusedBorderColour, juce::Colour(kUnsetColour));
        t.AddAccessors<TextBox, bool>(
            "multiline", [](const TextBox& b) { return b.mEditor.isMultiLine(); },
            [](TextBox& b, bool on) { b.mEditor.setMultiLine(on, true); }, false);
        t.AddAccessors<TextBox, bool>(
            "return-starts-new-line", [](const TextBox& b) { return b.mEditor.getReturnKeyStartsNewLine(); },
            [](TextBox& b, bool on) { b.mEditor.setReturnKeyStartsNewLine(on); }, false);
        t.AddMember("immediate-text-update", &TextBox::mImmediateTextUpdate, true);
        t.AddAccessors<TextBox, std::string>(
            "empty-text", [](const TextBox& b) -> const std::string& { return b.mEmptyText; },
            [](TextBox& b, const std::string& text) { b.SetEmptyText(text); }, std::string());
        t.AddMember("discrete-offset", &TextBox::mDiscreteOffset, 0);
        return t;
    }();
    return table;
}

// ---- committing ----

std::string TextBox::FilterInputText(const std::string& text, int dataType)
{
    // Empty input stays empty for the numeric types too, so clearing such a box logs no error.
    if (text.empty())
        return {};
    if (dataType != kDec && dataType != kHex)
    {
        juce::TextEditor::InputFilter* filter = mEditor.getInputFilter();
        if (filter == nullptr)
            return text;
        // The filter subtracts the characters already in the editor it is given. With a maximum of
        // 5 and "hello" in the real editor, "world" would be cut to nothing; a blank editor gives
        // it the full room.
        juce::TextEditor empty;
        return filter->filterNewText(empty, ToJuce(text)).toStdString();
    }
    const bool hex = dataType == kHex;
    std::uint32_t value = 0;
    // Numbers are rewritten in one form: "007" becomes "7" in a decimal box, and "1F" becomes
    // "0x1f" in a hex box. Unreadable text gives an empty result.
    switch (ReadUnsigned32(text, hex ? 16 : 10, value))
    {
    case NumberRead::Unreadable:
        CLOG_AT("gui", LogLevel::Error, "the text entered in textbox is non ", hex ? "hexa" : "", "decimal : ", text);
        return {};
    // Goes on with the maximum that ReadUnsigned32 has put in value, so the box then holds
    // 4294967295 or 0xffffffff.
    case NumberRead::TooBig:
        CLOG("gui", LogLevel::Warning, "the integer entered in textbox is too big : ", text, ".");
        break;
    case NumberRead::Ok: break;
    }
    return NumberText(value, hex);
}

void TextBox::ApplyText(const std::string& text)
{
    const SafePointer<SmartComponent> self(this);
    const std::string old = GetText();
    // The text is compared before filtering. Text equal to the stored one is neither filtered nor
    // stored again, but the editor is still brought up to date below.
    if (text != old)
    {
        SmartComponent::SetText(FilterInputText(text, mDataType));
        if (self == nullptr)
            return;
    }
    std::string shown = GetText();
    // During typing the editor keeps the text as given and only the stored text is normalised.
    // Otherwise "0x", stored as "0x0", would be rewritten under the user's hands before the next
    // digit.
    if (mEditable && EditorHasFocus())
        shown = text;
    else
    {
        // Cleared here because EllipsizeToEditorWidth only ever sets it.
        mTextEllipsized = false;
        if (TextElement().GetEllipsize())
            shown = EllipsizeToEditorWidth(shown);
    }
    // No change message is sent: with immediate updates it would lead back through
    // textEditorTextChanged to this method.
    mEditor.setText(ToJuce(shown), false);
    if (mHideEditorIfNotFocused && !mEditing)
    {
        // At rest only one of the two is visible: the editor for an empty text, so that its
        // empty-text hint shows, and the drawn text otherwise.
        const bool empty = GetText().empty();
        mEditor.setVisible(empty);
        SetDrawableTextShown(!empty);
    }
    // Compares the stored text before and after filtering. Typing "007" over a stored "7" changes
    // nothing and tells nobody.
    if (GetText() != old)
    {
        repaint();
        OnTextCommitted();
        if (self == nullptr)
            return;
    }
    if (mFitToText)
        FitHeightToText(shown, 30);
}

void TextBox::CommitText()
{
    ApplyText(mEditor.getText().toStdString());
}

void TextBox::OnTextCommitted()
{
    NotifyListeners([&](DeclarativeUI::ISmartComponentListener& l) { l.onTextCommitted(this); });
}

void TextBox::OnEditingFinished(bool validated)
{
    // On a false result the method leaves before it touches mTextValidatedSignal, a member of the
    // box. The signal is sent for validated edits only; listeners hear of both outcomes.
    if (!NotifyListeners([&](DeclarativeUI::ISmartComponentListener& l) { l.onEditFinished(this, validated); }))
        return;
    if (validated)
        mTextValidatedSignal(GetText());
}

void TextBox::UpdateEditorTitle()
{
    // A password box's title is its name, never its text.
    mEditor.setTitle(IsPasswordBox() ? getName() : ToJuce(GetText()));
}

void TextBox::SetTextBoxText(const std::string& text)
{
    ApplyText(text);
    // ApplyText may have put a shortened text in the editor; mouseDown brings the whole one back
    // from here.
    if (TextElement().GetEllipsize())
        mFullText = text;
    mEditor.moveCaretToStartOfLine(false);
    // A password box's text is kept out of the tooltip.
    if (!IsPasswordBox())
        mTooltipText = GetText();
}

std::string TextBox::EllipsizeToEditorWidth(const std::string& text)
{
    const juce::Font font = mEditor.getFont();
    juce::String shown = ToJuce(text);
    const int width = mEditor.getWidth();
    bool dropped = false;
    // Drops one character at a time until the rest fits, then three more to make room for the
    // dots. If 8 characters fit, "Hello world" becomes "Hello wo", then "Hello" and finally
    // "Hello...". With a width of 0 only the dots remain.
    while (shown.isNotEmpty() && std::ceil(font.getStringWidthFloat(shown)) > static_cast<float>(width))
    {
        shown = shown.dropLastCharacters(1);
        dropped = true;
    }
    if (!dropped)
        return text;
    if (shown.length() >= 3)
        shown = shown.dropLastCharacters(3);
    mTextEllipsized = true;
    return (shown + "...").toStdString();
}

void TextBox::ApplyForceEmptyText()
{
    // Here the hint becomes real content. The change message is sent, so the typing path runs, and
    // both callers commit afterwards in case immediate updates are off.
    if (mForceEmptyText && mEditor.isEmpty())
        mEditor.setText(ToJuce(mEmptyText), true);
}

// ---- editing state ----

bool TextBox::EditorHasFocus() const
{
    return mEditor.hasKeyboardFocus(true);
}

bool TextBox::IsEditable() const
{
    // A disabled box stays editable when it is set to react to the mouse while disabled.
    return mEditable && (isEnabled() || mReactToMouseWhenDisabled);
}

void TextBox::SetEditable(bool editable)
{
    mEditGestureAllowed = false;
    if (!editable)
    {
        // Typed text is committed before the box becomes read-only, so it isn't lost.
        CommitText();
        SetEditing(false);
    }
    mEditGestureAllowed = true;
    mEditor.setEnabled(editable);
    mEditable = editable;
    // The background depends on IsEditable, so it is refreshed once mEditable has its new value.
    enablementChanged();
}

void TextBox::SetEditing(bool editing)
{
    mEditing = editing;
    ApplyEditingColours(editing);
    if (mHideEditorIfNotFocused)
    {
        // An empty box keeps its editor visible at rest, for the hint.
        const bool show = editing || mEditor.isEmpty();
        mEditor.setVisible(show);
        SetDrawableTextShown(!show);
        // An editor that stays visible would keep the keyboard focus after the edit has ended.
        if (!editing && show)
            mEditor.giveAwayKeyboardFocus();
    }
    // Comes after the editor is made visible, since a hidden component can't take the keyboard
    // focus.
    if (editing && mSelectAllOnEdit)
        FocusAndSelectAll();
    // Comes last: a receiver may delete the box, and nothing is touched afterwards.
    EmitCurrentlyEditing(editing);
}

void TextBox::EmitCurrentlyEditing(bool editing)
{
    if (mCurrentlyEditing != nullptr)
        (*mCurrentlyEditing)(editing ? 1 : 0);
}

void TextBox::SetDrawableTextShown(bool shown)
{
    // Every request to show the drawn text passes this test, so callers needn't check for a
    // password box themselves.
    SetTextDisplay(shown && !IsPasswordBox());
}

void TextBox::ApplyEditingColours(bool editing)
{
    if (editing)
    {
        SetBorderColour(mFocusedBorderColour);
        // Without a focused border colour the caret takes the text colour; the unset colour would
        // leave it invisible.
        mEditor.setColour(juce::CaretComponent::caretColourId, mFocusedBorderColour.getARGB() == kUnsetColour
                                                                   ? TextElement().GetTextColour()
                                                                   : mFocusedBorderColour);
    }
    else
        SetBorderColour(mIdleBorderColour);
    repaint();
}

void TextBox::FocusAndSelectAll()
{
    const SafePointer<SmartComponent> self(this);
    // The base version is named on purpose: TextBox::focusGained calls this method and would
    // recurse without end.
    SmartComponent::focusGained(focusChangedDirectly);
    if (self == nullptr)
        return;
    UpdateEditorTitle();
    const juce::ComponentPeer* peer = getPeer();
    // The grab can fail because the window itself isn't active. Only then is a second try
    // arranged, for when the window gets the focus; other failures are left as they are.
    if (!GrabEditorFocus() && peer != nullptr && !peer->isFocused())
        mWindowFocusWait.Start();
    // Caret to the start, then to the end while selecting: the whole text is selected.
    mEditor.setCaretPosition(0);
    mEditor.moveCaretToEnd(true);
}

bool TextBox::GrabEditorFocus()
{
    // JUCE passes over a component that doesn't want the focus, so the wish is switched on just
    // for this call. Left on, it would let the editor gain the focus without the box's doing.
    mEditor.setWantsKeyboardFocus(true);
    mEditor.grabKeyboardFocus();
    mEditor.setWantsKeyboardFocus(false);
    return mEditor.hasKeyboardFocus(false);
}

WindowFocusWait::~WindowFocusWait()
{
    Stop();
}

void WindowFocusWait::Start()
{
    // Remembers the latest mouse press, so that globalFocusChanged can tell whether the user has
    // pressed again in the meantime.
    mClick = juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownTime();
    // Start may run several times while waiting; the listener is added once, to match the single
    // removal in Stop.
    if (!mWaiting)
        juce::Desktop::getInstance().addFocusChangeListener(this);
    mWaiting = true;
}

void WindowFocusWait::Stop()
{
    if (mWaiting)
        juce::Desktop::getInstance().removeFocusChangeListener(this);
    mWaiting = false;
}

void WindowFocusWait::globalFocusChanged(juce::Component* focused)
{
    const juce::ComponentPeer* peer = mOwner.getPeer();
    // The window is still inactive, so the wait goes on.
    if (peer != nullptr && !peer->isFocused())
        return;
    // Ends the wait before grabbing, since the grab is itself a focus change and would come back
    // here.
    Stop();
    // The second try is dropped if the box has left its window, the editor already has the focus,
    // the box is hidden or not editable, or a newer mouse press shows that the user has moved on.
    if (peer == nullptr || focused == &mOwner.mEditor || !mOwner.isShowing() || !mOwner.IsEditable() ||
        juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownTime() != mClick)
        return;
    mOwner.GrabEditorFocus();
}

UntoldFocusLossWatch::~UntoldFocusLossWatch()
{
    Stop();
}

void UntoldFocusLossWatch::Start()
{
    if (!mWatching)
        juce::Desktop::getInstance().addFocusChangeListener(this);
    mWatching = true;
}

void UntoldFocusLossWatch::Stop()
{
    if (mWatching)
        juce::Desktop::getInstance().removeFocusChangeListener(this);
    mWatching = false;
}

void UntoldFocusLossWatch::globalFocusChanged(juce::Component* focused)
{
    // With no component focused, or the editor itself, the watch goes on.
    if (focused == nullptr || focused == &mOwner.mEditor)
        return;
    Stop();
    // An ordinary loss runs focusOfChildComponentChanged, which clears mEditorFocused and stops
    // this watch. If the flag is still set, the focus went to another component without the box
    // being told, and the editor takes it back.
    if (mOwner.mEditorFocused && mOwner.isShowing() && mOwner.IsEditable())
        mOwner.GrabEditorFocus();
}

void TextBox::MoveCaretToEnd()
{
    if (!IsEditable())
        return;
    mEditor.moveCaretToEnd(false);
    repaint();
}

void TextBox::CommitAndStopEditing()
{
    // Without the focus nothing is committed; the caret just goes to the end, which also drops any
    // selection.
    if (EditorHasFocus())
    {
        CommitText();
        SetEditing(false);
    }
    else
        mEditor.moveCaretToEnd(false);
}

void TextBox::SetEmptyText(const std::string& text)
{
    mEmptyText = text;
    // The hint is the text colour at alpha 178 of 255, about 70 %. It is fixed at this call, so a
    // later change of text colour has to set the hint again.
    mEditor.setTextToShowWhenEmpty(ToJuce(text),
                                   TextElement().GetTextColour().withAlpha(static_cast<juce::uint8>(178)));
}

// ---- editor callbacks ----

void TextBox::textEditorTextChanged(juce::TextEditor&)
{
    Guarded("textEditorTextChanged", [&] {
        // With an ellipsis the whole typed text is kept even when it isn't committed yet, because
        // mouseDown restores the editor from mFullText.
        if (mImmediateTextUpdate || TextElement().GetEllipsize())
            mFullText = mEditor.getText().toStdString();
        if (mImmediateTextUpdate)
            CommitText();
    });
}

void TextBox::textEditorReturnKeyPressed(juce::TextEditor&)
{
    Guarded("textEditorReturnKeyPressed", [&] {
        // Where Return starts a new line it is plain input and doesn't end the edit.
        if (!mEditor.isEnabled() || (mEditor.isMultiLine() && mEditor.getReturnKeyStartsNewLine()))
            return;
        const SafePointer<SmartComponent> self(this);
        // The order matters: the forced text is filled in before the commit, and the commit comes
        // before the signals, so receivers find the final text stored. Each step may delete the
        // box, hence the checks in between.
        ApplyForceEmptyText();
        CommitText();
        if (self == nullptr)
            return;
        SetEditing(false);
        if (self == nullptr)
            return;
        if (mReturnKeyPressed != nullptr)
            (*mReturnKeyPressed)();
        if (self == nullptr)
            return;
        OnEditingFinished(true);
        if (self == nullptr)
            return;
        NotifyListeners([&](DeclarativeUI::ISmartComponentListener& l) { l.onReturnKey(this); });
    });
}

void TextBox::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    Guarded("textEditorEscapeKeyPressed", [&] {
        if (!mEditor.isEnabled())
            return;
        const SafePointer<SmartComponent> self(this);
        // Brings back the last committed text. With immediate updates every change is committed as
        // it is typed, so Escape then restores the current value, for instance the normalised form
        // of a number.
        mEditor.setText(ToJuce(GetText()), false);
        // Listeners are told although the stored text hasn't changed, so those that followed the
        // typing can fall back to it.
        OnTextCommitted();
        if (self == nullptr)
            return;
        SetEditing(false);
        if (self == nullptr)
            return;
        if (mEscapeKeyPressed != nullptr)
            (*mEscapeKeyPressed)();
        if (self == nullptr)
            return;
        OnEditingFinished(false);
    });
}

void TextBox::textEditorFocusLost(juce::TextEditor&)
{
    Guarded("textEditorFocusLost", [&] {
        const SafePointer<SmartComponent> self(this);
        juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        // A focus that only moves between the box and its editor doesn't end the edit.
        if (focused != this && focused != &mEditor)
        {
            // Sets the flag directly instead of calling SetEditing; the colours follow the focus
            // in focusOfChildComponentChanged.
            mEditing = false;
            EmitCurrentlyEditing(false);
            if (self == nullptr)
                return;
        }
        ApplyForceEmptyText();
        CommitText();
        if (self == nullptr)
            return;
        // Focus loss alone commits but doesn't report a finished edit. GlobalMouseHandler sets the
        // flag for a mouse release outside the box, and it is cleared here so that it counts for
        // one loss only.
        if (mValidateOnFocusLoss)
        {
            OnEditingFinished(true);
            if (self == nullptr)
                return;
            mValidateOnFocusLoss = false;
        }
        if (mTextEditorFocusLost != nullptr)
            (*mTextEditorFocusLost)();
    });
}

// ---- mouse and focus ----

void TextBox::mouseDown(const juce::MouseEvent& e)
{
    const SafePointer<SmartComponent> self(this);
    SmartComponent::mouseDown(e);
    if (self == nullptr)
        return;
    Guarded("mouseDown", [&] {
        if (!IsEditable())
            return;
        if (isShowing())
            FocusAndSelectAll();
        // Runs after the focus was taken: ApplyText then sees a focused editor and puts in the
        // whole text instead of shortening it again.
        if (TextElement().GetEllipsize())
            ApplyText(mFullText);
        // With mDontEditOnSimpleClick a press starts no edit, but it keeps one that is already
        // running, such as one begun by a double click.
        SetEditing(!mDontEditOnSimpleClick || mEditing);
        // The editor doesn't intercept clicks, so the event is handed on in its coordinates. This
        // comes after the select-all steps, so the caret ends up where the user pressed.
        mEditor.mouseDown(e.getEventRelativeTo(&mEditor));
        repaint();
    });
}

void TextBox::mouseDrag(const juce::MouseEvent& e)
{
    const SafePointer<SmartComponent> self(this);
    SmartComponent::mouseDrag(e);
    if (self == nullptr)
        return;
    // The caret is visible only while the editor has the focus, so a drag selects text only in a
    // focused editor.
    if (IsEditable() && mEditor.isCaretVisible() && !mEditor.isReadOnly() && mEditor.isEnabled())
        mEditor.mouseDrag(e.getEventRelativeTo(&mEditor));
}

void TextBox::mouseDoubleClick(const juce::MouseEvent& e)
{
    const SafePointer<SmartComponent> self(this);
    SmartComponent::mouseDoubleClick(e);
    if (self == nullptr || !IsEditable())
        return;
    Guarded("mouseDoubleClick", [&] {
        // Enters editing even when mDontEditOnSimpleClick is set, and mouseDown then keeps that
        // state for later presses.
        mEditing = true;
        ApplyEditingColours(true);
        if (mHideEditorIfNotFocused)
        {
            mEditor.setVisible(true);
            SetDrawableTextShown(false);
        }
        if (mSelectAllOnEdit)
            FocusAndSelectAll();
        EmitCurrentlyEditing(true);
        if (self == nullptr)
            return;
        // Selects from the start of the caret's line to the end of the text.
        mEditor.moveCaretToStartOfLine(false);
        mEditor.moveCaretToEnd(true);
        repaint();
    });
}

void TextBox::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // An editor that can't use the wheel passes the event up to its parent, which is this box;
    // without the guard the two would call each other without end.
    if (mInWheelMove)
        return;
    const juce::ScopedValueSetter<bool> guard(mInWheelMove, true);
    juce::Component::mouseWheelMove(e, wheel);
    if (mShowScrollbar)
        mEditor.mouseWheelMove(e.getEventRelativeTo(&mEditor), wheel);
}

void TextBox::focusGained(FocusChangeType cause)
{
    Guarded("focusGained", [&] {
        // This leaves only the guarded part; the base class still hears of the focus below.
        if (!mEditOnFocusGained)
            return;
        // The editor has to be visible before FocusAndSelectAll can focus it. An editor already
        // visible and focused needs none of this.
        if (mHideEditorIfNotFocused && !(mEditor.isVisible() && EditorHasFocus()))
        {
            mEditing = true;
            EmitCurrentlyEditing(true);
            mEditor.setVisible(true);
            SetDrawableTextShown(false);
        }
        FocusAndSelectAll();
    });
    SmartComponent::focusGained(cause);
}

void TextBox::focusOfChildComponentChanged(FocusChangeType)
{
    // The old value is kept to recognise the moment of loss; the test for the inactive window
    // below needs it.
    const bool hadFocus = mEditorFocused;
    mEditorFocused = EditorHasFocus();
    if (mEditorFocused)
    {
        mUntoldFocusLossWatch.Start();
        // Withdraws the wish that the branch below may have set while the window was inactive.
        mEditor.setWantsKeyboardFocus(false);
    }
    else
    {
        mUntoldFocusLossWatch.Stop();
        // The editor lost the focus with its window: the toolkit gives it back to the editor once the window has
        // it again, if the editor wants it.
        const juce::ComponentPeer* peer = getPeer();
        if (hadFocus && juce::Component::getCurrentlyFocusedComponent() == nullptr && peer != nullptr &&
            !peer->isFocused() && IsEditable())
            mEditor.setWantsKeyboardFocus(true);
    }
    mEditor.setCaretVisible(mEditorFocused);
    // The colours follow the keyboard focus here, whatever mEditing says.
    if (IsEditable() && EditorHasFocus())
        ApplyEditingColours(true);
    else
    {
        ApplyEditingColours(false);
        mEditor.setHighlightedRegion({});
    }
}

void TextBox::enablementChanged()
{
    // A box that isn't editable gets the disabled colour even when the component itself is
    // enabled.
    SetBgColour(IsEditable() ? mIdleBackgroundColour : mDisableColour);
    SmartComponent::enablementChanged();
}

std::unique_ptr<juce::AccessibilityHandler> TextBox::createAccessibilityHandler()
{
    return std::make_unique<TextBoxAH>(*this);
}

// ---- appearance ----

void TextBox::SetTextColour(juce::Colour colour)
{
    SmartComponent::SetTextColour(colour);
    // Read back from the text element, not taken from the argument, so the editor shows the colour
    // the drawn text has.
    const juce::Colour effective = TextElement().GetTextColour();
    mEditor.setColour(juce::TextEditor::textColourId, effective);
    // The hint's colour derives from the text colour, so it is set again.
    if (!mEmptyText.empty())
        SetEmptyText(mEmptyText);
    // setColour affects text added later; the characters already there are recoloured by this
    // call.
    mEditor.applyColourToAllText(effective, true);
    repaint();
}

void TextBox::SetFont(const juce::Font& font, bool withSize)
{
    SmartComponent::SetFont(font, withSize);
    mEditor.applyFontToAllText(TextElement().GetFont(), true);
}

void TextBox::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    SetDrawableTextShown(false);
    // A multi-line editor over a single-line drawn text would break lines differently, so the
    // drawn text follows the editor.
    if (mEditor.isMultiLine() && TextElement().GetLayoutMode() == TextDrawable::SingleLine)
        TextElement().SetLayoutMode(TextDrawable::MultiLine);
    mEditor.setBounds(TextElement().GetBounds().toNearestInt());
    mEditor.setColour(juce::TextEditor::textColourId, TextElement().GetTextColour());
    mEditor.applyFontToAllText(TextElement().GetFont(), true);
    if (mJustifyTextEditor)
    {
        const juce::Justification justification(TextElement().GetJustification());
        if (mEditor.getJustificationType() != justification)
            mEditor.setJustification(justification);
    }
    if (!mEmptyText.empty())
        SetEmptyText(mEmptyText);
    if (!GetBorder())
    {
        // A box without a border gets a transparent one. With the border switched on in both
        // cases, ApplyEditingColours can show and hide the focus frame by changing its colour
        // alone.
        mIdleBorderColour = juce::Colour(kUnsetColour);
        SetBorderColour(mIdleBorderColour);
    }
    else
        mIdleBorderColour = BorderStroke().GetColour();
    SetBorder(true);
    // Taken again now that loading may have changed the background; enablementChanged then paints
    // with it.
    mIdleBackgroundColour = Background().GetColour();
    enablementChanged();
}

void TextBox::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    mEditor.setBounds(TextElement().GetBounds().toNearestInt());
    const juce::Font font = TextElement().GetFont();
    if (!mEditor.isMultiLine())
    {
        if (mEditor.getBorder() != juce::BorderSize<int>(0))
            mEditor.setBorder(juce::BorderSize<int>(0));
        // Centres the single line vertically: an editor 30 px high with a 14 px font gets a top
        // indent of 8.
        const int top = (mEditor.getHeight() - static_cast<int>(font.getHeight())) / 2;
        mEditor.setIndents(4, top);
    }
    mEditor.applyFontToAllText(font, true);
}

void TextBox::SetAccessibilityTexts(const std::string& title, const std::string& description, const std::string& help,
                                    bool notify)
{
    // The editor is what holds the keyboard focus during an edit, so it carries the same texts as
    // the box.
    mEditor.setTitle(ToJuce(title));
    mEditor.setDescription(ToJuce(description));
    mEditor.setHelpText(ToJuce(help));
    if (notify)
        if (auto* handler = mEditor.getAccessibilityHandler())
            handler->notifyAccessibilityEvent(juce::AccessibilityEvent::titleChanged);
    SmartComponent::SetAccessibilityTexts(title, description, help, notify);
}

void TextBox::SetInputRestrictions(int maximumLength, const juce::String& allowedCharacters)
{
    // A length of 0 means no limit and an empty character list allows all characters. The editor
    // owns the filter and deletes the one it replaces.
    mEditor.setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(maximumLength, allowedCharacters), true);
}

// ---- signals and slots ----

bool TextBox::CreateSignal(const std::string& name)
{
    // These signals are made on request, so a null pointer means nobody asked for one, and the
    // emitting code tests for that. Asking again registers the same signal object.
    const auto make = [&](std::unique_ptr<DeclarativeUI::Signal<void()>>& signal) {
        if (signal == nullptr)
            signal = std::make_unique<DeclarativeUI::Signal<void()>>();
        RegisterSignal<void()>(name, signal.get());
        return true;
    };
    if (name == "ReturnKeyPressed")
        return make(mReturnKeyPressed);
    if (name == "EscapeKeyPressed")
        return make(mEscapeKeyPressed);
    if (name == "TextEditorFocusLost")
        return make(mTextEditorFocusLost);
    if (name == "CurrentlyEditing")
    {
        if (mCurrentlyEditing == nullptr)
            mCurrentlyEditing = std::make_unique<DeclarativeUI::Signal<void(std::int32_t)>>();
        RegisterSignal<void(std::int32_t)>(name, mCurrentlyEditing.get());
        return true;
    }
    // Other names go on to the base class, as in CreateSlot.
    return SmartComponent::CreateSignal(name);
}

bool TextBox::CreateSlot(const std::string& name)
{
    // The slots only adapt arguments, a non-zero integer meaning on, and run the public method
    // inside Guarded.
    if (name == "SetTextBoxText")
        RegisterSlot<void(const std::string&)>(
            name, [this](const std::string& text) { Guarded("Slot SetTextBoxText", [&] { SetTextBoxText(text); }); });
    else if (name == "SetEditable")
        RegisterSlot<void(std::int32_t)>(
            name, [this](std::int32_t on) { Guarded("Slot SetEditable", [&] { SetEditable(on != 0); }); });
    else if (name == "OpenEditor")
        RegisterSlot<void(std::int32_t)>(
            name, [this](std::int32_t on) { Guarded("Slot OpenEditor", [&] { SetEditing(on != 0); }); });
    else
        return SmartComponent::CreateSlot(name);
    return true;
}
} // namespace JuceVelmoraLib
