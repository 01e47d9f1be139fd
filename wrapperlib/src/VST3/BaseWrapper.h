#pragma once
// The VST3 side of a wrapper that hosts one VST3 plug-in inside another plug-in format: it is the
// plug-in's host (host application, component handler, unit handler), keeps the parameter index table,
// the processing set-up, the bus buffers, the queued parameter changes and events, the program list and
// the state chunk. The format layer on top answers the host-facing hooks.
#include "platform/Vst2Abi.h"
#include "wrapperlib/src/VST3/HostProcessBuffers.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Steinberg::Vst
{
class BaseWrapper : public IHostApplication, public IComponentHandler, public IUnitHandler
{
public:
    // The plug-in objects the wrapper hosts (component and controller may be one object).
    struct SVST3Config
    {
        IPtr<IPluginFactory> factory;
        IPtr<IComponent> component;
        IPtr<IAudioProcessor> processor;
        IPtr<IEditController> controller;
        TUID classId {};
    };

    static constexpr int32 kMaxBuses = 16;
    static constexpr int32 kMaxChannels = 64;
    static constexpr int32 kMaxInputEvents = 2048;
    static constexpr int32 kMaxSysexBytes = 64 * 1024;
    static constexpr int32 kMaxPointsPerParameter = 16;
    // Larger chunks are refused.
    static constexpr int32 kMaxChunkSize = 64 * 1024 * 1024;

    explicit BaseWrapper(SVST3Config& config);
    BaseWrapper(const BaseWrapper&) = delete;
    BaseWrapper& operator=(const BaseWrapper&) = delete;
    virtual ~BaseWrapper();

    // Initialises the plug-in, connects its parts, sets up buses, parameters and programs.
    virtual bool init();

    // FUnknown: the wrapper's lifetime is the effect's, counting does not delete it.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return ++mRefCount; }
    uint32 PLUGIN_API release() override { return --mRefCount; }

    // IHostApplication
    tresult PLUGIN_API getName(String128 name) override;
    tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) override;

    // IComponentHandler
    tresult PLUGIN_API beginEdit(ParamID id) override;
    tresult PLUGIN_API performEdit(ParamID id, ParamValue valueNormalized) override;
    tresult PLUGIN_API endEdit(ParamID id) override;
    tresult PLUGIN_API restartComponent(int32 flags) override;

    // IUnitHandler
    tresult PLUGIN_API notifyUnitSelection(UnitID unitId) override;
    tresult PLUGIN_API notifyProgramListChange(ProgramListID listId, int32 programIndex) override;

    // Hands the values queued for the controller (host edits and the processor's output parameters) to
    // it. Runs on the GUI thread: on the timer when a message loop exists, and on every editor idle call.
    void DeliverControllerTransfers();

    IEditController* GetController() const { return mController.get(); }
    int32 GetParameterCount() const { return static_cast<int32>(mParamIds.size()); }
    // The VST3 id of a VST2 index, false for an index out of the table.
    bool GetParameterId(int32 index, ParamID& id) const;
    // The id and the controller's information of the parameter at a VST2 index.
    bool GetParameterInfo(int32 index, ParamID& id, ParameterInfo& info) const;
    // The VST2 index of a VST3 id, or -1.
    int32 GetParameterIndex(ParamID id) const;

protected:
    // Stops the controller calling this wrapper as its component handler, under the toolkit's lock so that a
    // call running on the message thread (a preset load finishing) ends first. A format layer calls it first
    // thing in its destructor, before its own part of the object goes.
    void DetachFromController();
    // Host-facing hooks of the format layer.
    virtual bool HostAnswersProductString() = 0;
    virtual void OnBeginEdit(int32 index) = 0;
    virtual void OnPerformEdit(int32 index, float value) = 0;
    virtual void OnEndEdit(int32 index) = 0;
    virtual void OnLatencyChanged(int32 latency) = 0;
    virtual void OnIoChanged() = 0;
    virtual void OnDisplayChanged() = 0;
    // Time information for the next process call; null when the host gives none.
    virtual const Vst2Abi::VstTimeInfo* GetHostTimeInfo() = 0;
    // Hands the plug-in's output events of one process call to the host.
    virtual void SendOutputEvents(IEventList& events, int32 sampleShift) = 0;

    // Processing control.
    void _suspend();
    void _resume();
    void _startProcess();
    void _stopProcess();
    void _setSampleRate(double sampleRate);
    void _setBlockSize(int32 blockSize);
    bool _setProcessPrecision(int32 symbolicSampleSize);
    // Tries an offline set-up and restores the previous one; true when the processor accepts it.
    bool _canDoOffline();

    // Host parameter edits, queued for the audio thread and the controller.
    void _setParameter(int32 index, float value);
    float _getParameter(int32 index) const;
    // The newest value of a parameter: a value still queued for the audio thread wins.
    ParamValue NewestValue(int32 index) const;
    // Queues a normalised value for the audio thread and the controller.
    void QueueNormalized(int32 index, double value);
    // Queues a value by id (program change, bypass); false for an id out of the table.
    bool QueueValue(ParamID id, ParamValue value);

    // VST2 events turned into VST3 events and parameter changes for the next process call.
    int32 _processEvents(const Vst2Abi::VstEvents* events);

    template <typename T>
    void _processReplacing(T** inputs, T** outputs, int32 sampleFrames);

    // Chunks of the plug-in state.
    int32 _getChunk(void** data);
    int32 _setChunk(const void* data, int32 byteSize);

    // Programs of the root unit's program list.
    void _setProgram(int32 program);
    bool GetProgramNameOf(int32 program, std::string& name);
    int32 ProgramCount() const { return mProgramCount; }

    // Bus information.
    BusInfo* AudioBus(BusDirection dir, int32 index);
    int32 AudioBusCount(BusDirection dir) const;
    bool IsAudioBusActive(BusDirection dir, int32 index) const;
    int32 EventBusChannels(BusDirection dir) const;
    bool HasEventBus(BusDirection dir) const { return mHasEventBus[dir]; }
    bool ApplySpeakerArrangements(SpeakerArrangement input, bool hasInput, SpeakerArrangement output, bool hasOutput);
    // The channel counts of the active audio buses.
    int32 ActiveChannelCount(BusDirection dir) const;

    static std::string ToUtf8(const TChar* text);

    SVST3Config mConfig;
    IPtr<IComponent> mComponent;
    IPtr<IAudioProcessor> mProcessor;
    IPtr<IEditController> mController;
    IPtr<IUnitInfo> mUnitInfo;
    IPtr<IMidiMapping> mMidiMapping;
    bool mSameObject = false;

    ProcessSetup mSetup {};
    std::atomic<bool> mActive {false};
    std::atomic<bool> mProcessing {false};
    int32 mLatency = 0;

    ParamID mBypassId = kNoParamId;
    ParamID mProgramChangeId = kNoParamId;
    int32 mProgramChangeSteps = 0;
    int32 mProgram = 0;
    ProgramListID mProgramListId = kNoProgramListId;
    int32 mProgramCount = 0;

private:
    struct MidiParamChange
    {
        ParamID id;
        int32 offset;
        ParamValue value;
    };
    struct BusState
    {
        BusInfo info {};
        bool active = false;
        SpeakerArrangement arrangement = 0;
    };

    void SetupBuses();
    void SetupParameters();
    void SetupPrograms();
    bool RenewSetup();
    void DrainInputChanges();
    void CollectOutputChanges();
    void FillProcessContext();
    void AddMidiParamChange(int32 channel, CtrlNumber controller, int32 offset, ParamValue value);
    void AddInputEvent(Event& event);

    std::atomic<uint32> mRefCount {1};

    std::vector<BusState> mAudioBuses[2];
    bool mHasEventBus[2] = {false, false};
    int32 mEventChannels[2] = {0, 0};

    // VST2 indexes follow the ids (the order VST2 projects stored automation in), not the controller's list.
    std::vector<ParamID> mParamIds;
    std::vector<int32> mParamListIndex;
    std::unordered_map<ParamID, int32> mParamIndex;
    std::unique_ptr<std::atomic<double>[]> mPendingValue;
    std::unique_ptr<std::atomic<bool>[]> mPendingAudio;
    std::unique_ptr<std::atomic<bool>[]> mPendingController;
    std::unique_ptr<std::atomic<double>[]> mOutputValue;
    std::unique_ptr<std::atomic<bool>[]> mOutputPending;
    std::atomic<bool> mAnyPendingAudio {false};
    std::atomic<bool> mAnyPendingController {false};

    // Audio-thread buffers, sized in init.
    WrapperLib::FixedParameterChanges mInputChanges;
    WrapperLib::FixedParameterChanges mOutputChanges;
    WrapperLib::FixedEventList mInputEvents;
    WrapperLib::FixedEventList mBlockEvents;
    WrapperLib::FixedEventList mOutputEvents;
    std::vector<MidiParamChange> mMidiChanges;
    int32 mMidiChangeCount = 0;
    std::vector<uint8> mSysexPool;
    int32 mSysexUsed = 0;
    ProcessContext mContext {};
    AudioBusBuffers mInputBuffers[kMaxBuses] {};
    AudioBusBuffers mOutputBuffers[kMaxBuses] {};
    void* mInputChannels[kMaxChannels] {};
    void* mOutputChannels[kMaxChannels] {};

    std::vector<char> mChunk;

    class TransferTimer;
    std::unique_ptr<TransferTimer> mTimer;
};
} // namespace Steinberg::Vst
