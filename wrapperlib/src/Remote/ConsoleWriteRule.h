#pragma once
// Where console commands may write a file: an absolute path whose real parent folder lies in the user's home
// (no hidden folder below it) or in the temporary folder, outside the plug-in's own folders, and whose
// target, when it exists, is a regular file and no symbolic link.
#include <string>
#include <vector>

namespace WrapperLib
{
// The empty text when allowed; otherwise the reply that refuses the path.
std::string CheckConsoleWritePath(const std::string& path, const std::vector<std::string>& protectedFolders);
} // namespace WrapperLib
