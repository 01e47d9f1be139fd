/*
 * Carries parameters, data messages, MIDI and note feedback between the controller side and the
 * engines through rings kept per slot. For a block, SetUpVelmoraProcessData fills an engine's
 * process data, SetUpMidi adds the events, and TearDownVelmoraProcessData collects what the engine
 * produced. The controller side pushes under one producer mutex, while Drain pops the results,
 * frees spent messages and hands values to the parameter manager. The value mirrors are the audio
 * side's own copy of the parameters, so control code that changes them needs the slot to be held.
 */
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/VelmoraProcessor/EngineHostingPeers.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInHandler.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"

#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "platform/ProcessMemory.h"

#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>

namespace WrapperLib
{
namespace
{
constexpr const char* kPushName = "Velmora::WrapperLib::ProcessDataManager::PushParamDataToProcessorFromUIThread";

// Frees with std::free, so the ring may hold only blocks made by malloc, as
// PushParamDataToProcessorFromUIThread makes them. Blocks from the message pools go back through
// ReleaseOutputMessage instead.
void FreeCData(SpscRing<DataMessage, 4096>& ring)
{
    DataMessage message {};
    while (ring.Pop(message))
        std::free(const_cast<void*>(message.mData));
}

// In MIDI a Note On with velocity 0 means Note Off. Status 0x93 with velocity 0 is masked to 0x90
// and therefore counts as a release here and in IsNoteOff.
bool IsNoteOn(const MidiPacket& packet)
{
    return (packet.mStatus & 0xF0) == 0x90 && packet.mData2 > 0;
}
bool IsNoteOff(const MidiPacket& packet)
{
    return (packet.mStatus & 0xF0) == 0x80 || ((packet.mStatus & 0xF0) == 0x90 && packet.mData2 == 0);
}
} // namespace

// Keeps the slot out of processing while the control side changes what the audio side reads (taken between
// two blocks, so that no block is refused); does nothing when the caller already holds the slot for control.
class ProcessDataManager::ScopedSlotControl
{
public:
    // Lock value 2 is taken to mean that the caller already holds the slot for control. The
    // manager pointer then stays null and the destructor leaves the lock alone, so a nested scope
    // does not end the outer hold. A null manager or a slot out of range makes the scope do
    // nothing as well.
    ScopedSlotControl(PlugInsManager* manager, uint32_t slot)
        : mManager(manager != nullptr && slot < PlugInsManager::kMaxSlots && manager->GetSlotLockValue(slot) != 2
                       ? manager
                       : nullptr),
          mSlot(slot)
    {
        if (mManager)
            mManager->LockSlotBetweenBlocks(mSlot);
    }
    ~ScopedSlotControl()
    {
        if (mManager)
            mManager->LockSlotForControl(false, mSlot);
    }
    // A copy would release the same hold a second time, possibly while another scope relies on it.
    ScopedSlotControl(const ScopedSlotControl&) = delete;
    ScopedSlotControl& operator=(const ScopedSlotControl&) = delete;

private:
    PlugInsManager* mManager;
    uint32_t mSlot;
};

// The values a mapping is evaluated against: the audio side's mirrors (0 where none is known).
class ProcessDataManager::MirrorValues : public IMappingValues
{
public:
    explicit MirrorValues(const ProcessDataManager& owner) : mOwner(owner) {}
    float Get(ParamId id) const override { return mOwner.GetMirroredValue(id).value_or(0.0f); }

private:
    // The values are read from the manager at each Get, so a mirror written a moment earlier
    // already counts. The object must not outlive the manager.
    const ProcessDataManager& mOwner;
};

// The block lives in pages from the platform, not on the heap, so it has to be given back through
// FreeQueues. Failure throws, which ends the constructor; the other methods can therefore use
// mQueues without testing it.
ProcessDataManager::QueueBlock* ProcessDataManager::MakeQueues()
{
    void* pages = platform::AllocateZeroedPages(sizeof(QueueBlock));
    if (pages == nullptr)
        throw std::bad_alloc();
    // Default-initialised: the rings' places and the pools' bytes are left as the system gave them.
    return new (pages) QueueBlock;
}

// Placement new needs the destructor called by hand, and the size must be the one MakeQueues asked
// for. Messages hold raw pointers, so the rings have to be emptied before; the manager's
// destructor does that.
void ProcessDataManager::FreeQueues::operator()(QueueBlock* queues) const
{
    queues->~QueueBlock();
    platform::FreeZeroedPages(queues, sizeof(QueueBlock));
}

// Without the drain timer mDrainTicker stays null and nothing calls Drain on its own: the owner
// has to do it. NoteAudioBlock tests the ticker for that reason, while PaceDrain is reached from
// the ticker's callback and can use it directly.
ProcessDataManager::ProcessDataManager(bool startDrainTimer) : mQueues(MakeQueues()), mMidiInput(*this)
{
    if (startDrainTimer)
    {
        mJuceInitialiser.emplace();
        mDrainTicker = std::make_unique<platform::LoopTicker>([this] { PaceDrain(Drain()); });
        mDrainTicker->Start(kDrainPeriodMs);
    }
}

ProcessDataManager::~ProcessDataManager()
{
    CLOG("exit", 0, "In : ", LogShortNameView(__FILE__, "/\\"), " ", __func__);
    // The ticker goes first, because its callback runs Drain, which pops the same rings and uses
    // the same pools that are emptied below.
    mDrainTicker.reset();
    // The plug-ins manager may already be gone; nothing is processed any more.
    mPlugInsManager = nullptr;
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        ClearSlotQueues(slot, true);
        for (const auto key : mStreamKeys[slot])
            JuceVelmoraLib::StreamRegistry::Get().Remove(key);
        mStreamKeys[slot].clear();
    }
    mQueues.reset();
    CLOG("exit", 0, "Out : ", LogShortNameView(__FILE__, "/\\"), " ", __func__);
}

bool ProcessDataManager::IsValidSlot(uint32_t slot, const char* operation)
{
    if (slot < kSlotCount)
        return true;
    CLOG("internal", 4, "ProcessDataManager::", operation, ": invalid slot ", slot);
    return false;
}

// Hands out the slot's own list, not a copy, and null for a slot out of range.
// SetFeedbackStreamCount can resize that list, so a pointer to one of its elements does not
// survive such a call.
std::vector<std::shared_ptr<AudioHistoryBuffer>>* ProcessDataManager::GetFeedbackStreams(uint32_t slot)
{
    return slot < kSlotCount ? &mQueues->mFeedbackStreams[slot] : nullptr;
}

// Streams and keys are parallel lists: index i of one belongs to index i of the other. Both shrink
// from the end, so going from 3 streams to 1 removes index 2 and then 1, and the stream at index 0
// keeps its key.
void ProcessDataManager::SetFeedbackStreamCount(uint32_t slot, uint32_t count, float sampleRate)
{
    if (!IsValidSlot(slot, "SetFeedbackStreamCount"))
        return;
    ScopedSlotControl control(mPlugInsManager, slot);
    auto& streams = mQueues->mFeedbackStreams[slot];
    auto& keys = mStreamKeys[slot];
    auto& registry = JuceVelmoraLib::StreamRegistry::Get();
    while (streams.size() > count)
    {
        registry.Remove(keys.back());
        keys.pop_back();
        streams.pop_back();
    }
    // With the room reserved first, the push_back calls below cannot fail half-way and leave a
    // registered key without its stream.
    streams.reserve(count);
    keys.reserve(count);
    while (streams.size() < count)
    {
        auto stream = std::make_shared<AudioHistoryBuffer>();
        keys.push_back(registry.Add(stream));
        streams.push_back(std::move(stream));
    }
    // Streams that were kept get the rate too, so a call with an unchanged count is enough to pass
    // on a new sample rate.
    for (auto& stream : streams)
        stream->SetSampleRate(sampleRate);
}

JuceVelmoraLib::StreamRegistry::Key ProcessDataManager::GetFeedbackStreamKey(uint32_t slot, size_t index) const
{
    if (slot >= kSlotCount || index >= mStreamKeys[slot].size())
        return JuceVelmoraLib::StreamRegistry::kNoStream;
    return mStreamKeys[slot][index];
}

// The input rings are popped by the slot's block as well, so they are emptied under the hold. In
// the output rings the block is the producer and this side the consumer, so they are drained after
// the hold has ended, which keeps it short.
void ProcessDataManager::ClearSlotQueues(uint32_t slot, bool clearMidi)
{
    if (!IsValidSlot(slot, "ClearSlotQueues"))
        return;
    {
        ScopedSlotControl control(mPlugInsManager, slot);
        DropQueuedInput(slot, clearMidi);
    }
    DrainSlotOutput(slot);
}

// The slot must be out of processing, since a running block pops the same rings. Nothing is freed
// here: the messages move on to the garbage ring. With clearMidi false, queued notes and deferred
// MIDI survive.
void ProcessDataManager::DropQueuedInput(uint32_t slot, bool clearMidi) noexcept
{
    if (slot >= kSlotCount)
        return;
    QueueBlock& queues = *mQueues;
    // As a block that takes them: the drain frees the bytes.
    DataMessage message {};
    while (queues.mMessageInputQueue[slot].Pop(message))
        queues.mMessageGarbageQueue[slot].Push(message);
    queues.mParamInputQueue[slot].Clear();
    queues.mParamForwardQueue[slot].Clear();
    if (clearMidi)
    {
        queues.mUIMidiQueue[slot].Clear();
        queues.mDeferredMidiQueue[slot].Clear();
    }
}

// Discards the slot's waiting output without telling the parameter manager. Pool blocks still have
// to be given back one by one, while plain values can simply be cleared.
void ProcessDataManager::DrainSlotOutput(uint32_t slot)
{
    if (!IsValidSlot(slot, "DrainSlotOutput"))
        return;
    QueueBlock& queues = *mQueues;
    FreeCData(queues.mMessageGarbageQueue[slot]);
    DataMessage message {};
    while (queues.mMessageOutputQueue[slot].Pop(message))
    {
        try
        {
            // The check may throw. Such a message is logged and not released, and the loop goes on
            // with the next one, so that a single bad entry does not leave the rest of the ring
            // undrained.
            CheckPoppedMessage(slot, message);
            ReleaseOutputMessage(slot, message);
        }
        catch (const std::exception& error)
        {
            CLOG("message", 4, "ProcessDataManager::ClearSlotQueues: ", error.what());
        }
    }
    queues.mParamOutputQueue[slot].Clear();
}

