// Memory the plug-in holds across instances and module loads: a host that adds and removes it many times,
// through the toolkit or reading every part of each instance itself, and one that loads the module each time.
#include "platform/ProcessMemory.h"
#include "platform/SharedLibrary.h"
#include "testkit/NamedVst3Host.h"
#include "testkit/Vst3InstanceCycle.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <public.sdk/source/common/memorystream.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <cstring>
#include <malloc.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace
{
using namespace Steinberg;

// Growth allowed over the measured rounds, after a few rounds that fill the caches a process keeps.
constexpr int kWarmUpRounds = 3;
constexpr int kRounds = 20;
constexpr double kAllowedGrowthMb = 8.0;

// Resident memory once the allocator has given back the free pages it keeps (glibc keeps up to twice its largest
// mapped block at the heap's top, so a round that frees 30 MB can leave it resident); what the reading shows is what
// the process still holds.
double ResidentMb()
{
    malloc_trim(0);
    return double(platform::ResidentMemoryBytes()) / 1048576.0;
}

// Rounds of the given work; answers the growth of resident memory over the measured rounds.
double GrowthOver(const std::function<void()>& round)
{
    for (int i = 0; i < kWarmUpRounds; ++i)
        round();
    const double before = ResidentMb();
    for (int i = 0; i < kRounds && !::testing::Test::HasFatalFailure(); ++i)
        round();
    return ResidentMb() - before;
}

const std::string kModule = std::string(ZORVEK3_BUNDLE) + "/Contents/x86_64-linux/zorvek3_vst3.so";
const std::string kEngineLibrary = std::string(ZORVEK3_BUNDLE) + "/Contents/x86_64-linux/zorvek3Processor.so";

// One load of the module as a host does it: entry, factory, an instrument created, initialized, set up and
// activated, then deactivated, terminated, released, the module's exit and unload.

void LoadCreateAndUnload()
{
    const std::string& module = kModule;
    platform::SharedLibrary library;
    ASSERT_TRUE(library.Open(module)) << library.ErrorText();
    using EntryFn = bool (*)(void*);
    using ExitFn = bool (*)();
    using FactoryFn = IPluginFactory* (*)();
    const auto entry = reinterpret_cast<EntryFn>(library.FindSymbol("ModuleEntry"));
    const auto exit = reinterpret_cast<ExitFn>(library.FindSymbol("ModuleExit"));
    const auto getFactory = reinterpret_cast<FactoryFn>(library.FindSymbol("GetPluginFactory"));
    ASSERT_TRUE(entry != nullptr && exit != nullptr && getFactory != nullptr);
    ASSERT_TRUE(entry(library.NativeHandle()));
    {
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
        testkit::NamedVst3Host host("memory test");
        EXPECT_EQ(component->initialize(&host), kResultOk);
        Vst::IAudioProcessor* processor = nullptr;
        component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
        if (processor != nullptr)
        {
            Vst::ProcessSetup setup {Vst::kRealtime, Vst::kSample32, 512, 44100.0};
            EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
        }
        component->setActive(true);
        component->setActive(false);
        if (processor != nullptr)
            processor->release();
        component->terminate();
        component->release();
        factory->release();
    }
    EXPECT_TRUE(exit());
    library.Close();
    // Both libraries really leave the process, so the next round loads them afresh.
    EXPECT_FALSE(platform::IsLibraryLoaded(kModule));
    EXPECT_FALSE(platform::IsLibraryLoaded(kEngineLibrary));
}

class PluginMemoryTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { sJuce.reset(); }

    // An instance added to a track and removed while the host keeps the module loaded.
    void AddPlayAndRemove()
    {
        juce::OwnedArray<juce::PluginDescription> types;
        mFormat.findAllTypesForFile(types, ZORVEK3_BUNDLE);
        ASSERT_EQ(types.size(), 1);
        juce::String error;
        auto instance = mFormat.createInstanceFromDescription(*types[0], 44100.0, 512, error);
        ASSERT_NE(instance, nullptr) << error;
        instance->prepareToPlay(44100.0, 512);
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 45, 0.8f), 0);
        instance->processBlock(buffer, midi);
        instance->releaseResources();
    }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> sJuce;
    juce::VST3PluginFormat mFormat;
};

