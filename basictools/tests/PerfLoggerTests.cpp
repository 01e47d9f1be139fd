/*
 * Follows the performance statistics from their configuration to the printed report, then covers
 * the scope timer and thread names. Settings come from a lookup that replaces the environment,
 * with configuration file values as the fallback. A measure set collects durations in one of two
 * halves chosen by a shared index; flipping the index makes the filled half the finished one,
 * which Report prints. The PerfSet fixture flips its own index by hand, while the process-wide
 * tests go through PerfLogger and its reporting thread. Configuration messages are read from
 * captured standard output, and the timer runs on a settable clock.
 */
#include "LogTestSupport.h"

#include "basictools/CTiming.h"
#include "basictools/PerfLogger.h"
#include "basictools/ThreadName.h"
#include "platform/ThreadInfo.h"
#include "testkit/ScopedDecimalComma.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <thread>

namespace
{
using Velmora::PerfLogger;
using MeasureSet = PerfLogger::MeasureSet;

// The lookup owns the map, so a returned pointer is valid only while that lookup object lives. A
// name that is not in the map gives null, which is different from a name set to an empty text.
PerfLogger::Lookup FromMap(std::map<std::string, std::string> values)
{
    return [values = std::move(values)](const char* name) -> const char* {
        const auto it = values.find(name);
        return it == values.end() ? nullptr : it->second.c_str();
    };
}

// Every logger created during a test reads only the given variables.
class PerfFixture : public ::testing::Test
{
protected:
    // The empty map hides the variables of the real environment. The source is process-wide, so
    // TearDown has to take it away again for the tests that follow.
    void SetUp() override { PerfLogger::SetConfigurationSourceForTests(FromMap({})); }
    void TearDown() override { PerfLogger::SetConfigurationSourceForTests(nullptr); }

    // Calls ReadConfiguration directly with its own lookup, so neither the process-wide source nor
    // a logger object is involved.
    PerfLogger::Settings Read(std::map<std::string, std::string> env,
                              const std::map<std::string, std::string>& conf = {})
    {
        return PerfLogger::ReadConfiguration(FromMap(std::move(env)), conf);
    }

    logtest::CoutCapture mCout;
};

TEST_F(PerfFixture, OnlyTheExactTextOneSwitchesTheStatisticsOn)
{
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"01", false}, {"yes", false}, {"", false}, {"1 ", false}};
    for (const auto& [value, enabled] : cases)
        EXPECT_EQ(Read({{"PERF_LOGGER", value}}).enabled, enabled) << value;
    EXPECT_FALSE(Read({}).enabled);
    EXPECT_FALSE(Read({{"PERF_LOGGER_COLOR", "0"}}).colour);
    // Colour works the other way round from the statistics: "0" turns it off, while "false" leaves
    // it on.
    EXPECT_TRUE(Read({{"PERF_LOGGER_COLOR", "false"}}).colour);
    // The environment wins over "log.conf".
    EXPECT_FALSE(Read({{"PERF_LOGGER", "0"}}, {{"PERF_LOGGER", "1"}}).enabled);
    EXPECT_TRUE(Read({}, {{"PERF_LOGGER", "1"}}).enabled);
}

