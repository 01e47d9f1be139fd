// What each add and remove of the instrument leaves in a host process that keeps the module loaded, and what
// each session reload leaves (the instance made again and given the saved session's states): 50 cycles after
// a few that fill what the process keeps once (ZORVEK_CYCLES sets another count). Counters KBPerCycle, the growth per cycle of what the allocator
// hands out (the objects still held), and ResidentKBPerCycle, the growth per cycle of the resident memory
// after the allocator returned what it could; both in KB of 2^10 bytes.
#include "platform/ProcessMemory.h"
#include "testkit/Vst3InstanceCycle.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
constexpr int kWarmUpCycles = 3;

// 50 cycles, or as many as ZORVEK_CYCLES says (CTest runs a few).
int CycleCount()
{
    const char* count = std::getenv("ZORVEK_CYCLES");
    return count != nullptr && std::atoi(count) > 0 ? std::atoi(count) : 50;
}

// The built bundle, or the copy ZORVEK_TEST_BUNDLE names.
std::string Bundle()
{
    const char* copy = std::getenv("ZORVEK_TEST_BUNDLE");
    return copy != nullptr && *copy != 0 ? copy : ZORVEK3_BUNDLE;
}

double ResidentKb()
{
    malloc_trim(0);
    return static_cast<double>(platform::ResidentMemoryBytes()) / 1024.0;
}

// A session with a factory preset in it: its component state is the preset file, its controller state the
// one a fresh instance saves.
bool SessionState(testkit::Vst3InstanceCycle& host, testkit::Vst3SessionState& session, std::string& error)
{
    error = host.AddAndRemove(nullptr, &session);
    if (!error.empty())
        return false;
    std::ifstream in(Bundle() + "/Contents/preset/Zorvek/Factory/Factory/Germanium Acid", std::ios::binary);
    session.component.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (session.component.empty())
        error = "no factory preset";
    return error.empty();
}

void Cycles(benchmark::State& state, bool reload)
{
    testkit::Vst3InstanceCycle host;
    std::string error = host.Open(Bundle() + "/Contents/x86_64-linux/zorvek3_vst3.so");
    testkit::Vst3SessionState session;
    if (error.empty() && reload)
        SessionState(host, session, error);
    for (int i = 0; i < kWarmUpCycles && error.empty(); ++i)
        error = host.AddAndRemove(reload ? &session : nullptr);
    if (!error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const int cycles = CycleCount();
    double heap = 0.0;
    double resident = 0.0;
    for (auto _ : state)
    {
        const double heapBefore = static_cast<double>(testkit::HeapInUseBytes()) / 1024.0;
        const double residentBefore = ResidentKb();
        for (int i = 0; i < cycles && error.empty(); ++i)
            error = host.AddAndRemove(reload ? &session : nullptr);
        heap = (static_cast<double>(testkit::HeapInUseBytes()) / 1024.0 - heapBefore) / cycles;
        resident = (ResidentKb() - residentBefore) / cycles;
        if (!error.empty())
        {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["KBPerCycle"] = heap;
    state.counters["ResidentKBPerCycle"] = resident;
}

void BM_InstanceAddedAndRemoved(benchmark::State& state)
{
    Cycles(state, false);
}
void BM_SessionReloaded(benchmark::State& state)
{
    Cycles(state, true);
}
BENCHMARK(BM_InstanceAddedAndRemoved)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SessionReloaded)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
