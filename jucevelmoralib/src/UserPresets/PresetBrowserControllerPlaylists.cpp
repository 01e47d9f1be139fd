// The browser controller's parts that drive the playlists and the tags: the playlist files a scan found, the
// playlist controller's selection and the tags manager with its list.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Json/PlaylistFile.h"
#include "jucevelmoralib/src/UserPresets/IPlaylistController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/UserPresets/TagsListComponent.h"
#include "jucevelmoralib/src/UserPresets/TagsManager.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace JuceVelmoraLib
{
void PresetBrowserController::SyncPlaylistFiles(const std::vector<FoundPlaylist>& playlists)
{
    // The files are the record: each playlist folder gets its rows back, with the song folders and copies
    // found on disk that its file does not list. The factory bank read into memory serves from the bundle,
    // which is never written: its files stay as they are.
    if (mModel == nullptr || mModel->GetDatabasePath() == ":memory:")
        return;
    for (const auto& found : playlists)
    {
        PlaylistFile file(found.name, found.instrument, this, mModel.get(), true, false);
        if (!file.IsValid())
            continue;
        for (const auto& [song, slots] : found.songs)
        {
            const std::string& name = song; // a lambda captures a variable, not a structured binding
            if (std::none_of(file.mData.songs.begin(), file.mData.songs.end(),
                             [&](const JsonData::Song& s) { return s.name == name; }))
                file.AddSong(song, -1);
            file.AddFoundPresets(song, slots);
        }
        file.Save(true);
    }
}

std::unique_ptr<IBrowserPlaylist> PresetBrowserController::CreatePlaylistController()
{
    mPendingSongIndex = -1;
    return std::make_unique<PlaylistController>(
        mModel.get(), mPresetManager, this, true,
        [this](const std::string& path) { return LoadPresetFromPath(1, 0, path, 2); });
}

PlaylistController* PresetBrowserController::GetPlaylistController() const
{
    return dynamic_cast<PlaylistController*>(mOwnedPlaylists.get());
}

void PresetBrowserController::PlaylistsFollowModel(bool shown)
{
    PlaylistController* playlists = GetPlaylistController();
    if (playlists == nullptr || playlists->mModel == mModel.get())
        return;
    playlists->mModel = mModel.get();
    if (shown)
        playlists->ReloadPlaylists();
    else
        playlists->LoadPlaylistList();
}

bool PresetBrowserController::SelectPlaylist(int index)
{
    auto* playlists = dynamic_cast<IPlaylistController*>(mPlaylistController);
    if (playlists == nullptr || index < 0 || static_cast<size_t>(index) >= playlists->mPlaylists.size())
        return false;
    const bool selected = playlists->SetCurrentPlaylist(playlists->mPlaylists[static_cast<size_t>(index)].name);
    // A song picked in the previous playlist does not carry over.
    mPendingSongIndex = -1;
    return selected;
}

bool PresetBrowserController::QueryPlaylistItem(int index)
{
    auto* playlists = dynamic_cast<IPlaylistController*>(mPlaylistController);
    if (playlists == nullptr || playlists->mItems.empty())
        return false;
    return playlists->LoadItem(index, false);
}

bool PresetBrowserController::SetPlaylistSongIndex(int index)
{
    const auto* playlists = dynamic_cast<const IPlaylistController*>(mPlaylistController);
    if (playlists == nullptr || index < 0 || static_cast<size_t>(index) >= playlists->mSongs.size())
        return false;
    mPendingSongIndex = index;
    return true;
}

void PresetBrowserController::SetCurrentTagName(const std::string& name)
{
    mCurrentTagName = name;
    if (mTagsManager == nullptr)
        return;
    mTagsManager->mCurrentTag = name;
    mTagsManager->PostToView([](TagsListComponent& view) { view.Refresh(false); });
}

std::string PresetBrowserController::GetCurrentTagName() const
{
    return mTagsManager != nullptr ? mTagsManager->mCurrentTag : mCurrentTagName;
}

bool PresetBrowserController::ShowTagAt(int index)
{
    if (mTagsManager == nullptr || index < 0)
        return false;
    // A number past the list still opens the tag view, on the tag it had.
    const bool listed = static_cast<size_t>(index) < mTagsManager->mTags.size();
    // The tag is current before the mode's query runs; a view that shows a tag already is queried again.
    if (listed)
        SetCurrentTagName(mTagsManager->mTags[static_cast<size_t>(index)].name);
    if (GetBrowsingMode() == TagsManager::kTagView)
        RefreshPresetList(true, true);
    else
        SetBrowsingMode(TagsManager::kTagView, true);
    if (listed)
        NotifyCurrentTagChanged();
    return listed;
}

void PresetBrowserController::RefreshTagList()
{
    if (mTagsManager)
    {
        mTagsManager->ReloadTags();
        mTagsManager->PostViewRebuild();
    }
}

void PresetBrowserController::HighlightTagRow(const std::string& displayName)
{
    if (mTagsManager == nullptr || mTagsManager->mView == nullptr)
        return;
    std::optional<std::int32_t> row;
    if (!displayName.empty() && mModel)
        if (const auto index = mTagsManager->FindTagIndex(mModel->GetTagNameFromDisplayName(displayName)))
            row = static_cast<std::int32_t>(*index);
    mTagsManager->mView->SetHighlightedRow(row);
}

void PresetBrowserController::MoveTaggedPreset(const std::string& oldPath, const std::string& newPath,
                                               const std::vector<std::string>& tags)
{
    if (mTagsManager == nullptr)
        return;
    for (const std::string& tag : tags)
    {
        try
        {
            mTagsManager->UpdatePresetPathInTag(oldPath, newPath, tag);
        }
        catch (const std::exception& failure)
        {
            CLOG("preset", LogLevel::Error, "Could not update the tag ", tag, ": ", failure.what());
        }
    }
}
} // namespace JuceVelmoraLib
