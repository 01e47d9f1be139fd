#pragma once

// The last 200 ms of one engine feedback stream: the audio side appends, a GUI reader takes the oldest
// samples out. The spin lock guards the replacement of the ring against the reader; the writer never
// waits: it announces itself on a counter, and a replaced ring is freed only once the writer has left it.

#include "jucevelmoralib/src/widgets/displays/StreamRegistry.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace WrapperLib
{
class AudioHistoryBuffer final : public JuceVelmoraLib::IAudioStream
{
public:
    AudioHistoryBuffer() = default;
    AudioHistoryBuffer(const AudioHistoryBuffer&) = delete;
    AudioHistoryBuffer& operator=(const AudioHistoryBuffer&) = delete;
    ~AudioHistoryBuffer() override;

    // Control thread: a new ring of rate x 0.2 + 1 places when the rate changes.
    void SetSampleRate(float rate);
    float GetSampleRate() const override { return mSampleRate.load(std::memory_order_acquire); }

    // Audio side, no lock and no wait: appends what fits, drops the rest; answers the count appended.
    std::size_t Write(const float* samples, std::size_t count);
    // Reader side, under the lock: copies out up to maximum of the oldest samples; answers the count.
    std::size_t Read(float* destination, std::size_t maximum) override;
    // Reader side, under the lock.
    std::size_t GetAvailable() override;
    std::size_t Discard() override;

    // Places of the ring (0 without a ring); it holds one sample fewer.
    std::size_t GetCapacity() override;

private:
    struct FeedbackRingBuffer;

    void Lock();
    void Unlock();
    // Control thread, after the ring pointer changed: returns once the writer is out of the old ring.
    void WaitForWriter();

    std::atomic<int32_t> mLock {0};
    std::atomic<FeedbackRingBuffer*> mRing {nullptr};
    // Odd while the writer is inside Write.
    std::atomic<uint64_t> mWriterPasses {0};
    std::atomic<float> mSampleRate {0.0f};
};
} // namespace WrapperLib
