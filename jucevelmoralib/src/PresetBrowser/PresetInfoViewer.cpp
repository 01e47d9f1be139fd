/*
 * Shows the metadata of the loaded or selected presets in editable boxes and writes the user's
 * edits back through the preset browser controller. UpdateInfo collects the record into mInfo,
 * ShowInfo puts it into the boxes, and RefreshEditState decides whether they take input. Edits
 * come back through the text callbacks and slots into SaveChanges; WriteChanges then validates
 * them, applies them key by key and reloads mInfo. Both directions share mWritingBoxes, so text
 * written by the panel itself is not mistaken for an edit. UpdateAfterChildrenLoading has to find
 * the boxes before any of this can run.
 */
#include "jucevelmoralib/src/PresetBrowser/PresetInfoViewer.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/PresetBrowser/BrowserCombobox.h"
#include "jucevelmoralib/src/PresetBrowser/EditableButton.h"
#include "jucevelmoralib/src/PresetBrowser/SmartFilledComponent.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/Preset/PresetVocabulary.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
// Cuts spaces, tabs and line breaks from both ends. For " Bass \n" first is 1 and last is 4, so
// substr(1, 4) gives "Bass". Text made only of such characters gives an empty string.
std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The leading space lets the word follow a number directly: 1 gives "1 preset", 3 gives "3
// presets".
std::string PresetsWord(size_t n)
{
    return n >= 2 ? " presets" : " preset";
}

// Each pair holds the name of the component to look up and the characteristic type it edits. The
// type is also the key into mKnownCharacteristics, so both spellings have to match the data
// exactly.
const char* const kCharacteristicSets[][2] = {{"Characteristics Set Styles", "Styles"},
                                              {"Characteristics Set Genres", "Genres"},
                                              {"Characteristics Set Characteristics", "Characteristics"}};
} // namespace

