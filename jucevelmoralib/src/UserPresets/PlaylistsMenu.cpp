/*
 * Shows the store's playlists as a column of entries and turns clicks, menu choices and drags on
 * them into calls on the store. The store is given this menu on construction and calls back
 * through Refresh and SetSelectedIndex; entry positions match positions in its playlist list,
 * which the index-based methods rely on. The highlight comes from a pinned index, the entry under
 * a preset drag, or the current playlist. During a preset drag, itemDragMove records target and
 * source, the timer opens the target, and itemDropped uses the same record. Opening a playlist can
 * destroy the menu, so several paths check for that before going on.
 */
#include "jucevelmoralib/src/UserPresets/PlaylistsMenu.h"

#include "jucevelmoralib/src/DeclarativeUI/PointerTravel.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/IPresetDragSource.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistComponent.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistSources.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"

#include "basictools/CLog.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace JuceVelmoraLib
{
namespace
{
// Numbering starts at 1 because a juce::PopupMenu reports 0 when it is dismissed without a choice.
enum EntryMenuId : int
{
    kMenuRename = 1,
    kMenuDuplicate = 2,
    kMenuDelete = 3,
    kMenuExport = 4
};
} // namespace

PlaylistDetailComponent::PlaylistDetailComponent(const std::string& name, const PlaylistInfo& playlist)
    : Button(name, true), mPlaylist(playlist)
{
    SetText(mPlaylist.name);
    // Long names are shortened to fit the entry's width.
    TextElement().SetEllipsize(true);
}

PlaylistDetailComponent::~PlaylistDetailComponent() = default;

template <class Action>
void PlaylistsMenu::Guarded(const char* what, Action&& action)
{
    RunGuarded("PlaylistsMenu", what, [&] { action(); });
}

PlaylistsMenu::PlaylistsMenu(const std::string& name, IPresetManager* presetManager, IPlaylistController* store)
    : UserPresetsViewBase(name), mPresetManager(presetManager), mStore(store)
{
    RegisterSignal<void()>("OpenPlaylistsView", &mOpenPlaylistsView);
    RegisterSignal<void()>("OpenAllSoundsView", &mOpenAllSoundsView);
    RegisterSlot<void()>("ExitPlaylists", std::function<void()>([this] {
                             Guarded("ExitPlaylists", [this] {
                                 if (mStore == nullptr)
                                     return;
                                 // The flag is cleared before the refresh is posted, so the
                                 // highlight of the current playlist is already gone when the
                                 // entries are redrawn.
                                 mStore->mPlaylistsViewOpen = false;
                                 if (mStore->mPlaylistsMenu == nullptr)
                                     return;
                                 IPlaylistController* store = mStore;
                                 // The posted call captures the store and not this view, and looks
                                 // the menu up again when it runs, because the menu may have been
                                 // taken away in between.
                                 store->Post([store] {
                                     if (store->mPlaylistsMenu != nullptr)
                                         store->mPlaylistsMenu->Refresh(false);
                                 });
                             });
                         }));
    // Builds a slot that reads the current playlist's name when it fires, not when it is
    // registered. With no current playlist the name is empty, and the three actions bound below
    // return at once.
    const auto onCurrent = [this](const char* what, void (PlaylistsMenu::*action)(const std::string&)) {
        return std::function<void()>([this, what, action] {
            Guarded(what, [&] {
                if (mStore != nullptr)
                    (this->*action)(mStore->mCurrentPlaylist);
            });
        });
    };
    RegisterSlot<void()>("RenameCurrentPlaylist", onCurrent("RenameCurrentPlaylist", &PlaylistsMenu::ShowRenamePopup));
    RegisterSlot<void()>("DeleteCurrentPlaylist",
                         onCurrent("DeleteCurrentPlaylist", &PlaylistsMenu::ShowDeleteConfirmation));
    RegisterSlot<void()>("ExportCurrentPlaylist", onCurrent("ExportCurrentPlaylist", &PlaylistsMenu::Export));
    RegisterSlot<void()>("DragEnded", std::function<void()>([this] { DragEnded(); }));
    if (mStore != nullptr)
    {
        // Registration comes before ReloadPlaylists, so the store already knows this menu while it
        // reloads.
        mStore->SetPlaylistsMenu(this);
        // A playlist that was current before this menu existed gets its view opened again. The
        // flag also makes InitAfterAllGUILoaded send the signal once more when the GUI is
        // complete.
        if (!mStore->mCurrentPlaylist.empty())
        {
            mOpenPlaylistsView();
            mStore->mPlaylistsViewOpen = true;
        }
        mStore->ReloadPlaylists();
    }
}

PlaylistsMenu::~PlaylistsMenu()
{
    // The timer stops first so that no pending hover callback reaches a half-destroyed menu; the
    // store then gives up the pointer it received in the constructor.
    stopTimer();
    if (mStore != nullptr)
        mStore->ClearPlaylistsMenu(this);
}

PlaylistsMenu* PlaylistsMenu::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context, IPresetManager* presetManager)
{
    // The unique_ptr frees the menu if reading the attributes throws. On success release() passes
    // ownership to the caller. A missing browser controller throws before the menu is built.
    auto menu = std::make_unique<PlaylistsMenu>(name, presetManager, RequirePlaylistController(presetManager));
    menu->SetAttributes(element, context);
    // Entries carry an icon only when the element describes one.
    if (Button::ReadsIcon(element, context, "") ||
        XMLUtils::FindAttribute("icon", element, context.GetPredefinedStyleNode(element)) != nullptr)
        menu->mIcon = Button::GetIconAttribute(element, context);
    return menu.release();
}

