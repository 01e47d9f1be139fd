#include "ipc/src/NamedPipeClient.h"

#include "ipc/src/MessageFormat.h"
#include "platform/LocalMessageSocket.h"

#include <sstream>
#include <vector>

namespace Velmora::IPC
{
namespace
{
using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kIdleWait {10};
} // namespace

NamedPipeClient::NamedPipeClient(std::string name, std::string serverName, NotificationHandler handler,
                                 uint32_t timeoutMs, bool connectNow)
    : IMessageClient(std::move(name), std::move(serverName)), mTimeoutMs(timeoutMs), mHandler(std::move(handler)),
      mWake(std::make_unique<platform::WakeSignal>())
{
    mThread = std::thread([this] { ClientLoop(); });
    if (connectNow)
        EnsureConnected();
}

NamedPipeClient::~NamedPipeClient()
{
    mStop.store(true);
    mWake->Raise();
    std::optional<std::future<IPCErrorCode>> future;
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        future.swap(mFuture);
    }
    if (future && future->valid())
        future->wait();
    mRequestFree.notify_all();
    if (mThread.joinable())
        mThread.join();
    std::lock_guard<std::mutex> io(mIoMutex);
    ClosePipe();
}

IPCErrorCode NamedPipeClient::OpenPipe()
{
    ClosePipe();
    std::string error;
    const int fd = platform::ConnectLocalSocket(GetServerName(), error);
    if (fd < 0)
        return IPCErrorCode(2);
    mFd = fd;
    mWake->Raise();
    return IPCErrorCode(0);
}

void NamedPipeClient::ClosePipe()
{
    platform::CloseDescriptor(mFd);
    mFd = -1;
}

IPCErrorCode NamedPipeClient::Connect()
{
    std::lock_guard<std::mutex> io(mIoMutex);
    return OpenPipe();
}

ConnectResult NamedPipeClient::EnsureConnected()
{
    std::lock_guard<std::mutex> io(mIoMutex);
    if (mFd >= 0)
    {
        std::vector<platform::PollEntry> entries {{mFd, false, false}};
        if (platform::PollDescriptors(entries, std::chrono::milliseconds(0)) >= 0 && !entries[0].hangup)
            return {IPCErrorCode(0), false};
    }
    return {OpenPipe(), true};
}

bool NamedPipeClient::HasOutstanding()
{
    std::lock_guard<std::mutex> lock(mRequestMutex);
    return mFuture.has_value();
}

bool NamedPipeClient::SubmitRequest(const std::string& body, bool wantReply)
{
    std::unique_lock<std::mutex> lock(mRequestMutex);
    if (mTimeoutMs > 0)
    {
        if (!mRequestFree.wait_for(lock, std::chrono::milliseconds(mTimeoutMs), [this] { return !mFuture; }))
            return false;
    }
    else if (mFuture)
        return false;
    mPromise = std::promise<IPCErrorCode>();
    mFuture = mPromise.get_future();
    {
        std::lock_guard<std::mutex> io(mIoMutex);
        mRequestSource = GetName();
        mRequestBody = body;
        mRequestWantsReply = wantReply;
        mRequestSince = Clock::now();
        mRequestPending.store(true);
    }
    mWake->Raise();
    return true;
}

IPCErrorCode NamedPipeClient::SendWithoutReply(const std::string& body, bool connectFirst)
{
    if (HasOutstanding())
        return IPCErrorCode(4);
    if (connectFirst)
        if (const ConnectResult connected = EnsureConnected(); connected.error.code != 0)
            return connected.error;
    if (!SubmitRequest(body, false))
        return IPCErrorCode(4);
    std::future<IPCErrorCode> future;
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        future = std::move(*mFuture);
    }
    const IPCErrorCode result = future.get();
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        mFuture.reset();
    }
    mRequestFree.notify_all();
    return result;
}

IPCErrorCode NamedPipeClient::SendRequest(const std::string& body, bool connectFirst)
{
    if (HasOutstanding())
        return IPCErrorCode(4);
    if (connectFirst)
        if (const ConnectResult connected = EnsureConnected(); connected.error.code != 0)
            return connected.error;
    return IPCErrorCode(SubmitRequest(body, true) ? 0 : 4);
}

IPCErrorCode NamedPipeClient::GetReply(std::string* replyText)
{
    std::future<IPCErrorCode> future;
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        if (!mFuture)
            return IPCErrorCode(5);
        future = std::move(*mFuture);
    }
    const IPCErrorCode result = future.get();
    if (replyText != nullptr)
    {
        std::lock_guard<std::mutex> io(mIoMutex);
        *replyText = result.code == 0 ? mReplyText : std::string();
    }
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        mFuture.reset();
    }
    mRequestFree.notify_all();
    return result;
}

int NamedPipeClient::RemainingMs(Clock::time_point start) const
{
    if (mTimeoutMs == 0)
        return -1;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return spent >= mTimeoutMs ? 0 : static_cast<int>(mTimeoutMs - spent);
}

