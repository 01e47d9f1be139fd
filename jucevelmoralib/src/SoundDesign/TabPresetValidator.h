#pragma once
// The sound-designer window's "Validation" page: the findings of the last validation, errors and warnings in
// two framed panels with one foldable group per issue code and one line per finding, fixes of one finding or
// of a whole group, a double click that loads a finding's preset, and the export of every finding as CSV.

#include "jucevelmoralib/src/SoundDesign/SDLookAndFeel.h"
#include "jucevelmoralib/src/SoundDesign/SoundDesignerModeController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace JuceVelmoraLib::SoundDesignManager
{
// The user area of the main display; none without a main display.
using MainDisplayQuery = std::function<std::optional<juce::Rectangle<int>>()>;
std::optional<juce::Rectangle<int>> MainDisplayUserArea();

// The title of an issue code; "Code <n>" for a code without one.
std::string IssueTitle(int32_t code);
// The text with every comma deleted.
std::string RemoveCommas(std::string text);

class TabPresetValidator;
class GroupPresetToValidate;

class CustomLabelListener : public juce::Label
{
public:
    CustomLabelListener(GroupPresetToValidate* group, int row, std::string presetPath)
        : mGroup(group), mRow(row), mPresetPath(std::move(presetPath))
    {
    }
    void mouseDown(const juce::MouseEvent& event) override;

    GroupPresetToValidate* mGroup;
    int mRow;
    std::string mPresetPath;
};

class LinePresetToValidate : public juce::Component, public juce::Button::Listener
{
public:
    LinePresetToValidate(const PresetValidationIssue& issue, GroupPresetToValidate* group, bool fixable, int row);
    ~LinePresetToValidate() override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    SDLookAndFeel mLookAndFeel;
    PresetValidationIssue mIssue;
    GroupPresetToValidate* mGroup;
    bool mFixable;
    CustomLabelListener mLabel;
    juce::TextButton mFixButton;
    float mFixWidth = 30.0f;
};

class GroupPresetToValidate : public juce::Component, public juce::ListBoxModel, public juce::Button::Listener
{
public:
    GroupPresetToValidate(int32_t code, std::vector<PresetValidationIssue> issues, bool fixableCandidate,
                          SoundDesignerModeController* controller, float width, float height, TabPresetValidator* page);
    ~GroupPresetToValidate() override;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow(int row, bool selected, juce::Component* existing) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

    std::function<void()> mOnResize;
    SDLookAndFeel mLookAndFeel;
    TabPresetValidator* mPage;
    bool mFixable = false;
    SoundDesignerModeController* mController;
    std::vector<PresetValidationIssue> mIssues;
    juce::ListBox mList;
    int mFixAllWidth = 40;
    int mHeaderHeight = 20;
    int mBottomMargin = 5;
    int mSavedHeight = 0;
    int mRowHeight = 25;
    int mIndent = 12;
    juce::ToggleButton mFoldToggle;
    juce::TextButton mFixAllButton;
    juce::Label mTitle;
    std::string mHelpText;
};

class PresetValidatorContainer : public juce::Component
{
public:
    ~PresetValidatorContainer() override { DeleteGroups(); }
    void DeleteGroups();

    std::vector<std::unique_ptr<GroupPresetToValidate>> mGroups;
};

class TabPresetValidator : public juce::Component, public juce::Button::Listener, public ObserverSoundDesigner
{
public:
    TabPresetValidator(SoundDesignerModeController* controller, int width, int height);
    ~TabPresetValidator() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void OnPackLoaded() override {}
    void OnTaskFinished(const int& activeTab) override;

    void BuildGroups(const PresetValidationReport& report, PresetValidatorContainer& container);
    void LayoutPanel(bool errors, bool onlyOne, bool wide);
    void DeselectOtherGroups(GroupPresetToValidate* group);
    // Asks for the file through the dialog runner and writes every finding there.
    void ExportResults();
    // The whole CSV text: heading with the pack and the time, header line, errors, then warnings.
    std::string ResultsCsv(const std::string& when) const;
    static void WriteReportRows(std::ostream& out, const PresetValidationReport& report);

    SDLookAndFeel mLookAndFeel;
    juce::GroupComponent mWarningsBox {{}, "Warnings "};
    juce::GroupComponent mErrorsBox {{}, "Errors "};
    juce::Viewport mWarningsViewport;
    juce::Viewport mErrorsViewport;
    PresetValidatorContainer mWarningsContainer;
    PresetValidatorContainer mErrorsContainer;
    juce::TextButton mExportButton {"Export"};
    SoundDesignerModeController* mController;
    juce::Colour mBackgroundColour {0xFF27272D};
    MainDisplayQuery mMainDisplay = MainDisplayUserArea;
};
} // namespace JuceVelmoraLib::SoundDesignManager
