#pragma once
// File operations confined to a root folder, for paths that come from files, rows or archives: nothing
// outside the root is removed, and no move replaces what is already there.
#include <filesystem>
#include <system_error>

namespace JuceVelmoraLib
{
// Whether path lies strictly below root, both taken in their weakly canonical form and compared component
// by component.
bool IsInside(const std::filesystem::path& root, const std::filesystem::path& path);

// Removes path with everything below it (links are removed, never followed) when it lies strictly below
// root; otherwise refuses with an error line. False when refused or when the removal failed.
bool RemoveTreeInside(const std::filesystem::path& root, const std::filesystem::path& path);

// Moves from to to, never replacing an existing target (EEXIST). The first form throws
// std::filesystem::filesystem_error.
void MoveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
bool MoveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);
} // namespace JuceVelmoraLib
