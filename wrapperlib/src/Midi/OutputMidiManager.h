#pragma once
// Sends the plug-in's parameter values to the current MIDI controller as the actions of its description
// say. Parameter changes are filtered by their source, queued and sent from a 1 ms timer on the message
// thread; note words from the audio side travel through lock-free rings to the sender thread.
#include "wrapperlib/src/Midi/IOutputMidiManager.h"
#include "wrapperlib/src/Midi/MidiOutputPort.h"
#include "wrapperlib/src/Midi/OutputAction.h"
#include "wrapperlib/src/Midi/SpscRing.h"
#include "wrapperlib/src/Params/IParamListener.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace WrapperLib
{
// What the manager needs of the plug-in controller.
class IOutputMidiHost
{
public:
    virtual ~IOutputMidiHost() = default;
    // True while the controller applies host automation of any parameter.
    virtual bool IsApplyingAutomation() const = 0;
    virtual ParamValue GetCurrentValue(ParamId id) const = 0;
    virtual void RegisterListener(ParamId id, IParamListener& listener) = 0;
};

// One parameter packet from the audio side.
struct AudioParamPacket
{
    int32_t mParamId = 0;
    uint32_t mReserved = 0;
    float mValue = 0.0f;
    int32_t mExtra = 0;
};
static_assert(sizeof(AudioParamPacket) == 16);

struct ParamPacket
{
    int32_t mParamId = 0;
    uint32_t mReserved = 0;
    float mValue = 0.0f;
};
static_assert(sizeof(ParamPacket) == 12);

class OutputMidiManager : public IParamListener, public IOutputMidiManager, public juce::Timer
{
public:
    static constexpr size_t kRingSlots = 513;
    static constexpr int64_t kEchoWindowNs = 50'000'000;

    // Steady time in nanoseconds.
    using Clock = std::function<int64_t()>;

    struct Options
    {
        Clock mClock;
        // Without one, JUCE's MIDI outputs.
        std::unique_ptr<IMidiOutputPortFactory> mPortFactory;
    };

    explicit OutputMidiManager(IOutputMidiHost* host, Options options = {});
    ~OutputMidiManager() override;

    // IParamListener
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;

    // IOutputMidiManager
    std::vector<std::string> ParseControllerNames(const std::string& path) override;
    bool LoadControllers(const std::string& path) override;
    std::vector<std::string> DetectConnectedController() override;
    std::string GetCurrentControllerName() const override { return mCurrentControllerName; }
    void Close() override;
    uint32_t GetControllerFlags(const std::string& name) const override;
    void SendCurrentValues() override;
    int32_t GetRpnValueMode() const override { return mRPNValueMode; }
    bool UnlockCurrentPort() override;

    // The first description of that name, else the default description.
    ControllerDescription& FindController(const std::string& name);
    const ControllerDescription& FindController(const std::string& name) const;

    virtual bool SendParamQueue();
    virtual bool SendAudioParamQueue();
    virtual void MIDIForward();
    virtual void RunInitActions(ControllerDescription& description);
    virtual void RunCloseActions(ControllerDescription& description);
    // Sends the action's messages for the value through the port; false when the action failed.
    virtual bool ExecuteAction(OutputAction& action, const ParamValue& value);
    virtual bool IsEchoWindowOver(const ControllerDescription& description, const OutputAction& action, ParamId id,
                                  int source);
    virtual bool IgnoreChangeSource(int source) const;

    void timerCallback() override;

    // Audio thread: no allocation, lock or wait.
    bool AddParameterPacketOnAudioMidiOutputQueue(const AudioParamPacket& packet) noexcept;
    bool AddMidiNoteOnAudioMidiOutputQueue(uint8_t data1, uint8_t data2, uint8_t kind, uint8_t slot,
                                           uint8_t channel) noexcept;
    bool SendAllNotesOffOnAudioMidiOutputQueue(uint8_t channel) noexcept;
    void SignalDataReady() noexcept;
    bool IsForwardEnabled() const noexcept { return mForwardEnabled.load(std::memory_order_relaxed); }
    int32_t GetForwardMode() const noexcept { return mForwardMode.load(std::memory_order_relaxed); }

    // Replaces the output port: the swap happens under the execution lock, the old port is destroyed after.
    void ReplacePort(std::unique_ptr<IMidiOutputPort> port);
    bool HasPort() const { return mPort != nullptr; }
    IMidiOutputPortFactory& GetPortFactory() { return *mPortFactory; }

    // Tables the controller and the selection read and fill.
    std::list<ControllerDescription>& Controllers() { return mControllers; }
    std::set<ParamId>& RegisteredParamIds() { return mRegisteredParamIds; }
    const std::list<std::pair<ParamId, ParamValue>>& PendingValues() const { return mPendingValues; }
    const std::map<ParamId, ParamValue>& LastValues() const { return mLastValues; }
    void SetCurrentControllerName(const std::string& name) { mCurrentControllerName = name; }

    // Nothing in the product switches forwarding on; tests do.
    void SetForwardingForTest(bool enabled, int32_t mode);

protected:
    // Holds the execution lock for its scope.
    class ExecutionGuard
    {
    public:
        explicit ExecutionGuard(std::atomic<uint32_t>& lock);
        ~ExecutionGuard();
        ExecutionGuard(const ExecutionGuard&) = delete;
        ExecutionGuard& operator=(const ExecutionGuard&) = delete;

    private:
        std::atomic<uint32_t>& mLock;
    };

    IMidiOutputPort* Port() { return mPort.get(); }
    std::atomic<uint32_t>& ExecutionLock() { return mExecutionLock; }
    int64_t Now() const { return mClock(); }

private:
    void HandleChange(ControllerDescription& description, OutputAction& action, ParamId id, const ParamValue& value,
                      int source);
    void Store(const OutputAction& action, ParamId id, const ParamValue& value);
    void Queue(ControllerDescription& description, OutputAction& action, ParamId id, const ParamValue& value,
               int source);
    // 0 skipped or not paced, 1 sent and paced.
    bool Emit(const ControllerDescription& description, OutputAction& action, const ParamValue& value);
    void WaitAndSendQueueDataToOutput();
    void ReportDrops();

    std::list<ControllerDescription> mControllers;
    std::set<ParamId> mRegisteredParamIds;
    ControllerDescription mDefaultController;
    std::atomic<bool> mForwardEnabled {false};
    std::atomic<int32_t> mForwardMode {0};
    std::map<ParamId, ParamValue> mLastValues;
    std::list<std::pair<ParamId, ParamValue>> mPendingValues;
    int32_t mCurrentPatchIdSetValues = 0;
    int32_t mCurrentPatchIdGlobal = 0;

    SpscRing<AudioParamPacket, kRingSlots> mAudioParamQueue;
    SpscRing<ParamPacket, kRingSlots> mParamQueue;
    SpscRing<uint32_t, kRingSlots> mAudioNoteQueue;

    std::atomic<uint32_t> mExecutionLock {0};
    std::atomic<bool> mStopRequested {false};
    // The audio side stores 1 and notifies; the sender waits while it is 0.
    std::atomic<uint32_t> mDataReady {0};

    std::string mCurrentControllerName;
    std::string mCurrentOutputDeviceName;
    IOutputMidiHost* mController = nullptr;
    std::string mCurrentInputName;
    std::string mCurrentOutputName;
    Clock mClock;
    std::unique_ptr<IMidiOutputPortFactory> mPortFactory;
    std::unique_ptr<IMidiOutputPort> mPort;
    int32_t mRPNValueMode = 1;

    std::thread mSenderThread;
};
} // namespace WrapperLib
