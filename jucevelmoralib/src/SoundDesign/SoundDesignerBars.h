/*
 * Declares two strips that work on one controller, which they point to without owning it. Commands
 * go to the controller as direct calls. The way back is the IInfoBar interface for hints and
 * progress, plus the status that BottomInfoBar fetches on its timer.
 */
#pragma once
// The sound-designer window's top and bottom strips: the pack selector with the validation button, and the
// status line with its colour per kind, the progress fill and the cancel button.

#include "jucevelmoralib/src/SoundDesign/SDLookAndFeel.h"
#include "jucevelmoralib/src/SoundDesign/SoundDesignerModeController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace JuceVelmoraLib::SoundDesignManager
{
class ComboBoxSoundDesigner : public juce::ComboBox
{
public:
    explicit ComboBoxSoundDesigner(SoundDesignerModeController* controller) : mController(controller) {}
    void mouseDown(const juce::MouseEvent& event) override;
    // The packs, a separator, then the two special sources.
    void RefreshItems();

    // Not owned; with null the list holds no entries.
    SoundDesignerModeController* mController;
};

class ToolbarSoundDesigner : public juce::Component, public juce::Button::Listener, public juce::ComboBox::Listener
{
public:
    explicit ToolbarSoundDesigner(SoundDesignerModeController* controller);
    ~ToolbarSoundDesigner() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;

    // Declared ahead of the button that uses it, so it is destroyed after it.
    SDLookAndFeel mLookAndFeel;
    SoundDesignerModeController* mController;
    ComboBoxSoundDesigner mBankSelector;
    juce::TextButton mRefreshButton;
};

class BottomInfoBar : public juce::Component, public juce::Button::Listener, public juce::Timer, public IInfoBar
{
public:
    static constexpr int kTimerIntervalMs = 3;

    BottomInfoBar(SoundDesignerModeController* controller, const std::atomic<double>* progress,
                  const std::atomic<int>* taskState);
    ~BottomInfoBar() override;

    void ShowStatus(int kind, const std::string& text);
    void RestoreStatus(juce::Colour colour, const std::string& text);
    void ShowHint(const std::string& text) override;
    void EndHint() override;
    void ShowProgressArea() override;

    void resized() override;
    void paint(juce::Graphics& g) override;
    void buttonClicked(juce::Button* button) override;
    void timerCallback() override;

    // Colour and text from before a hint, valid between ShowHint and EndHint.
    juce::Colour mSavedStatusColour {0xFF000000};
    std::string mSavedText;
    bool mHelpShown = false;
    SDLookAndFeel mLookAndFeel;
    // Runs from 0, the status colour, to 1, the cover colour; it moves only in timer ticks.
    float mFade = 0.0f;
    juce::Label mStatusLabel;
    SoundDesignerModeController* mController;
    juce::Colour mStatusColour {0xFF000000};
    juce::TextButton mCancelButton;
    // Both sources are read at each repaint or tick and must outlive the bar; null counts as no
    // progress and as Idle.
    const std::atomic<double>* mProgressSource;
    const std::atomic<int>* mTaskStateSource;
    juce::Colour mBarColour {0xFF03BCFA};

private:
    // A cancelled or finished task no longer counts as running, so the strip returns to its status
    // look before the state is Idle again.
    bool IsRunning() const { return mTaskStateSource != nullptr && mTaskStateSource->load() == Running; }
    void LayOut();
};
} // namespace JuceVelmoraLib::SoundDesignManager
