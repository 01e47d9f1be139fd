/*
 * Shows the tags as a column of rows and turns clicks, keys and preset drops into changes of the
 * current tag, the tag files or a tag's presets. TagsManager holds the tag list, the current tag
 * and the edit mode; the rows hold copies made when Refresh(true) builds them. A selecting click
 * sets the current tag first and then posts a Refresh, which fires the signals that switch the
 * view and lays out the rows. List and manager point at each other, so whichever goes first has to
 * clear the link. Handlers of a signal may delete the list, hence the SafePointer checks.
 */
#include "jucevelmoralib/src/UserPresets/TagsListComponent.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/PointerTravel.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Json/TagFile.h"
#include "jucevelmoralib/src/Preset/IPresetDragSource.h"
#include "jucevelmoralib/src/PresetDatabase/SmartFilledView.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistComponent.h"
#include "jucevelmoralib/src/UserPresets/PlaylistSources.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
// ---- One row ----

TagDetailComponent::TagDetailComponent(const std::string& name, const TagsManager::TagInfo& tag)
    : Button(name, true), mTag(tag)
{
    SetAccessibilityTexts(mTag.display_name, "", "", false);
}

TagDetailComponent::~TagDetailComponent() = default;

// Paints from the fields that LayoutChildren copied into the row (mSelected, mIconX, mEditMode,
// mMargin, mSwitchColour), so a change in the manager shows only after the next layout. The base
// class paints first, which keeps the dot and the switch on top.
void TagDetailComponent::PaintComponent(juce::Graphics& g)
{
    DeclarativeUI::SmartComponent::PaintComponent(g);
    const int h = getHeight();
    const auto w = static_cast<float>(getWidth());
    const auto hf = static_cast<float>(h);
    if (!mTag.color.empty())
    {
        try
        {
            g.setColour(AColour::ParseColourOrThrow(mTag.color));
            // The diameter is also used as the top edge, which centres the dot: a row 30 high gets
            // a dot of 10 starting at 10. The division is on integers, so 32 gives 10 as well.
            const auto d = static_cast<float>(h / 3);
            const auto x = static_cast<float>(mIconX);
            if (mSelected)
                g.fillEllipse(x, d, d, d);
            else
                g.drawEllipse(x, d, d, d, 1.0f);
        }
        catch (const std::exception& e)
        {
            // Painting repeats often, so a colour that cannot be parsed is logged once per row.
            // Rows built by a later Refresh(true) start with the flag unset.
            if (!mColourErrorLogged)
                CLOG("gui", LogLevel::Error, "[TagDetailComponent] Tag " + mTag.name + ": " + e.what());
            mColourErrorLogged = true;
        }
    }
    // The switch on the right belongs to edit mode only.
    if (!mEditMode)
        return;
    // With a row of 200 by 40 and a margin of 5, the track starts at x 160 and is 24 wide and 18.8
    // high. The knob is 18.8 - 10 = 8.8 across and starts at 165 when off, or at 160 + 24 - 8.8 -
    // 5 = 170.2 when on.
    const float knob = 0.47f * hf - 2.0f * mMargin;
    g.setColour(mTag.show_in_menu ? mSwitchColour : juce::Colour(TagsListComponent::kHiddenSwitchArgb));
    g.fillRoundedRectangle(0.8f * w, 0.3f * hf, 0.12f * w, 0.47f * hf, 0.25f * hf);
    g.setColour(juce::Colour(0xFFFFFFFFu));
    const float knobX = 0.8f * w + (mTag.show_in_menu ? 0.12f * w - knob - mMargin : mMargin);
    g.fillEllipse(knobX, 0.3f * hf + mMargin, knob, knob);
}

// ---- The list ----

template <class Action>
void TagsListComponent::Guarded(const char* what, Action&& action)
{
    // Callers capture locals by reference and read members right after the call, so the action has
    // to run before this returns.
    RunGuarded("TagsListComponent", what, [&] { action(); });
}

TagsListComponent::TagsListAH::TagsListAH(TagsListComponent& list)
    : SmartComponentAH(list, juce::AccessibilityRole::group)
{
}

