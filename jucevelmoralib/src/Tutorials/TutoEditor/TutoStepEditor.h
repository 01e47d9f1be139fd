/*
 * The panel owns a row component for each substep, and both hold a reference to the same
 * controller, through which they reach the current step. Text and style edits go from a row
 * directly into the step, while adding or removing a text goes through the controller and ends in
 * new rows. Rows are therefore short-lived, and pointers to them shouldn't be kept across a
 * refresh. The controller must outlive both types, as the panel unregisters from it on
 * destruction.
 */
#pragma once
// The tutorial editor's panel for the current step: its title and texts, the values of the signals it sends,
// its preloaded preset, the pick modes (components, zones, signal targets) and the spell check of its texts.
// It edits the controller's steps in memory; saving is the controller's.

#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

namespace JuceVelmoraLib::TutoEditor
{
class TutoEditorController;

// The row of one text of the current step: the text, its style and "Remove".
class SubstepComponent : public juce::Component,
                         public juce::Button::Listener,
                         public juce::TextEditor::Listener,
                         public juce::ComboBox::Listener,
                         public TutoCompObserver
{
public:
    SubstepComponent(int index, TutoEditorController& controller);
    ~SubstepComponent() override;
    // Nothing to update in place: the panel replaces its rows when the step changes.
    void Refresh() override {}
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;

    juce::TextEditor& GetTextEditor() { return mText; }
    juce::ComboBox& GetStyleBox() { return mStyle; }
    juce::TextButton& GetRemoveButton() { return mRemove; }
    int GetIndex() const { return mIndex; }

private:
    // Declared before the button that uses it, so it is destroyed after it.
    TELookAndFeel mLook;
    // Position in the current step's substep list, fixed for the life of the row.
    int mIndex = 0;
    juce::TextEditor mText;
    juce::ComboBox mStyle;
    juce::TextButton mRemove {"Remove"};
    TutoEditorController& mController;
};

class TutoStepEditor : public juce::Component,
                       public juce::Button::Listener,
                       public juce::TextEditor::Listener,
                       public juce::ComboBox::Listener,
                       public TutoCompObserver
{
public:
    explicit TutoStepEditor(TutoEditorController& controller);
    ~TutoStepEditor() override;

    void Refresh() override;
    void resized() override;
    void paint(juce::Graphics& g) override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;

    void RefreshSlots();
    // Needed whenever zone mode is left, or the step keeps its earlier zones.
    void CommitZones();
    void ReleaseSlotButtons();

    // ---- children, for the window and tests ----
    juce::TextEditor& GetTitleEditor() { return mTitleEditor; }
    juce::Label& GetTitleLabel() { return mTitleLabel; }
    juce::Label& GetPresetLabel() { return mPresetLabel; }
    juce::TextButton& GetAddTextButton() { return mAddText; }
    juce::TextButton& GetComponentSelectionButton() { return mComponentSelection; }
    juce::TextButton& GetZonesButton() { return mZones; }
    juce::TextButton& GetCheckSpellButton() { return mCheckSpell; }
    // Slots run from 0 to kSignalSlotCount - 1; at() throws std::out_of_range for others.
    juce::TextButton& GetSlotButton(int slot) { return *mSlotButtons.at(slot); }
    juce::ComboBox& GetValueBox(int slot) { return *mValueBoxes.at(slot); }
    std::vector<SubstepComponent*> GetSubstepRows() const;
    std::vector<juce::Label*> GetWarningLabels() const;

private:
    TELookAndFeel mLook;
    TutoEditorController& mController;
    juce::Label mTitleLabel {"TitleLabel", "Step Title "};
    juce::TextEditor mTitleEditor;
    juce::Label mPresetLabel {"PresetLabel", ""};
    juce::TextButton mSavePreset {"Save current state as preloaded preset"};
    // Content of the viewport below, which shows it without owning it. The same holds for the
    // warning list.
    juce::Component mSubstepList;
    juce::Viewport mSubstepViewport;
    juce::TextButton mAddText {"Add Text"};
    juce::Component mWarningList;
    juce::Viewport mWarningViewport;
    juce::Label mSpellLabel {"SpellLabel", "Spell warnings:"};
    juce::TextButton mComponentSelection {"Component Selection"};
    juce::TextButton mZones {"Zones Editor"};
    juce::TextButton mCheckSpell {"Check Spell"};
    // Keyed by slot number and filled once in the constructor; the entries are never replaced.
    std::map<int, std::unique_ptr<juce::TextButton>> mSlotButtons;
    std::map<int, std::unique_ptr<juce::ComboBox>> mValueBoxes;
    // Owns the rows in substep order, so the element at i edits substep i.
    std::vector<std::unique_ptr<SubstepComponent>> mRows;
    std::vector<std::unique_ptr<juce::Label>> mWarningLabels;
    // The values from here on are pixel sizes used by resized(), which recomputes this one from
    // the panel's width.
    int mButtonWidth = 50;
    int mBottomButtonHeight = 30;
    int mFieldWidth = 250;
    int mRowHeight = 30;
    int mWarningLineHeight = 16;
    // Together with mGap this gives the distance between rows: 60 + 5 = 65.
    int mSubstepRowHeight = 60;
    int mGap = 5;
    int mMargin = 10;
    juce::Colour mBackground = juce::Colour::fromString("FF27272d");
};
} // namespace JuceVelmoraLib::TutoEditor
