// A validation of a factory pack of 1,000 presets through the sound designer's controller, every rule and the
// spell check included: goal at least 200 presets per second.
#include "jucevelmoralib/src/SoundDesign/SoundDesignerModeController.h"
#include "testkit/SoundDesignerLibrary.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
using namespace JuceVelmoraLib;
using namespace JuceVelmoraLib::SoundDesignManager;

constexpr int kPresets = 1000;

void BM_SoundDesignValidatePack(benchmark::State& state)
{
    // The validation runs on the message thread here, which needs no lock.
    juce::MessageManager::getInstance();
    std::vector<PresetData> presets;
    for (int i = 0; i < kPresets; ++i)
    {
        presets.push_back(sdtest::Good("Preset " + std::to_string(i)));
        // Every tenth preset breaks a comment rule, so the reports fill as a real pack's would.
        if (i % 10 == 0)
            presets.back().mId.mComment = "warm";
    }
    sdtest::Library library(presets);
    SoundDesignerModeController controller(&library.manager, 87);
    if (!controller.LoadPack("Acid Lines"))
    {
        state.SkipWithError("the pack did not load");
        return;
    }
    for (auto _ : state)
    {
        controller.ValidatePack();
        benchmark::DoNotOptimize(controller.mWarnings.Issues().size());
    }
    state.SetItemsProcessed(state.iterations() * kPresets);
    state.counters["presets_per_second"] = benchmark::Counter(static_cast<double>(kPresets),
                                                              benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SoundDesignValidatePack)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
