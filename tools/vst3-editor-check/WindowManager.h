#pragma once
// The window manager of a check's display: openbox while the check runs, when no manager owns the display.
// Include it after the other headers: Xlib's macros would break them.

#include "tools/vst3-editor-check/HostKit.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace hostkit
{
class WindowManager
{
public:
    // patienceMilliseconds: how long Ready waits for the manager started here.
    WindowManager(::Display* display, int patienceMilliseconds) : mDisplay(display), mPatienceMs(patienceMilliseconds)
    {
        const std::string name = "WM_S" + std::to_string(DefaultScreen(display));
        mSelection = XInternAtom(display, name.c_str(), False);
        if (Owned())
        {
            std::printf("note: a window manager already runs on the display\n");
            return;
        }
        const pid_t parent = getpid();
        mPid = fork();
        if (mPid == 0)
        {
            // Ends with this process, however it ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~WindowManager()
    {
        if (mPid > 0)
        {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether a manager owns the display's selection, waiting for the one started here.
    bool Ready()
    {
        return WaitUntil([this] { return Owned() || Exited(); }, mPatienceMs) && Owned();
    }

private:
    bool Owned() { return XGetSelectionOwner(mDisplay, mSelection) != 0; }
    bool Exited()
    {
        if (mPid <= 0)
            return false;
        int status = 0;
        if (waitpid(mPid, &status, WNOHANG) != mPid)
            return false;
        std::fprintf(stderr, "openbox ended (status %d): is it installed (tools/install-deps.sh)?\n", status);
        mPid = -1;
        return true;
    }

    ::Display* mDisplay;
    int mPatienceMs;
    Atom mSelection = 0;
    pid_t mPid = -1;
};

// A 1280 x 900 host window named name, mapped on the display's root; atTop asks the manager to place it at the
// screen's top left. mapped tells whether the manager showed it within patienceMs.
inline ::Window MapHostWindow(::Display* display, const char* name, int patienceMs, bool atTop, bool& mapped)
{
    const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1280, 900, 0, 0, 0);
    XStoreName(display, window, name);
    if (atTop)
    {
        XSizeHints placement {};
        placement.flags = USPosition;
        XSetWMNormalHints(display, window, &placement);
    }
    XMapWindow(display, window);
    XSync(display, False);
    mapped = WaitUntil(
        [&] {
            XWindowAttributes attributes {};
            XGetWindowAttributes(display, window, &attributes);
            return attributes.map_state == IsViewable;
        },
        patienceMs);
    return window;
}
} // namespace hostkit
