// Level meters and parameter displays: the ppm curve, the ballistics of level and peak on the 40 ms tick,
// the drawn meter's zones and slots, the peak readout and the parameter text.
#include "jucevelmoralib/src/widgets/meters/IVuMeter.h"
#include "jucevelmoralib/src/widgets/meters/ImageVuMeter.h"
#include "jucevelmoralib/src/widgets/meters/ParamDisplays.h"
#include "jucevelmoralib/src/widgets/meters/SoftVuMeter.h"
#include "jucevelmoralib/src/widgets/meters/VuMeterClip.h"

#include "testkit/gui/FocusWindow.h"
#include "testkit/gui/ImageFixtures.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/RepaintCount.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using JuceVelmoraLib::SoftVuMeter;
using JuceVelmoraLib::VuMeterPeakDisplay;
using JuceVelmoraLib::VuMeterPpmCurve;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using testkit::gui::WidgetFromXml;

TEST(VuMeterPpmCurve, DecibelRowsMapToTheirMeterFractions)
{
    struct Row
    {
        float db;
        float fraction;
    };
    const Row rows[] = {{0.0f, 1.0f},    {-10.0f, 0.75f},  {-20.0f, 0.5f},  {-30.0f, 0.3f},
                        {-40.0f, 0.15f}, {-50.0f, 0.075f}, {-60.0f, 0.05f}, {-80.0f, 0.0f}};
    // The curve takes a linear amplitude, so decibels are converted first: -20 dB is 0.1, which
    // lands at half the meter.
    for (const Row& row : rows)
        EXPECT_NEAR(VuMeterPpmCurve(std::pow(10.0f, row.db / 20.0f)), row.fraction, 1e-4f) << row.db;
    // Silence has no finite decibel value, so zero must be handled to give exactly 0.
    EXPECT_EQ(VuMeterPpmCurve(0.0f), 0.0f);
    EXPECT_GT(VuMeterPpmCurve(2.0f), 1.0f) << "not clamped";
}

namespace
{
// Builds a 10 by 100 meter from XML, bound to parameter 7. Tests check built before they use
// meter, since a failed build is an expected result for some attributes.
struct MeterRig
{
    explicit MeterRig(const std::string& attributes, const std::string& children = "")
    {
        // The parameter is registered before the build so that param="Level" can be resolved while
        // the XML is read.
        gui.AddParameter("Level", 7);
        built = gui.Build(R"(<softvumeter title="m" param="Level" x="0" y="0" w="10" h="100" )" + attributes + ">" +
                          children + "</softvumeter>");
        meter = gui.Find<SoftVuMeter>("m");
    }
    void Set(float value)
    {
        // Changing the value alone does not reach the meter; the call below tells it which
        // parameter changed. With a timer running, the new level is then taken up on the next
        // tick.
        gui.Parameter(7).value = value;
        meter->UpdateViewFromModel(7);
    }
    WidgetFromXml gui;
    bool built = false;
    SoftVuMeter* meter = nullptr;
};
} // namespace

