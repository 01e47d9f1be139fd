/*
 * Drives the logger through its macros and compares the exact text that reaches a listener, the
 * captured console or a file. A typical test passes configuration text to Init, attaches a
 * LineCollector, logs and compares the collected lines; the fixture's fake clock, thread id and
 * terminal make the columns predictable. Threads marked as audio take another path: their lines
 * wait in a ring until DrainAudioLines or the drain thread passes them on, so tests poll for them.
 * The last group destroys the logger or clears the listener while log calls are running.
 */
#include "LogTestSupport.h"

#include "basictools/CLog.h"
#include "testkit/CountingAllocator.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

namespace
{
using logtest::LineCollector;
using logtest::LogFixture;

// Counts how often it is streamed: a disabled message must not format its arguments.
struct Probe
{
    // Shared by the tests that stream a Probe, so each of them sets it back to zero before it
    // logs.
    static inline int streamed = 0;
};
std::ostream& operator<<(std::ostream& os, const Probe&)
{
    ++Probe::streamed;
    return os << "probe";
}

class LogFormat : public LogFixture
{};

// The columns are padded to 9, 6, 11 and 7 characters: "gui" gets eight spaces of padding, while a
// category of 21 characters gets none.
TEST_F(LogFormat, PlainLineHasPaddedLeftAlignedColumns)
{
    // The fake terminal is on by default, so colours are switched off here; a reset code after
    // each line would break the match of the two joined lines on the console.
    Init("LogInRelease 1\nLogOutputColors 0\ngui debug\n");
    LineCollector lines;
    Log()->SetOutputListener(&lines);
    AdvanceMs(1234);
    CLOG("gui", LogLevel::Warning, "hello ", 7, ' ', 2.5);
    // This category is not in the configuration. It passes because unknown categories start at
    // warning.
    CLOG("averyverylongcategory", LogLevel::Error, "x");

    const std::vector<std::string> got = lines.Lines();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "| 1234      | T42    | gui         | warning | hello 7 2.5\n");
    // A longer value is written whole; the next columns shift.
    EXPECT_EQ(got[1], "| 1234      | T42    | averyverylongcategory | error   | x\n");
    // The console receives the same bytes.
    EXPECT_NE(mCout.Text().find(got[0] + got[1]), std::string::npos);
}

TEST_F(LogFormat, CsvLineQuotesTheMessageAndDoublesQuotes)
{
    // In this format the thread id loses its "T" and nothing is padded. The message alone is
    // quoted, with each inner quote written twice.
    Init("LogInRelease 1\nCsvFormat 1\ngui debug\n");
    LineCollector lines;
    Log()->SetOutputListener(&lines);
    AdvanceMs(77);
    CLOG("gui", LogLevel::Info, "say \"hi\" now");
    ASSERT_EQ(lines.Lines().size(), 1u);
    EXPECT_EQ(lines.Lines()[0], "77,42,gui,info,\"say \"\"hi\"\" now\"\n");
}

TEST_F(LogFormat, ConsoleColoursWarningAndErrorAndResetsEveryLine)
{
    Init("LogInRelease 1\nc debug\n");
    // Drops whatever initialisation printed, so the comparison below covers just the logged lines.
    mCout.Clear();
    for (int level = LogLevel::Debug; level <= LogLevel::Assert; ++level)
        CLOG("c", level, "m");
    const std::string text = mCout.Text();
    const std::string prefix = "| 0         | T42    | c           | ";
    // The colour code stands before the first column and the reset code after the newline. Warning
    // is yellow and error is red; except and assert get no colour but are still followed by the
    // reset.
    const std::string expected = prefix + "debug   | m\n\033[0m" + prefix + "info    | m\n\033[0m" + prefix +
                                 "notice  | m\n\033[0m" + "\033[1;33m" + prefix + "warning | m\n\033[0m" +
                                 "\033[1;31m" + prefix + "error   | m\n\033[0m" + prefix + "except  | m\n\033[0m" +
                                 prefix + "assert  | m\n\033[0m";
    EXPECT_EQ(text, expected);
}

TEST_F(LogFormat, NoColoursWhenStandardOutputIsNoTerminal)
{
    // Stays false until the next SetUp sets it to true again. Without a terminal the reset code is
    // left out as well as the colour.
    logtest::gFakeTerminal = false;
    Init("LogInRelease 1\nc debug\n");
    mCout.Clear();
    CLOG("c", LogLevel::Error, "m");
    EXPECT_EQ(mCout.Text(), "| 0         | T42    | c           | error   | m\n");
}

