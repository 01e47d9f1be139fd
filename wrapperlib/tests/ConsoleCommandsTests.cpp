/*
 * Sends text lines to a remote console through a ConsoleRig and compares the replies word for
 * word, then looks at the rig's host to see what each line really did. Each test builds its own
 * rig, so parameter values, sent MIDI, recorder calls and preset state start afresh. Within a test
 * the host keeps accumulating, which is why the set and MIDI tables note a count before each line
 * and judge only what came after it. Expected texts that may end in a line feed pass through
 * AsReceived, because the last line feed is not sent.
 */
#include "testkit/ConsoleRig.h"

#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <locale>

using namespace consoletest;

namespace
{
// A decimal comma, as German locales have.
struct CommaNumbers : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The single byte of value 3 asks for groups of three digits, so a stream under this locale
    // prints 1000.5 as 1.000,5.
    std::string do_grouping() const override { return "\3"; }
};

// Switches the process to a German locale for the test's life: the system's when it has one, else the C++
// global locale with a decimal comma.
struct GermanLocale
{
    GermanLocale()
    {
        // Systems spell the same locale differently, so each spelling is tried until the C library
        // accepts one.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if (std::setlocale(LC_ALL, name) != nullptr)
            {
                // The C++ library can still throw for a name that setlocale accepted; the loop
                // then goes on to the next spelling.
                try
                {
                    old = std::locale::global(std::locale(name));
                    return;
                }
                catch (const std::exception&)
                {
                }
            }
        // The new locale owns the facet and deletes it. It has no name, so code that formats
        // through the C library may not see the comma here, while C++ streams do.
        old = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    }
    ~GermanLocale()
    {
        // The C library is reset on its own because restoring the C++ locale is only sure to carry
        // over to it when the saved locale has a name.
        std::setlocale(LC_ALL, "C");
        std::locale::global(old);
    }
    std::locale old;
};
} // namespace

TEST(ConsoleParams, SetAndGetOverTheSocketWhateverTheLocale)
{
    // Declared before the rig, so the rig is built under the German locale and is gone before the
    // old one comes back.
    GermanLocale german;
    ConsoleRig rig;
    // The suffix n marks a normalized value. Cutoff spans 0 to 1000, so 0.5n reads back as 500,
    // and the plain 250 below is stored as 0.25. Every number must keep its decimal point in both
    // directions.
    EXPECT_EQ(rig.Ask("set Cutoff 0.5n"), AsReceived("\"Cutoff\" -> 0.500000n\n"));
    EXPECT_EQ(rig.Ask("get Cutoff"), AsReceived("Cutoff: 500.000000(0.500000)\n"));
    EXPECT_EQ(rig.Ask("set Cutoff 250"), AsReceived("\"Cutoff\" -> 250.000000 (0.250000n)\n"));
    EXPECT_EQ(rig.Ask("get1 Cutoff"), AsReceived("Cutoff: 250.000000(0.250000)\n"));
    // The slot-prefixed name reads the value that was set through the bare name, and one get line
    // may ask for several parameters.
    EXPECT_EQ(rig.Ask("get _Slot1_Cutoff Mode"),
              AsReceived("_Slot1_Cutoff: 250.000000(0.250000)\nMode: 0.000000(0.000000)\n"));
}

