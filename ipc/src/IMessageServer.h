#pragma once
// A server of short text messages from local clients of the same user.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Velmora::IPC
{
class IMessageServer
{
public:
    // One peer of a server.
    class Session
    {
    public:
        virtual ~Session() = default;
        // Answers the request being handled; only inside the handler, and only when a reply was asked for.
        virtual bool Reply(const std::string& text) = 0;
        virtual bool CanReceive() = 0;
        virtual std::string GetSourceName() = 0;
        virtual int64_t GetId() = 0;
    };

    // Stands for a message handed in with Post.
    class DummySession : public Session
    {
    public:
        explicit DummySession(std::string source) : mSource(std::move(source)) {}
        bool Reply(const std::string&) override { return false; }
        bool CanReceive() override { return false; }
        std::string GetSourceName() override { return mSource; }
        int64_t GetId() override { return -1; }

    private:
        std::string mSource;
    };

    // Called on the server's service thread with the session, the body and whether a reply is awaited.
    using MessageHandler =
        std::function<void(const std::shared_ptr<Session>& session, const std::string& body, bool replyRequested)>;

    explicit IMessageServer(std::string name) : mName(std::move(name)) {}
    virtual ~IMessageServer() = default;
    IMessageServer(const IMessageServer&) = delete;
    IMessageServer& operator=(const IMessageServer&) = delete;

    virtual void SetThreadName(const std::string&) {}
    virtual bool Start(MessageHandler handler) = 0;
    virtual bool IsRunning() = 0;
    virtual bool Stop() = 0;
    // Queues a notification for a session; it goes out once the session has been answered.
    virtual void Send(const std::shared_ptr<Session>& session, const std::string& text) = 0;
    virtual bool HasPendingSends() = 0;
    virtual bool IsAcceptingClients() = 0;
    virtual uint32_t GetConnectedSessionCount() = 0;
    // Hands the handler a message as if from a session that cannot receive.
    virtual void Post(const std::string& source, const std::string& text) = 0;

    const std::string& GetName() const { return mName; }

private:
    std::string mName;
};
} // namespace Velmora::IPC
