// The playlist tree over a real library and store: rows built from the current playlist, selection by
// clicks and keys, loading, the row and playlist menus, copy, paste, rename and delete landing in the
// playlist's files, drops from another preset source and moves inside the view, and posted work that does
// nothing once the view and the browser are gone.
#include "jucevelmoralib/src/UserPresets/PlaylistComponent.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"

#include "jucevelmoralib/src/Json/PlaylistFile.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistRows.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "FakePresetDragSource.h"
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
namespace fs = std::filesystem;
using testkit::gui::ScriptedModalRunner;

namespace
{
// Matches item-h in the markup PlaylistRig builds, so row i covers y from i * 20 to i * 20 + 19.
// The y values handed to At() in the drop tests count on this height.
constexpr int kRowHeight = 20;
// The left button flag goes along with ctrl and shift because a real modified click carries both.
// kRight holds the right button alone.
const juce::ModifierKeys kCtrl(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys kShift(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);

using FakeSource = testfixtures::FakePresetDragSource;

// JUCE looks for a DragAndDropContainer among a component's parents when a drag starts, so the
// test that drags rows out puts the GUI root under this one.
struct DragHost : juce::Component, juce::DragAndDropContainer
{};

// The product's browser over a fresh library, its playlist store, and a GUI holding the tree inside its
// zoomable container with the shared popups.
struct PlaylistRig
{
    // Builds in dependency order: the browser, then the store that points into its model, then the
    // GUI that takes the browser over and parses the markup. Pass false to leave out the two label
    // elements, which the view has to cope with.
    explicit PlaylistRig(bool labels = true)
    {
        auto browser = dbtest::StartBrowser(dir.Path());
        // The raw pointer is taken before ownership moves into the GUI below. It stays valid until
        // gui is reset.
        controller = browser.get();
        // Both callbacks capture the rig. Loads are recorded as paths and reported as successful.
        // Posted calls are queued, so nothing the store defers runs until a test calls Drain().
        store = std::make_unique<PlaylistController>(
            &controller->GetModel(), nullptr, controller, true,
            [this](const std::string& path) {
                loaded.push_back(path);
                return true;
            },
            [this](std::function<void()> call) {
                posted.push_back(std::move(call));
                return true;
            });
        // The list is read before the browser learns of the store, so the view built later starts
        // from a loaded list.
        store->LoadPlaylistList();
        controller->SetPlaylist(store.get());
        gui = std::make_unique<testkit::gui::GuiFromXml>(400, 300);
        gui->mPresets.SetPresetBrowserController(std::move(browser));
        const std::string labelElements =
            labels ? R"(<smartcomponent title="Playlist Current Playlist Name" x="310" y="0" w="80" h="20"/>)"
                     R"(<smartcomponent title="Playlist Current Playlist Info" x="310" y="30" w="80" h="20"/>)"
                   : "";
        // The Minimum element is 150 high, taller than five rows of 20, which lets a test tell the
        // minimum height from the height of the rows. A parse failure lands in built, and each
        // test checks that before touching the view.
        built = gui->Build(
            "<gui><components>" + testfixtures::MessagePopupElement() + testfixtures::TextInputPopupWithIconElement() +
            R"(<smartcomponent title="Minimum" x="0" y="0" w="10" h="150"/>)"
            R"(<zoomablecomponent title="Playlist Zoomable" x="0" y="0" w="300" h="200" attached_comp="Playlist" zooming="0">)"
            R"(<playlistcomponent title="Playlist" x="0" y="0" w="300" h="200" item-h="20" text-color-grey="#FF808080")"
            R"( item-active-color="#FF0000FF" minimum-height-component="Minimum"/></zoomablecomponent>)" +
            labelElements + "</components></gui>");
        // Stays null when the element is missing or has another type.
        view = dynamic_cast<PlaylistComponent*>(gui->mBuilder.FindComponent("Playlist"));
    }

    // The GUI goes first because it owns the view and the browser, and the browser was given a raw
    // pointer to the store. Where a test has already reset both, these calls do nothing.
    ~PlaylistRig()
    {
        gui.reset();
        store.reset();
    }

    // Writes a preset into the library under the temporary folder and returns its path, the form
    // in which the store and the fake drag source take presets.
    std::string Preset(const std::string& name)
    {
        return dbtest::WriteBankPreset(*controller, dir.Path(), name, "Sub Bass");
    }

    // Songs A (One, Two) and B (Three) in the playlist "Set", made current.
    void MakeSet()
    {
        std::string error;
        std::string name = "Set";
        // A playlist created with presets puts them into a first song called "Song 1", which the
        // next line renames to A. The ASSERT macros need a function returning void, hence no
        // result here.
        ASSERT_TRUE(store->CreatePlaylist(name, error, false, {Preset("One"), Preset("Two")})) << error;
        ASSERT_TRUE(store->RenameSong("Set", "Song 1", "A", error)) << error;
        ASSERT_TRUE(store->AddSong("Set", "B", error, false)) << error;
        store->AddPresetToSong(Preset("Three"), "Set", "B");
        store->SetCurrentPlaylist("Set");
        // Runs what the calls above have posted, so the caller starts with settled rows and an
        // empty queue.
        Drain();
    }

    // Runs queued calls in the order they were posted, including those that are added while it is
    // running, because the loop checks the queue again after each one.
    void Drain()
    {
        while (!posted.empty())
        {
            // Taken out of the queue before it runs, since the call may post more work and change
            // the deque.
            auto call = std::move(posted.front());
            posted.pop_front();
            call();
        }
    }

    // No range check. Fetch the row again after anything that changes the playlist, because the
    // rows are then rebuilt and an old reference would dangle.
    Button& Row(int i) { return *view->GetItems()[static_cast<size_t>(i)]; }
    void ClickRow(int i, juce::ModifierKeys mods = {})
    {
        // The click is made up in code with no real pointer over the row, so the hover state has
        // to be set by hand first.
        Row(i).SetForcedHover(true);
        testkit::gui::Click(Row(i), Row(i).getLocalBounds().getCentre().toFloat(), mods);
    }
    // Lists the rows from top to bottom. Songs get the prefix "song ", so a song and an entry with
    // the same name stay distinguishable in the expected lists.
    std::vector<std::string> RowTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& row : view->GetItems())
            if (const auto* song = dynamic_cast<const SongDetailComponent*>(row.get()))
                texts.push_back("song " + song->GetSong().name);
            else if (const auto* entry = dynamic_cast<const PresetsDetailComponent*>(row.get()))
                texts.push_back(entry->GetEntry().name);
        return texts;
    }
    // Song name: entry names, as the playlist's file holds them.
    std::vector<std::string> FileSongs(const std::string& playlist = "Set")
    {
        // A new PlaylistFile is opened on each call, so the result comes from what was written and
        // not from the store's own state.
        PlaylistFile file(playlist, "Zorvek", controller, &controller->GetModel(), true, false);
        std::vector<std::string> songs;
        auto ordered = file.mData.songs;
        // Songs are put in order by their idx, as the order of the vector is not relied on.
        // Entries within a song are taken in the order they are held.
        std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.idx < b.idx; });
        for (const auto& song : ordered)
        {
            // A song without entries comes out as its name and a colon, such as "B:".
            std::string text = song.name + ":";
            for (const auto& entry : song.presets)
                text += " " + entry.name;
            songs.push_back(text);
        }
        return songs;
    }
    // Builds drag details with a fixed x of 50, since the tests vary only the height. The position
    // is relative to the target, as JUCE passes it.
    juce::DragAndDropTarget::SourceDetails At(juce::Component* source, int y, const char* description = "")
    {
        return {juce::var(description), source, {50, y}};
    }
    MessagePopup& Popup() { return *dynamic_cast<MessagePopup*>(gui->mBuilder.FindComponent("MessagePopup")); }
    TextInputPopup& Input() { return *dynamic_cast<TextInputPopup*>(gui->mBuilder.FindComponent("TextInputPopup")); }
    // Clicks a button of the message popup by index. For the delete question 0 confirms and 1
    // cancels.
    void Press(int button)
    {
        auto& b = *Popup().mButtons[static_cast<size_t>(button)].button;
        testkit::gui::Click(b, b.getLocalBounds().getCentre().toFloat());
    }

    // Declared first and therefore destroyed last, after everything that may still use files in
    // the folder.
    testkit::TempDir dir;
    dbtest::ScopedProgramData programData;
    // Not owned. The browser belongs to gui once the constructor is done, so this dangles after
    // gui.reset().
    PresetBrowserController* controller = nullptr;
    // Belongs to the rig itself and so outlives both store and gui, which lets the last test run
    // calls left behind by them.
    std::deque<std::function<void()>> posted;
    std::vector<std::string> loaded;
    std::unique_ptr<PlaylistController> store;
    std::unique_ptr<testkit::gui::GuiFromXml> gui;
    bool built = false;
    // Owned by the GUI, null if the build did not produce it.
    PlaylistComponent* view = nullptr;
};
} // namespace

