// Favourites: the liked flag kept in step in the preset's row, its file (or a factory preset's side file) and
// the browser's copies.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "basictools/CLog.h"
#include "basictools/CTiming.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"

#include <nlohmann/json.hpp>

namespace JuceVelmoraLib
{
namespace fs = std::filesystem;

// An empty result covers a missing model, a key that ParseKey rejects and a key without a row, so
// callers need only the one check. The key is bound as a number, not spliced into the SQL text.
std::string PresetBrowserController::GetPresetFilePathByKey(const std::string& key)
{
    int64_t bound = 0;
    if (!mModel || !ParseKey(key, bound))
        return {};
    return mModel->GetDatabase().ExecuteText(SqlText("SELECT file_path FROM Preset_Id WHERE key_id = ?", {bound}));
}

// The preset's file is written first; the database, the rows, the view and the loaded preset
// follow only when that write succeeded, so a failure leaves them as they were. With
// updateDatabase false the caller must mark the database and refresh the list itself, as
// ApplyLikedRows does for a batch.
bool PresetBrowserController::SetFavorite(const std::string& key, bool liked, bool notify, int index,
                                          bool updateDatabase)
{
    Velmora::CTiming timing("SetFavorite", LogLevel::Info, "timing");
    if (key.empty() || !mModel)
        return false;
    const std::string path = GetPresetFilePathByKey(key);
    PresetData record;
    if (path.empty() || !IsPresetFileToOpen(path) ||
        !PresetData::ReadPresetFile(path, record, PresetData::eRead_CheckFileSystem | PresetData::eRead_Convert))
    {
        CLOG("preset", LogLevel::Error, "[PresetBrowserController::SetFavorite] Cannot read preset ", path);
        return false;
    }
    record.mId.mFavorite = liked;
    const char* const event = liked ? "Liked" : "Unliked";
    if (mPresetManager)
        mPresetManager->AddStatisticsEvent("Preset", event, record.mId.ToJson(), 1);
    // A factory preset gets only its identity written, through the side file, while any other
    // preset is written back as a whole record. A seam, when set, replaces the matching writer.
    const bool written = record.mId.mIsFactory
                             ? (mSeams.writeFavoriteSideFile ? mSeams.writeFavoriteSideFile(path, record.mId)
                                                             : PresetData::WriteFactoryModified(path, record.mId))
                             : (mSeams.writePresetFile ? mSeams.writePresetFile(path, record)
                                                       : PresetData::WritePresetFile(path, record));
    if (!written)
    {
        CLOG("preset", LogLevel::Error, "[PresetBrowserController::SetFavorite] Cannot write preset ", path);
        return false;
    }
    int64_t numericKey = 0;
    const bool numeric = ParseKey(key, numericKey);
    if (updateDatabase)
        mModel->SetFavoriteInDatabase(key, liked);

    // An index in range marks that row directly, without comparing its key, so it must be the row
    // holding this key. With -1 or an index past the end the rows are searched by key, up to the
    // first match.
    auto& rows = mModel->GetResultList();
    if (index >= 0 && static_cast<size_t>(index) < rows.size())
        rows[static_cast<size_t>(index)].mId.mFavorite = liked;
    else if (numeric)
        for (PresetListEntry& row : rows)
            if (row.mKey == numericKey)
            {
                row.mId.mFavorite = liked;
                break;
            }
    if (mBrowser && numeric)
        mBrowser->SetRowLiked(numericKey, liked);

    // The loaded preset and the toolbar button follow only when the caller says that the changed
    // preset is the loaded one.
    if (notify && mPresetManager)
    {
        mPresetManager->SetCurrentPresetFavorite(liked);
        if (mToolbar)
            mToolbar->SetFavoriteButtonState(liked);
        NotifyCurrentTagChanged();
    }
    if (mSeams.announce)
        mSeams.announce(record.mId.mName + " : " + event);
    // The flag decides the order (favourites first) or the membership (category 1) only in these
    // cases; otherwise the row marked above is already right and no query is needed.
    if (updateDatabase && (mModel->mListFilter.favouritesFirst || mModel->mListFilter.category == 1))
        RefreshPresetList(true, true);
    return true;
}

// For a multi instrument in single mode the file belongs to the first child, so that child's id
// replaces the outer one.
std::string PresetBrowserController::CurrentPresetFilePath()
{
    if (!mPresetManager || !mModel)
        return {};
    const PresetData& current = mPresetManager->GetCurrentPreset();
    PresetDataId id = current.mId;
    if (IsMultiInstrumentId(id.mInstrumentId) && id.mMode == PresetDataId::eMode_Single && !current.mChildren.empty())
        id = current.mChildren.front();
    return GetPresetFilePath(id, true);
}

void PresetBrowserController::SetCurrentPresetFavorite(bool liked)
{
    const std::string path = CurrentPresetFilePath();
    if (path.empty())
        return;
    // The model is present here, because without it the path comes back empty. -1 makes
    // SetFavorite find the row by key.
    SetFavorite(mModel->GetPresetKey(path), liked, true, -1, true);
}

// The answer is the flag stored for the preset's path, not the one in the loaded copy. No value
// means that the preset has no path or no stored entry, which differs from a stored "not liked".
std::optional<bool> PresetBrowserController::IsCurrentPresetLiked()
{
    const std::string path = CurrentPresetFilePath();
    if (path.empty())
        return std::nullopt;
    const PresetDataId stored = GetPresetDataIdByPath(path);
    if (stored.mName.empty())
        return std::nullopt;
    return stored.mFavorite;
}

bool PresetBrowserController::ToggleSelectedPresetFavorite()
{
    if (!mModel)
        return false;
    // The pending index is applied first, so that the path and the current index read below belong
    // to the same entry.
    mModel->ApplyPendingIndex();
    const std::string path = mModel->GetCurrentPath();
    if (path.empty())
        return false;
    const PresetDataId id = GetPresetDataIdByPath(path);
    const std::string key = mModel->GetPresetKey(path);
    // The selected row may differ from the loaded preset; only when both relative paths agree is
    // the loaded preset updated too.
    const bool same = mPresetManager && mPresetManager->GetCurrentPreset().mId.GetRelativePath() ==
                                            mModel->GetCurrentPreset().GetRelativePath();
    SetFavorite(key, !id.mFavorite, same, mModel->GetCurrentIndex(), true);
    return !id.mFavorite;
}

// Works on the highlighted entry, which need not be the loaded one. No value means that nothing
// was changed: no entry, no file or a failed write.
std::optional<bool> PresetBrowserController::ToggleHighlightedPresetFavorite()
{
    if (!mModel)
        return std::nullopt;
    const PresetDataId id = GetHighlightedPresetId();
    if (id.mName.empty())
        return std::nullopt;
    const std::string path = GetPresetFilePath(id, true);
    if (path.empty())
        return std::nullopt;
    const bool liked = !id.mFavorite;
    const bool current = mPresetManager &&
                         mPresetManager->GetCurrentPreset().mId.GetRelativePath() == id.GetRelativePath();
    const int row = mModel->FindPresetIndex(id, mModel->GetHighlightedIndex());
    if (!SetFavorite(mModel->GetPresetKey(path), liked, current, row, true))
        return std::nullopt;
    return liked;
}

// The map is expected to carry one state for all its rows, since the database is marked in one
// call with a single flag, that of the last row in range.
void PresetBrowserController::ApplyLikedRows(const std::map<int, bool>& likedRows)
{
    if (!mModel)
        return;
    std::vector<std::string> keys;
    bool liked = false;
    const auto& rows = mModel->GetResultList();
    for (const auto& [index, state] : likedRows)
    {
        if (index < 0 || static_cast<size_t>(index) >= rows.size())
            continue;
        liked = state;
        // updateDatabase stays false so that SetFavorite does not query the list again inside the
        // loop; a new list would make the remaining indexes point at other rows.
        const std::string key = std::to_string(rows[static_cast<size_t>(index)].mKey);
        // Only a row whose file took the flag is marked in the database.
        if (SetFavorite(key, liked, index == mModel->GetCurrentIndex(), index, false))
            keys.push_back(key);
    }
    mModel->SetFavoriteForKeys(keys, liked);
    if (mModel->mListFilter.favouritesFirst || mModel->mListFilter.category == 1)
        RefreshPresetList(true, true);
}
} // namespace JuceVelmoraLib
