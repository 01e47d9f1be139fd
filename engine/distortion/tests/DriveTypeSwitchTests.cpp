// The drive types in the section: every setting sounds, a note-start reset keeps the sound going,
// type changes with the variant's fade are free of clicks, the germanium type fades in when it is
// selected, and the transistor type blocks DC.

#include "engine/distortion/DistortionModule.h"
#include "engine/distortion/tests/DistortionSectionTestSupport.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using namespace sectiontest;
using M = MainDistoVariant;

constexpr uint32_t kTypeOfSetting[M::kDriveSettingCount] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                            0, 2, 2, 0, 0, 3, 4, 4, 5, 6, 6, 6, 6, 7};
constexpr double kToneHz = 110.0;
constexpr double kToneAmplitude = 0.5;

// A section playing a steady tone, block after block, with the tone's phase running on.
struct TonePlayer
{
    explicit TonePlayer(int setting, float drive = 0.5f) { section.PrepareSetting(setting, drive); }

    std::vector<float> Play(size_t count)
    {
        const std::vector<float> tone = Tone(kToneHz, count, kToneAmplitude, position);
        position += count;
        return section.Render(tone);
    }

    Section section;
    size_t position = 0;
};

double RmsOf(const std::vector<float>& x, size_t start, size_t count)
{
    return testkit::Rms(x.data() + start, count);
}

TEST(DriveTypes, EveryDriveSettingSounds)
{
    for (int setting = 0; setting < M::kDriveSettingCount; ++setting)
    {
        SCOPED_TRACE(setting);
        TonePlayer player(setting);
        const std::vector<float> out = player.Play(Samples(0.5));
        EXPECT_EQ(player.section.module.Disto().GetActiveType(), kTypeOfSetting[setting]);
        EXPECT_TRUE(testkit::AllFinite(out));
        EXPECT_GT(RmsOf(out, out.size() - Samples(0.1), Samples(0.1)), 0.02);
    }
}

// A note start resets the section without touching its parameters; no drive type falls silent.
TEST(DriveTypes, NoteStartResetKeepsTheLevel)
{
    const size_t window = Samples(0.01);
    for (int setting = 0; setting < M::kDriveSettingCount; ++setting)
    {
        SCOPED_TRACE(setting);
        TonePlayer player(setting);
        const std::vector<float> before = player.Play(Samples(0.5));
        player.section.module.Reset(false);
        const std::vector<float> after = player.Play(window);
        const double levelBefore = RmsOf(before, before.size() - window, window);
        ASSERT_GT(levelBefore, 0.01);
        EXPECT_GE(testkit::ToDb(testkit::Rms(after) / levelBefore), -1.5);
    }
}

TEST(DriveTypes, GermaniumFadesInWhenSelectedAfterAFullResetAndOnAPreampChange)
{
    const auto expectFadeIn = [](TonePlayer& player, double steady) {
        const std::vector<float> out = player.Play(Samples(0.3));
        EXPECT_LT(testkit::Peak(out.data(), kBlock), 0.02 * steady);
        EXPECT_LT(RmsOf(out, Samples(0.05), Samples(0.01)), 0.5 * steady);
        EXPECT_NEAR(RmsOf(out, Samples(0.2), Samples(0.1)), steady, 0.1 * steady);
    };
    TonePlayer player(1);
    player.Play(Samples(0.3));
    player.section.module.Disto().ApplyDriveSetting(21);
    const std::vector<float> first = player.Play(Samples(0.8));
    const double steady = RmsOf(first, first.size() - Samples(0.1), Samples(0.1));
    ASSERT_GT(steady, 0.05);
    {
        TonePlayer fresh(1);
        fresh.Play(Samples(0.3));
        fresh.section.module.Disto().ApplyDriveSetting(21);
        SCOPED_TRACE("selected");
        expectFadeIn(fresh, RmsOf(first, Samples(0.5), Samples(0.1)));
    }
    {
        SCOPED_TRACE("full reset");
        player.section.module.Reset(true);
        expectFadeIn(player, steady);
    }
    {
        // The other input stage: the fade restarts from silence (what is left in the first block is
        // the removed bias decaying through the high-pass).
        SCOPED_TRACE("preamp type");
        player.Play(Samples(1.0));
        player.section.module.Disto().ApplyDriveSetting(20);
        const std::vector<float> out = player.Play(Samples(0.1));
        EXPECT_LT(RmsOf(out, 0, Samples(0.01)), 0.2 * steady);
        EXPECT_LT(RmsOf(out, Samples(0.05), Samples(0.01)), 0.5 * steady);
    }
}

// With "FadeOnModuleChange" on, a change of drive type steps no more than either type does on its
// own in steady state.
TEST(DriveTypes, TypeChangeWithFadeHasNoClick)
{
    const size_t settle = Samples(0.3);
    const size_t measure = Samples(0.1);
    for (uint32_t from = 0; from < M::kDriveTypeCount; ++from)
    {
        for (uint32_t to = 0; to < M::kDriveTypeCount; ++to)
        {
            if (from == to)
                continue;
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            TonePlayer player(kSettingOfType[from]);
            player.section.module.SetParameter(kSelectorFade, 1.0f);
            const std::vector<float> steadyFrom = player.Play(settle);
            player.section.module.Disto().ApplyDriveSetting(kSettingOfType[to]);
            const std::vector<float> change = player.Play(measure);
            const std::vector<float> steadyTo = player.Play(settle);
            const double bound = 1.2 * std::max(testkit::MaxStep(steadyFrom.data() + settle - measure, measure),
                                                testkit::MaxStep(steadyTo.data() + settle - measure, measure));
            std::vector<float> joined(steadyFrom.end() - 1, steadyFrom.end());
            joined.insert(joined.end(), change.begin(), change.end());
            EXPECT_LE(testkit::MaxStep(joined), bound);
            EXPECT_EQ(player.section.module.Disto().GetActiveType(), to);
        }
    }
}

TEST(DriveTypes, TransistorBlocksDc)
{
    Section s;
    s.PrepareSetting(22);
    const std::vector<float> out = s.Render(std::vector<float>(Samples(2.0), 0.2f));
    const double peak = testkit::Peak(out);
    ASSERT_GT(peak, 0.01);
    EXPECT_LT(testkit::Peak(out.data() + out.size() - kBlock, kBlock), 1e-3 * peak);
}
} // namespace