// Goes through the same checks twice, since the name and info labels are optional in the markup
// and the rows must not depend on them.
TEST(PlaylistComponent, RowsFollowTheCurrentPlaylistWithAndWithoutLabels)
{
    for (const bool labels : {true, false})
    {
        PlaylistRig rig(labels);
        ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
        ASSERT_NE(rig.view, nullptr);
        EXPECT_EQ(rig.view->GetItemCount(), 0);
        // Both sides are brought to the same base type so that the pointers can be compared.
        EXPECT_EQ(static_cast<DeclarativeUI::SmartComponent*>(rig.view->GetZoomable()),
                  rig.gui->mBuilder.FindComponent("Playlist Zoomable"));
        rig.MakeSet();
        // This is the row numbering the other tests use after MakeSet(): 0 is song A, 1 One, 2
        // Two, 3 song B and 4 Three. Songs and entries share one flat index.
        EXPECT_EQ(rig.RowTexts(), (std::vector<std::string> {"song A", "One", "Two", "song B", "Three"}));
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ(rig.Row(i).GetNameUtf8(), "Playlist_Item_" + std::to_string(i));
            // Rows are stacked without gaps over the full width, so row 3 starts at y 60.
            EXPECT_EQ(rig.Row(i).getBounds(), juce::Rectangle<int>(0, i * kRowHeight, 300, kRowHeight));
        }
        EXPECT_EQ(rig.view->KindOfRow(0), PlaylistComponent::kSongsSelected);
        EXPECT_EQ(rig.view->KindOfRow(3), PlaylistComponent::kSongsSelected);
        EXPECT_EQ(rig.view->KindOfRow(4), PlaylistComponent::kEntriesSelected);
        const float listFont = rig.view->TextElement().GetFont().getHeight();
        // Song rows stand out by a font 1.3 times the list's own, while entries use the list font
        // unchanged.
        EXPECT_FLOAT_EQ(rig.Row(0).TextElement().GetFont().getHeight(), listFont * 1.3f);
        EXPECT_FLOAT_EQ(rig.Row(1).TextElement().GetFont().getHeight(), listFont);
        EXPECT_EQ(rig.view->getHeight(), 150) << "the minimum-height component is taller than five rows";
        if (labels)
        {
            EXPECT_EQ(rig.gui->mBuilder.FindComponent("Playlist Current Playlist Name")->GetText(), "Set");
            // rfind with position 0 can match only at the start, so this tests for a prefix and
            // leaves the rest of the info text open.
            EXPECT_EQ(rig.gui->mBuilder.FindComponent("Playlist Current Playlist Info")->GetText().rfind("2 Songs", 0),
                      0u);
        }
    }
}

