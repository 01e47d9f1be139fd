/*
 * Exercises DynamicLibrary and the module path functions on real files. Several tests copy a
 * fixture library into a temporary folder under the names they need, then load it and call its
 * entry point, or expect a failure and inspect the loader message kept in the object. One test
 * changes the process-wide working folder and restores it through a guard. The last one reads the
 * process's memory map to see whether a library was really unloaded.
 */
#include "basictools/DynamicLibrary.h"
#include "basictools/ModulePaths.h"
#include "platform/SharedLibrary.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
using AnswerFn = int (*)();

const std::string kTestLib = ZORVEK_TESTLIB_PATH;

// Copies the fixture library into the folder under the given file name.
std::string CopyTestLib(const fs::path& folder, const std::string& fileName)
{
    const fs::path target = folder / fileName;
    fs::copy_file(kTestLib, target, fs::copy_options::overwrite_existing);
    return target.string();
}

// Runs the test body inside another working folder and goes back afterwards.
class WorkingFolder
{
public:
    // The old folder is read in the initialiser, before the body changes it; the other order would
    // save the new folder.
    explicit WorkingFolder(const fs::path& folder) : mPrevious(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(mPrevious); }

private:
    fs::path mPrevious;
};

TEST(LibraryLoading, LoadsByAbsolutePathAndResolvesEntryPoints)
{
    Velmora::DynamicLibrary library;
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.FindSymbol("ZorvekTestLibAnswer"), nullptr);

    ASSERT_TRUE(library.LoadLib(kTestLib.c_str())) << library.GetLastError();
    EXPECT_TRUE(library.GetLastError().empty());
    auto answer = reinterpret_cast<AnswerFn>(library.FindSymbol("ZorvekTestLibAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library.FindSymbol("NoSuchEntryPoint"), nullptr);

    library.Free();
    EXPECT_FALSE(library.IsLoaded());
}

TEST(LibraryLoading, FailuresKeepTheLoaderMessage)
{
    testkit::TempDir dir;
    const std::string missing = (dir.Path() / "absent.so").string();
    const std::string notALibrary = dir.Write("plain.so", "this is not a shared object").string();

    Velmora::DynamicLibrary library;
    EXPECT_FALSE(library.LoadLib(missing.c_str()));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_NE(library.GetLastError().find("No such file or directory"), std::string::npos) << library.GetLastError();

    // Reusing the object shows that a new failure replaces the message: this file exists, so the
    // earlier "No such file" text must be gone.
    EXPECT_FALSE(library.LoadLib(notALibrary.c_str()));
    EXPECT_FALSE(library.GetLastError().empty());
    EXPECT_EQ(library.GetLastError().find("No such file or directory"), std::string::npos) << library.GetLastError();

    EXPECT_FALSE(library.LoadLib(nullptr));
    EXPECT_FALSE(library.GetLastError().empty());

    // A later success clears the message.
    ASSERT_TRUE(library.LoadLib(kTestLib.c_str()));
    EXPECT_TRUE(library.GetLastError().empty());
}

TEST(LibraryLoading, NeverLoadsFromTheWorkingFolder)
{
    testkit::TempDir dir;
    CopyTestLib(dir.Path(), "libworking.so");
    // Declared after dir, so it is destroyed first and the process leaves the folder before dir
    // goes.
    WorkingFolder cwd(dir.Path());

    Velmora::DynamicLibrary library;
    // The library does exist in the current folder, so the refusal comes from the path being
    // relative. "working.dll" would reach libworking.so through the mapping of ".dll" names.
    for (const char* relative : {"libworking.so", "./libworking.so", "working.dll"})
    {
        EXPECT_FALSE(library.LoadLib(relative)) << relative;
        EXPECT_FALSE(library.IsLoaded()) << relative;
        EXPECT_FALSE(library.GetLastError().empty()) << relative;
    }
}

TEST(LibraryLoading, DllNamesAreLoadedFromTheirSoFiles)
{
    testkit::TempDir dir;
    CopyTestLib(dir.Path(), "plainname.so");
    CopyTestLib(dir.Path(), "libprefixed.so");
    CopyTestLib(dir.Path(), "sndfile-2.so");

    // A ".dll" path is tried as ".so", with "lib" added or removed: plainname.dll finds
    // plainname.so, prefixed.dll finds libprefixed.so and libsndfile-2.dll finds sndfile-2.so.
    // PLAINNAME.so must fail, since letter case is not adjusted.
    for (const char* name : {"plainname.dll", "prefixed.dll", "libsndfile-2.dll", "PLAINNAME.so"})
    {
        const std::string path = (dir.Path() / name).string();
        Velmora::DynamicLibrary library;
        const bool expected = std::string(name) != "PLAINNAME.so";
        EXPECT_EQ(library.LoadLib(path.c_str()), expected) << name << ": " << library.GetLastError();
        if (expected)
        {
            auto answer = reinterpret_cast<AnswerFn>(library.FindSymbol("ZorvekTestLibAnswer"));
            ASSERT_NE(answer, nullptr);
            EXPECT_EQ(answer(), 42);
        }
    }

    // None of the names exists: the message names the first file tried.
    Velmora::DynamicLibrary library;
    const std::string absent = (dir.Path() / "absent.dll").string();
    EXPECT_FALSE(library.LoadLib(absent.c_str()));
    EXPECT_NE(library.GetLastError().find("absent.so"), std::string::npos) << library.GetLastError();
}

// Of the candidates for broken.dll, broken.so is absent and libbroken.so is present but no
// library. The second error must survive, because a "No such file" text would hide the real cause.
TEST(LibraryLoading, DllNameKeepsTheErrorOfTheFileThatExists)
{
    testkit::TempDir dir;
    dir.Write("libbroken.so", "not a shared object");
    Velmora::DynamicLibrary library;
    const std::string path = (dir.Path() / "broken.dll").string();
    EXPECT_FALSE(library.LoadLib(path.c_str()));
    EXPECT_NE(library.GetLastError().find("libbroken.so"), std::string::npos) << library.GetLastError();
    EXPECT_EQ(library.GetLastError().find("No such file or directory"), std::string::npos) << library.GetLastError();
}

TEST(ModulePaths, ModuleAndHostPathsAreAbsolute)
{
    // The foundation code is linked into the test program, so its module is the executable.
    const std::string module = Velmora::GetDyLibFullPath();
    const std::string host = Velmora::GetHostFullPath();
    ASSERT_FALSE(module.empty());
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(module.front(), '/');
    EXPECT_EQ(host.front(), '/');
    // Compares the files themselves, so two spellings of the path still match.
    EXPECT_TRUE(fs::equivalent(module, host));
}

TEST(ModulePaths, ModuleOfALoadedLibraryIsItsFile)
{
    Velmora::DynamicLibrary library;
    ASSERT_TRUE(library.LoadLib(kTestLib.c_str()));
    const std::string module = platform::ModuleFileOf(library.FindSymbol("ZorvekTestLibAnswer"));
    EXPECT_TRUE(fs::equivalent(module, kTestLib)) << module;
}
} // namespace

