// The driver's warm-up reads the version a context of the display's driver answers, over a connection of its
// own, and leaves the driver usable for the contexts made after it; without a display it answers nothing.
#include "platform/runloop/GlxWarmUp.h"

#include "testkit/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>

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
    ::Display* display = XOpenDisplay(nullptr);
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
    {
        platform::GlxWarmUp warmUp;
        warmed = warmUp.DriverVersion();
    }
    std::string why;
    const std::string made = WindowContextVersion(why);
    if (made.empty())
        GTEST_SKIP() << "no GLX context on the test display: " << why;
    EXPECT_EQ(warmed, made);
    // Again after its connection closed: the driver's state did not go with it.
    EXPECT_EQ(WindowContextVersion(why), made) << why;
}

TEST(GlxWarmUp, WithoutADisplayItAnswersNoVersion)
{
    const testkit::ScopedEnv display("DISPLAY", ":9876");
    platform::GlxWarmUp warmUp;
    EXPECT_EQ(warmUp.DriverVersion(), "");
}
