/*
 * Loads the tag rows from the database into mTags and carries each edit of a tag through a TagFile
 * and then out to the JSON file. Where an edit alters the tag list itself, mTags is reloaded first
 * and a view rebuild queued after it, so the queued call finds the new rows. Calls on the view go
 * through mPoster with a weak reference to mAlive, which turns them into nothing once the manager
 * is destroyed. The favourites and preset list refreshes are replaceable callbacks that run at
 * once instead of being queued.
 */
#include "jucevelmoralib/src/UserPresets/TagsManager.h"

#include "jucevelmoralib/src/Json/TagFile.h"
#include "jucevelmoralib/src/PresetDatabase/Database.h"
#include "jucevelmoralib/src/Utils/NameValidation.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"
#include "jucevelmoralib/src/UserPresets/TagsListComponent.h"

#include "basictools/CLog.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <exception>

namespace JuceVelmoraLib
{
namespace
{
// Posted calls run from the message loop with no caller to handle a failure, so a std::exception
// ends here as a log entry. Other thrown types still pass through.
template <class Action>
void Guarded(const char* what, Action&& action)
{
    try
    {
        action();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, std::string("[TagsManager] ") + what + " failed: " + e.what());
    }
}
} // namespace

TagsManager::TagsManager(PresetBrowserController* controller, Poster poster)
    : mController(controller), mPoster(std::move(poster))
{
    if (!mPoster)
        mPoster = [](std::function<void()> call) { return juce::MessageManager::callAsync(std::move(call)); };
    mRefreshFavorites = [this] {
        if (mController != nullptr)
            mController->RefreshFavoriteCategories();
    };
    // The preset list depends on tag members only while the tag category is open, so in other
    // categories the default does nothing.
    mRefreshPresetList = [this] {
        if (mController != nullptr && mController->GetModel().mListFilter.category == kTagView)
            mController->RefreshPresetList(true, true);
    };
}

TagsManager::~TagsManager()
{
    // The view holds a raw pointer back to this manager and has to drop it before the manager's
    // members go.
    if (mView != nullptr)
        mView->DetachFromManager(this);
}

// Needs a controller, unlike the default callbacks, which check for one. Indices and references
// into mTags are invalid afterwards.
void TagsManager::ReloadTags()
{
    mTags.clear();
    std::string sql = "SELECT DISTINCT t.name, t.display_name, t.color, t.show_in_menu FROM Tags_V2 t ";
    // Outside edit mode hidden tags are not loaded at all, so FindTagIndex misses them. A change
    // of mEditMode shows only after the next reload.
    if (!mEditMode)
        sql += "WHERE t.show_in_menu = 1 ";
    sql += "ORDER BY t.idx";
    mController->GetModel().GetDatabase().Execute(SqlText(sql), [this](int columns, char** values, char**) {
        // A NULL column arrives as a null pointer and becomes an empty string, or false for the
        // flag; "1" gives true and "0" false.
        if (columns >= 4)
            mTags.push_back({values[0] ? values[0] : "", values[1] ? values[1] : "", values[2] ? values[2] : "",
                             values[3] && std::atoi(values[3]) != 0});
        return 0;
    });
}

std::optional<size_t> TagsManager::FindTagIndex(const std::string& name) const
{
    for (size_t i = 0; i < mTags.size(); ++i)
        if (mTags[i].name == name)
            return i;
    return std::nullopt;
}

std::string TagsManager::GetCurrentTagDisplayName() const
{
    // The liked selection is answered without a lookup, so it needs no entry in mTags.
    if (mCurrentTag == "Liked")
        return mCurrentTag;
    if (mCurrentTag.empty())
        return {};
    // A current tag that is not loaded, such as a hidden one outside edit mode, yields an empty
    // name.
    const auto index = FindTagIndex(mCurrentTag);
    return index ? mTags[*index].display_name : std::string();
}

void TagsManager::PostViewRebuild()
{
    // The lambda holds a plain this, so the weak pointer must be tested before any member is
    // touched. It does not keep the manager alive: destruction has to happen on the thread that
    // runs the posted calls. mView is read when the call runs, not when it is queued.
    std::weak_ptr<int> alive = mAlive;
    mPoster([this, alive] {
        if (!alive.lock())
            return;
        Guarded("view rebuild", [this] {
            if (mView != nullptr)
                mView->Refresh(true);
            if (mRebuildView)
                mRebuildView();
        });
    });
}

void TagsManager::PostToView(std::function<void(TagsListComponent&)> call)
{
    std::weak_ptr<int> alive = mAlive;
    mPoster([this, alive, call = std::move(call)] {
        if (alive.lock() && mView != nullptr && call)
            Guarded("view call", [&] { call(*mView); });
    });
}

void TagsManager::AddPresetsToTag(const std::vector<std::string>& paths, const std::string& tagName)
{
    TagFile file(tagName, mController);
    // Taken before the additions, so that a tag which becomes shown through them is noticed below.
    const bool wasShown = file.mData.show_in_menu;
    for (const auto& path : paths)
        file.AddPreset(path);
    // The JSON file is written only after the database update reports success; otherwise the file
    // on disk stays as it was.
    if (file.UpdateDatabase())
        TagFile::SerializeJsonFile(file.mPath, file.mData);
    if (!wasShown && file.mData.show_in_menu)
    {
        ReloadTags();
        PostViewRebuild();
        if (mRefreshFavorites)
            mRefreshFavorites();
    }
    if (mRefreshPresetList)
        mRefreshPresetList();
}

void TagsManager::RemovePresetsFromTag(const std::vector<std::string>& paths, const std::string& tagName)
{
    TagFile file(tagName, mController);
    for (const auto& path : paths)
        file.RemovePreset(path);
    if (file.UpdateDatabase())
        TagFile::SerializeJsonFile(file.mPath, file.mData);
    if (mRefreshPresetList)
        mRefreshPresetList();
}

// Triggers no refresh: a list that still shows the old path changes only when the caller refreshes
// it.
void TagsManager::UpdatePresetPathInTag(const std::string& oldPath, const std::string& newPath,
                                        const std::string& tagName)
{
    TagFile file(tagName, mController);
    file.ReplacePresetPath(oldPath, newPath);
    if (file.UpdateDatabase())
        TagFile::SerializeJsonFile(file.mPath, file.mData);
}

// Changes only the display name; tagName stays the key that selects the file. An unchanged name
// succeeds before any check, and message is written only when false is returned. A name that is
// both taken and invalid is reported as taken, because that check comes first.
bool TagsManager::RenameTag(const std::string& tagName, const std::string& oldDisplayName,
                            const std::string& newDisplayName, std::string& message)
{
    if (oldDisplayName == newDisplayName)
        return true;
    PresetBrowserModel& model = mController->GetModel();
    if (model.GetTagNameFromDisplayName(oldDisplayName).empty())
    {
        message = "This tag does not exist";
        return false;
    }
    if (!model.GetTagNameFromDisplayName(newDisplayName).empty())
    {
        message = "This tag already exists";
        return false;
    }
    if (const int code = ValidateName(newDisplayName); code != 0)
    {
        message = GetNameErrorMessage(code, "Tag");
        return false;
    }
    TagFile file(tagName, mController);
    file.SetDisplayName(newDisplayName);
    TagFile::SerializeJsonFile(file.mPath, file.mData);
    ReloadTags();
    PostViewRebuild();
    if (mRefreshFavorites)
        mRefreshFavorites();
    return true;
}
} // namespace JuceVelmoraLib