TagsListComponent::TagsListComponent(const std::string& name, TagsManager* tags)
    : UserPresetsViewBase(name), mTags(tags)
{
    mSeparators = false;
    // The manager reaches the list through mView, so this is set before anything is sent with
    // PostToView below.
    if (mTags != nullptr)
        mTags->mView = this;
    RegisterSignal<void(const std::string&)>("SelectTag", &mSelectTag);
    RegisterSignal<void()>("OpenTagsView", &mOpenTagsView);
    RegisterSignal<void()>("OpenFavoritesView", &mOpenFavoritesView);
    RegisterSignal<void()>("OpenAllSoundsView", &mOpenAllSoundsView);
    RegisterSignal<void(const std::string&)>("SetEditButtonText", &mSetEditButtonText);
    RegisterSignal<void()>("HideEditButton", &mHideEditButton);
    if (mTags != nullptr)
    {
        // A tag may have been chosen before this view existed; the refresh makes the new view show
        // it.
        if (!mTags->mCurrentTag.empty())
            mTags->PostToView([](TagsListComponent& view) { view.Refresh(false); });
        mTags->ReloadTags();
    }
    RegisterSlot<void()>("ExitTagsMode", std::function<void()>([this] {
                             Guarded("ExitTagsMode", [this] {
                                 if (mTags == nullptr)
                                     return;
                                 // With mCurrentTag already empty, the refresh does not enter the
                                 // branch that fires OpenAllSoundsView: leaving the mode changes
                                 // the selection and not the view.
                                 mTags->mCurrentTag.clear();
                                 mTags->PostToView([](TagsListComponent& view) { view.Refresh(false); });
                             });
                         }));
    RegisterSlot<void()>("ToggleEditMode", std::function<void()>([this] {
                             Guarded("ToggleEditMode", [this] {
                                 if (mTags == nullptr)
                                     return;
                                 // The mode flips before ReloadTags because the set of listed tags
                                 // depends on it: a hidden tag is dropped from the list when edit
                                 // mode ends.
                                 mTags->mEditMode = !mTags->mEditMode;
                                 const juce::Component::SafePointer<TagsListComponent> self(this);
                                 mSetEditButtonText(mTags->mEditMode ? "Done" : "Edit");
                                 // A handler of the button text signal can delete this list or
                                 // detach the manager, so both are tested before going on.
                                 if (self == nullptr || mTags == nullptr)
                                     return;
                                 mTags->ReloadTags();
                                 mTags->PostViewRebuild();
                                 if (PresetBrowserController* controller = Controller())
                                     controller->RefreshFavoriteCategories();
                             });
                         }));
    RegisterSlot<void()>("ShouldHideEditButton", std::function<void()>([this] {
                             Guarded("ShouldHideEditButton", [this] {
                                 // In edit mode the button reads "Done" and is the way out, so it
                                 // stays visible.
                                 if (mTags != nullptr && !mTags->mEditMode)
                                     mHideEditButton();
                             });
                         }));
    setWantsKeyboardFocus(true);
}

TagsListComponent::~TagsListComponent()
{
    // Another list may have registered itself with the manager since; its pointer must not be
    // cleared.
    if (mTags != nullptr && mTags->mView == this)
        mTags->mView = nullptr;
}

void TagsListComponent::DetachFromManager(const TagsManager* manager)
{
    // A call from a manager that this list does not use is ignored. Otherwise the rows go too, and
    // with mTags null the handlers return early.
    if (manager != mTags)
        return;
    ClearItems();
    mTags = nullptr;
}

TagsListComponent* TagsListComponent::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                             DeclarativeUI::SShared& context, IPresetManager* presetManager)
{
    PresetBrowserController& controller = RequireBrowserController(presetManager);
    // The unique_ptr frees the list if reading an attribute throws. The release at the end hands
    // ownership to the caller.
    auto list = std::make_unique<TagsListComponent>(name, controller.GetTagsManager());
    list->SetAttributes(element, context);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    // A missing attribute gives 0, and the maximum keeps the cast within int32. The value is
    // stored unscaled; LayoutChildren applies the zoom.
    list->mTagIconX = static_cast<std::int32_t>(
        XMLUtils::GetOptionalAttributeWithMax<double>("tag-icon-x", element, style, 0.0, context.mDoubleConstants,
                                                      static_cast<double>(std::numeric_limits<std::int32_t>::max())));
    list->mSwitchColour = AColour::GetOptionalColourAttribute("switch-color", element, style, context,
                                                              juce::Colour(0u));
    return list.release();
}

