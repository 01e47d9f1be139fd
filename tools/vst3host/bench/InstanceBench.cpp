// What an instance of the built plug-in costs a host without its editor: the resident memory of one and of
// eight instances, the time to create an instance (the process's first and a further one) and the time to
// load and to save a state (component and controller, up to the controller having applied a loaded one). Each
// case is meant to run in a process of its own (--benchmark_filter), so that the first instance is the
// process's first.
#include "tools/vst3host/EditorPng.h"
#include "tools/vst3host/HeadlessHost.h"
#include "tools/vst3host/bench/HostedBundle.h"

#include "platform/ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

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
using hosted::Bundle;
using hosted::DrainMessages;

double ResidentMb()
{
    malloc_trim(0);
    return static_cast<double>(platform::ResidentMemoryBytes()) / (1024.0 * 1024.0);
}

bool Describe(juce::PluginDescription& description, benchmark::State& state)
{
    std::string error;
    if (vst3host::HeadlessHost::Describe(Bundle(), description, error))
        return true;
    state.SkipWithError(error.c_str());
    return false;
}

std::unique_ptr<vst3host::HeadlessHost> Create(const juce::PluginDescription& description, benchmark::State& state)
{
    std::string error;
    auto host = vst3host::HeadlessHost::Create(description, kRate, kBlock, error);
    if (host == nullptr)
        state.SkipWithError(error.c_str());
    else
        DrainMessages(); // the start-up preset load lands
    return host;
}

