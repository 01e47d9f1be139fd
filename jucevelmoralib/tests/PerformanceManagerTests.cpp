#include "jucevelmoralib/src/Utils/PerformanceManagerImpl.h"
#include "testkit/CountingAllocator.h"
#include "testkit/LogCapture.h"
#include "testkit/ResidentPages.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

using namespace JuceVelmoraLib::Performance;

namespace
{
PerformanceDumpOptions Options(bool audio, bool render, bool dataPoints)
{
    PerformanceDumpOptions options;
    options.mWriteAudio = audio;
    options.mWriteRender = render;
    options.mWriteDataPoints = dataPoints;
    options.mUseHistories = false;
    options.mClearAfterDump = false;
    return options;
}

// Waits until the polling thread has moved the audio records into the history.
void WaitForAudioHistory(PerformanceManagerImpl& recorder, size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (recorder.CopyAudioHistory(nullptr, 0) < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Pushes one 256-sample block at 44.1 kHz and waits until it reaches the history.
void PushOneBlockAndWait(PerformanceManagerImpl& recorder)
{
    AudioStatistics record;
    record.mSampleCount = 256;
    record.mRate = 44100.0f;
    ASSERT_TRUE(recorder.PushAudioStatistics(record));
    WaitForAudioHistory(recorder, 1);
}

// The voluntary context switches of the process's polling thread so far, or -1 while it has none.
long long PollingThreadSwitches()
{
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "PerformanceMana")
            continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                return std::atoll(line.c_str() + std::strlen("voluntary_ctxt_switches:"));
    }
    return -1;
}

std::vector<std::string> EntryNames(const nlohmann::json& document)
{
    std::vector<std::string> names;
    for (const auto& entry : document["testSuites"][0]["tests"][0]["dataPoints"])
        names.push_back(entry["name"].get<std::string>());
    return names;
}

const nlohmann::json* FindEntry(const nlohmann::json& document, const std::string& name)
{
    for (const auto& entry : document["testSuites"][0]["tests"][0]["dataPoints"])
        if (entry["name"] == name)
            return &entry;
    return nullptr;
}
} // namespace

TEST(PerformanceRecorder, EmptyRenderDumpIsTheGoldenDocument)
{
    PerformanceManagerImpl recorder;
    std::string golden = "{\n"
                         "  \"testSuites\": [\n"
                         "    {\n"
                         "      \"name\": \"Zorvek\",\n"
                         "      \"date\": \"20261228-120000\",\n"
                         "      \"tests\": [\n"
                         "        {\n"
                         "          \"name\": \"Unnamed\",\n"
                         "          \"dataPoints\": [\n";
    const char* names[] = {"RenderFrame",
                           "RenderFrame::MessageManagerLock",
                           "RenderFrame::Repaint",
                           "RenderFrame::RenderOpenGL",
                           "RenderFrame::SwapBuffers",
                           "GPU"};
    for (size_t i = 0; i < 6; ++i)
        golden += std::string(i > 0 ? "," : "") + "            {\n              \"name\": \"" + names[i] +
                  "\",\n              \"unit\": \"ms\",\n              \"values\":[]\n            }\n";
    golden += "          ]\n"
              "        }\n"
              "      ]\n"
              "    }\n"
              "  ]\n"
              "}\n";
    EXPECT_EQ(recorder.BuildDocument(Options(false, true, false), "20261228-120000"), golden);
}

TEST(PerformanceRecorder, NamesAreEscapedAndNonFiniteValuesAreNull)
{
    PerformanceManagerImpl recorder;
    recorder.SetDataPoint("a\"b", "ms", std::nanf(""));
    recorder.SetDataPoint("Startup", "s", 1.5f);
    const nlohmann::json document = nlohmann::json::parse(recorder.BuildDocument(Options(false, false, true), "d"));
    const nlohmann::json* odd = FindEntry(document, "a\"b");
    ASSERT_NE(odd, nullptr);
    EXPECT_TRUE((*odd)["values"][0].is_null());
    EXPECT_EQ((*FindEntry(document, "Startup"))["values"][0].get<float>(), 1.5f);
    // Only the data points and the peak memory.
    std::vector<std::string> names = EntryNames(document);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> {"Peak memory", "Startup", "a\"b"}));
    EXPECT_GT((*FindEntry(document, "Peak memory"))["values"][0].get<float>(), 0.0f);
}