// Follows one selection through plain, ctrl and shift clicks, and checks that the view's set, the
// kind of selection and the store agree.
TEST(PlaylistComponent, ClicksSelectRowsAndLoadOnlyEntries)
{
    PlaylistRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    rig.MakeSet();
    // Row 2 is the entry Two. A plain click on it does four things at once: selects the row, loads
    // the preset, makes the row current and hands the selection to the store.
    rig.ClickRow(2);
    EXPECT_EQ(rig.view->mSelection, (std::set<int32_t> {2}));
    ASSERT_EQ(rig.loaded.size(), 1u);
    EXPECT_EQ(fs::path(rig.loaded[0]).filename(), "Two");
    EXPECT_EQ(rig.store->mCurrentItem, 2);
    EXPECT_TRUE(rig.Row(2).GetToggleState());
    EXPECT_EQ(rig.store->mSelection, (std::set<int32_t> {2}));

    rig.ClickRow(0);
    EXPECT_EQ(rig.view->mSelection, (std::set<int32_t> {0}));
    EXPECT_EQ(rig.view->mSelectionKind, PlaylistComponent::kSongsSelected);
    EXPECT_EQ(rig.loaded.size(), 1u) << "a song row loads nothing";

    rig.ClickRow(1);
    // Ctrl on the one selected row takes it out again. With nothing left, the focus index goes
    // back to -1 and the kind is reset too, so the next click may select songs or entries.
    rig.ClickRow(1, kCtrl);
    EXPECT_TRUE(rig.view->mSelection.empty());
    EXPECT_EQ(rig.view->mFocusIndex, -1);
    EXPECT_EQ(rig.view->mSelectionKind, PlaylistComponent::kNothingSelected);

    rig.ClickRow(1);
    // The range runs from the focused row 1 to row 4. Row 3 is a song and the selection holds
    // entries, so it is left out.
    rig.ClickRow(4, kShift);
    EXPECT_EQ(rig.view->mSelection, (std::set<int32_t> {1, 2, 4})) << "the song row between is skipped";
    // Songs and entries are not mixed in a selection: ctrl on a song replaces the three selected
    // entries where it would have added another entry.
    rig.ClickRow(3, kCtrl);
    EXPECT_EQ(rig.view->mSelection, (std::set<int32_t> {3}));
    EXPECT_EQ(rig.view->mSelectionKind, PlaylistComponent::kSongsSelected);
}

// Sends only the release, so the row has to decide from the press position the event carries
// whether this was a click or a drag.
TEST(PlaylistComponent, AReleaseLoadsUnlessThePointerMovedPastTheDragThreshold)
{
    // The toolkit marks a press held longer than a moment as dragged even when the pointer stayed still.
    struct Case
    {
        float moved;
        bool loads;
    };
    // A new rig for each case, so loaded starts out empty. Three pixels still count as a click,
    // twenty do not.
    for (const Case c : {Case {0.0f, true}, Case {3.0f, true}, Case {20.0f, false}})
    {
        PlaylistRig rig;
        ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
        rig.MakeSet();
        const juce::Point<float> at = rig.Row(2).getLocalBounds().getCentre().toFloat();
        testkit::gui::MouseOptions options;
        options.modifiers = juce::ModifierKeys::leftButtonModifier;
        options.dragged = true;
        // The press is placed to the left of the release by the distance under test, for example
        // 20 pixels, while the release stays at the centre of the row.
        options.downAt = at.translated(-c.moved, 0.0f);
        // Pressed a second ago, long enough for the toolkit to treat the press as held.
        options.downTime = juce::Time::getCurrentTime() - juce::RelativeTime::seconds(1.0);
        rig.Row(2).SetForcedHover(true);
        rig.Row(2).mouseUp(testkit::gui::MakeMouseEvent(rig.Row(2), at, options));
        EXPECT_EQ(rig.loaded.size(), c.loads ? 1u : 0u) << "moved " << c.moved;
    }
}

