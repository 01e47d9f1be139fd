#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zip
{
// The path under root where an archive entry (or any path read from an archive) may be written. Refused,
// with an error line in category "common", when the name is empty, absolute, has a ".." component, passes
// through a symbolic link below root, or otherwise resolves outside root.
std::optional<std::filesystem::path> ResolveEntryPath(const std::filesystem::path& root, const std::string& name);
} // namespace zip
