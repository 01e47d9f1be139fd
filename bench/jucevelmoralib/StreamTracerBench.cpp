// One stream-tracer tick (goal: under 0.5 ms): 20 ms of two audio streams and one value stream read into
// 3-second histories, and every trace's geometry rebuilt for 800 columns.

#include "jucevelmoralib/src/widgets/displays/StreamTraces.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
// Hands out the same block of samples on every tick.
class BlockStream : public JuceVelmoraLib::IAudioStream
{
public:
    BlockStream(std::size_t count, double period) : mSamples(count)
    {
        // The period is counted in samples: a period of 100 at 44,100 Hz is a tone of 441 Hz.
        for (std::size_t i = 0; i < count; ++i)
            mSamples[i] = static_cast<float>(0.7 * std::sin(2.0 * M_PI * static_cast<double>(i) / period));
    }
    void Refill() { mLeft = mSamples.size(); }
    std::size_t Read(float* destination, std::size_t maximum) override
    {
        // Reads carry on through the block: with 882 samples and a maximum of 500, the calls
        // return 500, then 382, then 0.
        const std::size_t count = std::min(maximum, mLeft);
        const std::size_t from = mSamples.size() - mLeft;
        for (std::size_t i = 0; i < count; ++i)
            destination[i] = mSamples[from + i];
        mLeft -= count;
        return count;
    }
    std::size_t GetAvailable() override { return mLeft; }
    std::size_t Discard() override { return std::exchange(mLeft, 0); }
    std::size_t GetCapacity() override { return 1 << 16; }
    float GetSampleRate() const override { return 44100.0f; }

private:
    std::vector<float> mSamples;
    std::size_t mLeft = 0;
};

void StreamTracerTick800Columns(benchmark::State& state)
{
    // Two audio streams, one value stream and three seconds of history.
    JuceVelmoraLib::StreamTraces traces(2, 1, 3.0f);
    traces.SetSampleRate(44100.0f);
    // Three seconds are 132,300 samples, so 800 columns hold about 165 samples each.
    traces.Resize(800);
    traces.GetStream(0).mLineColour = juce::Colour(0xFFFFFFFFu);
    // Index 2 is the value stream, which comes after the two audio streams at 0 and 1.
    traces.GetStream(2).mGradient = true;
    JuceVelmoraLib::StreamTraces::Frame frame;
    frame.mWidth = 800;
    frame.mHeight = 200.0f;
    frame.mUsableHeight = 180.0f;
    // 20 ms: about five columns of 165 samples.
    BlockStream first(882, 100.0);
    BlockStream second(882, 37.0);
    // 882 samples are exactly two periods of 441, so this wave repeats without a jump from tick to
    // tick.
    BlockStream value(882, 441.0);
    std::vector<JuceVelmoraLib::IAudioStream*> streams {&first, &second, &value};
    // One untimed build, so that the first construction of the geometry is not counted.
    traces.BuildAll(frame);
    for (auto _ : state)
    {
        // All three are refilled on each pass, because the previous tick has read from them.
        first.Refill();
        second.Refill();
        value.Refill();
        benchmark::DoNotOptimize(traces.ReadStreams(streams, 800));
        traces.BuildAll(frame);
        benchmark::DoNotOptimize(traces.GetStream(2).mFill.data());
    }
}
} // namespace

BENCHMARK(StreamTracerTick800Columns)->Unit(benchmark::kMicrosecond);
