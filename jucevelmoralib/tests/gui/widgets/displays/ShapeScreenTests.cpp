// The grain and trance-gate shape screens: shapes at their quoted points, the sinc's lower baseline, the
// shape order and its limits, vertical drags, and a drag with no control bound that writes nothing.
#include "jucevelmoralib/src/widgets/displays/ShapeScreens.h"

#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>

using JuceVelmoraLib::GrainShapeScreen;
using JuceVelmoraLib::TranceGateShapeScreen;
namespace gui = testkit::gui;

namespace
{
// Builds grain and trance-gate shape screens from XML and checks them at three depths: the level
// for a given shape, the margin, height and points derived from it, and the painted pixels. A
// fresh Rig supplies the three model parameters, and Make binds a 200 by 100 screen to them
// through the env- titles. A test then writes a parameter value and calls UpdateViewFromModel with
// the same id before it reads the screen. Drags run the other way, from the screen into the model.
struct Rig : gui::WidgetFromXml
{
    Rig()
    {
        // Nine items give the type nine steps, so a value of (k + 0.5) / 9 lands in the middle of
        // step k, clear of rounding at either edge.
        AddParameter("type", 1, 0.0f).items.assign(9, "s");
        AddParameter("param", 2, 0.5f);
        AddParameter("cont", 3, 0.5f);
    }
    // T is the class the caller wants back from Find. A refused description returns nullptr and
    // leaves its reason in Error(), which is why callers assert the pointer before using it.
    template <class T = GrainShapeScreen>
    T* Make(const std::string& tag, const std::string& attributes, bool withControl = true)
    {
        const std::string params =
            R"(<multiple_params title="env-type" param="type"/><multiple_params title="env-param" param="param"/>)" +
            std::string(withControl ? R"(<multiple_params title="env-param-cont" param="cont"/>)" : "");
        if (!Build("<" + tag + R"( title="g" x="0" y="0" w="200" h="100" bg-color="FFFF0000" )" + attributes + ">" +
                   params + "</" + tag + ">"))
            return nullptr;
        return Find<T>("g");
    }
};
} // namespace

TEST(ShapeScreenTests, GrainShapesAtTheirQuotedPoints)
{
    Rig rig;
    auto* screen = rig.Make("grainshapescreen", "");
    ASSERT_NE(screen, nullptr) << rig.Error();
    screen->UpdateViewFromModel(2);
    ASSERT_FLOAT_EQ(screen->GetP(), 0.5f);
    // With P at 0.5, shape 0 is a triangle: 1 at the middle and half of that at a quarter of the
    // way.
    EXPECT_NEAR(screen->Level(0, 0.5f, 0), 1.0f, 0.01f);
    EXPECT_NEAR(screen->Level(0, 0.25f, 0), 0.5f, 0.01f);
    // The bell's width at P = 0.5. One sigma from the centre a Gaussian has fallen to exp(-1/2),
    // about 0.607.
    const float sigma = 0.125125f;
    EXPECT_NEAR(screen->Level(3, 0.5f + sigma, 0), std::exp(-0.5f), 1e-4f);
    // An exponential rise scaled to run from 0 to 1. It stays low for long: halfway along it has
    // reached only about 0.076.
    EXPECT_NEAR(screen->Level(5, 0.5f, 0), (std::exp(5.005f * 0.5f) - 1.0f) / (std::exp(5.005f) - 1.0f), 1e-5f);
    EXPECT_FLOAT_EQ(screen->Level(4, 0.5f, 0), 1.0f);
    // An index that names no shape gives level 0 instead of failing.
    EXPECT_FLOAT_EQ(screen->Level(42, 0.5f, 0), 0.0f);
    // At P = 0 shapes 1 and 2 lose their slopes and stay at full level, even at t = 0, where a
    // ramp would start from nothing.
    rig.Parameter(2).value = 0.0f;
    screen->UpdateViewFromModel(2);
    for (const float t : {0.0f, 0.3f, 0.99f})
    {
        EXPECT_FLOAT_EQ(screen->Level(1, t, 0), 1.0f) << t;
        EXPECT_FLOAT_EQ(screen->Level(2, t, 0), 1.0f) << t;
    }
}

TEST(ShapeScreenTests, TheSincSitsOnALowerBaseline)
{
    Rig rig;
    auto* screen = rig.Make("grainshapescreen", "");
    ASSERT_NE(screen, nullptr) << rig.Error();
    EXPECT_FLOAT_EQ(screen->GetMargin(), 10.0f);
    EXPECT_FLOAT_EQ(screen->GetCurveHeight(), 80.0f);
    // 4.5 / 9 is the middle of step 4. No shape-order is given, so the step number is the shape
    // number.
    rig.Parameter(1).value = 4.5f / 9.0f;
    screen->UpdateViewFromModel(1);
    EXPECT_EQ(screen->GetShape(), 4);
    // Margin and height change together: 10 + 80 and 20 + 70 both make 90, so the extra margin
    // comes out of the curve's height.
    EXPECT_FLOAT_EQ(screen->GetMargin(), 20.0f);
    EXPECT_FLOAT_EQ(screen->GetCurveHeight(), 70.0f);
}