// False means the ring is full or the slot invalid. The tear-down uses the answer to stop sending
// values for the slot until a drain has made room.
bool ProcessDataManager::AddParameterPacketOnOutputQueue(const ParamOutputPacket& packet, uint32_t slot)
{
    if (!IsValidSlot(slot, "AddParameterPacketOnOutputQueue"))
        return false;
    if (mQueues->mParamOutputQueue[slot].Push(packet))
        return true;
    CLOG("parameters", 4, "No more space available in the parameter output queue");
    return false;
}

// On true the message's bytes still belong to a pool, and the caller owes a ReleaseOutputMessage.
// An exception from the check passes through to the caller; Drain catches it per slot.
bool ProcessDataManager::PopOutputMessage(uint32_t slot, DataMessage& message)
{
    if (!IsValidSlot(slot, "PopOutputMessage") || !mQueues->mMessageOutputQueue[slot].Pop(message))
        return false;
    CheckPoppedMessage(slot, message);
    return true;
}

// The tag written by TearDownVelmoraProcessData tells which pool the bytes came from. A tag other
// than the overflow pool's is treated as the main pool's, here and in ReleaseOutputMessage, so
// both must test it alike.
void ProcessDataManager::CheckPoppedMessage(uint32_t slot, const DataMessage& message) const
{
    if (message.mProducerTag == OverflowMessagePool::kPooledTag)
        mQueues->mOverflowPools[slot].CheckPopped(message);
    else
        mQueues->mMessagePools[slot].CheckPopped(message);
}

void ProcessDataManager::ReleaseOutputMessage(uint32_t slot, DataMessage& message)
{
    if (!IsValidSlot(slot, "ReleaseOutputMessage"))
        return;
    if (message.mProducerTag == OverflowMessagePool::kPooledTag)
        mQueues->mOverflowPools[slot].Release(message);
    else
        mQueues->mMessagePools[slot].Release(message);
}

// ---------------------------------------------------------------------------------------------------------
// Set-up

void ProcessDataManager::SetUp(const EngineHostingPeers* peers, PlugInsManager* plugInsManager)
{
    if (peers == nullptr)
        return;
    if (mPeers != nullptr)
        CLOG("internal", LogLevel::Error, "second call to this function processDataManager::SetUp should not happen");
    mPeers = peers;
    // The flag goes up after the pointer is written; the other threads test the flag first and
    // then use the peers.
    mSetUp.store(true);
    mMidiChannelParam = peers->mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiChannel, 0);
    if (!mMidiChannelParam)
        CLOG("internal", LogLevel::Error, "Couldn't find \"MIDI Channel\" reserved param.");
    // Only slot 0's note block is looked up here. ApplySlotSetUp stores the block of each slot
    // that gets an instrument.
    mNoteBlocks[0] = peers->mParams.GetReservedParamId(ReservedIndex::KeyboardNote1, 0);
    mPlugInsManager = plugInsManager;
    // A drain that rested while nothing was set up starts over at its period.
    NoteAudioBlock();
}

void ProcessDataManager::SetUpSlot(uint32_t slot)
{
    // Declared before the slot is held, and so destroyed after the hold has ended: the old value
    // lists that ApplySlotSetUp swaps into it are freed while the slot is back in processing.
    SlotSetUp setUp;
    if (!PrepareSlotSetUp(slot, setUp))
        return;
    ScopedSlotControl control(mPlugInsManager, slot);
    ApplySlotSetUp(setUp);
}

// Does the slow half of a set-up without holding the slot: lookups, allocations, reading the
// values and ending forwarded notes. False means that there is nothing to apply, and setUp must
// then not be used.
bool ProcessDataManager::PrepareSlotSetUp(uint32_t slot, SlotSetUp& setUp)
{
    if (!IsValidSlot(slot, "SetUpSlot") || mPeers == nullptr)
        return false;
    setUp.mSlot = slot;
    setUp.mInstrument = mPeers->SlotInstrumentId(slot);
    InstrumentParamDescArray* descriptions = InstrumentParamDescArray::GetInstance();
    setUp.mDescription = setUp.mInstrument != 0 ? descriptions->FindInstrumentParamDesc(setUp.mInstrument) : nullptr;
    // The slot's values are read before the slot is held, so that the hold stays short.
    if (setUp.mDescription != nullptr && slot < mMirrors.size())
        for (const bool internal : {false, true})
        {
            // Entry 0 holds the VST parameters and entry 1 the internal ones, each indexed like
            // the descriptor list it was sized from. A value the peers do not have stays empty.
            auto& list = setUp.mValues[internal ? 1 : 0];
            list.resize(internal ? setUp.mDescription->mInternalParamDescriptors.size()
                                 : setUp.mDescription->mVstParamDescriptors.size());
            for (uint32_t i = 0; i < list.size(); ++i)
                list[i] = mPeers->Float(MakeParamId(slot, i, internal));
            // The spare room is allocated here because ApplySlotSetUp is noexcept and runs under
            // the hold, where growing a mirror must not allocate.
            setUp.mRoom[internal ? 1 : 0].reserve(list.size());
        }
    if (setUp.mInstrument != 0)
        setUp.mNoteBlock = mPeers->mParams.GetReservedParamId(ReservedIndex::KeyboardNote1, static_cast<int>(slot));
    // Both indices are looked up under kInstrumentId, not under the slot's own instrument, because
    // SetUpParams compares them only for changes taken in slot 0.
    setUp.mAllSoundsOff = descriptions->FindParamIndexByName(kInstrumentId, kAllSoundsOffParamName);
    setUp.mAllNotesOff = descriptions->FindParamIndexByName(kInstrumentId, "VST3_CtrlAllNotesOff");
    if (slot == 0)
        if (IOutputMidiAudioSide* const outputMidi = mOutputMidi.load(std::memory_order_acquire))
            if (outputMidi->IsForwardEnabled() && outputMidi->GetForwardMode() == 2)
            {
                // The parts' held notes end before the slot's new instrument plays.
                outputMidi->SendAllNotesOffOnControlMidiOutputQueue(0);
                outputMidi->SendAllNotesOffOnControlMidiOutputQueue(1);
                outputMidi->SignalDataReady();
            }
    return true;
}

// Must run while the slot is held. It only stores, copies and swaps within memory that
// PrepareSlotSetUp has already allocated, so the hold stays short and nothing can throw.
void ProcessDataManager::ApplySlotSetUp(SlotSetUp& setUp) noexcept
{
    const uint32_t slot = setUp.mSlot;
    // The cached id was found in the former instrument's description; CollectEngineNotes looks it
    // up again when it is next needed.
    mPolyPressureParams[slot].reset();
    mMidiInput.SetSlotHasInstrument(slot, setUp.mInstrument != 0);
    // For an empty slot only the MIDI input hears of the change. The former description, mirror
    // and note block stay in place.
    if (setUp.mInstrument == 0)
        return;
    mSlotDescriptions[slot].store(setUp.mDescription);
    mSlotInstrumentIds[slot].store(setUp.mInstrument);
    if (setUp.mDescription != nullptr && slot < mMirrors.size())
    {
        ValueMirror& mirror = mMirrors[slot];
        for (const bool internal : {false, true})
        {
            std::vector<float>& list = internal ? mirror.mInternal : mirror.mVst;
            std::vector<float>& room = setUp.mRoom[internal ? 1 : 0];
            const auto& read = setUp.mValues[internal ? 1 : 0];
            // Going from 300 to 500 values, the first 300 are kept, 200 zeros are added and the
            // lists are swapped; going back, the first 300 remain. Both steps stay inside the
            // reserved capacity, so neither allocates, and the old list leaves with setUp.
            if (list.size() != read.size() && room.capacity() >= read.size())
            {
                room.assign(list.begin(),
                            list.begin() + static_cast<std::ptrdiff_t>(std::min(list.size(), read.size())));
                room.resize(read.size(), 0.0f);
                list.swap(room);
            }
            // A value that could not be read leaves the mirror's entry as it was, or 0 where the
            // list has just grown.
            for (size_t i = 0; i < std::min(list.size(), read.size()); ++i)
                if (read[i])
                    list[i] = *read[i];
        }
    }
    mAllSoundsOffIndex = setUp.mAllSoundsOff;
    mAllNotesOffIndex = setUp.mAllNotesOff;
    mNoteBlocks[slot] = setUp.mNoteBlock;
}

// SendMidiToHost reads the pair. Route 2 silences the slot. Outside output mode 1, route 0 sends
// the events the engine received, and other routes send the events it produced.
void ProcessDataManager::SetSlotMidiRoute(uint32_t slot, int32_t route, std::optional<uint8_t> channel)
{
    if (IsValidSlot(slot, "SetSlotMidiRoute"))
        mSlotRoutes[slot] = {route, channel};
}

InstrumentParamDesc* ProcessDataManager::SlotDescription(uint32_t slot) const
{
    return slot < kSlotCount ? mSlotDescriptions[slot].load() : nullptr;
}

// The id carries the slot, the internal flag and the index; the result points into the
// description's list. Null means that the slot has no description yet or that the index is past
// the list's end, and callers have to test for it.
const ParamDescriptor* ProcessDataManager::FindDescriptor(ParamId id) const
{
    const InstrumentParamDesc* description = SlotDescription(GetParamSlot(id));
    if (description == nullptr)
        return nullptr;
    const uint32_t index = GetParamIndex(id);
    const auto& list = IsInternalParam(id) ? description->mInternalParamDescriptors : description->mVstParamDescriptors;
    return index < list.size() ? &list[index] : nullptr;
}

// An empty result means that the mirror has no such entry, which callers can tell from a stored 0.
std::optional<float> ProcessDataManager::GetMirroredValue(ParamId id) const
{
    const uint32_t slot = GetParamSlot(id);
    if (slot >= mMirrors.size())
        return std::nullopt;
    const auto& list = IsInternalParam(id) ? mMirrors[slot].mInternal : mMirrors[slot].mVst;
    const uint32_t index = GetParamIndex(id);
    return index < list.size() ? std::optional<float>(list[index]) : std::nullopt;
}

bool ProcessDataManager::WriteMirror(ParamId id, float value)
{
    const uint32_t slot = GetParamSlot(id);
    if (slot >= mMirrors.size())
        return false;
    auto& list = IsInternalParam(id) ? mMirrors[slot].mInternal : mMirrors[slot].mVst;
    const uint32_t index = GetParamIndex(id);
    if (index >= list.size())
        return false;
    list[index] = value;
    return true;
}

