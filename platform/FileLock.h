#pragma once

#include <string>

namespace platform
{
// An exclusive advisory lock (flock) on a lock file, shared by every process that opens the same file.
// Released on destruction.
class FileLock
{
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Creates the file when needed and takes the lock, polling until the time is up; false when the file
    // cannot be opened or another holder keeps the lock.
    bool Lock(const std::string& path, int timeoutMs);
    void Unlock();
    bool IsLocked() const { return mFd >= 0; }

private:
    int mFd = -1;
};
} // namespace platform
