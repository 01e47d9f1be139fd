#include "ipc/src/NamedPipeServer.h"

#include "basictools/CLog.h"
#include "ipc/src/MessageFormat.h"
#include "platform/LocalMessageSocket.h"
#include "platform/ThreadInfo.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <optional>
#include <sstream>

namespace Velmora::IPC
{
namespace
{
constexpr const char* kLogCategory = "rcon";
using Clock = std::chrono::steady_clock;
} // namespace

class NamedPipeSession : public IMessageServer::Session, public std::enable_shared_from_this<NamedPipeSession>
{
public:
    enum class State
    {
        Connecting,
        Reading,
        Writing,
        Answered,
        Closed
    };

    NamedPipeSession(int64_t id, std::string serverName, int fd, size_t replyLimit, pid_t peer)
        : mId(id), mServerName(std::move(serverName)), mFd(fd), mReplyLimit(replyLimit), mPeer(peer),
          mLastActivity(Clock::now())
    {
        mState.store(State::Reading);
    }
    ~NamedPipeSession() override { ClosePipe(); }

    bool Reply(const std::string& text) override
    {
        if (!mReplyRequested || mState.load() == State::Closed)
            return false;
        mReplyRequested = false;
        mSendBuffer = ComposeReply(mServerName, text);
        if (mSendBuffer.size() > mReplyLimit)
            mSendBuffer = ComposeReply(mServerName, Truncate(text));
        mState.store(State::Writing);
        return true;
    }
    bool CanReceive() override { return true; }
    std::string GetSourceName() override
    {
        std::lock_guard<std::mutex> lock(mSourceMutex);
        return mSourceName;
    }
    int64_t GetId() override { return mId; }

    State GetState() const { return mState.load(); }
    int Descriptor() const { return mFd; }
    pid_t Peer() const { return mPeer; }
    Clock::time_point LastActivity() const { return mLastActivity; }

    void ClosePipe()
    {
        if (mFd >= 0)
            platform::CloseDescriptor(mFd);
        mFd = -1;
        mState.store(State::Closed);
    }

    // Reads one waiting message and hands it to the handler.
    void ReadOne(const IMessageServer::MessageHandler& handler)
    {
        size_t size = 0;
        const platform::ReceiveStatus status = platform::ReceiveMessage(mFd, mReceiveBuffer,
                                                                        NamedPipeServer::kMaxRequestBytes, &size);
        switch (status)
        {
        case platform::ReceiveStatus::WouldBlock: return;
        case platform::ReceiveStatus::Closed:
        case platform::ReceiveStatus::Failed: ClosePipe(); return;
        case platform::ReceiveStatus::TooLarge:
            CLOG(kLogCategory, LogLevel::Warning, "request of ", size, " bytes refused, session ", mId, " closed");
            mSendBuffer = ComposeReply(mServerName, "Error: message too large (limit " +
                                                        std::to_string(NamedPipeServer::kMaxRequestBytes) + " bytes).");
            mCloseAfterWrite = true;
            mState.store(State::Writing);
            TrySend();
            return;
        case platform::ReceiveStatus::Message: break;
        }
        ProcessMessage(handler);
        mLastActivity = Clock::now();
        if (mState.load() == State::Writing)
            TrySend();
    }

    // Parses the message received and hands its body to the handler; a header that does not parse closes.
    void ProcessMessage(const IMessageServer::MessageHandler& handler)
    {
        std::istringstream message(mReceiveBuffer);
        std::string source;
        bool replyRequested = false;
        bool isNotification = false;
        if (!ParseHeader(message, source, replyRequested, isNotification))
        {
            mReceiveBuffer.clear();
            ClosePipe();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mSourceMutex);
            mSourceName = source;
        }
        mReplyRequested = replyRequested;
        if (handler)
            handler(shared_from_this(), ReadBody(message), replyRequested);
        mReplyRequested = false;
        mReceiveBuffer.clear();
    }

