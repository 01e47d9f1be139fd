#pragma once
// The sound-designer window's "Utilities" page: rows of controls that start the controller's batch edits of
// the current source's presets (affixes, casing, instrument id, macros), the browser filters by designer and by
// parameter value, and the bulk parameter setter. Control values are read here and handed on by value.

#include "jucevelmoralib/src/SoundDesign/SDLookAndFeel.h"
#include "jucevelmoralib/src/SoundDesign/SoundDesignerModeController.h"
#include "jucevelmoralib/src/SoundDesign/TypeaheadEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>

namespace JuceVelmoraLib::SoundDesignManager
{
class TabUtils : public juce::Component,
                 public juce::Button::Listener,
                 public juce::ComboBox::Listener,
                 public ObserverSoundDesigner
{
public:
    // Throws when the preset manager has no browser controller (the designer list needs it).
    explicit TabUtils(SoundDesignerModeController& controller);
    ~TabUtils() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void OnPackLoaded() override {}
    void OnTaskFinished(const int&) override {}

    // The macro a button of the reset and rename rows stands for: none (all) for the first.
    static std::optional<unsigned> MacroOf(size_t button);

    SDLookAndFeel mLookAndFeel;
    SoundDesignerModeController& mController;

    juce::Label mAffixLabel {{}, "Add/Remove affix"};
    juce::TextEditor mAffixEditor;
    juce::ComboBox mPositionCombo;
    juce::ComboBox mActionCombo;
    juce::TextButton mAffixButton {"OK"};
    juce::Label mFormatLabel {{}, "Format Name"};
    juce::TextButton mFormatButton {"AAA -> Aaa"};
    juce::Label mInstrumentLabel {{}, "Set Instrument ID"};
    juce::ComboBox mInstrumentCombo;
    juce::TextButton mInstrumentButton {"SET"};
    juce::Label mResetLabel {{}, "Reset Macros"};
    std::array<juce::TextButton, 5> mResetButtons;
    juce::Label mRenameLabel {{}, "Rename Macros"};
    std::array<juce::TextButton, 5> mRenameButtons;
    juce::TextButton mReformatButton {"Reformat All"};
    juce::Label mParameterLabel {{}, "Get/Set Parameter"};
    juce::TextButton mCheckButton {"Check"};
    TypeaheadEditor mParameterName;
    juce::ComboBox mOperatorCombo;
    juce::TextEditor mValueEditor;
    juce::TextButton mParameterButton {"GET"};
    juce::TextButton mRefreshButton {"Reset RL"};
    juce::Label mVariationLabel {{}, "Target variation : "};
    juce::ComboBox mVariationCombo;
    juce::TextButton mVariationButton {"Convert to variation"};
    juce::Label mDesignerLabel {{}, "Designers"};
    juce::ComboBox mDesignerCombo;

    juce::Colour mBackgroundColour {0xFF27272D};
    int mLineThickness = 2;

private:
    // The value filter of get mode: at most 10 characters of digits and points.
    void SetGetMode(bool get);
    void StartTask(std::function<void(SoundDesignerModeController&)> task);
    // The browser's result list rebuilt from its current rows; false (status red) without a browser.
    bool RefreshResultList();
    void RunParameterSequence();
    void Act(juce::Button* button);
};
} // namespace JuceVelmoraLib::SoundDesignManager