TEST_F(LogFormat, LocatedFormPutsFileLineAndMethodFirst)
{
    Init("LogInRelease 1\ngui debug\n");
    LineCollector lines;
    Log()->SetOutputListener(&lines);
    // Must stay directly above the macro call: the expected number is that of the next source
    // line.
    const int line = __LINE__ + 1;
    CLOG_AT("gui", LogLevel::Error, "failed ", 3);
    ASSERT_EQ(lines.Lines().size(), 1u);
    const std::string expected = "LogFormatTests.cpp:" + std::to_string(line) + " [TestBody] failed 3\n";
    // Just the end of the line is compared, as the columns before it are not the subject here. The
    // size check comes first because the unsigned subtraction would wrap around if the line were
    // too short.
    const std::string got = lines.Lines()[0];
    ASSERT_GE(got.size(), expected.size());
    EXPECT_EQ(got.substr(got.size() - expected.size()), expected);
}

// The second argument is a set of separator characters, not a string to search for: with "/\\" the
// last slash or backslash counts. Text that ends in a separator gives an empty name.
TEST(LogShortName, KeepsTheTextAfterTheLastSeparator)
{
    EXPECT_EQ(LogShortName("/a/b\\c/File.cpp", "/\\"), "File.cpp");
    EXPECT_EQ(LogShortName("File.cpp", "/\\"), "File.cpp");
    EXPECT_EQ(LogShortName("Ns::Class::Method", ":"), "Method");
    EXPECT_EQ(LogShortName("ends/", "/"), "");
}

TEST_F(LogFormat, WithoutConfigurationNothingIsWrittenNorFormatted)
{
    LineCollector lines;
    Log()->SetOutputListener(&lines);
    Probe::streamed = 0;
    CLOG("gui", LogLevel::Assert, Probe {});
    {
        // Init cannot be used here because it always passes the path of a written file. The lock
        // is taken by hand, as Init does.
        std::lock_guard<std::mutex> lock(Log()->LoggerMutex());
        Log()->InitLog("", "", true);
    }
    CLOG("gui", LogLevel::Assert, Probe {});
    EXPECT_EQ(Probe::streamed, 0);
    EXPECT_TRUE(lines.Lines().empty());
    // The notice about the empty configuration goes to the console and not to the listener.
    EXPECT_EQ(mCout.Text(), "#### Log conf file empty.\n");
    EXPECT_FALSE(Log()->IsEnabled("gui", LogLevel::Assert));
}

TEST_F(LogFormat, UnknownCategoryStartsAtWarningAndDisabledLevelsAreNotFormatted)
{
    Init("LogInRelease 1\n");
    LineCollector lines;
    Log()->SetOutputListener(&lines);
    Probe::streamed = 0;
    for (int level = LogLevel::Debug; level <= LogLevel::Assert; ++level)
        CLOG("fresh", level, Probe {});
    // Of the seven levels, warning, error, except and assert pass; debug, info and notice must not
    // even stream the Probe.
    EXPECT_EQ(Probe::streamed, 4);
    EXPECT_EQ(lines.Lines().size(), 4u);
    EXPECT_EQ(Log()->GetConfig().categories.at("fresh"), LogLevel::Warning);
}

TEST_F(LogFormat, SetCategoryLevelAnnouncesAndApplies)
{
    Init("LogInRelease 1\n");
    mCout.Clear();
    Log()->SetCategoryLevel("midi", LogLevel::Info);
    EXPECT_EQ(mCout.Text(), "[LOG] Setting category midi to level info\n");
    EXPECT_TRUE(Log()->IsEnabled("midi", LogLevel::Info));
    EXPECT_FALSE(Log()->IsEnabled("midi", LogLevel::Debug));
}

TEST_F(LogFormat, LogErrorWritesAtErrorLevel)
{
    Init("LogInRelease 1\n");
    LineCollector lines;
    Log()->SetOutputListener(&lines);
    LogError("common", "broken");
    ASSERT_EQ(lines.Lines().size(), 1u);
    EXPECT_EQ(lines.Lines()[0], "| 0         | T42    | common      | error   | broken\n");
}

// ---- audio threads ----

