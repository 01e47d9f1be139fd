#pragma once
// The browser's view of the user tags: the tag list, the current tag and the edit mode, and every change to
// a tag, made through its tag file so the file and the rows stay in step.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class PresetBrowserController;
class TagsListComponent;

class TagsManager
{
public:
    struct TagInfo
    {
        std::string name;
        std::string display_name;
        std::string color;
        bool show_in_menu = false;
    };

    // The browser controller's list categories that show the liked presets and the current tag's presets.
    static constexpr int kLikedView = 1;
    static constexpr int kTagView = 2;

    // Runs a call later on the GUI thread; empty: juce::MessageManager::callAsync.
    using Poster = std::function<bool(std::function<void()>)>;

    explicit TagsManager(PresetBrowserController* controller, Poster poster = {});
    // The attached tag list is told that the manager is gone.
    ~TagsManager();
    TagsManager(const TagsManager&) = delete;
    TagsManager& operator=(const TagsManager&) = delete;

    void ReloadTags();
    std::optional<size_t> FindTagIndex(const std::string& name) const;
    std::string GetCurrentTagDisplayName() const;
    // The tag name must be one of the built-in tags (TagFile throws otherwise).
    void AddPresetsToTag(const std::vector<std::string>& paths, const std::string& tagName);
    void RemovePresetsFromTag(const std::vector<std::string>& paths, const std::string& tagName);
    void UpdatePresetPathInTag(const std::string& oldPath, const std::string& newPath, const std::string& tagName);
    bool RenameTag(const std::string& tagName, const std::string& oldDisplayName, const std::string& newDisplayName,
                   std::string& message);

    // Called on the GUI thread, later, beside the attached view's rebuild; empty: nothing more.
    std::function<void()> mRebuildView;
    // Called when the favourites category must list the tags again; by default the controller's.
    std::function<void()> mRefreshFavorites;
    // Called when the tags' members changed; by default the controller refreshes its list while it shows a
    // tag's presets.
    std::function<void()> mRefreshPresetList;

    // Queues the rebuild of the tag list view for the GUI thread.
    void PostViewRebuild();
    // Queues a call on the view attached when it runs; nothing once the manager or the view is gone.
    void PostToView(std::function<void(TagsListComponent&)> call);

    // The attached tag list, or null; set and cleared by the list itself.
    TagsListComponent* mView = nullptr;

    bool mEditMode = false;
    PresetBrowserController* mController = nullptr;
    std::vector<TagInfo> mTags;
    std::string mCurrentTag;

private:
    Poster mPoster;
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};
} // namespace JuceVelmoraLib
