/*
 * Exercises how OutputMidiManager selects a controller, finds its output device and swaps ports,
 * using a recording port factory instead of real MIDI devices. A test fills the device list and
 * the controller descriptions, selects by name or by input device, then compares the events the
 * host saw with the frames the ports received. Closed ports stay in the factory's mOpened list, so
 * an index keeps naming the same port. Items turns frames into small numbers that show which
 * action list sent them, so one vector checks content and order together.
 */
#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include "testkit/LogCapture.h"
#include "testkit/RecordingMidiPort.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/tests/ControllerTestHost.h"

#include <gtest/gtest.h>

#include <thread>

using namespace WrapperLib;
using WrapperLibTest::RecordingPortFactory;
using Bytes = std::vector<uint8_t>;

namespace
{
// Writes the selection callbacks into one list, so their order can be compared as well as their
// arguments. The queries are inert: no automation is running and parameters read 0.
class SelectionHost : public IOutputMidiHost
{
public:
    std::vector<std::string> mEvents;
    bool mThrowOnChange = false;

    bool IsApplyingAutomation() const override { return false; }
    ParamValue GetCurrentValue(ParamId) const override { return ParamValue(0.0f); }
    void RegisterListener(ParamId, IParamListener&) override {}
    void SetPresetBrowsingMode(int mode) override { mEvents.push_back("mode " + std::to_string(mode)); }
    void OnMidiControllerClosing() override { mEvents.push_back("closing"); }
    void OnCurrentControllerChanged(const std::string& name) override
    {
        mEvents.push_back("changed " + name);
        if (mThrowOnChange)
            throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    }
    void OnControllerPortOpened(const std::string& name) override { mEvents.push_back("opened " + name); }
};

// A v3 connect frame whose item tells which list sent it.
OutputAction Connect(int32_t item)
{
    OutputAction action;
    action.mType = OutputActionType::Connect;
    action.mVersion = 3;
    action.mSubCommandId = 0x40;
    action.mItemId = item;
    return action;
}

// A connect frame is 11 bytes long with its item id at index 9; another length gives -1.
int ConnectItem(const Bytes& frame)
{
    return frame.size() == 11 ? frame[9] : -1;
}

// Connect frames give their item id and 10-byte frames give 100 plus byte 7, so a value for item 5
// shows as 105 and can't be mistaken for Connect(5). A frame of another length becomes -1 and
// keeps its place in the order.
std::vector<int> Items(const std::vector<Bytes>& frames)
{
    std::vector<int> items;
    for (const auto& frame : frames)
        items.push_back(frame.size() == 11 ? ConnectItem(frame) : frame.size() == 10 ? 100 + frame[7] : -1);
    return items;
}

ControllerDescription Keyboard(const std::string& name, std::vector<std::string> outputs,
                               std::vector<std::string> inputs = {}, bool substring = false)
{
    ControllerDescription description;
    description.mName = name;
    description.mOutputPortNames = std::move(outputs);
    // Without inputs the output names serve for both. They are read from the description because
    // outputs has already been moved from.
    description.mInputPortNames = inputs.empty() ? description.mOutputPortNames : std::move(inputs);
    description.mSubstringMatch = substring;
    return description;
}

class SelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::EnsureJuce();
        auto factory = std::make_unique<RecordingPortFactory>();
        // The raw pointer must be taken before the move, since factory is null afterwards.
        mFactory = factory.get();
        OutputMidiManager::Options options;
        options.mPortFactory = std::move(factory);
        mManager = std::make_unique<OutputMidiManager>(&mHost, std::move(options));
    }

    // The reference points into the manager's own list, so a test can go on filling in actions
    // after adding.
    ControllerDescription& Add(ControllerDescription description)
    {
        mManager->Controllers().push_back(std::move(description));
        return mManager->Controllers().back();
    }
    std::vector<Bytes> Sent(size_t opened) { return mFactory->mOpened.at(opened).second->Messages(); }

    // Declared before mManager and so destroyed after it, because the manager is given a pointer
    // to this host.
    SelectionHost mHost;
    RecordingPortFactory* mFactory = nullptr;
    std::unique_ptr<OutputMidiManager> mManager;
};
} // namespace

