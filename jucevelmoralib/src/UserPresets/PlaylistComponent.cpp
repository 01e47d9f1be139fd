/*
 * Shows the store's current playlist as a column of song and entry rows, and turns clicks, keys,
 * menus and drags into store calls. RebuildRows makes one row per store item, so a row index is
 * also an index into mStore->mItems. The selection is held in mSelection, mFocusIndex and
 * mSelectionKind, and UpdateItemsSelection shows it and copies it to the store. Work that may
 * replace the rows is often posted or left to a popup's answer, so it carries indices, names or
 * uuids instead of row pointers. A drag first copies the selection to the store's clipboard, which
 * a drop inside the list reads back.
 */
#include "jucevelmoralib/src/UserPresets/PlaylistComponent.h"

#include "jucevelmoralib/src/DeclarativeUI/PointerTravel.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistRows.h"
#include "jucevelmoralib/src/UserPresets/PlaylistSources.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace JuceVelmoraLib
{
namespace
{
constexpr const char* kCreatorTag = "playlistcomponent";
constexpr const char* kSongTooltip = "Drag & Drop presets from the presets list";

// Row menu results.
enum RowMenuId : int
{
    // Ids start at 1 because a JUCE menu reports 0 when it is dismissed; 0 then lands in the
    // default case of the handler.
    kMenuCopy = 1,
    kMenuRename = 2,
    kMenuPaste = 3,
    kMenuDelete = 4,
    kMenuDuplicate = 5
};

// Playlist menu results.
enum PlaylistMenuId : int
{
    // These numbers overlap the row menu's, which does no harm because the two menus have separate
    // handlers.
    kMenuRenamePlaylist = 1,
    kMenuSaveAs = 2,
    kMenuExport = 3,
    kMenuDeletePlaylist = 4
};

// Gives null when there is no store or when it does not offer browser navigation, so callers test
// the result.
IBrowserPlaylist* Navigation(IPlaylistController* store)
{
    return dynamic_cast<IBrowserPlaylist*>(store);
}
} // namespace

// The common wrapper of the handlers: runs the action through RunGuarded under this class's name
// and the label. The action is captured by reference and must run before the call returns;
// keyPressed, for instance, reads its result right afterwards.
template <class Action>
void PlaylistComponent::Guarded(const char* what, Action&& action)
{
    RunGuarded("PlaylistComponent", what, [&] { action(); });
}

// Hands the action to the store's Post for a later run, by which time the rows or the whole view
// may have changed. The action receives the live view as a parameter and is dropped when the view
// is gone. Without a store nothing is posted.
template <class Action>
void PlaylistComponent::PostWhileAlive(Action action)
{
    if (mStore == nullptr)
        return;
    juce::Component::SafePointer<PlaylistComponent> self(this);
    mStore->Post([self, action = std::move(action)]() mutable {
        if (PlaylistComponent* view = self.getComponent())
            view->Guarded("posted action", [&] { action(*view); });
    });
}

PlaylistComponent::PlaylistComponent(const std::string& name, IPlaylistController* store)
    : UserPresetsViewBase(name), mStore(store)
{
    RegisterSignal<void()>("ItemDropped", &mItemDropped);
    RegisterSignal<void(const std::string&)>("RenamePresetDone", &mRenamePresetDone);
    RegisterSignal<void()>("RenamePlaylist", &mRenamePlaylist);
    RegisterSignal<void()>("DeletePlaylist", &mDeletePlaylist);
    RegisterSignal<void()>("ExportPlaylist", &mExportPlaylist);
    RegisterSlot<void()>("DeleteSelectedPresets", std::function<void()>([this] {
                             Guarded("DeleteSelectedPresets", [this] { DeleteLoadedEntry(); });
                         }));
    RegisterSlot<void()>("CreateNewSong",
                         std::function<void()>([this] { Guarded("CreateNewSong", [this] { ShowNewSongPopup(); }); }));
    RegisterSlot<void()>("PlaylistMenuClicked", std::function<void()>([this] {
                             Guarded("PlaylistMenuClicked", [this] { ShowPlaylistMenu(); });
                         }));
    // The store gets a raw pointer to the view, which the destructor takes back; the store
    // therefore has to outlive the view.
    if (mStore != nullptr)
        mStore->AddView(this);
    // Without this the view would not take the keyboard focus, and keyPressed would miss the
    // shortcuts.
    setWantsKeyboardFocus(true);
}

PlaylistComponent::~PlaylistComponent()
{
    if (mStore != nullptr)
        mStore->RemoveView(this);
}

// The caller owns the returned view; the unique_ptr frees it if reading the attributes throws.
PlaylistComponent* PlaylistComponent::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                             DeclarativeUI::SShared& context, IPresetManager* presetManager)
{
    auto view = std::make_unique<PlaylistComponent>(name, RequirePlaylistController(presetManager));
    view->SetAttributes(element, context);
    return view.release();
}

// The error is taken by reference so that a caller can pass the store call and the string it fills
// in one expression: the text is read only after the call has written it, whatever the order of
// evaluation.
void PlaylistComponent::ShowStoreError(bool succeeded, const std::string& error)
{
    if (!succeeded)
        ShowInfoMessage("Error", error);
}

// ---- Rows ----

std::int32_t PlaylistComponent::KindOfRow(std::int32_t index) const
{
    // Accepts an index out of range, such as the -1 for a component that is not a row, and answers
    // kNothingSelected, so callers need no check of their own.
    if (index < 0 || index >= GetItemCount())
        return kNothingSelected;
    const Button* row = mItems[static_cast<size_t>(index)].get();
    if (dynamic_cast<const SongDetailComponent*>(row) != nullptr)
        return kSongsSelected;
    return dynamic_cast<const PresetsDetailComponent*>(row) != nullptr ? kEntriesSelected : kNothingSelected;
}