// Each part works on the playlist the previous one left behind, so the row numbers shift as
// entries disappear.
TEST(PlaylistComponent, DeleteNamesWhatItDeletesAndRemovesItFromTheFile)
{
    PlaylistRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    rig.MakeSet();
    const auto del = testkit::gui::MakeKey(juce::KeyPress::deleteKey);

    // Three entries selected: asked in the plural, then cancelled.
    rig.ClickRow(1);
    rig.ClickRow(2, kCtrl);
    rig.ClickRow(4, kCtrl);
    EXPECT_TRUE(testkit::gui::PressKey(*rig.view, del));
    EXPECT_EQ(rig.Popup().mMessageElement->GetText(), "Are you sure you want to delete 3 Presets ?\n");
    // Cancelled, so all five rows must still be there.
    rig.Press(1);
    EXPECT_EQ(rig.RowTexts().size(), 5u);

    // Rows 1 and 2, then a ctrl-click takes 2 out: one preset is named and only row 1 goes.
    rig.ClickRow(1);
    rig.ClickRow(2, kCtrl);
    rig.ClickRow(2, kCtrl);
    EXPECT_TRUE(testkit::gui::PressKey(*rig.view, del));
    EXPECT_EQ(rig.Popup().mMessageElement->GetText(), "Are you sure you want to delete 1 Preset ?\n");
    // Confirmed. Only One goes, and the rows become song A, Two, song B, Three at 0 to 3.
    rig.Press(0);
    EXPECT_EQ(rig.RowTexts(), (std::vector<std::string> {"song A", "Two", "song B", "Three"}));
    EXPECT_EQ(rig.FileSongs(), (std::vector<std::string> {"A: Two", "B: Three"}));

    // A right-click on an unselected row while another is selected deletes that row alone.
    ScriptedModalRunner runner;
    rig.ClickRow(1);
    // Row 1 (Two) is selected but the menu is opened on row 3 (Three), so the delete must follow
    // the clicked row.
    rig.ClickRow(3, kRight);
    ASSERT_EQ(runner.mMenus.size(), 1u);
    // 4 is the id of the delete item, as the question that appears shows.
    runner.AnswerMenu(4);
    EXPECT_EQ(rig.Popup().mMessageElement->GetText(), "Are you sure you want to delete 1 Preset ?\n");
    rig.Press(0);
    // Song B loses its last entry but stays in the playlist, empty.
    EXPECT_EQ(rig.FileSongs(), (std::vector<std::string> {"A: Two", "B:"}));

    // A whole song.
    rig.ClickRow(0);
    EXPECT_TRUE(testkit::gui::PressKey(*rig.view, del));
    EXPECT_EQ(rig.Popup().mMessageElement->GetText(), "Are you sure you want to delete 1 Song ?\n");
    rig.Press(0);
    EXPECT_EQ(rig.FileSongs(), (std::vector<std::string> {"B:"}));
}

// The delete question is about row indexes, and those may mean something else by the time it is
// answered. The rows are changed while the popup is open to check that a late answer is dropped.
TEST(PlaylistComponent, AnswerForRowsThatChangedMeanwhileDeletesNothing)
{
    PlaylistRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    rig.MakeSet();
    rig.ClickRow(1);
    EXPECT_TRUE(testkit::gui::PressKey(*rig.view, testkit::gui::MakeKey(juce::KeyPress::deleteKey)));
    std::string error;
    ASSERT_TRUE(rig.store->AddSong("Set", "C", error, false)) << error; // the rows are rebuilt
    // This is the confirming button, so it is the change of rows and not a cancel that keeps One
    // in the file.
    rig.Press(0);
    EXPECT_EQ(rig.FileSongs(), (std::vector<std::string> {"A: One Two", "B: Three", "C:"}));
}

// Walks a copied entry through menu and keyboard. The clipboard lives in the store, so what the
// menu copied is there for a later paste on another row.
TEST(PlaylistComponent, RowMenuCopiesPastesAndOffersOnlyWhatApplies)
{
    PlaylistRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    rig.MakeSet();
    ScriptedModalRunner runner;
    rig.ClickRow(1, kRight);
    ASSERT_EQ(runner.mMenus.size(), 1u);
    auto items = ScriptedModalRunner::ItemsOf(runner.mMenus[0].mMenu);
    // Five items for an entry, the one at position 3 left unchecked here. Paste is listed even
    // with an empty clipboard, but disabled.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].mText, "Rename");
    EXPECT_EQ(items[1].mText, "Copy");
    EXPECT_EQ(items[2].mText, "Paste");
    EXPECT_FALSE(items[2].mEnabled) << "nothing copied yet";
    EXPECT_EQ(items[4].mText, "Duplicate");
    // Answers are item ids, not positions: 1 copies and 3 pastes, although Paste stands at
    // position 1 in the song menu below.
    runner.AnswerMenu(1);
    ASSERT_EQ(rig.store->mClipboard.size(), 1u);

    rig.ClickRow(3);
    rig.ClickRow(3, kRight);
    items = ScriptedModalRunner::ItemsOf(runner.mMenus[1].mMenu);
    ASSERT_EQ(items.size(), 3u) << "no copy or duplicate for songs";
    EXPECT_EQ(items[1].mText, "Paste");
    EXPECT_TRUE(items[1].mEnabled);
    runner.AnswerMenu(3);
    EXPECT_EQ(rig.RowTexts().size(), 5u) << "the paste waits for the current event to end";
    rig.Drain();
    // Pasting on a song row puts the entry at the head of that song, so One lands before Three.
    EXPECT_EQ(rig.FileSongs(), (std::vector<std::string> {"A: One Two", "B: One Three"}));

    // Keys: ctrl+C on Three, ctrl+V after it.
    rig.ClickRow(5);
    EXPECT_TRUE(testkit::gui::PressKey(*rig.view, testkit::gui::MakeKey('C', juce::ModifierKeys::ctrlModifier)));
    EXPECT_TRUE(testkit::gui::PressKey(*rig.view, testkit::gui::MakeKey('V', juce::ModifierKeys::ctrlModifier)));
    rig.Drain();
    EXPECT_EQ(rig.FileSongs(), (std::vector<std::string> {"A: One Two", "B: One Three Three"}));
}