TagDetailComponent* TagsListComponent::GetRow(std::int32_t index) const
{
    // Indices out of range give null, so a -1 can be passed in. An item that is not a tag row
    // gives null as well.
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return dynamic_cast<TagDetailComponent*>(mItems[static_cast<size_t>(index)].get());
}

void TagsListComponent::InitAfterAllGUILoaded(BasicShared& context)
{
    UserPresetsViewBase::InitAfterAllGUILoaded(context);
    // The liked and All Sounds buttons belong to the browser view, not to this list, so they are
    // looked up once the whole GUI is loaded. Listening to them brings their clicks to
    // onSmartComponentClicked.
    PresetBrowserController* controller = Controller();
    auto* browser = controller != nullptr ? dynamic_cast<DeclarativeUI::SmartComponent*>(controller->GetBrowserView())
                                          : nullptr;
    if (browser != nullptr)
    {
        if (DeclarativeUI::SmartComponent* liked = browser->FindChild(kLikedButtonName, true))
        {
            mLikedButton = liked;
            liked->AddListener(this);
            // FocusItem(-1) gives this button the keyboard focus, which it has to accept for that.
            liked->setWantsKeyboardFocus(true);
        }
        if (DeclarativeUI::SmartComponent* all = browser->FindChild(kAllSoundsButtonName, true))
        {
            mAllSoundsButton = all;
            all->AddListener(this);
        }
    }
    setVisible(true);
    Refresh(true);
}

// ---- Driven by the manager ----

void TagsListComponent::Refresh(bool rebuild)
{
    // Without rebuild the rows stay, and only the open view, the selection and the layout follow
    // the manager.
    if (mTags == nullptr)
        return;
    Guarded("refresh", [&] {
        if (rebuild)
        {
            ClearItems();
            // Row names count up from 0, as GetItemCount grows with each AddItem: a list named
            // Tags gets Tags_Item_0, then Tags_Item_1.
            const std::string prefix = GetNameUtf8() + "_Item_";
            for (const TagsManager::TagInfo& tag : mTags->mTags)
            {
                auto row = std::make_unique<TagDetailComponent>(prefix + std::to_string(GetItemCount()), tag);
                row->SetAccessibilityTexts(tag.display_name, "Opens the " + tag.display_name + " preset tag", "",
                                           false);
                AddItem(std::move(row));
            }
        }
        const juce::Component::SafePointer<TagsListComponent> self(this);
        const std::string current = mTags->GetCurrentTagDisplayName();
        if (!current.empty())
        {
            // The liked tag has a view of its own. The view is opened before SelectTag announces
            // the tag, and the list may be gone in between.
            if (current == kLikedTag)
                mOpenFavoritesView();
            else
                mOpenTagsView();
            if (self == nullptr)
                return;
            mSelectTag(current);
        }
        else if (!mTags->mCurrentTag.empty())
        {
            // The current tag is no longer listed (hidden when edit mode ended): back to all sounds.
            mTags->mCurrentTag.clear();
            // The tag was cleared first, so this second refresh finds nothing to undo and does not
            // open all sounds again.
            mTags->PostToView([](TagsListComponent& view) { view.Refresh(false); });
            mOpenAllSoundsView();
        }
        if (self == nullptr || mTags == nullptr)
            return;
        // Reached with no current tag too, so the row that lost the selection is redrawn.
        LayoutChildren();
    });
}

