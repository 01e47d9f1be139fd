// The VST3 back-end against the small test module, installed where the wrapper looks for the plug-in.
#include "fennick/src/Fennick_AlgorithmContext.h"
#include "fennick/src/Fennick_Parameters.h"
#include "fennick/src/vst3/CFakeHostVST3.h"
#include "fennick/src/vst3/CVST3Loader.h"
#include "fennick/tests/InstalledBundle.h"
#include "fennick/tests/fixtures/TestVst3Probe.h"
#include "testkit/AaxChunkRecord.h"
#include "testkit/AaxRig.h"
#include "testkit/LogCapture.h"
#include "testkit/ScopedEnv.h"

#include "fennick/tests/FakeAaxHost.h"
#include "platform/aax/AaxAssert.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace fennick::testing;

namespace
{
class LatencyController : public AAX_IController
{
public:
    AAX_Result GetSampleRate(float* rate) const override
    {
        *rate = 48000.0f;
        return AAX_SUCCESS;
    }
    AAX_Result GetInputStemFormat(int32_t* format) const override
    {
        *format = inputFormat;
        return AAX_SUCCESS;
    }
    AAX_Result GetOutputStemFormat(int32_t* format) const override
    {
        *format = outputFormat;
        return AAX_SUCCESS;
    }
    AAX_Result SetSignalLatency(int32_t samples) override
    {
        latencies.push_back(samples);
        return AAX_SUCCESS;
    }
    AAX_Result PostPacket(AAX_CFieldIndex, const void*, uint32_t) override { return AAX_SUCCESS; }
    // Like a host, answers posted automation with an update when it knows the instance.
    AAX_Result PostParameterValue(const char* id, double value) override
    {
        return model ? model->UpdateParameterNormalizedValue(id, value, AAX_EUpdateSource::Unspecified) : AAX_SUCCESS;
    }
    AAX_Result TouchParameter(const char*) override { return AAX_SUCCESS; }
    AAX_Result ReleaseParameter(const char*) override { return AAX_SUCCESS; }
    std::vector<int32_t> latencies;
    Fennick_Parameters* model = nullptr;
    int32_t inputFormat = AAX_StemFormat::Stereo;
    int32_t outputFormat = AAX_StemFormat::Stereo;
};

// An instance of the wrapper hosting the test module, initialised like an AAX host does.
struct ModuleInstance
{
    explicit ModuleInstance(AAX_IController* controller = nullptr) : installed(FENNICK_TEST_VST3)
    {
        model = std::make_unique<Fennick_Parameters>();
        model->Initialize(controller);
        model->ResetFieldData(FennickField::PrivateData, &context.privateData, sizeof context.privateData);
    }
    double Value(const char* id) const
    {
        double value = -1.0;
        return model->GetParameterNormalizedValue(id, &value) == AAX_SUCCESS ? value : -1.0;
    }

    InstalledBundle installed;
    std::unique_ptr<Fennick_Parameters> model;
    testkit::AaxInstanceContext context {64};
    TestVst3Probe probe {FENNICK_TEST_VST3};
};

// Spins until a point of the parameter has reached the processor (false after ten seconds).
bool AwaitDelivery(TestVst3Record& record, uint32_t id, int slot)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (record.delivered[id][slot].load() == 0)
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}
} // namespace

