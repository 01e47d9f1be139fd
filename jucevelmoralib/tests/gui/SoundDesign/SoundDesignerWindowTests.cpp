// The sound-designer window on the virtual display: where it opens, its pages in both modes, the refresh
// button following the page, the content layout, replacing an open window, and closing it while an import
// waits for the message-manager lock.
#include "jucevelmoralib/src/SoundDesign/SoundDesignerWindow.h"

#include "jucevelmoralib/src/SoundDesign/TabExport.h"
#include "jucevelmoralib/src/SoundDesign/TabUtils.h"
#include "testkit/SoundDesignerLibrary.h"
#include "testkit/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace JuceVelmoraLib;
using namespace JuceVelmoraLib::SoundDesignManager;
using sdtest::Good;

namespace
{
MainDisplayQuery Display(int width, int height)
{
    return [width, height] { return std::optional<juce::Rectangle<int>>({0, 0, width, height}); };
}

struct Opener
{
    sdtest::Library library {{Good("One")}};
    std::unique_ptr<SoundDesignerWindow> slot;
};

std::vector<std::string> PageNames(SoundDesignerWindow& window)
{
    std::vector<std::string> names;
    for (const juce::String& name : window.mTab->getTabNames())
        names.push_back(name.toStdString());
    return names;
}
} // namespace

TEST(SoundDesignerWindow, ItOpensCentredOnTheMainDisplayWithItsThreePagesAndStaysOnTop)
{
    Opener opener;
    EXPECT_FALSE(OpenSoundDesignerWindow(opener.slot, &opener.library.manager, false,
                                         [] { return std::optional<juce::Rectangle<int>>(); }));
    EXPECT_EQ(opener.slot, nullptr) << "no main display, no window";

    ASSERT_TRUE(OpenSoundDesignerWindow(opener.slot, &opener.library.manager, false, Display(2560, 1400)));
    SoundDesignerWindow& window = *opener.slot;
    EXPECT_EQ(window.getName(), juce::String("Sound Design Manager"));
    EXPECT_EQ(window.getBounds(), juce::Rectangle<int>(800, 88, 960, 1225));
    EXPECT_TRUE(window.isAlwaysOnTop());
    EXPECT_TRUE(window.isResizable());
    EXPECT_EQ(window.getContentComponent(), window.mContent.get());
    EXPECT_EQ(PageNames(window), (std::vector<std::string> {"Validation", "Utilities", "Export"}));
    EXPECT_EQ(window.mTab->getOrientation(), juce::TabbedButtonBar::TabsAtLeft);
    EXPECT_EQ(window.mTab->getTabBarDepth(), 40);
    EXPECT_NE(dynamic_cast<TabPresetValidator*>(window.mTab->getTabContentComponent(0)), nullptr);
    EXPECT_NE(dynamic_cast<TabUtils*>(window.mTab->getTabContentComponent(1)), nullptr);
    EXPECT_NE(dynamic_cast<TabExport*>(window.mTab->getTabContentComponent(2)), nullptr);
    EXPECT_EQ(window.mController->mInfoBar, window.mInfoBar.get());

    // The refresh button follows the page.
    juce::TextButton& refresh = window.mToolbar->mRefreshButton;
    EXPECT_EQ(window.mController->mActiveTab.load(), 0);
    EXPECT_TRUE(refresh.isVisible());
    EXPECT_EQ(refresh.getButtonText(), juce::String("Validate/Refresh"));
    window.mTab->setCurrentTabIndex(1);
    EXPECT_EQ(window.mController->mActiveTab.load(), 1);
    EXPECT_FALSE(refresh.isVisible());
    window.mTab->setCurrentTabIndex(2);
    EXPECT_EQ(window.mController->mActiveTab.load(), 2);
    EXPECT_FALSE(refresh.isVisible());
    refresh.setButtonText("something else");
    window.mTab->setCurrentTabIndex(0);
    EXPECT_TRUE(refresh.isVisible());
    EXPECT_EQ(refresh.getButtonText(), juce::String("Validate/Refresh"));

    // Opening again replaces the window and its controller; the close button empties the slot.
    juce::Component::SafePointer<SoundDesignerWindow> first(opener.slot.get());
    opener.slot->mController->mPackName = "Acid Lines";
    ASSERT_TRUE(OpenSoundDesignerWindow(opener.slot, &opener.library.manager, true, Display(1920, 1040)));
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(opener.slot->mController->mPackName, "") << "a fresh controller";
    EXPECT_EQ(opener.slot->getBounds(), juce::Rectangle<int>(600, 65, 720, 910));
    EXPECT_FALSE(opener.slot->isAlwaysOnTop()) << "the opener's flag keeps it off the top";
    opener.slot->closeButtonPressed();
    EXPECT_EQ(opener.slot, nullptr);
}

TEST(SoundDesignerWindow, InValidatorModeOnlyTheValidationPageIsThere)
{
    Opener opener;
    opener.library.manager.mValidator = true;
    ASSERT_TRUE(OpenSoundDesignerWindow(opener.slot, &opener.library.manager, true, Display(1920, 1040)));
    EXPECT_EQ(PageNames(*opener.slot), std::vector<std::string> {"Validation"});
    EXPECT_TRUE(opener.slot->mToolbar->mRefreshButton.isVisible());
}

TEST(SoundDesignerWindow, TheContentStacksToolbarPagesAndInfoBar)
{
    Opener opener;
    ASSERT_TRUE(OpenSoundDesignerWindow(opener.slot, &opener.library.manager, true, Display(1920, 1040)));
    SoundDesignerWindow& window = *opener.slot;
    ContentWindow& content = *window.mContent;
    content.setSize(720, 880);
    EXPECT_EQ(window.mToolbar->getBounds(), juce::Rectangle<int>(0, 0, 720, 27));
    EXPECT_EQ(window.mTab->getBounds(), juce::Rectangle<int>(0, 27, 720, 817));
    EXPECT_EQ(window.mInfoBar->getBounds(), juce::Rectangle<int>(0, 844, 720, 36));
    content.setSize(720, 20);
    EXPECT_EQ(window.mToolbar->getHeight(), 0);
    EXPECT_EQ(window.mInfoBar->getHeight(), 0);
    EXPECT_EQ(window.mTab->getBounds(), juce::Rectangle<int>(0, 0, 720, 20));
    juce::Image image(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g(image);
    content.paint(g);
    EXPECT_EQ(image.getPixelAt(5, 5), juce::Colour(0xFF1B1B20));
}

TEST(SoundDesignerWindow, ClosingItWhileAnImportWaitsForTheLockReturnsAtOnce)
{
    Opener opener;
    ASSERT_TRUE(OpenSoundDesignerWindow(opener.slot, &opener.library.manager, true, Display(1920, 1040)));
    SoundDesignerModeController& controller = *opener.slot->mController;
    controller.mImportFilePath = (opener.library.dir.Path() / "bank.zbk").string();
    controller.StartTask([&controller] { controller.ImportAsDefaultBank(); }, true);
    // This thread delivers no message, so the import keeps waiting for the lock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (controller.GetStatus().mKind != Busy && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(controller.GetStatus().mKind, Busy);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(controller.GetTaskState(), Running);

    const auto start = std::chrono::steady_clock::now();
    opener.slot->closeButtonPressed();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(opener.slot, nullptr);
    EXPECT_LT(elapsed, std::chrono::seconds(1));
    // What the abandoned lock request left in the queue is harmless now.
    testkit::gui::PumpMessagesFor(20);
}
