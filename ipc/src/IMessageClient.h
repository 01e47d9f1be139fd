#pragma once
// The client end: requests to a server, one at a time, and the notifications it pushes.
#include <cstdint>
#include <functional>
#include <string>

namespace Velmora::IPC
{
// 0 success; 1 a message that could not be collected; 2 no connection, or a write or read failed; 3 time-out;
// 4 a request still outstanding (or never run); 5 no request to answer; 6 a reply whose header did not parse.
struct IPCErrorCode
{
    IPCErrorCode() = default;
    explicit IPCErrorCode(int32_t value) : code(value) {}
    virtual ~IPCErrorCode() = default;
    int32_t code = 0;
    std::string message;
};

struct ConnectResult
{
    IPCErrorCode error;
    bool opened = false;
};

using NotificationHandler = std::function<void(const std::string& body)>;

class IMessageClient
{
public:
    IMessageClient(std::string name, std::string serverName)
        : mName(std::move(name)), mServerName(std::move(serverName))
    {
    }
    virtual ~IMessageClient() = default;
    IMessageClient(const IMessageClient&) = delete;
    IMessageClient& operator=(const IMessageClient&) = delete;

    virtual void SetName(const std::string& name) { mName = name; }
    virtual IPCErrorCode SendWithoutReply(const std::string& body, bool connectFirst) = 0;
    virtual IPCErrorCode SendRequest(const std::string& body, bool connectFirst) = 0;
    virtual IPCErrorCode GetReply(std::string* replyText) = 0;
    virtual ConnectResult EnsureConnected() = 0;
    virtual IPCErrorCode Connect() = 0;

    const std::string& GetName() const { return mName; }
    const std::string& GetServerName() const { return mServerName; }

private:
    std::string mName;
    std::string mServerName;
};
} // namespace Velmora::IPC
