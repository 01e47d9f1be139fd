// The five-band EQ: its tables and mappings at the quoted points, the flat and boosted curves, hidden
// disabled bands, drags of frequency and gain, right drags of a bell's Q, the double-click reset, the
// selected band, and a short parameter list that fails the build without touching the first parameter.
#include "jucevelmoralib/src/widgets/curves/ParamEQ.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using JuceVelmoraLib::ParamEQ;
namespace gui = testkit::gui;

namespace
{
struct Eq
{
    explicit Eq(int ids = 18, const std::string& attributes = {})
    {
        std::string children;
        for (int i = 0; i < ids; ++i)
        {
            // Frequencies at 0.5, gains at 0 dB, Q 0.5, every band on.
            auto& p = gui.AddParameter("p" + std::to_string(i), i + 1, 0.5f);
            if (i == 2 || i == 6 || i == 10 || i == 14 || i == 17)
                p.value = 1.0f;
            if (i == 18)
                p.items = {"0", "1", "2", "3", "4"};
            children += R"(<multiple_params param="p)" + std::to_string(i) + R"("/>)";
        }
        built = gui.Build(R"(<param-eq title="eq" x="0" y="0" w="300" h="101" color="FFFF8000" )" + attributes + ">" +
                          children + "</param-eq>");
        eq = gui.Find<ParamEQ>("eq");
    }
    void Set(int index, float value)
    {
        gui.Parameter(index + 1).value = value;
        eq->UpdateViewFromModel(index + 1);
    }
    gui::WidgetFromXml gui {400, 300};
    bool built = false;
    ParamEQ* eq = nullptr;
};
} // namespace

