// Eight instances changing program every second of their play, each in turn, as a host with eight tracks that
// each send a program change a second: what the process keeps per change. ZORVEK_PROGRAM_SECONDS sets the
// seconds each instance plays (270 by hand; CTest runs a few).
#include "tools/vst3host/HeadlessHost.h"
#include "tools/vst3host/bench/HostedBundle.h"

#include "platform/ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
constexpr size_t kInstances = 8;
// The factory bank's programs, taken in turn.
constexpr int kPrograms = 34;
using hosted::Bundle;
using hosted::DrainMessages;

int Seconds()
{
    const char* text = std::getenv("ZORVEK_PROGRAM_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 270;
}

// The whole process's resident size, as a host sees it: nothing trimmed.
double ResidentMb()
{
    return static_cast<double>(platform::ResidentMemoryBytes()) / (1024.0 * 1024.0);
}

// What the allocator has handed out and not had back, every arena.
double HeapInUseMb()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Counters StartMB and EndMB (the process's resident size once the instances are made and settled, and after the
// last change), GrowthMB, FirstMinuteMB and LastMinuteMB (its growth over all, over the first and over the last
// 60 s of play), HeapGrowthMB and HeapLastMinuteMB (the same of the heap in use), KBPerChange (the resident growth
// of the second half per change, every instance's) and Changes.
void BM_EightInstancesChangingPrograms(benchmark::State& state)
{
    std::string error;
    juce::PluginDescription description;
    if (!vst3host::HeadlessHost::Describe(Bundle(), description, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const int seconds = Seconds();
    const int minute = std::min(60, seconds);
    std::vector<double> resident;
    std::vector<double> heap;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<vst3host::HeadlessHost>> hosts;
        for (size_t i = 0; i < kInstances; ++i)
        {
            hosts.push_back(vst3host::HeadlessHost::Create(description, kRate, kBlock, error));
            if (hosts.back() == nullptr)
            {
                state.SkipWithError(error.c_str());
                return;
            }
        }
        // The first instance reads the programs a while after its activation.
        const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < settle)
        {
            DrainMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        vst3host::RenderSettings settings;
        settings.seconds = 1.0;
        settings.notes = vst3host::DemoBassLine(1);
        resident.assign(1, ResidentMb());
        heap.assign(1, HeapInUseMb());
        for (int second = 0; second < seconds; ++second)
        {
            for (size_t i = 0; i < kInstances; ++i)
            {
                const int program = (second * 3 + static_cast<int>(i)) % kPrograms;
                settings.midi = {{0, juce::MidiMessage::programChange(1, program)}};
                if (!hosts[i]->Render(settings, [](const juce::AudioBuffer<float>&, int) { return true; }))
                {
                    state.SkipWithError("a render stopped");
                    return;
                }
            }
            resident.push_back(ResidentMb());
            heap.push_back(HeapInUseMb());
        }
        state.PauseTiming();
        hosts.clear();
        state.ResumeTiming();
    }
    const auto last = static_cast<size_t>(seconds);
    const auto half = last / 2;
    const double changes = static_cast<double>(seconds) * static_cast<double>(kInstances);
    state.counters["StartMB"] = resident.front();
    state.counters["EndMB"] = resident.back();
    state.counters["GrowthMB"] = resident.back() - resident.front();
    state.counters["FirstMinuteMB"] = resident[static_cast<size_t>(minute)] - resident.front();
    state.counters["LastMinuteMB"] = resident.back() - resident[last - static_cast<size_t>(minute)];
    state.counters["HeapGrowthMB"] = heap.back() - heap.front();
    state.counters["HeapLastMinuteMB"] = heap.back() - heap[last - static_cast<size_t>(minute)];
    state.counters["KBPerChange"] = (resident.back() - resident[half]) * 1024.0 /
                                    (changes - static_cast<double>(half * kInstances));
    state.counters["Changes"] = changes;
}
BENCHMARK(BM_EightInstancesChangingPrograms)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace
