// The preset browser controller as the keyboards drive it. What reads the library first lets the browser
// collect its population (and load its filter lists) once.
#include "wrapperlib/src/Midi/PresetBrowserHardwareLink.h"

#include "jucevelmoralib/src/PresetDatabase/SmartFilledView.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"

namespace WrapperLib
{
namespace
{
// The filter lists' modes: types, instruments, genres and sound banks.
constexpr int kTypesMode = 0;
// The numbers are what GetFilterNames takes as its mode; a number without a case there, 1 among
// them, gets an empty list.
constexpr int kInstrumentsMode = 2;
constexpr int kGenresMode = 3;
constexpr int kBanksMode = 4;
// The browser's filter category the type key selects.
constexpr int kTypeKeyCategory = 3;
// The saved preset comes back as an interactive load; every keyboard load reads with these flags.
constexpr int kInteractiveLoad = 1;
// RemovePart and LoadPresetFromPath pass the same flags and differ in the first argument: 0 for
// emptying a part, kInteractiveLoad for a saved preset.
constexpr int kKeyboardReadFlags = 3;
} // namespace

// The cast gives null both when the browser has no playlist and when its playlist is of another
// class, so every caller checks the result. It is looked up anew on each call and not kept, so no
// stale pointer can stay behind here.
JuceVelmoraLib::PlaylistController* PresetBrowserHardwareLink::Playlists() const
{
    return dynamic_cast<JuceVelmoraLib::PlaylistController*>(mBrowser.GetPlaylist());
}

JuceVelmoraLib::IPresetBrowserView* PresetBrowserHardwareLink::View() const
{
    return mBrowser.GetBrowserView();
}

// The browser shows a playlist, and its steps walk that playlist.
bool PresetBrowserHardwareLink::IsPlaylistMode()
{
    return mBrowser.IsPlaylistMode();
}

bool PresetBrowserHardwareLink::IsFilterBrowsing()
{
    return mBrowser.IsFilterBrowsingActive();
}

bool PresetBrowserHardwareLink::IsBrowseKeyHeld()
{
    return mBrowser.IsHardwareKeyHeld();
}

// Gives no value when the browser stands on no node. A node without a parent is reported as "Root"
// whatever its own name is; the number is 2 for a node that is a list and 1 for any other.
std::optional<std::pair<std::string, int>> PresetBrowserHardwareLink::GetCurrentFilterNode()
{
    const JuceVelmoraLib::BrowseNode* node = mBrowser.GetCurrentBrowseNode();
    if (node == nullptr)
        return std::nullopt;
    return std::make_pair(node->mParent == nullptr ? std::string("Root") : node->mName, node->mIsList ? 2 : 1);
}

// Zero steps together with a value of exactly 0 only read the current texts; anything else moves
// the browser. So (0, 0.0) reads, while (1, 0.0) and (0, 0.5) both browse. The show argument has
// no effect here.
FilterInfo PresetBrowserHardwareLink::GetFilterLine(int steps, float value, bool /*show*/)
{
    mBrowser.WaitForDatabasePopulation();
    if (steps == 0 && value == 0.0f)
        return mBrowser.GetBrowsingTexts();
    return mBrowser.BrowseFilter(steps, value, true);
}

// Follows the same rule as GetFilterLine: no steps and no value read the highlighted preset,
// anything else steps to another one. Only mId is filled in; the other fields keep their defaults,
// so a caller must not read them as the preset's data.
JuceVelmoraLib::PresetData PresetBrowserHardwareLink::BrowsePreset(int steps, float value)
{
    mBrowser.WaitForDatabasePopulation();
    JuceVelmoraLib::PresetData preset;
    preset.mId = steps == 0 && value == 0.0f ? mBrowser.GetHighlightedPresetId() : mBrowser.StepPreset(steps, value);
    return preset;
}

void PresetBrowserHardwareLink::LoadHighlightedPresetDelayed()
{
    mBrowser.ValidatePreset();
}

void PresetBrowserHardwareLink::LeaveFilterBrowsing()
{
    mBrowser.ResetBrowsing(false);
}

// Easy to mix up with LeaveFilterBrowsing: going up one level is the browser's LeaveBrowsing,
// while leaving the filters altogether is its ResetBrowsing.
void PresetBrowserHardwareLink::GoUpOneFilterLevel()
{
    mBrowser.LeaveBrowsing();
}

// The flag changes its sense on the way: keepGenres says what stays, the browser's argument is its
// opposite, so keepGenres = true arrives as false.
void PresetBrowserHardwareLink::ClearFilters(bool keepGenres)
{
    mBrowser.ClearFilters(!keepGenres);
}

void PresetBrowserHardwareLink::SetFilterCategory(int category)
{
    mBrowser.WaitForDatabasePopulation();
    mBrowser.SetCurrentFilterCategory(category);
}

// The name is also kept here because GetFilterNames chooses by it: with a family set the genre
// mode lists that family's names, with an empty one it lists every item. Both must change
// together.
void PresetBrowserHardwareLink::SetCharacteristicFamily(const std::string& name)
{
    mCharacteristicFamily = name;
    mBrowser.GetCharacteristicsList().SetCurrentType(name);
}

void PresetBrowserHardwareLink::SelectTypeCategory()
{
    mBrowser.WaitForDatabasePopulation();
    mBrowser.SetCurrentFilterCategory(kTypeKeyCategory);
}

// Part numbers count from 1 here. LoadPresetFromPath passes 0 in the same place for a load that is
// not aimed at one part, so 0 and negative numbers are ignored.
void PresetBrowserHardwareLink::RemovePart(int part)
{
    // A part load without a file empties that part of the current preset.
    if (part > 0)
        mBrowser.LoadPresetFromPath(0, part, std::string(), kKeyboardReadFlags);
}

// The database is tested first, so the model is not asked while there is none. A negative index
// means that no entry is current.
bool PresetBrowserHardwareLink::HasCurrentEntry()
{
    return mBrowser.GetFilterDatabase() != nullptr && mBrowser.GetModel().GetCurrentIndex() >= 0;
}

// A missing database counts as an empty list, so callers need no separate test for it.
bool PresetBrowserHardwareLink::IsResultListEmpty()
{
    return mBrowser.GetFilterDatabase() == nullptr || mBrowser.GetModel().GetResultList().empty();
}

void PresetBrowserHardwareLink::SelectFirstPreset()
{
    mBrowser.SelectFirstPreset();
}

bool PresetBrowserHardwareLink::HasPlaylist()
{
    return Playlists() != nullptr;
}

void PresetBrowserHardwareLink::EnsurePlaylistItemValid()
{
    if (JuceVelmoraLib::PlaylistController* playlists = Playlists())
        playlists->EnsureCurrentItemValid();
}

std::pair<std::string, std::string> PresetBrowserHardwareLink::GetCurrentSongName()
{
    JuceVelmoraLib::PlaylistController* playlists = Playlists();
    return playlists != nullptr ? playlists->GetCurrentSongAndPreset() : std::pair<std::string, std::string>();
}

std::string PresetBrowserHardwareLink::GetSelectedSongName()
{
    JuceVelmoraLib::PlaylistController* playlists = Playlists();
    return playlists != nullptr ? playlists->GetSelectedSongName() : std::string();
}

std::string PresetBrowserHardwareLink::GetSelectedEntryText()
{
    JuceVelmoraLib::PlaylistController* playlists = Playlists();
    return playlists != nullptr ? playlists->GetSelectedPresetDisplayText(true) : std::string();
}

// Reads the playlist's current item, whereas GetSelectedEntryText asks for the selected one. The
// text is empty without a playlist, for a row outside the items, for a song and for an item whose
// preset index is negative.
std::string PresetBrowserHardwareLink::GetCurrentEntryText()
{
    JuceVelmoraLib::PlaylistController* playlists = Playlists();
    if (playlists == nullptr)
        return {};
    const int32_t row = playlists->mCurrentItem;
    // The sign is tested before the cast, as a negative row would turn into a huge unsigned
    // number. With 3 items the rows 0 to 2 pass, and -1 and 3 do not.
    if (row < 0 || static_cast<size_t>(row) >= playlists->mItems.size())
        return {};
    const JuceVelmoraLib::PlaylistItem& item = playlists->mItems[static_cast<size_t>(row)];
    if (item.isSong || item.preset.idx < 0)
        return {};
    return playlists->GetPresetDisplayText(item.preset, true);
}

bool PresetBrowserHardwareLink::HasView()
{
    return View() != nullptr;
}

// Without a view neither tab counts as active, so a false answer here does not mean that the liked
// tab is shown.
bool PresetBrowserHardwareLink::IsAllSoundsTabActive()
{
    JuceVelmoraLib::IPresetBrowserView* view = View();
    return view != nullptr && view->IsAllSoundsTabActive();
}

bool PresetBrowserHardwareLink::IsLikedTabActive()
{
    JuceVelmoraLib::IPresetBrowserView* view = View();
    return view != nullptr && view->IsLikedTabActive();
}

void PresetBrowserHardwareLink::OpenBrowseView()
{
    if (JuceVelmoraLib::IPresetBrowserView* view = View())
        view->OpenExplorePage();
}

void PresetBrowserHardwareLink::OpenLikedView()
{
    if (JuceVelmoraLib::IPresetBrowserView* view = View())
        view->OpenLikedPage();
}

void PresetBrowserHardwareLink::SetCurrentPresetFavorite(bool favorite)
{
    mBrowser.SetCurrentPresetFavorite(favorite);
}

void PresetBrowserHardwareLink::LoadPresetFromPath(const std::string& path)
{
    mBrowser.LoadPresetFromPath(kInteractiveLoad, 0, path, kKeyboardReadFlags);
}

void PresetBrowserHardwareLink::RefreshPresetList()
{
    mBrowser.RefreshPresetList(true, true);
}

std::vector<std::string> PresetBrowserHardwareLink::GetFilterNames(int mode)
{
    mBrowser.WaitForDatabasePopulation();
    switch (mode)
    {
    case kTypesMode: return mBrowser.GetTypesList().GetItems();
    case kInstrumentsMode: return mBrowser.GetVariationsList().GetItems();
    // The only mode whose answer depends on an earlier call: the family last given to
    // SetCharacteristicFamily narrows the list until an empty name is set.
    case kGenresMode:
        if (!mCharacteristicFamily.empty())
            return mBrowser.GetCharacteristicsList().GetNamesOfCurrentType();
        return mBrowser.GetCharacteristicsList().GetItems();
    case kBanksMode: return mBrowser.GetPacksList().GetItems();
    default: return {};
    }
}

std::vector<std::string> PresetBrowserHardwareLink::GetSubtypeNames(const std::string& type)
{
    mBrowser.WaitForDatabasePopulation();
    return mBrowser.GetSubtypesList().GetSubtypesOfType(type);
}

// The names are copied in the order of the playlists, so a position in the result is also the
// position in mPlaylists at that moment.
std::vector<std::string> PresetBrowserHardwareLink::GetPlaylistNames()
{
    std::vector<std::string> names;
    if (JuceVelmoraLib::PlaylistController* playlists = Playlists())
        for (const JuceVelmoraLib::PlaylistInfo& playlist : playlists->mPlaylists)
            names.push_back(playlist.name);
    return names;
}
} // namespace WrapperLib