// Needs a manager that already has a browser controller of the expected class; otherwise
// construction throws.
PresetInfoViewer::PresetInfoViewer(const std::string& name, IPresetManager* presetManager)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(presetManager)
{
    if (presetManager != nullptr)
        mController = dynamic_cast<PresetBrowserController*>(presetManager->FindPresetBrowserController());
    if (mController == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    // Registered only after the controller check, so a constructor that throws leaves no dangling
    // listener in the manager.
    mPresetManager->AddListener(this);
    RegisterSignal<void()>("Save", &mSave);
    RegisterSignal<void()>("SaveAs", &mSaveAs);
    RegisterSignal<void()>("DisableEdit", &mDisableEdit);
    // The two toggle slots are named after the side they update: this one carries a change into
    // the overview, the next one into the sets. Both save at once.
    RegisterSlot<void(const std::string&, int32_t)>("AddOrRemoveCharacteristicsView",
                                                    [this](const std::string& n, int32_t v) {
                                                        ToggleInOverview(n, v);
                                                        SaveChanges();
                                                    });
    RegisterSlot<void(const std::string&, int32_t)>("AddOrRemoveCharacteristicsSet",
                                                    [this](const std::string& n, int32_t v) {
                                                        ToggleInSets(n, v);
                                                        SaveChanges();
                                                    });
    RegisterSlot<void()>("UpdateInfo", [this] { UpdateInfo(); });
    RegisterSlot<void(const std::string&, int32_t)>("component-event",
                                                    [this](const std::string&, int32_t) { UpdateInfo(); });
    RegisterSlot<void()>("SaveChanges", [this] { SaveChanges(); });
    RegisterSlot<void(int32_t)>("SavePreset", [this](int32_t value) { SavePreset(value); });
    RegisterSlot<void()>("delete-preset", [this] { ConfirmDelete(); });
    // Saving notifies listeners and refreshes lists, and the panel may be gone afterwards, so the
    // captured this is used again only if the safe pointer still holds. The result of the save is
    // not consulted: the next preset is selected either way.
    RegisterSlot<void()>("SaveAndLoadNextPreset", [this] {
        const SafePointer<SmartComponent> self(this);
        SaveChanges();
        if (self != nullptr)
            mController->SelectNextPreset(true);
    });
    RegisterSlot<void(int32_t)>("ToggleEdit", [this](int32_t value) { SetEditing(value != 0); });
}

// Takes the panel off every listener list it joined, so neither the manager nor a child box calls
// into a destroyed object. The null check covers the artist box, which a layout may omit.
PresetInfoViewer::~PresetInfoViewer()
{
    mPresetManager->RemoveListener(this);
    for (SmartComponent* child : std::initializer_list<SmartComponent*> {mCommentBox, mNameBox, mDesignerBox,
                                                                         mArtistBox, mTypeSelector, mPackSelector})
        if (child != nullptr)
            child->RemoveListener(this);
}

// These three signals are members registered in the constructor, so a request for them succeeds
// without the base class creating another.
bool PresetInfoViewer::CreateSignal(const std::string& name)
{
    if (name == "Save" || name == "SaveAs" || name == "DisableEdit")
        return true;
    return SmartComponent::CreateSignal(name);
}

// Remembers the limits as well as applying them, because ShowText lifts them for a moment and has
// to put the same ones back.
void PresetInfoViewer::Restrict(TextBox* box, int limit, const std::string& characters)
{
    if (box == nullptr)
        return;
    mRestrictions[box] = {limit, characters};
    box->SetInputRestrictions(limit, juce::String::fromUTF8(characters.c_str()));
}

void PresetInfoViewer::ShowText(TextBox* box, const std::string& text)
{
    if (box == nullptr)
        return;
    // What is stored is shown whole: the restrictions are for typing.
    box->SetInputRestrictions(0, {});
    box->SetTextBoxText(text);
    // A box that never went through Restrict has no entry here and stays without limits.
    const auto found = mRestrictions.find(box);
    if (found != mRestrictions.end())
        box->SetInputRestrictions(found->second.first, juce::String::fromUTF8(found->second.second.c_str()));
}

// A selector with an inner text box goes through the overload above, so a stored name longer than
// the typing limit is still shown whole.
void PresetInfoViewer::ShowText(BrowserCombobox* selector, const std::string& text)
{
    if (selector->GetTextBox() != nullptr)
        ShowText(selector->GetTextBox(), text);
    else
        selector->SetText(text);
}

std::string PresetInfoViewer::SelectorText(BrowserCombobox* selector)
{
    return selector->GetTextBox() != nullptr ? selector->GetTextBox()->GetText() : selector->GetText();
}

// Sets the starting limits and state of a box. A box that becomes read-only while its editor is
// open is committed before the editor is closed. The enabled state given here is only a start,
// since SetEditing changes it later for the boxes it controls.
void PresetInfoViewer::SetUpTextBox(TextBox* box, int limit, const std::string& characters, bool editable)
{
    if (box == nullptr)
        return;
    Restrict(box, limit, characters);
    if (!editable && box->IsEditing())
        box->CommitText();
    box->SetEditing(false);
    box->setEnabled(editable);
}

// Looks up the child boxes and throws when a mandatory one is missing. The artist box and the
// playlist title are optional, so code that uses them has to allow for null.
void PresetInfoViewer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const auto find = [this](const std::string& child, bool required) {
        SmartComponent* found = FindChild(child, true);
        if (found == nullptr && required)
            throw std::runtime_error("Mandatory component " + child + " not found");
        return found;
    };
    mOverview = dynamic_cast<SmartFilledComponent*>(FindChild("preset_viewer_characteristics", true));
    if (mOverview == nullptr)
        throw std::runtime_error("Mandatory component preset_viewer_characteristics for the characteristics not found");
    const auto box = [&](const std::string& child, bool required) {
        // A missing mandatory child already throws inside find; the check below catches a child
        // that exists but is of another class. For an optional one the cast of null simply gives
        // null.
        auto* text = dynamic_cast<TextBox*>(find(child, required));
        if (text == nullptr && required)
            throw std::runtime_error("Mandatory component " + child + " not found");
        return text;
    };
    const auto selector = [&](const std::string& child) {
        auto* combo = dynamic_cast<BrowserCombobox*>(find(child, true));
        if (combo == nullptr)
            throw std::runtime_error("Mandatory component " + child + " not found");
        return combo;
    };
    const std::string names = kNameCharacters;
    // Comments and types may use the extra characters; names, designers, artists and packs may
    // not.
    const std::string extended = names + kExtraCharacters;
    mCommentBox = box("Preset Comments Editor", true);
    mNameBox = box("Preset Name Editor", true);
    mDesignerBox = box("Preset Sound Designer Editor", true);
    mArtistBox = box("Preset Artist Editor", false);
    mTypeSelector = selector("Preset Type Selector");
    mPackSelector = selector("Preset Pack Selector");
    mPlaylistTitle = FindChild("Preset Playlist Title", true);
    SetUpTextBox(mCommentBox, 250, extended, true);
    SetUpTextBox(mNameBox, 32, names, true);
    SetUpTextBox(mDesignerBox, 21, names, true);
    SetUpTextBox(mArtistBox, 21, names, mPresetManager->IsSoundDesignModeActive());
    SetUpTextBox(mTypeSelector->GetTextBox(), 20, extended, false);
    SetUpTextBox(mPackSelector->GetTextBox(), 24, names, false);
    // Listening starts only after the boxes are set up, so a commit made by SetUpTextBox during
    // the first set-up does not come back here as an edit.
    for (SmartComponent* child : std::initializer_list<SmartComponent*> {mCommentBox, mNameBox, mDesignerBox,
                                                                         mArtistBox, mTypeSelector, mPackSelector})
        if (child != nullptr)
            child->AddListener(this);
}

// The characteristic sets and the popup live outside this panel, so they can be fetched only once
// the whole GUI exists. With a context of another kind the method leaves early: mSets is not
// filled, and the code that uses the sets or the popup has to cope without them.
void PresetInfoViewer::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    if (shared == nullptr)
        return;
    mMessagePopup = dynamic_cast<MessagePopup*>(
        shared->GetRequiredComponent("MessagePopup", "PresetInfoViewer", GetNameUtf8()));
    // Emptied first so that a second initialisation does not list each set twice.
    mSets.clear();
    for (const auto& [component, type] : kCharacteristicSets)
    {
        auto* set = dynamic_cast<SmartFilledComponent*>(
            shared->GetRequiredComponent(component, "PresetInfoViewer", GetNameUtf8()));
        if (set == nullptr)
            throw std::runtime_error(std::string("Mandatory component ") + component + " not found");
        set->SetEditRestriction(kNameCharacters);
        mSets.emplace_back(type, set);
    }
    LoadKnownCharacteristics();
}