TEST(ConsoleParams, SetChecksValuesBeforeUsingThem)
{
    ConsoleRig rig;
    struct Case
    {
        const char* line;
        const char* reply;
        bool changes;
    };
    // Mode has 4 values, 0 to 3, and the fraction is cut off: 2.9 becomes step 2, normalized 2/3,
    // and -0.5 becomes step 0, while -1 is refused. A number too large for a double is an error,
    // but one too small, such as 1e-400, counts as zero. Only a lower-case n means normalized, so
    // 0.5N is the plain value 0.5, normalized 0.0005. Trailing letters are ignored after a number,
    // as in 12abc, and an unknown name does not stop the pairs after it.
    const Case cases[] = {
        {"set Mode -inf", "Error: incorrect value for param Mode: -inf\n", false},
        {"set Mode 1e30", "Error: bad discrete value for param Mode: 1e30.\nParam has 4 values.\n", false},
        {"set Mode -1", "Error: bad discrete value for param Mode: -1.\nParam has 4 values.\n", false},
        {"set Mode nan", "Error: incorrect value for param Mode: nan\n", false},
        {"set Cutoff inf", "Error: incorrect value for param Cutoff: inf\n", false},
        {"set Cutoff 1e400", "Error: incorrect value for param Cutoff: 1e400\n", false},
        {"set Cutoff -1e400", "Error: incorrect value for param Cutoff: -1e400\n", false},
        {"set Cutoff 1e-400n", "\"Cutoff\" -> 0.000000n\n", true},
        {"set Cutoff 1e-400", "\"Cutoff\" -> 0.000000 (0.000000n)\n", true},
        {"set Cutoff abc", "Error: incorrect value for param Cutoff: abc\n", false},
        {"set Cutoff 5000",
         "Error: bad mapped value for param Cutoff: 5000.\nShould be between 0.000000 and "
         "1000.000000.\n",
         false},
        {"set Cutoff 1.5n", "Error: bad normalized value for param Cutoff: 1.5n\n", false},
        {"set Nope 1 Cutoff 0.5N", "Error: invalid parameter name: Nope\n\"Cutoff\" -> 0.500000 (0.000500n)\n", true},
        {"set Cutoff 12abc", "\"Cutoff\" -> 12.000000 (0.012000n)\n", true},
        {"set Mode 2.9", "\"Mode\" -> 2.900000 (0.666667n)\n", true},
        {"set Mode -0.5", "\"Mode\" -> -0.500000 (0.000000n)\n", true},
        {"set Cutoff \"\"", "Error: empty argument.\n", false},
        {"set Stream x", "Error: parameter Stream cannot be set from the console.\n", false},
        {"set Blob toolong", "Error: data is too big for this parameter. Expected Data Size: 4\n", false},
        {"set Blob xy", "\"Blob\" -> \"xy\"\n", true},
    };
    for (const Case& c : cases)
    {
        // The rows share one rig, so the counter is read anew for each; a refused value must leave
        // it where it was.
        const int before = rig.host.SetCount();
        EXPECT_EQ(rig.Ask(c.line), AsReceived(c.reply)) << c.line;
        EXPECT_EQ(rig.host.SetCount() > before, c.changes) << c.line;
    }
    // The length is given because the text holds zero bytes: 6 characters of label, the 2 that
    // were set and 2 zeros that fill the 4-byte parameter. It also relies on the last row of the
    // table having set xy.
    EXPECT_EQ(rig.Ask("get Blob"), std::string("Blob: xy\0\0", 10));
}

TEST(ConsoleParams, ShowMacroStopsAtSixteenLevels)
{
    ConsoleRig rig;
    // The two macros point at each other, so following them has no natural end, and the requested
    // depth is far beyond the limit. The 17 lines are the root plus 16 levels.
    const std::string tree = rig.Ask("show_macro __Macro1 100000");
    EXPECT_EQ(std::count(tree.begin(), tree.end(), '\n') + 1, 17); // the last line feed is not sent
    // 47 characters cover the first line of 20, its line feed, the 6 characters of indent and
    // arrow, and the second line of 20.
    EXPECT_EQ(tree.substr(0, 47), "__Macro1 (0.000000n)\n  |-> __Macro2 (0.000000n)");
    EXPECT_EQ(rig.Ask("show_macro Cutoff"), AsReceived("Cutoff (0.000000n) -> empty\n"));
    EXPECT_EQ(rig.Ask("show_macro Nope"), AsReceived("Nope [param not found]\n"));
    // A slot number that is out of range gives an empty reply rather than an error, even when its
    // digits do not fit a 64-bit integer. Without any digits, as in the check below, the text is
    // treated as an ordinary unknown name.
    for (const char* skipped : {"show_macro _Slot3_Cutoff", "show_macro _Slot99999999999999999999_Cutoff"})
        EXPECT_EQ(rig.Ask(skipped), "") << skipped;
    EXPECT_EQ(rig.Ask("show_macro _Slot_Cutoff"), AsReceived("_Slot_Cutoff [param not found]\n"));
    // With no argument both macros are listed, each followed one level down.
    EXPECT_EQ(rig.Ask("show_macro"), AsReceived("__Macro1 (0.000000n)\n  |-> __Macro2 (0.000000n)\n__Macro2 "
                                                "(0.000000n)\n  |-> __Macro1 (0.000000n)\n"));
}

