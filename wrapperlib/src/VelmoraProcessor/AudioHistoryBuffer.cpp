#include "wrapperlib/src/VelmoraProcessor/AudioHistoryBuffer.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace WrapperLib
{
struct AudioHistoryBuffer::Ring
{
    explicit Ring(uint64_t places) : capacity(places), storage(std::make_unique<float[]>(places)) {}

    std::atomic<uint64_t> writeIndex {0};
    alignas(64) std::atomic<uint64_t> readIndex {0};
    alignas(64) const uint64_t capacity;
    std::unique_ptr<float[]> storage;

    size_t Drain(float* destination, size_t maximum)
    {
        const uint64_t read = readIndex.load(std::memory_order_relaxed);
        const uint64_t write = writeIndex.load(std::memory_order_acquire);
        const uint64_t available = write >= read ? write - read : write + capacity - read;
        const uint64_t count = std::min<uint64_t>(available, maximum);
        if (count == 0)
            return 0;
        const uint64_t first = std::min<uint64_t>(count, capacity - read);
        if (destination != nullptr)
        {
            std::memcpy(destination, storage.get() + read, first * sizeof(float));
            std::memcpy(destination + first, storage.get(), (count - first) * sizeof(float));
        }
        uint64_t next = read + count;
        if (next >= capacity)
            next -= capacity;
        readIndex.store(next, std::memory_order_release);
        return static_cast<size_t>(count);
    }
};

void AudioHistoryBuffer::RingDeleter::operator()(Ring* ring) const
{
    while (ring->Drain(nullptr, ring->capacity) != 0)
    {
    }
    delete ring;
}

AudioHistoryBuffer::AudioHistoryBuffer(AudioHistoryBuffer&& other) noexcept
    : mRing(std::move(other.mRing)), mSampleRate(other.mSampleRate)
{
    other.mSampleRate = 0.0f;
}

AudioHistoryBuffer& AudioHistoryBuffer::operator=(AudioHistoryBuffer&& other) noexcept
{
    if (this != &other)
    {
        mRing = std::move(other.mRing);
        mSampleRate = other.mSampleRate;
        other.mSampleRate = 0.0f;
    }
    return *this;
}

AudioHistoryBuffer::~AudioHistoryBuffer() = default;

void AudioHistoryBuffer::Lock()
{
    while (mLock.exchange(1, std::memory_order_acquire) == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void AudioHistoryBuffer::Unlock() { mLock.exchange(0, std::memory_order_release); }

void AudioHistoryBuffer::SetSampleRate(float rate)
{
    if (rate == mSampleRate)
        return;
    if (!std::isfinite(rate) || rate < 0.0f)
    {
        CLOG_AT("param", 4, "invalid sample rate for the audio history buffer: ", rate);
        return;
    }
    mSampleRate = rate;
    Lock();
    const auto places = static_cast<uint64_t>(static_cast<double>(mSampleRate) * 0.2) + 1;
    mRing.reset(new Ring(places));
    Unlock();
}

size_t AudioHistoryBuffer::Write(const float* samples, size_t count)
{
    Ring* ring = mRing.get();
    if (ring == nullptr || count == 0)
        return 0;
    const uint64_t write = ring->writeIndex.load(std::memory_order_relaxed);
    const uint64_t read = ring->readIndex.load(std::memory_order_acquire);
    const uint64_t free = read > write ? read - 1 - write : read + ring->capacity - 1 - write;
    const uint64_t written = std::min<uint64_t>(free, count);
    if (written == 0)
        return 0;
    const uint64_t first = std::min<uint64_t>(written, ring->capacity - write);
    std::memcpy(ring->storage.get() + write, samples, first * sizeof(float));
    std::memcpy(ring->storage.get(), samples + first, (written - first) * sizeof(float));
    uint64_t next = write + written;
    if (next >= ring->capacity)
        next -= ring->capacity;
    ring->writeIndex.store(next, std::memory_order_release);
    return static_cast<size_t>(written);
}

size_t AudioHistoryBuffer::Read(float* destination, size_t maximum)
{
    Lock();
    const size_t count = mRing ? mRing->Drain(destination, maximum) : 0;
    Unlock();
    return count;
}

size_t AudioHistoryBuffer::GetCapacity() const { return mRing ? static_cast<size_t>(mRing->capacity) : 0; }
} // namespace WrapperLib
