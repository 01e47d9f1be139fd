/*
 * Runs the engine hosting without a DAW. Rig's constructor describes a processor and an instrument
 * in process-wide tables, points FakeHost at that instrument, puts a handler test processor in
 * slot 0 and, unless told otherwise, binds the parameters. A test then fills the change and event
 * lists, calls Block, and looks at the output buffers, the output events and the parameter writes
 * FakeHost recorded. Block clears none of the lists, so a test that wants new input for the next
 * block calls Clear itself.
 */
#pragma once
// A fake controller, fixed-capacity VST3 host lists and a one-slot engine set-up for the engine hosting
// tests (plug-ins manager, process data manager, mixer). Nothing on the host lists allocates.
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/VelmoraProcessor/EngineHostingPeers.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsMixer.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"
#include "testkit/ParamManagerStub.h"
#include "wrapperlib/tests/HandlerTestProcessor.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hostingtest
{
using namespace WrapperLib;

// Keeps its events in an array inside the object, in the order they were added. Whoever declares
// the list owns it, and it must outlive each block it is passed to.
class EventList final : public Steinberg::Vst::IEventList
{
public:
    static constexpr int kCapacity = 2048;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // The counts are constant and release never deletes, since the lifetime belongs to the owner
    // and not to COM-style counting.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getEventCount() override { return mCount; }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override
    {
        // Checked against the count rather than the capacity, so events left in the array from
        // before a Clear cannot be read.
        if (index < 0 || index >= mCount)
            return Steinberg::kResultFalse;
        e = mEvents[static_cast<size_t>(index)];
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override
    {
        // A full list refuses the event and stays unchanged.
        if (mCount >= kCapacity)
            return Steinberg::kResultFalse;
        mEvents[static_cast<size_t>(mCount++)] = e;
        return Steinberg::kResultOk;
    }
    // Fields not set here stay zero, among them the channel and the note id. The result of
    // addEvent is not passed on, so a note beyond the 2048th is dropped. Nothing sorts the list,
    // so notes should be added by rising offset.
    void NoteOn(int32_t offset, int16_t pitch, float velocity)
    {
        Steinberg::Vst::Event e {};
        e.type = Steinberg::Vst::Event::kNoteOnEvent;
        e.sampleOffset = offset;
        e.noteOn.pitch = pitch;
        e.noteOn.velocity = velocity;
        addEvent(e);
    }
    // Only the count goes back to zero; old events are overwritten as new ones arrive.
    void Clear() { mCount = 0; }

    std::array<Steinberg::Vst::Event, kCapacity> mEvents {};
    int32_t mCount = 0;
};

// Point i is the pair mOffsets[i] and mValues[i]; both arrays are valid below mCount only.
class ParamQueue final : public Steinberg::Vst::IParamValueQueue
{
public:
    static constexpr int kCapacity = 64;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return mCount; }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                           Steinberg::Vst::ParamValue& value) override
    {
        if (index < 0 || index >= mCount)
            return Steinberg::kResultFalse;
        offset = mOffsets[static_cast<size_t>(index)];
        value = mValues[static_cast<size_t>(index)];
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 offset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override
    {
        // On a full queue the caller's index is left untouched.
        if (mCount >= kCapacity)
            return Steinberg::kResultFalse;
        // A point goes to the end and its position is reported. Points are neither sorted nor
        // merged: two points at offset 0 stay two, in the order of the calls.
        index = mCount;
        mOffsets[static_cast<size_t>(mCount)] = offset;
        // The count rises only with this second write, so the offset and the value land at the
        // same position.
        mValues[static_cast<size_t>(mCount++)] = value;
        return Steinberg::kResultOk;
    }

    Steinberg::Vst::ParamID mId = 0;
    int32_t mCount = 0;
    std::array<int32_t, kCapacity> mOffsets {};
    std::array<double, kCapacity> mValues {};
};

// Holds up to 16 parameters with 64 points each. The queues are members, so a pointer handed out
// stays valid as long as this object, but its contents may belong to another parameter after
// Clear.
class ParamChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    static constexpr int kCapacity = 16;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getParameterCount() override { return mCount; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override
    {
        return index >= 0 && index < mCount ? &mQueues[static_cast<size_t>(index)] : nullptr;
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override
    {
        // An id already present gets its existing queue back, so a parameter has one queue however
        // many points are added.
        for (int32_t i = 0; i < mCount; ++i)
            if (mQueues[static_cast<size_t>(i)].mId == id)
            {
                index = i;
                return &mQueues[static_cast<size_t>(i)];
            }
        if (mCount >= kCapacity)
            return nullptr;
        index = mCount;
        ParamQueue& queue = mQueues[static_cast<size_t>(mCount++)];
        queue.mId = id;
        // The slot may have been used before a Clear; without this reset its old points would come
        // back under the new id.
        queue.mCount = 0;
        return &queue;
    }
    // index first receives the queue's position and then the point's; neither is needed here. A
    // 17th id gets no queue, and its point is dropped.
    void Add(ParamId id, int32_t offset, double value)
    {
        Steinberg::int32 index = 0;
        if (auto* queue = addParameterData(id, index))
            queue->addPoint(offset, value, index);
    }
    void Clear() { mCount = 0; }

    std::array<ParamQueue, kCapacity> mQueues {};
    int32_t mCount = 0;
};

// A controller with one instrument in slot 0: the faces the engine hosting reads and calls.
class FakeHost final : public IControllerLifecycle,
                       public IParamLookup,
                       public paramtest::ParamManagerStub,
                       public IEngineRunState,
                       public IEngineFeedback
{
public:
    // ---- the lifecycle ----
    bool UseShadowSet() const override { return false; }
    bool IsInitialized() const override { return true; }
    bool IsPresetApplying() const override { return false; }
    bool IsApplyingPresetData() const override { return false; }

    // ---- the lookups ----
    BaseParameter* FindParam(ParamId, bool) override { return nullptr; }
    // Returns a reference, so an unknown id needs an object that lives on: mFallback. Its empty
    // name is what GetValue takes as unknown. The index is used as a position in the list, so
    // descriptors must have been added in index order.
    const ParamDescriptor& GetDescriptor(ParamId id, bool) const override
    {
        const InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
            mInstrumentId);
        if (desc == nullptr || GetParamSlot(id) != 0)
            return mFallback;
        const uint32_t index = GetParamIndex(id);
        const auto& list = IsInternalParam(id) ? desc->mInternalParamDescriptors : desc->mVstParamDescriptors;
        return index < list.size() ? list[index] : mFallback;
    }
    int32_t GetSlotInstrumentId(uint32_t slot, bool) const override { return slot == 0 ? mInstrumentId : 0; }
    std::optional<ParamId> FindSlotParamByName(uint32_t, const std::string&, bool) const override { return {}; }
    float GetHostFloat(ParamId, bool) const override { return -1.0f; }
    std::optional<std::pair<const uint8_t*, size_t>> GetDataView(ParamId, bool) const override { return {}; }
    // A value that was set wins, then the descriptor's default, and an unknown id gives nullopt.
    // In a new Rig, VST parameter 1 therefore reads 0.2 until something sets it.
    std::optional<ParamValue> GetValue(ParamId id, bool) override
    {
        // The mutex is not recursive and stays held during the call to GetDescriptor, which must
        // therefore never lock it.
        std::lock_guard<std::mutex> lock(mMutex);
        const auto it = mValues.find(id);
        if (it != mValues.end())
            return it->second;
        const ParamDescriptor& descriptor = GetDescriptor(id, false);
        if (descriptor.mName.empty())
            return std::nullopt;
        return descriptor.mDefaultValue;
    }
    std::optional<float> GetFloat(ParamId id, bool) override
    {
        // No lock is taken here because GetValue takes it; locking in both would deadlock.
        const std::optional<ParamValue> value = GetValue(id, false);
        if (!value || !value->IsFloat())
            return std::nullopt;
        return value->GetFloat();
    }
    bool HasPendingChange(ParamId, bool) override { return false; }

    // ---- the parameter manager ----
    OptionalParamId GetReservedParamId(int index, int slot) const override
    {
        if (slot != 0)
            return std::nullopt;
        // Only the first keyboard note and the preset loading parameter can be reserved in slot 0;
        // the other indices give nullopt, as does an id a test has not filled in.
        if (index == ReservedIndex::KeyboardNote1)
            return mNoteBlock;
        return index == ReservedIndex::PresetLoading ? mPresetLoading : std::nullopt;
    }
    OptionalParamId GetReservedInternalParamId(int index, int slot) const override
    {
        return slot == 0 && index == ReservedInternalIndex::MidiChannel ? mMidiChannel : std::nullopt;
    }
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The log keeps every write with its source, repeats included, while the map keeps the
        // latest value only.
        mApplied.push_back({source, id, value});
        mValues[id] = value;
        return true;
    }

    // ---- the engine slots and the controller's steps ----
    bool HasAudioStarted() const override { return mProcessing.load(); }
    bool ReadsBackSlotGuiValues(uint32_t) const override { return mGuiVisible; }
    void ApplyEngineProgramChange(int32_t, int32_t, bool) override {}
    void ApplyEngineOutputs() override { mApplyCalls.fetch_add(1); }

    struct Applied
    {
        int source;
        ParamId id;
        ParamValue value;
    };
    // Hands over the log and leaves it empty, so the next call returns only the writes made since.
    // The swap happens under the lock, so no write from another thread is lost or returned twice.
    std::vector<Applied> TakeApplied()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<Applied> out;
        out.swap(mApplied);
        return out;
    }
    // Leaves no entry in the log, so a test can prepare values without mixing them with the writes
    // it wants to check.
    void Set(ParamId id, const ParamValue& value)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mValues[id] = value;
    }

    int32_t mInstrumentId = 0;
    std::optional<ParamId> mNoteBlock;
    std::optional<ParamId> mMidiChannel;
    std::optional<ParamId> mPresetLoading;
    std::atomic<bool> mProcessing {true};
    bool mGuiVisible = true;
    std::atomic<int> mApplyCalls {0};
    ParamDescriptor mFallback;
    // Guards mValues and mApplied only. The instrument id, the reserved ids and mGuiVisible are
    // plain fields, to be set while no other thread is calling in.
    mutable std::mutex mMutex;
    std::map<ParamId, ParamValue> mValues;
    std::vector<Applied> mApplied;
    // One object plays all five roles, and the peers refer back to it, so it must stay at its
    // address while the manager and the data use them.
    const EngineHostingPeers mPeers {*this, *this, *this, *this, *this, nullptr};
};

