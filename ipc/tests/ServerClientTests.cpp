#include "ipc/src/IPCClient.h"
#include "ipc/src/IPCServer.h"
#include "ipc/src/MessageFormat.h"
#include "ipc/src/NamedPipeClient.h"
#include "ipc/src/NamedPipeServer.h"
#include "platform/LocalMessageSocket.h"
#include "platform/ThreadInfo.h"
#include "testkit/LogCapture.h"
#include "testkit/PrivateRuntimeDir.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace Velmora::IPC;
using namespace std::chrono_literals;

namespace
{
constexpr const char* kName = "Test.control";

struct Seen
{
    std::mutex mutex;
    std::vector<std::string> bodies;
    std::vector<std::string> sources;
    std::vector<bool> replies;
    std::vector<int64_t> ids;
};

// An echoing server that remembers what its handler saw.
struct EchoServer
{
    explicit EchoServer(const std::string& name = kName) : server(name) {}
    bool Start()
    {
        return server.Start(
            [this](const std::shared_ptr<IMessageServer::Session>& session, const std::string& body, bool reply) {
                {
                    std::lock_guard<std::mutex> lock(seen.mutex);
                    seen.bodies.push_back(body);
                    seen.sources.push_back(session->GetSourceName());
                    seen.replies.push_back(reply);
                    seen.ids.push_back(session->GetId());
                }
                if (body.rfind("big:", 0) == 0)
                {
                    std::string text;
                    while (text.size() < 300000)
                        text += "line of a long listing\n";
                    replyResult = session->Reply(text);
                }
                else
                    replyResult = session->Reply("echo:" + body);
            });
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(seen.mutex);
        return seen.bodies.size();
    }
    Seen seen;
    std::atomic<bool> replyResult {false};
    NamedPipeServer server;
};

std::string Request(NamedPipeClient& client, const std::string& body, int32_t* code = nullptr)
{
    std::string reply;
    IPCErrorCode result = client.SendRequest(body, false);
    if (result.code == 0)
        result = client.GetReply(&reply);
    if (code != nullptr)
        *code = result.code;
    return reply;
}

int RawConnect(const std::string& name = kName)
{
    std::string error;
    return platform::ConnectLocalSocket(name, error);
}

// Waits for one message on a raw socket; empty when it closed or nothing came in time.
platform::ReceiveStatus RawReceive(int fd, std::string& out, std::chrono::milliseconds wait = 3000ms)
{
    std::vector<platform::PollEntry> entries {{fd, true, false}};
    platform::PollDescriptors(entries, wait);
    return platform::ReceiveMessage(fd, out, 1 << 20);
}
} // namespace

TEST(NamedPipeServer, RequestReachesHandlerAndReplyIsExact)
{
    testkit::PrivateRuntimeDir runtime;
    EchoServer echo;
    ASSERT_TRUE(echo.Start());
    EXPECT_TRUE(echo.server.Start(nullptr)); // a second start keeps the running loop

    const std::string path = echo.server.GetSocketPath();
    EXPECT_EQ(path, runtime.Path().string() + "/Velmora." + kName);
    struct stat st
    {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const int fd = RawConnect();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(platform::SendMessage(fd, ComposeRequest("tester", "help", true)), platform::SendStatus::Sent);
    std::string reply;
    ASSERT_EQ(RawReceive(fd, reply), platform::ReceiveStatus::Message);
    EXPECT_EQ(reply, std::string("source:") + kName + "\nmessage:echo:help");
    {
        std::lock_guard<std::mutex> lock(echo.seen.mutex);
        EXPECT_EQ(echo.seen.sources.at(0), "tester");
        EXPECT_TRUE(echo.seen.replies.at(0));
        EXPECT_EQ(echo.seen.ids.at(0), 1);
    }

    // A notification keyword counts as a request without reply: nothing is written back.
    ASSERT_EQ(platform::SendMessage(fd, "source:tester\nnotif:quiet"), platform::SendStatus::Sent);
    EXPECT_EQ(RawReceive(fd, reply, 200ms), platform::ReceiveStatus::WouldBlock);
    EXPECT_FALSE(echo.replyResult.load());
    platform::CloseDescriptor(fd);

    EXPECT_TRUE(echo.server.Stop());
    EXPECT_FALSE(echo.server.Stop());
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A server never started stops with false; its loop runs under the name given before the start, and a name
// given while it runs changes nothing.
TEST(NamedPipeServer, StopWithoutStartAndTheLoopsThreadName)
{
    testkit::PrivateRuntimeDir runtime;
    NamedPipeServer server(kName);
    EXPECT_FALSE(server.IsRunning());
    EXPECT_FALSE(server.Stop());
    server.SetThreadName("ipc-first");
    std::mutex mutex;
    std::vector<std::string> names;
    ASSERT_TRUE(server.Start([&](const std::shared_ptr<IMessageServer::Session>& session, const std::string&, bool) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            names.push_back(platform::NativeThreadName());
        }
        session->Reply("ok");
    }));
    server.SetThreadName("ipc-second");
    NamedPipeClient client("tester", kName, nullptr, 3000, true);
    EXPECT_EQ(Request(client, "a"), "ok");
    server.Stop();
    server.SetThreadName("ipc-third");
    ASSERT_TRUE(server.Start([&](const std::shared_ptr<IMessageServer::Session>& session, const std::string&, bool) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            names.push_back(platform::NativeThreadName());
        }
        session->Reply("ok");
    }));
    ASSERT_EQ(client.Connect().code, 0);
    EXPECT_EQ(Request(client, "b"), "ok");
    EXPECT_TRUE(server.Stop());
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(names, (std::vector<std::string> {"ipc-first", "ipc-third"}));
}