// Stacks the visible rows and fits the list's height to them. With zoom 1.5, item height 30 and
// spacing 2, rows are 45 high with gaps of 3: three rows start at 0, 48 and 96, and the list
// becomes 141 high.
void TagsListComponent::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const float zoom = GetScaleFactor();
    const int h = static_cast<int>(zoom * static_cast<float>(mItemHeight));
    const int spacing = static_cast<int>(zoom * mItemSpacing);
    const juce::Font font = TextElement().GetRawFont();
    const float fontSize = TextElement().GetFontSize();
    const bool editMode = mTags != nullptr && mTags->mEditMode;
    const std::string current = mTags != nullptr ? mTags->mCurrentTag : std::string();
    int y = 0;
    for (size_t i = 0; i < mItems.size(); ++i)
    {
        auto* row = dynamic_cast<TagDetailComponent*>(mItems[i].get());
        // Hidden rows take no space, so the following rows move up.
        if (row == nullptr || !row->isVisible())
            continue;
        row->setBounds(0, y, getWidth(), h);
        row->TextElement().SetFont(font);
        row->TextElement().SetFontSize(fontSize);
        row->SetText(row->mTag.display_name);
        // The dot is drawn from the flag: a row that stops being the current tag is drawn again.
        if (const bool selected = row->mTag.name == current; selected != row->mSelected)
        {
            row->mSelected = selected;
            row->repaint();
        }
        row->mIconX = static_cast<std::int32_t>(zoom * static_cast<float>(mTagIconX));
        row->mSwitchColour = mSwitchColour;
        row->mMargin = zoom * 5.0f;
        row->mEditMode = editMode;
        y += h;
        // No gap follows the last item, so the height ends at its bottom edge.
        if (i + 1 < mItems.size())
            y += spacing;
    }
    // An empty list shrinks to one pixel instead of keeping the height of its former rows. The
    // size is set only where the height differs.
    if (mItems.empty())
    {
        if (getHeight() != 1)
            setSize(getWidth(), 1);
    }
    else if (y > 0 && y != getHeight())
        setSize(getWidth(), y);
    UpdateItemsSelection();
}

void TagsListComponent::SetHighlightedRow(std::optional<std::int32_t> row)
{
    // An unchanged row is no work; an empty optional takes the highlight away.
    if (row == mHighlighted)
        return;
    mHighlighted = row;
    UpdateItemsSelection();
}

// The current tag's row counts as selected in any case. Beside it, a drop target wins over the
// highlight: with row 1 current, row 4 highlighted and a drag over row 2, rows 1 and 2 are
// selected and row 4 is not.
bool TagsListComponent::IsItemSelected(std::int32_t index) const
{
    if (const TagDetailComponent* row = GetRow(index);
        row != nullptr && mTags != nullptr && !mTags->mCurrentTag.empty() && row->mTag.name == mTags->mCurrentTag)
        return true;
    if (mDropTarget)
        return index == *mDropTarget;
    if (mHighlighted)
        return index == *mHighlighted;
    return false;
}

// ---- Clicks ----

void TagsListComponent::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<TagsListComponent> self(this);
    Guarded("click", [&] {
        // The null test matters: once a button is deleted its SafePointer yields null, and a null
        // component would then pass for that button.
        const bool liked = component != nullptr && component == mLikedButton.getComponent();
        const bool all = component != nullptr && component == mAllSoundsButton.getComponent();
        if (all)
        {
            // A press that moved is a drag, not a click. The All Sounds button ignores the right
            // button, while the liked button treats it like the left one.
            if (!e.mods.isRightButtonDown() && !DeclarativeUI::MovedSincePress(e))
                ShowAllSounds();
        }
        else if (e.mods.isRightButtonDown() && !liked)
            OnItemRightClicked(dynamic_cast<Button*>(component));
        else if (!DeclarativeUI::MovedSincePress(e))
            OnItemClicked(IndexOfItem(component));
    });
    // The click may have switched views and deleted this list, so no member is touched before this
    // test.
    if (self == nullptr)
        return;
    mHighlighted.reset();
    UpdateItemsSelection();
}

