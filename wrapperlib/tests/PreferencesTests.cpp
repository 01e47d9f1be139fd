/*
 * Checks the XML preferences file: where it is placed, what a save writes, and which files or
 * entries a load accepts, skips or refuses. Most tests write a file by hand or through Save, load
 * it into a Preferences object and compare the parameter, GUI number, GUI text and data tables.
 * Log lines are captured where the outcome should be reported. The file's folder must exist before
 * the path is set, because that is when the tmp folder or the fallback folder is chosen.
 */
#include "wrapperlib/src/Params/Preferences.h"

#include "testkit/LogCapture.h"
#include "testkit/ScopedDecimalComma.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using WrapperLib::Preferences;

namespace
{
// Preferences whose file lies in "<temp>/tmp/plugin.pref.xml"; the tmp folder exists.
struct PrefFixture
{
    // The tmp folder is created before SetPrefFilePath, since a tmp that cannot be used would send
    // the path to the fallback folder. The given folder ends in a slash, as at the other calls in
    // these tests.
    PrefFixture()
    {
        std::filesystem::create_directories(dir.Path() / "resources" / "tmp");
        prefs.SetPrefFilePath((dir.Path() / "resources").string() + "/");
    }
    void WriteFile(const std::string& text) const { dir.Write("resources/tmp/plugin.pref.xml", text); }

    // Declared before the preferences, so the folder is removed after they are destroyed.
    testkit::TempDir dir;
    Preferences prefs;
};

const std::string kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
} // namespace

TEST(Preferences, PathLiesInTmpBesideTheGivenFolderElseUnderProgramData)
{
    PrefFixture f;
    EXPECT_EQ(f.prefs.GetPrefFilePath(), (f.dir.Path() / "resources" / "tmp" / "plugin.pref.xml").string());

    // A "tmp" that is not a writable folder sends the file to the ProgramData stand-in.
    testkit::TempDir programData;
    const char* previous = std::getenv("ZORVEK_PROGRAMDATA");
    // The value is copied because the pointer from getenv may become invalid once setenv changes
    // the variable.
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("ZORVEK_PROGRAMDATA", programData.Path().c_str(), 1);
    // A regular file named tmp makes the folder beside the given path unusable, which holds even
    // for root, unlike a permission change.
    f.dir.Write("blocked/tmp", "a file, not a folder");
    Preferences other;
    other.SetPrefFilePath((f.dir.Path() / "blocked").string() + "/");
    EXPECT_EQ(other.GetPrefFilePath(), programData.Path().string() + "/Velmora/tmp/plugin.pref.xml");
    // The fallback folder is made for it, so the first save succeeds.
    other.mGuiValues["Shown"] = 1.0f;
    EXPECT_TRUE(other.Save());
    // A variable that was unset before is removed again and not left as an empty string, so later
    // tests see the same environment.
    if (previous != nullptr)
        ::setenv("ZORVEK_PROGRAMDATA", saved.c_str(), 1);
    else
        ::unsetenv("ZORVEK_PROGRAMDATA");
}

TEST(Preferences, MissingFileKeepsTheValuesSetBeforeAndLogsANotice)
{
    testkit::LogCapture log("gui debug\n");
    PrefFixture f;
    f.prefs.SetParamValue("Volume", 0.7f);
    f.prefs.mGuiValues["zoom"] = 2.0f;
    EXPECT_FALSE(f.prefs.Load());
    // A failed load must not clear the tables first: the defaults set by the caller are what
    // remains when there is no file.
    ASSERT_EQ(f.prefs.mParamValues.size(), 1u);
    EXPECT_FLOAT_EQ(f.prefs.mParamValues[0].mValue, 0.7f);
    EXPECT_FLOAT_EQ(f.prefs.mGuiValues["zoom"], 2.0f);
    bool found = false;
    for (const auto& line : log.Lines())
        found |= line.message.find(" xml pref file not found : " + f.prefs.GetPrefFilePath()) != std::string::npos;
    EXPECT_TRUE(found);
}

