#include "platform/runloop/GlxWarmUp.h"

#include <system_error>

// Last: the X headers' macros would break the headers above.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace platform
{
namespace
{
// The version of a one-pixel off-screen context of the editor's pixel format; empty, with the step that
// failed in failure, when none is made.
std::string ReadVersion(::Display* display, int screen, std::string& failure)
{
    // Pairs of attribute and value: the editor's colour, depth and stencil bits, on a pbuffer.
    const int attributes[] = {GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_DRAWABLE_TYPE,
                              GLX_PBUFFER_BIT,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_ALPHA_SIZE,
                              8,
                              GLX_DEPTH_SIZE,
                              16,
                              GLX_STENCIL_SIZE,
                              1,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
    if (configs == nullptr)
    {
        failure = "no pbuffer configuration";
        return {};
    }
    std::string version;
    failure = "no pbuffer configuration";
    if (count > 0)
    {
        const int size[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
        const GLXPbuffer buffer = glXCreatePbuffer(display, configs[0], size);
        const GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
        failure = buffer == 0 ? "no pbuffer" : context == nullptr ? "no context" : "the context cannot be made current";
        if (buffer != 0 && context != nullptr && glXMakeContextCurrent(display, buffer, buffer, context))
        {
            failure = "no version text";
            if (const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION)))
            {
                version = text;
                failure.clear();
            }
            glXMakeContextCurrent(display, None, None, nullptr);
        }
        if (context != nullptr)
            glXDestroyContext(display, context);
        if (buffer != 0)
            glXDestroyPbuffer(display, buffer);
    }
    XFree(configs);
    return version;
}
} // namespace

GlxWarmUp::GlxWarmUp()
{
    try
    {
        mWorker = std::thread([this] {
            ::Display* display = XOpenDisplay(nullptr);
            if (display == nullptr)
            {
                mFailure = "no connection to the display";
                return;
            }
            mDisplay = display;
            mVersion = ReadVersion(display, DefaultScreen(display), mFailure);
        });
    }
    catch (const std::system_error&)
    {
        // The driver starts with the first context instead.
        mFailure = "no worker thread";
    }
}

GlxWarmUp::~GlxWarmUp()
{
    Join();
    if (mDisplay != nullptr)
        XCloseDisplay(static_cast<::Display*>(mDisplay));
}

const std::string& GlxWarmUp::DriverVersion()
{
    Join();
    return mVersion;
}

const std::string& GlxWarmUp::Failure()
{
    Join();
    return mFailure;
}

void GlxWarmUp::Join()
{
    if (mWorker.joinable())
        mWorker.join();
}
} // namespace platform