// ---- Driven by the store ----

void PlaylistsMenu::Refresh(bool rebuild)
{
    // Without rebuild the existing entries are only laid out again. With it they are recreated in
    // the store's order, so entry i stands for mPlaylists[i].
    if (rebuild && mStore != nullptr)
    {
        ClearItems();
        // A pinned index refers to the old entries and would highlight whichever playlist now has
        // that position.
        mSelectedIndex = -1;
        const std::string prefix = GetNameUtf8() + "_Item_";
        for (const PlaylistInfo& playlist : mStore->mPlaylists)
        {
            // The count before adding serves as the suffix, so names end in _Item_0, _Item_1 and
            // so on, in list order.
            auto entry = std::make_unique<PlaylistDetailComponent>(prefix + std::to_string(GetItemCount()), playlist);
            if (mIcon.mActive)
                entry->ApplyIconAttributes(mIcon);
            AddItem(std::move(entry));
        }
    }
    LayoutChildren();
}

// Pins the highlight to one entry, ahead of hover and current playlist. A negative index releases
// it, and so does the next click on an entry.
void PlaylistsMenu::SetSelectedIndex(int index)
{
    if (index == mSelectedIndex)
        return;
    mSelectedIndex = index;
    UpdateItemsSelection();
}

void PlaylistsMenu::OpenPlaylistsView()
{
    mOpenPlaylistsView();
}

void PlaylistsMenu::InitAfterAllGUILoaded(BasicShared& context)
{
    UserPresetsViewBase::InitAfterAllGUILoaded(context);
    setVisible(true);
    if (mStore == nullptr)
        return;
    // The entries are rebuilt before the view is opened, so the selection restored below meets a
    // filled menu.
    Refresh(true);
    if (mStore->mPlaylistsViewOpen)
    {
        // Receivers of the signal may delete this menu, so members are touched again only after
        // the check.
        const juce::Component::SafePointer<PlaylistsMenu> self(this);
        mOpenPlaylistsView();
        if (self == nullptr)
            return;
        // Restoring the selected item needs the concrete PlaylistController; with another kind of
        // store this step is skipped.
        if (auto* store = dynamic_cast<PlaylistController*>(mStore))
            store->SelectItem(store->mSelectedItem, false);
    }
}

