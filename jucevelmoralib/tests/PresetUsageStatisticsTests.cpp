// The usage-statistics document: preset use periods, events, the run record and the document on disk.
#include "testkit/LogCapture.h"
#include "jucevelmoralib/src/Preset/PresetUsageStatistics.h"
#include "testkit/ScopedDecimalComma.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using JuceVelmoraLib::PresetDataId;
using JuceVelmoraLib::PresetUsageStatistics;
using nlohmann::json;

namespace
{
// Stands for Unix second 1,700,000,000, which is why an event added at the start carries that
// number as its "ts".
constexpr int64_t kWallStart = 1'700'000'000LL * 10'000'000LL; // 100 ns units
constexpr int64_t kSecond = 1'000'000'000LL;                   // steady nanoseconds

// Two clocks as in real life: wall time dates the events and steady time measures durations. The
// steady clock starts at 5 s, so a duration wrongly counted from zero would come out too long.
struct FakeTime
{
    int64_t wall = kWallStart;
    int64_t steady = 5 * kSecond;
};

// The lambdas hold a reference, so a later Advance is seen by the statistics, and the FakeTime
// must outlive them. The date text has line breaks in it and ends in the last digit of the
// seconds, to show what the run record does with both.
PresetUsageStatistics::Clock ClockOf(FakeTime& time)
{
    return {[&time] { return time.wall; }, [&time] { return time.steady; },
            [](int64_t seconds) { return "Tue Nov 14 22:13:20 2023\n" + std::to_string(seconds % 10) + "\n"; }};
}

// Fixed figures, in the order system, processor name, MHz, logical and physical processors, memory
// in MB, so that the run record can be compared as a whole.
PresetUsageStatistics::MachineInfo FakeMachine()
{
    return {"Unknown OS", "GenuineTest", 3000, 8, 4, 16384};
}

PresetDataId Preset(const std::string& name, int32_t instrument = 87, const std::string& type = "Bass")
{
    PresetDataId id;
    id.mName = name;
    id.mInstrumentId = instrument;
    id.mType = type;
    return id;
}

// Moves both clocks together, each in its own unit. The extra nanoseconds go to the steady clock
// only and so affect durations, not dates.
void Advance(FakeTime& time, int64_t seconds, int64_t extraNs = 0)
{
    time.steady += seconds * kSecond + extraNs;
    time.wall += seconds * 10'000'000LL;
}
} // namespace

