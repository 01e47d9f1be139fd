#pragma once
// Sends the plug-in's parameter values to the current MIDI controller as the actions of its description
// say. Parameter changes are filtered by their source, queued and sent from a 1 ms timer on the message
// thread; note words from the audio side travel through lock-free rings to the sender thread.
#include "wrapperlib/src/Midi/ControllerDescriptionFile.h"
#include "wrapperlib/src/Midi/DropCountingRing.h"
#include "wrapperlib/src/Midi/IOutputMidiAudioSide.h"
#include "wrapperlib/src/Midi/IOutputMidiManager.h"
#include "wrapperlib/src/Midi/MidiOutputPort.h"
#include "wrapperlib/src/Midi/OutputAction.h"
#include "wrapperlib/src/Midi/OutputActionParser.h"
#include "wrapperlib/src/Midi/PortillaOutputPort.h"
#include "wrapperlib/src/Params/IParamListener.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <optional>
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
    // A slot-0 parameter name to its id, 0xFFFFFFFF when unknown.
    virtual ParamId ResolveParamName(const std::string& /*name*/) const { return 0xFFFFFFFFu; }
    virtual std::optional<ParamItemInfo> GetParamItems(ParamId /*id*/) const { return std::nullopt; }
    // The text stored under the key in slot 0, "" when none.
    virtual std::string FindSlotValue(const std::string& /*key*/) const { return {}; }
    // The shared-port library's state, on the message thread.
    virtual void SetPresetBrowsingMode(int /*mode*/) {}
    // Before the current controller is left, after its closing actions.
    virtual void OnMidiControllerClosing() {}
    // A controller became current: the host keeps its name in its state and tells the browser and the
    // hardware manager. May throw when the browser controller is missing.
    virtual void OnCurrentControllerChanged(const std::string& /*name*/) {}
    // The current controller's port opened and its init actions ran.
    virtual void OnControllerPortOpened(const std::string& /*name*/) {}
    // The name of the current controller-side MIDI configuration, and its RPN or NRPN slots.
    virtual std::string GetFallbackConfigName() const { return {}; }
    virtual std::vector<JuceVelmoraLib::MidiRpnEntry> GetFallbackRpnEntries(bool /*nrpn*/) const { return {}; }
    // The parameter the current plug-in-side configuration assigns to the control on the first channel, -1 for
    // none; and the take-over code of the control's assignments on every channel.
    virtual int32_t GetControlAssignment(int32_t /*control*/) const { return -1; }
    virtual void SetControlTakeOverMode(int32_t /*control*/, int32_t /*code*/) {}
};

// Gives the description a recording "rpn" (or "nrpn") action for every enabled slot whose parameter has no
// parameter action yet; such actions keep the values they hear and send nothing.
void AddRPNActions(ControllerDescription& description, const std::vector<JuceVelmoraLib::MidiRpnEntry>& entries,
                   bool nrpn);

struct ParamPacket
{
    int32_t mParamId = 0;
    uint32_t mReserved = 0;
    float mValue = 0.0f;
};
static_assert(sizeof(ParamPacket) == 12);

