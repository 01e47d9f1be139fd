// The console: a message's header and body read as the console's server reads them, and the body's command
// run on the stand-in message thread over the console rig's fake controller.
#include "testkit/ConsoleRig.h"
#include "ipc/src/MessageFormat.h"

#include <sstream>
#include <string>

namespace
{
struct Console
{
    Console() : gui(std::make_shared<consoletest::TestMessageThread>())
    {
        WrapperLib::RemoteController::Options options;
        options.runner = gui;
        console = std::make_unique<WrapperLib::RemoteController>(&host, "Zorvek.fuzz", options);
    }
    testkit::PrivateRuntimeDir runtime;
    consoletest::FakeHost host;
    std::shared_ptr<consoletest::TestMessageThread> gui;
    std::unique_ptr<WrapperLib::RemoteController> console;
};

// Made once and kept to the end of the process: the fuzzer's exit does not wait for the console's threads.
Console& TheConsole()
{
    static Console* const console = new Console;
    return *console;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Console& rig = TheConsole();
    std::istringstream message(std::string(reinterpret_cast<const char*>(data), size));
    std::string source;
    bool replyRequested = false;
    bool isNotification = false;
    if (!Velmora::IPC::ParseHeader(message, source, replyRequested, isNotification))
        return 0;
    const std::string body = Velmora::IPC::ReadBody(message);
    if (isNotification)
        return 0;
    std::string reply;
    rig.gui->RunAndWait([&] { rig.console->HandleRequest(body, reply); });
    return 0;
}
