#pragma once

// References of one VST3 object taken and dropped on several threads at once, as hosts do.
// Header only: include it where the VST3 SDK's interfaces are on the include path.
#include <pluginterfaces/base/funknown.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace testkit
{
// Each of `threads` threads makes `perThread` calls of `step`, all starting together. Returns the counts the calls
// reported, sorted.
template <class Step>
std::vector<Steinberg::uint32> CountsAtOnce(int threads, int perThread, Step step)
{
    std::vector<std::vector<Steinberg::uint32>> reported(static_cast<size_t>(threads));
    std::atomic<int> ready {0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            auto& mine = reported[static_cast<size_t>(t)];
            mine.reserve(static_cast<size_t>(perThread));
            ready.fetch_add(1);
            while (ready.load() < threads)
                std::this_thread::yield();
            for (int i = 0; i < perThread; ++i)
                mine.push_back(step());
        });
    for (auto& worker : workers)
        worker.join();
    std::vector<Steinberg::uint32> all;
    for (const auto& mine : reported)
        all.insert(all.end(), mine.begin(), mine.end());
    std::sort(all.begin(), all.end());
    return all;
}

// References of `object` taken on several threads at once; the caller owns them. A count that is safe across
// threads reports each count from the one before the calls plus 1 on once.
inline std::vector<Steinberg::uint32> AddRefsAtOnce(Steinberg::FUnknown& object, int threads, int perThread)
{
    return CountsAtOnce(threads, perThread, [&] { return object.addRef(); });
}

// References of `object` dropped on several threads at once (it must hold more). A count that is safe across
// threads reports each count from the one left after the calls on once.
inline std::vector<Steinberg::uint32> ReleasesAtOnce(Steinberg::FUnknown& object, int threads, int perThread)
{
    return CountsAtOnce(threads, perThread, [&] { return object.release(); });
}

// How many of the sorted `counts` differ from first, first + 1, ...: 0 when each count was reported once.
inline size_t MisreportedCounts(const std::vector<Steinberg::uint32>& counts, Steinberg::uint32 first)
{
    size_t wrong = 0;
    for (size_t i = 0; i < counts.size(); ++i)
        wrong += counts[i] != first + static_cast<Steinberg::uint32>(i) ? 1 : 0;
    return wrong;
}
} // namespace testkit
