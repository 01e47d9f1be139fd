/*
 * Runs a program in its own process group while collecting its output through a pipe, and checks
 * files by owner and mode. RunProcess prepares the pipe and spawn settings, then loops on the
 * calling thread: it looks for a cancel or the deadline, then for the program's end, then reads
 * output. Signals go to the negative process id, thus to the whole group, which works because the
 * program leads that group and is reaped only after the last signal. The check functions return an
 * empty text for a pass and a reason otherwise.
 */
#include "platform/ProcessRunner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform
{
namespace
{
using Clock = std::chrono::steady_clock;

std::string ErrorText(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

// Owns one descriptor, with -1 for none. Close can be called early and again, as the destructor
// then finds nothing left to close.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : mFd(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return mFd; }
    void Close()
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = -1;
    }

private:
    int mFd;
};

// Pairs the init and destroy calls of the two spawn objects, so each early return in RunProcess
// releases them. Prepare returns an error number directly, as the posix_spawn family does, and
// leaves errno out of it.
class SpawnSetup
{
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&mActions);
        posix_spawnattr_init(&mAttributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&mActions);
        posix_spawnattr_destroy(&mAttributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Standard input from /dev/null, output and error into the pipe, every other descriptor closed; a group
    // of its own, no blocked signals and default dispositions for the ones a host may have changed.
    int Prepare(int outputFd)
    {
        // The child carries these actions out in the order they are added. Closing from 3 upwards
        // must come last, since it also closes the pipe descriptor that the two dup2 steps copy.
        int error = posix_spawn_file_actions_addopen(&mActions, 0, "/dev/null", O_RDONLY, 0);
        if (error == 0)
            error = posix_spawn_file_actions_adddup2(&mActions, outputFd, 1);
        if (error == 0)
            error = posix_spawn_file_actions_adddup2(&mActions, outputFd, 2);
        if (error == 0)
            error = posix_spawn_file_actions_addclosefrom_np(&mActions, 3);
        if (error != 0)
            return error;
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        // Ignored signals stay ignored across exec, so without this a host that ignores SIGPIPE or
        // SIGTERM would pass that on to the program.
        for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM})
            sigaddset(&defaults, sig);
        error = posix_spawnattr_setflags(
            &mAttributes, static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
        // Group 0 means a new group whose id is the child's own process id, which the kill(-pid,
        // ...) calls rely on.
        if (error == 0)
            error = posix_spawnattr_setpgroup(&mAttributes, 0);
        if (error == 0)
            error = posix_spawnattr_setsigmask(&mAttributes, &none);
        if (error == 0)
            error = posix_spawnattr_setsigdefault(&mAttributes, &defaults);
        return error;
    }

    posix_spawn_file_actions_t mActions;
    posix_spawnattr_t mAttributes;
};

// The pointers lead into the given strings, so the vector must stay alive and unchanged until the
// spawn is done. The closing null marks the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads what the pipe holds now; false once every writer has closed it.
bool ReadAvailable(int fd, std::string& output, bool& truncated, size_t limit)
{
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
        {
            // With a limit of 65536 and 65000 bytes held, a read of 4096 keeps 536 and sets
            // truncated; later reads keep nothing. Reading goes on regardless, because a full pipe
            // would block the program.
            const size_t room = output.size() < limit ? limit - output.size() : 0;
            const size_t kept = static_cast<size_t>(got) < room ? static_cast<size_t>(got) : room;
            output.append(buffer, kept);
            if (kept < static_cast<size_t>(got))
                truncated = true;
            continue;
        }
        if (got == 0)
            return false;
        if (errno == EINTR)
            continue;
        // An empty pipe counts as still open; any other error is treated like its end. The
        // descriptor must be non-blocking, or the loop would wait in read instead of getting here.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Accepts the effective user or root as owner: mode 0755 passes, 0775 does not.
std::string CheckOwnerAndMode(const struct stat& info, const std::string& what)
{
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return what + " is owned by another user";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return what + " is writable by group or others";
    return {};
}

// "/usr/bin/tool" gives "/usr/bin", "/tool" gives "/", and a name without a slash gives an empty
// text.
std::string ParentFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Reads the file's own status; refuses a link and anything but a regular file.
std::string StatRegularFile(const std::string& path, struct stat& info)
{
    // lstat describes a link itself where stat would follow it, so the link test below depends on
    // it.
    if (::lstat(path.c_str(), &info) != 0)
        return ErrorText(path, errno);
    if (S_ISLNK(info.st_mode))
        return path + " is a symbolic link";
    if (!S_ISREG(info.st_mode))
        return path + " is not a regular file";
    return {};
}
} // namespace

