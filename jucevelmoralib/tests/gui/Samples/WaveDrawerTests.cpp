// The oscillator-shape display and the Ravuzar wave drawer built from the description: the shapes as values
// and rows, the axes and the drawing scale, and the drawer's bars, their placement, the edits by press, drag,
// Ctrl lock and double click, a drawer without its parameters and zero sizes.
#include "jucevelmoralib/src/Samples/RavuzarWaveDrawer.h"
#include "jucevelmoralib/src/Samples/WaveformDisplay.h"

#include "testkit/gui/ImageFixtures.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using JuceVelmoraLib::RavuzarWaveDrawer;
using JuceVelmoraLib::WaveformDisplay;
namespace gui = testkit::gui;

namespace
{
TEST(WaveformDisplayTests, ShapesAsValuesAndRows)
{
    // A quarter period in: sine at its peak, triangle at its top, saws half way, square still high.
    struct Case
    {
        int waveform;
        bool centered;
        std::vector<float> atQuarters;
    };
    const Case cases[] = {
        {0, true, {0.0f, 1.0f, 0.0f, -1.0f}},   {0, false, {0.0f, -1.0f, 0.0f, 1.0f}},
        {1, true, {-1.0f, 0.0f, 1.0f, 0.0f}},   {1, false, {1.0f, 0.0f, -1.0f, 0.0f}},
        {2, true, {0.0f, 0.5f, -1.0f, -0.5f}},  {2, false, {-1.0f, -0.5f, 0.0f, 0.5f}},
        {3, true, {0.0f, -0.5f, 1.0f, 0.5f}},   {4, true, {1.0f, 1.0f, -1.0f, -1.0f}},
        {4, false, {-1.0f, -1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        const std::vector<float> values = WaveformDisplay::ShapeValues(c.waveform, 0.0f, c.centered, 100);
        ASSERT_EQ(values.size(), 100u);
        for (int q = 0; q < 4; ++q)
            EXPECT_NEAR(values[static_cast<size_t>(q * 25)], c.atQuarters[static_cast<size_t>(q)], 1e-5f)
                << c.waveform << " centered " << c.centered << " quarter " << q;
    }
    // The phase shifts the period.
    EXPECT_NEAR(WaveformDisplay::ShapeValues(0, 0.25f, true, 100)[0], 1.0f, 1e-5f);
    EXPECT_TRUE(WaveformDisplay::ShapeValues(5, 0.0f, true, 100).empty());
    EXPECT_TRUE(WaveformDisplay::ShapeValues(0, 0.0f, true, 0).empty());
    // -1 .. 1 over rows 5 .. height - 5, +1 at the bottom; a louder peak scales everything down.
    EXPECT_EQ(WaveformDisplay::ShapeRows({-1.0f, 0.0f, 1.0f}, 110), (std::vector<int> {5, 55, 105}));
    EXPECT_EQ(WaveformDisplay::ShapeRows({-2.0f, 0.0f, 1.0f}, 110), (std::vector<int> {5, 55, 80}));
}

class DisplayGui : public gui::WidgetFromXml
{
public:
    DisplayGui()
    {
        AddParameter("Shape", 20);
        AddParameter("Offset", 21);
    }
    bool BuildDisplay(const std::string& attributes = {}, int width = 100, int height = 50)
    {
        return Build(R"(<waveformdisplay title="Display" x="0" y="0" w=")" + std::to_string(width) + R"(" h=")" +
                     std::to_string(height) + R"(" wave-color="FFFF0000" axis-color="FF0000FF" )" + attributes +
                     R"(><multiple_params param="Shape" title="WaveForm"/>)"
                     R"(<multiple_params param="Offset" title="Phase"/></waveformdisplay>)");
    }
    WaveformDisplay& Display() { return *Find<WaveformDisplay>("Display"); }
    void Set(std::int32_t id, float value)
    {
        Parameter(id).value = value;
        Display().UpdateViewFromModel(id);
    }
};

int OpaqueRedInColumn(const juce::Image& image, int x)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const juce::Colour c = image.getPixelAt(x, y);
        count += c.getRed() > 180 && c.getBlue() < 80 && c.getAlpha() > 200 ? 1 : 0;
    }
    return count;
}

