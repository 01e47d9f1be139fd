// Dragging a screen edits its two parameters with an axis lock, each parameter inside one gesture.
#include "kxcommon/src/gui/effects/ModulationScreens.h"

#include "kxcommon/tests/gui/ScreenRig.h"

using kxtest::Binding;

namespace
{
constexpr float kStep = 1.0f / 750.0f;

struct DragRig : kxtest::ScreenRig
{
    JuceVelmoraLib::KxCommon::IFXScreen& screen = Make("compressorscreen",
                                                       {{"ThresholdControl", 0.5f}, {"RatioControl", 0.0f}});
    float& threshold = Value("ThresholdControl");
    float& ratio = Value("RatioControl");
};
} // namespace

TEST(EffectScreenDragTests, DragsLockToAnAxisAfterFifteenPixels)
{
    DragRig rig;
    rig.mParameters.mJournal.clear();
    rig.screen.BeginDrag(100, 100);
    // Up to 15 pixels both ways: nothing.
    rig.screen.DragTo(115, 85);
    EXPECT_TRUE(rig.mParameters.mJournal.empty());
    // 16 to the right locks horizontally without a change; 150 more raise the threshold control by 0.2.
    rig.screen.DragTo(116, 100);
    EXPECT_FLOAT_EQ(rig.threshold, 0.5f);
    rig.screen.DragTo(266, 100);
    EXPECT_NEAR(rig.threshold, 0.7f, 1e-5f);
    // Locked horizontally, (3, 4) stays horizontal.
    rig.screen.DragTo(269, 96);
    EXPECT_NEAR(rig.threshold, 0.7f + 3.0f * kStep, 1e-5f);
    EXPECT_FLOAT_EQ(rig.ratio, 0.0f);
    // (0, 4) turns vertical; then, locked vertically, (5, 4) stays vertical and (6, 4) turns horizontal.
    rig.screen.DragTo(269, 92);
    EXPECT_NEAR(rig.ratio, 4.0f * kStep, 1e-5f);
    rig.screen.DragTo(274, 88);
    EXPECT_NEAR(rig.ratio, 8.0f * kStep, 1e-5f);
    const float threshold = rig.threshold;
    rig.screen.DragTo(280, 84);
    EXPECT_NEAR(rig.threshold, threshold + 6.0f * kStep, 1e-5f);
    EXPECT_NEAR(rig.ratio, 8.0f * kStep, 1e-5f);
    rig.screen.EndDrag();
    // Each parameter's edits sit inside one gesture that the release ends.
    const auto& journal = rig.mParameters.mJournal;
    ASSERT_GE(journal.size(), 4u);
    EXPECT_EQ(journal.front(), "begin p1");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "begin p1"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "begin p2"), 1);
    const auto lastSet = std::find_if(journal.rbegin(), journal.rend(),
                                      [](const std::string& line) { return line.rfind("set ", 0) == 0; });
    EXPECT_EQ(
        std::count_if(journal.begin(), lastSet.base(), [](const std::string& l) { return l.rfind("end", 0) == 0; }), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "end p1"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "end p2"), 1);
}

TEST(EffectScreenDragTests, SevenHundredFiftyPixelsCrossTheRange)
{
    DragRig rig;
    rig.screen.BeginDrag(0, 0);
    rig.screen.DragTo(0, -16);
    rig.screen.DragTo(0, -766);
    EXPECT_FLOAT_EQ(rig.ratio, 1.0f);
    rig.screen.DragTo(0, -900);
    EXPECT_FLOAT_EQ(rig.ratio, 1.0f);
    rig.screen.DragTo(0, 2000);
    EXPECT_FLOAT_EQ(rig.ratio, 0.0f);
    rig.screen.EndDrag();
}

TEST(EffectScreenDragTests, AnUnboundOrMissingAxisChangesNothing)
{
    // Only "View" is bound: the vertical drag's "Control" is not; horizontal drags have no parameter.
    kxtest::ScreenRig rig;
    auto& screen = rig.Make("stereopanscreen", {{"View", 0.5f}});
    rig.mParameters.mJournal.clear();
    screen.BeginDrag(0, 0);
    screen.DragTo(0, -100);
    screen.DragTo(0, -300);
    screen.DragTo(200, -300);
    screen.DragTo(400, -300);
    screen.EndDrag();
    EXPECT_TRUE(rig.mParameters.mJournal.empty());
    EXPECT_FLOAT_EQ(rig.Value("View"), 0.5f);
    // The chorus drags its synced rate while synced.
    kxtest::ScreenRig chorus;
    auto& chorusScreen = chorus.Make<JuceVelmoraLib::KxCommon::CorlaChorusScreen>(
        "corlachorusscreen", {{"Sync", 1.0f, 2}, {"RateHzControl", 0.5f}, {"RateSyncedControl", 0.5f}});
    chorusScreen.RefreshAllParams();
    chorusScreen.BeginDrag(0, 0);
    chorusScreen.DragTo(16, 0);
    chorusScreen.DragTo(91, 0);
    chorusScreen.EndDrag();
    EXPECT_FLOAT_EQ(chorus.Value("RateHzControl"), 0.5f);
    EXPECT_NEAR(chorus.Value("RateSyncedControl"), 0.6f, 1e-5f);
}
