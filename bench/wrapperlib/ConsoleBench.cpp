// Round trip of console requests over the socket with the GUI thread idle: "get Cutoff" and
// "set Cutoff 0.5n" from a client to the reply (goal: median under 1 ms, 99th percentile under 5 ms), and
// "list" over 6,000 presets, whose reply is cut at the reply limit.
#include "testkit/ConsolePresetLibrary.h"
#include "testkit/ConsoleRig.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
void RoundTrip(benchmark::State& state, const std::string& line,
               JuceVelmoraLib::PresetBrowserController* browser = nullptr)
{
    consoletest::ConsoleRig rig;
    rig.host.presetBrowser = browser;
    if (rig.Ask(line).empty())
    {
        state.SkipWithError("the console did not answer");
        return;
    }
    std::vector<double> micros;
    micros.reserve(100000);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(rig.Ask(line));
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void BM_ConsoleGetCutoff(benchmark::State& state)
{
    RoundTrip(state, "get Cutoff");
}
void BM_ConsoleSetCutoff(benchmark::State& state)
{
    RoundTrip(state, "set Cutoff 0.5n");
}
void BM_ConsoleList6000(benchmark::State& state)
{
    static consoletest::ConsolePresetLibrary library(6000, ZORVEK_SQLITE_SHIM);
    RoundTrip(state, "list", library.browser.get());
}
BENCHMARK(BM_ConsoleGetCutoff)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ConsoleSetCutoff)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ConsoleList6000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
} // namespace