TEST(WaveformDisplayTests, ParametersPickTheShapeAndTheDrawingScalesWithTheHeight)
{
    DisplayGui gui;
    ASSERT_TRUE(gui.BuildDisplay()) << gui.Error();
    WaveformDisplay& display = gui.Display();
    for (const auto& [value, shape] :
         std::vector<std::pair<float, int>> {{1.0f, 4}, {0.249f, 0}, {0.5f, 2}, {0.75f, 3}})
    {
        gui.Set(20, value);
        EXPECT_EQ(display.GetWaveform(), shape) << value;
    }
    gui.Set(21, 0.3f);
    EXPECT_FLOAT_EQ(display.GetPhase(), 0.3f);

    // Axes in blue: the middle row, and the middle column while centred.
    gui.Set(20, 0.0f);
    gui.Set(21, 0.0f);
    const juce::Image image = gui::PaintComponent(display);
    const auto bluish = [](juce::Colour c) { return c.getBlue() > 150 && c.getBlue() > c.getRed(); };
    EXPECT_TRUE(bluish(image.getPixelAt(50, 2)));
    EXPECT_TRUE(bluish(image.getPixelAt(90, 25)));

    // Twice as high as when loaded: a curve twice as thick.
    const int thin = OpaqueRedInColumn(image, 25);
    EXPECT_FLOAT_EQ(display.DrawingScale(), 1.0f);
    display.setSize(100, 100);
    EXPECT_FLOAT_EQ(display.DrawingScale(), 2.0f);
    const int thick = OpaqueRedInColumn(gui::PaintComponent(display), 25);
    EXPECT_GE(thick, thin * 3 / 2) << thin << " " << thick;
    EXPECT_LE(thick, thin * 5 / 2) << thin << " " << thick;
}

TEST(WaveformDisplayTests, UncentredHasNoVerticalAxisAndZeroSizesDrawNothing)
{
    DisplayGui gui;
    ASSERT_TRUE(gui.BuildDisplay(R"(centered="0")")) << gui.Error();
    // The square a quarter period on: low (row 45) around the middle, so the middle column is clear.
    gui.Set(20, 1.0f);
    gui.Set(21, 0.25f);
    const juce::Image image = gui::PaintComponent(gui.Display());
    EXPECT_EQ(image.getPixelAt(50, 10).getAlpha(), 0);
    EXPECT_GT(OpaqueRedInColumn(image, 50), 0);

    // Loaded at height 0: sizes are drawn at scale 1, and zero widths or heights paint only the base.
    DisplayGui zero;
    ASSERT_TRUE(zero.BuildDisplay()) << zero.Error();
    zero.Display().setSize(100, 0);
    zero.Display().UpdateAfterChildrenLoading();
    zero.Display().setSize(100, 50);
    EXPECT_FLOAT_EQ(zero.Display().DrawingScale(), 1.0f);
    for (const auto& [w, h] : std::vector<std::pair<int, int>> {{0, 50}, {100, 0}, {0, 0}})
    {
        zero.Display().setSize(w, h);
        EXPECT_TRUE(std::isfinite(zero.Display().DrawingScale()));
        EXPECT_NO_THROW(gui::PaintComponent(zero.Display()));
    }
}

class DrawerGui : public gui::WidgetFromXml
{
public:
    DrawerGui()
    {
        for (int i = 0; i < 6; ++i)
            AddParameter(std::string("B") + static_cast<char>('1' + i), 30 + i).defaultValue = 0.25f;
        mImages.WritePng("bar.png", gui::ImageFixtures::Solid(juce::Colours::white, 10, 20));
    }
    bool BuildDrawer(int bars = 4, int params = 4, const std::string& image = "bar.png", int width = 200)
    {
        std::string text = R"(<ravuzar-wavedrawer title="Drawer" x="0" y="0" w=")" + std::to_string(width) +
                           R"(" h="100" image=")" + image + R"(" nb-sliders=")" + std::to_string(bars) + R"(">)";
        for (int i = 0; i < params; ++i)
        {
            const std::string name = std::string("B") + static_cast<char>('1' + i);
            text.append("<multiple_params param=\"").append(name).append("\" title=\"").append(name).append("\"/>");
        }
        return Build(text + "</ravuzar-wavedrawer>");
    }
    RavuzarWaveDrawer& Drawer() { return *Find<RavuzarWaveDrawer>("Drawer"); }
    void Modifiers(juce::ModifierKeys keys)
    {
        Drawer().mModifiers = [keys] { return keys; };
    }

    gui::ImageFixtures mImages;
};

