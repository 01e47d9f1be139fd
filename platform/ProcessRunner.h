#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace platform
{
// A program to start: its absolute path, its arguments (the program itself not among them) and its whole
// environment as "NAME=value" texts; nothing of the caller's own environment is passed on.
struct ProcessRequest
{
    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::chrono::milliseconds timeLimit {120000};
    // After the time limit or a cancel, the program's group gets SIGTERM, and SIGKILL this much later.
    std::chrono::milliseconds killGrace {2000};
    // Standard output and standard error, merged, are kept up to this many bytes; the rest is read and dropped.
    size_t outputLimit = 65536;
    // Set by another thread to stop the program as a time-out would; may be null.
    const std::atomic<bool>* cancel = nullptr;
};

struct ProcessResult
{
    enum class Outcome
    {
        Exited,
        Signalled,
        TimedOut,
        Cancelled,
        NotStarted,
    };
    Outcome outcome = Outcome::NotStarted;
    int exitCode = -1; // when Exited
    int signal = 0;    // when Signalled
    std::string output;
    bool outputTruncated = false;
    std::string error; // when NotStarted: why
};

// Starts the program directly, never through a shell, in a process group of its own, with standard input
// from /dev/null and no other descriptor of this process, then waits on the calling thread until it ends.
// Past the time limit (or on a cancel) the whole group is terminated and the outcome says so.
ProcessResult RunProcess(const ProcessRequest& request);

// Empty when the path names an executable regular file that is no symbolic link, owned by the current user
// or root and writable by neither group nor others, inside a folder (no symbolic link either) that passes
// the same owner and mode checks; otherwise the reason it does not.
std::string CheckTrustedProgram(const std::string& path);

// Empty when the path names a regular file that is no symbolic link, owned by the current user and open to
// nobody else (no group or other permission bits); otherwise the reason it is not. The file is not opened.
std::string CheckPrivateFile(const std::string& path);
} // namespace platform