// Looks for the song's own idx, not its position. With a song of idx 3 at row 0, an entry at row 1
// and a song of idx 5 at row 2, asking for 5 gives 2. The answer is -1 when no row shows that
// song.
std::int32_t PlaylistComponent::SongRowOf(std::int32_t songIdx) const
{
    for (std::int32_t i = 0; i < GetItemCount(); ++i)
        if (const auto* song = dynamic_cast<const SongDetailComponent*>(mItems[static_cast<size_t>(i)].get());
            song != nullptr && song->GetSong().idx == songIdx)
            return i;
    return -1;
}

// Does no range check: the index must be that of an existing row.
juce::Rectangle<int> PlaylistComponent::RowBounds(std::int32_t index) const
{
    return mItems[static_cast<size_t>(index)]->getBounds();
}

void PlaylistComponent::RebuildRows()
{
    // Drops the old rows first, so pointers to rows kept from before this call must not be used.
    // Without a store the list stays empty.
    ClearItems();
    if (mStore == nullptr)
        return;
    if (mNameLabel != nullptr)
    {
        mNameLabel->SetText(mStore->mCurrentPlaylist);
        mNameLabel->repaint();
    }
    if (mInfoLabel != nullptr)
    {
        mInfoLabel->SetText(mStore->GetCurrentPlaylistInfo());
        mInfoLabel->repaint();
    }
    const std::string prefix = GetNameUtf8() + "_Item_";
    for (const PlaylistItem& item : mStore->mItems)
    {
        // The count is read before the row is added, so the number in the name equals the row's
        // index, starting at 0.
        const std::string rowName = prefix + std::to_string(GetItemCount());
        if (item.isSong)
        {
            auto row = std::make_unique<SongDetailComponent>(rowName, item.song);
            row->SetText(item.song.name);
            AddItem(std::move(row));
        }
        else
            AddItem(std::make_unique<PresetsDetailComponent>(rowName, item.preset, mTextGreyColour));
    }
    // The selection is applied after the current item and writes the toggle of each row again, so
    // it decides which rows are lit after a rebuild. The layout comes last because the new rows
    // have no bounds yet.
    OnCurrentItemChanged(mStore->mCurrentItem);
    UpdateItemsSelection();
    LayoutChildren();
}

void PlaylistComponent::InitAfterAllGUILoaded(BasicShared& context)
{
    UserPresetsViewBase::InitAfterAllGUILoaded(context);
    setVisible(true);
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    if (shared != nullptr)
    {
        // The companions are found by name: a view called "List" must have a "List Zoomable" and
        // may have a "List Current Playlist Name" and a "List Current Playlist Info".
        const std::string name = GetNameUtf8();
        const std::string zoomableName = name + " Zoomable";
        DeclarativeUI::SmartComponent* zoomable = shared->GetRequiredComponent(zoomableName, kCreatorTag, "");
        mZoomable = dynamic_cast<ZoomableComponent*>(zoomable);
        // A component of another type under the mandatory name is a layout error and throws, while
        // a missing label just leaves its pointer null.
        if (mZoomable == nullptr)
            THROW_CEXCEPTION(std::string("[") + kCreatorTag + "] Mandatory component " + zoomableName +
                             " has wrong type.");
        const auto optional = [shared](const std::string& label) -> DeclarativeUI::SmartComponent* {
            const auto found = shared->mComponents.find(label);
            return found != shared->mComponents.end() ? found->second : nullptr;
        };
        mNameLabel = optional(name + " Current Playlist Name");
        mInfoLabel = optional(name + " Current Playlist Info");
    }
    // Done after the lookups so that the first build can already fill the labels.
    if (mStore != nullptr)
        RebuildRows();
}

void PlaylistComponent::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const float zoom = GetScaleFactor();
    // The scaled height is cut to whole pixels: 25 at a zoom of 1.25 gives 31.
    const int h = static_cast<int>(zoom * static_cast<float>(mItemHeight));
    const juce::Font font = TextElement().GetRawFont();
    const float fontSize = TextElement().GetFontSize();
    // The view's own text element is the template for the rows: its left edge, font and size are
    // copied to them.
    const float textX = TextElement().GetBounds().getX();
    int y = 0;
    for (auto& row : mItems)
    {
        // A hidden row takes no space; the next visible one moves up.
        if (!row->isVisible())
            continue;
        DrawableRect textBounds = row->TextElement().GetBounds();
        textBounds.setX(textX);
        row->TextElement().SetBounds(textBounds);
        const bool song = dynamic_cast<SongDetailComponent*>(row.get()) != nullptr;
        row->TextElement().SetFont(font);
        // Song rows stand out by size: a base size of 10 gives 13 for a song and 10 for an entry.
        row->TextElement().SetFontSize(song ? fontSize * 1.3f : fontSize);
        row->setBounds(0, y, getWidth(), h);
        row->repaint();
        y += h;
    }
    const juce::Component* minimum = GetMinimumHeightComponent();
    // The list is never lower than the minimum component, or 10 pixels without one, so an empty
    // playlist keeps some area. Three rows of 30 with a minimum of 200 give 200, ten rows give
    // 300.
    const int height = std::max(y, minimum != nullptr ? minimum->getHeight() : 10);
    if (height != getHeight())
        setSize(getWidth(), height);
    repaint();
}

// ---- Selection ----

void PlaylistComponent::UpdateItemsSelection()
{
    // Has to follow a change of mSelection or mTargetSongRow; until then the toggles and the
    // store's copy show the old state.
    for (std::int32_t i = 0; i < GetItemCount(); ++i)
        mItems[static_cast<size_t>(i)]->SetToggleState(IsItemSelected(i));
    if (mStore != nullptr)
        mStore->mSelection = mSelection;
}