TEST(NamedPipeServer, BadHeadersAndOversizedRequestsCloseTheSession)
{
    testkit::PrivateRuntimeDir runtime;
    EchoServer echo;
    ASSERT_TRUE(echo.Start());

    for (const std::string& bad : {std::string("garbage"), std::string("source:x\nreply:7\nmessage:y")})
    {
        const int fd = RawConnect();
        ASSERT_GE(fd, 0);
        ASSERT_EQ(platform::SendMessage(fd, bad), platform::SendStatus::Sent);
        std::string out;
        EXPECT_EQ(RawReceive(fd, out), platform::ReceiveStatus::Closed) << bad;
        platform::CloseDescriptor(fd);
    }

    const int fd = RawConnect();
    ASSERT_GE(fd, 0);
    std::string huge = ComposeRequest("tester", "help" + std::string(70000, ' '), true);
    ASSERT_EQ(platform::SendMessage(fd, huge), platform::SendStatus::Sent);
    std::string out;
    ASSERT_EQ(RawReceive(fd, out), platform::ReceiveStatus::Message);
    EXPECT_EQ(out, std::string("source:") + kName + "\nmessage:Error: message too large (limit 65536 bytes).");
    EXPECT_EQ(RawReceive(fd, out), platform::ReceiveStatus::Closed);
    platform::CloseDescriptor(fd);
    EXPECT_EQ(echo.Count(), 0u);

    // A 3000-byte request arrives whole.
    NamedPipeClient client("tester", kName, nullptr, 5000, true);
    const std::string body(3000, 'x');
    EXPECT_EQ(Request(client, body), "echo:" + body);
}

TEST(NamedPipeServer, LongRepliesAreCutAtALineWithTheMarker)
{
    testkit::PrivateRuntimeDir runtime;
    EchoServer echo;
    ASSERT_TRUE(echo.Start());
    NamedPipeClient client("tester", kName, nullptr, 5000, true);
    const std::string reply = Request(client, "big:");
    const std::string marker = "\nError: reply truncated (limit 262144 bytes).";
    ASSERT_GT(reply.size(), marker.size());
    EXPECT_LE(reply.size() + std::string("source:Test.control\nmessage:").size(), 262144u);
    EXPECT_EQ(reply.substr(reply.size() - marker.size()), marker);
    const std::string kept = reply.substr(0, reply.size() - marker.size());
    EXPECT_EQ(kept.substr(kept.size() - 22), "line of a long listing");
}

