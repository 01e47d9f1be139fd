// The toolbar's settings menu and preset-info menu: built fresh from the entry builders at every opening,
// shown through the modal runner, each entry's action run after the menu closed and only while the toolbar
// still exists.
#include "jucevelmoralib/src/PresetBrowser/BrowserToolbarPreset.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/IRootView.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/DeclarativeUI/DeveloperModes.h"
#include "jucevelmoralib/src/DeclarativeUI/IGuiBuilder.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Utils/NameValidation.h"
#include "jucevelmoralib/src/SoundDesign/SoundDesignerWindow.h"
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorWindow.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/UserPresets/TagsManager.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "basictools/CLog.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace JuceVelmoraLib
{
namespace
{
// The actions of the menu being built: an item's id is its action's index plus 1.
thread_local std::vector<std::function<void()>>* tActions = nullptr;

// The returned id is the list's size after the push: the third action gets id 3 and sits at index
// 2. With no MenuBuild alive the action is dropped and 0 comes back, the value JUCE reports when a
// menu is dismissed without a choice.
int AddAction(std::function<void()> action)
{
    if (tActions == nullptr)
        return 0;
    tActions->push_back(std::move(action));
    return static_cast<int>(tActions->size());
}

// Collects the actions of the builders called in its lifetime.
class MenuBuild
{
public:
    // Earlier builds are remembered and restored, so a nested build leaves the outer one
    // collecting again. Because the pointer is thread-local, a build must be destroyed on the
    // thread that created it, the innermost first.
    MenuBuild() : mPrevious(tActions) { tActions = &mActions; }
    ~MenuBuild() { tActions = mPrevious; }
    // Not copyable, since tActions points at this very object's mActions.
    MenuBuild(const MenuBuild&) = delete;
    MenuBuild& operator=(const MenuBuild&) = delete;
    // Call this after the last builder. An id handed out later would no longer match an index in
    // the list taken here.
    std::vector<std::function<void()>> Take() { return std::move(mActions); }

private:
    std::vector<std::function<void()>> mActions;
    std::vector<std::function<void()>>* mPrevious;
};

// Adds nothing to the menu while no MenuBuild is alive, because an entry with id 0 could not be
// told from a dismissed menu.
void AddEntry(juce::PopupMenu& menu, const std::string& text, bool enabled, bool ticked, std::function<void()> action)
{
    const int id = AddAction(std::move(action));
    if (id > 0)
        menu.addItem(id, juce::String::fromUTF8(text.c_str()), enabled, ticked);
}

// True if something in the menu, at any depth, can be chosen. Separators and section headers do
// not count, and a submenu counts only through its own entries, so a menu holding nothing but
// empty or greyed submenus gives false.
bool MenuHasActiveEntry(const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSeparator || item.isSectionHeader)
            continue;
        if (item.subMenu != nullptr ? MenuHasActiveEntry(*item.subMenu) : item.isEnabled)
            return true;
    }
    return false;
}
} // namespace

// Shows the menu below its target component, or at the mouse position when target is null, in
// which case minimumWidth is ignored. onChosen gets the chosen id, or 0 for none, and may be
// empty.
void BrowserToolbarPreset::RunMenu(juce::PopupMenu menu, juce::Component* target, int minimumWidth,
                                   std::function<void(int)> onChosen)
{
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
    {
        // Without a runner the callback still gets 0, so a caller's clean-up, such as releasing
        // the settings button, takes place as if the menu had been dismissed.
        if (onChosen)
            onChosen(0);
        return;
    }
    juce::PopupMenu::Options options;
    if (target != nullptr)
        options = options.withTargetComponent(target).withMinimumWidth(minimumWidth);
    else
        options = options.withMousePosition();
    // The callback is bound to the toolbar's lifetime because the toolbar may be destroyed while
    // the menu is open. onChosen is moved into the closure, as the caller's function may have
    // returned by the time the result arrives.
    runner->ShowMenu(
        std::move(menu), options,
        DeclarativeUI::WhileAlive(this, [onChosen = std::move(onChosen)](BrowserToolbarPreset& toolbar, int result) {
            toolbar.Guarded("menu", [&] {
                if (onChosen)
                    onChosen(result);
            });
        }));
}

