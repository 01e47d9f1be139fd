// The new sample browser's sample list refilled from a bank of 2,000 sample files: the folder walk, the sort, the
// rows and their layout. Goal: under 50 ms.
#include "jucevelmoralib/src/Samples/NewSampleList.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

// A bank of files named like sample files, removed with the object.
struct Bank
{
    Bank()
    {
        std::string pattern = (fs::temp_directory_path() / "samplebank-XXXXXX").string();
        mPath = ::mkdtemp(pattern.data());
        for (int i = 0; i < 2000; ++i)
            std::ofstream(mPath / ("Sample number " + std::to_string(i) + ".wav"));
    }
    ~Bank()
    {
        std::error_code error;
        fs::remove_all(mPath, error);
    }
    fs::path mPath;
};

void NewSampleListFillTwoThousandFiles(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const Bank bank;
    JuceVelmoraLib::NewSampleList list("list", "*.wav");
    list.GetStyle().mItemHeight = 30.0f;
    list.setBounds(0, 0, 300, 400);
    for (auto _ : state)
    {
        list.SetFolder(bank.mPath.string(), true, false, false);
        benchmark::DoNotOptimize(list.GetItemCount());
    }
}
BENCHMARK(NewSampleListFillTwoThousandFiles)->Unit(benchmark::kMillisecond);
} // namespace
