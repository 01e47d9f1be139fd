// The comb screen: its quoted response points in both forms, levels limited for a gain of 1 or more, a flat
// line without a tuning, and the parameters it reacts to.
#include "jucevelmoralib/src/widgets/displays/CombFilterScreen.h"

#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>

using JuceVelmoraLib::CombFilterScreen;
namespace gui = testkit::gui;

// Checks the comb screen in two halves, its level formula and its link to the parameters. The
// formula is called directly with a frequency, a tuning, a gain and a form, so no widget is
// needed. The second test builds the widget from XML, writes values into the rig's parameters and
// hands each changed id to UpdateViewFromModel before reading the screen back. The model write has
// to come first, since the screen takes its new value during that call.
TEST(CombFilterScreen, ResponsesAtTheQuotedPoints)
{
    const float f = 100.0f;
    struct Case
    {
        const char* name;
        float frequency;
        float gain;
        // Picks the form. At a peak, feedback gives 1 / (1 - gain), so 0.99 gives 100, or 40 dB;
        // feed-forward gives 1 + gain, so 1 gives 2, or 6.02 dB.
        bool feedForward;
        float level;
        // The gain 2 row uses 1000 here, so its level is free and just the finite and limit checks
        // bind it; the last row uses 0 and demands an exact 0 dB.
        float tolerance;
    };
    const Case cases[] = {
        {"no gain, feedback", 137.0f, 0.0f, false, 0.0f, 1e-5f},
        {"no gain, feed-forward", 137.0f, 0.0f, true, 0.0f, 1e-5f},
        {"feedback peak", 2.0f * f, 0.99f, false, 40.0f, 0.05f},
        {"feedback dip", 1.5f * f, 0.99f, false, -5.97f, 0.02f},
        {"feed-forward peak", f, 1.0f, true, 6.0206f, 0.001f},
        {"feed-forward zero, limited", 0.5f * f, 1.0f, true, -120.0f, 0.001f},
        {"feedback of gain 1, limited", f, 1.0f, false, 120.0f, 0.001f},
        {"feedback of gain 2 stays finite", f, 2.0f, false, 0.0f, 1000.0f},
        {"no tuning", f, 0.5f, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The case's name selects the zero tuning. Renamed, the row would run at 100 Hz, where
        // feedback of 0.5 gives about 6 dB instead of 0.
        const float tuning = std::string(c.name) == "no tuning" ? 0.0f : f;
        const float level = CombFilterScreen::Response(c.frequency, tuning, c.gain, c.feedForward);
        EXPECT_TRUE(std::isfinite(level)) << c.name;
        EXPECT_NEAR(level, c.level, c.tolerance) << c.name;
        EXPECT_LE(std::abs(level), CombFilterScreen::kLevelLimit) << c.name;
    }
}

TEST(CombFilterScreen, ReactsOnlyToTuningGainAndForm)
{
    gui::WidgetFromXml rig(400, 300);
    auto& cutoff = rig.AddParameter("cutoff", 1);
    cutoff.mapper = MappingTools::PotardMapper(20.0f, 20000.0f, MappingTools::kMappingExp, 6.0f);
    rig.AddParameter("resonance", 3);
    rig.AddParameter("freq", 5).mapper = MappingTools::PotardMapper(20.0f, 2000.0f);
    // This range differs from that of "freq" on purpose: 0.5 is 510 here but 1010 there, so the
    // check on the frequency tells which mapping was used.
    rig.AddParameter("freq_cont", 6).mapper = MappingTools::PotardMapper(10.0f, 1010.0f);
    rig.AddParameter("gain", 7, 1.0f);
    rig.AddParameter("gain_cont", 8);
    rig.AddParameter("feedfwd", 9).items = {"feedback", "feed-forward"};
    ASSERT_TRUE(rig.Build(R"(<filterscreen_comb title="c" x="0" y="0" w="300" h="100" with-q="true">
        <multiple_params title="Cutoff" param="cutoff"/><multiple_params title="Resonance" param="resonance"/>
        <multiple_params title="Freq" param="freq"/><multiple_params title="Freq_Cont" param="freq_cont"/>
        <multiple_params title="Gain" param="gain"/><multiple_params title="Gain_Cont" param="gain_cont"/>
        <multiple_params title="FeedFwd" param="feedfwd"/></filterscreen_comb>)"))
        << rig.Error();
    auto& screen = *rig.Find<CombFilterScreen>("c");
    EXPECT_TRUE(screen.mWithQ);
    EXPECT_EQ(screen.GetHorizontalDragParamId(), 6);
    EXPECT_EQ(screen.GetVerticalDragParamId(), 8);
    // The tuning goes through the control's mapping; "with-q" makes the gain value x 0.99.
    rig.Parameter(5).value = 0.5f;
    screen.UpdateViewFromModel(5);
    EXPECT_FLOAT_EQ(screen.GetFrequency(), 510.0f);
    screen.UpdateViewFromModel(7);
    EXPECT_FLOAT_EQ(screen.GetGain(), 0.99f);
    // With two items, 0.9 falls in the second one, "feed-forward".
    rig.Parameter(9).value = 0.9f;
    screen.UpdateViewFromModel(9);
    EXPECT_TRUE(screen.IsFeedForward());
    // The controls change nothing.
    rig.Parameter(6).value = 0.9f;
    rig.Parameter(8).value = 0.1f;
    // If the screen followed these controls, 0.9 would move the frequency to 910 and 0.1 would
    // pull the gain down to about 0.1.
    screen.UpdateViewFromModel(6);
    screen.UpdateViewFromModel(8);
    EXPECT_FLOAT_EQ(screen.GetFrequency(), 510.0f);
    EXPECT_FLOAT_EQ(screen.GetGain(), 0.99f);

    // Painted in software, the picture holds no non-finite row even at gain 1 feedback.
    rig.Parameter(9).value = 0.0f;
    screen.UpdateViewFromModel(9);
    screen.RecomputeCurve();
    for (const float level : screen.GetValues())
        EXPECT_TRUE(std::isfinite(level));
    EXPECT_TRUE(gui::PaintComponent(screen).isValid());
}
