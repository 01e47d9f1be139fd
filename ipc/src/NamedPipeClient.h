#pragma once
// The client end on the server's local socket; a worker thread does every read and write once connected.
#include "ipc/src/IMessageClient.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace platform
{
class WakeSignal;
}

namespace Velmora::IPC
{
class NamedPipeClient : public IMessageClient
{
public:
    static constexpr size_t kMaxReplyBytes = 1024 * 1024;

    NamedPipeClient(std::string name, std::string serverName, NotificationHandler handler, uint32_t timeoutMs,
                    bool connectNow);
    ~NamedPipeClient() override;

    IPCErrorCode SendWithoutReply(const std::string& body, bool connectFirst) override;
    IPCErrorCode SendRequest(const std::string& body, bool connectFirst) override;
    IPCErrorCode GetReply(std::string* replyText) override;
    ConnectResult EnsureConnected() override;
    IPCErrorCode Connect() override;

private:
    IPCErrorCode OpenPipe();
    void ClosePipe();
    bool SubmitRequest(const std::string& body, bool wantReply);
    bool HasOutstanding();
    void ClientLoop();
    IPCErrorCode WriteMessage(const std::string& body, bool wantReply);
    IPCErrorCode ReadMessage(std::string& body, bool& isNotification);
    IPCErrorCode RequestWithReply(const std::string& body);
    void ReadUnsolicited();
    void DeliverUnsolicited(const std::string& message);
    int RemainingMs(std::chrono::steady_clock::time_point start) const;

    std::mutex mIoMutex;
    int mFd = -1;
    std::string mReplyText;
    const uint32_t mTimeoutMs;
    NotificationHandler mHandler;

    std::string mRequestSource;
    std::string mRequestBody;
    bool mRequestWantsReply = false;
    // When the pending request was handed over; one that waits for a pipe longer than the time-out fails.
    std::chrono::steady_clock::time_point mRequestSince;
    std::atomic<bool> mRequestPending {false};
    std::atomic<bool> mStop {false};

    std::mutex mRequestMutex;
    std::condition_variable mRequestFree;
    std::promise<IPCErrorCode> mPromise;
    std::optional<std::future<IPCErrorCode>> mFuture;

    std::unique_ptr<platform::WakeSignal> mWake;
    std::thread mThread;
};
} // namespace Velmora::IPC
