// The letter-case check of resource paths and the small text checks beside the image manager.

#include "jucevelmoralib/src/Utils/CaseChecker.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"

#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
using JuceVelmoraLib::CaseChecker;
using testkit::MessageOf;
namespace fs = std::filesystem;
} // namespace

TEST(CaseCheckerTests, WrongCaseAndMissingPartsThrowOnlyWhenEnabled)
{
    testkit::LogCapture log("gui debug\n");
    const testkit::TempDir dir;
    dir.Write("images/knob.png", "x");
    // Forward slashes on every platform let the expected messages be built by appending to this
    // text.
    const std::string root = dir.Path().generic_string();
    CaseChecker checker;

    // The check is off at first, so the wrong case passes. That pass is not remembered, as the
    // same path must throw once the check is on.
    checker.CheckPath(root + "/Images/knob.png");
    checker.SetCaseCheckEnabled(true);
    // The message stops at the first wrong part, not at the full path, and names the spelling
    // found on disk. The same text goes to the log.
    EXPECT_EQ(MessageOf([&] { checker.CheckPath(root + "/Images/knob.png"); }),
              "Path " + root + "/Images doesn't have the right case: expected images");
    EXPECT_TRUE(log.Contains("Path " + root + "/Images doesn't have the right case: expected images"));
    // The walk ends at the first missing part, so the message names the folder "gone" and not the
    // file below it.
    EXPECT_EQ(MessageOf([&] { checker.CheckPath(root + "/images/gone/knob.png"); }),
              "Internal error: path doesn't exist: " + root + "/images/gone");

    // A path that passed is not walked again, until the checked paths are cleared.
    const std::string good = root + "/images/./knob.png";
    EXPECT_EQ(MessageOf([&] { checker.CheckPath(good); }), "<no exception>");
    fs::rename(dir.Path() / "images", dir.Path() / "IMAGES");
    EXPECT_EQ(MessageOf([&] { checker.CheckPath(good); }), "<no exception>");
    checker.Clear();
    EXPECT_NE(MessageOf([&] { checker.CheckPath(good); }), "<no exception>");
}

// Both files can exist side by side only on a file system that tells letter case apart. Each name
// must find its own entry and not stop at the first one that is equal without case, while
// "/KNOB.png" matches neither exactly and throws.
TEST(CaseCheckerTests, AnExactEntryWinsOverOneThatDiffersOnlyInCase)
{
    const testkit::TempDir dir;
    dir.Write("Knob.png", "upper");
    dir.Write("knob.png", "lower");
    CaseChecker checker;
    checker.SetCaseCheckEnabled(true);
    for (const char* name : {"/Knob.png", "/knob.png"})
        EXPECT_EQ(MessageOf([&] { checker.CheckPath(dir.Path().string() + name); }), "<no exception>") << name;
    EXPECT_NE(MessageOf([&] { checker.CheckPath(dir.Path().string() + "/KNOB.png"); }), "<no exception>");
}

// The 4 threads check 100 different paths each on one shared checker. The test takes no lock, so
// CheckPath itself must guard the set of remembered paths; a lost entry shows up in the last loop.
TEST(CaseCheckerTests, PathsCheckedFromSeveralThreadsAreAllRemembered)
{
    const testkit::TempDir dir;
    constexpr int kThreads = 4;
    constexpr int kPaths = 100;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPaths; ++i)
            dir.Write("t" + std::to_string(t) + "/" + std::to_string(i) + ".png", "x");
    const std::string root = dir.Path().generic_string();
    const auto path = [&](int t, int i) { return root + "/t" + std::to_string(t) + "/" + std::to_string(i) + ".png"; };
    CaseChecker checker;
    checker.SetCaseCheckEnabled(true);
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop changes it while threads run. The
    // other captures are references, valid since the threads are joined before those objects go
    // away.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPaths; ++i)
                checker.CheckPath(path(t, i));
        });
    // The files may be removed only after all threads have finished, or a path still being walked
    // would be reported as missing.
    for (std::thread& thread : threads)
        thread.join();
    // Remembered paths are not walked again, so they pass with their files gone.
    fs::remove_all(dir.Path());
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPaths; ++i)
            ASSERT_EQ(MessageOf([&] { checker.CheckPath(path(t, i)); }), "<no exception>") << path(t, i);
}

TEST(ImageNameCheckTests, ConfigNamesAndIntegerTexts)
{
    struct Case
    {
        std::string name;
        std::string message; // empty: valid
    };
    const std::string characters = "Please use alphanumeric characters or any of ' _-.&(){}[]'";
    // The limit passed below is 20, so 20 letters pass and 21 fail. A space is allowed but a tab
    // is not, and the UTF-8 bytes of an accented letter are refused.
    const Case cases[] = {
        {"", "Please enter a name for this config"},
        {std::string(21, 'a'), "The name's length cannot exceed 20 characters"},
        {std::string(20, 'a'), ""},
        {"My Config (2)", ""},
        {"a.b_c-d{x}[y] & 'z'", ""},
        {"a/b", characters},
        {"tab\there", characters},
        {"caf\xC3\xA9", characters},
    };
    for (const Case& c : cases)
    {
        // The starting text shows that a valid name leaves the message argument unwritten.
        std::string message = "untouched";
        EXPECT_EQ(JuceVelmoraLib::ValidateConfigName(c.name, 20, message), c.message.empty()) << c.name;
        EXPECT_EQ(message, c.message.empty() ? "untouched" : c.message) << c.name;
    }

    for (const char* text : {"12", "-3", "+4", "0"})
        EXPECT_TRUE(JuceVelmoraLib::IsIntegerText(text)) << text;
    // One sign may come first, but a digit must follow and nothing else may. The last text has
    // digits only and is refused because its value is too large.
    for (const char* text : {"", "x1", "1x", "+", "-", "+-4", " 1", "1.5", "99999999999999999999"})
        EXPECT_FALSE(JuceVelmoraLib::IsIntegerText(text)) << text;
}