IPCErrorCode NamedPipeClient::WriteMessage(const std::string& body, bool wantReply)
{
    const std::string message = ComposeRequest(mRequestSource, body, wantReply);
    const auto start = Clock::now();
    for (;;)
    {
        switch (platform::SendMessage(mFd, message))
        {
        case platform::SendStatus::Sent: return IPCErrorCode(0);
        case platform::SendStatus::Failed: ClosePipe(); return IPCErrorCode(2);
        case platform::SendStatus::WouldBlock: break;
        }
        const int remaining = RemainingMs(start);
        if (remaining == 0)
        {
            ClosePipe();
            return IPCErrorCode(3);
        }
        std::vector<platform::PollEntry> entries {{mFd, false, true}};
        platform::PollDescriptors(entries, std::chrono::milliseconds(remaining < 0 ? 1000 : remaining));
        if (entries[0].hangup && !entries[0].writable)
        {
            ClosePipe();
            return IPCErrorCode(2);
        }
    }
}

IPCErrorCode NamedPipeClient::ReadMessage(std::string& body, bool& isNotification)
{
    const auto start = Clock::now();
    std::string message;
    for (;;)
    {
        const platform::ReceiveStatus status = platform::ReceiveMessage(mFd, message, kMaxReplyBytes);
        if (status == platform::ReceiveStatus::Message)
            break;
        if (status == platform::ReceiveStatus::TooLarge)
            return IPCErrorCode(1);
        if (status == platform::ReceiveStatus::Closed || status == platform::ReceiveStatus::Failed)
        {
            ClosePipe();
            return IPCErrorCode(2);
        }
        const int remaining = RemainingMs(start);
        if (remaining == 0)
        {
            ClosePipe();
            return IPCErrorCode(3);
        }
        std::vector<platform::PollEntry> entries {{mFd, true, false}};
        platform::PollDescriptors(entries, std::chrono::milliseconds(remaining < 0 ? 1000 : remaining));
    }
    std::istringstream stream(message);
    std::string source;
    bool replyRequested = false;
    if (!ParseHeader(stream, source, replyRequested, isNotification))
        return IPCErrorCode(6);
    body = ReadBody(stream);
    return IPCErrorCode(0);
}

IPCErrorCode NamedPipeClient::RequestWithReply(const std::string& body)
{
    mReplyText.clear();
    if (IPCErrorCode written = WriteMessage(body, true); written.code != 0)
        return written;
    for (;;)
    {
        std::string text;
        bool isNotification = false;
        if (IPCErrorCode read = ReadMessage(text, isNotification); read.code != 0)
            return read;
        if (!isNotification)
        {
            mReplyText = std::move(text);
            return IPCErrorCode(0);
        }
        if (mHandler)
            mHandler(text);
    }
}

void NamedPipeClient::ReadUnsolicited()
{
    std::string message;
    const platform::ReceiveStatus status = platform::ReceiveMessage(mFd, message, kMaxReplyBytes);
    if (status == platform::ReceiveStatus::Closed || status == platform::ReceiveStatus::Failed)
    {
        ClosePipe();
        return;
    }
    if (status != platform::ReceiveStatus::Message)
        return;
    DeliverUnsolicited(message);
}

// A message that arrived while no request runs goes to the handler whatever its keyword.
void NamedPipeClient::DeliverUnsolicited(const std::string& message)
{
    std::istringstream stream(message);
    std::string source;
    bool replyRequested = false;
    bool isNotification = false;
    if (ParseHeader(stream, source, replyRequested, isNotification) && mHandler)
        mHandler(ReadBody(stream));
}

void NamedPipeClient::ClientLoop()
{
    while (!mStop.load())
    {
        std::unique_lock<std::mutex> io(mIoMutex);
        if (mRequestPending.load() && mFd >= 0)
        {
            mRequestPending.store(false);
            const IPCErrorCode result = mRequestWantsReply ? RequestWithReply(mRequestBody)
                                                           : WriteMessage(mRequestBody, false);
            mPromise.set_value(result);
            continue;
        }
        // Requests wait while no connection is open; the loop never opens one itself. A request whose pipe was
        // closed before it went out (a server refusing the peer) fails once its time-out has passed, so the
        // caller waiting for its reply never waits for ever.
        if (mRequestPending.load() && mFd < 0 && mTimeoutMs > 0 && RemainingMs(mRequestSince) == 0)
        {
            mRequestPending.store(false);
            mPromise.set_value(IPCErrorCode(3));
            continue;
        }
        std::vector<platform::PollEntry> entries {{mWake->Descriptor(), true, false}};
        if (mFd >= 0)
            entries.push_back({mFd, true, false});
        io.unlock();
        platform::PollDescriptors(entries, kIdleWait);
        mWake->Clear();
        io.lock();
        if (entries.size() > 1 && mFd == entries[1].fd && (entries[1].readable || entries[1].hangup) &&
            !mRequestPending.load())
            ReadUnsolicited();
    }
    std::lock_guard<std::mutex> io(mIoMutex);
    if (mRequestPending.exchange(false))
        mPromise.set_value(IPCErrorCode(4));
}
} // namespace Velmora::IPC