// Counters MB (the growth of resident memory, in MB of 2^20 bytes, from before the first instance to all of
// them alive, started and idle), SettledMB (the same two seconds later, once the first instance has read the
// factory programs for its engine), PeakMB (the most the whole process ever had resident, this harness and the
// toolkit's host included, up to then) and, for more than one, MBPerFurther (the growth per instance after the
// first).
void BM_InstanceResident(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    juce::PluginDescription description;
    if (!Describe(description, state))
        return;
    double total = 0.0;
    double further = 0.0;
    double settled = 0.0;
    for (auto _ : state)
    {
        const double before = ResidentMb();
        std::vector<std::unique_ptr<vst3host::HeadlessHost>> hosts;
        double afterFirst = before;
        for (size_t i = 0; i < count; ++i)
        {
            hosts.push_back(Create(description, state));
            if (hosts.back() == nullptr)
                return;
            if (i == 0)
                afterFirst = ResidentMb();
        }
        const double after = ResidentMb();
        total = after - before;
        further = count > 1 ? (after - afterFirst) / static_cast<double>(count - 1) : 0.0;
        state.PauseTiming();
        const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < settle)
        {
            DrainMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        settled = ResidentMb() - before;
        hosts.clear();
        state.ResumeTiming();
    }
    state.counters["MB"] = total;
    state.counters["SettledMB"] = settled;
    state.counters["PeakMB"] = static_cast<double>(platform::PeakResidentMemoryBytes()) / (1024.0 * 1024.0);
    if (count > 1)
        state.counters["MBPerFurther"] = further;
}
BENCHMARK(BM_InstanceResident)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first instance of the process (the module loaded and its process-wide set-up included); counters ms (the
// creation), DescribeMs (the host's first look at the module: loaded, its classes read) and FirstMs (both).
void BM_InstanceCreationFirst(benchmark::State& state)
{
    juce::PluginDescription description;
    const auto describeStart = std::chrono::steady_clock::now();
    if (!Describe(description, state))
        return;
    const double describeMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - describeStart).count();
    double ms = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto host = Create(description, state);
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
    state.counters["ms"] = ms;
    state.counters["DescribeMs"] = describeMs;
    state.counters["FirstMs"] = describeMs + ms;
}
BENCHMARK(BM_InstanceCreationFirst)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A further instance while another one lives: created, started, its start-up preset loaded; counter ms, the mean.
void BM_InstanceCreationFurther(benchmark::State& state)
{
    juce::PluginDescription description;
    if (!Describe(description, state))
        return;
    const auto first = Create(description, state);
    if (first == nullptr)
        return;
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto host = Create(description, state);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
    state.counters["ms"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_InstanceCreationFurther)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two states to load in turn, as the toolkit's host saves them: the start-up preset's and a factory preset's.
bool TwoStates(vst3host::HeadlessHost& host, std::vector<juce::MemoryBlock>& states, benchmark::State& state)
{
    states.push_back(host.GetState());
    const juce::File file(juce::String(Bundle()) + "/Contents/preset/Zorvek/Factory/Factory/Germanium Acid");
    juce::MemoryBlock preset;
    if (!file.loadFileAsData(preset) || preset.getSize() == 0)
    {
        state.SkipWithError("no factory preset");
        return false;
    }
    juce::XmlElement wrapped("VST3PluginState");
    wrapped.createNewChildElement("IComponent")->addTextElement(preset.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(wrapped, block);
    std::string error;
    if (!host.SetState(block, error))
    {
        state.SkipWithError(error.c_str());
        return false;
    }
    DrainMessages();
    states.push_back(host.GetState());
    return true;
}

// The component's and the controller's chunks of a state the toolkit's host saved.
bool Chunks(const juce::MemoryBlock& hosted, std::string& component, std::string& controller)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(hosted.getData(), static_cast<int>(hosted.getSize()));
    if (xml == nullptr)
        return false;
    for (auto [name, chunk] : {std::pair<const char*, std::string*> {"IComponent", &component},
                               std::pair<const char*, std::string*> {"IEditController", &controller}})
    {
        const juce::XmlElement* element = xml->getChildByName(name);
        juce::MemoryBlock bytes;
        if (element == nullptr || !bytes.fromBase64Encoding(element->getAllSubText()))
            return false;
        chunk->assign(static_cast<const char*>(bytes.getData()), bytes.getSize());
    }
    return true;
}

// The plug-in's part of a state load: the component's state, the same to the controller and the controller's
// own, set through the plug-in's interfaces from a thread that is not its message thread, as hosts do; each
// returns once the controller has applied it. The two states of TwoStates in turn; counters ms (the mean),
// CPUms (the process's CPU time per load, all its threads: on a loaded machine it moves less than the time)
// and KB (a state's component and controller chunks together).
void BM_StateLoad(benchmark::State& state)
{
    juce::PluginDescription description;
    if (!Describe(description, state))
        return;
    std::vector<juce::MemoryBlock> hosted;
    {
        const auto host = Create(description, state);
        if (host == nullptr || !TwoStates(*host, hosted, state))
            return;
    }
    std::vector<std::pair<std::string, std::string>> chunks(hosted.size());
    for (size_t i = 0; i < hosted.size(); ++i)
        if (!Chunks(hosted[i], chunks[i].first, chunks[i].second))
        {
            state.SkipWithError("a state without its chunks");
            return;
        }
    std::string error;
    const auto module = vst3host::BundleModule::Load(Bundle(), error);
    auto instance = module != nullptr ? vst3host::EditorInstance::Create(*module, error) : nullptr;
    if (instance == nullptr)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    size_t next = 0;
    double total = 0.0;
    double cpu = 0.0;
    const auto processCpuMs = [] {
        timespec now {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
    };
    for (auto _ : state)
    {
        const double cpuStart = processCpuMs();
        const auto start = std::chrono::steady_clock::now();
        const bool set = instance->SetState(chunks[next].first, chunks[next].second);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        cpu += processCpuMs() - cpuStart;
        if (!set)
        {
            state.SkipWithError("a state was refused");
            break;
        }
        next = 1 - next;
    }
    instance.reset();
    state.counters["ms"] = total / static_cast<double>(state.iterations());
    state.counters["CPUms"] = cpu / static_cast<double>(state.iterations());
    state.counters["KB"] = static_cast<double>(chunks[0].first.size() + chunks[0].second.size() +
                                               chunks[1].first.size() + chunks[1].second.size()) /
                           2048.0;
}
BENCHMARK(BM_StateLoad)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same through the toolkit's host, which also decodes its own state format and reads every parameter
// back; counter ms, the mean.
void BM_HostedStateLoad(benchmark::State& state)
{
    juce::PluginDescription description;
    if (!Describe(description, state))
        return;
    const auto host = Create(description, state);
    if (host == nullptr)
        return;
    std::vector<juce::MemoryBlock> states;
    if (!TwoStates(*host, states, state))
        return;
    size_t next = 0;
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        host->Plugin().setStateInformation(states[next].getData(), static_cast<int>(states[next].getSize()));
        DrainMessages();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        next = 1 - next;
    }
    state.counters["ms"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HostedStateLoad)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// A state save through the plug-in's interfaces (the component's chunk and the controller's) from a thread that
// is not its message thread, with a factory preset loaded; counters ms (the mean) and KB (both chunks).
void BM_StateSave(benchmark::State& state)
{
    juce::PluginDescription description;
    if (!Describe(description, state))
        return;
    std::vector<juce::MemoryBlock> hosted;
    {
        const auto host = Create(description, state);
        if (host == nullptr || !TwoStates(*host, hosted, state))
            return;
    }
    std::string component;
    std::string controller;
    if (!Chunks(hosted[1], component, controller))
    {
        state.SkipWithError("a state without its chunks");
        return;
    }
    std::string error;
    const auto module = vst3host::BundleModule::Load(Bundle(), error);
    auto instance = module != nullptr ? vst3host::EditorInstance::Create(*module, error) : nullptr;
    if (instance == nullptr || !instance->SetState(component, controller))
    {
        state.SkipWithError(instance == nullptr ? error.c_str() : "the state was refused");
        return;
    }
    double total = 0.0;
    size_t bytes = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const bool got = instance->GetState(component, controller);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!got)
        {
            state.SkipWithError("no state");
            break;
        }
        bytes = component.size() + controller.size();
    }
    instance.reset();
    state.counters["ms"] = total / static_cast<double>(state.iterations());
    state.counters["KB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_StateSave)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same through the toolkit's host, which wraps both chunks in its own format; counter ms, the mean.
void BM_HostedStateSave(benchmark::State& state)
{
    juce::PluginDescription description;
    if (!Describe(description, state))
        return;
    const auto host = Create(description, state);
    if (host == nullptr)
        return;
    std::vector<juce::MemoryBlock> states;
    if (!TwoStates(*host, states, state))
        return;
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        juce::MemoryBlock block;
        host->Plugin().getStateInformation(block);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(block.getData());
    }
    state.counters["ms"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HostedStateSave)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