bool PlaylistComponent::IsItemSelected(std::int32_t index) const
{
    // mTargetSongRow lights the song under a drag from elsewhere without making it part of the
    // selection. At -1 it matches no row.
    return index == mTargetSongRow || mSelection.count(index) != 0;
}

void PlaylistComponent::OnItemClicked(std::int32_t index)
{
    if (mStore != nullptr)
        mStore->LoadItem(index, false);
}

void PlaylistComponent::OnItemRightClicked(Button* item)
{
    const std::int32_t row = IndexOfItem(item);
    if (row < 0 || mStore == nullptr)
        return;
    // In drop indices -2 means no valid place and -1 means before the first row, so -2 keeps Paste
    // disabled.
    std::int32_t paste = -2;
    if (!mStore->mClipboard.empty())
    {
        const juce::Rectangle<int> bounds = RowBounds(row);
        // Asks the drop code where a drop on the row's last pixel line would go. For a row from y
        // 60 to 90 that is y 89, in the lower half, so the paste lands after the clicked row.
        paste = GetDropIndex(SourceDetails(juce::var(kDragDescription), this, {bounds.getX(), bounds.getBottom() - 1}));
    }
    const bool entries = mSelectionKind == kEntriesSelected;
    juce::PopupMenu menu;
    menu.addItem(kMenuRename, "Rename", mFocusIndex >= 0);
    // Copy and Duplicate are offered for entries only; songs can be renamed or deleted here.
    if (entries)
        menu.addItem(kMenuCopy, "Copy", !mSelection.empty());
    menu.addItem(kMenuPaste, "Paste", !mStore->mClipboard.empty() && paste >= -1);
    menu.addItem(kMenuDelete, "Delete", !mSelection.empty());
    if (entries)
        menu.addItem(kMenuDuplicate, "Duplicate", !mSelection.empty());
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    // The choice arrives later, so the handler gets the row and the paste place by value and runs
    // only while the view lives.
    runner->ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(item),
                     DeclarativeUI::WhileAlive(this, [row, paste](PlaylistComponent& view, int choice) {
                         view.Guarded("row menu", [&] {
                             switch (choice)
                             {
                             case kMenuCopy: view.CopySelection(); break;
                             case kMenuRename: view.ShowRenamePopup(row); break;
                             case kMenuPaste: view.PasteAt(paste); break;
                             case kMenuDelete: view.ShowDeleteConfirmation(); break;
                             case kMenuDuplicate:
                                 if (!view.mSelection.empty())
                                     view.PostDuplicate();
                                 break;
                             // Dismissing the menu changes nothing but sets the toggles from the
                             // selection again.
                             default: view.UpdateItemsSelection(); break;
                             }
                         });
                     }));
}

// Applies the click to the three selection fields only; the caller shows the result. Shift selects
// a range, Ctrl toggles one row, and a plain click selects one row.
void PlaylistComponent::SelectRowsAfterClick(std::int32_t index, std::int32_t kind, const juce::ModifierKeys& mods)
{
    const bool right = mods.isRightButtonDown();
    if (mods.isShiftDown() && mFocusIndex >= 0)
    {
        const std::int32_t previousKind = mSelectionKind;
        if (!mods.isCtrlDown())
            mSelection.clear();
        // Rows of the other kind inside the range are skipped. With entries at 1, 2 and 4 and a
        // song at 3, focus on 1 and a Shift-click on 4 gives {1, 2, 4}. Holding Ctrl as well adds
        // the range to what was selected.
        for (std::int32_t i = std::min(mFocusIndex, index); i <= std::max(mFocusIndex, index); ++i)
            if (KindOfRow(i) == previousKind)
                mSelection.insert(i);
        mSelectionKind = kind;
        mFocusIndex = index;
    }
    else if (mods.isCtrlDown())
    {
        // With the right button Ctrl never removes the row, since the menu that follows is meant
        // to act on it.
        if (mSelection.count(index) != 0 && !right)
        {
            mSelection.erase(index);
            // No row has the focus now, which the delete code reads as "use the selection".
            mFocusIndex = -1;
        }
        else
        {
            // Ctrl does not mix kinds: with entries {1, 2} selected, a Ctrl-click on the song at 3
            // gives {3}.
            if (mSelectionKind != kind)
                mSelection.clear();
            mSelection.insert(index);
            mFocusIndex = index;
            mSelectionKind = kind;
        }
    }
    else
    {
        // A right click keeps an existing selection and moves only the focus. With {1, 2} selected
        // and a right click on 5, copy and delete act on row 5 alone, because the focus lies
        // outside the selection.
        if (right)
        {
            if (mSelection.empty())
                mSelection.insert(index);
        }
        else if (!(mSelection.size() <= 1 && mSelection.count(index) != 0))
            mSelection = {index};
        mFocusIndex = index;
        mSelectionKind = kind;
    }
    // Reached after Ctrl took out the last row; the kind must not outlive the selection it
    // describes.
    if (mSelection.empty())
        mSelectionKind = kNothingSelected;
}

void PlaylistComponent::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    // A click that arrives while a drag is over the list must not change the selection being
    // dragged.
    if (mDraggedOver)
        return;
    const std::int32_t index = IndexOfItem(component);
    const std::int32_t kind = KindOfRow(index);
    if (kind == kNothingSelected)
        return;
    Guarded("click", [&] {
        const juce::ModifierKeys mods = e.mods;
        // The selection is settled and shown before the menu opens or a preset loads, as the menu
        // builds its items from it.
        SelectRowsAfterClick(index, kind, mods);
        UpdateItemsSelection();
        // Loading needs a plain click on an entry without pointer travel, so releasing the mouse
        // after a drag or extending the selection loads nothing.
        if (mods.isRightButtonDown())
            OnItemRightClicked(mItems[static_cast<size_t>(index)].get());
        else if (!mods.isShiftDown() && !mods.isCtrlDown() && kind == kEntriesSelected &&
                 !DeclarativeUI::MovedSincePress(e))
            OnItemClicked(index);
    });
}

