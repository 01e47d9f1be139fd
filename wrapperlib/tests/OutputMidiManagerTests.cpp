/*
 * Drives OutputMidiManager by hand against a fake host, a settable clock and a port that records
 * what it gets. Parameter changes enter through ParamChangedNotification, are filtered by source,
 * wait in a pending list and are executed by timerCallback, which the tests call directly instead
 * of waiting for the timer. Note words take another path: they go into a ring, SignalDataReady
 * wakes a sender thread, and that thread writes to the port. Results of the first path can be
 * checked right after a call on the message thread; those of the second have to be polled with a
 * time limit.
 */
#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include "testkit/LogCapture.h"
#include "testkit/RecordingMidiPort.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/tests/ControllerTestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace WrapperLib;
using WrapperLibTest::PortRecord;
using WrapperLibTest::RecordingMidiPort;

namespace
{
// Answers from maps the tests fill and records what the manager asks of it. It never calls a
// listener back, so a test has to deliver each change itself through Change().
class FakeHost : public IOutputMidiHost
{
public:
    bool mAutomation = false;
    std::map<ParamId, float> mValues;

    bool IsApplyingAutomation() const override { return mAutomation; }
    ParamValue GetCurrentValue(ParamId id) const override
    {
        auto found = mValues.find(id);
        return ParamValue(found != mValues.end() ? found->second : 0.0f);
    }
    void RegisterListener(ParamId id, IParamListener&) override { mRegistered.push_back(id); }
    int32_t GetControlAssignment(int32_t control) const override
    {
        auto found = mAssignments.find(control);
        return found != mAssignments.end() ? found->second : -1;
    }
    void SetControlTakeOverMode(int32_t control, int32_t code) override { mCodes[control] = code; }

    std::vector<ParamId> mRegistered;
    std::map<int32_t, int32_t> mAssignments;
    std::map<int32_t, int32_t> mCodes;
};

// Records each action executed and its value, then runs the manager's own execution.
class RecordingManager : public OutputMidiManager
{
public:
    using OutputMidiManager::OutputMidiManager;
    std::vector<std::pair<int32_t, float>> mExecuted;
    bool ExecuteAction(OutputAction& action, const ParamValue& value) override
    {
        // A value that is not a float is recorded as -1. Recording comes before the real
        // execution, so the list shows the order of attempts, whatever ExecuteAction returns.
        mExecuted.emplace_back(action.mParamId, value.IsFloat() ? value.GetFloat() : -1.0f);
        return OutputMidiManager::ExecuteAction(action, value);
    }
};

// Sets only what most tests need; the other fields keep their defaults, and the tests lean on
// them: a Gui change is transmitted, a Midi change is not, and waiting values do not merge.
OutputAction ParamAction(int32_t id, OutputActionType type = OutputActionType::SetValue)
{
    OutputAction action;
    action.mType = type;
    action.mVersion = 1;
    action.mParamId = id;
    action.mItemId = 1;
    return action;
}

class OutputMidiManagerTest : public ::testing::Test
{
protected:
    // Also called by hand inside loops to start a case with a new manager, an empty queue and a
    // stopped timer. mHost, mNow and mRecord are not renewed, so what a case changes in them
    // stays.
    void SetUp() override
    {
        ctltest::EnsureJuce();
        OutputMidiManager::Options options;
        options.mClock = [this] { return mNow; };
        mManager = std::make_unique<RecordingManager>(&mHost, std::move(options));
        // The port writes into the shared record, which the tests can still read after the port or
        // the manager is gone.
        mManager->ReplacePort(std::make_unique<RecordingMidiPort>(mRecord));
        ControllerDescription description;
        description.mName = "Pad";
        mManager->Controllers().push_back(description);
        mManager->SetCurrentControllerName("Pad");
    }

    ControllerDescription& Pad() { return mManager->FindController("Pad"); }
    void Change(ParamId id, float value, int source)
    {
        mManager->ParamChangedNotification(id, ParamValue(value), source);
    }
    std::vector<float> Pending()
    {
        std::vector<float> values;
        for (const auto& [id, value] : mManager->PendingValues())
            values.push_back(value.GetFloat());
        return values;
    }

