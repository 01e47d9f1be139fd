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

// Reads a whole file only when the path names a regular file of at most maxBytes: a folder, a device or a pipe
// is refused at once, and so is a symbolic link as the last path component unless followLinks is set. False
// (out untouched) on any refusal or read error.
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& out, bool followLinks);
} // namespace platform