TEST_F(SelectionTest, DevicesAreMatchedByNameOrSubstring)
{
    mFactory->mDevices = {"USB Pelmo 3 MIDI 1", "Pad", "Pad 2", "Pad"};
    Add(Keyboard("Exact", {"Pelmo 3"}));
    Add(Keyboard("Loose", {"Pelmo 3"}, {}, true));
    Add(Keyboard("Pads", {"Pad"}, {}, true));
    Add(Keyboard("Twin", {"Pad", "Pad 2"}));

    std::vector<std::string> found;
    mManager->DetectConnectedController(found);
    // A controller is listed once per matching device. "Pad" as a substring fits three entries,
    // and Twin's two exact names also fit three because "Pad" occurs twice. Exact is absent since
    // "Pelmo 3" is only part of a device name.
    EXPECT_EQ(found, (std::vector<std::string> {"Loose", "Pads", "Pads", "Pads", "Twin", "Twin", "Twin"}));

    // With several matching devices the last one wins; a name listed twice opens its first position.
    EXPECT_TRUE(mManager->SelectControllerByName("Pads"));
    EXPECT_EQ(mManager->GetCurrentOutputName(), "Pad");
    ASSERT_EQ(mFactory->mOpened.size(), 1u);
    EXPECT_EQ(mManager->GetCurrentOutputDeviceName(), "Pad");

    EXPECT_TRUE(mManager->SelectControllerByName("Loose"));
    EXPECT_EQ(mManager->GetCurrentOutputName(), "USB Pelmo 3 MIDI 1");

    // No device for an exact name: no port, browsing mode 0.
    mHost.mEvents.clear();
    EXPECT_TRUE(mManager->SelectControllerByName("Exact"));
    EXPECT_FALSE(mManager->HasPort());
    EXPECT_EQ(mHost.mEvents, (std::vector<std::string> {"closing", "mode 0", "changed Exact"}));
    EXPECT_EQ(mManager->GetCurrentInputName(), "");
    EXPECT_EQ(mManager->GetCurrentOutputName(), "");
}

TEST_F(SelectionTest, UnknownNamesAndClosedOutputsOpenNoPort)
{
    mFactory->mDevices = {"Quiet"};
    ControllerDescription& quiet = Add(Keyboard("Quiet", {"Quiet"}));
    quiet.mOpenOutput = false;
    quiet.mInitActions = {Connect(1)};
    ControllerDescription& loud = Add(Keyboard("Loud", {"Quiet"}));
    loud.mCloseActions = {Connect(9)};

    // The default description: no port names, nothing opened, still a selection; the system's ports are not
    // even listed.
    EXPECT_TRUE(mManager->SelectControllerByName(""));
    // An unknown name still returns true, but the current name stays empty rather than becoming
    // "Nobody".
    EXPECT_TRUE(mManager->SelectControllerByName("Nobody"));
    EXPECT_EQ(mManager->GetCurrentControllerName(), "");
    EXPECT_TRUE(mFactory->mOpened.empty());
    EXPECT_EQ(mFactory->mListings, 0);

    ASSERT_TRUE(mManager->SelectControllerByName("Loud"));
    ASSERT_EQ(mFactory->mOpened.size(), 1u);
    // "openoutput" off: no port and no init action, but the old controller's close actions went out.
    EXPECT_EQ(mFactory->mListings, 1);
    EXPECT_TRUE(mManager->SelectControllerByName("Quiet"));
    EXPECT_FALSE(mManager->HasPort());
    // The 9 is Loud's close action. A 1 here would mean that Quiet's init action had gone out
    // through the old port.
    EXPECT_EQ(Items(Sent(0)), std::vector<int>({9}));
    EXPECT_EQ(mFactory->mOpened.size(), 1u);
    EXPECT_EQ(mFactory->mListings, 1);
}

TEST_F(SelectionTest, ASwitchClosesOldThenOpensNewAndQueuedValuesStayOnTheOldPort)
{
    mFactory->mDevices = {"Old", "New"};
    ControllerDescription& old = Add(Keyboard("Old", {"Old"}));
    old.mInitActions = {Connect(1)};
    old.mCloseActions = {Connect(2)};
    // Both controllers use this action for parameter 7, with item 5 for Old and 6 for New, so a
    // frame shows whose table produced it.
    OutputAction value;
    value.mParamId = 7;
    value.mItemId = 5;
    old.mParamActions[7] = value;
    ControllerDescription& fresh = Add(Keyboard("New", {"New"}));
    fresh.mInitActions = {Connect(3)};
    fresh.mParamActions[7] = value;
    fresh.mParamActions[7].mItemId = 6;

    ASSERT_TRUE(mManager->SelectControllerByName("Old"));
    // The notification only queues the value. It goes out on timerCallback or, as below, when the
    // controller changes.
    mManager->ParamChangedNotification(7, ParamValue(1.0f), ParamChangeSource::Internal);
    EXPECT_EQ(mManager->PendingValues().size(), 1u);

    mHost.mEvents.clear();
    ASSERT_TRUE(mManager->SelectControllerByName("New"));
    EXPECT_EQ(mHost.mEvents, (std::vector<std::string> {"closing", "opened New", "changed New"}));
    EXPECT_TRUE(mManager->PendingValues().empty());
    // The remembered value goes with the old controller, and the same 1.0 notified again below
    // does reach the new port, as 106.
    EXPECT_EQ(mManager->LastValues().count(7), 0u);
    // The queued value leaves before the close action, both through the old port, which is then closed.
    EXPECT_EQ(Items(Sent(0)), std::vector<int>({1, 105, 2}));
    EXPECT_FALSE(mFactory->mOpened[0].second->mOpen);

    mManager->ParamChangedNotification(7, ParamValue(1.0f), ParamChangeSource::Internal);
    mManager->timerCallback();
    EXPECT_EQ(Items(Sent(0)), std::vector<int>({1, 105, 2}));
    EXPECT_EQ(Items(Sent(1)), std::vector<int>({3, 106}));

    // The same controller again, on the same device: its close actions, then its init actions.
    ASSERT_TRUE(mManager->SelectControllerByName("New"));
    ASSERT_EQ(mFactory->mOpened.size(), 3u);
    EXPECT_EQ(mFactory->mOpened[2].first, "New");
    EXPECT_EQ(Items(Sent(2)), std::vector<int>({3}));
}

