/*
 * Picks a framebuffer configuration, makes a pbuffer and a context on it, and makes the context
 * current just long enough to read the driver's texts. The failure text is set ahead of each step
 * that may fail and is cleared once a version has been read, so an early return already carries
 * its reason. The caller keeps ownership of the connection; what is created here is released
 * before returning.
 */
#include "platform/glprobe/GlxContextFacts.h"

// Last: the X headers' macros would break the headers above.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstring>

namespace platform
{
namespace
{
// GLX_MESA_query_renderer's query of the current context and its accelerated attribute.
using QueryRendererInteger = Bool (*)(int attribute, unsigned int* value);
constexpr int kRendererAccelerated = 0x8186;

// Matches whole space-separated names only: a hit inside "GLX_MESA_query_renderer_x" is refused
// because '_' follows it, and the search goes on behind that hit.
bool HasExtension(const char* list, const char* name)
{
    if (list == nullptr)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + length, name))
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

// Needs a context current on this thread, since glGetString answers null without one.
void ReadCurrent(::Display* display, int screen, GlxContextFacts& facts)
{
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr)
    {
        facts.failure = "no version text";
        return;
    }
    // Copied into the facts, because the driver owns the text and the context is destroyed soon
    // after.
    facts.version = version;
    facts.failure.clear();
    if (const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER)))
        facts.renderer = renderer;
    // The name is checked first because glXGetProcAddressARB may return a non-null pointer even
    // for a function the driver lacks.
    if (!HasExtension(glXQueryExtensionsString(display, screen), "GLX_MESA_query_renderer"))
        return;
    const auto query = reinterpret_cast<QueryRendererInteger>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryCurrentRendererIntegerMESA")));
    unsigned int accelerated = 0;
    // A refused query leaves accelerated at -1, distinct from an answered 0.
    if (query != nullptr && query(kRendererAccelerated, &accelerated))
        facts.accelerated = accelerated != 0 ? 1 : 0;
}
} // namespace

GlxContextFacts ReadGlxContextFacts(void* opened)
{
    auto* display = static_cast<::Display*>(opened);
    const int screen = DefaultScreen(display);
    GlxContextFacts facts;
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
    // Covers both a null list and an empty one, which skips the block below.
    facts.failure = "no pbuffer configuration";
    if (configs == nullptr)
        return facts;
    if (count > 0)
    {
        const int size[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
        const GLXPbuffer buffer = glXCreatePbuffer(display, configs[0], size);
        const GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
        // The last text stands only if making the context current fails; otherwise ReadCurrent
        // clears or replaces it.
        facts.failure = buffer == 0          ? "no pbuffer"
                        : context == nullptr ? "no context"
                                             : "the context cannot be made current";
        if (buffer != 0 && context != nullptr && glXMakeContextCurrent(display, buffer, buffer, context))
        {
            ReadCurrent(display, screen, facts);
            // Released first, as GLX puts off destroying a context while it is current.
            glXMakeContextCurrent(display, None, None, nullptr);
        }
        if (context != nullptr)
            glXDestroyContext(display, context);
        if (buffer != 0)
            glXDestroyPbuffer(display, buffer);
    }
    // Frees the list only after the last use of configs[0].
    XFree(configs);
    return facts;
}
} // namespace platform
