#pragma once
// The utilities page's parameter-name field: a one-line editor whose popup list offers the parameter names
// containing the typed text, chosen by mouse or keys.

#include "jucevelmoralib/src/SoundDesign/SoundDesignerModeController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib::SoundDesignManager
{
class TypeaheadPopupMenu : public juce::Component, public juce::ListBoxModel
{
public:
    explicit TypeaheadPopupMenu(const std::string& message);

    void resized() override;
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& event) override;
    void returnKeyPressed(int lastRowSelected) override;

    std::function<void(const std::string&)> mOnChoice;
    juce::ListBox mListBox;
    std::vector<std::string> mItems;
    std::string mMessage;
};

class TypeaheadEditor : public juce::Component,
                        public juce::TextEditor::Listener,
                        public juce::KeyListener,
                        public juce::Timer,
                        public ObserverSoundDesigner
{
public:
    static constexpr int kTimerPeriodMs = 200;
    static constexpr int kMaxVisibleRows = 15;

    explicit TypeaheadEditor(SoundDesignerModeController* controller);
    ~TypeaheadEditor() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void resized() override;
    void focusLost(FocusChangeType cause) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    using juce::Component::keyPressed;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    void timerCallback() override;
    void OnPackLoaded() override {}
    void OnTaskFinished(const int& activeTab) override;

    void UpdateSuggestions();
    void HidePopup();

    // Whether the foreground window belongs to this process; the system's answer unless replaced.
    std::function<bool()> mIsForeground = [] { return juce::Process::isForegroundProcess(); };
    // The component holding the keyboard focus; the toolkit's answer unless replaced.
    std::function<juce::Component*()> mFocusedComponent = [] {
        return juce::Component::getCurrentlyFocusedComponent();
    };

    std::vector<std::string> mSuggestions;
    std::unique_ptr<TypeaheadPopupMenu> mPopup;
    std::vector<std::string> mSourceNames;
    juce::TextEditor mEditor;
    SoundDesignerModeController* mController;
    std::string mCheckMessage = "Press Check ! The instrument must be the same for all presets";
    int mPart = 1;

private:
    bool mListening = false;
};
} // namespace JuceVelmoraLib::SoundDesignManager
