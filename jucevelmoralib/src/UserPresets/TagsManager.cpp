#include "jucevelmoralib/src/UserPresets/TagsManager.h"

#include "jucevelmoralib/src/Json/TagFile.h"
#include "jucevelmoralib/src/PresetDatabase/Database.h"
#include "jucevelmoralib/src/PresetDatabase/NameValidation.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace JuceVelmoraLib
{
TagsManager::TagsManager(PresetBrowserController* controller, Poster poster)
    : mController(controller), mPoster(std::move(poster))
{
    if (!mPoster)
        mPoster = [](std::function<void()> call) { return juce::MessageManager::callAsync(std::move(call)); };
}

void TagsManager::RefreshTags()
{
    mTags.clear();
    std::string sql = "SELECT DISTINCT t.name, t.display_name, t.color, t.show_in_menu FROM Tags_V2 t ";
    if (!mEditMode)
        sql += "WHERE t.show_in_menu = 1 ";
    sql += "ORDER BY t.idx";
    mController->GetModel().GetDatabase().Execute(SqlText(sql), [this](int columns, char** values, char**) {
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
    if (mCurrentTag == "Liked")
        return mCurrentTag;
    if (mCurrentTag.empty())
        return {};
    const auto index = FindTagIndex(mCurrentTag);
    return index ? mTags[*index].display_name : std::string();
}

void TagsManager::PostViewRebuild()
{
    std::weak_ptr<int> alive = mAlive;
    mPoster([this, alive] {
        if (alive.lock() && mRebuildView)
            mRebuildView();
    });
}

void TagsManager::AddPresetsToTag(const std::vector<std::string>& paths, const std::string& tagName)
{
    TagFile file(tagName, mController);
    const bool wasShown = file.mData.show_in_menu;
    for (const auto& path : paths)
        file.AddPreset(path);
    if (file.UpdateDatabase())
        TagFile::SerializeJsonFile(file.mPath, file.mData);
    if (!wasShown && file.mData.show_in_menu)
    {
        RefreshTags();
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

void TagsManager::UpdatePresetPathInTag(const std::string& oldPath, const std::string& newPath,
                                        const std::string& tagName)
{
    TagFile file(tagName, mController);
    file.ReplacePresetPath(oldPath, newPath);
    if (file.UpdateDatabase())
        TagFile::SerializeJsonFile(file.mPath, file.mData);
}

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
    RefreshTags();
    PostViewRebuild();
    if (mRefreshFavorites)
        mRefreshFavorites();
    return true;
}
} // namespace JuceVelmoraLib
