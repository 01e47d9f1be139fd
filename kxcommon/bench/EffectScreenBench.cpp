// The geometry of every effect screen for one frame at 600 x 200, each parameter moved between frames: goal
// under 0.2 ms a frame.

#include "kxcommon/src/KxCommon.h"
#include "kxcommon/src/gui/effects/IFXScreen.h"

#include "kxcommon/tests/gui/ScreenRig.h"

#include <benchmark/benchmark.h>

namespace
{
// One benchmark case: the element name handed to the rig, and the role names that each get a
// parameter bound to them.
struct Screen
{
    const char* tag;
    std::vector<std::string> roles;
};

// The benchmark's argument indexes this table, so its 12 entries must match the range 0 to 11
// registered below. The compressor entry binds RatioControl because its screen ignores RatioView
// without it.
const Screen kScreens[] = {
    {"reverbscreen", {"Size", "DecayView", "DecayControl", "Damping"}},
    {"stereopanscreen", {"View", "Control"}},
    {"bitcrusherscreen", {"BitDepthView", "DownSampleView"}},
    {"multidistscreen", {"View", "DistoType"}},
    {"drivescreen", {"View"}},
    {"wavefolderscreen", {"FoldView", "FoldType"}},
    {"compressorscreen", {"ThresholdView", "RatioView", "RatioControl", "MakeUp"}},
    {"pitchshiftdelayscreen", {"TimeView", "PitchShift", "Feedback"}},
    {"flangerscreen", {"DelayView", "FeedbackView"}},
    {"corlachorusscreen", {"RateHzView", "DepthView"}},
    {"unison-screen", {"VoicesView", "VoicesControl", "DetuneView", "DetuneControl", "BlendView"}},
    {"delayscreen", {"TimeView", "FeedbackView", "StereoWidth"}},
};

void ScreenGeometry(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const Screen& screen = kScreens[state.range(0)];
    kxtest::ScreenRig rig;
    std::vector<kxtest::Binding> bindings;
    for (const auto& role : screen.roles)
        bindings.push_back({role, 0.5f, 8});
    const std::string tag = screen.tag;
    if (!rig.TryBuild(tag, bindings, "", 600, 200))
    {
        state.SkipWithError(rig.Error().c_str());
        return;
    }
    // Read after the build, this is the upper bound for the loop over parameter ids, which runs
    // from 1 to id - 1.
    const std::int32_t id = rig.mNextId;
    auto* built = rig.Find<JuceVelmoraLib::KxCommon::IFXScreen>("s");
    float value = 0.0f;
    for (auto _ : state)
    {
        // The value climbs by 0.01 a frame and drops back to 0 once it reaches 1. It therefore
        // differs from the previous frame's, which matters for screens that skip an unchanged
        // value.
        value = value >= 1.0f ? 0.0f : value + 0.01f;
        for (std::int32_t i = 1; i < id; ++i)
        {
            rig.Parameter(i).value = value;
            built->UpdateViewFromModel(i);
        }
        // The size change makes even the size-bound waves rebuild.
        built->LayoutChildren();
        // UpdateCurve does nothing on a clean curve; the layout call just before has set the dirty
        // flag, so the geometry is computed in each iteration.
        built->UpdateCurve();
        benchmark::DoNotOptimize(built->GetCurvePolygon().data());
    }
    state.SetLabel(tag);
}
BENCHMARK(ScreenGeometry)->DenseRange(0, 11)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