// The order of the builder calls fixes both the layout and the ids. Separators and submenu
// headings take no id, so ids run without gaps over the entries of all nested menus.
void BrowserToolbarPreset::ShowSettingsMenu()
{
    // Must exist before the first builder runs, or the entries would be left out.
    MenuBuild build;
    juce::PopupMenu menu;
    // The separator depends on the entry, so the menu does not start with a line when there is no
    // factory default preset.
    if (AddNewPresetItem(menu))
        menu.addSeparator();
    if (mEnableSave)
    {
        AddSaveItems(menu);
        AddOpeningPresetItem(menu);
        AddImportExportItems(menu);
        menu.addSeparator();
    }
    AddResizeMenu(menu);
    AddThemeMenu(menu);
    AddAudioMidiSettingsItem(menu);
    menu.addSeparator();
    AddTutorialsItem(menu);
    AddHelpMenu(menu);
    AddAboutItem(menu);
    menu.addSeparator();
    AddDeveloperItems(menu);
    AddExtraItems(menu);
    if (mSettingsButton != nullptr)
        mSettingsButton->SetToggleState(true);
    // The list is shared because std::function needs a copyable callable, and because it has to
    // outlive build, which ends with this method while the result may come later. Taking it here,
    // after the last Add call, keeps ids and indices in step.
    auto actions = std::make_shared<std::vector<std::function<void()>>>(build.Take());
    RunMenu(std::move(menu), mSettingsButton, mSettingsButton ? mSettingsButton->getWidth() : 0,
            [this, actions](int result) {
                // Released for every result, a dismissal included, and before the action runs,
                // since an action may ask for the whole view to be rebuilt.
                if (mSettingsButton != nullptr)
                    mSettingsButton->SetToggleState(false);
                // With five actions, result 5 runs index 4, while 0 and 6 run nothing.
                if (result > 0 && static_cast<size_t>(result) <= actions->size())
                    (*actions)[static_cast<size_t>(result) - 1]();
            });
}

void BrowserToolbarPreset::ShowPresetInfoMenu()
{
    PresetBrowserController& controller = Controller();
    // Read once for the whole menu. The tag and playlist actions keep their own copy, so they
    // refer to the preset that was current when the menu opened, even if another one has been
    // loaded since.
    const PresetDataId identity = mPresetManager->GetCurrentPreset().mId;
    MenuBuild build;
    juce::PopupMenu menu;
    AddSaveItems(menu);
    AddDeleteItem(menu);
    if (mPresetManager->IsSimilarPresetDiscoveryAvailable())
        AddDiscoverSimilarItem(menu);
    AddTagItems(menu, identity);
    AddPlaylistMenu(menu, identity);
    ControllerMenuEntries entries = controller.GetPresetMenuEntries();
    // The controller's submenu is left out altogether if none of its entries could be chosen.
    if (MenuHasActiveEntry(entries.menu))
    {
        menu.addSeparator();
        menu.addSubMenu(juce::String::fromUTF8(entries.name.c_str()), entries.menu);
    }
    auto actions = std::make_shared<std::vector<std::function<void()>>>(build.Take());
    RunMenu(std::move(menu), nullptr, 0, [actions](int result) {
        if (result > 0 && static_cast<size_t>(result) <= actions->size())
            (*actions)[static_cast<size_t>(result) - 1]();
    });
}

// Returns whether the entry was added, which tells ShowSettingsMenu if a separator is due.
bool BrowserToolbarPreset::AddNewPresetItem(juce::PopupMenu& menu)
{
    const std::string path = Controller().GetFactoryDefaultPresetPath();
    // The error_code overload of exists does not throw. A path that cannot be examined counts as
    // missing, and the entry is then omitted.
    std::error_code error;
    if (path.empty() || !fs::exists(fs::u8path(path), error))
        return false;
    AddEntry(menu, "New Preset", true, false, [this, path] {
        OnBeforeNewPreset();
        PresetBrowserController& controller = Controller();
        controller.LoadPresetFromPath(0, 0, path, 3);
        // Works on the current preset, so it has to follow the load. Called earlier, it would
        // clear the favourite mark of the preset being left.
        controller.SetCurrentPresetFavorite(false);
    });
    return true;
}

