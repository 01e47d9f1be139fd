// The cost of publishing the audio side's view and of one block that feeds every controller proxy.
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"

#include <benchmark/benchmark.h>

#include <array>

using namespace JuceVelmoraLib;

namespace
{
// A configuration with one assignment on every channel for 100 controllers, and a controller side.
void Fill(MidiConfigManager& manager)
{
    MidiAssignmentConfig plugin;
    plugin.SetName("Full", false);
    // Parameter ids do not collide: cc stays below 200, so channel 0 uses 1 to 100, channel 1 uses
    // 201 to 300 and channel 15 ends at 3100. The fallback's ids start at 5001.
    for (int32_t channel = 0; channel < 16; ++channel)
        for (int32_t cc = 1; cc <= 100; ++cc)
            plugin.Assign(cc, channel, cc + 200 * channel, false, false);
    manager.AddMidiConfig({"Full", false}, plugin, false);
    MidiAssignmentConfig fallback;
    fallback.SetName("Pellix", true);
    for (int32_t cc = 1; cc <= 120; ++cc)
        fallback.Assign(cc, 0, 5000 + cc, false, false);
    manager.AddMidiConfig({"Pellix", true}, fallback, true);
    // The names select configurations that were added above, so these calls come after both
    // additions.
    manager.SetCurrentFallbackMidiConfigName("Pellix");
    manager.SetCurrentMidiConfigName({"Full", false});
    manager.SetReady(true);
}

void BM_PublishAudioView(benchmark::State& state)
{
    MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
    Fill(manager);
    for (auto _ : state)
    {
        manager.GetCurrentMidiConfig(false);
        manager.PublishAudioView();
    }
}
BENCHMARK(BM_PublishAudioView);

void BM_BlockFeedingAllProxies(benchmark::State& state)
{
    MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
    Fill(manager);
    manager.SetGlobalTakeOverMode(MidiTakeOverMode::Scale);
    // One value for each of 130 controllers on 16 channels. The index cc + channel * 130 ends at
    // 129 + 15 * 130 = 2079.
    std::array<float, 2080> values {};
    values.fill(0.5f);
    uint32_t tick = 0;
    for (auto _ : state)
    {
        for (int32_t channel = 0; channel < 16; ++channel)
            for (int32_t cc = 0; cc < 130; ++cc)
            {
                const MidiAssignment a = manager.GetPublishedAssignment(cc, channel);
                if (!a.mFound || a.mParamId == -1)
                    continue;
                // A controller position from 0 to 1 that moves on with every block: tick 3 and cc
                // 127 give 130 % 128 = 2, or about 0.016.
                const float v = static_cast<float>((tick + static_cast<uint32_t>(cc)) % 128u) / 127.0f;
                float& value = values[static_cast<size_t>(cc + channel * 130)];
                // Starts from the current value, which is replaced only when ApplyControllerValue
                // returns true.
                float decided = value;
                if (manager.ApplyControllerValue(1, cc, channel, a.mTakeOverMode, a.mMin + (a.mMax - a.mMin) * v,
                                                 decided))
                    value = decided;
            }
        ++tick;
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_BlockFeedingAllProxies);
} // namespace

// Defines main for the benchmark program, so it may appear only once among the files linked
// together.
BENCHMARK_MAIN();
