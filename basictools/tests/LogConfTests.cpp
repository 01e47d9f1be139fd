/*
 * Tests how CLog reads its configuration and where its output goes. One group parses configuration
 * text into a LogConfig and checks the values along with the lines echoed on the console. The
 * other starts the log or calls OpenOutputFile directly, then checks the chosen file name, the
 * redirection of standard output and the targets that are refused. Log files are read back after
 * Destroy, which also returns standard output to its previous place. Direct calls to InitLog and
 * OpenOutputFile are made with the logger mutex held.
 */
#include "LogTestSupport.h"

#include "basictools/CLog.h"
#include "platform/Clock.h"
#include "platform/KnownFolders.h"
#include "testkit/SpecialFiles.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
using logtest::LogFixture;

class LogConf : public LogFixture
{
protected:
    CLog::LogConfig Read(const std::string& text) { return CLog::ReadConfFile(Conf(text, "read.conf")); }

    // On success name comes back as the path really opened, with a run number, time stamp or
    // folder added, so callers must pass a variable and compare it afterwards.
    void Open(std::string& name, bool extendedFilename, int rotateCount)
    {
        std::lock_guard<std::mutex> lock(Log()->LoggerMutex());
        Log()->OpenOutputFile(name, extendedFilename, rotateCount);
    }
};

TEST_F(LogConf, MissingFileGivesTheDefaults)
{
    const CLog::LogConfig config = CLog::ReadConfFile((mDir.Path() / "nothing.conf").string());
    EXPECT_TRUE(config.categories.empty());
    EXPECT_TRUE(config.OutputFile.empty());
    EXPECT_EQ(config.LogRotate, 0);
    EXPECT_TRUE(config.ExtendedFilename);
    EXPECT_FALSE(config.LogInRelease);
    EXPECT_TRUE(config.LogOutputColors);
    EXPECT_FALSE(config.redirected);
    EXPECT_FALSE(config.CsvFormat);
}

TEST_F(LogConf, OptionsAreReadAndEchoed)
{
    // The carriage return after the first line must not end up in the file name. CsvFormat 2
    // counts as on, while the echo keeps the 2 as written.
    const CLog::LogConfig config = Read("OutputFile /tmp/x.log\r\nLogInRelease 1\nLogOutputColors 0\nCsvFormat 2\n"
                                        "ExtendedFilename 0\n");
    EXPECT_EQ(config.OutputFile, "/tmp/x.log");
    EXPECT_TRUE(config.LogInRelease);
    EXPECT_FALSE(config.LogOutputColors);
    EXPECT_TRUE(config.CsvFormat);
    EXPECT_FALSE(config.ExtendedFilename);
    EXPECT_EQ(mCout.Text(), "## OutputFile : /tmp/x.log\n## LogInRelease : 1\n## LogOutputColors : 0\n"
                            "## CsvFormat : 2\n## ExtendedFilename : 0\n");
}

TEST_F(LogConf, CategoryLinesCommentsAndMalformedLines)
{
    const CLog::LogConfig config = Read("# comment\n"
                                        "// comment\n"
                                        "   \t  \n"
                                        "\n"
                                        "gui\tinfo\n"
                                        "gui debug\n"                 // the first line for a category wins
                                        "  # info\n"                  // not a comment after blanks: category "#"
                                        "midi = debug\n"              // three pieces
                                        "alone\n"                     // one piece
                                        "PERF_HISTO \"slot0 wait\"\n" // skipped silently
                                        "PERF_LOGGER 1\n"
                                        "odd nonsense\n");
    // gui, # and odd remain. The two PERF lines leave neither a category nor a warning, even
    // though the second has the shape of a category line. An unknown level doesn't drop its line:
    // odd is stored at Error and the bad word is reported.
    ASSERT_EQ(config.categories.size(), 3u);
    EXPECT_EQ(config.categories.at("gui"), LogLevel::Info);
    EXPECT_EQ(config.categories.at("#"), LogLevel::Info);
    EXPECT_EQ(config.categories.at("odd"), LogLevel::Error);
    EXPECT_EQ(mCout.Text(), "## WARNING : this line is ignored as not well-formed midi = debug\n"
                            "## WARNING : this line is ignored as not well-formed alone\n"
                            "Log level nonsense not existing.\n");
}

