/*
 * Times scopes against a clock the test moves by hand. The fixture installs FakeClock, which
 * returns gNow, and RecordingManager keeps what a ScopedTimer reports to SetDataPoint. A test sets
 * gNow before it creates the timer and advances it afterwards.
 */
#include "jucevelmoralib/src/Utils/IPerformanceManager.h"
#include "jucevelmoralib/src/Utils/ScopedTimer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace JuceVelmoraLib::Performance;

// The fake time in nanoseconds, shared by the tests, so each sets its own start.
int64_t gNow = 0;
int64_t FakeClock()
{
    return gNow;
}

struct RecordingManager : IPerformanceManager
{
    struct Point
    {
        std::string name, unit;
        float value;
    };
    std::vector<Point> points;

    void SetEnabled(bool) override {}
    bool IsActive() override { return true; }
    bool PushAudioStatistics(const AudioStatistics&) override { return true; }
    StatisticsAggregate GetAudioAggregate() override { return {}; }
    size_t GetAudioHistoryCapacity() override { return 0; }
    size_t CopyAudioHistory(AudioStatistics*, size_t) override { return 0; }
    bool IsPollingThreadRunning() override { return false; }
    bool PushRenderStatistics(const RenderFrameStatistics&) override { return true; }
    StatisticsAggregate GetRenderAggregate() override { return {}; }
    size_t CopyRenderHistory(RenderFrameStatistics*) override { return 0; }
    void SetDataPoint(const char* name, const char* unit, float value) override
    {
        // Name and unit are copied into strings, so a point stays readable whatever becomes of the
        // caller's pointers.
        points.push_back({name, unit, value});
    }
    bool GetDataPoint(const char*, char (&)[3], float&) override { return false; }
    void ClearDataPoints() override {}
    bool GetMemoryUsage(uint64_t&, uint64_t&) override { return false; }
    void StartRecording(const char*) override {}
    void StopRecording() override {}
    void DumpStatistics(const char*, const PerformanceDumpOptions&) override {}
    void Poll() override {}
    void UpdateAggregates() override {}
};

struct ScopedTimerTests : ::testing::Test
{
    void SetUp() override { Velmora::CTiming::SetClockForTests(&FakeClock); }
    // The clock hook is static and outlives the fixture, so the fake must be taken out again for
    // later tests.
    void TearDown() override { Velmora::CTiming::SetClockForTests(nullptr); }
};
} // namespace

TEST_F(ScopedTimerTests, ReportsElapsedMillisecondsAsADataPoint)
{
    RecordingManager recorder;
    gNow = 1'000'000'000;
    {
        // The inner block matters: the timer reports when it is destroyed, so the points can only
        // be checked after it.
        ScopedTimer timer("Audio Engine Creation", &recorder, 1);
        gNow += 42'500'000; // 42.5 ms
    }
    ASSERT_EQ(recorder.points.size(), 1u);
    EXPECT_EQ(recorder.points[0].name, "Audio Engine Creation");
    EXPECT_EQ(recorder.points[0].unit, "ms");
    // 42.5 ms arrives as 42: the elapsed time is cut to whole milliseconds, not rounded.
    EXPECT_FLOAT_EQ(recorder.points[0].value, 42.0f);
}

TEST_F(ScopedTimerTests, WithoutRecorderOnlyTimes)
{
    gNow = 0;
    // A null recorder is allowed: the timer still measures, and its destructor at the end of the
    // test has nobody to report to.
    ScopedTimer timer("x", nullptr, 1);
    gNow = 3'000'000;
    EXPECT_EQ(timer.GetElapsed(), 3);
}