TEST(NamedPipeServer, PeersOfAnotherUserAreClosedUnserved)
{
    testkit::PrivateRuntimeDir runtime;
    testkit::LogCapture log("rcon debug\n");
    EchoServer echo;
    echo.server.SetExpectedPeerUid(::geteuid() + 1);
    ASSERT_TRUE(echo.Start());
    NamedPipeClient client("tester", kName, nullptr, 3000, true);
    int32_t code = 0;
    Request(client, "help", &code);
    // Closed while the request waited for its reply (2), or before it went out, failing at its time-out (3).
    EXPECT_TRUE(code == 2 || code == 3) << code;
    EXPECT_EQ(echo.Count(), 0u);
    bool logged = false;
    for (const auto& line : log.Lines())
        logged = logged || line.message.find("from another user") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(NamedPipeServer, ARequestWhosePipeClosedBeforeItWentOutFailsAtItsTimeOut)
{
    testkit::PrivateRuntimeDir runtime;
    EchoServer echo;
    echo.server.SetExpectedPeerUid(::geteuid() + 1);
    ASSERT_TRUE(echo.Start());
    NamedPipeClient client("tester", kName, nullptr, 300, true);
    // The server refuses the peer; the client's loop sees its pipe close long before the request comes.
    std::this_thread::sleep_for(500ms);
    int32_t code = 0;
    Request(client, "help", &code);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(echo.Count(), 0u);
}

TEST(NamedPipeServer, UnsafeSocketFoldersGiveNoSocket)
{
    testkit::TempDir temp;
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = oldRuntime ? oldRuntime : "";
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", temp.Path().c_str(), 1);
    const std::string fallback = temp.Path().string() + "/velmora-" + std::to_string(::geteuid());

    struct Case
    {
        const char* what;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"open folder",
         [&] {
             std::filesystem::create_directory(fallback);
             ::chmod(fallback.c_str(), 0755);
         }},
        {"symbolic link",
         [&] {
             std::filesystem::create_directory(temp.Path() / "elsewhere");
             ::chmod((temp.Path() / "elsewhere").c_str(), 0700);
             std::filesystem::create_directory_symlink(temp.Path() / "elsewhere", fallback);
         }},
    };
    for (const Case& c : cases)
    {
        std::filesystem::remove_all(fallback);
        c.prepare();
        testkit::LogCapture log("rcon debug\n");
        NamedPipeServer server(kName);
        EXPECT_FALSE(server.Start(nullptr)) << c.what;
        EXPECT_TRUE(server.GetSocketPath().empty()) << c.what;
        bool logged = false;
        for (const auto& line : log.Lines())
            logged = logged || line.message.find("cannot listen") != std::string::npos;
        EXPECT_TRUE(logged) << c.what;
        EXPECT_FALSE(std::filesystem::exists(temp.Path() / "elsewhere" / "Velmora.Test.control")) << c.what;
    }

    // A fresh fallback folder is made private and used.
    std::filesystem::remove_all(fallback);
    {
        NamedPipeServer server(kName);
        EXPECT_TRUE(server.Start(nullptr));
        EXPECT_EQ(server.GetSocketPath(), fallback + "/Velmora.Test.control");
        struct stat st
        {};
        ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }

    if (oldRuntime)
        ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    if (oldTmp)
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST(NamedPipeServer, ANewServerReplacesTheOldSocketAndTheOldOneLeavesItInPlace)
{
    testkit::PrivateRuntimeDir runtime;
    EchoServer first;
    ASSERT_TRUE(first.Start());
    NamedPipeClient oldClient("old", kName, nullptr, 3000, true);
    EXPECT_EQ(Request(oldClient, "a"), "echo:a");

    EchoServer second;
    ASSERT_TRUE(second.Start());
    EXPECT_EQ(Request(oldClient, "b"), "echo:b"); // the old server keeps its sessions
    first.server.Stop();
    EXPECT_TRUE(std::filesystem::exists(second.server.GetSocketPath()));
    NamedPipeClient newClient("new", kName, nullptr, 3000, true);
    EXPECT_EQ(Request(newClient, "c"), "echo:c");
    EXPECT_EQ(second.Count(), 1u);
}

TEST(NamedPipeServer, PostsReachTheHandlerAsDummySessions)
{
    testkit::PrivateRuntimeDir runtime;
    NamedPipeServer server(kName);
    std::promise<std::tuple<std::string, int64_t, bool, bool, bool>> seen;
    ASSERT_TRUE(
        server.Start([&](const std::shared_ptr<IMessageServer::Session>& session, const std::string& body, bool reply) {
            seen.set_value({session->GetSourceName() + "/" + body, session->GetId(), session->CanReceive(), reply,
                            session->Reply("x")});
        }));
    server.Post("local", "x");
    auto future = seen.get_future();
    ASSERT_EQ(future.wait_for(2s), std::future_status::ready);
    const auto [text, id, canReceive, reply, replied] = future.get();
    EXPECT_EQ(text, "local/x");
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(canReceive);
    EXPECT_FALSE(reply);
    EXPECT_FALSE(replied);
}

TEST(NamedPipeServer, SendsWaitUntilTheSessionHasBeenAnswered)
{
    testkit::PrivateRuntimeDir runtime;
    NamedPipeServer server(kName);
    std::mutex mutex;
    std::shared_ptr<IMessageServer::Session> last;
    ASSERT_TRUE(
        server.Start([&](const std::shared_ptr<IMessageServer::Session>& session, const std::string& body, bool) {
            std::lock_guard<std::mutex> lock(mutex);
            last = session;
            session->Reply("r:" + body);
        }));
    const int fd = RawConnect();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(platform::SendMessage(fd, ComposeRequest("t", "quiet", false)), platform::SendStatus::Sent);
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < deadline)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (last)
            break;
    }
    std::shared_ptr<IMessageServer::Session> session;
    {
        std::lock_guard<std::mutex> lock(mutex);
        session = last;
    }
    ASSERT_TRUE(session);
    server.Send(session, "news");
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(server.HasPendingSends());

    ASSERT_EQ(platform::SendMessage(fd, ComposeRequest("t", "ask", true)), platform::SendStatus::Sent);
    std::string out;
    ASSERT_EQ(RawReceive(fd, out), platform::ReceiveStatus::Message);
    EXPECT_EQ(out, std::string("source:") + kName + "\nmessage:r:ask");
    ASSERT_EQ(RawReceive(fd, out), platform::ReceiveStatus::Message);
    EXPECT_EQ(out, std::string("source:") + kName + "\nnotif:news");
    EXPECT_FALSE(server.HasPendingSends());
    platform::CloseDescriptor(fd);
}