// A fresh instrument id per description, so that the process-wide binding state never carries over.
inline int32_t NextInstrumentId()
{
    // The first description gets 7000, the next 7001, and so on for the life of the process.
    static std::atomic<int32_t> next {7000};
    return next.fetch_add(1);
}

// engineName is the name of the engine parameter to bind to; the keyboard notes pass an empty one
// because they have no counterpart there.
inline ParamDescriptor MakeFloatParam(const std::string& name, const std::string& engineName, float value = 0.5f)
{
    ParamDescriptor descriptor;
    descriptor.mName = name;
    descriptor.mProcessorParamName = engineName;
    descriptor.mProcessorInstance = 0;
    descriptor.mDefaultValue = ParamValue(value);
    descriptor.mFlags = ParamFlags::SavedInState | ParamFlags::SavedInPreset;
    return descriptor;
}

// One processor ("Main"), an instrument with four VST parameters bound to p0..p3 of the handler test
// processor, an engine-listener internal parameter bound to p4 and 128 keyboard-note parameters.
struct Rig
{
    static constexpr uint32_t kVstCount = 4;
    // The notes follow directly after the four bound parameters, at indices 4 to 131.
    static constexpr uint32_t kNoteBlock = 4;
    static constexpr uint32_t kListenerIndex = 0;

