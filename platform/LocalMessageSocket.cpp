/*
 * Exchanges whole messages between local processes over Unix SEQPACKET sockets. Listener and
 * client both derive the socket path from a name through LocalSocketPath, so they meet only when
 * their environment and user lead to the same private folder. Accepted and connected descriptors
 * then go through PollDescriptors, ReceiveMessage and SendMessage, none of which owns them; the
 * caller closes them. WakeSignal adds an eventfd that one thread can raise to make a descriptor
 * readable for another.
 */
#include "platform/LocalMessageSocket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform
{
namespace
{
constexpr const char* kSocketPrefix = "Velmora.";

std::string ErrnoText(const std::string& what, const std::string& path)
{
    // Reads errno, so it has to run before any cleanup call, such as close, that could change it.
    return what + " " + path + ": " + std::strerror(errno);
}

bool MakeAddress(const std::string& path, sockaddr_un& address, std::string& error)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too, so a path exactly as long as sun_path is refused.
    if (path.size() >= sizeof(address.sun_path))
    {
        error = "socket path too long: " + path;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}
} // namespace

bool IsPrivateFolder(const std::string& path, uid_t uid, std::string& error)
{
    if (path.empty() || path.front() != '/')
    {
        error = "not an absolute folder: " + path;
        return false;
    }
    struct stat st
    {};
    // lstat looks at the path itself, so a symbolic link to a folder fails the folder test below.
    if (::lstat(path.c_str(), &st) != 0)
    {
        error = ErrnoText("cannot inspect", path);
        return false;
    }
    if (!S_ISDIR(st.st_mode))
    {
        error = "not a folder (or a symbolic link): " + path;
        return false;
    }
    if (st.st_uid != uid)
    {
        error = "folder not owned by the user: " + path;
        return false;
    }
    // The mask includes the set-id and sticky bits, so mode 02700 is refused as well as 0755.
    if ((st.st_mode & 07777) != 0700)
    {
        error = "folder mode is not 0700: " + path;
        return false;
    }
    return true;
}

std::string FindSocketFolder(std::string& error)
{
    const uid_t uid = ::geteuid();
    std::string reason;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0')
    {
        std::string folder = runtime;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        // A runtime folder that fails the check is passed over, its reason dropped, and the temp
        // folder is used.
        if (IsPrivateFolder(folder, uid, reason))
            return folder;
    }
    std::error_code ec;
    std::string temp = std::filesystem::temp_directory_path(ec).string();
    if (ec || temp.empty())
        temp = "/tmp";
    while (temp.size() > 1 && temp.back() == '/')
        temp.pop_back();
    const std::string folder = temp + "/velmora-" + std::to_string(uid);
    // An existing folder is acceptable at this point because the ownership and mode check below
    // applies to it as well as to a new one.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        error = ErrnoText("cannot create", folder);
        return {};
    }
    if (!IsPrivateFolder(folder, uid, error))
        return {};
    return folder;
}

std::string LocalSocketPath(const std::string& name, std::string& error)
{
    const std::string folder = FindSocketFolder(error);
    if (folder.empty())
        return {};
    return folder + "/" + kSocketPrefix + name;
}

LocalSocketListener::LocalSocketListener(int fd, std::string path, dev_t device, ino_t inode)
    : mFd(fd), mPath(std::move(path)), mDevice(device), mInode(inode)
{
}

std::unique_ptr<LocalSocketListener> LocalSocketListener::Listen(const std::string& name, std::string& error)
{
    const std::string path = LocalSocketPath(name, error);
    if (path.empty())
        return nullptr;
    sockaddr_un address {};
    if (!MakeAddress(path, address, error))
        return nullptr;

    // A socket of ours left there (a console being replaced, or a crashed one) gives way to the new one.
    struct stat st
    {};
    // bind fails when the path already exists, so a leftover socket has to be removed first.
    // Anything that is not a socket of this user stops the call and stays untouched.
    if (::lstat(path.c_str(), &st) == 0)
    {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
        {
            error = "not our socket, left in place: " + path;
            return nullptr;
        }
        ::unlink(path.c_str());
    }

    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        error = ErrnoText("cannot create a socket for", path);
        return nullptr;
    }
    // The socket file is created without any access for others, then set to 0600.
    const mode_t oldMask = ::umask(0177);
    // The umask belongs to the whole process, so it is changed only around this call and restored
    // before the result is examined.
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::umask(oldMask);
    if (bound != 0)
    {
        error = ErrnoText("cannot bind", path);
        ::close(fd);
        return nullptr;
    }
    // The device and inode recorded here identify the socket file later. listen comes last, so no
    // client can connect before the mode is set.
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &st) != 0 || ::listen(fd, 16) != 0)
    {
        error = ErrnoText("cannot listen on", path);
        ::unlink(path.c_str());
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<LocalSocketListener>(new LocalSocketListener(fd, path, st.st_dev, st.st_ino));
}

LocalSocketListener::~LocalSocketListener()
{
    struct stat st
    {};
    // Removes the file only if it is still the one this listener made. When a newer listener has
    // replaced it, the inode differs and the newer socket stays reachable.
    if (::lstat(mPath.c_str(), &st) == 0 && st.st_dev == mDevice && st.st_ino == mInode)
        ::unlink(mPath.c_str());
    ::close(mFd);
}

