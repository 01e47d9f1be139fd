// The playlists menu over a real library and store: entries follow the store's list, a click opens a
// playlist, the entry menu renames, duplicates, deletes and exports through scripted runners, entries are
// reordered by a drop, presets dropped on an entry join that playlist, and a resting preset drag opens it once.
#include "jucevelmoralib/src/UserPresets/PlaylistsMenu.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"

#include "jucevelmoralib/src/Json/PlaylistFile.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistComponent.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "../BrowserTestSupport.h"
#include "MessagePopupFixture.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace JuceVelmoraLib;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
namespace fs = std::filesystem;
using testkit::gui::ScriptedModalRunner;

namespace
{
// Must equal item-h in the rig's XML, as the expected bounds are computed from it.
constexpr int kEntryHeight = 20;

// A drag source whose content is whatever paths a test assigns. Left empty, it stands for a drag
// that carries no presets.
struct FakeSource : juce::Component, IPresetDragSource
{
    std::string GetFirstPresetPath() const override { return paths.empty() ? "" : paths.front(); }
    std::vector<DraggedPreset> GetDraggedPresets() const override
    {
        std::vector<DraggedPreset> presets;
        for (const auto& path : paths)
        {
            // The record is read from the preset's file at the time of the call, so the paths have
            // to name files that exist, such as those Preset() writes.
            PresetData record;
            PresetData::ReadPresetFile(path, record, 0);
            presets.emplace_back(record, path);
        }
        return presets;
    }
    int GetDraggedPresetCount() const override { return static_cast<int>(paths.size()); }
    std::vector<std::string> paths;
};

// An unknown slot name fails the test but ends just this helper; the calling test carries on with
// its next statement.
void CallSlot(SmartComponent& component, const std::string& name)
{
    DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(component.GetSlot(name, entry)) << name;
    (*entry.GetSlotCallable<void()>())();
}

// Builds a menu over a store with three playlists, together with the popups its commands open.
// Calls the store posts are held in a queue, so a test decides with Drain when they take effect.
struct MenuRig
{
    MenuRig()
    {
        auto browser = dbtest::StartBrowser(dir.Path());
        // Kept as a raw pointer because the gui takes over ownership below; the object itself
        // stays where it is.
        controller = browser.get();
        // The load callback accepts any path and does nothing, as these tests look at playlists
        // and not at sounds.
        store = std::make_unique<PlaylistController>(
            &controller->GetModel(), nullptr, controller, true, [](const std::string&) { return true; },
            [this](std::function<void()> call) {
                posted.push_back(std::move(call));
                return true;
            });
        controller->SetPlaylist(store.get());
        for (const char* name : {"Live", "Studio", "Empty"})
        {
            std::string error;
            std::string playlist = name;
            // Presets are named after their playlist, such as "Studio Bass", which shows where an
            // entry came from once it has been copied. "Empty" gets none, so it also starts
            // without a song.
            const std::vector<std::string> presets = playlist == "Empty"
                                                         ? std::vector<std::string> {}
                                                         : std::vector<std::string> {Preset(playlist + " Bass")};
            EXPECT_TRUE(store->CreatePlaylist(playlist, error, false, presets)) << error;
        }
        Drain();
        gui = std::make_unique<testkit::gui::GuiFromXml>(400, 300);
        gui->mPresets.SetPresetBrowserController(std::move(browser));
        // The message and text input popups are part of the layout because Popup() and Input()
        // look them up by name and dereference the result unchecked.
        built = gui->Build("<gui><components>" + testfixtures::MessagePopupElement() +
                           testfixtures::TextInputPopupElement() +
                           R"(<playlistsmenu title="Playlists" x="0" y="0" w="200" h="100" item-h="20")"
                           R"( item-spacing="2"/></components></gui>)");
        menu = dynamic_cast<PlaylistsMenu*>(gui->mBuilder.FindComponent("Playlists"));
        // Runs whatever building the menu posted, so that tests start with an empty queue.
        Drain();
    }

