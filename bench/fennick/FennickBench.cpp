// The cost of the AAX wrapper: the heavy preset (germanium drive and four effects) playing a bass line at
// 44.1 kHz in 512-sample blocks, through fennick and through the headless VST3 host. Compare the "RTF"
// counters of the two rows; the goal is under 10 % overhead.
#include "fennick/src/Fennick_AlgorithmContext.h"
#include "fennick/src/Fennick_Parameters.h"
#include "testkit/AaxRig.h"
#include "testkit/TempDir.h"
#include "tools/vst3host/HeadlessHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
constexpr double kSeconds = 2.0;

// Host ids ("#N") and titles of the heavy preset's values.
struct Value
{
    const char* parameter;
    float value;
};
// Both benchmarks read this one table, so the two rows compare the same settings. The values are
// normalized, as SetParameterNormalized takes them.
const std::vector<Value> kHeavy = {
    {"#4425", 4.0f / 7.0f},  {"Drive Mix", 1.0f},     {"Drive", 0.6f},         {"Effects On", 1.0f},
    {"#1551", 1.0f / 17.0f}, {"#2075", 3.0f / 17.0f}, {"#2599", 6.0f / 17.0f}, {"#3123", 10.0f / 17.0f},
    {"FX1 Mix", 0.4f},       {"FX2 Mix", 0.4f},       {"FX3 Mix", 0.4f},       {"FX4 Mix", 0.4f},
};

// Turns a table entry into a host index. "#4425" gives 4425 directly, without a lookup; a title is
// compared exactly with each parameter name, and the first match wins. Returns -1 for an unknown
// title. The string must not be empty, since its first character is read.
int FindIndex(IFakeHost& host, const std::string& parameter)
{
    if (parameter.front() == '#')
        return std::stoi(parameter.substr(1));
    for (int i = 0; i < host.GetParameterCount(); ++i)
    {
        std::string name;
        float value = 0.0f;
        bool automatable = false;
        host.GetParameterInfo(i, name, value, automatable);
        if (name == parameter)
            return i;
    }
    return -1;
}

void FennickHeavy(benchmark::State& state)
{
    testkit::TempDir home;
    std::filesystem::create_directories(home.Path() / ".vst3");
    std::filesystem::create_directory_symlink(ZORVEK3_BUNDLE, home.Path() / ".vst3/zorvek3_vst3.vst3");
    // The link and HOME have to be in place before the model is constructed, because a loaded
    // plug-in is expected right after that.
    setenv("HOME", home.Path().c_str(), 1);
    Fennick_Parameters model;
    if (!model.FakeHost())
    {
        state.SkipWithError("no plug-in loaded");
        return;
    }
    model.Initialize(nullptr);
    for (const Value& v : kHeavy)
    {
        const int index = FindIndex(*model.FakeHost(), v.parameter);
        if (index < 0)
        {
            state.SkipWithError((std::string("no parameter ") + v.parameter).c_str());
            return;
        }
        // Each value is handed over twice, to the host's parameter and as an input change for the
        // processing, before anything is rendered.
        model.FakeHost()->SetParameterNormalized(index, v.value);
        model.FakeHost()->AddInputChangeForProcessing(index, v.value);
    }
    testkit::AaxInstanceContext instance(kBlock, static_cast<float>(kRate));
    model.ResetFieldData(FennickField::PrivateData, &instance.privateData, sizeof instance.privateData);
    // 2 * 44100 / 512 is 172.27, cut to 172 blocks or 88064 samples. The frame count below uses
    // the same product, so the shortfall does not distort the RTF.
    const int blocks = static_cast<int>(kSeconds * kRate / kBlock);
    // A sixteenth note (5512 samples at 120 bpm) per step, pitches walking an octave.
    auto renderSeconds = [&] {
        int64_t sample = 0;
        for (int b = 0; b < blocks; ++b, sample += kBlock)
        {
            instance.midi.packets.clear();
            const int64_t step = 5512;
            // Rounds the block start up to the next multiple of the step. A block at 5120 gives
            // 5512, which lies inside it and becomes a packet at offset 392; the block at 5632
            // gives 11024 and gets none. A step is longer than a block, so there is at most one
            // note per block.
            for (int64_t s = (sample + step - 1) / step * step; s < sample + kBlock; s += step)
            {
                const auto pitch = static_cast<unsigned char>(36 + (s / step) % 12);
                instance.midi.packets.push_back({static_cast<uint32_t>(s - sample), 3, {0x90, pitch, 100, 0}, false});
            }
            instance.Render();
            benchmark::DoNotOptimize(instance.left.data());
        }
    };
    // One untimed pass, so that the first render after the parameter changes is not measured.
    // Every pass starts again at sample 0 and plays the same 16 notes.
    renderSeconds();
    double frames = 0.0;
    for (auto _ : state)
    {
        renderSeconds();
        frames += blocks * kBlock;
    }
    // The rate is seconds of audio per second of measured time, and kInvert turns it over, so
    // lower is better: 2 s rendered in 0.1 s gives 0.05.
    state.counters["RTF"] = benchmark::Counter(frames / kRate,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void HostedHeavy(benchmark::State& state)
{
    std::string error;
    auto host = vst3host::HeadlessHost::Load(ZORVEK3_BUNDLE, kRate, kBlock, error);
    if (!host)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    vst3host::RenderSettings settings;
    settings.seconds = kSeconds;
    settings.notes = vst3host::DemoBassLine(2);
    for (const Value& v : kHeavy)
        settings.automation.push_back({v.parameter, 0.0, v.value});
    // An untimed first render, matching the warm-up pass of the other benchmark.
    host->Render(settings);
    double frames = 0.0;
    for (auto _ : state)
    {
        const auto audio = host->Render(settings);
        benchmark::DoNotOptimize(audio.getReadPointer(0));
        // Counts the samples really returned, so the RTF holds even if the render is not exactly
        // kSeconds long.
        frames += audio.getNumSamples();
    }
    state.counters["RTF"] = benchmark::Counter(frames / kRate,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// The overhead is the first RTF divided by the second, minus one: 0.054 against 0.050 is 8 %.
BENCHMARK(FennickHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(HostedHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