// The address sanitizer keeps freed memory in quarantine, so resident memory grows by design under it; there the
// rounds still run and its leak check at exit reports what a round leaves behind. The thread sanitizer keeps the
// shadow of every block the rounds touched, so resident memory grows under it too (its heap count does not).
#if defined(__SANITIZE_ADDRESS__)
#define ZORVEK_SKIP_UNDER_ADDRESS_SANITIZER() GTEST_SKIP() << "freed memory stays in the sanitizer's quarantine"
#define ZORVEK_SKIP_RESIDENT_UNDER_SANITIZER() ZORVEK_SKIP_UNDER_ADDRESS_SANITIZER()
#elif defined(__SANITIZE_THREAD__)
#define ZORVEK_SKIP_UNDER_ADDRESS_SANITIZER() (void)0
#define ZORVEK_SKIP_RESIDENT_UNDER_SANITIZER() GTEST_SKIP() << "the sanitizer's shadow of freed memory stays"
#else
#define ZORVEK_SKIP_UNDER_ADDRESS_SANITIZER() (void)0
#define ZORVEK_SKIP_RESIDENT_UNDER_SANITIZER() (void)0
#endif

TEST_F(PluginMemoryTest, InstancesAddedAndRemovedHoldBoundedMemory)
{
    const double growth = GrowthOver([this] { AddPlayAndRemove(); });
    ZORVEK_SKIP_RESIDENT_UNDER_SANITIZER();
    EXPECT_LT(growth, kAllowedGrowthMb) << kRounds << " instances added and removed grew memory by " << growth << " MB";
}

TEST_F(PluginMemoryTest, InstancesAHostReadsThroughHoldBoundedMemory)
{
    testkit::Vst3InstanceCycle host;
    ASSERT_EQ(host.Open(kModule), "");
    const double growth = GrowthOver([&host] { ASSERT_EQ(host.AddAndRemove(), ""); });
    ZORVEK_SKIP_RESIDENT_UNDER_SANITIZER();
    EXPECT_LT(growth, kAllowedGrowthMb) << kRounds << " instances read through grew memory by " << growth << " MB";
}

// What each add and remove, and each session reload (the instance made again and given a saved session with a
// factory preset), leaves held in the process: at most 50 KB a cycle, after cycles that fill what the process
// keeps once.
TEST_F(PluginMemoryTest, EachAddAndRemoveAndEachSessionReloadLeavesUnder50KB)
{
    constexpr double kAllowedKbPerCycle = 50.0;
    testkit::Vst3InstanceCycle host;
    ASSERT_EQ(host.Open(kModule), "");
    testkit::Vst3SessionState session;
    ASSERT_EQ(host.AddAndRemove(nullptr, &session), "");
    std::ifstream preset(std::string(ZORVEK3_BUNDLE) + "/Contents/preset/Zorvek/Factory/Factory/Germanium Acid",
                         std::ios::binary);
    session.component.assign(std::istreambuf_iterator<char>(preset), std::istreambuf_iterator<char>());
    ASSERT_FALSE(session.component.empty());
    for (const auto& [what, restore] :
         {std::pair<const char*, const testkit::Vst3SessionState*> {"add and remove", nullptr},
          {"session reload", &session}})
    {
        for (int i = 0; i < kWarmUpRounds; ++i)
            ASSERT_EQ(host.AddAndRemove(restore), "") << what;
        const auto before = testkit::HeapInUseBytes();
        for (int i = 0; i < kRounds; ++i)
            ASSERT_EQ(host.AddAndRemove(restore), "") << what;
        const double kbPerCycle = (static_cast<double>(testkit::HeapInUseBytes()) - static_cast<double>(before)) /
                                  1024.0 / kRounds;
        ZORVEK_SKIP_UNDER_ADDRESS_SANITIZER();
        EXPECT_LT(kbPerCycle, kAllowedKbPerCycle) << "each " << what << " left " << kbPerCycle << " KB";
    }
}

TEST_F(PluginMemoryTest, ModuleLoadedAndUnloadedHoldsBoundedMemory)
{
    if (platform::IsLibraryLoaded(kModule))
        GTEST_SKIP() << "an earlier test in this process keeps the module loaded";
    const double growth = GrowthOver([] { LoadCreateAndUnload(); });
    ZORVEK_SKIP_RESIDENT_UNDER_SANITIZER();
    EXPECT_LT(growth, kAllowedGrowthMb) << kRounds << " module loads grew memory by " << growth << " MB";
}
} // namespace
