/*
 * Reads line and image drawables from small XML snippets and checks both the values they hold and
 * the pixels they paint. Two helpers set the reference size before reading the XML, because line
 * coordinates are divided by that size as they are read. The reading test then checks the getters,
 * while the painting tests draw onto a canvas at the scale given by the test parameter and probe
 * single points. Image tests first write a two-coloured PNG into a temporary folder, which stays
 * alive until the painting is done.
 */
#include "jucevelmoralib/src/graphics/DrawableImage.h"
#include "jucevelmoralib/src/graphics/DrawableLine.h"
#include "jucevelmoralib/tests/DrawableFixtures.h"
#include "jucevelmoralib/tests/gui/DrawableCanvas.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

using drawabletest::Canvas;
using drawabletest::XmlElement;
using JuceVelmoraLib::DrawableImage;
using JuceVelmoraLib::DrawableLine;

namespace
{
DrawableLine ReadLine(const std::string& xml, juce::Rectangle<float> reference = {0, 0, 100, 40})
{
    drawabletest::Context context;
    const XmlElement element(xml);
    DrawableLine line;
    // The reference has to be in place before InitFromXML: with a height of 40, y2="20" becomes 20
    // / 40 = 0.5, while an empty reference turns the coordinates into zeros.
    line.SetReferenceSize(reference);
    line.InitFromXML(element.Element(), nullptr, context, "", true);
    return line;
}

// A 20 by 20 picture, red on the left half and blue on the right, written as a PNG.
std::string WriteHalvesPicture(const testkit::TempDir& folder)
{
    juce::Image picture(juce::Image::ARGB, 20, 20, true);
    {
        // The inner scope ends the Graphics before the picture is encoded, so no drawing is still
        // pending when the PNG is written.
        juce::Graphics g(picture);
        g.setColour(juce::Colours::red);
        g.fillRect(0, 0, 10, 20);
        g.setColour(juce::Colours::blue);
        g.fillRect(10, 0, 10, 20);
    }
    const juce::File file(juce::String((folder.Path() / "halves.png").string()));
    // A FileOutputStream appends to a file that already exists, so the picture should be written
    // only once per folder. The stream closes when the function returns, before the caller uses
    // the path.
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat().writeImageToStream(picture, stream);
    return file.getFullPathName().toStdString();
}

// An image drawable over 100 by 50 read from the element's attributes with "bg-image" naming the picture.
std::unique_ptr<DrawableImage> ReadImage(const std::string& picture, const std::string& attributes = {})
{
    drawabletest::Context context;
    // The path and the attributes go into the XML unescaped, so neither may hold characters that
    // would break the element, such as a quote inside the path.
    const XmlElement xml("<drawable-image bg-image=\"" + picture + "\" " + attributes + "/>");
    auto image = std::make_unique<DrawableImage>("picture");
    image->SetReferenceSize({0, 0, 100, 50});
    image->InitFromXML(xml.Element(), nullptr, context, "", true);
    return image;
}

// The parameter is the canvas scale. Probe coordinates stay in unscaled units, so the same
// expectations hold for each scale.
class LineImagePaint : public ::testing::TestWithParam<float>
{};
} // namespace

