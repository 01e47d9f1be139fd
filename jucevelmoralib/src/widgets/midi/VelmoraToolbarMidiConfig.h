#pragma once

// The toolbar's MIDI configuration menu: the name of the current plug-in-side configuration ("*" while it has
// unsaved changes) and a menu that saves it under a new name or in place, deletes it, makes it the default of
// the connected controller model or resets that choice, imports a file, exports the configuration and
// switches to any factory or user configuration. The configuration manager does the work; the toolbar
// sequences the calls, the save dialog and the confirmations.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class Button;
class Combobox;
class MessagePopup;
class TextBox;
class IParameterController;
namespace DeclarativeUI
{
class IParameterControllerGenerator;
}

class VelmoraToolbarMidiConfig : public DeclarativeUI::SmartComponent,
                                 public DeclarativeUI::ISmartComponentListener,
                                 public MidiConfigManager::IListener,
                                 public juce::TextEditor::Listener,
                                 public juce::MultiTimer
{
public:
    static constexpr int kEditorFocusTimer = 0;
    static constexpr int kHoverResetTimer = 1;

    enum MenuItem
    {
        kSaveAs = 1,
        kSave,
        kDelete,
        kSetDefault,
        kResetDefault,
        kImport,
        kExport,
        // Configuration items follow, one id each.
        kFirstConfig = 100,
    };

    VelmoraToolbarMidiConfig(const std::string& name, std::string extension, MidiConfigManager* manager);
    ~VelmoraToolbarMidiConfig() override;

    static DeclarativeUI::SmartComponent* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                                 DeclarativeUI::SShared& context);

    // ---- the menu and what it runs ----
    // The menu as shown, with the configuration each item switches to (index = id - kFirstConfig).
    juce::PopupMenu BuildMenu(std::vector<MidiConfigId>& configs);
    void ShowMenu();
    void RunMenuChoice(int choice, const std::vector<MidiConfigId>& configs);
    void OpenSaveDialog();
    // Saves under the name typed in the dialog's editor.
    void SaveFromDialog();
    void SaveAs(const std::string& name);
    void AskDelete();
    void Import();
    void Export();
    void SelectConfig(const MidiConfigId& id);
    // Runs the action at once, or after the unsaved-changes question when the configuration is modified.
    void WithUnsavedChangesQuestion(std::function<void()> action);
    void RefreshNameDisplay();
    // The 24-byte records of every plug-in-side assignment on the assignment parameter, then a reload notice.
    void PublishAssignments();
    // A record with CC -1 for every assigned parameter, then one whose ids are all -1.
    void ClearPublishedAssignments();

    // ---- hooks ----
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    bool CreateSignal(const std::string& name) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;
    void onComponentNotification(DeclarativeUI::SmartComponent* component) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void timerCallback(int timerId) override;

    void OnMidiConfigChanged() override { RefreshNameDisplay(); }
    void OnSelectedParamChanged(std::int32_t, bool) override {}
    void OnMIDICCAssignmentChanged(std::int32_t, std::int32_t, std::int32_t, float, float, bool) override
    {
        RefreshNameDisplay();
    }
    void OnMinMaxChanged(std::int32_t, std::int32_t, float, float, bool) override { RefreshNameDisplay(); }
    void OnRelativeChanged(std::int32_t, bool) override { RefreshNameDisplay(); }
    void OnFallbackConfigChanged() override;

    DeclarativeUI::SmartComponent* GetSaveDialog() const { return mSaveDialog; }
    DeclarativeUI::SmartComponent* GetNameDisplay() const { return mNameDisplay; }
    const std::string& GetExtension() const { return mExtension; }
    const std::string& GetLastExportFolder() const { return mLastExportFolder; }
    // The controller model row of the current controller-side configuration.
    size_t ControllerRow() const;
    // The controller combo box's display order: the models the toolbar names first, in their table order, then
    // every other item in ascending order. Throws CException when a named model is not an item.
    static std::vector<int> ControllerDisplayOrder(const std::vector<std::string>& items);
    // The combo box's new controller, after the unsaved-changes question when the configuration is modified.
    void OnControllerChosen();

private:
    void ShowDialog(bool shown);
    std::string FileFilter() const;
    void WriteRecord(std::int32_t paramId, std::int32_t cc, std::int32_t channel, float min, float max, bool relative);

    std::string mExtension;
    MidiConfigManager* mManager = nullptr;
    DeclarativeUI::IParameterControllerGenerator* mGenerator = nullptr;
    std::unique_ptr<IParameterController> mRecordController;
    Button* mMenuButton = nullptr;
    DeclarativeUI::SmartComponent* mNameDisplay = nullptr;
    DeclarativeUI::SmartComponent* mSaveDialog = nullptr;
    Button* mDiscardButton = nullptr;
    Button* mCancelButton = nullptr;
    Button* mOkButton = nullptr;
    DeclarativeUI::SmartComponent* mDialogTitle = nullptr;
    DeclarativeUI::SmartComponent* mNameLabel = nullptr;
    TextBox* mNameEditor = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    Combobox* mControllerCombo = nullptr;
    std::string mSavedTitle;
    std::string mSavedLabel;
    std::function<void()> mAfterSave;
    std::string mLastExportFolder;
    // One bool argument each, carried as an integer.
    DeclarativeUI::Signal<void(std::int32_t)> mShowHideFader;
    DeclarativeUI::Signal<void(std::int32_t)> mShowHideMidiAssign;
};
} // namespace JuceVelmoraLib