void PlaylistsMenu::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const float scale = GetScaleFactor();
    // Height and spacing are scaled and then cut to whole pixels: at scale 1.5, an item height of
    // 30 gives 45 and a spacing of 5 gives 7.
    const int h = static_cast<int>(static_cast<float>(mItemHeight) * scale);
    const int spacing = static_cast<int>(mItemSpacing * scale);
    const juce::Font font = TextElement().GetRawFont();
    const float fontSize = TextElement().GetFontSize();
    int y = 0;
    for (size_t i = 0; i < mItems.size(); ++i)
    {
        Button& entry = *mItems[i];
        // Hidden entries take no room, so the ones after them move up.
        if (!entry.isVisible())
            continue;
        entry.TextElement().SetFont(font);
        entry.TextElement().SetFontSize(fontSize);
        entry.setBounds(0, y, getWidth(), h);
        y += h;
        // No gap follows the last entry. Three visible entries of 45 with a spacing of 7 start at
        // 0, 52 and 104, and y ends at 149.
        if (i + 1 < mItems.size())
            y += spacing;
    }
    // The menu takes its height from its content, and an empty list still keeps the height of one
    // entry. A total of zero, as with a zero item height, leaves the size alone.
    const int total = std::max(y, h);
    if (total != getHeight() && total > 0)
        setSize(getWidth(), total);
    UpdateItemsSelection();
}

// The first source that applies decides alone. With mSelectedIndex 2 and a hover on 0, entry 2 is
// highlighted and entry 0 is not; the current playlist counts only when neither is set and the
// playlists view is open.
bool PlaylistsMenu::IsItemSelected(std::int32_t index) const
{
    if (mSelectedIndex >= 0)
        return index == mSelectedIndex;
    if (mHover)
        return index == *mHover;
    return mStore != nullptr && mStore->mPlaylistsViewOpen && !mStore->mCurrentPlaylist.empty() && index >= 0 &&
           static_cast<size_t>(index) < mStore->mPlaylists.size() &&
           mStore->mPlaylists[static_cast<size_t>(index)].name == mStore->mCurrentPlaylist;
}

// ---- Clicks and the entry menu ----

void PlaylistsMenu::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    // Clicks on components that are not entries of this menu give a negative index and are
    // ignored.
    const std::int32_t index = IndexOfItem(component);
    if (index < 0)
        return;
    Guarded("click", [&] {
        // Releasing the pinned index lets the highlight follow the playlist this click makes
        // current.
        mSelectedIndex = -1;
        Button* entry = mItems[static_cast<size_t>(index)].get();
        const juce::Component::SafePointer<PlaylistsMenu> self(this);
        if (e.mods.isRightButtonDown())
        {
            OnItemRightClicked(entry);
            if (self == nullptr)
                return;
            // The menu's actions may have rebuilt the list, leaving entry dangling. The pointer is
            // therefore compared with what now stands at that index before it is used.
            if (index < GetItemCount() && mItems[static_cast<size_t>(index)].get() == entry)
                entry->mouseExit(e.getEventRelativeTo(entry));
        }
        else if (!DeclarativeUI::MovedSincePress(e))
            OnItemClicked(index);
        // Opening a playlist can tear this menu down, so the check precedes the use of its
        // members.
        if (self == nullptr)
            return;
        UpdateItemsSelection();
        if (mStore != nullptr)
            mStore->OnPlaylistContentChanged();
    });
}

void PlaylistsMenu::OnItemClicked(std::int32_t index)
{
    if (mStore == nullptr)
        return;
    if (index < 0 || static_cast<size_t>(index) >= mStore->mPlaylists.size())
        return;
    // The name is copied because making the playlist current may change the store's list and end
    // the life of the record. An empty name changes nothing in the store.
    const std::string name = mStore->GetPlaylist(index).name;
    if (!name.empty())
        mStore->SetCurrentPlaylist(name);
    LayoutChildren();
}

// Unlike OnItemClicked, this leaves the index to the store's GetPlaylist; an empty name means
// there is nothing to open, and the menu is still refreshed.
void PlaylistsMenu::SelectPlaylist(std::int32_t index)
{
    if (mStore == nullptr)
        return;
    const std::string name = mStore->GetPlaylist(index).name;
    if (!name.empty())
        mStore->SetCurrentPlaylist(name);
    Refresh(false);
}

