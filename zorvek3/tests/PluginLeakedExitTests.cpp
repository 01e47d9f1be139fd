// A host that never releases a plug-in object: its process still exits quietly, whether it unloads the module
// first or not.
#include "platform/ProcessRunner.h"
#include "platform/SharedLibrary.h"
#include "testkit/NamedVst3Host.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace
{
using namespace Steinberg;

const std::string kModule = std::string(ZORVEK3_BUNDLE) + "/Contents/x86_64-linux/zorvek3_vst3.so";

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
    for (const char* mode : {"exit", "unload"})
    {
        SCOPED_TRACE(mode);
        platform::ProcessRequest request;
        request.program = platform::ExecutableFile();
        request.arguments = {"--gtest_filter=PluginLeakedExit.ChildLeavesAnInstanceBehind"};
        // The child leaks on purpose: a leak checker's report of it would end the child with an error.
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            std::string variable = *entry;
            if (variable.starts_with("ASAN_OPTIONS=") || variable.starts_with("LSAN_OPTIONS="))
                variable += ":detect_leaks=0";
            request.environment.push_back(std::move(variable));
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
