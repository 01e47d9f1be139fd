#include "platform/ProcessMemory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace platform
{
std::uint64_t ResidentMemoryBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("VmRSS:", 0) != 0)
            continue;
        std::istringstream fields(line.substr(6));
        std::uint64_t kilobytes = 0;
        std::string unit;
        if (fields >> kilobytes >> unit && unit == "kB")
            return kilobytes * 1024;
        return 0;
    }
    return 0;
}
} // namespace platform
