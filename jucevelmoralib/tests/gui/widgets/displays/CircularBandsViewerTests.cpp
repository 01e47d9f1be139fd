// The circular bands viewer: its band count and titles refused or taken, the band points on their angles,
// the eased level and the outline and glow painted in software.
#include "jucevelmoralib/src/widgets/displays/CircularBandsViewer.h"

#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/graphics/Canvas.h"

#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>

using JuceVelmoraLib::CircularBandsViewer;
namespace gui = testkit::gui;

namespace
{
struct Rig : gui::WidgetFromXml
{
    Rig()
    {
        for (int i = 0; i < 8; ++i)
            AddParameter("b" + std::to_string(i), i + 1);
    }
    static std::string Params(int count)
    {
        std::string params;
        for (int i = 0; i < count; ++i)
            params += R"(<multiple_params title="Band)" + std::to_string(i) + R"(" param="b)" + std::to_string(i) +
                      R"("/>)";
        return params;
    }
    bool BuildViewer(const std::string& attributes, int params)
    {
        return Build(R"(<circular-bands-view title="c" x="0" y="0" w="200" h="100" )" + attributes + ">" +
                     Params(params) + "</circular-bands-view>");
    }
    CircularBandsViewer& Make(int bands)
    {
        EXPECT_TRUE(BuildViewer(R"(nb-bands=")" + std::to_string(bands) + R"(")", bands)) << Error();
        auto* viewer = Find<CircularBandsViewer>("c");
        if (viewer == nullptr)
            throw std::runtime_error("no viewer: " + Error());
        return *viewer;
    }
    void SetAll(CircularBandsViewer& viewer, int bands, float value)
    {
        for (int i = 0; i < bands; ++i)
        {
            Parameter(i + 1).value = value;
            viewer.UpdateViewFromModel(i + 1);
        }
    }
};
} // namespace

TEST(CircularBandsViewerTests, FewerThanFourBandsOrAMissingTitleAreRefused)
{
    const struct
    {
        std::string attributes;
        int params;
        std::string text;
    } cases[] = {
        {R"(nb-bands="3")", 3, "c: You must have at least 4 bands"},
        {"", 4, "c: You must have at least 4 bands"},
        {R"(nb-bands="5")", 4, "c: Band4 param not defined"},
    };
    for (const auto& c : cases)
    {
        Rig rig;
        EXPECT_FALSE(rig.BuildViewer(c.attributes, c.params));
        EXPECT_NE(rig.Error().find(c.text), std::string::npos) << rig.Error();
    }
    Rig rig;
    EXPECT_TRUE(rig.BuildViewer(R"(nb-bands="4.7")", 4)) << rig.Error();
}

TEST(CircularBandsViewerTests, BandPointsFollowTheirValuesOnTheirAngles)
{
    Rig rig;
    auto& viewer = rig.Make(8);
    EXPECT_NEAR(viewer.GetAngles()[0], 3.14159265f / 8.0f, 1e-6f);
    viewer.RebuildShape();
    // All at 0: every point at 0.035 of the smaller side, the level 0.
    for (const auto& point : viewer.GetBandPoints())
        EXPECT_NEAR(point.getDistanceFrom({100.0f, 50.0f}), 3.5f, 1e-3f);
    EXPECT_EQ(viewer.GetLevel(), 0.0f);
    // The first point lies below the centre, towards the right.
    rig.SetAll(viewer, 8, 1.0f);
    EXPECT_TRUE(viewer.IsDirty());
    viewer.RebuildShape();
    const auto first = viewer.GetBandPoints()[0];
    EXPECT_GT(first.x, 100.0f);
    EXPECT_LT(first.y, 50.0f);
    EXPECT_NEAR(first.getDistanceFrom({100.0f, 50.0f}), 46.0f, 1e-3f);
    // All at 1: the curve stays close to the circle; 20 samples per segment and the closing point.
    ASSERT_EQ(viewer.GetCurve().size(), 8u * 20u + 1u);
    for (const auto& point : viewer.GetCurve())
        EXPECT_NEAR(point.getDistanceFrom({100.0f, 50.0f}), 46.0f, 0.1f);
    EXPECT_EQ(viewer.GetLevel(), 1.0f);
    rig.SetAll(viewer, 8, 0.5f);
    viewer.RebuildShape();
    EXPECT_FLOAT_EQ(viewer.GetLevel(), 0.875f);
}

TEST(CircularBandsViewerTests, LevelAndGlowEasingAndAlphas)
{
    EXPECT_FLOAT_EQ(JuceVelmoraLib::CircularLevel(0.5f), 0.875f);
    EXPECT_FLOAT_EQ(JuceVelmoraLib::CircularGlowEase(0.875f), 0.9921875f);
    EXPECT_EQ(JuceVelmoraLib::CircularAlpha(0.8f), 204);
    EXPECT_EQ(JuceVelmoraLib::CircularAlpha(0.1f), 26);
    EXPECT_EQ(JuceVelmoraLib::CircularAlpha(-1.0f), 0);
    EXPECT_EQ(JuceVelmoraLib::CircularAlpha(2.0f), 255);
}

TEST(CircularBandsViewerTests, OutlineAndGlowPaintInSoftware)
{
    Rig rig;
    auto& viewer = rig.Make(4);
    // All at 0: nothing visible.
    juce::Image image = gui::PaintComponent(viewer);
    EXPECT_EQ(image.getPixelAt(100, 50).getAlpha(), 0);
    rig.SetAll(viewer, 4, 1.0f);
    image = gui::PaintComponent(viewer);
    // The opaque red outline at the radius, a faint glow at the centre, nothing outside.
    int outline = 0;
    for (int y = 93; y <= 98; ++y)
        outline = std::max(outline, static_cast<int>(image.getPixelAt(100, y).getAlpha()));
    EXPECT_EQ(outline, 255);
    EXPECT_GT(image.getPixelAt(100, 95).getRed(), 200);
    // The glow fades from about 204 near the rim to about 26 at the centre.
    EXPECT_GT(image.getPixelAt(100, 90).getAlpha(), 150);
    EXPECT_LT(image.getPixelAt(100, 50).getAlpha(), 40);
    EXPECT_GT(image.getPixelAt(100, 50).getAlpha(), 5);
    EXPECT_EQ(image.getPixelAt(10, 10).getAlpha(), 0);
}

// The OpenGL back end draws the same outline on the test display's context.
TEST(CircularBandsViewerTests, OutlineThroughOpenGLAgreesWithTheSoftwarePicture)
{
    Rig rig;
    auto& viewer = rig.Make(4);
    rig.SetAll(viewer, 4, 1.0f);
    JuceVelmoraLib::ScaleContext context;
    gui::GLRenderProbe probe(200, 100);
    const juce::Image frame = probe.RenderOrFail([&] {
        JuceVelmoraLib::OpenGLCanvas canvas(context);
        viewer.DrawBody(canvas);
    });
    int row = -1;
    for (int y = 90; y < 100 && row < 0; ++y)
        if (frame.getPixelAt(100, y).getRed() > 200 && frame.getPixelAt(100, y).getAlpha() > 200)
            row = y;
    EXPECT_NEAR(row, 95, 2);
    EXPECT_EQ(frame.getPixelAt(10, 10).getRed(), 0);
}