void PlaylistComponent::onMouseDoubleClick(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    const std::int32_t index = IndexOfItem(component);
    if (index < 0)
        return;
    // The row goes with the next rebuild: the popup names it by its record, found again when the post runs.
    PostWhileAlive([index](PlaylistComponent& view) { view.ShowRenamePopup(index); });
}

void PlaylistComponent::onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (KindOfRow(IndexOfItem(component)) == kSongsSelected)
        EmitString(BuiltInSignal::NewTooltipMessage, kSongTooltip);
}

void PlaylistComponent::onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (KindOfRow(IndexOfItem(component)) == kSongsSelected)
        EmitString(BuiltInSignal::NewTooltipMessage, "");
}

// ---- Store notifications ----

void PlaylistComponent::OnContentChanged()
{
    RebuildRows();
}

void PlaylistComponent::OnCurrentItemChanged(int index)
{
    // Lights only the given row but leaves mSelection alone, so the next UpdateItemsSelection
    // shows the selection again. An index of -1 lights none.
    for (std::int32_t i = 0; i < GetItemCount(); ++i)
        mItems[static_cast<size_t>(i)]->SetToggleState(i == index);
    repaint();
}

void PlaylistComponent::OnItemLoading(int index)
{
    // During a drop the list must not scroll away under the pointer.
    if (mDropInProgress || index < 0 || index >= GetItemCount() || mZoomable == nullptr)
        return;
    juce::Viewport& viewport = mZoomable->GetViewport();
    juce::Rectangle<int> row = RowBounds(index);
    // The view area is measured in the viewed component's coordinates, so the row is converted
    // when that component is not this view.
    if (juce::Component* viewed = viewport.getViewedComponent(); viewed != nullptr && viewed != this)
        row = viewed->getLocalArea(this, row);
    if (viewport.getViewArea().contains(row))
        return;
    // Puts the middle of the row at the middle of the visible part: a row at y 600, 30 high, in a
    // height of 300 gives 600 + 15 - 150 = 465.
    viewport.setViewPosition(0, row.getY() + row.getHeight() / 2 - mZoomable->getHeight() / 2);
}

void PlaylistComponent::OnSelectionChanged(int index)
{
    // The store's choice replaces the user's whole selection; an index outside the rows leaves
    // nothing selected.
    mSelection.clear();
    mFocusIndex = index;
    mSelectionKind = kNothingSelected;
    if (index >= 0 && index < GetItemCount())
    {
        mSelection.insert(index);
        mSelectionKind = KindOfRow(index);
    }
    UpdateItemsSelection();
}

// ---- Keys ----

bool PlaylistComponent::keyPressed(const juce::KeyPress& key)
{
    if (mStore == nullptr)
        return false;
    // Set inside the guarded action and returned after it. A key reported as unused can go on to
    // other components.
    bool used = false;
    Guarded("key", [&] {
        const std::int32_t current = mStore->mCurrentItem;
        if (key.isKeyCode(juce::KeyPress::downKey) && current != -1)
        {
            if (IBrowserPlaylist* navigation = Navigation(mStore))
                navigation->LoadNextPreset();
            // The key counts as used even when the store offers no navigation.
            used = true;
            return;
        }
        if (key.isKeyCode(juce::KeyPress::upKey) && current != -1)
        {
            // Set before the check for the first row, so Up on row 0 is swallowed without effect.
            used = true;
            if (current <= 0)
                return;
            const auto previous = static_cast<size_t>(current - 1);
            if (previous < mStore->mItems.size() && mStore->mItems[previous].isSong)
            {
                // A song row has no preset to load. With entry 1, song 2 and entry 3, Up on 3
                // makes 2 the current item and leaves the step from there to LoadPreviousPreset.
                mStore->mCurrentItem = current - 1;
                if (IBrowserPlaylist* navigation = Navigation(mStore))
                    navigation->LoadPreviousPreset();
            }
            else
                mStore->LoadItem(current - 1, false);
            return;
        }
        // The keys below act on the selection, so without one they stay unused.
        if (mSelection.empty())
            return;
        const juce::ModifierKeys mods = key.getModifiers();
        if (key.isKeyCode(juce::KeyPress::deleteKey) && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown())
        {
            ShowDeleteConfirmation();
            used = true;
            return;
        }
        if (!mods.isCtrlDown())
            return;
        const juce::juce_wchar c = juce::CharacterFunctions::toUpperCase(key.getTextCharacter());
        const int code = key.getKeyCode();
        // With Ctrl held the text character may not be the letter, so the key code is compared
        // too, in upper and lower case: 67 or 99 for C.
        const auto is = [&](char letter) { return c == letter || code == letter || code == letter + ('a' - 'A'); };
        // Paste goes after the last selected row: the set is ordered, so {1, 4} gives 4.
        if (is('C'))
            CopySelection();
        else if (is('V'))
            PasteAt(*mSelection.rbegin());
        else if (is('D'))
            PostDuplicate();
        else
            return;
        used = true;
    });
    return used;
}

// ---- Copy, paste, duplicate, delete ----

void PlaylistComponent::CopySelection()
{
    if (mStore == nullptr)
        return;
    // A focus outside the selection, as left by a right click on another row, means that row alone
    // is copied.
    if (mSelection.count(mFocusIndex) != 0)
        mStore->CopyItems(mSelection);
    else
        mStore->CopyItems({mFocusIndex});
}

void PlaylistComponent::PostDuplicate()
{
    // Copy and paste run together in one posted step, which repeats the checks because the
    // selection may have changed since the key or menu choice. The clipboard holds the duplicated
    // rows afterwards.
    PostWhileAlive([](PlaylistComponent& view) {
        if (view.mStore == nullptr || view.mSelection.empty())
            return;
        view.CopySelection();
        if (view.mStore->PasteCopiedElements(*view.mSelection.rbegin(), ""))
            view.mStore->TouchCurrentPlaylist();
    });
}