TEST(RavuzarWaveDrawerTests, BarsFollowTheirParametersAlongASlope)
{
    DrawerGui gui;
    ASSERT_TRUE(gui.BuildDrawer()) << gui.Error();
    RavuzarWaveDrawer& drawer = gui.Drawer();
    ASSERT_EQ(drawer.GetBarCount(), 4);
    EXPECT_FALSE(drawer.IsWithoutParameters());
    EXPECT_EQ(drawer.GetBaseX(1), 49);
    EXPECT_EQ(drawer.GetBaseX(3), 147);
    ASSERT_NE(drawer.FindChild("DrawerSlider3", false), nullptr);

    gui.Parameter(32).value = 1.0f;
    drawer.UpdateViewFromModel(32);
    EXPECT_EQ(drawer.GetBar(2)->getPosition(), juce::Point<int>(98, 0));
    gui.Parameter(32).value = 0.0f;
    drawer.UpdateViewFromModel(32);
    // A low bar sits 1.5 % further right, at the bottom.
    EXPECT_EQ(drawer.GetBar(2)->getPosition(), juce::Point<int>(99, 80));

    // At twice the width the bars are scaled, their places in unscaled units.
    drawer.setSize(400, 200);
    EXPECT_EQ(drawer.GetBar(2)->getTransform(), juce::AffineTransform::scale(2.0f));
    EXPECT_EQ(drawer.GetBar(2)->getPosition(), juce::Point<int>(99, 80));
}

TEST(RavuzarWaveDrawerTests, PressesDragsTheCtrlLockAndDoubleClicks)
{
    DrawerGui gui;
    ASSERT_TRUE(gui.BuildDrawer()) << gui.Error();
    RavuzarWaveDrawer& drawer = gui.Drawer();
    gui.Modifiers({});
    // A press at the very top sets the nearest bar to 1; a drag below the component sets it to 0.
    drawer.mouseDown(gui::MakeMouseEvent(drawer, {100.0f, 0.0f}));
    EXPECT_EQ(gui.Parameter(32).value, 1.0f);
    drawer.mouseDrag(gui::MakeMouseEvent(drawer, {150.0f, 150.0f}));
    EXPECT_EQ(gui.Parameter(33).value, 0.0f);
    drawer.mouseUp(gui::MakeMouseEvent(drawer, {150.0f, 150.0f}));
    const auto& journal = gui.mParameters.mJournal;
    EXPECT_EQ(
        std::count_if(journal.begin(), journal.end(), [](const std::string& l) { return l.rfind("begin", 0) == 0; }),
        4);
    EXPECT_EQ(
        std::count_if(journal.begin(), journal.end(), [](const std::string& l) { return l.rfind("end", 0) == 0; }), 4);

    // Ctrl on the press locks bar 1 while Ctrl is held.
    gui.Modifiers(juce::ModifierKeys::commandModifier);
    drawer.mouseDown(gui::MakeMouseEvent(drawer, {50.0f, 50.0f}));
    EXPECT_EQ(drawer.GetLockedBar(), 1);
    drawer.mouseDrag(gui::MakeMouseEvent(drawer, {190.0f, 20.0f}));
    EXPECT_FLOAT_EQ(gui.Parameter(31).value, 0.8f);
    EXPECT_EQ(gui.Parameter(33).value, 0.0f);
    drawer.mouseUp(gui::MakeMouseEvent(drawer, {190.0f, 20.0f}));
    // Released before the next press: the choice is free again.
    gui.Modifiers({});
    drawer.mouseDown(gui::MakeMouseEvent(drawer, {190.0f, 10.0f}));
    EXPECT_EQ(drawer.GetLockedBar(), -1);
    EXPECT_FLOAT_EQ(gui.Parameter(33).value, 0.9f);
    drawer.mouseUp(gui::MakeMouseEvent(drawer, {190.0f, 10.0f}));

    // A double click resets the bar under the pointer; with Shift every bar.
    drawer.mouseDoubleClick(gui::MakeMouseEvent(drawer, {190.0f, 10.0f}));
    EXPECT_EQ(gui.Parameter(33).value, 0.25f);
    EXPECT_EQ(gui.Parameter(32).value, 1.0f);
    gui.Modifiers(juce::ModifierKeys::shiftModifier);
    drawer.mouseDoubleClick(gui::MakeMouseEvent(drawer, {0.0f, 10.0f}));
    for (int id = 30; id < 34; ++id)
        EXPECT_EQ(gui.Parameter(id).value, 0.25f) << id;
}

