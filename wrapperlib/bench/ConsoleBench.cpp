// Round trip of console requests over the socket with the GUI thread idle: "get Cutoff" and
// "set Cutoff 0.5n" from a client to the reply (goal: median under 1 ms, 99th percentile under 5 ms).
#include "testkit/ConsoleRig.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
void RoundTrip(benchmark::State& state, const std::string& line)
{
    consoletest::ConsoleRig rig;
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
BENCHMARK(BM_ConsoleGetCutoff)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ConsoleSetCutoff)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
} // namespace