// Reads the names known for each type afresh. Clearing the map also drops the add-item entries
// that ShowCharacteristics appends to these lists.
void PresetInfoViewer::LoadKnownCharacteristics()
{
    mKnownCharacteristics.clear();
    mController->GetCharacteristicsByType(mKnownCharacteristics);
}

// UpdateInfo ends with RefreshEditState itself but returns early while there is no browser view,
// so the second call makes sure the edit state is set in that case too.
void PresetInfoViewer::InitAsynchronouslyAtTheEnd()
{
    SmartComponent::InitAsynchronouslyAtTheEnd();
    UpdateInfo();
    RefreshEditState();
}

// Without a view the count is 0, which the callers treat like a single selection.
int PresetInfoViewer::SelectedRowCount() const
{
    IPresetBrowserView* view = mController->GetBrowserView();
    return view != nullptr ? view->GetSelectedRowCount() : 0;
}

// Hands the keyboard focus back to the result list, but only if this panel or one of its children
// holds it, so a save started elsewhere does not steal the focus.
void PresetInfoViewer::FocusResultListIfInside()
{
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && (focused == this || isParentOf(focused)))
        if (IPresetBrowserView* view = mController->GetBrowserView())
            view->FocusResultList();
}

// Tells whether the presets in mInfo may be changed. With several keys, one factory preset outside
// sound-design mode is enough to refuse; with none or one, the controller's CanSaveInPlace decides
// alone.
bool PresetInfoViewer::CanEdit()
{
    const bool soundDesign = mPresetManager->IsSoundDesignModeActive();
    if (mInfo.presetKeys.size() > 1)
    {
        // Any factory preset among several needs sound-design mode.
        for (const std::string& key : mInfo.presetKeys)
        {
            const PresetSaveInfo one = mController->MakePresetSaveInfo(std::atoll(key.c_str()));
            if (one.isFactory && !soundDesign)
                return false;
        }
    }
    return mController->CanSaveInPlace();
}

// Rebuilds mInfo from one of two sources. With no row or one row selected it describes the preset
// loaded in the manager, not the row; with more it merges the database records of the selected
// rows. Without a browser view nothing changes and the old mInfo stays.
void PresetInfoViewer::UpdateInfo()
{
    if (mController->GetBrowserView() == nullptr)
        return;
    const int selected = SelectedRowCount();
    if (selected <= 1)
    {
        const PresetDataId& id = mPresetManager->GetCurrentPreset().mId;
        PresetBrowserModel& model = mController->GetModel();
        const bool soundDesign = mPresetManager->IsSoundDesignModeActive();
        mInfo.Clear();
        mInfo.name = id.mName;
        mInfo.instrumentKey = std::to_string(id.mInstrumentId);
        mInfo.comment = id.mComment;
        mInfo.typeName = id.mType;
        // Keys are looked up by name, and an empty name gives an empty key without asking the
        // model.
        mInfo.typeKey = id.mType.empty() ? std::string() : model.GetTypeKey(id.mType);
        mInfo.subtypeName = id.mSubtype;
        mInfo.subtypeKey = id.mSubtype.empty() ? std::string() : model.GetSubtypeKey(id.mSubtype, id.mType);
        mInfo.bank = id.mPackName;
        mInfo.packKey = id.mPackName.empty() ? std::string() : model.GetPackKey(id.mPackName, soundDesign);
        mInfo.favorite = id.mFavorite ? "1" : "0";
        mInfo.soundDesigner = id.mSoundDesigner;
        mInfo.artist = id.mArtist;
        mInfo.isFactory = id.mIsFactory;
        mInfo.hidden = PresetBrowserController::GetPlaylistNumber(id) != 0;
        mInfo.characteristics = id.mCharacteristics;
        // Goes before FindPresetKey, because it may put the file path of a playlist entry into
        // mInfo, and the key lookup receives that record.
        ShowPlaylistEntry();
        mController->FindPresetKey(mInfo);
    }
    else
    {
        std::vector<int64_t> keys;
        const auto& entries = mController->GetModel().GetResultList();
        if (IPresetBrowserView* view = mController->GetBrowserView())
            for (const int row : view->GetSelectedRows())
                if (row >= 0 && row < static_cast<int>(entries.size()))
                    keys.push_back(entries[static_cast<size_t>(row)].mKey);
        mInfo.LoadFromKeys(keys, mController->GetModel().GetDatabase());
    }
    ShowInfo();
    // CanEdit reads mInfo.presetKeys, so it has to follow the rebuild above, and RefreshEditState
    // in turn reads mEditMode.
    mEditMode = CanEdit();
    RefreshEditState();
}

