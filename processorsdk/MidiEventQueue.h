#pragma once

#include <cstddef>
#include <cstdint>

namespace dsp
{
// One MIDI message inside the DSP library: when it happens in the block and its three bytes.
struct MIDIEvent
{
    int32_t mSampleOffset;
    uint8_t mStatus;
    uint8_t mData1;
    uint8_t mData2;
    uint8_t mReserved;
};

static_assert(sizeof(MIDIEvent) == 8);
static_assert(offsetof(MIDIEvent, mSampleOffset) == 0);
static_assert(offsetof(MIDIEvent, mStatus) == 4);
static_assert(offsetof(MIDIEvent, mData1) == 5);
static_assert(offsetof(MIDIEvent, mData2) == 6);

// An entry of a MIDI event queue: the kind of the entry and the event.
struct MIDIQueueEntry
{
    static constexpr int32_t kKindMidiMessage = 1;

    int32_t mKind;
    MIDIEvent mEvent;
};

static_assert(sizeof(MIDIQueueEntry) == 12);
static_assert(offsetof(MIDIQueueEntry, mKind) == 0);
static_assert(offsetof(MIDIQueueEntry, mEvent) == 4);

// A count and a fixed array of entries; a full queue drops new entries.
struct MIDIEventQueue
{
    static constexpr uint32_t kCapacity = 256;

    uint32_t mCount;
    MIDIQueueEntry mEntries[kCapacity];

    void Clear() noexcept { mCount = 0; }
    bool IsFull() const noexcept { return mCount >= kCapacity; }

    // Appends the entry; false (and nothing written) when the queue is full.
    bool Push(const MIDIQueueEntry& entry) noexcept
    {
        if (mCount >= kCapacity)
            return false;
        mEntries[mCount++] = entry;
        return true;
    }

    // Appends a MIDI message entry.
    bool PushMessage(int32_t sampleOffset, uint8_t status, uint8_t data1, uint8_t data2) noexcept
    {
        return Push(
            MIDIQueueEntry {MIDIQueueEntry::kKindMidiMessage, MIDIEvent {sampleOffset, status, data1, data2, 0}});
    }

    const MIDIQueueEntry* begin() const noexcept { return mEntries; }
    const MIDIQueueEntry* end() const noexcept { return mEntries + (mCount < kCapacity ? mCount : kCapacity); }
};

static_assert(sizeof(MIDIEventQueue) == 4 + 256 * 12);
static_assert(offsetof(MIDIEventQueue, mEntries) == 4);
} // namespace dsp
