#pragma once
// Unpacking an archive from outside into a folder of its own: the whole archive is refused, before anything
// is written, when an entry name could leave the folder or is not a plain relative name, when an entry is a
// link, encrypted or packed in an unknown way, when names repeat, or when the archive passes its limits;
// the inflated bytes are counted again while they are written.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace zip
{
struct UnzipLimits
{
    size_t maxEntries = 20000;
    uint64_t maxEntryBytes = 64ull * 1024 * 1024;
    uint64_t maxTotalBytes = 1024ull * 1024 * 1024;
    uint64_t maxArchiveBytes = 2048ull * 1024 * 1024;
    size_t maxNameBytes = 1024;
    size_t maxComponentBytes = 255;
    size_t maxDepth = 16;
};

// Why the entry name is refused; empty when it is a plain relative name within the limits.
std::string CheckEntryName(const std::string& name, const UnzipLimits& limits = {});

// Unpacks the archive into folder (which must exist). False with the reason in error on any refusal, on a
// read or write failure, or when cancel becomes true; what was written then lies inside folder only, for
// the caller to remove with the folder.
bool UnzipChecked(const std::string& archive, const std::filesystem::path& folder, std::string& error,
                  const std::atomic<bool>* cancel = nullptr, const UnzipLimits& limits = {});
} // namespace zip
