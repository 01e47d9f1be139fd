// The main of every GUI test program: JUCE's GUI services for the whole run, and X errors logged instead of
// ending the process, so a test that provokes one fails on its own checks.
#include "platform/SharedLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace
{
int LogXError(Display* display, XErrorEvent* event)
{
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof(text));
    std::fprintf(stderr, "X error %d (%s), request %d.%d\n", int(event->error_code), text, int(event->request_code),
                 int(event->minor_code));
    return 0;
}

#if defined(__SANITIZE_ADDRESS__)
// Mesa unloads its software driver when the toolkit closes the display, and the blocks the driver still holds then
// show up in the leak check with no module to name. Held open for the whole run, the driver stays mapped and its
// blocks stay reachable, so the leak check can run on every GUI test. The driver lies in the "dri" folder beside
// the system's X library.
platform::SharedLibrary* gSoftwareDriver = nullptr;

void KeepTheSoftwareDriverLoaded()
{
    const std::string x11 = platform::ModuleFileOf(reinterpret_cast<const void*>(&XOpenDisplay));
    if (x11.empty() || x11 == platform::ExecutableFile())
    {
        std::fprintf(stderr, "the X library's folder is unknown: Mesa's software driver is not kept loaded\n");
        return;
    }
    const std::string driver = x11.substr(0, x11.find_last_of('/') + 1) + "dri/swrast_dri.so";
    // Never closed (a static object would close it at exit, before the leak check): the driver stays until the
    // process ends.
    gSoftwareDriver = new platform::SharedLibrary;
    if (!gSoftwareDriver->Open(driver))
        std::fprintf(stderr, "could not keep %s loaded: %s\n", driver.c_str(), gSoftwareDriver->ErrorText().c_str());
}
#endif

bool IsListingOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (IsListingOnly(argc, argv))
        return RUN_ALL_TESTS();
    XSetErrorHandler(LogXError);
#if defined(__SANITIZE_ADDRESS__)
    KeepTheSoftwareDriverLoaded();
#endif
    auto juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    const int result = RUN_ALL_TESTS();
    juce.reset();
    return result;
}