void TagsListComponent::OnItemClicked(std::int32_t index)
{
    // The index -1 stands for the liked button, which is not among the rows. The upper bound comes
    // from the manager's list; GetRow then checks the rows themselves.
    if (mTags == nullptr || index < -1 || index >= static_cast<std::int32_t>(mTags->mTags.size()))
        return;
    if (index == -1)
    {
        SelectLiked();
        return;
    }
    TagDetailComponent* row = GetRow(index);
    if (row == nullptr)
        return;
    // In edit mode a click flips the row's switch and leaves the current tag alone.
    if (mTags->mEditMode)
    {
        ToggleShownInMenu(*row);
        return;
    }
    const std::string name = row->mTag.name;
    // A second click on the current tag deselects it and goes back to all sounds.
    if (name == mTags->mCurrentTag)
    {
        ShowAllSounds();
        return;
    }
    // The tag is current before the list query runs, so the tag view opens on its presets.
    mTags->mCurrentTag = name;
    // Changing the mode can rebuild the rows, so this one is tested before it gets the focus.
    const juce::Component::SafePointer<TagDetailComponent> focused(row);
    if (PresetBrowserController* controller = Controller())
        controller->SetBrowsingMode(TagsManager::kTagView, true);
    if (focused != nullptr && focused->isShowing())
        focused->grabKeyboardFocus();
    PostRefreshAndFocus();
}

// The flag lives in the database, the tag file, the manager's entry and the row's own copy. All
// are updated here, so the switch is right without a reload. The caller has checked that mTags is
// set.
void TagsListComponent::ToggleShownInMenu(TagDetailComponent& row)
{
    PresetBrowserController* controller = Controller();
    if (controller == nullptr)
        return;
    TagFile file(row.mTag.name, controller);
    file.mData.show_in_menu = !file.mData.show_in_menu;
    controller->GetModel().SetTagShownInMenu(file.mKey, file.mData.show_in_menu);
    TagFile::SerializeJsonFile(file.mPath, file.mData);
    if (const auto index = mTags->FindTagIndex(row.mTag.name))
    {
        TagsManager::TagInfo& entry = mTags->mTags[*index];
        entry.show_in_menu = !entry.show_in_menu;
        row.mTag.show_in_menu = entry.show_in_menu;
    }
    row.repaint();
}

void TagsListComponent::SelectLiked()
{
    if (mTags == nullptr)
        return;
    // Works as a toggle, like a row: a click while the liked tag is current returns to all sounds.
    if (mTags->mCurrentTag == kLikedTag)
    {
        ShowAllSounds();
        return;
    }
    mTags->mCurrentTag = kLikedTag;
    // No browsing mode is set here; the posted Refresh sees the liked tag and fires
    // OpenFavoritesView.
    PostRefreshAndFocus();
    // Keeps the arrow keys in step: from -1, the down key leads to row 0.
    mFocusIndex = -1;
}

void TagsListComponent::ShowAllSounds()
{
    if (mTags == nullptr)
        return;
    // Remembered before the tag is cleared, because SelectTag is sent with an empty name only when
    // there was a tag to deselect.
    const bool hadTag = !mTags->mCurrentTag.empty();
    mTags->mCurrentTag.clear();
    const juce::Component::SafePointer<TagsListComponent> self(this);
    if (hadTag)
    {
        mSelectTag("");
        if (self == nullptr)
            return;
    }
    mOpenAllSoundsView();
    if (self == nullptr)
        return;
    PostRefreshAndFocus();
}

// Drops the current tag and the highlight without firing a signal, so the open view stays. A drop
// target is left in place.
void TagsListComponent::ClearSelection()
{
    if (mTags != nullptr)
        mTags->mCurrentTag.clear();
    mHighlighted.reset();
    UpdateItemsSelection();
}

void TagsListComponent::PostRefreshAndFocus()
{
    if (mTags == nullptr)
        return;
    // The lambda captures nothing and works on the view it is handed, so it does not depend on the
    // list that posted it.
    mTags->PostToView([](TagsListComponent& view) {
        const juce::Component::SafePointer<TagsListComponent> self(&view);
        view.Refresh(false);
        // Refresh fires signals, and their handlers may have deleted the view.
        if (self == nullptr)
            return;
        PresetBrowserController* controller = view.Controller();
        if (IPresetBrowserView* browser = controller != nullptr ? controller->GetBrowserView() : nullptr)
            browser->FocusResultList();
    });
}

