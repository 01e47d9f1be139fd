// The logger's configuration file: the bytes as "log.conf", read by the logger (categories, output file and
// switches) and by the performance logger (its "PERF_" values, then its settings from them).
#include "tools/fuzz/FuzzScratch.h"

#include "basictools/CLog.h"
#include "basictools/PerfLogger.h"

#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteInput("resources/log.conf", data, size).string();
    const CLog::LogConfig config = CLog::ReadConfFile(path);
    for (const auto& [category, level] : config.categories)
        if (level < 0 || level >= CLog::kLevelCount)
            fuzz::Fail("a category level outside the levels");
    const std::map<std::string, std::string> values = Velmora::PerfLogger::ReadConfFile(path);
    Velmora::PerfLogger::ReadConfiguration([](const char*) -> const char* { return nullptr; }, values);
    return 0;
}