    // In nanoseconds and moved only by the tests, so a time limit can be hit exactly.
    int64_t mNow = 1'000'000'000'000;
    FakeHost mHost;
    std::shared_ptr<PortRecord> mRecord = std::make_shared<PortRecord>();
    // Declared last so that it is destroyed first: the manager is given a pointer to mHost and a
    // clock that reads mNow, and both have to outlive it.
    std::unique_ptr<RecordingManager> mManager;
};
} // namespace

TEST_F(OutputMidiManagerTest, SourcesDecideWhatIsQueued)
{
    struct Case
    {
        const char* name;
        int source;
        bool fromCc, fromRpn, fromOther;
        bool automation;
        size_t pending;
        bool stored;
    };
    // Apart from the rows refused outright, each row sets the flag of its own source against the
    // other two, so consulting the wrong flag changes the result. A refused Midi or Rpn change is
    // still stored as the last value; a refused Host, NotifyOnly or Gui change is not.
    const Case cases[] = {
        {"host automation", ParamChangeSource::Host, true, true, true, false, 0, false},
        {"raw controller value", ParamChangeSource::NotifyOnly, true, true, true, false, 0, false},
        {"gui while automation runs", ParamChangeSource::Gui, true, true, true, true, 0, false},
        {"gui, transmit from other", ParamChangeSource::Gui, false, false, true, false, 1, false},
        {"gui, no transmit from other", ParamChangeSource::Gui, true, true, false, false, 0, false},
        {"cc, transmit from cc", ParamChangeSource::Midi, true, false, false, false, 1, false},
        {"cc, no transmit from cc", ParamChangeSource::Midi, false, true, true, false, 0, true},
        {"rpn, transmit from rpn", ParamChangeSource::Rpn, false, true, false, false, 1, false},
        {"rpn, no transmit from rpn", ParamChangeSource::Rpn, true, false, true, false, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        OutputAction action = ParamAction(7);
        action.mTransmitFromCc = c.fromCc;
        action.mTransmitFromRpn = c.fromRpn;
        action.mTransmitFromOther = c.fromOther;
        Pad().mParamActions[7] = action;
        mHost.mAutomation = c.automation;
        Change(7, 0.25f, c.source);
        EXPECT_EQ(mManager->PendingValues().size(), c.pending);
        EXPECT_EQ(mManager->LastValues().count(7), c.stored ? 1u : 0u);
        EXPECT_EQ(mManager->isTimerRunning(), c.pending != 0);
        if (c.pending != 0)
        {
            EXPECT_EQ(mManager->getTimerInterval(), 1);
        }
        mHost.mAutomation = false;
    }
}

// The window counts from the controller's own move and not from the last suppressed change. With
// the move at 0 ms, the Gui changes at 30 and 50 ms are dropped, and the one at 60 ms is queued,
// though it comes only 10 ms after the previous one.
TEST_F(OutputMidiManagerTest, ControllerMovesOpenAFiftyMillisecondEchoWindow)
{
    Pad().mParamActions[7] = ParamAction(7);
    Change(7, 0.5f, ParamChangeSource::Midi);
    EXPECT_TRUE(Pending().empty());
    mNow += 30'000'000;
    Change(7, 0.6f, ParamChangeSource::Gui);
    EXPECT_TRUE(Pending().empty());
    mNow += 20'000'000; // exactly 50 ms: still inside
    Change(7, 0.65f, ParamChangeSource::Gui);
    EXPECT_TRUE(Pending().empty());
    mNow += 10'000'000;
    Change(7, 0.7f, ParamChangeSource::Gui);
    EXPECT_EQ(Pending(), std::vector<float> {0.7f});
}

TEST_F(OutputMidiManagerTest, AsyncMergesAndPausedDescriptionsSendOnePerTick)
{
    for (const bool async : {true, false})
    {
        SCOPED_TRACE(async ? "async" : "not async");
        SetUp();
        OutputAction action = ParamAction(7);
        action.mAsync = async;
        Pad().mParamActions[7] = action;
        Change(7, 0.1f, ParamChangeSource::Gui);
        Change(7, 0.2f, ParamChangeSource::Gui);
        // While a value waits, an async action replaces it, so 0.1 is lost and only 0.2 remains; a
        // non-async action queues both.
        EXPECT_EQ(Pending(), async ? std::vector<float> {0.2f} : std::vector<float>({0.1f, 0.2f}));
        mManager->timerCallback();
        ASSERT_EQ(mManager->mExecuted.size(), 1u);
        EXPECT_EQ(mManager->mExecuted[0].second, async ? 0.2f : 0.1f);
        // With a pause between messages, a tick sends one value and leaves the timer running, even
        // when it took the last one. A later tick that finds the list empty stops it; by the third
        // tick both variants have stopped.
        EXPECT_TRUE(mManager->isTimerRunning());
        mManager->timerCallback();
        EXPECT_EQ(mManager->mExecuted.size(), async ? 1u : 2u);
        mManager->timerCallback();
        EXPECT_TRUE(Pending().empty());
        EXPECT_FALSE(mManager->isTimerRunning());
    }
}

TEST_F(OutputMidiManagerTest, WithoutPauseEverythingGoesInOneTick)
{
    Pad().mSleepBetweenMessages = false;
    Pad().mParamActions[7] = ParamAction(7);
    Pad().mParamActions[8] = ParamAction(8);
    Change(7, 0.1f, ParamChangeSource::Gui);
    Change(8, 0.2f, ParamChangeSource::Gui);
    Change(7, 0.3f, ParamChangeSource::Gui);
    mManager->timerCallback();
    // All three go in one tick, and the two changes of 7 stay separate because its action is not
    // async. Unlike in the paused case, the timer stops within the same tick.
    EXPECT_EQ(mManager->mExecuted.size(), 3u);
    EXPECT_TRUE(Pending().empty());
    EXPECT_FALSE(mManager->isTimerRunning());
}

TEST_F(OutputMidiManagerTest, OnlyIfChangedSkipsTheLastValueSent)
{
    OutputAction action = ParamAction(7);
    action.mOnlyIfChanged = true;
    Pad().mParamActions[7] = action;
    Change(7, 0.4f, ParamChangeSource::Gui);
    mManager->timerCallback();
    mManager->timerCallback();
    ASSERT_EQ(mManager->mExecuted.size(), 1u);
    // 0.4 was the last value sent, so the repeat is not executed. The checks come after a tick, so
    // they hold whether it is refused on arrival or when its turn comes.
    Change(7, 0.4f, ParamChangeSource::Gui);
    mManager->timerCallback();
    EXPECT_EQ(mManager->mExecuted.size(), 1u);
    EXPECT_TRUE(Pending().empty());
    EXPECT_FALSE(mManager->isTimerRunning());
}

TEST_F(OutputMidiManagerTest, ControlActionsFollowTheirParameter)
{
    OutputAction high = ParamAction(7);
    high.mControl = 20;
    OutputAction low = ParamAction(7);
    low.mControl = 3;
    low.mItemId = 9;
    // Control actions are keyed by control number, not by parameter, so a change of 7 has to be
    // matched through mParamId.
    Pad().mControlActions[20] = high;
    Pad().mControlActions[3] = low;
    Change(7, 0.5f, ParamChangeSource::Gui);
    mManager->timerCallback();
    ASSERT_EQ(mManager->mExecuted.size(), 1u);
}

TEST_F(OutputMidiManagerTest, NoPortQueuesNothingExceptInTheTestHost)
{
    Pad().mParamActions[7] = ParamAction(7);
    mManager->ReplacePort(nullptr);
    Change(7, 0.5f, ParamChangeSource::Gui);
    EXPECT_TRUE(Pending().empty());

    // mIsTestHost is passed at construction, so this part needs a manager of its own. It gets no
    // port either, yet the change is queued.
    OutputMidiManager::Options options;
    options.mIsTestHost = [] { return true; };
    RecordingManager testHost(&mHost, std::move(options));
    ControllerDescription description;
    description.mName = "Pad";
    description.mParamActions[7] = ParamAction(7);
    testHost.Controllers().push_back(description);
    testHost.SetCurrentControllerName("Pad");
    testHost.ParamChangedNotification(7, ParamValue(0.5f), ParamChangeSource::Gui);
    ASSERT_EQ(testHost.PendingValues().size(), 1u);
    EXPECT_FLOAT_EQ(testHost.PendingValues().front().second.GetFloat(), 0.5f);
}

TEST_F(OutputMidiManagerTest, ResendQueuesSettableActionsForConsecutiveTicks)
{
    for (ParamId id : {1u, 2u, 3u})
    {
        Pad().mParamActions[id] = ParamAction(static_cast<int32_t>(id));
        mHost.mValues[id] = 0.1f * static_cast<float>(id);
    }
    // Neither this action nor the next may be resent: an Lcd action does not count as settable,
    // and the control action has no parameter whose value could be read.
    Pad().mParamActions[4] = ParamAction(4, OutputActionType::Lcd);
    OutputAction unbound = ParamAction(-1);
    unbound.mControl = 5;
    Pad().mControlActions[5] = unbound;
    // Takes the values from the host at this moment, so 0.1, 0.2 and 0.3 are queued in ascending
    // id order and then leave one per tick.
    mManager->SendCurrentValues();
    EXPECT_EQ(Pending(), std::vector<float>({0.1f, 0.2f, 0.3f}));
    EXPECT_TRUE(mManager->isTimerRunning());
    for (int tick = 0; tick < 3; ++tick)
        mManager->timerCallback();
    EXPECT_EQ(mManager->mExecuted, (std::vector<std::pair<int32_t, float>> {{1, 0.1f}, {2, 0.2f}, {3, 0.3f}}));
}

TEST_F(OutputMidiManagerTest, InitAndCloseListsGetOneAndZero)
{
    Pad().mInitActions.push_back(ParamAction(-1, OutputActionType::Connect));
    Pad().mCloseActions.push_back(ParamAction(-1, OutputActionType::Connect));
    Pad().mParamActions[7] = ParamAction(7);
    // Queued and never given a tick. It still has to go out after the init action and before the
    // close action, so a waiting change is not lost on closing.
    Change(7, 0.5f, ParamChangeSource::Gui);
    mManager->RunInitActions(Pad());
    mManager->RunCloseActions(Pad());
    EXPECT_EQ(mManager->mExecuted, (std::vector<std::pair<int32_t, float>> {{-1, 1.0f}, {7, 0.5f}, {-1, 0.0f}}));
}

TEST_F(OutputMidiManagerTest, NoteWordsAndAllNotesOffLeaveThroughThePort)
{
    testkit::LogCapture log("midi info\nparameters info\n");
    struct Case
    {
        bool forward;
        int32_t mode;
        uint8_t slot;
        std::vector<uint8_t> bytes;
    };
    // All cases send note 60 with velocity 100 on channel index 3. With forwarding off or in mode
    // 1 the status byte takes that channel, giving 0x93. In mode 2 it takes the slot minus one:
    // slot 2 gives 0x91, and slot 0 wraps around to 15, giving 0x9F.
    const Case cases[] = {
        {false, 2, 2, {0x93, 0x3C, 0x64}},
        {true, 1, 2, {0x93, 0x3C, 0x64}},
        {true, 2, 2, {0x91, 0x3C, 0x64}},
        {true, 2, 0, {0x9F, 0x3C, 0x64}},
    };
    std::vector<std::vector<uint8_t>> expected;
    for (const auto& c : cases)
    {
        mManager->SetForwardingForTest(c.forward, c.mode);
        EXPECT_TRUE(mManager->AddMidiNoteOnAudioMidiOutputQueue(60, 100, 1, c.slot, 3));
        expected.push_back(c.bytes);
    }
    EXPECT_TRUE(mManager->SendAllNotesOffOnAudioMidiOutputQueue(1));
    expected.push_back({0xB1, 0x7B, 0x00});
    mManager->SignalDataReady();
    // The sender works on its own thread, so the test makes up to 2000 short waits and goes on as
    // soon as the messages are there. If some never come, the comparison below reports it.
    for (int i = 0; i < 2000 && mRecord->Count() < expected.size(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(mRecord->Messages(), expected);

    // The control side's All Notes Off has a ring of its own and leaves through the same port.
    EXPECT_TRUE(mManager->SendAllNotesOffOnControlMidiOutputQueue(0));
    EXPECT_TRUE(mManager->SendAllNotesOffOnControlMidiOutputQueue(1));
    expected.push_back({0xB0, 0x7B, 0x00});
    expected.push_back({0xB1, 0x7B, 0x00});
    mManager->SignalDataReady();
    for (int i = 0; i < 2000 && mRecord->Count() < expected.size(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(mRecord->Messages(), expected);
}

TEST_F(OutputMidiManagerTest, ForwardedWordsWithoutAPortAreDroppedWithALine)
{
    testkit::LogCapture log("midi info\n");
    mManager->ReplacePort(nullptr);
    mManager->AddMidiNoteOnAudioMidiOutputQueue(60, 100, 1, 1, 0);
    mManager->SignalDataReady();
    for (int i = 0; i < 2000 && !log.Contains("Output port seems closed"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(log.Containing("Cannot send midi message. Output port seems closed.").size(), 1u);
}

TEST_F(OutputMidiManagerTest, RenderThreadWordsArriveOnceInOrder)
{
    constexpr uint32_t kWords = 100'000;
    mManager->SetForwardingForTest(true, 1);
    std::thread render([&] {
        for (uint32_t i = 0; i < kWords; ++i)
        {
            // The index is spread over seven bits in data1, the next seven in data2 and four in
            // the channel. These 18 bits make each of the 100,000 words distinct, so a loss, a
            // repeat or a swap shows. Word 20,000 becomes data1 32, data2 28 and channel 1.
            const auto data1 = static_cast<uint8_t>(i & 0x7F);
            const auto data2 = static_cast<uint8_t>((i >> 7) & 0x7F);
            const auto channel = static_cast<uint8_t>((i >> 14) & 0x0F);
            // False means the word was not taken, so the same word is tried again after waking the
            // sender, which has to make room. Moving on here would lose it.
            while (!mManager->AddMidiNoteOnAudioMidiOutputQueue(data1, data2, 1, 1, channel))
            {
                mManager->SignalDataReady();
                std::this_thread::yield();
            }
            if (i % 64 == 63)
                mManager->SignalDataReady();
        }
        // 100,000 is not a multiple of 64, so the last 32 words would otherwise get no signal from
        // this thread.
        mManager->SignalDataReady();
    });
    render.join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (mRecord->Count() < kWords && std::chrono::steady_clock::now() < deadline)
    {
        mManager->SignalDataReady();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto messages = mRecord->Messages();
    ASSERT_EQ(messages.size(), kWords);
    for (uint32_t i = 0; i < kWords; ++i)
    {
        const std::vector<uint8_t> want {static_cast<uint8_t>(0x90 | ((i >> 14) & 0x0F)),
                                         static_cast<uint8_t>(i & 0x7F), static_cast<uint8_t>((i >> 7) & 0x7F)};
        ASSERT_EQ(messages[i], want) << "word " << i;
    }
}

TEST_F(OutputMidiManagerTest, DestroyingWhileTheThreadWaitsRunsNoCloseAction)
{
    Pad().mCloseActions.push_back(ParamAction(-1, OutputActionType::Connect));
    // mExecuted disappears with the manager, so the test reads the shared record: no message was
    // sent and the port is no longer open.
    mManager.reset();
    EXPECT_TRUE(mRecord->Messages().empty());
    EXPECT_FALSE(mRecord->mOpen);
}

TEST(OutputMidiRpnActions, EnabledSlotsWithoutAnActionGetARecordingAction)
{
    ControllerDescription description;
    OutputAction existing = ParamAction(20);
    existing.mItemId = 9;
    description.mParamActions[20] = existing;
    // An entry holds the slot number, whether it is enabled and the parameter id. Slot 6 is
    // disabled, so 11 gets no action, and parameter 20 keeps the action it already has. In the
    // second list, 10 is already taken by slot 5 of the first, so entry 301 adds nothing and only
    // 13 becomes Nrpn.
    const std::vector<JuceVelmoraLib::MidiRpnEntry> rpn {{5, true, 10}, {6, false, 11}, {7, true, 20}, {8, true, 12}};
    AddRPNActions(description, rpn, false);
    AddRPNActions(description, {{300, true, 13}, {301, true, 10}}, true);

    struct Want
    {
        ParamId id;
        OutputActionType type;
        int32_t item;
    };
    const Want wants[] = {{10, OutputActionType::Rpn, 5},
                          {12, OutputActionType::Rpn, 8},
                          {13, OutputActionType::Nrpn, 300},
                          {20, OutputActionType::SetValue, 9}};
    ASSERT_EQ(description.mParamActions.size(), std::size(wants));
    for (const auto& want : wants)
    {
        SCOPED_TRACE(want.id);
        const OutputAction& action = description.mParamActions.at(want.id);
        EXPECT_EQ(action.mType, want.type);
        EXPECT_EQ(action.mItemId, want.item);
        EXPECT_EQ(action.mParamId, static_cast<int32_t>(want.id));
        if (want.type == OutputActionType::SetValue)
            continue;
        EXPECT_EQ(action.mVersion, 1);
        EXPECT_EQ(action.mOnValue, -1);
        EXPECT_FALSE(action.mTransmitFromCc);
        EXPECT_FALSE(action.mTransmitFromRpn);
        EXPECT_TRUE(action.mTransmitFromOther);
    }
}

TEST_F(OutputMidiManagerTest, RpnActionsRecordValuesAndSendNothing)
{
    AddRPNActions(Pad(), {{5, true, 10}}, false);
    Change(10, 0.75f, ParamChangeSource::Gui);
    mManager->timerCallback();
    EXPECT_EQ(mManager->mExecuted, (std::vector<std::pair<int32_t, float>> {{10, 0.75f}}));
    EXPECT_TRUE(mRecord->Messages().empty());
    ASSERT_EQ(mManager->LastValues().count(10), 1u);
}

TEST_F(OutputMidiManagerTest, ChangesFromOtherThreadsAreHandledOnTheMessageThread)
{
    Pad().mParamActions[7] = ParamAction(7);
    // The host's automation and raw controller values are refused at once, wherever they come from; other
    // changes wait for the message thread.
    std::thread worker([&] {
        Change(7, 0.1f, ParamChangeSource::Host);
        Change(7, 0.2f, ParamChangeSource::NotifyOnly);
        Change(7, 0.3f, ParamChangeSource::Gui);
    });
    worker.join();
    // The worker has finished, but its Gui change is only posted. This thread has not pumped
    // messages since, so nothing can be queued until PumpMessages() runs.
    EXPECT_TRUE(Pending().empty());
    EXPECT_FALSE(mManager->isTimerRunning());
    ctltest::PumpMessages();
    EXPECT_EQ(Pending(), std::vector<float>({0.3f}));
    EXPECT_TRUE(mManager->isTimerRunning());

    // A change posted for a manager that is gone finds nothing.
    std::thread late([&] { Change(7, 0.4f, ParamChangeSource::Gui); });
    // Joined before the reset, because Change() uses mManager on the other thread. The change is
    // still undelivered at that point, so the last pump meets it after the manager has been
    // destroyed.
    late.join();
    mManager.reset();
    ctltest::PumpMessages();
}

TEST_F(OutputMidiManagerTest, APortThatVanishesWhileWordsFlowDropsThemWithALineAndTheNextPortGoesOn)
{
    testkit::LogCapture log("midi info\n");
    constexpr uint32_t kWords = 20'000;
    const auto word = [](uint32_t i) {
        return std::vector<uint8_t> {static_cast<uint8_t>(0x90 | ((i >> 14) & 0x0F)), static_cast<uint8_t>(i & 0x7F),
                                     static_cast<uint8_t>((i >> 7) & 0x7F)};
    };
    // A slow device, so that the swap meets sends in progress.
    class SlowPort : public RecordingMidiPort
    {
    public:
        using RecordingMidiPort::RecordingMidiPort;
        bool SendNow(const juce::MidiMessage& message) override
        {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            return RecordingMidiPort::SendNow(message);
        }
    };
    mManager->ReplacePort(std::make_unique<SlowPort>(mRecord));
    mManager->SetForwardingForTest(true, 1);
    std::atomic<bool> swapped {false};
    std::thread render([&] {
        for (uint32_t i = 0; i < kWords; ++i)
        {
            // Words are still on their way when the device goes.
            if (i == 2000)
                while (!swapped.load())
                    std::this_thread::yield();
            while (!mManager->AddMidiNoteOnAudioMidiOutputQueue(static_cast<uint8_t>(i & 0x7F),
                                                                static_cast<uint8_t>((i >> 7) & 0x7F), 1, 1,
                                                                static_cast<uint8_t>((i >> 14) & 0x0F)))
            {
                mManager->SignalDataReady();
                std::this_thread::yield();
            }
            if (i % 64 == 63)
                mManager->SignalDataReady();
        }
        mManager->SignalDataReady();
    });
    // The device goes while the sender forwards, and another one comes.
    while (mRecord->Count() < 1000)
        std::this_thread::yield();
    mManager->ReplacePort(nullptr);
    // Set only after the port is gone; otherwise words past the first 2000 could still reach it
    // and break the upper limit checked below.
    swapped.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto next = std::make_shared<PortRecord>();
    mManager->ReplacePort(std::make_unique<RecordingMidiPort>(next));
    render.join();

    // One line is logged per lost word, so the messages of both ports and these lines add up to
    // kWords once everything has been handled.
    const auto dropped = [&] { return log.Containing("Cannot send midi message. Output port seems closed.").size(); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (mRecord->Count() + next->Count() + dropped() < kWords && std::chrono::steady_clock::now() < deadline)
    {
        mManager->SignalDataReady();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The first port got a prefix, the second a suffix, and every word between was dropped with its line.
    const auto first = mRecord->Messages();
    const auto second = next->Messages();
    ASSERT_EQ(first.size() + second.size() + dropped(), kWords);
    EXPECT_LE(first.size(), 2000u);
    for (uint32_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], word(i)) << "word " << i;
    // The second port has to hold the tail of the sequence. If it got 17,900 messages, the offset
    // is 2,100 and its first message must be word 2,100.
    const auto offset = static_cast<uint32_t>(kWords - second.size());
    for (uint32_t i = 0; i < second.size(); ++i)
        ASSERT_EQ(second[i], word(offset + i)) << "word " << offset + i;
}

TEST_F(OutputMidiManagerTest, ControlActionsFollowTheControlsTheUserLearned)
{
    for (int32_t control : {20, 21, 22})
    {
        OutputAction action = ParamAction(-1);
        action.mControl = control;
        Pad().mControlActions[control] = action;
    }
    mHost.mAssignments = {{20, 7}, {21, 8}};
    // Parameter 8 is marked as already heard, so the refresh must register 7 alone.
    mManager->RegisteredParamIds().insert(8);
    // kNoParamId refreshes all controls; a control number, as further down, limits the refresh to
    // that one.
    mManager->RefreshAssignments(kNoParamId);
    EXPECT_EQ(Pad().mControlActions[20].mParamId, 7);
    EXPECT_EQ(Pad().mControlActions[21].mParamId, 8);
    EXPECT_EQ(Pad().mControlActions[22].mParamId, -1);
    EXPECT_EQ(mHost.mCodes, (std::map<int32_t, int32_t> {{20, 4}, {21, 4}, {22, 0}}));
    // Only the parameter not heard yet is registered; the learned control's action now sends its changes.
    EXPECT_EQ(mHost.mRegistered, std::vector<ParamId> {7});
    Change(7, 0.5f, ParamChangeSource::Gui);
    EXPECT_EQ(Pending(), std::vector<float> {0.5f});

    // One control forgotten: only its action changes, and nothing is unregistered.
    mHost.mAssignments.erase(20);
    mHost.mCodes.clear();
    mManager->RefreshAssignments(20);
    EXPECT_EQ(Pad().mControlActions[20].mParamId, -1);
    EXPECT_EQ(Pad().mControlActions[21].mParamId, 8);
    EXPECT_EQ(mHost.mCodes, (std::map<int32_t, int32_t> {{20, 0}}));
    EXPECT_EQ(mManager->RegisteredParamIds().count(7), 1u);

    // Without a current description nothing changes.
    mManager->SetCurrentControllerName("Unknown");
    mHost.mCodes.clear();
    mManager->RefreshAssignments(kNoParamId);
    EXPECT_TRUE(mHost.mCodes.empty());
}
