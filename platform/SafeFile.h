#pragma once

#include <cstddef>
#include <memory>
#include <streambuf>
#include <string>

namespace platform
{
// Opens a file for writing, truncating it, only when the path names a regular file or nothing yet:
// a symbolic link as the last path component, a folder, a device or a pipe is refused (null).
std::unique_ptr<std::streambuf> OpenRegularFileForWriting(const std::string& path);

// Opens a file for appending, creating it when missing, only when the path names a regular file or nothing yet.
// The open never waits: a symbolic link as the last path component, a folder, a device or a FIFO is refused at
// once. Returns the descriptor (blocking again, close-on-exec), or -1 with the reason in error ("it is a FIFO, not
// a regular file").
int OpenRegularFileForAppending(const std::string& path, std::string& error);

// Reads a whole file only when the path names a regular file of at most maxBytes: a folder, a device or a pipe
// is refused at once, and so is a symbolic link as the last path component unless followLinks is set. False
// (out untouched) on any refusal or read error.
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& out, bool followLinks);

// Opens a file for reading only when the path names a regular file (a link to one when followLinks is set) of at
// most maxBytes. The open never blocks: a FIFO, a device or a folder is refused before anything is read. Returns the
// descriptor (blocking again, close-on-exec) and the file's size, or -1 with the reason in error.
int OpenRegularFileDescriptor(const std::string& path, size_t maxBytes, bool followLinks, std::string& error,
                              size_t* size = nullptr);

// The same checks, as a stream buffer for std::istream; null with the reason in error.
std::unique_ptr<std::streambuf> OpenRegularFileForReading(const std::string& path, size_t maxBytes, std::string& error,
                                                          bool followLinks = true);

// "a FIFO", "a folder", ... for the st_mode of a path, as refusals word it.
const char* FileKindName(unsigned int mode);
} // namespace platform
