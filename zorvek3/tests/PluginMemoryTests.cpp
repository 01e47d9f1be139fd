// Memory the plug-in holds across instances and module loads: a host that adds and removes it many times,
// through the toolkit or reading every part of each instance itself, and one that loads the module each time.
#include "platform/ProcessMemory.h"
#include "platform/SharedLibrary.h"
#include "testkit/NamedVst3Host.h"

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
#include <functional>
#include <memory>
#include <string>

namespace
{
using namespace Steinberg;

// Growth allowed over the measured rounds, after a few rounds that fill the caches a process keeps.
constexpr int kWarmUpRounds = 3;
constexpr int kRounds = 20;
constexpr double kAllowedGrowthMb = 8.0;

double ResidentMb()
{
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

// The module kept loaded, as a host that reads everything of an instance it adds: its controller, connected
// and given the component's state, every parameter and value text, the program lists and their names, the
// controllers of every MIDI channel, a few played blocks and a saved and restored state.
class HostWithoutToolkit
{
public:
    bool Open()
    {
        if (!mLibrary.Open(kModule))
            return false;
        using EntryFn = bool (*)(void*);
        using FactoryFn = IPluginFactory* (*)();
        const auto entry = reinterpret_cast<EntryFn>(mLibrary.FindSymbol("ModuleEntry"));
        mExit = reinterpret_cast<bool (*)()>(mLibrary.FindSymbol("ModuleExit"));
        const auto getFactory = reinterpret_cast<FactoryFn>(mLibrary.FindSymbol("GetPluginFactory"));
        if (entry == nullptr || mExit == nullptr || getFactory == nullptr || !entry(mLibrary.NativeHandle()))
            return false;
        mFactory = getFactory();
        return mFactory != nullptr;
    }
    ~HostWithoutToolkit()
    {
        if (mFactory != nullptr)
            mFactory->release();
        if (mExit != nullptr)
            mExit();
        mLibrary.Close();
    }

    void AddAndRemove()
    {
        Vst::IComponent* component = nullptr;
        PClassInfo info {};
        for (int32 i = 0; i < mFactory->countClasses() && component == nullptr; ++i)
            if (mFactory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
                mFactory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component));
        ASSERT_NE(component, nullptr);
        ASSERT_EQ(component->initialize(&mHost), kResultOk);
        TUID controllerId {};
        Vst::IEditController* controller = nullptr;
        const bool separate = component->getControllerClassId(controllerId) == kResultOk;
        if (separate)
            mFactory->createInstance(controllerId, Vst::IEditController::iid, reinterpret_cast<void**>(&controller));
        else
            component->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&controller));
        ASSERT_NE(controller, nullptr) << (separate ? "the controller class makes no instance" : "no controller");
        ASSERT_EQ(controller->initialize(&mHost), kResultOk);
        FUnknownPtr<Vst::IConnectionPoint> componentPoint(component);
        FUnknownPtr<Vst::IConnectionPoint> controllerPoint(controller);
        if (componentPoint && controllerPoint)
        {
            componentPoint->connect(controllerPoint);
            controllerPoint->connect(componentPoint);
        }
        {
            MemoryStream state;
            if (component->getState(&state) == kResultOk)
            {
                state.seek(0, IBStream::kIBSeekSet, nullptr);
                controller->setComponentState(&state);
            }
        }
        Vst::String128 text {};
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo parameter {};
            if (controller->getParameterInfo(i, parameter) == kResultOk)
                controller->getParamStringByValue(parameter.id, controller->getParamNormalized(parameter.id), text);
        }
        if (FUnknownPtr<Vst::IUnitInfo> units(controller); units)
            for (int32 list = 0; list < units->getProgramListCount(); ++list)
            {
                Vst::ProgramListInfo programs {};
                if (units->getProgramListInfo(list, programs) == kResultOk)
                    for (int32 program = 0; program < programs.programCount; ++program)
                        units->getProgramName(programs.id, program, text);
            }
        if (FUnknownPtr<Vst::IMidiMapping> mapping(controller); mapping)
            for (int16 channel = 0; channel < 16; ++channel)
                for (Vst::CtrlNumber cc = 0; cc < Vst::kCountCtrlNumber; ++cc)
                {
                    Vst::ParamID id = 0;
                    mapping->getMidiControllerAssignment(0, channel, cc, id);
                }
        FUnknownPtr<Vst::IAudioProcessor> processor(component);
        ASSERT_TRUE(processor);
        Vst::ProcessSetup setup {Vst::kRealtime, Vst::kSample32, 512, 44100.0};
        EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
        component->setActive(true);
        processor->setProcessing(true);
        std::vector<float> left(512), right(512);
        float* channels[2] = {left.data(), right.data()};
        for (int block = 0; block < 20; ++block)
        {
            Vst::AudioBusBuffers out {};
            out.numChannels = 2;
            out.channelBuffers32 = channels;
            Vst::ProcessData data {};
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = 512;
            data.numOutputs = 1;
            data.outputs = &out;
            processor->process(data);
        }
        processor->setProcessing(false);
        component->setActive(false);
        {
            MemoryStream state;
            if (component->getState(&state) == kResultOk)
            {
                state.seek(0, IBStream::kIBSeekSet, nullptr);
                component->setState(&state);
                state.seek(0, IBStream::kIBSeekSet, nullptr);
                controller->setComponentState(&state);
            }
        }
        if (componentPoint && controllerPoint)
        {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        controller->terminate();
        component->terminate();
        controller->release();
        component->release();
    }

private:
    platform::SharedLibrary mLibrary;
    bool (*mExit)() = nullptr;
    IPluginFactory* mFactory = nullptr;
    testkit::NamedVst3Host mHost {"memory test"};
};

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
// rounds still run and its leak check at exit reports what a round leaves behind.
#if defined(__SANITIZE_ADDRESS__)
#define ZORVEK_SKIP_UNDER_ADDRESS_SANITIZER() GTEST_SKIP() << "freed memory stays in the sanitizer's quarantine"
#else
#define ZORVEK_SKIP_UNDER_ADDRESS_SANITIZER() (void)0
#endif

TEST_F(PluginMemoryTest, InstancesAddedAndRemovedHoldBoundedMemory)
{
    const double growth = GrowthOver([this] { AddPlayAndRemove(); });
    ZORVEK_SKIP_UNDER_ADDRESS_SANITIZER();
    EXPECT_LT(growth, kAllowedGrowthMb) << kRounds << " instances added and removed grew memory by " << growth << " MB";
}

TEST_F(PluginMemoryTest, InstancesAHostReadsThroughHoldBoundedMemory)
{
    HostWithoutToolkit host;
    ASSERT_TRUE(host.Open());
    const double growth = GrowthOver([&host] { host.AddAndRemove(); });
    ZORVEK_SKIP_UNDER_ADDRESS_SANITIZER();
    EXPECT_LT(growth, kAllowedGrowthMb) << kRounds << " instances read through grew memory by " << growth << " MB";
}

TEST_F(PluginMemoryTest, ModuleLoadedAndUnloadedHoldsBoundedMemory)
{
    if (platform::IsLibraryLoaded(kModule))
        GTEST_SKIP() << "an earlier test in this process keeps the module loaded";
    const double growth = GrowthOver([] { LoadCreateAndUnload(); });
    ZORVEK_SKIP_UNDER_ADDRESS_SANITIZER();
    EXPECT_LT(growth, kAllowedGrowthMb) << kRounds << " module loads grew memory by " << growth << " MB";
}
} // namespace
