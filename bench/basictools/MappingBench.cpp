// Cost of the knob conversions: one value through the mapper, and audio blocks through the block forms.
#include "basictools/PotardMapper.h"
#include "basictools/PotardMappingTable.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace MappingTools;

namespace
{
constexpr unsigned kBlock = 64;

// The divisor is kBlock - 1, so the ramp includes both ends of the normalized range: index 0 gives
// 0 and index 63 gives 63/63 = 1. The caller's array must hold kBlock floats.
void FillRamp(float* values)
{
    for (unsigned i = 0; i < kBlock; ++i)
        values[i] = static_cast<float>(i) / static_cast<float>(kBlock - 1);
}

void BM_MapperScalar(benchmark::State& state)
{
    const PotardMapper mapper(20.0f, 20000.0f, MakePotardMapping(static_cast<unsigned>(state.range(0)), 3.0f, 0.25f));
    float x = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(mapper.NormalizedToMapped(x));
        // The input moves by 0.001 per call, so a run sweeps the whole curve in about a thousand
        // calls instead of timing one point; past 1 it wraps to 0, which keeps x in the normalized
        // range.
        x += 0.001f;
        if (x > 1.0f)
            x = 0.0f;
    }
}
BENCHMARK(BM_MapperScalar)->Arg(kMappingLinear)->Arg(kMappingExp)->Arg(kMappingEnveloppeTime);

void BM_CurveBlock(benchmark::State& state)
{
    const PotardMapper mapper(0.0f, 1.0f, MakePotardMapping(static_cast<unsigned>(state.range(0)), 3.0f, 0.25f));
    alignas(16) float values[kBlock];
    for (auto _ : state)
    {
        // The block form maps the array in place, so the ramp has to be rebuilt on each pass;
        // otherwise the next pass would feed mapped values back in. The refill is part of the
        // measured time.
        FillRamp(values);
        mapper.GetMapping().NormalizedToMappedBlock(values, kBlock);
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(BM_CurveBlock)
    ->Arg(kMappingX)
    ->Arg(kMappingExp)
    ->Arg(kMappingBipolarExp)
    ->Arg(kMappingBipolarVariableCenterInvPow)
    ->Arg(kMappingHarmonic)
    ->Arg(kMappingStToFreq);

void BM_TableBlock(benchmark::State& state)
{
    std::vector<float> points;
    // The table holds 32 squares, 0, 1, 4 up to 961, so neighbouring points are unevenly spaced.
    for (int i = 0; i < 32; ++i)
        points.push_back(static_cast<float>(i * i));
    const TablePotardMapping table(std::move(points));
    alignas(16) float values[kBlock];
    for (auto _ : state)
    {
        FillRamp(values);
        table.NormalizedToMappedBlock(values, kBlock);
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(BM_TableBlock);
} // namespace

BENCHMARK_MAIN();