    // Writes the send buffer without waiting; a client that takes none of it for too long is closed.
    void TrySend()
    {
        switch (platform::SendMessage(mFd, mSendBuffer))
        {
        case platform::SendStatus::Sent:
            mSendBuffer.clear();
            mWriteStarted.reset();
            mLastActivity = Clock::now();
            if (mCloseAfterWrite)
                ClosePipe();
            else
                mState.store(State::Answered);
            return;
        case platform::SendStatus::WouldBlock:
            if (!mWriteStarted)
                mWriteStarted = Clock::now();
            return;
        case platform::SendStatus::Failed: ClosePipe(); return;
        }
    }

    bool SendTimedOut(Clock::time_point now) const
    {
        return mWriteStarted && now - *mWriteStarted > NamedPipeServer::kSendTimeLimit;
    }

    bool IdleFor(Clock::time_point now, std::chrono::milliseconds limit) const { return now - mLastActivity > limit; }

    void Notify(const std::string& text)
    {
        if (mState.load() != State::Answered)
            return;
        mSendBuffer = ComposeNotification(mServerName, text);
        mState.store(State::Writing);
        TrySend();
    }

private:
    // Cuts a reply at its last line feed below the limit and says so at its end.
    std::string Truncate(const std::string& text) const
    {
        const std::string marker = "\nError: reply truncated (limit " + std::to_string(mReplyLimit) + " bytes).";
        const size_t header = ComposeReply(mServerName, "").size();
        const size_t room = mReplyLimit > header + marker.size() ? mReplyLimit - header - marker.size() : 0;
        size_t cut = room;
        const size_t lineEnd = text.rfind('\n', room == 0 ? 0 : room - 1);
        if (lineEnd != std::string::npos && lineEnd < room)
            cut = lineEnd;
        return text.substr(0, cut) + marker;
    }

    const int64_t mId;
    const std::string mServerName;
    int mFd;
    const size_t mReplyLimit;
    const pid_t mPeer; // the client's process
    std::atomic<State> mState;
    std::mutex mSourceMutex;
    std::string mSourceName;
    bool mReplyRequested = false;
    bool mCloseAfterWrite = false;
    std::string mReceiveBuffer;
    std::string mSendBuffer;
    std::optional<Clock::time_point> mWriteStarted;
    Clock::time_point mLastActivity; // the last message read or written whole
};

NamedPipeServer::NamedPipeServer(std::string name)
    : IMessageServer(std::move(name)), mWake(std::make_unique<platform::WakeSignal>())
{
    mExpectedUid.store(::geteuid());
}

NamedPipeServer::~NamedPipeServer()
{
    Stop();
}

void NamedPipeServer::SetThreadName(const std::string& name)
{
    if (!IsRunning())
        mThreadName = name;
}

bool NamedPipeServer::Start(MessageHandler handler)
{
    if (IsRunning())
        return true;
    std::string error;
    auto listener = platform::LocalSocketListener::Listen(GetName(), error);
    if (!listener)
    {
        CLOG(kLogCategory, LogLevel::Error, "cannot listen for ", GetName(), ": ", error);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mSessionsMutex);
        mSessions.clear();
        mListener = std::move(listener);
    }
    mRunning.store(false);
    mStop.store(false);
    mHandler = std::move(handler);
    mSessionCounter = 0;
    mStarted.store(true);
    mThread = std::thread([this] { ServiceLoop(); });
    const auto deadline = Clock::now() + kStartWait;
    while (!mRunning.load() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return mRunning.load();
}

bool NamedPipeServer::IsRunning()
{
    return mStarted.load();
}

bool NamedPipeServer::Stop()
{
    mStop.store(true);
    mWake->Raise();
    if (mThread.joinable())
        mThread.join();
    mStarted.store(false);
    std::unique_ptr<platform::LocalSocketListener> listener;
    {
        std::lock_guard<std::mutex> lock(mSessionsMutex);
        listener = std::move(mListener);
    }
    return mRunning.exchange(false);
}

std::string NamedPipeServer::GetSocketPath()
{
    std::lock_guard<std::mutex> lock(mSessionsMutex);
    return mListener ? mListener->Path() : std::string();
}

void NamedPipeServer::Send(const std::shared_ptr<Session>& session, const std::string& text)
{
    if (!IsRunning() || !session)
        return;
    std::lock_guard<std::mutex> lock(mSendMutex);
    mSendQueue.push_back({session, text});
    mWake->Raise();
}