// The flag overrides the level written on later lines, so "also assert" becomes Debug, while lines
// already read keep theirs. The order of lines in the file therefore matters.
TEST_F(LogConf, DebugAllFlagAppliesToLaterCategoriesOnly)
{
    const CLog::LogConfig config = Read("before error\nDebugAllFlag 1\nafter error\nalso assert\n");
    EXPECT_EQ(config.categories.at("before"), LogLevel::Error);
    EXPECT_EQ(config.categories.at("after"), LogLevel::Debug);
    EXPECT_EQ(config.categories.at("also"), LogLevel::Debug);

    // Text, a number too large to hold, a negative number and zero leave the flag off.
    for (const char* bad : {"x", "99999999999999999999", "-1", "0"})
    {
        const CLog::LogConfig off = Read(std::string("DebugAllFlag ") + bad + "\ncat error\n");
        EXPECT_EQ(off.categories.at("cat"), LogLevel::Error) << bad;
    }
}

TEST_F(LogConf, RotationAndTimeStampSwitchEachOther)
{
    struct Case
    {
        const char* text;
        int rotate;
        bool extended;
    };
    // A rotation of 0 doesn't turn the time stamp back on. Text that is no number counts as 0, so
    // it doesn't switch the stamp off either.
    const Case cases[] = {
        {"LogRotate 3\nExtendedFilename 1\n", 3, false}, // no effect after a positive rotation
        {"ExtendedFilename 1\nLogRotate 3\n", 3, false}, // rotation switches the time stamp off
        {"ExtendedFilename 0\nLogRotate 0\n", 0, false},
        {"LogRotate abc\nExtendedFilename 1\n", 0, true},
    };
    for (const Case& c : cases)
    {
        const CLog::LogConfig config = Read(c.text);
        EXPECT_EQ(config.LogRotate, c.rotate) << c.text;
        EXPECT_EQ(config.ExtendedFilename, c.extended) << c.text;
    }
}

TEST_F(LogConf, OverlongLineIsRejectedAndReadingGoesOn)
{
    // These 304 characters form two proper pieces, so it is the length that makes the line
    // malformed. The neighbouring lines must survive, and the tail of the long line must not be
    // taken for a line of its own.
    const std::string longLine = "cat " + std::string(300, 'x');
    const CLog::LogConfig config = Read("first info\n" + longLine + "\nlast notice\n");
    EXPECT_EQ(config.categories.size(), 2u);
    EXPECT_EQ(config.categories.at("first"), LogLevel::Info);
    EXPECT_EQ(config.categories.at("last"), LogLevel::Notice);
    EXPECT_EQ(mCout.Text(), "## WARNING : this line is ignored as not well-formed " + longLine + "\n");
}

// ---- InitLog and the output file ----

TEST_F(LogConf, MissingConfigurationIsReportedAndKeepsThePreviousOne)
{
    Init("LogInRelease 1\nkept info\n");
    mCout.Clear();
    {
        std::lock_guard<std::mutex> lock(Log()->LoggerMutex());
        Log()->InitLog((mDir.Path() / "absent.conf").string(), "", true);
    }
    EXPECT_EQ(mCout.Text(), "Conf file " + (mDir.Path() / "absent.conf").string() + " not found.\n");
    // The failed read must leave the settings alone: kept got its Info level from the first file.
    EXPECT_TRUE(Log()->IsEnabled("kept", LogLevel::Info));
}

TEST_F(LogConf, InitLogDropsCategoriesLearntBefore)
{
    Init("LogInRelease 1\n");
    EXPECT_TRUE(Log()->IsEnabled("learnt", LogLevel::Warning));
    Log()->SetCategoryLevel("learnt", LogLevel::Debug);
    Init("LogInRelease 1\nother info\n");
    EXPECT_EQ(Log()->GetConfig().categories.count("learnt"), 0u);
}

TEST_F(LogConf, OutputFileTakesStandardOutputWithoutColours)
{
    const std::string file = (mDir.Path() / "out.log").string();
    // Colours are asked for, yet the file must hold no escape codes.
    Init("ExtendedFilename 0\nLogOutputColors 1\nOutputFile " + file + "\ngui debug\n");
    EXPECT_NE(mCout.Text().find("#### Redirect stdout to file " + file + "\n"), std::string::npos);
    CLOG("gui", LogLevel::Error, "into the file");
    // std::cout itself is redirected, so ordinary prints land in the log file too, after the log
    // line written before them.
    std::cout << "plain text\n";
    CLog::Destroy();
    EXPECT_EQ(testkit::ReadFile(file), "#### Stdout redirected to file " + file + "\n" +
                                           "| 0         | T42    | gui         | error   | into the file\n"
                                           "plain text\n");
    // Standard output is back where it was.
    std::cout << "after";
    EXPECT_NE(mCout.Text().find("after"), std::string::npos);
}

