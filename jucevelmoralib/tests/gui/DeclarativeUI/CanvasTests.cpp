// The drawing canvas: the uniform sink keeps each uniform's kind, the software back end flips y, paints a
// curve strip where its vertices say and blends a quad's corner colours across it, the function tracer shader
// compiles and links under Mesa, and the same strip drawn through the OpenGL back end lands within 2 pixels of
// the software picture.
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/graphics/Canvas.h"

#include "basictools/Resources.h"
#include "testkit/gui/GLRenderProbe.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

using JuceVelmoraLib::GraphicsCanvas;
using JuceVelmoraLib::IUniformSink;
using JuceVelmoraLib::OpenGLCanvas;
using JuceVelmoraLib::RecordingUniformSink;
using JuceVelmoraLib::ShaderStrip;

namespace
{
constexpr int kWidth = 200;
constexpr int kHeight = 100;

// A rising line from (0, 25) to (199, 75) in y-up pixels, one vertex per 10 columns.
std::vector<float> RisingLine()
{
    std::vector<float> vertices;
    for (int x = 0; x < kWidth; x += 10)
        vertices.insert(vertices.end(), {float(x), 25.0f + 50.0f * float(x) / float(kWidth - 1)});
    vertices.insert(vertices.end(), {float(kWidth - 1), 75.0f});
    return vertices;
}

void LineUniforms(IUniformSink& sink)
{
    sink.SetFloat("thickness", 3.0f);
    sink.SetFloat("glow_size", 0.0f);
    sink.SetInt("fill_under_curve", 0);
    sink.SetInt("bipolar", 0);
    sink.SetInt("curve_feedback", 0);
    sink.SetColour("color", juce::Colour(0xFFFF0000u));
}

ShaderStrip Strip(const std::vector<float>& vertices)
{
    ShaderStrip strip;
    strip.mTheme = "common/FunctionTracer";
    strip.mVertices = vertices.data();
    strip.mVertexCount = static_cast<int>(vertices.size() / 2);
    strip.mOverlap = 4.0f;
    strip.mUniforms = LineUniforms;
    return strip;
}

// The middle row of the red pixels of a column, none when the column has none.
std::optional<float> RedRow(const juce::Image& image, int x)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const juce::Colour c = image.getPixelAt(x, y);
        if (c.getAlpha() > 128 && c.getRed() > 128 && c.getGreen() < 100)
        {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    if (first < 0)
        return std::nullopt;
    return 0.5f * float(first + last);
}

juce::Image PaintSoftware(const std::function<void(JuceVelmoraLib::ICanvas&)>& draw)
{
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    juce::Graphics g(image);
    GraphicsCanvas canvas(g);
    canvas.SetProjection(float(kWidth), float(kHeight));
    draw(canvas);
    return image;
}
} // namespace

TEST(Canvas, RecordingSinkKeepsKindsAndLastValues)
{
    RecordingUniformSink sink;
    sink.SetInt("looped", 1);
    sink.SetFloat("time", 0.5f);
    sink.SetFloat("time", 2.0f);
    sink.SetColour("color", juce::Colour(0x80FF0000u));
    EXPECT_EQ(sink.KindOf("looped"), RecordingUniformSink::Kind::Int);
    EXPECT_EQ(sink.IntOr("looped", 0), 1);
    EXPECT_FLOAT_EQ(sink.FloatOr("time", 0.0f), 2.0f);
    // A uniform read as another kind gives the fallback.
    EXPECT_FLOAT_EQ(sink.FloatOr("looped", -1.0f), -1.0f);
    EXPECT_EQ(sink.ColourOr("color", {}), juce::Colour(0x80FF0000u));
    EXPECT_FALSE(sink.Has("thickness"));
}

TEST(Canvas, SoftwareBackEndFlipsYAndFillsInsidePolygonsOnly)
{
    const juce::Image image = PaintSoftware([](JuceVelmoraLib::ICanvas& canvas) {
        canvas.FillRectangle({0, 0, 20, 10}, juce::Colours::blue); // bottom-left in y-up
        canvas.DrawInsidePolygon({100, 10, 140, 10, 120, 50}, [&] {
            canvas.FillRectangle({0, 0, float(kWidth), float(kHeight)}, juce::Colours::lime);
        });
        canvas.FillTriangleStrip({160, 60, 190, 60, 160, 90, 190, 90}, juce::Colours::white);
    });
    EXPECT_TRUE(testkit::gui::NearlyEqual(image.getPixelAt(5, 95), juce::Colours::blue));
    EXPECT_EQ(image.getPixelAt(5, 5).getAlpha(), 0);
    EXPECT_TRUE(testkit::gui::NearlyEqual(image.getPixelAt(120, 80), juce::Colours::lime));
    EXPECT_EQ(image.getPixelAt(104, 55).getAlpha(), 0); // outside the triangle, inside its bounds
    EXPECT_TRUE(testkit::gui::NearlyEqual(image.getPixelAt(182, 22), juce::Colours::white));
}

