// A connection of the plug-in's own (the OpenGL driver's warm-up opens one on a worker) keeps its errors from
// the host's handler while it is registered; any other connection's errors reach the host's handler.
#include "platform/runloop/XErrorTrap.h"

#include <gtest/gtest.h>

#include <atomic>

// After the test framework, whose names the X headers' macros would replace.
#include <X11/Xlib.h>

namespace
{
std::atomic<int> gHostErrors {0};

int HostHandler(::Display*, XErrorEvent*)
{
    ++gHostErrors;
    return 0;
}

// A request the server refuses: mapping a window that does not exist.
void Refused(::Display* display)
{
    XMapWindow(display, static_cast<::Window>(0x7ffffff0));
    XSync(display, False);
}
} // namespace

TEST(XErrorTrap, APrivateConnectionsErrorsAreDroppedUntilItIsRemoved)
{
    ::Display* mine = XOpenDisplay(nullptr);
    ::Display* host = XOpenDisplay(nullptr);
    if (mine == nullptr || host == nullptr)
        GTEST_SKIP() << "no test display";
    const XErrorHandler before = XSetErrorHandler(&HostHandler);
    gHostErrors = 0;

    platform::XErrorTrap::AddPrivateDisplay(mine);
    const int dropped = platform::XErrorTrap::DroppedErrors();
    Refused(mine);
    EXPECT_EQ(gHostErrors.load(), 0);
    EXPECT_EQ(platform::XErrorTrap::DroppedErrors(), dropped + 1);
    Refused(host);
    EXPECT_EQ(gHostErrors.load(), 1) << "another connection's error goes to the handler before ours";

    platform::XErrorTrap::RemovePrivateDisplay(mine);
    Refused(mine);
    EXPECT_EQ(gHostErrors.load(), 2);

    platform::XErrorTrap::Remove();
    XSetErrorHandler(before);
    XCloseDisplay(host);
    XCloseDisplay(mine);
}
