// The output MIDI manager inside a running controller: created by initialize, fed by parameter edits,
// closed at terminate, and answered by a keyboard through the host.
#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include "jucevelmoralib/src/Midi/MidiConfigManager.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "testkit/BrowserControllerStub.h"
#include "testkit/LogCapture.h"
#include "testkit/SimulatedKeyboard.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"
#include "wrapperlib/tests/ControllerTestHost.h"
#include "testkit/PresetManagerLinkStub.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace WrapperLib;
using testkit::KeyboardFrame;

namespace
{
// A controller whose output ports lead to a simulated keyboard, so the tests can read the frames
// it was sent. The using-declarations let a test call CreateOutputMidiManager and LiveDescriptor
// directly.
class KeyboardController : public ctltest::TestController
{
public:
    using BaseController::CreateOutputMidiManager;
    using BaseController::LiveDescriptor;
    testkit::SimulatedKeyboard mKeyboard {{"USB Pad 1"}};
    // Every parameter that went through the edit path, in order.
    std::vector<ParamId> mEdited;

    KeyboardController()
    {
        // Every edit reaches the undo recorder, which asks the controller's naming rules.
        GetUndoRecorder().SetNamingHook(
            [this](int source, ParamId id, const std::string& name, const ParamValue& value) {
                // The hook only listens: it notes the id and hands back the answer of the
                // controller's own naming rules, so recording works as it would without the test's
                // hook.
                mEdited.push_back(id);
                return ApplyUndoNamingRules(source, id, name, value);
            });
    }

protected:
    // The output manager gets its ports from this factory, so nothing here opens a MIDI port of
    // the machine.
    std::unique_ptr<IMidiOutputPortFactory> CreateMidiOutputPortFactory() override
    {
        return mKeyboard.MakePortFactory();
    }
};

// The generic controller and one standalone device without actions.
const char* kPelmoFile = R"(<rootnode>
  <defaultcontroller name="Generic MIDI Controller"/>
  <controller name="Generic MIDI Controller" openoutput="0"><device midiname="Generic MIDI Controller"/></controller>
  <controller name="Pelmo 3"><device outputname="Pelmo Out" inputname="Pelmo In"/></controller>
</rootnode>)";

// The item ids return in the expected frames: the init action gives Connect(1), the on_close
// action Connect(0), and Cutoff goes out as item 5. The device is named Pad with substr set, which
// lets it match the default device USB Pad 1.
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

// What the controller tells the browser and the keyboard's manager, in order.
struct Notices
{
    // The browser and the hardware write into the same list, so the order between the two can be
    // checked. With a list each, only the order within one of them would be known.
    std::vector<std::string> mLines;
};

class NoticeBrowser : public browsertest::BrowserControllerStub
{
public:
    explicit NoticeBrowser(Notices& notices) : mNotices(notices) {}
    void SetBrowserText(const std::string& name) override { mNotices.mLines.push_back("name " + name); }
    void ClearCurrentFilterCategory() override { mNotices.mLines.push_back("clear category"); }

private:
    Notices& mNotices;
};

// Gives the controller a preset manager whose single purpose is to lead to the noticing browser.
// It holds a reference, so the browser must outlive it.
class NoticePresets : public presetlinktest::PresetManagerLinkStub
{
public:
    explicit NoticePresets(JuceVelmoraLib::IPresetBrowserController& browser) : mBrowser(browser) {}
    JuceVelmoraLib::IPresetBrowserController* GetBrowserController() override { return &mBrowser; }

private:
    JuceVelmoraLib::IPresetBrowserController& mBrowser;
};

class NoticeHardware : public IOutputHWManager
{
public:
    explicit NoticeHardware(Notices& notices) : mNotices(notices) {}
    void SendSoftConnect(bool) override {}
    void SendPresetModifiedState(int) override {}
    void RefreshPresetDisplay() override {}
    // The answer can be switched by a test, since what the controller does next depends on whether
    // the browser was built: after a false the keyboard is not shown the selection.
    bool BuildSysexBrowser(const std::string& name, bool) override
    {
        mNotices.mLines.push_back("build " + name);
        return mBuilds;
    }
    void OnBrowserSelectionMoved(bool flag) override { mNotices.mLines.push_back(flag ? "moved" : "moved false"); }
    bool mBuilds = true;

private:
    Notices& mNotices;
};

