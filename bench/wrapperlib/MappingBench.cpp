// Cost of moving a macro on the GUI thread: one macro with 32 destinations, each with its companions and
// envelope, through the mapping manager (goal: under 1 ms per move).
#include "testkit/MappingRig.h"
#include "testkit/TempDir.h"

#include <benchmark/benchmark.h>

using namespace WrapperLib;
using namespace testkit::mapping;

namespace
{
constexpr int32_t kBenchInstrument = 9131;
constexpr uint32_t kBenchDestinations = 32;

void BM_MoveMacroWith32Destinations(benchmark::State& state)
{
    const Layout& layout = EnsureInstrument(kBenchInstrument, 1, kBenchDestinations, kBenchDestinations);
    FakeParams params;
    FakeHost host;
    AddParameters(params, kBenchInstrument, 1);
    const testkit::TempDir dir;
    ParamMappingMgr manager(params, &host.mUndo);
    host.Attach(manager);
    manager.SetMappingFilePath(dir.Write("mapping.pref.xml", RigMappingFile()).string());
    if (!manager.Init(kBenchInstrument) || !manager.InitializeSlot(0, kBenchInstrument, true))
    {
        state.SkipWithError("the mapping manager did not initialise");
        return;
    }
    manager.SwapSlotMappings(0);
    const ParamId macro = MakeParamId(0, layout[MacroName(0)], false);
    for (uint32_t j = 0; j < kBenchDestinations; ++j)
        manager.AssignMacroDestination(macro, MakeParamId(0, layout[PlainTarget(j)], false), j);

    float value = 0.0f;
    for (auto _ : state)
    {
        manager.SetMacroValue(macro, value);
        value = value >= 1.0f ? 0.0f : value + 0.01f;
        params.mWrites.clear();
    }
}
BENCHMARK(BM_MoveMacroWith32Destinations)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
