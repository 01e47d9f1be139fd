// The host window of the editor checks shows under the window manager they start, however soon it is mapped
// after the manager took the display, round after round on the same display.
#include "tools/vst3-editor-check/HostKit.h"

#include <gtest/gtest.h>

#include <string>

// Last: Xlib's macros would break the headers above.
#include "tools/vst3-editor-check/WindowManager.h"

namespace
{
constexpr int kPatienceMs = 20000;
constexpr int kRounds = 12;

TEST(HostWindow, ShowsWhenMappedRightAfterItsWindowManagerStarted)
{
    for (int round = 0; round < kRounds; ++round)
    {
        // The last round's connections are gone: the display may be resetting.
        ::Display* display = hostkit::OpenDisplay(hostkit::kDisplayPatienceMs);
        ASSERT_NE(display, nullptr) << "round " << round << ": no display answers";
        {
            hostkit::WindowManager manager(display, kPatienceMs);
            ASSERT_TRUE(manager.Ready()) << "round " << round << ": no window manager";
            std::string failure;
            const ::Window window = hostkit::MapHostWindow(manager, "host_window_test", kPatienceMs, round % 2 == 0,
                                                           failure);
            EXPECT_EQ(failure, "") << "round " << round;
            XDestroyWindow(display, window);
            XSync(display, False);
        }
        XCloseDisplay(display);
        if (HasFailure())
            return;
    }
}
} // namespace