TEST(PerformanceRecorder, DataPointsCountTheirUpdatesUpToTheLimit)
{
    PerformanceManagerImpl recorder;
    for (int i = 0; i < 70000; ++i)
        recorder.SetDataPoint("x", "ms", static_cast<float>(i));
    EXPECT_EQ(recorder.GetDataPointUpdateCount("x"), 65535);
    char unit[3] = {};
    float value = 0.0f;
    ASSERT_TRUE(recorder.GetDataPoint("x", unit, value));
    EXPECT_STREQ(unit, "ms");
    EXPECT_EQ(value, 69999.0f);
    recorder.ClearDataPoints();
    EXPECT_FALSE(recorder.GetDataPoint("x", unit, value));
}

TEST(PerformanceRecorder, RingsHoldFourThousandNinetySixRecordsAndPushWithoutAllocating)
{
    auto ring = std::make_unique<StatisticsRing<AudioStatistics>>();
    {
        testkit::ScopedAllocationCounter counter;
        for (int i = 0; i < 4096; ++i)
            ASSERT_TRUE(ring->Push(AudioStatistics {}));
        EXPECT_FALSE(ring->Push(AudioStatistics {}));
        EXPECT_EQ(counter.Allocations(), 0u);
    }
    EXPECT_EQ(ring->Drain([](const AudioStatistics&) {}), 4096u);
    EXPECT_TRUE(ring->Push(AudioStatistics {}));

    PerformanceManagerImpl recorder;
    testkit::ScopedAllocationCounter counter;
    for (int i = 0; i < 100; ++i)
    {
        recorder.PushAudioStatistics(AudioStatistics {});
        recorder.PushRenderStatistics(RenderFrameStatistics {});
    }
    EXPECT_EQ(counter.Allocations(), 0u);
}

TEST(PerformanceRecorder, RecordingsFeedTheDumpAndEqualSampleCountsGiveOneValue)
{
    testkit::LogCapture log("performance debug\n");
    PerformanceManagerImpl recorder;
    recorder.SetEnabled(true);
    recorder.StartRecording("first");
    recorder.StartRecording("second");
    for (int i = 0; i < 10; ++i)
    {
        AudioStatistics record;
        record.mTotalMs = 1.0f + static_cast<float>(i);
        record.mSampleCount = 256;
        record.mRate = 44100.0f;
        ASSERT_TRUE(recorder.PushAudioStatistics(record));
    }
    WaitForAudioHistory(recorder, 10);
    recorder.StopRecording();
    EXPECT_EQ(recorder.GetAudioHistoryCapacity(), 172u); // 44100 / 256 blocks

    const nlohmann::json document = nlohmann::json::parse(recorder.BuildDocument(Options(true, false, false), "d"));
    EXPECT_EQ(document["testSuites"][0]["tests"][0]["name"], "second");
    EXPECT_EQ((*FindEntry(document, "AudioProcessing:NumSamples"))["values"], nlohmann::json::array({256}));
    EXPECT_EQ((*FindEntry(document, "AudioProcessing:total time"))["values"].size(), 10u);
    EXPECT_EQ(EntryNames(document).size(), 5u);

    bool warned = false;
    for (const auto& line : log.Lines())
        warned = warned || line.message.find("Discarding previous with name:first") != std::string::npos;
    EXPECT_TRUE(warned);
    recorder.UpdateAggregates();
    const StatisticsAggregate aggregate = recorder.GetAudioAggregate();
    EXPECT_EQ(aggregate.mMin[0], 1.0f);
    EXPECT_EQ(aggregate.mMax[0], 10.0f);
    EXPECT_FLOAT_EQ(aggregate.mMean[0], 5.5f);
}