TEST_F(SelectionTest, APortThatFailsToOpenRunsNoInitActions)
{
    mFactory->mDevices = {"Broken"};
    mFactory->mBroken = "Broken";
    ControllerDescription& broken = Add(Keyboard("Broken", {"Broken"}));
    broken.mInitActions = {Connect(1)};
    testkit::LogCapture log("midi error\n");
    // A device that is found but can't be opened makes the selection return false, whereas a
    // missing device returns true with no port.
    EXPECT_FALSE(mManager->SelectControllerByName("Broken"));
    EXPECT_FALSE(mManager->HasPort());
    EXPECT_EQ(log.Containing("OutputMidiManager::SetMidiOutput Broken Failed to open device").size(), 1u);
    EXPECT_EQ(mManager->GetPortErrorText("Broken"), "Couldn't open port Broken.");
}

TEST_F(SelectionTest, InputDevicesChooseTheirPairedOutput)
{
    mFactory->mDevices = {"Keys Out", "Other"};
    Add(Keyboard("Keys", {"B"}, {"A"}));
    Add(Keyboard("Loose", {"Missing"}, {"Keys In"}, true));
    Add(Keyboard("Pair", {"Keys Out"}, {"Keys In"}));

    // An input device that no description lists is refused, while SelectControllerByName accepts
    // unknown names.
    EXPECT_FALSE(mManager->SelectControllerForDevice("Nothing"));
    // A paired with B: B is no device, so no port opens.
    EXPECT_TRUE(mManager->SelectControllerForDevice("A"));
    EXPECT_EQ(mManager->GetCurrentControllerName(), "Keys");
    EXPECT_FALSE(mManager->HasPort());
    // Substring matching without a device containing the output: the input device's own name.
    EXPECT_TRUE(mManager->SelectControllerForDevice("USB Keys In"));
    EXPECT_EQ(mManager->GetCurrentControllerName(), "Loose");
    EXPECT_EQ(mManager->GetCurrentOutputDeviceName(), "USB Keys In");

    // Loose also matches "Keys In" and stands before Pair, so the first two entries are removed to
    // leave Pair as the only candidate.
    mManager->Controllers().pop_front();
    mManager->Controllers().pop_front();
    EXPECT_TRUE(mManager->SelectControllerForDevice("Keys In"));
    EXPECT_EQ(mManager->GetCurrentOutputName(), "Keys Out");
    EXPECT_EQ(mManager->GetCurrentInputName(), "Keys In");
    EXPECT_TRUE(mManager->HasPort());
}

TEST_F(SelectionTest, SelectionOffTheMessageThreadChangesNothing)
{
    mFactory->mDevices = {"Pad"};
    Add(Keyboard("Pad", {"Pad"}));
    // Starts as true so that the false checked below must come from the call. The join completes
    // the write before the test reads it.
    bool selected = true;
    std::thread([&] { selected = mManager->SelectControllerByName("Pad"); }).join();
    EXPECT_FALSE(selected);
    EXPECT_EQ(mManager->GetCurrentControllerName(), "");
    EXPECT_TRUE(mFactory->mOpened.empty());
}

TEST_F(SelectionTest, AMissingBrowserLeavesTheManagerSwitched)
{
    mFactory->mDevices = {"Pad"};
    Add(Keyboard("Pad", {"Pad"}));
    mHost.mThrowOnChange = true;
    // The host throws from the "changed" callback, when the port is already open and the name set.
    // The exception reaches the caller and neither is rolled back.
    EXPECT_THROW(mManager->SelectControllerByName("Pad"), std::runtime_error);
    EXPECT_EQ(mManager->GetCurrentControllerName(), "Pad");
    EXPECT_TRUE(mManager->HasPort());
}