TEST(FennickVst3Backend, ExposesOnlyUsableParametersAndMirrorsThePluginsBypass)
{
    ModuleInstance instance;
    ASSERT_NE(instance.model->FakeHost(), nullptr);
    ASSERT_NE(instance.probe.record, nullptr);
    IFakeHost& host = *instance.model->FakeHost();
    EXPECT_EQ(host.GetVendorName(), "Velmora");
    EXPECT_EQ(host.GetVersionString(), "1.2.3");
    ASSERT_EQ(host.GetParameterCount(), kTestParameterCount);

    struct Case
    {
        int32_t index;
        const char* name;
        bool usable;
        bool automatable;
    };
    for (const Case& c : {Case {kTestLevel, "Level", true, true}, Case {kTestHidden, "Hidden", false, true},
                          Case {kTestMeter, "Meter", false, false}, Case {kTestBypass, "Bypass", true, true},
                          Case {kTestLocked, "Locked", false, false}})
    {
        SCOPED_TRACE(c.name);
        std::string name;
        float value = -1.0f;
        bool automatable = !c.automatable;
        EXPECT_EQ(host.GetParameterInfo(c.index, name, value, automatable), c.usable);
        // An unusable parameter still reports what it is.
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(automatable, c.automatable);
        EXPECT_GE(value, 0.0f);
        EXPECT_EQ(instance.Value(std::to_string(c.index).c_str()) >= 0.0, c.usable);
    }
    EXPECT_EQ(host.GetBypassParameterID(), static_cast<int32_t>(kTestBypass));
    EXPECT_EQ(host.GetBypassParameterIDText(), "3");

    // The master bypass moves the plug-in's own bypass, which silences it.
    instance.model->UpdateParameterNormalizedValue(cMasterBypassID, 1.0, AAX_EUpdateSource::Unspecified);
    for (int i = 0; i < 2; ++i)
        instance.context.Render();
    EXPECT_EQ(instance.context.left[10], 0.0f);
    instance.model->UpdateParameterNormalizedValue(cMasterBypassID, 0.0, AAX_EUpdateSource::Unspecified);
    instance.context.Render();
    EXPECT_EQ(instance.context.left[10], 0.5f);
}

TEST(FennickVst3Backend, RestartFlagsRefreshTheParametersAndTheLatency)
{
    LatencyController controller;
    ModuleInstance instance(&controller);
    controller.model = instance.model.get();
    ASSERT_NE(instance.probe.restart, nullptr);
    instance.model->FakeHost()->SetParameterNormalized(kTestLevel, 0.75);
    instance.probe.record->latency.store(64);
    controller.latencies.clear();

    EXPECT_EQ(instance.probe.restart(Steinberg::Vst::kParamValuesChanged | Steinberg::Vst::kLatencyChanged),
              Steinberg::kResultOk);
    EXPECT_EQ(instance.Value("0"), 0.75);
    EXPECT_EQ(controller.latencies, std::vector<int32_t> {64});
    // A flag the wrapper does not handle is not a success.
    EXPECT_EQ(instance.probe.restart(Steinberg::Vst::kReloadComponent), Steinberg::kResultFalse);
}

TEST(FennickVst3Backend, AMonoInputArrangesTheBusesWhileTheComponentIsInactive)
{
    struct Case
    {
        int32_t output;
        int32_t layout;
        float right;
    };
    // A mono output instance has one AAX output: a second buffer is never touched.
    for (const Case& c : {Case {AAX_StemFormat::Stereo, 2, 0.5f}, Case {AAX_StemFormat::Mono, 0, -1.0f}})
    {
        SCOPED_TRACE(c.layout);
        LatencyController controller;
        controller.inputFormat = AAX_StemFormat::Mono;
        controller.outputFormat = c.output;
        ModuleInstance instance(&controller);
        ASSERT_NE(instance.probe.record, nullptr);
        const int32_t faults = instance.probe.record->lifecycleFaults.load();
        EXPECT_EQ(instance.model->FakeHost()->GetChannelLayout(), c.layout);
        std::fill(instance.context.right.begin(), instance.context.right.end(), -1.0f);
        instance.context.Render();
        EXPECT_EQ(instance.context.left[3], 0.5f);
        EXPECT_EQ(instance.context.right[3], c.right);
        EXPECT_EQ(instance.probe.record->lifecycleFaults.load(), faults);
    }
}

