#pragma once
// Local message sockets of one user: AF_UNIX SOCK_SEQPACKET sockets (message boundaries kept) in a private
// folder of the user, with the peer's user id checked on every accepted connection.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
// The folder that holds the user's sockets: $XDG_RUNTIME_DIR when it is an absolute folder of the user with
// mode 0700 (no symbolic link), else "velmora-<uid>" in the temporary folder, created 0700 and checked the
// same way. Empty, with the reason in error, when neither qualifies.
std::string FindSocketFolder(std::string& error);

// Whether path is a folder (not a link) owned by uid with exactly mode 0700; error says why not.
bool IsPrivateFolder(const std::string& path, uid_t uid, std::string& error);

// The socket path of a named endpoint ("Velmora." + name in the socket folder); empty with error when none.
std::string LocalSocketPath(const std::string& name, std::string& error);

// A listening socket bound to its path with mode 0600. The path is unlinked on destruction only while it is
// still the file this listener bound.
class LocalSocketListener
{
public:
    // Binds "Velmora." + name in the socket folder; a socket left there by the same user is replaced.
    static std::unique_ptr<LocalSocketListener> Listen(const std::string& name, std::string& error);
    ~LocalSocketListener();
    LocalSocketListener(const LocalSocketListener&) = delete;
    LocalSocketListener& operator=(const LocalSocketListener&) = delete;

    int Descriptor() const { return mFd; }
    const std::string& Path() const { return mPath; }
    // One waiting connection, non-blocking and close-on-exec; -1 when none waits.
    int Accept();

private:
    LocalSocketListener(int fd, std::string path, dev_t device, ino_t inode);
    int mFd;
    std::string mPath;
    dev_t mDevice;
    ino_t mInode;
};

// Connects to the named endpoint; -1 with error when it cannot. The socket is blocking and close-on-exec.
int ConnectLocalSocket(const std::string& name, std::string& error);
int ConnectLocalSocketPath(const std::string& path, std::string& error);

// The process and user ids of the other end, as they were when it connected.
struct PeerCredentials
{
    pid_t pid = 0;
    uid_t uid = 0;
};
// False when the system does not say.
bool GetPeerCredentials(int fd, PeerCredentials& peer);

// Asks for a send buffer of the given size and returns the size the system grants.
size_t SetSendBufferSize(int fd, size_t bytes);

enum class ReceiveStatus
{
    Message,    // one whole message in out
    WouldBlock, // nothing waiting
    Closed,     // the peer closed (or sent an empty message)
    TooLarge,   // the message was longer than the limit; size holds its length, out is empty
    Failed
};
// Reads one message without waiting; a message above limit bytes is consumed and reported as TooLarge.
ReceiveStatus ReceiveMessage(int fd, std::string& out, size_t limit, size_t* size = nullptr);

enum class SendStatus
{
    Sent,
    WouldBlock,
    Failed
};
// Sends one message without waiting (never raises SIGPIPE).
SendStatus SendMessage(int fd, const std::string& message);

// One descriptor to wait on and what became ready.
struct PollEntry
{
    int fd = -1;
    bool wantRead = false;
    bool wantWrite = false;
    bool readable = false;
    bool writable = false;
    bool hangup = false; // closed or failed
};
// Waits at most timeout for any entry; returns the number of ready entries (0 on time-out, -1 on failure).
int PollDescriptors(std::vector<PollEntry>& entries, std::chrono::milliseconds timeout);

void CloseDescriptor(int fd);
} // namespace platform

namespace platform
{
// A descriptor that becomes readable when raised, to wake a thread waiting in PollDescriptors.
class WakeSignal
{
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;
    int Descriptor() const { return mFd; }
    void Raise();
    void Clear();

private:
    int mFd;
};
} // namespace platform