// Reads the controllers file from the resources folder whose path is compiled in. If the file
// cannot be opened the result is an empty string, not an error.
std::string ShippedControllersFile()
{
    std::ifstream in(std::string(ZORVEK_RESOURCES_DIR) + "/controllers/controllers.prefmidi.xml");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The product's descriptors live as long as the process, and "MIDI Controller" took its items from the
// controllers file of the first test that made them. Each test gives it the names of its own file, as a
// process starting from that file would.
void UseControllerNamesOf(const std::filesystem::path& file)
{
    InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(kProductInstrumentId);
    const auto index = desc != nullptr ? desc->FindParamIndexByName("MIDI Controller") : std::nullopt;
    // Returns quietly when the product has no such parameter or it is not an internal one. The
    // internal bit only marks the kind of index and has to be masked off before the index is used
    // in the list of internal descriptors.
    if (!index || (*index & kInternalParamBit) == 0)
        return;
    ParamDescriptor& choice = desc->mInternalParamDescriptors.at(*index & ~kInternalParamBit);
    if (choice.mItemList == nullptr)
        return;
    std::vector<std::string> names = OutputMidiManager::ParseControllerNames(file.string(), true);
    // A file that yields no names still leaves one item, so the list is never empty.
    if (names.empty())
        names = {"None"};
    choice.mItemList->mTexts = names;
    choice.mItemList->mValues.clear();
    // Texts and values belong together by position, so the values are rebuilt to match: three
    // names give 0, 1 and 2.
    for (size_t i = 0; i < names.size(); ++i)
        choice.mItemList->mValues.push_back(static_cast<int32_t>(i));
}

// The frame a connect action of the files above produces: version 3, subcommand 0x40 and the item
// as the only data byte.
KeyboardFrame Connect(uint8_t item)
{
    return {3, 0x00, 0x00, 0x40, {item}, {}};
}
// The frame of a set_value action of version 1. Its data is the item id followed by the value in
// seven bits, so 0x7F is the top.
KeyboardFrame SetValue(uint8_t item, uint8_t value)
{
    return {1, 0x02, 0x00, 0x00, {item, value}, {}};
}

// Runs a controller from a controllers file and a list of device names given to Start. The fixture
// holds one reference to the controller and remembers whether terminate is still due, so a test
// that ends the controller itself has to update both members.
class ControllerOutputMidiTest : public ::testing::Test
{
protected:
    void SetUp() override { ctltest::EnsureJuce(); }
    void TearDown() override
    {
        if (mController != nullptr)
        {
            // A test that has called terminate clears mInitialized, and one that has released the
            // controller sets the pointer to null, so neither is done twice.
            if (mInitialized)
                mController->terminate();
            mController->release();
        }
        ctltest::PumpMessages();
        std::error_code error;
        // The written file is removed so that the next test does not start from it. The overload
        // with an error code does not throw, for instance when a test never wrote the folder.
        std::filesystem::remove_all(ctltest::FixtureFolder().Path() / "controllers", error);
    }

    void Start(const std::string& controllersFile, std::vector<std::string> devices = {"USB Pad 1"},
               const std::function<void(KeyboardController&)>& prepare = {})
    {
        // The file is written and the choice's names are replaced before the controller is made,
        // so that it starts with the list and the file agreeing.
        UseControllerNamesOf(ctltest::WriteControllersFile(controllersFile));
        mController = new KeyboardController();
        // The devices have to be in place before initialize, which creates the output manager and
        // asks for its ports. The same holds for whatever prepare installs.
        mController->mKeyboard = testkit::SimulatedKeyboard(std::move(devices));
        if (prepare)
            prepare(*mController);
        ASSERT_EQ(mController->initialize(&mHost), Steinberg::kResultOk);
        mInitialized = true;
    }
    // Null when the controller has no output manager or one of another class. The pointer must be
    // fetched again after a second initialize or CreateOutputMidiManager, which replace the
    // manager.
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
    // The Connect(0) in the middle is the close action of the first selection, sent because the
    // second one replaces it, even though both are for the same controller.
    EXPECT_EQ(Keyboard().Frames(), start);

    const ParamId cutoff = mController->IdOf("Cutoff");
    EXPECT_EQ(manager->RegisteredParamIds(), std::set<ParamId>({cutoff}));
    mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, cutoff, ParamValue(1.0f));
    // The callback is run by hand, so the changed parameter is sent now and the test need not wait
    // for the timer.
    manager->timerCallback();
    std::vector<KeyboardFrame> expected = start;
    // Cutoff at 1.0 becomes the largest seven-bit value, 127 or 0x7F, on item 5 of the file.
    expected.push_back(SetValue(5, 0x7F));
    EXPECT_EQ(Keyboard().Frames(), expected);

    mController->terminate();
    // Cleared right after terminate, so TearDown does not call it a second time.
    mInitialized = false;
    expected.push_back(Connect(0));
    EXPECT_EQ(Keyboard().Frames(), expected);
    // The port stays until the manager goes with the controller.
    const testkit::SimulatedKeyboard keyboard = Keyboard();
    // The copy shares its state with the controller's own keyboard. That is why it can still be
    // asked after the release, when the original is gone, and then shows the port closed.
    EXPECT_TRUE(keyboard.IsConnected());
    mController->release();
    mController = nullptr;
    EXPECT_FALSE(keyboard.IsConnected());
}