void PlaylistsMenu::OnItemRightClicked(Button* item)
{
    auto* entry = dynamic_cast<PlaylistDetailComponent*>(item);
    if (entry == nullptr || mStore == nullptr)
        return;
    // The record is copied because the entry may be gone by the time a choice arrives; the
    // callback carries its own copy of the name as well.
    const PlaylistInfo playlist = entry->GetPlaylist();
    juce::PopupMenu menu;
    menu.addItem(kMenuRename, "Rename");
    menu.addItem(kMenuDuplicate, "Duplicate");
    menu.addItem(kMenuDelete, "Delete");
    if (CanExport())
        menu.addItem(kMenuExport, "Export");
    // The store can append items of its own, so the menu may hold more than the ids listed at the
    // top of the file.
    mStore->AddPlaylistMenuItems(menu, this, playlist.name);
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    // The callback receives the view as an argument through WhileAlive and captures only the name,
    // so it does not hold a raw pointer to the menu while the popup is open.
    runner->ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(item),
                     DeclarativeUI::WhileAlive(this, [name = playlist.name](PlaylistsMenu& view, int choice) {
                         view.Guarded("entry menu", [&] {
                             switch (choice)
                             {
                             case kMenuRename: view.ShowRenamePopup(name); break;
                             case kMenuDuplicate: view.ShowDuplicatePopup(name); break;
                             case kMenuDelete: view.ShowDeleteConfirmation(name); break;
                             case kMenuExport: view.Export(name); break;
                             // Dismissal and ids not handled above end here, where just the
                             // highlight is brought up to date.
                             default: view.UpdateItemsSelection(); break;
                             }
                         });
                     }));
}

void PlaylistsMenu::ShowRenamePopup(const std::string& name)
{
    if (mStore == nullptr || name.empty())
        return;
    TextInputRequest request;
    request.mTitle = "Rename " + mStore->GetPlaylistWord(false);
    request.mIcon = PlaylistComponent::kRenameIcon;
    request.mInitialText = name;
    // The old name is captured by value because the text input is answered after this method has
    // returned. The result is true even if renaming fails, since OnRenameConfirmed reports that in
    // a message of its own.
    request.mConfirm = [this, name](const std::string& text) {
        OnRenameConfirmed(name, text);
        return true;
    };
    ShowTextInput(std::move(request));
}

void PlaylistsMenu::OnRenameConfirmed(const std::string& oldName, const std::string& newName)
{
    std::string error;
    // The store fills error when it refuses the new name, and that text is shown unchanged.
    if (mStore != nullptr && !mStore->RenamePlaylist(oldName, newName, error))
        ShowInfoMessage("Error", error);
}

void PlaylistsMenu::ShowDuplicatePopup(const std::string& name)
{
    if (mStore == nullptr || name.empty())
        return;
    TextInputRequest request;
    request.mTitle = "Duplicate " + mStore->GetPlaylistWord(false);
    request.mIcon = PlaylistComponent::kRenameIcon;
    // The input starts with the original's name, and whatever text is confirmed goes to the store,
    // which decides whether it is acceptable.
    request.mInitialText = name;
    request.mConfirm = [this, name](const std::string& text) {
        std::string error;
        if (mStore != nullptr && !mStore->DuplicatePlaylist(name, text, error))
            ShowInfoMessage("Error", error);
        return true;
    };
    ShowTextInput(std::move(request));
}

void PlaylistsMenu::ShowDeleteConfirmation(const std::string& name)
{
    if (mStore == nullptr || name.empty())
        return;
    // Nothing is deleted here; OnDeleteConfirmed does it once the user agrees, and subclasses can
    // override that step.
    ShowConfirmation(IMessagePopup::kKindDelete, "Are you sure you want to delete " + name + " ?",
                     [this, name] { OnDeleteConfirmed(name); });
}