bool NamedPipeServer::HasPendingSends()
{
    std::lock_guard<std::mutex> lock(mSendMutex);
    return !mSendQueue.empty();
}

bool NamedPipeServer::IsAcceptingClients()
{
    std::lock_guard<std::mutex> lock(mSessionsMutex);
    // A full table makes room for a new client (see EvictForNewClient).
    return mListener != nullptr;
}

uint32_t NamedPipeServer::GetConnectedSessionCount()
{
    std::lock_guard<std::mutex> lock(mSessionsMutex);
    uint32_t count = 0;
    for (const auto& session : mSessions)
    {
        const auto state = session->GetState();
        if (state == NamedPipeSession::State::Reading || state == NamedPipeSession::State::Writing ||
            state == NamedPipeSession::State::Answered)
            ++count;
    }
    return count;
}

void NamedPipeServer::Post(const std::string& source, const std::string& text)
{
    if (!IsRunning())
        return;
    std::lock_guard<std::mutex> lock(mPostMutex);
    mPostQueue.emplace_back(source, text);
    mWake->Raise();
}

void NamedPipeServer::ServiceLoop()
{
    if (!mThreadName.empty())
        platform::SetNativeThreadName(mThreadName);
    mRunning.store(true);
    while (!mStop.load())
    {
        AcceptClients();
        ProcessSendQueue();
        ProcessPosts();
        ServeSessions();
    }
    ProcessSendQueue();
    std::lock_guard<std::mutex> lock(mSessionsMutex);
    mSessions.clear();
}

void NamedPipeServer::AcceptClients()
{
    for (;;)
    {
        const int fd = mListener->Accept();
        if (fd < 0)
            return;
        platform::PeerCredentials peer;
        if (!platform::GetPeerCredentials(fd, peer) || peer.uid != mExpectedUid.load())
        {
            CLOG(kLogCategory, LogLevel::Warning, "connection to ", GetName(), " from another user (uid ", peer.uid,
                 ") closed");
            platform::CloseDescriptor(fd);
            continue;
        }
        std::lock_guard<std::mutex> lock(mSessionsMutex);
        const size_t held = static_cast<size_t>(std::count_if(mSessions.begin(), mSessions.end(), [&](const auto& s) {
            return s->Peer() == peer.pid && s->GetState() != NamedPipeSession::State::Closed;
        }));
        if (held >= kMaxSessionsPerPeer)
        {
            CLOG(kLogCategory, LogLevel::Warning, "connection to ", GetName(), " from process ", peer.pid,
                 " closed: it holds ", held, " sessions already");
            platform::CloseDescriptor(fd);
            continue;
        }
        if (mSessions.size() >= kMaxSessions && !EvictForNewClient())
        {
            CLOG(kLogCategory, LogLevel::Warning, "connection to ", GetName(), " closed: ", kMaxSessions,
                 " sessions open");
            platform::CloseDescriptor(fd);
            continue;
        }
        // The system reports twice the buffer it grants for its own bookkeeping; some of it goes to headers.
        const size_t buffer = platform::SetSendBufferSize(fd, kSendBufferBytes);
        const size_t limit = std::min(kMaxReplyBytes, buffer > 2048 ? buffer - 1024 : size_t {1024});
        mSessions.push_back(std::make_shared<NamedPipeSession>(++mSessionCounter, GetName(), fd, limit, peer.pid));
    }
}

bool NamedPipeServer::EvictForNewClient()
{
    // The process holding the most sessions gives up its least recently active one, so a client with few
    // sessions keeps them while others hoard.
    std::map<pid_t, size_t> held;
    for (const auto& session : mSessions)
        if (session->GetState() != NamedPipeSession::State::Closed)
            ++held[session->Peer()];
    // A reply being written is not cut off while another session can go.
    const auto rank = [&](const NamedPipeSession& session) {
        return std::make_tuple(session.GetState() != NamedPipeSession::State::Writing, held[session.Peer()]);
    };
    std::shared_ptr<NamedPipeSession> victim;
    for (const auto& session : mSessions)
    {
        if (session->GetState() == NamedPipeSession::State::Closed)
        {
            victim = session;
            break;
        }
        if (!victim || rank(*session) > rank(*victim) ||
            (rank(*session) == rank(*victim) && session->LastActivity() < victim->LastActivity()))
            victim = session;
    }
    if (!victim)
        return false;
    if (victim->GetState() != NamedPipeSession::State::Closed)
        CLOG(kLogCategory, LogLevel::Info, "session ", victim->GetId(), " of ", GetName(), " (process ", victim->Peer(),
             ") closed to serve a new client: ", kMaxSessions, " sessions open");
    victim->ClosePipe();
    mSessions.erase(std::find(mSessions.begin(), mSessions.end(), victim));
    return true;
}