// Choosing, or a state bringing back, a controller that opens no output never lists the system's MIDI
// ports (listing them opens the system's sequencer); a keyboard with an output does.
TEST_F(ControllerOutputMidiTest, ControllersWithoutAnOutputListNoPort)
{
    const char* file = R"(<rootnode>
  <defaultcontroller name="Generic MIDI Controller"/>
  <controller name="Generic MIDI Controller" openoutput="0"><device midiname="Generic MIDI Controller"/></controller>
  <controller name="Pad" substr="1"><device midiname="Pad"/></controller>
</rootnode>)";
    // The device Pad is present from the start, so only the openoutput setting and not a missing
    // device explains why the generic controller lists no ports.
    Start(file, {"Pad"});
    OutputMidiManager* manager = Manager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->SelectControllerByName("Generic MIDI Controller"));
    const ParamId choice = mController->IdOf("MIDI Controller");
    ASSERT_NE(choice, kNoParamId);
    const ItemList& items = mController->LiveDescriptor(choice).GetItemList();
    // Turns a name into the normalized value of its item, the index divided by the last index:
    // with the two names of this file, 0 for the generic controller and 1 for Pad. EXPECT is used
    // because ASSERT cannot leave a lambda that returns a value.
    const auto position = [&](const std::string& name) {
        const auto item = std::find(items.mTexts.begin(), items.mTexts.end(), name);
        EXPECT_NE(item, items.mTexts.end()) << name;
        return static_cast<double>(item - items.mTexts.begin()) / static_cast<double>(items.Size() - 1);
    };
    // Counted only now, because starting up with the device Pad and the selection above may have
    // listed ports already.
    const int atStart = Keyboard().Listings();
    const auto choose = [&](const std::string& name) {
        mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, choice,
                                                     ParamValue(static_cast<float>(position(name))));
    };
    // Repeated to show that neither switching to nor staying on the generic controller lists the
    // ports.
    for (int round = 0; round < 3; ++round)
        choose("Generic MIDI Controller");
    EXPECT_EQ(manager->GetCurrentControllerName(), "Generic MIDI Controller");
    EXPECT_EQ(Keyboard().Listings(), atStart);
    choose("Pad");
    EXPECT_EQ(manager->GetCurrentControllerName(), "Pad");
    EXPECT_GT(Keyboard().Listings(), atStart);
}

TEST_F(ControllerOutputMidiTest, TheKeyboardAnswersThroughTheHost)
{
    Start(kPadFile);
    const auto first = static_cast<uint32_t>(
        InstrumentParamDescArray::GetInstance()->GetFirstMIDICCHelperVstIndex(kProductInstrumentId));
    EXPECT_EQ(testkit::SimulatedKeyboard::SendControlChange(*mController, first, 2, 7, 127), Steinberg::kResultOk);
    // The helper parameters come in blocks of 130 controllers for each channel, so channel 2 and
    // controller 7 are at first + 267. The value 127 is the top of the range and reads as 1.0.
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(first + 2 * 130 + 7), 1.0);
}

TEST_F(ControllerOutputMidiTest, BrokenDescriptionsAreLoggedAndThePlugInStillStarts)
{
    // Captured from before Start, because the message is logged while the controller initializes.
    testkit::LogCapture log("midi error\n");
    Start(R"(<rootnode><defaultcontroller name="Pad"/><controller name="Pad"/></rootnode>)");
    ASSERT_NE(Manager(), nullptr);
    // The manager is created in spite of the broken file, it just has no port, and the error is
    // logged once.
    EXPECT_FALSE(Manager()->HasPort());
    EXPECT_EQ(log.Containing("The MIDI controller descriptions could not be loaded").size(), 1u);
}

TEST_F(ControllerOutputMidiTest, WithoutDevicesNoPortOpens)
{
    Start(kPadFile, {});
    EXPECT_FALSE(Manager()->HasPort());
    // No attempt is made either: the count of opened ports stays 0, which HasPort alone would not
    // show.
    EXPECT_EQ(Keyboard().OpenedPorts(), 0u);
}

TEST_F(ControllerOutputMidiTest, ASecondInitializeReplacesTheManager)
{
    Start(kPadFile);
    // A wrapper host starts the controller again while the first manager is in place.
    mController->terminate();
    // Cleared between the two calls, so that if the second initialize failed, TearDown would not
    // terminate a controller that is not running.
    mInitialized = false;
    ASSERT_EQ(mController->initialize(&mHost), Steinberg::kResultOk);
    mInitialized = true;
    ASSERT_NE(Manager(), nullptr);
    EXPECT_TRUE(Manager()->HasPort());
}

TEST_F(ControllerOutputMidiTest, TheAudioSideNeverPushesIntoAReplacedManager)
{
    // The checks that can leave the test early all come before the thread is started, since a
    // running thread has to be joined before its object is destroyed.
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
            // The render side never waits for the lock. If the slot is taken it goes round again,
            // which also lets it notice the stop flag while the managers are being replaced.
            if (!engines->TryLockSlotForAudio(0))
                continue;
            // The pointer is fetched anew inside each locked block and not kept beyond it. A
            // pointer held after the unlock could belong to a manager that has been replaced
            // meanwhile.
            if (IOutputMidiAudioSide* manager = audio->GetOutputMidiManager())
            {
                manager->AddParameterPacketOnAudioMidiOutputQueue({1, 0, 0.5f, 0});
                manager->SignalDataReady();
                pushes.fetch_add(1);
            }
            engines->UnlockSlotForAudio(0);
        }
    });
    // The render thread is pushing before the managers change under it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Without this wait all replacements could be over before the first push, and the test would
    // show nothing. The time limit turns a push that never comes into a failed check at the end
    // instead of a hang.
    while (pushes.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    for (int i = 0; i < 20; ++i)
    {
        mController->CreateOutputMidiManager();
        std::this_thread::yield();
    }
    // The thread uses this function's locals by reference, so it has to be stopped and joined
    // before any of them goes away.
    stop.store(true);
    render.join();
    EXPECT_GT(pushes.load(), 0);
    // The two getters return different interfaces, so the controller's is cast across to the audio
    // one before the addresses are compared. After the last replacement both must lead to the same
    // object.
    EXPECT_EQ(audio->GetOutputMidiManager(), dynamic_cast<IOutputMidiAudioSide*>(mController->GetOutputMidiManager()));
}

