// Opening the editor: a fresh instrument's createView (the GUI built from its description) up to its first
// picture, without a display. The goal is under 300 ms.
#include "tools/vst3host/EditorPng.h"

#include <pluginterfaces/gui/iplugview.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace
{
void BM_EditorOpenToFirstPicture(benchmark::State& state)
{
    // Pictured without a display, as the PNG option does.
    setenv("DISPLAY", ":65535", 1);
    std::string error;
    static std::unique_ptr<vst3host::BundleModule> module = vst3host::BundleModule::Load(ZORVEK3_BUNDLE, error);
    if (module == nullptr)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string picture = (std::filesystem::temp_directory_path() / "zorvek_editor_bench.png").string();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<vst3host::EditorInstance> instance = vst3host::EditorInstance::Create(*module, error);
        state.ResumeTiming();
        Steinberg::IPlugView* view = instance != nullptr ? instance->CreateView() : nullptr;
        const int written = view != nullptr ? vst3host::WriteViewPng(*view, picture, 1.0f, "", error) : 2;
        state.PauseTiming();
        if (view != nullptr)
            view->release();
        instance.reset();
        state.ResumeTiming();
        if (written != 0)
        {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    std::remove(picture.c_str());
}
BENCHMARK(BM_EditorOpenToFirstPicture)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
