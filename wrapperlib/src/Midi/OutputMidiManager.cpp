/*
 * Turns parameter changes and note events into MIDI output for the current controller. Parameter
 * changes enter through ParamChangedNotification, are moved to the message thread, filtered per
 * action by HandleChange, put in mPendingValues by Queue, and sent by timerCallback through Emit
 * and ExecuteAction. Note words take another path: they are pushed on lock-free-style queues from
 * noexcept methods, and the sender thread drains them in MIDIForward after SignalDataReady wakes
 * it. Both paths meet at mPort, which is used for sending and swapped under the spin lock
 * mExecutionLock. The pending list, the last values and the timer belong to the message thread and
 * have no lock.
 */
#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/ThreadName.h"
#include "wrapperlib/src/Midi/OutputActionHandlers.h"
#include "wrapperlib/src/Params/ChangeSource.h"

#include <chrono>
#include <cstdio>

namespace WrapperLib
{
namespace
{
// Default clock, in nanoseconds. A steady clock never jumps when the system time is set, so the
// echo window keeps its length.
int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string ValueText(const ParamValue& value)
{
    if (value.IsData())
        return "data";
    // The longest float in this format needs 39 digits, a point, 6 decimals, a sign and the
    // terminator, 48 characters in all, so 64 never truncates.
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value.GetFloat()));
    return text;
}

// Chooses what SendCurrentValues repeats. SendCurrentValues itself is not among these types, which
// keeps a resend from starting another resend.
bool IsResentType(OutputActionType type)
{
    return type == OutputActionType::SetValue || type == OutputActionType::SetLed ||
           type == OutputActionType::SetValueWide || type == OutputActionType::SetProperty;
}
} // namespace

const char* OutputActionTypeText(OutputActionType type)
{
    // Indexed by the enum's numeric value, so the order here must follow the order of
    // OutputActionType.
    static const char* const kTexts[] = {
        "set_value", "set_led",        "set_led_color",        "lcd",     "send_current_values", "rpn",
        "nrpn",      "set_value_wide", "set_led_color_string", "connect", "set_property",        "soft_connect"};
    // A negative value becomes a huge unsigned one, so the single upper bound check below covers
    // both ends and yields an empty text.
    const auto index = static_cast<uint64_t>(type);
    return index < std::size(kTexts) ? kTexts[index] : "";
}

void AddRPNActions(ControllerDescription& description, const std::vector<JuceVelmoraLib::MidiRpnEntry>& entries,
                   bool nrpn)
{
    for (const auto& entry : entries)
    {
        if (!entry.mEnabled)
            continue;
        const auto id = static_cast<ParamId>(entry.mParamId);
        // An action already present for the parameter wins. This also means that of two enabled
        // entries with the same id, the first one is kept.
        if (description.mParamActions.count(id) != 0)
            continue;
        OutputAction action;
        action.mType = nrpn ? OutputActionType::Nrpn : OutputActionType::Rpn;
        action.mVersion = 1;
        action.mParamId = entry.mParamId;
        action.mItemId = entry.mNumber;
        // With these settings the action reacts only to changes that come from neither CC nor RPN
        // input, so a value received from the controller is stored and not sent back.
        action.mOnValue = -1;
        action.mTransmitFromCc = false;
        action.mTransmitFromRpn = false;
        action.mTransmitFromOther = true;
        description.mParamActions.emplace(id, std::move(action));
    }
}