TEST_F(ControllerOutputMidiTest, AControllerChangeTellsTheBrowserAndTheKeyboardInOrder)
{
    Notices notices;
    NoticeBrowser browser(notices);
    NoticePresets presets(browser);
    NoticeHardware hardware(notices);
    // Both objects are installed before initialize, so the start-up choice reaches them too.
    Start(kPadFile, {"USB Pad 1"}, [&](KeyboardController& controller) {
        controller.SetPresetManagerLink(&presets);
        controller.SetOutputHWManager(&hardware);
    });
    // The start-up choice ends with the keyboard shown the browser's selection.
    ASSERT_FALSE(notices.mLines.empty());
    EXPECT_EQ(notices.mLines.back(), "moved");

    OutputMidiManager* manager = Manager();
    // The start-up lines are dropped, so the comparison below covers only the one selection.
    notices.mLines.clear();
    EXPECT_TRUE(manager->SelectControllerByName("Pad"));
    // The port opened first; then a browsed category is left, the screen tree built and the keyboard shown
    // the selection, and the browser learns the name.
    EXPECT_EQ(notices.mLines,
              (std::vector<std::string> {"name Pad", "clear category", "build Pad", "moved", "name Pad"}));

    notices.mLines.clear();
    // Two things differ from the selection before. The generic controller opens no output, so the
    // first name line is missing, and the build now fails, so the keyboard is not shown the
    // selection.
    hardware.mBuilds = false;
    EXPECT_TRUE(manager->SelectControllerByName("Generic MIDI Controller"));
    EXPECT_EQ(notices.mLines, (std::vector<std::string> {"clear category", "build Generic MIDI Controller",
                                                         "name Generic MIDI Controller"}));
    // The noticing objects are locals and are gone when TearDown runs. The controller is therefore
    // ended here while they still exist, and both links are cleared before they are destroyed.
    mController->terminate();
    mInitialized = false;
    mController->SetOutputHWManager(nullptr);
    mController->SetPresetManagerLink(nullptr);
}

TEST_F(ControllerOutputMidiTest, TheStandaloneHostsDevicesChooseAndCloseTheController)
{
    const char* file = R"(<rootnode>
  <defaultcontroller name="Generic MIDI Controller"/>
  <controller name="Generic MIDI Controller" openoutput="0"><device midiname="Generic MIDI Controller"/></controller>
  <controller name="Pelmo 3">
    <device outputname="Pelmo Out" inputname="Pelmo In"/>
    <action type="connect" version="3" subcommandid="0x40" itemid="1" init="1"/>
    <action type="connect" version="3" subcommandid="0x40" itemid="0" on_close="1"/>
  </controller>
</rootnode>)";
    Start(file, {"Other", "Pelmo Out"});
    OutputMidiManager* manager = Manager();
    // Starts from the generic controller, so that the later change to Pelmo 3 can only come from
    // the host's message.
    ASSERT_TRUE(manager->SelectControllerByName("Generic MIDI Controller"));
    const ParamId choice = mController->IdOf("MIDI Controller");
    ASSERT_NE(choice, kNoParamId);

    // Type 0 reports an input port by name. A name that belongs to no described device leaves the
    // current controller in place.
    mController->OnStandaloneHostMessage(0, "Unknown In");
    EXPECT_EQ(manager->GetCurrentControllerName(), "Generic MIDI Controller");

    // The input name is found in the device of Pelmo 3, whose description also names the output
    // that then opens.
    mController->OnStandaloneHostMessage(0, "Pelmo In");
    EXPECT_EQ(manager->GetCurrentControllerName(), "Pelmo 3");
    EXPECT_EQ(manager->GetCurrentInputName(), "Pelmo In");
    EXPECT_EQ(manager->GetCurrentOutputName(), "Pelmo Out");
    ASSERT_TRUE(Keyboard().IsConnected());
    // "MIDI Controller" shows the item of that name.
    const ItemList& items = mController->LiveDescriptor(choice).GetItemList();
    const auto item = std::find(items.mTexts.begin(), items.mTexts.end(), "Pelmo 3");
    ASSERT_NE(item, items.mTexts.end());
    // The file has two controllers, so Pelmo 3 is item 1 of 0 to 1 and its position is 1.0.
    const double position = static_cast<double>(item - items.mTexts.begin()) / static_cast<double>(items.Size() - 1);
    EXPECT_NEAR(mController->getParamNormalized(choice), position, 1e-6);

    // The host takes the input port of the current controller: it says goodbye.
    const size_t before = Keyboard().Frames().size();
    // Type 1 reports a port that went away. Only the input port of the current controller counts,
    // so this name sends nothing and the next one sends the close action once.
    mController->OnStandaloneHostMessage(1, "Another In");
    EXPECT_EQ(Keyboard().Frames().size(), before);
    mController->OnStandaloneHostMessage(1, "Pelmo In");
    ASSERT_EQ(Keyboard().Frames().size(), before + 1);
    EXPECT_EQ(Keyboard().Frames().back(), Connect(0));
}