// Stepping starts from the store's current item and changes it, so the test reads the position
// from the store rather than from the view's selection.
TEST(PlaylistComponent, ArrowKeysStepThroughEntriesAndSongRows)
{
    PlaylistRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    rig.MakeSet();
    // With no row to start from the key is left unhandled, so it can go on to another component.
    EXPECT_FALSE(testkit::gui::PressKey(*rig.view, testkit::gui::MakeKey(juce::KeyPress::upKey)))
        << "nothing is current and nothing selected";
    // Makes One current without a call to the load callback, as the empty list further down
    // confirms.
    rig.store->LoadItem(1, true);
    // Up from row 1 lands on the song row 0, which becomes current but loads nothing.
    EXPECT_TRUE(testkit::gui::PressKey(*rig.view, testkit::gui::MakeKey(juce::KeyPress::upKey)));
    EXPECT_EQ(rig.store->mCurrentItem, 0);
    EXPECT_TRUE(rig.loaded.empty());
    EXPECT_TRUE(testkit::gui::PressKey(*rig.view, testkit::gui::MakeKey(juce::KeyPress::downKey)));
    EXPECT_EQ(rig.store->mCurrentItem, 1);
    ASSERT_EQ(rig.loaded.size(), 1u);
    EXPECT_EQ(fs::path(rig.loaded[0]).filename(), "One");
    // Two steps down from row 1: first to Two at 2, then past song B at 3 to Three at 4.
    EXPECT_TRUE(testkit::gui::PressKey(*rig.view, testkit::gui::MakeKey(juce::KeyPress::downKey)));
    EXPECT_TRUE(testkit::gui::PressKey(*rig.view, testkit::gui::MakeKey(juce::KeyPress::downKey)));
    EXPECT_EQ(rig.store->mCurrentItem, 4) << "the song row is passed";
    EXPECT_TRUE(rig.Row(4).GetToggleState());
}

// The same text popup serves each rename, so title and text have to be read again after each
// ShowRenamePopup().
TEST(PlaylistComponent, RenamesGoThroughThePopupAndReportFailures)
{
    PlaylistRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    rig.MakeSet();
    std::vector<std::string> done;
    rig.view->mRenamePresetDone.connect([&](const std::string& name) { done.push_back(name); });
    // Makes One the loaded entry. The signal connected above is expected only for a rename of this
    // entry.
    rig.store->LoadItem(1, false);

    rig.Row(1).SetForcedHover(true);
    testkit::gui::DoubleClick(rig.Row(1), {10.0f, 10.0f});
    // The double-click posts the opening of the popup, so it is not visible until the queue has
    // been run.
    rig.Drain();
    TextInputPopup& input = rig.Input();
    ASSERT_TRUE(input.isVisible());
    EXPECT_EQ(input.mTitleElement->GetText(), "Rename Preset");
    EXPECT_EQ(input.mTitleIconElement->GetText(), PlaylistComponent::kRenameIcon);
    EXPECT_EQ(input.GetTextBox()->GetText(), "One");
    input.GetTextBox()->SetText("Lead");
    EXPECT_TRUE(input.Accept());
    EXPECT_EQ(rig.FileSongs(), (std::vector<std::string> {"A: Lead Two", "B: Three"}));
    EXPECT_EQ(done, (std::vector<std::string> {"Lead"})) << "the loaded entry was renamed";

    // Row 2 is Two, which is not loaded, so its new name reaches the file but not the signal.
    rig.view->ShowRenamePopup(2);
    rig.Input().GetTextBox()->SetText("Bass");
    EXPECT_TRUE(rig.Input().Accept());
    EXPECT_EQ(done.size(), 1u) << "another entry's rename is not announced";

    // Refused names come back from the store as an error message.
    rig.view->ShowRenamePopup(3);
    EXPECT_EQ(rig.Input().mTitleElement->GetText(), "Rename Song");
    rig.Input().GetTextBox()->SetText("A");
    // Accept() returns true even though the store refuses the name. The refusal shows only in the
    // message popup.
    EXPECT_TRUE(rig.Input().Accept());
    EXPECT_TRUE(rig.Popup().isVisible());
    EXPECT_EQ(rig.Popup().mTitleElement->GetText(), "Error");
    EXPECT_EQ(rig.Popup().mMessageElement->GetText(), "This song already exists");

    // A folder move the file system refuses (a stray link holds the name) shows its text.
    fs::create_symlink(rig.dir.Path() / "nowhere", rig.dir.Path() / "Zorvek/Playlists/Set/Coda");
    rig.Popup().setVisible(false);
    rig.view->ShowRenamePopup(3);
    rig.Input().GetTextBox()->SetText("Coda");
    EXPECT_TRUE(rig.Input().Accept());
    EXPECT_EQ(rig.Popup().mTitleElement->GetText(), "Error");
    // Both errors have the same title, so the message is what tells this one from the one before.
    // Only part of the system's text is compared.
    EXPECT_NE(rig.Popup().mMessageElement->GetText().find("File exists"), std::string::npos)
        << rig.Popup().mMessageElement->GetText();
    // Song B keeps its old name in the file after both refusals, while the earlier renames of the
    // two entries remain.
    EXPECT_EQ(rig.FileSongs(), (std::vector<std::string> {"A: Lead Bass", "B: Three"}));
}

