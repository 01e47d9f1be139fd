#pragma once

// The "Save As" dialog, "preset-save-popup": name, author, artist, bank, subtype (with its type), comment and
// characteristics of the preset to save. It builds the identity from its fields, refuses what the preset
// manager refuses, stops on a file the browser does not show under exactly that name, asks before a preset
// is overwritten, and hands the confirmed identity to its SavePopupListener. Built hidden once, then opened
// many times.

#include "jucevelmoralib/src/PresetBrowser/SavePopupListener.h"
#include "jucevelmoralib/src/PresetDatabase/PresetSaveAsHelper.h"
#include "jucevelmoralib/src/widgets/dialogs/PopupsHelper.h"
#include "jucevelmoralib/src/widgets/windows/TopLevelComponent.h"

#include <juce_events/juce_events.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
class BrowserCombobox;
class IButton;
class PresetBrowserController;
class SmartFilledComponent;
class TextBox;

class PresetSavePopup : public ATopLevelComponent, public PresetSaveAsHelper, public PopupsHelper, public juce::Timer
{
public:
    static constexpr const char* kComponentName = "PresetSavePopup";
    static constexpr int kFocusDelayMs = 500;

    PresetSavePopup(const std::string& name, IPresetManager* presetManager);
    ~PresetSavePopup() override;

    static PresetSavePopup* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                   DeclarativeUI::SShared& context, IPresetManager* presetManager);

    // Binds the children; throws CException when a required one is missing.
    void InitAfterAllGUILoaded(BasicShared& context) override;

    // Fills the fields from the identity; partNumber > 0 names that part (number - 1) in the title. The
    // opener then calls Show.
    void Open(const PresetDataId& identity, SavePopupListener* listener, int partNumber);
    // The listener is going away: nothing reaches it any more.
    void ForgetListener(const SavePopupListener* listener);

    void Show() override;
    void Hide() override;
    // The focus timer: the name editor edits with its whole text selected.
    void timerCallback() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onTextCommitted(DeclarativeUI::SmartComponent* component) override;
    void onEditFinished(DeclarativeUI::SmartComponent* component, bool validated) override;
    void onReturnKey(DeclarativeUI::SmartComponent* component) override;

    // The identity from the fields (the record around it is the source preset).
    PresetData BuildPresetToSave() override;
    bool CheckSaveInput(const PresetData& preset) override;
    bool CheckCaseConflict(const PresetData& preset) override;
    bool ConfirmFactoryOverwrite(const PresetData& preset) override;
    bool ConfirmOverwrite(const PresetData& preset) override;

    // Builds, checks, and hands a passing identity to the listener, then hides.
    virtual void Save();
    // A browser preset with exactly this name, pack, instrument and factory flag; false without a controller.
    virtual bool PresetExists(const PresetDataId& id);
    // Both throw std::runtime_error without a browser controller.
    virtual std::vector<std::string> GetPackNames();
    virtual std::map<std::string, std::vector<std::string>> GetCharacteristics();

    // The confirmation's buttons; both close the message popup.
    void OnConfirmOk();
    void OnConfirmCancel();

    TextBox* GetNameEditor() const { return mNameEditor; }
    TextBox* GetAuthorEditor() const { return mAuthorEditor; }
    TextBox* GetCommentEditor() const { return mCommentEditor; }
    BrowserCombobox* GetPackSelector() const { return mPackSelector; }
    BrowserCombobox* GetTypeSelector() const { return mTypeSelector; }
    DeclarativeUI::SmartComponent* GetTitle() const { return mTitle; }
    IButton* GetOkButton() const { return mOkButton; }
    IButton* GetCancelButton() const { return mCancelButton; }
    const std::vector<std::pair<std::string, SmartFilledComponent*>>& GetViewers() const { return mViewers; }
    SavePopupListener* GetListener() const { return mListener; }

    bool mEditableCharacteristics = true;

private:
    // The children whose clicks, commits and Return keys the popup follows (null when absent).
    std::array<DeclarativeUI::SmartComponent*, 8> ListenedChildren() const;
    PresetBrowserController* FindController() const;
    PresetBrowserController& RequireController() const;
    void ShowConfirmation(const std::string& text);
    // The listener's save, with its errors logged.
    void HandToListener(const PresetDataId& id);

    SavePopupListener* mListener = nullptr;
    TextBox* mNameEditor = nullptr;
    TextBox* mAuthorEditor = nullptr;
    TextBox* mArtistEditor = nullptr;
    BrowserCombobox* mPackSelector = nullptr;
    BrowserCombobox* mTypeSelector = nullptr;
    TextBox* mCommentEditor = nullptr;
    std::vector<std::pair<std::string, SmartFilledComponent*>> mViewers;
    IButton* mCancelButton = nullptr;
    IButton* mOkButton = nullptr;
    DeclarativeUI::SmartComponent* mTitle = nullptr;
};
} // namespace JuceVelmoraLib