// A device whose controller the "MIDI Controller" list does not name leaves the choice as it was.
TEST_F(ControllerOutputMidiTest, AStandaloneDeviceOfAnUnlistedControllerKeepsTheChoice)
{
    const char* file = kPelmoFile;
    Start(file, {"Other", "Pelmo Out"});
    // The list the descriptors took from the file, without the device's controller.
    InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(kProductInstrumentId);
    ASSERT_NE(desc, nullptr);
    const auto index = desc->FindParamIndexByName("MIDI Controller");
    ASSERT_TRUE(index && (*index & kInternalParamBit) != 0);
    ParamDescriptor& listed = desc->mInternalParamDescriptors.at(*index & ~kInternalParamBit);
    ASSERT_NE(listed.mItemList, nullptr);
    // The list is replaced after Start, which fills it from the file. Like the descriptor it
    // outlives this test, and the next Start writes it anew.
    listed.mItemList->mTexts = {"Alpha", "Generic MIDI Controller"};
    listed.mItemList->mValues = {0, 1};
    const ParamId choice = mController->IdOf("MIDI Controller");
    ASSERT_NE(choice, kNoParamId);
    // The generic controller is item 1 of the two, so 1.0 chooses it.
    mController->GetParamManager().SetParamValue(0, choice, ParamValue(1.0f));
    EXPECT_EQ(Manager()->GetCurrentControllerName(), "Generic MIDI Controller");

    mController->OnStandaloneHostMessage(0, "Pelmo In");
    EXPECT_EQ(Manager()->GetCurrentControllerName(), "Pelmo 3");
    // The manager has changed to Pelmo 3, yet the parameter still stands at 1.0, the generic
    // controller's item, since the list offers none for the new name.
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(choice), 1.0);
}

TEST_F(ControllerOutputMidiTest, TheShippedKeyboardsBringTheirOwnAssignments)
{
    Start(ShippedControllersFile(), {"Marlix mk3 DAW Out"});
    EXPECT_EQ(Manager()->GetCurrentControllerName(), "Marlix mk3");
    // The concrete class is needed for the fallback configurations that follow the connected
    // keyboard.
    auto* config = dynamic_cast<JuceVelmoraLib::MidiConfigManager*>(mController->GetMidiConfigManager());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->GetCurrentFallbackMidiConfigName(), "Marlix mk3");
    const JuceVelmoraLib::MidiAssignment browse = config->GetAssignment(112, 15, true);
    EXPECT_TRUE(browse.mFound);
    // The assignment stores a plain integer id, so it is converted before it is compared with the
    // parameter's own id.
    EXPECT_EQ(static_cast<ParamId>(browse.mParamId), mController->IdOf("Browse Preset"));

    // Every controller has its configuration; each assignment names a parameter and leaves bank select,
    // its fine half and the channel mode messages alone.
    for (const char* name : {"Generic MIDI Controller", "Generic 9 Knobs", "Generic 9 Knobs + 9 Faders", "Marlix mk3",
                             "Marlix Essential mk3", "Pelmo 3"})
        EXPECT_TRUE(config->FallbackMidiConfigExists(name)) << name;
    size_t assignments = 0;
    for (const auto& configuration : config->GetConfigs(true))
        for (const auto& [key, slot] : configuration.mCCAssignments)
        {
            // A key holds the controller number as its remainder by 130: a key of 2062 is 15 * 130
            // + 112 and gives controller 112.
            const int32_t controller = static_cast<int32_t>(key % 130);
            SCOPED_TRACE(configuration.GetName() + " cc " + std::to_string(controller));
            EXPECT_NE(slot.mParamId, -1);
            EXPECT_NE(controller, 0);
            EXPECT_NE(controller, 32);
            EXPECT_LT(controller, 120);
            ++assignments;
        }
    // Without this check the loops would pass just as well with no assignments at all.
    EXPECT_GT(assignments, 0u);
}

TEST_F(ControllerOutputMidiTest, WithoutTheSequencerDeviceThePlugInStartsOnAnEmptyDeviceList)
{
    // The test needs a machine without a sequencer device. Where one exists, the list of ports
    // would depend on the machine, so the test is skipped.
    if (std::filesystem::exists("/dev/snd/seq"))
        GTEST_SKIP() << "this machine has a MIDI sequencer";
    testkit::LogCapture log("midi info\n");
    // Start is not used because its controller swaps in the simulated ports. The fixture's own
    // pointer therefore stays null, and this test has to terminate and release its controller
    // itself.
    ctltest::WriteControllersFile(kPadFile);
    // The product's own ports: the shared-port library is missing, so JUCE's outputs on ALSA.
    auto* controller = new ctltest::TestController();
    ASSERT_EQ(controller->initialize(&mHost), Steinberg::kResultOk);
    auto* manager = dynamic_cast<OutputMidiManager*>(controller->GetOutputMidiManager());
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->GetPortFactory().DeviceNames().empty());
    EXPECT_TRUE(manager->DetectConnectedController().empty());
    // With no devices to find, the manager still exists and answers its queries, only without a
    // port.
    EXPECT_FALSE(manager->HasPort());
    EXPECT_EQ(log.Containing("portilla.dll not found !").size(), 1u);
    controller->terminate();
    controller->release();
}

