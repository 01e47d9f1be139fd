#pragma once
// The window manager of a check's display: openbox while the check runs, when no manager owns the display.
// Include it after the other headers: Xlib's macros would break them.

#include "tools/vst3-editor-check/HostKit.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace hostkit
{
// How long a program waits for its display to take a connection.
constexpr int kDisplayPatienceMs = 5000;

// The display of DISPLAY, or null when none answers within patienceMs. A virtual display whose last client has
// just gone resets, and refuses a connection made meanwhile.
inline ::Display* OpenDisplay(int patienceMs)
{
    ::Display* display = nullptr;
    WaitUntil([&] { return (display = XOpenDisplay(nullptr)) != nullptr; }, patienceMs);
    return display;
}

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
        // openbox owns the selection early in its start and drops a map request that comes before it has
        // started: the command it runs once started marks the file.
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        mStartedFile = (error ? std::filesystem::path("/tmp") : folder) /
                       ("openbox-started-" + std::to_string(getpid()) + "-" + std::to_string(NextNumber()));
        std::filesystem::remove(mStartedFile, error);
        std::string quoted = "'";
        for (const char c : mStartedFile.string())
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        const std::string startup = "touch " + quoted + "'";
        const pid_t parent = getpid();
        mStarted = true;
        mStartedAt = std::chrono::steady_clock::now();
        mPid = fork();
        if (mPid == 0)
        {
            // Ends with this process, however it ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
            execlp("openbox", "openbox", "--sm-disable", "--startup", startup.c_str(), static_cast<char*>(nullptr));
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
        if (mStarted)
        {
            std::error_code ignored;
            std::filesystem::remove(mStartedFile, ignored);
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether a manager owns the display's selection, waiting until the one started here has started.
    bool Ready()
    {
        return WaitUntil([this] { return (Owned() && HasStarted()) || Exited(); }, mPatienceMs) && Owned() &&
               HasStarted();
    }

    ::Display* Display() const { return mDisplay; }

    // What the display's manager and the window are at: for a message when the window does not show.
    std::string Describe(::Window window)
    {
        std::string text = "display " + std::string(DisplayString(mDisplay));
        const ::Window owner = XGetSelectionOwner(mDisplay, mSelection);
        text += owner != 0 ? ", selection owner " + Hex(owner) : ", no selection owner";
        if (mStarted)
        {
            text += ", openbox started here " +
                    std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - mStartedAt)
                                       .count()) +
                    " ms ago";
            text += mPid > 0 ? " as " + std::to_string(mPid) + " (" + ProcessState(mPid) + ")"
                             : " (ended, status " + std::to_string(mEndStatus) + ")";
            text += HasStarted() ? ", done starting" : ", still starting";
        }
        else
            text += ", no openbox started here";
        const long managerPid = RootCardinal("_OPENBOX_PID");
        text += managerPid > 0 ? ", the display's openbox " + std::to_string(managerPid) + " (" +
                                     ProcessState(static_cast<pid_t>(managerPid)) + ")"
                               : ", no openbox on the display";
        XWindowAttributes root {};
        XGetWindowAttributes(mDisplay, DefaultRootWindow(mDisplay), &root);
        text += (root.all_event_masks & SubstructureRedirectMask) != 0 ? ", the root's maps redirected"
                                                                       : ", the root's maps not redirected";
        XWindowAttributes attributes {};
        if (XGetWindowAttributes(mDisplay, window, &attributes) == 0)
            return text + ", no window";
        static const char* const kMapStates[] = {"unmapped", "unviewable", "viewable"};
        text += ", the window ";
        text += attributes.map_state >= 0 && attributes.map_state <= 2 ? kMapStates[attributes.map_state] : "?";
        ::Window rootWindow = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(mDisplay, window, &rootWindow, &parent, &children, &count) != 0)
        {
            if (children != nullptr)
                XFree(children);
            text += parent == rootWindow ? " on the root" : " in frame " + Hex(parent);
        }
        const long state = WindowState(window);
        static const char* const kStates[] = {"withdrawn", "normal", "?", "iconic"};
        text += state < 0 ? ", no WM_STATE" : std::string(", WM_STATE ") + (state <= 3 ? kStates[state] : "?");
        return text;
    }

private:
    bool Owned() { return XGetSelectionOwner(mDisplay, mSelection) != 0; }
    bool HasStarted() const
    {
        std::error_code ignored;
        return !mStarted || std::filesystem::exists(mStartedFile, ignored);
    }
    static int NextNumber()
    {
        static int number = 0;
        return ++number;
    }
    bool Exited()
    {
        if (mPid <= 0)
            return false;
        int status = 0;
        if (waitpid(mPid, &status, WNOHANG) != mPid)
            return false;
        std::fprintf(stderr, "openbox ended (status %d): is it installed (tools/install-deps.sh)?\n", status);
        mPid = -1;
        mEndStatus = status;
        return true;
    }
    // A process's state letter from /proc (R, S, D, T, Z...), "gone" when it has ended.
    std::string ProcessState(pid_t pid)
    {
        if (pid == mPid && Exited())
            return "ended, status " + std::to_string(mEndStatus);
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return "gone";
        const size_t close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() ? "state " + line.substr(close + 2, 1) : "state ?";
    }
    // The first 32-bit item of a window's property of that name and type, or -1 when it has none.
    long FirstItem(::Window window, const char* name, long length, Atom type)
    {
        const Atom atom = XInternAtom(mDisplay, name, True);
        if (atom == 0)
            return -1;
        Atom actualType = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        long value = -1;
        if (XGetWindowProperty(mDisplay, window, atom, 0, length, False, type == None ? atom : type, &actualType,
                               &format, &items, &after, &data) == Success &&
            data != nullptr && format == 32 && items >= 1)
            value = *reinterpret_cast<long*>(data);
        if (data != nullptr)
            XFree(data);
        return value;
    }
    long RootCardinal(const char* name) { return FirstItem(DefaultRootWindow(mDisplay), name, 1, XA_CARDINAL); }
    // WM_STATE's type is its own atom.
    long WindowState(::Window window) { return FirstItem(window, "WM_STATE", 2, None); }
    static std::string Hex(::Window window)
    {
        char text[24];
        std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(window));
        return text;
    }

    ::Display* mDisplay;
    int mPatienceMs;
    Atom mSelection = 0;
    pid_t mPid = -1;
    bool mStarted = false;
    std::filesystem::path mStartedFile;
    std::chrono::steady_clock::time_point mStartedAt;
    int mEndStatus = 0;
};

// A 1280 x 900 host window named name, mapped on the display's root; atTop asks the manager to place it at the
// screen's top left. failure is empty when the manager showed it within patienceMs, else says why not.
inline ::Window MapHostWindow(WindowManager& manager, const char* name, int patienceMs, bool atTop,
                              std::string& failure)
{
    ::Display* display = manager.Display();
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
    const bool mapped = WaitUntil(
        [&] {
            XWindowAttributes attributes {};
            XGetWindowAttributes(display, window, &attributes);
            return attributes.map_state == IsViewable;
        },
        patienceMs);
    failure = mapped ? "" : "the host window never showed (" + manager.Describe(window) + ")";
    return window;
}
} // namespace hostkit
