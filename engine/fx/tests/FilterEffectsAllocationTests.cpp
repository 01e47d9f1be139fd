/*
 * Runs the filter effects for many blocks while their parameters keep changing, and checks that
 * the audio path never touches the heap. A shared helper prepares each module, lets it process one
 * block, and only then starts counting around the change-and-run loop. The delay element at the
 * end is called sample by sample without a rig, so it gets its own counter.
 */
#include "engine/fx/AllpassDelay.h"
#include "engine/fx/EnvFollower.h"
#include "engine/fx/MultiModeFilter.h"
#include "engine/fx/MultiModeFilterPresetOchreFX.h"
#include "engine/fx/MultibandSplitter.h"
#include "engine/fx/ParamEq.h"

#include "engine/fx/tests/FilterTestSupport.h"
#include "testkit/CountingAllocator.h"

#include <gtest/gtest.h>

namespace
{
constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 44;

// Runs blocks with parameter changes in between and counts what the audio path allocates.
template <typename M>
uint64_t AllocationsWhileRunning(M& module, uint32_t inputs, uint32_t outputs, void (*change)(M&, int))
{
    filtertest::Rig rig(inputs, outputs, kBlock);
    // Every input stays connected, modulation inputs included, so modulated processing is part of
    // what is counted.
    for (uint32_t i = 0; i < inputs; ++i)
        rig.mInputs[i].Fill(i < 2 ? 0.5f : 0.1f);
    module.Init(kRate, kBlock);
    // Whatever Init and the first block allocate falls before the counter starts and isn't
    // counted.
    rig.Run(module);
    testkit::ScopedAllocationCounter counter;
    for (int b = 0; b < 200; ++b)
    {
        change(module, b);
        rig.Run(module);
    }
    // Frees count too, so releasing memory while processing fails the test just as allocating
    // does.
    return counter.Allocations() + counter.Deallocations();
}

TEST(FilterEffectsAudioPath, AllocatesNothing)
{
    dsp::ParamEq<5> eq;
    // The module type is spelled out because a lambda can't take part in deducing M; with M given,
    // it converts to the function pointer, which also means it can't capture anything.
    EXPECT_EQ(AllocationsWhileRunning<dsp::ParamEq<5>>(eq, 18, 2,
                                                       [](dsp::ParamEq<5>& m, int b) {
                                                           // Each block touches one index in each group of
                                                           // five: at b = 7, parameter 5 becomes 1, parameter
                                                           // 10 becomes 1/6 and parameter 20 becomes 0.
                                                           m.SetParameter(3 + b % 5, (b / 5) % 2 ? 1.0f : 0.0f);
                                                           m.SetParameter(8 + b % 5, static_cast<float>(b % 6) / 6.0f);
                                                           m.SetParameter(2, (b / 50) % 2 ? 1.0f : 0.0f);
                                                           m.SetParameter(18 + b % 5, static_cast<float>(b % 7) / 7.0f);
                                                       }),
              0u);

    dsp::EnvFollower follower;
    EXPECT_EQ(AllocationsWhileRunning<dsp::EnvFollower>(
                  follower, 3, 1,
                  [](dsp::EnvFollower& m, int b) {
                      // The window changes with every block, so resizing it has to work within
                      // memory the follower already owns.
                      m.SetParameter(dsp::EnvFollower::kRmsWindowDurationMs, static_cast<float>(b % 9) / 9.0f);
                      m.SetParameter(dsp::EnvFollower::kConfCntrlRateOutput, (b / 10) % 2 ? 1.0f : 0.0f);
                  }),
              0u);

    dsp::MultibandSplitter splitter;
    EXPECT_EQ(AllocationsWhileRunning<dsp::MultibandSplitter>(splitter, 2, 6,
                                                              [](dsp::MultibandSplitter& m, int b) {
                                                                  m.SetParameter(0, static_cast<float>(b % 10) / 10.0f);
                                                                  m.SetParameter(2, (b / 7) % 2 ? 1.0f : 0.0f);
                                                                  m.SetParameter(3, (b / 5) % 2 ? 1.0f : 0.0f);
                                                              }),
              0u);

    dsp::MultiModeFilterPresetOchreFX effect;
    EXPECT_EQ(AllocationsWhileRunning<dsp::MultiModeFilterPresetOchreFX>(
                  effect, 5, 2,
                  [](dsp::MultiModeFilterPresetOchreFX& m, int b) {
                      // Each of the five values lasts 20 blocks, so 200 blocks go through them
                      // twice: first with the fade flag below off, then, from block 100, with it
                      // on.
                      m.SetParameter(dsp::MultiModeFilterPresetOchreFX::kMode, static_cast<float>(b / 20 % 5) / 5.0f);
                      m.SetParameter(dsp::MultiModeFilterPresetOchreFX::kFreq, static_cast<float>(b % 11) / 11.0f);
                      m.SetParameter(dsp::MultiModeFilterPresetOchreFX::kWet, 0.7f);
                      m.SetParameter(dsp::MultiModeFilter::kConfFadeOnModeChange, (b / 100) % 2 ? 1.0f : 0.0f);
                      m.SetParameter(dsp::MultiModeFilter::kBassComp, (b / 60) % 2 ? 1.0f : 0.0f);
                  }),
              0u);

    dsp::AllpassDelay element;
    // The delay memory is sized before the counter starts. The modulation below runs from 0 to 8
    // in steps of 0.5.
    element.Resize(64);
    element.mCoefficient = 0.6f;
    element.mBaseDelay = 20.0f;
    testkit::ScopedAllocationCounter counter;
    float sink = 0.0f;
    for (int i = 0; i < 1000; ++i)
        sink += element.ProcessModulated(1.0f, static_cast<float>(i % 17) * 0.5f);
    EXPECT_EQ(counter.Allocations(), 0u);
    // Using the sum keeps the loop's results live, and one non-finite output would make it
    // non-finite as well.
    EXPECT_TRUE(std::isfinite(sink));
}
} // namespace