TEST(Preferences, AFileThatCannotBeOpenedIsAMissingFile)
{
    // Root can open a file whatever its mode, so the permission change below would have no effect.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    testkit::LogCapture log("gui debug\ndescription debug\n");
    PrefFixture f;
    f.WriteFile(kHeader + "<rootnode><param name=\"Volume\" value=\"0.5\"/></rootnode>");
    std::filesystem::permissions(f.prefs.GetPrefFilePath(), std::filesystem::perms::none);
    EXPECT_FALSE(f.prefs.Load());
    std::vector<std::string> messages;
    for (const auto& line : log.Lines())
        messages.push_back(line.level + ": " + line.message);
    // Exactly one message over both captured channels: an unreadable file gives the same notice as
    // a missing one, with no additional parse or open error.
    ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
    EXPECT_NE(messages[0].find("notice: "), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(" xml pref file not found : " + f.prefs.GetPrefFilePath()), std::string::npos)
        << messages[0];
}

TEST(Preferences, SaveAndLoadRoundTripEveryKindOfValue)
{
    PrefFixture f;
    // The bytes include a zero, values above 0x7F and a length of 7, which is not a multiple of
    // three and so forces padding.
    const uint8_t bytes[] = {0, 1, 2, 0xFF, 0x80, 'a', 'b'};
    f.prefs.SetParamValue("Cutoff", 0.5f);
    f.prefs.SetParamValue("Reso", 0.25f);
    f.prefs.SetParamValue("Cutoff", 0.75f); // replaces, keeps the order
    f.prefs.SetDataValue("Blob", bytes, sizeof(bytes));
    // A null pointer with length 0 is a valid empty value; it must come back as an entry without
    // bytes and not vanish.
    f.prefs.SetDataValue("Empty", nullptr, 0);
    f.prefs.mGuiValues["zoom"] = 1.5f;
    f.prefs.mGuiTexts["skin"] = "dark & \"bold\" <x>";
    ASSERT_TRUE(f.prefs.Save());

    const std::string text = testkit::ReadFile(f.prefs.GetPrefFilePath());
    EXPECT_NE(text.find("value=\"0.750000\""), std::string::npos) << text;
    // Parameters first, then GUI numbers, GUI texts and data.
    EXPECT_LT(text.find("Cutoff"), text.find("Reso"));
    EXPECT_LT(text.find("Reso"), text.find("zoom"));
    EXPECT_LT(text.find("zoom"), text.find("skin"));
    EXPECT_LT(text.find("skin"), text.find("Blob"));
    // The seven bytes in groups of three: 00 01 02 gives AAEC, FF 80 61 gives /4Bh, and the single
    // 62 left over gives Yg==.
    EXPECT_NE(text.find("data=\"AAEC/4BhYg==\""), std::string::npos) << text;

    Preferences loaded;
    // Sets the path directly, so no folder is chosen and the load reads exactly the file just
    // written.
    loaded.mFilePath = f.prefs.GetPrefFilePath();
    ASSERT_TRUE(loaded.Load());
    ASSERT_EQ(loaded.mParamValues.size(), 2u);
    EXPECT_EQ(loaded.mParamValues[0].mName, "Cutoff");
    EXPECT_FLOAT_EQ(loaded.mParamValues[0].mValue, 0.75f);
    EXPECT_FLOAT_EQ(loaded.mParamValues[1].mValue, 0.25f);
    ASSERT_EQ(loaded.mDataValues.size(), 2u);
    EXPECT_EQ(loaded.mDataValues[0].mBytes, std::vector<uint8_t>(bytes, bytes + sizeof(bytes)));
    EXPECT_TRUE(loaded.mDataValues[1].mBytes.empty());
    EXPECT_FLOAT_EQ(loaded.mGuiValues["zoom"], 1.5f);
    EXPECT_EQ(loaded.mGuiTexts["skin"], "dark & \"bold\" <x>");
}

