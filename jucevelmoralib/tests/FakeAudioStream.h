/*
 * Stands in for an audio stream in tests: Push appends samples to a queue, and Read and Discard
 * take them out again.
 */
#pragma once

// A stream fed by hand: queued samples come out in order, up to the given capacity per read call sequence.

#include "jucevelmoralib/src/widgets/displays/StreamRegistry.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <vector>

namespace displaystest
{
class FakeAudioStream : public JuceVelmoraLib::IAudioStream
{
public:
    explicit FakeAudioStream(float rate = 44100.0f, std::size_t capacity = 1u << 20) : mRate(rate), mCapacity(capacity)
    {
    }

    void Push(const std::vector<float>& samples) { mQueue.insert(mQueue.end(), samples.begin(), samples.end()); }
    void SetRate(float rate) { mRate = rate; }

    // Hands out at most what is queued and returns that number; the rest of the destination is
    // left untouched. Samples are copied before they are erased, so each is delivered once. Reads
    // that deliver nothing count in mReads too.
    std::size_t Read(float* destination, std::size_t maximum) override
    {
        const std::size_t count = std::min(maximum, mQueue.size());
        for (std::size_t i = 0; i < count; ++i)
            destination[i] = mQueue[i];
        mQueue.erase(mQueue.begin(), mQueue.begin() + static_cast<std::ptrdiff_t>(count));
        ++mReads;
        return count;
    }
    std::size_t GetAvailable() override { return mQueue.size(); }
    std::size_t Discard() override
    {
        const std::size_t count = mQueue.size();
        mQueue.clear();
        return count;
    }
    // Only reports the number given at construction; Push does not limit the queue to it.
    std::size_t GetCapacity() override { return mCapacity; }
    float GetSampleRate() const override { return mRate; }

    std::size_t mReads = 0;

private:
    std::deque<float> mQueue;
    float mRate;
    std::size_t mCapacity;
};
} // namespace displaystest
