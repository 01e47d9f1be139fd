// The classic sample list refilled from a bank of 2,000 sample files: the folder walk, the sort, the rows and
// their layout. Goal: under 50 ms for a factory bank and for a user bank (whose rows carry remove buttons).
#include "jucevelmoralib/src/Samples/SampleBrowserList.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// A bank folder of 2,000 empty ".wav" files and one text file, removed afterwards.
struct BankFolder
{
    BankFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorvek-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        folder = root + "/Bank";
        std::filesystem::create_directories(folder);
        for (int i = 0; i < 2000; ++i)
            std::ofstream(folder + "/sample " + std::to_string(i) + ".wav");
        std::ofstream(folder + "/notes.txt");
    }
    ~BankFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    std::string root;
    std::string folder;
};

void SampleListFill(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const BankFolder bank;
    JuceVelmoraLib::SampleList list("list");
    list.setBounds(0, 0, 300, 100);
    const bool protectedRows = state.range(0) != 0;
    const std::string& folder = bank.folder;
    for (auto _ : state)
    {
        list.Populate(folder, true, protectedRows, true);
        benchmark::DoNotOptimize(list.GetRowCount());
    }
    state.counters["rows"] = list.GetRowCount();
}
BENCHMARK(SampleListFill)->Arg(1)->Arg(0)->ArgName("factory")->Unit(benchmark::kMillisecond);
} // namespace
