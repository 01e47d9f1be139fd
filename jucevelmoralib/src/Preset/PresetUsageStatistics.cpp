/*
 * Keeps one JSON object of usage data in memory: a capped "Events" array and a "session_data"
 * object about the run. RecordPresetUsage turns the time between two of its calls into an event,
 * and RecordRunStatistics merges in the run's duration and the machine details. Times come through
 * the injected Clock: wall time for event stamps and run length, steady time for preset use.
 * LoadFromFile replaces the whole object, so anything recorded before a successful load is lost;
 * SaveToFile writes what has been gathered so far.
 */
#include "jucevelmoralib/src/Preset/PresetUsageStatistics.h"
#include "basictools/InputFile.h"

#include "basictools/AtomicFile.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "platform/Clock.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;
using nlohmann::json;

namespace JuceVelmoraLib
{
namespace
{
// Instrument ids from this one on have no code name in the built-in table.
constexpr int32_t kFirstUnnamedInstrumentId = 105;
// Far more than years of use record.
constexpr size_t kMaxStatisticsBytes = 64u * 1024u * 1024u;
// The document is a few levels deep; writing it, comparing and merging it recurse once per level.
constexpr int kMaxStatisticsDepth = 64;

// The text as a JSON value, discarded when it is no JSON or nested deeper than the writer can follow.
json ParseStatistics(const std::string& text)
{
    // The parser reports depth 0 for the outermost container, so depths 0 to 63 pass and the 65th
    // nested level throws. Throwing ends the whole parse; returning false would merely drop that
    // one value and read on.
    const auto limitDepth = [](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= kMaxStatisticsDepth)
            throw std::length_error("nested too deeply");
        return true;
    };
    try
    {
        return json::parse(text, limitDepth, false);
    }
    catch (const std::length_error&)
    {
        return json::value_t::discarded;
    }
}

std::string OsName(juce::SystemStats::OperatingSystemType type)
{
    switch (type)
    {
    case juce::SystemStats::Win2000: return "Windows 2000";
    case juce::SystemStats::WinXP: return "Windows XP";
    case juce::SystemStats::WinVista: return "Windows Vista";
    case juce::SystemStats::Windows7: return "Windows 7";
    case juce::SystemStats::Windows8_0: return "Windows 8.0";
    case juce::SystemStats::Windows8_1: return "Windows 8.1";
    case juce::SystemStats::Windows10: return "Windows 10";
    default: return "Unknown OS";
    }
}

// path + ".corrupt", then ".corrupt.1", ".corrupt.2", ... until the name is free.
fs::path AsideName(const fs::path& path)
{
    std::error_code error;
    fs::path aside = path.string() + ".corrupt";
    // symlink_status does not follow links, so a dangling link counts as a taken name too. With
    // ".corrupt" and ".corrupt.1" present the result is ".corrupt.2".
    for (int n = 1; fs::exists(fs::symlink_status(aside, error)) && n < 10000; ++n)
        aside = path.string() + ".corrupt." + std::to_string(n);
    return aside;
}
} // namespace

PresetUsageStatistics::Clock PresetUsageStatistics::Clock::System()
{
    // Filled in member order; the first two functions share a signature, so swapping them would
    // still compile and mix up wall and steady time.
    return {&platform::WallTick100ns, &platform::SteadyNanoseconds, &platform::LocalTimeText};
}

PresetUsageStatistics::MachineInfo PresetUsageStatistics::MachineInfo::Current()
{
    // Read once per process: each reading parses the system's processor list several times.
    static const MachineInfo current = [] {
        MachineInfo info;
        info.mOsName = OsName(juce::SystemStats::getOperatingSystemType());
        info.mCpuName = juce::SystemStats::getCpuVendor().toStdString();
        info.mCpuSpeedMhz = juce::SystemStats::getCpuSpeedInMegahertz();
        info.mLogicalCpus = juce::SystemStats::getNumCpus();
        info.mPhysicalCpus = juce::SystemStats::getNumPhysicalCpus();
        info.mRamMb = juce::SystemStats::getMemorySizeInMegabytes();
        return info;
    }();
    return current;
}

// The start time is read through mClock because the parameter has already been moved from, which
// relies on mClock being declared before mStartTime. The wall clock function must be set; an empty
// machine function is allowed.
PresetUsageStatistics::PresetUsageStatistics(Clock clock, std::function<MachineInfo()> machine)
    : mClock(std::move(clock)), mMachine(std::move(machine)), mStartTime(mClock.mWallTick100ns())
{
}

void PresetUsageStatistics::MergeStatistics(const json& value)
{
    // A null member in the patch deletes that key, an array replaces the old one whole, and a
    // patch that is not an object replaces the entire document.
    mStatistics.merge_patch(value);
}

void PresetUsageStatistics::AddStatisticsEvent(const std::string& category, const std::string& event, int rev)
{
    AddStatisticsEvent(category, event, json(nullptr), rev);
}

