#pragma once
// What the fuzz targets share: a scratch folder for the process and the input written to a file in it, for
// readers that take a path.
#include "testkit/TempDir.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz
{
inline const testkit::TempDir& Scratch()
{
    static const testkit::TempDir folder;
    return folder;
}

// Writes the bytes to the file below the scratch folder (replacing it) and answers its full path.
inline std::filesystem::path WriteInput(const std::string& relative, const uint8_t* data, size_t size)
{
    const std::filesystem::path path = Scratch().Path() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

// A broken promise of the code under test: ends the run the way a sanitizer report does.
[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
} // namespace fuzz
