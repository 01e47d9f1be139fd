#pragma once

// The info panel of the preset browser: it shows the loaded preset's information (or what the selected
// presets have in common) and, where the presets may be edited, writes the edited name, comment, designer,
// artist, type, bank and characteristics to the database and to every preset file, or says why it could not.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetDatabase/PresetSaveInfo.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
class BrowserCombobox;
class MessagePopup;
class PresetBrowserController;
class SmartFilledComponent;
class TextBox;

class PresetInfoViewer : public DeclarativeUI::SmartComponent,
                         public DeclarativeUI::ISmartComponentListener,
                         public IPresetManager::IListener
{
public:
    static constexpr const char* kNameCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    static constexpr const char* kExtraCharacters = "+,;:!?=<>#/\\\"";
    // The instrument whose preset names are shorter.
    static constexpr int kShortNameInstrument = 66;

    // Throws std::runtime_error when the preset manager has no browser controller.
    PresetInfoViewer(const std::string& name, IPresetManager* presetManager);
    ~PresetInfoViewer() override;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void InitAsynchronouslyAtTheEnd() override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool CreateSignal(const std::string& name) override;

    // ---- ISmartComponentListener ----
    void onEditFinished(DeclarativeUI::SmartComponent* component, bool validated) override;
    void onTextCommitted(DeclarativeUI::SmartComponent* component) override;

    // ---- IPresetManager::IListener ----
    void OnPresetListChanged() override {}
    void OnPresetLoaded() override {}
    void OnEditedPresetChanged(const PresetDataId& id, int part, int index) override;

    bool CanEdit();
    void UpdateInfo();
    // The loaded preset as an entry of the current song: its file and the "Preset Playlist Title" text
    // (the song, ": " and the entry's display text), which is emptied when the song holds no such entry.
    void ShowPlaylistEntry();
    void ShowInfo();
    void RefreshEditState();
    void SetEditing(bool on);
    // False when nothing was saved (browser closed, no preset, a refused or failed write).
    bool SaveChanges();
    void SavePreset(int value);
    void ConfirmDelete();
    void ShowErrorPopup(const std::string& title, const std::string& message);
    void ToggleInOverview(const std::string& name, int value);
    void ToggleInSets(const std::string& name, int value);

    // Whether the characteristics may be edited, from the element's "editable-characteristics" (default on).
    void SetEditableCharacteristics(bool editable) { mEditableCharacteristics = editable; }
    bool HasEditableCharacteristics() const { return mEditableCharacteristics; }
    const PresetSaveInfo& GetInfo() const { return mInfo; }
    bool IsEditMode() const { return mEditMode; }
    TextBox* GetNameBox() const { return mNameBox; }
    TextBox* GetCommentBox() const { return mCommentBox; }
    TextBox* GetDesignerBox() const { return mDesignerBox; }
    BrowserCombobox* GetTypeSelector() const { return mTypeSelector; }
    BrowserCombobox* GetPackSelector() const { return mPackSelector; }

private:
    void ShowCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics);
    bool WriteChanges();
    void SetUpTextBox(TextBox* box, int limit, const std::string& characters, bool editable);
    // What may be typed into the box.
    void Restrict(TextBox* box, int limit, const std::string& characters);
    void ShowText(TextBox* box, const std::string& text);
    void ShowText(BrowserCombobox* selector, const std::string& text);
    static std::string SelectorText(BrowserCombobox* selector);
    void LoadKnownCharacteristics();
    std::vector<std::string> SelectedInAllSets() const;
    int SelectedRowCount() const;
    void FocusResultListIfInside();
    // The text a box showed when the info was shown, to tell an edit from a plain Enter.
    std::string ShownText(DeclarativeUI::SmartComponent* component) const;

    IPresetManager* mPresetManager = nullptr;
    PresetBrowserController* mController = nullptr;
    PresetSaveInfo mInfo;
    bool mEditMode = false;
    bool mEditableCharacteristics = true;
    bool mArtistCleared = false;
    bool mOverviewEditing = false;
    bool mSavingFromInfoPanel = false;
    // Set while the viewer writes the boxes itself or saves: their commits are no edits then.
    bool mWritingBoxes = false;
    std::vector<std::pair<std::string, SmartFilledComponent*>> mSets;
    std::map<TextBox*, std::pair<int, std::string>> mRestrictions;
    std::map<std::string, std::vector<std::string>> mKnownCharacteristics;
    SmartFilledComponent* mOverview = nullptr;
    TextBox* mCommentBox = nullptr;
    TextBox* mNameBox = nullptr;
    TextBox* mDesignerBox = nullptr;
    TextBox* mArtistBox = nullptr;
    BrowserCombobox* mTypeSelector = nullptr;
    BrowserCombobox* mPackSelector = nullptr;
    DeclarativeUI::SmartComponent* mPlaylistTitle = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    DeclarativeUI::Signal<void()> mSave;
    DeclarativeUI::Signal<void()> mSaveAs;
    DeclarativeUI::Signal<void()> mDisableEdit;
};
} // namespace JuceVelmoraLib