// Writes the value to the parameter's own entry and then to what it drives. With links A to B to
// C, a value for A lands in all three entries, and C then gets its mapping offset on top: 0.9 with
// an offset of 0.25 is clamped to 1. Without a published view only the parameter's own entry
// changes.
void ProcessDataManager::UpdateValueMirror(ParamId id, float value)
{
    if (!WriteMirror(id, value))
        return;
    MappingViewPublisher* publisher = mMappingView.load();
    const MappingAudioView* view = publisher != nullptr ? publisher->Acquire() : nullptr;
    if (view == nullptr)
        return;
    // A plain link moves the parameter it drives; a chain is followed a few links deep and stays in the
    // slot's own table (another slot's table belongs to that slot's thread).
    constexpr int kMaxLinks = 8;
    // Stays kNoParamId until a link has been followed, so a parameter without one gets no offset
    // added to its own value.
    ParamId linked = kNoParamId;
    ParamId current = id;
    for (int hop = 0; hop < kMaxLinks; ++hop)
    {
        const ParamDescriptor* descriptor = FindDescriptor(current);
        if (descriptor == nullptr || !IsPlainMappingLink(*descriptor))
            break;
        // Ends the walk where there is no link, where a parameter links to itself, where the
        // target lies in another slot or where it has no entry. Longer circles are stopped by the
        // hop limit.
        const ParamId next = view->LinkedTarget(current);
        if (next == kNoParamId || next == current || GetParamSlot(next) != GetParamSlot(id) ||
            !WriteMirror(next, value))
            break;
        linked = current = next;
    }
    // The last parameter of the chain carries its mappings' offset on top of the value.
    if (linked != kNoParamId)
        WriteMirror(linked, std::clamp(value + view->DestinationOffset(linked, MirrorValues(*this)), 0.0f, 1.0f));
    // A view that was acquired has to be released, so the loop above leaves with break and not
    // with return.
    publisher->Release(view);
}

// ---------------------------------------------------------------------------------------------------------
// GUI side

bool ProcessDataManager::SetMirroredValueFromUIThread(ParamId id, float value)
{
    // A NaN or infinity in the mirror would go into the mapping sums and relative controller steps
    // that start from the stored value.
    if (!std::isfinite(value))
    {
        CLOG("parameters", LogLevel::Error, "engine value of parameter ", id, " not set: ", value, " is not finite");
        return false;
    }
    const uint32_t slot = GetParamSlot(id);
    if (slot >= mMirrors.size())
    {
        CLOG("parameters", LogLevel::Error, "engine value of parameter ", id, " not set: slot ", slot,
             " has no value table");
        return false;
    }
    // The slot's block reads and writes its table.
    ScopedSlotControl control(mPlugInsManager, slot);
    // The list is looked at only now, under the hold, because ApplySlotSetUp may swap in one of
    // another size.
    auto& list = IsInternalParam(id) ? mMirrors[slot].mInternal : mMirrors[slot].mVst;
    const uint32_t index = GetParamIndex(id);
    if (index >= list.size())
    {
        CLOG("parameters", LogLevel::Error, "engine value of parameter ", id, " not set: index ", index,
             " is outside the ", list.size(), IsInternalParam(id) ? " internal" : " VST", " values of slot ", slot);
        return false;
    }
    // Only this entry changes. Unlike UpdateValueMirror, no link is followed and no mapping offset
    // is added.
    list[index] = value;
    return true;
}

// The way to the engine while audio has not started and no block would pop the rings. For a float
// the caller must have checked that bytes holds at least four bytes; the value is converted by
// CreateParameterPacket and the converted value is what the handler gets.
bool ProcessDataManager::SetDirectly(uint32_t slot, const ParamDescriptor& descriptor, const void* bytes, uint32_t size)
{
    if (mPlugInsManager == nullptr || slot >= mPlugInsManager->GetSlotCount())
    {
        CLOG("process", LogLevel::Error, "invalid processor slot id");
        return false;
    }
    // Zero-sample host blocks may flush parameters on the audio thread meanwhile.
    ScopedSlotControl control(mPlugInsManager, slot);
    PlugInHandler* handler = mPlugInsManager->GetSlotHandler(slot);
    if (handler == nullptr)
    {
        CLOG("process", LogLevel::Error, "invalid processor slot id");
        return false;
    }
    if (descriptor.mDefaultValue.IsFloat())
    {
        float value = 0.0f;
        std::memcpy(&value, bytes, sizeof value);
        ParameterPacket packet {};
        if (!handler->CreateParameterPacket(descriptor, value, packet))
        {
            CLOG("message", LogLevel::Error, kPushName, " CreateParamPacket failed for param ", descriptor.mName);
            return false;
        }
        return handler->SetParameterValue(descriptor, packet.mValue);
    }
    return handler->SetParameterData(descriptor.mEngineParamIndex, bytes, size);
}

// Takes one of three ways. A keyboard note becomes a MIDI packet, a float goes into the value ring
// and other data is copied into a message; before audio has started, floats and data are written
// to the engine directly. True for another untransmitted parameter means only that it was
// accepted, as nothing is sent for it.
bool ProcessDataManager::PushParamDataToProcessorFromUIThread(ParamId id, const void* bytes, uint32_t size)
{
    if (!mSetUp.load() || mPeers == nullptr)
    {
        CLOG("message", LogLevel::Error, "you need to call setup first to use the base processor ptr");
        return false;
    }
    // The controller's descriptors know three slots; the fourth queue slot has no parameters.
    const uint32_t slot = GetParamSlot(id);
    if (slot >= kControllerSlotCount)
    {
        CLOG("internal", LogLevel::Error, "out of range param id ", id, "\n[LOG] ## slot_id = ", slot);
        return false;
    }
    const ParamDescriptor& descriptor = mPeers->Descriptor(id);
    if (descriptor.mName.empty())
    {
        CLOG("internal", LogLevel::Error, "message could not be delivered because descriptor does not exist for param ",
             descriptor.mName);
        return false;
    }
    // A null pointer with size 0 is let through: it stands for an empty data value.
    if (bytes == nullptr && size > 0)
        return false;
    QueueBlock& queues = *mQueues;
    if (descriptor.mTransmission == Transmission::NotTransmitted)
    {
        const std::optional<ParamId> block = mNoteBlocks[slot];
        // The slot's notes have consecutive ids, so the distance from the block's start is the
        // note number. The 61st id with value 0.5 scales to 63.5, is cut to 63 and gives the
        // packet 0x90, 60, 63.
        if (block && id >= *block && id < *block + kNoteCount && size == sizeof(float))
        {
            float value = 0.0f;
            std::memcpy(&value, bytes, sizeof value);
            // Multiplied in float: n / 127 gives back n. Below 1/127 the note is released.
            const float scaled = std::clamp(value, 0.0f, 1.0f) * 127.0f;
            const int velocity = static_cast<int>(scaled);
            const MidiPacket packet {static_cast<uint8_t>(velocity != 0 ? 0x90 : 0x80),
                                     static_cast<uint8_t>(id - *block),
                                     static_cast<uint8_t>(velocity),
                                     0,
                                     0,
                                     3};
            std::lock_guard<std::mutex> lock(mProducerMutex);
            // A note on slot 0's keyboard is played in each slot that has a ring; a note on
            // another slot's keyboard stays there.
            if (slot == 0)
                for (auto& ring : queues.mUIMidiQueue)
                    ring.Push(packet);
            else
                queues.mUIMidiQueue[slot].Push(packet);
            return true;
        }
        CLOG("internal", LogLevel::Info, "this message is not handled yet for param ", descriptor.mName);
        return true;
    }
    // The declared capacity is an upper limit, four bytes for a float, and only the VariableSize
    // flag lifts it. Shorter data passes here.
    const bool variable = (descriptor.mFlags & ParamFlags::VariableSize) != 0;
    const uint64_t capacity = descriptor.mDefaultValue.IsFloat() ? sizeof(float)
                                                                 : descriptor.mDefaultValue.GetCapacity();
    if (size > capacity && !variable)
    {
        CLOG("internal", LogLevel::Error, "message and data size are not coherent for param ", descriptor.mName);
        return false;
    }
    if (slot >= kSlotCount)
    {
        CLOG("process", LogLevel::Error, "Slot id not defined ", slot);
        return false;
    }
    const bool processing = mPeers->mEngines.HasAudioStarted();
    if (descriptor.mDefaultValue.IsFloat())
    {
        // The copy below reads four bytes, and the test above only limits the size upwards.
        if (size < sizeof(float))
        {
            CLOG("internal", LogLevel::Error, "message and data size are not coherent for param ", descriptor.mName);
            return false;
        }
        if (!processing)
            return SetDirectly(slot, descriptor, bytes, size);
        float value = 0.0f;
        std::memcpy(&value, bytes, sizeof value);
        // The instrument's id travels with the value. If the slot has another instrument by the
        // time a block pops the packet, SetUpParams drops it instead of applying it to a parameter
        // with the same index.
        const ParamInputPacket packet {mPeers->SlotInstrumentId(slot), id, value};
        std::lock_guard<std::mutex> lock(mProducerMutex);
        if (queues.mParamInputQueue[slot].Push(packet))
            return true;
        CLOG("message", LogLevel::Error, kPushName, " Push failed in mParamInputQueue for param ", descriptor.mName);
        return false;
    }
    CLOG("parameters", LogLevel::Info, "Controller::pushToProcessQueue Data (", descriptor.mName, ")");
    if (!processing)
        return SetDirectly(slot, descriptor, bytes, size);
    // The caller's bytes may be gone before the block runs, hence the copy. It has to come from
    // malloc, as FreeCData ends it with std::free, and at least one byte is asked for because
    // malloc(0) may return null, which would look like a failure.
    void* block = std::malloc(size > 0 ? size : 1);
    if (block == nullptr)
        return false;
    if (size > 0)
        std::memcpy(block, bytes, size);
    CLOG("message", LogLevel::Debug, " Push on message queue ", descriptor.mName, " : data ");
    const DataMessage message {descriptor.mEngineParamIndex, 0, size, block};
    std::lock_guard<std::mutex> lock(mProducerMutex);
    // A successful push gives the block away: it passes through the engine's process data and the
    // garbage ring and is freed by the drain. After a failed push it is still owned here and is
    // freed below.
    if (queues.mMessageInputQueue[slot].Push(message))
        return true;
    CLOG("message", LogLevel::Error, kPushName, " Push failed in mMessageInputQueue for param ", descriptor.mName);
    std::free(block);
    return false;
}

// One drain without pacing: the answer that would tell the ticker to hurry or rest is not used.
void ProcessDataManager::timerCallback()
{
    Drain();
}

