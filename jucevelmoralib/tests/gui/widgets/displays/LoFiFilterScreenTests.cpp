// The lo-fi filter screen: its required titles, the Nyquist marker and filter cutoffs from the parameters,
// the display modes with their delayed return to idle, the axis-locked drags that keep their axis, and the
// marker and curves painted in software.
#include "jucevelmoralib/src/widgets/displays/LoFiFilterScreen.h"

#include "jucevelmoralib/src/widgets/displays/StreamRegistry.h"

#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

using JuceVelmoraLib::LoFiFilterScreen;
using JuceVelmoraLib::StreamRegistry;
namespace gui = testkit::gui;

namespace
{
// A title's index plus one is the parameter id the tests pass around: "freq" is 3,
// "pre-filter-freq" is 7. Reordering this list shifts the ids while the numbers written in the
// tests stay put.
const char* const kTitles[] = {"audio-input",   "audio-output",    "freq",           "freq-cont",       "jitter",
                               "pre-filter-on", "pre-filter-freq", "post-filter-on", "post-filter-freq"};

struct Rig : gui::WidgetFromXml
{
    Rig()
    {
        // Ids 1 and 2 are bound under the names "s1" and "s2" and hold the raw bytes of the
        // no-stream key, so the screen is built without an audio stream to read.
        for (int id = 1; id <= 2; ++id)
        {
            auto& stream = AddParameter("s" + std::to_string(id), id);
            stream.dataSize = 8;
            const StreamRegistry::Key key = StreamRegistry::kNoStream;
            stream.data.assign(reinterpret_cast<const char*>(&key), sizeof key);
        }
        for (int id = 3; id <= 9; ++id)
            AddParameter(kTitles[id - 1], id, 0.5f);
        // The marker goes to half of the mapped value: 0.5 maps to 32000 and puts it at 16000.
        Parameter(3).mapper = MappingTools::PotardMapper(0.0f, 64000.0f);
    }
    // Leaving out one title provokes the refusal for that title, while the ids of the others stay
    // as they are.
    std::string Params(const std::string& skip = "")
    {
        std::string params;
        for (int id = 1; id <= 9; ++id)
            if (kTitles[id - 1] != skip)
                params += std::string(R"(<multiple_params title=")") + kTitles[id - 1] + R"(" param=")" +
                          (id <= 2 ? "s" + std::to_string(id) : std::string(kTitles[id - 1])) + R"("/>)";
        return params;
    }
    bool BuildScreen(const std::string& params, const std::string& attributes = "")
    {
        return Build(R"(<filterscreen_lofi title="lofi" x="0" y="0" w="300" h="100" display-vertical-lines="0" )"
                     R"(display-amplitude-labels="0" filter-curve-color="FFFF0000" nyquist-color="FF00FF00" )" +
                     attributes + ">" + params + "</filterscreen_lofi>");
    }
    // The caller gets a reference, so a missing screen has to throw; a failed EXPECT_TRUE alone
    // would let the test run on.
    LoFiFilterScreen& Make(const std::string& attributes = "")
    {
        EXPECT_TRUE(BuildScreen(Params(), attributes)) << Error();
        auto* screen = Find<LoFiFilterScreen>("lofi");
        if (screen == nullptr)
            throw std::runtime_error("no screen: " + Error());
        // The lambda keeps a pointer to this rig and reads mNow at each call, so a test moves time
        // by hand and the rig must stay in place while the screen uses the clock.
        screen->SetClock([this] { return mNow; });
        screen->GetAnalysis().SetSampleRate(44100.0f);
        return *screen;
    }
    void Set(LoFiFilterScreen& screen, int id, float value)
    {
        Parameter(id).value = value;
        screen.UpdateViewFromModel(id);
    }
    std::int64_t mNow = 1000;
};
} // namespace

TEST(LoFiFilterScreenTests, EveryTitleIsRequired)
{
    for (const char* title : {"audio-output", "jitter", "post-filter-freq"})
    {
        Rig rig;
        EXPECT_FALSE(rig.BuildScreen(rig.Params(title)));
        EXPECT_NE(rig.Error().find(std::string(title) + " param not defined"), std::string::npos) << rig.Error();
    }
}

TEST(LoFiFilterScreenTests, MarkerAndCutoffsFollowTheParameters)
{
    Rig rig;
    auto& screen = rig.Make();
    // "freq" already holds 0.5 here, but the screen has not been notified yet, so the marker is
    // still at half of the 44100 sample rate.
    EXPECT_EQ(screen.GetNyquist(), 22050.0f);
    rig.Set(screen, 3, 0.5f);
    EXPECT_EQ(screen.GetNyquist(), 16000.0f);
    rig.Set(screen, 7, 0.5f);
    // The middle of the range is offset 0 and puts the cutoff on the marker; from there 0.125 of
    // the range is one octave.
    EXPECT_EQ(screen.CutoffFor(screen.GetPreFilterOffset()), 16000.0f);
    // One octave higher is 32 kHz, held at the spectrum's top.
    rig.Set(screen, 7, 0.625f);
    EXPECT_FLOAT_EQ(screen.GetPreFilterOffset(), 1.0f);
    EXPECT_EQ(screen.CutoffFor(screen.GetPreFilterOffset()), screen.GetAnalysis().GetUpperFrequency());
    // The offset changed while the filter was off: switching it on rebuilds with that offset.
    EXPECT_FALSE(screen.IsPreFilterDirty());
    rig.Set(screen, 6, 1.0f);
    EXPECT_TRUE(screen.IsPreFilterOn());
    EXPECT_TRUE(screen.IsPreFilterDirty());
    std::vector<float> strip;
    screen.RebuildFilterCurve(strip, screen.GetPreFilterOffset(), nullptr);
    EXPECT_FALSE(strip.empty());
    // Curve heights count upward from the bottom: 90 of 100 pixels is the pass band, which ends up
    // in pixel row 10 when painted.
    EXPECT_NEAR(screen.GetLastCurve().front().y, 90.0f, 0.01f);
}

