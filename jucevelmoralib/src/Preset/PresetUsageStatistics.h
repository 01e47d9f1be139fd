#pragma once
// The usage-statistics document of one plug-in instance: an event per preset that was in use (with how long),
// events of the preset browser and the remote console, and a record of the run and the machine. All calls come
// from the GUI thread; the document has no lock of its own.
#include "jucevelmoralib/src/Preset/PresetData.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace JuceVelmoraLib
{
class PresetUsageStatistics
{
public:
    // Time sources; tests replace them.
    struct Clock
    {
        // Wall-clock time in 100 ns units since 1970.
        std::function<int64_t()> mWallTick100ns;
        // Monotonic time in nanoseconds.
        std::function<int64_t()> mSteadyNanoseconds;
        // The C library's ctime text of a time in seconds since 1970.
        std::function<std::string(int64_t)> mLocalTimeText;

        static Clock System();
    };

    // What the run record says of the machine.
    struct MachineInfo
    {
        std::string mOsName;
        std::string mCpuName;
        int mCpuSpeedMhz = 0;
        int mLogicalCpus = 0;
        int mPhysicalCpus = 0;
        int mRamMb = 0;

        // As the GUI toolkit's system information reports it.
        static MachineInfo Current();
    };

    // Takes the start time of the run.
    explicit PresetUsageStatistics(Clock clock = Clock::System(),
                                   std::function<MachineInfo()> machine = &MachineInfo::Current);

    // JSON merge patch (RFC 7396) of value into the document.
    void MergeStatistics(const nlohmann::json& value);
    void AddStatisticsEvent(const std::string& category, const std::string& event, int rev);
    // The events the document keeps, the latest ones: a host that changes programs for hours adds several a change.
    static constexpr size_t kMaxEvents = 500;
    // Appends one event, the oldest going beyond kMaxEvents; an error is logged ("stats") and leaves the document
    // as it was.
    void AddStatisticsEvent(const std::string& category, const std::string& event, const nlohmann::json& content,
                            int rev);

    // Closes the use period of the preset that was current until now ("Preset"/"Loaded", unless its instrument
    // id is 0) and opens the next one. Nothing at all unless controllerInitialized: the manager has a
    // controller whose initialised flag is set.
    void RecordPresetUsage(bool controllerInitialized, const PresetDataId& current);
    // Merges { "session_data": ... } with the run's duration and the machine's description.
    void RecordRunStatistics();

    const nlohmann::json& GetDocument() const { return mStatistics; }

    // Writes the document (replacing the file atomically); false, logged, when it cannot be written.
    bool SaveToFile(const std::string& path) const;
    // Replaces the document with the file's. A missing file answers false quietly; a file that is not a JSON
    // object (or one nested more than 64 levels deep) is logged, renamed aside (".corrupt", numbered when taken)
    // so that it is never overwritten, and leaves the document as it was.
    bool LoadFromFile(const std::string& path);

    // The "time_used_s" text of a use time: "%f".
    static std::string FormatUseTime(int64_t seconds);

private:
    Clock mClock;
    std::function<MachineInfo()> mMachine;
    int64_t mStartTime = 0;
    int64_t mPresetUseStart = 0;
    bool mPresetUseTiming = false;
    nlohmann::json mStatistics = nlohmann::json::object();
};
} // namespace JuceVelmoraLib
