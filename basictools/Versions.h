#pragma once

// Dotted version texts and the natural sort order of names.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Major, minor and patch.
using VersionNumbers = std::array<std::int32_t, 3>;

// The first three '.'-separated numbers of the text (empty pieces dropped, each read like atoi, missing
// ones 0). An empty text and a text with more than three numbers are logged ("common", notice).
VersionNumbers ParseVersion(std::string_view text);

// True when a is lower than or equal to b.
bool CompareVersions(const VersionNumbers& a, const VersionNumbers& b);
bool CompareVersionWithText(const VersionNumbers& a, std::string_view text);

// Case-insensitive order in which runs of digits compare by their value: "file2" before "File10".
bool NaturalLessNoCase(std::string_view a, std::string_view b);