TEST(NamedPipeServer, ManyClientsAreServedWhileOneThatNeverReadsIsClosed)
{
    testkit::PrivateRuntimeDir runtime;
    EchoServer echo;
    ASSERT_TRUE(echo.Start());

    // The ninth client floods requests and reads nothing.
    const int stuck = RawConnect();
    ASSERT_GE(stuck, 0);
    std::atomic<bool> flooding {true};
    std::thread flood([&] {
        while (flooding.load())
            if (platform::SendMessage(stuck, ComposeRequest("stuck", "get Cutoff", true)) ==
                platform::SendStatus::Failed)
                break;
            else
                std::this_thread::sleep_for(1ms);
    });

    std::atomic<int> wrong {0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c)
        clients.emplace_back([c, &wrong] {
            NamedPipeClient client("client" + std::to_string(c), kName, nullptr, 10000, true);
            for (int i = 0; i < 500; ++i)
            {
                const std::string body = (i % 3 == 0 ? "junk \\q" : "get Cutoff ") + std::to_string(c * 1000 + i);
                if (Request(client, body) != "echo:" + body)
                    ++wrong;
            }
        });
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(wrong.load(), 0);

    // The stuck session is closed once its replies have waited past the send limit.
    std::vector<platform::PollEntry> entries {{stuck, false, false}};
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() < deadline)
    {
        platform::PollDescriptors(entries, 50ms);
        closed = entries[0].hangup;
    }
    flooding.store(false);
    flood.join();
    platform::CloseDescriptor(stuck);
    EXPECT_TRUE(closed);
}