void TagsListComponent::OnItemRightClicked(Button* item)
{
    // The item is null when the clicked component is not a Button. Edit mode has no menu, as
    // clicks there work the switches.
    if (mTags == nullptr || mTags->mEditMode || item == nullptr)
        return;
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    const auto* row = dynamic_cast<TagDetailComponent*>(item);
    // The name is copied because the row may be gone by the time a choice arrives.
    const std::string tagName = row != nullptr ? row->mTag.name : std::string();
    juce::PopupMenu menu;
    menu.addItem(kMenuRename, "Rename");
    runner->ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(item),
                     DeclarativeUI::WhileAlive(this, [tagName](TagsListComponent& view, int choice) {
                         view.Guarded("tag menu", [&] {
                             // Any other result, such as a dismissed menu, only brings the row
                             // selection up to date.
                             if (choice != kMenuRename)
                             {
                                 view.UpdateItemsSelection();
                                 return;
                             }
                             // The rows may have been rebuilt meanwhile: the tag is found again by name.
                             for (std::int32_t i = 0; i < view.GetItemCount(); ++i)
                                 if (const TagDetailComponent* current = view.GetRow(i);
                                     current != nullptr && !tagName.empty() && current->mTag.name == tagName)
                                 {
                                     view.ShowRenamePopup(*current);
                                     return;
                                 }
                         });
                     }));
}

void TagsListComponent::ShowRenamePopup(const TagDetailComponent& row)
{
    TextInputRequest request;
    request.mTitle = "Rename Tag";
    request.mIcon = PlaylistComponent::kRenameIcon;
    request.mInitialText = row.mTag.display_name;
    request.mMaxLength = kMaxNameLength;
    request.mAllowedCharacters = kNameCharacters;
    // The old name and display name are captured by value, as the row may be rebuilt while the
    // popup is open.
    request.mConfirm = [this, name = row.mTag.name, display = row.mTag.display_name](const std::string& text) {
        // The manager can be detached in the meantime; then there is nothing left to rename.
        if (mTags == nullptr)
            return true;
        std::string message;
        // On success the new text is announced through SelectTag. On failure RenameTag's message
        // is shown, and the result is true either way.
        if (mTags->RenameTag(name, display, text, message))
            mSelectTag(text);
        else
            ShowInfoMessage("Error", message);
        return true;
    };
    ShowTextInput(std::move(request));
}

// ---- Keys ----

bool TagsListComponent::FocusItem(std::int32_t index)
{
    // Accepts -1 for the liked button up to the last row. The false for anything else is what
    // keyPressed uses to wrap around.
    if (index < -1 || index >= GetItemCount())
        return false;
    mSelection = {index};
    mFocusIndex = index;
    juce::Component* target = index == -1 ? mLikedButton.getComponent() : mItems[static_cast<size_t>(index)].get();
    // Only a component on screen can take the focus. The index is kept and true returned even if
    // it is not showing.
    if (target != nullptr && target->isShowing())
        target->grabKeyboardFocus();
    return true;
}

bool TagsListComponent::keyPressed(const juce::KeyPress& key)
{
    // True only when the list itself has the focus, not one of its rows.
    const bool own = hasKeyboardFocus(false);
    // Tab on a row first moves the focus back to the list.
    if (key.isKeyCode(juce::KeyPress::tabKey) && !own)
    {
        grabKeyboardFocus();
        return true;
    }
    if (key.isKeyCode(juce::KeyPress::downKey))
    {
        // With three rows, down from row 2 asks for 3, is refused and wraps to the liked button at
        // -1; the next press leads to row 0. If the list itself has the focus, the liked button
        // comes first.
        if (own || !FocusItem(mFocusIndex + 1))
            FocusItem(-1);
        return true;
    }
    if (key.isKeyCode(juce::KeyPress::upKey))
    {
        // The mirror image: up from row 0 reaches the liked button, and from there -2 is refused
        // and the last row is taken.
        if (own || !FocusItem(mFocusIndex - 1))
            FocusItem(own ? -1 : GetItemCount() - 1);
        return true;
    }
    return SmartComponent::keyPressed(key);
}