TEST(LoFiFilterScreenTests, DisplayModesHighlightOneFilterAndReturnToIdleLate)
{
    Rig rig;
    auto& screen = rig.Make();
    // Both filters are switched on so that both colours can be compared. The highlighted one is
    // opaque; the post-filter dims to 128 and the pre-filter to 64.
    rig.Set(screen, 6, 1.0f);
    rig.Set(screen, 8, 1.0f);
    screen.SetDisplayMode("pre-filter");
    gui::PaintComponent(screen);
    EXPECT_EQ(screen.GetLastPreFilterColour().getAlpha(), 255);
    EXPECT_EQ(screen.GetLastPostFilterColour().getAlpha(), 128);
    // Idle is requested at 1000 and stays pending through the switch to the post-filter at 1100:
    // the timer still leaves the mode alone at 1299 and applies idle at 1300.
    screen.SetDisplayMode("idle");
    rig.mNow += 100;
    screen.SetDisplayMode("post-filter");
    screen.timerCallback();
    EXPECT_EQ(screen.GetDisplayMode(), LoFiFilterScreen::kPostFilter);
    gui::PaintComponent(screen);
    EXPECT_EQ(screen.GetLastPreFilterColour().getAlpha(), 64);
    EXPECT_EQ(screen.GetLastPostFilterColour().getAlpha(), 255);
    rig.mNow += 199;
    screen.timerCallback();
    EXPECT_EQ(screen.GetDisplayMode(), LoFiFilterScreen::kPostFilter);
    rig.mNow += 1;
    screen.timerCallback();
    EXPECT_EQ(screen.GetDisplayMode(), LoFiFilterScreen::kIdle);
    // The mode is idle already, so this shows that an unknown name does not select a filter.
    screen.SetDisplayMode("other");
    EXPECT_EQ(screen.GetDisplayMode(), LoFiFilterScreen::kIdle);
}

TEST(LoFiFilterScreenTests, DragsChooseAnAxisAndKeepItForTheNextGesture)
{
    Rig rig;
    auto& screen = rig.Make();
    screen.StartDrag({100, 50});
    screen.DragTo(110, 50);
    EXPECT_EQ(rig.Parameter(4).value, 0.5f);
    // Sixteen pixels pass the threshold, but this step just picks the axis. Movement counts from
    // here: 191 - 116 = 75 pixels, and 75 / 750 adds 0.1.
    screen.DragTo(116, 50);
    EXPECT_EQ(rig.Parameter(4).value, 0.5f);
    screen.DragTo(191, 50);
    EXPECT_NEAR(rig.Parameter(4).value, 0.6f, 1e-5f);
    EXPECT_EQ(rig.Parameter(5).value, 0.5f);
    // The next gesture skips the threshold and stays horizontal for a mostly vertical move.
    screen.StartDrag({100, 50});
    // A move of 750 pixels covers the whole range, so the value falls from 0.6 to below zero and
    // is held at 0.
    screen.DragTo(100 - 750, 49);
    EXPECT_EQ(rig.Parameter(4).value, 0.0f);
    screen.DragTo(-650, 48);
    EXPECT_EQ(rig.Parameter(5).value, 0.5f);
    // The purely vertical step to y 48 wrote nothing, and this one is measured from there: 48 - 20
    // = 28 pixels upward.
    screen.DragTo(-650, 20);
    EXPECT_NEAR(rig.Parameter(5).value, 0.5f + 28.0f / 750.0f, 1e-5f);
    EXPECT_EQ(rig.Parameter(4).value, 0.0f);
}

TEST(LoFiFilterScreenTests, MarkerAndPostFilterPaintInSoftware)
{
    Rig rig;
    auto& screen = rig.Make();
    rig.Set(screen, 3, 0.25f);
    rig.Set(screen, 8, 1.0f);
    // One timer tick comes before the axis is checked and the screen is painted.
    screen.timerCallback();
    ASSERT_TRUE(screen.IsAxisReady());
    const juce::Image image = gui::PaintComponent(screen);
    const int x = juce::roundToInt(screen.GetAnalysis().FrequencyToX(8000.0f));
    // The 1.5-pixel marker covers its column and a neighbour: together more than one pixel of green.
    int alpha = 0;
    // Antialiasing may split the marker over neighbouring columns, so the alpha of green pixels is
    // summed over five; one full column gives just 255.
    for (int column = x - 2; column <= x + 2; ++column)
    {
        const juce::Colour c = image.getPixelAt(column, 50);
        if (c.getGreen() > 150 && c.getRed() < 80)
            alpha += c.getAlpha();
    }
    EXPECT_GT(alpha, 300);
    // The post-filter's pass band sits at 90 % of the height: row 10, red.
    const juce::Colour curve = image.getPixelAt(5, 10);
    EXPECT_GT(curve.getRed(), 200) << curve.toString();
    EXPECT_LT(curve.getGreen(), 60);
}
