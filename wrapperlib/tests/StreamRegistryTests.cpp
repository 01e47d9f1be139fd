/*
 * Checks that stream keys name live buffers and nothing else, and that a buffer can be resized
 * while two other threads use it. The first two tests run on one thread: they grow, shrink and
 * destroy a manager's stream lists and feed the lookup odd bytes. The last one runs a writer and a
 * reader against one buffer while the test thread keeps changing its sample rate. The registry is
 * shared by the whole process, so sizes are compared with the count taken at the start and a key
 * added by hand is removed again.
 */
#include "jucevelmoralib/src/widgets/displays/StreamRegistry.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using JuceVelmoraLib::IAudioStream;
using JuceVelmoraLib::StreamRegistry;
using WrapperLib::AudioHistoryBuffer;
using WrapperLib::ProcessDataManager;

namespace
{
// Floats hold every integer up to here exactly; the writer stops there.
constexpr uint32_t kRampEnd = 1u << 24;

// Copies the key's own memory, so the bytes have the size and byte order the registry gets back in
// FindFromBytes.
std::vector<char> BytesOf(StreamRegistry::Key key)
{
    std::vector<char> bytes(sizeof key);
    std::memcpy(bytes.data(), &key, sizeof key);
    return bytes;
}
} // namespace

TEST(StreamRegistryTest, KeysResolveOnlyWhileTheirBufferIsListed)
{
    auto& registry = StreamRegistry::Get();
    const std::size_t before = registry.GetSize();
    StreamRegistry::Key first = 0;
    StreamRegistry::Key third = 0;
    {
        ProcessDataManager manager;
        manager.SetFeedbackStreamCount(1, 3, 48000.0f);
        EXPECT_EQ(registry.GetSize(), before + 3);
        first = manager.GetFeedbackStreamKey(1, 0);
        third = manager.GetFeedbackStreamKey(1, 2);
        EXPECT_NE(first, StreamRegistry::kNoStream);
        EXPECT_NE(first, third);
        // Valid indices for three streams are 0 to 2, so 3 is the first one past the end; group 9
        // was never given a count.
        EXPECT_EQ(manager.GetFeedbackStreamKey(1, 3), StreamRegistry::kNoStream);
        EXPECT_EQ(manager.GetFeedbackStreamKey(9, 0), StreamRegistry::kNoStream);

        const auto bytes = BytesOf(third);
        std::shared_ptr<IAudioStream> stream = registry.FindFromBytes(bytes.data(), bytes.size()).lock();
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream.get(), (*manager.GetFeedbackStreams(1))[2].get());
        EXPECT_EQ(stream->GetCapacity(), 9601u);
        // The strong reference must go before the list shrinks, or this test itself would keep the
        // buffer alive and watched could not expire.
        stream.reset();

        // Taken while the buffer still lives: watched shows that the buffer is destroyed, the
        // second Find below that its key no longer resolves.
        std::weak_ptr<IAudioStream> watched = registry.Find(third);
        manager.SetFeedbackStreamCount(1, 1, 48000.0f);
        EXPECT_TRUE(watched.expired());
        EXPECT_TRUE(registry.Find(third).expired());
        EXPECT_FALSE(registry.Find(first).expired());
        // A list that grows again gets new keys: the old one stays dead.
        manager.SetFeedbackStreamCount(1, 3, 48000.0f);
        EXPECT_TRUE(registry.Find(third).expired());
        EXPECT_NE(manager.GetFeedbackStreamKey(1, 2), third);
    }
    EXPECT_TRUE(registry.Find(first).expired());
    EXPECT_EQ(registry.GetSize(), before);
}

TEST(StreamRegistryTest, BytesNamingNoLiveBufferAreNoStream)
{
    auto& registry = StreamRegistry::Get();
    int local = 0;
    const void* address = &local;
    // The rows are no bytes, too few bytes, the reserved key, a number not handed out here, and
    // the bytes of a real pointer. The last one shows that a valid address is still not a key.
    const struct
    {
        std::vector<char> bytes;
    } cases[] = {
        {{}},
        {std::vector<char>(7, 1)},
        {BytesOf(StreamRegistry::kNoStream)},
        {BytesOf(0xDEADBEEFCAFEull)},
        {std::vector<char>(static_cast<const char*>(static_cast<const void*>(&address)),
                           static_cast<const char*>(static_cast<const void*>(&address)) + sizeof address)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(registry.FindFromBytes(c.bytes.data(), c.bytes.size()).expired()) << c.bytes.size();
    EXPECT_EQ(StreamRegistry::KeyFromBytes(nullptr, 8), StreamRegistry::kNoStream);
    EXPECT_EQ(registry.Add(nullptr), StreamRegistry::kNoStream);
}

// The audio side writes a ramp while the control thread replaces the ring again and again: the reader never
// sees a value that was not written, nor one out of order.
TEST(StreamRegistryTest, RateChangesUnderAWriterAndAReaderKeepTheRamp)
{
    auto buffer = std::make_shared<AudioHistoryBuffer>();
    buffer->SetSampleRate(8000.0f);
    auto& registry = StreamRegistry::Get();
    const StreamRegistry::Key key = registry.Add(buffer);

    std::atomic<bool> stop {false};
    std::thread writer([&] {
        std::vector<float> block(64);
        // The ramp starts at 1, so a zero from memory that was never written counts as a fault.
        uint32_t next = 1;
        while (!stop.load())
        {
            // At the end of the ramp the writer idles until stop, because larger values would
            // round and look like repeats.
            if (next + block.size() >= kRampEnd)
                continue;
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<float>(next + i);
            // What a full ring drops is written again: only a replaced ring loses samples.
            next += static_cast<uint32_t>(buffer->Write(block.data(), block.size()));
        }
    });
    std::atomic<int> faults {0};
    std::atomic<std::size_t> seen {0};
    std::thread reader([&] {
        std::vector<float> out(4096);
        float last = -1.0f;
        while (!stop.load())
        {
            // The lock is taken anew in each round and holds the buffer for the length of one
            // read.
            const auto stream = registry.Find(key).lock();
            if (!stream)
                continue;
            const std::size_t count = stream->Read(out.data(), out.size());
            for (std::size_t i = 0; i < count; ++i)
            {
                const float value = out[i];
                // A replaced ring drops what it held: the ramp may jump, never go back.
                const bool inRamp = value >= 1.0f && value < float(kRampEnd) && value == std::floor(value);
                // Equal values fail too, so a sample delivered twice is a fault.
                if (!inRamp || value <= last)
                    faults.fetch_add(1);
                last = value;
            }
            seen.fetch_add(count);
            stream->GetAvailable();
        }
    });
    // Waits for the first samples, so the rate changes really overlap with reading.
    while (seen.load() == 0)
        std::this_thread::yield();
    // The rate was 8000 before, so starting with 9000 makes each call a real change; the last
    // round, 999, ends on 8000.
    for (int i = 0; i < 1000; ++i)
        buffer->SetSampleRate(i % 2 == 0 ? 9000.0f : 8000.0f);
    // The reader also drains the last ring.
    const std::size_t before = seen.load();
    while (seen.load() == before)
        std::this_thread::yield();
    // Both threads use locals of this test by reference, so they are joined before the fault count
    // is read and the locals go away.
    stop.store(true);
    writer.join();
    reader.join();
    registry.Remove(key);
    EXPECT_EQ(faults.load(), 0);
}
