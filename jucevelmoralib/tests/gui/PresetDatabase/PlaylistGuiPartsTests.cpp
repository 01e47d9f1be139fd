// The product's playlist parts ("gui_xml/gui-playlists.xml") build over a real library and store, and a
// playlist made from the browser's selection shows its songs and entries in the tree, the menu and the stage.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/NewPlaylistButton.h"
#include "jucevelmoralib/src/UserPresets/PlaylistComponent.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistLivePanel.h"
#include "jucevelmoralib/src/UserPresets/PlaylistsMenu.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"

#include "../BrowserTestSupport.h"
#include "MessagePopupFixture.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/GuiFromXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

using namespace JuceVelmoraLib;

namespace
{
// The components of a description file, without its root.
std::string ComponentsOf(const std::string& file)
{
    // A file that cannot be opened yields no text, so neither tag is found and the result is an
    // empty string, which the test asserts against.
    std::ifstream in(std::filesystem::path(ZORVEK_RESOURCES_DIR) / file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t begin = all.find("<components>");
    const size_t end = all.find("</components>");
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    // The opening tag is 12 characters long. With it at 5 and the closing tag at 40, this takes 23
    // characters from 17, ending just before the closing tag.
    return all.substr(begin + 12, end - begin - 12);
}
} // namespace

TEST(PlaylistGuiParts, TheProductPartsBuildAndShowANewPlaylist)
{
    testkit::TempDir dir;
    dbtest::ScopedProgramData programData;
    auto owned = dbtest::StartBrowser(dir.Path());
    PresetBrowserController* browser = owned.get();
    // The last callback runs the function it is given at once, on the calling thread, so the test
    // needs no waiting between a step and its checks.
    auto store = std::make_unique<PlaylistController>(
        &browser->GetModel(), nullptr, browser, true, [](const std::string&) { return true; },
        [](std::function<void()> call) {
            call();
            return true;
        });
    browser->SetPlaylist(store.get());
    const std::string parts = ComponentsOf("gui_xml/gui-playlists.xml");
    ASSERT_FALSE(parts.empty());
    auto gui = std::make_unique<testkit::gui::GuiFromXml>(2400, 1600);
    // The parts use the product's icon font.
    std::filesystem::create_directories(gui->mFolder.Path() / "fonts");
    std::filesystem::copy_file(std::filesystem::path(ZORVEK_RESOURCES_DIR) / "fonts/Velmora.ttf",
                               gui->mFolder.Path() / "fonts/Velmora.ttf");
    // Ownership moves to the preset manager before Build, so the parts are created with the
    // controller already in place. From here on owned is null and the raw pointer browser is the
    // way to reach it.
    gui->mPresets.SetPresetBrowserController(std::move(owned));
    ASSERT_TRUE(gui->Build("<gui><components>" + testfixtures::MessagePopupElement() +
                           testfixtures::TextInputPopupElement() + parts + "</components></gui>"))
        << gui->mBuilder.GetLastError();
    auto* tree = dynamic_cast<PlaylistComponent*>(gui->mBuilder.FindComponent("Playlist"));
    auto* menu = dynamic_cast<PlaylistsMenu*>(gui->mBuilder.FindComponent(PlaylistsMenu::kGuiName));
    auto* button = dynamic_cast<NewPlaylistButton*>(gui->mBuilder.FindComponent("New Playlist Button"));
    auto* stage = dynamic_cast<PlaylistLivePanel*>(gui->mBuilder.FindComponent("Live Playlist Panel"));
    // A cast gives null both for a missing name and for a component of another class, so this
    // stops the test before any of the four is dereferenced.
    ASSERT_TRUE(tree != nullptr && menu != nullptr && button != nullptr && stage != nullptr);

    PresetData current;
    const std::string path = dbtest::WriteBankPreset(*browser, dir.Path(), "Opener", "Sub Bass");
    ASSERT_TRUE(PresetData::ReadPresetFile(path, gui->mPresets.GetCurrentPresetForEdit(), 0));
    // This only opens the name prompt; the playlist appears once Accept runs below. Nothing is
    // typed in between, so the expected "Playlist 1" is the name the prompt suggests.
    button->CreatePlaylistFromBrowserSelection();
    auto* input = dynamic_cast<TextInputPopup*>(gui->mBuilder.FindComponent("TextInputPopup"));
    ASSERT_TRUE(input != nullptr && input->isVisible());
    EXPECT_TRUE(input->Accept());
    ASSERT_EQ(menu->GetItemCount(), 1);
    EXPECT_EQ(menu->GetItems()[0]->GetText(), "Playlist 1");
    // The console selects by position; a position past the list opens nothing.
    {
        testkit::LogCapture capture("playlists debug\n");
        // With one playlist the only valid position is 0, so 1 is the first one past the end. This
        // runs before the valid selection, while an empty current playlist still proves that
        // nothing was opened.
        menu->SelectPlaylist(1);
        EXPECT_EQ(capture.Containing("GetPlaylist() called with argument 1 ").size(), 1u);
    }
    EXPECT_TRUE(store->mCurrentPlaylist.empty());
    menu->SelectPlaylist(0);
    EXPECT_EQ(store->mCurrentPlaylist, "Playlist 1");
    // Two items fit one song and its one entry, the same counts the stage is checked for below.
    ASSERT_EQ(tree->GetItemCount(), 2);
    EXPECT_EQ(gui->mBuilder.FindComponent("Playlist Current Playlist Name")->GetText(), "Playlist 1");
    ASSERT_EQ(stage->GetSongEntries().size(), 1u);
    ASSERT_EQ(stage->GetLiveComponent()->GetEntries().size(), 1u);
    EXPECT_EQ(stage->GetLiveComponent()->GetEntries()[0]->GetText(), "Opener");
    // The GUI goes first because its widgets and the browser, which holds a bare pointer to the
    // store, must not outlive the store.
    gui.reset();
    store.reset();
}
