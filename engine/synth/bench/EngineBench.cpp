#include "engine/synth/tests/EngineTestSupport.h"

#include <benchmark/benchmark.h>

// One second of a held note at 44.1 kHz through the whole engine.
static void BM_EngineOneSecondNote(benchmark::State& state)
{
    auto processor = enginetest::MakePlayingProcessor(44100.0f);
    enginetest::Send(*processor, 0x90, 45, 100);
    const uint32_t blockSize = processor->GetInfo()->mBufferSize;
    enginetest::Block block(blockSize);
    for (auto _ : state)
    {
        for (uint32_t done = 0; done < 44100; done += blockSize)
        {
            processor->Process(&block.mData);
            processor->ClearInputEvents();
        }
        benchmark::DoNotOptimize(block.mLeft.data());
    }
}
BENCHMARK(BM_EngineOneSecondNote)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