TEST_F(PerfFixture, HistogramBoundsAndTheirMessages)
{
    struct Case
    {
        const char* min;
        // Null leaves the variable out altogether. An empty min is still passed as a set variable,
        // and both must give the same "required" message.
        const char* max;
        float minFraction, maxFraction;
        // Both in nanoseconds: "5ms" is expected as 5000000.
        int64_t minDuration, maxDuration;
        const char* message;
    };
    const char* kRequired =
        "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX are required if PERF_HISTO is not empty.\n";
    const char* kSame = "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must have the same unit.\n";
    const char* kUnits =
        "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must have one of these units: %, ns, us, ms, s.\n";
    // Decimals are cut before the unit is applied, so "2.7us" gives 2000 and not 2700. A rejected
    // bound keeps its default, 0 or 1000000. "1e19ns" does not fit a signed 64-bit number, whose
    // maximum is about 9.2e18, and "10000000000s" reaches the same size once turned into
    // nanoseconds. When the lower bound is given but is not a percentage, the fractions become 0
    // to 100.
    const Case cases[] = {
        {"10%", "150%", 0.1f, 1.5f, 0, 1000000, ""},
        {"50%", "2ms", 0.5f, 1.0f, 0, 1000000, kSame},
        {"1ms", "5ms", 0.0f, 100.0f, 1000000, 5000000, ""},
        {"2.7us", "1s", 0.0f, 100.0f, 2000, 1000000000, ""},
        {"1ms", "50%", 0.0f, 100.0f, 1000000, 1000000, kUnits},
        {"5parsecs", "3us", 0.0f, 100.0f, 0, 3000, kUnits},
        {"", "3us", 0.0f, 1.0f, 0, 1000000, kRequired},
        {"1ns", nullptr, 0.0f, 1.0f, 0, 1000000, kRequired},
        {"1e19ns", "1ms", 0.0f, 100.0f, 0, 1000000, "PerfLogger error: 1e+19ns is too big for a measure duration.\n"},
        {"1ns", "10000000000s", 0.0f, 100.0f, 1, 1000000,
         "PerfLogger error: 1e+10s is too big for a measure duration.\n"},
    };
    for (const Case& c : cases)
    {
        // The capture gathers text over the whole test, so each case has to start from an empty
        // one.
        mCout.Clear();
        std::map<std::string, std::string> env = {{"PERF_HISTO", "slot0"}, {"PERF_HISTO_MIN", c.min}};
        if (c.max != nullptr)
            env["PERF_HISTO_MAX"] = c.max;
        const PerfLogger::Settings s = Read(env);
        const std::string label = std::string(c.min) + " " + (c.max ? c.max : "(none)");
        EXPECT_FLOAT_EQ(s.histogram.minFraction, c.minFraction) << label;
        EXPECT_FLOAT_EQ(s.histogram.maxFraction, c.maxFraction) << label;
        EXPECT_EQ(s.histogram.minDuration, c.minDuration) << label;
        EXPECT_EQ(s.histogram.maxDuration, c.maxDuration) << label;
        EXPECT_EQ(mCout.Text(), c.message) << label;
    }
}

TEST_F(PerfFixture, HistogramBoundsReadTheirDecimalsUnderAHostsDecimalComma)
{
    testkit::ScopedDecimalComma comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    // The dot must count as the decimal sign whatever the locale says; number parsing that follows
    // the locale would stop at it. The decimals are then cut as usual, so "1.5ms" gives 1000000.
    const PerfLogger::Settings s = Read(
        {{"PERF_HISTO", "slot0"}, {"PERF_HISTO_MIN", "2.7us"}, {"PERF_HISTO_MAX", "1.5ms"}});
    EXPECT_EQ(s.histogram.minDuration, 2000);
    EXPECT_EQ(s.histogram.maxDuration, 1000000);
    EXPECT_EQ(mCout.Text(), "");
}

TEST_F(PerfFixture, HistogramShapeSettingsAreClamped)
{
    const PerfLogger::Settings defaults = Read(
        {{"PERF_HISTO", "x"}, {"PERF_HISTO_MIN", "0ns"}, {"PERF_HISTO_MAX", "1ms"}});
    EXPECT_EQ(defaults.histogram.bars, 10);
    EXPECT_EQ(defaults.histogram.height, 4);
    EXPECT_EQ(defaults.histogram.charset, PerfLogger::FillBlock);

    // Out-of-range numbers are moved silently to the nearest limit, 1000 bars to 20 and height -3
    // to 1. An unknown character set keeps the default and is reported.
    const PerfLogger::Settings s = Read({{"PERF_HISTO", "x"},
                                         {"PERF_HISTO_MIN", "0ns"},
                                         {"PERF_HISTO_MAX", "1ms"},
                                         {"PERF_HISTO_NB_BARS", "1000"},
                                         {"PERF_HISTO_HEIGHT", "-3"},
                                         {"PERF_HISTO_CHARSET", "Fancy"}});
    EXPECT_EQ(s.histogram.bars, 20);
    EXPECT_EQ(s.histogram.height, 1);
    EXPECT_EQ(s.histogram.charset, PerfLogger::FillBlock);
    EXPECT_EQ(mCout.Text(), "PerfLogger error: unknown PERF_HISTO_CHARSET : Fancy\n");
    // The bounds are missing here, which prints a message of its own but does not stop the
    // character set from being read. That output is why the capture is cleared next.
    EXPECT_EQ(Read({{"PERF_HISTO", "x"}, {"PERF_HISTO_CHARSET", "Shaded"}}).histogram.charset, PerfLogger::Shaded);

    // Without a histogram column nothing else is read.
    mCout.Clear();
    EXPECT_EQ(Read({{"PERF_HISTO_NB_BARS", "3"}, {"PERF_HISTO_CHARSET", "Fancy"}}).histogram.bars, 10);
    EXPECT_EQ(mCout.Text(), "");
}