    // The store keeps a pointer to the menu and the menu works on the store, so the gui with the
    // menu is taken down while the store still exists.
    ~MenuRig()
    {
        gui.reset();
        store.reset();
    }

    std::string Preset(const std::string& name)
    {
        return dbtest::WriteBankPreset(*controller, dir.Path(), name, "Sub Bass");
    }
    // Continues until the queue is empty, including calls added by the ones being run. A call is
    // taken off the queue before it is invoked.
    void Drain()
    {
        while (!posted.empty())
        {
            auto call = std::move(posted.front());
            posted.pop_front();
            call();
        }
    }
    // The index isn't checked, so it must be below the number of entries the menu has at that
    // moment.
    Button& Entry(int i) { return *menu->GetItems()[static_cast<size_t>(i)]; }
    // The point (10, 10) lies inside an entry 200 wide and 20 high. Passing the right button as
    // the modifier opens the entry's menu instead of the playlist.
    void ClickEntry(int i, juce::ModifierKeys mods = {})
    {
        Entry(i).SetForcedHover(true);
        testkit::gui::Click(Entry(i), {10.0f, 10.0f}, mods);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : menu->GetItems())
            texts.push_back(entry->GetText());
        return texts;
    }
    // Reads the playlist through a new PlaylistFile rather than from the store, so the tests see
    // what was saved. Each result has the form "Song 1/Studio Bass".
    std::vector<std::string> Entries(const std::string& playlist)
    {
        PlaylistFile file(playlist, "Zorvek", controller, &controller->GetModel(), true, false);
        std::vector<std::string> names;
        for (const auto& song : file.mData.songs)
            for (const auto& entry : song.presets)
                names.push_back(song.name + "/" + entry.name);
        return names;
    }
    // Drags differ just in height: x stays at 50, inside the 200 pixels of the entries, and y
    // picks the entry or the gap.
    juce::DragAndDropTarget::SourceDetails At(juce::Component* source, int y, const char* description)
    {
        return {juce::var(description), source, {50, y}};
    }
    MessagePopup& Popup() { return *dynamic_cast<MessagePopup*>(gui->mBuilder.FindComponent("MessagePopup")); }
    TextInputPopup& Input() { return *dynamic_cast<TextInputPopup*>(gui->mBuilder.FindComponent("TextInputPopup")); }
    // Buttons are counted from 0, and in the delete question 0 is the one that confirms.
    void Press(int button)
    {
        auto& b = *Popup().mButtons[static_cast<size_t>(button)].button;
        testkit::gui::Click(b, b.getLocalBounds().getCentre().toFloat());
    }

    // Destroyed after the members below it, so the files outlast the store and the gui.
    testkit::TempDir dir;
    dbtest::ScopedProgramData programData;
    PresetBrowserController* controller = nullptr;
    std::deque<std::function<void()>> posted;
    std::unique_ptr<PlaylistController> store;
    std::unique_ptr<testkit::gui::GuiFromXml> gui;
    bool built = false;
    PlaylistsMenu* menu = nullptr;
};
} // namespace

