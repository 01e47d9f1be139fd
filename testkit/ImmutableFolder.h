#pragma once
// Folders made unwritable through the immutable flag, which stops writes even for root (tests run as root, so
// permission bits do not). Setting it may fail where the file system or the process cannot: callers skip then.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace testkit
{
// Sets or clears the folder's immutable flag; false when it cannot.
inline bool SetImmutable(const std::filesystem::path& folder, bool on)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok)
    {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Sets or clears a regular file's immutable flag; false when it cannot.
inline bool SetImmutableFile(const std::filesystem::path& file, bool on)
{
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok)
    {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Locks a folder and every folder below it until destroyed (or Unlock), so that nothing can be created, renamed
// or removed inside; files keep their content writable.
class ImmutableFolderTree
{
public:
    explicit ImmutableFolderTree(const std::filesystem::path& top)
    {
        std::vector<std::filesystem::path> folders {top};
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
            if (entry.is_directory() && !entry.is_symlink())
                folders.push_back(entry.path());
        for (const auto& folder : folders)
        {
            if (!SetImmutable(folder, true))
            {
                Unlock();
                return;
            }
            mLocked.push_back(folder);
        }
        mOk = true;
    }
    ~ImmutableFolderTree() { Unlock(); }
    ImmutableFolderTree(const ImmutableFolderTree&) = delete;
    ImmutableFolderTree& operator=(const ImmutableFolderTree&) = delete;

    // Whether every folder was locked.
    bool IsLocked() const { return mOk; }
    void Unlock()
    {
        for (auto folder = mLocked.rbegin(); folder != mLocked.rend(); ++folder)
            SetImmutable(*folder, false);
        mLocked.clear();
        mOk = false;
    }

private:
    std::vector<std::filesystem::path> mLocked;
    bool mOk = false;
};
} // namespace testkit
