// The driver's warm-up reads the version a context of the display's driver answers, over a connection of its
// own, and leaves the driver usable for the contexts made after it; without a display it answers nothing.
#include "platform/runloop/GlxWarmUp.h"

#include "testkit/ScopedEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

// After the test framework, whose names the X headers' macros would replace.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace
{
// The version of a context made on a window of a fresh connection; empty, with the step that failed in why,
// when none can be made.
std::string WindowContextVersion(std::string& why)
{
    // A shared virtual display on a loaded machine now and then refuses a connection: tried three times.
    ::Display* display = nullptr;
    for (int attempt = 0; attempt < 3 && display == nullptr; ++attempt)
    {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        display = XOpenDisplay(nullptr);
    }
    if (display == nullptr)
    {
        why = "no connection to the display";
        return {};
    }
    why = "no visual";
    std::string version;
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 16, None};
    if (XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes))
    {
        const ::Window root = RootWindow(display, visual->screen);
        XSetWindowAttributes set {};
        set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        const ::Window window = XCreateWindow(display, root, 0, 0, 8, 8, 0, visual->depth, InputOutput, visual->visual,
                                              CWColormap, &set);
        why = "no context";
        if (const GLXContext context = glXCreateContext(display, visual, nullptr, True))
        {
            why = "the context cannot be made current";
            if (glXMakeCurrent(display, window, context))
            {
                why = "no version text";
                if (const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION)))
                    version = text;
                glXMakeCurrent(display, None, nullptr);
            }
            glXDestroyContext(display, context);
        }
        XDestroyWindow(display, window);
        XFreeColormap(display, set.colormap);
        XFree(visual);
    }
    XCloseDisplay(display);
    return version;
}
} // namespace

TEST(GlxWarmUp, ItsVersionIsTheDriversAndContextsAreMadeAfterIt)
{
    std::string warmed;
    std::string failure = "no connection to the display";
    for (int attempt = 0; attempt < 3 && failure == "no connection to the display"; ++attempt)
    {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        platform::GlxWarmUp warmUp;
        warmed = warmUp.DriverVersion();
        failure = warmUp.Failure();
    }
    std::string why;
    const std::string made = WindowContextVersion(why);
    if (made.empty())
        GTEST_SKIP() << "no GLX context on the test display: " << why;
    EXPECT_EQ(warmed, made) << failure;
    EXPECT_EQ(failure, "");
    // Again after its connection closed: the driver's state did not go with it.
    EXPECT_EQ(WindowContextVersion(why), made) << why;
}

TEST(GlxWarmUp, WithoutADisplayItAnswersNoVersion)
{
    const testkit::ScopedEnv display("DISPLAY", ":9876");
    platform::GlxWarmUp warmUp;
    EXPECT_EQ(warmUp.DriverVersion(), "");
    EXPECT_EQ(warmUp.Failure(), "no connection to the display");
}