TEST(DrawableLineReading, PointsAreFractionsOfTheReference)
{
    const DrawableLine onlyY2 = ReadLine(R"(<line y2="20" line-thickness="3"/>)");
    const DrawableLine::Points points = onlyY2.GetPoints();
    EXPECT_EQ(points.x1, 0.0f);
    EXPECT_EQ(points.y1, 0.0f);
    EXPECT_EQ(points.x2, 0.0f);
    EXPECT_EQ(points.y2, 0.5f);
    EXPECT_EQ(onlyY2.GetThickness(), 3.0f);

    EXPECT_EQ(ReadLine(R"(<line thickness="3" x2="10"/>)").GetThickness(), 0.0f); // needs the "line-" prefix
    // GetStartX answers in reference units: 25 is stored as the fraction 0.25 and comes back
    // multiplied by the width of 100.
    EXPECT_EQ(ReadLine(R"(<line x1="25" x2="50"/>)").GetStartX(), 25.0f);

    // No positive reference size: zeros, never a division by zero.
    const DrawableLine loose = ReadLine(R"(<line x1="5" y1="5" x2="10" y2="10"/>)", {});
    const DrawableLine::Points zero = loose.GetPoints();
    EXPECT_EQ(zero.x1, 0.0f);
    EXPECT_EQ(zero.y2, 0.0f);
    EXPECT_FALSE(std::isnan(zero.x2));

    // Reading without coordinates keeps the points.
    drawabletest::Context context;
    DrawableLine kept = ReadLine(R"(<line x2="50" y2="20"/>)");
    const XmlElement none(R"(<line line-color="#ffffff"/>)");
    kept.InitFromXML(none.Element(), nullptr, context, "", true);
    EXPECT_EQ(kept.GetPoints().x2, 0.5f);
}

TEST_P(LineImagePaint, LineIsStrokedBetweenItsPoints)
{
    const float scale = GetParam();
    DrawableLine vertical = ReadLine(R"(<line y2="20" line-thickness="2" line-color="#ffffff"/>)");
    Canvas canvas(100, 40, scale);
    canvas.Draw(vertical);
    // The line runs down x = 0 with thickness 2, so it spans -1 to 1 and only its right half lands
    // on the canvas; x = 0.25 is inside that half. It ends at y = 20, which leaves y = 30 clear.
    EXPECT_TRUE(drawabletest::Near(canvas.At(0.25f, 10), juce::Colours::white));
    EXPECT_TRUE(canvas.IsClear(0.25f, 30));
    EXPECT_TRUE(canvas.IsClear(5, 10));

    DrawableLine diagonal = ReadLine(
        R"(<line x1="0" y1="0" x2="100" y2="40" line-thickness="2" line-color="#ffffff"/>)");
    diagonal.SetReferenceSize({0, 0, 200, 80}); // follows the owner's size
    Canvas large(200, 80, scale);
    large.Draw(diagonal);
    // At the new size the line runs from (0, 0) to (200, 80) and passes through (100, 40), its
    // midpoint. At x = 100 the point y = 10 is 30 above the line.
    EXPECT_TRUE(drawabletest::Near(large.At(100, 40), juce::Colours::white, 40));
    EXPECT_TRUE(large.IsClear(100, 10));

    // Without coordinates both ends sit at the origin, and a line of no length paints nothing even
    // with a thickness and a colour.
    DrawableLine nothing = ReadLine(R"(<line line-thickness="2" line-color="#ffffff"/>)");
    Canvas blank(100, 40, scale);
    blank.Draw(nothing);
    EXPECT_TRUE(blank.IsBlank());
}

TEST_P(LineImagePaint, ImageIsStretchedOverTheBounds)
{
    const float scale = GetParam();
    testkit::TempDir folder;
    const auto read = ReadImage(WriteHalvesPicture(folder));
    DrawableImage& image = *read;
    ASSERT_FALSE(image.GetImageName().empty());

    Canvas canvas(100, 50, scale);
    canvas.Draw(image);
    // 5 times across and 2.5 times down: the red half covers x < 50 (smoothed where the halves meet).
    const juce::Colour blue(0xFF0000FFu);
    EXPECT_TRUE(drawabletest::Near(canvas.At(2, 1), juce::Colours::red));
    EXPECT_TRUE(drawabletest::Near(canvas.At(40, 48), juce::Colours::red));
    EXPECT_TRUE(drawabletest::Near(canvas.At(60, 1), blue));
    EXPECT_TRUE(drawabletest::Near(canvas.At(97, 48), blue));
    // These points are 4 units from the seam, less than the 5 units one source pixel covers, so
    // smoothing may mix the colours. Only the stronger channel is checked.
    EXPECT_GT(canvas.At(46, 25).getRed(), canvas.At(46, 25).getBlue());
    EXPECT_LT(canvas.At(54, 25).getRed(), canvas.At(54, 25).getBlue());

    drawabletest::Context context;
    const XmlElement emptied(R"(<drawable-image bg-image=""/>)");
    image.InitFromXML(emptied.Element(), nullptr, context, "", true);
    EXPECT_TRUE(image.GetImageName().empty());
    Canvas blank(100, 50, scale);
    blank.Draw(image);
    EXPECT_TRUE(blank.IsBlank());
}

TEST_P(LineImagePaint, RoundedCornersClipTheImageOnlyWithASize)
{
    const float scale = GetParam();
    testkit::TempDir folder;
    const std::string path = WriteHalvesPicture(folder);
    for (const char* corners : {"rounded-corners-size=\"10\"", "rounded-corners=\"a\""})
    {
        const auto image = ReadImage(path, corners);
        Canvas canvas(100, 50, scale);
        canvas.Draw(*image);
        // The expectation is taken from the attribute's text: a new case that should clip must
        // contain "size", and one that should not must avoid it.
        const bool clipped = std::string(corners).find("size") != std::string::npos;
        // With radius 10 the corner arc is centred on (10, 10). The point (0.5, 0.5) is about 13.4
        // away from it, so it is cut off.
        EXPECT_EQ(canvas.IsClear(0.5f, 0.5f), clipped) << corners;
        EXPECT_EQ(canvas.IsClear(99.5f, 49.5f), clipped) << corners;
        EXPECT_EQ(canvas.At(50, 25).getAlpha(), 255) << corners;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, LineImagePaint, ::testing::Values(1.0f, 2.0f));
