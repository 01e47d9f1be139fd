// The distortion screen's drive, the matrix line's cells and the highlight's hovered column, and the custom
// shape's paths and refusals.
#include "jucevelmoralib/src/widgets/shapes/CustomShapedComponent.h"
#include "jucevelmoralib/src/widgets/shapes/DistortionScreen.h"
#include "jucevelmoralib/src/widgets/shapes/MatrixLine.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::CustomShapedComponent;
using JuceVelmoraLib::DistortionScreen;
using JuceVelmoraLib::MatrixHighlight;
using JuceVelmoraLib::MatrixLine;

// Builds shape widgets from XML descriptions with fake parameters, then checks their state,
// geometry and painted pixels. A typical test registers its parameters, calls Build, looks a
// widget up by its title and sends it pointer events or sizes directly. Results are read back from
// the parameter, from the widget's fields or from a painted image. The parameters have to exist
// before Build, because the description binds to them by name. Refused descriptions are checked
// through Build returning false and, in most cases, through a fragment of the error text.
TEST(DistortionScreen, DriveFollowsTheTableAndTheCurveSpansTheScreen)
{
    EXPECT_FLOAT_EQ(DistortionScreen::DriveOf(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(DistortionScreen::DriveOf(1.0f), 6.0f);
    // Inputs outside 0..1 take the drive of the nearer end, so 7 gives the 6 of input 1 and,
    // further down, -1 gives the 1 of input 0.
    EXPECT_FLOAT_EQ(DistortionScreen::DriveOf(7.0f), 6.0f);
    // The table is not a straight line from 1 to 6: that line would give 2.25 at a quarter, not
    // 1.65.
    EXPECT_NEAR(DistortionScreen::DriveOf(0.25f), 1.65f, 1e-5f);
    EXPECT_FLOAT_EQ(DistortionScreen::DriveOf(-1.0f), 1.0f);

    testkit::gui::WidgetFromXml gui;
    gui.AddParameter("Drive", 1, 1.0f);
    ASSERT_TRUE(gui.Build(R"(<distortion-screen title="d" x="0" y="0" w="100" h="50" param="Drive"/>)")) << gui.Error();
    auto* screen = gui.Find<DistortionScreen>("d");
    EXPECT_FLOAT_EQ(screen->mValue, 1.0f);
    // Component y grows downwards, so the top of the bounds is the curve's highest output and the
    // bottom, near 50, is where it starts.
    const juce::Rectangle<float> bounds = screen->TransferPath().getBounds();
    EXPECT_NEAR(bounds.getY(), 3.0f, 0.1f) << "the right end is near y = m";
    EXPECT_GT(bounds.getBottom(), 49.0f);
    screen->setSize(0, 50);
    EXPECT_TRUE(screen->TransferPath().isEmpty()) << "a zero width has no curve";
    // Nothing is asserted on the image. Painting with a zero width merely has to complete with the
    // empty path.
    testkit::gui::PaintComponent(*screen);
}

TEST(MatrixLine, AClickTogglesItsMaskedCell)
{
    testkit::gui::WidgetFromXml gui;
    // The value is a bit set with one bit per cell: 5 is binary 101, so cells 0 and 2 start
    // switched on.
    gui.AddParameter("Bits", 1, 5.0f);
    ASSERT_TRUE(gui.Build(
        R"(<matrixhighlight title="h" x="0" y="0" w="100" h="20" columns="8" color="0xFF808080" hl-color="0xFFFF0000">)"
        R"(<matrixline title="l" x="0" y="0" w="100" h="16" param="Bits" nb-column="8" mask="0xFF7"/></matrixhighlight>)"))
        << gui.Error();
    auto* line = gui.Find<MatrixLine>("l");
    // The text 0xFF7 has twelve bits and the line has eight cells. Dropping the top four leaves
    // 0xF7, binary 11110111, whose cleared bit 3 locks cell 3.
    EXPECT_EQ(line->mMask, 0xF7) << "only the lowest eight bits count";
    line->LayoutChildren();
    // Spacing (100 - 16) / 7 = 12: cell 3 starts at 36.
    testkit::gui::MouseDown(*line, {36.0f, 5.0f});
    EXPECT_FLOAT_EQ(gui.Parameter(1).value, 5.0f) << "cell 3 is masked out";
    // Cell 2 starts at 2 x 12 = 24 and carries bit value 4, so toggling it takes the parameter
    // from 5 to 1.
    testkit::gui::MouseDown(*line, {24.0f, 5.0f});
    EXPECT_FLOAT_EQ(gui.Parameter(1).value, 1.0f) << "cell 2 switched off";
    testkit::gui::MouseDown(*line, {1000.0f, 5.0f});
    EXPECT_FLOAT_EQ(gui.Parameter(1).value, 1.0f) << "past the cells nothing changes";

    auto* highlight = gui.Find<MatrixHighlight>("h");
    highlight->LayoutChildren();
    // Columns are found by their centres, not their left edges. A cell is 16 wide, so centre 2
    // lies at 8 + 2 x 12 = 32.
    testkit::gui::MouseMove(*line, {8.0f + 24.0f, 5.0f});
    EXPECT_EQ(highlight->mHighlightedColumn, 2);
    // The nearest centre is the first one, at 8. Its distance of 7 exceeds half the spacing, 6, so
    // no column is highlighted and the index is -1.
    testkit::gui::MouseMove(*line, {1.0f, 5.0f});
    EXPECT_EQ(highlight->mHighlightedColumn, -1) << "more than half a spacing from every centre";
    testkit::gui::PaintComponent(*highlight);

    testkit::gui::WidgetFromXml bad;
    bad.AddParameter("Bits", 1);
    // One column has to be refused: the spacing divides by the column count minus one, which would
    // be zero here.
    EXPECT_FALSE(bad.Build(R"(<matrixline title="l" x="0" y="0" w="100" h="16" param="Bits" nb-column="1"/>)"));
    EXPECT_NE(bad.Error().find("nb-column must lie in 2..24"), std::string::npos) << bad.Error();
    // The highlight keeps a lower bound on its own columns attribute too. Here the refusal alone
    // is checked, not its text.
    EXPECT_FALSE(bad.Build(R"(<matrixhighlight title="h" x="0" y="0" w="100" h="16" columns="1"/>)"));
}

TEST(CustomShapedComponent, StretchesWithTheComponentAndRoundsRightAngles)
{
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(
        R"(<custom-shaped-component title="s" x="0" y="0" w="100" h="100" bg-color="0xFF00FF00">)"
        R"(<point x="0" y="0"/><point x="100" y="0"/><point x="100" y="100"/><point x="0" y="100"/></custom-shaped-component>)"))
        << gui.Error();
    auto* shape = gui.Find<CustomShapedComponent>("s");
    // The points were given for a 100 x 100 box. The new size doubles x and halves y, so the same
    // four points have to reach 200 x 50.
    shape->setSize(200, 50);
    EXPECT_EQ(shape->mScaledPath.getBounds(), juce::Rectangle<float>(0.0f, 0.0f, 200.0f, 50.0f));
    const juce::Image image = testkit::gui::PaintComponent(*shape);
    // x = 150 lies outside the original 100 wide square, so this pixel is green only if the fill
    // used the stretched path.
    EXPECT_EQ(testkit::gui::PixelAt(image, 150.0f, 40.0f), juce::Colour(0xFF00FF00u));

    shape->mCubicCorners = true;
    shape->SetRoundedCornersSize(10.0f);
    // The path comes back in fractions of the given size, which is why the coordinates below are
    // multiplied by 100 to return to pixels.
    const juce::Path rounded = shape->BuildNormalisedPath(100.0f, 100.0f);
    juce::Path::Iterator it(rounded);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.elementType, juce::Path::Iterator::startNewSubPath);
    // The corner at (0, 0) is entered from the last point, (0, 100), so the path starts on the
    // left edge at (0, 10) and curves round to (10, 0).
    EXPECT_NEAR(it.x1 * 100.0f, 0.0f, 1e-4f);
    EXPECT_NEAR(it.y1 * 100.0f, 10.0f, 1e-4f) << "the first corner begins 10 pixels before the vertex";
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.elementType, juce::Path::Iterator::cubicTo);
    // A control point lies 55 % of the way from the corner's start to the vertex: 10 - 0.55 x 10 =
    // 4.5.
    EXPECT_NEAR(it.y1 * 100.0f, 4.5f, 1e-4f) << "control points 4.5 pixels from the vertex";
    EXPECT_NEAR(it.x3 * 100.0f, 10.0f, 1e-4f);
}

