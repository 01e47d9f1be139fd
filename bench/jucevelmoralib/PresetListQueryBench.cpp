// The list query, the facet refreshes and the Pack menu on 10,000 presets in 50 packs: median and p95 of 50
// runs each (5 for the menu).
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetBrowser/PresetPopupMenu.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "testkit/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using JuceVelmoraLib::PresetBrowserController;

constexpr int kPresets = 10000;
// A preset's pack is its index modulo 50, so each pack holds 200 presets.
constexpr int kPacks = 50;
constexpr int kRuns = 50;

const char* const kStyles[] = {"Dark", "Warm", "Bright", "Deep", "Soft"};
// Each row pairs a type with its subtype, and both are picked with the same index, so the two
// never mix.
const char* const kTypes[][2] = {{"Bass", "Sub Bass"}, {"Lead", "Solo Lead"}, {"Pad", "Choir"}, {"Keys", "Bells"}};

struct BenchPresetManager : JuceVelmoraLib::IPresetManager
{
    BenchPresetManager() : IPresetManager(nullptr) {}
};

// The library and its indexed database, made once for every case; the manager owns the controller.
struct Library
{
    // Members are destroyed in reverse order, so the folder goes last, after the manager and the
    // controller it owns have let go of the database inside it.
    testkit::TempDir dir;
    BenchPresetManager manager;
    // Not owning: the manager holds the object, and this pointer is valid as long as the manager
    // keeps it.
    PresetBrowserController* controller = nullptr;

    Library()
    {
        for (int i = 0; i < kPresets; ++i)
        {
            JuceVelmoraLib::PresetData record;
            record.mId.mName = "Preset " + std::to_string(i);
            record.mId.mPackName = "Pack " + std::to_string(i % kPacks);
            record.mId.mInstrumentId = 87;
            record.mId.mSoundDesigner = "Designer " + std::to_string(i % 7);
            // As 4 does not divide 50, a pack holds two of the four types. Indices in "Pack 8" are
            // 8, 58, 108 and so on, which alternate between "Bass" and "Pad".
            record.mId.mType = kTypes[i % 4][0];
            record.mId.mSubtype = kTypes[i % 4][1];
            // Every tenth preset is a favourite, 1,000 in all.
            record.mId.mFavorite = i % 10 == 0;
            // The three styles are the last three base-5 digits of the index. Preset 38 has the
            // digits 3, 2 and 1 from the lowest up, giving "Deep", "Bright" and "Warm". Equal
            // digits name the same style more than once, as in preset 0.
            record.mId.mCharacteristics = {{"Styles", {kStyles[i % 5], kStyles[(i / 5) % 5], kStyles[(i / 25) % 5]}},
                                           {"Genres", {i % 2 ? "Techno" : "House"}}};
            record.mParamValues["Cutoff"] = 0.5f;
            const fs::path path = dir.Path() / "Zorvek/User" / record.mId.mPackName / record.mId.mName;
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << JuceVelmoraLib::PresetArchive::Write(record);
        }
        std::ofstream featured(dir.Path() / "Zorvek/presets.featured.xml");
        featured << "<featured>";
        // The pack is computed from the preset's number just as above, so each path names a file
        // that exists: i = 3 gives "Pack 11/Preset 111". The highest number is 99 * 37 = 3663,
        // within the 10,000.
        for (int i = 0; i < 100; ++i)
            featured << "<item path=\"/Zorvek/User/Pack " << (i * 37) % kPacks << "/Preset " << i * 37 << "\"/>";
        featured << "</featured>";
        // Closed by hand because the stream lives until the end of the constructor, while the
        // controller started below needs the full text on disk.
        featured.close();
        JuceVelmoraLib::PresetBrowserControllerSeams seams;
        seams.model.libraryPath = ZORVEK_SQLITE_SHIM;
        // A fixed seed keeps the random choices of the model the same from run to run.
        seams.model.randomSeed = 1;
        auto owned = std::make_unique<PresetBrowserController>(&manager, seams);
        controller = owned.get();
        manager.SetPresetBrowserController(std::move(owned));
        controller->Open((dir.Path() / "db.db3").string(), {"Zorvek"});
        controller->Start(false);
        // The filter lists are refreshed after this wait, when the database holds the whole
        // library.
        controller->WaitForDatabasePopulation();
        controller->UpdateSmartFilledControllers(false);
    }

    // All cases share one library, so selections made by one case must be cleared before the next,
    // or its results would depend on the order in which the cases run.
    void Reset()
    {
        controller->ClearFilters(true);
        controller->GetCharacteristicsList().ClearSelection(false);
    }
};

// Built on the first call and kept until the program ends, so the cost of writing and indexing
// 10,000 presets is paid once, and not at all if no case asks for it.
Library& TheLibrary()
{
    static Library library;
    return library;
}