void PlaylistsMenu::OnDeleteConfirmed(const std::string& name)
{
    if (mStore == nullptr)
        return;
    // The current name is copied before the deletion, which may change it. Comparing afterwards
    // tells whether the open playlist was the one deleted; if so, the view goes back to all
    // sounds.
    const std::string current = mStore->mCurrentPlaylist;
    mStore->DeletePlaylist(name);
    if (name == current)
        mOpenAllSoundsView();
}

void PlaylistsMenu::Export(const std::string& name)
{
    MessagePopup* popup = GetMessagePopup();
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    // The runner is checked before the waiting message appears, since without a file chooser no
    // callback would come to hide it.
    if (mStore == nullptr || name.empty() || runner == nullptr)
        return;
    const std::string title = "Export " + mStore->GetPlaylistWord(false);
    if (popup != nullptr)
    {
        popup->SetType(IMessagePopup::kKindInfo);
        popup->SetTitle(title);
        popup->SetMessage("Exporting, please wait . . .");
        popup->SetButton(
            0, "Please wait", [] { return true; }, true, false);
        popup->Show();
    }
    DeclarativeUI::FileChooserRequest request;
    request.mTitle = title + " " + name;
    // The chooser opens in the user's documents folder with the playlist's name as the suggested
    // file name.
    request.mStart = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
                         .getChildFile(juce::String::fromUTF8(name.c_str()));
    request.mPattern = "*" + mStore->GetPlaylistFileExtension();
    request.mFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                     juce::FileBrowserComponent::warnAboutOverwriting;
    runner->ChooseFiles(
        request, DeclarativeUI::WhileAlive(this, [name](PlaylistsMenu& view, const std::vector<juce::File>& files) {
            // The popup is looked up again instead of being captured, because the chooser can stay
            // open for a long time.
            MessagePopup* waiting = view.GetMessagePopup();
            // An empty file list means the user cancelled, which counts as done so that the
            // message is simply hidden. With a file chosen it starts false and stays so unless the
            // store's Export reports success.
            bool exported = files.empty();
            view.Guarded("export", [&] {
                if (!files.empty() && view.mStore != nullptr)
                    exported = view.mStore->Export(name, files.front().getFullPathName().toStdString(), name);
            });
            if (waiting == nullptr)
                return;
            if (exported)
                waiting->Hide();
            else
            {
                waiting->SetType(IMessagePopup::kKindError);
                waiting->SetMessage("An error occurred while exporting the bank.");
                waiting->Show();
            }
        }));
}

// ---- Moving playlists ----

std::int32_t PlaylistsMenu::GetDropIndex(juce::Point<int> position) const
{
    if (mItems.empty())
        return -2;
    std::int32_t last = -1;
    const std::int32_t hit = ItemInDropZone(position, last);
    // The entry's midline decides. For entry 3 at y 100 with height 40, y 119 gives 2 (after the
    // entry above) and y 120 gives 3. The upper half of entry 0 gives -1, before the first.
    if (hit >= 0)
    {
        const juce::Rectangle<int> bounds = mItems[static_cast<size_t>(hit)]->getBounds();
        return position.y >= bounds.getY() + bounds.getHeight() / 2 ? hit : hit - 1;
    }
    // Below the last entry the drop still counts and goes after it. ItemInDropZone supplies last
    // along with the hit.
    if (last >= 0 && (position.y >= getHeight() || position.y >= mItems[static_cast<size_t>(last)]->getBottom()))
        return last;
    return -2;
}