TEST(PlaylistsMenu, EntriesFollowTheStoreAndAClickOpensAPlaylist)
{
    MenuRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    ASSERT_NE(rig.menu, nullptr);
    // The menu registered itself with the store while it was built; the rig makes no such call.
    EXPECT_EQ(rig.store->mPlaylistsMenu, rig.menu);
    EXPECT_EQ(rig.Texts(), (std::vector<std::string> {"Live", "Studio", "Empty"}));
    EXPECT_EQ(rig.Entry(1).GetNameUtf8(), "Playlists_Item_1");
    // The second entry starts after one height and one spacing: 20 + 2 = 22.
    EXPECT_EQ(rig.Entry(1).getBounds(), juce::Rectangle<int>(0, kEntryHeight + 2, 200, kEntryHeight));
    // Spacing counts between entries but not after the last: 3 * 20 + 2 * 2 = 64.
    EXPECT_EQ(rig.menu->getHeight(), 3 * kEntryHeight + 2 * 2);

    int opened = 0;
    rig.menu->mOpenPlaylistsView.connect([&] { ++opened; });
    rig.ClickEntry(1);
    // The store switches during the click itself, while the view's signal and the highlight are
    // checked after the drain.
    EXPECT_EQ(rig.store->mCurrentPlaylist, "Studio");
    rig.Drain();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(rig.store->mPlaylistsViewOpen);
    EXPECT_TRUE(rig.Entry(1).GetToggleState()) << "the current playlist is shown";
    EXPECT_FALSE(rig.Entry(0).GetToggleState());

    // A click during which the mouse moved opens nothing.
    testkit::gui::MouseOptions moved;
    moved.modifiers = juce::ModifierKeys::leftButtonModifier;
    moved.dragged = true;
    // Pressed at x = 10 and released at x = 14, so the pointer travelled 4 pixels.
    moved.downAt = juce::Point<float>(10.0f, 10.0f);
    rig.Entry(0).SetForcedHover(true);
    rig.Entry(0).mouseUp(testkit::gui::MakeMouseEvent(rig.Entry(0), {14.0f, 10.0f}, moved));
    // Entry 0 is "Live", so the name would have changed had the release counted as a click.
    EXPECT_EQ(rig.store->mCurrentPlaylist, "Studio");

    rig.menu->SetSelectedIndex(2);
    EXPECT_TRUE(rig.Entry(2).GetToggleState());
    EXPECT_FALSE(rig.Entry(1).GetToggleState());
    // Takes the explicit selection back, so it can't affect the highlight checked after leaving
    // the playlists.
    rig.menu->SetSelectedIndex(-1);

    // After leaving the playlists, no entry shows the current playlist.
    CallSlot(*rig.menu, "ExitPlaylists");
    rig.Drain();
    EXPECT_FALSE(rig.store->mPlaylistsViewOpen);
    EXPECT_FALSE(rig.Entry(1).GetToggleState());

    // A press held long without moving, which the toolkit marks as dragged, still opens its playlist.
    testkit::gui::MouseOptions held;
    held.modifiers = juce::ModifierKeys::leftButtonModifier;
    held.dragged = true;
    held.downAt = juce::Point<float>(10.0f, 10.0f);
    // The press began a second ago at the very point of release. The dragged flag is the same as
    // in the case above, so the distance has to decide.
    held.downTime = juce::Time::getCurrentTime() - juce::RelativeTime::seconds(1.0);
    rig.Entry(0).mouseUp(testkit::gui::MakeMouseEvent(rig.Entry(0), {10.0f, 10.0f}, held));
    EXPECT_EQ(rig.store->mCurrentPlaylist, "Live");
}