ProcessResult RunProcess(const ProcessRequest& request)
{
    // The outcome starts as NotStarted, so the early returns need to fill in only the error.
    ProcessResult result;
    if (request.program.empty() || request.program.front() != '/')
    {
        result.error = "the program path is not absolute";
        return result;
    }
    int fds[2];
    // Close-on-exec keeps both ends out of programs that other threads start meanwhile; the copies
    // dup2 makes for this child lack the flag and survive.
    if (::pipe2(fds, O_CLOEXEC) != 0)
    {
        result.error = ErrorText("pipe", errno);
        return result;
    }
    // From here every return closes both ends. Non-blocking mode is set on the read end alone, so
    // the program's writes still block as usual.
    Descriptor readEnd(fds[0]);
    Descriptor writeEnd(fds[1]);
    ::fcntl(readEnd.Get(), F_SETFL, ::fcntl(readEnd.Get(), F_GETFL) | O_NONBLOCK);

    SpawnSetup setup;
    if (const int error = setup.Prepare(writeEnd.Get()); error != 0)
    {
        result.error = ErrorText("spawn setup", error);
        return result;
    }
    // posix_spawn takes pointers to non-const characters, hence the copies of the request's texts.
    // The program path comes first, as argv[0].
    std::vector<std::string> argumentTexts;
    argumentTexts.push_back(request.program);
    argumentTexts.insert(argumentTexts.end(), request.arguments.begin(), request.arguments.end());
    std::vector<std::string> environmentTexts = request.environment;
    std::vector<char*> argv = Pointers(argumentTexts);
    std::vector<char*> envp = Pointers(environmentTexts);

    pid_t pid = -1;
    if (const int error = ::posix_spawn(&pid, request.program.c_str(), &setup.mActions, &setup.mAttributes, argv.data(),
                                        envp.data());
        error != 0)
    {
        result.error = ErrorText("cannot start " + request.program, error);
        return result;
    }
    // While this process held a write end, the pipe would never report its end.
    writeEnd.Close();

    // With the default limits SIGTERM goes out after 120 seconds and SIGKILL 2 seconds later,
    // unless the program has ended by then. killAt has a meaning only once terminating is set.
    const Clock::time_point deadline = Clock::now() + request.timeLimit;
    Clock::time_point killAt {};
    bool terminating = false;
    bool killed = false;
    bool pipeOpen = true;
    int status = 0;
    for (;;)
    {
        const Clock::time_point now = Clock::now();
        if (!terminating)
        {
            const bool cancelled = request.cancel != nullptr && request.cancel->load();
            if (cancelled || now >= deadline)
            {
                // A cancel wins when the deadline has passed as well.
                result.outcome = cancelled ? ProcessResult::Outcome::Cancelled : ProcessResult::Outcome::TimedOut;
                ::kill(-pid, SIGTERM);
                terminating = true;
                killAt = now + request.killGrace;
            }
        }
        else if (!killed && now >= killAt)
        {
            ::kill(-pid, SIGKILL);
            killed = true;
        }

        // The program's end is seen without reaping it, so its group can still be addressed below.
        siginfo_t info {};
        // waitid also returns 0 when nothing has ended yet; the process id, zeroed beforehand,
        // tells the cases apart. The loop waits for the program itself, not for the pipe to close,
        // so a descendant still holding the pipe does not delay the return.
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            break;

        // Caps each wait, so that a cancel or the program's end is noticed within about 20 ms.
        // Near the deadline the wait shrinks: 500 ms left gives 20, 7 gives 7, and a passed
        // deadline 0.
        int waitMs = 20;
        if (!terminating)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            waitMs = static_cast<int>(left < waitMs ? (left > 0 ? left : 0) : waitMs);
        }
        // A closed pipe is always ready, so polling it further would spin; the other branch just
        // sleeps. The hang-up also makes poll return above 0, which lets ReadAvailable see the
        // end.
        if (pipeOpen)
        {
            pollfd poller {readEnd.Get(), POLLIN, 0};
            if (::poll(&poller, 1, waitMs) > 0)
                pipeOpen = ReadAvailable(readEnd.Get(), result.output, result.outputTruncated, request.outputLimit);
        }
        else
        {
            ::poll(nullptr, 0, waitMs);
        }
    }
    if (terminating)
        ::kill(-pid, SIGKILL); // what is left of the group after its leader ended
    // Reaps the program and fetches its status. Its process id may be reused afterwards, so no
    // signal may be sent to the group past this point.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    // Picks up what was written between the last read and the program's end.
    if (pipeOpen)
        ReadAvailable(readEnd.Get(), result.output, result.outputTruncated, request.outputLimit);

    // After a cancel or time-out the outcome set in the loop stands, even if the program then
    // exited with 0, and exitCode stays -1.
    if (!terminating)
    {
        if (WIFEXITED(status))
        {
            result.outcome = ProcessResult::Outcome::Exited;
            result.exitCode = WEXITSTATUS(status);
        }
        else
        {
            result.outcome = ProcessResult::Outcome::Signalled;
            result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
    }
    return result;
}

std::string CheckTrustedProgram(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return "the program path is not absolute";
    struct stat info
    {};
    if (std::string reason = StatRegularFile(path, info); !reason.empty())
        return reason;
    // Asks for the owner's execute bit as well as for access, which judges by the real user id.
    if ((info.st_mode & S_IXUSR) == 0 || ::access(path.c_str(), X_OK) != 0)
        return path + " is not executable";
    if (std::string reason = CheckOwnerAndMode(info, path); !reason.empty())
        return reason;

    // Whoever can write to the folder can replace the file in it, so the folder has to meet the
    // same owner and mode rules. Only the direct parent is looked at.
    const std::string folder = ParentFolder(path);
    struct stat folderInfo
    {};
    if (::lstat(folder.c_str(), &folderInfo) != 0)
        return ErrorText(folder, errno);
    if (S_ISLNK(folderInfo.st_mode))
        return folder + " is a symbolic link";
    if (!S_ISDIR(folderInfo.st_mode))
        return folder + " is not a folder";
    return CheckOwnerAndMode(folderInfo, folder);
}

std::string CheckPrivateFile(const std::string& path)
{
    struct stat info
    {};
    if (std::string reason = StatRegularFile(path, info); !reason.empty())
        return reason;
    // Stricter than CheckOwnerAndMode: a file of root is refused for another user, and even a read
    // bit for the group fails. Mode 0600 passes, 0640 does not.
    if (info.st_uid != ::geteuid())
        return path + " is owned by another user";
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return path + " is open to group or others";
    return {};
}
} // namespace platform
