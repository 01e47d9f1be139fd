#pragma once

// The preset strip of the instrument window, "browser_toolbar_preset": the current preset's name (a press
// opens the preset menu), previous and next (a quick series of steps loads only its last preset, after a
// delay), the like button, the library button and the settings menu with saving, the opening preset,
// import and export, window size, theme, help and the developer entries; the preset-info menu with delete,
// tags and playlists. It tells the rest of the GUI through signals when presets load, and hands paths chosen
// anywhere in the GUI to the browser controller. A toolbar built for one part of a multi preset serves that
// part only. The compact "simple_browser_toolbar_preset" opens a small filter menu from the name instead.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetBrowser/PresetPopupMenu.h"
#include "jucevelmoralib/src/PresetBrowser/PresetSavePopup.h"
#include "jucevelmoralib/src/PresetBrowser/SavePopupListener.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/widgets/dialogs/PopupsHelper.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib::SoundDesignManager
{
class SoundDesignerWindow;
}
namespace JuceVelmoraLib::TutoEditor
{
class TutoEditorOpener;
}

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
class IGuiBuilder;
} // namespace DeclarativeUI
class ATopLevelComponent;
class Button;
class PresetBrowser;

class BrowserToolbarPreset : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::ISmartComponentListener,
                             public IPresetManager::IListener,
                             public SavePopupListener,
                             public PopupsHelper,
                             public juce::MultiTimer,
                             public IBrowserToolbar
{
public:
    static constexpr int kLoadTimer = 0;
    static constexpr const char* kPresetNameButton = "Toolbar_Preset_Preset";
    static constexpr const char* kSettingsButton = "Toolbar_Settings_Button";
    static constexpr const char* kNextButton = "Toolbar_Preset_Next";
    static constexpr const char* kPreviousButton = "Toolbar_Preset_Previous";
    static constexpr const char* kFavoriteButton = "Toolbar_Preset_Favorite";
    static constexpr const char* kLibraryButton = "Toolbar_Preset_Lib";
    static constexpr const char* kBanner = "Toolbar_banner";
    static constexpr const char* kTimestampFormat = "%Y%m%d_%Hh%M";

    // The clock of the save times and export names, replaceable by tests.
    using Clock = std::function<std::time_t()>;
    // Where the name button's accessibility notices go, replaceable by tests: a component's handler (the
    // toolkit makes one only for a component in a native window), an event sent through it, and a spoken
    // announcement (the toolkit speaks it only while a screen reader listens). An empty member keeps the
    // toolkit's own.
    struct AccessibilityNotices
    {
        std::function<juce::AccessibilityHandler*(juce::Component&)> handlerOf;
        std::function<void(juce::AccessibilityHandler&, juce::AccessibilityEvent)> notify;
        std::function<void(const std::string&)> announce;
    };

    BrowserToolbarPreset(const std::string& name, IPresetManager* manager, bool isStandalone, int hostFamily,
                         int partIndex);
    ~BrowserToolbarPreset() override;

    // ---- building ----
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    bool IsMandatoryButtonsDefined() const;
    virtual void SetInstrumentsImagePath(const std::string& /*path*/) {}

    // ---- loading and stepping ----
    void LoadPresetPath(const std::string& path, int part);
    bool LoadPresetAtIndex(int index) override;
    void NextPreset();
    void PreviousPreset();
    virtual bool HandleNext() { return false; }
    virtual bool HandlePrevious() { return false; }
    int ShowSteppedPreset();
    void timerCallback(int timerId) override;
    // The delay timer's work (also what a test calls instead of waiting).
    void LoadPendingPreset();

    // ---- saving ----
    void Save(SaveRequest& request) override;
    virtual void RequestSave();
    void PopupSaveOk(const PresetDataId& identity, bool fromPopup) override;
    void PopupClosed() override;
    virtual void OnBeforeNewPreset() {}

    // ---- what the user does ----
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    virtual void OpenPresetMenu();
    // What the preset menu's choice does (the number of the chosen entry).
    void ApplyPresetMenuChoice(int chosen);
    virtual void HidePopupContainer();
    void SetFavoriteButtonState(bool liked) override;
    virtual void UpdateFavoriteButton();
    virtual void FocusToolbar();
    virtual void ShowPackInBrowser(const std::string& packName, bool closePanels);

    // ---- reactions to the preset model ----
    virtual void OnPresetLoadResult(int code);
    void OnLoadResult(int code) override { OnPresetLoadResult(code); }
    // The name label shows the browser model's current preset when it changed (a pick made elsewhere).
    void ShowSelectedPreset();
    virtual void EmitPresetName();
    // Runs once a loaded preset's name and playlist state are out; empty here.
    virtual void AfterPresetNameEmitted() {}
    virtual bool IsPlaylistPreset();
    virtual void UpdateBanner();
    void OnPresetListChanged() override;
    void OnPresetLoaded() override;
    void OnPresetLoadEnded() override;
    void OnEditedPresetChanged(const PresetDataId& id, int part, int index) override;
    const PresetDataId& GetDisplayedIdentity() const;
    // The name and the modified indicator, shortened with "..." to fit the label.
    // The answer lives until the next call.
    const std::string& ElideDisplayText(const DeclarativeUI::SmartComponent& label, const std::string& name) const;
    // The last text ElideDisplayText measured and what it gave: edits repeat the same name many times a second.
    struct ElidedText
    {
        std::string name;
        std::string indicator;
        // What the label's font is made of: comparing them builds no font (none stored: the default).
        std::optional<juce::Font> rawFont;
        float fontSize = 0.0f;
        float charSpacing = 0.0f;
        bool underline = false;
        int width = -1;
        std::string text;
    };
    mutable ElidedText mLastElided;
    // The name, shortened with "..." before the indicator when it is wider than width.
    static std::string Elide(const juce::Font& font, float width, const std::string& name,
                             const std::string& indicator);

    // ---- the preset info viewer's background ----
    void UpdatePresetInfoImage(const PresetDataId& identity);
    std::string GetBackgroundVariantKey(const PresetDataId& identity) const;
    static void ScanPresetBackgrounds(const std::string& folder, std::unordered_map<std::string, int>& variants);
    std::string FormatTimestamp() const;

    // ---- menus ----
    void ShowSettingsMenu();
    virtual void ShowPresetInfoMenu();
    virtual bool AddNewPresetItem(juce::PopupMenu& menu);
    virtual void AddSaveItems(juce::PopupMenu& menu);
    virtual void AddDeleteItem(juce::PopupMenu& menu);
    virtual void AddOpeningPresetItem(juce::PopupMenu& menu);
    virtual void AddImportExportItems(juce::PopupMenu& menu);
    virtual void AddResizeMenu(juce::PopupMenu& menu);
    virtual void AddThemeMenu(juce::PopupMenu& menu);
    virtual void AddAudioMidiSettingsItem(juce::PopupMenu& menu);
    virtual void AddTutorialsItem(juce::PopupMenu& menu);
    virtual void AddHelpMenu(juce::PopupMenu& menu);
    virtual void AddAboutItem(juce::PopupMenu& menu);
    virtual void AddDeveloperItems(juce::PopupMenu& menu);
    virtual void AddExtraItems(juce::PopupMenu& /*menu*/) {}
    virtual void AddDiscoverSimilarItem(juce::PopupMenu& menu);
    virtual void AddTagItems(juce::PopupMenu& menu, const PresetDataId& identity);
    virtual void AddPlaylistMenu(juce::PopupMenu& menu, const PresetDataId& identity);
    std::vector<std::string> GetTargetPresetPaths(const PresetDataId& identity);
    void ConfirmOpeningPresetOverwrite();
    bool WriteOpeningPreset();
    // Opens the address stored under the key ("ResourcesUrl", "FAQUrl"), only an http(s) one.
    void OpenHelpLink(const std::string& key);
    void SwitchTheme(const std::string& identifier);
    void ReloadGuiAfterModeChange();

    // ---- import and export ----
    void ExportPreset();
    void ExportBank(const std::string& bank) override;
    void ImportFromFileChooser(const std::string& patterns);
    bool Import(const std::string& path);
    void ShowMessage(const std::string& title, const std::string& text);
    const juce::File& GetFileDialogFolder() const { return mFileDialogFolder; }
    void SetFileDialogFolder(const juce::File& folder) { mFileDialogFolder = folder; }

    // ---- attributes and parts the factory and the tests set ----
    PresetPopupMenu& GetPresetPopupMenu() { return mPresetPopupMenu; }
    void SetUIBuilder(DeclarativeUI::IGuiBuilder* builder) { mUIBuilder = builder; }
    // The settings menu's developer entries: the sound design manager (replacing an open one) and the tutorial
    // editor (at most one).
    void OpenSoundDesignerWindow();
    void OpenTutorialEditor();
    SoundDesignManager::SoundDesignerWindow* GetSoundDesignerWindow() const { return mSoundDesignWindow.get(); }
    TutoEditor::TutoEditorOpener* GetTutoEditorOpener() const { return mTutoEditorOpener.get(); }
    void SetClock(Clock clock) { mClock = std::move(clock); }
    void SetAccessibilityNotices(AccessibilityNotices notices) { mNotices = std::move(notices); }
    const std::string& GetPendingPresetPath() const { return mPendingPresetPath; }
    Button* GetPresetNameButton() const { return mPresetNameButton; }
    Button* GetSettingsButton() const { return mSettingsButton; }
    Button* GetFavoriteButton() const { return mFavoriteButton; }
    PresetSavePopup* GetSavePopup() const { return mSavePopup; }

    bool mInlineDelete = false;
    bool mUsingPlaylists = true;
    bool mEnableSave = true;
    bool mUpdateFiltersAfterImport = true;
    bool mAudioSettingsEnabled = false;
    int mPresetLoadDelayMs = 10;
    std::string mDebugModeName = "debug";

protected:
    PresetBrowserController& Controller() const;
    PresetBrowserController* FindController() const;
    // Shows the menu through the modal runner; the choice runs later, only while the toolbar exists.
    void RunMenu(juce::PopupMenu menu, juce::Component* target, int minimumWidth, std::function<void(int)> onChosen);
    // The message popup as a progress popup (its one button disabled).
    void ShowProgress(const std::string& title, const std::string& message);
    void HideMessagePopup();
    // The message popup switched to the kind, its buttons enabled.
    void ResetMessagePopup(int kind);
    // The save chooser, starting at defaultFile with the extension added; the chosen file (none when cancelled)
    // reaches done, with the extension the import lists: a name typed without it gets it, beside any file
    // already of that name, which the dialog did not ask about.
    void ChooseExportFile(const std::string& title, const std::string& defaultFile, const std::string& extension,
                          std::function<void(const juce::File&)> done);
    // The chooser at the editor's zoom, centred on the editor; no files without a runner.
    void ShowFileChooser(DeclarativeUI::FileChooserRequest request,
                         std::function<void(const std::vector<juce::File>&)> done);
    // Hides the progress popup after an export, or shows the export's error (failure when it gave none).
    void ShowExportResult(const ExportResult& result, const std::string& failure);
    void ImportChosenFiles(const std::vector<juce::File>& files);
    void FinishImportRun(bool allImported);
    void ShowImportError(const std::string& path);
    void SetNameButtonText(const std::string& text, bool announce);
    juce::AccessibilityHandler* AccessibilityHandlerOf(juce::Component& component);
    void NotifyAccessibility(juce::AccessibilityHandler& handler, juce::AccessibilityEvent event);
    void AnnounceText(const std::string& text);

    IPresetManager* mPresetManager = nullptr;
    PresetBrowser* mPresetBrowser = nullptr;
    Button* mPresetNameButton = nullptr;
    Button* mSettingsButton = nullptr;
    Button* mNextButton = nullptr;
    Button* mPreviousButton = nullptr;
    Button* mFavoriteButton = nullptr;
    Button* mLibraryButton = nullptr;
    DeclarativeUI::SmartComponent* mBanner = nullptr;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mPresetInfoImage;
    juce::Component::SafePointer<ATopLevelComponent> mPopupContainer;
    std::string mVersionTooNewMessage;
    std::string mPendingPresetPath;
    int mSavePartIndex = 0;
    int mPartIndex = 0;
    juce::File mFileDialogFolder;
    bool mIsStandalone = false;
    // The developer windows the settings menu opens; each goes with the toolbar.
    std::unique_ptr<SoundDesignManager::SoundDesignerWindow> mSoundDesignWindow;
    std::unique_ptr<TutoEditor::TutoEditorOpener> mTutoEditorOpener;
    juce::Component::SafePointer<PresetSavePopup> mSavePopup;
    bool mNameAnnounced = false;
    std::unordered_map<std::string, int> mBackgroundVariants;
    std::string mImagesFolder;
    std::string mPresetBackgroundFolder;
    PresetPopupMenu mPresetPopupMenu;
    DeclarativeUI::IGuiBuilder* mUIBuilder = nullptr;
    int mHostFamily = 0;
    Clock mClock;
    AccessibilityNotices mNotices;
    // What the run of the import dialog under way has done so far (playlist imports finish later).
    struct ImportRun
    {
        bool allImported = true;
        int pendingPlaylists = 0;
        bool filesDone = false;
    };
    std::weak_ptr<ImportRun> mImportRun;

    DeclarativeUI::Signal<void(int32_t)> mCustomItemClicked;
    DeclarativeUI::Signal<void()> mLoadAnyPreset;
    DeclarativeUI::Signal<void()> mLoadPreset;
    DeclarativeUI::Signal<void()> mLoadPresetMulti;
    DeclarativeUI::Signal<void(int32_t)> mIsPlaylistPreset;
    DeclarativeUI::Signal<void(const std::string&)> mChangeCurrentPresetName;
    DeclarativeUI::Signal<void(const std::string&)> mChangeCurrentPresetMultiName;
    DeclarativeUI::Signal<void()> mStartLoadPresetMulti;
    DeclarativeUI::Signal<void()> mStopLoadPresetMulti;
    DeclarativeUI::Signal<void()> mStartLoadPreset;
    DeclarativeUI::Signal<void()> mStopLoadPreset;
    DeclarativeUI::Signal<void()> mOpenAudioSettings;
    DeclarativeUI::Signal<void()> mOpenAbout;
    DeclarativeUI::Signal<void()> mImportSuccessful;
    DeclarativeUI::Signal<void(int32_t)> mSaveSignal;
    DeclarativeUI::Signal<void()> mSaveDone;
    DeclarativeUI::Signal<void()> mTutoClicked;
    DeclarativeUI::Signal<void()> mZoomIn;
    DeclarativeUI::Signal<void()> mZoomOut;
    DeclarativeUI::Signal<void()> mPresetLoadedAllDone;
    DeclarativeUI::Signal<void()> mDeletePreset;
    DeclarativeUI::Signal<void()> mDeletePlaylistPreset;
    DeclarativeUI::Signal<void(int32_t)> mIsStandaloneSignal;
    DeclarativeUI::Signal<void()> mCreateNewPlaylist;
    DeclarativeUI::Signal<void()> mPresetSelectedInToolbar;
    DeclarativeUI::Signal<void()> mDiscoverSimilarPresets;
};