TEST(PlaylistsMenu, EntryMenuRenamesDuplicatesDeletesAndExports)
{
    MenuRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    ScriptedModalRunner runner;
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    rig.ClickEntry(0, right);
    ASSERT_EQ(runner.mMenus.size(), 1u);
    std::vector<std::string> texts;
    for (const auto& item : ScriptedModalRunner::ItemsOf(runner.mMenus[0].mMenu))
        texts.push_back(item.mText);
    EXPECT_EQ(texts, (std::vector<std::string> {"Rename", "Duplicate", "Delete", "Export"}));
    // Answer 0 closes the menu without a choice. The commands are numbered from 1 in the order of
    // the texts: 1 renames, 2 duplicates, 3 deletes and 4 exports.
    runner.AnswerMenu(0);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(rig.Entry(i).GetToggleState()) << "nothing stays highlighted by the right click";

    rig.ClickEntry(0, right);
    runner.AnswerMenu(1);
    ASSERT_TRUE(rig.Input().isVisible());
    EXPECT_EQ(rig.Input().mTitleElement->GetText(), "Rename Playlist");
    // The box starts with the present name, so the user edits it instead of typing it anew.
    EXPECT_EQ(rig.Input().GetTextBox()->GetText(), "Live");
    rig.Input().GetTextBox()->SetText("Studio");
    // Accept reports true although the rename is refused; the refusal shows up in the message
    // popup.
    EXPECT_TRUE(rig.Input().Accept());
    EXPECT_EQ(rig.Popup().mTitleElement->GetText(), "Error") << "the name is taken";
    // Hidden by hand so that a later visibility check can't be met by this old error.
    rig.Popup().setVisible(false);
    rig.ClickEntry(0, right);
    runner.AnswerMenu(1);
    rig.Input().GetTextBox()->SetText("Stage");
    EXPECT_TRUE(rig.Input().Accept());
    rig.Drain();
    EXPECT_EQ(rig.Texts(), (std::vector<std::string> {"Stage", "Studio", "Empty"}));
    // A rename reaches the disk as well: the playlist's folder carries the new name.
    EXPECT_TRUE(fs::is_directory(rig.dir.Path() / "Zorvek/Playlists/Stage"));

    rig.ClickEntry(1, right);
    runner.AnswerMenu(2);
    EXPECT_EQ(rig.Input().mTitleElement->GetText(), "Duplicate Playlist");
    rig.Input().GetTextBox()->SetText("Studio B");
    EXPECT_TRUE(rig.Input().Accept());
    rig.Drain();
    EXPECT_EQ(rig.Entries("Studio B"), rig.Entries("Studio"));

    // Deleting another playlist says nothing; deleting the current one goes back to all sounds.
    int allSounds = 0;
    rig.menu->mOpenAllSoundsView.connect([&] { ++allSounds; });
    // Makes the copy current, so that deleting "Empty" is the case of a playlist that isn't open.
    rig.store->SetCurrentPlaylist("Studio B");
    rig.Drain();
    // The copy was not inserted ahead of "Empty", which therefore still sits in row 2.
    const int emptyRow = 2;
    ASSERT_EQ(rig.Entry(emptyRow).GetText(), "Empty");
    rig.ClickEntry(emptyRow, right);
    runner.AnswerMenu(3);
    EXPECT_EQ(rig.Popup().mMessageElement->GetText(), "Are you sure you want to delete Empty ?");
    rig.Press(0);
    rig.Drain();
    EXPECT_EQ(allSounds, 0);
    // The slot asks for confirmation just like the entry menu, hence the press that follows.
    CallSlot(*rig.menu, "DeleteCurrentPlaylist");
    rig.Press(0);
    rig.Drain();
    EXPECT_EQ(allSounds, 1);
    EXPECT_EQ(rig.Texts(), (std::vector<std::string> {"Stage", "Studio"}));

    // Export: the waiting message, the save dialog, then the archive or the error.
    rig.ClickEntry(1, right);
    runner.AnswerMenu(4);
    // The request stays open until AnswerFiles, which lets the test look at the waiting message in
    // the meantime.
    ASSERT_EQ(runner.mFileRequests.size(), 1u);
    EXPECT_EQ(runner.mFileRequests[0].mRequest.mTitle, "Export Playlist Studio");
    EXPECT_EQ(runner.mFileRequests[0].mRequest.mPattern, "*.vplst");
    EXPECT_TRUE(rig.Popup().isVisible());
    EXPECT_EQ(rig.Popup().mMessageElement->GetText(), "Exporting, please wait . . .");
    const juce::File archive(juce::String((rig.dir.Path() / "Studio.vplst").string()));
    runner.AnswerFiles({archive});
    EXPECT_TRUE(archive.existsAsFile());
    EXPECT_FALSE(rig.Popup().isVisible());

    rig.ClickEntry(1, right);
    runner.AnswerMenu(4);
    // The folder doesn't exist, so the archive can't be written and the popup that showed the
    // waiting message now shows the error.
    runner.AnswerFiles({juce::File(juce::String((rig.dir.Path() / "missing/folder/x.vplst").string()))});
    EXPECT_TRUE(rig.Popup().isVisible());
    EXPECT_EQ(rig.Popup().mMessageElement->GetText(), "An error occurred while exporting the bank.");
}