TEST_F(ControllerOutputMidiTest, AControlLearnedForAParameterSendsThatParametersChanges)
{
    const char* file = R"(<rootnode>
  <defaultcontroller name="Pad"/>
  <controller name="Generic MIDI Controller" openoutput="0"><device midiname="Generic MIDI Controller"/></controller>
  <controller name="Pad" substr="1">
    <device midiname="Pad"/>
    <actions type="set_value" version="1"><control control="20" itemid="3"/></actions>
  </controller>
</rootnode>)";
    Start(file);
    auto* config = dynamic_cast<JuceVelmoraLib::MidiConfigManager*>(mController->GetMidiConfigManager());
    ASSERT_NE(config, nullptr);
    const ParamId cutoff = mController->IdOf("Cutoff");
    // Binds controller 20 to Cutoff. The file describes an action for control 20 without naming a
    // parameter, and the assignment is what fills it in.
    ASSERT_TRUE(config->SetMIDICCAssigned(static_cast<int32_t>(cutoff), 20, 0, 0, true));
    OutputMidiManager* manager = Manager();
    EXPECT_EQ(manager->FindController("Pad").mControlActions.at(20).mParamId, static_cast<int32_t>(cutoff));
    EXPECT_EQ(config->GetCurrentMidiConfig(false).GetTakeOverMode(20, 0), 4);
    // A learned parameter is registered like one named in the file. Otherwise its changes would
    // not be sent to the keyboard.
    EXPECT_EQ(manager->RegisteredParamIds().count(cutoff), 1u);

    const size_t before = Keyboard().Frames().size();
    mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, cutoff, ParamValue(1.0f));
    manager->timerCallback();
    ASSERT_EQ(Keyboard().Frames().size(), before + 1);
    // Item 3 comes from the action of control 20, and 0x7F is again Cutoff at 1.0.
    EXPECT_EQ(Keyboard().Frames().back(), SetValue(3, 0x7F));

    // Forgetting the control unbinds its action.
    config->SetMIDICCAssigned(static_cast<int32_t>(cutoff), -1, 0, 0, true);
    // The action stays in the table under control 20 and only loses its parameter: at() would
    // throw if the entry were gone, and -1 means that none is bound.
    EXPECT_EQ(manager->FindController("Pad").mControlActions.at(20).mParamId, -1);
}

TEST(SimulatedKeyboard, FramesThatBreakMidiAreNamed)
{
    using testkit::DecodeKeyboardFrame;
    // The maker's id is taken from the constant, so the good frame always agrees with the code
    // that checks it.
    const uint8_t i0 = MakerSysexId[0], i1 = MakerSysexId[1], i2 = MakerSysexId[2];
    EXPECT_EQ(DecodeKeyboardFrame({0xF0, i0, i1, i2, 0x7F, 0x42, 0x04, 0x05, 0x60, 'a', 0xF7}),
              (KeyboardFrame {2, 0x04, 0x05, 0x60, {'a'}, {}}));
    // Bytes inside a SysEx frame must stay below 0x80. 0xC3 has its top bit set and would count as
    // the start of another message.
    EXPECT_EQ(DecodeKeyboardFrame({0xF0, i0, i1, i2, 0x7F, 0x42, 0x04, 0x05, 0x60, 0xC3, 0xF7}).mError,
              "status byte inside the frame");
    // A plain note-on message has neither the 0xF0 at the start nor the 0xF7 at the end of a SysEx
    // frame.
    EXPECT_EQ(DecodeKeyboardFrame({0x90, 0x40, 0x7F}).mError, "not one SysEx frame");
    EXPECT_EQ(DecodeKeyboardFrame({0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0xF7}).mError, "another maker's id");
}

namespace
{
// Stands in for the standalone host application: what the plug-in sends it, in order.
struct StandaloneHostStandIn : JuceVelmoraLib::IStandaloneHostListener
{
    void Deliver(std::int32_t type, const void* data, std::size_t length) override
    {
        const auto* bytes = static_cast<const char*>(data);
        // Data may be null. The message is then kept with an empty text, whatever its length says.
        messages.emplace_back(type, bytes != nullptr ? std::string(bytes, length) : std::string());
        if (type == JuceVelmoraLib::StandaloneHostNotifier::kValues && length == 16)
        {
            std::int64_t count = 0;
            const std::int32_t* first = nullptr;
            // A values message is 16 bytes: an 8-byte count followed by an 8-byte pointer to the
            // first value. memcpy reads them without asking for alignment, and the values are
            // copied at once, so the pointer is not needed after the call.
            std::memcpy(&count, bytes, 8);
            std::memcpy(&first, bytes + 8, 8);
            values.assign(first, first + count);
        }
    }
    // Picks the messages of one type in the order they arrived. Where the order between types
    // matters, the full list is used instead.
    std::vector<std::pair<int32_t, std::string>> Of(int32_t type) const
    {
        std::vector<std::pair<int32_t, std::string>> found;
        for (const auto& message : messages)
            if (message.first == type)
                found.push_back(message);
        return found;
    }
    std::vector<std::pair<int32_t, std::string>> messages;
    std::vector<std::int32_t> values;
};
using Sent = std::vector<std::pair<int32_t, std::string>>;
} // namespace

