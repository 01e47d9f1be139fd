#pragma once

// What a GLX driver answers for a one-pixel off-screen context of the editor's pixel format (8-bit colour and
// alpha, 16-bit depth, a stencil bit, no multisampling): its version, its renderer and whether it says it is
// hardware accelerated. Making the context loads the driver into the calling process.

#include <string>

namespace platform
{
struct GlxContextFacts
{
    std::string version;
    std::string renderer;
    // 1 or 0 as GLX_MESA_query_renderer answers; -1 when the driver does not say.
    int accelerated = -1;
    // Without a version: the step that failed.
    std::string failure;
};

// display is an open Xlib connection (a ::Display*); its default screen is used.
GlxContextFacts ReadGlxContextFacts(void* display);
} // namespace platform