void ProcessDataManager::NoteAudioBlock()
{
    // The release pairs with the acquire in DrainHostEditFollowUps: a drain that sees this count
    // also sees the follow-ups pushed before it.
    mFollowUpBlocks.fetch_add(1, std::memory_order_release);
    // Written only when it is down, so that the blocks between two ticks do not keep writing
    // memory that the drain's thread reads.
    if (!mBlockSinceTick.load(std::memory_order_relaxed))
        mBlockSinceTick.store(true, std::memory_order_relaxed);
    if (mDrainTicker != nullptr)
        mDrainTicker->Hurry();
}

void ProcessDataManager::PaceDrain(bool moved)
{
    // The exchange stands first so that the flag is lowered on each tick; behind the moved test it
    // could be skipped and make a later idle tick look busy.
    if (mBlockSinceTick.exchange(false, std::memory_order_relaxed) || moved)
    {
        mIdleTicks = 0;
        mDrainTicker->Hurry();
    }
    else if (++mIdleTicks >= kIdleTicksBeforeRest)
    {
        // Held at the limit, so the counter cannot run over during a long rest, and the next idle
        // tick asks for the slow period again.
        mIdleTicks = kIdleTicksBeforeRest;
        mDrainTicker->Slow(kDrainRestMs);
    }
}

// Moves what the engines produced to the controller. The order is each slot's messages and values,
// then follow-ups of host edits, then program changes. The answer tells PaceDrain whether there
// was something to move, and it is false when set-up has not happened.
bool ProcessDataManager::Drain()
{
    if (!mSetUp.load())
        CLOG("message", LogLevel::Error, "you need to call setup first");
    CLOG("message", LogLevel::Debug, "run ProcessDataManager::timerCallback");
    if (!mSetUp.load() || mPeers == nullptr)
        return false;
    int moved = 0;
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
    {
        // Caught per slot, so that a failing message in one slot does not keep the others from
        // being drained.
        try
        {
            moved += DrainSlot(slot);
            // Lowered only after the slot was drained without an exception; from then on the
            // tear-down sends the engine's values again.
            mOutputOverflow[slot].store(false);
        }
        catch (...)
        {
            CLOG("message", LogLevel::Error, "ProcessDataManager::timerCallback working quit unexpectedly");
        }
    }
    // Reads and clears the counter in one step, so that drops counted meanwhile by the audio side
    // go into the next report.
    if (const uint64_t dropped = mDroppedOutputMessages.exchange(0))
        CLOG("message", LogLevel::Error, dropped, " output data messages from the engine were dropped");
    moved += DrainHostEditFollowUps();
    MidiProgramChange change {};
    while (mMidiProgramChanges.Pop(change))
    {
        mPeers->mFeedback.ApplyEngineProgramChange(change.mChannel, change.mProgram, change.mTaken);
        ++moved;
    }
    // Called on each drain that gets this far, also when nothing was moved.
    mPeers->mFeedback.ApplyEngineOutputs();
    return moved > 0;
}

bool ProcessDataManager::QueueMidiProgramChange(int32_t channel, int32_t program, bool taken)
{
    return mMidiProgramChanges.Push({channel, program, taken});
}

// Takes no lock itself, so the caller must keep the slot out of processing. Indices past a list's
// end are skipped, and links and mapping offsets are not applied.
void ProcessDataManager::WriteMirroredValues(uint32_t slot, const ProgramMirror& values) noexcept
{
    if (slot >= mMirrors.size())
        return;
    ValueMirror& mirror = mMirrors[slot];
    values.ForEach([&mirror](bool internal, uint32_t index, float value) {
        std::vector<float>& list = internal ? mirror.mInternal : mirror.mVst;
        if (index < list.size())
            list[index] = value;
    });
}

int ProcessDataManager::DrainSlot(uint32_t slot)
{
    QueueBlock& queues = *mQueues;
    FreeCData(queues.mMessageGarbageQueue[slot]);

    int moved = 0;
    // Bounds one tick's work when the engine produces faster than the loop empties. The test comes
    // after the message and before the decrement: a budget of 2 would let four messages through,
    // and the error is logged from the third on. What is left waits in the ring for the next tick.
    int budget = kDrainBudget;
    DataMessage message {};
    while (PopOutputMessage(slot, message))
    {
        if (!mSetUp.load())
        {
            ReleaseOutputMessage(slot, message);
            break;
        }
        const ParamValue value(message.mData, message.mSize);
        const ParamId id = static_cast<ParamId>(message.mId);
        ReleaseOutputMessage(slot, message);
        mPeers->mParams.SetParamValue(ParamChangeSource::Engine, id, value);
        ++moved;
        if (budget-- < 0)
            break;
    }
    if (budget < 0)
        CLOG("message", LogLevel::Error,
             "Condition failed  => nb_messages_max >= 0\nin file : ", LogShortNameView(__FILE__, "/\\"), ":", __LINE__,
             "\n", LogShortNameView(__FILE__, "/\\"), ":", __LINE__,
             " [timerCallback] too many messages pushed on mMessageOutputQueue by audioengine");

    // The values get a budget of their own, so a flood of data messages does not use up their
    // share of the tick.
    budget = kDrainBudget;
    ParamOutputPacket packet {};
    while (queues.mParamOutputQueue[slot].Pop(packet))
    {
        if (!mSetUp.load())
            break;
        mPeers->mParams.SetParamValue(ParamChangeSource::Engine, packet.mParamId, ParamValue(packet.mValue));
        ++moved;
        if (budget-- < 0)
            break;
    }
    return moved;
}

// ---------------------------------------------------------------------------------------------------------
// Input set-up

bool ProcessDataManager::SetUpVelmoraProcessData(Steinberg::Vst::ProcessData& host, ProcessDataWithBuffers& engine,
                                                 uint32_t slot, PlugInHandler* handler, bool withParameters)
{
    if (!mSetUp.load())
    {
        CLOG("message", LogLevel::Error, "you need to call setup first");
        return false;
    }
    if (slot >= kSlotCount)
    {
        CLOG("process", LogLevel::Error,
             "This function be called from the audio thread, OR the audio thread ID is wrong which means another "
             "functions has been called from the wrong thread");
        return false;
    }
    // The process data is reused from block to block, and the steps below append at these counts,
    // so a count left over would replay old entries.
    engine.mMidiEventCount = 0;
    engine.mMidiOutputCount = 0;
    engine.mParameterChangeCount = 0;
    engine.mOutputParameterChangeCount = 0;
    engine.mOutputDataCount = 0;
    engine.mDataParameterChangeCount = 0;
    SetUpAudio(host, engine, handler);
    // Without parameters the queued input stays in its rings for a later call, and that counts as
    // success.
    const bool result = withParameters ? SetUpParams(host.inputParameterChanges, engine, slot, handler) : true;
    engine.RestoreOutputLists();
    engine.SetSlotMidiOutputCount(
        std::min(engine.mMidiPortOutputCount, ProcessDataWithBuffers::kSlotMidiOutputListCount));
    return result;
}

// Points the engine at the host's own buffers without copying samples. A count is set back to 0
// when its pointers are missing, so that the engine does not read channels that are not there.
void ProcessDataManager::SetUpAudio(Steinberg::Vst::ProcessData& host, ProcessDataWithBuffers& engine,
                                    PlugInHandler* handler)
{
    engine.mNumSamples = static_cast<uint32_t>(std::max(host.numSamples, 0));
    engine.mOutputCount = host.numOutputs > 0 && host.outputs ? static_cast<uint32_t>(host.outputs[0].numChannels) : 0;
    // Read before the counts are overwritten below. A record with side-chain inputs and no main
    // inputs takes the host's first bus as its side chain. For a stereo bus this gives 0 main and
    // 2 side-chain channels, which the next block again recognises as side-chain only.
    const bool sideChainOnly = engine.mInputCount == 0 && engine.mSideChainInputCount > 0;
    uint32_t main = 0;
    uint32_t aux = 0;
    if (host.numInputs > 0 && host.inputs)
    {
        if (sideChainOnly)
        {
            aux = static_cast<uint32_t>(host.inputs[0].numChannels);
        }
        else
        {
            main = static_cast<uint32_t>(host.inputs[0].numChannels);
            aux = host.numInputs > 1 ? static_cast<uint32_t>(host.inputs[1].numChannels) : 0;
        }
    }
    engine.mInputCount = main;
    engine.mSideChainInputCount = aux;
    if (host.numOutputs <= 0 || host.outputs == nullptr)
    {
        CLOG("process", LogLevel::Info, "no output bus ...");
    }
    else
    {
        if (main == 0)
        {
            engine.mInputs = nullptr;
        }
        else if (main <= 2)
        {
            float** pointers = host.inputs[0].channelBuffers32;
            // A missing array or a missing first channel counts as no input at all.
            if (pointers == nullptr || pointers[0] == nullptr)
            {
                engine.mInputCount = 0;
                engine.mInputs = nullptr;
            }
            else
            {
                engine.mInputs = pointers;
            }
        }
        else
        {
            CLOG("process", LogLevel::Info, "nb of channels not supported: ", main);
        }
        const uint32_t outputs = engine.mOutputCount;
        if (outputs >= 1 && outputs <= 2)
            engine.mOutputs = host.outputs[0].channelBuffers32;
        else
            CLOG("process", LogLevel::Info, "nb of channels not supported: ", outputs);

        if (aux == 0)
        {
            engine.mSideChainInputs = nullptr;
        }
        else if (aux <= 2)
        {
            const int bus = sideChainOnly ? 0 : 1;
            float** pointers = host.inputs[bus].channelBuffers32;
            if (pointers == nullptr || pointers[0] == nullptr)
            {
                engine.mSideChainInputCount = 0;
                engine.mSideChainInputs = nullptr;
            }
            else
            {
                engine.mSideChainInputs = pointers;
            }
        }
        else
        {
            CLOG("process", LogLevel::Info, "nb of aux channels not supported: ", aux);
        }
    }
    // The engine's feedback buffers are passed as its auxiliary outputs, and
    // TearDownVelmoraProcessData writes them into the slot's streams. Without a handler there are
    // none.
    const uint32_t feedback = handler ? handler->GetFeedbackBufferCount() : 0;
    engine.mAuxOutputCount = feedback;
    engine.mAuxOutputs = feedback != 0 ? handler->GetFeedbackBuffers() : nullptr;
}

