// Indexing a preset library into an empty "db.db3": 10,000 presets in 50 packs, end to end with the
// walk-and-read and database-write shares, then an unchanged rescan; peak resident memory.
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "platform/ProcessMemory.h"
#include "testkit/TempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPresets = 10000;
// 10,000 presets in 50 packs make 200 presets a pack.
constexpr int kPacks = 50;

// Writes one archive per preset, with all contents derived from the index, so each run indexes the
// same library.
void WriteLibrary(const fs::path& root)
{
    for (int i = 0; i < kPresets; ++i)
    {
        JuceVelmoraLib::PresetData record;
        record.mId.mName = "Preset " + std::to_string(i);
        record.mId.mPackName = "Pack " + std::to_string(i % kPacks);
        record.mId.mInstrumentId = 87;
        record.mId.mSoundDesigner = "Designer " + std::to_string(i % 7);
        // The type and subtype use the same test and so always match: multiples of 3 are "Solo
        // Lead" presets (3,334 of them), the others "Sub Bass" (6,666).
        record.mId.mType = i % 3 ? "Bass" : "Lead";
        record.mId.mSubtype = i % 3 ? "Sub Bass" : "Solo Lead";
        record.mId.mCharacteristics = {{"Styles", {"Dark"}}, {"Genres", {i % 2 ? "Techno" : "House"}}};
        record.mParamValues["Cutoff"] = 0.5f;
        const fs::path path = root / "Zorvek/User" / record.mId.mPackName / record.mId.mName;
        fs::create_directories(path.parent_path());
        // The temporary stream is flushed and closed at the end of the statement, so each file is
        // complete before the next begins. Binary mode keeps the archive bytes free of newline
        // translation.
        std::ofstream(path, std::ios::binary) << JuceVelmoraLib::PresetArchive::Write(record);
    }
}

void BM_IndexPresetLibrary(benchmark::State& state)
{
    testkit::TempDir dir;
    WriteLibrary(dir.Path());
    const std::string dbPath = (dir.Path() / "db.db3").string();
    double readSeconds = 0;
    JuceVelmoraLib::PresetBrowserControllerSeams seams;
    seams.model.libraryPath = ZORVEK_SQLITE_SHIM;
    // Wraps the normal reader and adds up the time spent in it. The lambda holds readSeconds by
    // reference, so that variable has to outlive each controller that gets these seams.
    seams.readPresetId = [&](const fs::path& path, JuceVelmoraLib::PresetDataId& id, unsigned flags) {
        const auto start = Clock::now();
        const bool ok = JuceVelmoraLib::PresetData::ReadPresetId(path, id, flags);
        readSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        return ok;
    };
    double totalSeconds = 0;
    double rescanSeconds = 0;
    for (auto _ : state)
    {
        // SQLite may keep a write-ahead log and a shared-memory file beside the database; all
        // three go, so that no old state meets the new file. Removing a file that does not exist
        // is not an error, which covers the first pass.
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(dbPath + suffix);
        readSeconds = 0;
        // The inner block ends the controller's life before the clock is read again, so its
        // shutdown counts towards the total.
        const auto start = Clock::now();
        {
            JuceVelmoraLib::PresetBrowserController controller(nullptr, seams);
            controller.Open(dbPath, {"Zorvek"});
            controller.Start(false);
        }
        totalSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        // A second controller opens the database that the first one filled, over the same
        // untouched files.
        const auto rescan = Clock::now();
        {
            JuceVelmoraLib::PresetBrowserController controller(nullptr, seams);
            controller.Open(dbPath, {"Zorvek"});
            controller.Start(false);
        }
        rescanSeconds = std::chrono::duration<double>(Clock::now() - rescan).count();
    }
    // With a total of 4 seconds this gives 10,000 / 4 = 2,500 presets a second.
    state.counters["presets_per_s"] = kPresets / totalSeconds;
    state.counters["walk_and_read_share"] = readSeconds / totalSeconds;
    // This is the remainder, not a measurement of its own: whatever was not spent in the reader
    // counts here, so a read share of 0.25 gives 0.75.
    state.counters["database_write_share"] = 1.0 - readSeconds / totalSeconds;
    state.counters["rescan_s"] = rescanSeconds;
    state.counters["peak_rss_mib"] = static_cast<double>(platform::PeakResidentMemoryBytes()) / (1024.0 * 1024.0);
}
// One pass only; the times are assigned and not summed, so the counters would describe just the
// last pass if there were more.
BENCHMARK(BM_IndexPresetLibrary)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
