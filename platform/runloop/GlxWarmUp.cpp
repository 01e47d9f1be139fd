#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/runloop/GlxWarmUp.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <GL/glx.h>

#include <system_error>

namespace platform
{
GlxWarmUp::GlxWarmUp()
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windows != nullptr ? windows->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    try
    {
        const int screen = juce::X11Symbols::getInstance()->xDefaultScreen(display);
        // The toolkit opened its display for threads: each call takes the display's lock. The list of the
        // screen's configurations is the first call the driver itself answers.
        mWorker = std::thread([display, screen] {
            int count = 0;
            if (GLXFBConfig* configs = glXGetFBConfigs(display, screen, &count))
                juce::X11Symbols::getInstance()->xFree(configs);
        });
    }
    catch (const std::system_error&)
    {
        // The driver starts with the first context instead.
    }
}

GlxWarmUp::~GlxWarmUp()
{
    Wait();
}

void GlxWarmUp::Wait()
{
    if (mWorker.joinable())
        mWorker.join();
}
} // namespace platform