TEST(NamedPipeClient, RequestRulesAndNotificationsBetweenRequestAndReply)
{
    testkit::PrivateRuntimeDir runtime;
    {
        NamedPipeClient client("tester", kName, nullptr, 1000, false);
        EXPECT_EQ(client.SendRequest("help", true).code, 2); // no server
        EXPECT_EQ(client.GetReply(nullptr).code, 5);
    }

    // A test server that answers every request with a notification first, then the reply.
    std::string error;
    auto listener = platform::LocalSocketListener::Listen(kName, error);
    ASSERT_TRUE(listener) << error;
    std::vector<std::string> received;
    std::thread server([&] {
        int fd = -1;
        for (int i = 0; i < 300 && fd < 0; ++i)
        {
            fd = listener->Accept();
            if (fd < 0)
                std::this_thread::sleep_for(10ms);
        }
        for (int i = 0; i < 2; ++i)
        {
            std::string in;
            if (RawReceive(fd, in) != platform::ReceiveStatus::Message)
                break;
            received.push_back(in);
            if (in.find("reply:1") != std::string::npos)
            {
                platform::SendMessage(fd, "source:S\nnotif:" + std::string(1500, 'n'));
                platform::SendMessage(fd, "source:S\nmessage:answer");
            }
        }
        platform::CloseDescriptor(fd);
    });

    std::mutex mutex;
    std::vector<std::string> notes;
    IPCErrorCode code;
    {
        NamedPipeClient client(
            "tester", kName,
            [&](const std::string& body) {
                std::lock_guard<std::mutex> lock(mutex);
                notes.push_back(body);
            },
            3000, true);
        EXPECT_EQ(client.SendWithoutReply("first", false).code, 0);
        EXPECT_EQ(client.SendRequest("help", false).code, 0);
        EXPECT_EQ(client.SendRequest("again", false).code, 4);
        std::string reply;
        EXPECT_EQ(client.GetReply(&reply).code, 0);
        EXPECT_EQ(reply, "answer");
    }
    server.join();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], "source:tester\nreply:0\nmessage:first");
    EXPECT_EQ(received[1], "source:tester\nreply:1\nmessage:help");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], std::string(1500, 'n'));
}

TEST(IPCClient, TalksToTheDefaultServerAndKeepsItsRequestName)
{
    testkit::PrivateRuntimeDir runtime;
    EchoServer echo(kDefaultServerName);
    ASSERT_TRUE(echo.Start());
    IPCClient client("tester", nullptr);
    client.SetName("renamed");
    ASSERT_EQ(client.SendRequest("hi", true).code, 0);
    std::string reply;
    ASSERT_EQ(client.GetReply(&reply).code, 0);
    EXPECT_EQ(reply, "echo:hi");
    std::lock_guard<std::mutex> lock(echo.seen.mutex);
    EXPECT_EQ(echo.seen.sources.at(0), "tester");
}

// Clients that connect and then say nothing are closed after the idle limit, so a full server takes new clients
// again.
TEST(NamedPipeServer, IdleSessionsAreClosedSoThatLaterClientsAreServed)
{
    testkit::PrivateRuntimeDir runtime;
    EchoServer echo;
    echo.server.SetIdleLimit(300ms);
    ASSERT_TRUE(echo.Start());

    std::vector<int> idle;
    for (size_t i = 0; i < NamedPipeServer::kMaxSessions; ++i)
    {
        idle.push_back(RawConnect());
        ASSERT_GE(idle.back(), 0);
    }
    // Each idle client sees its socket closed by the server.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    size_t closed = 0;
    for (const int fd : idle)
    {
        std::vector<platform::PollEntry> entries {{fd, true, false}};
        while (std::chrono::steady_clock::now() < deadline)
        {
            platform::PollDescriptors(entries, 50ms);
            std::string message;
            if (entries[0].hangup || (entries[0].readable && platform::ReceiveMessage(fd, message, 1 << 20) ==
                                                                 platform::ReceiveStatus::Closed))
            {
                ++closed;
                break;
            }
        }
        platform::CloseDescriptor(fd);
    }
    EXPECT_EQ(closed, idle.size());

    NamedPipeClient client("late", kName, nullptr, 10000, true);
    EXPECT_EQ(Request(client, "get Cutoff"), "echo:get Cutoff");
}

