/*
 * Decides containment by resolving both paths and comparing them component by component, so
 * "/a/bc" does not lie inside "/a/b".
 */
#include "basictools/PathTools.h"

#include <system_error>

namespace Velmora
{
namespace fs = std::filesystem;

namespace
{
bool Resolve(const fs::path& path, fs::path& out)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error)
        return false;
    out = fs::weakly_canonical(absolute, error);
    if (error)
        return false;
    out = out.lexically_normal();
    // "/a/b/" ends in an empty component that would count as one more than "/a/b" has. "/" has no
    // relative part, which ends the loop.
    while (!out.has_filename() && out.has_relative_path())
        out = out.parent_path();
    return true;
}
} // namespace

bool PathLiesInside(const fs::path& path, const fs::path& root, RootItself rootItself)
{
    if (root.empty())
        return false;
    fs::path resolvedRoot;
    fs::path resolved;
    if (!Resolve(root, resolvedRoot) || !Resolve(path, resolved))
        return false;
    auto r = resolvedRoot.begin();
    auto p = resolved.begin();
    for (; r != resolvedRoot.end(); ++r, ++p)
        if (p == resolved.end() || *p != *r)
            return false;
    return p != resolved.end() || rootItself == RootItself::Inside;
}
} // namespace Velmora
