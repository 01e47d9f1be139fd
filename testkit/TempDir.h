#pragma once

#include <filesystem>
#include <string>

namespace testkit
{
// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    // Writes a file below the folder (creating sub-folders) and returns its full path.
    std::filesystem::path Write(const std::string& relative, const std::string& content) const;

private:
    std::filesystem::path mPath;
};

std::string ReadFile(const std::filesystem::path& path);
} // namespace testkit
