#pragma once

// The first use of GLX on a display loads and starts its OpenGL driver (tens of milliseconds with Mesa), which
// the first drawing context of a window would otherwise wait for on the message thread. A warm-up has that
// done for the toolkit's display on a worker thread while the message thread goes on; Wait ends it, and must
// be passed before a drawing context is made. Made and ended on the message thread.

#include <thread>

namespace platform
{
class GlxWarmUp
{
public:
    // Starts the worker when the toolkit has a display.
    GlxWarmUp();
    // Waits.
    ~GlxWarmUp();
    GlxWarmUp(const GlxWarmUp&) = delete;
    GlxWarmUp& operator=(const GlxWarmUp&) = delete;

    void Wait();

private:
    std::thread mWorker;
};
} // namespace platform