TEST_F(PerfFixture, ConfFileCollectsPerfLinesWithQuotedValues)
{
    testkit::TempDir dir;
    // Only names starting with "PERF_" are collected, and the bare prefix counts as a name. Quotes
    // keep the blank in "slot0 wait"; without them the value ends at the first blank or at a
    // slash, so "5ms/comment" gives "5ms". When a name is repeated the last line wins, and a line
    // starting with "#" is skipped.
    const std::string path = dir.Write("log.conf", "gui debug\n"
                                                   "# PERF_LOGGER 0\n"
                                                   "PERF_HISTO \"slot0 wait\"\n"
                                                   "PERF_HISTO_MIN 1ms # comment\n"
                                                   "PERF_HISTO_MAX   \t5ms/comment\n"
                                                   "PERF_LOGGER 0\n"
                                                   "PERF_LOGGER 1\n"
                                                   "PERF_HISTO_CHARSET slot0 wait\n"
                                                   "PERF_ \"x\"\n")
                                 .string();
    const std::map<std::string, std::string> values = PerfLogger::ReadConfFile(path);
    const std::map<std::string, std::string> expected = {{"PERF_HISTO", "slot0 wait"},    {"PERF_HISTO_MIN", "1ms"},
                                                         {"PERF_HISTO_MAX", "5ms"},       {"PERF_LOGGER", "1"},
                                                         {"PERF_HISTO_CHARSET", "slot0"}, {"PERF_", "x"}};
    EXPECT_EQ(values, expected);
}

// A set measured directly, with its own buffer index (no reporting thread involved).
class PerfSet : public PerfFixture
{
protected:
    // Number of the half that is being filled. The sets keep its address, so it must outlive them,
    // and one flip moves all sets that share it.
    std::atomic<int32_t> mIndex {0};

    // Flips the index between 0 and 1 before reporting, because Report prints the half that is no
    // longer being filled. Measurements added afterwards go to the other half.
    std::string ReportFinished(MeasureSet& set, size_t width, bool colour = false)
    {
        mIndex = 1 - mIndex;
        std::ostringstream os;
        set.Report(os, width, colour);
        return os.str();
    }
};

TEST_F(PerfSet, AbsoluteColumnUsesIntegerDivisions)
{
    MeasureSet set({"slot0", "unused"}, true, &mIndex);
    set.AddMeasure(0, 1500);
    set.AddMeasure(0, 2600);
    // The average is (1500 + 2600) / 2 = 2050 ns, shown as 2us; the minimum 1500 becomes 1us and
    // the maximum 2600 becomes 2us. The name is padded to the width of 8, and a column without
    // measurements prints no line.
    EXPECT_EQ(ReportFinished(set, 8), "slot0   | Avg: 2us, Min: 1us, Max: 2us, N: 2.\n");
}

TEST_F(PerfSet, RelativeColumnReportsPercentOfBudgetWithColour)
{
    MeasureSet set({"process"}, true, &mIndex);
    // With a budget the column reports percentages: 500000 of 1000000 ns is 50% and 1500000 is
    // 150%, which average 100%. The one value over budget is counted after ">100%:" and turns the
    // name and the maximum red; they are green when the maximum stays within the budget.
    set.SetBudget(0, 1000000);
    set.AddMeasure(0, 500000);
    set.AddMeasure(0, 1500000);
    EXPECT_EQ(ReportFinished(set, 8, true),
              "\033[1;31mprocess \033[0m| Avg: 100.0%, Min: 50.0%, Max: \033[1;31m150.0\033[0m%. >100%: 1, N: 2.\n");

    // A call resets only the half that is not being filled, so the index is flipped between the
    // two calls to reach both. The old measurements are gone afterwards and the next report shows
    // N: 1.
    set.ResetFinishedHalf();
    mIndex = 1 - mIndex;
    set.ResetFinishedHalf(); // both halves relative now
    set.AddMeasure(0, 200000);
    EXPECT_EQ(ReportFinished(set, 7, true),
              "\033[1;32mprocess\033[0m| Avg: 20.0%, Min: 20.0%, Max: \033[1;32m20.0\033[0m%. >100%: 0, N: 1.\n");
}

