#include "engine/core/WideKernels.h"
#include "engine/synth/Zorvek3ProcessorFactory.h"
#include "testkit/EnginePlayer.h"
#include "testkit/ScopedFlushDenormals.h"
#include "testkit/SequencedSession.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// The drive section rests while its mix is dry. Swept in and out of the dry mix while a pattern plays, it
// leaves and comes back without a click: around each move the output's largest step between neighbouring
// samples stays within a quarter above the one of a section that never rests (the reference arithmetic).
namespace
{
using namespace enginetest;

const bool kSeeded = setenv("ZORVEK_RANDOM_SEED", "7", 1) == 0;

std::unique_ptr<testkit::EnginePlayer> Start(int drive, bool fast)
{
    dsp::cpu::AllowFastArithmetic(fast);
    auto player = testkit::MakeSessionPlayer(std::make_unique<Processor::Zorvek3ProcessorFactory>());
    if (player && !StartSequencedSession(*player, {false, drive, false, 0.5f}))
        player.reset();
    dsp::cpu::AllowFastArithmetic(true);
    return player;
}

// The mix at a time: dry, a ramp up, dry again, a jump to the full mix, dry, a jump to a small mix.
float MixAt(double seconds)
{
    if (seconds < 0.3)
        return 0.0f;
    if (seconds < 0.5)
        return static_cast<float>((seconds - 0.3) / 0.2);
    if (seconds < 0.8)
        return 1.0f;
    if (seconds < 1.1)
        return 0.0f;
    if (seconds < 1.4)
        return 1.0f;
    if (seconds < 1.7)
        return 0.0f;
    return 0.1f;
}

struct Sweep
{
    std::vector<float> mFast;
    std::vector<float> mReference;
};

Sweep Render(int drive)
{
    Sweep sweep;
    auto fast = Start(drive, true);
    auto reference = Start(drive, false);
    if (!fast || !reference)
        return sweep;
    const testkit::ScopedFlushDenormals flush;
    const size_t total = 2 * 44100;
    for (size_t done = 0; done < total; done += fast->BlockSize())
    {
        const double seconds = static_cast<double>(done) / 44100.0;
        const float mix = MixAt(seconds);
        for (testkit::EnginePlayer* player : {fast.get(), reference.get()})
        {
            player->Set("Distortion_DryWet", mix);
            player->EndChanges();
        }
        fast->ProcessBlock();
        dsp::cpu::AllowFastArithmetic(false);
        reference->ProcessBlock();
        dsp::cpu::AllowFastArithmetic(true);
        sweep.mFast.insert(sweep.mFast.end(), fast->Left().begin(), fast->Left().end());
        sweep.mReference.insert(sweep.mReference.end(), reference->Left().begin(), reference->Left().end());
    }
    return sweep;
}

class DriveRest : public testing::TestWithParam<int>
{};

TEST_P(DriveRest, ComesBackFromADryMixWithoutAClick)
{
    ASSERT_TRUE(kSeeded);
    const Sweep sweep = Render(GetParam());
    ASSERT_FALSE(sweep.mFast.empty());
    ASSERT_TRUE(testkit::AllFinite(sweep.mFast));
    // Each move into and out of the dry mix, over the 50 ms after it.
    for (const double from : {0.3, 0.8, 1.1, 1.4, 1.7})
    {
        const auto begin = static_cast<size_t>(from * 44100.0);
        const size_t count = 2205;
        const double step = testkit::MaxStep(sweep.mFast.data() + begin, count);
        const double referenceStep = testkit::MaxStep(sweep.mReference.data() + begin, count);
        EXPECT_LE(step, 1.25 * referenceStep + 1e-4) << kDriveNames[GetParam()] << " at " << from << " s";
    }
    // While the mix is dry the output is the dry voice, as from the section that keeps running.
    for (size_t i = static_cast<size_t>(1.0 * 44100.0); i < static_cast<size_t>(1.1 * 44100.0); ++i)
        ASSERT_EQ(sweep.mFast[i], sweep.mReference[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Drives, DriveRest, testing::Range(0, kDriveTypeCount),
                         [](const testing::TestParamInfo<int>& info) { return std::string(kDriveNames[info.param]); });
} // namespace