TEST_F(ControllerOutputMidiTest, AnAttachingStandaloneHostGetsThePortSetUpOfTheDescription)
{
    const char* all = R"(<rootnode>
  <defaultcontroller name="Generic MIDI Controller"/>
  <standalone openallinputs="1" openalloutputs="1"/>
  <controller name="Generic MIDI Controller" openoutput="0"><device midiname="Generic MIDI Controller"/></controller>
</rootnode>)";
    Start(all);
    JuceVelmoraLib::StandaloneHostNotifier link;
    // Values noted while nobody listened go out after the port set-up, once.
    link.NotifyValues({5, 6});
    StandaloneHostStandIn host;
    link.SetListener(&host);
    mController->GetEditor().OnStandaloneHostAttached(link);
    // The lengths are given because these are raw bytes and not texts. A literal with zero bytes
    // in it would otherwise end at the first one, leaving 1 of the 4 bytes expected for type 4.
    EXPECT_EQ(host.Of(8), (Sent {{8, std::string("\x01\x01", 2)}}));
    EXPECT_EQ(host.Of(4), (Sent {{4, std::string("\x01\0\0\0", 4)}}));
    // With all inputs and outputs to be opened there is no need for names, so none are sent.
    EXPECT_TRUE(host.Of(1).empty());
    EXPECT_TRUE(host.Of(2).empty());
    // Five in all: the two set-up messages come first, then the noted values at index 2, and types
    // 17 and 18 after them.
    ASSERT_EQ(host.messages.size(), 5u);
    EXPECT_EQ(host.messages[2].first, 16);
    EXPECT_EQ(host.values, (std::vector<std::int32_t> {5, 6}));
    EXPECT_EQ(host.messages[3].first, 17);
    EXPECT_EQ(host.messages[4].first, 18);
    mController->GetEditor().OnStandaloneHostAttached(link);
    // The second attach sends the set-up again but not the values, which were used up by the first
    // one.
    EXPECT_EQ(host.Of(16).size(), 1u);
}

TEST_F(ControllerOutputMidiTest, WithoutAPortInUseTheStandaloneHostGetsTheDescriptionsFirstNamesOnceEach)
{
    const char* file = R"(<rootnode>
  <defaultcontroller name="Generic MIDI Controller"/>
  <controller name="Generic MIDI Controller" openoutput="0"><device midiname="Generic MIDI Controller"/></controller>
  <controller name="Pelmo 3"><device outputname="Pelmo Out" inputname="Pelmo In"/><device outputname="Pelmo Out 2" inputname="Pelmo In 2"/></controller>
  <controller name="Pad"><device outputname="Pad" inputname="Pad"/></controller>
</rootnode>)";
    // No device is present, so choosing a controller opens nothing and the names can only come
    // from the description.
    Start(file, {});
    const std::vector<std::pair<std::string, Sent>> cases {
        {"Pelmo 3", {{1, "Pelmo In"}, {1, "Pelmo Out"}}},
        {"Pad", {{1, "Pad"}}},
    };
    // Pelmo 3 describes two devices, but only the names of the first are expected, input before
    // output. Pad has the same name for both, so it is sent once.
    for (const auto& [name, expected] : cases)
    {
        Manager()->SelectControllerByName(name);
        ASSERT_EQ(Manager()->GetCurrentControllerName(), name);
        // The condition this test depends on: with an input port in use, its name would be a
        // candidate too.
        EXPECT_TRUE(Manager()->GetCurrentInputName().empty()) << name;
        JuceVelmoraLib::StandaloneHostNotifier link;
        StandaloneHostStandIn host;
        link.SetListener(&host);
        mController->GetEditor().OnStandaloneHostAttached(link);
        EXPECT_EQ(host.Of(1), expected) << name;
    }
}

TEST_F(ControllerOutputMidiTest, WithoutListedInputsTheStandaloneHostGetsTheCurrentPortsAndExclusions)
{
    const char* file = R"(<rootnode>
  <defaultcontroller name="Generic MIDI Controller"/>
  <standalone excludedmidiinputs="Loop In,Echo In" midioutputs="Synth Out"/>
  <controller name="Generic MIDI Controller" openoutput="0"><device midiname="Generic MIDI Controller"/></controller>
  <controller name="Pelmo 3"><device outputname="Pelmo Out" inputname="Pelmo In"/></controller>
</rootnode>)";
    Start(file, {"Pelmo Out"});
    // A device name read up to its size without a terminating zero.
    mController->GetStandaloneLink().Deliver(0, "Pelmo In", 8);
    // Asserted first, because the port names expected below are those of this controller.
    ASSERT_EQ(Manager()->GetCurrentControllerName(), "Pelmo 3");
    JuceVelmoraLib::StandaloneHostNotifier link;
    StandaloneHostStandIn host;
    link.SetListener(&host);
    mController->GetEditor().OnStandaloneHostAttached(link);
    const Sent exclusions = host.Of(5);
    const Sent inputs = host.Of(1);
    const Sent outputs = host.Of(2);
    // Each excluded name is sent with its terminating zero, 7 letters and the zero making 8 bytes.
    // The names of types 1 and 2 below come without one.
    EXPECT_EQ(exclusions, (Sent {{5, std::string("Loop In\0", 8)}, {5, std::string("Echo In\0", 8)}}));
    // The file lists outputs but no inputs, so the inputs are the ports in use by Pelmo 3, while
    // the output is the listed one.
    EXPECT_EQ(inputs, (Sent {{1, "Pelmo In"}, {1, "Pelmo Out"}}));
    EXPECT_EQ(outputs, (Sent {{2, "Synth Out"}}));
}