// Starts with no current playlist, to see the new song popup stay closed, and creates the set
// afterwards.
TEST(PlaylistComponent, PlaylistMenuSignalsAndSavesACopyAndTheNewSongPopupNeedsAPlaylist)
{
    PlaylistRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    ScriptedModalRunner runner;
    rig.view->ShowNewSongPopup();
    EXPECT_FALSE(rig.Input().isVisible()) << "no playlist is current";
    rig.MakeSet();
    int exports = 0;
    rig.view->mExportPlaylist.connect([&] { ++exports; });
    rig.view->ShowPlaylistMenu();
    ASSERT_EQ(runner.mMenus.size(), 1u);
    std::vector<std::string> texts;
    for (const auto& item : ScriptedModalRunner::ItemsOf(runner.mMenus[0].mMenu))
        texts.push_back(item.mText);
    EXPECT_EQ(texts,
              (std::vector<std::string> {"Rename Playlist", "Save Playlist As", "Export Playlist", "Delete Playlist"}));
    // Export is passed on as a signal and not carried out by the view, so counting the calls is
    // enough.
    runner.AnswerMenu(3);
    EXPECT_EQ(exports, 1);

    rig.view->ShowPlaylistMenu();
    // Id 2 is Save Playlist As. The copy gets its name from the text popup and then becomes the
    // current playlist, so the new song below goes into the copy.
    runner.AnswerMenu(2);
    ASSERT_TRUE(rig.Input().isVisible());
    EXPECT_EQ(rig.Input().mTitleElement->GetText(), "Save Playlist As");
    EXPECT_EQ(rig.Input().mTitleIconElement->GetText(), PlaylistComponent::kNewIcon);
    rig.Input().GetTextBox()->SetText("Set Copy");
    EXPECT_TRUE(rig.Input().Accept());
    EXPECT_TRUE(rig.store->PlaylistExists("Set Copy"));
    EXPECT_EQ(rig.store->mCurrentPlaylist, "Set Copy") << "the copy is opened";

    rig.view->ShowNewSongPopup();
    EXPECT_EQ(rig.Input().mTitleElement->GetText(), "New Song");
    // "Song 1" is offered because the name is free: the first song was renamed to A in MakeSet().
    // Accepting it unchanged adds an empty song at the end.
    EXPECT_EQ(rig.Input().GetTextBox()->GetText(), "Song 1");
    EXPECT_TRUE(rig.Input().Accept());
    EXPECT_EQ(rig.FileSongs("Set Copy"), (std::vector<std::string> {"A: One Two", "B: Three", "Song 1:"}));
}

