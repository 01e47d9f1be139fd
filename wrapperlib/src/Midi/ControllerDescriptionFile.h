#pragma once
// Reading controller description files: only regular files of at most 1 MiB, and includes that stay
// inside the folder of the main file.
#include "basictools/xml_tools.h"

#include <memory>
#include <optional>
#include <string>

namespace WrapperLib
{
inline constexpr uint64_t kMaxDescriptionFileSize = 1u << 20;

// The parsed file; null when it is missing, not a regular file, larger than 1 MiB or unreadable (logged in
// "midi"). Malformed or too deeply nested XML throws CException.
std::unique_ptr<xml_tools::XmlDocument> ReadDescriptionFile(const std::string& path);

// The first top-level "rootnode" element of a parsed file, or null.
const xml_tools::Node* DescriptionRoot(const xml_tools::XmlDocument* document);

// The path an include names, relative to the folder of the including file. Empty (with a "midi" error line)
// when it is absolute, leaves the main file's folder or passes through a symbolic link.
std::optional<std::string> ResolveDescriptionInclude(const std::string& mainFile, const std::string& includingFile,
                                                     const std::string& text);

// This instrument's controllers file in the Shared folder: "controllers/" + the catalogue display name of the
// instrument + ".xml". None when the machine has no Shared folder.
std::optional<std::string> SharedControllersFile();
} // namespace WrapperLib