TEST(CustomShapedComponent, RefusesTooFewPointsAndUnknownEndCaps)
{
    // Each entry pairs a description with a fragment of its error. The first has two points and no
    // closed-shape, so it counts as closed and needs three. The second is open, where two points
    // are enough, so it gets as far as the end cap. In the third a point lacks its y.
    const struct
    {
        const char* xml;
        const char* message;
    } cases[] = {
        {R"(<custom-shaped-component title="s" x="0" y="0" w="10" h="10"><point x="0" y="0"/><point x="1" y="1"/></custom-shaped-component>)",
         "CustomShapedComponent s needs at least 2 points to be drawn, 3 points if closed"},
        {R"(<custom-shaped-component title="s" x="0" y="0" w="10" h="10" closed-shape="0" end-cap-style="Rounded"><point x="0" y="0"/><point x="1" y="1"/></custom-shaped-component>)",
         "CustomShapedComponent s has invalid end-cap-style : Rounded"},
        {R"(<custom-shaped-component title="s" x="0" y="0" w="10" h="10" closed-shape="0"><point x="0"/><point x="1" y="1"/></custom-shaped-component>)",
         "(y) required not defined"},
    };
    for (const auto& c : cases)
    {
        // A new fixture for each description keeps one case's error text from satisfying the next.
        testkit::gui::WidgetFromXml gui;
        EXPECT_FALSE(gui.Build(c.xml));
        EXPECT_NE(gui.Error().find(c.message), std::string::npos) << gui.Error();
    }
}