void PlaylistComponent::PasteAt(std::int32_t drop)
{
    // -1 is valid and means before the first row; only lower values are refused.
    if (drop < -1)
        return;
    PostWhileAlive([drop](PlaylistComponent& view) {
        if (view.mStore != nullptr && view.mStore->PasteCopiedElements(drop, ""))
            view.mStore->TouchCurrentPlaylist();
    });
}

void PlaylistComponent::ShowDeleteConfirmation()
{
    if (mStore == nullptr || mSelection.empty())
        return;
    // The row the last action applied to counts alone unless it is selected; a row that is gone (a
    // ctrl-click took it out) leaves the selection to count.
    const bool focusIsRow = mFocusIndex >= 0 && mFocusIndex < GetItemCount();
    // With {1, 2} selected, focus 2 counts two rows, focus 5 counts one, and focus -1 counts two.
    const std::int32_t count = (!focusIsRow || mSelection.count(mFocusIndex) != 0)
                                   ? static_cast<std::int32_t>(mSelection.size())
                                   : 1;
    const bool plural = count > 1;
    const std::string word = mSelectionKind == kEntriesSelected ? mStore->GetPresetWord(plural)
                                                                : mStore->GetSongWord(plural);
    const std::string message = "Are you sure you want to delete " + std::to_string(count) + " " + word + " ?\n";
    // The answer comes later: it deletes only while the rows are still those the question named.
    ShowConfirmation(
        IMessagePopup::kKindDelete, message,
        [this, count, rows = mStore->mItems, selection = mSelection, focus = mFocusIndex, kind = mSelectionKind] {
            // Compares the whole item list with the copy made when the question was asked, and
            // also the number of rows shown, since the deletion goes by row index and a shifted
            // index would hit another item.
            if (mStore == nullptr || mStore->mItems != rows || GetItemCount() != static_cast<int>(rows.size()))
            {
                CLOG("gui", LogLevel::Warning,
                     "[PlaylistComponent] The playlist changed before the deletion was confirmed");
                return;
            }
            // The user may have clicked elsewhere while the question was open, so the selection it
            // was asked about is put back first.
            mSelection = selection;
            mFocusIndex = focus;
            mSelectionKind = kind;
            DeleteRows(count);
        });
}

void PlaylistComponent::DeleteRows(std::int32_t count)
{
    if (mStore == nullptr)
        return;
    const bool focusIsRow = mFocusIndex >= 0 && mFocusIndex < GetItemCount();
    // Mirrors the count of the confirmation: several rows, or a missing focus, mean the selection;
    // otherwise the focus row is the one to delete.
    const std::set<std::int32_t> rows = (count > 1 || !focusIsRow) ? mSelection : std::set<std::int32_t> {mFocusIndex};
    if (rows.empty())
        return;
    if (mSelectionKind == kEntriesSelected)
        mStore->DeleteItems(rows);
    else
    {
        // Songs are deleted by name, so the names are collected while the rows still exist.
        std::vector<std::string> names;
        for (const PlaylistSong& song : mStore->GetSongsAt(rows))
            names.push_back(song.name);
        mStore->DeleteSongs(mStore->mCurrentPlaylist, names);
        if (mStore->mBrowserController != nullptr)
            mStore->mBrowserController->RemoveOrphanRows(true);
    }
    mStore->TouchCurrentPlaylist();
}

void PlaylistComponent::DeleteLoadedEntry()
{
    if (mStore == nullptr || mStore->mCurrentItemUuid.empty())
        return;
    mSelection.clear();
    mSelectionKind = kEntriesSelected;
    // Finds the loaded entry by uuid, because names can repeat and positions can shift. If no row
    // matches, the selection stays empty and ShowDeleteConfirmation asks nothing.
    for (std::int32_t i = 0; i < GetItemCount(); ++i)
        if (const auto* entry = dynamic_cast<const PresetsDetailComponent*>(mItems[static_cast<size_t>(i)].get());
            entry != nullptr && entry->GetEntry().uuid == mStore->mCurrentItemUuid)
        {
            mSelection.insert(i);
            mFocusIndex = i;
            break;
        }
    UpdateItemsSelection();
    ShowDeleteConfirmation();
}

// ---- Menus and popups ----

void PlaylistComponent::ShowPlaylistMenu()
{
    if (mStore == nullptr)
        return;
    const std::string w = mStore->GetPlaylistWord(false);
    juce::PopupMenu menu;
    // The words come from the store as UTF-8, which a plain conversion to juce::String would not
    // read correctly beyond ASCII.
    menu.addItem(kMenuRenamePlaylist, juce::String::fromUTF8(("Rename " + w).c_str()));
    menu.addItem(kMenuSaveAs, juce::String::fromUTF8(("Save " + w + " As").c_str()));
    menu.addItem(kMenuExport, juce::String::fromUTF8(("Export " + w).c_str()));
    menu.addItem(kMenuDeletePlaylist, juce::String::fromUTF8(("Delete " + w).c_str()));
    // The store may add its own items; a choice outside the four ids falls to the default case
    // below and does nothing here.
    mStore->AddPlaylistMenuItems(menu, this, mStore->mCurrentPlaylist);
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    runner->ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(this),
                     DeclarativeUI::WhileAlive(this, [](PlaylistComponent& view, int choice) {
                         view.Guarded("playlist menu", [&] {
                             switch (choice)
                             {
                             // Rename, export and delete are only signalled for others to carry
                             // out; saving under another name is handled by the view itself.
                             case kMenuRenamePlaylist: view.mRenamePlaylist(); break;
                             case kMenuSaveAs: view.ShowSaveAsPopup(); break;
                             case kMenuExport: view.mExportPlaylist(); break;
                             case kMenuDeletePlaylist: view.mDeletePlaylist(); break;
                             default: break;
                             }
                         });
                     }));
}

