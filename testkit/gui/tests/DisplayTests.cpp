// The GUI test programs run on a virtual X display with JUCE's GUI services started.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

TEST(GuiTestDisplay, DesktopHasAMainDisplay)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_GT(display->totalArea.getWidth(), 0);
}

TEST(GuiTestDisplay, WindowOnTheDesktopGetsAPeer)
{
    juce::Component window;
    window.setSize(64, 32);
    window.addToDesktop(0);
    window.setVisible(true);
    EXPECT_TRUE(window.isOnDesktop());
    EXPECT_NE(window.getPeer(), nullptr);
    window.removeFromDesktop();
}
