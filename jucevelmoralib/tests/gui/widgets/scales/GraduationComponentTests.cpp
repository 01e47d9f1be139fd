// The graduation scale: its main and sub ticks on large and small scales, reversed mappings, the end tick and
// the attribute refusals.
#include "jucevelmoralib/src/widgets/scales/GraduationComponent.h"

#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::GraduationComponent;

namespace
{
// Builds one graduation scale from an attribute string and turns its computed ticks into plain
// lists of positions and labels, which the tests compare with pixels worked out by hand. The
// constructor builds the widget, looks it up and rebuilds its graduations, so the lists can be
// read at once. A refused description leaves nothing to read, so a test must assert built before
// it calls Positions or Labels, which use the scale pointer unchecked. Tests of refusals and of
// parameter mappings need their own setup and use WidgetFromXml directly.
struct Scale
{
    // The height comes before the width, because most scales here run vertically; a horizontal one
    // has to pass both, as in (attributes, 20, 190) for 190 pixels of length.
    explicit Scale(const std::string& attributes, int height = 300, int width = 40)
    {
        built = gui.Build(R"(<graduation title="g" x="0" y="0" w=")" + std::to_string(width) + R"(" h=")" +
                          std::to_string(height) + R"(" )" + attributes + "/>");
        scale = gui.Find<GraduationComponent>("g");
        if (scale != nullptr)
            scale->RebuildGraduations();
    }
    std::vector<float> Positions() const
    {
        std::vector<float> positions;
        for (const auto& graduation : scale->GetGraduations())
            positions.push_back(graduation.mPosition);
        return positions;
    }
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> labels;
        for (const auto& graduation : scale->GetGraduations())
            labels.push_back(scale->LabelText(graduation.mLabelValue));
        // Labels go through the widget's own formatting, so the comparisons cover the precision as
        // well as the value.
        return labels;
    }
    testkit::gui::WidgetFromXml gui {400, 400};
    bool built = false;
    // Points to the widget found in gui and is not deleted here; it stays null when no such widget
    // is found.
    GraduationComponent* scale = nullptr;
};
} // namespace

