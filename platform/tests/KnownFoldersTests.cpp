/*
 * Sets environment variables, asks the folder functions for their answers and compares them with
 * fixed paths, then tries the write check on real folders. ScopedEnv objects put the variables
 * back when their block ends, so the cases do not influence each other or later tests.
 */
#include "platform/KnownFolders.h"

#include "testkit/ImmutableFolder.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
// Sets or clears an environment variable for the lifetime of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : mName(name)
    {
        // Copied before the change below, because setenv or unsetenv may invalidate the pointer
        // from getenv.
        if (const char* old = std::getenv(name))
            mOld = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (mOld)
            setenv(mName.c_str(), mOld->c_str(), 1);
        else
            unsetenv(mName.c_str());
    }
    // A copy would restore the variable a second time, possibly over a newer value.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string mName;
    // Empty optional means the variable was not set, so the destructor removes it again instead of
    // setting it to an empty text.
    std::optional<std::string> mOld;
};
} // namespace

TEST(KnownFoldersTests, ProgramDataPrefersOwnVariableThenXdgThenHome)
{
    // The closing slash must not reach the result: the last case expects
    // "/home/tester/.local/share" with a single slash after the name.
    const ScopedEnv home("HOME", "/home/tester/");
    {
        const ScopedEnv own("ZORVEK_PROGRAMDATA", "/opt/data/");
        const ScopedEnv xdg("XDG_DATA_HOME", "/xdg");
        EXPECT_EQ(platform::ProgramDataFolder(), "/opt/data");
    }
    {
        const ScopedEnv own("ZORVEK_PROGRAMDATA", nullptr);
        const ScopedEnv xdg("XDG_DATA_HOME", "/xdg");
        EXPECT_EQ(platform::ProgramDataFolder(), "/xdg");
    }
    {
        // A relative path is passed over, not resolved against the current folder.
        const ScopedEnv own("ZORVEK_PROGRAMDATA", "relative/path");
        const ScopedEnv xdg("XDG_DATA_HOME", "");
        EXPECT_EQ(platform::ProgramDataFolder(), "/home/tester/.local/share");
    }
}

TEST(KnownFoldersTests, HomeAndDesktop)
{
    const ScopedEnv home("HOME", "/home/tester");
    {
        const ScopedEnv desktop("XDG_DESKTOP_DIR", nullptr);
        EXPECT_EQ(platform::HomeFolder(), "/home/tester");
        EXPECT_EQ(platform::DesktopFolder(), "/home/tester/Desktop");
    }
    const ScopedEnv desktop("XDG_DESKTOP_DIR", "/srv/desk");
    EXPECT_EQ(platform::DesktopFolder(), "/srv/desk");
}

TEST(KnownFoldersTests, HomeFallsBackToThePasswordEntry)
{
    const ScopedEnv home("HOME", nullptr);
    const std::string folder = platform::HomeFolder();
    // Either the user's entry (absolute) or unknown.
    EXPECT_TRUE(folder.empty() || folder.front() == '/');
}

TEST(KnownFoldersTests, PlugInAndLibraryFolderLists)
{
    const ScopedEnv home("HOME", "/home/tester");
    // The comparison includes the order, with the user's own folder ahead of the system's.
    EXPECT_EQ(platform::ProgramFilesFolders(),
              (std::vector<std::string> {"/home/tester/.vst3", "/usr/local/lib/vst3", "/usr/lib/vst3"}));
    EXPECT_EQ(platform::CommonFilesFolders(),
              (std::vector<std::string> {"/home/tester/.local/lib", "/usr/local/lib", "/usr/lib"}));
}

// Root may write anywhere by mode: a folder counts as read-only only through its immutable flag.
TEST(KnownFoldersTests, CanWriteFolderSeesLockedFoldersAndMissingOnes)
{
    testkit::TempDir dir;
    // Made before the lock, as nothing can be created in the folder afterwards.
    const std::filesystem::path locked = dir.Path() / "locked";
    std::filesystem::create_directories(locked / "inside");
    dir.Write("file", "x");
    EXPECT_TRUE(platform::CanWriteFolder(dir.Path().string()));
    // A missing folder counts as writable when it could be created below an existing one; in the
    // next case a plain file stands in the way.
    EXPECT_TRUE(platform::CanWriteFolder((dir.Path() / "missing/deeper").string()));
    EXPECT_FALSE(platform::CanWriteFolder((dir.Path() / "file/below").string()));
    EXPECT_FALSE(platform::CanWriteFolder(""));
    // Declared after dir and so destroyed first, while the folder still exists.
    testkit::ImmutableFolderTree lock(locked);
    if (!lock.IsLocked())
        GTEST_SKIP() << "this file system cannot lock a folder";
    EXPECT_FALSE(platform::CanWriteFolder(locked.string()));
    EXPECT_FALSE(platform::CanWriteFolder((locked / "missing").string()));
    EXPECT_FALSE(platform::CanWriteFolder((locked / "inside").string()));
}
