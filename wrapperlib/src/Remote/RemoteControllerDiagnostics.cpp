// "is_loading_preset", "logs" and "perf": the preset loader's state, log levels and the performance recorder.
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Utils/IPerformanceManager.h"
#include "ipc/src/NamedPipeServer.h"
#include "wrapperlib/src/Remote/ConsoleNumbers.h"
#include "wrapperlib/src/Remote/ConsoleWriteRule.h"
#include "wrapperlib/src/Remote/IConsoleHost.h"
#include "wrapperlib/src/Remote/RemoteController.h"

namespace WrapperLib
{
std::string RemoteController::RunIsLoadingPreset(const Tokens&)
{
    const std::optional<bool> loading = mHost->IsLoadingPreset();
    if (!loading)
        return "Error: no access to preset manager.";
    return *loading ? "true" : "false";
}

std::string RemoteController::RunLogs(const Tokens& words)
{
    if (words.size() != 3)
        return "Error: incorrect number of arguments in command 'logs'\n";
    const int level = CLog::LevelFromName(words[2]);
    CLog::GetInstance()->SetCategoryLevel(words[1], level);
    return "[LOG] Category " + words[1] + " updated to " + words[2] + "\n";
}

std::string RemoteController::RunPerf(const Tokens& words)
{
    JuceVelmoraLib::Performance::IPerformanceManager* recorder = mHost->GetPerformanceManager();
    if (recorder == nullptr)
        return "Error: no access to perf manager.";
    if (words.size() < 2)
        return "Error: incorrect number of arguements in command 'perf'";
    const std::string& action = words[1];
    if (action == "start")
    {
        recorder->StartRecording(words.Get(2).empty() ? "FromRcon" : words.Get(2).c_str());
        return "Started recording performance statistics.";
    }
    if (action == "stop")
    {
        recorder->StopRecording();
        return "Stopped recording performance statistics.";
    }
    if (action == "dump")
    {
        const std::string name = words.Get(2).empty() ? "perflog.json" : words.Get(2);
        JuceVelmoraLib::Performance::PerformanceDumpOptions options;
        options.mWriteAudio = true;
        options.mWriteRender = true;
        options.mWriteDataPoints = true;
        options.mUseHistories = false;
        options.mClearAfterDump = true;
        for (size_t i = 2; i < words.size(); ++i)
        {
            if (words[i] == "no_named_dps")
                options.mWriteDataPoints = false;
            else if (words[i] == "only_named_dps")
            {
                options.mWriteAudio = false;
                options.mWriteRender = false;
                options.mWriteDataPoints = true;
            }
        }
        // A bare name goes into the temporary folder (the recorder opens only a regular file there); any
        // other path must be absolute and satisfy the write rule.
        std::string path;
        if (const std::string refusal = ResolveWritePath(name, true, path); !refusal.empty())
            return refusal;
        recorder->DumpStatistics(path.c_str(), options);
        return "Dumped performance statistics to file '" + path + "'.";
    }
    if (action == "clean_named_dps")
    {
        recorder->ClearDataPoints();
        return {};
    }
    if (action == "get_named_dp_value")
    {
        char unit[3] = {};
        float value = 0.0f;
        if (!recorder->GetDataPoint(words.Get(2).c_str(), unit, value))
            return "null";
        return ConsoleNumbers::Fixed6(value);
    }
    return "Error: unknown perf command '" + action + "'";
}
} // namespace WrapperLib
