#include "wrapperlib/src/Remote/RemoteController.h"

#include "basictools/CLog.h"
#include "ipc/src/NamedPipeServer.h"
#include "wrapperlib/src/Remote/ConsoleNumbers.h"
#include "wrapperlib/src/Remote/IConsoleHost.h"
#include "wrapperlib/src/Remote/MessageThreadRunner.h"
#include "wrapperlib/src/Remote/PlayedNoteSet.h"

#include <boost/tokenizer.hpp>

#include <cctype>
#include <future>
#include <stdexcept>
#include <thread>
#include <utility>

namespace WrapperLib
{
namespace
{
const char* const kTimedOutQueued = "Error: timed out waiting for the GUI thread; the command did not run.";
const char* const kTimedOutRunning = "Error: timed out waiting for the GUI thread; the command is still running.";
const char* const kBusy = "Error: the GUI thread is busy with an earlier command.";
const char* const kClosing = "Error: console is closing.";
const char* const kNoMessageManager = "Error: Can't execute command: message manager not created.";

std::string NotFound(const std::string& name)
{
    return "Error: command '" + name + "' not found. Type 'help' for a list of commands.";
}

std::string Join(const std::vector<std::string>& items, const std::string& separator)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (i > 0)
            text += separator;
        text += items[i];
    }
    return text;
}
} // namespace

// One request on its way to the message thread and back.
struct RemoteController::PendingRequest
{
    enum class State
    {
        Queued,
        Running,
        Done,
        Cancelled
    };
    explicit PendingRequest(std::string text) : body(std::move(text)) {}
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Queued;
    std::string body;
    std::string reply;
    bool awaitLoad = false;
};

// Outlives the console while posted tasks still refer to it; a task that finds it closed does nothing.
struct RemoteController::Liveness
{
    std::mutex running;
    std::atomic<bool> closed {false};
};

const std::string& RemoteController::Tokens::Get(size_t index) const
{
    static const std::string empty;
    return index < size() ? (*this)[index] : empty;
}

RemoteController::RemoteController(IConsoleHost* host, const char* name) : RemoteController(host, name, Options {}) {}

RemoteController::RemoteController(IConsoleHost* host, const char* name, Options options)
    : mHost(host), mServer(name), mRunner(options.runner ? options.runner : MakeJuceMessageThreadRunner()),
      mWait(options.wait), mLiveness(std::make_shared<Liveness>())
{
    mPlayedNotes = mHost != nullptr ? mHost->GetPlayedNotes() : nullptr;
    if (!mPlayedNotes)
        mPlayedNotes = std::make_shared<PlayedNoteSet>();
    mStaleNames = mHost != nullptr ? mHost->GetStaleParamNames() : nullptr;
    if (!mStaleNames)
        mStaleNames = std::make_shared<StaleParamNames>();
    BuildCommandTable();
    if (options.peerUid)
        mServer.GetServer().SetExpectedPeerUid(*options.peerUid);
    mServer.SetThreadName(name);
    mServer.Start([this](const std::shared_ptr<Velmora::IPC::IMessageServer::Session>& session, const std::string& body,
                         bool replyRequested) { OnMessageReceived(session, body, replyRequested); });
}

RemoteController::~RemoteController()
{
    // Closing first: a request waiting for the message thread gives up at once, so stopping the server
    // below cannot wait for the thread that may be destroying us.
    mClosing.store(true);
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        if (mWaiting)
        {
            std::lock_guard<std::mutex> requestLock(mWaiting->mutex);
            if (mWaiting->state == PendingRequest::State::Queued)
                mWaiting->state = PendingRequest::State::Cancelled;
            mWaiting->changed.notify_all();
        }
    }
    if (mRunner->IsMessageThread())
        mLiveness->closed.store(true);
    else
    {
        // Off the message thread, a command running there finishes before the console goes.
        std::lock_guard<std::mutex> lock(mLiveness->running);
        mLiveness->closed.store(true);
    }
    mServer.Stop();
}

void RemoteController::MarkParamNamesStale(uint32_t slot)
{
    if (slot < 3)
        mStaleNames->Mark(slot);
}

