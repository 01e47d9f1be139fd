/*
 * Gives a test its own uniquely named folder, fills it with files and deletes it when the object
 * goes.
 */
#include "testkit/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace testkit
{
TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvek-test-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs a writable string, and mPath is
    // taken only afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    mPath = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Owner rights come back first, as a folder left without them could not be emptied. The
    // error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(mPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(mPath, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& content) const
{
    const auto full = mPath / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << content;
    return full;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, just like an empty file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace testkit
