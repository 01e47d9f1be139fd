#pragma once

#include <string>

namespace JuceVelmoraLib
{
// Makes a name (preset, pack, bank) safe to use as one path component: separators and control characters
// become '_', leading dots become '_' (so "." and ".." and hidden names cannot appear), and an empty result
// becomes "_". A name that is already safe is returned unchanged.
std::string SanitizePathComponent(const std::string& name);
} // namespace JuceVelmoraLib
