#pragma once

#include <cstddef>
#include <string>

#include <sys/types.h>

// A program's output file, named by the user. A regular file, or a name not yet taken, is written to a temporary
// file beside it (a name of the process's own, so that two programs writing one path never share it) that
// replaces it only once complete, keeping the old file's permissions. A symbolic link is kept and the file it
// points to is the one written. A FIFO or a character device (a pipe to a player, /dev/null) is written in
// place, never replaced. Anything else (a folder, a block device, a socket) is refused. Without Commit the
// target is left as it was, except for what a FIFO or a device already took.
class OutputFile
{
public:
    enum class Access
    {
        Stream, // the writer only appends
        Seek,   // the writer moves back (a sound file's header): a target that cannot seek gets the bytes at Commit
    };

    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens where the bytes go (a FIFO waits for its reader); false with the reason in error.
    bool Open(const std::string& path, Access access, std::string& error);
    // Where to write, and seek with Access::Seek, until Commit; -1 while not open.
    int Descriptor() const { return mFd; }
    // The file written: the path, or the end of its chain of symbolic links.
    const std::string& Target() const { return mTarget; }
    // Writes every byte at the current position; false with the reason in error.
    bool Write(const void* data, size_t size, std::string& error);
    // Completes the file: the temporary replaces the target, or the spooled bytes go to it. False with the
    // reason in error; a replaced target then stays as it was.
    bool Commit(std::string& error);
    // Drops what was written to a temporary or spool file and closes everything.
    void Discard();

private:
    std::string mTarget;
    std::string mTemporary; // beside the target, renamed over it at Commit; empty when written in place
    int mFd = -1;           // what the writer writes: the temporary, a spool file or the target itself
    int mTargetFd = -1;     // the FIFO or device the spool file goes to at Commit
    bool mKeepMode = false;
    mode_t mMode = 0;
};
