/*
 * Runs small shell scripts from a temporary folder through RunProcess and checks the reported
 * outcome, output and side effects, including what happens at a time limit, on cancel and when
 * nothing can start. Script writes the program and Request wraps its path with a small environment
 * and a time limit, which single tests then adjust. The last two tests leave processes aside and
 * check which files CheckTrustedProgram and CheckPrivateFile refuse.
 */
#include "platform/ProcessRunner.h"

#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Outcome = platform::ProcessResult::Outcome;

namespace
{
// The "#!/bin/sh" line lets the kernel start the file directly, so the runner needs no shell of
// its own. Mode 0755 makes it executable and leaves writing to the owner, which the program check
// below depends on.
std::string Script(const testkit::TempDir& dir, const std::string& name, const std::string& body)
{
    const fs::path path = dir.Write(name, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path.string();
}

// The five seconds keep a hanging script from blocking the test run; PATH is needed for the
// scripts to find tools such as sleep and sort.
platform::ProcessRequest Request(const std::string& program, std::vector<std::string> arguments = {})
{
    platform::ProcessRequest request;
    request.program = program;
    request.arguments = std::move(arguments);
    request.environment = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    request.timeLimit = 5s;
    return request;
}

// Running, as opposed to gone or ended and waiting to be reaped by whoever adopted it.
bool ProcessRunning(pid_t pid)
{
    const std::string stat = testkit::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows the program name in parentheses, and that name may itself contain
    // ") ", hence the search from the end. In "123 (sleep) S 1" the match is at 10 and the state
    // at 12. Text without a match counts as not running.
    const size_t close = stat.rfind(") ");
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

TEST(ProcessRunner, GivesExitStatusAndMergedOutput)
{
    testkit::TempDir dir;
    const platform::ProcessResult ok = platform::RunProcess(
        Request(Script(dir, "ok.sh", "echo out; echo err >&2; exit 0\n")));
    EXPECT_EQ(ok.outcome, Outcome::Exited);
    EXPECT_EQ(ok.exitCode, 0);
    // Both streams arrive in one text, in the order in which they were written.
    EXPECT_EQ(ok.output, "out\nerr\n");

    const platform::ProcessResult failed = platform::RunProcess(Request(Script(dir, "fail.sh", "exit 7\n")));
    EXPECT_EQ(failed.outcome, Outcome::Exited);
    EXPECT_EQ(failed.exitCode, 7);

    // The script sends the signal to its own shell, so the process ends by a signal and has no
    // exit status.
    const platform::ProcessResult aborted = platform::RunProcess(Request(Script(dir, "abort.sh", "kill -ABRT $$\n")));
    EXPECT_EQ(aborted.outcome, Outcome::Signalled);
    EXPECT_EQ(aborted.signal, SIGABRT);
}

TEST(ProcessRunner, PassesArgumentsUnchangedWithoutAShell)
{
    testkit::TempDir dir;
    // The brackets make an empty argument visible and show where each one ends.
    const std::string program = Script(dir, "args.sh", "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n");
    const platform::ProcessResult result = platform::RunProcess(
        Request(program, {"-id", "a b \"c\" $HOME;rm -rf x", "", "*"}));
    EXPECT_EQ(result.output, "[-id][a b \"c\" $HOME;rm -rf x][][*]");
}

TEST(ProcessRunner, GivesOnlyTheRequestedEnvironmentAndNoInheritedDescriptor)
{
    testkit::TempDir dir;
    ::setenv("ZORVEK_RUNNER_SECRET", "leak", 1);
    const int opened = ::open("/dev/null", O_RDONLY);
    // Gives the lowest free descriptor from 50 up, well away from those a shell opens for itself.
    // It would survive exec, so it shows up in the listing unless the runner keeps it from the
    // child.
    const int stray = ::fcntl(opened, F_DUPFD, 50); // no close-on-exec
    ::close(opened);
    ASSERT_GE(stray, 50);
    // The descriptors are joined with blanks so that one can be searched for as a whole number.
    // The read returns at once only if standard input is at its end, which leaves nothing after
    // "stdin:".
    const std::string program = Script(
        dir, "env.sh", "env | sort; ls /proc/self/fd | sort -n | tr '\\n' ' '; read line; echo \"stdin:$line\"\n");
    const platform::ProcessResult result = platform::RunProcess(Request(program));
    ::close(stray);
    ::unsetenv("ZORVEK_RUNNER_SECRET");
    EXPECT_EQ(result.outcome, Outcome::Exited);
    EXPECT_EQ(result.output.find("ZORVEK_RUNNER_SECRET"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("LANG=C.UTF-8\n"), std::string::npos);
    EXPECT_NE(result.output.find("PATH=/usr/bin:/bin\n"), std::string::npos);
    // The shell's own descriptors, and the one "ls" opens to list them: nothing of the test process.
    std::string strayEntry = " ";
    strayEntry += std::to_string(stray);
    strayEntry += " ";
    EXPECT_EQ(result.output.find(strayEntry), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("stdin:\n"), std::string::npos);
}

TEST(ProcessRunner, KeepsOutputUpToItsLimit)
{
    testkit::TempDir dir;
    platform::ProcessRequest request = Request(
        Script(dir, "loud.sh", "i=0; while [ $i -lt 2000 ]; do echo 0123456789abcdef; i=$((i+1)); done\n"));
    // The script writes 2000 lines of 17 bytes, 34000 in all. Reaching the limit cuts the text but
    // does not end the program, so the outcome is still Exited.
    request.outputLimit = 1000;
    const platform::ProcessResult result = platform::RunProcess(request);
    EXPECT_EQ(result.outcome, Outcome::Exited);
    EXPECT_EQ(result.output.size(), 1000u);
    EXPECT_TRUE(result.outputTruncated);
}

// A program past its limit is ended with its whole group, also when it ignores SIGTERM.
TEST(ProcessRunner, EndsTheGroupPastTheTimeLimit)
{
    testkit::TempDir dir;
    const fs::path pidFile = dir.Path() / "child.pid";
    struct Case
    {
        const char* name;
        std::string body;
    };
    // Each script starts a sleep in the background and records its process id, to show that the
    // child ends too and not just the shell. The ignored SIGTERM of the second script is inherited
    // by its sleep, so both need SIGKILL.
    const Case cases[] = {
        {"polite", "sleep 30 & echo $! > '" + pidFile.string() + "'; wait\n"},
        {"stubborn", "trap '' TERM; sleep 30 & echo $! > '" + pidFile.string() + "'; while :; do sleep 1; done\n"},
    };
    for (const Case& c : cases)
    {
        // Otherwise the second case could read the process id left by the first.
        fs::remove(pidFile);
        platform::ProcessRequest request = Request(Script(dir, std::string(c.name) + ".sh", c.body));
        request.timeLimit = 300ms;
        request.killGrace = 300ms;
        const platform::ProcessResult result = platform::RunProcess(request);
        EXPECT_EQ(result.outcome, Outcome::TimedOut) << c.name;
        const std::string childPid = testkit::ReadFile(pidFile);
        ASSERT_FALSE(childPid.empty()) << c.name;
        const pid_t child = static_cast<pid_t>(std::stol(childPid));
        // Waits up to two seconds (200 times 10 ms), as the orphaned child may disappear a little
        // after RunProcess has returned.
        for (int i = 0; i < 200 && ProcessRunning(child); ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(ProcessRunning(child)) << c.name;
    }
}

TEST(ProcessRunner, StopsOnCancel)
{
    testkit::TempDir dir;
    std::atomic<bool> cancel {false};
    platform::ProcessRequest request = Request(Script(dir, "hang.sh", "sleep 30\n"));
    // Far beyond the cancel at 100 ms, and beyond the script's 30 seconds, so neither a time-out
    // nor a normal exit can be mistaken for the cancel.
    request.timeLimit = 60s;
    request.cancel = &cancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        cancel = true;
    });
    const platform::ProcessResult result = platform::RunProcess(request);
    canceller.join();
    EXPECT_EQ(result.outcome, Outcome::Cancelled);
}

TEST(ProcessRunner, ReportsWhatCouldNotStart)
{
    testkit::TempDir dir;
    const fs::path notExecutable = dir.Write("plain.txt", "text");
    // A relative path, a missing file and a file without execute permission are among the cases;
    // each must also come with an error text.
    for (const std::string& program :
         {std::string("relative/prog"), (dir.Path() / "missing").string(), notExecutable.string(), std::string()})
    {
        const platform::ProcessResult result = platform::RunProcess(Request(program));
        EXPECT_EQ(result.outcome, Outcome::NotStarted) << program;
        EXPECT_FALSE(result.error.empty()) << program;
    }
}

TEST(ProcessRunner, TrustsOnlyProgramsNobodyElseCanChange)
{
    testkit::TempDir dir;
    fs::create_directories(dir.Path() / "good");
    fs::create_directories(dir.Path() / "open");
    const std::string good = Script(dir, "good/prog", "exit 0\n");
    const std::string groupWritable = Script(dir, "good/group", "exit 0\n");
    ::chmod(groupWritable.c_str(), 0775);
    const std::string plain = Script(dir, "good/plain", "exit 0\n");
    ::chmod(plain.c_str(), 0644);
    // The file itself has the same mode as the accepted one; it is refused for its folder, where
    // mode 0777 lets any user replace it.
    const std::string inOpenFolder = Script(dir, "open/prog", "exit 0\n");
    ::chmod((dir.Path() / "open").c_str(), 0777);
    // Links are refused even though they lead to the accepted program, both as the file itself and
    // as a folder on the way to it.
    fs::create_symlink(good, dir.Path() / "good/link");
    fs::create_directory_symlink(dir.Path() / "good", dir.Path() / "linked");

    EXPECT_EQ(platform::CheckTrustedProgram(good), "");
    const std::string refused[] = {groupWritable,
                                   plain,
                                   inOpenFolder,
                                   (dir.Path() / "good/link").string(),
                                   (dir.Path() / "linked/prog").string(),
                                   (dir.Path() / "good").string(),
                                   (dir.Path() / "good/missing").string(),
                                   "good/prog"};
    for (const std::string& path : refused)
        EXPECT_NE(platform::CheckTrustedProgram(path), "") << path;
}

// Mode 0600 passes, while 0640 is refused because the group may read. The link is refused although
// its target passes, and so are a folder and a missing file.
TEST(ProcessRunner, PrivateFileIsTheUsersAlone)
{
    testkit::TempDir dir;
    const fs::path secret = dir.Write("token.json", "{}");
    ::chmod(secret.c_str(), 0600);
    const fs::path shared = dir.Write("shared.json", "{}");
    ::chmod(shared.c_str(), 0640);
    fs::create_symlink(secret, dir.Path() / "link.json");
    fs::create_directories(dir.Path() / "folder.json");

    EXPECT_EQ(platform::CheckPrivateFile(secret.string()), "");
    for (const char* name : {"shared.json", "link.json", "folder.json", "missing.json"})
        EXPECT_NE(platform::CheckPrivateFile((dir.Path() / name).string()), "") << name;
}
} // namespace