TEST(ParamEQ, TablesAndMappingsAtTheQuotedPoints)
{
    for (const auto& [v, f] : std::vector<std::pair<float, float>> {
             {0.0f, 20.0f}, {0.25f, 490.7435f}, {0.5f, 2018.0f}, {0.75f, 6612.848f}, {1.0f, 20000.0f}, {-1.0f, 20.0f}})
        EXPECT_NEAR(ParamEQ::ValueToFrequency(v), f, 0.01f) << v;
    EXPECT_FLOAT_EQ(ParamEQ::GainValueToLinear(1.0f), 10.0f);
    EXPECT_FLOAT_EQ(ParamEQ::GainValueToLinear(0.0f), 0.1f);
    EXPECT_FLOAT_EQ(ParamEQ::GainValueToLinear(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(ParamEQ::GainValueToLinear(2.0f), 10.0f);
    EXPECT_FLOAT_EQ(ParamEQ::QValueToQuality(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(ParamEQ::QValueToQuality(1.0f), 20.0f);
    EXPECT_FLOAT_EQ(ParamEQ::QValueToQuality(0.3f), 3.0f);
    for (const auto& [x, text] : std::vector<std::pair<float, std::string>> {
             {12.0f, "12"}, {1666.7f, "1.6K"}, {20000.0f, "20K"}, {-15.0f, "-15"}, {7.5f, "7.5"}})
        EXPECT_EQ(ParamEQ::FormatFrequency(x), text) << x;
    // A boosting bell at its own frequency shows +G: the section's magnitude is 1 / g there.
    const auto bell = ParamEQ::Design(ParamEQ::kBell, 1000.0f, 1.0f, 0.5f);
    EXPECT_NEAR(bell.Magnitude(1000.0), 0.1, 1e-3);
    EXPECT_NEAR(bell.Magnitude(20.0), 1.0, 0.02);
    const auto cut = ParamEQ::Design(ParamEQ::kLowShelf, 200.0f, 0.0f, 0.0f);
    EXPECT_NEAR(cut.Magnitude(10.0), 10.0, 0.2);
    const auto high = ParamEQ::Design(ParamEQ::kHighShelf, 2000.0f, 1.0f, 0.0f);
    EXPECT_NEAR(high.Magnitude(20000.0), 0.1, 0.01);
}

TEST(ParamEQ, ShortListsFailTheBuildWithoutWriting)
{
    Eq shortList(10);
    EXPECT_FALSE(shortList.built);
    EXPECT_NE(shortList.gui.Error().find("[ParamEQ] needs 18 parameters, got 10"), std::string::npos)
        << shortList.gui.Error();
    for (const auto& line : shortList.gui.mParameters.mJournal)
        EXPECT_NE(line.rfind("set p0", 0), 0u) << line;
    Eq noGrid(18, R"(freq-lines="0")");
    EXPECT_FALSE(noGrid.built);
    EXPECT_NE(noGrid.gui.Error().find("mNumGridLines must be greater than 0."), std::string::npos);
}

TEST(ParamEQ, CurvesPointsAndDrags)
{
    Eq e(19);
    ASSERT_TRUE(e.built) << e.gui.Error();
    auto& eq = *e.eq;
    // Flat: one row at (H - B + T) / 2.
    const auto bounds = eq.GetCurvePath().getBounds();
    EXPECT_FLOAT_EQ(bounds.getY(), 51.0f);
    EXPECT_FLOAT_EQ(bounds.getHeight(), 0.0f);

    // A low shelf boost lifts the left end toward +20 dB.
    e.Set(1, 1.0f);
    EXPECT_LT(eq.GetCurvePath().getBounds().getY(), eq.LevelToRow(15.0f));
    EXPECT_NEAR(eq.LevelToRow(30.0f), 1.0f, 1e-4f);
    EXPECT_NEAR(eq.LevelToRow(-30.0f), 101.0f, 1e-4f);

    // A disabled band hides its point.
    e.Set(6, 0.0f);
    EXPECT_FALSE(eq.GetPoint(1).isVisible());
    EXPECT_TRUE(eq.GetPoint(2).isVisible());

    // A left drag of bell 2 writes its frequency and gain; a right drag only its Q; a shelf's right drag nothing.
    auto& point = eq.GetPoint(2);
    gui::MouseOptions left;
    left.modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    eq.PointMouseDown(point, 2, point.GetCentre(), gui::MakeMouseEvent(point, {0.0f, 0.0f}, left));
    EXPECT_EQ(eq.GetSelectedBand(), 2u);
    EXPECT_FLOAT_EQ(e.gui.Parameter(19).value, 0.5f);
    eq.PointDragged(point, 2, {150, 26}, gui::MakeMouseEvent(point, {0.0f, 0.0f}, left));
    EXPECT_NEAR(e.gui.Parameter(9).value, 0.75f, 1e-4f);
    EXPECT_NEAR(e.gui.Parameter(8).value, eq.XToBandValue(150, 2), 1e-5f);
    gui::MouseOptions right;
    right.modifiers = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
    right.downAt = juce::Point<float>(0.0f, 0.0f);
    eq.PointMouseDown(point, 2, point.GetCentre(), gui::MakeMouseEvent(point, {0.0f, 0.0f}, right));
    right.dragged = true;
    eq.PointDragged(point, 2, point.GetCentre(), gui::MakeMouseEvent(point, {0.0f, 50.0f}, right));
    EXPECT_NEAR(e.gui.Parameter(10).value, 0.0f, 1e-4f);
    EXPECT_NEAR(e.gui.Parameter(9).value, 0.75f, 1e-4f);
    const float shelfGain = e.gui.Parameter(2).value;
    eq.PointDragged(eq.GetPoint(0), 0, {10, 10}, gui::MakeMouseEvent(eq.GetPoint(0), {0.0f, 50.0f}, right));
    EXPECT_FLOAT_EQ(e.gui.Parameter(2).value, shelfGain);

    // Double click resets the gain, not with the right button.
    eq.PointDoubleClicked(point, 2, gui::MakeMouseEvent(point, {0.0f, 0.0f}, left));
    EXPECT_FLOAT_EQ(e.gui.Parameter(9).value, 0.5f);

    // The selected-band parameter moves the highlight; an index above 4 changes nothing.
    eq.SelectBand(7);
    EXPECT_EQ(eq.GetSelectedBand(), 2u);
    EXPECT_TRUE(gui::PaintComponent(eq).isValid());
}