void PlaylistsMenu::onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    // Smaller movements are treated as an unsteady click, not as a drag.
    if (e.getDistanceFromDragStart() < kDragThreshold)
        return;
    const std::int32_t index = IndexOfItem(component);
    if (index < 0)
        return;
    juce::DragAndDropContainer* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // Drag events keep arriving while the mouse moves, so a drag already under way must not be
    // started again.
    if (container == nullptr || container->isDragAndDropActive())
        return;
    Guarded("drag", [&] {
        mSelection = {index};
        // itemDropped reads this index as the playlist to move.
        mDragIndex = index;
        UpdateItemsSelection();
        Button& entry = *mItems[static_cast<size_t>(index)];
        // Both sides are at least 1 pixel, so an entry without size still gives a valid image.
        juce::Image image(juce::Image::ARGB, std::max(1, entry.getWidth()), std::max(1, entry.getHeight()), true);
        {
            juce::Graphics g(image);
            entry.paintEntireComponent(g, false);
        }
        image.multiplyAllAlphas(0.7f);
        const juce::Point<int> mouse = e.getEventRelativeTo(&entry).getPosition();
        // The offset runs from the pointer to the image's top left corner. Gripped at (30, 10) in
        // an entry 40 high, it is (-30, -50), which puts the image one entry height above the
        // original and keeps the target under the pointer visible.
        juce::Point<int> offset(-mouse.x, -(mouse.y + entry.getHeight()));
        // Passing this as the source component is what lets the drop methods tell a reorder from a
        // preset drag.
        container->startDragging(juce::var(kDragDescription), this, juce::ScaledImage(image), false, &offset);
    });
}

// ---- Drops ----

bool PlaylistsMenu::isInterestedInDragSource(const SourceDetails& details)
{
    juce::Component* source = details.sourceComponent.get();
    // The menu's own drag is a reorder. Other sources must implement IPresetDragSource and be
    // dragging at least one preset.
    if (source == this)
        return true;
    const auto* presets = dynamic_cast<const IPresetDragSource*>(source);
    return presets != nullptr && presets->CountDraggedPresets() > 0;
}

void PlaylistsMenu::itemDragEnter(const SourceDetails&)
{
    mHover.reset();
    UpdateItemsSelection();
}

void PlaylistsMenu::itemDragMove(const SourceDetails& details)
{
    juce::Component* source = details.sourceComponent.get();
    if (source == this)
    {
        // The line is drawn at the bottom of the entry the playlist would follow, or at the top
        // edge for a negative index.
        const std::int32_t d = GetDropIndex(details.localPosition);
        if (d >= GetItemCount())
            HideDraggingLine();
        else if (d < 0)
            ShowDraggingLine(0);
        else
            ShowDraggingLine(mItems[static_cast<size_t>(d)]->getBottom());
        return;
    }
    std::int32_t hovered = -1;
    for (std::int32_t i = 0; i < GetItemCount() && hovered < 0; ++i)
        if (dynamic_cast<PlaylistDetailComponent*>(mItems[static_cast<size_t>(i)].get()) != nullptr &&
            mItems[static_cast<size_t>(i)]->getBounds().contains(details.localPosition))
            hovered = i;
    if (hovered < 0)
    {
        // Leaving the entries, for instance into the gap between two, cancels a pending opening as
        // well as the hover.
        stopTimer();
        mHover.reset();
        UpdateItemsSelection();
        return;
    }
    // Back over the entry this drag already opened: it is the drop target again, without opening it twice.
    if (mOpened && *mOpened == hovered)
    {
        stopTimer();
        mHover = hovered;
        UpdateItemsSelection();
        return;
    }
    mHover = hovered;
    UpdateItemsSelection();
    // The raw interface pointer is stored with a SafePointer to the same component; later steps
    // test the latter to learn whether the source still exists.
    mPresetSource = dynamic_cast<IPresetDragSource*>(source);
    mPresetSourceComponent = source;
    // Restarting on each move makes the delay count from the last movement, so the playlist opens
    // when the drag rests on it and not while passing over.
    startTimer(kOpenDelayMs);
    if (source != nullptr)
        source->setMouseCursor(juce::MouseCursor::CopyingCursor);
}

void PlaylistsMenu::timerCallback()
{
    // The timer would otherwise repeat; one opening per rest is wanted.
    stopTimer();
    if (!mHover || mPresetSource == nullptr || mPresetSourceComponent == nullptr)
        return;
    Guarded("open on hover", [this] {
        // Recorded before the opening, so a move handled meanwhile finds this entry already opened
        // and does not start the timer again.
        mOpened = mHover;
        OnItemClicked(*mHover);
    });
}