void PresetInfoViewer::ShowPlaylistEntry()
{
    // A preset of the current song with the record's name stands for it: its file, and the song and the
    // entry in the playlist title.
    std::string title;
    // The title starts empty, so with no playlist, no current item or no entry of that name an
    // older title is removed. When several entries share the name, the first one counts.
    auto* playlists = dynamic_cast<PlaylistController*>(mController->GetPlaylist());
    if (playlists != nullptr && playlists->mCurrentItem >= 0)
    {
        const PlaylistSong song = playlists->GetSongOfItem(playlists->mCurrentItem);
        for (const PlaylistPresetInfo& entry : song.presets)
            if (entry.name == mInfo.name)
            {
                mInfo.filePath = entry.filePath;
                title = song.name + ": " + playlists->GetPresetDisplayText(entry, true);
                break;
            }
    }
    if (mPlaylistTitle != nullptr && mPlaylistTitle->GetText() != title)
        mPlaylistTitle->SetText(title);
}

// Fills the boxes from mInfo. The flag setter restores the earlier value on return, so a call from
// inside WriteChanges leaves the flag raised for the rest of the save. Several presets get a hint
// in the empty boxes, and fields that differ between them stay blank.
void PresetInfoViewer::ShowInfo()
{
    // The boxes commit what the viewer writes into them; that is no edit.
    const juce::ScopedValueSetter<bool> showing(mWritingBoxes, true);
    const size_t count = mInfo.presetKeys.size();
    const std::vector<TextBox*> hinted = {
        mNameBox, mDesignerBox, mArtistBox, mCommentBox, mTypeSelector->GetTextBox(), mPackSelector->GetTextBox()};
    std::map<std::string, std::vector<std::string>> characteristics;
    if (count < 2)
    {
        for (TextBox* box : hinted)
            if (box != nullptr)
                box->SetEmptyText("");
        characteristics = mInfo.characteristics;
    }
    else
    {
        for (TextBox* box : hinted)
            if (box != nullptr)
                box->SetEmptyText(PresetBrowserController::kMultipleSelection);
        // Replaces the plain hint the loop has just set: for three presets the hint of the name
        // box ends in " (3)".
        mNameBox->SetEmptyText(std::string(PresetBrowserController::kMultipleSelection) + " (" + std::to_string(count) +
                               ")");
        mController->LoadCharacteristics(mInfo, characteristics, -1);
    }
    ShowCharacteristics(characteristics);
    ShowText(mNameBox, mInfo.name);
    ShowText(mDesignerBox, mInfo.soundDesigner);
    ShowText(mArtistBox, mInfo.artist);
    ShowText(mCommentBox, mInfo.comment);
    // The remembered types have to go together with the text. WriteChanges takes the type from
    // mType, so a leftover value would be written to all the selected presets.
    if (mInfo.IsMixed(PresetSaveInfo::eTypeKey) || mInfo.IsMixed(PresetSaveInfo::eSubtypeKey))
    {
        ShowText(mTypeSelector, "");
        mTypeSelector->mType.clear();
        mTypeSelector->mRememberedType.clear();
    }
    else
    {
        // The box shows the most specific name while mType keeps the type. For type "Bass" with
        // subtype "Sub" it shows "Sub" and mType is "Bass"; without a subtype both are "Bass".
        ShowText(mTypeSelector, mInfo.subtypeName.empty() ? mInfo.typeName : mInfo.subtypeName);
        mTypeSelector->mType = mInfo.typeName;
        mTypeSelector->mRememberedType = mInfo.typeName;
    }
    ShowText(mPackSelector, mInfo.IsMixed(PresetSaveInfo::ePackKey) ? std::string() : mInfo.bank);
}

// The overview lists only the names given, merged over all types and sorted. Each set lists every
// name known for its type, with the given ones selected.
void PresetInfoViewer::ShowCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics)
{
    std::vector<std::string> all;
    for (const auto& [type, names] : characteristics)
        all.insert(all.end(), names.begin(), names.end());
    std::stable_sort(all.begin(), all.end());
    const bool multi = SelectedRowCount() > 1;
    mOverview->FillNames(all, multi, true);
    mOverview->SetSelectedItems(all, false);
    for (auto& [type, set] : mSets)
    {
        // A set whose type has no known names keeps its present content.
        const auto known = mKnownCharacteristics.find(type);
        if (known == mKnownCharacteristics.end())
            continue;
        std::vector<std::string>& names = known->second;
        // The list is cached between calls, so the add entry is appended only if it is not already
        // last; otherwise it would pile up with every refresh.
        if (names.empty() || names.back() != set->GetAddItemText())
            names.push_back(set->GetAddItemText());
        set->FillNames(names, multi, true);
        set->SetSelectedItems(all, false);
    }
}

void PresetInfoViewer::RefreshEditState()
{
    // A multi preset made from a single one in memory has no file of its own to edit.
    const PresetDataId& loaded = mPresetManager->GetCurrentPreset().mId;
    const bool convertedInMemory = loaded.mMode == PresetDataId::eMode_Multi && loaded.mRuntimeFlag2;
    // Every condition has to hold. mEditMode is tested besides CanEdit so that a caller can lock
    // the boxes by clearing it, as ConfirmDelete does, even when editing would be allowed.
    SetEditing(mEditMode && CanEdit() && !convertedInMemory && !mController->RefusesPresetEditing());
    if (PresetBrowserController::GetPlaylistNumber(mPresetManager->GetCurrentPreset().mId) != 0)
        mPackSelector->setEnabled(false);
}

