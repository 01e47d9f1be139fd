#pragma once

// References of one VST3 object taken on several threads at once, as hosts take them.
// Header only: include it where the VST3 SDK's interfaces are on the include path.
#include <pluginterfaces/base/funknown.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace testkit
{
// Each of `threads` threads takes `perThread` references of `object`, all starting together. Returns the counts
// the addRef calls reported, sorted; the caller owns the references taken. A count that is safe across threads
// reports each count from the one before the calls plus 1 on once.
inline std::vector<Steinberg::uint32> AddRefsAtOnce(Steinberg::FUnknown& object, int threads, int perThread)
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
                mine.push_back(object.addRef());
        });
    for (auto& worker : workers)
        worker.join();
    std::vector<Steinberg::uint32> all;
    for (const auto& mine : reported)
        all.insert(all.end(), mine.begin(), mine.end());
    std::sort(all.begin(), all.end());
    return all;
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
