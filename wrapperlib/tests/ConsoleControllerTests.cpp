#include "ControllerTestHost.h"
#include "ipc/src/NamedPipeClient.h"
#include "testkit/PrivateRuntimeDir.h"
#include "wrapperlib/src/Console/ControllerConsole.h"
#include "wrapperlib/src/Console/RemoteController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

namespace
{
// Asks the console on a worker while this thread, the message thread, dispatches the hand-off.
std::string AskPumping(const std::string& line)
{
    std::promise<std::string> reply;
    std::thread client([&] {
        Velmora::IPC::NamedPipeClient pipe("tester", "Zorvek.control", nullptr, 5000, true);
        std::string text;
        if (pipe.SendRequest(line, false).code == 0)
            pipe.GetReply(&text);
        reply.set_value(text);
    });
    auto future = reply.get_future();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline)
    {
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    client.join();
    return future.get();
}
class ControllerConsoleTest : public ctltest::ControllerFixture
{
};
} // namespace

TEST_F(ControllerConsoleTest, TheStandaloneHostsConsoleIsReplacedAndGoesWithTerminate)
{
    testkit::PrivateRuntimeDir runtime;
    Initialize();
    EXPECT_EQ(mController->GetRemoteController(), nullptr);
    mController->HandleStandaloneHostMessage(2);
    auto* first = dynamic_cast<WrapperLib::ControllerConsole*>(mController->GetRemoteController());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AskPumping("help noteplayed"),
              "noteplayed :\n    Returns the index of the last note played by the audio engine");
    EXPECT_EQ(AskPumping("cc 0 64 127"), "Error: midi commands only available in standalone.");

    mController->HandleStandaloneHostMessage(2);
    EXPECT_NE(mController->GetRemoteController(), nullptr);
    const std::string socket = (runtime.Path() / "Velmora.Zorvek.control").string();
    EXPECT_TRUE(std::filesystem::exists(socket));
    EXPECT_EQ(AskPumping("get NoSuchParameter"), "Error: invalid parameter name: NoSuchParameter");
    EXPECT_EQ(AskPumping("is_loading_preset"), "false");

    mController->terminate();
    mInitialized = false;
    EXPECT_EQ(mController->GetRemoteController(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(socket));
}
