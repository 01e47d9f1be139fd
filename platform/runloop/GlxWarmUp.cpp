#include "platform/runloop/GlxWarmUp.h"

#include "platform/glprobe/GlxContextFacts.h"
#include "platform/runloop/XErrorTrap.h"

#include <system_error>
#include <utility>

// Last: the X headers' macros would break the headers above.
#include <X11/Xlib.h>

namespace platform
{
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
            // A driver's refusal on this connection is the plug-in's to drop: the host's handler (Xlib's
            // default one ends the process) never sees it.
            XErrorTrap::AddPrivateDisplay(display);
            GlxContextFacts facts = ReadGlxContextFacts(display);
            mVersion = std::move(facts.version);
            mFailure = std::move(facts.failure);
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
    {
        XCloseDisplay(static_cast<::Display*>(mDisplay));
        XErrorTrap::RemovePrivateDisplay(mDisplay);
    }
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
