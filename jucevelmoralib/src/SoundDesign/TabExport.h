#pragma once
// The sound-designer window's "Export" page: buttons that start the exports and imports of the current pack
// and the parameter tables of the browser's selection, with the export folder line.

#include "jucevelmoralib/src/SoundDesign/SDLookAndFeel.h"
#include "jucevelmoralib/src/SoundDesign/SoundDesignerModeController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace JuceVelmoraLib::SoundDesignManager
{
class TabExport : public juce::Component, public juce::Button::Listener
{
public:
    explicit TabExport(SoundDesignerModeController* controller);
    ~TabExport() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    SDLookAndFeel mLookAndFeel;
    juce::TextButton mExportCsv {"Export to .CSV"};
    juce::TextButton mExportComments {"Export Comments"};
    juce::TextButton mExportArtists {"Export Artists"};
    juce::TextButton mSpellIssues {"Spell Issues"};
    juce::TextButton mImportFactory {"Import As Factory"};
    juce::TextButton mImportDefault {"Import As Default"};
    juce::TextButton mImportComments {"Import Comments"};
    juce::Label mActionsLabel;
    juce::TextButton mExportParams {"Export all params\nto .CSV"};
    juce::TextButton mExportDiff {"Export diff between\npresets to .CSV"};
    juce::TextButton mSelectFolder {"Select Folder"};
    juce::Label mFolderLabel;
    SoundDesignerModeController* mController;
    juce::Colour mBackgroundColour {0xFF27272D};

private:
    void AddButton(juce::TextButton& button);
    // Starts the task with what the dialog chose, captured here, so a refused start changes nothing.
    void Start(std::function<void(SoundDesignerModeController&)> task);
    void ChooseFile(const std::string& title, const juce::File& start, const std::string& pattern, int flags,
                    std::function<void(const std::string&)> onChosen);
};
} // namespace JuceVelmoraLib::SoundDesignManager
