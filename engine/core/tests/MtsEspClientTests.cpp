/*
 * Tests Processor::MtsEspClient, which looks for a tuning library in a list of folders, registers
 * with it and answers per-note filter and ratio queries. Without a usable library the client falls
 * back to equal temperament and logs a single line. Fake libraries from build-defined folders
 * stand behind the client, and a second handle on them reads how often it registered and
 * deregistered. Log lines are collected through the sink passed to the constructor.
 */
#include "basictools/CLog.h"
#include "engine/core/MtsEspClient.h"
#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using Processor::MtsEspClient;

namespace
{
struct LoggedLine
{
    int level;
    std::string message;
};

// Collects the client's log lines. The sink captures this object's address, so the recorder must
// outlive the client and must not be moved; the tests declare it first for that reason.
struct LogRecorder
{
    std::vector<LoggedLine> lines;
    MtsEspClient::LogSink Sink()
    {
        return [this](int level, const std::string& message) { lines.push_back({level, message}); };
    }
};

// Holds the fake library open and reads its counters; the loader shares one copy per path, so the
// counters stay put while the client closes its own handle.
class FakeCounters
{
public:
    explicit FakeCounters(const std::string& folder) { EXPECT_TRUE(mLibrary.Open(folder + "/libMTS.so")); }
    int Registered() const { return Read("FakeMts_RegisterCount"); }
    int Deregistered() const { return Read("FakeMts_DeregisterCount"); }

private:
    // Returns -1 when the symbol is missing, which matches none of the expected counts of 0 or 1.
    int Read(const char* name) const
    {
        auto* counter = reinterpret_cast<int (*)()>(mLibrary.FindSymbol(name));
        return counter != nullptr ? counter() : -1;
    }
    platform::SharedLibrary mLibrary;
};

// Checks the fallback answers: no connection, no filtered note and a ratio of 1. Note 61 on
// channel 2 is among the samples because the complete fake library filters it and answers 1.0612,
// so an unexpected connection would be noticed.
void ExpectEqualTemperament(const MtsEspClient& client)
{
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.HasMaster());
    for (uint8_t channel : {uint8_t(0), uint8_t(2), uint8_t(15)})
        for (uint8_t note : {uint8_t(0), uint8_t(61), uint8_t(127)})
        {
            EXPECT_FALSE(client.ShouldFilterNote(note, channel));
            EXPECT_EQ(client.GetNoteRatio(note, channel), 1.0);
        }
}
} // namespace

TEST(MtsEspClient, WithoutLibraryAnswersEqualTemperamentAndLogsOnce)
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // The test name in the folder name keeps it apart from folders of other tests.
    const std::string emptyFolder =
        (std::filesystem::temp_directory_path() / (std::string("mts_none_") + info->name())).string();
    std::filesystem::create_directories(emptyFolder);

    // An empty list and a list whose one folder lacks the library must lead to the same result.
    for (const std::vector<std::string>& folders :
         {std::vector<std::string> {}, std::vector<std::string> {emptyFolder}})
    {
        LogRecorder log;
        const MtsEspClient client(folders, log.Sink());
        ExpectEqualTemperament(client);
        // The assertion stops the test before lines[0] is read from an empty vector.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].message.find("equal temperament"), std::string::npos);
    }
    std::filesystem::remove_all(emptyFolder);
}

