#pragma once
// The strip at the top of the tutorial editor's step list: the menu (new, duplicate, load, parse, delete,
// export, run), the name of the loaded tutorial with "Save", the name entry of a new or duplicated tutorial,
// the delete confirmation, and in debug mode the migration of every tutorial's zones. Menus, the folder
// chooser and the parse dialog run through the dialog runner; their answers arrive later.

#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorLook.h"
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoParserRun.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class VelmoraDialog;
}

namespace JuceVelmoraLib::TutoEditor
{
class ContentWindow;
class TutoEditorController;

class TutoEditorToolbar : public juce::Component, public juce::Button::Listener
{
public:
    enum MenuId : int
    {
        kMenuNew = 1,
        kMenuDuplicate = 2,
        kMenuDelete = 3,
        kMenuExport = 4,
        kMenuExportAll = 5,
        kMenuRun = 6,
        kMenuParse = 7,
        kMenuFirstTutorial = 8,
    };
    enum Mode : int
    {
        kModeNormal = 0,
        kModeTitleEntry = 1,
        kModeDeleteConfirmation = 2,
    };

    TutoEditorToolbar(TutoEditorController& controller, ContentWindow* contentWindow);
    ~TutoEditorToolbar() override;

    void resized() override;
    void paint(juce::Graphics& g) override;
    void buttonClicked(juce::Button* button) override;
    void SetMode(int mode);
    // The parse dialog's "Parse": starts the parser; the outcome reaches the dialog later. Always false, so the
    // dialog stays open until a run produced tutorial files.
    bool ParseTutorials(VelmoraDialog* dialog);

    // ---- seams ----
    void SetParserPaths(TutoParserPaths paths) { mParserPaths = std::move(paths); }

    // ---- children, for the window and tests ----
    juce::TextButton& GetMenuButton() { return mMenu; }
    juce::TextButton& GetMigrationButton() { return mMigration; }
    juce::Label& GetNameLabel() { return mNameLabel; }
    juce::TextButton& GetSaveButton() { return mSave; }
    juce::TextEditor& GetTitleEditor() { return mTitleEditor; }
    juce::TextButton& GetSaveTitleButton() { return mSaveTitle; }
    juce::TextButton& GetCancelButton() { return mCancel; }
    juce::Label& GetNameExistsLabel() { return mNameExists; }
    juce::Label& GetDeleteLabel() { return mDeleteLabel; }
    juce::TextButton& GetYesButton() { return mYes; }
    juce::TextButton& GetNoButton() { return mNo; }
    VelmoraDialog* GetParseDialog() const { return mParseDialog.get(); }
    bool IsDuplicating() const { return mDuplicate; }
    bool IsParsing() const { return mParserRun != nullptr && mParserRun->IsRunning(); }

private:
    void ShowMenu();
    void OnMenuResult(int id, const std::vector<std::string>& names);
    void ChooseExportFolder(bool all);
    void OpenParseDialog();
    void SaveTitle();
    void Cancel();
    void Migrate();
    void ShowChildren(const std::vector<juce::Component*>& children, bool visible);

    TELookAndFeel mLook;
    TutoEditorController& mController;
    ContentWindow* mContentWindow = nullptr;
    juce::TextButton mMenu {"Menu"};
    juce::TextButton mMigration {"Migration"};
    juce::Label mNameLabel {"TutoName", ""};
    juce::TextButton mSave {"Save"};
    juce::Label mTitleLabel {"TitleLabel", "Define the tutorial title:"};
    juce::TextEditor mTitleEditor;
    juce::TextButton mSaveTitle {"Save"};
    juce::TextButton mCancel {"Cancel"};
    juce::Label mNameExists {"NameExists", "Name already exists, save under another name."};
    juce::TextButton mYes {"Yes"};
    juce::TextButton mNo {"No"};
    juce::Label mDeleteLabel {"DeleteLabel", "Delete the current tutorial ?"};
    std::unique_ptr<VelmoraDialog> mParseDialog;
    juce::Colour mBackground {0xFF27272D};
    bool mDuplicate = false;
    std::optional<TutoParserPaths> mParserPaths;
    std::chrono::milliseconds mParserTimeLimit = TutoParserRun::kDefaultTimeLimit;
    std::unique_ptr<TutoParserRun> mParserRun;
};
} // namespace JuceVelmoraLib::TutoEditor
