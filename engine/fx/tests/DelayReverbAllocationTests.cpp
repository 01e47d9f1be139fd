// The delay and reverb effects allocate nothing once prepared: blocks, parameter changes, mode
// switches and resets run on the buffers sized by Init.

#include "engine/fx/Delay.h"
#include "engine/fx/OctaverDelay.h"
#include "engine/fx/Reverb.h"
#include "engine/fx/SpaceEchoLite.h"
#include "engine/fx/tests/DelayReverbTestRig.h"
#include "testkit/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace
{
using namespace dlyrig;

// Runs blocks of noise while `change` alters parameters between blocks; counts allocations meanwhile.
uint64_t AllocationsWhileRunning(dsp::Module& module, uint32_t inputs, const std::function<void(int)>& change)
{
    // Init comes before the counter exists, so the buffers it sizes are not counted.
    module.Init(kRate, kBlock);
    Rig rig(inputs, 2);
    // Inputs from 2 up get a constant modulation, so the modulated paths run too.
    for (uint32_t i = 2; i < inputs; ++i)
        rig.Modulate(i, 0.1f);
    const std::vector<float> noise = Noise(kBlock);
    std::copy(noise.begin(), noise.end(), rig.mInputs[0].Data());
    std::copy(noise.begin(), noise.end(), rig.mInputs[1].Data());
    const dsp::ProcessContext context = rig.Context();
    // Created after the rig, the noise and the context, which allocate for themselves. The
    // callback is already built by the caller.
    testkit::ScopedAllocationCounter counter;
    for (int block = 0; block < 400; ++block)
    {
        // Parameters change first, so the block right after must cope with the new values.
        change(block);
        dsp::RunModule(module, context);
    }
    // Reset counts as well, and one more block shows that processing can go on after it without
    // new memory.
    module.Reset(true);
    dsp::RunModule(module, context);
    // Frees are added so that releasing a buffer fails the test too. The sum is taken before the
    // rig and the noise are destroyed, so their own frees stay out.
    return counter.Allocations() + counter.Deallocations();
}

TEST(DelayReverbAllocation, ProcessingAndParameterChangesDoNotAllocate)
{
    ScopedFlushToZero ftz;
    dsp::Reverb reverb;
    EXPECT_EQ(AllocationsWhileRunning(reverb, 11,
                                      [&](int block) {
                                          // Size takes a new value each block and repeats every 7,
                                          // while freeze is on for blocks 51 to 99 of each
                                          // hundred.
                                          reverb.SetParameter(dsp::DattorroCore::kSize, (block % 7) / 7.0f);
                                          reverb.SetParameter(dsp::DattorroCore::kFreeze,
                                                              block % 100 > 50 ? 1.0f : 0.0f);
                                          reverb.SetParameter(dsp::Reverb::kOutputGain, (block % 5) / 5.0f);
                                      }),
              0u);

    dsp::Delay delay;
    EXPECT_EQ(AllocationsWhileRunning(delay, 10,
                                      [&](int block) {
                                          delay.SetParameter(dsp::Delay::kDelayTimeMs, (block % 9) / 9.0f);
                                          // The periods of 60 and 80 blocks differ, so stereo mode
                                          // and sync meet in all four combinations within the 400
                                          // blocks.
                                          delay.SetParameter(dsp::Delay::kStereoMode, block % 60 > 30 ? 1.0f : 0.0f);
                                          delay.SetParameter(dsp::Delay::kMidiSync, block % 80 > 40 ? 1.0f : 0.0f);
                                      }),
              0u);

    dsp::SpaceEchoLite echo("TapeEcho", 1u);
    EXPECT_EQ(AllocationsWhileRunning(echo, 10,
                                      [&](int block) {
                                          echo.SetParameter(dsp::SpaceEchoLite::kDelayTime, (block % 9) / 9.0f);
                                          echo.SetParameter(dsp::SpaceEchoLite::kDelayType,
                                                            block % 60 > 30 ? 1.0f : 0.0f);
                                          // Normalised 1 is the top of the range, and it is set
                                          // again on each block without changing.
                                          echo.SetParameter(dsp::SpaceEchoLite::kIntensity, 1.0f);
                                      }),
              0u);

    dsp::OctaverDelay octaver;
    EXPECT_EQ(AllocationsWhileRunning(octaver, 11,
                                      [&](int block) {
                                          // Sweeps the stepped mode upwards over 90 blocks and
                                          // then jumps back to the first, so switches happen in
                                          // both directions.
                                          octaver.SetParameter(dsp::OctaverDelay::kMode, (block % 90) / 90.0f);
                                          octaver.SetParameter(dsp::OctaverDelay::kPitchShift, (block % 11) / 11.0f);
                                          octaver.SetParameter(dsp::OctaverDelay::kStereo,
                                                               block % 50 > 25 ? 1.0f : 0.0f);
                                      }),
              0u);
}
} // namespace
