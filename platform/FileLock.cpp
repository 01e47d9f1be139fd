/*
 * Takes an flock by polling and keeps the locked descriptor in mFd, where -1 means unlocked.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace platform
{
FileLock::~FileLock()
{
    Unlock();
}

bool FileLock::Lock(const std::string& path, int timeoutMs)
{
    // Any lock already held is dropped first, so a failed call leaves the object unlocked.
    Unlock();
    // O_NONBLOCK: a device in the lock file's place must not hold the open.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        {
            mFd = fd;
            return true;
        }
        // The deadline is checked after an attempt, so a timeout of 0 still tries once; other
        // errors end the wait immediately.
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
        {
            ::close(fd);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void FileLock::Unlock()
{
    if (mFd >= 0)
    {
        ::flock(mFd, LOCK_UN);
        ::close(mFd);
        mFd = -1;
    }
}
} // namespace platform
