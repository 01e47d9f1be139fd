/*
 * Exercises the queues, message pools and audio history buffers that ProcessDataManager keeps per
 * slot, from single rings up to the manager's own calls. Small builders make elements that carry
 * their sequence number in a field, so one capacity check serves rings of different element types.
 * Where two sides are involved, a second thread takes the producing or audio role, and the test
 * thread joins it before it judges the final state or releases memory. Pool blocks are released in
 * the order they were handed out, and the expected positions follow from that order.
 */
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"
#include "testkit/LogCapture.h"
#include "testkit/CountingAllocator.h"
#include "testkit/ResidentPages.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

using WrapperLib::AudioHistoryBuffer;
using WrapperLib::DataMessage;
using WrapperLib::MessagePool;
using WrapperLib::MidiPacket;
using WrapperLib::ProcessDataManager;
using WrapperLib::SpscRing;

namespace
{
// Fills the ring with sequenced elements, expects exactly N to fit and the refused push to change nothing.
template <typename Ring, typename Make, typename Seq>
void ExpectCapacity(Ring& ring, std::size_t expected, Make make, Seq seq)
{
    // A failed ASSERT leaves only this helper, so the calling test still goes on to its next
    // queue.
    for (std::size_t i = 0; i < expected; ++i)
        ASSERT_TRUE(ring.Push(make(i))) << i;
    // The refused element carries the number expected, one past the last stored. Had it
    // overwritten the oldest entry, the drain below would not start at 0.
    EXPECT_FALSE(ring.Push(make(expected)));
    EXPECT_EQ(ring.Size(), expected);
    for (std::size_t i = 0; i < expected; ++i)
    {
        typename std::decay_t<decltype(make(0))> out {};
        ASSERT_TRUE(ring.Pop(out));
        ASSERT_EQ(seq(out), i);
    }
    // After exactly expected pops one more must fail, which also shows that the ring is handed
    // back empty.
    typename std::decay_t<decltype(make(0))> out {};
    EXPECT_FALSE(ring.Pop(out));
}

// The sequence number travels in the id. The data pointer is null, so these messages own no memory
// and can be popped and forgotten.
DataMessage MakeMessage(std::size_t i)
{
    return DataMessage {static_cast<int32_t>(i), 0, 0, nullptr};
}
std::size_t MessageSeq(const DataMessage& m)
{
    return static_cast<std::size_t>(m.mId);
}
// The sequence number goes into the 32-bit sample offset, because the capacity check counts to
// 1024 and a MIDI data byte cannot hold that.
MidiPacket MakeMidi(std::size_t i)
{
    return MidiPacket {0x90, 1, 2, 0, static_cast<int32_t>(i), 3};
}
std::size_t MidiSeq(const MidiPacket& m)
{
    return static_cast<std::size_t>(m.mSampleOffset);
}

// Neighbouring samples differ by exactly 1, so a lost, repeated or shifted sample changes the
// values that follow. The largest values used here, about 70000, are still exact in a float.
std::vector<float> Ramp(std::size_t count, float start)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = start + static_cast<float>(i);
    return samples;
}
} // namespace

TEST(ProcessDataManagerTest, EveryQueueHoldsItsCapacityAndRefusesTheNextPush)
{
    ProcessDataManager manager;
    auto& q = manager.GetQueues();
    // Slots 0 and 3 are the two ends of the valid range; slot 4 is already refused in the bad slot
    // test.
    for (uint32_t slot : {0u, 3u})
    {
        SCOPED_TRACE(slot);
        ExpectCapacity(q.mMessageInputQueue[slot], 4096, MakeMessage, MessageSeq);
        ExpectCapacity(q.mMessageOutputQueue[slot], 512, MakeMessage, MessageSeq);
        ExpectCapacity(q.mMessageGarbageQueue[slot], 4096, MakeMessage, MessageSeq);
        ExpectCapacity(q.mUIMidiQueue[slot], 1024, MakeMidi, MidiSeq);
        ExpectCapacity(q.mDeferredMidiQueue[slot], 1024, MakeMidi, MidiSeq);
        ExpectCapacity(
            q.mParamInputQueue[slot], 16384,
            [](std::size_t i) {
                return ProcessDataManager::ParamInputPacket {87, static_cast<uint32_t>(i), 0.5f};
            },
            [](const ProcessDataManager::ParamInputPacket& p) { return static_cast<std::size_t>(p.mParamId); });
        // A forward packet carries its number in the sample offset, the other two parameter
        // packets in the parameter id. The extractor passed along has to read the same field that
        // the builder filled.
        ExpectCapacity(
            q.mParamForwardQueue[slot], 1792,
            [](std::size_t i) {
                return ProcessDataManager::ParamForwardPacket {1, 0.5f, static_cast<int32_t>(i)};
            },
            [](const ProcessDataManager::ParamForwardPacket& p) { return static_cast<std::size_t>(p.mSampleOffset); });
        ExpectCapacity(
            q.mParamOutputQueue[slot], 4096,
            [](std::size_t i) {
                return ProcessDataManager::ParamOutputPacket {static_cast<uint32_t>(i), 0, 0.5f};
            },
            [](const ProcessDataManager::ParamOutputPacket& p) { return static_cast<std::size_t>(p.mParamId); });
    }
}