void PlaylistComponent::ShowSaveAsPopup()
{
    if (mStore == nullptr)
        return;
    TextInputRequest request;
    request.mTitle = "Save " + mStore->GetPlaylistWord(false) + " As";
    request.mIcon = kNewIcon;
    request.mInitialText = mStore->mCurrentPlaylist;
    // The source name is fixed when the popup opens, so switching playlists meanwhile does not
    // change what is copied. The action answers true even on failure, which is reported in its own
    // message.
    request.mConfirm = [this, source = mStore->mCurrentPlaylist](const std::string& text) {
        std::string error;
        ShowStoreError(mStore->DuplicatePlaylist(source, text, error), error);
        return true;
    };
    ShowTextInput(std::move(request));
}

void PlaylistComponent::ShowNewSongPopup()
{
    // A song needs a playlist to go into, so without a current one no popup opens.
    if (mStore == nullptr || mStore->mCurrentPlaylist.empty())
        return;
    TextInputRequest request;
    request.mTitle = "New " + mStore->GetSongWord(false);
    request.mIcon = kNewIcon;
    request.mInitialText = mStore->MakeNewSongName();
    request.mConfirm = [this, playlist = mStore->mCurrentPlaylist](const std::string& text) {
        std::string error;
        ShowStoreError(mStore->AddSong(playlist, text, error, true), error);
        return true;
    };
    ShowTextInput(std::move(request));
}

void PlaylistComponent::ShowRenamePopup(std::int32_t row)
{
    // The row is checked here because the call may have been posted by a double click and the list
    // may have become shorter since.
    if (mStore == nullptr || row < 0 || row >= GetItemCount())
        return;
    const Button* item = mItems[static_cast<size_t>(row)].get();
    TextInputRequest request;
    request.mIcon = kRenameIcon;
    const std::string playlist = mStore->mCurrentPlaylist;
    if (const auto* song = dynamic_cast<const SongDetailComponent*>(item))
    {
        request.mTitle = "Rename " + mStore->GetSongWord(false);
        request.mInitialText = song->GetSong().name;
        // The old name is copied into the action, as the row that holds it can be rebuilt before
        // the answer comes.
        request.mConfirm = [this, playlist, old = song->GetSong().name](const std::string& text) {
            std::string error;
            ShowStoreError(mStore->RenameSong(playlist, old, text, error), error);
            return true;
        };
    }
    else if (const auto* entry = dynamic_cast<const PresetsDetailComponent*>(item))
    {
        request.mTitle = "Rename " + mStore->GetPresetWord(false);
        request.mInitialText = entry->GetEntry().name;
        // The uuid goes along with the name to tell apart entries that share a name.
        request.mConfirm = [this, playlist, old = entry->GetEntry().name,
                            uuid = entry->GetEntry().uuid](const std::string& text) {
            std::string error;
            if (!mStore->RenamePreset(playlist, old, uuid, text, error))
            {
                ShowInfoMessage("Error", error);
                return true;
            }
            // The signal is sent only when the renamed entry is the current item. The index is
            // checked for range first, since it can be -1, and the uuid decides, not the position.
            const std::int32_t current = mStore->mCurrentItem;
            if (current >= 0 && static_cast<size_t>(current) < mStore->mItems.size() &&
                !mStore->mItems[static_cast<size_t>(current)].isSong &&
                mStore->mItems[static_cast<size_t>(current)].preset.uuid == uuid)
                mRenamePresetDone(text);
            return true;
        };
    }
    else
        return;
    ShowTextInput(std::move(request));
}

// ---- Dragging out ----

juce::Image PlaylistComponent::MakeDragImage(std::int32_t draggedRow, int& draggedRowTop) const
{
    // Stacks the selected rows into one picture: a first pass finds its size and the top of the
    // grabbed row, a second paints.
    int width = 1;
    int height = 0;
    draggedRowTop = 0;
    if (draggedRow >= 0 && draggedRow < GetItemCount())
        width = std::max(1, RowBounds(draggedRow).getWidth());
    for (const std::int32_t i : mSelection)
    {
        if (i < 0 || i >= GetItemCount())
            continue;
        // With rows 30 high, {1, 4, 5} selected and row 4 grabbed, the top is 30 and the height
        // 90.
        if (i == draggedRow)
            draggedRowTop = height;
        height += RowBounds(i).getHeight();
    }
    // At least one pixel, so that the image is valid, and at most the limit; the grabbed row's top
    // is then kept inside whatever was cut.
    height = std::clamp(height, 1, kMaxDragImageHeight);
    draggedRowTop = std::min(draggedRowTop, height - 1);
    juce::Image image(juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g(image);
        int y = 0;
        for (const std::int32_t i : mSelection)
        {
            if (i < 0 || i >= GetItemCount() || y >= height)
                continue;
            Button& row = *mItems[static_cast<size_t>(i)];
            // Restores origin and clip after each row; otherwise the offsets would add up and the
            // next row would be clipped by the previous one.
            juce::Graphics::ScopedSaveState state(g);
            g.setOrigin(0, y);
            g.reduceClipRegion(0, 0, width, row.getHeight());
            row.paintEntireComponent(g, false);
            y += row.getHeight();
        }
    }
    image.multiplyAllAlphas(0.7f);
    return image;
}