TEST_F(PerfSet, DisabledSetDropsMeasurementsButClearsTheScratch)
{
    MeasureSet set({"a"}, false, &mIndex);
    set.columns[0].startTick = 99;
    set.columns[0].accumulated = 5;
    // The duration is dropped, but the start tick and accumulated time are still zeroed, so
    // leftovers cannot leak into a later measurement.
    set.AddMeasure(0, 100);
    EXPECT_EQ(set.columns[0].startTick, 0u);
    EXPECT_EQ(set.columns[0].accumulated, 0);
    EXPECT_EQ(ReportFinished(set, 1), "");
    EXPECT_EQ(set.microsecondsPerTick, 0.0) << "a disabled set measures no counter rate";
    MeasureSet enabled({"a"}, true, &mIndex);
    EXPECT_GT(enabled.microsecondsPerTick, 0.0);
}

TEST_F(PerfSet, EveryEnabledSetMeasuresItsOwnCounterRate)
{
    MeasureSet first({"a"}, true, &mIndex);
    const auto start = std::chrono::steady_clock::now();
    // Constructing an enabled set holds up its caller for at least the 10 ms of the rate
    // measurement. The rate is not shared with the set built just before.
    MeasureSet second({"a"}, true, &mIndex);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(10)) << "the second set takes its own 10 ms measurement";
    EXPECT_GT(second.microsecondsPerTick, 0.0);
}

TEST_F(PerfSet, HistogramDrawsRowsBarsAndAxis)
{
    MeasureSet set({"c"}, true, &mIndex);
    // The default unit is microseconds, in which the integer division would show 100 ns as 0.
    set.unit = MeasureSet::Nanoseconds;
    PerfLogger::HistogramConfig config;
    config.bars = 2;
    config.height = 4;
    config.minDuration = 0;
    config.maxDuration = 1000;
    config.charset = PerfLogger::Ascii;
    set.EnableHistogram(0, config);
    // Two bars over 0 to 1000 are 500 ns wide each: the three 100s fall in the first, 600 in the
    // second, and 1500 and 2000 in the overflow bin at the right. The average is 4400 / 6 = 733.
    for (int64_t d : {100, 100, 100, 600, 1500, 2000})
        set.AddMeasure(0, d);

    // Largest bin 3 with height 4: three rows of one count each.
    const std::string expected = "c| Avg: 733ns, Min: 100ns, Max: 2000ns, N: 6.\n"
                                 "c:\n"
                                 "  3|     ||||          |\n"
                                 "   |     ||||      |||||\n"
                                 "   |     |||| |||| |||||\n"
                                 "ns |     0   500 1000  |\n";
    EXPECT_EQ(ReportFinished(set, 1), expected);
}

// One measurement beside ten would fill a fifth of a row and could be rounded away. It must still
// leave a mark, so that a rare duration can be told from one that did not occur.
TEST_F(PerfSet, NonEmptyBinShowsAtLeastTheSmallestGlyphOnTheBottomRow)
{
    MeasureSet set({"c"}, true, &mIndex);
    PerfLogger::HistogramConfig config;
    config.bars = 1;
    config.height = 2;
    config.minDuration = 0;
    config.maxDuration = 1000;
    config.charset = PerfLogger::Ascii;
    set.EnableHistogram(0, config);
    for (int i = 0; i < 10; ++i)
        set.AddMeasure(0, 5000); // overflow bin: 10
    set.AddMeasure(0, 10);       // bar 0: 1 of 5 per row
    const std::string text = ReportFinished(set, 1);
    // Bottom row: underflow blank, bar 0 the smallest glyph ("_"), overflow full.
    EXPECT_NE(text.find("\n   |  _ ||\n"), std::string::npos) << text;
}