// The file name passed to Init wins over the OutputFile line. The configured file isn't even
// created, and the configuration then records the name in use.
TEST_F(LogConf, OutputFileArgumentReplacesTheConfiguredOne)
{
    const std::string configured = (mDir.Path() / "conf.log").string();
    const std::string given = (mDir.Path() / "given.log").string();
    Init("ExtendedFilename 0\nOutputFile " + configured + "\n", given);
    EXPECT_TRUE(fs::exists(given));
    EXPECT_FALSE(fs::exists(configured));
    EXPECT_EQ(Log()->GetConfig().OutputFile, given);
}

TEST_F(LogConf, RunWithoutNewConfigurationReopensTheConfiguredName)
{
    const std::string base = (mDir.Path() / "log.txt").string();
    Init("LogRotate 5\nOutputFile " + base + "\n");
    EXPECT_EQ(Log()->GetOutputFileName(), mDir.Path().string() + "/log_0.txt");
    {
        std::lock_guard<std::mutex> lock(Log()->LoggerMutex());
        Log()->InitLog("", "", true);
    }
    // The configuration keeps the plain name, not log_0.txt. Were the numbered name stored, the
    // next run would add its number to that and open log_0_1.txt.
    EXPECT_EQ(Log()->GetConfig().OutputFile, base);
    EXPECT_EQ(Log()->GetOutputFileName(), mDir.Path().string() + "/log_1.txt");
}

TEST_F(LogConf, RotationCyclesThroughTheNumberedFiles)
{
    const std::string base = (mDir.Path() / "log.txt").string();
    std::vector<std::string> names;
    // The number goes before the extension and wraps at the rotation count: with 3, the fourth run
    // is back at log_0.txt. Asking for a time stamp has no effect here, as rotation takes
    // precedence.
    for (int run = 0; run < 4; ++run)
    {
        std::string name = base;
        Open(name, true, 3);
        names.push_back(name);
        CLog::Destroy();
    }
    const std::string folder = mDir.Path().string() + "/";
    EXPECT_EQ(names, (std::vector<std::string> {folder + "log_0.txt", folder + "log_1.txt", folder + "log_2.txt",
                                                folder + "log_0.txt"}));
    // The counter file sits beside the logs, with N in place of the number, and holds the number
    // last used: 0 after the fourth run.
    EXPECT_EQ(testkit::ReadFile(folder + "log_N.txt"), "0");
    EXPECT_TRUE(fs::exists(folder + "log_2.txt"));
}

TEST_F(LogConf, RotationWithoutExtensionAndWithDottedFolder)
{
    testkit::TempDir dir;
    // The dot in the folder name must not be taken for the start of an extension, or the number
    // would land inside "a.b".
    fs::create_directories(dir.Path() / "a.b");
    std::string name = (dir.Path() / "a.b" / "log").string();
    Open(name, false, 2);
    EXPECT_EQ(name, (dir.Path() / "a.b" / "log_0").string());
    EXPECT_TRUE(fs::exists(dir.Path() / "a.b" / "log_N"));
    CLog::Destroy();
}

TEST_F(LogConf, TimeStampFollowsTheExtension)
{
    std::string name = (mDir.Path() / "log.txt").string();
    Open(name, true, 0);
    // Rebuild the expected stamp from the C library text of the start time.
    std::string s = platform::LocalTimeText(Log()->GetStartTick() / 10000000);
    s.pop_back();
    for (char& c : s)
        c = c == ' ' ? '_' : c == ':' ? '-' : c;
    const std::string year = s.substr(s.rfind('_') + 1);
    const std::string head = s.substr(0, s.size() - 5);
    const std::string expected = (mDir.Path() / "log.txt").string() + "_" + year + head.substr(head.find('_'));
    EXPECT_EQ(name, expected);
    EXPECT_TRUE(fs::exists(expected));
    CLog::Destroy();
}

