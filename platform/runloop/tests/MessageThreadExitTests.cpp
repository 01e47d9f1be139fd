// A process that leaves our message thread running (a host that never releases its last plug-in object)
// still exits quietly, whatever the thread was doing.
#include "platform/ProcessRunner.h"
#include "platform/SharedLibrary.h"
#include "platform/runloop/MessageThread.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
const char* ChildMode()
{
    const char* mode = std::getenv("ZORVEK_MESSAGE_THREAD_CHILD");
    return mode != nullptr ? mode : "";
}

// The child half: starts the thread, leaves it in the given state and returns without stopping it.
TEST(MessageThreadExit, ChildLeavesTheThreadRunning)
{
    const std::string mode = ChildMode();
    if (mode.empty())
        GTEST_SKIP() << "run by LeftRunningTheProcessStillExitsCleanly";
    platform::MessageThread::Start();
    ASSERT_TRUE(platform::MessageThread::IsRunning());
    if (mode == "busy")
    {
        // Messages keep coming while the process tears down.
        for (int i = 0; i < 200; ++i)
            juce::MessageManager::callAsync([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    }
    else if (mode == "handedover")
    {
        ASSERT_TRUE(platform::MessageThread::HandOver());
    }
    else if (mode == "parked")
    {
        // Parked ahead of the teardown (as a plug-in's exit entry does), the thread handles nothing more; the
        // teardown's own park later finds it parked.
        std::atomic<bool> handled {false};
        juce::MessageManager::callAsync([&handled] { handled = true; });
        juce::MessageManager::callAsync([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
        platform::MessageThread::ParkForExit();
        auto* late = new std::atomic<bool>(false); // left behind: a parked thread may never free it
        juce::MessageManager::callAsync([late] { late->store(true); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(late->load());
        platform::MessageThread::ParkForExit();
    }
}

TEST(MessageThreadExit, LeftRunningTheProcessStillExitsCleanly)
{
    for (const char* mode : {"idle", "busy", "handedover", "parked"})
    {
        SCOPED_TRACE(mode);
        platform::ProcessRequest request;
        request.program = platform::ExecutableFile();
        request.arguments = {"--gtest_filter=MessageThreadExit.ChildLeavesTheThreadRunning"};
        request.environment = {std::string("ZORVEK_MESSAGE_THREAD_CHILD=") + mode};
        if (const char* display = std::getenv("DISPLAY"))
            request.environment.push_back(std::string("DISPLAY=") + display);
        request.timeLimit = std::chrono::seconds(60);
        const platform::ProcessResult result = platform::RunProcess(request);
        EXPECT_EQ(result.outcome, platform::ProcessResult::Outcome::Exited) << "signal " << result.signal << "\n"
                                                                            << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }
}
} // namespace