    explicit Rig(bool bind = true, handlertest::Config config = DefaultConfig())
    {
        // Empties the process-wide list first, so that Main is its only entry whatever an earlier
        // Rig left behind.
        ProcessorDescriptors::GetInstance()->TruncateTo(0);
        ProcessorDescriptors::GetInstance()->AddDescriptor("fake/engine.so", "Main", true);
        instrument = NextInstrumentId();
        InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();
        array->CreateInstrumentParamDesc(instrument);
        description = &array->GetInstrumentParamDesc(instrument);
        // Room for all 132 VST parameters is made up front. It must precede the listener entry
        // below, which keeps a pointer into the internal list.
        description->Reserve(kVstCount + 128, 4);
        // The defaults rise by 0.1, from 0.1 for Param0 to 0.4 for Param3, so values mixed up
        // between parameters are noticed.
        for (uint32_t i = 0; i < kVstCount; ++i)
            description->AddDescriptor(
                description->mVstParamDescriptors,
                MakeFloatParam("Param" + std::to_string(i), "p" + std::to_string(i), 0.1f * static_cast<float>(i + 1)),
                i);
        for (uint32_t note = 0; note < 128; ++note)
        {
            // Names count from 1 and indices from kNoteBlock: note 0 is KeyboardNote1 at index 4,
            // note 127 is KeyboardNote128 at index 131.
            ParamDescriptor key = MakeFloatParam("KeyboardNote" + std::to_string(note + 1), "", 0.0f);
            key.mTransmission = Transmission::NotTransmitted;
            key.mFlags = 0;
            description->AddDescriptor(description->mVstParamDescriptors, key, kNoteBlock + note);
        }
        ParamDescriptor listener = MakeFloatParam("Meter", "p4", 0.0f);
        listener.mEngineListener = true;
        description->AddDescriptor(description->mInternalParamDescriptors, listener, kInternalParamBit | 0);
        // Adds the entry only if AddDescriptor has not already registered the listener, so it is
        // never listed twice.
        if (description->mEngineListenerParams.empty())
            description->mEngineListenerParams.emplace_back(kInternalParamBit | 0,
                                                            &description->mInternalParamDescriptors[0]);

        // Must be set before binding: the host finds descriptors through this id and would
        // otherwise answer with its fallback.
        host.mInstrumentId = instrument;
        host.mNoteBlock = MakeParamId(0, kNoteBlock, false);

        EXPECT_TRUE(manager.Init(&host.mPeers, nullptr));
        auto factory = std::make_unique<handlertest::Factory>(config);
        // Ownership moves to the manager a few lines below; this plain pointer keeps the factory
        // reachable for the test.
        factoryView = factory.get();
        ProcessorFactories factories;
        factories.mProcessorFactory = std::move(factory);
        manager.SetProcessorFactories(0, std::move(factories));
        EXPECT_TRUE(manager.PutProcessorInstanceInSlot(manager.GetEngineList()[0], 0, PlugInsManager::kProductId));
        // Read only after the slot is filled, so that it points to the processor made for it.
        processor = factoryView->mLast;
        data.SetUp(&host.mPeers, &manager);
        data.SetUpSlot(0);
        mixer.SetUpProcessing(44100.0f, std::nullopt);
        // A test that passes false starts with unbound parameters and can call Bind when it
        // chooses.
        if (bind)
        {
            EXPECT_TRUE(Bind());
        }
    }

