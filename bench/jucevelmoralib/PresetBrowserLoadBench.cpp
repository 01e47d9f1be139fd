// A browser load of a factory preset through both steps (read, check, convert, migrate; apply through the
// preset manager): goal a median under 50 ms.
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "testkit/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace JuceVelmoraLib;

// The number of values in each written file and also the size of the wrapper's value table; ids
// run from 0 to 399.
constexpr int kParameters = 400;
// One factory preset and 499 user presets, so the load runs against a database with other entries
// in it.
constexpr int kPresets = 500;

// The one link between a numeric id and its key in a preset file. MakePreset, ApplyParameter and
// StoreParameter all go through it; if one of them built its keys differently, the lookups would
// miss and each value would become the 0.5 default.
std::string ParamName(PresetParamId id)
{
    return "Param " + std::to_string(id);
}

// Parameters that only keep their values.
class ValueWrapper : public IPresetParamWrapper
{
public:
    // The id is used directly as an index into mValues without a range check, so it must stay
    // below kParameters, as the ids from GetPresetParamIds do.
    explicit ValueWrapper(IPresetManager* manager) : IPresetParamWrapper(manager), mValues(kParameters, 0.0f) {}
    void ApplyParameter(const PresetData& preset, PresetParamId id, int) override
    {
        const auto found = preset.mParamValues.find(ParamName(id));
        // A parameter that the preset lacks is set to 0.5 rather than left alone, so no value from
        // the previous preset survives a load.
        mValues[id] = found != preset.mParamValues.end() ? found->second : 0.5f;
    }
    void StoreParameter(PresetData& preset, PresetParamId id, int) override
    {
        // The reverse of ApplyParameter: the subscript adds the key if it is missing and
        // overwrites it otherwise.
        preset.mParamValues[ParamName(id)] = mValues[id];
    }
    std::string GetParamDisplayName(PresetParamId id) override { return ParamName(id); }
    std::string GetParamName(PresetParamId id) override { return ParamName(id); }
    int GetProcessorInstance(PresetParamId) override { return 0; }
    PresetParamIdList GetPresetParamIds(unsigned, int) override
    {
        // The list is the same for any arguments: the ids 0 to 399 in rising order.
        PresetParamIdList ids(kParameters);
        for (int i = 0; i < kParameters; ++i)
            ids[static_cast<size_t>(i)] = static_cast<PresetParamId>(i);
        return ids;
    }

private:
    std::vector<float> mValues;
};

// The base manager with the synchronous loader: both steps run on the calling thread.
class LoadingManager : public IPresetManager
{
public:
    LoadingManager() : IPresetManager(nullptr)
    {
        // Both helpers take a pointer to this manager, so they are made in the body, once the base
        // has been constructed.
        mPresetLoader = std::make_unique<PresetLoader>(this);
        SetPresetParamWrapper(std::make_unique<ValueWrapper>(this));
    }
};

PresetData MakePreset(const std::string& name, const std::string& pack, bool factory)
{
    PresetData record;
    record.mId.mName = name;
    record.mId.mPackName = pack;
    record.mId.mInstrumentId = 87;
    record.mId.mIsFactory = factory;
    record.mId.mType = "Bass";
    record.mId.mSubtype = "Sub Bass";
    record.mId.mSoundDesigner = "Ann";
    record.mId.mCharacteristics = {{"Styles", {"Dark", "Warm"}}};
    // The values repeat every 97 parameters and stay in the range from 0 up to but not including
    // 1: parameter 96 gets 96 / 97, parameter 97 gets 0 and parameter 100 gets 3 / 97, about
    // 0.031.
    for (int i = 0; i < kParameters; ++i)
        record.mParamValues[ParamName(static_cast<PresetParamId>(i))] = static_cast<float>(i % 97) / 97.0f;
    record.mStringValues["Macro 1 Name"] = "Cutoff";
    return record;
}

// Writes the files, indexes them, then times each load with its own clock, because a median and a
// p95 need the single times and not the mean that the benchmark library reports.
void BM_BrowserLoadFactoryPreset(benchmark::State& state)
{
    testkit::TempDir dir;
    const fs::path factory = dir.Path() / "Zorvek/Factory/Factory/Deep Sub";
    for (int i = 0; i < kPresets; ++i)
    {
        // Only the first preset is the factory one. The rest are spread over ten packs by their
        // last digit, so preset 17 lands in "Pack 7".
        const bool isFactory = i == 0;
        PresetData record = MakePreset(isFactory ? "Deep Sub" : "Preset " + std::to_string(i),
                                       isFactory ? "Factory" : "Pack " + std::to_string(i % 10), isFactory);
        const fs::path path = isFactory ? factory
                                        : dir.Path() / "Zorvek/User" / record.mId.mPackName / record.mId.mName;
        fs::create_directories(path.parent_path());
        PresetData::WritePresetFile(path, record);
    }

    LoadingManager manager;
    PresetBrowserControllerSeams seams;
    seams.model.libraryPath = ZORVEK_SQLITE_SHIM;
    seams.resourcesFolder = (dir.Path() / "resources").string();
    auto owned = std::make_unique<PresetBrowserController>(&manager, seams);
    // The plain pointer stays usable after the ownership moves to the manager below, since moving
    // a unique_ptr does not move the object it points to.
    PresetBrowserController* controller = owned.get();
    controller->Open((dir.Path() / "db.db3").string(), {"Zorvek"});
    controller->Start(false);
    // Indexing has to be over before the loop, or its work would run alongside the timed loads.
    controller->WaitForDatabasePopulation();
    manager.SetPresetBrowserController(std::move(owned));

    std::vector<double> times;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const bool sent = controller->LoadPresetFromPath(0, 0, factory.string(), 3);
        const auto end = std::chrono::steady_clock::now();
        // Checking the manager's current name shows that the load got through the apply step, not
        // just that the request was accepted. This works only because the name is changed to
        // "Other" after each pass; otherwise the previous load would satisfy it.
        if (!sent || manager.GetCurrentPreset().mId.mName != "Deep Sub")
        {
            state.SkipWithError("the factory preset was not loaded");
            // SkipWithError does not leave the loop by itself, so the break is needed.
            break;
        }
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        // The next load starts from another preset.
        manager.GetCurrentPresetForEdit().mId.mName = "Other";
    }
    // If the very first load fails, there are no times, and indexing the empty vector below would
    // be undefined.
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    // For 50 sorted times this picks index 25, and the p95 line picks 50 * 95 / 100 = 47. The
    // clamp there keeps the index inside the vector.
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
}
// The fixed count gives the percentiles the same number of samples in every run.
BENCHMARK(BM_BrowserLoadFactoryPreset)->Iterations(50)->Unit(benchmark::kMillisecond);
} // namespace