// Serves both menus. Entries that do not apply are greyed rather than removed, so the two save
// lines keep their place.
void BrowserToolbarPreset::AddSaveItems(juce::PopupMenu& menu)
{
    PresetBrowserController& controller = Controller();
    const bool soundDesign = mPresetManager->IsSoundDesignModeActive();
    AddEntry(menu, soundDesign ? "Save (SD)" : "Save Preset", controller.CanSaveInPlace(), false,
             [this] { RequestSave(); });
    AddEntry(menu, "Save Preset As...", controller.IsSingleSelection(), false, [this] {
        SaveRequest request {true, 0};
        Save(request);
    });
}

void BrowserToolbarPreset::AddDeleteItem(juce::PopupMenu& menu)
{
    const PresetDataId identity = mPresetManager->GetCurrentPreset().mId;
    // Unlike the save entries, this one disappears when the preset cannot be saved in place or
    // carries mRuntimeFlag2.
    if (!Controller().CanSaveInPlace() || identity.mRuntimeFlag2)
        return;
    // A playlist number of 0 means the preset is not a playlist item. The answer is fixed while
    // building and decides which of the two delete signals the click sends.
    const bool playlist = PresetBrowserController::GetPlaylistNumber(identity) != 0;
    AddEntry(menu, "Delete Preset", true, false, [this, playlist] {
        if (playlist)
            mDeletePlaylistPreset();
        else
            mDeletePreset();
    });
}

void BrowserToolbarPreset::AddOpeningPresetItem(juce::PopupMenu& menu)
{
    // Offered only inside a host, and not for host family 7.
    if (mIsStandalone || mHostFamily == 7)
        return;
    AddEntry(menu, "Save as Opening Preset", Controller().IsSingleSelection(), false,
             [this] { ConfirmOpeningPresetOverwrite(); });
}

void BrowserToolbarPreset::AddImportExportItems(juce::PopupMenu& menu)
{
    PresetBrowserController& controller = Controller();
    AddEntry(menu, "Import...", true, false, [this] {
        ImportFromFileChooser(Controller().mFileChooserPattern);
        // The filter views are refreshed after the import returns, so that they can take in what
        // it brought.
        Controller().RefreshFilterViews();
    });
    juce::PopupMenu exportMenu;
    AddEntry(exportMenu, "Export Preset...", true, false, [this] { ExportPreset(); });
    juce::PopupMenu banks;
    // The filter passed for the bank names is 2 in sound design mode and 1 otherwise, so the
    // offered banks depend on the mode at the time the menu is built.
    const int factoryFilter = mPresetManager->IsSoundDesignModeActive() ? 2 : 1;
    for (const std::string& bank : controller.GetPackNames(factoryFilter, 2, InstrumentCatalog::ProductId))
        AddEntry(banks, bank, true, false, [this, bank] { ExportBank(bank); });
    // addSubMenu takes the menu by value, so banks must be filled before it is attached, and
    // exportMenu before it goes into the main menu. With no banks JUCE shows the heading greyed.
    exportMenu.addSubMenu("Export Bank", banks, true);
    menu.addSubMenu("Export", exportMenu, true);
}

void BrowserToolbarPreset::AddResizeMenu(juce::PopupMenu& menu)
{
    // The keyboard hint appears in the labels only in the standalone program and for host family
    // 1.
    const bool suffixed = mIsStandalone || mHostFamily == 1;
    juce::PopupMenu sizes;
    // Only the sizes that fit the screen are offered: "Zoom In" is off where the next size would not fit.
    bool larger = true;
    if (mUIBuilder != nullptr)
    {
        const DeclarativeUI::SShared& context = mUIBuilder->GetContext();
        const auto& list = context.mResolutions;
        const auto current = std::find_if(list.begin(), list.end(), [&context](const auto& entry) {
            return entry.mName == context.mCurrentResolution;
        });
        // With sizes A, B, C and B current, the result is whether C fits. If the current size is
        // not listed or is the last one, there is no next size to test and larger stays true. The
        // order of the tests matters: the end checks keep current + 1 from being dereferenced past
        // the list.
        larger = current == list.end() || current + 1 == list.end() || mUIBuilder->FitsSizeLimit((current + 1)->mName);
    }
    AddEntry(sizes, suffixed ? "Zoom Out (Ctrl -)" : "Zoom Out", true, false, [this] { mZoomOut(); });
    AddEntry(sizes, suffixed ? "Zoom In (Ctrl +)" : "Zoom In", larger, false, [this] { mZoomIn(); });
    if (mUIBuilder != nullptr)
    {
        const DeclarativeUI::SShared& context = mUIBuilder->GetContext();
        for (const DeclarativeUI::ResolutionEntry& resolution : context.mResolutions)
        {
            // Copied because the action runs long after the loop reference has gone.
            const std::string name = resolution.mName;
            // A size that does not fit is skipped even if it is the current one, and then no size
            // is ticked.
            if (!mUIBuilder->FitsSizeLimit(name))
                continue;
            AddEntry(sizes, name, true, name == context.mCurrentResolution, [this, name] {
                // Tested again at click time, because the member may have changed since the menu
                // was built.
                if (mUIBuilder != nullptr)
                    mUIBuilder->SetResolution(name);
            });
        }
    }
    menu.addSubMenu("Resize Window", sizes, true);
}