namespace
{
// Another process of the user holding sessions: it opens `count` connections and, when `every` is not zero,
// speaks on each of them at that pace (reading whatever comes back) until it is stopped. The child only makes
// system calls on memory prepared before the fork.
class Hoarder
{
public:
    Hoarder(size_t count, std::chrono::milliseconds every)
        : mFds(count, -1), mRequest(ComposeRequest("hoarder", "get Cutoff", true)), mReceive(4096, '\0')
    {
        std::string error;
        const std::string path = platform::LocalSocketPath(kName, error);
        std::memcpy(mAddress.sun_path, path.c_str(), std::min(path.size(), sizeof(mAddress.sun_path) - 1));
        mAddress.sun_family = AF_UNIX;
        if (::pipe(mReady) != 0 || ::pipe(mStop) != 0)
            return;
        mPid = ::fork();
        if (mPid == 0)
            Run(static_cast<int>(every.count()));
        ::close(mReady[1]);
        ::close(mStop[0]);
    }
    ~Hoarder()
    {
        if (mPid > 0)
        {
            const char stop = 's';
            (void)!::write(mStop[1], &stop, 1);
            int status = 0;
            ::waitpid(mPid, &status, 0);
        }
        ::close(mReady[0]);
        ::close(mStop[1]);
    }
    // Whether every connection has been made (accepted or not).
    bool WaitConnected()
    {
        std::vector<platform::PollEntry> entries {{mReady[0], true, false}};
        platform::PollDescriptors(entries, 20s);
        char byte = 0;
        return mPid > 0 && ::read(mReady[0], &byte, 1) == 1;
    }

private:
    [[noreturn]] void Run(int everyMs)
    {
        // Only its own pipe ends: the parent's sockets (the server's sessions among them) stay the parent's.
        for (int fd = 3; fd < 4096; ++fd)
            if (fd != mReady[1] && fd != mStop[0])
                ::close(fd);
        for (int& fd : mFds)
        {
            fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
            if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&mAddress), sizeof(mAddress)) != 0)
            {
                ::close(fd);
                fd = -1;
            }
        }
        const char ready = 'r';
        (void)!::write(mReady[1], &ready, 1);
        pollfd stop {mStop[0], POLLIN, 0};
        while (::poll(&stop, 1, everyMs > 0 ? everyMs : -1) == 0)
            for (int& fd : mFds)
            {
                if (fd < 0)
                    continue;
                while (::recv(fd, mReceive.data(), mReceive.size(), MSG_DONTWAIT) > 0)
                {
                }
                if (::send(fd, mRequest.data(), mRequest.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno != EAGAIN)
                {
                    ::close(fd);
                    fd = -1;
                }
            }
        ::_exit(0);
    }

    std::vector<int> mFds;
    const std::string mRequest;
    std::string mReceive;
    sockaddr_un mAddress {};
    int mReady[2] = {-1, -1};
    int mStop[2] = {-1, -1};
    pid_t mPid = -1;
};
} // namespace

// Other processes of the user that hold sessions, idle or chatty, never keep a new client out: one process
// holds a bounded number, and a full server closes a session of the process holding the most.
TEST(NamedPipeServer, HoardingProcessesLeaveRoomForANewClient)
{
    struct Case
    {
        const char* what;
        size_t processes;
        size_t sessions;
        std::chrono::milliseconds every;
    };
    const Case cases[] = {
        {"one process, 200 idle sessions", 1, 200, 0ms},
        {"four processes, 16 idle sessions each", 4, 16, 0ms},
        {"four processes, 20 sessions each speaking every 20 ms", 4, 20, 20ms},
        {"64 processes, one session each speaking every 45 ms", 64, 1, 45ms},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testkit::PrivateRuntimeDir runtime;
        EchoServer echo;
        ASSERT_TRUE(echo.Start());
        std::vector<std::unique_ptr<Hoarder>> hoarders;
        for (size_t p = 0; p < c.processes; ++p)
            hoarders.push_back(std::make_unique<Hoarder>(c.sessions, c.every));
        for (auto& hoarder : hoarders)
            ASSERT_TRUE(hoarder->WaitConnected());
        const size_t held = std::min(NamedPipeServer::kMaxSessions,
                                     c.processes * std::min(c.sessions, NamedPipeServer::kMaxSessionsPerPeer));
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (echo.server.GetConnectedSessionCount() < held && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        EXPECT_EQ(echo.server.GetConnectedSessionCount(), held);

        for (int i = 0; i < 5; ++i)
        {
            NamedPipeClient client("new" + std::to_string(i), kName, nullptr, 5000, true);
            int32_t code = -1;
            EXPECT_EQ(Request(client, "get Cutoff", &code), "echo:get Cutoff") << "client " << i << ", code " << code;
            // The hoarders still hold what they may.
            EXPECT_LE(echo.server.GetConnectedSessionCount(), NamedPipeServer::kMaxSessions);
        }
        hoarders.clear();
    }
}