TEST(Preferences, ASaveOfWhatTheFileHoldsWritesNothing)
{
    PrefFixture f;
    f.prefs.SetParamValue("GUI Size", 0.25f);
    f.prefs.mGuiTexts["Skin"] = "dark";
    ASSERT_TRUE(f.prefs.Save());
    // A second name of the file written: a save that writes puts a new file under the first name only.
    const std::filesystem::path file = f.prefs.GetPrefFilePath();
    const std::filesystem::path held = f.dir.Path() / "held.xml";
    std::filesystem::create_hard_link(file, held);

    // Loaded and saved again, as every instance's start does: the file is the one written before.
    Preferences again;
    again.SetPrefFilePath((f.dir.Path() / "resources").string() + "/");
    ASSERT_TRUE(again.Load());
    ASSERT_TRUE(again.Save());
    // Equivalence compares the file itself and not its content. The second name still leads to the
    // first file, so the two stay equivalent only while no save has replaced it.
    EXPECT_TRUE(std::filesystem::equivalent(file, held));
    // A changed value is written.
    again.SetParamValue("GUI Size", 0.5f);
    ASSERT_TRUE(again.Save());
    EXPECT_FALSE(std::filesystem::equivalent(file, held));
    Preferences read;
    read.SetPrefFilePath((f.dir.Path() / "resources").string() + "/");
    ASSERT_TRUE(read.Load());
    ASSERT_EQ(read.mParamValues.size(), 1u);
    EXPECT_FLOAT_EQ(read.mParamValues[0].mValue, 0.5f);
}