void WaitForLines(LineCollector& lines, size_t count)
{
    // Gives up after 500 rounds of 2 ms, about a second, without reporting it. Callers therefore
    // check the line count themselves afterwards.
    for (int i = 0; i < 500 && lines.Lines().size() < count; ++i)
    {
        CLog::GetInstance()->DrainAudioLines();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST_F(LogFormat, AudioThreadLogsWithoutAllocatingAndTheLineArrivesUnchanged)
{
    Init("LogInRelease 1\nLogOutputColors 0\naudio debug\n");
    LineCollector lines;
    Log()->SetOutputListener(&lines);
    AdvanceMs(5);

    // Starts at 1 so that the check for zero fails unless the thread really stored its count.
    uint64_t allocations = 1;
    std::thread audio([&] {
        // The mark belongs to the calling thread and has to be set before its first log call.
        CLog::SetCurrentThreadIsAudio(true);
        // Created inside the thread, after the mark, so that starting the thread is not part of
        // the count.
        testkit::ScopedAllocationCounter counter;
        CLOG("audio", LogLevel::Warning, "block ", 128, " late by ", 1.25, " ms ", std::string_view("!"));
        // The category is not configured, and even its first use must not allocate on this thread.
        CLOG("audio-unknown", LogLevel::Error, "first time");
        // Is dropped, which is why four calls give three lines.
        CLOG("audio-unknown", LogLevel::Debug, "below warning");
        CLOG_AT("audio", LogLevel::Error, "located");
        allocations = counter.Allocations();
    });
    // The join also makes the plain counter variable readable here without a data race.
    audio.join();
    EXPECT_EQ(allocations, 0u);

    WaitForLines(lines, 3);
    const std::vector<std::string> got = lines.Lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "| 5         | T42    | audio       | warning | block 128 late by 1.25 ms !\n");
    EXPECT_EQ(got[1], "| 5         | T42    | audio-unknown | error   | first time\n");
    EXPECT_NE(got[2].find("LogFormatTests.cpp:"), std::string::npos);
    // The unknown category was added off the audio thread, at warning.
    Log()->DrainAudioLines();
    EXPECT_EQ(Log()->GetConfig().categories.at("audio-unknown"), LogLevel::Warning);

    // The same call on an ordinary thread allocates: the counter does see the logger's allocations.
    uint64_t ordinary = 0;
    std::thread([&] {
        testkit::ScopedAllocationCounter counter;
        CLOG("audio", LogLevel::Warning, "block ", 128, " late by ", 1.25, " ms ", std::string_view("!"));
        ordinary = counter.Allocations();
    }).join();
    EXPECT_GT(ordinary, 0u);
    // The clock still stands at 5 ms, so the direct path has to give the same bytes as the path
    // through the ring.
    EXPECT_EQ(lines.Lines().back(), got[0]);
}

TEST_F(LogFormat, FullAudioRingDropsAndCounts)
{
    Init("LogInRelease 1\naudio debug\n");
    std::thread audio([&] {
        CLog::SetCurrentThreadIsAudio(true);
        // Writes four times what the ring holds. One ring's worth always fits, so at most three
        // times its size can be dropped, even if nothing is drained meanwhile.
        for (size_t i = 0; i < CLog::kAudioRingSize * 4; ++i)
            CLOG("audio", LogLevel::Error, "line ", i);
    });
    audio.join();
    Log()->DrainAudioLines();
    // The drain thread may have emptied the ring while the audio thread was filling it.
    EXPECT_LE(Log()->DroppedAudioLines(), CLog::kAudioRingSize * 3);
    const std::string text = mCout.Text();
    // If draining kept up, nothing was dropped and no report is expected.
    if (Log()->DroppedAudioLines() > 0)
    {
        EXPECT_NE(text.find("log lines of audio threads dropped"), std::string::npos);
    }
}

TEST_F(LogFormat, LongAudioLineIsCutButEndsWithNewline)
{
    Init("LogInRelease 1\naudio debug\n");
    LineCollector lines;
    Log()->SetOutputListener(&lines);
    std::thread audio([&] {
        CLog::SetCurrentThreadIsAudio(true);
        CLOG("audio", LogLevel::Error, std::string(2000, 'x'));
    });
    audio.join();
    WaitForLines(lines, 1);
    ASSERT_EQ(lines.Lines().size(), 1u);
    // The capacity covers the whole line, columns and newline included, so the 2000 characters are
    // cut to what remains.
    EXPECT_EQ(lines.Lines()[0].size(), CLog::kAudioLineCapacity);
    EXPECT_EQ(lines.Lines()[0].back(), '\n');
}

// ---- threads and teardown ----

TEST_F(LogFormat, ConcurrentLinesIntoTheFileStayWhole)
{
    const std::string file = (mDir.Path() / "out.log").string();
    // With ExtendedFilename 0 the file has exactly the given name, so it can be opened again
    // below.
    Init("ExtendedFilename 0\nOutputFile " + file + "\nt debug\n");
    constexpr int kThreads = 8;
    constexpr int kLines = 10000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                CLOG("t", LogLevel::Info, "thread ", t, " line ", i, " end");
        });
    for (auto& thread : threads)
        thread.join();
    // The file is read only after the writers have ended and the logger is gone.
    CLog::Destroy();

    std::ifstream in(file);
    std::string line;
    // A set ignores repeats, so reaching 8 * 10000 = 80000 entries proves that no pair of thread
    // and line number is missing.
    std::set<std::pair<int, int>> seen;
    while (std::getline(in, line))
    {
        // Skips the logger's own lines, which start with "####".
        if (line.rfind("####", 0) == 0)
            continue;
        int t = -1, i = -1;
        const size_t pos = line.find("| thread ");
        ASSERT_NE(pos, std::string::npos) << line;
        ASSERT_EQ(std::sscanf(line.c_str() + pos, "| thread %d line %d end", &t, &i), 2) << line;
        // Together with the scan above this rejects lines that were mixed or cut. The substr
        // cannot underflow, since "| thread " was found in the line.
        ASSERT_EQ(line.substr(line.size() - 4), " end") << line;
        seen.emplace(t, i);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

TEST_F(LogFormat, DestroyWhileThreadsLogLeavesStandardOutputUsable)
{
    std::atomic<bool> stop {false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // The loop keeps logging between Destroy and the next Init too, so calls also meet a
            // logger without configuration.
            while (!stop)
                CLOG("t", LogLevel::Error, "busy");
        });
    for (int round = 0; round < 20; ++round)
    {
        const std::string file = (mDir.Path() / ("round" + std::to_string(round) + ".log")).string();
        Init("ExtendedFilename 0\nOutputFile " + file + "\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        CLog::Destroy();
    }
    stop = true;
    for (auto& thread : threads)
        thread.join();
    // All writers have been joined, so nothing but the text below can reach the cleared capture.
    mCout.Clear();
    std::cout << "still here" << std::flush;
    EXPECT_EQ(mCout.Text(), "still here");
    EXPECT_FALSE(Log()->IsEnabled("t", LogLevel::Assert));
}

// A listener that stays inside WriteLine until released.
class SlowListener : public CLog::Output
{
public:
    void WriteLine(const std::string&) override
    {
        entered = true;
        while (!release)
            std::this_thread::yield();
        // Keeps the call in flight a little longer, so that a SetOutputListener that did not wait
        // would return before left is set.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        left = true;
    }
    std::atomic<bool> entered {false};
    std::atomic<bool> release {false};
    std::atomic<bool> left {false};
};

TEST_F(LogFormat, ClearingTheListenerWaitsForCallsInFlight)
{
    Init("LogInRelease 1\n");
    SlowListener listener;
    Log()->SetOutputListener(&listener);
    std::thread writer([] { CLOG("x", LogLevel::Error, "slow"); });
    while (!listener.entered)
        std::this_thread::yield();
    // Has to come before the listener is cleared: clearing waits for the call, and the call waits
    // for this flag.
    listener.release = true;
    Log()->SetOutputListener(nullptr);
    // left is the last thing WriteLine sets, so it shows that the call had finished when
    // SetOutputListener returned.
    EXPECT_TRUE(listener.left);
    writer.join();
}

// A listener that clears itself from inside its own call must not wait for itself.
class SelfClearingListener : public CLog::Output
{
public:
    void WriteLine(const std::string&) override
    {
        ++calls;
        // Runs on the thread that is inside the listener call; waiting for calls in flight without
        // leaving out its own would hang here.
        CLog::GetInstance()->SetOutputListener(nullptr);
    }
    int calls = 0;
};

TEST_F(LogFormat, ListenerMayClearItselfAndLogInsideItsCall)
{
    Init("LogInRelease 1\n");
    SelfClearingListener listener;
    Log()->SetOutputListener(&listener);
    CLOG("x", LogLevel::Error, "one");
    CLOG("x", LogLevel::Error, "two");
    // The first line removes the listener during its own call, so the second one no longer reaches
    // it.
    EXPECT_EQ(listener.calls, 1);
}
} // namespace