TEST(GraduationComponent, A300PixelScaleShowsEveryTenthWithOneSubTickBetween)
{
    Scale s(R"(sub-graduation-step="0.05")");
    ASSERT_TRUE(s.built) << s.gui.Error();
    ASSERT_EQ(s.Positions().size(), 11u);
    // Value 0 sits at the bottom, pixel 300, and each tenth moves up by 30 pixels.
    for (size_t i = 0; i < 11; ++i)
        EXPECT_NEAR(s.Positions()[i], 300.0f - 30.0f * static_cast<float>(i), 0.01f) << i;
    const std::vector<std::string> labels {"0.00",  "0.100", "0.200", "0.300", "0.400", "0.500",
                                           "0.600", "0.700", "0.800", "0.900", "1.00"};
    EXPECT_EQ(s.Labels(), labels);
    const auto& subs = s.scale->GetSubGraduations();
    // A sub step of 0.05 is 15 pixels. Half of those positions coincide with main ticks and are
    // not repeated, which leaves the 10 midpoints from 285 up to 15.
    ASSERT_EQ(subs.size(), 10u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(subs[i], 285.0f - 30.0f * static_cast<float>(i), 0.01f) << i;
}

TEST(GraduationComponent, A100PixelScaleDropsCloseTicksIntoSubTicks)
{
    Scale s(R"(sub-graduation-step="0.05")", 100);
    ASSERT_TRUE(s.built) << s.gui.Error();
    // Ten pixels per tenth: every other main tick is closer than 15 pixels and becomes a sub tick.
    const std::vector<float> expected {100.0f, 80.0f, 60.0f, 40.0f, 20.0f, 0.0f};
    ASSERT_EQ(s.Positions().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(s.Positions()[i], expected[i], 0.01f) << i;
    EXPECT_EQ(s.Labels().back(), "1.00");
    for (const float p : {90.0f, 70.0f, 50.0f, 30.0f})
    {
        bool found = false;
        // The list also holds the ticks of the 0.05 step, so the dropped ones are searched for by
        // position instead of by index.
        for (const float sub : s.scale->GetSubGraduations())
            found = found || std::abs(sub - p) < 0.01f;
        EXPECT_TRUE(found) << "the dropped main tick at " << p << " is a sub tick";
    }
}

TEST(GraduationComponent, EndTickReplacesACloseLastTickAndReversedMappingsRunDownwards)
{
    // The length is the width of 190 pixels, so a step of 0.1 is 190 / 0.95 x 0.1 = 20 pixels. 0.8
    // falls on 160 and 0.9 on 180, which makes 160 the last ordinary tick left.
    Scale end(R"(mapping-min="0" mapping-max="0.95" graduation-step="0.1" style="left-to-right")", 20, 190);
    ASSERT_TRUE(end.built) << end.gui.Error();
    // 0.9 lies 10 pixels from the end at 190: it gives way to the end tick labelled with the maximum.
    EXPECT_NEAR(end.Positions().back(), 190.0f, 0.01f);
    EXPECT_NEAR(end.Positions()[end.Positions().size() - 2], 160.0f, 0.01f);
    EXPECT_EQ(end.Labels().back(), "0.950");

    // The step stays positive although the mapping falls from 10 to 0. Each step of 2 covers 20
    // pixels, wide enough to keep all six ticks, and top-to-bottom puts the minimum, 10, at pixel
    // 0.
    Scale reversed(
        R"(mapping-min="10" mapping-max="0" graduation-step="2" style="top-to-bottom" mapping-precision="0")", 100);
    ASSERT_TRUE(reversed.built) << reversed.gui.Error();
    const std::vector<std::string> labels {"10", "8", "6", "4", "2", "0"};
    EXPECT_EQ(reversed.Labels(), labels);
    EXPECT_NEAR(reversed.Positions().front(), 0.0f, 0.01f);
    EXPECT_NEAR(reversed.Positions().back(), 100.0f, 0.01f);
    testkit::gui::PaintComponent(*reversed.scale);
}

TEST(GraduationComponent, RefusesConflictingOrEndlessAttributes)
{
    // Styles are matched with their case, so the capital B is enough for a refusal. The last row
    // would need about 100000 ticks, ten times the limit.
    const struct
    {
        const char* attributes;
        const char* message;
    } cases[] = {
        {R"(style="Bottom-to-top")", "Graduation component g: unknown style 'Bottom-to-top'."},
        {R"(param="Level" mapping-max="2")",
         "Graduation component g: can't define mapping-type, mapping-min or mapping-max if param is defined."},
        {R"(graduation-step="0")", "graduation-step must be above 0"},
        {R"(graduation-step="0.1" sub-graduation-step="0.2")", "sub-graduation-step must be above 0"},
        {R"(mapping-max="100000" graduation-step="1")", "more than 10000 graduations"},
    };
    for (const auto& c : cases)
    {
        testkit::gui::WidgetFromXml gui;
        // Registered for every row, so that param="Level" resolves and the refusal comes from the
        // conflict with mapping-max, not from an unknown parameter.
        gui.AddParameter("Level", 1);
        EXPECT_FALSE(
            gui.Build(std::string(R"(<graduation title="g" x="0" y="0" w="10" h="10" )") + c.attributes + "/>"))
            << c.attributes;
        EXPECT_NE(gui.Error().find(c.message), std::string::npos) << gui.Error();
    }
}

TEST(GraduationComponent, TakesTheMappingOfAParameter)
{
    testkit::gui::WidgetFromXml gui;
    // The range of 24 in steps of 6 gives four intervals of 60 pixels, hence five ticks with both
    // ends included and none dropped.
    gui.AddParameter("Level", 1).mapper = MappingTools::PotardMapper(-12.0f, 12.0f);
    ASSERT_TRUE(gui.Build(
        R"(<graduation title="g" x="0" y="0" w="20" h="240" param="Level" graduation-step="6" mapping-precision="0"/>)"))
        << gui.Error();
    auto* scale = gui.Find<GraduationComponent>("g");
    scale->RebuildGraduations();
    std::vector<std::string> labels;
    for (const auto& graduation : scale->GetGraduations())
        labels.push_back(scale->LabelText(graduation.mLabelValue));
    EXPECT_EQ(labels, (std::vector<std::string> {"-12", "-6", "0", "6", "12"}));
}
