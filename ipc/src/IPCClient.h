#pragma once
// The client facade: talks to the library's default server through its own local-socket client.
#include "ipc/src/IMessageClient.h"

#include <memory>

namespace Velmora::IPC
{
class NamedPipeClient;

class IPCClient : public IMessageClient
{
public:
    static constexpr uint32_t kTimeoutMs = 15000;

    IPCClient(std::string name, NotificationHandler handler);
    ~IPCClient() override;

    void SetName(const std::string& name) override;
    IPCErrorCode SendWithoutReply(const std::string& body, bool connectFirst) override;
    IPCErrorCode SendRequest(const std::string& body, bool connectFirst) override;
    IPCErrorCode GetReply(std::string* replyText) override;
    ConnectResult EnsureConnected() override;
    IPCErrorCode Connect() override;

private:
    std::unique_ptr<NamedPipeClient> mClient;
};
} // namespace Velmora::IPC