TEST(PerformanceRecorder, ARecordingStoppedAtOnceHoldsEveryBlockPushedBeforeTheStop)
{
    PerformanceManagerImpl recorder;
    recorder.SetEnabled(true);
    recorder.StartRecording("take");
    AudioStatistics record;
    record.mSampleCount = 256;
    record.mRate = 44100.0f;
    // The first block wakes the polling thread, which then waits at its busy pace.
    ASSERT_TRUE(recorder.PushAudioStatistics(record));
    WaitForAudioHistory(recorder, 1);
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(recorder.PushAudioStatistics(record));
    recorder.StopRecording();

    const nlohmann::json document = nlohmann::json::parse(recorder.BuildDocument(Options(true, false, false), "d"));
    EXPECT_EQ((*FindEntry(document, "AudioProcessing:total time"))["values"].size(), 10u);
}

// A recorder made not to poll starts no polling thread and takes no record (nothing would drain it) until it is
// asked to poll; from then on its records reach the history.
TEST(PerformanceRecorder, ARecorderMadeNotToPollStartsNoThreadUntilAsked)
{
    PerformanceManagerImpl recorder(false);
    // Long enough for a thread started with the recorder to be running.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(PerformanceManagerImpl::PollingThreadsRunning(), 0);
    EXPECT_FALSE(recorder.IsActive());

    recorder.StartPolling();
    recorder.StartPolling();
    // Active at once, before its thread is scheduled: the host's first blocks may follow straight away.
    EXPECT_TRUE(recorder.IsActive());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (PerformanceManagerImpl::PollingThreadsRunning() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(PerformanceManagerImpl::PollingThreadsRunning(), 1);
    ASSERT_NO_FATAL_FAILURE(PushOneBlockAndWait(recorder));
    EXPECT_EQ(recorder.CopyAudioHistory(nullptr, 0), 1u);
}

TEST(PerformanceRecorder, AfterAnIdleSpellARecordStillReachesTheHistoryPromptly)
{
    PerformanceManagerImpl recorder;
    // Long enough for the polling thread to reach its longest wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    AudioStatistics record;
    record.mSampleCount = 256;
    record.mRate = 44100.0f;
    const auto pushed = std::chrono::steady_clock::now();
    ASSERT_TRUE(recorder.PushAudioStatistics(record));
    WaitForAudioHistory(recorder, 1);
    EXPECT_EQ(recorder.CopyAudioHistory(nullptr, 0), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - pushed, std::chrono::seconds(1));
}

// Audio blocks arriving steadily (a thousand a second here) are drained a batch at each pass of the polling
// thread, not one pass a millisecond, and none is lost.
TEST(PerformanceRecorder, ASteadyStreamOfRecordsIsDrainedInBatches)
{
    PerformanceManagerImpl recorder;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (PollingThreadSwitches() < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    AudioStatistics record;
    record.mSampleCount = 48;
    record.mRate = 48000.0f;
    ASSERT_TRUE(recorder.PushAudioStatistics(record));
    WaitForAudioHistory(recorder, 1);

    constexpr size_t kRecords = 400;
    const long long before = PollingThreadSwitches();
    for (size_t i = 1; i < kRecords; ++i)
    {
        ASSERT_TRUE(recorder.PushAudioStatistics(record));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const long long passes = PollingThreadSwitches() - before;
    WaitForAudioHistory(recorder, kRecords);
    EXPECT_EQ(recorder.CopyAudioHistory(nullptr, 0), kRecords);
    EXPECT_LT(passes, 100);
}

// The polling thread rests until a push: a frame's record or an audio block's wakes it, after every rest.
TEST(PerformanceRecorder, EachRestEndsAtTheNextRecordOfEitherStream)
{
    PerformanceManagerImpl recorder;
    for (size_t round = 1; round <= 3; ++round)
    {
        SCOPED_TRACE(round);
        // Past the polling thread's slowest pace (about 230 ms), into its rest.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        if (round % 2 == 1)
        {
            ASSERT_TRUE(recorder.PushRenderStatistics(RenderFrameStatistics {}));
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (recorder.CopyRenderHistory(nullptr) < (round + 1) / 2 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_EQ(recorder.CopyRenderHistory(nullptr), (round + 1) / 2);
        }
        else
        {
            ASSERT_NO_FATAL_FAILURE(PushOneBlockAndWait(recorder));
            EXPECT_EQ(recorder.CopyAudioHistory(nullptr, 0), 1u);
        }
    }
}

TEST(PerformanceRecorder, ABlockWithoutSamplesKeepsTheHistoryCapacity)
{
    PerformanceManagerImpl recorder;
    AudioStatistics record;
    record.mSampleCount = 0;
    record.mRate = 44100.0f;
    recorder.PushAudioStatistics(record);
    WaitForAudioHistory(recorder, 1);
    EXPECT_EQ(recorder.GetAudioHistoryCapacity(), PerformanceManagerImpl::kInitialHistory);
}

TEST(PerformanceRecorder, DumpsGoToRegularFilesOnly)
{
    testkit::TempDir dir;
    testkit::LogCapture log("performance debug\n");
    PerformanceManagerImpl recorder;
    const std::string file = (dir.Path() / "perf.json").string();
    recorder.DumpStatistics(file.c_str(), Options(false, true, true));
    EXPECT_NO_THROW(nlohmann::json::parse(testkit::ReadFile(file)));

    std::filesystem::create_symlink(dir.Path() / "elsewhere.json", dir.Path() / "link.json");
    const std::string link = (dir.Path() / "link.json").string();
    recorder.DumpStatistics(link.c_str(), Options(false, true, true));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "elsewhere.json"));
    bool logged = false;
    for (const auto& line : log.Lines())
        logged = logged || line.message.find("Failed to open file for write:" + link) != std::string::npos;
    EXPECT_TRUE(logged);
}

// Recorders made and destroyed on two threads, so that the last one goes and a new one comes again and again: a
// recorder made while the last one's destruction stops the polling thread must wait for that thread to end
// rather than keep it polling beside a new one (the two then share one wake, and the join of the one left
// resting never ends).
TEST(PerformanceRecorder, ARecorderMadeWhileTheLastGoesNeverLeavesTwoPollingThreads)
{
    constexpr int kThreads = 2;
    constexpr int kRounds = 1000;
    std::atomic<int> finished {0};
    std::atomic<int> most {0};
    std::thread watcher([&] {
        while (finished.load() < kThreads)
        {
            most.store(std::max(most.load(), PerformanceManagerImpl::PollingThreadsRunning()));
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round)
            {
                PerformanceManagerImpl recorder;
                // Now and then long enough for the polling thread to go to rest.
                if (round % 25 == 24)
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            finished.fetch_add(1);
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (finished.load() < kThreads && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (finished.load() < kThreads)
    {
        // A thread waits for ever: the program cannot end normally, so it ends here with the failure.
        std::fprintf(stderr, "FAILED: %d of %d threads still wait for the polling thread after 60 s\n",
                     kThreads - finished.load(), kThreads);
        std::fflush(stderr);
        std::_Exit(1);
    }
    for (auto& thread : threads)
        thread.join();
    watcher.join();
    EXPECT_LE(most.load(), 1);
}

// A new recorder is resident only where it keeps its state, not across its rings' cells, even where the heap
// holds freed memory of its size that was written before (as an instance made and removed leaves it).
TEST(PerformanceRecorder, ANewRecordersRingsAreResidentOnlyOnceWritten)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        constexpr size_t kSize = sizeof(PerformanceManagerImpl);
        testkit::LeaveFreedWrittenMemory(kSize);
        auto recorder = std::make_unique<PerformanceManagerImpl>();
        const size_t resident = testkit::ResidentPages(recorder.get(), kSize);
        std::fprintf(stderr, "%zu of the recorder's %zu pages resident\n", resident, kSize / 4096);
        // Ends without the recorder's release: the child has no polling thread of the parent's to stop.
        ::_exit(resident <= 8 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
