// The log view's drain: a full queue of 4096 formatted lines appended to the document in one timer tick.
// Goal: under 25 ms a drain.
#include "jucevelmoralib/src/widgets/text/LoggerOutputView.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
void LogViewDrainFullQueue(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    JuceVelmoraLib::LoggerOutputView view("log");
    view.setSize(800, 400);
    const std::string prefix = "| 2026-12-28 12:00:00.000 | T12345 | gui         | warning | widget ";
    for (auto _ : state)
    {
        state.PauseTiming();
        view.GetDocument().replaceAllContent({});
        view.GetDocument().clearUndoHistory();
        for (size_t i = 0; i < JuceVelmoraLib::LoggerOutputView::kQueueCapacity; ++i)
            view.WriteLine(prefix + std::to_string(i) + " changed its value to 0.5\n");
        state.ResumeTiming();
        view.Drain();
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<int64_t>(JuceVelmoraLib::LoggerOutputView::kQueueCapacity));
}
BENCHMARK(LogViewDrainFullQueue)->Unit(benchmark::kMillisecond);
} // namespace