TEST(ConsoleMidi, MessagesGoToTheStandaloneLinkAsKindThree)
{
    ConsoleRig rig;
    using Bytes = std::vector<uint8_t>;
    struct Case
    {
        const char* line;
        const char* reply;
        std::vector<Bytes> sent;
    };
    // The channel goes into the low four bits of the status byte, so note off on channel 1 starts
    // with 0x81. C3 is note 60 and E3 is 64; the letter must be upper case. Note off with all
    // becomes controller 123 with value 0. The midi command takes hex digits with or without
    // spaces and splits them by status byte: F0 runs up to F7, and c0 takes a single data byte.
    const Case cases[] = {
        {"note on 0 C3 100", "", {{0x90, 60, 100}}},
        {"note on 0 60 100", "", {{0x90, 60, 100}}},
        {"note off 1 C3 0 E3 0", "", {{0x81, 60, 0, 0x81, 64, 0}}},
        {"note on 0 c3 100", "Error: bad note/velo : invalid stoi argument", {}},
        {"note off 0 all", "", {{0xB0, 123, 0}}},
        {"note on 0 all", "Error: can't use 'all' for note on. Only note off.", {}},
        {"note up 0 C3 1", "Error: expected 'on' or 'off' after 'note'", {}},
        {"cc 0 64 127", "", {{0xB0, 64, 127}}},
        {"cc 16 64 127", "Error: bad channel: must be between 0 and 15.", {}},
        {"cc 0 64 128", "Error: bad cc/value: must be between 0 and 127.", {}},
        {"midi 90 3c 40", "", {{0x90, 0x3C, 0x40}}},
        {"midi b0007f", "", {{0xB0, 0x00, 0x7F}}},
        {"midi F0 01 02 F7 c0 05", "", {{0xF0, 1, 2, 0xF7}, {0xC0, 5}}},
        {"midi f0 01", "Error: Unfinished SysEx: missing F7.", {}},
        {"midi 3c", "Error: bad midi message : should start with a status byte", {}},
        {"midi 903c", "Error: bad midi message: length does not match status byte.", {}},
        {"midi 9", "Error: bad midi message size (should be even): 9", {}},
        {"midi zz", "Error: bad midi message: zz", {}},
        {"midi", "Error: empty midi message.", {}},
    };
    for (const Case& c : cases)
    {
        // The host keeps the messages of earlier rows, so only those past this index belong to the
        // current line.
        const size_t before = rig.host.Midi().size();
        EXPECT_EQ(rig.Ask(c.line), AsReceived(c.reply)) << c.line;
        const auto midi = rig.host.Midi();
        std::vector<Bytes> sent;
        for (size_t i = before; i < midi.size(); ++i)
        {
            EXPECT_EQ(midi[i].first, 3);
            sent.push_back(midi[i].second);
        }
        // Every message is its own kind-3 call; a note list is one message per note.
        Bytes joined;
        // The rows are compared as joined bytes because the row with two notes lists them as one
        // six-byte entry, while the host receives them separately.
        for (const Bytes& b : sent)
            joined.insert(joined.end(), b.begin(), b.end());
        Bytes expected;
        for (const Bytes& b : c.sent)
            expected.insert(expected.end(), b.begin(), b.end());
        EXPECT_EQ(joined, expected) << c.line;
    }
    // The line that was sent in the first row is now refused, so the outcome depends on the link
    // and not on the text.
    rig.host.mLink = false;
    EXPECT_EQ(rig.Ask("note on 0 C3 100"), "Error: midi commands only available in standalone.");
}

TEST(ConsoleMidi, PlayedNotesAreReadWhileTheEngineWritesThem)
{
    ConsoleRig rig;
    EXPECT_EQ(rig.Ask("noteplayed"), "[]");
    std::atomic<bool> running {true};
    std::thread engine([&] {
        // Runs round the 128 notes, switching on multiples of three above 100 (102 to 126) and
        // switching the rest off, so the set keeps changing under the reader.
        for (uint32_t i = 0; running.load(); i = (i + 1) % 128)
            rig.host.playedNotes->Set(i, (i % 3) == 0 && i > 100);
    });
    // These replies depend on timing and are not compared; the loop is there to make reads and
    // writes overlap.
    for (int i = 0; i < 50; ++i)
        rig.Ask("noteplayed");
    // The writer must have ended before the set is cleared, or it could add notes to the final
    // answer.
    running.store(false);
    engine.join();
    rig.host.playedNotes->Clear();
    rig.host.playedNotes->Set(60, true);
    rig.host.playedNotes->Set(64, true);
    EXPECT_EQ(rig.Ask("noteplayed"), "[60,64]");
}

TEST(ConsoleDiagnostics, LogsSetsTheCategoryLevel)
{
    testkit::LogCapture log("rcon warning\n");
    ConsoleRig rig;
    EXPECT_EQ(rig.Ask("logs gui debug"), AsReceived("[LOG] Category gui updated to debug\n"));
    EXPECT_TRUE(CLog::GetInstance()->IsEnabled("gui", LogLevel::Debug));
    // An unknown level word is echoed as if it were valid, and the category then lets errors
    // through but not warnings.
    EXPECT_EQ(rig.Ask("logs gui loud"), AsReceived("[LOG] Category gui updated to loud\n"));
    EXPECT_FALSE(CLog::GetInstance()->IsEnabled("gui", LogLevel::Warning));
    EXPECT_TRUE(CLog::GetInstance()->IsEnabled("gui", LogLevel::Error));
    // Any word names a category.
    EXPECT_EQ(rig.Ask("logs a=b debug"), AsReceived("[LOG] Category a=b updated to debug\n"));
    EXPECT_TRUE(CLog::GetInstance()->IsEnabled("a=b", LogLevel::Debug));
}

