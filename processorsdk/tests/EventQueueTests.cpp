/*
 * Fills two fixed-capacity queues past their limit and checks that the entry too many is refused
 * while the earlier ones stay. The MIDI queue is then read in place, the output queue through
 * Take, which hands out a list and empties the queue.
 */
#include "processorsdk/MidiEventQueue.h"
#include "processorsdk/tools/OutputPacketManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

TEST(MidiEventQueue, AFullQueueRefusesNewEntriesAndKeepsWhatItHolds)
{
    auto queue = std::make_unique<dsp::MIDIEventQueue>();
    queue->Clear();
    EXPECT_EQ(queue->begin(), queue->end());
    for (uint32_t i = 0; i < dsp::MIDIEventQueue::kCapacity; ++i)
        ASSERT_TRUE(queue->PushMessage(static_cast<int32_t>(i), 0x90, 60, 100));
    EXPECT_TRUE(queue->IsFull());
    EXPECT_FALSE(queue->PushMessage(7, 0x80, 60, 0));
    EXPECT_EQ(queue->mCount, dsp::MIDIEventQueue::kCapacity);
    EXPECT_EQ(queue->end() - queue->begin(), static_cast<std::ptrdiff_t>(dsp::MIDIEventQueue::kCapacity));
    // Offsets equal indices here, so 255 in the last slot shows that the refused message with
    // offset 7 overwrote nothing.
    EXPECT_EQ(queue->mEntries[255].mEvent.mSampleOffset, 255);
    EXPECT_EQ(queue->mEntries[0].mKind, dsp::MIDIQueueEntry::kKindMidiMessage);

    // A count past the capacity (a damaged queue from outside) never walks past the array.
    queue->mCount = dsp::MIDIEventQueue::kCapacity + 5;
    // With mCount at 261, end() still stops at entry 256.
    EXPECT_EQ(queue->end(), queue->mEntries + dsp::MIDIEventQueue::kCapacity);
}

TEST(OutputPacketManager, TakeHandsOutTheRecordsOnceAndEmptiesTheQueue)
{
    OutputPacketManager<Processor::ParameterChange, 2> queue;
    EXPECT_EQ(queue[0].mId, -1); // the empty record
    const Processor::ParameterChange stale {};
    // Starts non-null, so the null seen after Take on an empty queue must have been written by
    // Take.
    const Processor::ParameterChange* list = &stale;
    EXPECT_EQ(queue.Take(&list), 0u);
    EXPECT_EQ(list, nullptr);

    EXPECT_TRUE(queue.Push({4, 0, 0.25f}));
    EXPECT_TRUE(queue.Push({9, 0, 0.5f}));
    EXPECT_TRUE(queue.IsFull());
    EXPECT_FALSE(queue.Push({11, 0, 1.0f})); // dropped, the first two stay
    ASSERT_EQ(queue.Take(&list), 2u);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].mId, 4);
    EXPECT_EQ(list[1].mId, 9);
    EXPECT_FLOAT_EQ(list[1].mValue, 0.5f);
    EXPECT_TRUE(queue.IsEmpty());
    // The count of the last Take outlives the emptying of the queue.
    EXPECT_EQ(queue.TakeCount(), 2u);
}