void BrowserToolbarPreset::AddThemeMenu(juce::PopupMenu& menu)
{
    // With a single skin there is nothing to switch to, so no submenu appears.
    if (mUIBuilder == nullptr || mUIBuilder->GetSkins().size() <= 1)
        return;
    juce::PopupMenu themes;
    const std::string current = mUIBuilder->GetContext().mSkinName;
    for (const DeclarativeUI::SkinRecord& skin : mUIBuilder->GetSkins())
    {
        const std::string identifier = skin.mName;
        // The display name is only the label. The tick and the switch both go by mName, which is
        // what SwitchTheme compares.
        AddEntry(themes, skin.mDisplayName, true, identifier == current,
                 [this, identifier] { SwitchTheme(identifier); });
    }
    menu.addSubMenu("Theme", themes, true);
}

// Does nothing for the skin already in use or for a name absent from the builder's skins, so an
// unknown identifier is never stored.
void BrowserToolbarPreset::SwitchTheme(const std::string& identifier)
{
    if (mUIBuilder == nullptr || identifier == mUIBuilder->GetContext().mSkinName)
        return;
    bool known = false;
    for (const DeclarativeUI::SkinRecord& skin : mUIBuilder->GetSkins())
        known = known || skin.mName == identifier;
    if (!known)
        return;
    // The choice is stored under the index of this builder, and before the rebuild is requested.
    // Without a preset manager the rebuild is still requested, but nothing is stored.
    if (mPresetManager)
        mPresetManager->SetSlotValue("__SKIN__", identifier, true,
                                     static_cast<uint32_t>(mUIBuilder->GetContext().mBuilderIndex));
    if (auto* base = findParentComponentOfClass<DeclarativeUI::IHostView>())
        base->RequestRebuild(200);
}

void BrowserToolbarPreset::AddAudioMidiSettingsItem(juce::PopupMenu& menu)
{
    if (mAudioSettingsEnabled)
        AddEntry(menu, "Audio Midi Settings", true, false, [this] { mOpenAudioSettings(); });
}

void BrowserToolbarPreset::AddTutorialsItem(juce::PopupMenu& menu)
{
    AddEntry(menu, "Tutorials", true, false, [this] { mTutoClicked(); });
}

void BrowserToolbarPreset::AddHelpMenu(juce::PopupMenu& menu)
{
    juce::PopupMenu help;
    AddEntry(help, "User Manual", true, false, [this] { OpenHelpLink("ResourcesUrl"); });
    AddEntry(help, "FAQ", true, false, [this] { OpenHelpLink("FAQUrl"); });
    menu.addSubMenu("Help", help, true);
}

// The address is looked up at the click, not while building the menu. If the resources hold none
// for the key, nothing opens.
void BrowserToolbarPreset::OpenHelpLink(const std::string& key)
{
    if (mPresetManager == nullptr)
        return;
    if (const std::optional<juce::URL> address = GetUrlFromResources(
            *mPresetManager, static_cast<int>(InstrumentCatalog::ProductId), key))
        DeclarativeUI::OpenLink(address->toString(true).toStdString());
}

void BrowserToolbarPreset::AddAboutItem(juce::PopupMenu& menu)
{
    AddEntry(menu, "About", true, false, [this] { mOpenAbout(); });
}