// Spins until it swaps a 0 for a 1. The lock is not recursive: a thread that takes it twice waits
// for itself forever, so nothing called under a guard may create another.
OutputMidiManager::ExecutionGuard::ExecutionGuard(std::atomic<uint32_t>& lock) : mLock(lock)
{
    while (mLock.exchange(1, std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

OutputMidiManager::ExecutionGuard::~ExecutionGuard()
{
    // The release pairs with the acquire in the constructor, so the next holder sees every write
    // made under the lock, such as a swapped mPort.
    mLock.store(0, std::memory_order_release);
}

OutputMidiManager::OutputMidiManager(IOutputMidiHost* host) : OutputMidiManager(host, Options()) {}

// A factory or clock given in the options takes precedence over the defaults. mPortillaLoader is
// the option that stays unmoved, as the body still reads it, also after a failed load.
OutputMidiManager::OutputMidiManager(IOutputMidiHost* host, Options options)
    : mController(host), mClock(options.mClock ? std::move(options.mClock) : Clock(&SteadyNow)),
      mSharedControllersFile(std::move(options.mSharedControllersFile)),
      mTestHost(options.mIsTestHost ? options.mIsTestHost()
                                    : Velmora::Resources::GetInstance()->IsWrapperLibTestHost()),
      mPortFactory(std::move(options.mPortFactory))
{
    if (mPortFactory == nullptr)
    {
        try
        {
            // The library may report from a thread of its own: the state is handed to the message thread.
            auto report = [alive = mAlive, host](int state) {
                // The callback may run after this object is gone, so it captures the shared alive
                // flag and the host, not this.
                juce::MessageManager::callAsync([alive, host, state] {
                    if (alive->load() && host != nullptr)
                        host->SetPresetBrowsingMode(state);
                });
            };
            mPortFactory = std::make_unique<PortillaOutputPortFactory>(report, options.mPortillaLoader);
        }
        catch (const std::exception&)
        {
            // Construction goes on with the system's outputs, so a failed load costs the shared
            // port features but leaves a usable factory.
            mPortFactory = std::make_unique<JuceMidiOutputPortFactory>();
            // This platform ships no such library: the system's outputs are then the normal case.
            CLOG("midi", IsPlatformPortillaLoader(options.mPortillaLoader) ? LogLevel::Notice : LogLevel::Error,
                 "portilla.dll not found !");
        }
    }
    if (options.mStartSending)
        StartSending();
}

// Does nothing if the thread already runs or a stop was requested, so repeated calls are harmless.
void OutputMidiManager::StartSending()
{
    if (!mSenderThread.joinable() && !mStopRequested.load(std::memory_order_acquire))
        mSenderThread = std::thread([this] { WaitAndSendQueueDataToOutput(); });
}

OutputMidiManager::~OutputMidiManager()
{
    // Order matters here. Clearing the flag first turns callbacks still queued on the message
    // thread into no-ops, and the timer must stop before the data it walks goes away.
    mAlive->store(false);
    stopTimer();
    // The stop flag is set before the wake-up, so a thread that wakes finds it at its next loop
    // check. The other way round it could go back to waiting and the join would hang.
    mStopRequested.store(true, std::memory_order_release);
    mDataReady.store(1, std::memory_order_release);
    mDataReady.notify_one();
    if (mSenderThread.joinable())
        mSenderThread.join();
    // The port goes after the join, when the sender can no longer use it, and before the factory
    // that may have made it.
    ReplacePort(nullptr);
    mPortFactory.reset();
}

void OutputMidiManager::WaitAndSendQueueDataToOutput()
{
    SetCurrentThreadName("OutputMidiMgr");
    while (!mStopRequested.load(std::memory_order_acquire))
    {
        // Blocks only while the flag is 0, so a signal raised before this call is not lost.
        mDataReady.wait(0, std::memory_order_acquire);
        // Cleared before draining, not after: an item signalled during the drain sets the flag
        // again and causes one more pass. Clearing it afterwards could leave that item waiting for
        // the next signal.
        mDataReady.exchange(0, std::memory_order_acq_rel);
        // An exception that left the thread function would end the process; here it costs the rest
        // of this pass and the loop goes on.
        try
        {
            // Called directly: the thread may still run while a derived destructor has begun.
            OutputMidiManager::SendParamQueue();
            OutputMidiManager::SendAudioParamQueue();
            OutputMidiManager::MIDIForward();
        }
        catch (...)
        {
            CLOG("message", LogLevel::Error,
                 "OutputMidiManager::WaitAndSendQueueDataToOutput working quit unexpectedly");
        }
        ReportDrops();
    }
}

// Overflow is logged from the sender thread, so the methods that push need not log. Each pass
// writes at most one line for the parameter queues and one for the note queues.
void OutputMidiManager::ReportDrops()
{
    if (const uint64_t n = mParamQueue.TakeDropped() + mAudioParamQueue.TakeDropped(); n != 0)
        CLOG("parameters", LogLevel::Error, "No more space available in the parameter outputqueue (", n, " dropped)");
    if (const uint64_t n = mAudioNoteQueue.TakeDropped() + mControlNoteQueue.TakeDropped(); n != 0)
        CLOG("parameters", LogLevel::Error, "No more space available in the midi notes outputqueue (", n, " dropped)");
}

// Returns what Push reports. Like the other methods that push here, it does not set mDataReady;
// SignalDataReady has to follow for the sender to wake.
bool OutputMidiManager::AddParameterPacketOnAudioMidiOutputQueue(const AudioParamPacket& packet) noexcept
{
    return mAudioParamQueue.Push(packet);
}

bool OutputMidiManager::AddMidiNoteOnAudioMidiOutputQueue(uint8_t data1, uint8_t data2, uint8_t kind, uint8_t slot,
                                                          uint8_t channel) noexcept
{
    // In forwarding mode 2 the MIDI channel comes from the slot, which counts from 1, instead of
    // from the channel argument: slot 1 gives nibble 0, slot 16 gives 15.
    const bool perSlot = mForwardEnabled.load(std::memory_order_relaxed) &&
                         mForwardMode.load(std::memory_order_relaxed) == 2;
    const uint32_t nibble = (perSlot ? static_cast<uint32_t>(slot) - 1u : channel) & 0x0Fu;
    // Packs a three-byte message with the status in the low byte. Kind 1 on channel 2 gives (1 +
    // 8) * 16 + 2 = 0x92; with data 60 and 100 the word is 0x643C92. Kinds 0 to 7 map to statuses
    // 0x80 to 0xF0.
    const uint32_t status = ((static_cast<uint32_t>(kind) + 8u) * 16u + nibble) & 0xFFu;
    const uint32_t word = status | (static_cast<uint32_t>(data1 & 0x7F) << 8) |
                          (static_cast<uint32_t>(data2 & 0x7F) << 16);
    return mAudioNoteQueue.Push(word);
}

namespace
{
uint32_t AllNotesOffWord(uint8_t channel)
{
    // Control change 123 with value 0, which MIDI defines as All Notes Off. Channel 3 gives
    // 0x7BB3; only the low four bits of the channel count.
    return 0xB0u | (channel & 0x0Fu) | (0x7Bu << 8);
}
} // namespace

bool OutputMidiManager::SendAllNotesOffOnAudioMidiOutputQueue(uint8_t channel) noexcept
{
    return mAudioNoteQueue.Push(AllNotesOffWord(channel));
}

// Uses a queue of its own, which MIDIForward empties ahead of the audio queue.
bool OutputMidiManager::SendAllNotesOffOnControlMidiOutputQueue(uint8_t channel) noexcept
{
    return mControlNoteQueue.Push(AllNotesOffWord(channel));
}

void OutputMidiManager::SignalDataReady() noexcept
{
    // Stored before the notify, since a waiter that wakes and still reads 0 goes back to sleep.
    // Several signals before the sender wakes merge into one pass.
    mDataReady.store(1, std::memory_order_release);
    mDataReady.notify_one();
}

void OutputMidiManager::SetForwardingForTest(bool enabled, int32_t mode)
{
    mForwardMode.store(mode, std::memory_order_relaxed);
    mForwardEnabled.store(enabled, std::memory_order_relaxed);
}

// NotifyOnly is refused at the top of ParamChangedNotification, so draining empties the queue
// without touching the message thread's tables or sending MIDI. The result is false in every case.
bool OutputMidiManager::SendParamQueue()
{
    ParamPacket packet;
    while (mParamQueue.Pop(packet))
        OutputMidiManager::ParamChangedNotification(packet.mParamId, ParamValue(packet.mValue),
                                                    ParamChangeSource::NotifyOnly);
    return false;
}

bool OutputMidiManager::SendAudioParamQueue()
{
    AudioParamPacket packet;
    while (mAudioParamQueue.Pop(packet))
        OutputMidiManager::ParamChangedNotification(packet.mParamId, ParamValue(packet.mValue),
                                                    ParamChangeSource::NotifyOnly);
    return false;
}

void OutputMidiManager::MIDIForward()
{
    uint32_t word = 0;
    // The control queue is tried first for each word, so its messages overtake audio notes already
    // waiting. Order is kept within a queue, not between the two.
    while (mControlNoteQueue.Pop(word) || mAudioNoteQueue.Pop(word))
    {
        // Taken per word, not for the whole drain, so that ReplacePort and ExecuteAction can get
        // in between. The port is checked again each time; without one, the word is logged and
        // dropped.
        ExecutionGuard guard(mExecutionLock);
        if (mPort != nullptr)
        {
            const juce::MidiMessage message(static_cast<int>(word & 0xFF), static_cast<int>((word >> 8) & 0x7F),
                                            static_cast<int>((word >> 16) & 0x7F), 0.0);
            // Checked first so that the description text is built only when it will be logged.
            if (CLog::GetInstance()->IsEnabled("midi", LogLevel::Debug))
                CLOG("midi", LogLevel::Debug, "[MIDIForward] Send ", message.getDescription().toStdString());
            mPort->Send(message);
        }
        else
            CLOG("midi", LogLevel::Error, "Cannot send midi message. Output port seems closed.");
    }
}

// Passing null closes the current port. After the swap the argument holds the old port.
void OutputMidiManager::ReplacePort(std::unique_ptr<IMidiOutputPort> port)
{
    {
        ExecutionGuard guard(mExecutionLock);
        mPort.swap(port);
    }
    // Destroyed after the lock is released, so a slow close does not keep the sender spinning.
    port.reset();
}

// An unknown or empty name gives the default description, so callers always get a valid reference.
// If names repeat, the first one wins.
ControllerDescription& OutputMidiManager::FindController(const std::string& name)
{
    for (auto& description : mControllers)
        if (description.mName == name)
            return description;
    return mDefaultController;
}

const ControllerDescription& OutputMidiManager::FindController(const std::string& name) const
{
    return const_cast<OutputMidiManager*>(this)->FindController(name);
}

uint32_t OutputMidiManager::GetControllerFlags(const std::string& name) const
{
    return FindController(name).mFlags;
}

bool OutputMidiManager::IgnoreChangeSource(int source) const
{
    // Sources 0 and 6 first: the sender thread never reads the controller.
    if (source == ParamChangeSource::NotifyOnly || source == ParamChangeSource::Host)
        return true;
    return mController != nullptr && mController->IsApplyingAutomation();
}

// The start of the window is the time HandleChange notes when a CC value arrives that is not to be
// transmitted. A change exactly kEchoWindowNs later still counts as inside.
bool OutputMidiManager::IsEchoWindowOver(const ControllerDescription&, const OutputAction& action, ParamId, int)
{
    return Now() - action.mLastChangeTime > kEchoWindowNs;
}

void OutputMidiManager::ParamChangedNotification(ParamId id, const ParamValue& value, int source)
{
    try
    {
        // Refused before anything else is read, whatever the thread.
        if (source == ParamChangeSource::NotifyOnly || source == ParamChangeSource::Host)
            return;
        // The tables and the timer belong to the message thread: a change made elsewhere goes there.
        if (const juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
            messages != nullptr && !messages->isThisTheMessageThread())
        {
            // The source travels along unchanged, so the second call makes the same decisions on
            // the message thread. The values are captured by copy because the caller's reference
            // may be gone by then.
            juce::MessageManager::callAsync([alive = mAlive, this, id, value, source] {
                if (alive->load())
                    ParamChangedNotification(id, value, source);
            });
            return;
        }
        if (OutputMidiManager::IgnoreChangeSource(source))
            return;
        // Without a port there is nothing to send to; a test host still goes on, so that queueing
        // can be observed.
        if (mPort == nullptr && !mTestHost)
            return;
        ControllerDescription& description = FindController(mCurrentControllerName);
        if (auto found = description.mParamActions.find(id); found != description.mParamActions.end())
            HandleChange(description, found->second, id, value, source);
        // A control action can serve the same parameter in addition to the parameter action above;
        // only the first match is used, as in timerCallback. The cast matches the signed mParamId,
        // where -1 means no parameter.
        for (auto& [control, action] : description.mControlActions)
            if (action.mParamId == static_cast<int32_t>(id))
            {
                HandleChange(description, action, id, value, source);
                break;
            }
    }
    catch (const std::exception& e)
    {
        CLOG("midi", LogLevel::Error, "OutputMidiManager: parameter ", id, " change failed: ", e.what());
    }
}

// Decides by origin: send the change, just remember it, or ignore it. A change from CC or RPN that
// is not transmitted is stored, because the controller already shows it; one from elsewhere that
// is not transmitted leaves no trace.
void OutputMidiManager::HandleChange(ControllerDescription& description, OutputAction& action, ParamId id,
                                     const ParamValue& value, int source)
{
    if (source == ParamChangeSource::Midi)
    {
        if (action.mTransmitFromCc)
            return Queue(description, action, id, value, source);
        // Opens the echo window: changes that reach Queue for this action shortly after are taken
        // as reactions to the controller's own move.
        action.mLastChangeTime = Now();
        return Store(action, id, value);
    }
    if (source == ParamChangeSource::Rpn)
        return action.mTransmitFromRpn ? Queue(description, action, id, value, source) : Store(action, id, value);
    if (action.mTransmitFromOther)
        Queue(description, action, id, value, source);
}

// The remembered value lets Emit skip an equal one when mOnlyIfChanged is set. For async actions
// waiting entries are removed too, or an older value would go out after the controller's newer
// one.
void OutputMidiManager::Store(const OutputAction& action, ParamId id, const ParamValue& value)
{
    mLastValues[id] = value;
    if (action.mAsync)
        mPendingValues.remove_if([id](const auto& entry) { return entry.first == id; });
}

void OutputMidiManager::Queue(ControllerDescription& description, OutputAction& action, ParamId id,
                              const ParamValue& value, int source)
{
    // A change inside the window is dropped, not postponed.
    if (!IsEchoWindowOver(description, action, id, source))
        return;
    bool merged = false;
    // Async actions keep only the latest value, in the entry's old place. Changes to 0.1, 0.2 and
    // 0.3 before the timer fires leave one entry with 0.3; without mAsync they leave three.
    if (action.mAsync)
        for (auto& entry : mPendingValues)
            if (entry.first == id)
            {
                entry.second = value;
                merged = true;
                break;
            }
    if (!merged)
        mPendingValues.emplace_back(id, value);
    // A running timer is left alone, since restarting it on each change could push the sending
    // back again and again.
    if (!isTimerRunning())
        startTimer(1);
}

// The result tells timerCallback whether to end its pass after this entry, not whether anything
// was sent: a successful send without mSleepBetweenMessages gives false, so the next entry follows
// at once.
bool OutputMidiManager::Emit(const ControllerDescription& description, OutputAction& action, const ParamValue& value)
{
    if (action.mOnlyIfChanged)
        if (auto last = mLastValues.find(action.mParamId); last != mLastValues.end() && last->second == value)
            return false;
    // A failed action counts as sent, so that its entry is dropped and the next value goes out.
    const bool ok = ExecuteAction(action, value);
    return description.mSleepBetweenMessages || !ok;
}

// Walks the pending list until an entry asks for a pause. With mSleepBetweenMessages and three
// changed values, the first three ticks send one each and the fourth finds the list empty and
// leaves the timer stopped.
void OutputMidiManager::timerCallback()
{
    stopTimer();
    try
    {
        ControllerDescription& description = FindController(mCurrentControllerName);
        for (auto it = mPendingValues.begin(); it != mPendingValues.end(); ++it)
        {
            const ParamId id = it->first;
            const ParamValue value = it->second;
            bool sent = false;
            if (auto found = description.mParamActions.find(id); found != description.mParamActions.end())
                sent = Emit(description, found->second, value) || sent;
            for (auto& [control, action] : description.mControlActions)
                if (action.mParamId == static_cast<int32_t>(id))
                {
                    // Emit stands on the left of the || so that it runs even when the parameter
                    // action has already set sent.
                    sent = Emit(description, action, value) || sent;
                    break;
                }
            if (sent)
            {
                CLOG("midi", LogLevel::Info, "[OutputMidi] Processing ASYNC param ", id, " with value ",
                     ValueText(value));
                // The erased iterator must not be advanced, hence the return. The entries left are
                // handled on the next tick.
                mPendingValues.erase(it);
                startTimer(1);
                return;
            }
        }
        // Reached when no entry asked for a pause: each was sent, unchanged or without a matching
        // action.
        mPendingValues.clear();
    }
    catch (const std::exception& e)
    {
        CLOG("midi", LogLevel::Error, "OutputMidiManager: timer failed: ", e.what());
    }
}

void OutputMidiManager::RunInitActions(ControllerDescription& description)
{
    for (auto& action : description.mInitActions)
        ExecuteAction(action, ParamValue(1.0f));
}

void OutputMidiManager::RunCloseActions(ControllerDescription& description)
{
    // Runs the timer's pass by hand, so that waiting changes get their turn before the closing
    // actions.
    timerCallback();
    for (auto& action : description.mCloseActions)
        ExecuteAction(action, ParamValue(0.0f));
}

// Sends the controller's present values again. Without pauses it calls ExecuteAction directly,
// past Emit's check, so a value equal to the last one goes out too.
void OutputMidiManager::SendCurrentValues()
{
    ControllerDescription& description = FindController(mCurrentControllerName);
    auto resend = [&](OutputAction& action) {
        if (action.mParamId == -1 || !IsResentType(action.mType) || mController == nullptr)
            return;
        ParamValue value = mController->GetCurrentValue(action.mParamId);
        // With pauses the values only join the pending list, and the timer spaces them out.
        if (description.mSleepBetweenMessages)
            mPendingValues.emplace_back(action.mParamId, std::move(value));
        else
            ExecuteAction(action, value);
    };
    for (auto& [id, action] : description.mParamActions)
        resend(action);
    for (auto& [control, action] : description.mControlActions)
        resend(action);
    if (description.mSleepBetweenMessages)
    {
        stopTimer();
        startTimer(1);
    }
}

// Returns false only if an exception was caught. A missing port, version or type returns true, so
// callers treat the value as dealt with, but mLastValues is then left unchanged.
bool OutputMidiManager::ExecuteAction(OutputAction& action, const ParamValue& value)
{
    if (mPort == nullptr)
        return true;
    if (action.mVersion < 1 || action.mVersion > 3)
    {
        CLOG("midi", LogLevel::Error, "OutputMidiManager: Unknown protocol version '", action.mVersion, "'");
        return true;
    }
    // Twelve is the number of names in OutputActionTypeText; a new type needs both changed.
    if (static_cast<uint64_t>(action.mType) >= 12)
    {
        CLOG("midi", LogLevel::Error, "OutputMidiManager: Unknown action");
        return true;
    }
    try
    {
        // Runs outside the guard because it calls ExecuteAction again, which takes the lock
        // itself.
        if (action.mType == OutputActionType::SendCurrentValues)
            SendCurrentValues();
        else if (action.mType != OutputActionType::Rpn && action.mType != OutputActionType::Nrpn)
        {
            const OutputActionHandler handler = FindOutputActionHandler(action.mType, action.mVersion);
            if (handler == nullptr)
                CLOG("midi", LogLevel::Error, "OutputMidiManager: No action ", OutputActionTypeText(action.mType),
                     " for protocol version ", action.mVersion);
            else
            {
                ExecutionGuard guard(mExecutionLock);
                // Checked again under the lock, since the test at the top was made without it.
                if (mPort != nullptr)
                    handler(*mPort, action, value, ActionContext {mCurrentPatchIdSetValues, mCurrentPatchIdGlobal});
            }
        }
    }
    catch (const std::exception& e)
    {
        CLOG("midi", LogLevel::Error, "OutputMidiManager: action ", OutputActionTypeText(action.mType),
             " failed: ", e.what());
        return false;
    }
    // Skipped when a handler threw, so mOnlyIfChanged does not suppress a later attempt with the
    // same value.
    mLastValues[action.mParamId] = value;
    return true;
}

void OutputMidiManager::Close()
{
    // Caught here so that a failing closing action does not prevent the parameters from being
    // unregistered.
    try
    {
        RunCloseActions(FindController(mCurrentControllerName));
    }
    catch (const std::exception& e)
    {
        CLOG("midi", LogLevel::Error, "OutputMidiManager: closing actions failed: ", e.what());
    }
    for (const ParamId id : mRegisteredParamIds)
        Unregister(id);
}

bool OutputMidiManager::UnlockCurrentPort()
{
    if (mPort == nullptr)
        return false;
    mPort->UnlockPort();
    return true;
}

// Names that are set win; each empty one is filled on its own with the first name the controller's
// description lists. With no controller name, empty ones stay empty.
std::pair<std::string, std::string> OutputMidiManager::GetCurrentPortNames() const
{
    std::pair<std::string, std::string> names {mCurrentInputName, mCurrentOutputName};
    if (mCurrentControllerName.empty())
        return names;
    const ControllerDescription& description = FindController(mCurrentControllerName);
    if (names.first.empty() && !description.mInputPortNames.empty())
        names.first = description.mInputPortNames.front();
    if (names.second.empty() && !description.mOutputPortNames.empty())
        names.second = description.mOutputPortNames.front();
    return names;
}

// 1 for an open shared port, 0 for an unshared one or none.
int OutputMidiManager::GetBrowsingHandlerKind() const
{
    return mPort != nullptr && mPort->IsShared() ? 1 : 0;
}

bool OutputMidiManager::IsBrowsingHandlerActive() const
{
    // The shared library's state 1: this client holds the port.
    return GetBrowsingHandlerKind() == 1 && mPort->GetLockState() == 1;
}
} // namespace WrapperLib
