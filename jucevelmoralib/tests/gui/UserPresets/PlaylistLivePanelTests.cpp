// The live stage panel over a real library and store: song and preset entries of the current playlist,
// keys, slots and clicks that step through presets and songs, the four text signals, the playlist chooser,
// and following loads made elsewhere.
#include "jucevelmoralib/src/UserPresets/PlaylistLivePanel.h"

#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include "../BrowserTestSupport.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;
using testkit::gui::ScriptedModalRunner;

namespace
{
// A name that GetSlot doesn't know fails the test here and stops just this helper, since
// ASSERT_TRUE returns from CallSlot and not from the calling test.
void CallSlot(DeclarativeUI::SmartComponent& component, const std::string& name)
{
    DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(component.GetSlot(name, entry)) << name;
    (*entry.GetSlotCallable<void()>())();
}

// Wires a browser controller, a playlist store and a panel built from XML. Loads are recorded
// instead of performed, and calls the store posts wait in a queue until Drain runs them, so a test
// can check what happens at once and what happens later.
struct LiveRig
{
    LiveRig()
    {
        // The raw pointer stays valid after the unique_ptr moves into the gui further down,
        // because the move changes the owner and not the object.
        auto browser = dbtest::StartBrowser(dir.Path());
        controller = browser.get();
        store = std::make_unique<PlaylistController>(
            &controller->GetModel(), nullptr, controller, true,
            [this](const std::string& path) {
                // The preset folder is a fresh temporary one, so just the file name is kept and
                // the tests can compare against plain names such as "One".
                loaded.push_back(fs::path(path).filename().string());
                return true;
            },
            [this](std::function<void()> call) {
                posted.push_back(std::move(call));
                return true;
            });
        controller->SetPlaylist(store.get());
        std::string error;
        std::string name = "Set";
        // The finished playlist numbers its song rows and presets in one sequence: 0 is song A, 1
        // is One, 2 is Two, 3 is song B and 4 is Three. Item numbers in the tests count this way.
        EXPECT_TRUE(store->CreatePlaylist(name, error, false, {Preset("One"), Preset("Two")})) << error;
        // Presets given at creation land in a song called "Song 1", which becomes A here.
        EXPECT_TRUE(store->RenameSong("Set", "Song 1", "A", error)) << error;
        EXPECT_TRUE(store->AddSong("Set", "B", error, false)) << error;
        store->AddPresetToSong(Preset("Three"), "Set", "B");
        std::string other = "Other";
        EXPECT_TRUE(store->CreatePlaylist(other, error, false, {Preset("Four")})) << error;
        // The calls posted while the playlists were made run now, before a panel exists.
        Drain();
        gui = std::make_unique<testkit::gui::GuiFromXml>(500, 300);
        // The controller has to be in place before Build, since nothing after it connects the new
        // components to the store.
        gui->mPresets.SetPresetBrowserController(std::move(browser));
        built = gui->Build(
            R"(<gui><components>)"
            R"(<zoomablecomponent title="Playlist Live Viewport" x="0" y="0" w="200" h="60" attached_comp="Live" zooming="0">)"
            R"(<liveplaylistpanel title="Live" x="0" y="0" w="200" h="60" item-height="40" item-text-x-pos="5")"
            R"( item-text-color-active="#FF00FF00" item-text-color-inactive="#FFFFFFFF" item-bg-color-active="#FF0000FF")"
            R"( item-hover-color="#FF808080"/></zoomablecomponent>)"
            R"(<zoomablecomponent title="Playlist Content Viewport" x="200" y="0" w="200" h="100")"
            R"( attached_comp="Live Playlist Component" zooming="0">)"
            R"(<liveplaylistcomponent title="Live Playlist Component" x="0" y="0" w="200" h="100" item-height="30")"
            R"( item-bg-color-active="#FF0000FF" item-hover-color="#FF808080"/></zoomablecomponent>)"
            R"(<smartcomponent title="Stage Choose Playlist Menu Button" x="400" y="0" w="50" h="20"/>)"
            R"(</components></gui>)");
        panel = dynamic_cast<PlaylistLivePanel*>(gui->mBuilder.FindComponent("Live"));
        // Signal() dereferences the panel, so connecting has to be skipped without one. The tests
        // assert on built or panel themselves, because ASSERT macros can't be used in a
        // constructor.
        if (panel == nullptr)
            return;
        for (const char* signal :
             {"song-name-changed", "preset-name-changed", "preset-comments-changed", "song-preset-name-changed"})
            Signal(signal).connect([this, signal](const std::string& text) { texts[signal] = text; });
    }