bool PlaylistsMenu::IsDraggedOver() const
{
    return mHover.has_value() || isTimerRunning() || UserPresetsViewBase::IsDraggedOver();
}

void PlaylistsMenu::itemDragExit(const SourceDetails& details)
{
    stopTimer();
    // Undoes the copying cursor that itemDragMove set on a foreign source.
    if (juce::Component* source = details.sourceComponent.get(); source != nullptr && source != this)
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
    HideDraggingLine();
    mHover.reset();
    // With this forgotten, a drag that comes back to the same entry opens it again after the
    // delay.
    mOpened.reset();
    UpdateItemsSelection();
}

// Clears what a finished drag left behind when its signal arrives. A timer still pending then
// finds no hover and does nothing but stop itself.
void PlaylistsMenu::DragEnded()
{
    HideDraggingLine();
    mHover.reset();
    mOpened.reset();
    UpdateItemsSelection();
}

void PlaylistsMenu::itemDropped(const SourceDetails& details)
{
    juce::Component* source = details.sourceComponent.get();
    if (source == this)
    {
        HideDraggingLine();
        Guarded("move", [&] {
            if (mStore != nullptr)
                mStore->MovePlaylist(mDragIndex, GetDropIndex(details.localPosition));
        });
        return;
    }
    stopTimer();
    if (source != nullptr)
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
    mOpened.reset();
    const juce::Component::SafePointer<PlaylistsMenu> self(this);
    // The hover names the target playlist, so it is cleared only after DropPresets has run, and
    // only if the menu outlived the drop.
    Guarded("drop", [&] { DropPresets(details); });
    if (self == nullptr)
        return;
    mHover.reset();
    UpdateItemsSelection();
}

void PlaylistsMenu::DropPresets(const SourceDetails& details)
{
    // The drop must come from the component recorded during the move, and that component must
    // still exist; only then may mPresetSource be used.
    if (!mHover || mPresetSource == nullptr || mPresetSourceComponent == nullptr || mStore == nullptr ||
        mPresetSourceComponent.getComponent() != details.sourceComponent.get())
        return;
    const std::int32_t index = *mHover;
    if (index < 0 || index >= GetItemCount())
        return;
    auto* entry = dynamic_cast<PlaylistDetailComponent*>(mItems[static_cast<size_t>(index)].get());
    if (entry == nullptr)
        return;
    const std::string name = entry->GetPlaylist().name;
    const std::string description = details.description.toString().toStdString();
    if (dynamic_cast<PlaylistComponent*>(details.sourceComponent.get()) != nullptr &&
        description == kEntryDragDescription)
    {
        std::vector<PlaylistSong> songs;
        mStore->GetSongs(name, songs);
        // A playlist without songs is first given one with a generated name, so that the pasted
        // presets have a song to go into.
        if (songs.empty())
        {
            std::string error;
            if (!mStore->AddSong(name, mStore->MakeNewSongName(), error, false))
                ShowInfoMessage("Error", error);
        }
        // What gets added is what the store holds as copied elements; the drag itself only says
        // that they come from a playlist.
        mStore->PasteCopiedElements(-2, name);
        // The change is announced just for the playlist that is current, as that is the one on
        // display.
        if (name == mStore->mCurrentPlaylist)
            mStore->OnPlaylistModified(name);
    }
    else if (description == kPresetDragDescription)
    {
        std::vector<std::string> paths;
        // Usage is recorded for each preset separately, while the paths are collected and handed
        // to the store in a single call.
        for (const auto& [record, path] : mPresetSource->TakeDraggedPresets())
        {
            if (mPresetManager != nullptr)
                mPresetManager->AddStatisticsEvent("Preset", "DropInPlaylist", record.mId.ToJson(), 1);
            paths.push_back(path);
        }
        if (!paths.empty())
            mStore->AddPresets(paths, name, -1);
    }
}
} // namespace JuceVelmoraLib
