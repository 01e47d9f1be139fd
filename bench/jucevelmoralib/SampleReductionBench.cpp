// Ten seconds of stereo at 48 kHz reduced to 1000 columns, goal under 5 ms.

#include "jucevelmoralib/src/Samples/SampleReduction.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
// Times ComputeColumns on a sine and a cosine of different periods, both generated before the
// timed loop. The output object is reused by every pass.
void SampleReductionTenSecondsStereo(benchmark::State& state)
{
    // Ten seconds times 48,000 frames; spread over 1000 columns, that is 480 frames for each
    // column.
    constexpr std::size_t kFrames = 480000;
    std::array<std::vector<float>, 2> data;
    for (std::size_t i = 0; i < kFrames; ++i)
    {
        data[0].push_back(std::sin(static_cast<float>(i) * 0.01f));
        data[1].push_back(std::cos(static_cast<float>(i) * 0.013f));
    }
    JuceVelmoraLib::ColumnLists columns;
    for (auto _ : state)
    {
        JuceVelmoraLib::SampleReduction::ComputeColumns(data, 2, kFrames, 0.0, 1.0, 1000.0f, columns);
        benchmark::DoNotOptimize(columns[1].data());
    }
}
} // namespace

BENCHMARK(SampleReductionTenSecondsStereo)->Unit(benchmark::kMillisecond);