    // The gui goes first because it holds the panel that works on the store. Doing it here also
    // means texts is still alive if a signal fires during teardown; as the last member it would
    // otherwise be destroyed before the gui.
    ~LiveRig()
    {
        gui.reset();
        store.reset();
    }

    // A name that matches none of the three comparisons yields the combined song and preset
    // signal.
    DeclarativeUI::Signal<void(const std::string&)>& Signal(const std::string& name)
    {
        if (name == "song-name-changed")
            return panel->mSongNameChanged;
        if (name == "preset-name-changed")
            return panel->mPresetNameChanged;
        if (name == "preset-comments-changed")
            return panel->mPresetCommentsChanged;
        return panel->mSongPresetNameChanged;
    }
    std::string Preset(const std::string& name)
    {
        return dbtest::WriteBankPreset(*controller, dir.Path(), name, "Sub Bass");
    }
    // Also runs calls that are posted by the calls it runs. Each one leaves the queue before it is
    // invoked, so the queue then holds just the work still waiting.
    void Drain()
    {
        while (!posted.empty())
        {
            auto call = std::move(posted.front());
            posted.pop_front();
            call();
        }
    }
    // An asterisk stands for a toggled entry, so one comparison covers texts, order and marking:
    // {"One*", "Two"} means that One is marked as played.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : panel->GetLiveComponent()->GetEntries())
            names.push_back(entry->GetText() + (entry->GetToggleState() ? "*" : ""));
        return names;
    }
    std::vector<std::string> Songs() const
    {
        std::vector<std::string> names;
        for (const auto& entry : panel->GetSongEntries())
            names.push_back(entry->GetText() + (entry->GetToggleState() ? "*" : ""));
        return names;
    }
    // No real pointer is over the component, so the hover state is forced before the simulated
    // click.
    void Click(DeclarativeUI::SmartComponent& component)
    {
        component.SetForcedHover(true);
        testkit::gui::Click(component, {5.0f, 5.0f});
    }
    // Returns whether the panel consumed the key, not whether something was loaded.
    bool Key(int code) { return testkit::gui::PressKey(*panel, testkit::gui::MakeKey(code)); }
    void Open(const std::string& playlist)
    {
        store->SetCurrentPlaylist(playlist);
        Drain();
    }

    // Declared first and so destroyed last: the folder outlives the store and the gui that use its
    // files.
    testkit::TempDir dir;
    dbtest::ScopedProgramData programData;
    PresetBrowserController* controller = nullptr;
    std::deque<std::function<void()>> posted;
    std::vector<std::string> loaded;
    std::unique_ptr<PlaylistController> store;
    std::unique_ptr<testkit::gui::GuiFromXml> gui;
    bool built = false;
    PlaylistLivePanel* panel = nullptr;
    std::map<std::string, std::string> texts;
};
} // namespace

TEST(PlaylistLivePanel, ShowsTheSongsAndThePresetsOfTheSongOnShow)
{
    LiveRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    ASSERT_NE(rig.panel, nullptr);
    rig.Open("Set");
    // With nothing loaded yet, the first song is on show and marked, while neither of its presets
    // is.
    EXPECT_EQ(rig.Songs(), (std::vector<std::string> {"A*", "B"}));
    EXPECT_EQ(rig.Entries(), (std::vector<std::string> {"One", "Two"}));
    EXPECT_EQ(rig.texts["song-name-changed"], "A");
    EXPECT_TRUE(rig.panel->isVisible());
    // Two songs of item-height 40 make 80, which replaces the h="60" of the XML.
    EXPECT_EQ(rig.panel->getHeight(), 80);
    EXPECT_EQ(rig.panel->GetSongEntries()[1]->getBounds(), juce::Rectangle<int>(0, 40, 200, 40));
    EXPECT_EQ(rig.panel->GetLiveComponent()->GetEntries()[1]->getBounds(), juce::Rectangle<int>(0, 30, 200, 30));
    // The font size follows the item height: 0.44 * 40 = 17.6.
    EXPECT_FLOAT_EQ(rig.panel->GetSongEntries()[0]->TextElement().GetFontSize(), 0.44f * 40.0f);
    EXPECT_FLOAT_EQ(rig.panel->GetSongEntries()[0]->TextElement().GetBounds().getX(), 5.0f);
}