TEST(MtsEspClient, ConnectsToTheLibraryAndPassesItsAnswersThrough)
{
    const std::string folder = ZORVEK_FAKE_MTS_DIR;
    // Opened before the client and kept until the end, so the counts can still be read after the
    // client has gone.
    const FakeCounters counters(folder);
    {
        // The inner scope ends the client's life, which lets the deregistration be counted below.
        // The log is declared first and so is destroyed after the client that writes to it.
        LogRecorder log;
        // A missing first folder is passed over.
        const MtsEspClient client({"/nonexistent/zorvek-mts", folder + "/"}, log.Sink());
        ASSERT_TRUE(client.IsConnected());
        // The folder was given with a trailing slash, and the joined path must not contain a
        // second one.
        EXPECT_EQ(client.LibraryPath(), folder + "/libMTS.so");
        EXPECT_TRUE(client.HasMaster());
        EXPECT_EQ(counters.Registered(), 1);
        EXPECT_EQ(counters.Deregistered(), 0);
        EXPECT_EQ(log.lines.size(), 1u);

        struct Case
        {
            uint8_t note, channel;
            bool filtered;
            double ratio;
        };
        // Valid ratios follow 1 + note / 1000 + channel / 10000, so note 61 on channel 2 gives
        // 1.0612, and swapped arguments would give another number. Filtering and ratio are
        // independent: a filtered note still reports its ratio.
        const Case cases[] = {
            {61, 2, true, 1.0612}, {61, 3, false, 1.0613},   {60, 2, false, 1.0602}, {0, 0, true, 1.0},
            {0, 15, true, 1.0015}, {127, 15, false, 1.1285}, {100, 0, false, 1.0}, // the library's ratio 0 is no frequency factor
            {101, 0, false, 1.0},                                                  // nor is NaN
            {128, 0, false, 1.0}, // outside the note range the library is not asked
            {64, 16, false, 1.0}, // nor outside the channel range
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE("note " + std::to_string(c.note) + " channel " + std::to_string(c.channel));
            EXPECT_EQ(client.ShouldFilterNote(c.note, c.channel), c.filtered);
            EXPECT_NEAR(client.GetNoteRatio(c.note, c.channel), c.ratio, 1e-12);
        }
    }
    // Still 1, so neither the queries nor the destructor registered again.
    EXPECT_EQ(counters.Registered(), 1);
    EXPECT_EQ(counters.Deregistered(), 1);
}

TEST(MtsEspClient, LibraryMissingAnEntryPointFallsBackWithOneLogLine)
{
    const std::string partial = ZORVEK_FAKE_MTS_NORATIO_DIR;
    const FakeCounters counters(partial);
    // Lives outside the scope so that the count below also covers anything logged during the
    // client's destruction.
    LogRecorder log;
    {
        // The first library found decides, even when a complete one follows.
        const MtsEspClient client({partial, ZORVEK_FAKE_MTS_DIR}, log.Sink());
        ExpectEqualTemperament(client);
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, LogLevel::Warning);
    // The warning has to name the missing function, which tells a user why the library was not
    // used.
    EXPECT_NE(log.lines[0].message.find("MTS_RetuningAsRatio"), std::string::npos);
    // The entry points are checked before registration, so a partial library never sees a client.
    EXPECT_EQ(counters.Registered(), 0);
}

TEST(MtsEspClient, RelativeAndEmptyFoldersAreNeverTried)
{
    // Of these six entries only the two absolute folders yield candidates, in their given order,
    // with one slash before the file name.
    const std::vector<std::string> folders {"", "lib", "./fake_mts/full", "../x", "/opt/mts", "/opt/other/"};
    EXPECT_EQ(Processor::mtsesp::LibraryCandidates(folders),
              (std::vector<std::string> {"/opt/mts/libMTS.so", "/opt/other/libMTS.so"}));

    // The fake library, reachable from the working folder by a relative path, is not loaded through it.
    const std::filesystem::path relative = std::filesystem::relative(ZORVEK_FAKE_MTS_DIR,
                                                                     std::filesystem::current_path());
    // std::filesystem::relative returns an empty path when it finds no relative form. The test
    // would then prove nothing, so it stops here.
    ASSERT_FALSE(relative.empty());
    ASSERT_TRUE(relative.is_relative());
    LogRecorder log;
    const MtsEspClient client({"", relative.string()}, log.Sink());
    ExpectEqualTemperament(client);
}
