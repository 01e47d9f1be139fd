// The synced rulers: division levels and step labels of every resolution, which levels show at a width, the
// rate-controlled and the syncable rulers, and the refusals.
#include "jucevelmoralib/src/widgets/rulers/SyncedTimeRuler.h"

#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::SyncableTimeRuler;
using JuceVelmoraLib::SyncedTimeRuler;
using JuceVelmoraLib::SyncedTimeRulerControlled;

// Exercises the synced rulers in two ways. The static functions that turn a step and a resolution
// into a tick level and a label are called straight from a table, while the ruler objects are
// built from XML, found by title and inspected through their members. The same XML tag yields a
// different ruler class depending on how parameters are bound to it. Where a parameter drives the
// ruler, the test writes the value first and then calls UpdateViewFromModel with that parameter's
// number; the new state is read only after that call.
TEST(SyncedTimeRuler, DivisionLevelsAndLabelsFollowTheResolution)
{
    // The resolution is the number of steps in a bar, and a label counts bar, beat and part of the
    // beat from 1. Step 6 at resolution 4 lies one bar and two beats in, hence 2.3; step 6 at
    // resolution 32 lies three sixteenths into the first beat, hence 1.1.4. Resolutions 5, 0 and 9
    // yield level 0 with an empty label, so level 0 alone does not prove a bar line.
    const struct
    {
        int resolution;
        int step;
        int level;
        const char* label;
    } cases[] = {
        {16, 0, 0, "1"},     {16, 4, 1, "1.2"}, {16, 5, 3, "1.2.2"}, {16, 16, 0, "2"},  {8, 2, 1, "1.2"},
        {8, 3, 2, ""},       {6, 3, 1, ""},     {6, 6, 0, "2"},      {4, 6, 1, "2.3"},  {12, 4, 3, "1.2.2"},
        {24, 2, 3, "1.1.2"}, {24, 1, 4, ""},    {32, 6, 3, "1.1.4"}, {32, 8, 1, "1.2"}, {32, 33, 4, ""},
        {5, 3, 0, ""},       {0, 3, 0, ""},     {9, 2, 0, ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SyncedTimeRuler::GetDivisionLevel(c.step, c.resolution), c.level) << c.resolution << " " << c.step;
        EXPECT_EQ(SyncedTimeRuler::GetStepLabel(c.step, c.resolution), c.label) << c.resolution << " " << c.step;
    }
}

TEST(SyncedTimeRuler, ShowsBarsThenBeatsAsTheRulerWidens)
{
    testkit::gui::WidgetFromXml gui {2000, 100};
    ASSERT_TRUE(gui.Build(
        R"(<syncedtimeruler title="r" x="0" y="0" w="300" h="40" ruler_height="20" length="64" resolution="16"/>)"))
        << gui.Error();
    auto* ruler = gui.Find<SyncedTimeRuler>("r");
    ruler->LayoutChildren();
    const juce::Font font = ruler->TextElement().GetFont();
    // Measured with the ruler's own font, so the expected visibility adapts to the font in use.
    const float wA = std::ceil(font.getStringWidthFloat("XX.X"));
    // Length 64 at resolution 16 makes 4 bars, so 4 labels must fit in 255 pixels, 0.85 of the
    // width. The 16 beat labels get 90 pixels, 0.3 of it.
    EXPECT_EQ(ruler->mLabelVisible[0], 4.0f * wA <= 255.0f);
    EXPECT_EQ(ruler->mLabelVisible[1], 16.0f * wA <= 90.0f);
    EXPECT_TRUE(ruler->mTickVisible[0]);
    EXPECT_FALSE(ruler->mTickVisible[1]) << "16 beats x 30 pixels do not fit in 210";

    ruler->mZoom = 1.0f;
    // The beat ticks need 16 x 30 = 480 pixels. The 210 above is 0.7 of 300, and the same share of
    // 686 is 480.2, just enough. The added 0.001 is worth 0.3 pixels and keeps the integer width
    // from ending at 685.
    ruler->SetZoom(686.0f / 300.0f + 0.001f);
    ruler->LayoutChildren();
    EXPECT_GE(ruler->getWidth(), 686);
    EXPECT_TRUE(ruler->mTickVisible[1]) << "at 686 pixels the beat ticks appear";
    EXPECT_FALSE(ruler->mTickVisible[3]);
    testkit::gui::PaintComponent(*ruler);
}