void PresetUsageStatistics::AddStatisticsEvent(const std::string& category, const std::string& event,
                                               const json& content, int rev)
{
    try
    {
        const int64_t now = mClock.mWallTick100ns() / 10000000;
        json entry = content.is_object() ? content : json::object();
        if (!content.is_object() && !content.is_null())
            entry["content"] = content;
        // Set after the content is copied in, so these four keys win over members of the same name
        // in it.
        entry["ts"] = now;
        entry["rev"] = rev;
        entry["Event"] = event;
        entry["Category"] = category;
        // Neither the lookup nor the append changes the document when it throws.
        if (!mStatistics.contains("Events"))
            mStatistics["Events"] = json::array();
        json& events = mStatistics["Events"];
        // Throws when a loaded or merged document holds an "Events" that is neither an array nor
        // null; the event is then logged and dropped.
        events.push_back(std::move(entry));
        // Usually one entry too many, but a loaded document may bring more: 800 loaded events
        // become 801 here, and the oldest 301 go.
        if (events.size() > kMaxEvents)
            events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(events.size() - kMaxEvents));
    }
    catch (const std::exception& e)
    {
        CLOG("stats", LogLevel::Error, "Error while adding stats ", content.dump(), " : ", e.what());
    }
}

std::string PresetUsageStatistics::FormatUseTime(int64_t seconds)
{
    return XMLUtils::FixedText(static_cast<double>(seconds));
}

void PresetUsageStatistics::RecordPresetUsage(bool controllerInitialized, const PresetDataId& current)
{
    // Returning here leaves a running period untouched, so its time counts toward the next call
    // that gets through.
    if (!controllerInitialized)
        return;
    const int64_t now = mClock.mSteadyNanoseconds();
    if (mPresetUseTiming)
    {
        // Whole seconds, rounded down: 2,900,000,000 ns is 2 s. The first call has no start to
        // measure from and only opens a period.
        const int64_t seconds = (now - mPresetUseStart) / 1000000000;
        if (current.mInstrumentId != 0)
        {
            const std::string instrument = current.mInstrumentId < kFirstUnnamedInstrumentId
                                               ? PresetCatalog::GetName(current.mInstrumentId)
                                               : std::string();
            json content = {{"instrument_name", instrument},
                            {"preset_name", current.mName},
                            {"type_name", current.mType},
                            {"time_used_s", FormatUseTime(seconds)}};
            AddStatisticsEvent("Preset", "Loaded", content, 2);
        }
    }
    // Reached for instrument id 0 as well, so time spent there is not charged to the next preset.
    mPresetUseStart = now;
    mPresetUseTiming = true;
}

void PresetUsageStatistics::RecordRunStatistics()
{
    const int64_t now100ns = mClock.mWallTick100ns();
    std::string date = mClock.mLocalTimeText(now100ns / 10000000);
    date.erase(std::remove(date.begin(), date.end(), '\n'), date.end());
    const MachineInfo machine = mMachine ? mMachine() : MachineInfo {};
    json session = {{"Date", date},
                    {"duration_s", static_cast<int32_t>((now100ns - mStartTime) / 10000000)},
                    {"rev", 2},
                    {"os", machine.mOsName},
                    {"is_64", true},
                    {"cpu_name", machine.mCpuName},
                    {"cpu_speed_mhz", machine.mCpuSpeedMhz},
                    {"cpu_logical_nb", machine.mLogicalCpus},
                    {"cpu_physical_nb", machine.mPhysicalCpus},
                    {"ram_mb", machine.mRamMb}};
    // Merging updates the members of an existing "session_data", so repeated calls leave one
    // record with the latest duration.
    MergeStatistics(json {{"session_data", std::move(session)}});
}

bool PresetUsageStatistics::SaveToFile(const std::string& path) const
{
    if (!WriteFileAtomically(path, mStatistics.dump(1, '\t') + "\n"))
    {
        CLOG("stats", LogLevel::Error, "Could not write the statistics document ", path);
        return false;
    }
    return true;
}

bool PresetUsageStatistics::LoadFromFile(const std::string& path)
{
    std::error_code error;
    if (!fs::exists(path, error))
        return false;
    std::string text;
    std::string why;
    // A file that cannot be read stays where it is; only one that was read and found unusable is
    // moved aside.
    if (!ReadRegularFile(path, kMaxStatisticsBytes, text, why))
    {
        CLOG("stats", LogLevel::Error, "Could not open the statistics document ", path, ": ", why);
        return false;
    }
    json read = ParseStatistics(text);
    if (!read.is_discarded() && read.is_object())
    {
        mStatistics = std::move(read);
        return true;
    }
    // Moving the file frees its name, so a later SaveToFile does not replace the unusable
    // contents.
    const fs::path aside = AsideName(path);
    fs::rename(path, aside, error);
    if (error)
        CLOG("stats", LogLevel::Error, "Statistics document ", path,
             " is not a JSON object and could not be moved aside: ", error.message());
    else
        CLOG("stats", LogLevel::Error, "Statistics document ", path, " is not a JSON object; kept as ", aside.string());
    return false;
}
} // namespace JuceVelmoraLib
