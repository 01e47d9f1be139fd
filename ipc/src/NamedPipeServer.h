#pragma once
// The server end on a local socket of the user: one service thread serves every session, reads at most one
// message per session and pass, and never waits on a slow client for more than the send time limit.
#include "ipc/src/IMessageServer.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform
{
class LocalSocketListener;
class WakeSignal;
} // namespace platform

namespace Velmora::IPC
{
class NamedPipeSession;

class NamedPipeServer : public IMessageServer
{
public:
    static constexpr size_t kMaxSessions = 64;
    // Sessions one client process may hold at once; a connection beyond them is closed unserved.
    static constexpr size_t kMaxSessionsPerPeer = 16;
    static constexpr size_t kMaxRequestBytes = 65536;
    static constexpr size_t kMaxReplyBytes = 262144;
    static constexpr size_t kSendBufferBytes = 512 * 1024;
    static constexpr std::chrono::milliseconds kSendTimeLimit {2000};
    static constexpr std::chrono::milliseconds kPollWait {50};
    static constexpr std::chrono::milliseconds kStartWait {2000};
    // A session that sends nothing and has nothing to receive for this long is closed, so that idle clients
    // cannot hold every session. A client that connects while every session is held takes the place of the
    // least recently active session of the process holding the most.
    static constexpr std::chrono::milliseconds kIdleLimit {20000};

    explicit NamedPipeServer(std::string name);
    ~NamedPipeServer() override;

    void SetThreadName(const std::string& name) override;
    bool Start(MessageHandler handler) override;
    bool IsRunning() override;
    bool Stop() override;
    void Send(const std::shared_ptr<Session>& session, const std::string& text) override;
    bool HasPendingSends() override;
    bool IsAcceptingClients() override;
    uint32_t GetConnectedSessionCount() override;
    void Post(const std::string& source, const std::string& text) override;

    // The user id every peer must run under (the process's own by default).
    void SetExpectedPeerUid(uid_t uid) { mExpectedUid.store(uid); }
    // How long a session may stay idle before it is closed (kIdleLimit by default).
    void SetIdleLimit(std::chrono::milliseconds limit) { mIdleLimit.store(limit); }
    // The socket file the server listens on; empty when not listening.
    std::string GetSocketPath();

private:
    void ServiceLoop();
    void AcceptClients();
    // Closes one session to make room for a new client; false when none can go. Under the session-table lock.
    bool EvictForNewClient();
    void ProcessSendQueue();
    void ProcessPosts();
    void ServeSessions();

    std::string mThreadName;
    MessageHandler mHandler;
    std::unique_ptr<platform::LocalSocketListener> mListener;
    std::unique_ptr<platform::WakeSignal> mWake;

    std::mutex mSessionsMutex;
    std::vector<std::shared_ptr<NamedPipeSession>> mSessions;

    struct PendingSend
    {
        std::weak_ptr<Session> session;
        std::string text;
    };
    std::mutex mSendMutex;
    std::list<PendingSend> mSendQueue;

    std::mutex mPostMutex;
    std::deque<std::pair<std::string, std::string>> mPostQueue;

    std::atomic<bool> mStop {false};
    std::atomic<bool> mRunning {false};
    std::atomic<bool> mStarted {false};
    std::atomic<uid_t> mExpectedUid;
    std::atomic<std::chrono::milliseconds> mIdleLimit {kIdleLimit};
    std::thread mThread;
    int64_t mSessionCounter = 0;
};
} // namespace Velmora::IPC