TEST(PlaylistLivePanel, KeysAndSlotsStepThroughPresetsAndSongsAndTheTextsFollow)
{
    LiveRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    rig.Open("Set");
    // The recorded load never replaces the current preset, so the comment expected in the text
    // signal is planted here.
    rig.gui->mPresets.GetCurrentPresetForEdit().mId.mComment = "warm";
    EXPECT_FALSE(rig.Key(juce::KeyPress::leftKey));
    EXPECT_TRUE(rig.Key(juce::KeyPress::upKey)) << "consumed even when nothing moves";
    EXPECT_TRUE(rig.loaded.empty());

    // Item 1 is One, as item 0 is the row of song A. The panel isn't told directly and has to
    // follow the store.
    ASSERT_TRUE(rig.store->LoadItem(1, false)); // a load made elsewhere
    rig.Drain();
    EXPECT_EQ(rig.Entries(), (std::vector<std::string> {"One*", "Two"}));
    EXPECT_EQ(rig.texts["preset-name-changed"], "One");
    EXPECT_EQ(rig.texts["preset-comments-changed"], "warm");
    EXPECT_EQ(rig.texts["song-preset-name-changed"], "A : One");

    // Both presses come before a drain, so the second already starts from Two. It passes over item
    // 3, the row of song B, and loads Three.
    EXPECT_TRUE(rig.Key(juce::KeyPress::downKey));
    EXPECT_TRUE(rig.Key(juce::KeyPress::downKey));
    rig.Drain();
    EXPECT_EQ(rig.loaded, (std::vector<std::string> {"One", "Two", "Three"}));
    EXPECT_EQ(rig.panel->mShownSong, 1) << "the loaded preset's song comes on show";
    EXPECT_EQ(rig.Songs(), (std::vector<std::string> {"A", "B*"}));
    EXPECT_EQ(rig.Entries(), (std::vector<std::string> {"Three*"}));
    EXPECT_EQ(rig.texts["song-preset-name-changed"], "B : Three");

    // Up from the first preset of a later song loads the last preset before it.
    EXPECT_TRUE(rig.Key(juce::KeyPress::upKey));
    EXPECT_EQ(rig.loaded.back(), "Two");
    rig.Drain();
    EXPECT_EQ(rig.texts["song-preset-name-changed"], "A : Two");

    // Stepping to a song loads its first preset, and the load is recorded before any drain.
    CallSlot(*rig.panel, "next-song");
    EXPECT_EQ(rig.loaded.back(), "Three");
    const size_t loads = rig.loaded.size();
    CallSlot(*rig.panel, "next-song");
    EXPECT_EQ(rig.loaded.size(), loads) << "no song after the last";
    CallSlot(*rig.panel, "previous-song");
    // Going back by song lands on the first preset of A, whereas the up key from the same place
    // landed on Two.
    EXPECT_EQ(rig.loaded.back(), "One");
    EXPECT_EQ(rig.panel->mShownSong, 0);
    CallSlot(*rig.panel, "previous-song");
    // The one extra load is the step back to One; this second call added none.
    EXPECT_EQ(rig.loaded.size(), loads + 1) << "no song before the first";
    CallSlot(*rig.panel, "next-preset");
    EXPECT_EQ(rig.loaded.back(), "Two");
    CallSlot(*rig.panel, "previous-preset");
    EXPECT_EQ(rig.loaded.back(), "One");

    // Up from the first preset of the first song: onto the song row, nothing loaded.
    const size_t before = rig.loaded.size();
    EXPECT_TRUE(rig.Key(juce::KeyPress::upKey));
    // One is item 1, so the key moves to item 0, the row of song A, which has no preset to load.
    EXPECT_EQ(rig.store->mCurrentItem, 0);
    EXPECT_EQ(rig.loaded.size(), before);
    rig.store->mCurrentItem = 0;
    EXPECT_TRUE(rig.Key(juce::KeyPress::upKey));
    EXPECT_EQ(rig.loaded.size(), before);
}

