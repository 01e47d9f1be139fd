// The three-band compressor editor: handles laid out by band and mode, threshold drags that keep the lower
// threshold below the upper one, incremental ratio drags, resets by double click, its grid, and the read-outs
// of the hovered parameter.
#include "kxcommon/src/gui/effects/MultiBandCompScreen.h"

#include "kxcommon/tests/gui/ScreenRig.h"

#include "testkit/gui/PaintProbe.h"

using JuceVelmoraLib::KxCommon::MultiBandCompScreen;
using kxtest::Binding;

namespace
{
// Thresholds over -60..0 dB, the display over -65..5; every role bound, the bands on.
struct BandRig : kxtest::ScreenRig
{
    MultiBandCompScreen& Make(float lowOn = 1.0f, float highOn = 1.0f, float mode = 0.0f)
    {
        std::vector<Binding> bindings;
        for (int i = 0; i < 12; ++i)
            bindings.push_back({MultiBandCompScreen::Roles()[static_cast<std::size_t>(i)], i % 2 == 0 ? 0.5f : 0.25f, 0,
                                i % 2 == 0 ? -60.0f : 1.0f, i % 2 == 0 ? 0.0f : 10.0f});
        bindings.push_back({"low-onoff", lowOn});
        bindings.push_back({"high-onoff", highOn});
        bindings.push_back({"mode", mode});
        auto& screen = ScreenRig::Make<MultiBandCompScreen>("multibandcompscreen", bindings, "", 300, 100);
        screen.LayoutChildren();
        return screen;
    }
};
} // namespace

TEST(MultiBandCompScreenTests, HandlesFollowBandsAndMode)
{
    BandRig rig;
    auto& screen = rig.Make();
    EXPECT_FLOAT_EQ(screen.GetDisplayMapping().GetMin(), -65.0f);
    EXPECT_FLOAT_EQ(screen.GetDisplayMapping().GetMax(), 5.0f);
    // -30 dB sits at 35 / 70 of the display: the handle 8 high centred on y = 50, the band 100 wide less 20.
    const auto low = screen.GetHandle(0, 0);
    EXPECT_FLOAT_EQ(low.getX(), 10.0f);
    EXPECT_FLOAT_EQ(low.getWidth(), 80.0f);
    EXPECT_NEAR(low.getCentreY(), 50.0f, 1e-4f);
    EXPECT_FLOAT_EQ(screen.GetHandle(2, 1).getX(), 210.0f);

    BandRig off;
    auto& offScreen = off.Make(0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(offScreen.GetHandle(0, 1).isEmpty());
    EXPECT_TRUE(offScreen.GetHandle(2, 1).isEmpty());
    // The mid band spans the whole width; the mode hides every lower handle.
    EXPECT_FLOAT_EQ(offScreen.GetHandle(1, 1).getX(), 10.0f);
    EXPECT_FLOAT_EQ(offScreen.GetHandle(1, 1).getWidth(), 280.0f);
    EXPECT_TRUE(offScreen.GetHandle(1, 0).isEmpty());
    offScreen.HoverAt(150.0f, 50.0f + 6.0f);
    EXPECT_EQ(offScreen.GetHovered(), MultiBandCompScreen::kNone);
    EXPECT_EQ(MultiBandCompScreen::GridLevels(-65.0f, 5.0f),
              (std::vector<float> {-60.0f, -50.0f, -40.0f, -30.0f, -20.0f, -10.0f, 0.0f}));
}

TEST(MultiBandCompScreenTests, ThresholdDragsKeepTheLowerBelowTheUpper)
{
    BandRig rig;
    auto& screen = rig.Make();
    // Over the low band's lower handle: its threshold.
    screen.HoverAt(50.0f, 50.0f);
    EXPECT_EQ(screen.GetHovered(), 0);
    screen.PressAt(50.0f, 50.0f);
    // 20 pixels up on a 100-pixel screen: 0.2 of the range, from the press.
    screen.DragTo(50, 30, false);
    EXPECT_NEAR(rig.Value("low-below-thresh"), 0.7f, 1e-5f);
    EXPECT_NEAR(rig.Value("low-above-thresh"), 0.7f, 1e-5f);
    screen.DragTo(50, 40, false);
    EXPECT_NEAR(rig.Value("low-below-thresh"), 0.6f, 1e-5f);
    EXPECT_NEAR(rig.Value("low-above-thresh"), 0.7f, 1e-5f);
    screen.Release();
    // A reset of the upper threshold below the lower one pulls it down.
    rig.Parameter(rig.mRoleIds.at("low-above-thresh")).defaultValue = 0.1f;
    screen.LayoutChildren();
    const auto above = screen.GetHandle(0, 1);
    screen.HoverAt(above.getCentreX(), above.getCentreY());
    ASSERT_EQ(screen.GetHovered(), 2);
    screen.ResetHovered();
    EXPECT_FLOAT_EQ(rig.Value("low-above-thresh"), 0.1f);
    EXPECT_FLOAT_EQ(rig.Value("low-below-thresh"), 0.1f);
}

TEST(MultiBandCompScreenTests, RatioDragsAreIncremental)
{
    BandRig rig;
    auto& screen = rig.Make();
    const auto handle = screen.GetHandle(1, 0);
    // Beneath a lower handle: its ratio.
    screen.HoverAt(handle.getCentreX(), handle.getBottom() + 10.0f);
    ASSERT_EQ(screen.GetHovered(), 5);
    screen.PressAt(150.0f, 80.0f);
    screen.DragTo(150, 20, false);
    EXPECT_NEAR(rig.Value("mid-below-ratio"), 0.35f, 1e-5f);
    screen.DragTo(150, -40, false);
    EXPECT_NEAR(rig.Value("mid-below-ratio"), 0.45f, 1e-5f);
    // With the right button 6000 pixels cross the range.
    screen.DragTo(150, -100, true);
    EXPECT_NEAR(rig.Value("mid-below-ratio"), 0.46f, 1e-5f);
    screen.Release();
    const auto& journal = rig.mParameters.mJournal;
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "begin p6"), 1);
    EXPECT_EQ(journal.back(), "end p6");
    // It paints without a context.
    const juce::Image image = testkit::gui::PaintComponent(screen);
    EXPECT_EQ(image.getWidth(), 300);
}

