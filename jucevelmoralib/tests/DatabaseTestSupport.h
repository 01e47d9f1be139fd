#pragma once
// Helpers of the preset database tests: the built SQLite shim, a ProgramData folder holding it where the
// library lookup finds it, and a child run of this test binary.
#include "basictools/Resources.h"
#include "jucevelmoralib/src/PresetDatabase/Database.h"
#include "platform/SharedLibrary.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace dbtest
{
inline std::string ShimPath()
{
    return ZORVEK_SQLITE_SHIM;
}

// $ZORVEK_PROGRAMDATA points at a folder whose Velmora/Shared/x64 holds libsqlite.so (when withShim), and the
// library lookup starts afresh; both are restored on destruction.
class ScopedProgramData
{
public:
    explicit ScopedProgramData(bool withShim = true)
    {
        if (const char* previous = std::getenv("ZORVEK_PROGRAMDATA"))
        {
            mHadPrevious = true;
            mPrevious = previous;
        }
        if (withShim)
        {
            const auto x64 = mDir.Path() / "Velmora/Shared/x64";
            std::filesystem::create_directories(x64);
            std::filesystem::copy_file(ShimPath(), x64 / "libsqlite.so");
        }
        ::setenv("ZORVEK_PROGRAMDATA", mDir.Path().c_str(), 1);
        Velmora::Resources::Destroy();
    }
    ~ScopedProgramData()
    {
        if (mHadPrevious)
            ::setenv("ZORVEK_PROGRAMDATA", mPrevious.c_str(), 1);
        else
            ::unsetenv("ZORVEK_PROGRAMDATA");
        Velmora::Resources::Destroy();
    }
    const std::filesystem::path& Path() const { return mDir.Path(); }

private:
    testkit::TempDir mDir;
    bool mHadPrevious = false;
    std::string mPrevious;
};

// Runs this test binary on one test, with the extra environment entries ("NAME=value"); its exit status.
inline int RunChildTest(const std::string& testName, const std::vector<std::string>& extraEnvironment)
{
    std::vector<std::string> arguments = {platform::ExecutableFile(), "--gtest_filter=" + testName};
    std::vector<std::string> environment = extraEnvironment;
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, arguments[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The value of an environment entry a parent passed to a child test; empty when this is no child.
inline std::string ChildArgument(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Counts the tables and indexes of the file's schema (not SQLite's own).
inline int CountSchema(JuceVelmoraLib::Database& db, const std::string& type)
{
    return db.ExecuteInt(JuceVelmoraLib::SqlText(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'", {type}));
}
} // namespace dbtest