TEST(SyncedTimeRuler, TheRateParameterChoosesResolutionAndLength)
{
    testkit::gui::WidgetFromXml gui;
    auto& rate = gui.AddParameter("Rate", 1);
    rate.items = {"1/32", "1/24", "1/16", "1/12", "1/8", "1/6", "1/4", "1/2", "1/1"};
    // Nine items split the range into ninths; the extra 0.01 moves the value off the boundary, so
    // rounding cannot select item 1 instead of item 2, "1/16".
    rate.value = 2.0f / 9.0f + 0.01f;
    ASSERT_TRUE(gui.Build(
        R"(<syncedtimeruler title="r" x="0" y="0" w="300" h="40" ruler_height="20" length="128" param="Rate" max-synced-zoom="8"/>)"))
        << gui.Error();
    auto* ruler = gui.Find<SyncedTimeRulerControlled>("r");
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(ruler->mResolution, 16);
    // The length follows the resolution, not the length attribute of 128: four bars are 4 x 16 =
    // 64 steps here and 4 x 4 = 16 below.
    EXPECT_FLOAT_EQ(ruler->mMaxValue, 64.0f);
    rate.value = 6.0f / 9.0f + 0.01f;
    ruler->UpdateViewFromModel(1);
    EXPECT_EQ(ruler->mResolution, 4);
    EXPECT_FLOAT_EQ(ruler->mMaxValue, 16.0f);
    EXPECT_EQ(ruler->mMaxZoom, 32) << "the controlled ruler forces zoom 32";
    rate.value = 1.0f;
    ruler->UpdateViewFromModel(1);
    EXPECT_EQ(ruler->mResolution, 4) << "a step past the table takes its last entry";
}

TEST(SyncedTimeRuler, TheSyncableRulerSwitchesWithItsFirstParameter)
{
    testkit::gui::WidgetFromXml gui;
    gui.AddParameter("Sync", 1).items = {"off", "on"};
    gui.AddParameter("Other", 2).items = {"a", "b"};
    ASSERT_TRUE(gui.Build(
        R"(<syncedtimeruler title="r" x="0" y="0" w="300" h="40" ruler_height="20" length="32" resolution="8" max-synced-zoom="2*4"><multiple_params param="Sync"/><multiple_params param="Other"/></syncedtimeruler>)"))
        << gui.Error();
    auto* ruler = gui.Find<SyncableTimeRuler>("r");
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(ruler->mMaxZoom, 2) << "the text is read as a plain integer";
    EXPECT_FALSE(ruler->mSynced);
    // Only the second parameter changes here, while "Sync" is still off, so a ruler that reacted
    // to the wrong number would show up.
    gui.Parameter(2).value = 1.0f;
    ruler->UpdateViewFromModel(2);
    EXPECT_FALSE(ruler->mSynced) << "other parameters do not switch";
    gui.Parameter(1).value = 1.0f;
    ruler->UpdateViewFromModel(1);
    EXPECT_TRUE(ruler->mSynced);
    testkit::gui::PaintComponent(*ruler);
    gui.Parameter(1).value = 0.0f;
    ruler->UpdateViewFromModel(1);
    EXPECT_FALSE(ruler->mSynced);
}

TEST(SyncedTimeRuler, RefusesMissingAttributesAndUnusableResolutions)
{
    // The first three rows each leave out one required attribute; the last two supply all of them
    // with a resolution that is refused.
    const struct
    {
        const char* attributes;
        const char* message;
    } cases[] = {
        {R"(length="16" resolution="16")", "Time Ruler - undefined ruler height"},
        {R"(ruler_height="10" resolution="16")", "Synced Time Ruler - undefined length"},
        {R"(ruler_height="10" length="16")", "Synced Time Ruler - undefined resolution"},
        {R"(ruler_height="10" length="16" resolution="10")", "invalid resolution 10"},
        {R"(ruler_height="10" length="16" resolution="0")", "invalid resolution 0"},
    };
    for (const auto& c : cases)
    {
        testkit::gui::WidgetFromXml gui;
        EXPECT_FALSE(
            gui.Build(std::string(R"(<syncedtimeruler title="r" x="0" y="0" w="100" h="20" )") + c.attributes + "/>"))
            << c.attributes;
        EXPECT_NE(gui.Error().find(c.message), std::string::npos) << gui.Error();
    }
}