// Control operations hold the instance against the render thread: restoring the state and switching the
// processing mode while blocks are rendered on another thread.
TEST(FennickVst3Backend, StateRestoresAndOfflineSwitchesDuringRendering)
{
    ModuleInstance instance;
    ASSERT_NE(instance.probe.record, nullptr);
    TestVst3Record& record = *instance.probe.record;
    uint32_t size = 0;
    ASSERT_EQ(instance.model->GetChunkSize(cHostedStateChunkID, &size), AAX_SUCCESS);
    testkit::AaxChunkRecord chunk(size);
    ASSERT_EQ(instance.model->GetChunk(cHostedStateChunkID, chunk.Chunk()), AAX_SUCCESS);
    const int32_t restoredBefore = record.setStateCalls.load();
    const int32_t offlineBefore = record.offlineSetups.load();

    // Blocks come as a host's render thread brings them, with a pause between them.
    std::atomic<bool> stop {false};
    std::thread render([&] {
        while (!stop.load())
        {
            instance.context.Render();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    // Each round waits for a block, so control operations and blocks interleave.
    int stalled = 0;
    auto awaitBlock = [&] {
        const int32_t seen = record.processCalls.load();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (record.processCalls.load() == seen)
            if (std::chrono::steady_clock::now() > until)
                return void(++stalled);
            else
                std::this_thread::yield();
    };
    awaitBlock();
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(instance.model->SetChunk(cHostedStateChunkID, chunk.Chunk()), AAX_SUCCESS);
        instance.model->NotificationReceived(AAX_FourCC(i % 2 ? "AXox" : "AXof"), nullptr, 0);
        awaitBlock();
    }
    stop.store(true);
    render.join();

    EXPECT_EQ(stalled, 0);

    EXPECT_EQ(record.setStateCalls.load() - restoredBefore, 200);
    EXPECT_EQ(record.refusedStates.load(), 0);
    EXPECT_EQ(record.offlineSetups.load() - offlineBefore, 100);
    EXPECT_EQ(record.lifecycleFaults.load(), 0);
}

// The state's size and bytes: the controller's state with its debug lines both ways; without a controller an empty
// state of the bare overhead, which reads back.
TEST(FennickVst3Backend, TheStateHoldsTheControllersBytesOrIsEmptyWithoutOne)
{
    {
        ModuleInstance instance;
        testkit::LogCapture log("fakehost debug\n");
        uint32_t size = 0;
        ASSERT_EQ(instance.model->GetChunkSize(cHostedStateChunkID, &size), AAX_SUCCESS);
        ASSERT_GT(size, 60u);
        EXPECT_EQ(log.Starting("GetState \n[LOG] ## outpData = ").size(), 1u);
        EXPECT_EQ(log.Starting("GetState \n[LOG] ## controller_size = " + std::to_string(size - 60)).size(), 1u);
        testkit::AaxChunkRecord chunk(size);
        ASSERT_EQ(instance.model->GetChunk(cHostedStateChunkID, chunk.Chunk()), AAX_SUCCESS);
        ASSERT_EQ(instance.model->SetChunk(cHostedStateChunkID, chunk.Chunk()), AAX_SUCCESS);
        const auto restored = log.Starting("SetState \n[LOG] ## inSize = " + std::to_string(size) +
                                           "\n[LOG] ## inpData = ");
        EXPECT_EQ(restored.size(), 1u);
        EXPECT_EQ(log.Starting("SetState \n[LOG] ## controller_size = " + std::to_string(size - 60)).size(), 1u);
    }
    CFakeHostVST3 host(nullptr, "/nonexistent/zorvek.so");
    int32_t size = 0;
    ASSERT_TRUE(host.GetState(&size, nullptr));
    EXPECT_EQ(size, 60);
    std::vector<unsigned char> chunk(60, 0xFF);
    ASSERT_TRUE(host.GetState(&size, chunk.data()));
    EXPECT_EQ(size, 60);
    EXPECT_EQ(std::vector<unsigned char>(chunk.begin(), chunk.begin() + 4), std::vector<unsigned char>(4, 0));
    EXPECT_TRUE(host.SetState(size, chunk.data()));
}

// Closing the editor releases the plug-in's view; a view still held after that fails the assertion.
TEST(FennickVst3Backend, AnEditorViewStillHeldAfterClosingFailsTheAssertion)
{
    ModuleInstance instance;
    ASSERT_NE(instance.probe.record, nullptr);
    TestVst3Record& record = *instance.probe.record;
    IFakeHost& host = *instance.model->FakeHost();
    struct Container : AAX_IViewContainer
    {
        int32_t GetType() override { return 3; }
        void* GetPtr() override { return reinterpret_cast<void*>(intptr_t {0x2a0001}); }
        AAX_Result GetModifiers(uint32_t* modifiers) override
        {
            *modifiers = 0;
            return AAX_SUCCESS;
        }
        AAX_Result SetViewSize(AAX_Point&) override { return AAX_SUCCESS; }
        AAX_Result HandleParameterMouseDown(const char*, uint32_t) override { return AAX_SUCCESS; }
        AAX_Result HandleParameterMouseDrag(const char*, uint32_t) override { return AAX_SUCCESS; }
        AAX_Result HandleParameterMouseUp(const char*, uint32_t) override { return AAX_SUCCESS; }
    } container;
    testkit::LogCapture log("fakehost debug\n");
    const std::string failure = "assert fail  => ret == 0\nat file : CFakeHostVST3.cpp:";
    // The category admits except, so the failed check throws; the close stops it and still forgets the view,
    // so the next editor is a new one.
    size_t failures = 0;
    for (const int32_t left : {0, 1, 0})
    {
        SCOPED_TRACE(left);
        record.viewCountAtLastRelease.store(left);
        host.CreateGUI(&container);
        float width = 0.0f, height = 0.0f;
        host.GetViewSize(width, height);
        EXPECT_EQ(width, 320.0f);
        EXPECT_NO_THROW(host.CloseGUI());
        failures += size_t(left);
        const auto failed = log.Starting(failure);
        ASSERT_EQ(failed.size(), failures);
        EXPECT_EQ(log.Starting("CFakeHostVST3::CloseGUI: exception stopped, neutral answer given: ret == 0").size(),
                  failures);
        if (left > 0)
        {
            EXPECT_NE(failed.back().message.find("\n mView not released"), std::string::npos) << failed.back().message;
        }
    }
    record.viewCountAtLastRelease.store(-1);
}

// Changes from the AAX side and edits from the plug-in's editor share one ring on two threads; each reaches
// the processor once.
TEST(FennickVst3Backend, ChangesFromTwoControlThreadsReachTheProcessorOnce)
{
    // The host's controller takes the editor's edits; it does not answer them here.
    LatencyController controller;
    ModuleInstance instance(&controller);
    ASSERT_NE(instance.probe.performEdit, nullptr);
    TestVst3Record& record = *instance.probe.record;
    IFakeHost& host = *instance.model->FakeHost();
    for (auto& parameter : record.delivered)
        for (auto& slot : parameter)
            slot.store(0);

    std::atomic<bool> stop {false};
    std::thread render([&] {
        while (!stop.load())
            instance.context.Render();
    });
    // The AAX side moves the level, the editor the hidden parameter; each writer waits for its change.
    constexpr int kChanges = 600;
    std::atomic<int> lost {0};
    auto writer = [&](uint32_t id, auto&& send) {
        for (int slot = 1; slot <= kChanges; ++slot)
        {
            send(static_cast<double>(slot) / (kTestDeliverySlots - 1));
            if (!AwaitDelivery(record, id, slot))
                lost.fetch_add(1);
        }
    };
    std::thread editor([&] { writer(kTestHidden, [&](double v) { instance.probe.performEdit(kTestHidden, v); }); });
    writer(kTestLevel, [&](double v) { host.AddInputChangeForProcessing(kTestLevel, v); });
    editor.join();
    stop.store(true);
    render.join();

    EXPECT_EQ(lost.load(), 0);
    for (uint32_t id : {kTestLevel, kTestHidden})
        for (int slot = 1; slot <= kChanges; ++slot)
            ASSERT_EQ(record.delivered[id][slot].load(), 1u) << "parameter " << id << ", change " << slot;
}

// A plug-in with a mono main input and a stereo side input under the stereo layout: the side input is handed
// silent buffers on every block.
TEST(FennickVst3Backend, ASideInputBusReadsSilenceUnderTheStereoLayout)
{
    setenv("FENNICK_TEST_AUX_INPUT", "1", 1);
    ModuleInstance instance;
    unsetenv("FENNICK_TEST_AUX_INPUT");
    ASSERT_NE(instance.probe.record, nullptr);
    TestVst3Record& record = *instance.probe.record;
    EXPECT_EQ(instance.model->FakeHost()->GetChannelLayout(), 1);
    const int32_t faults = record.lifecycleFaults.load();
    const int32_t silent = record.silentAuxBlocks.load();
    std::fill(instance.context.in.begin(), instance.context.in.end(), 0.25f);
    instance.context.Render();
    instance.context.Render();
    EXPECT_EQ(record.silentAuxBlocks.load(), silent + 2);
    EXPECT_EQ(record.lifecycleFaults.load(), faults);
    EXPECT_EQ(instance.context.left[3], 0.5f);
}

// Loading says what it found: the library, then a module without a factory is named as invalid and every later
// answer is neutral. Quitting and destruction leave their entry traces.
TEST(FennickVst3Backend, LoadingNamesAMissingLibraryAndAModuleWithoutFactory)
{
    struct Case
    {
        std::string path;
        const char* load; // the "process" line
        bool invalid;
    };
    const Case cases[] = {{"/nonexistent/zorvek.so", "Library not found - Path = /nonexistent/zorvek.so", true},
                          {FENNICK_TEST_VST2, "Loaded.", true},
                          {FENNICK_TEST_VST3, "Loaded.", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        testkit::LogCapture log("bundle info\nprocess notice\nfakehost info\n");
        {
            CFakeHostVST3 host(nullptr, c.path);
            EXPECT_EQ(log.Starting("Load Bundle " + c.path).size(), 1u);
            EXPECT_EQ(log.Starting(c.load).size(), 1u);
            const auto invalid = log.Containing("Invalid Module " + c.path);
            EXPECT_EQ(invalid.size(), c.invalid ? 1u : 0u);
            if (!invalid.empty())
            {
                EXPECT_EQ(invalid.front().level, "error");
            }
            if (c.invalid)
            {
                host.Init();
                EXPECT_EQ(host.GetParameterCount(), -1);
                EXPECT_EQ(host.GetVendorName(), "");
            }
            host.Quit();
            EXPECT_EQ(log.Containing(" [CFakeHostVST3::Quit] ").size(), 1u);
        }
        // Entering the destructor leaves its trace too.
        EXPECT_EQ(log.Containing(" [CFakeHostVST3::~CFakeHostVST3] ").size(), 1u);
    }
}

// A plug-in that refuses to make its audio class fails the loader's check; where the category admits except
// the check throws, and Init stops it and leaves a fake host without loader.
TEST(FennickVst3Backend, AnAudioClassThatIsNotMadeFailsTheLoaderCheckWithoutThrowing)
{
    for (const char* conf : {"", "bundle assert\n"})
    {
        SCOPED_TRACE(conf);
        testkit::LogCapture log(conf);
        testkit::ScopedEnv refuse("FENNICK_TEST_REFUSE_INSTANCES", "1");
        CFakeHostVST3 host(nullptr, FENNICK_TEST_VST3);
        EXPECT_NO_THROW(host.Init());
        EXPECT_EQ(host.GetParameterCount(), -1);
        std::string name;
        float value = 0.0f;
        bool automatable = false;
        EXPECT_FALSE(host.GetParameterInfo(0, name, value, automatable));
        const size_t admitted = *conf == '\0' ? 1 : 0;
        const auto failed = log.Starting("assert fail  => mVst3Loader!=0\nat file : CFakeHostVST3.cpp:");
        ASSERT_EQ(failed.size(), admitted);
        EXPECT_EQ(log.Starting("CFakeHostVST3::Init: exception stopped").size(), admitted);
        if (admitted > 0)
        {
            EXPECT_EQ(failed[0].category, "bundle");
            EXPECT_NE(failed[0].message.find("\nThe plug-in's audio class could not be created"), std::string::npos);
        }
    }
}

// The processing set-up takes the AAX host's rate: without a controller 44100 with a warning, and a failing
// answer is reported as a failed check.
TEST(FennickVst3Backend, TheSetUpSaysWhereItsRateComesFrom)
{
    struct FailingRate : LatencyController
    {
        AAX_Result GetSampleRate(float* rate) const override
        {
            *rate = 96000.0f;
            return AAX_ERROR_NULL_OBJECT;
        }
    } failing;
    {
        testkit::LogCapture log("warning notice\nfakehost info\n");
        ModuleInstance withoutController;
        EXPECT_FALSE(log.Containing("Setup hard-coded to 44100").empty());
        EXPECT_TRUE(log.Containing("res == AAX_SUCCESS").empty());
    }
    FakeAaxHost::Services services;
    AAX_IHostServices* const previous = aax::HostServices();
    aax::SetHostServices(&services);
    testkit::LogCapture log("warning notice\nfakehost info\n");
    {
        ModuleInstance withFailingController(&failing);
    }
    aax::SetHostServices(previous);
    EXPECT_FALSE(log.Containing("assert fail  => res == AAX_SUCCESS").empty());
    EXPECT_NE(std::find(services.asserts.begin(), services.asserts.end(), "res == AAX_SUCCESS"),
              services.asserts.end());
}

// A component that names a controller class of its own gets a controller of that class, initialised,
// connected to it both ways (the component's greeting message, made by the host, arrives) and started from
// the component's state; the host makes messages and attribute lists, and answers as a unit handler.
TEST(FennickVst3Backend, ASeparateControllerIsMadeConnectedAndStartsFromTheComponentsState)
{
    TestVst3Probe early(FENNICK_TEST_VST3);
    ASSERT_NE(early.record, nullptr);
    TestVst3Record& record = *early.record;
    const int32_t instances = record.instances.load();
    const int32_t initializations = record.controllerInitializations.load();
    const int32_t connections = record.connections.load();
    const int32_t messages = record.messages.load();
    const int32_t states = record.componentStates.load();
    const int32_t disconnections = record.disconnections.load();
    const int32_t terminations = record.controllerTerminations.load();

    setenv("FENNICK_TEST_SEPARATE_CONTROLLER", "1", 1);
    auto instance = std::make_unique<ModuleInstance>();
    unsetenv("FENNICK_TEST_SEPARATE_CONTROLLER");
    ASSERT_NE(instance->model->FakeHost(), nullptr);
    EXPECT_EQ(record.instances.load() - instances, 2);
    EXPECT_EQ(record.controllerInitializations.load() - initializations, 1);
    EXPECT_EQ(record.connections.load() - connections, 2);
    EXPECT_EQ(record.messages.load() - messages, 1);
    EXPECT_EQ(record.componentStates.load() - states, 1);
    EXPECT_EQ(instance->model->FakeHost()->GetParameterCount(), kTestParameterCount);

    // The controller's edits reach the component's processor.
    ASSERT_NE(instance->probe.performEdit, nullptr);
    EXPECT_EQ(instance->probe.performEdit(kTestLevel, 0.25), Steinberg::kResultOk);
    instance->context.Render();
    EXPECT_EQ(instance->context.left[10], 0.25f);

    ASSERT_NE(instance->probe.hostCreates, nullptr);
    EXPECT_EQ(instance->probe.hostCreates(0), 1);
    EXPECT_EQ(instance->probe.hostCreates(1), 1);
    EXPECT_EQ(instance->probe.hostCreates(2), 0);
    EXPECT_EQ(instance->probe.unitHandler(), 0);

    instance.reset();
    EXPECT_EQ(record.disconnections.load() - disconnections, 2);
    EXPECT_EQ(record.controllerTerminations.load() - terminations, 1);
}

// The host's record holds the declared fields only: whatever lies after it (here what a side-chain index field
// would hold) is never read, and the side input hears silence, on both its channels and in each 256-sample piece
// of a longer block.
TEST(FennickVst3Backend, ASideInputBusHearsSilenceAndNothingPastTheRecordIsRead)
{
    setenv("FENNICK_TEST_AUX_INPUT", "1", 1);
    ModuleInstance instance;
    unsetenv("FENNICK_TEST_AUX_INPUT");
    ASSERT_NE(instance.probe.record, nullptr);
    TestVst3Record& record = *instance.probe.record;
    constexpr int32_t kLength = 300;
    testkit::AaxInstanceContext block(kLength);
    instance.model->ResetFieldData(FennickField::PrivateData, &block.privateData, sizeof block.privateData);
    std::vector<float> side(kLength, 0.25f);
    float* inputs[3] = {block.in.data(), block.in.data(), side.data()};
    block.context.mInputs = inputs;

    // The record as a host lays it out, its declared fields 0 to 10, followed by memory that is not the plug-in's.
    constexpr size_t kDeclared = FennickField::PrivateData + 1;
    for (int32_t index : {0, 2})
    {
        std::array<void*, kDeclared + 1> laid {};
        std::memcpy(laid.data(), &block.context, kDeclared * sizeof(void*));
        laid[kDeclared] = &index;
        const int32_t faults = record.lifecycleFaults.load();
        const int32_t silent = record.silentAuxBlocks.load();
        const int32_t fed = record.fedAuxBlocks.load();
        void* contexts[] = {laid.data()};
        Fennick_AlgorithmProcessFunction(contexts, contexts + 1);
        EXPECT_EQ(record.lifecycleFaults.load(), faults) << index;
        EXPECT_EQ(record.silentAuxBlocks.load() - silent, 2) << index;
        EXPECT_EQ(record.fedAuxBlocks.load(), fed) << index;
        EXPECT_EQ(block.left[kLength - 1], 0.5f) << index;
    }
}

// The plug-in announces new buses: processing is set up again with them, the component inactive meanwhile.
TEST(FennickVst3Backend, ARestartForNewBusesSetsThemUp)
{
    ModuleInstance instance;
    ASSERT_NE(instance.probe.setAuxInput, nullptr);
    TestVst3Record& record = *instance.probe.record;
    instance.context.Render();
    const int32_t faults = record.lifecycleFaults.load();
    const int32_t silent = record.silentAuxBlocks.load();

    instance.probe.setAuxInput(1);
    EXPECT_EQ(instance.probe.restart(Steinberg::Vst::kIoChanged), Steinberg::kResultOk);
    instance.context.Render();
    EXPECT_EQ(record.silentAuxBlocks.load() - silent, 1);
    instance.probe.setAuxInput(0);
    EXPECT_EQ(instance.probe.restart(Steinberg::Vst::kIoChanged), Steinberg::kResultOk);
    instance.context.Render();
    EXPECT_EQ(record.silentAuxBlocks.load() - silent, 1);
    EXPECT_EQ(record.lifecycleFaults.load(), faults);
    EXPECT_EQ(instance.context.left[10], 0.5f);
}

// The AAX host hears the plug-in's latency at the first block, without a restart, and whenever it changes.
TEST(FennickVst3Backend, TheLatencyIsReportedFromTheFirstBlockOn)
{
    LatencyController controller;
    ModuleInstance instance(&controller);
    controller.model = instance.model.get();
    TestVst3Record& record = *instance.probe.record;
    record.latency.store(32);
    controller.latencies.clear();
    instance.context.Render();
    instance.context.Render();
    EXPECT_EQ(controller.latencies, std::vector<int32_t> {32});
    record.latency.store(48);
    instance.context.Render();
    EXPECT_EQ(controller.latencies, (std::vector<int32_t> {32, 48}));
    record.latency.store(0);
}

// Of several flagged parameters the last of each kind counts; a meter that also says bypass is a meter.
TEST(FennickVst3Backend, TheLastFlaggedBypassAndMeterCount)
{
    setenv("FENNICK_TEST_MORE_FLAGS", "1", 1);
    ModuleInstance instance;
    unsetenv("FENNICK_TEST_MORE_FLAGS");
    auto* host = dynamic_cast<CFakeHostVST3*>(instance.model->FakeHost());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetBypassParameterID(), static_cast<int32_t>(kTestSecondBypass));
    EXPECT_EQ(host->GetBypassParameterIDText(), "5");
    EXPECT_EQ(host->Loader()->MeterID(), static_cast<int32_t>(kTestSecondMeter));
}
