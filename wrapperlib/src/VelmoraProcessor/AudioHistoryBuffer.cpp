/*
 * Passes floats from one writer to a locked reader through a ring that can be replaced while both
 * are running. Write moves only the write index and Drain only the read index, and each publishes
 * its move with a release store that the other side loads with acquire. SetSampleRate installs the
 * new ring first, then waits until no Write can still hold the old pointer, and only then frees
 * it.
 */
#include "wrapperlib/src/VelmoraProcessor/AudioHistoryBuffer.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace WrapperLib
{
// Equal indices mean empty, so one place has to stay unused; otherwise a full ring would look
// empty.
struct AudioHistoryBuffer::FeedbackRingBuffer
{
    explicit FeedbackRingBuffer(uint64_t places) : capacity(places), storage(std::make_unique<float[]>(places)) {}

    std::atomic<uint64_t> writeIndex {0};
    // Separate cache lines keep the writer and the reader from slowing each other down with each
    // index update.
    alignas(64) std::atomic<uint64_t> readIndex {0};
    alignas(64) const uint64_t capacity;
    std::unique_ptr<float[]> storage;

    uint64_t Available() const
    {
        const uint64_t read = readIndex.load(std::memory_order_relaxed);
        const uint64_t write = writeIndex.load(std::memory_order_acquire);
        // Past the wrap, with capacity 10, read 8 and write 3, this gives 3 + 10 - 8 = 5.
        return write >= read ? write - read : write + capacity - read;
    }

    size_t Drain(float* destination, size_t maximum)
    {
        const uint64_t read = readIndex.load(std::memory_order_relaxed);
        const uint64_t count = std::min<uint64_t>(Available(), maximum);
        if (count == 0)
            return 0;
        // The part up to the end of the storage. With capacity 10, read 8 and count 5 it is 2, and
        // the other 3 come from the start.
        const uint64_t first = std::min<uint64_t>(count, capacity - read);
        if (destination != nullptr)
        {
            std::memcpy(destination, storage.get() + read, first * sizeof(float));
            std::memcpy(destination + first, storage.get(), (count - first) * sizeof(float));
        }
        uint64_t next = read + count;
        if (next >= capacity)
            next -= capacity;
        // Stored after the copy, because the writer may overwrite these places as soon as it sees
        // the new index.
        readIndex.store(next, std::memory_order_release);
        return static_cast<size_t>(count);
    }
};

AudioHistoryBuffer::~AudioHistoryBuffer()
{
    // Nobody writes or reads any more.
    FeedbackRingBuffer* ring = mRing.exchange(nullptr);
    if (ring != nullptr)
    {
        ring->Drain(nullptr, ring->capacity);
        delete ring;
    }
}

void AudioHistoryBuffer::Lock()
{
    // Not recursive: a thread that already holds the lock would wait here forever.
    while (mLock.exchange(1, std::memory_order_acquire) == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void AudioHistoryBuffer::Unlock()
{
    mLock.exchange(0, std::memory_order_release);
}

void AudioHistoryBuffer::WaitForWriter()
{
    // The ring was exchanged before this load, and Write counts up before it loads the ring. In
    // that sequentially consistent order, either the odd count shows here or the writer already
    // gets the new ring.
    const uint64_t passes = mWriterPasses.load(std::memory_order_seq_cst);
    if ((passes & 1u) == 0)
        return;
    // Any change is enough: from 7, both 8 and 9 mean that the old pass is over, and a later pass
    // sees the new ring.
    while (mWriterPasses.load(std::memory_order_acquire) == passes)
        std::this_thread::yield();
}

void AudioHistoryBuffer::SetSampleRate(float rate)
{
    if (rate == mSampleRate.load(std::memory_order_relaxed))
        return;
    if (!std::isfinite(rate) || rate < 0.0f)
    {
        CLOG_AT("param", 4, "invalid sample rate for the audio history buffer: ", rate);
        return;
    }
    // At 48000 this is 9600 + 1 = 9601 places. The added one keeps the ring from having none at
    // very low rates.
    const auto places = static_cast<uint64_t>(static_cast<double>(rate) * 0.2) + 1;
    // Allocated before the lock, so the reader isn't held up and a failed allocation leaves the
    // old ring in place.
    auto fresh = std::make_unique<FeedbackRingBuffer>(places);
    Lock();
    mSampleRate.store(rate, std::memory_order_release);
    FeedbackRingBuffer* old = mRing.exchange(fresh.release(), std::memory_order_seq_cst);
    WaitForWriter();
    if (old != nullptr)
    {
        old->Drain(nullptr, old->capacity);
        delete old;
    }
    Unlock();
}

size_t AudioHistoryBuffer::Write(const float* samples, size_t count)
{
    mWriterPasses.fetch_add(1, std::memory_order_seq_cst);
    FeedbackRingBuffer* ring = mRing.load(std::memory_order_seq_cst);
    uint64_t written = 0;
    if (ring != nullptr && count != 0)
    {
        const uint64_t write = ring->writeIndex.load(std::memory_order_relaxed);
        const uint64_t read = ring->readIndex.load(std::memory_order_acquire);
        // With capacity 10, read 3 and write 8, this is 3 + 10 - 1 - 8 = 4; an empty ring gives 9.
        const uint64_t free = read > write ? read - 1 - write : read + ring->capacity - 1 - write;
        written = std::min<uint64_t>(free, count);
        if (written != 0)
        {
            const uint64_t first = std::min<uint64_t>(written, ring->capacity - write);
            std::memcpy(ring->storage.get() + write, samples, first * sizeof(float));
            std::memcpy(ring->storage.get(), samples + first, (written - first) * sizeof(float));
            uint64_t next = write + written;
            if (next >= ring->capacity)
                next -= ring->capacity;
            ring->writeIndex.store(next, std::memory_order_release);
        }
    }
    // Even again. The release pairs with the acquire in WaitForWriter, so the old ring is deleted
    // only after the copies above are done.
    mWriterPasses.fetch_add(1, std::memory_order_release);
    return static_cast<size_t>(written);
}

size_t AudioHistoryBuffer::Read(float* destination, size_t maximum)
{
    Lock();
    FeedbackRingBuffer* ring = mRing.load(std::memory_order_acquire);
    const size_t count = ring != nullptr ? ring->Drain(destination, maximum) : 0;
    Unlock();
    return count;
}

size_t AudioHistoryBuffer::GetAvailable()
{
    Lock();
    FeedbackRingBuffer* ring = mRing.load(std::memory_order_acquire);
    // A snapshot: the writer may append more before the caller acts on it.
    const size_t count = ring != nullptr ? static_cast<size_t>(ring->Available()) : 0;
    Unlock();
    return count;
}

size_t AudioHistoryBuffer::Discard()
{
    Lock();
    FeedbackRingBuffer* ring = mRing.load(std::memory_order_acquire);
    const size_t count = ring != nullptr ? ring->Drain(nullptr, ring->capacity) : 0;
    Unlock();
    return count;
}

size_t AudioHistoryBuffer::GetCapacity()
{
    Lock();
    FeedbackRingBuffer* ring = mRing.load(std::memory_order_acquire);
    const size_t places = ring != nullptr ? static_cast<size_t>(ring->capacity) : 0;
    Unlock();
    return places;
}
} // namespace WrapperLib