TEST(IVuMeter, TheLevelRisesAtOnceAndFallsOverTheReleaseWhileThePeakHoldsThenFalls)
{
    // 400 ms release: 10 ticks; peak held 200 ms (5 ticks), then released over 800 ms (20 ticks).
    MeterRig rig(
        R"(vu-mapping="param" release-time="400" peak-hold-time="200" peak-release-time="800" peak-cursor-size="2")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    ASSERT_TRUE(rig.meter->ShowsPeak());
    ASSERT_TRUE(rig.meter->isTimerRunning());
    rig.Set(1.0f);
    rig.meter->timerCallback();
    EXPECT_FLOAT_EQ(rig.meter->GetLevel(), 1.0f);
    EXPECT_FLOAT_EQ(rig.meter->GetPeak(), 1.0f);

    rig.Set(0.2f);
    struct Row
    {
        int tick;
        float level;
        float peak;
    };
    // The level drops 1/10 per tick: 0.9 after one, 0.5 after five, and from the eighth it rests
    // at the parameter's 0.2. The peak holds for five ticks and then drops 1/20 per tick: 0.95
    // after six, 1 - 11 * 0.05 = 0.45 after sixteen, and it meets the level at tick 21.
    const Row rows[] = {{1, 0.9f, 1.0f},   {5, 0.5f, 1.0f},   {6, 0.4f, 0.95f}, {8, 0.2f, 0.85f},
                        {10, 0.2f, 0.75f}, {16, 0.2f, 0.45f}, {21, 0.2f, 0.2f}, {30, 0.2f, 0.2f}};
    int tick = 0;
    for (const Row& row : rows)
    {
        // The ticks add up from row to row, so the rows must stand in ascending order of tick.
        while (tick < row.tick)
        {
            rig.meter->timerCallback();
            ++tick;
        }
        EXPECT_NEAR(rig.meter->GetLevel(), row.level, 1e-5f) << "tick " << row.tick;
        EXPECT_NEAR(rig.meter->GetPeak(), row.peak, 1e-5f) << "tick " << row.tick;
    }
}

TEST(IVuMeter, AShortReleaseFollowsTheParameterAtOnceWithoutATimer)
{
    // 30 ms is shorter than one 40 ms tick, so there is nothing to animate: the meter runs no
    // timer and takes the value inside the update itself, downwards as well as upwards.
    MeterRig rig(R"(vu-mapping="param" release-time="30")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_FALSE(rig.meter->isTimerRunning());
    rig.Set(0.7f);
    EXPECT_FLOAT_EQ(rig.meter->GetLevel(), 0.7f);
    rig.Set(0.1f);
    EXPECT_FLOAT_EQ(rig.meter->GetLevel(), 0.1f);
}

TEST(IVuMeter, AnInfinitePeakOnlyRisesAndAPpmLevelAboveFullScaleIsCapped)
{
    MeterRig rig(R"(release-time="400" peak-hold-time="40" peak-cursor-size="1" infinite-peak="1")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.Set(1.0f);
    rig.meter->timerCallback();
    rig.Set(0.01f);
    // Forty ticks are 1600 ms, far past the 40 ms hold and the 400 ms release, so only the
    // infinite setting can keep the peak at 1.
    for (int i = 0; i < 40; ++i)
        rig.meter->timerCallback();
    EXPECT_FLOAT_EQ(rig.meter->GetPeak(), 1.0f);
    // No mapping is given in this rig, so this also shows that ppm is the default: 0.01 is -40 dB
    // and settles near 0.15.
    EXPECT_NEAR(rig.meter->GetLevel(), VuMeterPpmCurve(0.01f), 1e-5f);
}

TEST(IVuMeter, ABadMappingFailsToBuild)
{
    MeterRig rig(R"(vu-mapping="rms")");
    EXPECT_FALSE(rig.built);
    EXPECT_NE(rig.gui.Error().find("vu-mappingargument for component mis not a valid vu-meter mapping."),
              std::string::npos)
        << rig.gui.Error();
}

TEST(SoftVuMeter, AMeterWithoutZonesDrawsOneSegmentInItsForegroundColour)
{
    MeterRig rig(R"(vu-mapping="param" release-time="0" bg-color="0xFF000000" fg-color="0xFF00FF00")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // The bar grows from the bottom: at 0.5 it covers y from 50 to 100, so y = 90 is lit and y =
    // 10 shows the background.
    rig.Set(0.5f);
    const juce::Image picture = testkit::gui::PaintComponent(*rig.meter);
    EXPECT_EQ(testkit::gui::PixelAt(picture, 5, 90).getARGB(), 0xFF00FF00u);
    EXPECT_EQ(testkit::gui::PixelAt(picture, 5, 10).getARGB(), 0xFF000000u);
}

TEST(SoftVuMeter, ZonesColourTheBarAndTheirThresholdSlotsMoveThem)
{
    MeterRig rig(R"(vu-mapping="ppm" release-time="0" bg-color="0xFF000000" fg-color="0xFF00FF00")",
                 R"(<optionalcolor color="0xFFFF0000" threshold="-20"/>)");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    ASSERT_EQ(rig.meter->GetColourZones().size(), 1u);
    // The threshold is given in decibels and goes through the ppm curve, so -20 dB becomes
    // position 0.5.
    EXPECT_NEAR(rig.meter->GetColourZones()[0].mPosition, 0.5f, 1e-5f);
    // At full level the bar passes the zone's start: the lower half keeps the foreground colour
    // and the upper half turns red.
    rig.Set(1.0f);
    const juce::Image picture = testkit::gui::PaintComponent(*rig.meter);
    EXPECT_EQ(testkit::gui::PixelAt(picture, 5, 90).getARGB(), 0xFF00FF00u);
    EXPECT_EQ(testkit::gui::PixelAt(picture, 5, 10).getARGB(), 0xFFFF0000u);

    SignalSlotEntry slot;
    // The slot takes a threshold in decibels and the index of a zone. Moving zone 0 to 0 dB puts
    // its start at the very top, 1.0.
    ASSERT_TRUE(rig.meter->GetSlot("SetOptionalColorThresholdDB", slot));
    (*slot.GetSlotCallable<void(double, std::int32_t)>())(0.0, 0);
    EXPECT_NEAR(rig.meter->GetColourZones()[0].mPosition, 1.0f, 1e-5f);
    (*slot.GetSlotCallable<void(double, std::int32_t)>())(-40.0, 3);
    // With one zone, index 3 does not exist. Had -40 dB been applied to zone 0, its position would
    // be 0.15.
    EXPECT_NEAR(rig.meter->GetColourZones()[0].mPosition, 1.0f, 1e-5f) << "an index past the zones is ignored";
}

TEST(SoftVuMeter, TheGlowIsDrawnBesideARoundedTrack)
{
    // The track is 6 pixels wide in the middle; the glow lies in the 2-pixel bands beside it.
    MeterRig rig(R"(vu-mapping="param" release-time="0" fg-color="0xFF00FF00" glow="0.2" glow-alpha="1"
                    rounded-corners="1" rounded-corners-size="2")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.Set(1.0f);
    const juce::Image picture = testkit::gui::PaintComponent(*rig.meter);
    // A glow of 0.2 on a width of 10 leaves 2 pixels on each side, so the track covers x from 2 to
    // 7. The columns at x = 1 and x = 8 lie outside it and can get their colour only from the
    // glow.
    EXPECT_EQ(testkit::gui::PixelAt(picture, 5, 50).getARGB(), 0xFF00FF00u);
    EXPECT_GT(testkit::gui::PixelAt(picture, 1, 50).getAlpha(), 0);
    EXPECT_GT(testkit::gui::PixelAt(picture, 8, 50).getAlpha(), 0);
}

TEST(SoftVuMeter, WithBacklightThePeakCursorIsLightInTheMiddle)
{
    MeterRig rig(R"(vu-mapping="param" release-time="400" peak-hold-time="400" peak-cursor-size="10"
                    bg-color="0xFF000000" fg-color="0xFF800000" backlight="1")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // The default width of 10 is too narrow for a clear difference between edge and middle, so the
    // meter is widened before painting.
    rig.meter->setSize(40, 100);
    rig.Set(1.0f);
    rig.meter->timerCallback();
    // Dropping the level separates bar and cursor: after one tick the bar is at 0.9 while the peak
    // is still held at 1, for up to ten ticks.
    rig.Set(0.0f);
    rig.meter->timerCallback();
    ASSERT_LT(rig.meter->GetLevel(), rig.meter->GetPeak());
    // The cursor sits at the top, 10 pixels thick, across the whole width.
    const juce::Image picture = testkit::gui::PaintComponent(*rig.meter);
    const juce::Colour edge = testkit::gui::PixelAt(picture, 0, 2);
    const juce::Colour middle = testkit::gui::PixelAt(picture, 20, 2);
    // The foreground is a dark red with no green, so lightening towards the middle can be seen in
    // both the red and the green channel.
    EXPECT_GT(middle.getRed(), edge.getRed() + 40);
    EXPECT_GT(middle.getGreen(), edge.getGreen() + 40);
}

namespace
{
// A peak display fed by two level parameters, given as child elements. The refresh mode is a third
// parameter, which takes part only when the attributes name it.
struct PeakRig
{
    explicit PeakRig(const std::string& attributes)
    {
        gui.AddParameter("Left", 1);
        gui.AddParameter("Right", 2);
        testkit::gui::FakeParameter& mode = gui.AddParameter("Mode", 3);
        // With four items the normalised value is the index divided by 3, so mode 2 is written as
        // 2/3.
        mode.items = {"0", "1", "2", "3"};
        built = gui.Build(R"(<vumeterpeak title="p" x="0" y="0" w="60" h="20" )" + attributes + ">" +
                          R"(<multiple_params param="Left" title="l"/><multiple_params param="Right" title="r"/>)" +
                          "</vumeterpeak>");
        display = gui.Find<VuMeterPeakDisplay>("p");
    }
    void Set(std::int32_t id, float value)
    {
        gui.Parameter(id).value = value;
        display->UpdateViewFromModel(id);
    }
    WidgetFromXml gui;
    bool built = false;
    VuMeterPeakDisplay* display = nullptr;
};
} // namespace

TEST(VuMeterPeakDisplay, FullScaleShowsAtOnceAndARefreshShowsTheLoudestLevel)
{
    PeakRig rig(R"(param="Mode")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    // No level has arrived yet, so there is no finite value to show.
    EXPECT_EQ(rig.display->GetText(), "-inf");
    rig.Set(1, 0.999f);
    // 0.999 is about -0.009 dB, which rounds to "-0.0 dB". It is close enough to full scale to
    // show without a refresh, but only 1.0 reads as a clip.
    EXPECT_EQ(rig.display->GetText(), "-0.0 dB");
    rig.Set(2, 1.0f);
    EXPECT_EQ(rig.display->GetText(), "CLIP");
    rig.Set(1, 0.5f);
    rig.Set(2, 0.25f);
    EXPECT_EQ(rig.display->GetText(), "CLIP") << "below full scale only a refresh shows";
    rig.display->RefreshFromParameters();
    // The refresh takes the louder of 0.5 and 0.25, and 0.5 is about -6.02 dB.
    EXPECT_EQ(rig.display->GetText(), "-6.0 dB");

    // Mode 2 refreshes 1500 ms after a level change.
    rig.gui.Parameter(3).value = 2.0f / 3.0f;
    rig.display->UpdateViewFromModel(3);
    rig.Set(1, 0.1f);
    EXPECT_TRUE(rig.display->isTimerRunning());
    // The level change starts the delay chosen by the mode. The callback is then called by hand
    // and acts as a single shot: it refreshes the text and stops the timer.
    EXPECT_EQ(rig.display->mResetTimeMs, 1500);
    rig.display->timerCallback();
    EXPECT_FALSE(rig.display->isTimerRunning());
    // The left level fell to 0.1, or -20 dB, but the right one is still 0.25, or about -12.04 dB,
    // and the loudest wins.
    EXPECT_EQ(rig.display->GetText(), "-12.0 dB");
}

TEST(VuMeterPeakDisplay, DisplayDbOffShowsTheNumberAloneAndNoLevelParameterFailsToLoad)
{
    PeakRig rig(R"(display-dB="false")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.Set(1, 0.5f);
    rig.display->RefreshFromParameters();
    EXPECT_EQ(rig.display->GetText(), "-6.0");

    WidgetFromXml gui;
    gui.AddParameter("Left", 1);
    // The main parameter does not count as a level: levels come only from the child elements, and
    // this tag has none.
    EXPECT_FALSE(gui.Build(R"(<vumeterpeak title="lonely" param="Left"/>)"));
    EXPECT_NE(gui.Error().find("[VuMeterPeakDisplay] lonely: needs at least one level parameter"), std::string::npos)
        << gui.Error();
}

TEST(ParamTextDisplay, ShowsTheValueTextOfItsParameter)
{
    WidgetFromXml gui;
    // With two items the value 1.0 is the last one, "Square". The text is already right after the
    // build, before any update is sent.
    gui.AddParameter("Wave", 5, 1.0f).items = {"Saw", "Square"};
    ASSERT_TRUE(gui.Build(R"(<paramtext title="t" param="Wave" x="0" y="0" w="60" h="20"/>)")) << gui.Error();
    auto* display = gui.Find<JuceVelmoraLib::ParamTextDisplay>("t");
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetText(), "Square");
    gui.Parameter(5).value = 0.0f;
    display->UpdateViewFromModel(5);
    EXPECT_EQ(display->GetText(), "Saw");
}

namespace
{
// Only the red part depends on k, in steps of 30, so neighbouring frames differ by far more than
// the tolerance of 3 used when comparing. k must stay at 8 or below, since 30 * 9 no longer fits
// in eight bits.
juce::Colour Shade(int k)
{
    return juce::Colour(static_cast<juce::uint8>(30 * k), 80, 160);
}
} // namespace

TEST(ImageVuMeter, StripFramesFollowTheLevelAndThePeakFramesSitAlongTheMeter)
{
    testkit::gui::ImageFixtures images;
    std::vector<juce::Image> frames;
    // Frame k is painted in Shade(k), so a painted pixel tells which frame of the strip was drawn.
    for (int k = 1; k <= 4; ++k)
        frames.push_back(testkit::gui::ImageFixtures::Solid(Shade(k), 10, 100));
    images.WriteStrip("meter_4.astr", frames);
    std::vector<juce::Image> peaks;
    for (int k = 1; k <= 3; ++k)
        peaks.push_back(testkit::gui::ImageFixtures::Solid(Shade(k), 10, 20));
    images.WriteStrip("meterpeak_3.astr", peaks);

    WidgetFromXml gui;
    gui.AddParameter("Level", 7);
    ASSERT_TRUE(gui.Build(R"(<imagevumeter title="m" param="Level" x="0" y="0" w="10" h="100" vu-mapping="param"
        release-time="0" peak-hold-time="400" image-nb="4" fg-image="meter_4.astr" peak-image="meterpeak_3.astr"
        peak-image-overlap="5"/>)"))
        << gui.Error();
    auto* meter = gui.Find<JuceVelmoraLib::ImageVuMeter>("m");
    ASSERT_NE(meter, nullptr);
    EXPECT_TRUE(meter->ShowsPeak()) << "an image meter needs no cursor size";
    ASSERT_EQ(meter->GetPeakFrames().size(), 3u);
    // Three frames of 20 pixels overlapping by 5 (none after the lowest): 50 pixels, the highest frame on top.
    EXPECT_NEAR(meter->GetPeakFrames()[2].mOffset, 0.0f, 1e-6f);
    // The strip's last frame starts at 0 and the next one at 20 - 5 = 15 pixels. Offsets and sizes
    // are fractions of the total: 3 * 20 - 2 * 5 = 50.
    EXPECT_NEAR(meter->GetPeakFrames()[1].mOffset, 15.0f / 50.0f, 1e-6f);
    EXPECT_NEAR(meter->GetPeakFrames()[0].mSize, 20.0f / 50.0f, 1e-6f);

    gui.Parameter(7).value = 0.6f;
    meter->UpdateViewFromModel(7);
    // Whether the meter animates depends on its peak settings, so a tick is given only if it runs
    // a timer and is waiting for one.
    if (meter->isTimerRunning())
        meter->timerCallback();
    // Strip frames count from 1, and 0.6 falls in the third of four, drawn below in Shade(3).
    EXPECT_EQ(meter->GetFrameIndex(), 3);
    // This is an index into GetPeakFrames. The peak at 0.6 from the bottom is 0.4 from the top,
    // inside frame 1, which covers 0.3 to 0.7.
    EXPECT_EQ(meter->GetPeakFrameIndex(), 1);
    const juce::Image picture = testkit::gui::PaintComponent(*meter);
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(picture, 5, 50), Shade(3), 3));

    WidgetFromXml missing;
    missing.AddParameter("Level", 7);
    EXPECT_FALSE(missing.Build(R"(<imagevumeter title="m" param="Level" fg-image="nothing.png"/>)"));
    EXPECT_NE(missing.Error().find("Can't find image nothing.png for vumeter m"), std::string::npos) << missing.Error();
}

TEST(ImageVuMeter, AShownStripMeterRepaintsWhenItsLevelOrPeakReachesAnotherFrame)
{
    testkit::gui::ImageFixtures images;
    std::vector<juce::Image> frames;
    for (int k = 1; k <= 4; ++k)
        frames.push_back(testkit::gui::ImageFixtures::Solid(Shade(k), 10, 100));
    images.WriteStrip("meter_4.astr", frames);
    images.WriteStrip("meterpeak_4.astr", frames);

    WidgetFromXml gui;
    gui.AddParameter("Level", 7);
    ASSERT_TRUE(gui.Build(R"(<imagevumeter title="m" param="Level" x="0" y="0" w="10" h="100" vu-mapping="param"
        release-time="0" peak-hold-time="400" image-nb="4" fg-image="meter_4.astr" peak-image="meterpeak_4.astr"/>)"))
        << gui.Error();
    auto* meter = gui.Find<JuceVelmoraLib::ImageVuMeter>("m");
    ASSERT_NE(meter, nullptr);
    // Stopped so that no tick can repaint the meter on its own: the counts below come from the
    // updates alone.
    meter->stopTimer();
    // The meter has to be on screen, because JUCE does not paint a component that is not showing.
    testkit::gui::FocusWindow window(gui.mGui.mRoot);
    ASSERT_TRUE(meter->isShowing());
    testkit::gui::RepaintCount& repaints = testkit::gui::CountRepaints(*meter);

    // The level moves from frame 1 to frame 3 and the peak follows it: the meter is drawn again.
    gui.Parameter(7).value = 0.6f;
    meter->UpdateViewFromModel(7);
    EXPECT_EQ(meter->GetFrameIndex(), 3);
    EXPECT_GT(repaints.Count(), 0);
    // A change within the same frames draws nothing.
    repaints.Clear();
    // 0.61 stays in the same level frame and the same peak frame as 0.6, so the picture would not
    // change.
    gui.Parameter(7).value = 0.61f;
    meter->UpdateViewFromModel(7);
    EXPECT_EQ(repaints.Count(), 0);
}

namespace
{
// A clip lamp whose level comes in as the child parameter "Peak". The reset mode can be left out
// to test the reset-time attribute by itself.
struct ClipRig
{
    explicit ClipRig(const std::string& attributes, bool withMode = true)
    {
        gui.AddParameter("Level", 1);
        // Five items, so Mode() divides the index by 4: mode 2 is stored as 0.5.
        gui.AddParameter("Mode", 3).items = {"0", "1", "2", "3", "4"};
        std::string xml = R"(<vumeterclip title="c" x="0" y="0" w="100" h="20" )" + attributes + ">" +
                          R"(<multiple_params param="Level" title="Peak"/>)";
        if (withMode)
            xml += R"(<multiple_params param="Mode" title="Reset Mode"/>)";
        built = gui.Build(xml + "</vumeterclip>");
        lamp = gui.Find<JuceVelmoraLib::VuMeterClip>("c");
    }
    void Level(float value)
    {
        gui.Parameter(1).value = value;
        lamp->UpdateViewFromModel(1);
    }
    void Mode(int index)
    {
        gui.Parameter(3).value = static_cast<float>(index) / 4.0f;
        lamp->UpdateViewFromModel(3);
    }
    WidgetFromXml gui;
    bool built = false;
    JuceVelmoraLib::VuMeterClip* lamp = nullptr;
};
} // namespace

TEST(VuMeterClip, FullScaleLightsTheLampAndEachResetModePutsItOutItsOwnWay)
{
    ClipRig rig("");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_FALSE(rig.lamp->GetToggleState());
    rig.Level(0.998f);
    EXPECT_FALSE(rig.lamp->GetToggleState());
    // The lamp lights from 0.999 upwards; 0.998 just above leaves it dark.
    rig.Level(0.999f);
    EXPECT_TRUE(rig.lamp->GetToggleState());
    EXPECT_TRUE(rig.lamp->mClipped);
    EXPECT_FALSE(rig.lamp->isTimerRunning()) << "reset-time 0 holds the lamp";

    struct Row
    {
        int mode;
        int timeMs;
    };
    // Modes 0, 2 and 3 put the lamp out by themselves after the given delay. The mode replaces the
    // reset time of 0 that the lamp was built with.
    for (const Row row : {Row {0, 200}, Row {2, 1500}, Row {3, 3000}})
    {
        rig.Mode(row.mode);
        rig.Level(1.0f);
        EXPECT_TRUE(rig.lamp->GetToggleState()) << row.mode;
        EXPECT_FALSE(rig.lamp->isTimerRunning()) << "a clip stops the reset, mode " << row.mode;
        // The delay starts with the first level below full scale, not with the clip itself, so the
        // lamp stays lit as long as the signal keeps clipping.
        rig.Level(0.2f);
        ASSERT_TRUE(rig.lamp->isTimerRunning()) << row.mode;
        EXPECT_EQ(rig.lamp->getTimerInterval(), row.timeMs);
        // Called directly, so the test does not wait for the delay.
        rig.lamp->timerCallback();
        EXPECT_FALSE(rig.lamp->GetToggleState()) << row.mode;
        EXPECT_FALSE(rig.lamp->isTimerRunning());
        rig.Level(0.2f);
        EXPECT_FALSE(rig.lamp->isTimerRunning()) << "a dark lamp starts no reset";
    }
    // Modes 1 and 4 hold the lamp until it is reset by hand. After the loop it is still lit, which
    // is what the slot below needs to have something to clear.
    for (const int holding : {1, 4})
    {
        rig.Mode(holding);
        rig.Level(1.0f);
        rig.Level(0.0f);
        EXPECT_FALSE(rig.lamp->isTimerRunning()) << holding;
        EXPECT_TRUE(rig.lamp->GetToggleState()) << holding;
        EXPECT_EQ(rig.lamp->mResetTimeMs, 0);
    }
    SignalSlotEntry slot;
    ASSERT_TRUE(rig.lamp->GetSlot("ResetClip", slot));
    (*slot.GetSlotCallable<void()>())();
    EXPECT_FALSE(rig.lamp->GetToggleState());
    // The slot clears both the visible state and the stored clip flag.
    EXPECT_FALSE(rig.lamp->mClipped);
}

TEST(VuMeterClip, AClickPutsTheLampOutAndNeverLightsIt)
{
    ClipRig rig("");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.Level(1.0f);
    testkit::gui::Click(*rig.lamp, {10.0f, 10.0f});
    EXPECT_FALSE(rig.lamp->GetToggleState());
    // An ordinary toggle button would switch on with this second click.
    testkit::gui::Click(*rig.lamp, {10.0f, 10.0f});
    EXPECT_FALSE(rig.lamp->GetToggleState()) << "a click on a dark lamp leaves it dark";
}

TEST(VuMeterClip, ResetTimeAndAMissingPeakOrModeParameter)
{
    {
        // Built without a mode parameter, so the attribute alone decides the delay.
        ClipRig rig(R"(reset-time="250")", false);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        EXPECT_TRUE(rig.lamp->mAutoReset);
        EXPECT_EQ(rig.lamp->mResetTimeMs, 250);
        // A callback on a lamp that is still dark must do no harm: the lamp lights and starts its
        // reset normally afterwards.
        rig.lamp->timerCallback();
        rig.Level(1.0f);
        rig.Level(0.5f);
        ASSERT_TRUE(rig.lamp->isTimerRunning());
        EXPECT_EQ(rig.lamp->getTimerInterval(), 250);
    }
    // Zero and negative times both mean that the lamp does not reset by itself.
    for (const char* time : {"0", "-40"})
    {
        ClipRig rig(std::string("reset-time=\"") + time + "\"", false);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        EXPECT_FALSE(rig.lamp->mAutoReset) << time;
        rig.Level(1.0f);
        rig.Level(0.5f);
        EXPECT_FALSE(rig.lamp->isTimerRunning()) << time;
    }
    // Without a "Peak" the main parameter lights the lamp.
    WidgetFromXml gui;
    gui.AddParameter("Level", 1);
    ASSERT_TRUE(gui.Build(R"(<vumeterclip title="c" param="Level" x="0" y="0" w="10" h="10"/>)")) << gui.Error();
    auto* lamp = gui.Find<JuceVelmoraLib::VuMeterClip>("c");
    gui.Parameter(1).value = 1.0f;
    lamp->UpdateViewFromModel(1);
    EXPECT_TRUE(lamp->GetToggleState());
}

TEST(VuMeterClip, GlowMarginsSqueezeTheLampImage)
{
    testkit::gui::ImageFixtures images;
    // The images are single solid colours, so one pixel shows which is drawn: red for lit, blue
    // for dark.
    const std::string on = images.WritePng("lampOn.png", testkit::gui::ImageFixtures::Solid(juce::Colours::red, 8, 8));
    const std::string off = images.WritePng("lampOff.png",
                                            testkit::gui::ImageFixtures::Solid(juce::Colours::blue, 8, 8));
    const std::string lampImages = "img-on=\"" + on + "\" img-off=\"" + off + "\" ";
    {
        ClipRig rig(lampImages + R"(glow-margin-vertical="0.25")", false);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        // The vertical margin is cut from the left and right: 0.25 of 100 pixels on each side
        // leaves the image from x = 25 to x = 75. Hence 26 and 73 are blue, while 20 and 80 stay
        // transparent.
        rig.lamp->setBounds(0, 0, 100, 20);
        juce::Image dark = testkit::gui::PaintComponent(*rig.lamp);
        EXPECT_EQ(testkit::gui::PixelAt(dark, 20.0f, 10.0f).getAlpha(), 0);
        EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(dark, 26.0f, 10.0f), juce::Colours::blue));
        EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(dark, 73.0f, 10.0f), juce::Colours::blue));
        EXPECT_EQ(testkit::gui::PixelAt(dark, 80.0f, 10.0f).getAlpha(), 0);
        rig.Level(1.0f);
        juce::Image lit = testkit::gui::PaintComponent(*rig.lamp);
        EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(lit, 50.0f, 10.0f), juce::Colours::red));
        // The lit image is squeezed by the same margin as the dark one.
        EXPECT_EQ(testkit::gui::PixelAt(lit, 20.0f, 10.0f).getAlpha(), 0);
    }
    {
        ClipRig rig(lampImages + R"(glow-margin-horizontal="0.25")", false);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        // The horizontal margin works along the height instead, so the lamp is made tall: the top
        // 25 of 100 pixels stay empty.
        rig.lamp->setBounds(0, 0, 20, 100);
        juce::Image dark = testkit::gui::PaintComponent(*rig.lamp);
        EXPECT_EQ(testkit::gui::PixelAt(dark, 10.0f, 20.0f).getAlpha(), 0);
        EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(dark, 10.0f, 50.0f), juce::Colours::blue));
    }
    {
        ClipRig rig(lampImages + R"(glow-margin-vertical="0.6")", false);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        // Margins of 0.6 on both sides ask for 120 of 100 pixels, so no width is left for the
        // image.
        juce::Image none = testkit::gui::PaintComponent(*rig.lamp);
        EXPECT_EQ(testkit::gui::PixelAt(none, 50.0f, 10.0f).getAlpha(), 0) << "a margin past the middle draws nothing";
    }
}
