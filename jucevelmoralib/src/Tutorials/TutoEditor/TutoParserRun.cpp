/*
 * Checks and starts the outside parser, waits for it on a worker thread and brings the outcome
 * back to the message thread. Start makes the checks, runs the backup and launches the worker; the
 * worker runs the program, turns its outcome into a Result and posts a callback. That callback
 * joins the worker, clears the running flag and calls done. The worker and the callback hold the
 * shared state weakly, so destroying the run drops a result still on its way.
 */
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoParserRun.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "platform/KnownFolders.h"
#include "platform/ProcessRunner.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace JuceVelmoraLib::TutoEditor
{
namespace
{
constexpr const char* kCategory = "TutoEditor";
constexpr const char* kInternalError = "Error parsing the tutorial (internal).";
constexpr const char* kNotFound = "The parser hasn't been found in : ";
constexpr const char* kParsed = "Tutorials successfully parsed";
constexpr const char* kNoFile = "Error parsing the tutorial, no file were generated. Check the Tuto ID.";

// Adds the slash only where it is missing: "data" becomes "data/", "data/" stays, and an empty
// path becomes "/".
std::string Folder(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// stat follows links, so a link to a folder counts as one; a path that cannot be read gives false.
bool IsFolder(const std::string& path)
{
    struct stat info
    {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Regular files directly in the folder; links, sub-folders and what they hold do not count.
int CountRegularFiles(const std::string& folder)
{
    // The error code form is used throughout because this runs on the worker, where an uncaught
    // exception would end the program. A missing folder counts as 0.
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->symlink_status(error).type() == std::filesystem::file_type::regular)
            ++count;
    return count;
}

std::string TimeOutMessage(std::chrono::milliseconds limit)
{
    // Rounded up to whole seconds: 120000 ms gives 120, and 1500 ms gives 2499 / 1000 = 2.
    const long long seconds = (limit.count() + 999) / 1000;
    return "Error parsing the tutorial: the parser did not finish within " + std::to_string(seconds) + " s.";
}
} // namespace

// The state that the worker's callback may still look for after the run is gone. The cancel flag
// is atomic because the message thread sets it while the worker's process call has a pointer to
// it.
struct TutoParserRun::Shared
{
    std::thread worker;
    std::atomic<bool> cancel {false};
    bool running = false; // message thread only
};

TutoParserPaths TutoParserPaths::In(const std::string& dataFolder, const std::string& resourcesFolder)
{
    TutoParserPaths paths;
    paths.parserFolder = Folder(dataFolder) + "Velmora/parse_tuto/";
    paths.program = paths.parserFolder + "parse_tuto";
    paths.tokenFile = paths.parserFolder + "token.json";
    paths.outputFolder = Folder(resourcesFolder) + "gui_xml/tutorials/";
    return paths;
}

TutoParserPaths TutoParserPaths::Default()
{
    return In(platform::ProgramDataFolder(), Velmora::Resources::GetInstance()->GetResourcesFolder());
}

TutoParserRun::TutoParserRun(TutoParserPaths paths, std::function<void()> backup, std::chrono::milliseconds timeLimit)
    : mPaths(std::move(paths)), mBackup(std::move(backup)), mTimeLimit(timeLimit), mShared(std::make_shared<Shared>())
{
}

TutoParserRun::~TutoParserRun()
{
    // Cancelling first keeps the join from waiting out the whole time limit. The join must finish
    // before mShared is released, since the running request points to its cancel flag.
    mShared->cancel = true;
    if (mShared->worker.joinable())
        mShared->worker.join();
}

bool TutoParserRun::IsRunning() const
{
    return mShared->running;
}

bool TutoParserRun::Start(const std::string& tutoId, Done done, Result& refusal)
{
    refusal = {};
    if (mShared->running)
    {
        refusal.message = "The parser is still running.";
        return false;
    }
    if (tutoId.empty())
    {
        refusal.message = kInternalError;
        return false;
    }
    if (!IsFolder(mPaths.parserFolder))
    {
        // A missing folder and a refused program give the user the same message; only the log
        // holds the reason for the refusal.
        refusal.message = kNotFound + mPaths.parserFolder;
        return false;
    }
    if (const std::string reason = platform::CheckTrustedProgram(mPaths.program); !reason.empty())
    {
        CLOG(kCategory, LogLevel::Error, "[ParseTutorials] the parser is refused: ", reason);
        refusal.message = kNotFound + mPaths.parserFolder;
        return false;
    }
    // The token file is a credential: only its owner and mode are looked at, and its path goes to the parser.
    if (const std::string reason = platform::CheckPrivateFile(mPaths.tokenFile); !reason.empty())
    {
        CLOG(kCategory, LogLevel::Error, "[ParseTutorials] the token file must be the user's alone (mode 0600)");
        refusal.message = kInternalError;
        return false;
    }

    // Placed after the last check, so a refused start leaves the tutorial files where they are,
    // and before the parser, so that files found afterwards count as its output.
    if (mBackup)
        mBackup();

    platform::ProcessRequest request;
    request.program = mPaths.program;
    request.arguments = {"-id", tutoId, "-o", mPaths.outputFolder, "-token", mPaths.tokenFile};
    request.environment = {"PATH=/usr/bin:/bin", "HOME=" + platform::HomeFolder(), "LANG=C.UTF-8"};
    request.timeLimit = mTimeLimit;
    request.cancel = &mShared->cancel;
    CLOG(kCategory, LogLevel::Info, "[ParseTutorials] starting ", mPaths.program, " for the Tuto ID ", tutoId);

    // Assigning to a std::thread that is still joinable ends the program, so an earlier worker is
    // joined first.
    if (mShared->worker.joinable())
        mShared->worker.join();
    mShared->cancel = false;
    mShared->running = true;
    // With a strong pointer the worker could become the last owner and destroy its own joinable
    // thread object, which ends the program. For the same reason of lifetime, the folder and
    // message are copied and the lambda does not capture this.
    std::weak_ptr<Shared> weak = mShared;
    const std::string outputFolder = mPaths.outputFolder;
    const std::string timeOut = TimeOutMessage(mTimeLimit);
    mShared->worker = std::thread([request = std::move(request), weak, outputFolder, timeOut, done = std::move(done)] {
        const platform::ProcessResult run = platform::RunProcess(request);
        if (!run.output.empty())
            CLOG(kCategory, LogLevel::Info, "[ParseTutorials] parser output", run.outputTruncated ? " (cut)" : "",
                 ":\n", run.output);
        Result result;
        switch (run.outcome)
        {
        case platform::ProcessResult::Outcome::Exited:
            CLOG(kCategory, LogLevel::Info, "[ParseTutorials] the parser ended with status ", run.exitCode);
            // Success is judged by the files alone and the exit status is only logged: status 0
            // with an empty folder still gives kNoFile.
            result.produced = CountRegularFiles(outputFolder) > 0;
            result.message = result.produced ? kParsed : kNoFile;
            break;
        case platform::ProcessResult::Outcome::NotStarted:
            CLOG(kCategory, LogLevel::Error, "[ParseTutorials] the parser did not start: ", run.error);
            result.message = kInternalError;
            break;
        case platform::ProcessResult::Outcome::Signalled:
        case platform::ProcessResult::Outcome::TimedOut:
        case platform::ProcessResult::Outcome::Cancelled:
            CLOG(kCategory, LogLevel::Error, "[ParseTutorials] the parser was stopped");
            result.message = timeOut;
            break;
        }
        juce::MessageManager::callAsync([weak, result, done] {
            // The lock fails once the run has been destroyed, and the result is dropped. Otherwise
            // the local pointer keeps the state alive even if done destroys the run.
            const std::shared_ptr<Shared> shared = weak.lock();
            if (shared == nullptr || shared->cancel)
                return;
            // The worker has nothing left to do after posting this, so the join is short.
            if (shared->worker.joinable())
                shared->worker.join();
            // Cleared before done is called, so that done sees the run as finished and may start
            // another.
            shared->running = false;
            if (done)
                done(result);
        });
    });
    return true;
}
} // namespace JuceVelmoraLib::TutoEditor
