/*
 * Reads the process's memory figures from /proc and steers glibc's allocator. The two figures
 * share one line parser, while the page functions go to mmap directly and so are untouched by the
 * allocator settings.
 */
#include "platform/ProcessMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace platform
{
namespace
{
// One "Name:   123 kB" line of the process status, in bytes.
std::uint64_t StatusBytes(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        // Position 0 alone is tried, so the name must start the line.
        if (line.rfind(name, 0) != 0)
            continue;
        // "VmRSS:   5120 kB" gives 5120 and "kB", hence 5242880 bytes; another unit or no number
        // gives 0.
        std::istringstream fields(line.substr(name.size()));
        std::uint64_t kilobytes = 0;
        std::string unit;
        if (fields >> kilobytes >> unit && unit == "kB")
            return kilobytes * 1024;
        return 0;
    }
    return 0;
}
} // namespace

std::uint64_t ResidentMemoryBytes()
{
    return StatusBytes("VmRSS:");
}

std::uint64_t PeakResidentMemoryBytes()
{
    return StatusBytes("VmHWM:");
}

bool ReturnFreedMemoryToSystem()
{
#if defined(__GLIBC__)
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}

bool KeepLargeBlocksMapped()
{
#if defined(__GLIBC__)
    // Being set is enough, even to an empty value.
    for (const char* name : {"MALLOC_MMAP_THRESHOLD_", "MALLOC_TRIM_THRESHOLD_"})
        if (std::getenv(name) != nullptr)
            return false;
    if (const char* tunables = std::getenv("GLIBC_TUNABLES"); tunables != nullptr)
    {
        const std::string text(tunables);
        if (text.find("malloc.mmap_threshold") != std::string::npos ||
            text.find("malloc.trim_threshold") != std::string::npos)
            return false;
    }
    // glibc's own starting bounds, kept fixed.
    constexpr int kBound = 128 * 1024;
    // Setting either bound also stops glibc from adjusting them by itself. The second is tried
    // only when the first was accepted.
    return mallopt(M_MMAP_THRESHOLD, kBound) == 1 && mallopt(M_TRIM_THRESHOLD, kBound) == 1;
#else
    return false;
#endif
}

void* AllocateZeroedPages(std::size_t bytes)
{
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure, as for a size of 0, with MAP_FAILED, which is not null.
    return pages == MAP_FAILED ? nullptr : pages;
}

void FreeZeroedPages(void* pages, std::size_t bytes)
{
    if (pages != nullptr)
        munmap(pages, bytes);
}
} // namespace platform