void RemoteController::OnMessageReceived(const std::shared_ptr<Velmora::IPC::IMessageServer::Session>& session,
                                         const std::string& body, bool replyRequested)
{
    if (mHost == nullptr)
        return;
    auto answer = [&](const std::string& text) {
        if (replyRequested)
            session->Reply(text);
        else if (!text.empty())
            CLOG(kLogCategory, LogLevel::Info, "reply dropped: ", text);
    };
    if (mClosing.load())
        return answer(kClosing);
    if (!mRunner->IsAvailable())
    {
        if (replyRequested)
            session->Reply(kNoMessageManager);
        return;
    }

    auto request = std::make_shared<PendingRequest>(body);
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        if (mStillRunning)
        {
            std::lock_guard<std::mutex> requestLock(mStillRunning->mutex);
            if (mStillRunning->state == PendingRequest::State::Running)
                return answer(kBusy);
        }
        mStillRunning.reset();
        mWaiting = request;
    }

    const bool posted = PostWhileAlive([this, request] {
        {
            std::lock_guard<std::mutex> lock(request->mutex);
            if (request->state != PendingRequest::State::Queued)
                return;
            request->state = PendingRequest::State::Running;
        }
        std::string reply;
        mAwaitLoad = false;
        HandleRequest(request->body, reply);
        std::lock_guard<std::mutex> lock(request->mutex);
        request->awaitLoad = std::exchange(mAwaitLoad, false);
        request->reply = std::move(reply);
        request->state = PendingRequest::State::Done;
        request->changed.notify_all();
    });

    std::string reply;
    bool awaitLoad = false;
    {
        std::unique_lock<std::mutex> lock(request->mutex);
        if (!posted)
            request->state = PendingRequest::State::Cancelled;
        request->changed.wait_for(lock, mWait, [&] {
            return request->state == PendingRequest::State::Done ||
                   request->state == PendingRequest::State::Cancelled || mClosing.load();
        });
        switch (request->state)
        {
        case PendingRequest::State::Done:
            reply = request->reply;
            awaitLoad = request->awaitLoad;
            break;
        case PendingRequest::State::Queued:
            request->state = PendingRequest::State::Cancelled;
            reply = mClosing.load() ? kClosing : kTimedOutQueued;
            break;
        case PendingRequest::State::Cancelled: reply = mClosing.load() ? kClosing : std::string(); break;
        case PendingRequest::State::Running: reply = mClosing.load() ? kClosing : kTimedOutRunning; break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        mWaiting.reset();
        std::lock_guard<std::mutex> requestLock(request->mutex);
        if (request->state == PendingRequest::State::Running)
            mStillRunning = request;
    }
    // A load answers once it has ended, so the next command sees the preset it loaded.
    if (awaitLoad)
        AwaitPresetLoad();
    if (replyRequested)
        session->Reply(reply);
    else if (!reply.empty())
        CLOG(kLogCategory, LogLevel::Info, "reply dropped: ", reply);
}

bool RemoteController::PostWhileAlive(std::function<void()> task)
{
    std::weak_ptr<Liveness> weakLiveness = mLiveness;
    return mRunner->Post([task = std::move(task), weakLiveness] {
        const auto liveness = weakLiveness.lock();
        if (!liveness)
            return;
        std::lock_guard<std::mutex> running(liveness->running);
        if (liveness->closed.load())
            return;
        task();
    });
}

