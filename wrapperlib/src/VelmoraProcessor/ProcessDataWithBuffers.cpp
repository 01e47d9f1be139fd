/*
 * Backs the engine's process record with one block of zeroed pages that holds the records of its
 * MIDI, data and parameter lists. The constructor points the record's lists into that block, and
 * writers reach the same arrays through the storage accessors, so filling a list means writing
 * there and raising the matching count in the record. The MIDI output and slot lists are wired in
 * RestoreOutputLists instead, so that they can be wired again before an engine run.
 */
#include "wrapperlib/src/VelmoraProcessor/ProcessDataWithBuffers.h"

#include "basictools/CLog.h"
#include "platform/ProcessMemory.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace WrapperLib
{
struct ProcessDataWithBuffers::Storage
{
    DataMessage mDataMessages[kDataMessageCapacity];
    MidiPacket mMidiEvents[kMidiInputCapacity];
    MidiPacket mMidiOutput[kMidiOutputCapacity];
    MidiPacket mSlotMidiOutput[kSlotMidiOutputListCount][kSlotMidiOutputCapacity];
    Processor::MidiPortOutput mSlotHeaders[kSlotMidiOutputListCount];
    // The record takes its slot lists as an array of pointers, hence this array beside the
    // headers. The constructor fills it once; RestoreOutputLists rewrites the headers but not
    // these pointers.
    Processor::MidiPortOutput* mSlotHeaderPointers[kSlotMidiOutputListCount];
    ParameterPacket mParameterChanges[kParameterChangeCapacity];
    ParameterPacket mOutputParameterChanges[kOutputParameterChangeCapacity];
};

ProcessDataWithBuffers::Storage* ProcessDataWithBuffers::MakeStorage()
{
    // Zero bytes are a valid Storage (arrays of plain records and null pointers), so fresh pages of the system
    // are used as they are and stay untouched until a list fills them. They come straight from the system: the
    // allocator could hand out freed memory of its heap, which it must clear and so make resident.
    static_assert(std::is_trivially_default_constructible_v<Storage> && std::is_trivially_destructible_v<Storage>);
    void* memory = platform::AllocateZeroedPages(sizeof(Storage));
    if (memory == nullptr)
        throw std::bad_alloc();
    return static_cast<Storage*>(memory);
}

void ProcessDataWithBuffers::FreeStorage::operator()(Storage* storage) const
{
    // The size has to be the one MakeStorage asked for.
    platform::FreeZeroedPages(storage, sizeof(Storage));
}

// The base is value-initialised before the storage is made, so fields that are not assigned below
// start from defined values.
ProcessDataWithBuffers::ProcessDataWithBuffers() : Processor::ProcessData {}, mStorage(MakeStorage())
{
    mLegacySampleRate = 44100.0f;
    mLegacyTempo = 120.0f;
    mSampleRate = 44100.0f;
    mTempo = 120.0f;

    mMidiEvents = mStorage->mMidiEvents;
    mParameterChanges = mStorage->mParameterChanges;
    mDataParameterChanges = mStorage->mDataMessages;
    mOutputParameterChanges = mStorage->mOutputParameterChanges;
    mMidiPortOutputs = mStorage->mSlotHeaderPointers;
    for (uint32_t i = 0; i < kSlotMidiOutputListCount; ++i)
        mStorage->mSlotHeaderPointers[i] = &mStorage->mSlotHeaders[i];
    RestoreOutputLists();
}

ProcessDataWithBuffers::~ProcessDataWithBuffers() = default;

void ProcessDataWithBuffers::SetSlotMidiOutputCount(uint32_t count)
{
    if (count > kSlotMidiOutputListCount)
        CLOG("midi", LogLevel::Error, "The engine requires ", count,
             " slot midi outputs, but ProcessDataWithBuffers supports a maximum of ", kSlotMidiOutputListCount);
    // The count is stored as given, even above four, so code that walks the slots must clamp it as
    // the loop below does. With a count of 6, headers 0 to 3 are emptied.
    mMidiPortOutputCount = count;
    mMidiOutputCount = 0;
    for (uint32_t i = 0; i < std::min(count, kSlotMidiOutputListCount); ++i)
        mStorage->mSlotHeaders[i].mCount = 0;
}

std::optional<std::pair<Processor::MidiPortOutput*, uint32_t>>
ProcessDataWithBuffers::GetSlotMidiOutputList(uint32_t index)
{
    // Both limits are needed because the stored count may exceed the array: with a count of 6,
    // index 4 passes the first test and is stopped by the second.
    if (index >= mMidiPortOutputCount || index >= kSlotMidiOutputListCount)
    {
        CLOG("midi", LogLevel::Error, "Trying to access a midi output buffer for an unknown slot");
        return std::nullopt;
    }
    return std::make_pair(&mStorage->mSlotHeaders[index], kSlotMidiOutputCapacity);
}

uint32_t ProcessDataWithBuffers::GetFreeParameterChangeCount() const
{
    // The numbers are unsigned, so subtracting a count above the capacity would wrap to a huge
    // result. A count of 16380 leaves 4.
    return mParameterChangeCount >= kParameterChangeCapacity ? 0 : kParameterChangeCapacity - mParameterChangeCount;
}

void ProcessDataWithBuffers::RestoreOutputLists()
{
    mMidiOutput = mStorage->mMidiOutput;
    mMidiOutputCount = 0;
    // The headers are reset whatever the current slot count is, so raising the count later exposes
    // no stale packets.
    for (uint32_t i = 0; i < kSlotMidiOutputListCount; ++i)
    {
        mStorage->mSlotHeaders[i].mCount = 0;
        mStorage->mSlotHeaders[i].mPackets = mStorage->mSlotMidiOutput[i];
    }
}

ParameterPacket* ProcessDataWithBuffers::ParameterChangeStorage()
{
    return mStorage->mParameterChanges;
}

MidiPacket* ProcessDataWithBuffers::MidiEventStorage()
{
    return mStorage->mMidiEvents;
}

DataMessage* ProcessDataWithBuffers::DataMessageStorage()
{
    return mStorage->mDataMessages;
}

MidiPacket* ProcessDataWithBuffers::MidiOutputStorage()
{
    return mStorage->mMidiOutput;
}

MidiPacket* ProcessDataWithBuffers::SlotMidiOutputStorage(uint32_t index)
{
    // Tests against the four arrays alone, not the record's current slot count, and gives null
    // without logging.
    return index < kSlotMidiOutputListCount ? mStorage->mSlotMidiOutput[index] : nullptr;
}

ParameterPacket* ProcessDataWithBuffers::OutputParameterChangeStorage()
{
    return mStorage->mOutputParameterChanges;
}
} // namespace WrapperLib
