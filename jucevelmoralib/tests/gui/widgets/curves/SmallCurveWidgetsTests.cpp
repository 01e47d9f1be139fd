// The modulation curve's grab, jump and clamped drag with its gestures, the reverb room's rectangles and
// fill, and the ribbon's spring: values from the press point, the return to 0.5 and the hidden thumb.
#include "jucevelmoralib/src/widgets/curves/SmallCurveWidgets.h"

#include "testkit/gui/ImageFixtures.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using JuceVelmoraLib::ModulationCurve;
using JuceVelmoraLib::ReverbScreen;
using JuceVelmoraLib::Ribbon;
namespace gui = testkit::gui;

namespace
{
int Count(const std::vector<std::string>& journal, const std::string& prefix)
{
    return static_cast<int>(std::count_if(journal.begin(), journal.end(),
                                          [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

struct Curve
{
    explicit Curve(int ids = 4)
    {
        std::string children;
        const char* names[] = {"start", "cx", "cy", "end"};
        for (int i = 0; i < ids; ++i)
        {
            gui.AddParameter(names[i], i + 1, i == 1 || i == 2 ? 0.5f : float(i == 3));
            children += std::string(R"(<multiple_params param=")") + names[i] + R"("/>)";
        }
        built = gui.Build(R"(<modulation-curve title="m" x="0" y="0" w="111" h="121" line-color="FFFFFFFF">)" +
                          children + "</modulation-curve>");
        curve = gui.Find<ModulationCurve>("m");
    }
    // The mouse position of curve units.
    juce::Point<float> At(float x, float y) const { return {(x + 0.055f) / 1.1f * 111.0f, (1.1f - y) / 1.2f * 121.0f}; }

    gui::WidgetFromXml gui {400, 300};
    bool built = false;
    ModulationCurve* curve = nullptr;
};
} // namespace

TEST(ModulationCurve, APressGrabsTheNearestPointWhichJumpsAndThenDragsClamped)
{
    Curve c;
    ASSERT_TRUE(c.built) << c.gui.Error();
    auto& curve = *c.curve;
    gui::MouseOptions left;
    left.modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    // 0.1 below level 0 of the start point: -0.1 is written at the press, the first drag clamps.
    left.downAt = c.At(0.0f, -0.1f);
    curve.mouseDown(gui::MakeMouseEvent(curve, c.At(0.0f, -0.1f), left));
    EXPECT_EQ(curve.GetSelected(), ModulationCurve::kStart);
    EXPECT_NEAR(c.gui.Parameter(1).value, -0.1f, 1e-4f);
    left.dragged = true;
    curve.mouseDrag(gui::MakeMouseEvent(curve, c.At(0.0f, -0.05f), left));
    EXPECT_FLOAT_EQ(c.gui.Parameter(1).value, 0.0f);
    // The drag moves by the pointer's offset from the press, not to the pointer.
    curve.mouseDrag(gui::MakeMouseEvent(curve, c.At(0.5f, 0.4f), left));
    EXPECT_NEAR(c.gui.Parameter(1).value, 0.4f, 1e-3f);
    curve.mouseUp(gui::MakeMouseEvent(curve, c.At(0.5f, 0.4f), left));
    EXPECT_EQ(curve.GetSelected(), ModulationCurve::kNone);
    EXPECT_EQ(Count(c.gui.mParameters.mJournal, "begin start"), 1);
    EXPECT_EQ(Count(c.gui.mParameters.mJournal, "end start"), 1);

    // Far from every point nothing is grabbed.
    c.gui.mParameters.mJournal.clear();
    gui::MouseDown(curve, c.At(0.8f, 0.1f));
    EXPECT_EQ(curve.GetSelected(), ModulationCurve::kNone);
    EXPECT_EQ(Count(c.gui.mParameters.mJournal, "begin"), 0);

    // The start point wins a tie with the control point.
    c.gui.Parameter(1).value = 0.5f;
    c.gui.Parameter(2).value = 0.0f;
    curve.UpdateViewFromModel(1);
    gui::MouseDown(curve, c.At(0.0f, 0.5f));
    EXPECT_EQ(curve.GetSelected(), ModulationCurve::kStart);

    // Disabled between press and release: the gestures still end.
    curve.setEnabled(false);
    gui::MouseUp(curve, c.At(0.0f, 0.5f));
    EXPECT_EQ(Count(c.gui.mParameters.mJournal, "begin"), Count(c.gui.mParameters.mJournal, "end"));
    EXPECT_TRUE(curve.GetOpenGestures().empty());
}

TEST(ModulationCurve, FixedParameterCountsAreCheckedAtCreation)
{
    Curve three(3);
    EXPECT_FALSE(three.built);
    EXPECT_NE(three.gui.Error().find("[ModulationCurve] needs 4 parameters, got 3"), std::string::npos)
        << three.gui.Error();
    gui::WidgetFromXml rig(100, 100);
    rig.AddParameter("size", 1);
    EXPECT_FALSE(rig.Build(
        R"(<reverb-screen title="r" x="0" y="0" w="100" h="50"><multiple_params param="size"/></reverb-screen>)"));
    EXPECT_NE(rig.Error().find("[ReverbScreen] needs 2 parameters, got 1"), std::string::npos) << rig.Error();
}

TEST(ReverbScreen, TheRoomGrowsWithSizeAndFillsWithOpacity)
{
    gui::WidgetFromXml rig(400, 300);
    rig.AddParameter("size", 1, 0.0f);
    rig.AddParameter("opacity", 2, 1.0f);
    ASSERT_TRUE(rig.Build(R"(<reverb-screen title="r" x="0" y="0" w="200" h="100">)"
                          R"(<multiple_params param="size"/><multiple_params param="opacity"/></reverb-screen>)"))
        << rig.Error();
    auto& screen = *rig.Find<ReverbScreen>("r");
    EXPECT_EQ(screen.GetColour(), juce::Colour(0xFF808080u));
    auto [front, back] = screen.Rectangles();
    EXPECT_EQ(front, juce::Rectangle<int>(50, 30, 90, 45));
    EXPECT_EQ(back, juce::Rectangle<int>(69, 25, 81, 40));
    rig.Parameter(1).value = 1.0f;
    screen.UpdateViewFromModel(1);
    std::tie(front, back) = screen.Rectangles();
    EXPECT_EQ(front.getX(), 0);
    EXPECT_EQ(front.getBottom(), 100);
    EXPECT_EQ(back.getY(), 0);
    EXPECT_EQ(back.getRight(), 200);
    // Opacity 1 fills the faces at alpha 128.
    const juce::Image image = gui::PaintComponent(screen);
    EXPECT_NEAR(gui::PixelAt(image, 60.0f, 60.0f).getAlpha(), 128, 2);
    rig.Parameter(2).value = 0.0f;
    screen.UpdateViewFromModel(2);
    EXPECT_EQ(gui::PaintComponent(screen).getPixelAt(60, 60).getAlpha(), 0);
}

TEST(Ribbon, SpringsBackToTheMiddleAndHidesItsThumb)
{
    gui::WidgetFromXml rig(400, 300);
    gui::ImageFixtures images;
    images.WritePng("thumb.png", gui::ImageFixtures::Solid(juce::Colour(0xFFFF0000u), 10, 10));
    rig.AddParameter("bend", 1, 0.5f);
    ASSERT_TRUE(rig.Build(R"(<ribbon title="r" param="bend" image="thumb.png" x="0" y="0" w="101" h="20"/>)"))
        << rig.Error();
    auto& ribbon = *rig.Find<Ribbon>("r");
    gui::MouseOptions left;
    left.modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    // A press within 2% of the left edge snaps to 0; a drag to the right edge gives 1.
    left.downAt = juce::Point<float>(1.0f, 5.0f);
    ribbon.mouseDown(gui::MakeMouseEvent(ribbon, {1.0f, 5.0f}, left));
    EXPECT_EQ(ribbon.GetPressX(), 0);
    left.dragged = true;
    ribbon.mouseDrag(gui::MakeMouseEvent(ribbon, {100.0f, 5.0f}, left));
    EXPECT_FLOAT_EQ(rig.Parameter(1).value, 1.0f);
    ribbon.mouseUp(gui::MakeMouseEvent(ribbon, {100.0f, 5.0f}, left));
    EXPECT_FLOAT_EQ(rig.Parameter(1).value, 0.5f);
    EXPECT_EQ(Count(rig.mParameters.mJournal, "begin bend"), 1);
    EXPECT_EQ(Count(rig.mParameters.mJournal, "end bend"), 1);
    EXPECT_TRUE(ribbon.IsThumbVisible());
    EXPECT_TRUE(ribbon.IsHiding());
    ribbon.FireTimer();
    EXPECT_FALSE(ribbon.IsThumbVisible());

    // A value away from the middle while idle shows the thumb at (W - 1 - image) x v.
    rig.Parameter(1).value = 0.75f;
    ribbon.UpdateViewFromModel(1);
    EXPECT_TRUE(ribbon.IsThumbVisible());
    EXPECT_EQ(ribbon.ThumbX(), 67);
    const juce::Image image = gui::PaintComponent(ribbon);
    EXPECT_EQ(image.getPixelAt(70, 5), juce::Colour(0xFFFF0000u));

    // Pressing at the right edge and dragging to the left edge gives slightly below 0.
    left = {};
    left.modifiers = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    left.downAt = juce::Point<float>(100.0f, 5.0f);
    ribbon.mouseDown(gui::MakeMouseEvent(ribbon, {100.0f, 5.0f}, left));
    EXPECT_EQ(ribbon.GetPressX(), 101);
    left.dragged = true;
    ribbon.mouseDrag(gui::MakeMouseEvent(ribbon, {0.0f, 5.0f}, left));
    EXPECT_NEAR(rig.Parameter(1).value, 0.5f - 101.0f / 200.0f, 1e-5f);
    ribbon.mouseUp(gui::MakeMouseEvent(ribbon, {0.0f, 5.0f}, left));

    gui::WidgetFromXml bare(100, 100);
    bare.AddParameter("bend", 1, 0.5f);
    EXPECT_FALSE(bare.Build(R"(<ribbon title="r" param="bend" x="0" y="0" w="101" h="20"/>)"));
    EXPECT_NE(bare.Error().find("Attribute (image) required not defined"), std::string::npos) << bare.Error();
}