TEST(ConsoleDiagnostics, PerfDrivesTheRecorderAndDumpsOnlyWhereTheWriteRuleAllows)
{
    // Both folders are declared outside the inner block, so they outlive the rig that writes into
    // them.
    testkit::TempDir home;
    testkit::TempDir tmpFolder;
    const char* oldHome = std::getenv("HOME");
    // Copied because setenv may invalidate the text that getenv returned; afterwards the old
    // pointer serves only as a null test.
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.Path().c_str(), 1);
    std::filesystem::create_directories(home.Path() / "Music");
    std::filesystem::create_directories(home.Path() / "Plugin");
    // The link lies in a folder where dumps are allowed but points outside it, so the rule has to
    // judge the resolved target and not the name.
    std::filesystem::create_symlink("/etc/hostname", home.Path() / "Music" / "link.json");

    {
        ConsoleRig rig;
        rig.host.temporaryFolder = tmpFolder.Path().string();
        rig.host.protectedFolders = {(home.Path() / "Plugin").string()};
        const std::string music = (home.Path() / "Music" / "b.json").string();
        const std::string tempFile = (std::filesystem::temp_directory_path() / "zorvek-perf-x.json").string();
        // The order matters, since the recorder's call list is compared as a whole below. A bare
        // file name goes into the temporary folder, and a relative path with a folder in it is
        // refused. The first word after dump is the file name even when it is also an option:
        // no_named_dps names the file and still switches its flag off.
        const std::pair<std::string, std::string> cases[] = {
            {"perf start", "Started recording performance statistics."},
            {"perf start \"Mucho Bello\"", "Started recording performance statistics."},
            {"perf stop", "Stopped recording performance statistics."},
            {"perf dump", "Dumped performance statistics to file '" + tmpFolder.Path().string() + "/perflog.json'."},
            {"perf dump no_named_dps",
             "Dumped performance statistics to file '" + tmpFolder.Path().string() + "/no_named_dps'."},
            {"perf dump " + music + " only_named_dps", "Dumped performance statistics to file '" + music + "'."},
            {"perf dump " + tempFile, "Dumped performance statistics to file '" + tempFile + "'."},
            {"perf dump /etc/x", "Error: path not allowed: /etc/x"},
            {"perf dump " + (home.Path() / ".bashrc").string(),
             "Error: path not allowed: " + (home.Path() / ".bashrc").string()},
            {"perf dump /tmp/a/../../etc/y", "Error: path not allowed: /tmp/a/../../etc/y"},
            {"perf dump " + (home.Path() / "Music" / "link.json").string(),
             "Error: path not allowed: " + (home.Path() / "Music" / "link.json").string()},
            {"perf dump " + (home.Path() / "Plugin" / "p.json").string(),
             "Error: path not allowed: " + (home.Path() / "Plugin" / "p.json").string()},
            {"perf dump x/y.json", "Error: path must be absolute: x/y.json"},
            {"perf clean_named_dps", ""},
            {"perf get_named_dp_value Startup", "12.500000"},
            {"perf get_named_dp_value Other", "null"},
        };
        for (const auto& [line, reply] : cases)
            EXPECT_EQ(rig.Ask(line), AsReceived(reply)) << line;
        // Refused dumps and value queries leave no entry. Of the four flags in ardc, no_named_dps
        // clears the third, giving ar-c, and only_named_dps clears the first two, giving --dc.
        const std::vector<std::string> expected = {
            "start FromRcon",
            "start Mucho Bello",
            "stop",
            "dump " + tmpFolder.Path().string() + "/perflog.json ardc",
            "dump " + tmpFolder.Path().string() + "/no_named_dps ar-c",
            "dump " + music + " --dc",
            "dump " + tempFile + " ardc",
            "clear",
        };
        EXPECT_EQ(rig.host.recorder.calls, expected);
    }
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(ConsolePresets, IsLoadingPresetReportsTheLoader)
{
    ConsoleRig rig;
    EXPECT_EQ(rig.Ask("is_loading_preset"), "false");
    // The host's loading state has three cases: true, false and empty, where empty stands for
    // having no preset manager to ask.
    rig.host.loading = true;
    EXPECT_EQ(rig.Ask("is_loading_preset extra words"), "true");
    rig.host.loading.reset();
    EXPECT_EQ(rig.Ask("is_loading_preset"), "Error: no access to preset manager.");
}
