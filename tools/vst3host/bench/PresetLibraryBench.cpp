// A first start with 1000 user presets through the headless host: the built bundle is loaded with a data folder of
// its own that holds 1000 user presets and no database, and the time runs until the database the browser lists
// from holds them all with the factory bank ("listed_s"; the figure to hold is 3 s).
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "testkit/TempDir.h"
#include "tools/vst3host/HeadlessHost.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kUserPresets = 1000;
constexpr int kPacks = 10;
constexpr auto kPatience = std::chrono::seconds(60);

// The rows of the database's preset table; -1 while it cannot be read.
long long ListedPresets(const fs::path& database)
{
    sqlite3* db = nullptr;
    long long count = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_busy_timeout(db, 50);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Preset_Id", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

// The user presets: copies of a factory preset, each named and packed as its own.
bool WriteUserPresets(const fs::path& factoryRoot, const fs::path& presets, std::string& error)
{
    JuceVelmoraLib::PresetData model;
    const fs::path factory = factoryRoot / "Zorvek/Factory/Factory/Acid Line";
    if (!JuceVelmoraLib::PresetData::ReadPresetFile(factory.string(), model, 0))
    {
        error = "cannot read " + factory.string();
        return false;
    }
    for (int i = 0; i < kUserPresets; ++i)
    {
        JuceVelmoraLib::PresetData record = model;
        record.mId.mName = "User Line " + std::to_string(i);
        record.mId.mPackName = "Pack " + std::to_string(i % kPacks);
        record.mId.mIsFactory = false;
        const fs::path path = presets / "Zorvek/User" / record.mId.mPackName / record.mId.mName;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << JuceVelmoraLib::PresetArchive::Write(record);
    }
    return true;
}

void BM_FirstStartLists1000UserPresets(benchmark::State& state)
{
    double listed = 0.0;
    long long rows = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        testkit::TempDir dir;
        const fs::path bundle = ZORVEK3_BUNDLE;
        const std::string data = (dir.Path() / "data").string();
        ::setenv("ZORVEK_PROGRAMDATA", data.c_str(), 1);
        const fs::path presets = dir.Path() / "data/Velmora/Presets";
        const long long factory = std::distance(
            fs::directory_iterator(bundle / "Contents/preset/Zorvek/Factory/Factory"), fs::directory_iterator());
        std::string error;
        if (!WriteUserPresets(bundle / "Contents/preset", presets, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        state.ResumeTiming();

        const auto start = Clock::now();
        auto host = vst3host::HeadlessHost::Load(bundle.string(), 48000.0, 512, error);
        if (host == nullptr)
        {
            state.SkipWithError(error.c_str());
            return;
        }
        while ((rows = ListedPresets(presets / "db.db3")) < factory + kUserPresets)
        {
            if (Clock::now() - start > kPatience)
            {
                state.SkipWithError(("only " + std::to_string(rows) + " presets listed").c_str());
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        listed = std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
    state.counters["listed_s"] = listed;
    state.counters["presets"] = static_cast<double>(rows);
}
BENCHMARK(BM_FirstStartLists1000UserPresets)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