// Whether the library of that path is mapped into the process, by the process's own map.
static bool IsMapped(const std::string& path)
{
    // The map shows resolved paths, so links in the given path have to be resolved first.
    // canonical throws if the file doesn't exist.
    const std::string wanted = fs::canonical(path).string();
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
    {
        const auto slash = line.find('/');
        // Compares from the first slash to the end of the line, so a longer path that merely
        // starts the same doesn't count.
        if (slash != std::string::npos && line.compare(slash, std::string::npos, wanted) == 0)
            return true;
    }
    return false;
}

TEST(LibraryLoading, LoadingAgainUnloadsTheLibraryHeldBefore)
{
    testkit::TempDir dir;
    const std::string first = CopyTestLib(dir.Path(), "libfirst.so");
    const std::string second = CopyTestLib(dir.Path(), "libsecond.so");
    const std::string missing = (dir.Path() / "absent.so").string();

    // The second pass loads a missing file: the library held before must be unloaded even though
    // the new load fails, leaving the object empty.
    for (const std::string& next : {second, missing})
    {
        Velmora::DynamicLibrary library;
        ASSERT_TRUE(library.LoadLib(first.c_str())) << library.GetLastError();
        // Without this check, the later "not mapped" would also pass if the library had never
        // shown up in the map.
        ASSERT_TRUE(IsMapped(first));
        EXPECT_EQ(library.LoadLib(next.c_str()), next == second) << next;
        EXPECT_FALSE(IsMapped(first)) << next;
        EXPECT_EQ(library.IsLoaded(), next == second) << next;
    }
}