// The compact toolbar: the name opens a filter menu ("ALL", one bank, one type) that may also delete the
// preset on display.
class SimpleBrowserToolbarPreset : public BrowserToolbarPreset
{
public:
    using BrowserToolbarPreset::BrowserToolbarPreset;

    void OpenPresetMenu() override;
    // What the filter menu's choice does (1 "ALL", then the banks, then the types; negative: delete).
    void ApplyFilterChoice(int result, const std::vector<std::string>& banks, const std::vector<std::string>& types);
    void ConfirmDeleteCurrent();

    // 0 all presets, 1 one bank, 2 one type.
    int mFilterMode = 0;
};

// The tag factories of "browser_toolbar_preset" and "simple_browser_toolbar_preset". Throw
// std::runtime_error without a browser controller (unless the build is hosted) and CException for an
// unreadable attribute.
BrowserToolbarPreset* CreateBrowserToolbarPreset(const rapidxml::xml_node<char>* element, const std::string& name,
                                                 IPresetManager* manager, DeclarativeUI::SShared& context,
                                                 DeclarativeUI::IGuiBuilder* builder);
BrowserToolbarPreset* CreateSimpleBrowserToolbarPreset(const rapidxml::xml_node<char>* element, const std::string& name,
                                                       IPresetManager* manager, DeclarativeUI::SShared& context,
                                                       DeclarativeUI::IGuiBuilder* builder);
} // namespace JuceVelmoraLib