TEST(PresetUsageStatistics, EachUsePeriodReportsThePresetThatWasCurrent)
{
    FakeTime time;
    PresetUsageStatistics stats(ClockOf(time), FakeMachine);
    stats.RecordPresetUsage(true, Preset("Acid Line"));
    EXPECT_FALSE(stats.GetDocument().contains("Events")) << "the first call only starts the clock";

    Advance(time, 12, 999'999'999); // the remainder is dropped
    // The preset passed in is the one whose period ends now, and it gets the time since the
    // previous call. This call reports 12 s for "Acid Line", the next one 3 s for "Other".
    stats.RecordPresetUsage(true, Preset("Acid Line"));
    Advance(time, 3);
    stats.RecordPresetUsage(true, Preset("Other", 200, "Lead"));

    const json& events = stats.GetDocument()["Events"];
    ASSERT_EQ(events.size(), 2u);
    // "ts" is the wall time when the period ends, 12 s after the start, and the time used is text
    // with six decimals.
    const json expected = {{"instrument_name", "Zorvek"}, {"preset_name", "Acid Line"}, {"type_name", "Bass"},
                           {"time_used_s", "12.000000"},  {"ts", 1'700'000'012},        {"rev", 2},
                           {"Event", "Loaded"},           {"Category", "Preset"}};
    EXPECT_EQ(events[0], expected);
    EXPECT_EQ(events[1]["instrument_name"], "") << "ids from 105 on have no code name";
    EXPECT_EQ(events[1]["time_used_s"], "3.000000");
}

TEST(PresetUsageStatistics, InstrumentZeroAndAnUninitialisedController)
{
    FakeTime time;
    PresetUsageStatistics stats(ClockOf(time), FakeMachine);
    // Without an initialised controller nothing happens, not even the clock.
    stats.RecordPresetUsage(false, Preset("A"));
    Advance(time, 4);
    // The 4 s are not reported: this is the first call that counts, so it only starts the clock.
    stats.RecordPresetUsage(true, Preset("A"));
    EXPECT_FALSE(stats.GetDocument().contains("Events"));

    // Instrument 0: no event, but the clock restarts.
    Advance(time, 5);
    stats.RecordPresetUsage(true, Preset("Empty", 0));
    EXPECT_FALSE(stats.GetDocument().contains("Events"));
    Advance(time, 2);
    stats.RecordPresetUsage(true, Preset("B"));
    ASSERT_EQ(stats.GetDocument()["Events"].size(), 1u);
    // 2 s and not 7: the call with instrument 0 used up the 5 s before it.
    EXPECT_EQ(stats.GetDocument()["Events"][0]["time_used_s"], "2.000000");
}

TEST(PresetUsageStatistics, EventContentsByKind)
{
    struct Case
    {
        const char* what;
        json content;
        json expected;
    };
    const json base = {{"ts", 1'700'000'000}, {"rev", 1}, {"Event", "Search"}, {"Category", "Filter"}};
    // The keys of an object go straight into the event, but its "ts" and "Event" lose to the
    // event's own. Text and numbers go under "content", and null adds nothing.
    Case cases[] = {
        {"object", {{"path", "Zorvek/Factory/Factory/Init"}, {"ts", 5}, {"Event", "x"}}, base},
        {"text", "acid", base},
        {"null", nullptr, base},
        {"number", 7, base},
    };
    cases[0].expected["path"] = "Zorvek/Factory/Factory/Init";
    cases[1].expected["content"] = "acid";
    cases[3].expected["content"] = 7;
    for (const Case& c : cases)
    {
        FakeTime time;
        PresetUsageStatistics stats(ClockOf(time), FakeMachine);
        stats.AddStatisticsEvent("Filter", "Search", c.content, 1);
        ASSERT_EQ(stats.GetDocument()["Events"].size(), 1u) << c.what;
        EXPECT_EQ(stats.GetDocument()["Events"][0], c.expected) << c.what;
    }
    FakeTime time;
    PresetUsageStatistics stats(ClockOf(time), FakeMachine);
    // This form takes no content; the 1 is the revision.
    stats.AddStatisticsEvent("Multi", "Convert To Multi", 1);
    stats.AddStatisticsEvent("Preset", "Import Sysex", 1);
    EXPECT_FALSE(stats.GetDocument()["Events"][0].contains("content"));
    EXPECT_EQ(stats.GetDocument()["Events"][1]["Event"], "Import Sysex");
}

TEST(PresetUsageStatistics, AnEventThatCannotBeAddedIsLoggedAndChangesNothing)
{
    FakeTime time;
    // Neither document can take an event: in the first "Events" is a number, in the second the
    // root is an array with no keys.
    for (const json& document : {json {{"Events", 3}}, json::array({1, 2})})
    {
        testkit::LogCapture log("stats debug\n");
        PresetUsageStatistics stats(ClockOf(time), FakeMachine);
        stats.MergeStatistics(document);
        stats.AddStatisticsEvent("Filter", "Search", "acid", 1);
        // The failed call must leave no trace, not even an empty list or a partly built event.
        EXPECT_EQ(stats.GetDocument(), document);
        const auto lines = log.Starting("Error while adding stats \"acid\" : ");
        ASSERT_EQ(lines.size(), 1u) << document.dump();
        EXPECT_EQ(lines[0].level, "error");
    }
    testkit::LogCapture log("stats debug\n");
    PresetUsageStatistics stats(ClockOf(time), FakeMachine);
    stats.MergeStatistics(json {{"Events", 3}});
    stats.AddStatisticsEvent("Filter", "Search", "acid", 1);
    ASSERT_EQ(log.Lines().size(), 1u);
    // The reason in the line is the JSON library's own text for appending to a value that is not
    // an array.
    EXPECT_NE(log.Lines()[0].message.find("cannot use push_back() with number"), std::string::npos);
}

// The rows hold target, patch and result. A null in the patch removes the key, objects merge key
// by key, arrays are replaced whole, and a patch that is not an object replaces the document.
TEST(PresetUsageStatistics, MergeFollowsJsonMergePatch)
{
    // A few of RFC 7396's Appendix A vectors.
    const json vectors[][3] = {
        {{{"a", "b"}}, {{"a", "c"}}, {{"a", "c"}}},
        {{{"a", "b"}}, {{"b", "c"}}, {{"a", "b"}, {"b", "c"}}},
        {{{"a", "b"}}, {{"a", nullptr}}, json::object()},
        {{{"a", {{"b", "c"}}}}, {{"a", {{"b", "d"}, {"c", nullptr}}}}, {{"a", {{"b", "d"}}}}},
        {{{"a", json::array({"b"})}}, {{"a", "c"}}, {{"a", "c"}}},
        {{{"a", "foo"}}, "bar", "bar"},
    };
    for (const auto& v : vectors)
    {
        FakeTime time;
        PresetUsageStatistics stats(ClockOf(time), FakeMachine);
        // The first merge goes into an empty document. The targets hold no nulls, so they arrive
        // unchanged.
        stats.MergeStatistics(v[0]);
        stats.MergeStatistics(v[1]);
        EXPECT_EQ(stats.GetDocument(), v[2]) << v[0].dump() << " + " << v[1].dump();
    }
}

TEST(PresetUsageStatistics, TheRunRecordFollowsTheLastPresetAndAMergeReplacesIt)
{
    FakeTime time;
    PresetUsageStatistics stats(ClockOf(time), FakeMachine);
    stats.RecordPresetUsage(true, Preset("A"));
    Advance(time, 90);
    // As the controller ends: the last preset, then the run.
    stats.RecordPresetUsage(true, Preset("A"));
    stats.RecordRunStatistics();
    Advance(time, 10);
    // A second record 10 s later replaces the first, so the document still has two keys, "Events"
    // and "session_data".
    stats.RecordRunStatistics();

    const json& doc = stats.GetDocument();
    ASSERT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc["Events"].size(), 1u);
    // The duration is 90 + 10 s, counted from the start and not from the previous record. In the
    // date the line breaks are gone, and the last 0 is the digit that ClockOf adds.
    const json expected = {{"Date", "Tue Nov 14 22:13:20 20230"},
                           {"duration_s", 100},
                           {"rev", 2},
                           {"os", "Unknown OS"},
                           {"is_64", true},
                           {"cpu_name", "GenuineTest"},
                           {"cpu_speed_mhz", 3000},
                           {"cpu_logical_nb", 8},
                           {"cpu_physical_nb", 4},
                           {"ram_mb", 16384}};
    EXPECT_EQ(doc["session_data"], expected);
}

TEST(PresetUsageStatistics, TheMachineAsTheToolkitReportsIt)
{
    const PresetUsageStatistics::MachineInfo machine = PresetUsageStatistics::MachineInfo::Current();
    EXPECT_EQ(machine.mOsName, "Unknown OS") << "only Windows versions are named";
    // Lower bounds only, since the real figures depend on the machine that runs the test.
    EXPECT_GE(machine.mLogicalCpus, 1);
    EXPECT_GE(machine.mPhysicalCpus, 1);
    EXPECT_GT(machine.mRamMb, 0);
}

TEST(PresetUsageStatistics, TheDocumentOnDiskSurvivesAReload)
{
    testkit::TempDir dir;
    const std::string path = (dir.Path() / "stats.json").string();
    FakeTime time;
    {
        PresetUsageStatistics stats(ClockOf(time), FakeMachine);
        // A missing file returns false but does no harm: the events added next are kept and saved.
        EXPECT_FALSE(stats.LoadFromFile(path)) << "no file yet";
        stats.AddStatisticsEvent("Preset", "Liked", json {{"path", "Zorvek/Factory/Factory/Init"}}, 1);
        stats.AddStatisticsEvent("Filter", "Search", "acid", 1);
        ASSERT_TRUE(stats.SaveToFile(path));
    }
    // The first object is gone by now, so its two events can only come from the file; the one
    // added below makes three.
    PresetUsageStatistics again(ClockOf(time), FakeMachine);
    ASSERT_TRUE(again.LoadFromFile(path));
    again.AddStatisticsEvent("Filter", "Search", "303", 1);
    ASSERT_EQ(again.GetDocument()["Events"].size(), 3u);
    EXPECT_EQ(again.GetDocument()["Events"][0]["Event"], "Liked");
    ASSERT_TRUE(again.SaveToFile(path));

    PresetUsageStatistics third(ClockOf(time), FakeMachine);
    ASSERT_TRUE(third.LoadFromFile(path));
    // The whole document is compared, so the added event must have been written along with the
    // loaded ones.
    EXPECT_EQ(third.GetDocument(), again.GetDocument());
}

TEST(PresetUsageStatistics, ABrokenDocumentIsLoggedAndKeptAside)
{
    testkit::TempDir dir;
    const std::filesystem::path path = dir.Path() / "stats.json";
    FakeTime time;
    // A document nested far deeper than the writer follows: loaded, its next save overran the stack.
    const std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // Four ways to be unusable: cut off in the middle, valid JSON whose root is not an object,
    // bytes that are no JSON at all, and nesting that is too deep.
    const std::string broken[] = {"{\"Events\": [{\"ts\": 1", "[1, 2]", "\x01\x02garbage", deep};
    // Counts the files already set aside. The first becomes "stats.json.corrupt" and the later
    // ones get .1, .2 and .3, so that none replaces an earlier one.
    int n = 0;
    for (const std::string& text : broken)
    {
        testkit::LogCapture log("stats debug\n");
        dir.Write("stats.json", text);
        PresetUsageStatistics stats(ClockOf(time), FakeMachine);
        // Puts an event in memory first, so that a load which cleared the document would be
        // noticed.
        stats.AddStatisticsEvent("Filter", "Search", "kept", 1);
        const json before = stats.GetDocument();
        EXPECT_FALSE(stats.LoadFromFile(path.string())) << text.substr(0, 40);
        EXPECT_EQ(stats.GetDocument(), before) << "the document in memory stays";
        EXPECT_FALSE(std::filesystem::exists(path)) << "the next save must not overwrite the bad file";
        const std::filesystem::path aside = n == 0 ? dir.Path() / "stats.json.corrupt"
                                                   : dir.Path() / ("stats.json.corrupt." + std::to_string(n));
        ASSERT_TRUE(std::filesystem::exists(aside)) << aside;
        // The bad file is moved byte for byte, so its content can still be looked at.
        EXPECT_EQ(testkit::ReadFile(aside), text);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].category, "stats");
        EXPECT_NE(log.Lines()[0].message.find(aside.string()), std::string::npos) << log.Lines()[0].message;
        EXPECT_TRUE(stats.SaveToFile(path.string())) << "the document in memory is saved in its place";
        // Only the good save is removed. The files set aside stay, which forces the next round to
        // take a new number.
        std::filesystem::remove(path);
        ++n;
    }
}

