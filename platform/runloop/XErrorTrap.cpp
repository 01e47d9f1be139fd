// Drops X errors that arrive on the plug-in's own connections and passes those of other
// connections to the handler that was there before. Xlib keeps one error handler for the whole
// process, so Handle sorts errors by connection: it compares the display with the toolkit's
// current one and with a small table of private ones. Install and AddPrivateDisplay fill these in,
// and whichever comes first puts Handle in place.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/runloop/XErrorTrap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <mutex>
#include <string>

namespace platform::XErrorTrap
{
namespace
{
constexpr int kLoggedErrors = 10;

// Serialises installing and removing. Handle never takes it and reads only atomics, as Xlib may
// call it on any thread that uses a connection.
std::mutex gInstallMutex;
std::atomic<XErrorHandler> gPrevious {nullptr};
std::atomic<::Display*> gOwnDisplay {nullptr};
constexpr int kPrivateDisplays = 4;
std::atomic<::Display*> gPrivateDisplays[kPrivateDisplays] {};
std::atomic<bool> gInstalled {false};
std::atomic<int> gDropped {0};
std::atomic<Logger> gLogger {nullptr};

bool IsOurs(::Display* display)
{
    // Empty slots hold null, so a null display would match one of them.
    if (display == nullptr)
        return false;
    if (display == gOwnDisplay.load())
        return true;
    for (const auto& entry : gPrivateDisplays)
        if (entry.load() == display)
            return true;
    return false;
}

int Handle(::Display* display, XErrorEvent* event)
{
    if (!IsOurs(display))
    {
        // Not ours: as the handler before ours would have.
        const XErrorHandler previous = gPrevious.load();
        return previous != nullptr ? previous(display, event) : 0;
    }
    const int count = ++gDropped;
    // The tenth error still gets a line, with the closing note; from the eleventh on they are only
    // counted.
    if (const Logger logger = gLogger.load(); logger != nullptr && count <= kLoggedErrors)
        logger("X error " + std::to_string(event->error_code) + " for request " + std::to_string(event->request_code) +
               "." + std::to_string(event->minor_code) + " on resource " + std::to_string(event->resourceid) +
               " ignored" + (count == kLoggedErrors ? "; further X errors are not logged" : ""));
    return 0;
}
} // namespace

void Install(Logger logger)
{
    const std::lock_guard<std::mutex> lock(gInstallMutex);
    gLogger.store(logger);
    juce::XWindowSystem* system = juce::XWindowSystem::getInstance();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    // Taken again at every call: the toolkit closes its connection with its last window and opens a new one at
    // the next opening.
    gOwnDisplay.store(display);
    if (gInstalled.load())
        return;
    // Under Xlib's lock, so that no error is being handled on another thread while the handler changes.
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    gPrevious.store(XSetErrorHandler(&Handle));
    gInstalled.store(true);
}

void AddPrivateDisplay(void* opened)
{
    auto* display = static_cast<::Display*>(opened);
    if (display == nullptr)
        return;
    const std::lock_guard<std::mutex> lock(gInstallMutex);
    for (auto& entry : gPrivateDisplays)
    {
        ::Display* expected = nullptr;
        // A failed exchange writes the slot's content into expected, hence a fresh null for each
        // slot.
        if (entry.compare_exchange_strong(expected, display))
            break;
    }
    if (!gInstalled.load())
    {
        gPrevious.store(XSetErrorHandler(&Handle));
        gInstalled.store(true);
    }
}

void RemovePrivateDisplay(void* opened)
{
    auto* display = static_cast<::Display*>(opened);
    for (auto& entry : gPrivateDisplays)
    {
        ::Display* expected = display;
        // Clears just the slots that hold this display, including a second one if it was added
        // twice.
        entry.compare_exchange_strong(expected, nullptr);
    }
}

void Remove()
{
    const std::lock_guard<std::mutex> lock(gInstallMutex);
    if (!gInstalled.load())
        return;
    const XErrorHandler previous = gPrevious.load();
    // Xlib tells the current handler only by replacing it, so the swap comes first and is undone
    // if the handler was not ours.
    const XErrorHandler current = XSetErrorHandler(previous);
    if (current != &Handle)
    {
        // Installed over ours: it stays, and may go on calling ours.
        XSetErrorHandler(current);
        // gInstalled stays true, so a later Install cannot record as previous a handler that calls
        // ours, which would make the two call each other endlessly.
        return;
    }
    gInstalled.store(false);
    gOwnDisplay.store(nullptr);
}

int DroppedErrors()
{
    return gDropped.load();
}
} // namespace platform::XErrorTrap
