// Instances made and released on several threads at once: none of them waits for a message thread that the
// others stopped, and the process still exits quietly once the host has left the module (without unloading it),
// however the first instances raced each other.
#include "platform/ProcessRunner.h"
#include "platform/SharedLibrary.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
using namespace Steinberg;

const std::string kModule = std::string(ZORVEK3_BUNDLE) + "/Contents/x86_64-linux/zorvek3_vst3.so";
// Enough threads and runs that the first instances meet at the same moment in some runs (a run takes 0.1 s).
constexpr int kThreads = 32;
constexpr int kInstancesPerThread = 2;
constexpr int kChildren = 60;

// The child half: the module entered, instances made by many threads at once at each round and released, the
// module left; the process then exits.
TEST(PluginThreadedExit, ChildMakesInstancesOnThreads)
{
    if (std::getenv("ZORVEK_THREADED_EXIT_CHILD") == nullptr)
        GTEST_SKIP() << "run by InstancesMadeOnThreadsLetTheProcessExitCleanly";
    // Never unloaded, as the host does; held by a static so that the leak check sees it reachable.
    static auto* library = new platform::SharedLibrary;
    ASSERT_TRUE(library->Open(kModule)) << library->ErrorText();
    const auto entry = reinterpret_cast<bool (*)(void*)>(library->FindSymbol("ModuleEntry"));
    const auto exit = reinterpret_cast<bool (*)()>(library->FindSymbol("ModuleExit"));
    const auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(library->FindSymbol("GetPluginFactory"));
    ASSERT_TRUE(entry != nullptr && exit != nullptr && getFactory != nullptr);
    ASSERT_TRUE(entry(library->NativeHandle()));
    IPluginFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    TUID instrument {};
    bool found = false;
    for (int32 i = 0; i < factory->countClasses() && !found; ++i)
    {
        PClassInfo info {};
        if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
        {
            std::memcpy(instrument, info.cid, sizeof(TUID));
            found = true;
        }
    }
    ASSERT_TRUE(found);

    std::atomic<int> waiting {0};
    std::atomic<int> made {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < kInstancesPerThread; ++round)
            {
                // Every thread makes its instance of the round at the same moment.
                waiting.fetch_add(1);
                while (waiting.load() < kThreads * (round + 1))
                    std::this_thread::yield();
                Vst::IComponent* component = nullptr;
                factory->createInstance(instrument, Vst::IComponent::iid, reinterpret_cast<void**>(&component));
                if (component != nullptr)
                {
                    made.fetch_add(1);
                    component->release();
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(made.load(), kThreads * kInstancesPerThread);
    factory->release();
    EXPECT_TRUE(exit());
}

TEST(PluginThreadedExit, InstancesMadeOnThreadsLetTheProcessExitCleanly)
{
    for (int child = 0; child < kChildren; ++child)
    {
        SCOPED_TRACE("child " + std::to_string(child));
        const testkit::TempDir data;
        platform::ProcessRequest request;
        request.program = platform::ExecutableFile();
        request.arguments = {"--gtest_filter=PluginThreadedExit.ChildMakesInstancesOnThreads"};
        for (char** variable = environ; *variable != nullptr; ++variable)
        {
            const std::string text = *variable;
            const std::string name = text.substr(0, text.find('='));
            if (name != "HOME" && !name.starts_with("XDG_") && name != "ZORVEK_PROGRAMDATA")
                request.environment.push_back(text);
        }
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "ZORVEK_PROGRAMDATA"})
        {
            const std::filesystem::path folder = data.Path() / name;
            std::filesystem::create_directories(folder);
            request.environment.push_back(std::string(name) + "=" + folder.string());
        }
        request.environment.push_back("ZORVEK_THREADED_EXIT_CHILD=1");
        request.timeLimit = std::chrono::seconds(30);
        const platform::ProcessResult result = platform::RunProcess(request);
        ASSERT_EQ(result.outcome, platform::ProcessResult::Outcome::Exited) << "signal " << result.signal << "\n"
                                                                            << result.output;
        ASSERT_EQ(result.exitCode, 0) << result.output;
        ASSERT_EQ(result.output.find("[  FAILED  ]"), std::string::npos) << result.output;
    }
}
} // namespace