void NamedPipeServer::ProcessSendQueue()
{
    std::lock_guard<std::mutex> sendLock(mSendMutex);
    for (auto it = mSendQueue.begin(); it != mSendQueue.end();)
    {
        auto session = std::dynamic_pointer_cast<NamedPipeSession>(it->session.lock());
        if (!session || !session->CanReceive())
        {
            it = mSendQueue.erase(it);
            continue;
        }
        bool held = false;
        {
            std::lock_guard<std::mutex> lock(mSessionsMutex);
            held = std::find(mSessions.begin(), mSessions.end(), session) != mSessions.end();
        }
        const auto state = session->GetState();
        if (!held || state == NamedPipeSession::State::Closed)
        {
            it = mSendQueue.erase(it);
            continue;
        }
        if (state != NamedPipeSession::State::Answered)
        {
            ++it;
            continue;
        }
        session->Notify(it->text);
        it = mSendQueue.erase(it);
    }
}

void NamedPipeServer::ProcessPosts()
{
    std::deque<std::pair<std::string, std::string>> posts;
    {
        std::lock_guard<std::mutex> lock(mPostMutex);
        posts.swap(mPostQueue);
    }
    if (!mHandler)
        return;
    for (const auto& [source, text] : posts)
        mHandler(std::make_shared<DummySession>(source), text, false);
}

void NamedPipeServer::ServeSessions()
{
    std::vector<std::shared_ptr<NamedPipeSession>> sessions;
    {
        std::lock_guard<std::mutex> lock(mSessionsMutex);
        sessions = mSessions;
    }
    std::vector<platform::PollEntry> entries;
    entries.reserve(sessions.size() + 1);
    entries.push_back({mWake->Descriptor(), true, false});
    entries.push_back({mListener->Descriptor(), true, false});
    for (const auto& session : sessions)
    {
        const bool writing = session->GetState() == NamedPipeSession::State::Writing;
        entries.push_back({session->Descriptor(), !writing, writing});
    }
    platform::PollDescriptors(entries, kPollWait);
    mWake->Clear();

    const auto now = Clock::now();
    const std::chrono::milliseconds idleLimit = mIdleLimit.load();
    for (size_t i = 0; i < sessions.size() && !mStop.load(); ++i)
    {
        NamedPipeSession& session = *sessions[i];
        const platform::PollEntry& entry = entries[i + 2];
        const auto state = session.GetState();
        if (state == NamedPipeSession::State::Writing)
        {
            if (entry.writable)
                session.TrySend();
            else if (entry.hangup)
                session.ClosePipe();
            else if (session.SendTimedOut(now))
            {
                CLOG(kLogCategory, LogLevel::Warning, "session ", session.GetId(), " of ", GetName(),
                     " takes no reply; closed");
                session.ClosePipe();
            }
        }
        else if (state != NamedPipeSession::State::Closed)
        {
            if (entry.readable)
                session.ReadOne(mHandler);
            else if (entry.hangup)
                session.ClosePipe();
            else if (session.IdleFor(now, idleLimit))
            {
                CLOG(kLogCategory, LogLevel::Info, "session ", session.GetId(), " of ", GetName(), " idle for ",
                     idleLimit.count(), " ms; closed");
                session.ClosePipe();
            }
        }
    }

    std::lock_guard<std::mutex> lock(mSessionsMutex);
    mSessions.erase(std::remove_if(mSessions.begin(), mSessions.end(),
                                   [](const auto& s) { return s->GetState() == NamedPipeSession::State::Closed; }),
                    mSessions.end());
}
} // namespace Velmora::IPC