TEST_F(PerfSet, EqualBoundsAreWidenedAndSwappedBoundsRestored)
{
    MeasureSet set({"c"}, true, &mIndex);
    PerfLogger::HistogramConfig config;
    config.minDuration = 1000000;
    config.maxDuration = 1000000;
    config.minFraction = 2.0f;
    config.maxFraction = 0.5f;
    // Equal bounds would leave the bars no width, so the upper one is raised by a single
    // nanosecond. Swapped fractions are exchanged, not rejected. The corrected values are read
    // back through Histogram().
    set.EnableHistogram(0, config);
    EXPECT_EQ(set.Histogram().maxDuration, 1000001);
    EXPECT_FLOAT_EQ(set.Histogram().minFraction, 0.5f);
    EXPECT_FLOAT_EQ(set.Histogram().maxFraction, 2.0f);
}

TEST_F(PerfSet, OutOfRangeShapesNeverTouchOutsideTheBins)
{
    // These counts lie below, on and above the limits of 1 and 20 bars, and each is combined with
    // heights that are too small.
    for (int bars : {0, 1, 20, 21, 1000})
        for (int height : {0, -3})
        {
            MeasureSet set({"c"}, true, &mIndex);
            PerfLogger::HistogramConfig config;
            config.bars = bars;
            config.height = height;
            set.EnableHistogram(0, config);
            EXPECT_GE(set.Histogram().bars, 1);
            EXPECT_LE(set.Histogram().bars, PerfLogger::kMaxBars);
            EXPECT_GE(set.Histogram().height, 1);
            // Runs from negative durations to above one millisecond, in steps that do not line up
            // with the edges of the bars.
            for (int64_t d = -1000; d <= 1100000; d += 997)
                set.AddMeasure(0, d);
            // With a budget of 1000 ns the second series reaches about 300 times the budget, so
            // percentages far above 100 are binned too.
            set.SetBudget(0, 1000);
            for (int64_t d = 0; d <= 300000; d += 77)
                set.AddMeasure(0, d);
            EXPECT_FALSE(ReportFinished(set, 1).empty());
        }
}

TEST_F(PerfSet, PrintCenteredPutsTheExtraBlankFirst)
{
    std::ostringstream os;
    // Three blanks are left over: two go before the text and one after. A text wider than its
    // field, like the next one, is printed whole and not cut.
    PerfLogger::PrintCentered(os, "ab", 5);
    PerfLogger::PrintCentered(os, "abcdef", 3);
    EXPECT_EQ(os.str(), "  ab abcdef");
}

// ---- the process-wide logger ----

TEST_F(PerfFixture, ThreadRunsOnlyWhenEnabledAndTheLastSetEndsTheLogger)
{
    for (const char* value : {"0", "true", "1"})
    {
        // The logger of the previous round ended with its last set, so the logger of this round
        // reads the new value.
        PerfLogger::SetConfigurationSourceForTests(FromMap({{"PERF_LOGGER", value}}));
        MeasureSet* first = PerfLogger::CreateMeasureSet({"a"});
        MeasureSet* second = PerfLogger::CreateMeasureSet({"b"});
        EXPECT_EQ(PerfLogger::GetInstance()->IsThreadRunning(), std::string(value) == "1") << value;
        PerfLogger::ReleaseEntry(first);
        // Releasing one set leaves the logger alive for the other; only the second release ends
        // it.
        EXPECT_TRUE(CSingleton<PerfLogger>::Exists());
        PerfLogger::ReleaseEntry(second);
        EXPECT_FALSE(CSingleton<PerfLogger>::Exists());
    }
}

