// The main of every GUI test program: JUCE's GUI services for the whole run, and X errors logged instead of
// ending the process, so a test that provokes one fails on its own checks.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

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
// blocks stay reachable, so the leak check can run on every GUI test.
void KeepTheSoftwareDriverLoaded()
{
    if (dlopen(ZORVEK_MESA_SOFTWARE_DRIVER, RTLD_NOW | RTLD_NODELETE) == nullptr)
        std::fprintf(stderr, "could not keep %s loaded: %s\n", ZORVEK_MESA_SOFTWARE_DRIVER, dlerror());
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
