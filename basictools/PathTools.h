#pragma once

#include <filesystem>

namespace Velmora
{
// Whether the root itself counts as lying inside it.
enum class RootItself
{
    Inside,
    Outside,
};

// Whether path lies inside the folder tree of root once both are resolved: made absolute against the working
// folder, symbolic links of their existing parts followed, "." and ".." removed, trailing separators dropped.
// Parts that do not exist yet are taken as written. An empty root, or a path or root that cannot be resolved,
// holds nothing.
bool PathLiesInside(const std::filesystem::path& path, const std::filesystem::path& root, RootItself rootItself);
} // namespace Velmora