TEST_F(ControllerOutputMidiTest, ShortOrEmptyStandaloneMessagesChangeNothing)
{
    const char* file = kPelmoFile;
    Start(file, {"Pelmo Out"});
    // The generic controller is chosen although the device of Pelmo 3 is present, so a message
    // wrongly taken as Pelmo In would show as a change.
    ASSERT_TRUE(Manager()->SelectControllerByName("Generic MIDI Controller"));
    testkit::LogCapture log("midi debug\n");
    // A name cut at its first zero byte; no data at all; a tempo message without its sync byte.
    mController->GetStandaloneLink().Deliver(0, "Nope\0Pelmo In", 13);
    mController->GetStandaloneLink().Deliver(0, nullptr, 8);
    const float tempo = 120.0f;
    // A full tempo message is 5 bytes, 4 for the float and 1 for the sync flag. Three bytes do not
    // even hold the tempo, so the message is logged and dropped.
    mController->GetStandaloneLink().Deliver(3, &tempo, 3);
    // The 13 bytes of the first message do contain Pelmo In, but only after the zero. The name
    // ends there and reads Nope, which no device has.
    EXPECT_EQ(Manager()->GetCurrentControllerName(), "Generic MIDI Controller");
    EXPECT_EQ(log.Starting("standalone tempo message of 3 bytes ignored").size(), 1u);
}

TEST_F(ControllerOutputMidiTest, TheThirdOfFiveControllersNamedByTheStandaloneHostSetsTheChoiceToAHalf)
{
    const char* file = R"(<rootnode>
  <defaultcontroller name="Pad A"/>
  <controller name="Pad B"><device outputname="B Out" inputname="B In"/></controller>
  <controller name="Pad C"><device outputname="C Out" inputname="C In"/></controller>
  <controller name="Pad D"><device outputname="D Out" inputname="D In"/></controller>
  <controller name="Pad E"><device outputname="E Out" inputname="E In"/></controller>
</rootnode>)";
    // The default controller is listed first and defines no ports of its own.
    Start(file, {"C Out"});
    const ParamId choice = mController->IdOf("MIDI Controller");
    ASSERT_NE(choice, kNoParamId);
    // The position below depends on this order, so the list is asserted first.
    ASSERT_EQ(mController->LiveDescriptor(choice).GetItemList().mTexts,
              (std::vector<std::string> {"Pad A", "Pad B", "Pad C", "Pad D", "Pad E"}));

    mController->OnStandaloneHostMessage(0, "C In");
    EXPECT_EQ(Manager()->GetCurrentControllerName(), "Pad C");
    // Pad C has index 2 of 0 to 4, and 2 / 4 is 0.5, which a float holds exactly.
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(choice), 0.5);
}

TEST_F(ControllerOutputMidiTest, AStandaloneTempoIsSetOnceAndTheSameTempoAgainChangesNothing)
{
    const char* file = R"(<rootnode>
  <defaultcontroller name="Generic MIDI Controller"/>
  <controller name="Generic MIDI Controller" openoutput="0"><device midiname="Generic MIDI Controller"/></controller>
</rootnode>)";
    Start(file);
    const ParamId tempo = mController->IdOf("StandaloneTempo");
    const ParamId sync = mController->IdOf("StandaloneTempoExternalSync");
    ASSERT_NE(tempo, kNoParamId);
    ASSERT_NE(sync, kNoParamId);
    // Builds the 5 bytes of a tempo message: the float as it lies in memory, then the sync flag as
    // the last byte.
    const auto message = [](float bpm, std::uint8_t externalSync) {
        std::array<unsigned char, 5> bytes {};
        std::memcpy(bytes.data(), &bpm, sizeof(bpm));
        bytes[4] = externalSync;
        return bytes;
    };
    // Counts how often a parameter went through the edit path, which also shows an edit that wrote
    // the value it already had.
    const auto count = [this](ParamId id) {
        return std::count(mController->mEdited.begin(), mController->mEdited.end(), id);
    };

    const auto first = message(125.0f, 1);
    mController->GetStandaloneLink().Deliver(3, first.data(), first.size());
    // The tempo runs from 20 to 300, a span of 280, so 125 is stored as 105 / 280 = 0.375.
    EXPECT_NEAR(mController->getParamNormalized(tempo), (125.0 - 20.0) / 280.0, 1e-6);
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(sync), 1.0);
    // A count of exactly 1 also shows that the start-up did not edit the tempo.
    EXPECT_EQ(count(tempo), 1);
    EXPECT_EQ(count(sync), 1);

    // The same tempo and sync again: neither parameter is edited.
    mController->GetStandaloneLink().Deliver(3, first.data(), first.size());
    EXPECT_EQ(count(tempo), 1);
    EXPECT_EQ(count(sync), 1);

    // Only what differs is set.
    const auto unsynced = message(125.0f, 0);
    mController->GetStandaloneLink().Deliver(3, unsynced.data(), unsynced.size());
    EXPECT_EQ(count(tempo), 1);
    // The counts run from the start of the test: the sync flag has now been set twice, to 1 and
    // back to 0, while the unchanged tempo stays at one edit.
    EXPECT_EQ(count(sync), 2);
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(sync), 0.0);
}
