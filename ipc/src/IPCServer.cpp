/*
 * Hands each server call to an owned socket server and stops that server on destruction.
 */
#include "ipc/src/IPCServer.h"

#include "ipc/src/NamedPipeServer.h"

namespace Velmora::IPC
{
// The name is copied twice, so the base and the inner server each hold their own.
IPCServer::IPCServer(std::string name) : IMessageServer(name), mServer(std::make_unique<NamedPipeServer>(name)) {}

// Stops the service before the inner server is destroyed. The body also has to stand here, where
// that server's type is complete.
IPCServer::~IPCServer()
{
    mServer->Stop();
}

void IPCServer::SetThreadName(const std::string& name)
{
    mServer->SetThreadName(name);
}
bool IPCServer::Start(MessageHandler handler)
{
    return mServer->Start(std::move(handler));
}
bool IPCServer::IsRunning()
{
    return mServer->IsRunning();
}
bool IPCServer::Stop()
{
    return mServer->Stop();
}
void IPCServer::Send(const std::shared_ptr<Session>& session, const std::string& text)
{
    mServer->Send(session, text);
}
bool IPCServer::HasPendingSends()
{
    return mServer->HasPendingSends();
}
bool IPCServer::IsAcceptingClients()
{
    return mServer->IsAcceptingClients();
}
uint32_t IPCServer::GetConnectedSessionCount()
{
    return mServer->GetConnectedSessionCount();
}
void IPCServer::Post(const std::string& source, const std::string& text)
{
    mServer->Post(source, text);
}
} // namespace Velmora::IPC
