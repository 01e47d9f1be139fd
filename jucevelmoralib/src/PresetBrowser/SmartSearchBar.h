#pragma once

// The search field of the preset browser: it reports its text only once the user has stopped typing for
// "refresh-delay" milliseconds, tells at once whether it is empty, clears itself through a slot, and accepts
// at most 32 file-name-safe characters.

#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <string>

namespace JuceVelmoraLib
{
class SmartSearchBar : public TextBox, public juce::MultiTimer, public juce::KeyListener
{
public:
    enum Timers : int
    {
        kSearchTimer = 0,
        kReturnTimer = 1
    };
    static constexpr int kMaxLength = 32;

    SmartSearchBar(const std::string& name, const TextBoxAttributes& attributes);
    ~SmartSearchBar() override;

    // The "smartsearchbar" element.
    static SmartSearchBar* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                  DeclarativeUI::SShared& context);

    int GetRefreshDelay() const { return mRefreshDelay; }
    void SetRefreshDelay(int milliseconds) { mRefreshDelay = milliseconds; }
    // Empties the field, says so and reports a search for the empty text after the delay.
    void ClearSearchBar();

    // Filled by the browser's search bar.
    virtual void OnDelayedSearch() {}
    virtual void OnReturnSearch() {}

    using TextBox::keyPressed;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    void LayoutChildren() override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void timerCallback(int timerId) override;

protected:
    void EmitIsEmpty(bool empty) { mIsEmpty(empty ? 1 : 0); }

private:
    void TextChanged();

    int mRefreshDelay = 400;
    DeclarativeUI::Signal<void()> mSearchChanged;
    DeclarativeUI::Signal<void(const std::string&)> mSearchChangedString;
    DeclarativeUI::Signal<void(int32_t)> mIsEmpty;
};
} // namespace JuceVelmoraLib
