// The main of every GUI test program: JUCE's GUI services for the whole run, and X errors logged instead of
// ending the process, so a test that provokes one fails on its own checks.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <memory>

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
    auto juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    const int result = RUN_ALL_TESTS();
    juce.reset();
    return result;
}