    // Runs before any member is destroyed, so the mixer is switched off while the manager, the
    // data and the processor still exist.
    ~Rig() { mixer.SetActive(false); }

    // No input, one stereo output, and five parameters: four for the VST ones and the fifth for
    // the listener.
    static handlertest::Config DefaultConfig()
    {
        handlertest::Config config;
        config.inputs = 0;
        config.outputs = 2;
        config.params = handlertest::Named(5);
        return config;
    }

    // Binds slot 0 of the first engine to this Rig's instrument and reports whether that worked.
    bool Bind()
    {
        return manager.CheckSlotBinding(manager.GetEngineList()[0], false, EngineSlotView {0, instrument}, {});
    }

    // One host block of n samples on fresh output buffers.
    bool Block(int32_t n)
    {
        // n must not exceed 8192, the length of the left and right buffers. The whole structure is
        // filled in again on each call, so a change the test or the mixer made to it does not
        // reach the next block.
        hostData.numSamples = n;
        hostData.numOutputs = 1;
        hostData.outputs = &outputBus;
        outputBus.numChannels = 2;
        outputBus.channelBuffers32 = outputPointers.data();
        hostData.numInputs = 0;
        hostData.inputs = nullptr;
        hostData.inputParameterChanges = &changes;
        hostData.inputEvents = &events;
        hostData.outputEvents = &outputEvents;
        hostData.processContext = nullptr;
        return mixer.Process(hostData, transition);
    }

    // The member order matters: the mixer refers to the manager and the data, and both were given
    // the host's peers. Members are destroyed in reverse, so each one goes before those it relies
    // on.
    FakeHost host;
    int32_t instrument = 0;
    InstrumentParamDesc* description = nullptr;
    PlugInsManager manager;
    ProcessDataManager data;
    PlugInsMixer mixer {manager, data};
    handlertest::Factory* factoryView = nullptr;
    handlertest::Processor* processor = nullptr;
    SlotTransitionState transition;

    ParamChanges changes;
    EventList events;
    EventList outputEvents;
    std::vector<float> left = std::vector<float>(8192);
    std::vector<float> right = std::vector<float>(8192);
    // Declared after the two vectors because it takes their addresses; resizing either vector
    // would leave these pointers dangling.
    std::array<float*, 2> outputPointers {left.data(), right.data()};
    Steinberg::Vst::AudioBusBuffers outputBus {};
    Steinberg::Vst::ProcessData hostData {};
};
} // namespace hostingtest