TEST(RavuzarWaveDrawerTests, WithoutItsParametersTheDrawerShowsMidHeightAndIgnoresTheMouse)
{
    DrawerGui gui;
    ASSERT_TRUE(gui.BuildDrawer(8, 6)) << gui.Error();
    RavuzarWaveDrawer& drawer = gui.Drawer();
    EXPECT_TRUE(drawer.IsWithoutParameters());
    EXPECT_EQ(drawer.GetBarIds(), (std::vector<std::int32_t> {0, 1, 2, 3, 4, 5, 6, 7}));
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(drawer.GetBar(k)->getY(), 40) << k;
    gui.mParameters.mJournal.clear();
    gui.Modifiers({});
    drawer.mouseDown(gui::MakeMouseEvent(drawer, {100.0f, 0.0f}));
    drawer.mouseDrag(gui::MakeMouseEvent(drawer, {10.0f, 0.0f}));
    drawer.mouseUp(gui::MakeMouseEvent(drawer, {10.0f, 0.0f}));
    drawer.mouseDoubleClick(gui::MakeMouseEvent(drawer, {10.0f, 0.0f}));
    EXPECT_TRUE(gui.mParameters.mJournal.empty());
}

TEST(RavuzarWaveDrawerTests, DescriptionErrorsAndZeroWidths)
{
    DrawerGui missing;
    EXPECT_FALSE(missing.BuildDrawer(4, 4, "nothing.png"));
    EXPECT_NE(missing.Error().find("Can't find image nothing.png[1] for ravuzar-wavedrawer Drawer"), std::string::npos)
        << missing.Error();
    for (const char* attribute : {"image", "nb-sliders"})
    {
        DrawerGui gui;
        const std::string text = std::string(R"(<ravuzar-wavedrawer title="Drawer" x="0" y="0" w="10" h="10" )") +
                                 (std::string(attribute) == "image" ? R"(nb-sliders="2")" : R"(image="bar.png")") +
                                 R"(><multiple_params param="B1" title="a"/></ravuzar-wavedrawer>)";
        EXPECT_FALSE(gui.Build(text));
        EXPECT_NE(gui.Error().find(std::string("Attribute (") + attribute + ") required not defined"),
                  std::string::npos)
            << gui.Error();
    }

    // Width 0 when loaded, then laid out: no placement, no NaN, the first bar under any point.
    DrawerGui zero;
    RavuzarWaveDrawer drawer("Drawer", &zero.mParameters, {30, 31, 32, 33}, "bar.png", 4);
    drawer.setSize(0, 100);
    drawer.UpdateAfterChildrenLoading();
    drawer.setSize(200, 100);
    EXPECT_EQ(drawer.BarAt(150.0f, 50.0f), 0);
    drawer.setSize(0, 100);
    EXPECT_EQ(drawer.BarAt(150.0f, 50.0f), 0);
    drawer.mModifiers = [] { return juce::ModifierKeys(); };
    drawer.mouseDown(gui::MakeMouseEvent(drawer, {150.0f, 50.0f}));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(drawer.GetBar(k)->getPosition(), juce::Point<int>(0, 0)) << k;
    drawer.mouseUp(gui::MakeMouseEvent(drawer, {150.0f, 50.0f}));
}
} // namespace