void TagsListComponent::onFocusGained(DeclarativeUI::SmartComponent* component)
{
    // Focus can also arrive by mouse or from code, so the index follows it and the next arrow key
    // starts from the right place.
    if (component != nullptr && component == mLikedButton.getComponent())
        mFocusIndex = -1;
    else if (const std::int32_t index = IndexOfItem(component); index >= 0)
        mFocusIndex = index;
}

bool TagsListComponent::onArrowKey(DeclarativeUI::SmartComponent* component, bool up)
{
    // The liked button lies outside this list, so its arrow keys arrive here and not in
    // keyPressed. False leaves the key to others, also when there is no row to go to.
    if (component == nullptr || component != mLikedButton.getComponent() || GetItemCount() == 0)
        return false;
    // Up from the liked button wraps to the last row, down goes to the first.
    if (up)
        return FocusItem(GetItemCount() - 1);
    mSelection = {0};
    mFocusIndex = 0;
    if (mItems[0]->isShowing())
        mItems[0]->grabKeyboardFocus();
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> TagsListComponent::createAccessibilityHandler()
{
    return std::make_unique<TagsListAH>(*this);
}

// ---- Preset drops ----

bool TagsListComponent::isInterestedInDragSource(const SourceDetails& details)
{
    // Only drags from a component that can hand over presets are accepted. A source that no longer
    // exists gives null and is refused.
    return dynamic_cast<IPresetDragSource*>(details.sourceComponent.get()) != nullptr;
}

void TagsListComponent::itemDragEnter(const SourceDetails&)
{
    // A new drag starts without the target of an earlier one.
    mDropTarget.reset();
}

void TagsListComponent::itemDragMove(const SourceDetails& details)
{
    for (std::int32_t i = 0; i < GetItemCount(); ++i)
        if (mItems[static_cast<size_t>(i)]->getBounds().contains(details.localPosition))
        {
            // Moves within the same row need no update.
            if (mDropTarget && *mDropTarget == i)
                return;
            mDropTarget = i;
            UpdateItemsSelection();
            juce::Component* source = details.sourceComponent.get();
            mPresetSource = dynamic_cast<IPresetDragSource*>(source);
            // This pointer turns null if the component is deleted, so itemDropped can tell whether
            // mPresetSource may still be used.
            mPresetSourceComponent = source;
            if (source != nullptr)
                source->setMouseCursor(juce::MouseCursor::CopyingCursor);
            return;
        }
    // The pointer is in a gap or outside the rows: a drop here would have no target.
    mDropTarget.reset();
    UpdateItemsSelection();
}

bool TagsListComponent::IsDraggedOver() const
{
    return mDropTarget.has_value() || UserPresetsViewBase::IsDraggedOver();
}

void TagsListComponent::itemDragExit(const SourceDetails& details)
{
    // Undoes the copy cursor set in itemDragMove; the source may already be gone.
    if (juce::Component* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
    mDropTarget.reset();
    UpdateItemsSelection();
}

void TagsListComponent::itemDropped(const SourceDetails& details)
{
    juce::Component* source = details.sourceComponent.get();
    if (source != nullptr)
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
    const juce::Component::SafePointer<TagsListComponent> self(this);
    Guarded("drop", [&] {
        const TagDetailComponent* row = mDropTarget ? GetRow(*mDropTarget) : nullptr;
        // The drop counts only on a row, and only if its source is the component noted during the
        // move.
        if (row == nullptr || mTags == nullptr || mPresetSource == nullptr || mPresetSourceComponent == nullptr ||
            mPresetSourceComponent.getComponent() != source)
            return;
        // Copied before the manager is called, since that may rebuild the rows.
        const std::string tag = row->mTag.name;
        std::vector<std::string> paths;
        for (auto& [record, path] : mPresetSource->TakeDraggedPresets())
        {
            // Paths are passed on with forward slashes: Bank\Pad becomes Bank/Pad.
            std::replace(path.begin(), path.end(), '\\', '/');
            paths.push_back(path);
        }
        mTags->AddPresetsToTag(paths, tag);
    });
    if (self == nullptr)
        return;
    // The drag state is cleared even when the drop was refused, so no row stays marked as target.
    mDropTarget.reset();
    mPresetSource = nullptr;
    UpdateItemsSelection();
}
} // namespace JuceVelmoraLib
