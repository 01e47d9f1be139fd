#pragma once

#include <memory>
#include <streambuf>
#include <string>

namespace platform
{
// Opens a file for writing, truncating it, only when the path names a regular file or nothing yet:
// a symbolic link as the last path component, a folder, a device or a pipe is refused (null).
std::unique_ptr<std::streambuf> OpenRegularFileForWriting(const std::string& path);
} // namespace platform