void PlaylistComponent::onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    if (e.getDistanceFromDragStart() <= kDragThreshold || mStore == nullptr)
        return;
    juce::DragAndDropContainer* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // Drag events keep coming while the mouse moves, so only the first one past the threshold
    // starts a drag.
    if (container == nullptr || container->isDragAndDropActive())
        return;
    const std::int32_t index = IndexOfItem(component);
    const std::int32_t kind = KindOfRow(index);
    if (kind == kNothingSelected)
        return;
    Guarded("drag", [&] {
        // Dragging a row outside the selection selects it first. Ctrl adds it to the others, but
        // only if it is of the same kind.
        if (mSelection.count(index) == 0)
        {
            if (!e.mods.isCtrlDown() || mSelectionKind != kind)
                mSelection.clear();
            mSelection.insert(index);
            mFocusIndex = index;
            mSelectionKind = kind;
            UpdateItemsSelection();
        }
        mPreparedPresets.clear();
        mPresetsPrepared = false;
        // The clipboard is what a drop inside the list moves, so a drag replaces what was copied
        // before.
        mStore->CopyItems(mSelection);
        // Lets the drop tell a move within one playlist from a copy into another, should the
        // current playlist change during the drag.
        mDragSourcePlaylist = mStore->mCurrentPlaylist;
        int rowTop = 0;
        const juce::Image image = MakeDragImage(index, rowTop);
        const juce::Point<int> mouse = e.getEventRelativeTo(mItems[static_cast<size_t>(index)].get()).getPosition();
        // Shifts the image so that the grabbed point stays under the pointer: a mouse at (40, 10)
        // in a row whose top is 30 gives (-40, -40).
        juce::Point<int> offset(-mouse.x, -(mouse.y + rowTop));
        container->startDragging(juce::var(kDragDescription), this, juce::ScaledImage(image), false, &offset);
    });
}

std::string PlaylistComponent::GetFirstPresetPath() const
{
    if (CountDraggedPresets() == 0)
        return {};
    // The set is ordered, so this is the topmost selected entry, not the one that was grabbed.
    for (const std::int32_t i : mSelection)
        if (const auto* entry = KindOfRow(i) == kEntriesSelected
                                    ? dynamic_cast<const PresetsDetailComponent*>(mItems[static_cast<size_t>(i)].get())
                                    : nullptr)
            return entry->GetEntry().filePath;
    return {};
}

std::vector<IPresetDragSource::DraggedPreset> PlaylistComponent::GetDraggedPresets() const
{
    std::vector<DraggedPreset> presets;
    if (mSelectionKind != kEntriesSelected)
        return presets;
    // Reads the files anew in row order and leaves out the unreadable ones, so the result can be
    // shorter than the selection.
    for (const std::int32_t i : mSelection)
    {
        const auto* entry = KindOfRow(i) == kEntriesSelected
                                ? dynamic_cast<const PresetsDetailComponent*>(mItems[static_cast<size_t>(i)].get())
                                : nullptr;
        if (entry == nullptr)
            continue;
        const std::string& path = entry->GetEntry().filePath;
        PresetData record;
        if (PresetData::ReadPresetFile(path, record, PresetData::eRead_CheckFileSystem | PresetData::eRead_Convert))
            presets.emplace_back(std::move(record), path);
        else
            CLOG("playlists", LogLevel::Error, "Preset " + path + " could not be read");
    }
    return presets;
}

int PlaylistComponent::GetDraggedPresetCount() const
{
    if (mSelectionKind != kEntriesSelected || mStore == nullptr)
        return 0;
    // Counts the clipboard filled at the start of the drag and so avoids reading files.
    return static_cast<int>(mStore->mClipboard.size());
}

// ---- Dropping in ----

std::int32_t PlaylistComponent::GetRowIndexAt(const SourceDetails& details, bool forSongs) const
{
    // The result is the row after which a drop lands; -1 means before the first row and -2 means
    // no place.
    if (mItems.empty())
        return -2;
    const int y = details.localPosition.y;
    std::int32_t last = -1;
    const std::int32_t hit = ItemInDropZone(details.localPosition, last);
    if (hit >= 0)
    {
        const juce::Rectangle<int> bounds = mItems[static_cast<size_t>(hit)]->getBounds();
        std::int32_t result = hit;
        // The upper half of a row means after the row above. For row 2 from y 60 to 90, y 65 gives
        // 1 and y 80 gives 2. Row 0 is exempt, so entries dropped on its top half land after it.
        if (y < bounds.getY() + bounds.getHeight() / 2 && hit > 0)
            --result;
        // Only songs may go before the first row: with rows 30 high, y 10 turns 0 into -1.
        if (forSongs && mSelectionKind == kSongsSelected && y < bounds.getHeight() / 2)
            --result;
        return result;
    }
    if (last < 0)
        return -2;
    // Below the last row the drop is an append.
    if (y >= getHeight() || y >= RowBounds(last).getBottom())
        return last;
    return -2;
}

std::int32_t PlaylistComponent::GetDropIndex(const SourceDetails& details) const
{
    const std::int32_t r = GetRowIndexAt(details, true);
    if (r < -1)
        return -2;
    // For entries, and for a drop at the very end, the plain row index will do. Dragged songs
    // continue below, where the place snaps to the start of a song so that another song is not
    // split.
    if (!(mSelectionKind == kSongsSelected && mDraggedOver && r != GetItemCount() - 1) || mStore == nullptr)
        return r;
    const int y = details.localPosition.y;
    const PlaylistSong song = mStore->GetSongOfItem(r);
    std::int32_t b = SongRowOf(song.idx);
    // With no song found for the row, the first song row in the list serves as the start.
    if (b < 0)
        for (std::int32_t i = 0; i < GetItemCount() && b < 0; ++i)
            if (KindOfRow(i) == kSongsSelected)
                b = i;
    if (b < 0)
        return r;
    // The next song row after b, or b itself when none follows.
    std::int32_t n = b;
    for (std::int32_t i = b + 1; i < GetItemCount(); ++i)
        if (KindOfRow(i) == kSongsSelected)
        {
            n = i;
            break;
        }
    // Picks the nearer of the two song starts and returns the row before it. With songs at rows 0
    // and 4, 30 pixels each, y 50 is nearer to 0 and gives -1, while y 80 is nearer to 120 and
    // gives 3.
    if (RowBounds(n).getY() - y > y - RowBounds(b).getY())
        return b - 1;
    return n - 1;
}