// Checks the index arithmetic first and then two real moves. A position is given as the row to
// insert behind, with -1 meaning before the first row.
TEST(PlaylistComponent, DropPositionsFollowRowHalvesAndSongsSnapToBoundaries)
{
    PlaylistRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    rig.MakeSet();
    // y is the pointer height. The other two are the expected index when entries or songs are
    // being dragged.
    struct Case
    {
        int y;
        int entries;
        int songs;
    };
    rig.ClickRow(1);
    // The upper half of a row means behind the previous row, the lower half behind this one: y 25
    // lies in the upper half of row 1 and gives 0, y 35 gives 1. Below the last row the answer
    // stays 4. At y 5 a song may go to -1, but an entry is held at 0, since it must land inside a
    // song.
    for (const Case c : {Case {5, 0, -1}, Case {25, 0, 0}, Case {35, 1, 1}, Case {95, 4, 4}, Case {140, 4, 4}})
    {
        rig.view->mSelectionKind = PlaylistComponent::kEntriesSelected;
        EXPECT_EQ(rig.view->GetRowIndexAt(rig.At(rig.view, c.y), true), c.entries) << c.y;
        rig.view->mSelectionKind = PlaylistComponent::kSongsSelected;
        EXPECT_EQ(rig.view->GetRowIndexAt(rig.At(rig.view, c.y), true), c.songs) << c.y;
    }
    // The loop above ended with songs as the selected kind, which the next checks need. The flag
    // is set by hand because no drag is under way.
    rig.view->mDraggedOver = true;
    // Songs can land only between songs, so the index snaps to an edge. Song A covers rows 0 to 2:
    // y 25 snaps to -1, before it, and y 30 and 35 to 2, behind it. The expected value is in the
    // songs field, and entries is unused here.
    for (const Case c : {Case {25, 0, -1}, Case {30, 0, 2}, Case {35, 0, 2}, Case {95, 0, 4}})
        EXPECT_EQ(rig.view->GetDropIndex(rig.At(rig.view, c.y)), c.songs) << c.y;
    rig.view->mDraggedOver = false;

    // Song B dragged before song A.
    rig.ClickRow(3);
    // Copying the selection and naming the source playlist stand in for the start of a drag, which
    // leaves the same state behind when it comes from the mouse.
    rig.store->CopyItems(rig.view->mSelection);
    rig.view->mDragSourcePlaylist = "Set";
    rig.view->itemDragMove(rig.At(rig.view, 5, PlaylistComponent::kDragDescription));
    EXPECT_TRUE(rig.view->GetDraggingLine().isVisible());
    rig.view->itemDropped(rig.At(rig.view, 5, PlaylistComponent::kDragDescription));
    EXPECT_FALSE(rig.view->GetDraggingLine().isVisible());
    // Song B moves together with its entry, and the rows are up to date without draining the
    // queue.
    EXPECT_EQ(rig.RowTexts(), (std::vector<std::string> {"song B", "Three", "song A", "One", "Two"}));
    EXPECT_EQ(rig.FileSongs(), (std::vector<std::string> {"B: Three", "A: One Two"}));

    // Entry Two dragged after Three.
    rig.ClickRow(4);
    rig.store->CopyItems(rig.view->mSelection);
    rig.view->itemDropped(rig.At(rig.view, 35, PlaylistComponent::kDragDescription));
    EXPECT_EQ(rig.FileSongs(), (std::vector<std::string> {"B: Three Two", "A: One"}));
}

// Drags that come from another preset source are inserted as new entries, in contrast to moves
// inside the view, which are recognised by their own description.
TEST(PlaylistComponent, ForeignDragsMarkTheirSongAndDropIntoIt)
{
    PlaylistRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    rig.MakeSet();
    FakeSource source;
    source.paths = {rig.Preset("Four")};
    EXPECT_TRUE(rig.view->isInterestedInDragSource(rig.At(&source, 35, "ROW_PRESET_DRAG")));
    // The view's own description is refused when the source is some other component.
    EXPECT_FALSE(rig.view->isInterestedInDragSource(rig.At(&source, 35, PlaylistComponent::kDragDescription)));
    // A component that is no preset source has nothing to offer and is refused.
    juce::Component plain;
    EXPECT_FALSE(rig.view->isInterestedInDragSource(rig.At(&plain, 35)));

    // y 35 is the lower half of row 1, so the drop would go behind One in song A. The song's row
    // lights up and the line is drawn at y 39, the last pixel of row 1.
    rig.view->itemDragMove(rig.At(&source, 35, "ROW_PRESET_DRAG"));
    EXPECT_TRUE(rig.Row(0).GetToggleState()) << "the hovered entry's song";
    EXPECT_FALSE(rig.Row(3).GetToggleState());
    EXPECT_TRUE(rig.view->GetDraggingLine().isVisible());
    EXPECT_EQ(rig.view->GetDraggingLine().getY(), 2 * kRowHeight - 1) << "under the hovered row";
    rig.view->itemDragExit(rig.At(&source, 35));
    EXPECT_FALSE(rig.Row(0).GetToggleState());
    EXPECT_FALSE(rig.view->GetDraggingLine().isVisible());

    int drops = 0;
    rig.view->mItemDropped.connect([&] { ++drops; });
    rig.view->itemDragMove(rig.At(&source, 35, "ROW_PRESET_DRAG"));
    rig.view->itemDropped(rig.At(&source, 35, "ROW_PRESET_DRAG"));
    EXPECT_EQ(drops, 1);
    // Four lands behind One, where the line was, and not at the end of the song.
    EXPECT_EQ(rig.FileSongs(), (std::vector<std::string> {"A: One Four Two", "B: Three"}));
    EXPECT_FALSE(rig.view->mDraggedOver);

    // A prepared list is taken over.
    source.mPreparedPresets = {{PresetData(), rig.Preset("Five")}};
    source.mPresetsPrepared = true;
    rig.view->itemDropped(rig.At(&source, 115, "ROW_PRESET_DRAG"));
    // The view empties the source's list and clears its flag, so the same presets are not handed
    // over twice.
    EXPECT_FALSE(source.mPresetsPrepared);
    EXPECT_TRUE(source.mPreparedPresets.empty());
    EXPECT_EQ(rig.FileSongs(), (std::vector<std::string> {"A: One Four Two", "B: Three Five"}));
}

