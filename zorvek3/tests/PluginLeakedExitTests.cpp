// A host that never releases a plug-in object: its process still exits quietly, whether it unloads the module
// first or not, and while the preset database's population runs.
#include "platform/ProcessRunner.h"
#include "platform/SharedLibrary.h"
#include "testkit/NamedVst3Host.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace
{
using namespace Steinberg;

const std::string kModule = std::string(ZORVEK3_BUNDLE) + "/Contents/x86_64-linux/zorvek3_vst3.so";

// Whether a thread of this process carries the name.
bool ThreadRuns(const std::string& name)
{
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
    {
        std::ifstream comm(task.path() / "comm");
        std::string text;
        if (std::getline(comm, text) && text == name)
            return true;
    }
    return false;
}

// The child half: an instrument and its controller made and initialized, then left behind.
TEST(PluginLeakedExit, ChildLeavesAnInstanceBehind)
{
    const char* modeValue = std::getenv("ZORVEK_LEAK_CHILD");
    if (modeValue == nullptr)
        GTEST_SKIP() << "run by ALeakedInstanceLetsTheProcessExitCleanly";
    const std::string mode = modeValue;
    auto* library = new platform::SharedLibrary; // the module stays loaded unless the mode unloads it
    ASSERT_TRUE(library->Open(kModule)) << library->ErrorText();
    const auto entry = reinterpret_cast<bool (*)(void*)>(library->FindSymbol("ModuleEntry"));
    const auto exit = reinterpret_cast<bool (*)()>(library->FindSymbol("ModuleExit"));
    const auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(library->FindSymbol("GetPluginFactory"));
    ASSERT_TRUE(entry != nullptr && exit != nullptr && getFactory != nullptr);
    ASSERT_TRUE(entry(library->NativeHandle()));
    IPluginFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    Vst::IComponent* component = nullptr;
    for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        PClassInfo info {};
        if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
            factory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component));
    }
    ASSERT_NE(component, nullptr);
    auto* host = new testkit::NamedVst3Host("leaking host");
    ASSERT_EQ(component->initialize(host), kResultOk);
    // A separate controller when the instrument names one, else the instrument's own.
    Vst::IEditController* controller = nullptr;
    TUID controllerId;
    if (component->getControllerClassId(controllerId) == kResultOk)
    {
        factory->createInstance(controllerId, Vst::IEditController::iid, reinterpret_cast<void**>(&controller));
        ASSERT_NE(controller, nullptr);
        ASSERT_EQ(controller->initialize(host), kResultOk);
    }
    else
    {
        component->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&controller));
        ASSERT_NE(controller, nullptr);
    }
    if (mode == "populating")
    {
        // The preset database's population starts half a second after the instance, on a thread of its own;
        // the exit comes while it runs (a fresh data folder has every factory preset to add).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ThreadRuns("PresetDbScan") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(ThreadRuns("PresetDbScan")) << "no population seen running";
    }
    if (mode == "unload")
    {
        factory->release();
        EXPECT_TRUE(exit());
        library->Close();
    }
}

TEST(PluginLeakedExit, ALeakedInstanceLetsTheProcessExitCleanly)
{
#if defined(__SANITIZE_THREAD__)
    // The leaked instance keeps the toolkit's timer thread running while the child's static objects go at exit,
    // which the thread sanitizer reports as the race it is; only a host that releases its objects avoids it.
    GTEST_SKIP() << "the leaked instance's timer thread outlives the child's static objects";
#endif
    for (const char* mode : {"exit", "unload", "populating"})
    {
        SCOPED_TRACE(mode);
        // Data folders of its own: the child's population starts from an empty preset database.
        const testkit::TempDir data;
        platform::ProcessRequest request;
        request.program = platform::ExecutableFile();
        request.arguments = {"--gtest_filter=PluginLeakedExit.ChildLeavesAnInstanceBehind"};
        // The child leaks on purpose: a leak checker's report of it would end the child with an error.
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            std::string variable = *entry;
            if (variable.starts_with("ASAN_OPTIONS=") || variable.starts_with("LSAN_OPTIONS="))
                variable += ":detect_leaks=0";
            const std::string name = variable.substr(0, variable.find('='));
            if (name != "HOME" && !name.starts_with("XDG_") && name != "ZORVEK_PROGRAMDATA")
                request.environment.push_back(std::move(variable));
        }
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "ZORVEK_PROGRAMDATA"})
        {
            const std::filesystem::path folder = data.Path() / name;
            std::filesystem::create_directories(folder);
            request.environment.push_back(std::string(name) + "=" + folder.string());
        }
        request.environment.push_back(std::string("ZORVEK_LEAK_CHILD=") + mode);
        request.timeLimit = std::chrono::seconds(120);
        const platform::ProcessResult result = platform::RunProcess(request);
        EXPECT_EQ(result.outcome, platform::ProcessResult::Outcome::Exited) << "signal " << result.signal << "\n"
                                                                            << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(result.output.find("[  FAILED  ]"), std::string::npos) << result.output;
    }
}
} // namespace