// Pushes and pops of changing counts move the ring's start through its places while a running
// counter checks the order. The drain to two elements at the end of a round leaves room for the
// next round's five at most. In round 8 four go in and one comes out, the drain leaves 2, and
// round 9 adds 5, which fills the ring to exactly 7.
TEST(SpscRingTest, OrderIsKeptAcrossManyWraps)
{
    SpscRing<int, 7> ring;
    int next = 0;
    int expected = 0;
    for (int round = 0; round < 200; ++round)
    {
        const int pushes = 1 + round % 5; // the ring never holds more than 7
        for (int i = 0; i < pushes; ++i)
            ASSERT_TRUE(ring.Push(next++));
        // Limited to what is stored, because the pop count of a round can exceed it: round 7
        // pushes 3 into an empty ring but would pop 4.
        const int pops = std::min<int>(static_cast<int>(ring.Size()), 1 + round % 4);
        for (int i = 0; i < pops; ++i)
        {
            int out = -1;
            ASSERT_TRUE(ring.Pop(out));
            ASSERT_EQ(out, expected++);
        }
        while (ring.Size() > 2)
        {
            int out = -1;
            ASSERT_TRUE(ring.Pop(out));
            ASSERT_EQ(out, expected++);
        }
    }
    int out = -1;
    // Empties what the last round left, so that the final comparison covers all pushed numbers and
    // not just those popped in the loop.
    while (ring.Pop(out))
        ASSERT_EQ(out, expected++);
    EXPECT_EQ(expected, next);
}