// Fills one change list in a fixed order: values from the GUI, values forwarded by other slots,
// then the host's changes with what follows from them. Data messages have a list of their own. A
// host change that names an unknown or unconnected parameter makes the answer false, but the
// remaining changes are still handled.
bool ProcessDataManager::SetUpParams(Steinberg::Vst::IParameterChanges* changes, ProcessDataWithBuffers& engine,
                                     uint32_t slot, PlugInHandler* handler)
{
    if (slot >= kSlotCount || handler == nullptr)
        return false;
    QueueBlock& queues = *mQueues;
    bool result = true;

    // Data messages, only while their spent copies are sure to find room in the garbage ring.
    DataMessage* data = engine.DataMessageStorage();
    auto& garbage = queues.mMessageGarbageQueue[slot];
    // Each message taken here is pushed to the garbage ring by the tear-down. With 4096 places
    // there and 4090 in use, at most 6 are taken. The drain can only make more room meanwhile, so
    // that push finds a place.
    while (engine.mDataParameterChangeCount < ProcessDataWithBuffers::kDataMessageCapacity &&
           garbage.Size() + engine.mDataParameterChangeCount <
               decltype(queues.mMessageGarbageQueue)::value_type::kCapacity)
    {
        DataMessage message {};
        if (!queues.mMessageInputQueue[slot].Pop(message))
            break;
        data[engine.mDataParameterChangeCount++] = message;
    }

    ParameterPacket* packets = engine.ParameterChangeStorage();
    const auto append = [&](int32_t engineId, int32_t offset, float value) {
        if (engine.mParameterChangeCount >= ProcessDataWithBuffers::kParameterChangeCapacity)
            return false;
        packets[engine.mParameterChangeCount++] = {engineId, offset, value};
        return true;
    };

    const int32_t instrument = mPeers ? mPeers->SlotInstrumentId(slot) : 0;
    // One value may need two entries, one for the engine and one for its pre-processor. With a
    // single place left the loop stops before popping, so the packet waits in its ring for the
    // next block instead of arriving half.
    while (engine.GetFreeParameterChangeCount() > 1)
    {
        ParamInputPacket input {};
        if (!queues.mParamInputQueue[slot].Pop(input))
            break;
        if (input.mInstrumentId != instrument)
        {
            CLOG("message", LogLevel::Error, " GUI pushed an internal parameter for the wrong instrument");
            continue;
        }
        const ParamDescriptor* descriptor = FindDescriptor(input.mParamId);
        ParameterPacket packet {};
        if (descriptor == nullptr || !handler->CreateParameterPacket(*descriptor, input.mValue, packet))
            continue;
        // The mirror keeps the controller's value, while the engine gets the converted one from
        // the packet.
        UpdateValueMirror(input.mParamId, input.mValue);
        append(packet.mId, 0, packet.mValue);
        if (descriptor->mPreProcessorParamIndex)
            append(*descriptor->mPreProcessorParamIndex, 0, packet.mValue);
    }

    // These values were found while another slot's block was set up. They arrive unconverted,
    // because only this slot's handler can convert them, and they keep the sample offset of the
    // change that caused them.
    while (engine.GetFreeParameterChangeCount() > 1)
    {
        ParamForwardPacket forward {};
        if (!queues.mParamForwardQueue[slot].Pop(forward))
            break;
        const ParamDescriptor* descriptor = FindDescriptor(forward.mParamId);
        ParameterPacket packet {};
        if (descriptor == nullptr || !handler->CreateParameterPacket(*descriptor, forward.mValue, packet))
            continue;
        append(packet.mId, forward.mSampleOffset, packet.mValue);
        if (descriptor->mPreProcessorParamIndex)
            append(*descriptor->mPreProcessorParamIndex, forward.mSampleOffset, packet.mValue);
    }

    // A host block without changes still took the queued values above.
    if (changes == nullptr)
        return result;
    const InstrumentParamDesc* master = SlotDescription(0);
    // Without a description for slot 0 the range is marked as absent, and no host parameter is
    // taken for a MIDI controller.
    const uint32_t firstProxy = master ? master->GetFirstMIDICCHelperVstIndex() : 0xFFFFFFFFu;
    const int32_t slotProcessor = mPlugInsManager ? mPlugInsManager->GetSlotProcessorId(slot) : -1;
    // The mappings' view is held for the whole loop; other slots' threads may hold it too.
    struct HeldView
    {
        MappingViewPublisher* mPublisher;
        const MappingAudioView* mView;
        // A destructor releases the view on every way out of the method, so a return added below
        // cannot leave it held.
        ~HeldView()
        {
            if (mView != nullptr)
                mPublisher->Release(mView);
        }
    };
    MappingViewPublisher* publisher = mMappingView.load();
    const HeldView held {publisher, publisher != nullptr ? publisher->Acquire() : nullptr};
    // Learned controllers are held back while MIDI learn is on and while the assignments are suspended.
    const bool learning = mPeers != nullptr && mPeers->mLearn != nullptr &&
                          (mPeers->mLearn->IsMidiAssignModeOn() || mPeers->mLearn->IsMidiAssignmentSuspended());
    const bool offline = engine.mOffline == 1;
    const HostEditFollowUps* followUps = mFollowUps.load(std::memory_order_acquire);

    const int32_t queueCount = changes->getParameterCount();
    for (int32_t q = 0; q < queueCount; ++q)
    {
        Steinberg::Vst::IParamValueQueue* queue = changes->getParameterData(q);
        if (queue == nullptr || queue->getPointCount() <= 0)
            continue;
        ParamId target = queue->getParameterId();
        // A MIDI controller the host delivers as a parameter drives the parameter it was learned on.
        struct LearnedController
        {
            int32_t mCC;
            int32_t mChannel;
            JuceVelmoraLib::MidiAssignment mAssignment;
        };
        std::optional<LearnedController> learned;
        if (firstProxy != 0xFFFFFFFFu && target >= firstProxy &&
            target < firstProxy + InstrumentParamDesc::kMidiCcHelperCount)
        {
            if (mPeers == nullptr || learning)
                continue;
            // The helpers lie channel after channel. With P helpers per channel, index 2P + 7 is
            // controller 7 on channel 2, counted from 0.
            const uint32_t index = target - firstProxy;
            const auto channel = static_cast<int32_t>(index / InstrumentParamDesc::kMidiCcHelpersPerChannel);
            const auto cc = static_cast<int32_t>(index % InstrumentParamDesc::kMidiCcHelpersPerChannel);
            JuceVelmoraLib::IMidiConfigManager* const config = mMidiConfig.load(std::memory_order_acquire);
            JuceVelmoraLib::MidiAssignment assignment = config != nullptr ? config->GetPublishedAssignment(cc, channel)
                                                                          : JuceVelmoraLib::MidiAssignment {};
            if (!assignment.mFound || assignment.mParamId < 0)
                continue;
            // Offline rendering has no hand on the controller to wait for.
            if (offline && (assignment.mTakeOverMode == 1 || assignment.mTakeOverMode == 2))
                assignment.mTakeOverMode = 0;
            learned = LearnedController {cc, channel, assignment};
            // From here on the change counts for the learned parameter: descriptor, processor,
            // mirror and mappings are the target's, not the helper's.
            target = static_cast<ParamId>(assignment.mParamId);
        }
        const ParamDescriptor* descriptor = FindDescriptor(target);
        if (descriptor == nullptr || descriptor->mName.empty())
        {
            CLOG("process", LogLevel::Error, "error paramid unknown");
            result = false;
            continue;
        }
        if (descriptor->mTransmission != Transmission::NotTransmitted)
        {
            // Each slot compares a change's processor instance with its own and leaves the rest
            // alone; a change for another processor is no error.
            if (descriptor->mProcessorInstance != slotProcessor)
                continue;
            if (descriptor->mEngineParamIndex < 0)
            {
                CLOG("process", LogLevel::Error, "can't forward parameter ", descriptor->mName,
                     " as it was not connected to a processor param");
                result = false;
                continue;
            }
        }
        else if (descriptor->mProcessorInstance < 0 && slot != 0)
        {
            // A parameter that is neither sent to an engine nor tied to a processor is handled in
            // slot 0's pass only, so that its links and mappings do not run once per slot.
            continue;
        }
        const int32_t points = queue->getPointCount();
        for (int32_t i = 0; i < points; ++i)
        {
            Steinberg::int32 offset = 0;
            Steinberg::Vst::ParamValue x = 0.0;
            if (queue->getPoint(i, offset, x) != Steinberg::kResultOk)
            {
                CLOG("process", LogLevel::Error, "error when reading event");
                continue;
            }
            // As on the controller side, a value outside 0..1 (or NaN) changes nothing.
            if (!(x >= 0.0 && x <= 1.0))
            {
                CLOG("process", LogLevel::Warning, "host value ", x, " of parameter ", queue->getParameterId(),
                     " ignored: outside 0..1");
                continue;
            }
            float v = static_cast<float>(x);
            // On true the value has been scaled to the assignment's range. False means that the
            // take-over has not caught the parameter yet, and the point is left out entirely.
            if (learned && !LearnedControllerValue(learned->mCC, learned->mChannel, learned->mAssignment, target, v))
                continue;
            const uint32_t index = RemoveParamSlot(target);
            const bool allNotesOff = mAllNotesOffIndex && index == *mAllNotesOffIndex;
            // The value of the point plays no part: a point of 0 triggers the command just as 1
            // does.
            if (slot == 0 && (allNotesOff || (mAllSoundsOffIndex && index == *mAllSoundsOffIndex)))
            {
                // All Notes Off and All Sound Off are commands: they reach the engine with the notes, at
                // their sample offset.
                QueueChannelMode(allNotesOff ? kAllNotesOffController : kAllSoundOffController, offset);
                // A command leaves no lasting value behind, so its entry goes back to 0.
                UpdateValueMirror(target, 0.0f);
                continue;
            }
            // In the other slots a transmitted MIDI channel parameter sends nothing of its own,
            // but its mappings further down are still evaluated.
            if (!(descriptor->mIsMidiChannelParam && descriptor->mTransmission != Transmission::NotTransmitted &&
                  slot != 0))
            {
                // A MIDI controller steps at its offset: until then the value it had holds, where an
                // automation curve would ramp towards the point.
                if (descriptor->mIsMidiChannelParam)
                    if (const std::optional<float> held = GetMirroredValue(target))
                        AddParameterPacketOnAudioEngineQueue(engine, target, *held, offset, slot, handler);
                // Such a copy changes neither the engine nor the mirror, and its mappings are
                // skipped too.
                if (followUps != nullptr && slot == 0 && IsSupersededFollowUpCopy(*followUps, target, v))
                    continue;
                // Has to be read before the mirror is updated, as AddHostEditFollowUps compares
                // the old item with the new one.
                const std::optional<float> previous = GetMirroredValue(target);
                AddParameterPacketOnAudioEngineQueue(engine, target, v, offset, slot, handler);
                UpdateValueMirror(target, v);
                if (followUps != nullptr && slot == 0)
                {
                    // A source parameter brings values for others with it. A parameter that is not
                    // a source may be the target of an earlier follow-up, and then the host's
                    // value has to be noted as the newer word.
                    if (const HostEditFollowUps::Source* source = followUps->Find(target))
                        AddHostEditFollowUps(*followUps, *source, *changes, previous, v, offset, engine, handler);
                    else
                        NoteHostValueOfFollowUp(*followUps, target, v);
                }
            }
            // A source the user cannot assign to a mapping moves its destinations only from a MIDI controller.
            const uint32_t roles = descriptor->mMappingRoles.Load();
            if (held.mView != nullptr && (roles & MappingRole::Mappable) &&
                ((roles & MappingRole::MapAssignable) || learned))
                AddMappedDestinations(*held.mView, *descriptor, target, v, offset, engine, slot, handler);
        }
    }
    return result;
}