class OutputMidiManager : public IParamListener,
                          public IOutputMidiManager,
                          public IOutputMidiAudioSide,
                          public juce::Timer
{
public:
    static constexpr size_t kRingSlots = 513;
    static constexpr int64_t kEchoWindowNs = 50'000'000;

    // Steady time in nanoseconds.
    using Clock = std::function<int64_t()>;
    // Where the instrument's shared controllers file lies; none without a Shared folder.
    using SharedFileLookup = std::function<std::optional<std::string>()>;

    struct Options
    {
        Clock mClock;
        // Without one, the shared-port library's factory when it loads, else JUCE's MIDI outputs.
        std::unique_ptr<IMidiOutputPortFactory> mPortFactory;
        PortillaLibraryLoader mPortillaLoader = &LoadPlatformPortilla;
        SharedFileLookup mSharedControllersFile = &SharedControllersFile;
        // Whether the plug-in runs inside the wrapper library's test host, where changes are queued without a
        // port; by default the module's name decides.
        std::function<bool()> mIsTestHost;
        // False: the sender thread waits for StartSending (what is queued meanwhile is sent then).
        bool mStartSending = true;
    };

    explicit OutputMidiManager(IOutputMidiHost* host);
    OutputMidiManager(IOutputMidiHost* host, Options options);
    ~OutputMidiManager() override;

    // Starts the sender thread unless it runs; not on the audio thread.
    void StartSending();
    bool IsSending() const { return mSenderThread.joinable(); }

    // IParamListener
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override;

    // IOutputMidiManager
    std::vector<std::string> ParseControllerNames(const std::string& path) override;
    bool LoadControllers(const std::string& path) override;
    std::vector<std::string> DetectConnectedController() override;
    std::string GetCurrentControllerName() const override { return mCurrentControllerName; }
    void Close() override;
    uint32_t GetControllerFlags(const std::string& name) const override;
    bool SelectController(const std::string& name) override { return SelectControllerByName(name); }
    std::string GetPortErrorText(const std::string& name) const override;
    void SendCurrentValues() override;
    int32_t GetRPNValueMode() const override { return mRPNValueMode; }
    bool UnlockCurrentPort() override;
    std::pair<std::string, std::string> GetCurrentPortNames() const override;
    int GetBrowsingHandlerKind() const override;
    bool IsBrowsingHandlerActive() const override;
    // The control actions follow the learned assignments of their control (kNoParamId: of every control).
    void RefreshAssignments(ParamId control) override { UpdateControlActions(static_cast<int32_t>(control)); }
    // control -1: every control action.
    void UpdateControlActions(int32_t control);

    // The names a descriptions file declares, its includes followed (the default first when asked for).
    // Throws CException for a broken rule, an include cycle or includes nested too deep.
    static std::vector<std::string> ParseControllerNames(const std::string& path, bool includeDefault);
    // The same, with the names of the shared controllers file (when it exists) appended when includeDefault.
    static std::vector<std::string> ParseControllerNames(const std::string& path, bool includeDefault,
                                                         const std::optional<std::string>& sharedFile);
    // Reads the file and loads it; a failure is logged, empties the descriptions and is thrown on.
    bool LoadMIDIControllersFile(const std::string& path, const ParamNameResolver& resolver);
    // Replaces the descriptions by those of the root and its includes; false without root or controllers.
    virtual bool LoadMIDIControllers(const xml_tools::Node* root, const std::string& path,
                                     const ParamNameResolver& resolver);
    // The current controller's description when one of its input names matches the port.
    const ControllerDescription* FindCurrentControllerForInput(const std::string& port) const;

    struct StandaloneOptions
    {
        bool mOpenAllInputs, mOpenAllOutputs, mMidiOutputEnabled;
        const std::vector<std::string>&mInputs, &mOutputs, &mExcludedInputs, &mExcludedOutputs;
    };
    StandaloneOptions GetStandaloneOptions() const
    {
        return {mStandaloneOpenAllInputs,      mStandaloneOpenAllOutputs, mStandaloneMidiOutputEnabled,
                mStandaloneMidiInputs,         mStandaloneMidiOutputs,    mStandaloneExcludedMidiInputs,
                mStandaloneExcludedMidiOutputs};
    }

    // Selection of the current controller; results of the last two: 0 the port failed to open, 1 open,
    // 2 no port asked for or no device found.
    // Only on the message thread; true unless the port could not be opened.
    bool SelectControllerByName(const std::string& name);
    // The first description one of whose input names the input device matches, with its paired output.
    bool SelectControllerForDevice(const std::string& inputDeviceName) override;
    void CloseControllerForInput(const std::string& port) override;
    int32_t SetCurrentController(ControllerDescription& description, const std::vector<std::string>& devices,
                                 std::string inputName, std::string outputName);
    virtual int32_t SetMidiOutput(ControllerDescription& description, const std::string& inputName,
                                  const std::string& outputName, int portIndex);
    // Every description name once per (output port name, matching device) pair.
    void DetectConnectedController(std::vector<std::string>& names);
    // Registers the manager on every parameter the descriptions' parameter actions name.
    void RegisterParamListeners();
    const std::string& GetCurrentOutputDeviceName() const { return mCurrentOutputDeviceName; }
    const std::string& GetCurrentInputName() const { return mCurrentInputName; }
    const std::string& GetCurrentOutputName() const { return mCurrentOutputName; }
    // True when the device name is the port name, or contains it with substring matching.
    static bool DeviceMatches(const ControllerDescription& description, const std::string& device,
                              const std::string& portName);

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
    bool AddParameterPacketOnAudioMidiOutputQueue(const AudioParamPacket& packet) noexcept override;
    bool AddMidiNoteOnAudioMidiOutputQueue(uint8_t data1, uint8_t data2, uint8_t kind, uint8_t slot,
                                           uint8_t channel) noexcept override;
    bool SendAllNotesOffOnAudioMidiOutputQueue(uint8_t channel) noexcept;
    void SignalDataReady() noexcept override;
    bool IsForwardEnabled() const noexcept override { return mForwardEnabled.load(std::memory_order_relaxed); }
    int32_t GetForwardMode() const noexcept override { return mForwardMode.load(std::memory_order_relaxed); }
    // GUI thread only.
    bool SendAllNotesOffOnControlMidiOutputQueue(uint8_t channel) noexcept override;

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
    void ParseControllerNodes(const std::string& path, const xml_tools::Node& root, const ActionParseContext& context);
    void ParseStandaloneNode(const xml_tools::Node* standalone, const xml_tools::Attribute* openAllInputs);

    std::list<ControllerDescription> mControllers;
    std::set<ParamId> mRegisteredParamIds;
    ControllerDescription mDefaultController;
    std::atomic<bool> mForwardEnabled {false};
    std::atomic<int32_t> mForwardMode {0};
    std::map<ParamId, ParamValue> mLastValues;
    std::list<std::pair<ParamId, ParamValue>> mPendingValues;
    bool mStandaloneOpenAllInputs = false;
    bool mStandaloneOpenAllOutputs = false;
    bool mStandaloneMidiOutputEnabled = false;
    std::vector<std::string> mStandaloneMidiInputs;
    std::vector<std::string> mStandaloneMidiOutputs;
    std::vector<std::string> mStandaloneExcludedMidiInputs;
    std::vector<std::string> mStandaloneExcludedMidiOutputs;
    int32_t mCurrentPatchIdSetValues = 0;
    int32_t mCurrentPatchIdGlobal = 0;

    DropCountingRing<AudioParamPacket, kRingSlots> mAudioParamQueue;
    DropCountingRing<ParamPacket, kRingSlots> mParamQueue;
    DropCountingRing<uint32_t, kRingSlots> mAudioNoteQueue;
    // Note words of the control side; the sender sends them before the audio side's.
    DropCountingRing<uint32_t, kRingSlots> mControlNoteQueue;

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
    SharedFileLookup mSharedControllersFile;
    bool mTestHost = false;
    std::unique_ptr<IMidiOutputPortFactory> mPortFactory;
    std::unique_ptr<IMidiOutputPort> mPort;
    int32_t mRPNValueMode = 1;
    // Cleared on destruction, so that state reports posted to the message thread find no manager.
    std::shared_ptr<std::atomic<bool>> mAlive = std::make_shared<std::atomic<bool>>(true);

    std::thread mSenderThread;
};
} // namespace WrapperLib
