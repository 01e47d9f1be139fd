#pragma once

#include <string>

namespace platform
{
// Renames from to to unless something already exists at to: 0 on success, else the errno (EEXIST for an
// existing target, which is never replaced). Where the file system refuses the no-replace rename, an
// existence check followed by a plain rename stands in.
int MoveNoReplace(const std::string& from, const std::string& to);
} // namespace platform