TEST(LogTimeStamp, DayOfOneDigitGetsTwoUnderscores)
{
    // 3 March 2021, 12:00 UTC: the 3rd in every time zone.
    const std::string text = platform::LocalTimeText(1614772800);
    EXPECT_EQ(text.size(), 25u);
    // Offset 4 skips the weekday and its blank. A day of one digit is padded with a blank, and the
    // two blanks in a row become two underscores in the file name.
    EXPECT_EQ(text.substr(4, 6), "Mar  3");
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(LogConf, BareNameGoesToTheDesktopFolder)
{
    std::string name = "zorvek-log-test-bare-name.log";
    // A name without a folder is placed in the desktop folder, outside mDir, so the test has to
    // remove the file itself once Destroy has let go of it.
    Open(name, false, 0);
    EXPECT_EQ(name, platform::DesktopFolder() + "/zorvek-log-test-bare-name.log");
    CLog::Destroy();
    std::error_code ec;
    fs::remove(name, ec);
}

TEST_F(LogConf, OutputFileRefusesLinksSpecialFilesAndParentFolders)
{
    const fs::path target = mDir.Path() / "target.txt";
    {
        std::ofstream(target) << "keep me";
    }
    fs::create_symlink(target, mDir.Path() / "link.log");
    fs::create_directories(mDir.Path() / "sub");

    const std::string cases[] = {
        (mDir.Path() / "link.log").string(),
        (mDir.Path() / "sub").string(),
        (mDir.Path() / "sub" / ".." / "escape.log").string(),
    };
    for (const std::string& file : cases)
    {
        std::string name = file;
        Open(name, false, 0);
        EXPECT_FALSE(Log()->GetConfig().redirected) << file;
    }
    // The link's target keeps its text, so nothing was written or truncated through the link.
    EXPECT_EQ(testkit::ReadFile(target), "keep me");
    EXPECT_FALSE(fs::exists(mDir.Path() / "escape.log"));
    EXPECT_NE(mCout.Text().find("refused"), std::string::npos);
}

// A FIFO, a device or a folder as the rotation's counter or as the log itself never holds the opening: the counter
// counts from 0 and is left as it is, and a log file that is no regular file is refused with a line.
TEST_F(LogConf, SpecialFilesAsTheCounterOrTheLogAreNeverWaitedOn)
{
    const std::string folder = mDir.Path().string() + "/";
    for (const auto kind : {testkit::SpecialKind::Fifo, testkit::SpecialKind::Device, testkit::SpecialKind::Folder})
    {
        SCOPED_TRACE(testkit::NameOf(kind));
        testkit::MakeInPlace(folder + "log_N.txt", kind);
        std::string name = folder + "log.txt";
        // Opening a FIFO can block until its other end is opened, which is the wait this test
        // rules out.
        testkit::WithoutWaiting<bool>(fs::path(folder + "log_N.txt"), [&] {
            Open(name, false, 2);
            return true;
        });
        // The counter can't be stored in such a file, so each kind gets log_0.txt again instead of
        // moving on to log_1.txt.
        EXPECT_EQ(name, folder + "log_0.txt");
        EXPECT_TRUE(Log()->GetConfig().redirected);
        EXPECT_TRUE(testkit::StillInPlace(folder + "log_N.txt", kind));
        CLog::Destroy();

        testkit::MakeInPlace(folder + "plain.log", kind);
        mCout.Clear();
        name = folder + "plain.log";
        testkit::WithoutWaiting<bool>(fs::path(name), [&] {
            Open(name, false, 0);
            return true;
        });
        EXPECT_FALSE(Log()->GetConfig().redirected);
        EXPECT_NE(mCout.Text().find("#### Output file " + folder + "plain.log refused"), std::string::npos)
            << mCout.Text();
        EXPECT_TRUE(testkit::StillInPlace(folder + "plain.log", kind));
        CLog::Destroy();
    }
}

TEST_F(LogConf, UnopenableOutputFileKeepsTheConsole)
{
    Init("LogInRelease 1\nExtendedFilename 0\nOutputFile /nonexistent-folder/x.log\nc debug\n");
    EXPECT_FALSE(Log()->GetConfig().redirected);
    mCout.Clear();
    CLOG("c", LogLevel::Info, "on the console");
    // Giving up the file leaves console output as it was, colours included: the line is followed
    // by the reset code that file output lacks.
    EXPECT_EQ(mCout.Text(), "| 0         | T42    | c           | info    | on the console\n\033[0m");
}

TEST_F(LogConf, FileOnlyOutputNeedsNoLogInRelease)
{
    const std::string file = (mDir.Path() / "only.log").string();
    Init("ExtendedFilename 0\nOutputFile " + file + "\n");
    // Writing to a file is enough to enable logging. A category that the configuration doesn't
    // mention lets warnings through but not notices.
    EXPECT_TRUE(Log()->IsEnabled("any", LogLevel::Warning));
    EXPECT_FALSE(Log()->IsEnabled("any", LogLevel::Notice));
}
} // namespace