TEST(ShapeScreenTests, TheShapeOrderMapsStepsAndHasLimits)
{
    {
        Rig rig;
        auto* screen = rig.Make("grainshapescreen", R"(shape-order="2,,0")");
        ASSERT_NE(screen, nullptr) << rig.Error();
        // The empty entry in "2,,0" is skipped and takes up no step: step 0 is shape 2 and step 1
        // is already shape 0.
        rig.Parameter(1).value = 0.5f / 9.0f;
        screen->UpdateViewFromModel(1);
        EXPECT_EQ(screen->GetShape(), 2);
        rig.Parameter(1).value = 1.5f / 9.0f;
        screen->UpdateViewFromModel(1);
        EXPECT_EQ(screen->GetShape(), 0);
        // A step past the order draws a flat line.
        rig.Parameter(1).value = 5.5f / 9.0f;
        screen->UpdateViewFromModel(1);
        // This block never paints, so the points are computed by a direct call before they are
        // read.
        screen->ComputeCurve();
        for (const auto& point : screen->GetPoints())
            ASSERT_FLOAT_EQ(point.y, screen->GetMargin());
    }
    const struct
    {
        // The limit counts entries, not distinct shapes: the refused lists of ten and six repeat
        // an index already present. An empty order is refused too, although an empty entry between
        // others is accepted.
        const char* tag;
        const char* order;
        bool built;
        const char* message;
    } cases[] = {
        {"grainshapescreen", "0,1,2,3,4,5,6,7,8", true, ""},
        {"grainshapescreen", "0,1,2,3,4,5,6,7,8,1", false,
         "[GrainShapeScreen] grainshapescreen should declare at most 9 shape indexes separated by ',' in the "
         "shape-order attribute(Velmora::JuceVelmoraLib::GrainShapeScreen::Create:284)"},
        {"grainshapescreen", "", false, "(Velmora::JuceVelmoraLib::GrainShapeScreen::Create:284)"},
        {"trancegateshapescreen", "0,1,2,3,4", true, ""},
        {"trancegateshapescreen", "0,1,2,3,4,0", false,
         "[TranceGateShapeScreen] TranceGateShapeScreen should declare at most 5 shape indexes separated by ',' in "
         "the shape-order attribute(Velmora::JuceVelmoraLib::TranceGateShapeScreen::Create:240)"},
    };
    for (const auto& c : cases)
    {
        Rig rig;
        // Asking for the common base class lets one table cover both tags.
        const bool built = rig.Make<JuceVelmoraLib::ShapeScreen>(c.tag, std::string(R"(shape-order=")") + c.order +
                                                                            "\"") != nullptr;
        EXPECT_EQ(built, c.built) << c.tag << " " << c.order << " " << rig.Error();
        if (!c.built)
        {
            EXPECT_NE(rig.Error().find(c.message), std::string::npos) << rig.Error();
        }
    }
}

TEST(ShapeScreenTests, VerticalDragsMoveTheControlOnly)
{
    {
        Rig rig;
        auto* screen = rig.Make("grainshapescreen", "");
        ASSERT_NE(screen, nullptr) << rig.Error();
        // The two positions form one upward drag of 60, which raises the control from 0.5 to 0.6.
        // Negative offsets therefore increase the value.
        screen->DragTo(0);
        screen->DragTo(-60);
        EXPECT_NEAR(rig.Parameter(3).value, 0.6f, 1e-5f);
    }
    // Without "env-param-cont" nothing is written, and "env-type" least of all.
    Rig rig;
    auto* screen = rig.Make("grainshapescreen", "", false);
    ASSERT_NE(screen, nullptr) << rig.Error();
    // Read before the drag, so the check compares against the value the screen was built with.
    const float type = rig.Parameter(1).value;
    screen->DragTo(0);
    screen->DragTo(-60);
    EXPECT_FLOAT_EQ(rig.Parameter(1).value, type);
    EXPECT_FLOAT_EQ(rig.Parameter(2).value, 0.5f);
}

TEST(ShapeScreenTests, TranceGateShapes)
{
    Rig rig;
    auto* screen = rig.Make<TranceGateShapeScreen>("trancegateshapescreen", "");
    ASSERT_NE(screen, nullptr) << rig.Error();
    EXPECT_FLOAT_EQ(screen->GetMargin(), 10.0f);
    EXPECT_FLOAT_EQ(screen->GetCurveHeight(), 80.0f);
    rig.Parameter(2).value = 0.0f;
    screen->UpdateViewFromModel(2);
    // The gate is open up to a tenth of the width.
    EXPECT_FLOAT_EQ(screen->Level(4, 0.0f, 18), 1.0f);
    // The third argument is a horizontal position in pixels. A tenth of the 200 wide screen is 20,
    // and that column is already closed while 18 is still open.
    EXPECT_FLOAT_EQ(screen->Level(4, 0.0f, 20), 0.0f);
    // With P at 0 the rise is very short but not a jump: t = 0.0005 is about halfway up.
    EXPECT_NEAR(screen->Level(0, 0.0005f, 0), 0.5f, 0.01f);
}

TEST(ShapeScreenTests, TheShapeIsPaintedInSoftware)
{
    Rig rig;
    auto* screen = rig.Make("grainshapescreen", "");
    ASSERT_NE(screen, nullptr) << rig.Error();
    screen->UpdateViewFromModel(2);
    const juce::Image image = gui::PaintComponent(*screen);
    // The triangle's apex at the middle, 90 % up; the baseline near its ends.
    const auto red = [&](int x, int y) {
        // Alpha is tested with red so that a faint, partly covered edge pixel does not count as
        // drawn.
        return image.getPixelAt(x, y).getRed() > 200 && image.getPixelAt(x, y).getAlpha() > 200;
    };
    // The height of 100 less the margin of 10 puts the baseline at row 90, and the curve height of
    // 80 puts the apex at row 10. One row either side allows for rounding.
    EXPECT_TRUE(red(100, 10) || red(100, 11) || red(100, 9));
    EXPECT_TRUE(red(4, 90) || red(4, 89) || red(4, 91));
}
