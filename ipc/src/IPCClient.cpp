/*
 * Passes client calls on to an owned socket client for the default server, connecting first when
 * the caller asks for it. SendRequest and GetReply are separate steps, so the reply is fetched by
 * a second call.
 */
#include "ipc/src/IPCClient.h"

#include "ipc/src/MessageFormat.h"
#include "ipc/src/NamedPipeClient.h"

namespace Velmora::IPC
{
IPCClient::IPCClient(std::string name, NotificationHandler handler)
    : IMessageClient(name, kDefaultServerName),
      mClient(std::make_unique<NamedPipeClient>(name, kDefaultServerName, std::move(handler), kTimeoutMs, false))
{
}

// Defined here because deleting the inner client needs its complete type, which the header only
// declares.
IPCClient::~IPCClient() = default;

// Only this facade's copy changes; requests keep the name given at construction.
void IPCClient::SetName(const std::string& name)
{
    IMessageClient::SetName(name);
}

IPCErrorCode IPCClient::SendWithoutReply(const std::string& body, bool connectFirst)
{
    // A failed connection returns its own error and the body is not sent. The inner call gets
    // false because connecting was already dealt with here.
    if (connectFirst)
        if (const ConnectResult connected = EnsureConnected(); connected.error.code != 0)
            return connected.error;
    return mClient->SendWithoutReply(body, false);
}

IPCErrorCode IPCClient::SendRequest(const std::string& body, bool connectFirst)
{
    if (connectFirst)
        if (const ConnectResult connected = EnsureConnected(); connected.error.code != 0)
            return connected.error;
    return mClient->SendRequest(body, false);
}

IPCErrorCode IPCClient::GetReply(std::string* replyText)
{
    return mClient->GetReply(replyText);
}
ConnectResult IPCClient::EnsureConnected()
{
    return mClient->EnsureConnected();
}
IPCErrorCode IPCClient::Connect()
{
    return mClient->Connect();
}
} // namespace Velmora::IPC
