// The output MIDI manager inside a running controller: created by initialize, fed by parameter edits,
// closed at terminate, and answered by a keyboard through the host.
#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include "testkit/LogCapture.h"
#include "testkit/SimulatedKeyboard.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"
#include "wrapperlib/tests/ControllerTestHost.h"

#include <atomic>
#include <filesystem>
#include <thread>

using namespace WrapperLib;
using testkit::KeyboardFrame;

namespace
{
class KeyboardController : public ctltest::TestController
{
public:
    using BaseController::CreateOutputMidiManager;
    testkit::SimulatedKeyboard mKeyboard {{"USB Pad 1"}};

protected:
    std::unique_ptr<IMidiOutputPortFactory> CreateMidiOutputPortFactory() override
    {
        return mKeyboard.MakePortFactory();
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

KeyboardFrame Connect(uint8_t item) { return {3, 0x00, 0x00, 0x40, {item}, {}}; }
KeyboardFrame SetValue(uint8_t item, uint8_t value) { return {1, 0x02, 0x00, 0x00, {item, value}, {}}; }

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

    void Start(const std::string& controllersFile, std::vector<std::string> devices = {"USB Pad 1"})
    {
        ctltest::FixtureFolder().Write("controllers/controllers.prefmidi.xml", controllersFile);
        mController = new KeyboardController();
        mController->mKeyboard = testkit::SimulatedKeyboard(std::move(devices));
        ASSERT_EQ(mController->initialize(&mHost), Steinberg::kResultOk);
        mInitialized = true;
    }
    OutputMidiManager* Manager() { return dynamic_cast<OutputMidiManager*>(mController->GetOutputMidiManager()); }
    testkit::SimulatedKeyboard& Keyboard() { return mController->mKeyboard; }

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
    ASSERT_TRUE(Keyboard().IsConnected());
    EXPECT_EQ(Keyboard().ConnectedDevice(), "USB Pad 1");
    // The load selects the default controller, then the start-up choice of "MIDI Controller" selects it again.
    const std::vector<KeyboardFrame> start {Connect(1), Connect(0), Connect(1)};
    EXPECT_EQ(Keyboard().Frames(), start);

    const ParamId cutoff = mController->IdOf("Cutoff");
    EXPECT_EQ(manager->RegisteredParamIds(), std::set<ParamId>({cutoff}));
    mController->SetParamValue(ChangeSource::Gui, cutoff, ParamValue(1.0f));
    manager->timerCallback();
    std::vector<KeyboardFrame> expected = start;
    expected.push_back(SetValue(5, 0x7F));
    EXPECT_EQ(Keyboard().Frames(), expected);

    mController->terminate();
    mInitialized = false;
    expected.push_back(Connect(0));
    EXPECT_EQ(Keyboard().Frames(), expected);
    // The port stays until the manager goes with the controller.
    const testkit::SimulatedKeyboard keyboard = Keyboard();
    EXPECT_TRUE(keyboard.IsConnected());
    mController->release();
    mController = nullptr;
    EXPECT_FALSE(keyboard.IsConnected());
}

TEST_F(ControllerOutputMidiTest, TheKeyboardAnswersThroughTheHost)
{
    Start(kPadFile);
    const auto first = static_cast<uint32_t>(
        InstrumentParamDescArray::GetInstance()->GetFirstMIDICCHelperVstIndex(kProductInstrumentId));
    EXPECT_EQ(testkit::SimulatedKeyboard::SendControlChange(*mController, first, 2, 7, 127), Steinberg::kResultOk);
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(first + 2 * 130 + 7), 1.0);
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
    Start(kPadFile, {});
    EXPECT_FALSE(Manager()->HasPort());
    EXPECT_EQ(Keyboard().OpenedPorts(), 0u);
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

TEST(SimulatedKeyboard, FramesThatBreakMidiAreNamed)
{
    using testkit::DecodeKeyboardFrame;
    const uint8_t i0 = MakerSysexId[0], i1 = MakerSysexId[1], i2 = MakerSysexId[2];
    EXPECT_EQ(DecodeKeyboardFrame({0xF0, i0, i1, i2, 0x7F, 0x42, 0x04, 0x05, 0x60, 'a', 0xF7}),
              (KeyboardFrame {2, 0x04, 0x05, 0x60, {'a'}, {}}));
    EXPECT_EQ(DecodeKeyboardFrame({0xF0, i0, i1, i2, 0x7F, 0x42, 0x04, 0x05, 0x60, 0xC3, 0xF7}).mError,
              "status byte inside the frame");
    EXPECT_EQ(DecodeKeyboardFrame({0x90, 0x40, 0x7F}).mError, "not one SysEx frame");
    EXPECT_EQ(DecodeKeyboardFrame({0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0xF7}).mError, "another maker's id");
}
