#pragma once

// The browser's column of user tags: a click shows a tag's presets (or, on the liked button, the liked
// presets), a second click on it or one on the all-sounds button every preset again, edit mode lists all seven
// tags with a switch each that shows or hides the tag, a right click renames a tag, presets dropped on a row join
// that tag, and the arrow keys cycle through the liked button and the tags. The rows are rebuilt from the tags manager, which keeps the list attached while it lives.

#include "jucevelmoralib/src/UserPresets/TagsManager.h"
#include "jucevelmoralib/src/UserPresets/UserPresetsViewBase.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <cstdint>
#include <optional>
#include <string>

namespace JuceVelmoraLib
{
class IPresetDragSource;
class IPresetManager;

// One tag of the list: its name, a colour dot (a disc while it is the current tag, a ring otherwise) and, in
// edit mode, the switch that shows or hides the tag.
class TagDetailComponent : public Button
{
public:
    TagDetailComponent(const std::string& name, const TagsManager::TagInfo& tag);
    ~TagDetailComponent() override;

    // The smart component's own painting (no state images), then the dot and, in edit mode, the switch. A tag
    // colour that does not parse leaves the dot out and is logged once.
    void PaintComponent(juce::Graphics& g) override;

    TagsManager::TagInfo mTag;
    float mMargin = 0.0f;
    bool mSelected = false;
    std::int32_t mIconX = 0;
    bool mEditMode = false;
    juce::Colour mSwitchColour {0u};

private:
    bool mColourErrorLogged = false;
};

class TagsListComponent : public UserPresetsViewBase
{
public:
    static constexpr const char* kLikedButtonName = "Liked Sounds Button";
    static constexpr const char* kAllSoundsButtonName = "All Sounds Button";
    static constexpr const char* kLikedTag = "Liked";
    static constexpr int kMenuRename = 1;
    static constexpr juce::uint32 kHiddenSwitchArgb = 0xFFC4C4C4u;

    // tags may be null: the list then stays empty and its actions do nothing.
    TagsListComponent(const std::string& name, TagsManager* tags);
    ~TagsListComponent() override;

    // The "tagslistcomponent" element. Throws std::runtime_error without a browser controller.
    static TagsListComponent* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context, IPresetManager* presetManager);

    // Rebuilds the rows when asked, then announces the current tag (or clears a tag no longer listed).
    void Refresh(bool rebuild);
    void SelectLiked();
    // Back to every preset: no tag current, the title emptied and the all-sounds view asked for.
    void ShowAllSounds();
    // No tag current and no row highlighted; nothing announced.
    void ClearSelection();
    // Keyboard focus to a row, or for -1 to the liked button; false outside -1 .. rows - 1.
    bool FocusItem(std::int32_t index);
    void ShowRenamePopup(const TagDetailComponent& row);
    // Called by a manager going away while this list is attached to it.
    void DetachFromManager(const TagsManager* manager);
    // Marks the row the browser's category browsing stands on; none clears the mark.
    void SetHighlightedRow(std::optional<std::int32_t> row);

    void InitAfterAllGUILoaded(BasicShared& context) override;
    void LayoutChildren() override;
    bool IsItemSelected(std::int32_t index) const override;
    void OnItemClicked(std::int32_t index) override;
    void OnItemRightClicked(Button* item) override;
    bool keyPressed(const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onFocusGained(DeclarativeUI::SmartComponent* component) override;
    bool onArrowKey(DeclarativeUI::SmartComponent* component, bool up) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    // A row marked as the drop target.
    bool IsDraggedOver() const override;

    TagsManager* GetTagsManager() const { return mTags; }
    juce::Component* GetLikedButton() const { return mLikedButton.getComponent(); }
    juce::Component* GetAllSoundsButton() const { return mAllSoundsButton.getComponent(); }
    TagDetailComponent* GetRow(std::int32_t index) const;

    // The list's accessibility handler: a group.
    class TagsListAH : public DeclarativeUI::SmartComponent::SmartComponentAH
    {
    public:
        explicit TagsListAH(TagsListComponent& list);
    };

    std::int32_t mTagIconX = 0;
    juce::Colour mSwitchColour {0u};
    std::optional<std::int32_t> mHighlighted;
    std::optional<std::int32_t> mDropTarget;
    IPresetDragSource* mPresetSource = nullptr;
    juce::Component::SafePointer<juce::Component> mPresetSourceComponent;

    DeclarativeUI::Signal<void(const std::string&)> mSelectTag;
    DeclarativeUI::Signal<void()> mOpenTagsView;
    DeclarativeUI::Signal<void()> mOpenFavoritesView;
    DeclarativeUI::Signal<void()> mOpenAllSoundsView;
    DeclarativeUI::Signal<void(const std::string&)> mSetEditButtonText;
    DeclarativeUI::Signal<void()> mHideEditButton;

private:
    template <class Action>
    void Guarded(const char* what, Action&& action);
    // A refresh without rebuilding, then the keyboard focus to the browser's result list.
    void PostRefreshAndFocus();
    void ToggleShownInMenu(TagDetailComponent& row);
    PresetBrowserController* Controller() const { return mTags != nullptr ? mTags->mController : nullptr; }

    TagsManager* mTags = nullptr;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mLikedButton;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mAllSoundsButton;
};
} // namespace JuceVelmoraLib
