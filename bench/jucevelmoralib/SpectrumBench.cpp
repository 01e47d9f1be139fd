// One spectrum tick that completes one 16384-point frame over 800 display points (goal: under 1 ms), and
// the geometry of one painted trace.

#include "jucevelmoralib/src/widgets/displays/SpectrumAnalysis.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Hands out the same hop of samples on every tick.
class HopStream : public JuceVelmoraLib::IAudioStream
{
public:
    explicit HopStream(std::size_t hop) : mSamples(hop)
    {
        // At 44,100 samples a second, 0.05 radians a sample is a tone of about 351 Hz. Every hop
        // starts again at phase zero.
        for (std::size_t i = 0; i < hop; ++i)
            mSamples[i] = static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(i)));
    }
    void Refill() { mLeft = mSamples.size(); }
    std::size_t Read(float* destination, std::size_t maximum) override
    {
        // Successive reads continue where the last one stopped. With 4,096 samples and a maximum
        // of 1,000, the first read starts at 0 and the second at 1,000; once nothing is left, the
        // result is 0.
        const std::size_t count = std::min(maximum, mLeft);
        const std::size_t from = mSamples.size() - mLeft;
        for (std::size_t i = 0; i < count; ++i)
            destination[i] = mSamples[from + i];
        mLeft -= count;
        return count;
    }
    std::size_t GetAvailable() override { return mLeft; }
    // Returns how many samples were dropped and leaves the stream empty until the next Refill.
    std::size_t Discard() override { return std::exchange(mLeft, 0); }
    std::size_t GetCapacity() override { return 8821; }
    float GetSampleRate() const override { return 44100.0f; }

private:
    std::vector<float> mSamples;
    // Zero at first, so a new stream has nothing to read before Refill is called.
    std::size_t mLeft = 0;
};

void SpectrumTick16384Frame800Points(benchmark::State& state)
{
    JuceVelmoraLib::SpectrumAnalysis analysis;
    analysis.ResizeDisplay(800);
    analysis.SetSampleRate(44100.0f);
    // The hop is asked for after the display size and sample rate are set, so the stream's length
    // follows the settings used in the loop.
    HopStream stream(analysis.GetHop());
    std::vector<JuceVelmoraLib::IAudioStream*> streams {&stream};
    // The first frame needs a whole window.
    stream.Refill();
    analysis.PullStreams(streams);
    stream.Refill();
    analysis.PullStreams(streams);
    for (auto _ : state)
    {
        // Reading uses up the stream, so it has to be filled again or the next tick would find no
        // new samples.
        stream.Refill();
        benchmark::DoNotOptimize(analysis.PullStreams(streams));
    }
}

void SpectrumTraceGeometry800Points(benchmark::State& state)
{
    JuceVelmoraLib::SpectrumAnalysis analysis;
    analysis.ResizeDisplay(800);
    analysis.SetSampleRate(44100.0f);
    HopStream stream(analysis.GetHop());
    std::vector<JuceVelmoraLib::IAudioStream*> streams {&stream};
    // Three untimed ticks supply samples for the trace; the loop then rebuilds its geometry from
    // unchanged data.
    for (int i = 0; i < 3; ++i)
    {
        stream.Refill();
        analysis.PullStreams(streams);
    }
    for (auto _ : state)
    {
        analysis.BuildTraceGeometry(0, 200.0f, 4.0f);
        benchmark::DoNotOptimize(analysis.GetTrace(0).mLine.data());
    }
}
} // namespace

BENCHMARK(SpectrumTick16384Frame800Points)->Unit(benchmark::kMicrosecond);
BENCHMARK(SpectrumTraceGeometry800Points)->Unit(benchmark::kMicrosecond);