TEST(PlaylistComponent, ADropOnAnotherTargetStillEndsTheDragOverTheView)
{
    // The toolkit sends no exit to the target a drag was last moved over when the drop lands on another one;
    // the end of the drag takes the drag-over state back, so the next click loads.
    PlaylistRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    rig.MakeSet();
    // ViewComp passes the end of a drag down to the components below it, so the root is placed
    // under one for this test.
    DeclarativeUI::ViewComp host("root");
    host.setSize(400, 300);
    host.addAndMakeVisible(rig.gui->mRoot);
    FakeSource source;
    source.paths = {rig.Preset("Four")};
    const auto over = rig.At(&source, 35, "ROW_PRESET_DRAG");
    rig.view->itemDragMove(over);
    ASSERT_TRUE(rig.view->mDraggedOver);
    // Called directly, in place of the toolkit ending a drag that was dropped elsewhere. No
    // itemDragExit is sent before it.
    host.dragOperationEnded(over);
    EXPECT_FALSE(rig.view->mDraggedOver);
    EXPECT_FALSE(rig.view->GetDraggingLine().isVisible());
    EXPECT_FALSE(rig.Row(0).GetToggleState());
    rig.ClickRow(2);
    EXPECT_EQ(rig.loaded.size(), 1u);
    // The root belongs to the GUI and the host is a local that is destroyed before the rig, so the
    // two are separated while both exist.
    host.removeChildComponent(&rig.gui->mRoot);
}

// Uses onMouseDrag() directly to pin down the threshold, then looks at what a started drag leaves
// for a drop target to read.
TEST(PlaylistComponent, DraggingOutStartsPastTheThresholdAndOffersTheSelectedEntries)
{
    PlaylistRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    rig.MakeSet();
    DragHost host;
    host.setSize(400, 300);
    host.addAndMakeVisible(rig.gui->mRoot);
    rig.ClickRow(1);
    // Sends a drag event for a row that was pressed at (10, 10) and has moved dx pixels to the
    // right, with the left button held.
    const auto dragTo = [&](int row, float dx, juce::ModifierKeys mods) {
        testkit::gui::MouseOptions options;
        options.modifiers = mods.withFlags(juce::ModifierKeys::leftButtonModifier);
        options.dragged = true;
        options.downAt = juce::Point<float>(10.0f, 10.0f);
        rig.view->onMouseDrag(&rig.Row(row), testkit::gui::MakeMouseEvent(rig.Row(row), {10.0f + dx, 10.0f}, options));
    };
    dragTo(4, 6.0f, {});
    EXPECT_EQ(rig.view->mSelection, (std::set<int32_t> {1})) << "six pixels are not a drag";
    // Seven pixels start the drag. Row 4 was not selected, and with ctrl it joins row 1 where it
    // would otherwise not be added to it.
    dragTo(4, 7.0f, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ(rig.view->mSelection, (std::set<int32_t> {1, 4})) << "ctrl adds the dragged row";
    EXPECT_EQ(rig.view->mDragSourcePlaylist, "Set");
    // Starting the drag also copies the selection to the store's clipboard, which a drop inside
    // the view then works from.
    ASSERT_EQ(rig.store->mClipboard.size(), 2u);
    EXPECT_EQ(rig.view->GetDraggedPresetCount(), 2);
    EXPECT_EQ(fs::path(rig.view->GetFirstPresetPath()).filename(), "One");
    const auto presets = rig.view->GetDraggedPresets();
    ASSERT_EQ(presets.size(), 2u);
    // Presets are offered in row order, so One comes first and Three second, whichever row was
    // grabbed.
    EXPECT_EQ(presets[1].first.mId.mName, "Three");

    int top = -1;
    const juce::Image image = rig.view->MakeDragImage(4, top);
    // The image holds just the two selected rows, 40 pixels together, without the rows between
    // them. top receives the offset of the grabbed row: row 4 is drawn second and so starts at 20.
    EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 300, 2 * kRowHeight));
    EXPECT_EQ(top, kRowHeight);
    for (int y = 0; y < image.getHeight(); ++y)
        EXPECT_LE(image.getPixelAt(150, y).getAlpha(), 179);
    // Two rows of 1500 would make an image 3000 high, which has to be cut to the limit.
    for (int i : {1, 4})
        rig.Row(i).setSize(300, 1500);
    EXPECT_EQ(rig.view->MakeDragImage(4, top).getHeight(), PlaylistComponent::kMaxDragImageHeight);
    rig.gui->mRoot.getParentComponent()->removeChildComponent(&rig.gui->mRoot);

    // Songs carry no presets.
    rig.ClickRow(0);
    EXPECT_EQ(rig.view->GetDraggedPresetCount(), 0);
    EXPECT_EQ(rig.view->GetFirstPresetPath(), "");
    EXPECT_TRUE(rig.view->GetDraggedPresets().empty());
}

// Queued calls may run after their targets are destroyed, so they must check for that before using
// the view, the store or the browser.
TEST(PlaylistComponent, PostedWorkDoesNothingOnceTheViewAndTheBrowserAreGone)
{
    PlaylistRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    rig.MakeSet();
    rig.Row(1).SetForcedHover(true);
    // Queues the opening of the rename popup, and the reload below queues work of the store's own,
    // so both kinds are waiting.
    testkit::gui::DoubleClick(rig.Row(1), {10.0f, 10.0f});
    rig.store->ReloadPlaylists();
    ASSERT_GE(rig.posted.size(), 2u);
    // The queue is a member of the rig and survives both resets, so the calls run with nothing
    // left behind them.
    rig.gui.reset();
    rig.store.reset();
    rig.Drain();
    // There is no state left to compare; coming this far without a crash is the result.
    SUCCEED();
}
