// The product GUI's preset browser page, built from the product's description over a real populated library:
// where the preset database is open it shows the library, its bank list narrows the list and a row click picks
// that row's preset; without a browser controller the page is left out and the rest still builds.
#include "jucevelmoralib/src/PresetBrowser/EditableButton.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/PresetBrowser/PresetInfoViewer.h"
#include "jucevelmoralib/src/PresetBrowser/PresetsResultListHeader.h"
#include "jucevelmoralib/src/PresetBrowser/SmartFilledComponent.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "FilledListItems.h"
#include "MessagePopupFixture.h"
#include "PresetLibraryGui.h"
#include "testkit/ConsolePresetLibrary.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace
{
// The page between its two comments in the product GUI.
std::string BrowserPageBlock()
{
    const std::filesystem::path resources = ZORVEK_RESOURCES_DIR;
    std::ifstream file(resources / "zorvek3_vst3_gui.xml");
    const std::string gui((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t begin = gui.find("<!-- The preset browser page,");
    const std::string endMark = "<!-- End of the preset browser page. -->";
    const size_t end = gui.find(endMark);
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    return gui.substr(begin, end + endMark.size() - begin);
}

// The product GUI's connection of the signal, as it stands there.
std::string ProductConnection(const std::string& signal)
{
    std::ifstream file(std::filesystem::path(ZORVEK_RESOURCES_DIR) / "zorvek3_vst3_gui.xml");
    for (std::string line; std::getline(file, line);)
        if (line.find("<connect ") != std::string::npos && line.find("signal=\"" + signal + "\"") != std::string::npos)
            return line;
    return {};
}

// The shipped fonts beside the description, for the header's glyphs, and the playlist parts the page includes.
void CopyResources(testkit::gui::WidgetFromXml& gui)
{
    const std::filesystem::path resources = ZORVEK_RESOURCES_DIR;
    std::filesystem::create_directories(gui.mGui.mFolder.Path() / "fonts");
    for (const auto& font : std::filesystem::directory_iterator(resources / "fonts"))
        std::filesystem::copy_file(font.path(), gui.mGui.mFolder.Path() / "fonts" / font.path().filename());
    std::filesystem::create_directories(gui.mGui.mFolder.Path() / "gui_xml");
    std::filesystem::copy_file(resources / "gui_xml/gui-playlists.xml",
                               gui.mGui.mFolder.Path() / "gui_xml/gui-playlists.xml");
}
} // namespace

TEST(ProductBrowserPageBlock, ThePageShowsTheLibraryAndItsBankListNarrowsIt)
{
    const std::string block = BrowserPageBlock();
    ASSERT_FALSE(block.empty());
    testkit::gui::WidgetFromXml gui(2400, 1520);
    CopyResources(gui);
    consoletest::ConsolePresetLibrary library(12, ZORVEK_SQLITE_SHIM, &gui.mGui.mPresets);
    gui.mGui.mPresets.SetPresetBrowserController(std::move(library.browser));
    // The product's syntax version, which its included parts share.
    const std::string countConnection = ProductConnection("NumSelectedText");
    ASSERT_FALSE(countConnection.empty());
    // The search bar's dialog lies in the preset toolbar's part of the product GUI.
    ASSERT_TRUE(gui.mGui.Build(R"(<gui syntax_version="2"><components>)" + testfixtures::MessagePopupElement() + block +
                               testfixtures::DialogElement() + "</components><actions>" + countConnection +
                               "</actions></gui>"))
        << gui.Error();
    auto* browser = gui.Find<JuceVelmoraLib::PresetBrowser>("Browser");
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(gui.Find("BrowserOpen"), nullptr);
    ASSERT_NE(gui.Find("BrowserPage"), nullptr);
    EXPECT_FALSE(gui.Find("BrowserPage")->isVisible()) << "the page waits for its button";
    JuceVelmoraLib::PresetBrowserController& controller = *browser->GetController();
    // The header's count shows in its label from the start.
    auto* count = gui.Find("PRL Count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->GetText(), JuceVelmoraLib::PresetsResultListHeader::CountText(
                                    0, static_cast<int>(controller.GetModel().GetResultList().size())));
    controller.RefreshPresetList(true, true);
    ASSERT_NE(browser->GetResultList(), nullptr);
    EXPECT_EQ(browser->GetResultList()->GetRowCount(), 12);
    EXPECT_EQ(count->GetText(), "12 presets");

    // The bank list holds the library's 12 banks (of 40 names, 12 presets: Bank 0 to Bank 11).
    controller.UpdateSmartFilledControllers(false);
    auto* banks = gui.Find<JuceVelmoraLib::SmartFilledComponent>("List Packs Filter");
    ASSERT_NE(banks, nullptr);
    ASSERT_TRUE(testfixtures::ClickItemNamed(*banks, "Bank 5"));
    ASSERT_EQ(browser->GetResultList()->GetRowCount(), 1);
    EXPECT_EQ(controller.GetModel().GetResultList()[0].mId.mPackName, "Bank 5");
    EXPECT_EQ(count->GetText(), "1 preset");

    // A click on the row makes its preset the one to load.
    auto& list = *browser->GetResultList();
    testkit::gui::Click(list,
                        {static_cast<float>(list.getWidth()) / 2.0f, 0.5f * static_cast<float>(list.RowHeight())});
    EXPECT_EQ(controller.GetModel().GetCurrentIndex(), 0);
    EXPECT_EQ(controller.GetModel().GetCurrentPath(), controller.GetModel().GetResultList()[0].mFilePath);
    EXPECT_NE(gui.Find<JuceVelmoraLib::PresetInfoViewer>("PresetInfo"), nullptr);
}

TEST(ProductBrowserPageBlock, WithoutABrowserControllerThePageIsLeftOut)
{
    const std::string block = BrowserPageBlock();
    ASSERT_FALSE(block.empty());
    testkit::gui::WidgetFromXml gui(2400, 1520);
    CopyResources(gui);
    ASSERT_TRUE(gui.Build(testfixtures::MessagePopupElement() + block +
                          R"(<label title="AfterThePage" x="0" y="0" w="10" h="10"/>)"))
        << gui.Error();
    EXPECT_EQ(gui.Find("Browser"), nullptr);
    EXPECT_EQ(gui.Find("BrowserOpen"), nullptr);
    EXPECT_NE(gui.Find("AfterThePage"), nullptr);
}
