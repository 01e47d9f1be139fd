#pragma once

// The last 200 ms of one engine feedback stream: the audio side appends, a GUI reader takes the oldest
// samples out. The spin lock guards only the replacement of the ring against the reader.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace WrapperLib
{
class AudioHistoryBuffer
{
public:
    AudioHistoryBuffer() = default;
    // Moves happen only on the control thread while nobody reads or writes either buffer.
    AudioHistoryBuffer(AudioHistoryBuffer&& other) noexcept;
    AudioHistoryBuffer& operator=(AudioHistoryBuffer&& other) noexcept;
    AudioHistoryBuffer(const AudioHistoryBuffer&) = delete;
    AudioHistoryBuffer& operator=(const AudioHistoryBuffer&) = delete;
    ~AudioHistoryBuffer();

    // Control thread: a new ring of rate x 0.2 + 1 places when the rate changes.
    void SetSampleRate(float rate);
    float GetSampleRate() const { return mSampleRate; }

    // Audio side, no lock: appends what fits, drops the rest; answers the count appended.
    std::size_t Write(const float* samples, std::size_t count);
    // Reader side, under the lock: copies out up to maximum of the oldest samples; answers the count.
    std::size_t Read(float* destination, std::size_t maximum);

    // Places of the ring (0 without a ring); it holds one sample fewer.
    std::size_t GetCapacity() const;

private:
    struct Ring;
    struct RingDeleter
    {
        void operator()(Ring* ring) const;
    };

    void Lock();
    void Unlock();

    std::atomic<int32_t> mLock {0};
    std::unique_ptr<Ring, RingDeleter> mRing;
    float mSampleRate = 0.0f;
};
} // namespace WrapperLib
