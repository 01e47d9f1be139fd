// The GUI test programs run on a virtual X display with JUCE's GUI services started.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// After the test framework, whose names the X headers' macros would replace.
#include <X11/Xlib.h>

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

// A program's first connection often comes just as the previous program's last one closes: the display takes it.
TEST(GuiTestDisplay, AConnectionRightAfterTheLastOneClosedIsAccepted)
{
    for (int round = 0; round < 1000; ++round)
    {
        ::Display* last = XOpenDisplay(nullptr);
        ASSERT_NE(last, nullptr) << "round " << round;
        XSync(last, False);
        XCloseDisplay(last);
        ::Display* next = XOpenDisplay(nullptr);
        ASSERT_NE(next, nullptr) << "round " << round;
        XCloseDisplay(next);
    }
}
