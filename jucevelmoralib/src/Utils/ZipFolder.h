#pragma once

// Writes a folder tree into a zip archive being built.

#include <Poco/DateTime.h>
#include <Poco/Zip/Compress.h>

#include <filesystem>
#include <string>

namespace JuceVelmoraLib
{
// The file's modification time; the epoch when it cannot be read.
Poco::DateTime FileModificationTime(const std::filesystem::path& path);

// Adds the folders and regular files below folder under prefix (which ends in "/" unless empty), in name
// order with their modification times. Links and other entries are left out with a warning in category,
// each line starting with tag.
void AddFolderTree(Poco::Zip::Compress& zip, const std::filesystem::path& folder, const std::string& prefix,
                   const std::string& category, const std::string& tag);
} // namespace JuceVelmoraLib