// Opens or locks the boxes. The name can be edited for exactly one preset outside a playlist,
// since several presets cannot share one typed name, and the pack is also fixed for playlist
// presets. Locking fires the DisableEdit signal on every call, not only on a change.
void PresetInfoViewer::SetEditing(bool on)
{
    const bool playlist = PresetBrowserController::GetPlaylistNumber(mPresetManager->GetCurrentPreset().mId) != 0;
    mNameBox->setEnabled(on && mInfo.presetKeys.size() == 1 && !playlist);
    mPackSelector->setEnabled(on && !playlist);
    for (SmartComponent* child :
         std::initializer_list<SmartComponent*> {mCommentBox, mTypeSelector, mOverview, mDesignerBox, mArtistBox})
        if (child != nullptr)
            child->setEnabled(on);
    // The characteristics are filled again only when the mode really flips. With two or more
    // presets they are loaded through the controller instead of taken from mInfo.
    if (on != mOverviewEditing)
    {
        mOverviewEditing = on;
        std::map<std::string, std::vector<std::string>> characteristics = mInfo.characteristics;
        if (mInfo.presetKeys.size() >= 2)
            mController->LoadCharacteristics(mInfo, characteristics, -1);
        ShowCharacteristics(characteristics);
    }
    if (on)
    {
        // Puts back the strict limits, since OnEditedPresetChanged may have left the looser ones
        // on the name box.
        const int limit = mPresetManager->GetCurrentPreset().mId.mInstrumentId == kShortNameInstrument ? 13 : 32;
        Restrict(mNameBox, limit, kNameCharacters);
        Restrict(mPackSelector->GetTextBox(), 24, kNameCharacters);
    }
    else
        mDisableEdit();
}

// Keeps the shown name in step with the loaded preset while it is being edited. It applies to a
// selection of at most one row.
void PresetInfoViewer::OnEditedPresetChanged(const PresetDataId& id, int, int)
{
    // A box the user is typing in keeps the typing: host automation lands here on every edit.
    if (SelectedRowCount() > 1 || mNameBox == nullptr || mNameBox->IsEditing() || mNameBox->EditorHasFocus())
        return;
    // The '*' and one more character are allowed here: 13 becomes 14 and 32 becomes 33, so a
    // full-length name still has room for the star. WriteChanges removes it again.
    static const std::string kNameWithWildcard = std::string(kNameCharacters) + "*";
    const int limit = id.mInstrumentId == kShortNameInstrument ? 14 : 33;
    const std::string& name = mPresetManager->GetCurrentPreset().mId.mName;
    // A box that already shows the name under the same limits stays.
    const auto current = mRestrictions.find(mNameBox);
    if (current != mRestrictions.end() && current->second.first == limit &&
        current->second.second == kNameWithWildcard && mNameBox->HasText(name))
        return;
    Restrict(mNameBox, limit, kNameWithWildcard);
    const juce::ScopedValueSetter<bool> showing(mWritingBoxes, true);
    ShowText(mNameBox, name);
    repaint();
}

// Gives the stored value a box was filled from, which onEditFinished compares with the typed text.
// Any other component gives an empty string.
std::string PresetInfoViewer::ShownText(SmartComponent* component) const
{
    if (component == mNameBox)
        return mInfo.name;
    if (component == mCommentBox)
        return mInfo.comment;
    if (component == mDesignerBox)
        return mInfo.soundDesigner;
    if (component == mArtistBox)
        return mInfo.artist;
    return {};
}

// Saves only an edit that was confirmed and differs from the stored value. A cancelled or
// unchanged one merely returns the focus to the list.
void PresetInfoViewer::onEditFinished(SmartComponent* component, bool validated)
{
    if (mWritingBoxes)
        return;
    Guarded("onEditFinished", [&] {
        auto* box = dynamic_cast<TextBox*>(component);
        const bool changed = validated && box != nullptr && box->GetText() != ShownText(component);
        if (!changed)
        {
            FocusResultListIfInside();
            return;
        }
        // An empty artist box can mean that nothing was entered or that the name was deleted on
        // purpose. This flag records the second case; WriteChanges copies it into the edit and
        // resets it.
        mArtistCleared = component == mArtistBox && box->GetText().empty();
        SaveChanges();
    });
}

// Only the two selectors save from here. The plain boxes save through onEditFinished, so their
// commits are ignored.
void PresetInfoViewer::onTextCommitted(SmartComponent* component)
{
    if (mWritingBoxes || (component != mTypeSelector && component != mPackSelector))
        return;
    Guarded("onTextCommitted", [&] { SaveChanges(); });
}

// Runs WriteChanges under the writing flag. That flag also stops recursion: WriteChanges commits
// open editors, and their callbacks would otherwise start another save. Returns true only when the
// edit was written.
bool PresetInfoViewer::SaveChanges()
{
    if (mWritingBoxes || !mController->IsBrowserOpen() || mInfo.presetKeys.empty())
        return false;
    // The flag is reset by hand behind this pointer, because a scoped setter would write into the
    // panel even if it had been destroyed during the save.
    const SafePointer<SmartComponent> self(this);
    mWritingBoxes = true;
    bool saved = false;
    try
    {
        saved = WriteChanges();
    }
    catch (...)
    {
        if (self != nullptr)
            mWritingBoxes = false;
        throw;
    }
    if (self != nullptr)
        mWritingBoxes = false;
    return saved;
}