TEST(PlaylistsMenu, EntriesMoveByDroppingThemInsideTheMenu)
{
    MenuRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    // The index names the entry after which a drop lands, with -1 for the place before the first.
    // An entry's middle decides: y = 30 is above the middle of entry 1 at 32 and gives 0, while 35
    // gives 1. The gap at 21 belongs to the entry above it, and 90, below the list, gives the last
    // entry.
    struct Case
    {
        int y;
        int index;
    };
    // Entries at 0-20, 22-42, 44-64.
    for (const Case c : {Case {5, -1}, Case {15, 0}, Case {21, 0}, Case {30, 0}, Case {35, 1}, Case {90, 2}})
        EXPECT_EQ(rig.menu->GetDropIndex({50, c.y}), c.index) << c.y;
    // -2 means no position at all and has to stay distinct from -1, which is a valid place at the
    // front.
    EXPECT_EQ(rig.menu->GetDropIndex({250, 30}), -2) << "outside every entry's width";

    // No real drag was started, so the index of the dragged entry, "Empty", is set directly.
    rig.menu->mDragIndex = 2;
    rig.menu->itemDragMove(rig.At(rig.menu, 5, PlaylistsMenu::kDragDescription));
    EXPECT_EQ(rig.menu->GetDraggingLine().getY(), 0);
    rig.menu->itemDragMove(rig.At(rig.menu, 35, PlaylistsMenu::kDragDescription));
    // Entry 1 ends at 2 * 20 + 2 = 42, and the line is drawn one pixel above that, at 41.
    EXPECT_EQ(rig.menu->GetDraggingLine().getY(), 2 * kEntryHeight + 2 - 1);
    // Height 5 gives index -1, so the dragged entry moves to the front.
    rig.menu->itemDropped(rig.At(rig.menu, 5, PlaylistsMenu::kDragDescription));
    EXPECT_FALSE(rig.menu->GetDraggingLine().isVisible());
    rig.Drain();
    EXPECT_EQ(rig.Texts(), (std::vector<std::string> {"Empty", "Live", "Studio"}));

    // No entries: no position, and the line at the top.
    for (const char* name : {"Empty", "Live", "Studio"})
        rig.store->DeletePlaylist(name);
    rig.Drain();
    EXPECT_EQ(rig.menu->GetDropIndex({50, 5}), -2);
    rig.menu->itemDragMove(rig.At(rig.menu, 5, PlaylistsMenu::kDragDescription));
    EXPECT_EQ(rig.menu->GetDraggingLine().getY(), 0);
}

