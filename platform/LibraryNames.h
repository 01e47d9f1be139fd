#pragma once

#include <string>
#include <vector>

namespace platform
{
// File names under which a shared library is looked for here. A name ending in ".dll" (any case) is
// looked for as ".so", first as given and then with a leading "lib" added (or, when it already starts
// with "lib", removed); any folder part is kept in front. Other names are returned unchanged.
std::vector<std::string> LibraryFileCandidates(const std::string& fileName);
} // namespace platform
