/*
 * Opens its own X display connection, takes the first framebuffer config that can draw RGBA to a
 * pbuffer, and builds a 16 by 16 pbuffer and a direct-rendering context from it. A failed step in
 * the constructor leaves the later handles null, and MakeCurrent reports that as false instead of
 * the constructor throwing.
 */
#include "GlxContext.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace testgl
{
struct GlxContext::State
{
    Display* display = nullptr;
    GLXContext context = nullptr;
    GLXPbuffer pbuffer = 0;
};

GlxContext::GlxContext() : mState(std::make_unique<State>())
{
    mState->display = XOpenDisplay(nullptr);
    if (mState->display == nullptr)
        return;
    const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(mState->display, DefaultScreen(mState->display), attributes, &count);
    if (configs == nullptr || count == 0)
        return;
    const int size[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
    mState->pbuffer = glXCreatePbuffer(mState->display, configs[0], size);
    mState->context = glXCreateNewContext(mState->display, configs[0], GLX_RGBA_TYPE, nullptr, True);
    XFree(configs);
}

GlxContext::~GlxContext()
{
    if (mState->display == nullptr)
        return;
    // The context is released from this thread before it is destroyed, since GLX puts off
    // destroying a context that is still current.
    if (IsCurrent())
        glXMakeContextCurrent(mState->display, None, None, nullptr);
    if (mState->context != nullptr)
        glXDestroyContext(mState->display, mState->context);
    if (mState->pbuffer != 0)
        glXDestroyPbuffer(mState->display, mState->pbuffer);
    XCloseDisplay(mState->display);
}

bool GlxContext::MakeCurrent()
{
    return mState->context != nullptr && mState->pbuffer != 0 &&
           glXMakeContextCurrent(mState->display, mState->pbuffer, mState->pbuffer, mState->context) == True;
}

bool GlxContext::IsCurrent() const
{
    // Without the null test, a failed setup would count as current whenever the thread has no
    // context, because null would equal null.
    return mState->context != nullptr && glXGetCurrentContext() == mState->context;
}
} // namespace testgl
