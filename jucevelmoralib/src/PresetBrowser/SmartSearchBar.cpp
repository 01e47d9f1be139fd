/*
 * Turns edits of a text field into delayed search notices. An edit restarts the search timer and
 * tells at once whether the field is empty; when that timer fires it stops itself, runs the
 * delayed-search hook and then emits the two change signals. Return starts a second timer that
 * ends in a hook of its own. Both timers derive from the same refresh delay, and clearing the
 * field goes through the search timer too.
 */
#include "jucevelmoralib/src/PresetBrowser/SmartSearchBar.h"

#include "jucevelmoralib/src/PresetBrowser/EditableButton.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CLog.h"

#include <algorithm>

namespace JuceVelmoraLib
{
SmartSearchBar::SmartSearchBar(const std::string& name, const TextBoxAttributes& attributes) : TextBox(name, attributes)
{
    RegisterSignal<void()>("SearchChanged", &mSearchChanged);
    RegisterSignal<void(const std::string&)>("SearchChangedString", &mSearchChangedString);
    RegisterSignal<void(int32_t)>("IsEmpty", &mIsEmpty);
    RegisterSlot<void()>("ClearSearchBar", [this] { ClearSearchBar(); });
    mEditor.addKeyListener(this);
    mEditor.setInputFilter(
        new juce::TextEditor::LengthAndCharacterRestriction(kMaxLength, EditableButton::kAllowedChars), true);
    SetReturnKeyClicks(false);
}

SmartSearchBar::~SmartSearchBar()
{
    // The editor belongs to the base class and outlives this destructor, so it must not keep a
    // pointer to this listener, and no timer may fire into a half-destroyed object.
    stopTimer(kSearchTimer);
    stopTimer(kReturnTimer);
    mEditor.removeKeyListener(this);
}

SmartSearchBar* SmartSearchBar::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                       DeclarativeUI::SShared& context)
{
    TextBoxAttributes attributes;
    GetTextBoxAttribute(attributes, element, context);
    auto bar = std::make_unique<SmartSearchBar>(name, attributes);
    bar->mRefreshDelay = XMLUtils::GetOptionalAttributeWithMax<int>("refresh-delay", element, nullptr, 400, 2147483647);
    return bar.release();
}

void SmartSearchBar::TextChanged()
{
    stopTimer(kSearchTimer);
    startTimer(kSearchTimer, mRefreshDelay);
    mIsEmpty(mEditor.isEmpty() ? 1 : 0);
}

void SmartSearchBar::textEditorTextChanged(juce::TextEditor& editor)
{
    TextBox::textEditorTextChanged(editor);
    Guarded("textEditorTextChanged", [&] { TextChanged(); });
}

void SmartSearchBar::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    // The 5 ms on top let a search still pending from the last keystroke fire first: with a delay
    // of 400 the search comes at 400 ms at the latest, the return hook at 405.
    startTimer(kReturnTimer, mRefreshDelay + 5);
    TextBox::textEditorReturnKeyPressed(editor);
}

void SmartSearchBar::ClearSearchBar()
{
    const bool hadText = !mEditor.isEmpty() || !GetText().empty();
    SetTextBoxText("");
    if (hadText)
        TextChanged();
    mIsEmpty(1);
    stopTimer(kSearchTimer);
    // Started even when the field was already empty, so a clear is followed by a search notice in
    // that case too.
    startTimer(kSearchTimer, mRefreshDelay);
}

void SmartSearchBar::timerCallback(int timerId)
{
    Guarded("timerCallback", [&] {
        if (timerId == kSearchTimer)
        {
            stopTimer(kSearchTimer);
            // The hook or a signal handler may delete this bar, so the pointer is tested before
            // the next member is touched.
            const juce::Component::SafePointer<SmartSearchBar> self(this);
            OnDelayedSearch();
            if (self == nullptr)
                return;
            mSearchChanged();
            if (self == nullptr)
                return;
            mSearchChangedString(mEditor.getText().toStdString());
        }
        else if (timerId == kReturnTimer)
        {
            stopTimer(kReturnTimer);
            OnReturnSearch();
        }
    });
}

bool SmartSearchBar::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    return TextBox::keyPressed(key);
}

void SmartSearchBar::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const auto bounds = TextElement().GetBounds();
    mEditor.setBounds(
        juce::Rectangle<float>(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight()).toNearestInt());
    // The text is centred in the height by the font it is about to be drawn in, that of the current size.
    const juce::Font font = TextElement().GetFont();
    if (!mEditor.isMultiLine())
    {
        mEditor.setBorder({});
        // A field 30 high with a font height of 16 gets a top indent of 7; a font taller than the
        // field gets 0, not a negative indent.
        const int top = std::max(0, (mEditor.getHeight() - static_cast<int>(font.getHeight())) / 2);
        if (mEditor.getLeftIndent() != 4 || mEditor.getTopIndent() != top)
        {
            mEditor.setIndents(4, top);
            mEditor.repaint();
        }
    }
    mEditor.applyFontToAllText(font);
}
} // namespace JuceVelmoraLib
