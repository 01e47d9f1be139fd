#include "engine/synth/Zorvek3ProcessorFactory.h"
#include "platform/ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <malloc.h>
#include <memory>
#include <vector>

// What one engine costs before it plays anything: the resident memory of one engine and of eight engines,
// each created through the library's factory, set up at 44.1 kHz and run for a second with every effect
// slot empty, and the time to create and set up one engine. "MB" counters are the growth of the process's
// resident memory (MB = 2^20 bytes) while the engines live.
namespace
{
constexpr float kRate = 44100.0f;

// Large blocks always get pages of their own and go back to the system when freed, so that every engine
// is measured on fresh memory rather than on what the one before it left in the allocator.
const bool kFreshPages = mallopt(M_MMAP_THRESHOLD, 64 * 1024) == 1 && mallopt(M_TRIM_THRESHOLD, 64 * 1024) == 1;

struct ProcessorDelete
{
    void operator()(Processor::IProcessor_V9* processor) const
    {
        if (processor == nullptr)
            return;
        processor->Terminate();
        delete processor;
    }
};
using ProcessorPointer = std::unique_ptr<Processor::IProcessor_V9, ProcessorDelete>;

// One engine as a host starts it: created, initialised and set up for processing. Null when that fails.
ProcessorPointer CreateEngine(Processor::IProcessorFactory& factory)
{
    ProcessorPointer processor(factory.CreateProcessor());
    float rate = kRate;
    if (!processor || !processor->Init(nullptr) || !processor->SetUpProcessing(&rate))
        return nullptr;
    return processor;
}

// A second of silence rendered in engine blocks, so that what the first blocks touch is resident.
void RenderSecond(Processor::IProcessor_V9& processor)
{
    const uint32_t blockSize = processor.GetInfo()->mBufferSize;
    std::vector<float> left(blockSize), right(blockSize);
    float* outputs[2] = {left.data(), right.data()};
    Processor::ProcessData data {};
    data.mOutputs = outputs;
    data.mOutputCount = 2;
    data.mNumSamples = blockSize;
    data.mSampleRate = kRate;
    data.mTempo = 120.0f;
    for (uint32_t done = 0; done < static_cast<uint32_t>(kRate); done += blockSize)
    {
        processor.Process(&data);
        processor.ClearInputEvents();
    }
    benchmark::DoNotOptimize(left.data());
}

double Megabytes(std::uint64_t after, std::uint64_t before)
{
    return after > before ? static_cast<double>(after - before) / (1024.0 * 1024.0) : 0.0;
}

// Resident growth while `count` engines live; "MB" for all of them, "MBPerEngine" their mean.
void RunResident(benchmark::State& state, int count)
{
    Processor::Zorvek3ProcessorFactory factory;
    // One engine first, so that process-wide tables and the allocator's arenas are not counted.
    {
        ProcessorPointer warm = CreateEngine(factory);
        if (!warm)
        {
            state.SkipWithError("no processor");
            return;
        }
        RenderSecond(*warm);
    }
    malloc_trim(0);
    if (!kFreshPages)
        state.SetLabel("allocator thresholds not set");
    double total = 0.0;
    for (auto _ : state)
    {
        const std::uint64_t before = platform::ResidentMemoryBytes();
        std::vector<ProcessorPointer> engines;
        for (int i = 0; i < count; ++i)
        {
            engines.push_back(CreateEngine(factory));
            if (!engines.back())
            {
                state.SkipWithError("no processor");
                return;
            }
            RenderSecond(*engines.back());
        }
        total = Megabytes(platform::ResidentMemoryBytes(), before);
        state.PauseTiming();
        engines.clear();
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.counters["MB"] = total;
    state.counters["MBPerEngine"] = total / count;
}

void BM_ResidentOneEngine(benchmark::State& state)
{
    RunResident(state, 1);
}

void BM_ResidentEightEngines(benchmark::State& state)
{
    RunResident(state, 8);
}

// Creation, initialisation and set-up of one engine; "ms" the mean per engine.
void BM_EngineCreation(benchmark::State& state)
{
    Processor::Zorvek3ProcessorFactory factory;
    double seconds = 0.0;
    int64_t created = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        ProcessorPointer processor = CreateEngine(factory);
        const auto end = std::chrono::steady_clock::now();
        if (!processor)
        {
            state.SkipWithError("no processor");
            return;
        }
        state.PauseTiming();
        seconds += std::chrono::duration<double>(end - start).count();
        ++created;
        processor.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.counters["ms"] = created > 0 ? 1000.0 * seconds / static_cast<double>(created) : 0.0;
}
} // namespace

BENCHMARK(BM_ResidentOneEngine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ResidentEightEngines)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EngineCreation)->Unit(benchmark::kMillisecond)->Iterations(20);
