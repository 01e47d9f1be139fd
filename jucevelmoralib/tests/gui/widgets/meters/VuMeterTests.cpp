// The older image meter: its fall to zero shared by parameter changes and ticks, and its bar drawn without
// images with an edge line.
#include "jucevelmoralib/src/widgets/meters/VuMeter.h"

#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::VuMeter;
using testkit::gui::WidgetFromXml;

namespace
{
// The meter is 100 pixels high, so a level maps directly to a row of the painted picture. The
// meter pointer is set only if the build succeeds in making it, so tests assert `built` before
// touching it.
struct OldMeterRig
{
    explicit OldMeterRig(const std::string& attributes)
    {
        gui.AddParameter("Level", 7);
        built = gui.Build(R"(<vumeter title="m" param="Level" x="0" y="0" w="10" h="100" )" + attributes + "/>");
        meter = gui.Find<VuMeter>("m");
    }
    // The model is written first because the meter is then told just the id and has to look the
    // value up. Each call is also one fall step, like a tick.
    void Set(float value)
    {
        gui.Parameter(7).value = value;
        meter->UpdateViewFromModel(7);
    }
    WidgetFromXml gui;
    bool built = false;
    VuMeter* meter = nullptr;
};
} // namespace

TEST(VuMeter, ALevelAboveTheBarShowsNineTenthsAtOnceThenFallsATenthPerUpdate)
{
    OldMeterRig rig("");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_TRUE(rig.meter->isTimerRunning()) << "going back to zero needs the tick";
    rig.Set(1.0f);
    // The new level is taken and the fall applied within the same update: 1.0 - 0.1 = 0.9.
    EXPECT_NEAR(rig.meter->GetLevel(), 0.9f, 1e-5f);
    rig.Set(0.0f);
    EXPECT_NEAR(rig.meter->GetLevel(), 0.8f, 1e-5f);
    rig.meter->timerCallback();
    EXPECT_NEAR(rig.meter->GetLevel(), 0.7f, 1e-5f);
    // -20 dB is 0.5 on the meter, not above the bar: ignored, the fall goes on.
    rig.Set(0.1f);
    EXPECT_NEAR(rig.meter->GetLevel(), 0.6f, 1e-5f);
    rig.Set(0.0f);
    // About five ticks empty the bar from 0.5. The surplus ticks check that it stops at exactly
    // zero, with no rounding residue and no negative level.
    for (int i = 0; i < 20; ++i)
        rig.meter->timerCallback();
    EXPECT_EQ(rig.meter->GetLevel(), 0.0f);
}

TEST(VuMeter, WithoutImagesTheBarIsFilledAndEdged)
{
    // With the mapping on, 0.5 is shown as 0.5 rather than converted to decibels, which puts the
    // bar's end at row 50.
    OldMeterRig rig(
        R"(bg-color="0xFF0000FF" edge-color="0xFFFFFF00" edge-size="2" go-back-to-zero="0" use-param-mapping="1")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_FALSE(rig.meter->isTimerRunning());
    rig.meter->LayoutChildren();
    rig.Set(0.5f);
    EXPECT_NEAR(rig.meter->GetLevel(), 0.5f, 1e-5f);
    const juce::Image picture = testkit::gui::PaintComponent(*rig.meter);
    EXPECT_EQ(testkit::gui::PixelAt(picture, 5, 90).getARGB(), 0xFF0000FFu);
    EXPECT_EQ(testkit::gui::PixelAt(picture, 5, 50).getARGB(), 0xFFFFFF00u) << "the edge at the bar's end";
    // The bar grows from the bottom, so row 20 lies above it and stays transparent.
    EXPECT_EQ(testkit::gui::PixelAt(picture, 5, 20).getAlpha(), 0);
}
