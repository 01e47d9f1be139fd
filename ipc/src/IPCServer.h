#pragma once
// The server facade: forwards every operation to its own local-socket server of the same name.
#include "ipc/src/IMessageServer.h"

#include <memory>

namespace Velmora::IPC
{
class NamedPipeServer;

class IPCServer : public IMessageServer
{
public:
    explicit IPCServer(std::string name);
    ~IPCServer() override;

    void SetThreadName(const std::string& name) override;
    bool Start(MessageHandler handler) override;
    bool IsRunning() override;
    bool Stop() override;
    void Send(const std::shared_ptr<Session>& session, const std::string& text) override;
    bool HasPendingSends() override;
    bool IsAcceptingClients() override;
    uint32_t GetConnectedSessionCount() override;
    void Post(const std::string& source, const std::string& text) override;

    NamedPipeServer& GetServer() { return *mServer; }

private:
    std::unique_ptr<NamedPipeServer> mServer;
};
} // namespace Velmora::IPC
