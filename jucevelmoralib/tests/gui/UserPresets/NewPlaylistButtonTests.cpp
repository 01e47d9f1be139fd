// The new-playlist button over a real library and store: the proposed name, an empty playlist with its first
// song from a click, a refused name keeping the popup open, a playlist from dropped presets and one from the
// current preset.
#include "jucevelmoralib/src/UserPresets/NewPlaylistButton.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"

#include "jucevelmoralib/src/Json/PlaylistFile.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistComponent.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "../BrowserTestSupport.h"
#include "FakePresetDragSource.h"
#include "MessagePopupFixture.h"
#include "PresetLibraryGui.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace JuceVelmoraLib;

namespace
{
// Has to match text-color-hover in the XML of ButtonRig, as the drag test compares the button's
// text colour with it.
const juce::Colour kHoverText(0xFFFF0000u);

using FakeSource = testfixtures::FakePresetDragSource;

// The slot is looked up by name and called with the signature void(). A missing slot ends this
// helper alone and not the test that called it, since ASSERT returns from the function it stands
// in.
void CallSlot(DeclarativeUI::SmartComponent& component, const std::string& name)
{
    DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(component.GetSlot(name, entry)) << name;
    (*entry.GetSlotCallable<void()>())();
}

struct ButtonRig
{
    ButtonRig()
    {
        // The rig keeps a raw pointer, as the browser controller itself moves into gui->mPresets
        // below. The store needs the controller and its model, and the controller is told about
        // the store before the XML builds the button.
        auto browser = dbtest::StartBrowser(dir.Path());
        controller = browser.get();
        store = std::make_unique<PlaylistController>(
            &controller->GetModel(), nullptr, controller, true, [](const std::string&) { return true; },
            [](std::function<void()>) { return true; });
        controller->SetPlaylist(store.get());
        gui = std::make_unique<testkit::gui::GuiFromXml>(400, 300);
        gui->mPresets.SetPresetBrowserController(std::move(browser));
        built = gui->Build("<gui><components>" + testfixtures::MessagePopupElement() +
                           testfixtures::TextInputPopupElement() +
                           R"(<newplaylistbutton title="New" x="0" y="0" w="100" h="30" text="New")"
                           R"( text-color="#FFFFFFFF" text-color-hover="#FFFF0000"/></components></gui>)");
        button = dynamic_cast<NewPlaylistButton*>(gui->mBuilder.FindComponent("New"));
    }

    // The views go first, as they work with the store. The folder is the first member and so is
    // destroyed last, after everything that may still use its files.
    ~ButtonRig()
    {
        gui.reset();
        store.reset();
    }

    std::string Preset(const std::string& name)
    {
        return dbtest::WriteBankPreset(*controller, dir.Path(), name, "Sub Bass");
    }
    // Loads the playlist afresh by its name, so a test sees what was stored and not what the
    // button holds. Each song becomes one text: "Song 1: Acid Drone" with two presets, and "Song
    // 1:" with nothing after the colon when it is empty.
    std::vector<std::string> Songs(const std::string& playlist)
    {
        PlaylistFile file(playlist, "Zorvek", controller, &controller->GetModel(), true, false);
        std::vector<std::string> songs;
        for (const auto& song : file.mData.songs)
        {
            std::string text = song.name + ":";
            for (const auto& entry : song.presets)
                text += " " + entry.name;
            songs.push_back(text);
        }
        return songs;
    }
    // This and Popup dereference the cast without a check, so the tests assert rig.built before
    // they use them.
    TextInputPopup& Input() { return *dynamic_cast<TextInputPopup*>(gui->mBuilder.FindComponent("TextInputPopup")); }
    MessagePopup& Popup() { return *dynamic_cast<MessagePopup*>(gui->mBuilder.FindComponent("MessagePopup")); }

    testkit::TempDir dir;
    dbtest::ScopedProgramData programData;
    PresetBrowserController* controller = nullptr;
    std::unique_ptr<PlaylistController> store;
    std::unique_ptr<testkit::gui::GuiFromXml> gui;
    bool built = false;
    NewPlaylistButton* button = nullptr;
};
} // namespace

TEST(NewPlaylistButton, ProposesTheFirstFreeNumberedName)
{
    ButtonRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    ASSERT_NE(rig.button, nullptr);
    EXPECT_EQ(rig.button->MakeDefaultName(), "Playlist 1");
    std::string error;
    std::string second = "Playlist 2";
    ASSERT_TRUE(rig.store->CreatePlaylist(second, error, false, {})) << error;
    // The lowest free number wins, not the highest plus one: with only 2 taken the proposal stays
    // 1, and with 1 and 2 taken it becomes 3.
    EXPECT_EQ(rig.button->MakeDefaultName(), "Playlist 1");
    std::string first = "Playlist 1";
    ASSERT_TRUE(rig.store->CreatePlaylist(first, error, false, {})) << error;
    EXPECT_EQ(rig.button->MakeDefaultName(), "Playlist 3");
}

TEST(NewPlaylistButton, AClickMakesAnEmptyPlaylistWithItsFirstSongAndARefusedNameKeepsThePopup)
{
    ButtonRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    rig.button->SetForcedHover(true);
    testkit::gui::Click(*rig.button, {10.0f, 10.0f});
    TextInputPopup& input = rig.Input();
    ASSERT_TRUE(input.isVisible());
    EXPECT_EQ(input.mTitleElement->GetText(), "New Playlist");
    EXPECT_EQ(input.GetTextBox()->GetText(), "Playlist 1");

    // On a file system ".." means the parent folder, and it is refused as a name: Accept returns
    // false, the error popup gets its title and the store has no such playlist.
    input.GetTextBox()->SetText("..");
    EXPECT_FALSE(input.Accept()) << "the popup stays for another name";
    EXPECT_EQ(rig.Popup().mTitleElement->GetText(), "Error");
    EXPECT_FALSE(rig.store->PlaylistExists(".."));

    input.GetTextBox()->SetText("Gig");
    EXPECT_TRUE(input.Accept());
    EXPECT_EQ(rig.Songs("Gig"), (std::vector<std::string> {"Song 1:"}));

    // A taken name is numbered by the store.
    rig.button->CreatePlaylistWithPresets({});
    rig.Input().GetTextBox()->SetText("Gig");
    EXPECT_TRUE(rig.Input().Accept());
    // A taken name is not a refused one: Accept returned true above, and the second playlist
    // exists under its own name next to the first.
    EXPECT_TRUE(rig.store->PlaylistExists("Gig (1)"));
}

TEST(NewPlaylistButton, DroppedPresetsBecomeTheNewPlaylistAndTheHoverLookWaitsForTheDragEnd)
{
    ButtonRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    FakeSource source;
    source.paths = {rig.Preset("Acid"), rig.Preset("Drone")};
    const juce::DragAndDropTarget::SourceDetails details(juce::var("ROW_PRESET_DRAG"), &source, {5, 5});
    EXPECT_TRUE(rig.button->isInterestedInDragSource(details));
    juce::Component plain;
    EXPECT_FALSE(rig.button->isInterestedInDragSource({juce::var(), &plain, {5, 5}}));
    const juce::Colour normal = rig.button->TextElement().GetTextColour();

    rig.button->itemDragEnter(details);
    EXPECT_EQ(rig.button->TextElement().GetTextColour(), kHoverText);
    rig.button->itemDragExit(details);
    // There are two separate states here: mDragOver follows the exit at once, while the hover
    // colour lasts until the DragEnded slot runs.
    EXPECT_FALSE(rig.button->mDragOver);
    EXPECT_EQ(rig.button->TextElement().GetTextColour(), kHoverText) << "until the drag ends";
    CallSlot(*rig.button, "DragEnded");
    EXPECT_EQ(rig.button->TextElement().GetTextColour(), normal);

    // The second drag ends in a drop, which restores the colour by itself, without a DragEnded
    // call. The drop then asks for a name, and accepting the proposal stores the presets in the
    // order of the source's paths.
    rig.button->itemDragEnter(details);
    rig.button->itemDragMove(details);
    rig.button->itemDropped(details);
    EXPECT_EQ(rig.button->TextElement().GetTextColour(), normal);
    ASSERT_TRUE(rig.Input().isVisible());
    EXPECT_TRUE(rig.Input().Accept());
    EXPECT_EQ(rig.Songs("Playlist 1"), (std::vector<std::string> {"Song 1: Acid Drone"}));

    // Last moved over the button, dropped on another target: the toolkit sends no exit, the drag's end does and
    // gives the source its own cursor back.
    DeclarativeUI::ViewComp host("root");
    // The host only borrows the rig's root as a child for this part and does not own it, so the
    // root is taken out again before the host goes out of scope.
    host.addAndMakeVisible(rig.gui->mRoot);
    rig.button->itemDragEnter(details);
    rig.button->itemDragMove(details);
    // Checked before the drag ends, so that the normal cursor afterwards proves a change and not
    // just an untouched default.
    ASSERT_TRUE(source.getMouseCursor() == juce::MouseCursor(juce::MouseCursor::CopyingCursor));
    host.dragOperationEnded(details);
    EXPECT_FALSE(rig.button->mDragOver);
    EXPECT_TRUE(source.getMouseCursor() == juce::MouseCursor(juce::MouseCursor::NormalCursor));
    host.removeChildComponent(&rig.gui->mRoot);
}

TEST(NewPlaylistButton, TheToolbarSlotUsesTheCurrentPresetWithoutAMultipleSelection)
{
    ButtonRig rig;
    ASSERT_TRUE(rig.built) << rig.gui->mBuilder.GetLastError();
    const std::string path = rig.Preset("Current");
    // Fills the current preset from the file. This rig builds no preset browser and so has no
    // selected rows, which leaves the slot with the current preset.
    ASSERT_TRUE(PresetData::ReadPresetFile(path, rig.gui->mPresets.GetCurrentPresetForEdit(), 0));
    CallSlot(*rig.button, "NewPlaylistFromToolbar");
    ASSERT_TRUE(rig.Input().isVisible());
    EXPECT_TRUE(rig.Input().Accept());
    EXPECT_EQ(rig.Songs("Playlist 1"), (std::vector<std::string> {"Song 1: Current"}));
}

TEST(NewPlaylistButton, TheToolbarSlotTakesEverySelectedRowOfTheBrowser)
{
    testfixtures::PresetLibraryGui library;
    auto& controller = *dynamic_cast<PresetBrowserController*>(library.Manager().FindPresetBrowserController());
    // The store is declared after the library and is destroyed before it. The controller must not
    // keep a pointer to it, so the end of the test clears the views and then sets the playlist
    // back to null.
    PlaylistController store(
        &controller.GetModel(), nullptr, &controller, true, [](const std::string&) { return true; },
        [](std::function<void()>) { return true; });
    controller.SetPlaylist(&store);
    ASSERT_TRUE(library.gui.Build(testfixtures::MessagePopupElement() + testfixtures::TextInputPopupElement() +
                                  testfixtures::BrowserElement() +
                                  R"(<newplaylistbutton title="New" x="0" y="0" w="100" h="30" text="New"/>)"))
        << library.gui.Error();
    auto* browser = library.gui.Find<PresetBrowser>("Browser");
    auto* button = library.gui.Find<NewPlaylistButton>("New");
    ASSERT_TRUE(browser != nullptr && button != nullptr);
    controller.RefreshPresetList(true, true);
    ASSERT_EQ(browser->GetResultList()->GetRowCount(), 3);

    // Rows 0 and 2: the playlist holds those two presets, in row order, and not the current preset.
    browser->GetResultList()->SetSelectedRows({0, 2}, false);
    // The names come from the model's result list and are not written out here, so the check holds
    // whatever order the list is sorted in.
    std::vector<std::string> expected;
    for (const int row : {0, 2})
        expected.push_back(controller.GetModel().GetResultList()[static_cast<size_t>(row)].mId.mName);
    CallSlot(*button, "NewPlaylistFromToolbar");
    auto* input = library.gui.Find<TextInputPopup>("TextInputPopup");
    ASSERT_TRUE(input != nullptr && input->isVisible());
    EXPECT_TRUE(input->Accept());
    PlaylistFile file("Playlist 1", "Zorvek", &controller, &controller.GetModel(), true, false);
    ASSERT_EQ(file.mData.songs.size(), 1u);
    std::vector<std::string> names;
    for (const auto& entry : file.mData.songs[0].presets)
    {
        names.push_back(entry.name);
        // The stored path is relative to the library folder and has to bring its own leading
        // separator, as the two strings are joined as they are.
        EXPECT_TRUE(std::filesystem::is_regular_file(library.dir.Path().string() + entry.path)) << entry.path;
    }
    EXPECT_EQ(names, expected);
    // The views go before the store and the browser controller they use.
    library.gui.mGui.mRoot.ClearNamedChildren();
    controller.SetPlaylist(nullptr);
}