bool PlaylistComponent::isInterestedInDragSource(const SourceDetails& details)
{
    juce::Component* source = details.sourceComponent.get();
    // The list accepts its own rows for reordering. Other preset sources are accepted too, unless
    // they carry the same drag description as this class.
    if (source == this)
        return true;
    return dynamic_cast<IPresetDragSource*>(source) != nullptr && details.description.toString() != kDragDescription;
}

void PlaylistComponent::itemDragMove(const SourceDetails& details)
{
    // Must be set before GetDropIndex is asked, as songs snap to song starts only while it is
    // true.
    mDraggedOver = true;
    Guarded("drag move", [&] {
        if (details.sourceComponent.get() == this)
        {
            const std::int32_t d = GetDropIndex(details);
            if (d < -1)
                HideDraggingLine();
            else if (d < GetItemCount())
                ShowDraggingLine(d < 0 ? 0 : RowBounds(d).getBottom());
        }
        else
        {
            const std::int32_t idx = GetRowIndexAt(details, true);
            // Lights the song that would receive the presets; it becomes -1 when the pointer is at
            // no valid row.
            mTargetSongRow = idx >= 0 && mStore != nullptr ? SongRowOf(mStore->GetSongOfItem(idx).idx) : -1;
            UpdateItemsSelection();
            if (idx < 0)
                HideDraggingLine();
            else if (idx >= GetItemCount() - 1)
                ShowDraggingLine(RowBounds(GetItemCount() - 1).getBottom());
            else
                ShowDraggingLine(RowBounds(idx + 1).getY());
            repaint();
        }
        // The container gets the pointer's height in its own coordinates, which differ from the
        // list's once it is scrolled.
        if (mZoomable != nullptr)
            mZoomable->ChildDraggedY(mZoomable->getLocalPoint(this, details.localPosition).y);
    });
}

void PlaylistComponent::itemDragExit(const SourceDetails&)
{
    // Cleared before the toggles are refreshed, otherwise the target song would stay lit. Clicks
    // are accepted again once mDraggedOver is false.
    mTargetSongRow = -1;
    UpdateItemsSelection();
    HideDraggingLine();
    mDraggedOver = false;
    repaint();
}

void PlaylistComponent::itemDropped(const SourceDetails& details)
{
    // The signal sent below, or the store's reaction to the drop, could delete this view, so self
    // is tested before members are used again.
    const juce::Component::SafePointer<PlaylistComponent> self(this);
    mDropInProgress = true;
    Guarded("drop", [&] {
        mItemDropped();
        if (self == nullptr)
            return;
        juce::Component* source = details.sourceComponent.get();
        if (source == this)
        {
            // mDraggedOver is still true here, so the place is worked out by the same rules as the
            // line shown during the drag.
            const std::int32_t d = GetDropIndex(details);
            if (d >= -1)
                MoveSelectionTo(d);
        }
        else if (auto* presets = dynamic_cast<IPresetDragSource*>(source))
            DropPresetsFrom(details, *presets);
    });
    if (self == nullptr)
        return;
    // The drag state is cleared only after the drop, which still needs it to find the place.
    itemDragExit(details);
    setMouseCursor(juce::MouseCursor::NormalCursor);
    mDropInProgress = false;
}

void PlaylistComponent::MoveSelectionTo(std::int32_t drop)
{
    if (mStore == nullptr || drop < -1)
        return;
    const std::string playlist = mStore->mCurrentPlaylist;
    if (mSelectionKind == kEntriesSelected)
    {
        // The current playlist is no longer the one the drag began in, so the rows are pasted as
        // copies; within one playlist they are reordered.
        if (playlist != mDragSourcePlaylist)
            mStore->PasteCopiedElements(drop, "");
        else
        {
            std::vector<PlaylistPresetInfo> moving;
            for (const PlaylistItem& item : mStore->mClipboard)
                if (!item.isSong)
                    moving.push_back(item.preset);
            // The store is given a local copy of its rows to order, not its own list.
            std::vector<PlaylistItem> rows = mStore->mItems;
            mStore->OrderPresets(playlist, rows, moving, drop);
        }
    }
    else
    {
        std::vector<PlaylistSong> songs = mStore->mSongs;
        // Songs are ordered by song idx, so the drop row is first translated into the song it
        // belongs to.
        mStore->OrderSongs(playlist, songs, mStore->GetSongsAt(mSelection), mStore->GetSongOfItem(drop).idx);
    }
    mStore->TouchCurrentPlaylist();
}

void PlaylistComponent::DropPresetsFrom(const SourceDetails& details, IPresetDragSource& source)
{
    // The place and the playlist are checked before the presets are taken, so a refused drop
    // leaves the source untouched.
    const std::int32_t d = GetDropIndex(details);
    if (d < -1 || mStore == nullptr || mStore->mCurrentPlaylist.empty())
        return;
    const std::vector<DraggedPreset> presets = source.TakeDraggedPresets();
    if (presets.empty())
        return;
    std::vector<std::string> paths;
    for (const auto& preset : presets)
        paths.push_back(preset.second);
    const std::string playlist = mStore->mCurrentPlaylist;
    // The presets are added first and the last ones are then moved to the drop place: three
    // presets dropped after row 4 end in a move of 3 to 4.
    mStore->AddPresets(paths, playlist, -1);
    mStore->MoveLastPresets(playlist, static_cast<std::int32_t>(paths.size()), d);
}
} // namespace JuceVelmoraLib