// Carries out one save: commits and reads the boxes, resolves pack, type and subtype to keys,
// validates, writes the characteristics, then applies the edit to each preset key and refreshes
// the lists. Called through SaveChanges, which raises mWritingBoxes.
bool PresetInfoViewer::WriteChanges()
{
    const SafePointer<SmartComponent> self(this);
    // Text still in an open editor has to be committed before it is read below.
    for (TextBox* box :
         {mNameBox, mTypeSelector->GetTextBox(), mPackSelector->GetTextBox(), mDesignerBox, mArtistBox, mCommentBox})
        if (box != nullptr && box->IsEditing())
            box->CommitText();

    PresetBrowserModel& model = mController->GetModel();
    const bool soundDesign = mPresetManager->IsSoundDesignModeActive();
    const int selected = SelectedRowCount();
    std::string pack = Trim(SelectorText(mPackSelector));
    std::string name = mNameBox->GetText();
    // Drops one trailing star and then trims, so "Pad *" becomes "Pad".
    if (!name.empty() && name.back() == '*')
        name.pop_back();
    name = Trim(name);
    // An empty pack is not looked up; the 0 turns into an empty packKey further down.
    const int packKey = pack.empty() ? 0 : model.GetOrAddPack(pack, soundDesign);

    std::string type = mTypeSelector->mType;
    std::string subtype = Trim(SelectorText(mTypeSelector));
    // The type is empty after a mixed selection. A chosen subtype then determines it, searched for
    // the instrument of the loaded preset.
    if (type.empty() && !subtype.empty())
    {
        if (auto found = FindTypeOfSubtype(subtype,
                                           static_cast<uint32_t>(mPresetManager->GetCurrentPreset().mId.mInstrumentId)))
        {
            type = *found;
            mTypeSelector->mType = type;
            mTypeSelector->mRememberedType = type;
        }
    }
    // Without a subtype the selector shows the type itself, so equal texts such as "Bass" and
    // "Bass" mean that there is no subtype.
    if (subtype == type)
        subtype.clear();
    if (!type.empty())
    {
        // The type is added before the subtype that belongs to it, and both before their keys are
        // requested below.
        model.GetOrAddType(type);
        if (!subtype.empty())
            model.GetOrAddSubtype(subtype, type);
    }
    // Returns the inner box to the read-only state that SetUpTextBox gave it.
    if (TextBox* typeBox = mTypeSelector->GetTextBox())
    {
        if (typeBox->IsEditing())
            typeBox->CommitText();
        typeBox->SetEditing(false);
        typeBox->setEnabled(false);
    }
    ShowText(mTypeSelector, subtype.empty() ? type : subtype);

    PresetSaveInfo edited;
    edited.name = name;
    ShowText(mNameBox, name);
    edited.comment = mCommentBox->GetText();
    edited.typeName = type;
    edited.typeKey = type.empty() ? std::string() : model.GetTypeKey(type);
    edited.subtypeName = subtype;
    edited.subtypeKey = subtype.empty() ? std::string() : model.GetSubtypeKey(subtype, type);
    // When no key is found for the subtype, the preset falls back to the key of the type's empty
    // subtype.
    if (edited.subtypeKey.empty())
    {
        edited.subtypeName.clear();
        edited.subtypeKey = model.GetSubtypeKey("", type);
    }
    edited.bank = pack;
    edited.packKey = packKey > 0 ? std::to_string(packKey) : std::string();
    edited.soundDesigner = mDesignerBox->GetText();
    edited.artist = mArtistBox != nullptr ? mArtistBox->GetText() : std::string();
    edited.artistCleared = mArtistCleared;
    mArtistCleared = false;
    edited.favorite = mPresetManager->GetCurrentPreset().mId.mFavorite ? "1" : "0";
    edited.presetKeys = mInfo.presetKeys;
    // For several rows a type without any subtype key is dropped too. If the types were mixed, the
    // loop below can then mark them as still mixed.
    if (selected > 1 && edited.subtypeKey.empty())
    {
        edited.typeName.clear();
        edited.typeKey.clear();
    }
    const std::pair<int, const std::string*> fields[] = {{PresetSaveInfo::eName, &edited.name},
                                                         {PresetSaveInfo::eComment, &edited.comment},
                                                         {PresetSaveInfo::eTypeName, &edited.typeName},
                                                         {PresetSaveInfo::eTypeKey, &edited.typeKey},
                                                         {PresetSaveInfo::eSubtypeName, &edited.subtypeName},
                                                         {PresetSaveInfo::eSubtypeKey, &edited.subtypeKey},
                                                         {PresetSaveInfo::eBank, &edited.bank},
                                                         {PresetSaveInfo::ePackKey, &edited.packKey},
                                                         {PresetSaveInfo::eSoundDesigner, &edited.soundDesigner},
                                                         {PresetSaveInfo::eArtist, &edited.artist}};
    // An empty text where the presets differed means untouched, not deleted. Each such field sets
    // its own bit: field number 3 sets the value 8.
    for (const auto& [field, text] : fields)
        if (mInfo.IsMixed(field) && text->empty())
            edited.mixedFields |= 1u << field;
    ShowText(mPackSelector, pack);

    // Several presets of different banks keep their banks: the check sees the mixed bank's text, the
    // edit an empty bank.
    PresetSaveInfo checked = edited;
    if (checked.bank.empty() && mInfo.IsMixed(PresetSaveInfo::eBank))
        checked.bank = PresetBrowserController::kMultipleSelection;
    std::string message;
    if (!mController->ValidateSave(checked, mInfo, message))
    {
        // The rejected text is discarded, since ShowInfo fills the boxes from mInfo again.
        ShowErrorPopup("Operation canceled", message);
        if (self != nullptr)
            ShowInfo();
        return false;
    }

    // For several presets the characteristics are written only if some set recorded a toggle, so
    // changing just the pack leaves them alone. A single preset always writes them.
    bool recorded = false;
    for (auto& [type, set] : mSets)
        recorded = recorded || !set->GetItemStates().empty();
    const bool writeCharacteristics = selected <= 1 || recorded;
    if (writeCharacteristics)
    {
        std::map<std::string, std::vector<std::string>> characteristics;
        PresetBrowserController::CharacteristicToggles toggles;
        for (auto& [setType, set] : mSets)
        {
            // The add entry is a control inside the list, not a characteristic, and must not be
            // stored as one.
            for (const std::string& item : set->GetSelectedItems())
                if (item != set->GetAddItemText())
                    characteristics[setType].push_back(item);
            toggles[setType] = set->GetItemStates();
        }
        if (mController->SaveCharacteristics(mInfo, characteristics, toggles))
        {
            // The save may have introduced new names, so the known lists are read again before the
            // sets are refilled.
            LoadKnownCharacteristics();
            std::map<std::string, std::vector<std::string>> shown = characteristics;
            if (mInfo.presetKeys.size() >= 2)
                mController->LoadCharacteristics(mInfo, shown, -1);
            ShowCharacteristics(shown);
        }
    }

    // A preset whose file could not be written is reported and the edit is not taken as saved.
    std::string failedPath;
    // A failure does not stop the loop: the remaining presets are still written. Only the first
    // failure is kept for the message, by its file path or, if that is empty, by its key.
    for (const std::string& key : mInfo.presetKeys)
    {
        bool applied = false;
        try
        {
            applied = mController->ApplyPresetInfo(edited, key, writeCharacteristics);
        }
        catch (const std::exception& e)
        {
            CLOG("preset", LogLevel::Error, "[PresetInfoViewer] The edit of preset ", key, " failed: ", e.what());
        }
        if (!applied && failedPath.empty())
        {
            failedPath = mController->GetPresetFilePathByKey(key);
            if (failedPath.empty())
                failedPath = key;
        }
    }
    mController->RemoveOrphanRows(true);
    if (!failedPath.empty())
    {
        ShowErrorPopup("Operation canceled", failedPath);
        if (self != nullptr)
        {
            // Some presets may already have been written before or after the failure, so the list
            // and mInfo are both reloaded.
            mController->RefreshPresetList(true, selected < 2);
            UpdateInfo();
        }
        return false;
    }

    // A name still marked as mixed means several presets were edited, and the lists are just
    // refreshed. Otherwise the manager also announces the preset as loaded.
    if (edited.IsMixed(PresetSaveInfo::eName))
    {
        mController->UpdateSmartFilledControllers(false);
        mController->RefreshPresetList(true, selected < 2);
    }
    else
    {
        mController->UpdateSmartFilledControllers(false);
        // The flag is up only while the list refreshes and is down again before the notification
        // goes out.
        mPresetManager->mInfoEditRefresh = true;
        mController->RefreshPresetList(true, true);
        mPresetManager->mInfoEditRefresh = false;
        mPresetManager->NotifyPresetLoaded();
    }
    // The edit has been written by now, so the save counts as successful even if the panel no
    // longer exists.
    if (self == nullptr)
        return true;
    // The next edit is checked against what was written.
    UpdateInfo();
    // A playlist preset's identity changed in place; the toolbar shows its new name.
    if (PresetBrowserController::GetPlaylistNumber(mPresetManager->GetCurrentPreset().mId) != 0)
    {
        mPresetManager->SetIdentityChanged(true);
        if (mPresetManager->HasListeners())
            mPresetManager->PostNotification(IPresetManager::eNotify_EditedPresetChanged);
    }
    FocusResultListIfInside();
    return true;
}