int LocalSocketListener::Accept()
{
    // The flags are given again because Linux does not pass them on from the listening socket.
    // With no client waiting this returns -1 at once, and a returned descriptor belongs to the
    // caller.
    return ::accept4(mFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

int ConnectLocalSocketPath(const std::string& path, std::string& error)
{
    sockaddr_un address {};
    if (!MakeAddress(path, address, error))
        return -1;
    // Unlike accepted sockets, this one is blocking; sending and receiving here still do not wait,
    // as they pass MSG_DONTWAIT on each call.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        error = ErrnoText("cannot create a socket for", path);
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        error = ErrnoText("cannot connect to", path);
        ::close(fd);
        return -1;
    }
    return fd;
}

int ConnectLocalSocket(const std::string& name, std::string& error)
{
    const std::string path = LocalSocketPath(name, error);
    if (path.empty())
        return -1;
    return ConnectLocalSocketPath(path, error);
}

bool GetPeerCredentials(int fd, PeerCredentials& peer)
{
    ucred credentials {};
    socklen_t length = sizeof(credentials);
    // The kernel supplies these values as they were when the connection was made, so the peer
    // cannot state them itself. On failure peer is left unchanged.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials))
        return false;
    peer.pid = credentials.pid;
    peer.uid = credentials.uid;
    return true;
}

size_t SetSendBufferSize(int fd, size_t bytes)
{
    int wanted = static_cast<int>(bytes);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &wanted, sizeof(wanted));
    int granted = 0;
    socklen_t length = sizeof(granted);
    // Linux doubles the requested size and caps it at a system limit, so the value is read back; 0
    // means it could not be read.
    if (::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &granted, &length) != 0 || granted < 0)
        return 0;
    return static_cast<size_t>(granted);
}

ReceiveStatus ReceiveMessage(int fd, std::string& out, size_t limit, size_t* size)
{
    out.clear();
    char probe = 0;
    // The length of the waiting message, without taking it.
    const ssize_t pending = ::recv(fd, &probe, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (pending < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? ReceiveStatus::WouldBlock
                                                                           : ReceiveStatus::Failed;
    // Set before the limit check, so the caller learns the real length of a message that is too
    // large.
    if (size != nullptr)
        *size = static_cast<size_t>(pending);
    // Zero is the end of the connection, but an empty message looks the same and also gives
    // Closed.
    if (pending == 0)
    {
        ::recv(fd, &probe, 1, MSG_DONTWAIT);
        return ReceiveStatus::Closed;
    }
    // Reading one byte discards the whole message, since SEQPACKET drops what does not fit. With a
    // limit of 100, a 101-byte message is removed and the next call sees the one after it.
    if (static_cast<size_t>(pending) > limit)
    {
        ::recv(fd, &probe, 1, MSG_TRUNC | MSG_DONTWAIT);
        return ReceiveStatus::TooLarge;
    }
    out.resize(static_cast<size_t>(pending));
    const ssize_t n = ::recv(fd, out.data(), out.size(), MSG_DONTWAIT);
    // A different length means another read took the peeked message in between, or the read
    // failed.
    if (n != pending)
    {
        out.clear();
        return ReceiveStatus::Failed;
    }
    return ReceiveStatus::Message;
}

SendStatus SendMessage(int fd, const std::string& message)
{
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process.
    const ssize_t n = ::send(fd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    // On WouldBlock nothing was queued, so the same message can be sent again in full.
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? SendStatus::WouldBlock
                                                                           : SendStatus::Failed;
    return static_cast<size_t>(n) == message.size() ? SendStatus::Sent : SendStatus::Failed;
}

int PollDescriptors(std::vector<PollEntry>& entries, std::chrono::milliseconds timeout)
{
    std::vector<pollfd> fds(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        fds[i].fd = entries[i].fd;
        fds[i].events = static_cast<short>((entries[i].wantRead ? POLLIN : 0) | (entries[i].wantWrite ? POLLOUT : 0));
    }
    // A negative timeout waits without limit, and 0 only checks.
    const int count = ::poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // After a timeout or failure the flags are all cleared, so no entry keeps results from an
        // earlier call.
        const short revents = count > 0 ? fds[i].revents : 0;
        entries[i].readable = (revents & POLLIN) != 0;
        entries[i].writable = (revents & POLLOUT) != 0;
        // poll reports these conditions even when neither reading nor writing was asked for.
        entries[i].hangup = (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
    // A signal during the wait looks like a timeout, so callers need to recheck their own
    // deadline.
    if (count < 0 && errno == EINTR)
        return 0;
    return count;
}

void CloseDescriptor(int fd)
{
    if (fd >= 0)
        ::close(fd);
}
WakeSignal::WakeSignal() : mFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeSignal::~WakeSignal()
{
    if (mFd >= 0)
        ::close(mFd);
}

void WakeSignal::Raise()
{
    const uint64_t one = 1;
    // Adds 1 to the counter, which makes the descriptor readable until Clear; raises before that
    // merge into one wake-up.
    [[maybe_unused]] const ssize_t n = ::write(mFd, &one, sizeof(one));
}

void WakeSignal::Clear()
{
    uint64_t value = 0;
    // One read returns the sum and resets it to zero, so three raises need one Clear. As the
    // descriptor is non-blocking, clearing an unraised signal returns at once.
    [[maybe_unused]] const ssize_t n = ::read(mFd, &value, sizeof(value));
}
} // namespace platform
