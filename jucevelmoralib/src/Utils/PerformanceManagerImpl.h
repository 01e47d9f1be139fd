#pragma once
// The performance recorder: two single-producer rings (audio blocks and GUI frames) drained by one polling
// thread per process into short histories with aggregates, recordings between a start and a stop, named
// data points, and a JSON test-suite dump.
#include "jucevelmoralib/src/Utils/IPerformanceManager.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib::Performance
{
// A ring of fixed cells for one producer thread and one consumer; pushing never allocates or locks. A cell
// holds a record only once a push wrote it, so cells never pushed to are not initialised and their pages stay
// untouched (the rings are mostly idle: statistics are off by default).
template <class Record>
class StatisticsRing
{
public:
    static constexpr size_t kCells = 4097;

    bool Push(const Record& record)
    {
        const size_t write = mWrite.load(std::memory_order_relaxed);
        const size_t next = write + 1 == kCells ? 0 : write + 1;
        if (next == mRead.load(std::memory_order_acquire))
            return false;
        ::new (static_cast<void*>(&mCells[write].mRecord)) Record(record);
        mWrite.store(next, std::memory_order_release);
        return true;
    }

    // Consumer side: no record waits.
    bool Empty() const { return mRead.load(std::memory_order_relaxed) == mWrite.load(std::memory_order_acquire); }

    // Consumer side: hands every waiting record to sink, oldest first; returns how many.
    template <class Sink>
    size_t Drain(Sink&& sink)
    {
        size_t read = mRead.load(std::memory_order_relaxed);
        const size_t write = mWrite.load(std::memory_order_acquire);
        size_t count = 0;
        while (read != write)
        {
            sink(static_cast<const Record&>(mCells[read].mRecord));
            read = read + 1 == kCells ? 0 : read + 1;
            ++count;
        }
        mRead.store(read, std::memory_order_release);
        return count;
    }

private:
    static_assert(std::is_trivially_copyable_v<Record> && std::is_trivially_destructible_v<Record>);
    union Cell
    {
        Cell() {}
        Record mRecord;
    };

    alignas(64) std::atomic<size_t> mWrite {0};
    alignas(64) std::atomic<size_t> mRead {0};
    alignas(64) std::array<Cell, kCells> mCells;
};

// Seconds since the library holding this code was loaded.
double SecondsSinceModuleLoaded();

// At process exit while recorders still live (a host that never released its plug-in): ends the polling
// thread before the process's static objects go. The thread does not start again.
void StopPollingForExit();

class PerformanceManagerImpl : public IPerformanceManager
{
public:
    static constexpr size_t kInitialHistory = 100;
    static constexpr size_t kRecordingReserve = 1048576;

    // Registers with the process's polling thread (started by the first recorder); without `poll` not until
    // StartPolling, and inactive until then.
    explicit PerformanceManagerImpl(bool poll = true);
    // Unregisters; the last recorder stops the polling thread.
    ~PerformanceManagerImpl() override;

    // Registers with the polling thread unless registered; not on the audio thread.
    void StartPolling();

    // Made with new, a recorder lies in zeroed pages of its own, so the rings' cells stay untouched until a push
    // writes them (the allocator could hand out freed memory it had touched before). Throws std::bad_alloc.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t alignment);
    static void operator delete(void* recorder, std::size_t size);
    static void operator delete(void* recorder, std::size_t size, std::align_val_t alignment);

    void SetEnabled(bool enabled) override;
    bool IsActive() override;
    bool PushAudioStatistics(const AudioStatistics& record) override;
    StatisticsAggregate GetAudioAggregate() override;
    size_t GetAudioHistoryCapacity() override;
    size_t CopyAudioHistory(AudioStatistics* destination, size_t count) override;
    bool IsPollingThreadRunning() override;
    // The process's polling threads inside their loop (one at most).
    static int PollingThreadsRunning();
    bool PushRenderStatistics(const RenderFrameStatistics& record) override;
    StatisticsAggregate GetRenderAggregate() override;
    size_t CopyRenderHistory(RenderFrameStatistics* destination) override;
    void SetDataPoint(const char* name, const char* unit, float value) override;
    bool GetDataPoint(const char* name, char (&unit)[3], float& value) override;
    void ClearDataPoints() override;
    bool GetMemoryUsage(uint64_t& workingSet, uint64_t& peakWorkingSet) override;
    void StartRecording(const char* name) override;
    void StopRecording() override;
    // Writes the document to path (a regular file, never through a symbolic link), or to the log without one.
    void DumpStatistics(const char* path, const PerformanceDumpOptions& options) override;
    void Poll() override;
    void UpdateAggregates() override;

    // The document DumpStatistics writes, dated with the given text.
    std::string BuildDocument(const PerformanceDumpOptions& options, const std::string& date);
    uint16_t GetDataPointUpdateCount(const std::string& name);
    // Polling thread: a ring holds records the next poll moves.
    bool HasWaitingRecords() const;

private:
    struct DataPoint
    {
        char unit[3] = {};
        uint16_t updates = 0;
        float value = 0.0f;
    };

    // Moves the rings' records into the histories (and a running recording); the caller holds mMutex.
    void DrainLocked();
    void SetDataPointLocked(const std::string& name, const char* unit, float value);
    std::string BuildDocumentLocked(const PerformanceDumpOptions& options, const std::string& date);

    StatisticsRing<AudioStatistics> mAudioRing;
    StatisticsRing<RenderFrameStatistics> mRenderRing;
    std::atomic<bool> mFirstPaint {true};

    std::mutex mMutex;
    bool mEnabled = false;
    bool mActive = true;
    std::atomic<bool> mPolled {false};
    std::string mRecordingName;
    std::string mLastName;
    std::deque<AudioStatistics> mAudioHistory;
    size_t mAudioCapacity = kInitialHistory;
    std::deque<RenderFrameStatistics> mRenderHistory;
    size_t mRenderCapacity = kInitialHistory;
    StatisticsAggregate mAudioAggregate;
    StatisticsAggregate mRenderAggregate;
    std::vector<AudioStatistics> mAudioRecording;
    std::vector<RenderFrameStatistics> mRenderRecording;
    std::unordered_map<std::string, DataPoint> mDataPoints;
};
} // namespace JuceVelmoraLib::Performance