TEST(Canvas, SoftwareStripPutsTheCurveInTheExpectedRows)
{
    const std::vector<float> line = RisingLine();
    const juce::Image image = PaintSoftware(
        [&](JuceVelmoraLib::ICanvas& canvas) { canvas.DrawShaderStrip(Strip(line)); });
    for (const auto& [x, row] : {std::pair<int, float>(0, 75.0f), {100, 50.0f}, {199, 25.0f}})
    {
        const auto found = RedRow(image, x);
        ASSERT_TRUE(found.has_value()) << "column " << x;
        EXPECT_NEAR(*found, row, 1.5f) << "column " << x;
    }
    EXPECT_FALSE(RedRow(image, 100).value_or(0.0f) < 40.0f);
}

// A quad's corner colours blend across it, as the OpenGL back end blends them, whichever pair of opposite sides
// carries the two colours: opaque at the bottom, clear at the top, half way between.
TEST(Canvas, SoftwareGradientQuadBlendsAcrossFromEitherPairOfSides)
{
    const juce::Colour red(0xFFFF0000u);
    const juce::Colour clear(0x00FF0000u);
    using P = juce::Point<float>;
    struct Case
    {
        const char* name;
        std::array<P, 4> corners;
        std::array<juce::Colour, 4> colours;
    };
    const float w = float(kWidth);
    const float h = float(kHeight);
    const Case cases[] = {
        {"corners 0 and 3 at the bottom", {P(0, 0), P(0, h), P(w, h), P(w, 0)}, {red, clear, clear, red}},
        {"corners 0 and 1 at the bottom", {P(0, 0), P(w, 0), P(w, h), P(0, h)}, {red, red, clear, clear}},
    };
    for (const Case& c : cases)
    {
        const juce::Image image = PaintSoftware(
            [&](JuceVelmoraLib::ICanvas& canvas) { canvas.FillGradientQuad(c.corners, c.colours); });
        EXPECT_GT(image.getPixelAt(100, kHeight - 3).getAlpha(), 220) << c.name;
        EXPECT_LT(image.getPixelAt(100, 2).getAlpha(), 35) << c.name;
        EXPECT_NEAR(image.getPixelAt(100, kHeight / 2).getAlpha(), 128, 30) << c.name;
    }
}

TEST(Canvas, OpenGLStripCompilesAndAgreesWithTheSoftwarePicture)
{
    Velmora::Resources::GetInstance()->SetResourcesFolder(ZORVEK_RESOURCES_DIR);
    const std::vector<float> line = RisingLine();
    const juce::Image software = PaintSoftware(
        [&](JuceVelmoraLib::ICanvas& canvas) { canvas.DrawShaderStrip(Strip(line)); });

    JuceVelmoraLib::ScaleContext context;
    testkit::gui::GLRenderProbe probe(kWidth, kHeight);
    juce::String error;
    const juce::Image frame = probe.RenderOrFail([&] {
        OpenGLCanvas canvas(context);
        canvas.SetProjection(float(kWidth), float(kHeight));
        context.SetShaderTheme("common/FunctionTracer");
        const auto found = context.mShaders.find("common/FunctionTracer");
        error = found == context.mShaders.end() || found->second == nullptr ? juce::String("no program")
                                                                            : found->second->getLastError();
        canvas.DrawShaderStrip(Strip(line));
        context.SetShaderTheme("common/Default");
        context.mShaders.clear();
    });
    EXPECT_TRUE(error.isEmpty()) << error;
    for (int x : {2, 50, 100, 150, 197})
    {
        const auto expected = RedRow(software, x);
        const auto drawn = RedRow(frame, x);
        ASSERT_TRUE(expected.has_value() && drawn.has_value()) << "column " << x;
        EXPECT_NEAR(*drawn, *expected, 2.0f) << "column " << x;
    }
}

// A projection of another size than the target is stretched onto it, as the OpenGL viewport stretches it.
TEST(Canvas, AProjectionFillsItsTargetWhateverItsSize)
{
    juce::Image image(juce::Image::ARGB, 100, 50, true);
    {
        juce::Graphics g(image);
        GraphicsCanvas canvas(g, {0.0f, 0.0f, 100.0f, 50.0f});
        canvas.SetProjection(200.0f, 10.0f);
        // The right half of the projection, its lower half (y up).
        canvas.FillRectangle({100.0f, 0.0f, 100.0f, 5.0f}, juce::Colours::red);
    }
    EXPECT_EQ(image.getPixelAt(75, 40), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(98, 30), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(25, 40).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(75, 10).getAlpha(), 0);
}