// Many Linux hosts set a locale with a decimal comma; the stored use time must still read "12.000000".
TEST(PresetUsageStatistics, TheUseTimeIsWrittenTheSameInAHostLocaleWithADecimalComma)
{
    // The comma locale holds for the rest of this scope; on a machine without such a locale the
    // test is skipped, since it would prove nothing.
    testkit::ScopedDecimalComma comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(PresetUsageStatistics::FormatUseTime(12), "12.000000");
    EXPECT_EQ(PresetUsageStatistics::FormatUseTime(0), "0.000000");
}

// A long session keeps the latest events only: a host changing programs every second adds several a change.
TEST(PresetUsageStatistics, TheDocumentKeepsTheLatestEventsOnly)
{
    FakeTime time;
    PresetUsageStatistics stats(ClockOf(time), FakeMachine);
    // 25 more than the limit, so exactly the first 25 events have to go.
    const size_t added = PresetUsageStatistics::kMaxEvents + 25;
    for (size_t i = 0; i < added; ++i)
        stats.AddStatisticsEvent("Preset", "CC Program Change", json {{"n", i}}, 1);
    const json& events = stats.GetDocument()["Events"];
    ASSERT_EQ(events.size(), PresetUsageStatistics::kMaxEvents);
    // The values of "n" count from 0, so with 25 dropped the oldest one left is 25. The last one
    // added is still at the end, so order is kept.
    EXPECT_EQ(events.front()["n"], added - PresetUsageStatistics::kMaxEvents);
    EXPECT_EQ(events.back()["n"], added - 1);
}