// A value of 0 is ignored. Outside edit mode the Save signal fires at once. In edit mode the
// metadata is written first, and the signal follows only if that succeeded; mSavingFromInfoPanel
// is true just while it is being sent.
void PresetInfoViewer::SavePreset(int value)
{
    if (value == 0)
        return;
    if (!mEditMode)
    {
        mSavingFromInfoPanel = false;
        mSave();
        return;
    }
    const SafePointer<SmartComponent> self(this);
    if (!SaveChanges() || self == nullptr)
        return;
    mSavingFromInfoPanel = true;
    mSave();
    mSavingFromInfoPanel = false;
}

void PresetInfoViewer::ShowErrorPopup(const std::string& title, const std::string& message)
{
    // Without a popup the message goes to the log, so the error is not lost.
    if (mMessagePopup == nullptr)
    {
        CLOG("gui", LogLevel::Error, "[PresetInfoViewer] ", title, ": ", message);
        return;
    }
    mMessagePopup->SetType(IMessagePopup::kKindError);
    mMessagePopup->SetTitle(title);
    mMessagePopup->SetMessage(message);
    mMessagePopup->SetButton(
        0, "Ok", [] { return true; }, true, true);
    mMessagePopup->Show();
}

// Asks before deleting. The right to edit also serves as the right to delete; without it the popup
// only says so.
void PresetInfoViewer::ConfirmDelete()
{
    if (!mController->IsBrowserOpen())
        return;
    if (mEditMode)
    {
        // Unsaved typing is thrown away by refilling the boxes, and clearing mEditMode makes
        // RefreshEditState lock them.
        ShowInfo();
        mEditMode = false;
        RefreshEditState();
    }
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->SetType(IMessagePopup::kKindDelete);
    if (CanEdit())
    {
        const size_t n = mInfo.presetKeys.size();
        if (n == 0)
            return;
        mMessagePopup->SetMessage("Are you sure you want to delete " + std::to_string(n) + PresetsWord(n) + "?");
        // The answer comes later, when the panel may be gone, so the callback holds the
        // controller, the paths and a safe pointer instead of this. If the panel no longer exists,
        // nothing is deleted.
        PresetBrowserController* controller = mController;
        const SafePointer<SmartComponent> self(this);
        // The presets the question counted, whatever the selection is when it is answered.
        const std::vector<std::string> paths = controller->GetSelectedPresetPaths();
        mMessagePopup->SetButton(
            0, "Ok",
            [controller, self, paths] {
                if (self != nullptr)
                    controller->DeletePresets(paths);
                return true;
            },
            true, true);
        mMessagePopup->SetButton(
            1, "Cancel", [] { return true; }, true, true);
    }
    else
    {
        mMessagePopup->SetMessage("You are not allowed to delete the selected presets");
        mMessagePopup->SetButton(
            0, "Ok", [] { return true; }, true, true);
    }
    mMessagePopup->Show();
}

