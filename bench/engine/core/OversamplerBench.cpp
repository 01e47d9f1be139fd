/*
 * Times conversion between the base rate and a multiple of it, with the factor as the benchmark
 * argument. Two benchmarks use the block calls on buffers sized from that factor, and the third
 * goes sample by sample through the oversampler's own work buffer. All of them take their input
 * from the same deterministic noise source, and the oversampler is built once per run, so its
 * filter state carries over between iterations.
 */
#include "engine/core/Oversampler.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr uint32_t SampleRate = 44100;
constexpr uint32_t Block = 44; // the engine's block at 44.1 kHz

std::vector<float> TestSignal(size_t n)
{
    std::vector<float> x(n);
    uint32_t seed = 1;
    for (float& v : x)
    {
        // A fixed seed makes the noise the same on every run, and the unsigned multiplication
        // wraps modulo 2^32 by definition. The shift keeps the top 24 bits, which a float holds
        // exactly; dividing by 2^23 and subtracting 1 gives values from -1 up to just below 1.
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    return x;
}

// One second of audio up and back down in engine-sized blocks; the factor is the argument.
void BM_OversamplerRoundTripPerSecond(benchmark::State& state)
{
    const uint32_t factor = static_cast<uint32_t>(state.range(0));
    dsp::Oversampler os(factor);
    const std::vector<float> in = TestSignal(Block);
    std::vector<float> high(Block * factor);
    std::vector<float> out(Block);
    for (auto _ : state)
    {
        // Runs whole blocks only: 1002 of them fit into 44100, covering 44088 samples.
        for (uint32_t done = 0; done + Block <= SampleRate; done += Block)
        {
            os.Upsample(in.data(), high.data(), Block);
            os.Downsample(high.data(), out.data(), Block);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel("one second of audio per iteration");
    state.SetItemsProcessed(state.iterations() * SampleRate);
}
BENCHMARK(BM_OversamplerRoundTripPerSecond)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

// Decimation only, as the voice oscillator and the engine use it.
void BM_OversamplerDownsamplePerSecond(benchmark::State& state)
{
    const uint32_t factor = static_cast<uint32_t>(state.range(0));
    dsp::Oversampler os(factor);
    const std::vector<float> high = TestSignal(Block * factor);
    std::vector<float> out(Block);
    for (auto _ : state)
    {
        for (uint32_t done = 0; done + Block <= SampleRate; done += Block)
            os.Downsample(high.data(), out.data(), Block);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SampleRate);
}
BENCHMARK(BM_OversamplerDownsamplePerSecond)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond);

// The per-sample pair with an in-place step between, as the voice filter uses it.
void BM_OversamplerPerSamplePairPerSecond(benchmark::State& state)
{
    const uint32_t factor = static_cast<uint32_t>(state.range(0));
    dsp::Oversampler os(factor);
    const std::vector<float> in = TestSignal(SampleRate);
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < SampleRate; ++i)
        {
            os.UpsampleSample(in[i]);
            // The oversampler's own cursor serves as the loop variable, visiting mWork[0] to
            // mWork[factor - 1]. It equals factor when DownsampleSample is called.
            for (os.mCursor = 0; os.mCursor < factor; ++os.mCursor)
                os.mWork[os.mCursor] *= 0.9f;
            sum += os.DownsampleSample();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * SampleRate);
}
BENCHMARK(BM_OversamplerPerSamplePairPerSecond)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
