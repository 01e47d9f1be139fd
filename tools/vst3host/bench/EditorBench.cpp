// The editor without a display: a fresh instrument's createView and first picture (the GUI built from its
// description) up to the picture (goal under 300 ms), and the process's load with the editor open, idle and automated.
#include "tools/vst3host/EditorPng.h"
#include "tools/vst3host/bench/PanelParameters.h"

#include "platform/ProcessMemory.h"

#include <pluginterfaces/gui/iplugview.h>

#include <malloc.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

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

namespace
{
// Resident memory in MB of 2^20 bytes, after freed memory went back to the system.
double ResidentMb()
{
    malloc_trim(0);
    return static_cast<double>(platform::ResidentMemoryBytes()) / (1024.0 * 1024.0);
}

// A host asking whether there is an editor (and its size) without showing it, as JUCE-based hosts do in
// hasEditor: the time of createView, getSize and release, and the resident memory it leaves (counter MB).
void BM_EditorAskedButNotShown(benchmark::State& state)
{
    setenv("DISPLAY", ":65535", 1);
    std::string error;
    static std::unique_ptr<vst3host::BundleModule> module = vst3host::BundleModule::Load(ZORVEK3_BUNDLE, error);
    if (module == nullptr)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    double grown = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<vst3host::EditorInstance> instance = vst3host::EditorInstance::Create(*module, error);
        const double before = ResidentMb();
        state.ResumeTiming();
        Steinberg::IPlugView* view = instance != nullptr ? instance->CreateView() : nullptr;
        Steinberg::ViewRect size {};
        const bool sized = view != nullptr && view->getSize(&size) == Steinberg::kResultOk;
        if (view != nullptr)
            view->release();
        state.PauseTiming();
        grown += ResidentMb() - before;
        instance.reset();
        state.ResumeTiming();
        if (!sized)
        {
            state.SkipWithError("no editor size");
            break;
        }
    }
    state.counters["MB"] = grown / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EditorAskedButNotShown)->Unit(benchmark::kMillisecond)->Iterations(5);

// The resident memory an instance's editor takes while open (first picture drawn; counter MBOpen) and what
// remains once it closed (MBAfterClose; MBAfterFirstClose for the first opening), both over the instance
// before that opening.
void BM_EditorMemoryAfterClose(benchmark::State& state)
{
    setenv("DISPLAY", ":65535", 1);
    std::string error;
    static std::unique_ptr<vst3host::BundleModule> module = vst3host::BundleModule::Load(ZORVEK3_BUNDLE, error);
    if (module == nullptr)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string picture = (std::filesystem::temp_directory_path() / "zorvek_editor_close_bench.png").string();
    std::unique_ptr<vst3host::EditorInstance> instance = vst3host::EditorInstance::Create(*module, error);
    if (instance == nullptr)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    double open = 0.0;
    double closed = 0.0;
    double firstClosed = -1.0;
    for (auto _ : state)
    {
        const double before = ResidentMb();
        Steinberg::IPlugView* view = instance->CreateView();
        const int written = view != nullptr ? vst3host::WriteViewPng(*view, picture, 1.0f, "", error) : 2;
        open = ResidentMb() - before;
        if (view != nullptr)
            view->release();
        closed = ResidentMb() - before;
        if (firstClosed < 0.0)
            firstClosed = closed;
        if (written != 0)
        {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    std::remove(picture.c_str());
    state.counters["MBOpen"] = open;
    state.counters["MBAfterClose"] = closed;
    state.counters["MBAfterFirstClose"] = firstClosed;
}
BENCHMARK(BM_EditorMemoryAfterClose)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

namespace
{
double ProcessCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The ids of the parameters the panel's controls are bound to.
std::vector<std::uint32_t> PanelParameters(const vst3host::EditorInstance& instance)
{
    const std::map<std::string, std::uint32_t> ids = instance.ParameterIds();
    std::vector<std::uint32_t> found;
    for (const std::string& title : panel::ParameterTitles(ZORVEK3_BUNDLE))
        if (const auto id = ids.find(title); id != ids.end())
            found.push_back(id->second);
    return found;
}

// The open editor left alone for a second, and with every parameter of the panel's controls moved at 60 Hz:
// the share of one core the whole process takes (goals: under 1 % idle, under 5 % automated).
void EditorLoad(benchmark::State& state, bool automate)
{
    setenv("DISPLAY", ":65535", 1);
    std::string error;
    static std::unique_ptr<vst3host::BundleModule> module = vst3host::BundleModule::Load(ZORVEK3_BUNDLE, error);
    std::unique_ptr<vst3host::EditorInstance> instance = module != nullptr
                                                             ? vst3host::EditorInstance::Create(*module, error)
                                                             : nullptr;
    Steinberg::IPlugView* view = instance != nullptr ? instance->CreateView() : nullptr;
    // The view builds its GUI when first shown; a picture shows it here.
    const std::string picture = (std::filesystem::temp_directory_path() / "zorvek_editor_load_bench.png").string();
    if (view == nullptr || vst3host::WriteViewPng(*view, picture, 1.0f, "", error) != 0)
    {
        state.SkipWithError(error.c_str());
        if (view != nullptr)
            view->release();
        return;
    }
    std::remove(picture.c_str());
    constexpr int kFrames = 60;
    const std::vector<std::uint32_t> moved = automate ? PanelParameters(*instance) : std::vector<std::uint32_t> {};
    if (automate && moved.empty())
    {
        state.SkipWithError("no parameter of the panel found");
        view->release();
        return;
    }
    double share = 0.0;
    for (auto _ : state)
    {
        const double cpu = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        // Left alone, the harness sleeps the second through: its own wakeups are not the editor's.
        for (int frame = automate ? 0 : kFrames - 1; frame < kFrames; ++frame)
        {
            for (size_t p = 0; p < moved.size(); ++p)
                instance->SetParameter(moved[p], 0.5 + 0.4 * std::sin(frame * 0.1 + static_cast<double>(p)));
            std::this_thread::sleep_until(start + std::chrono::microseconds(16667 * (frame + 1)));
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        share = (ProcessCpuSeconds() - cpu) / wall;
    }
    state.counters["core_share_percent"] = share * 100.0;
    if (automate)
        state.counters["moved_parameters"] = static_cast<double>(moved.size());
    view->release();
}

void BM_EditorIdle(benchmark::State& state)
{
    EditorLoad(state, false);
}
void BM_EditorAutomatedAt60Hz(benchmark::State& state)
{
    EditorLoad(state, true);
}
BENCHMARK(BM_EditorIdle)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EditorAutomatedAt60Hz)->Unit(benchmark::kMillisecond)->Iterations(2);
} // namespace