void BrowserToolbarPreset::AddDeveloperItems(juce::PopupMenu& menu)
{
    if (mPresetManager == nullptr)
        return;
    // Availability shows the switch, while the window entry further down needs the mode to be
    // active, or validator mode instead.
    if (mPresetManager->IsSoundDesignModeAvailable())
    {
        menu.addSeparator();
        const bool active = mPresetManager->IsSoundDesignModeActive();
        AddEntry(menu, "Sound Designer Mode ", true, active, [this] {
            // The mode is read again at the click, so the entry flips the present state and not
            // the one its tick showed.
            mPresetManager->SetSoundDesignMode(mPresetManager->IsSoundDesignModeActive() ? 0 : 1);
            ReloadGuiAfterModeChange();
        });
    }
    if (mPresetManager->IsSoundDesignModeActive() || mPresetManager->IsValidatorModeActive())
        AddEntry(menu, "Open Sound Design Window ", true, false, [this] { OpenSoundDesignerWindow(); });
    // The remaining entries need the GUI builder, and each also needs its own developer mode to be
    // enabled.
    if (mUIBuilder == nullptr)
        return;
    if (DeclarativeUI::IsModeEnabled("tutoeditor"))
        AddEntry(menu, "Open Tuto Editor Window ", true, false, [this] { OpenTutorialEditor(); });
    if (DeclarativeUI::IsModeEnabled("nks2"))
        AddEntry(menu, "NKS2 Viewer ", true, false, [this] { mPresetManager->ExportNks(); });
    if (DeclarativeUI::IsModeEnabled(mDebugModeName))
        AddEntry(menu, "Open Debug Window ", true, false, [this] {
            if (mUIBuilder != nullptr)
                mUIBuilder->OpenDebugToolWindow(false);
        });
}

void BrowserToolbarPreset::OpenSoundDesignerWindow()
{
    SoundDesignManager::OpenSoundDesignerWindow(mSoundDesignWindow, mPresetManager, mIsStandalone);
}

void BrowserToolbarPreset::OpenTutorialEditor()
{
    // Created at first use and then kept, so later clicks go through the same opener.
    if (mTutoEditorOpener == nullptr)
        mTutoEditorOpener = std::make_unique<TutoEditor::TutoEditorOpener>();
    mTutoEditorOpener->Open(mPresetManager, mUIBuilder);
}

void BrowserToolbarPreset::ReloadGuiAfterModeChange()
{
    // A toolbar that is not inside a host view has nothing to rebuild, and the call does nothing.
    if (auto* base = findParentComponentOfClass<DeclarativeUI::IHostView>())
        base->RequestRebuild(200);
}

void BrowserToolbarPreset::AddDiscoverSimilarItem(juce::PopupMenu& menu)
{
    AddEntry(menu, "Discover Similar Presets", true, false, [this] { mDiscoverSimilarPresets(); });
}

// Chooses what the tag and playlist actions work on. With rows 4, 7 and 9 selected it returns the
// paths at those three rows. With one row or none it returns the single path of identity, whatever
// that row holds.
std::vector<std::string> BrowserToolbarPreset::GetTargetPresetPaths(const PresetDataId& identity)
{
    PresetBrowserController& controller = Controller();
    if (mPresetBrowser != nullptr && mPresetBrowser->GetResultList() != nullptr)
    {
        const std::vector<int> selected = mPresetBrowser->GetSelectedRows();
        if (selected.size() >= 2)
            return controller.GetModel().GetFilePathsAt(selected);
    }
    return {controller.GetPresetFilePath(identity, true)};
}

