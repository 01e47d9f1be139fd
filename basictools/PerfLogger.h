#pragma once

#include "basictools/CRefCountedSingleton.h"
#include "basictools/CSingleton.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace Velmora
{
// Process-wide statistics of recurring durations, printed by the "PerfLogger" thread every period.
// Switched on by the "PERF_" environment variables or "PERF_" lines of "log.conf".
class PerfLogger : public CSingleton<PerfLogger>
{
public:
    static constexpr int kMaxBars = 20;
    static constexpr int kBinCount = kMaxBars + 2;
    static constexpr int kOverflowBin = 20;  // at or above the upper bound
    static constexpr int kUnderflowBin = 21; // below the lower bound

    enum Charset : int32_t
    {
        FillBlock = 0,
        Shaded = 1,
        Ascii = 2
    };

    struct HistogramConfig
    {
        int32_t bars = 10;
        int32_t height = 4;
        int64_t minDuration = 0;       // ns
        int64_t maxDuration = 1000000; // ns
        float minFraction = 0.0f;
        float maxFraction = 100.0f;
        int32_t charset = FillBlock;
    };

    // What the configuration variables decide.
    struct Settings
    {
        bool enabled = false;
        bool colour = true;
        std::string histogramColumn;
        HistogramConfig histogram;
        uint32_t periodMs = 2000;
    };

    // Looks a configuration variable up; null when it is not set.
    using Lookup = std::function<const char*(const char*)>;

    class MeasureSet
    {
    public:
        enum Unit : uint8_t
        {
            Nanoseconds = 0,
            Microseconds = 1,
            Milliseconds = 2
        };

        struct Column
        {
            std::string name;
            uint64_t startTick = 0;          // time-stamp counter at the start of a running measurement
            int64_t accumulated = 0;         // ns of a measurement made of several pieces
            std::atomic<int64_t> budget {0}; // ns; 0 = absolute statistics
        };

        // One column's statistics for one half of the double buffer. Written by the measuring thread,
        // read by the reporting thread once the half is no longer current.
        struct Stats
        {
            std::atomic<bool> relative {false};
            std::atomic<int64_t> minimum {0};
            std::atomic<int64_t> maximum {0};
            std::atomic<int64_t> total {0};
            std::atomic<double> minimumF {0.0};
            std::atomic<double> maximumF {0.0};
            std::atomic<double> totalF {0.0};
            std::atomic<uint32_t> count {0};
            std::atomic<uint32_t> n {0};

            void Reset(bool asRelative);
        };

        using Bins = std::array<std::atomic<uint32_t>, kBinCount>;

        MeasureSet(std::vector<std::string> names, bool enabled, std::atomic<int32_t>* bufferIndex);
        MeasureSet(const MeasureSet&) = delete;
        MeasureSet& operator=(const MeasureSet&) = delete;

        void SetBudget(unsigned column, int64_t budgetNs);
        void AddMeasure(unsigned column, int64_t durationNs);

        // Switches the histogram of one column on with the given configuration (bounds sanitised).
        void EnableHistogram(unsigned column, const HistogramConfig& config);

        // Prints the finished half (the one the buffer index does not select). True when anything was printed.
        bool Report(std::ostream& os, size_t nameWidth, bool colour);
        bool PrintHistogram(std::ostream& os, const Bins& bins, const Column& column, bool relative) const;
        // Clears the statistics and histogram of the half that is not current.
        void ResetFinishedHalf();
        size_t LongestName();

        size_t ColumnCount() const { return columns.size(); }
        bool IsEnabled() const { return enabled; }
        bool HistogramOn() const { return histogramOn; }
        const HistogramConfig& Histogram() const { return histogram; }

        uint8_t unit = Microseconds;
        std::atomic<int32_t>* bufferIndex;
        std::vector<Stats> stats[2];
        std::vector<Column> columns;
        std::mutex mutex;
        double microsecondsPerTick = 0.0;

    private:
        bool enabled;
        Bins histograms[2];
        int32_t histogramColumn = 0;
        bool histogramOn = false;
        HistogramConfig histogram;
        CRefCountedSingleton<PerfLogger>::Ref ref;
    };

    ~PerfLogger() override;

    // Registers a set of named columns; release it with ReleaseEntry.
    static MeasureSet* CreateMeasureSet(std::vector<std::string> names);
    static void ReleaseEntry(MeasureSet* set);

    // Configuration: the environment first, then the "PERF_" values of "log.conf".
    static Settings ReadConfiguration(const Lookup& environment, const std::map<std::string, std::string>& conf);
    static std::map<std::string, std::string> ReadConfFile(const std::string& path);
    // Converts number and unit ("ns", "us", "ms", "s") to nanoseconds; false (with a message) on failure.
    static bool ToNanoseconds(double number, const std::string& unit, int64_t& result);
    static void PrintCentered(std::ostream& os, const std::string& text, size_t width);

    // Replaces the environment and the search for "log.conf" for loggers created afterwards (null restores).
    static void SetConfigurationSourceForTests(Lookup lookup);

    const Settings& GetSettings() const { return mSettings; }
    bool IsThreadRunning();

    // The steps of one reporting round, also used by tests.
    void SwapHalves();
    bool PrintReports(std::ostream& os);

private:
    friend class CSingleton<PerfLogger>;
    PerfLogger();

    void StartThread();
    void Run();

    Settings mSettings;
    std::thread mThread;
    std::atomic<bool> mStop {false};
    std::atomic<int32_t> mBufferIndex {0};
    std::mutex mRegistryMutex;
    std::vector<MeasureSet*> mRegistry;
    std::mutex mWakeMutex;
    std::condition_variable mWake;
};

} // namespace Velmora