TEST(PlaylistLivePanel, ClicksLoadPresetsAndSongsAndTheChooserOpensAnotherPlaylist)
{
    LiveRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    // Has to exist before the chooser is clicked, as it captures the menu and answers it in place
    // of a user.
    ScriptedModalRunner runner;
    rig.Open("Set");
    rig.Click(*rig.panel->GetLiveComponent()->GetEntries()[1]);
    EXPECT_EQ(rig.loaded, (std::vector<std::string> {"Two"}));
    rig.Click(*rig.panel->GetSongEntries()[1]);
    // The single load is still Two from the preset click, which needed no drain.
    EXPECT_EQ(rig.loaded.size(), 1u) << "a song click waits for the current event to end";
    rig.Drain();
    EXPECT_EQ(rig.loaded.back(), "Three");
    EXPECT_EQ(rig.Songs(), (std::vector<std::string> {"A", "B*"}));

    auto* chooser = rig.gui->mBuilder.FindComponent("Stage Choose Playlist Menu Button");
    rig.Click(*chooser);
    ASSERT_EQ(runner.mMenus.size(), 1u);
    const auto items = ScriptedModalRunner::ItemsOf(runner.mMenus[0].mMenu);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].mText, "Set");
    EXPECT_TRUE(items[0].mTicked);
    // Menu ids count from 1 in list order, so answering 2 picks "Other".
    EXPECT_EQ(items[1].mId, 2);
    runner.AnswerMenu(1);
    EXPECT_EQ(rig.loaded.size(), 2u) << "the current playlist again reloads nothing";
    rig.Click(*chooser);
    runner.AnswerMenu(2);
    rig.Drain();
    EXPECT_EQ(rig.store->mCurrentPlaylist, "Other");
    // Opening another playlist from the chooser also loads its first preset.
    EXPECT_EQ(rig.loaded.back(), "Four");
}

TEST(PlaylistLivePanel, ASelectionInAnotherSongWaitsForThatSongAndColoursOnlyItsEntry)
{
    LiveRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    rig.Open("Set");
    // The same value as item-hover-color in the rig's XML; a selected entry is painted with it
    // too.
    const juce::Colour hover(0xFF808080u);
    rig.store->SelectItem(4, false); // Three, in song B
    // Three has no entry while song A is on show, so the scroll to it is kept until song B
    // appears.
    EXPECT_TRUE(rig.panel->mPendingScroll);
    for (const auto& entry : rig.panel->GetLiveComponent()->GetEntries())
        EXPECT_NE(entry->Background().GetColour(), hover) << "song A's entries stay unmarked";
    // Shows song B without loading anything, as the empty load list below confirms.
    rig.panel->SelectSong(1, false);
    EXPECT_FALSE(rig.panel->mPendingScroll);
    EXPECT_EQ(rig.panel->GetLiveComponent()->GetEntries()[0]->Background().GetColour(), hover);
    EXPECT_TRUE(rig.loaded.empty());

    // An empty playlist empties both columns.
    std::string error;
    std::string empty = "Empty";
    ASSERT_TRUE(rig.store->CreatePlaylist(empty, error, false, {})) << error;
    rig.Open("Empty");
    EXPECT_TRUE(rig.panel->GetSongEntries().empty());
    EXPECT_TRUE(rig.panel->GetLiveComponent()->GetEntries().empty());
    EXPECT_FALSE(rig.panel->isVisible()) << "a hidden strip";
    EXPECT_EQ(rig.panel->getHeight(), 1);
    // The text was "A" after opening "Set", so an empty one means the signal fired again for the
    // playlist without songs.
    EXPECT_EQ(rig.texts["song-name-changed"], "");
}

TEST(PlaylistLivePanel, ThePlayedPresetIsMarkedByItsPlaceInTheSongWhenAnEarlierRecordHasNoEntry)
{
    LiveRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    rig.Open("Set");
    // Song A's first record has lost its file: no entry stands for it, so "Two" is the column's first entry.
    rig.store->mSongs[0].presets[0].filePath.clear();
    // The record was changed behind the store's back, so the panel has to be told by hand to
    // rebuild its entries.
    rig.panel->OnContentChanged();
    ASSERT_EQ(rig.Entries(), (std::vector<std::string> {"Two"}));
    // The lost record still counts as item 1, so Two is second in the song but first in the
    // column. Using its place in the song as an index into the column would miss it.
    rig.store->mCurrentItem = 2; // "Two", the second preset of song A
    rig.panel->OnCurrentItemChanged(2);
    EXPECT_EQ(rig.Entries(), (std::vector<std::string> {"Two*"}));
    EXPECT_EQ(rig.texts["preset-name-changed"], "Two");

    const juce::Colour hover(0xFF808080u);
    // With no played item left, the colour checked below can come from the selection alone.
    rig.store->mCurrentItem = -1;
    rig.panel->OnCurrentItemChanged(-1);
    rig.panel->OnSelectionChanged(2);
    EXPECT_EQ(rig.panel->GetLiveComponent()->GetEntries()[0]->Background().GetColour(), hover);
}
