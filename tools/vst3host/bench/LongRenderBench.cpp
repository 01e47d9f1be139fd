// A render played straight into a WAV file, as the headless host's program writes one: the resident memory
// must not grow with the length. Counter MB: the growth of resident memory (MB of 2^20 bytes) from before the
// render to its end, for a render of the argument's seconds; RTF: seconds rendered per second taken.
#include "tools/vst3host/HeadlessHost.h"

#include "platform/ProcessMemory.h"
#include "testkit/TempDir.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>

namespace
{
constexpr double kRate = 44100.0;

double ResidentMb()
{
    malloc_trim(0);
    return static_cast<double>(platform::ResidentMemoryBytes()) / (1024.0 * 1024.0);
}

void BM_RenderIntoAWavFile(benchmark::State& state)
{
    std::string error;
    auto host = vst3host::HeadlessHost::Load(ZORVEK3_BUNDLE, kRate, 512, error);
    if (host == nullptr)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    vst3host::RenderSettings settings;
    settings.seconds = static_cast<double>(state.range(0));
    settings.notes = vst3host::DemoBassLine(static_cast<int>(settings.seconds / 2.0));
    testkit::TempDir dir;
    const std::string path = (dir.Path() / "long.wav").string();
    double growth = 0.0;
    double taken = 0.0;
    for (auto _ : state)
    {
        const double before = ResidentMb();
        const auto start = std::chrono::steady_clock::now();
        vst3host::WavFileWriter wav;
        const bool written = wav.Open(path, kRate, host->OutputChannels(), error) &&
                             host->Render(settings, [&](const juce::AudioBuffer<float>& audio,
                                                        int samples) { return wav.Write(audio, samples, error); }) &&
                             wav.Finish(error);
        taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        growth = ResidentMb() - before;
        if (!written)
        {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["MB"] = growth;
    state.counters["RTF"] = taken > 0.0 ? settings.seconds / taken : 0.0;
}
BENCHMARK(BM_RenderIntoAWavFile)->Arg(60)->Arg(600)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