std::optional<bool> RemoteController::AskMessageThread(std::function<bool()> question,
                                                       std::chrono::steady_clock::time_point deadline)
{
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> future = answer->get_future();
    const bool posted = PostWhileAlive([question = std::move(question), answer] {
        try
        {
            answer->set_value(question());
        }
        catch (const std::exception& error)
        {
            CLOG(kLogCategory, LogLevel::Error, "console question failed: ", error.what());
        }
    });
    if (!posted)
        return std::nullopt;
    // In short steps, so that a closing console is not held up.
    while (future.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        if (mClosing.load() || std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
    try
    {
        return future.get();
    }
    catch (const std::future_error&)
    {
        return std::nullopt; // dropped unanswered
    }
}

void RemoteController::AwaitPresetLoad()
{
    const auto deadline = std::chrono::steady_clock::now() + mWait;
    for (;;)
    {
        const std::optional<bool> loading = AskMessageThread(
            [this] {
                const std::optional<bool> busy = mHost->IsLoadingPreset();
                return busy.value_or(false);
            },
            deadline);
        if (!loading)
        {
            if (!mClosing.load())
                CLOG(kLogCategory, LogLevel::Warning, "the preset load did not end within the console's wait");
            return;
        }
        if (!*loading)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // What the load posted to the message thread before it ended has run once this has.
    AskMessageThread([] { return true; }, deadline);
}

void RemoteController::HandleRequest(const std::string& body, std::string& reply)
{
    CLOG(kLogCategory, LogLevel::Info, "Received:\n", body);
    try
    {
        reply = ProcessCommand(body);
    }
    catch (const std::exception& e)
    {
        reply = std::string("Error: ") + e.what();
    }
    if (CLog::GetInstance()->IsEnabled(kLogCategory, LogLevel::Debug))
        CLOG(kLogCategory, LogLevel::Debug, "Replied:\n", reply);
}

std::string RemoteController::ProcessCommand(std::string_view line)
{
    if (line.find_first_not_of(' ') != std::string_view::npos)
    {
        line.remove_prefix(line.find_first_not_of(' '));
        line.remove_suffix(line.size() - 1 - line.find_last_not_of(' '));
    }
    std::string error;
    Tokens words = Tokenize(line, error);
    if (!error.empty())
        return "Error: can't parse command: " + error;
    if (words.empty())
        return "Error: empty command";

    std::optional<size_t> completeIndex;
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] == kCompleteWord)
        {
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
            if (i == words.size())
                return "Error: internal autocompletion error.";
            const std::optional<long long> index = ConsoleNumbers::ParseInteger(words[i]);
            if (!index || *index < 0 || *index > static_cast<long long>(words.size()))
                return "Error: internal autocompletion error.";
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
            completeIndex = static_cast<size_t>(*index);
            break;
        }

    if (completeIndex && *completeIndex == 0)
        return CompleteCommandName(words.Get(0));
    if (mHost == nullptr)
        return completeIndex ? std::string() : "Error: no access to controller.";
    const auto it = mCommandTable.find(words.Get(0));
    if (it == mCommandTable.end())
        return completeIndex ? std::string() : NotFound(words.Get(0));
    if (completeIndex)
        return it->second.complete ? it->second.complete(words, *completeIndex) : std::string();
    if (!it->second.run)
        return "Error: Command '" + words.Get(0) + "' not implemented.";
    return it->second.run(words);
}

std::string RemoteController::Help(std::string_view name) const
{
    if (!name.empty())
    {
        const auto it = mCommandTable.find(std::string(name));
        if (it == mCommandTable.end())
            return NotFound(std::string(name));
        return it->second.usage + "\n    " + it->second.description + "\n" + it->second.details;
    }
    std::vector<std::string> entries;
    for (const auto& [commandName, command] : mCommandTable)
        entries.push_back(command.usage + "\n        " + command.description);
    return "Available commands: (type 'help <command>' for more info)\n    " + Join(entries, "\n    ");
}

const RemoteController::Command& RemoteController::GetCommand(const std::string& name) const
{
    const auto it = mCommandTable.find(name);
    if (it == mCommandTable.end())
        throw std::out_of_range("Command " + name + " not found.");
    return it->second;
}

RemoteController::Tokens RemoteController::Tokenize(std::string_view line, std::string& error)
{
    error.clear();
    Tokens words;
    if (line.empty())
        return words;
    const std::string text(line);
    try
    {
        boost::escaped_list_separator<char> separator('\\', ' ', '"');
        boost::tokenizer<boost::escaped_list_separator<char>> tokenizer(text, separator);
        for (const std::string& word : tokenizer)
            words.push_back(word);
    }
    catch (const std::exception& e)
    {
        error = e.what();
        words.clear();
    }
    return words;
}

std::string RemoteController::CompleteCommandName(std::string_view prefix) const
{
    std::vector<std::string> names;
    for (const auto& entry : mCommandTable)
        names.push_back(entry.first);
    return CompleteFromList(prefix, names, false);
}

std::string RemoteController::CompleteFromList(std::string_view prefix, const std::vector<std::string>& candidates,
                                               bool allWhenNoMatch)
{
    std::vector<std::string> kept;
    for (const std::string& candidate : candidates)
    {
        if (candidate.size() < prefix.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < prefix.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(candidate[i])) ==
                   std::tolower(static_cast<unsigned char>(prefix[i]));
        if (same)
            kept.push_back(candidate);
    }
    if (kept.empty() && allWhenNoMatch)
        kept = candidates;
    return Join(kept, "\n");
}

bool RemoteController::CaseLess::operator()(const std::string& a, const std::string& b) const
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}
} // namespace WrapperLib
