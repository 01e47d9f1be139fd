/*
 * Runs TutoParserRun against small shell scripts that take the place of the parser program and
 * checks what it reports. Start either refuses at once, filling in the refusal it was given, or
 * calls the backup function, starts the program and later posts a result to the message thread.
 * The test itself is that thread, so it has to dispatch messages by hand or the result would not
 * arrive. The tests cover finished, failing and hanging programs, setups that must be refused, and
 * destroying a run that is still active.
 */
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoParserRun.h"

#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <thread>

// The Linux message loop's own step, which JUCE does not declare in a public header.
namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

using namespace JuceVelmoraLib::TutoEditor;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace
{
// A parser folder with a stand-in program, its token and an output folder, all in a temporary folder.
struct ParserRig
{
    // Lays out a setup that Start accepts: an executable script that only its owner can write, and
    // a token file that only its owner can read. Tests that expect a refusal spoil one of these
    // afterwards.
    explicit ParserRig(const std::string& body)
    {
        paths = TutoParserPaths::In((dir.Path() / "data").string(), (dir.Path() / "resources").string());
        fs::create_directories(paths.outputFolder);
        dir.Write("data/Velmora/parse_tuto/parse_tuto", "#!/bin/sh\n" + body);
        ::chmod(paths.program.c_str(), 0755);
        dir.Write("data/Velmora/parse_tuto/token.json", "{\"secret\": 1}");
        ::chmod(paths.tokenFile.c_str(), 0600);
    }

    // The run's backup callback points to this rig, so the run has to be destroyed before the rig.
    // Declaring the rig first in a test ensures that.
    std::unique_ptr<TutoParserRun> Make(std::chrono::milliseconds limit = 5s)
    {
        return std::make_unique<TutoParserRun>(
            paths, [this] { ++backups; }, limit);
    }

    // The run posts its result to the message thread, the test's own.
    const juce::ScopedJuceInitialiser_GUI toolkit;
    testkit::TempDir dir;
    TutoParserPaths paths;
    int backups = 0;
};

// Delivers messages until the run's result arrives, counting the messages a ticker posts meanwhile.
struct Waiter
{
    std::optional<TutoParserRun::Result> result;
    int ticks = 0;

    // Posts a message that posts the next one until the result is there. A growing count therefore
    // shows that the queue is being served. The queued call points to this waiter, so Wait has to
    // drain it before the waiter goes away.
    void Tick()
    {
        juce::MessageManager::callAsync([this] {
            ++ticks;
            if (!result)
                Tick();
        });
    }

    bool Wait()
    {
        Tick();
        // Far above the longest limit in the cases, 5 s, so a result that is lost fails the test
        // instead of hanging it.
        const auto end = std::chrono::steady_clock::now() + 20s;
        // The dispatch returns false when nothing is pending; the short sleep then keeps the loop
        // from spinning.
        while (!result && std::chrono::steady_clock::now() < end)
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                std::this_thread::sleep_for(1ms);
        // Let the ticker see the result and stop.
        for (int i = 0; i < 10; ++i)
            juce::dispatchNextMessageOnSystemQueue(true);
        return result.has_value();
    }
};

TEST(TutoParserRun, EachStandInGivesTheDialogItsResultWhileMessagesFlow)
{
    struct Case
    {
        const char* name;
        std::string body;
        std::chrono::milliseconds limit;
        bool produced;
        std::string message;
    };
    const std::string noFile = "Error parsing the tutorial, no file were generated. Check the Tuto ID.";
    // The scripts receive the tutorial id as $2 and the output folder as $4. Success depends on a
    // file lying directly in that folder, not on the exit code: "fails after writing" exits with 1
    // and still counts as parsed, while a file in a subfolder does not count. The hanging script
    // would sleep 10 s, but its limit of 1 s ends it and appears in the message.
    const Case cases[] = {
        {"writes one file", "printf '%s' \"$2\" > \"$4/1_Intro.xml\"\n", 5s, true, "Tutorials successfully parsed"},
        {"writes none", "exit 0\n", 5s, false, noFile},
        {"fails", "echo broken >&2; exit 4\n", 5s, false, noFile},
        {"fails after writing", "echo '<rootnode/>' > \"$4/a.xml\"; exit 1\n", 5s, true,
         "Tutorials successfully parsed"},
        {"writes only a folder", "mkdir \"$4/sub\"; echo x > \"$4/sub/a.xml\"\n", 5s, false, noFile},
        {"hangs", "sleep 10\n", 1s, false, "Error parsing the tutorial: the parser did not finish within 1 s."},
    };
    for (const Case& c : cases)
    {
        ParserRig rig(c.body);
        std::unique_ptr<TutoParserRun> run = rig.Make(c.limit);
        Waiter waiter;
        TutoParserRun::Result refusal;
        // The script writes $2 back unchanged. Equal content shows that the id arrives as a single
        // argument, with its quotes kept and $HOME not expanded by a shell.
        const std::string id = "id with \"quotes\" and $HOME";
        ASSERT_TRUE(run->Start(
            id, [&](const TutoParserRun::Result& r) { waiter.result = r; }, refusal))
            << c.name;
        // The result comes through the message queue, which has not been dispatched yet, so even a
        // script that ends at once cannot have delivered it here.
        EXPECT_FALSE(waiter.result.has_value()) << c.name;
        EXPECT_TRUE(run->IsRunning()) << c.name;
        ASSERT_TRUE(waiter.Wait()) << c.name;
        EXPECT_EQ(waiter.result->produced, c.produced) << c.name;
        EXPECT_EQ(waiter.result->message, c.message) << c.name;
        EXPECT_FALSE(run->IsRunning()) << c.name;
        // A started run makes its backup exactly once, whether or not the program succeeds.
        EXPECT_EQ(rig.backups, 1) << c.name;
        // The message loop went on while the parser ran.
        EXPECT_GT(waiter.ticks, 0) << c.name;
        if (std::string(c.name) == "writes one file")
        {
            EXPECT_EQ(testkit::ReadFile(rig.paths.outputFolder + "1_Intro.xml"), id);
        }
    }
}

TEST(TutoParserRun, RefusesBeforeTheBackupWhatItCannotTrust)
{
    struct Case
    {
        const char* name;
        std::function<void(ParserRig&)> spoil;
        std::string id;
        std::string message;
    };
    const std::string notFound = "The parser hasn't been found in : ";
    const std::string internal = "Error parsing the tutorial (internal).";
    const Case cases[] = {
        {"empty id", [](ParserRig&) {}, "", internal},
        {"no parser folder", [](ParserRig& r) { fs::remove_all(r.paths.parserFolder); }, "x", notFound},
        {"program writable by others", [](ParserRig& r) { ::chmod(r.paths.program.c_str(), 0777); }, "x", notFound},
        {"folder writable by group", [](ParserRig& r) { ::chmod(r.paths.parserFolder.c_str(), 0775); }, "x", notFound},
        {"program is a link",
         [](ParserRig& r) {
             // The real program stays in the same folder and the link to it would run, so the
             // refusal is due to the link itself.
             fs::rename(r.paths.program, r.paths.parserFolder + "real");
             fs::create_symlink(r.paths.parserFolder + "real", r.paths.program);
         },
         "x", notFound},
        {"no token", [](ParserRig& r) { fs::remove(r.paths.tokenFile); }, "x", internal},
        {"token readable by others", [](ParserRig& r) { ::chmod(r.paths.tokenFile.c_str(), 0644); }, "x", internal},
    };
    for (const Case& c : cases)
    {
        // The script leaves a file behind if it is ever run, which the loop checks at its end.
        ParserRig rig("touch \"$4/ran.xml\"\n");
        c.spoil(rig);
        testkit::LogCapture log("TutoEditor debug\n");
        std::unique_ptr<TutoParserRun> run = rig.Make();
        TutoParserRun::Result refusal;
        bool called = false;
        EXPECT_FALSE(run->Start(
            c.id, [&](const TutoParserRun::Result&) { called = true; }, refusal))
            << c.name;
        // Comparing the start is enough, because the parser folder message goes on with a path
        // that differs for each temporary folder.
        EXPECT_EQ(refusal.message.rfind(c.message, 0), 0u) << c.name << ": " << refusal.message;
        EXPECT_EQ(rig.backups, 0) << c.name;
        EXPECT_FALSE(run->IsRunning()) << c.name;
        // Gives a wrongly posted result the chance to arrive before the test claims that the
        // callback was not called.
        for (int i = 0; i < 10; ++i)
            juce::dispatchNextMessageOnSystemQueue(true);
        EXPECT_FALSE(called) << c.name;
        EXPECT_FALSE(fs::exists(rig.paths.outputFolder + "ran.xml")) << c.name;
        // The token's path and content never reach the log.
        EXPECT_FALSE(log.Contains("token.json")) << c.name;
        EXPECT_FALSE(log.Contains("secret")) << c.name;
    }
    ParserRig rig("exit 0\n");
    TutoParserRun::Result refusal;
    // A refused start must not need a result callback, so an empty one is passed.
    EXPECT_FALSE(rig.Make()->Start("", {}, refusal));
    EXPECT_EQ(refusal.message, internal);
}

// Closing the editor while the parser runs stops it at once and drops its result.
TEST(TutoParserRun, DestroyingARunStopsTheParser)
{
    // The script ignores TERM, and so does the sleep it starts, because ignored signals are
    // inherited. Stopping it therefore takes more than asking it to end.
    ParserRig rig("trap '' TERM; sleep 10 & wait\n");
    // The 30 s limit is longer than the script runs, so the time limit cannot be what stops it.
    std::unique_ptr<TutoParserRun> run = rig.Make(30s);
    TutoParserRun::Result refusal;
    bool called = false;
    ASSERT_TRUE(run->Start(
        "x", [&](const TutoParserRun::Result&) { called = true; }, refusal));
    // A second start is refused while the first is still running.
    EXPECT_FALSE(run->Start("x", {}, refusal));
    const auto before = std::chrono::steady_clock::now();
    run.reset();
    // The script would end by itself after about 10 s, so a faster return shows that the
    // destructor stopped it rather than waited for it.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
    for (int i = 0; i < 10; ++i)
        juce::dispatchNextMessageOnSystemQueue(true);
    EXPECT_FALSE(called);
}
} // namespace
