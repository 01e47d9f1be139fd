// The files read at start, at an editor's opening or on a user's request, with a FIFO, a device or a folder in
// their place: each read answers at once as for a file that is not there, and none waits for a writer.
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/DeclarativeUI/DeveloperModes.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBTreePreparation.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Preset/PresetUsageStatistics.h"
#include "jucevelmoralib/src/Utils/FileDigest.h"
#include "testkit/ScopedEnv.h"
#include "testkit/SpecialFiles.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

namespace
{
using Kind = testkit::SpecialKind;
using testkit::MakeInPlace;
using testkit::NameOf;

// Adds a description with the path to the testkit helper of the same name. Callers must spell out
// Result, since it cannot be deduced from a lambda passed as a std::function.
template <class Result>
Result WithoutWaiting(const fs::path& path, const std::function<Result()>& read)
{
    return testkit::WithoutWaiting<Result>(path, read, "the read of " + path.string());
}

// Points the program data folder at a temporary directory for the length of one test.
class NonRegularInputs : public testing::TestWithParam<Kind>
{
protected:
    // Has to stay declared before mProgramData, whose initialiser reads its path; members are
    // built in this order and destroyed in reverse.
    testkit::TempDir mDir;
    testkit::ScopedEnv mProgramData {"ZORVEK_PROGRAMDATA", mDir.Path().string()};
};
} // namespace

TEST_P(NonRegularInputs, DeveloperMarkersCountOnlyAsRegularFiles)
{
    // Resolved from the environment variable set by the fixture, so it is the Velmora folder
    // inside mDir that the regular files below are written to.
    const fs::path folder = GetDeveloperMarkerFolder();
    MakeInPlace(folder / "sounddesignmode.txt", GetParam());
    const DeveloperModes modes = WithoutWaiting<DeveloperModes>(folder / "sounddesignmode.txt",
                                                                [] { return ReadDeveloperModes(); });
    EXPECT_FALSE(modes.mSoundDesignAvailable) << NameOf(GetParam());
    EXPECT_FALSE(modes.mSoundDesignActive) << NameOf(GetParam());

    // The tooltip marker is read by path, the other two by mode name, so both entry points meet
    // the special file.
    for (const std::string mode : {"debug", "tooltip", "tutoeditor"})
    {
        const fs::path marker = folder / (mode + "mode.txt");
        MakeInPlace(marker, GetParam());
        const bool on = WithoutWaiting<bool>(marker, [&] {
            return mode == "tooltip" ? DeclarativeUI::ReadMarkerFile(marker.string())
                                     : DeclarativeUI::IsModeEnabled(mode);
        });
        EXPECT_FALSE(on) << mode << " marker as " << NameOf(GetParam());
    }

    // The same markers as regular files count.
    fs::remove_all(folder);
    // The special files had to go first: opening a leftover FIFO for writing would block until a
    // reader came.
    fs::create_directories(folder);
    // The content "0" makes the mode available but not active, whereas the empty debug marker
    // below is enough to enable its mode.
    mDir.Write("Velmora/sounddesignmode.txt", "0");
    mDir.Write("Velmora/debugmode.txt", "");
    EXPECT_TRUE(ReadDeveloperModes().mSoundDesignAvailable);
    EXPECT_FALSE(ReadDeveloperModes().mSoundDesignActive);
    EXPECT_TRUE(DeclarativeUI::IsModeEnabled("debug"));
}

TEST_P(NonRegularInputs, PresetStatisticsListsAndDigestsReadNothing)
{
    const fs::path path = mDir.Path() / "input";
    // One special file serves all five readers below.
    MakeInPlace(path, GetParam());
    PresetData record;
    EXPECT_FALSE(WithoutWaiting<bool>(path, [&] { return PresetData::ReadPresetFile(path, record, 0); }));
    PresetUsageStatistics statistics;
    EXPECT_FALSE(WithoutWaiting<bool>(path, [&] { return statistics.LoadFromFile(path.string()); }));
    // Counts callback calls: a reader that returned false after delivering lines would still fail
    // the test.
    int lines = 0;
    EXPECT_FALSE(WithoutWaiting<bool>(
        path, [&] { return ReadTextFileLines(path.string(), [&](const std::string&) { ++lines; }); }));
    EXPECT_EQ(lines, 0);
    // This reader has no success flag, so an empty string is its answer for unreadable input.
    EXPECT_TRUE(WithoutWaiting<std::string>(path, [&] { return xml_tools::ReadWholeFile(path); }).empty());
    // An empty stream has no byte that could differ, so the mismatch must come from the kind of
    // file and not from its content.
    std::istringstream empty;
    EXPECT_FALSE(WithoutWaiting<bool>(path, [&] { return FileMatchesStream(path.string(), empty, 0); }));
}

// Each test runs once per kind with its own fixture, so no special file is left over from another
// kind.
INSTANTIATE_TEST_SUITE_P(Kinds, NonRegularInputs, testing::Values(Kind::Fifo, Kind::Device, Kind::Folder),
                         testkit::TestNameOf);
