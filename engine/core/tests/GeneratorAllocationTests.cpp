/*
 * Renders an LFO, a multi-point envelope and the modulation matrix for 400 blocks while counting
 * heap traffic, and expects none. The envelope's first output sample of each block becomes source
 * 2 of the matrix, so a live signal passes through it.
 */
#include "engine/core/LFO.h"
#include "engine/core/ModulationsManager.h"
#include "engine/core/MultiPointEnvelope.h"
#include "engine/core/NoteValueTables.h"
#include "testkit/CountingAllocator.h"

#include "GeneratorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
constexpr uint32_t kBlock = 44;

TEST(GeneratorAllocationTest, GeneratorsAndMatrixRenderWithoutAllocating)
{
    dsp::LFO lfo("LFO", 7u);
    lfo.SetParameterPlain(dsp::LFO::kStereo, 1.0f);
    lfo.SetParameterPlain(dsp::LFO::kFade, 0.1f);
    lfo.SetParameterPlain(dsp::LFO::kSmooth, 0.01f);
    lfo.Init(48000.0f, kBlock);
    dsp::MultiPointEnvelope env("Function1", dsp::FunctionSyncRateNoteValues);
    env.SetParameterPlain(dsp::MultiPointEnvelope::kRateUnSynced, 4.0f);
    env.Init(48000.0f, kBlock);
    Processor::ModulationsManager matrix;
    matrix.Init(48000.0f, kBlock);
    generatortest::BlockRunner lfoRunner {kBlock, 2, 3};
    generatortest::BlockRunner envRunner {kBlock, 1, 2};
    dsp::ProcessContext matrixContext;
    matrixContext.mBlockSize = kBlock;
    lfoRunner.SetInput(0, 0.1f);
    envRunner.SetInput(1, -0.2f);

    // Counting starts here, so the construction, Init and input setup above may allocate.
    testkit::ScopedAllocationCounter counter;
    for (int block = 0; block < 400; ++block)
    {
        // Changes settings at blocks 0, 50 and so on up to 350, as parameter writes during
        // playback must not allocate either. The waveform steps through 0 to 5, then 0 and 1; the
        // matrix slot is block % 54, so 0, 50, 46 and onwards.
        if (block % 50 == 0)
        {
            env.SetParameter(dsp::MultiPointEnvelope::kGateIn, (block / 50) % 2 == 0 ? 1.0f : 0.0f);
            lfo.SetParameter(dsp::LFO::kMidiSync, (block / 50) % 2 == 0 ? 1.0f : 0.0f);
            lfo.SetParameterPlain(dsp::LFO::kWaveform, static_cast<float>((block / 50) % 6));
            matrix.SetParameterPlain(Processor::ModulationsManager::SourceIndex(block % 54), 2.0f);
            matrix.SetParameterPlain(Processor::ModulationsManager::OffOnIndex(block % 54), 1.0f);
            matrix.SetParameterPlain(Processor::ModulationsManager::FunctionOffOnIndex(2), 1.0f);
        }
        lfoRunner.Context().mPlaying = block >= 100;
        lfoRunner.Run(lfo);
        envRunner.Run(env);
        matrix.Matrix().SetSourceValue(2, envRunner.Output(0)[0]);
        dsp::RunModule(matrix, matrixContext);
    }
    EXPECT_EQ(counter.Allocations(), 0u);
    EXPECT_EQ(counter.Deallocations(), 0u);
}
} // namespace