TEST(Preferences, EmptyObjectSavesAnEmptyRoot)
{
    PrefFixture f;
    ASSERT_TRUE(f.prefs.Save());
    const std::string text = testkit::ReadFile(f.prefs.GetPrefFilePath());
    EXPECT_NE(text.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>"), std::string::npos);
    EXPECT_NE(text.find("rootnode"), std::string::npos);
    // An object without values writes the bare root, with no entry elements at all.
    EXPECT_EQ(text.find("param"), std::string::npos);
}

TEST(Preferences, LoadKeepsTheFileRulesForOddEntries)
{
    PrefFixture f;
    // The entries cover these rules: a text that is no number reads as 0, repeated parameters stay
    // as two entries, a repeated GUI number keeps the last value, a data attribute wins over a
    // value attribute, and data is taken from an element of another name. An unknown element
    // without data is ignored.
    f.WriteFile(kHeader + "<rootnode>"
                          "<param name=\"A\" value=\"abc\"/>"
                          "<param name=\"B\" value=\"0.5\"/>"
                          "<param name=\"B\" value=\"0.6\"/>"
                          "<gui name=\"G\" value=\"1\"/>"
                          "<gui name=\"G\" value=\"3\"/>"
                          "<guiStr name=\"T\" value=\"hello\"/>"
                          "<param name=\"D\" data=\"AQI=\" value=\"9\"/>"
                          "<other name=\"X\" data=\"Aw==\"/>"
                          "<unknown name=\"U\" value=\"1\"/>"
                          "</rootnode>");
    ASSERT_TRUE(f.prefs.Load());
    // A and both Bs. D carries a value of 9 too, but its data attribute sends it to the data
    // table.
    ASSERT_EQ(f.prefs.mParamValues.size(), 3u);
    EXPECT_EQ(f.prefs.mParamValues[0].mValue, 0.0f);
    EXPECT_EQ(f.prefs.mParamValues[1].mName, "B");
    EXPECT_EQ(f.prefs.mParamValues[2].mName, "B");
    f.prefs.SetParamValue("B", 0.9f); // updates the first of the two
    EXPECT_FLOAT_EQ(f.prefs.mParamValues[1].mValue, 0.9f);
    EXPECT_FLOAT_EQ(f.prefs.mParamValues[2].mValue, 0.6f);
    EXPECT_FLOAT_EQ(f.prefs.mGuiValues.at("G"), 3.0f);
    EXPECT_EQ(f.prefs.mGuiTexts.at("T"), "hello");
    EXPECT_EQ(f.prefs.mGuiValues.count("T"), 0u);
    ASSERT_EQ(f.prefs.mDataValues.size(), 2u);
    // AQI= decodes to the bytes 1 and 2, and Aw== to the single byte 3.
    EXPECT_EQ(f.prefs.mDataValues[0].mBytes, (std::vector<uint8_t> {1, 2}));
    EXPECT_EQ(f.prefs.mDataValues[1].mName, "X");
    EXPECT_EQ(f.prefs.mDataValues[1].mBytes, (std::vector<uint8_t> {3}));
}

TEST(Preferences, BadDataKeepsTheBytesDecodedBeforeTheFault)
{
    PrefFixture f;
    f.WriteFile(kHeader + "<rootnode><param name=\"D\" data=\"AQID!!!!\"/></rootnode>");
    // A fault in one data text does not fail the load. AQID yields 1, 2, 3, and decoding stops at
    // the first exclamation mark.
    ASSERT_TRUE(f.prefs.Load());
    ASSERT_EQ(f.prefs.mDataValues.size(), 1u);
    EXPECT_EQ(f.prefs.mDataValues[0].mBytes, (std::vector<uint8_t> {1, 2, 3}));
}

TEST(Preferences, TextsThatCannotBeWrittenBackAreSkippedSoLaterSavesKeepWorking)
{
    // Invalid UTF-8 made every later save fail; "&#0;" saved a NUL byte that the next load cannot read.
    struct Case
    {
        const char* label;
        std::string entry;
    };
    // 0xFF cannot occur in UTF-8, and 0xC3 starts a two-byte character that 0x28 does not
    // continue. The two NUL cases are valid bytes in the file and turn into a zero byte only when
    // the character reference is resolved.
    const Case cases[] = {
        {"bad UTF-8 name", "<param name=\"A\xFF\" value=\"0.5\"/>"},
        {"bad UTF-8 text", "<guiStr name=\"T\" value=\"\xC3\x28\"/>"},
        {"NUL in a name", "<gui name=\"&#0;\" value=\"1\"/>"},
        {"NUL in a text", "<guiStr name=\"T\" value=\"a&#x0;b\"/>"},
        {"bad UTF-8 data name", "<param name=\"\xC3\" data=\"AQI=\"/>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        testkit::LogCapture log("gui debug\n");
        PrefFixture f;
        // The bad entry stands between two good ones, so the checks show that entries after the
        // skipped one are still read.
        f.WriteFile(kHeader + "<rootnode><param name=\"Keep\" value=\"0.25\"/>" + c.entry +
                    "<guiStr name=\"skin\" value=\"light\"/></rootnode>");
        ASSERT_TRUE(f.prefs.Load());
        ASSERT_EQ(f.prefs.mParamValues.size(), 1u);
        EXPECT_EQ(f.prefs.mParamValues[0].mName, "Keep");
        EXPECT_TRUE(f.prefs.mDataValues.empty());
        EXPECT_TRUE(f.prefs.mGuiValues.empty());
        EXPECT_EQ(f.prefs.mGuiTexts, (std::map<std::string, std::string> {{"skin", "light"}}));
        bool found = false;
        for (const auto& line : log.Lines())
            found |= line.message.find(" Preference skipped, its name or value is not valid UTF-8 text: ") !=
                         std::string::npos &&
                     line.level.find("rror") != std::string::npos;
        EXPECT_TRUE(found);

        // The point of skipping: what was loaded can be saved and loaded again with the same
        // content.
        ASSERT_TRUE(f.prefs.Save());
        Preferences again;
        again.mFilePath = f.prefs.GetPrefFilePath();
        ASSERT_TRUE(again.Load());
        ASSERT_EQ(again.mParamValues.size(), 1u);
        EXPECT_EQ(again.mGuiTexts, f.prefs.mGuiTexts);
    }
}

TEST(Preferences, BrokenFilesAreRefusedWithALogLineAndTheValuesStay)
{
    struct Case
    {
        const char* label;
        std::string text;
        std::string logged;
    };
    // The first three texts fail while their entries are parsed, the last two because there is no
    // root to read from, and the two groups log different messages.
    const Case cases[] = {
        {"truncated",
         kHeader + "<rootnode><param name=\"A\" value=\"0.1\"/><param name=", "[XML] Error on parse preferences file "},
        {"no name", kHeader + "<rootnode><param name=\"A\" value=\"0.1\"/><param value=\"0.2\"/></rootnode>",
         "[XML] Error on parse preferences file "},
        {"no value", kHeader + "<rootnode><gui name=\"A\"/></rootnode>", "[XML] Error on parse preferences file "},
        {"empty", "", " Error on opening preferences XML file : "},
        {"no rootnode", kHeader + "<other/>", " Error on opening preferences XML file : "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        testkit::LogCapture log("gui debug\n");
        PrefFixture f;
        f.prefs.SetParamValue("Keep", 0.3f);
        f.prefs.mGuiTexts["skin"] = "light";
        f.WriteFile(c.text);
        EXPECT_FALSE(f.prefs.Load());
        // Loading is all or nothing. The truncated file and the one with a nameless entry both
        // hold a good parameter A first, yet it must not appear beside Keep.
        ASSERT_EQ(f.prefs.mParamValues.size(), 1u);
        EXPECT_EQ(f.prefs.mParamValues[0].mName, "Keep");
        EXPECT_EQ(f.prefs.mGuiTexts.at("skin"), "light");
        bool found = false;
        for (const auto& line : log.Lines())
            found |= line.message.find(c.logged + f.prefs.GetPrefFilePath()) != std::string::npos &&
                     line.level.find("rror") != std::string::npos;
        EXPECT_TRUE(found);
    }
}

TEST(Preferences, FailedSaveAnswersFalseAndLeavesTheOldFile)
{
    testkit::LogCapture log("gui debug\n");
    PrefFixture f;
    f.prefs.SetParamValue("A", 0.1f);
    ASSERT_TRUE(f.prefs.Save());
    const std::string before = testkit::ReadFile(f.prefs.GetPrefFilePath());

    // Text that cannot be printed as UTF-8 fails while printing to memory.
    f.prefs.SetParamValue("A", 0.9f);
    f.prefs.mGuiTexts["bad"] = std::string("\xC3\x28", 2);
    // The save fails before the file is touched, so the changed A of 0.9 is not written either and
    // the old bytes remain.
    EXPECT_FALSE(f.prefs.Save());
    EXPECT_EQ(testkit::ReadFile(f.prefs.GetPrefFilePath()), before);
    EXPECT_FALSE(log.Starting("").empty());

    // A folder that does not exist.
    Preferences nowhere;
    // With the path set directly no folder is created for it, so the save has nowhere to write and
    // must report that.
    nowhere.mFilePath = (f.dir.Path() / "missing" / "plugin.pref.xml").string();
    EXPECT_FALSE(nowhere.Save());
    bool found = false;
    for (const auto& line : log.Lines())
        found |= line.message.find(" Failed to save preferences on file " + nowhere.mFilePath) != std::string::npos;
    EXPECT_TRUE(found);
}

TEST(Preferences, Base64Table)
{
    struct Case
    {
        std::string text;
        bool ok;
        std::vector<uint8_t> bytes;
    };
    // The accepted rows cover remainders of 0, 1 and 2 bytes. The refused ones cover a length that
    // is not a multiple of four, a character after padding, too much padding, text after the end
    // and a space inside.
    const Case cases[] = {
        {"", true, {}},
        {"Zg==", true, {'f'}},
        {"Zm8=", true, {'f', 'o'}},
        {"Zm9v", true, {'f', 'o', 'o'}},
        {"Zm9vYg==", true, {'f', 'o', 'o', 'b'}},
        {"Zm9", false, {}},
        {"Zg=a", false, {'f'}},
        {"Z===", false, {}},
        {"Zg==Zg==", false, {'f'}},
        {"Zm 9", false, {'f'}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> out;
        EXPECT_EQ(WrapperLib::DecodeBase64(c.text, out), c.ok);
        // The output is compared on failure as well. Zg=a has completed the byte f before its
        // fault, while Z=== carries only six bits and so yields none.
        EXPECT_EQ(out, c.bytes);
        if (c.ok)
        {
            // Encoding is checked for the accepted rows only, since a refused text has no bytes to
            // encode back to it.
            EXPECT_EQ(WrapperLib::EncodeBase64(c.bytes.data(), c.bytes.size()), c.text);
        }
    }
}

// Many Linux hosts set a locale with a decimal comma: the file must still hold "0.750000" and read back whole,
// and a file such a host wrote before ("0,750000") must not lose its values.
TEST(Preferences, NumbersWriteAndReadTheSameInAHostLocaleWithADecimalComma)
{
    PrefFixture f;
    {
        // The inner block limits the comma locale to the save and load above all; the older file
        // below is read after it has ended. A skip here leaves the whole test, including that
        // second part.
        testkit::ScopedDecimalComma comma;
        if (!comma.Active())
            GTEST_SKIP() << "no locale with a decimal comma";
        f.prefs.SetParamValue("Cutoff", 0.75f);
        f.prefs.mGuiValues["zoom"] = 1.5f;
        ASSERT_TRUE(f.prefs.Save());
        const std::string text = testkit::ReadFile(f.prefs.GetPrefFilePath());
        EXPECT_NE(text.find("value=\"0.750000\""), std::string::npos) << text;
        EXPECT_NE(text.find("value=\"1.500000\""), std::string::npos) << text;
        Preferences loaded;
        loaded.mFilePath = f.prefs.GetPrefFilePath();
        ASSERT_TRUE(loaded.Load());
        ASSERT_EQ(loaded.mParamValues.size(), 1u);
        EXPECT_FLOAT_EQ(loaded.mParamValues[0].mValue, 0.75f);
        EXPECT_FLOAT_EQ(loaded.mGuiValues["zoom"], 1.5f);
    }
    PrefFixture old;
    // The comma is accepted as a decimal point in numbers only: the text entry "1,5" must come
    // back unchanged.
    old.WriteFile(kHeader + "<rootnode>"
                            "<param name=\"A\" value=\"0,750000\"/>"
                            "<gui name=\"G\" value=\"-1,5\"/>"
                            "<guiStr name=\"T\" value=\"1,5\"/>"
                            "</rootnode>");
    ASSERT_TRUE(old.prefs.Load());
    ASSERT_EQ(old.prefs.mParamValues.size(), 1u);
    EXPECT_FLOAT_EQ(old.prefs.mParamValues[0].mValue, 0.75f);
    EXPECT_FLOAT_EQ(old.prefs.mGuiValues.at("G"), -1.5f);
    EXPECT_EQ(old.prefs.mGuiTexts.at("T"), "1,5");
}

// A FIFO, a device or a folder in the file's place is not read, and the load answers at once.
TEST(Preferences, AFifoADeviceOrAFolderInTheFilesPlaceIsNotRead)
{
    for (const char* kind : {"fifo", "device", "folder"})
    {
        PrefFixture f;
        const std::filesystem::path file = f.prefs.GetPrefFilePath();
        // Opening a FIFO for reading normally blocks until a writer appears, /dev/zero would
        // deliver bytes without end, and a folder can be opened but not read as a file.
        if (std::string(kind) == "fifo")
            ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
        else if (std::string(kind) == "device")
            std::filesystem::create_symlink("/dev/zero", file);
        else
            std::filesystem::create_directories(file / "inner");
        // The load runs on its own thread, so one that blocks is reported after ten seconds and
        // does not hang the whole run.
        auto load = std::async(std::launch::async, [&] { return f.prefs.Load(); });
        if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the load waited on " << kind;
            // A writer that comes and goes lets the waiting open return.
            while (load.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
                if (const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
                    ::close(fd);
        }
        EXPECT_FALSE(load.get()) << kind;
    }
}