// The read-outs name the hovered threshold or ratio with its value through its own mapping, and nothing while
// nothing is hovered (the view's hover flag then keeps the tooltip manager away); the hovered value pops up
// unless the element says not.
TEST(MultiBandCompScreenTests, ReadOutsFollowTheHoveredParameter)
{
    BandRig rig;
    auto& screen = rig.Make();
    const std::int32_t threshold = rig.mRoleIds.at("low-below-thresh");
    const std::int32_t ratio = rig.mRoleIds.at("low-below-ratio");
    rig.Parameter(threshold).mapper.SetMinDecimals(1);
    rig.Parameter(ratio).mapper.SetMinDecimals(2);
    rig.Parameter(threshold).unit = "dB";
    rig.Parameter(ratio).unit = ":1";
    EXPECT_TRUE(screen.mTooltipPopup);
    const auto infos = [&] {
        std::vector<JuceVelmoraLib::DeclarativeUI::ParamDisplayInfo> list;
        screen.GetParamDisplayInfos(list);
        return list;
    };

    // Between the low and the mid band's handles.
    screen.HoverAt(95.0f, 50.0f);
    ASSERT_EQ(screen.GetHovered(), MultiBandCompScreen::kNone);
    EXPECT_TRUE(infos().empty());
    EXPECT_FALSE(screen.mShowsTooltip);
    // The low band's lower handle at -30 dB, then the area beneath it: its ratio 0.25 over 1..10.
    screen.HoverAt(50.0f, 50.0f);
    EXPECT_TRUE(screen.mShowsTooltip);
    auto shown = infos();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].mParamId, threshold);
    EXPECT_EQ(shown[0].mValueText, "-30.0 dB");
    EXPECT_EQ(shown[0].mParamName, "p" + std::to_string(threshold));
    screen.HoverAt(50.0f, 80.0f);
    shown = infos();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].mParamId, ratio);
    EXPECT_EQ(shown[0].mValueText, "3.25 :1");
    EXPECT_TRUE(screen.mShowsTooltip);
    EXPECT_EQ(screen.GetParamValueText(threshold), "-30.0");
    std::vector<JuceVelmoraLib::DeclarativeUI::ParamDisplayInfo> described;
    screen.GetParamDescriptionInfos(described);
    ASSERT_EQ(described.size(), 1u);
    EXPECT_EQ(described[0].mParamId, ratio);
}
