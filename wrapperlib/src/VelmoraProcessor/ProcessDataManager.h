#pragma once

// Owner of the per-slot queues between the GUI thread, the slot processing threads and the engine. All
// rings and pools live in one block of zeroed pages of its own, allocated by the constructor; pushing and
// popping never allocates.

#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "wrapperlib/src/Macros/MappingAudioView.h"
#include "wrapperlib/src/Midi/IOutputMidiAudioSide.h"
#include "wrapperlib/src/Params/HostEditFollowUps.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/VelmoraProcessor/AudioHistoryBuffer.h"
#include "wrapperlib/src/VelmoraProcessor/EngineMidiInput.h"
#include "wrapperlib/src/VelmoraProcessor/MessagePool.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataWithBuffers.h"
#include "wrapperlib/src/VelmoraProcessor/ProgramMirror.h"
#include "wrapperlib/src/Common/SpscRing.h"

#include "platform/runloop/LoopTicker.h"

#include <juce_events/juce_events.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace WrapperLib
{
struct EngineHostingPeers;
class InstrumentParamDesc;
class PlugInHandler;
class PlugInsManager;
struct ParamDescriptor;

class ProcessDataManager
{
public:
    static constexpr uint32_t kSlotCount = 4;

    struct ParamInputPacket
    {
        int32_t mInstrumentId;
        ParamId mParamId;
        float mValue;
    };
    struct ParamForwardPacket
    {
        ParamId mParamId;
        float mValue;
        int32_t mSampleOffset;
    };
    struct ParamOutputPacket
    {
        ParamId mParamId;
        int32_t mZero;
        float mValue;
    };

    template <typename T, std::size_t N>
    using PerSlot = std::array<SpscRing<T, N>, kSlotCount>;

    // The one block of queues, one per slot in each array.
    struct QueueBlock
    {
        PerSlot<DataMessage, 4096> mMessageInputQueue;
        PerSlot<ParamInputPacket, 16384> mParamInputQueue;
        PerSlot<ParamForwardPacket, 1792> mParamForwardQueue;
        PerSlot<MidiPacket, 1024> mUIMidiQueue;
        PerSlot<MidiPacket, 1024> mDeferredMidiQueue;
        PerSlot<DataMessage, 512> mMessageOutputQueue;
        std::array<MessagePool, kSlotCount> mMessagePools;
        // Takes the messages its slot's pool cannot hold; released in the same queue order.
        std::array<OverflowMessagePool, kSlotCount> mOverflowPools;
        PerSlot<ParamOutputPacket, 4096> mParamOutputQueue;
        PerSlot<DataMessage, 4096> mMessageGarbageQueue;
        // Held by pointer, so resizing a list moves no buffer; each is published in the stream registry.
        std::array<std::vector<std::shared_ptr<AudioHistoryBuffer>>, kSlotCount> mFeedbackStreams;
    };

    static constexpr int kDrainPeriodMs = 20;
    // After this many ticks without an audio block and without engine output the drain ticks every
    // kDrainRestMs, until the next audio block brings the 20 ms back.
    static constexpr int kIdleTicksBeforeRest = 25;
    static constexpr int kDrainRestMs = 250;
    static constexpr int kDrainBudget = 512;
    static constexpr uint32_t kNoteCount = 128;
    static constexpr int32_t kInstrumentId = 87;

    // With startDrainTimer the GUI toolkit is kept initialised and timerCallback runs every 20 ms on the
    // message thread, woken by a timer descriptor of the toolkit's event loop (the plug-in passes true);
    // without it the owner calls timerCallback itself.
    explicit ProcessDataManager(bool startDrainTimer = false);
    ProcessDataManager(const ProcessDataManager&) = delete;
    ProcessDataManager& operator=(const ProcessDataManager&) = delete;
    virtual ~ProcessDataManager();

    // GUI thread, once when the engine is created. Null peers change nothing.
    void SetUp(const EngineHostingPeers* peers, PlugInsManager* plugInsManager);
    bool IsSetUp() const { return mSetUp.load(); }
    // GUI thread, whenever the MIDI configuration comes or goes (null: none): the audio side reads its published
    // assignments of the learned controllers and takes its take-over steps.
    void SetMidiConfig(JuceVelmoraLib::IMidiConfigManager* config) { mMidiConfig.store(config); }
    // Audio side, at transport start: every entry of both MIDI-controller state tables to (-1, -1, 0). No lock,
    // no allocation.
    void ResetMidiControllerStates()
    {
        if (JuceVelmoraLib::IMidiConfigManager* const config = mMidiConfig.load(std::memory_order_acquire))
            config->ResetTakeOverStates();
    }
    PlugInsManager* GetPlugInsManager() const { return mPlugInsManager; }
    // GUI thread, before processing starts: the mappings' audio view, read for the destinations of automated
    // sources (null: none).
    void SetMappingView(MappingViewPublisher* view) { mMappingView.store(view); }
    // GUI thread, whenever the slot's instrument is (re)established: value mirrors and note block.
    void SetUpSlot(uint32_t slot);
    // SetUpSlot in two steps, for a load whose values the audio side takes: what the slot is set up with, read on
    // the GUI thread (the parts' held notes ended there too); false when the slot is out of range.
    struct SlotSetUp
    {
        uint32_t mSlot = 0;
        int32_t mInstrument = 0;
        InstrumentParamDesc* mDescription = nullptr;
        // The slot's parameter values (VST, internal); none where a parameter gives none.
        std::array<std::vector<std::optional<float>>, 2> mValues;
        // Room for value tables of another size, taken before the hold; the tables it replaced afterwards.
        std::array<std::vector<float>, 2> mRoom;
        std::optional<uint32_t> mAllSoundsOff;
        std::optional<uint32_t> mAllNotesOff;
        std::optional<ParamId> mNoteBlock;
    };
    bool PrepareSlotSetUp(uint32_t slot, SlotSetUp& setUp);
    // Then, either side, with the slot held by the caller: the slot takes it. Allocates and frees nothing.
    void ApplySlotSetUp(SlotSetUp& setUp) noexcept;
    // GUI thread, before processing starts: what slot 0 sets itself when the host moves one of its list
    // parameters to another item than the engine plays (applied at the host's point unless the same block holds
    // the host's own value at or after it, and not while the source's bypass parameter is on).
    void SetHostEditFollowUps(std::unique_ptr<const HostEditFollowUps> followUps);
    // GUI thread: hands the follow-up values the engine applied to the controller as the plug-in's own edits
    // (also at every drain tick); a value the host set afterwards is left alone. A value waits until the engine
    // has played two host blocks after it, so that host edits made with the one that caused it (a host sets a type
    // and then its mix) reach the engine first; with all, nothing waits (a state being saved). The number handed.
    int DrainHostEditFollowUps(bool all = false);
    // Control side: a preset load or a state restore hands the engines every value, so what the blocks so far
    // followed up is out of date and never reaches the controller (a late drain would undo the load's values).
    void SupersedeHostEditFollowUps() noexcept;

    // GUI thread (and the preset loader): hands a value to the slot's engine, directly while audio is not
    // processed, else through the slot's queues for the next block.
    bool PushParamDataToProcessorFromUIThread(ParamId id, const void* bytes, uint32_t size);
    // GUI thread, every 20 ms: applies the engines' output and frees consumed input.
    void timerCallback();
    // Audio side, once per host block before the engines run (no lock, no allocation): counts the block, and a
    // resting drain ticks every 20 ms again.
    void NoteAudioBlock();
    // The drain ticks at its rest period.
    bool IsDrainResting() const { return mDrainTicker != nullptr && mDrainTicker->IsSlowed(); }

    // Slot processing side, per block: everything that goes into the engine.
    bool SetUpVelmoraProcessData(Steinberg::Vst::ProcessData& host, ProcessDataWithBuffers& engine, uint32_t slot,
                                 PlugInHandler* handler, bool withParameters);
    void SetUpAudio(Steinberg::Vst::ProcessData& host, ProcessDataWithBuffers& engine, PlugInHandler* handler);
    bool SetUpParams(Steinberg::Vst::IParameterChanges* changes, ProcessDataWithBuffers& engine, uint32_t slot,
                     PlugInHandler* handler);
    bool AddParameterPacketOnAudioEngineQueue(ProcessDataWithBuffers& engine, ParamId id, float value,
                                              int32_t sampleOffset, uint32_t currentSlot, PlugInHandler* handler);
    void UpdateValueMirror(ParamId id, float value);
    void SetUpMidi(ProcessDataWithBuffers& engine, Steinberg::Vst::ProcessData& host, uint32_t slot,
                   PlugInHandler* handler, int32_t* transitionPhase);
    // Slot processing side, per block: everything that comes out of the engine.
    bool TearDownVelmoraProcessData(ProcessDataWithBuffers& engine, Steinberg::Vst::ProcessData& host, uint32_t slot,
                                    PlugInHandler* handler, bool withOutputs);
    // Notes into the note feedback table, and, while the output MIDI manager forwards, notes and poly
    // pressure to it. True when something was pushed to the manager.
    bool CollectEngineNotes(uint32_t slot, const MidiPacket* packets, uint32_t count, IOutputMidiAudioSide* outputMidi);

    std::array<uint64_t, 2> GetHeldNotes(uint32_t slot) const { return mMidiInput.GetHeldNotes(slot); }
    int32_t GetHeldNoteCount(uint32_t slot) const { return mMidiInput.GetHeldNoteCount(slot); }
    // The audio side's last known value of a parameter of slots 0 to 2; empty when unknown.
    std::optional<float> GetMirroredValue(ParamId id) const;
    // GUI thread: records the value as already sent to the engine, so the slot's next blocks start from it. Waits
    // for the slot's block boundary unless the caller holds the slot. False (logged) for a value that is not
    // finite or an id outside the slot's tables.
    bool SetMirroredValueFromUIThread(ParamId id, float value);
    bool GetOutputOverflow(uint32_t slot) const { return slot < kSlotCount && mOutputOverflow[slot].load(); }

    // MIDI output to the host.
    void SetMidiOutputMode(int32_t mode) { mMidiOutputMode = mode; }
    // The two host options the controller switches once started: MIDI output to the host at all (on by
    // default) and the Ableton Live option (off by default; kept, nothing here reads it).
    void SetMidiOutputEnabled(bool on) { mMidiOutputEnabled.store(on, std::memory_order_relaxed); }
    bool IsMidiOutputEnabled() const { return mMidiOutputEnabled.load(std::memory_order_relaxed); }
    void SetLiveHostOption(bool on) { mLiveHostOption = on; }
    bool GetLiveHostOption() const { return mLiveHostOption; }
    // The manager that sends engine values to the MIDI controller; the audio side reads it in the slot's
    // block, so the controller clears it under every slot's control lock before destroying the manager.
    void SetOutputMidiManager(IOutputMidiAudioSide* manager) { mOutputMidi.store(manager, std::memory_order_release); }
    IOutputMidiAudioSide* GetOutputMidiManager() const { return mOutputMidi.load(std::memory_order_acquire); }
    // Route 0 echoes the engine's MIDI input, 1 its MIDI output, 2 nothing.
    void SetSlotMidiRoute(uint32_t slot, int32_t route, std::optional<uint8_t> channel);

    // GUI thread: resizes the slot's feedback buffers and gives each the sample rate. A dropped buffer leaves
    // the stream registry before the list shrinks; a new one enters it.
    void SetFeedbackStreamCount(uint32_t slot, uint32_t count, float sampleRate);
    // The registry key of a slot's feedback buffer; no stream outside the slot's list.
    JuceVelmoraLib::StreamRegistry::Key GetFeedbackStreamKey(uint32_t slot, size_t index) const;
    // GUI thread, while the slot is not processed: empties its queues and frees what they hold.
    void ClearSlotQueues(uint32_t slot, bool clearMidi);
    // The same in two steps, for a load whose values the audio side takes. Either side, with the slot held by the
    // caller: the values, messages and (clearMidi) notes queued for the engine go; allocates and frees nothing.
    void DropQueuedInput(uint32_t slot, bool clearMidi) noexcept;
    // GUI thread, the slot not held: what the engine gave back, and what the blocks left to be freed, goes.
    void DrainSlotOutput(uint32_t slot);

    // Audio side: a program change of the host's (taken: its values are in the engine already), handed to the
    // controller by the drain; false when too many wait.
    bool QueueMidiProgramChange(int32_t channel, int32_t program, bool taken);
    // Audio side, with the slot held: the controller's values the slot's engine plays now, into the slot's mirrors
    // (slot's VST list, internal list; a value that is absent or has no place is left alone). Allocates nothing.
    void WriteMirroredValues(uint32_t slot, const ProgramMirror& values) noexcept;

    // Slot processing side: false (logged) when the slot's parameter output queue is full.
    bool AddParameterPacketOnOutputQueue(const ParamOutputPacket& packet, uint32_t slot);

    // Drain side: pops the oldest output message, checking the pool order (throws "forgot to free").
    bool PopOutputMessage(uint32_t slot, DataMessage& message);
    // Drain side: frees a popped output message (throws "invalid free" or "double free").
    void ReleaseOutputMessage(uint32_t slot, DataMessage& message);
    // Throws "forgot to free" when a pooled message is not where its pool's next release expects it.
    void CheckPoppedMessage(uint32_t slot, const DataMessage& message) const;

    QueueBlock& GetQueues() { return *mQueues; }
    // Null for a slot outside 0..3.
    std::vector<std::shared_ptr<AudioHistoryBuffer>>* GetFeedbackStreams(uint32_t slot);

protected:
    // Hooks for derived managers; the plug-in uses the empty ones.
    virtual void OnBeforeMidiOutput(uint32_t slot, ProcessDataWithBuffers& engine, Steinberg::Vst::ProcessData& host);

private:
    struct ValueMirror
    {
        std::vector<float> mVst;
        std::vector<float> mInternal;
    };
    struct NoteFeedback
    {
        ParamId mId = kNoParamId;
        int32_t mZero = 0;
        float mValue = 0.0f;
        int32_t mChannel = 0;
    };
    struct SlotRoute
    {
        int32_t mRoute = 1;
        std::optional<uint8_t> mChannel;
    };
    class ScopedSlotControl;
    class MirrorValues;
    // One value into its slot's table; false when the id has no place there.
    bool WriteMirror(ParamId id, float value);
    struct FreeQueues
    {
        void operator()(QueueBlock* queues) const;
    };
    // The block in pages straight from the system: only the pages a ring or pool writes become resident
    // (the allocator could hand out freed memory it had touched before).
    static QueueBlock* MakeQueues();

    // Audio side: the effective values of the mapped destinations of the source at value, at the sample offset.
    // A learned controller's point x for its target: scaled into the slot's range, relative or through the
    // take-over of the audio path. False skips the point.
    bool LearnedControllerValue(int32_t cc, int32_t channel, const JuceVelmoraLib::MidiAssignment& slot, ParamId target,
                                float& value);
    // Audio side: the follow-up values of a host point of a list parameter of slot 0 (previous: the engine's value
    // before the point), and a host point of a parameter that such values write.
    void AddHostEditFollowUps(const HostEditFollowUps& followUps, const HostEditFollowUps::Source& source,
                              Steinberg::Vst::IParameterChanges& changes, std::optional<float> previous, float value,
                              int32_t sampleOffset, ProcessDataWithBuffers& engine, PlugInHandler* handler);
    void NoteHostValueOfFollowUp(const HostEditFollowUps& followUps, ParamId id, float value);
    // Audio side: whether the host's value is the controller's copy of a follow-up value handed before a load or a
    // state restore that came since, which the engine does not take (it would undo the load's value at whatever
    // block the host delivers it). Any host value of the parameter ends the wait for that copy.
    bool IsSupersededFollowUpCopy(const HostEditFollowUps& followUps, ParamId id, float value);
    void AddMappedDestinations(const MappingAudioView& view, const ParamDescriptor& source, ParamId id, float value,
                               int32_t sampleOffset, ProcessDataWithBuffers& engine, uint32_t slot,
                               PlugInHandler* handler);

    static bool IsValidSlot(uint32_t slot, const char* operation);
    // The descriptor of the id for the instrument the slot was set up with; null when unknown.
    const ParamDescriptor* FindDescriptor(ParamId id) const;
    InstrumentParamDesc* SlotDescription(uint32_t slot) const;
    // The number of output messages and packets applied.
    int DrainSlot(uint32_t slot);
    // timerCallback's work; true when it applied engine output.
    bool Drain();
    // After a tick of the drain ticker: rests it or keeps it at its period.
    void PaceDrain(bool moved);
    bool SetDirectly(uint32_t slot, const ParamDescriptor& descriptor, const void* bytes, uint32_t size);
    void SendMidiToHost(uint32_t slot, ProcessDataWithBuffers& engine, Steinberg::Vst::ProcessData& host);

    std::optional<juce::ScopedJuceInitialiser_GUI> mJuceInitialiser;
    // After the toolkit's hold: it goes first.
    std::unique_ptr<platform::LoopTicker> mDrainTicker;
    std::atomic<bool> mBlockSinceTick {false};
    int mIdleTicks = 0;
    std::atomic<bool> mSetUp {false};
    const EngineHostingPeers* mPeers = nullptr;
    std::atomic<JuceVelmoraLib::IMidiConfigManager*> mMidiConfig {nullptr};
    PlugInsManager* mPlugInsManager = nullptr;
    std::unique_ptr<QueueBlock, FreeQueues> mQueues;
    std::array<std::vector<JuceVelmoraLib::StreamRegistry::Key>, kSlotCount> mStreamKeys;
    std::array<std::atomic<bool>, kSlotCount> mOutputOverflow {};
    std::array<ValueMirror, 3> mMirrors;
    std::array<std::atomic<InstrumentParamDesc*>, kSlotCount> mSlotDescriptions {};
    std::array<std::atomic<int32_t>, kSlotCount> mSlotInstrumentIds {};
    std::optional<uint32_t> mAllSoundsOffIndex;
    std::optional<uint32_t> mAllNotesOffIndex;
    // All Notes Off and All Sound Off of the block's host changes, handed to the engine with its MIDI.
    static constexpr uint8_t kAllNotesOffController = 123;
    static constexpr uint8_t kAllSoundOffController = 120;
    void QueueChannelMode(uint8_t controller, int32_t sampleOffset);
    std::array<MidiPacket, 64> mChannelModeEvents {};
    uint32_t mChannelModeCount = 0;
    std::array<std::optional<ParamId>, kSlotCount> mNoteBlocks;
    std::optional<ParamId> mMidiChannelParam;
    std::atomic<bool> mMidiOutputEnabled {true};
    bool mLiveHostOption = false;
    int32_t mMidiOutputMode = 2;
    std::atomic<IOutputMidiAudioSide*> mOutputMidi {nullptr};
    std::optional<uint8_t> mGlobalChannel;
    std::array<SlotRoute, kSlotCount> mSlotRoutes;
    std::array<NoteFeedback, kNoteCount> mNoteFeedback;
    // Per slot: the parameter the instrument assigns to polyphonic pressure (controller 131), once found.
    static constexpr uint32_t kPolyPressureController = 131;
    std::array<std::optional<ParamId>, kSlotCount> mPolyPressureParams;
    std::atomic<uint64_t> mDroppedOutputMessages {0};
    struct MidiProgramChange
    {
        int32_t mChannel;
        int32_t mProgram;
        bool mTaken;
    };
    SpscRing<MidiProgramChange, 32> mMidiProgramChanges;
    // The GUI thread and the preset loader both push: one producer at a time.
    std::mutex mProducerMutex;
    EngineMidiInput mMidiInput;
    std::atomic<MappingViewPublisher*> mMappingView {nullptr};
    // Follow-up values of host edits: the table (kept until destruction), whether the controller has still to
    // hear of a written parameter (audio side only, by target index), and what the audio side hands over.
    struct FollowUpPacket
    {
        ParamId mId = kNoParamId;
        float mValue = 0.0f;
        // The host's own value of a parameter whose follow-up value waits: that one is not handed on.
        bool mFromHost = false;
        // The host block that applied it.
        uint64_t mBlock = 0;
    };
    std::unique_ptr<const HostEditFollowUps> mFollowUpTable;
    std::atomic<const HostEditFollowUps*> mFollowUps {nullptr};
    std::vector<uint8_t> mFollowUpWaiting;
    SpscRing<FollowUpPacket, 1024> mFollowUpQueue;
    std::atomic<uint64_t> mDroppedFollowUps {0};
    // The host's blocks so far (NoteAudioBlock counts them): a block counted has queued all it follows up.
    std::atomic<uint64_t> mFollowUpBlocks {0};
    // Follow-ups of the blocks before this one are out of date.
    std::atomic<uint64_t> mFollowUpFloor {0};
    // Drain side to audio side, by target index: the follow-up value last handed to the controller, whose copy the
    // host sends back, and the host block count the drain read before handing it: (count + 1) << 32 | value bits,
    // 0 when no copy is due.
    std::unique_ptr<std::atomic<uint64_t>[]> mFollowUpHanded;
    // Drain side: the latest value of each parameter still waiting.
    std::vector<FollowUpPacket> mFollowUpsHeld;
    // Per slot: the destinations of one automated source and the copy of the base values they start from,
    // written by that slot's processing thread only.
    static constexpr size_t kMaxBaseValueCopies = 512;
    std::array<std::array<BaseValue, kMaxSourceTargets>, kSlotCount> mMappedScratch {};
    std::array<std::array<BaseValue, kMaxBaseValueCopies>, kSlotCount> mBaseScratch {};
};
} // namespace WrapperLib
