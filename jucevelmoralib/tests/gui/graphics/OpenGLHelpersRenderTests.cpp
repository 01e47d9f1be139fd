// The OpenGL helpers drawn by a real context on the test display and read back: the pixels agree with the
// geometry the helpers build.
#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"

#include "testkit/gui/GLRenderProbe.h"

#include <gtest/gtest.h>

namespace gl = JuceVelmoraLib::OpenGLHelpers;
using namespace juce::gl;

namespace
{
// Shares one 64 by 64 probe among the tests of the suite: it is made before the first test and
// released after the last. GL state that a test leaves switched on could therefore reach the next
// one, so drawing code should undo what it enables.
class OpenGLHelpersRender : public testing::Test
{
protected:
    static void SetUpTestSuite() { sProbe = std::make_unique<testkit::gui::GLRenderProbe>(64, 64); }
    static void TearDownTestSuite() { sProbe.reset(); }

    // The callback runs with the probe's GL context current, so GL calls belong inside it. The
    // tests count on pixels nobody drew reading back as transparent black.
    static juce::Image Render(std::function<void()> draw) { return sProbe->RenderOrFail(std::move(draw)); }

    static inline std::unique_ptr<testkit::gui::GLRenderProbe> sProbe;
};

// Each channel may be off by 2: 253 passes for 255, 252 does not. Alpha is compared too, so opaque
// black does not pass for transparent black.
bool IsColour(juce::Colour pixel, juce::Colour expected)
{
    return std::abs(int(pixel.getRed()) - int(expected.getRed())) <= 2 &&
           std::abs(int(pixel.getGreen()) - int(expected.getGreen())) <= 2 &&
           std::abs(int(pixel.getBlue()) - int(expected.getBlue())) <= 2 &&
           std::abs(int(pixel.getAlpha()) - int(expected.getAlpha())) <= 2;
}
} // namespace

TEST_F(OpenGLHelpersRender, RectangleAndEllipseCoverTheirGeometry)
{
    const auto image = Render([] {
        // The rectangle spans x 4 to 24 and y 4 to 14, so (30, 8) lies 6 pixels past its right
        // edge. The ellipse has radius 12 around (40, 40): (40, 30) is 10 away and covered, while
        // (30, 30) is about 14.1 away, outside the curve though inside its bounding square.
        gl::FillRectangle({4, 4, 20, 10}, 0xFFFF0000);
        gl::FillEllipse({40, 40}, 12, 12, 0xFF00FF00);
    });
    EXPECT_TRUE(IsColour(image.getPixelAt(10, 8), juce::Colours::red));
    EXPECT_TRUE(IsColour(image.getPixelAt(30, 8), juce::Colours::transparentBlack));
    EXPECT_TRUE(IsColour(image.getPixelAt(40, 40), juce::Colour(0xFF00FF00)));
    EXPECT_TRUE(IsColour(image.getPixelAt(40, 30), juce::Colour(0xFF00FF00)));
    EXPECT_TRUE(IsColour(image.getPixelAt(30, 30), juce::Colours::transparentBlack)); // outside the circle
    EXPECT_GE(sProbe->GetVersion(), 1.0);
}

TEST_F(OpenGLHelpersRender, InsidePolygonDrawsOnlyWhereCoveredAnOddNumberOfTimes)
{
    // A bow tie whose two triangles meet at (32, 32): inside each triangle, not above or below the crossing.
    const std::vector<float> bowTie {8, 8, 56, 56, 56, 8, 8, 56};
    const auto image = Render([&] {
        // The callback fills the whole 64 by 64 area, so the shape seen comes from the polygon
        // alone. The points run along one diagonal, up the right side, back along the other
        // diagonal and close on the left, giving a left and a right triangle.
        gl::DrawInsidePolygon(bowTie, [] { gl::FillRectangle({0, 0, 64, 64}, 0xFF0000FF); });
    });
    EXPECT_TRUE(IsColour(image.getPixelAt(14, 32), juce::Colour(0xFF0000FF)));
    EXPECT_TRUE(IsColour(image.getPixelAt(50, 32), juce::Colour(0xFF0000FF)));
    EXPECT_TRUE(IsColour(image.getPixelAt(32, 14), juce::Colours::transparentBlack));
    EXPECT_TRUE(IsColour(image.getPixelAt(32, 50), juce::Colours::transparentBlack));
    EXPECT_TRUE(IsColour(image.getPixelAt(2, 2), juce::Colours::transparentBlack));
}

TEST_F(OpenGLHelpersRender, ThickLineStripCoversTwoPixelsEachSide)
{
    std::vector<float> vertices;
    // A thickness of 4 around y = 32 covers rows 30 to 33, so rows 27 and 36 stay clear with some
    // room for rounding at the edges.
    gl::BuildThickLineVertices({{4, 32}, {60, 32}}, vertices, 4.0f);
    const auto image = Render([&] {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, vertices.data());
        // The vector holds x and y in turn, so the vertex count is half its size. GL reads the
        // vector's own memory during this call, so it must stay alive and unchanged until then.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(vertices.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
    });
    EXPECT_TRUE(IsColour(image.getPixelAt(30, 30), juce::Colours::white));
    EXPECT_TRUE(IsColour(image.getPixelAt(30, 33), juce::Colours::white));
    EXPECT_TRUE(IsColour(image.getPixelAt(30, 27), juce::Colours::transparentBlack));
    EXPECT_TRUE(IsColour(image.getPixelAt(30, 36), juce::Colours::transparentBlack));
}

TEST_F(OpenGLHelpersRender, EveryShaderThemeOfTheResourcesCompilesAndLinks)
{
    const juce::File shaders = juce::File(ZORVEK_RESOURCES_DIR).getChildFile("shaders");
    std::vector<juce::File> themes;
    for (const auto& entry : juce::RangedDirectoryIterator(shaders, true, "vertex.glsl"))
        themes.push_back(entry.getFile().getParentDirectory());
    // Stops the test when the folder is missing or nearly empty; otherwise the loop below would
    // pass without building a shader.
    ASSERT_GE(themes.size(), 4u);
    // Among them the themes the displays draw with.
    for (const char* theme : {"common/FunctionTracer", "common/FeedbackTracer"})
        EXPECT_TRUE(shaders.getChildFile(theme).getChildFile("fragment.glsl").existsAsFile()) << theme;
    std::vector<juce::String> failures;
    Render([&] {
        for (const auto& theme : themes)
        {
            // The program lives inside the loop body so that it is created and destroyed while the
            // context is current.
            juce::OpenGLShaderProgram program(*juce::OpenGLContext::getCurrentContext());
            // The steps stop at the first failure, so getLastError describes the stage that broke.
            // Failures are collected and raised after Render, so one broken theme does not hide
            // the others.
            const bool built = program.addVertexShader(theme.getChildFile("vertex.glsl").loadFileAsString()) &&
                               program.addFragmentShader(theme.getChildFile("fragment.glsl").loadFileAsString()) &&
                               program.link();
            if (!built)
                failures.push_back(theme.getRelativePathFrom(shaders) + ": " + program.getLastError());
        }
    });
    for (const auto& failure : failures)
        ADD_FAILURE() << failure;
}