// One thread pushes and one pops, the only sharing an SPSC ring allows. 300000 items through 1792
// places wrap the ring more than 160 times, so both the full and the empty case can occur while
// the threads race.
TEST(SpscRingTest, TwoThreadsMoveEveryItemExactlyOnceInOrder)
{
    constexpr int32_t kItems = 300000;
    ProcessDataManager manager;
    auto& ring = manager.GetQueues().mParamForwardQueue[2];
    // Bounds the wait for a lost item: without it the consumer would wait forever for a count it
    // cannot reach. The clock is looked at only when a pop finds nothing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Tells the producer to stop when the consumer gives up. Otherwise it would go on retrying
    // against a full ring and the join below would not return.
    std::atomic<bool> timedOut {false};

    std::thread producer([&] {
        for (int32_t i = 0; i < kItems && !timedOut.load();)
        {
            // The counter advances only on a successful push, so a refused item is offered again
            // and none is skipped.
            if (ring.Push({static_cast<uint32_t>(i), static_cast<float>(i), i}))
                ++i;
            else
                std::this_thread::yield();
        }
    });

    int32_t received = 0;
    bool ordered = true;
    while (received < kItems)
    {
        ProcessDataManager::ParamForwardPacket packet {};
        if (ring.Pop(packet))
        {
            // Two fields of the packet are compared with the expected number, so an element read
            // while only partly written is noticed as well as one out of order.
            ordered = ordered && packet.mSampleOffset == received && packet.mParamId == static_cast<uint32_t>(received);
            ++received;
        }
        else if (std::chrono::steady_clock::now() > deadline)
        {
            timedOut = true;
            break;
        }
        else
        {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_FALSE(timedOut.load());
    EXPECT_TRUE(ordered);
    EXPECT_EQ(received, kItems);
    EXPECT_TRUE(ring.IsEmpty());
}

// Fills slot 1 to its 4096 places without a log line, then expects the next packet to be refused
// with a single error and the stored ones to stay as they were.
TEST(ProcessDataManagerTest, FullParameterOutputQueueLogsAndDrops)
{
    testkit::LogCapture capture("parameters debug\n");
    ProcessDataManager manager;
    for (uint32_t i = 0; i < 4096; ++i)
        ASSERT_TRUE(manager.AddParameterPacketOnOutputQueue({i, 0, 1.0f}, 1));
    EXPECT_TRUE(capture.Starting("No more space").empty());

    EXPECT_FALSE(manager.AddParameterPacketOnOutputQueue({9999, 0, 1.0f}, 1));
    const auto lines = capture.Starting("No more space");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "No more space available in the parameter output queue");
    EXPECT_EQ(lines[0].category, "parameters");
    EXPECT_EQ(lines[0].level, "error");

    ProcessDataManager::ParamOutputPacket last {};
    // Drains the queue and keeps the last element popped. This relies on a failed Pop leaving its
    // argument untouched.
    while (manager.GetQueues().mParamOutputQueue[1].Pop(last))
    {
    }
    EXPECT_EQ(last.mParamId, 4095u); // the refused value never entered
    // Once drained, the queue takes values again, so a refusal has no lasting effect.
    EXPECT_TRUE(manager.AddParameterPacketOnOutputQueue({1, 0, 1.0f}, 1));
}

// Slots run from 0 to 3, so 4 is the first bad one and 7 lies well past the end. The four calls
// below must return without touching a queue, and three log lines with the class prefix are
// expected from them.
TEST(ProcessDataManagerTest, BadSlotIsLoggedAndRefused)
{
    testkit::LogCapture capture("internal debug\n");
    ProcessDataManager manager;
    EXPECT_FALSE(manager.AddParameterPacketOnOutputQueue({1, 0, 1.0f}, 4));
    manager.SetFeedbackStreamCount(7, 2, 48000.0f);
    manager.ClearSlotQueues(4, true);
    EXPECT_EQ(manager.GetFeedbackStreams(4), nullptr);
    EXPECT_EQ(capture.Starting("ProcessDataManager::").size(), 3u);
}

// The audio side pushes, logs a full ring, writes history and carves pool blocks without allocating
// or freeing anything.
TEST(ProcessDataManagerTest, AudioSideNeverAllocatesOrFrees)
{
    testkit::LogCapture capture("parameters debug\n");
    ProcessDataManager manager;
    // The streams get their rings here, before the counter exists, since sizing them allocates.
    manager.SetFeedbackStreamCount(0, 2, 48000.0f);
    const std::vector<float> block = Ramp(512, 0.0f);
    auto& q = manager.GetQueues();
    // Both start at 1 so that the test fails if the thread never reaches the point where it stores
    // the real counts.
    uint64_t allocations = 1;
    uint64_t deallocations = 1;
    std::thread audio([&] {
        // Marks this thread as the audio side for the logger. The line for the full ring is then
        // looked for only after DrainAudioLines has run on the test thread.
        CLog::SetCurrentThreadIsAudio(true);
        {
            testkit::ScopedAllocationCounter counter;
            // One more than the queue's 4096 places, so the last call takes the refusal and
            // logging path while allocations are being counted.
            for (uint32_t i = 0; i < 4097; ++i)
                manager.AddParameterPacketOnOutputQueue({i, 0, 0.25f}, 0);
            // 30 blocks of 512 are 15360 samples for rings that keep 9600. The 19th block fits
            // only in part and later ones are dropped, so the full case is counted too.
            for (int i = 0; i < 30; ++i)
                for (auto& stream : *manager.GetFeedbackStreams(0))
                    stream->Write(block.data(), block.size());
            for (int i = 0; i < 4; ++i)
            {
                void* data = q.mMessagePools[0].Allocate(1000);
                q.mMessageOutputQueue[0].Push({5, MessagePool::kPooledTag, 1000, data});
            }
            q.mMessageGarbageQueue[0].Push({6, 0, 0, nullptr});
            q.mParamForwardQueue[1].Push({1, 0.5f, 0});
            allocations = counter.Allocations();
            deallocations = counter.Deallocations();
        }
        CLog::SetCurrentThreadIsAudio(false);
    });
    // The join makes the counts written by the thread visible here; they are plain integers
    // without a lock.
    audio.join();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(deallocations, 0u);
    CLog::GetInstance()->DrainAudioLines();
    EXPECT_EQ(capture.Starting("No more space available in the parameter output queue").size(), 1u);
    // With a null destination only the number of samples is checked: 9600 is 200 ms at 48000 Hz.
    // Looking at stream 1 shows that the loop wrote beyond the first stream.
    EXPECT_EQ((*manager.GetFeedbackStreams(0))[1]->Read(nullptr, 100000), 9600u);
}

// What the audio side hands over (pooled blocks, C-allocated spent input) is freed on the GUI side.
TEST(ProcessDataManagerTest, SpentMemoryIsFreedOnTheGuiSide)
{
    ProcessDataManager manager;
    auto& q = manager.GetQueues();
    std::vector<void*> spent;
    // These blocks come from malloc, unlike the pooled ones, and carry tag 0. From the push on,
    // the queue entry is what owns them; the pointers in spent only serve to look at the bytes
    // later.
    for (int i = 0; i < 3; ++i)
    {
        void* data = std::malloc(64);
        std::memset(data, 0x5A + i, 64);
        spent.push_back(data);
        ASSERT_TRUE(q.mMessageInputQueue[2].Push({i, 0, 64, data}));
    }
    std::thread audio([&] {
        DataMessage message {};
        while (q.mMessageInputQueue[2].Pop(message))
            q.mMessageGarbageQueue[2].Push(message); // given up, not freed
        for (int i = 0; i < 3; ++i)
            q.mMessageOutputQueue[2].Push({i, MessagePool::kPooledTag, 100, q.mMessagePools[2].Allocate(100)});
    });
    audio.join();
    // The third block was filled with 0x5A + 2 = 0x5C. The look has to come before
    // ClearSlotQueues, which frees the block.
    EXPECT_EQ(static_cast<const uint8_t*>(spent[2])[63], 0x5C); // still alive after the audio side let go

    DataMessage message {};
    ASSERT_TRUE(manager.PopOutputMessage(2, message));
    // Releasing moves the pool's free position past the block, from 0 to 100, and clears the
    // pointer so that the message no longer refers to pool memory.
    manager.ReleaseOutputMessage(2, message);
    EXPECT_EQ(message.mData, nullptr);
    EXPECT_EQ(q.mMessagePools[2].GetFreePosition(), 100u);

    manager.ClearSlotQueues(2, true); // frees the spent input and releases the two pooled blocks left
    EXPECT_TRUE(q.mMessageGarbageQueue[2].IsEmpty());
    EXPECT_TRUE(q.mMessageOutputQueue[2].IsEmpty());
    // All three blocks of 100 bytes are back: one released by hand, two by the clear.
    EXPECT_EQ(q.mMessagePools[2].GetFreePosition(), 300u);
}

TEST(ProcessDataManagerTest, ClearSlotQueuesKeepsMidiOnlyWhenAsked)
{
    ProcessDataManager manager;
    auto& q = manager.GetQueues();
    // The order matters: the pass that keeps MIDI leaves one packet in each MIDI queue, so the
    // clearing pass starts with two in each and must remove both.
    for (bool clearMidi : {false, true})
    {
        SCOPED_TRACE(clearMidi);
        q.mUIMidiQueue[1].Push(MakeMidi(1));
        q.mDeferredMidiQueue[1].Push(MakeMidi(2));
        q.mParamInputQueue[1].Push({87, 3, 0.5f});
        q.mParamForwardQueue[1].Push({3, 0.5f, 0});
        q.mParamOutputQueue[1].Push({3, 0, 0.5f});
        manager.ClearSlotQueues(1, clearMidi);
        EXPECT_EQ(q.mUIMidiQueue[1].Size(), clearMidi ? 0u : 1u);
        EXPECT_EQ(q.mDeferredMidiQueue[1].Size(), clearMidi ? 0u : 1u);
        EXPECT_TRUE(q.mParamInputQueue[1].IsEmpty());
        EXPECT_TRUE(q.mParamForwardQueue[1].IsEmpty());
        EXPECT_TRUE(q.mParamOutputQueue[1].IsEmpty());
    }
}

// Follows the pool's positions through a full round. Blocks lie end to end, and after a wrap a new
// block has to end strictly below the oldest one still in use.
TEST(MessagePoolTest, BlocksWrapOnlyBehindTheReleasedPart)
{
    auto pool = std::make_unique<MessagePool>();
    // Kept in allocation order, because the pool takes blocks back only oldest first.
    std::vector<DataMessage> live;
    // Gives the block's offset from the pool's base, or -1 if the pool refuses, so that the
    // expectations can be written as positions.
    auto take = [&]() -> int64_t {
        void* data = pool->Allocate(8000);
        if (data == nullptr)
            return -1;
        live.push_back({0, MessagePool::kPooledTag, 8000, data});
        return static_cast<const uint8_t*>(data) - pool->Base();
    };
    auto release = [&] {
        pool->Release(live.front());
        live.erase(live.begin());
    };
    for (int64_t at : {0, 8000, 16000, 24000, 32000})
        EXPECT_EQ(take(), at);
    // A sixth block fits neither behind position 40000 nor at the front, where the first block is
    // still in use.
    EXPECT_EQ(take(), -1);
    EXPECT_EQ(pool->GetAllocationPosition(), 40000u);
    release();
    EXPECT_EQ(take(), -1); // 8000 is not below 8000
    release();
    EXPECT_EQ(take(), 0);
    EXPECT_EQ(take(), -1); // 8000 + 8000 is not below 16000
    release();
    // With the oldest live block now at 24000, the new one ends at 8000 + 8000 = 16000, which is
    // below it.
    EXPECT_EQ(take(), 8000);
    EXPECT_EQ(pool->Allocate(8193), nullptr);
    // Releases the blocks at 24000, 32000, 0 and 8000 in that order, so the free position has to
    // follow the wrap before it meets the allocation position.
    while (!live.empty())
        release();
    EXPECT_EQ(pool->GetFreePosition(), pool->GetAllocationPosition());
}

TEST(MessagePoolTest, MisuseThrowsTheNamedLogicErrors)
{
    auto pool = std::make_unique<MessagePool>();
    DataMessage first {0, MessagePool::kPooledTag, 100, pool->Allocate(100)};
    DataMessage second {0, MessagePool::kPooledTag, 100, pool->Allocate(100)};
    // Turns the outcome into text: the message of a logic_error, or an empty string if nothing was
    // thrown. Other exception types pass through and fail the test.
    auto what = [](auto&& call) -> std::string {
        try
        {
            call();
        }
        catch (const std::logic_error& error)
        {
            return error.what();
        }
        return "";
    };
    // The second block is checked while the first is still out, which the pool reports as a block
    // that was never released.
    EXPECT_EQ(what([&] { pool->CheckPopped(second); }), "forgot to free");
    EXPECT_EQ(what([&] { pool->Release(second); }), "double free");
    DataMessage empty {};
    EXPECT_EQ(what([&] { pool->Release(empty); }), "invalid free");
    EXPECT_EQ(what([&] {
                  pool->CheckPopped(first);
                  pool->Release(first);
              }),
              "");
    // Succeeds only because the refused calls above changed nothing; the second block is now the
    // oldest one out.
    EXPECT_EQ(what([&] { pool->Release(second); }), "");
}

// A ring has one place more than 200 ms of samples, because a full ring keeps one place free. At
// 48000 Hz that is 9600 + 1 places, of which 9600 can hold samples.
TEST(AudioHistoryBufferTest, RingHoldsTwoHundredMillisecondsPerRate)
{
    struct Case
    {
        float rate;
        std::size_t places;
    };
    for (const Case& c : {Case {44100.0f, 8821}, Case {48000.0f, 9601}, Case {96000.0f, 19201}})
    {
        SCOPED_TRACE(c.rate);
        AudioHistoryBuffer buffer;
        buffer.SetSampleRate(c.rate);
        EXPECT_EQ(buffer.GetCapacity(), c.places);
        const std::vector<float> samples = Ramp(c.places + 50, 0.0f);
        // Of a block that is too long, the beginning is stored and the rest dropped, so sample 0
        // is still the first one read below.
        EXPECT_EQ(buffer.Write(samples.data(), samples.size()), c.places - 1);
        EXPECT_EQ(buffer.Write(samples.data(), 1), 0u); // full: everything dropped
        std::vector<float> out(c.places + 50, -1.0f);
        ASSERT_EQ(buffer.Read(out.data(), out.size()), c.places - 1);
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_EQ(out[c.places - 2], static_cast<float>(c.places - 2));
        EXPECT_EQ(buffer.Read(out.data(), out.size()), 0u);
    }
}

TEST(AudioHistoryBufferTest, ReaderKeepingPaceGetsTheNewestSamplesAcrossTheWrap)
{
    AudioHistoryBuffer buffer;
    buffer.SetSampleRate(48000.0f);
    std::vector<float> out(9600);
    float next = 0.0f;
    for (int block = 0; block < 10; ++block) // 10 x 7000 samples wraps the 9601 places several times
    {
        // Each block continues the ramp of the one before, so samples left over from an earlier
        // lap differ from the expected ones.
        const std::vector<float> samples = Ramp(7000, next);
        ASSERT_EQ(buffer.Write(samples.data(), samples.size()), 7000u);
        // Reading the block in two parts shows that the read position carries on between calls.
        ASSERT_EQ(buffer.Read(out.data(), 3000), 3000u);
        ASSERT_EQ(buffer.Read(out.data() + 3000, 9600), 4000u);
        ASSERT_EQ(std::memcmp(out.data(), samples.data(), 7000 * sizeof(float)), 0) << block;
        next += 7000.0f;
    }
}

TEST(AudioHistoryBufferTest, SameRateKeepsTheRingAndNewRateReplacesIt)
{
    AudioHistoryBuffer buffer;
    EXPECT_EQ(buffer.Read(nullptr, 10), 0u); // no ring yet
    buffer.SetSampleRate(44100.0f);
    const std::vector<float> samples = Ramp(10, 1.0f);
    buffer.Write(samples.data(), samples.size());
    {
        // Counts only the repeated call: setting the same rate again must keep the ring and
        // allocate nothing.
        testkit::ScopedAllocationCounter counter;
        buffer.SetSampleRate(44100.0f);
        EXPECT_EQ(counter.Allocations(), 0u);
    }
    EXPECT_EQ(buffer.GetCapacity(), 8821u);
    buffer.SetSampleRate(48000.0f);
    EXPECT_EQ(buffer.GetCapacity(), 9601u);
    // The ten samples written at 44100 Hz went away with the old ring.
    EXPECT_EQ(buffer.Read(nullptr, 100), 0u);

    testkit::LogCapture capture("param debug\n");
    // An invalid rate is logged and leaves the ring of the last valid rate in place.
    buffer.SetSampleRate(-1.0f);
    EXPECT_EQ(buffer.GetCapacity(), 9601u);
    EXPECT_EQ(capture.Lines().size(), 1u);
}

TEST(ProcessDataManagerTest, FeedbackStreamCountSizesEveryBuffer)
{
    ProcessDataManager manager;
    manager.SetFeedbackStreamCount(1, 3, 48000.0f);
    // The reference stays in use across the next SetFeedbackStreamCount call, so the manager has
    // to change this same list and not swap in another.
    auto& streams = *manager.GetFeedbackStreams(1);
    ASSERT_EQ(streams.size(), 3u);
    for (const auto& stream : streams)
        EXPECT_EQ(stream->GetCapacity(), 9601u);
    manager.SetFeedbackStreamCount(1, 1, 44100.0f);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0]->GetCapacity(), 8821u);
    EXPECT_TRUE(manager.GetFeedbackStreams(0)->empty());
}

// A new manager's queue block is resident only where its rings and pools keep their positions, even where the
// heap holds freed memory of that size that was written before (as an earlier instance leaves it).
TEST(ProcessDataManagerTest, ANewQueueBlockIsResidentOnlyWhereItsPositionsLie)
{
    // The measurement runs in a child process, so the heap prepared there does not affect other
    // tests. Its exit code carries the result back.
    const pid_t child = ::fork();
    if (child == 0)
    {
        constexpr size_t kSize = sizeof(ProcessDataManager::QueueBlock);
        void* kept = testkit::LeaveFreedWrittenMemory(kSize);
        ProcessDataManager manager;
        const size_t resident = testkit::ResidentPages(&manager.GetQueues(), kSize);
        std::free(kept);
        std::fprintf(stderr, "%zu of the block's pages resident\n", resident);
        // The rings' and pools' positions, a page each.
        ::_exit(resident <= 48 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Tells a child that crashed from one that measured too many pages, which ends normally with
    // code 1.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