void ProcessDataManager::AddHostEditFollowUps(const HostEditFollowUps& followUps,
                                              const HostEditFollowUps::Source& source,
                                              Steinberg::Vst::IParameterChanges& changes, std::optional<float> previous,
                                              float value, int32_t sampleOffset, ProcessDataWithBuffers& engine,
                                              PlugInHandler* handler)
{
    // WritesFor returns the list of the item a value falls on, and two values on the same item
    // give the same pointer. If 0.30 and 0.33 share an item, moving between them therefore writes
    // nothing, while an unknown previous value lets the writes through.
    const std::vector<HostEditFollowUps::Write>* writes = followUps.WritesFor(source, value);
    // Another value of the item the engine plays (a host sending back what it holds) writes nothing.
    if (writes == nullptr || (previous && followUps.WritesFor(source, *previous) == writes))
        return;
    // A preset's values reach the engine before the host hears of them: the item they hold is the one the engine
    // plays, which the test above leaves alone.
    const auto isOn = [this](ParamId id) {
        // A switch counts as on from 0.5; a missing id or an unknown value counts as off. While
        // the source's bypass is on, none of its writes are made.
        const std::optional<float> on = id != kNoParamId ? GetMirroredValue(id) : std::nullopt;
        return on && *on >= 0.5f;
    };
    if (isOn(source.mBypass))
        return;
    // The host's own value of a written parameter at or after the point holds.
    const auto hostSetsLater = [&](ParamId id) {
        // Looking at the last point of each queue is enough, since a queue's points are ordered by
        // offset. With the source changed at 64, a host point for the target at 100 wins, and one
        // at 32 does not.
        const int32_t count = changes.getParameterCount();
        for (int32_t q = 0; q < count; ++q)
        {
            Steinberg::Vst::IParamValueQueue* queue = changes.getParameterData(q);
            Steinberg::int32 offset = 0;
            Steinberg::Vst::ParamValue x = 0.0;
            if (queue != nullptr && queue->getParameterId() == id && queue->getPointCount() > 0 &&
                queue->getPoint(queue->getPointCount() - 1, offset, x) == Steinberg::kResultOk &&
                offset >= sampleOffset)
                return true;
        }
        return false;
    };
    for (const HostEditFollowUps::Write& write : *writes)
    {
        // The mirror and the controller hear of a value only after it was accepted for the engine.
        // The offset is the source's own, so both take effect at the same sample.
        if (hostSetsLater(write.mId) ||
            !AddParameterPacketOnAudioEngineQueue(engine, write.mId, write.mValue, sampleOffset, 0, handler))
            continue;
        UpdateValueMirror(write.mId, write.mValue);
        // When the queue is full the engine still plays the value, but the controller will not
        // hear of it, so the loss is counted for the drain to log.
        if (!mFollowUpQueue.Push({write.mId, write.mValue, false, mFollowUpBlocks.load(std::memory_order_relaxed)}))
        {
            mDroppedFollowUps.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        // Marks the parameter as having a follow-up under way, which makes NoteHostValueOfFollowUp
        // report the next value the host sets for it.
        const int index = followUps.TargetIndex(write.mId);
        if (index >= 0 && static_cast<size_t>(index) < mFollowUpWaiting.size())
            mFollowUpWaiting[static_cast<size_t>(index)] = 1;
    }
}

// Outdates the follow-ups queued so far, including those of the block now running. At a block
// count of 10 the floor becomes 11: packets stamped 10 or less are dropped by the drain, and one
// stamped 11 is handed on.
void ProcessDataManager::SupersedeHostEditFollowUps() noexcept
{
    mFollowUpFloor.store(mFollowUpBlocks.load(std::memory_order_acquire) + 1, std::memory_order_release);
}

// Tells whether a host value is merely the echo of a follow-up that has been overtaken since it
// was handed out. The record left by the drain holds the block count plus one in its upper half
// and the float's bits in its lower half; 0 means no record.
bool ProcessDataManager::IsSupersededFollowUpCopy(const HostEditFollowUps& followUps, ParamId id, float value)
{
    const int index = followUps.TargetIndex(id);
    if (index < 0 || static_cast<size_t>(index) >= followUps.TargetCount() || mFollowUpHanded == nullptr)
        return false;
    std::atomic<uint64_t>& handed = mFollowUpHanded[static_cast<size_t>(index)];
    uint64_t record = handed.load(std::memory_order_acquire);
    // The first host value after the hand-over uses up the record, whether it matches or not. If
    // the drain has just stored a newer record, the exchange fails and the value is treated as the
    // host's own.
    if (record == 0 || !handed.compare_exchange_strong(record, 0, std::memory_order_acq_rel))
        return false;
    // Compared bit by bit: a value the host has changed in the slightest is an edit of its own and
    // is kept.
    if (static_cast<uint32_t>(record) != std::bit_cast<uint32_t>(value))
        return false;
    // A load after the drain read the count raised the floor past it.
    const auto drained = static_cast<uint32_t>((record >> 32) - 1);
    const auto floor = static_cast<uint32_t>(mFollowUpFloor.load(std::memory_order_acquire));
    // The signed difference stays right when the 32-bit counts wrap around. Handed out at count
    // 20, a floor of 21 gives 1 and the copy is superseded; a floor of 15 gives -5 and it stands.
    return static_cast<int32_t>(floor - drained) > 0;
}

void ProcessDataManager::NoteHostValueOfFollowUp(const HostEditFollowUps& followUps, ParamId id, float value)
{
    // Without an outstanding follow-up for the parameter nothing is queued, so ordinary automation
    // does not fill the queue.
    const int index = followUps.TargetIndex(id);
    if (index < 0 || static_cast<size_t>(index) >= mFollowUpWaiting.size() ||
        mFollowUpWaiting[static_cast<size_t>(index)] == 0)
        return;
    // The mark is cleared only after a successful push, so after a full queue the host's next
    // value tries again.
    if (mFollowUpQueue.Push({id, value, true, mFollowUpBlocks.load(std::memory_order_relaxed)}))
        mFollowUpWaiting[static_cast<size_t>(index)] = 0;
    else
        mDroppedFollowUps.fetch_add(1, std::memory_order_relaxed);
}

void ProcessDataManager::SetHostEditFollowUps(std::unique_ptr<const HostEditFollowUps> followUps)
{
    // The pointer is withdrawn before the table changes and published last, when the arrays beside
    // it have the new size. No block may run meanwhile: one that had already loaded the old
    // pointer would read a table destroyed here.
    mFollowUps.store(nullptr, std::memory_order_release);
    mFollowUpTable = std::move(followUps);
    mFollowUpWaiting.assign(mFollowUpTable != nullptr ? mFollowUpTable->TargetCount() : 0, 0);
    // make_unique sets the entries to zero, so no target starts with a record.
    mFollowUpHanded = mFollowUpTable != nullptr && mFollowUpTable->TargetCount() != 0
                          ? std::make_unique<std::atomic<uint64_t>[]>(mFollowUpTable->TargetCount())
                          : nullptr;
    // An empty table is not published, and SetUpParams then skips the follow-up steps altogether.
    if (mFollowUpTable != nullptr && !mFollowUpTable->Empty())
        mFollowUps.store(mFollowUpTable.get(), std::memory_order_release);
}

int ProcessDataManager::DrainHostEditFollowUps(bool all)
{
    // The block count first: every packet of the blocks it counts is in the queue.
    const uint64_t blocks = mFollowUpBlocks.load(std::memory_order_acquire);
    const uint64_t floor = mFollowUpFloor.load(std::memory_order_acquire);
    // Starts with the packets held back last time, so the list runs from oldest to newest and the
    // search for later words on a parameter covers both.
    std::vector<FollowUpPacket> packets;
    packets.swap(mFollowUpsHeld);
    FollowUpPacket packet;
    while (mFollowUpQueue.Pop(packet))
        packets.push_back(packet);
    if (const uint64_t dropped = mDroppedFollowUps.exchange(0))
        CLOG("parameters", LogLevel::Error, dropped,
             " values the engine set after host edits did not reach the controller");
    int handed = 0;
    for (auto it = packets.begin(); it != packets.end(); ++it)
    {
        // The last word on a parameter holds: a later follow-up value, or the host's own value.
        const ParamId id = it->mId;
        // With the packets A = 0.2, B = 0.5 and A = 0.7 from the host, the first gives way to the
        // third, the third needs no handing on because the host set it, and only B remains.
        if (it->mBlock < floor || it->mFromHost ||
            std::any_of(it + 1, packets.end(), [id](const FollowUpPacket& later) { return later.mId == id; }))
            continue;
        // A packet stamped 10 waits until the count has reached 13, which leaves time for a later
        // value to replace it. With all set, nothing is held back.
        if (!all && blocks < it->mBlock + 3)
        {
            mFollowUpsHeld.push_back(*it);
            continue;
        }
        if (mPeers != nullptr)
        {
            const int index = mFollowUpTable != nullptr ? mFollowUpTable->TargetIndex(id) : -1;
            // Stored before SetParamValue, so that a copy the host sends back already finds it.
            // The added one keeps the record from being 0 when the count and the value are both 0.
            if (index >= 0 && mFollowUpHanded != nullptr)
                mFollowUpHanded[static_cast<size_t>(index)].store(
                    (static_cast<uint64_t>(static_cast<uint32_t>(blocks) + 1ull) << 32) |
                        std::bit_cast<uint32_t>(it->mValue),
                    std::memory_order_release);
            mPeers->mParams.SetParamValue(ParamChangeSource::Internal, id, ParamValue(it->mValue));
        }
        ++handed;
    }
    return handed;
}

// Turns a controller position into the target's value and writes it to value. False means that the
// take-over holds the parameter where it is and the caller should drop the point.
bool ProcessDataManager::LearnedControllerValue(int32_t cc, int32_t channel, const JuceVelmoraLib::MidiAssignment& slot,
                                                ParamId target, float& value)
{
    const float x = value;
    // Negative when the assignment is inverted: with minimum 1 and maximum 0, a position of 0.25
    // gives 0.75.
    const float range = slot.mMax - slot.mMin;
    const float current = GetMirroredValue(target).value_or(0.0f);
    float scaled = range * x + slot.mMin;
    JuceVelmoraLib::IMidiConfigManager* const config = mMidiConfig.load(std::memory_order_acquire);
    if (slot.mTakeOverMode == 3 && config != nullptr)
        config->ApplyControllerValue(1, cc, channel, 3, scaled, scaled);
    if (slot.mRelative)
    {
        // A relative controller moves the current value by its distance from 0.503937. From 0.5
        // with range 1, a position of 0.6 leads to about 0.596. The limits are sorted first,
        // because an inverted assignment has its minimum above its maximum and std::clamp needs
        // them in order.
        value = std::clamp(current + (x - 0.503937f) * range, std::min(slot.mMin, slot.mMax),
                           std::max(slot.mMin, slot.mMax));
        return true;
    }
    if (slot.mTakeOverMode == 3)
    {
        value = scaled;
        return true;
    }
    // The take-over starts from the parameter's current value, so that is what value holds before
    // the call.
    value = current;
    return config != nullptr && config->ApplyControllerValue(1, cc, channel, slot.mTakeOverMode, scaled, value);
}

void ProcessDataManager::AddMappedDestinations(const MappingAudioView& view, const ParamDescriptor& source, ParamId id,
                                               float value, int32_t sampleOffset, ProcessDataWithBuffers& engine,
                                               uint32_t slot, PlugInHandler* handler)
{
    // The scratch lists belong to the slot, so slots set up on different threads do not write over
    // each other, and nothing is allocated for the evaluation.
    auto& scratch = mMappedScratch[slot];
    auto& copies = mBaseScratch[slot];
    BaseValueList bases {copies.data(), view.CopyBaseValues(copies.data(), copies.size()), copies.size()};
    const size_t count = view.EvaluateMacroOffline(id, value, MirrorValues(*this), bases, scratch.data(),
                                                   scratch.size());
    if (count == 0)
        return;
    // Each destination may need a second entry for the pre-processor. With 10 places free, five
    // destinations fit; with six, all are left out, so that a mapping is not applied in part.
    if (engine.GetFreeParameterChangeCount() < 2 * count)
    {
        CLOG("process", LogLevel::Error, "too many param messages in input, overflow, mappable param ", source.mName,
             " ignored");
        return;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const auto [destination, effective] = scratch[i];
        // Another slot's destinations follow in that slot's own block.
        if (GetParamSlot(destination) != slot)
            continue;
        const ParamDescriptor* descriptor = FindDescriptor(destination);
        // An untransmitted destination is still worth sending if it is the reverse of a parameter
        // that the engine has.
        if (descriptor == nullptr ||
            (descriptor->mTransmission == Transmission::NotTransmitted && descriptor->mReversedLinkMaster == -1))
            continue;
        AddParameterPacketOnAudioEngineQueue(engine, destination, effective, sampleOffset, slot, handler);
        UpdateValueMirror(destination, effective);
    }
}

// Adds one value to the engine's change list, or passes it on to where it belongs. True therefore
// means that the value was dealt with, not that this engine got a packet: it may have gone to
// another slot's ring, or be a program change, which has no engine parameter.
bool ProcessDataManager::AddParameterPacketOnAudioEngineQueue(ProcessDataWithBuffers& engine, ParamId id, float value,
                                                              int32_t sampleOffset, uint32_t currentSlot,
                                                              PlugInHandler* handler)
{
    if (mPlugInsManager == nullptr || handler == nullptr || currentSlot >= kSlotCount)
        return false;
    const ParamDescriptor* descriptor = FindDescriptor(id);
    if (descriptor == nullptr)
        return false;
    if (descriptor->mTransmission == Transmission::NotTransmitted)
    {
        // A reversed parameter drives its master with the complement: 0.3 is sent to the master as
        // 0.7. The call repeats the slot test, because the master's id decides where the value
        // goes.
        if (descriptor->mReversedLinkMaster != -1)
            return AddParameterPacketOnAudioEngineQueue(engine, static_cast<ParamId>(descriptor->mReversedLinkMaster),
                                                        1.0f - value, sampleOffset, currentSlot, handler);
        // The engine has no parameter for a program, and the host's value is not handed back: the controller
        // shows the program that loaded, which a value past the bank is not.
        return (descriptor->mVstFlags & VstFlags::ProgramChange) != 0;
    }
    const uint32_t targetSlot = GetParamSlot(id);
    if (targetSlot != currentSlot)
    {
        // The plain value is passed on; the target slot's SetUpParams converts it with its own
        // handler and keeps the sample offset.
        if (targetSlot < kSlotCount)
            mQueues->mParamForwardQueue[targetSlot].Push({id, value, sampleOffset});
        return true;
    }
    ParameterPacket packet {};
    if (!handler->CreateParameterPacket(*descriptor, value, packet))
    {
        CLOG("parameters", LogLevel::Error, "Failed to CreateParameterPacket for param : ", descriptor->mName);
        return false;
    }
    ParameterPacket* packets = engine.ParameterChangeStorage();
    // The pre-processor's copy follows directly with the same converted value and offset, so both
    // engines change at the same sample.
    const int copies = descriptor->mPreProcessorParamIndex ? 2 : 1;
    for (int copy = 0; copy < copies; ++copy)
    {
        if (engine.mParameterChangeCount >= ProcessDataWithBuffers::kParameterChangeCapacity)
        {
            CLOG("process", LogLevel::Error, "too many param messages in input, overflow, param ", descriptor->mName,
                 " ignored");
            break;
        }
        const int32_t engineId = copy == 0 ? packet.mId : *descriptor->mPreProcessorParamIndex;
        packets[engine.mParameterChangeCount++] = {engineId, sampleOffset, packet.mValue};
    }
    return true;
}

// Has to run after SetUpParams for the same slot, which stores the channel mode commands sent here
// and updates the mirror that the channel is read from.
void ProcessDataManager::SetUpMidi(ProcessDataWithBuffers& engine, Steinberg::Vst::ProcessData& host, uint32_t slot,
                                   PlugInHandler* handler, int32_t* transitionPhase)
{
    // Channel value 0 is used when the parameter or its mirrored value is missing.
    int32_t selected = 0;
    if (mMidiChannelParam)
        if (const std::optional<float> value = GetMirroredValue(*mMidiChannelParam))
            selected = EngineMidiInput::SelectedMidiChannel(*value);
    if (mPlugInsManager)
        mMidiInput.SetSmoothTransitions(mPlugInsManager->GetPresetTransitionKind() != 0);
    mMidiInput.SetUpMidi(engine, host.inputEvents, slot, handler, transitionPhase, selected);
    if (slot != 0)
        return;
    // The commands are added behind the host's own events but carry the sample offsets of their
    // points. Only slot 0 sends them, as only its parameter pass collects them.
    for (uint32_t i = 0; i < mChannelModeCount; ++i)
        mMidiInput.PushMidiPacketToEngine(slot, handler, engine, mChannelModeEvents[i], transitionPhase, true);
    // Emptied after sending, so that a command is not repeated in the next block.
    mChannelModeCount = 0;
}

// Builds a Control Change on the first channel with value 0. When the array is full a further
// command is left out.
void ProcessDataManager::QueueChannelMode(uint8_t controller, int32_t sampleOffset)
{
    if (mChannelModeCount < mChannelModeEvents.size())
        mChannelModeEvents[mChannelModeCount++] = MidiPacket {0xB0, controller, 0, 0, sampleOffset, 3};
}

// ---------------------------------------------------------------------------------------------------------
// Output tear-down

void ProcessDataManager::OnBeforeMidiOutput(uint32_t, ProcessDataWithBuffers&, Steinberg::Vst::ProcessData&) {}

// Collects the engine's results after it has run. Without outputs, its messages, values and
// feedback are discarded, but the spent input messages still go to the garbage ring, and slot 0
// still reports its notes.
bool ProcessDataManager::TearDownVelmoraProcessData(ProcessDataWithBuffers& engine, Steinberg::Vst::ProcessData& host,
                                                    uint32_t slot, PlugInHandler* handler, bool withOutputs)
{
    if (slot >= kSlotCount)
    {
        CLOG("process", LogLevel::Error, "Wrong slot id in TearDownVelmoraProcessData: ", slot);
        return false;
    }
    const InstrumentParamDesc* description = SlotDescription(slot);
    if (description == nullptr)
    {
        const int32_t instrument = mSlotInstrumentIds[slot].load();
        // The catalogue's record: its name is read in place, nothing is copied on the audio thread.
        const std::string& name =
            JuceVelmoraLib::InstrumentCatalog::Get(instrument < 0 ? 0u : static_cast<uint32_t>(instrument)).name;
        CLOG("process", LogLevel::Error, "Wrong InstrumentId in TearDownVelmoraProcessData: ", name);
        return false;
    }
    QueueBlock& queues = *mQueues;
    // The description knows engine ids without a slot, so the slot's stride is added: a parameter
    // stored as 12 becomes 12 + 2 * kParamSlotStride in slot 2.
    const auto toParamId = [&](int32_t engineId, ParamId& out) {
        const auto found = description->mEngineIndexToParam.find(engineId);
        if (found == description->mEngineIndexToParam.end())
        {
            CLOG("parameters", LogLevel::Error,
                 "Audio Engine parameter not found on processor (ProcessorParamId =", engineId, ")");
            return false;
        }
        out = found->second + slot * kParamSlotStride;
        return true;
    };

    if (withOutputs && engine.mOutputDataCount > 0 && engine.mOutputData != nullptr)
    {
        uint32_t count = engine.mOutputDataCount;
        if (count > 512)
        {
            CLOG("process", LogLevel::Error, "overflow too many output messages");
            count = 512;
        }
        MessagePool& pool = queues.mMessagePools[slot];
        OverflowMessagePool& overflow = queues.mOverflowPools[slot];
        auto& ring = queues.mMessageOutputQueue[slot];
        for (uint32_t i = 0; i < count; ++i)
        {
            const DataMessage& out = engine.mOutputData[i];
            ParamId id = kNoParamId;
            if (!toParamId(out.mId, id))
                continue;
            // Tested before a pool block is taken, since a block without a place in the ring could
            // not be handed over. This side is the ring's only producer, so the room seen here is
            // still there at the push below.
            if (ring.Size() >= ring.kCapacity)
            {
                mDroppedOutputMessages.fetch_add(1);
                continue;
            }
            void* bytes = pool.Allocate(out.mSize);
            // The tag goes with the message and later tells CheckPoppedMessage and
            // ReleaseOutputMessage which pool to use.
            uint32_t tag = MessagePool::kPooledTag;
            if (bytes == nullptr)
            {
                // A parameter that may lose messages gives them up here; the others take the second pool.
                // Nothing is allocated on this thread: what neither pool holds is dropped and counted.
                const ParamDescriptor* descriptor = FindDescriptor(id);
                if (descriptor != nullptr && descriptor->mCanLoseMessageFromProcessor)
                    continue;
                bytes = overflow.Allocate(out.mSize);
                tag = OverflowMessagePool::kPooledTag;
                if (bytes == nullptr)
                {
                    mDroppedOutputMessages.fetch_add(1);
                    continue;
                }
            }
            if (out.mSize > 0 && out.mData != nullptr)
                std::memcpy(bytes, out.mData, out.mSize);
            ring.Push({static_cast<int32_t>(id), tag, out.mSize, bytes});
        }
    }
    engine.mOutputDataCount = 0;

    IOutputMidiAudioSide* const outputMidi = mOutputMidi.load(std::memory_order_acquire);
    bool midiPushed = false;
    // After an overflow the slot's values are skipped until a drain lowers the flag, so that a
    // full ring does not cost an attempt and a log line for each block.
    if (withOutputs && !mOutputOverflow[slot].load() && engine.mOutputParameterChanges != nullptr)
    {
        for (uint32_t i = 0; i < engine.mOutputParameterChangeCount; ++i)
        {
            const ParameterPacket& change = engine.mOutputParameterChanges[i];
            ParamId id = kNoParamId;
            if (!toParamId(change.mId, id))
                continue;
            const ParamDescriptor* descriptor = FindDescriptor(id);
            if (descriptor == nullptr)
                continue;
            // The number of steps must come from the processor that owns the parameter, as it
            // decides how the engine's value is scaled back to the parameter's range.
            const int valueCount = descriptor->mTransmission == Transmission::ToPreProcessor
                                       ? handler->GetPreProcessorValueCount(change.mId)
                                       : handler->GetProcessorValueCount(change.mId);
            const float value = PlugInHandler::ScaleIProcessorValueToParam(*descriptor, change.mValue, valueCount);
            if (!AddParameterPacketOnOutputQueue({id, 0, value}, slot))
            {
                mOutputOverflow[slot].store(true);
                break;
            }
            // The call stands before midiPushed in the expression; the other way round, the ||
            // would skip it once something had been pushed.
            if (outputMidi != nullptr && (descriptor->mFlags & ParamFlags::RealtimeMidi) != 0)
                midiPushed = outputMidi->AddParameterPacketOnAudioMidiOutputQueue(
                                 {static_cast<int32_t>(id), 0, value, 0}) ||
                             midiPushed;
        }
    }
    engine.mOutputParameterChangeCount = 0;

    // Done whatever withOutputs says, because these blocks came from malloc and only the drain
    // frees them. SetUpParams has made sure that the ring has room.
    for (uint32_t i = 0; i < engine.mDataParameterChangeCount; ++i)
        queues.mMessageGarbageQueue[slot].Push(engine.mDataParameterChanges[i]);
    engine.mDataParameterChangeCount = 0;

    if (withOutputs)
    {
        auto& streams = queues.mFeedbackStreams[slot];
        // With fewer streams than engine buffers nothing is written, so the loop below can index
        // the streams by buffer.
        if (streams.size() < engine.mAuxOutputCount)
        {
            CLOG("param", LogLevel::Error, "Too many feedback streams in the engine");
        }
        else if (engine.mAuxOutputs != nullptr)
        {
            for (uint32_t i = 0; i < engine.mAuxOutputCount; ++i)
                if (engine.mAuxOutputs[i] != nullptr)
                    streams[i]->Write(engine.mAuxOutputs[i], engine.mNumSamples);
        }
    }

    if (host.outputEvents != nullptr && mMidiOutputEnabled.load(std::memory_order_relaxed) && mMidiOutputMode != 0)
        SendMidiToHost(slot, engine, host);

    // Slot 0's block is needed beside the slot's own, because a part's notes are also shown on
    // slot 0's keyboard.
    if ((withOutputs || slot == 0) && mNoteBlocks[0] && mNoteBlocks[slot])
    {
        // The table is shared by the slots' passes and holds one entry per note, so entries of an
        // earlier pass have to be cleared first.
        for (NoteFeedback& entry : mNoteFeedback)
            entry.mId = kNoParamId;
        midiPushed = CollectEngineNotes(slot, engine.mMidiOutput, engine.mMidiOutput ? engine.mMidiOutputCount : 0,
                                        outputMidi) ||
                     midiPushed;
        // Collected second, so for a note found in both lists the event the engine received
        // replaces the one it produced. A note struck and released within one block ends as a
        // single 0.
        midiPushed = CollectEngineNotes(slot, engine.mMidiEvents, engine.mMidiEvents ? engine.mMidiEventCount : 0,
                                        outputMidi) ||
                     midiPushed;
        for (uint32_t note = 0; note < kNoteCount; ++note)
        {
            const NoteFeedback& entry = mNoteFeedback[note];
            if (entry.mId == kNoParamId)
                continue;
            AddParameterPacketOnOutputQueue({entry.mId, 0, entry.mValue}, slot);
            // Note 60 in slot 1 is sent twice: as slot 1's own note id, and as the id of note 60
            // in slot 0's block.
            if (slot != 0)
                AddParameterPacketOnOutputQueue({*mNoteBlocks[0] + note, 0, entry.mValue}, slot);
        }
    }
    // One signal covers whatever was pushed above. The flag is raised only by calls on outputMidi,
    // so the pointer is not null here.
    if (midiPushed)
        outputMidi->SignalDataReady();
    return true;
}

// Output mode 3 sends nothing, mode 1 sends for slot 0 only, and a slot with route 2 stays silent
// in each mode.
void ProcessDataManager::SendMidiToHost(uint32_t slot, ProcessDataWithBuffers& engine,
                                        Steinberg::Vst::ProcessData& host)
{
    OnBeforeMidiOutput(slot, engine, host);
    if (mMidiOutputMode == 3 || (mMidiOutputMode == 1 && slot != 0) || mSlotRoutes[slot].mRoute == 2)
        return;
    // Echoing sends the events the engine received; otherwise the events it produced are sent.
    const bool echo = mMidiOutputMode == 1 || mSlotRoutes[slot].mRoute == 0;
    const MidiPacket* packets = echo ? engine.mMidiEvents : engine.mMidiOutput;
    const uint32_t count = echo ? engine.mMidiEventCount : engine.mMidiOutputCount;
    if (packets == nullptr)
        return;
    const std::optional<uint8_t>& route = mSlotRoutes[slot].mChannel;
    // A part's own channel comes first, then the global one, and without either the packets keep
    // theirs. Slot 0 ignores a channel in its own route.
    const int channel = slot != 0 && route.has_value() ? *route
                        : mGlobalChannel.has_value()   ? *mGlobalChannel
                                                       : EngineMidiInput::kNoChannelOverride;
    for (uint32_t i = 0; i < count; ++i)
    {
        Steinberg::Vst::Event event {};
        // Packets that have no matching host event are left out.
        if (EngineMidiInput::EngineMIDIPacketToSteinbergEvent(packets[i], event, channel))
            host.outputEvents->addEvent(event);
    }
}

// Notes the last state of each key for the feedback and, while forwarding is on, passes the events
// to the MIDI output. The answer is true if at least one was pushed, so without forwarding it is
// false.
bool ProcessDataManager::CollectEngineNotes(uint32_t slot, const MidiPacket* packets, uint32_t count,
                                            IOutputMidiAudioSide* outputMidi)
{
    if (slot >= kSlotCount || !mNoteBlocks[slot] || packets == nullptr)
        return false;
    const bool forwarding = outputMidi != nullptr && outputMidi->IsForwardEnabled();
    const bool notesOneByOne = forwarding && outputMidi->GetForwardMode() == 1;
    // Looked up once and kept until ApplySlotSetUp clears it. The first entry of the controller's
    // list is used, moved into the slot's id range.
    if (forwarding && !mPolyPressureParams[slot])
        if (const InstrumentParamDesc* description = SlotDescription(slot))
        {
            const auto found = description->mMidiChannelParams.find(kPolyPressureController);
            if (found != description->mMidiChannelParams.end() && !found->second.empty() && found->second.front())
                mPolyPressureParams[slot] = *found->second.front() + slot * kParamSlotStride;
        }

    bool pushed = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const MidiPacket& packet = packets[i];
        if (IsNoteOn(packet) || IsNoteOff(packet))
        {
            const uint8_t note = packet.mData1 & 0x7F;
            // Velocity 100 becomes about 0.787, and a release is 0 whatever its release velocity
            // says.
            const float value = IsNoteOff(packet) ? 0.0f : static_cast<float>(packet.mData2) / 127.0f;
            const NoteFeedback entry {*mNoteBlocks[slot] + note, 0, value, packet.mStatus & 15};
            mNoteFeedback[note] = entry;
            if (!forwarding)
                continue;
            pushed = outputMidi->AddParameterPacketOnAudioMidiOutputQueue(
                         {static_cast<int32_t>(entry.mId), 0, entry.mValue, entry.mChannel}) ||
                     pushed;
            // Mode 1 adds the note itself beside its parameter value, with the velocity scaled
            // back to 0..127.
            if (notesOneByOne)
                pushed = outputMidi->AddMidiNoteOnAudioMidiOutputQueue(note, static_cast<uint8_t>(value * 127.0f),
                                                                       value > 0.0f ? 1 : 0, static_cast<uint8_t>(slot),
                                                                       static_cast<uint8_t>(entry.mChannel)) ||
                         pushed;
        }
        else if ((packet.mStatus & 0xF0) == 0xA0 && forwarding && mPolyPressureParams[slot])
        {
            // The value is the pressure, and the last field carries the note number where a note's
            // packet carries its channel.
            pushed = outputMidi->AddParameterPacketOnAudioMidiOutputQueue(
                         {static_cast<int32_t>(*mPolyPressureParams[slot]), 0,
                          static_cast<float>(packet.mData2 & 0x7F) / 127.0f, packet.mData1 & 0x7F}) ||
                     pushed;
        }
    }
    return pushed;
}
} // namespace WrapperLib