// Runs the step kRuns times, reports median and p95 in milliseconds and the result rows.
void Measure(benchmark::State& state, const std::function<void()>& prepare, const std::function<void()>& step,
             int runs = kRuns)
{
    // Fetched before the loop, so that a first call builds the library outside the measured part.
    Library& library = TheLibrary();
    for (auto _ : state)
    {
        // The reset comes before prepare, since the other order would wipe the selections that
        // prepare makes.
        library.Reset();
        prepare();
        std::vector<double> times;
        for (int run = 0; run < runs; ++run)
        {
            const auto start = Clock::now();
            step();
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        // With 50 runs the sorted indices are 25 and 47. With 5 runs they are 2 and 4, so the p95
        // is then the slowest run. At least one run is required, because the vector must not be
        // empty.
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["p95_ms"] = times[(times.size() * 95) / 100];
        state.counters["rows"] = static_cast<double>(library.controller->GetModel().GetResultList().size());
    }
}

void ListQuery(const std::string& search, bool favouritesFirst, bool featured, int sortColumn)
{
    // Only the search text, the two flags and the sort column vary between cases; the other
    // arguments are fixed to keep the timings comparable.
    TheLibrary().controller->filterPresetList(search, 0, favouritesFirst, featured, sortColumn, false, 3, false);
}

void BM_ListNoFilter(benchmark::State& state)
{
    Measure(
        state, [] {}, [] { ListQuery("", false, false, 1); });
}

void BM_ListBankAndType(benchmark::State& state)
{
    Measure(
        state,
        [] {
            // "Pack 8" does contain "Bass": the two filters meet where the index leaves 8 on
            // division by 100, which is 100 presets.
            TheLibrary().controller->GetPacksList().SetSelectedItems({"Pack 8"}, false);
            TheLibrary().controller->GetTypesList().SetSelectedItems({"Bass"}, false);
        },
        [] { ListQuery("", false, false, 1); });
}

void BM_ListSearchWord(benchmark::State& state)
{
    Measure(
        state, [] {}, [] { ListQuery("77", false, false, 1); });
}

void BM_ListFavouritesFirstFeatured(benchmark::State& state)
{
    Measure(
        state, [] {}, [] { ListQuery("", true, true, 1); });
}

void BM_ListThreeCharacteristicsAllOf(benchmark::State& state)
{
    Measure(
        state,
        [] {
            // The three style digits must be 0, 1 and 2 in some order, 6 of the 125 combinations,
            // so 480 of the 10,000 presets carry all three.
            TheLibrary().controller->GetCharacteristicsList().SetSelectedItems({"Dark", "Warm", "Bright"}, false);
        },
        [] { ListQuery("", false, false, 1); });
}

// The same query with no list marking its non-matching names: the query alone, without its facet pass.
void BM_ListNoFilterQueryAlone(benchmark::State& state)
{
    // Switches the flag on all six filter lists together; one list left on would still add its
    // share to the timed query.
    const auto matching = [](bool on) {
        PresetBrowserController& c = *TheLibrary().controller;
        for (JuceVelmoraLib::SmartFilledController* list :
             std::initializer_list<JuceVelmoraLib::SmartFilledController*> {
                 &c.GetPacksList(), &c.GetTypesList(), &c.GetCharacteristicsList(), &c.GetVariationsList(),
                 &c.GetDesignersList(), &c.GetArtistsList()})
            list->mMatching = on;
    };
    Measure(
        state, [&] { matching(false); }, [] { ListQuery("", false, false, 1); });
    // The flag belongs to the shared library and Reset does not touch it, so it is turned back on
    // here for the cases that follow.
    matching(true);
}

// The facet refresh of the filter lists under a bank, a type and a search word.
void BM_FacetMatchingNames(benchmark::State& state)
{
    Measure(
        state,
        [] {
            // Every preset of "Pack 7" carries "Warm", and one in five also "Dark" (7, 257, 507
            // and so on), which leaves 40 before the search text is applied.
            TheLibrary().controller->GetPacksList().SetSelectedItems({"Pack 7"}, false);
            TheLibrary().controller->GetCharacteristicsList().SetSelectedItems({"Dark", "Warm"}, false);
            // The query runs in the untimed part, so the step measures the refresh alone.
            ListQuery("1", false, false, 1);
        },
        [] { TheLibrary().controller->UpdateSmartFilledMatchingNames(); });
}

void BM_FacetFilterListReload(benchmark::State& state)
{
    Measure(
        state, [] {}, [] { TheLibrary().controller->UpdateSmartFilledControllers(false); });
}

// The Pack menu: per pack its types, its "All Presets" section and the browser's result rows.
void BM_BuildPacksMenu(benchmark::State& state)
{
    // One menu serves all the runs, and it must outlive Measure because the step captures it by
    // reference and the entry count is read afterwards.
    JuceVelmoraLib::PresetPopupMenu menu(&TheLibrary().manager, 2, true);
    Measure(
        state, [] { ListQuery("", false, false, 1); },
        [&menu] {
            menu.ShowPopupMenu(JuceVelmoraLib::PresetPopupMenu::kPackMenu, false);
            benchmark::DoNotOptimize(menu.mEntries.size());
        },
        5);
    state.counters["entries"] = static_cast<double>(menu.mEntries.size());
}

// One iteration is enough for each case, as Measure repeats the step itself. The time column of
// the benchmark library therefore covers the reset, the preparation and all the runs together; the
// per-step figures are in the counters.
BENCHMARK(BM_ListNoFilter)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListNoFilterQueryAlone)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListBankAndType)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSearchWord)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFavouritesFirstFeatured)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListThreeCharacteristicsAllOf)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacetMatchingNames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacetFilterListReload)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPacksMenu)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
