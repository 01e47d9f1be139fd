// One 25 ms physics tick of 16 patch cables under the default physics, goal under 0.5 ms.

#include "jucevelmoralib/src/widgets/cables/CableRope.h"
#include "jucevelmoralib/src/widgets/cables/CableManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
void CablePhysicsTick16(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    JuceVelmoraLib::CablePhysicsSettings settings;
    JuceVelmoraLib::CablePhysicsParameters().CopyTo(settings);
    std::vector<std::unique_ptr<JuceVelmoraLib::PatchCable>> cables;
    // The cables differ in reach: the x values run from 10 to 300 for the first, 190 to 165 for
    // the tenth and 310 to 75 for the last, so both directions and short spans occur.
    for (int i = 0; i < 16; ++i)
        cables.push_back(
            std::make_unique<JuceVelmoraLib::PatchCable>("c", 10.0 + 20 * i, 10.0, 300.0 - 15 * i, 200.0, settings));
    std::int32_t now = 0;
    for (auto _ : state)
    {
        // Time moves on before the cables are stepped and is never reset, so each iteration
        // continues the motion 25 ms later.
        now += 25;
        for (auto& cable : cables)
            cable->Step(now);
        benchmark::DoNotOptimize(cables.front()->GetPoints().data());
    }
}
} // namespace

BENCHMARK(CablePhysicsTick16)->Unit(benchmark::kMicrosecond);