void BrowserToolbarPreset::AddTagItems(juce::PopupMenu& menu, const PresetDataId& identity)
{
    // Presets in a playlist and products of catalog category 9 get no tag entries, nor the
    // separator before them.
    if (PresetBrowserController::GetPlaylistNumber(identity) != 0 ||
        InstrumentCatalog::Get(InstrumentCatalog::ProductId).category == 9)
        return;
    PresetBrowserController& controller = Controller();
    menu.addSeparator();
    const std::vector<TagRecord> tags = controller.GetModel().GetTags(false);
    // Collected once as a set, so each tag's tick is a simple lookup.
    const std::set<std::string> assigned = controller.GetModel().GetTagNamesOfPresets(GetTargetPresetPaths(identity));
    for (const TagRecord& tag : tags)
    {
        const bool ticked = assigned.count(tag.name) != 0;
        const std::string name = tag.name;
        // Uses AddAction directly because the item also carries an image, which AddEntry cannot
        // set. The captured tick decides between adding and removing, so a click reverses what the
        // user saw. The paths, however, are worked out again at the click and follow the selection
        // of that moment.
        const int id = AddAction([this, identity, name, ticked] {
            TagsManager* tagsManager = Controller().GetTagsManager();
            if (tagsManager == nullptr)
                return;
            const std::vector<std::string> paths = GetTargetPresetPaths(identity);
            if (ticked)
                tagsManager->RemovePresetsFromTag(paths, name);
            else
                tagsManager->AddPresetsToTag(paths, name);
        });
        juce::PopupMenu::Item item(juce::String::fromUTF8(tag.displayName.c_str()));
        item.setID(id).setTicked(ticked).setEnabled(true);
        // A colour that cannot be turned into a swatch costs the tag only its image. The error is
        // logged and the item is still added below, with its id and tick intact.
        try
        {
            const juce::Image swatch = AColour::MakeColourSwatchImage(tag.color, ticked);
            auto drawable = std::make_unique<juce::DrawableImage>();
            drawable->setImage(swatch);
            item.setImage(std::move(drawable));
        }
        catch (const std::exception& error)
        {
            CLOG("gui", LogLevel::Error, "Tag ", tag.name, " has no usable colour: ", error.what());
        }
        menu.addItem(std::move(item));
    }
}

void BrowserToolbarPreset::AddPlaylistMenu(juce::PopupMenu& menu, const PresetDataId& identity)
{
    if (!mUsingPlaylists || PresetBrowserController::GetPlaylistNumber(identity) != 0)
        return;
    PresetBrowserController& controller = Controller();
    const std::vector<std::string> names = controller.GetModel().GetPlaylistNames(
        std::to_string(InstrumentCatalog::ProductId));
    menu.addSeparator();
    juce::PopupMenu playlists;
    for (const std::string& name : names)
        AddEntry(playlists, name, true, false, [this, identity, name] {
            // If the controller's playlist is absent or of another type, the cast gives null and
            // the click has no effect.
            if (auto* playlist = dynamic_cast<PlaylistController*>(Controller().GetPlaylist()))
                playlist->AddPresetsToLastSong(GetTargetPresetPaths(identity), name);
        });
    if (!names.empty())
        playlists.addSeparator();
    // Always present, so the submenu is usable even before the first playlist exists.
    AddEntry(playlists, "+ New Playlist", true, false, [this] { mCreateNewPlaylist(); });
    menu.addSubMenu("Add To Playlist", playlists, true);
}

// Only opens the question. The file is written from the callback of button 0, if the user
// confirms.
void BrowserToolbarPreset::ConfirmOpeningPresetOverwrite()
{
    if (mMessagePopup == nullptr)
        return;
    ResetMessagePopup(IMessagePopup::kKindSave);
    mMessagePopup->SetTitle("Default Preset");
    mMessagePopup->SetMessage("Are you sure you want to change the opening preset?");
    // The popup may outlive the toolbar, so its callback holds a SafePointer, which turns null on
    // destruction, instead of a bare this.
    const juce::Component::SafePointer<BrowserToolbarPreset> self(this);
    mMessagePopup->SetButton(
        0, "Overwrite",
        [self] {
            // The callback returns false both when the toolbar has gone and when the write fails.
            BrowserToolbarPreset* toolbar = self.getComponent();
            return toolbar != nullptr && toolbar->WriteOpeningPreset();
        },
        true, true);
    mMessagePopup->SetButton(
        1, "Cancel", [] { return true; }, true, true);
    mMessagePopup->Show();
}

// Writes a copy of the current preset, as it stands at confirmation, to the default preset path.
bool BrowserToolbarPreset::WriteOpeningPreset()
{
    if (mPresetManager == nullptr)
        return false;
    PresetData record = mPresetManager->GetCurrentPreset();
    const fs::path path = fs::u8path(GetDefaultPresetPath(std::string()));
    std::error_code error;
    // A folder that already exists is no error here, and this overload does not throw. The result
    // reported to the caller is that of the write itself.
    fs::create_directories(path.parent_path(), error);
    return PresetData::WritePresetFile(path, record);
}
} // namespace JuceVelmoraLib