TEST(PlaylistsMenu, PresetDragsOpenAPlaylistOnceAndDropIntoIt)
{
    MenuRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    FakeSource source;
    EXPECT_FALSE(rig.menu->isInterestedInDragSource(rig.At(&source, 5, PlaylistsMenu::kPresetDragDescription)))
        << "a drag without presets";
    source.paths = {rig.Preset("Pad")};
    EXPECT_TRUE(rig.menu->isInterestedInDragSource(rig.At(&source, 5, PlaylistsMenu::kPresetDragDescription)));

    // Height 30 lies in entry 1, which covers 22 to 42 and is "Studio".
    rig.menu->itemDragEnter(rig.At(&source, 30, PlaylistsMenu::kPresetDragDescription));
    rig.menu->itemDragMove(rig.At(&source, 30, PlaylistsMenu::kPresetDragDescription));
    EXPECT_TRUE(rig.Entry(1).GetToggleState()) << "the hovered entry";
    EXPECT_TRUE(rig.menu->isTimerRunning());
    // Called directly so the test doesn't have to wait for the delay to pass.
    rig.menu->timerCallback();
    EXPECT_EQ(rig.store->mCurrentPlaylist, "Studio");
    rig.Drain();
    // Away and back during the same drag: not opened again, yet the drop goes to the entry under the pointer.
    rig.menu->itemDragMove(rig.At(&source, 5, PlaylistsMenu::kPresetDragDescription));
    rig.menu->itemDragMove(rig.At(&source, 30, PlaylistsMenu::kPresetDragDescription));
    // The highlight returns with the pointer, but the timer that would open the playlist isn't
    // started a second time.
    EXPECT_FALSE(rig.menu->isTimerRunning());
    EXPECT_TRUE(rig.Entry(1).GetToggleState());
    EXPECT_FALSE(rig.Entry(0).GetToggleState());

    rig.menu->itemDropped(rig.At(&source, 30, PlaylistsMenu::kPresetDragDescription));
    // The preset is appended to the playlist's existing song, behind "Studio Bass".
    EXPECT_EQ(rig.Entries("Studio"), (std::vector<std::string> {"Song 1/Studio Bass", "Song 1/Pad"}));
    EXPECT_FALSE(rig.menu->mHover.has_value());
    rig.menu->itemDragExit(rig.At(&source, 30, PlaylistsMenu::kPresetDragDescription));
    // The memory of what this drag opened has to end with the drag, or it would carry over into
    // the next one.
    EXPECT_FALSE(rig.menu->mOpened.has_value());

    // A drag last moved over an entry and dropped on another target gets no exit from the toolkit; its end
    // still takes back the hovered entry and the pending opening.
    DeclarativeUI::ViewComp host("root");
    host.addAndMakeVisible(rig.gui->mRoot);
    const auto over = rig.At(&source, 5, PlaylistsMenu::kPresetDragDescription);
    rig.menu->itemDragEnter(over);
    rig.menu->itemDragMove(over);
    // Without a pending opening the checks after the end of the drag would pass for the wrong
    // reason.
    ASSERT_TRUE(rig.menu->isTimerRunning());
    host.dragOperationEnded(over);
    EXPECT_FALSE(rig.menu->isTimerRunning()) << "the playlist is not opened after the drop";
    EXPECT_FALSE(rig.menu->mHover.has_value());
    EXPECT_FALSE(rig.Entry(0).GetToggleState());
    // The root belongs to the rig's gui, so it is detached before the local host goes out of
    // scope.
    host.removeChildComponent(&rig.gui->mRoot);
}

TEST(PlaylistsMenu, EntriesDraggedFromThePlaylistViewGoToTheEndAndMakeAFirstSong)
{
    MenuRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    // Declared after the rig, so it is destroyed before the store it points to.
    PlaylistComponent view("Tree", rig.store.get());
    rig.store->SetCurrentPlaylist("Live");
    rig.Drain();
    // Stands in for the user's selection of entries, as opposed to whole songs, in the tree.
    view.mSelectionKind = PlaylistComponent::kEntriesSelected;
    // Item 0 is the song row, so item 1 is the playlist's single preset, "Live Bass".
    rig.store->CopyItems({1});
    ASSERT_EQ(rig.store->mClipboard.size(), 1u);
    // Height 50 falls into the third entry, 44 to 64, which is "Empty". That playlist has no song
    // yet, so the drop has to create one to hold the entry.
    const auto at = rig.At(&view, 50, PlaylistComponent::kDragDescription);
    ASSERT_TRUE(rig.menu->isInterestedInDragSource(at));
    rig.menu->itemDragMove(at);
    rig.menu->itemDropped(at);
    // The new song's name is made free in the current playlist, which has a "Song 1".
    EXPECT_EQ(rig.Entries("Empty"), (std::vector<std::string> {"Song 2/Live Bass"}));
}