// Collects the selected names of all sets without the add entries, sorted the same way as in
// ShowCharacteristics.
std::vector<std::string> PresetInfoViewer::SelectedInAllSets() const
{
    std::vector<std::string> names;
    for (const auto& [type, set] : mSets)
        for (const std::string& item : set->GetSelectedItems())
            if (item != set->GetAddItemText())
                names.push_back(item);
    std::stable_sort(names.begin(), names.end());
    return names;
}

// Switches one name in the overview; a value above 0 means on. With sets present, the overview is
// then rebuilt from their selection, so the sets have the last word. Without sets the switched
// item stands as it is.
void PresetInfoViewer::ToggleInOverview(const std::string& name, int value)
{
    mOverview->SetItemState(value > 0, name, true, false);
    if (mSets.empty())
        return;
    const std::vector<std::string> names = SelectedInAllSets();
    mOverview->FillNames(names, SelectedRowCount() > 1, true);
    mOverview->SetSelectedItems(names, false);
}

// The opposite direction: switches the name in the sets that list it, then sets every button in
// all sets to match the overview, which has the last word here.
void PresetInfoViewer::ToggleInSets(const std::string& name, int value)
{
    for (auto& [type, set] : mSets)
    {
        const std::vector<std::string> all = set->GetAllItems();
        if (std::find(all.begin(), all.end(), name) != all.end())
            set->SetItemState(value > 0, name, true, false);
    }
    const std::vector<std::string> overview = mOverview->GetSelectedItems();
    const std::set<std::string> on(overview.begin(), overview.end());
    for (auto& [type, set] : mSets)
        for (size_t i = 0; i < set->GetItemCount(); ++i)
            if (EditableButton* item = set->GetItemButton(i))
            {
                item->SetToggleState(on.count(item->GetText()) != 0);
                item->repaint();
            }
}

// Shortcuts for working through many presets, active only in sound-design mode while the panel is
// visible. Any other key goes to the base class. The typed character is compared, so a capital 'Q'
// does not match.
bool PresetInfoViewer::keyPressed(const juce::KeyPress& key)
{
    bool handled = false;
    Guarded("keyPressed", [&] {
        if (!mPresetManager->IsSoundDesignModeActive() || !isVisible())
            return;
        const juce::juce_wchar c = key.getTextCharacter();
        if (c == 'q')
        {
            // Turns editing on or off according to what is allowed now, then closes the pack
            // editor with its text committed.
            const bool allowed = CanEdit();
            if (allowed != mEditMode)
            {
                mEditMode = allowed;
                RefreshEditState();
            }
            if (TextBox* pack = mPackSelector->GetTextBox())
            {
                pack->CommitText();
                pack->SetEditing(false);
            }
            handled = true;
        }
        else if (c == 'z')
        {
            const SafePointer<SmartComponent> self(this);
            SaveChanges();
            // A successful save ends in UpdateInfo, which can switch edit mode on again, so it is
            // cleared only after saving.
            if (self != nullptr && (mEditMode || CanEdit()))
            {
                mEditMode = false;
                SetEditing(false);
            }
            handled = true;
        }
        else if (c == 'd')
        {
            // Moves on without saving first, unlike the SaveAndLoadNextPreset slot.
            mController->SelectNextPreset(true);
            handled = true;
        }
    });
    return handled || SmartComponent::keyPressed(key);
}
} // namespace JuceVelmoraLib
