#pragma once

// The first use of GLX in a process loads Mesa's driver and its libraries (tens of milliseconds), and the
// driver's version can only be read from a current context. A warm-up does both on a worker while the message
// thread builds the GUI, over an X connection of its own (the toolkit's connection is never touched off the
// message thread): it loads the driver, makes a small off-screen context like the editor's (no multisampling)
// and reads its version. The connection is kept until the warm-up goes, so that the driver stays loaded until
// the toolkit's first context has loaded it too. Made and ended on the message thread.

#include <string>
#include <thread>

namespace platform
{
class GlxWarmUp
{
public:
    // Starts the worker for the display "DISPLAY" names, the one the toolkit opens.
    GlxWarmUp();
    // Waits for the worker, then closes its connection.
    ~GlxWarmUp();
    GlxWarmUp(const GlxWarmUp&) = delete;
    GlxWarmUp& operator=(const GlxWarmUp&) = delete;

    // The version text the driver answered for the worker's context, empty when there was no display, no
    // configuration or no context; waits for the worker.
    const std::string& DriverVersion();
    // Without a version: the step that failed; waits for the worker.
    const std::string& Failure();

private:
    void Join();

    std::thread mWorker;
    void* mDisplay = nullptr;
    std::string mVersion;
    std::string mFailure;
};
} // namespace platform
