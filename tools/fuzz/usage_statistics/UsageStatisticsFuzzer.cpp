// The usage-statistics document read back at a start: a file that loads is a JSON object that the next events
// and the run record go into, and what is saved then reads back as the same document; a file that does not load
// leaves the document as it was.
#include "tools/fuzz/FuzzScratch.h"

#include "jucevelmoralib/src/Preset/PresetUsageStatistics.h"

#include <string>

namespace
{
JuceVelmoraLib::PresetUsageStatistics::Clock FixedClock()
{
    return {[] { return int64_t {17672256000000000}; }, [] { return int64_t {0}; },
            [](int64_t) { return std::string("Fri Jan  1 00:00:00 2027\n"); }};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using JuceVelmoraLib::PresetUsageStatistics;
    const std::string path = fuzz::WriteInput("stats/usage.json", data, size).string();
    PresetUsageStatistics statistics(FixedClock(), [] { return PresetUsageStatistics::MachineInfo {}; });
    const nlohmann::json before = statistics.GetDocument();
    if (!statistics.LoadFromFile(path))
    {
        if (statistics.GetDocument() != before)
            fuzz::Fail("a file that did not load changed the document");
        return 0;
    }
    if (!statistics.GetDocument().is_object())
        fuzz::Fail("a loaded document is not an object");
    statistics.AddStatisticsEvent("Browser", "Opened", 1);
    statistics.AddStatisticsEvent("Preset", "Loaded", nlohmann::json {{"preset_name", "Acid"}}, 2);
    JuceVelmoraLib::PresetDataId current;
    current.mInstrumentId = 1;
    current.mName = "Acid";
    statistics.RecordPresetUsage(true, current);
    statistics.RecordPresetUsage(true, current);
    statistics.RecordRunStatistics();
    const std::string saved = (fuzz::Scratch().Path() / "stats/saved.json").string();
    if (!statistics.SaveToFile(saved))
        fuzz::Fail("the document could not be saved");
    PresetUsageStatistics again(FixedClock(), [] { return PresetUsageStatistics::MachineInfo {}; });
    if (!again.LoadFromFile(saved) || again.GetDocument() != statistics.GetDocument())
        fuzz::Fail("the saved document does not read back the same");
    return 0;
}
