// The output MIDI manager inside a running controller: created by initialize, fed by parameter edits,
// closed at terminate.
#include "wrapperlib/src/Midi/MakerSysexId.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include "testkit/LogCapture.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/tests/ControllerTestHost.h"
#include "wrapperlib/tests/RecordingMidiPort.h"

#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <atomic>
#include <filesystem>
#include <thread>

using namespace WrapperLib;
using Bytes = std::vector<uint8_t>;

namespace
{
const uint8_t I0 = MakerSysexId[0], I1 = MakerSysexId[1], I2 = MakerSysexId[2];

class KeyboardController : public ctltest::TestController
{
public:
    using BaseController::CreateOutputMidiManager;
    std::vector<std::string> mDevices {"USB Pad 1"};
    WrapperLibTest::RecordingPortFactory* mFactory = nullptr;

protected:
    std::unique_ptr<IMidiOutputPortFactory> CreateMidiOutputPortFactory() override
    {
        auto factory = std::make_unique<WrapperLibTest::RecordingPortFactory>();
        factory->mDevices = mDevices;
        mFactory = factory.get();
        return factory;
    }
};

const char* kPadFile = R"(<rootnode>
  <defaultcontroller name="Pad"/>
  <controller name="Generic MIDI Controller" openoutput="0"><device midiname="Generic MIDI Controller"/></controller>
  <controller name="Pad" substr="1">
    <device midiname="Pad"/>
    <action type="set_value" version="1" param="Cutoff" itemid="5"/>
    <action type="connect" version="3" subcommandid="0x40" itemid="1" init="1"/>
    <action type="connect" version="3" subcommandid="0x40" itemid="0" on_close="1"/>
  </controller>
</rootnode>)";

class ControllerOutputMidiTest : public ::testing::Test
{
protected:
    void SetUp() override { ctltest::EnsureJuce(); }
    void TearDown() override
    {
        if (mController != nullptr)
        {
            if (mInitialized)
                mController->terminate();
            mController->release();
        }
        ctltest::PumpMessages();
        std::error_code error;
        std::filesystem::remove_all(ctltest::FixtureFolder().Path() / "controllers", error);
    }

    void Start(const std::string& controllersFile)
    {
        ctltest::FixtureFolder().Write("controllers/controllers.prefmidi.xml", controllersFile);
        mController = new KeyboardController();
        ASSERT_EQ(mController->initialize(&mHost), Steinberg::kResultOk);
        mInitialized = true;
    }
    OutputMidiManager* Manager() { return dynamic_cast<OutputMidiManager*>(mController->GetOutputMidiManager()); }
    std::vector<Bytes> Sent() { return mController->mFactory->mOpened.back().second->Messages(); }

    Steinberg::Vst::HostApplication mHost;
    KeyboardController* mController = nullptr;
    bool mInitialized = false;
};
} // namespace

TEST_F(ControllerOutputMidiTest, EditsOfADescribedParameterReachTheKeyboardAndTerminateSaysGoodbyeOnce)
{
    Start(kPadFile);
    OutputMidiManager* manager = Manager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetCurrentControllerName(), "Pad");
    ASSERT_TRUE(manager->HasPort());
    EXPECT_EQ(mController->mFactory->mOpened.back().first, "USB Pad 1");
    const Bytes connect {0xF0, I0, I1, I2, 0x7F, 0x42, 0x00, 0x00, 0x40, 0x01, 0xF7};
    EXPECT_EQ(Sent(), std::vector<Bytes>({connect}));

    const ParamId cutoff = mController->IdOf("Cutoff");
    EXPECT_EQ(manager->RegisteredParamIds(), std::set<ParamId>({cutoff}));
    mController->SetParamValue(ChangeSource::Gui, cutoff, ParamValue(1.0f));
    manager->timerCallback();
    const Bytes value {0xF0, I0, I1, I2, 0x02, 0x02, 0x03, 0x05, 0x7F, 0xF7};
    EXPECT_EQ(Sent(), std::vector<Bytes>({connect, value}));

    auto record = mController->mFactory->mOpened.back().second;
    mController->terminate();
    mInitialized = false;
    const Bytes goodbye {0xF0, I0, I1, I2, 0x7F, 0x42, 0x00, 0x00, 0x40, 0x00, 0xF7};
    EXPECT_EQ(record->Messages(), std::vector<Bytes>({connect, value, goodbye}));
}

TEST_F(ControllerOutputMidiTest, BrokenDescriptionsAreLoggedAndThePlugInStillStarts)
{
    testkit::LogCapture log("midi error\n");
    Start(R"(<rootnode><defaultcontroller name="Pad"/><controller name="Pad"/></rootnode>)");
    ASSERT_NE(Manager(), nullptr);
    EXPECT_FALSE(Manager()->HasPort());
    EXPECT_EQ(log.Containing("The MIDI controller descriptions could not be loaded").size(), 1u);
}

TEST_F(ControllerOutputMidiTest, WithoutDevicesNoPortOpens)
{
    ctltest::FixtureFolder().Write("controllers/controllers.prefmidi.xml", kPadFile);
    mController = new KeyboardController();
    mController->mDevices.clear();
    ASSERT_EQ(mController->initialize(&mHost), Steinberg::kResultOk);
    mInitialized = true;
    EXPECT_FALSE(Manager()->HasPort());
    EXPECT_TRUE(mController->mFactory->mOpened.empty());
}

TEST_F(ControllerOutputMidiTest, ASecondInitializeReplacesTheManager)
{
    Start(kPadFile);
    // A wrapper host starts the controller again while the first manager is in place.
    mController->terminate();
    mInitialized = false;
    ASSERT_EQ(mController->initialize(&mHost), Steinberg::kResultOk);
    mInitialized = true;
    ASSERT_NE(Manager(), nullptr);
    EXPECT_TRUE(Manager()->HasPort());
}

TEST_F(ControllerOutputMidiTest, TheAudioSideNeverPushesIntoAReplacedManager)
{
    Start(kPadFile);
    ProcessDataManager* audio = mController->GetProcessDataManager();
    PlugInsManager* engines = mController->GetPlugInsManager();
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(engines, nullptr);
    std::atomic<bool> stop {false};
    std::atomic<int> pushes {0};
    // The audio side's use of the pointer, inside a slot's block as the mixer runs it.
    std::thread render([&] {
        while (!stop.load())
        {
            if (!engines->TryLockSlotForAudio(0))
                continue;
            if (IOutputMidiAudioSide* manager = audio->GetOutputMidiManager())
            {
                manager->AddParameterPacketOnAudioMidiOutputQueue({1, 0, 0.5f, 0});
                manager->SignalDataReady();
                pushes.fetch_add(1);
            }
            engines->UnlockSlotForAudio(0);
        }
    });
    for (int i = 0; i < 20; ++i)
    {
        mController->CreateOutputMidiManager();
        std::this_thread::yield();
    }
    stop.store(true);
    render.join();
    EXPECT_GT(pushes.load(), 0);
    EXPECT_EQ(audio->GetOutputMidiManager(), dynamic_cast<IOutputMidiAudioSide*>(mController->GetOutputMidiManager()));
}