TEST_F(PerfFixture, ReportOfAllSetsUsesTheLongestNameAndEndsWithABlankLine)
{
    // The histogram belongs to the column named by PERF_HISTO. Only the first set has a "wait"
    // column, so the second set must come out without one.
    PerfLogger::SetConfigurationSourceForTests(FromMap({{"PERF_LOGGER", "1"},
                                                        {"PERF_HISTO", "wait"},
                                                        {"PERF_HISTO_MIN", "0us"},
                                                        {"PERF_HISTO_MAX", "10us"},
                                                        {"PERF_HISTO_CHARSET", "Ascii"},
                                                        {"PERF_HISTO_NB_BARS", "2"}}));
    MeasureSet* first = PerfLogger::CreateMeasureSet({"process", "wait"});
    MeasureSet* second = PerfLogger::CreateMeasureSet({"slot1 sleep"});
    EXPECT_TRUE(first->HistogramOn());
    EXPECT_FALSE(second->HistogramOn());
    // Once the reporting thread has made its first swap it sleeps for its period (two seconds).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The index starts at 0, so 1 means that the first swap is done. Without this wait the
    // thread's own swap could fall between the measurements and the report, and the expected
    // values would be in the wrong half.
    while (first->bufferIndex->load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(first->bufferIndex->load(), 1) << "the reporting thread never swapped";
    PerfLogger* logger = PerfLogger::GetInstance();
    first->AddMeasure(0, 3000);
    second->AddMeasure(0, 5000);
    // Takes the place of the thread's next swap, so both measurements are in the finished half at
    // once.
    logger->SwapHalves();
    std::ostringstream os;
    EXPECT_TRUE(logger->PrintReports(os));
    // "slot1 sleep" is the longest name with 11 characters, and "process" is padded to it. The
    // "wait" column has no measurements and prints neither a line nor its histogram.
    EXPECT_EQ(os.str(), "process    | Avg: 3us, Min: 3us, Max: 3us, N: 1.\n"
                        "slot1 sleep| Avg: 5us, Min: 5us, Max: 5us, N: 1.\n"
                        "\n");
    PerfLogger::ReleaseEntry(first);
    PerfLogger::ReleaseEntry(second);
}

// ---- timing a scope ----

std::atomic<int64_t> gNow {0};
// The timer takes its clock as a function pointer, so the time has to live in a global variable.
// It counts nanoseconds.
int64_t FakeNow()
{
    return gNow.load();
}

// The base fixture is set up first and torn down last, with the fake clock installed only in
// between. Passing null removes the clock, so later code does not go on reading gNow.
class Timing : public logtest::LogFixture
{
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        Velmora::CTiming::SetClockForTests(&FakeNow);
    }
    void TearDown() override
    {
        Velmora::CTiming::SetClockForTests(nullptr);
        LogFixture::TearDown();
    }
};

TEST_F(Timing, LogsNameElapsedAndUnitWhenEnabled)
{
    // "timing debug" lets the Info message of the first timer through, while "quiet error" holds
    // back that of the second.
    Init("LogInRelease 1\ntiming debug\nquiet error\n");
    logtest::LineCollector lines;
    Log()->SetOutputListener(&lines);
    gNow = 1000;
    {
        Velmora::CTiming timing("load", LogLevel::Info, "timing");
        // 2500000 ns after the start; the elapsed time is cut to whole milliseconds, which gives
        // 2.
        gNow = 1000 + 2500000;
        EXPECT_EQ(timing.GetElapsed(), 2);
        gNow = 1000 + 9000000; // the end time is read once
        EXPECT_EQ(timing.GetElapsed(), 2);
    }
    {
        Velmora::CTiming timing("hidden", LogLevel::Info, "quiet");
    }
    ASSERT_EQ(lines.Lines().size(), 1u);
    // The line is written when the timer's scope ends, yet it shows the 2 ms fixed by the first
    // GetElapsed and not the 9 ms on the clock by then.
    EXPECT_EQ(lines.Lines()[0], "| 0         | T42    | timing      | info    | load : 2 ms\n");
}

// ---- thread names ----

TEST(ThreadName, LongNamesAreCutToFifteenBytesAtCharacterBoundaries)
{
    std::string got1, got2, got3;
    // Runs on a thread of its own so that the test runner's thread keeps its name. The join comes
    // before the results are read.
    std::thread([&] {
        SetCurrentThreadName("PerfLogger");
        got1 = platform::NativeThreadName();
        SetCurrentThreadName("a-very-long-thread-name");
        got2 = platform::NativeThreadName();
        // Nine characters of two bytes are 18 bytes. A cut at 15 would split the eighth character,
        // so only seven, 14 bytes, remain.
        SetCurrentThreadName("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"); // 9 x "é"
        got3 = platform::NativeThreadName();
    }).join();
    EXPECT_EQ(got1, "PerfLogger");
    EXPECT_EQ(got2, "a-very-long-thr");
    EXPECT_EQ(got3, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
}
} // namespace
