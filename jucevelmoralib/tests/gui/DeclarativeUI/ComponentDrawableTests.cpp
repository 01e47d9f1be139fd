/*
 * Checks how a drawable is read from XML, painted, inherited, copied and exposed through its
 * attribute table. Most tests build it through a small fixture that parses an element and reads it
 * at a reference size of 100 by 40, then either ask its getters and outline paths for exact
 * numbers or paint it on a canvas of the same size and probe single points. The painting tests run
 * at two canvas scales with the same coordinates, so their expectations are in drawable units and
 * not in pixels.
 */
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/graphics/ADrawable.h"
#include "jucevelmoralib/tests/DrawableFixtures.h"
#include "jucevelmoralib/tests/gui/DrawableCanvas.h"
#include "testkit/ExceptionMessage.h"

#include <gtest/gtest.h>

using drawabletest::Canvas;
using drawabletest::XmlElement;
using JuceVelmoraLib::ADrawable;
using JuceVelmoraLib::DrawableArea;
using testkit::MessageOf;

namespace
{
// Keeps the parsed XML and the reading context next to the drawable. Members are destroyed in
// reverse order, so the drawable goes first and whatever it was read from outlives it.
struct ReadDrawable
{
    // The reference size is set before the XML is read and matches the 100 by 40 canvases, so the
    // edges of the drawable are the edges of the picture.
    explicit ReadDrawable(const std::string& xml, std::string title = "panel") : mXml(xml), mDrawable(title)
    {
        mDrawable.SetReferenceSize({0, 0, 100, 40});
        mDrawable.InitFromXML(mXml.Element(), mXml.Style(), mContext, "", true);
    }
    // Reads a second element into the same drawable, this time with no style. The new element gets
    // its own holder, so the first one stays alive beside it.
    void ReadAgain(const std::string& xml)
    {
        mAgain = std::make_unique<XmlElement>(xml);
        mDrawable.InitFromXML(mAgain->Element(), nullptr, mContext, "", true);
    }

    drawabletest::Context mContext;
    XmlElement mXml;
    std::unique_ptr<XmlElement> mAgain;
    ADrawable mDrawable;
};

// One path element reduced to its kind and end point. A closing element brings no point of its
// own, so check mType before relying on the coordinates.
struct PathStep
{
    juce::Path::Iterator::PathElementType mType;
    float mX;
    float mY;
};

// The elements of a path with their end points.
std::vector<PathStep> Steps(const juce::Path& path)
{
    // JUCE puts the control points first, so the end point is the third pair for a cubic, the
    // second for a quadratic and the first for a move or a line.
    std::vector<PathStep> steps;
    juce::Path::Iterator it(path);
    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::cubicTo)
            steps.push_back({it.elementType, it.x3, it.y3});
        else if (it.elementType == juce::Path::Iterator::quadraticTo)
            steps.push_back({it.elementType, it.x2, it.y2});
        else
            steps.push_back({it.elementType, it.x1, it.y1});
    }
    return steps;
}

// A result of 1 means that the outline is drawn in one go, so neighbouring sides are joined rather
// than stroked separately.
int SubPaths(const juce::Path& path)
{
    int count = 0;
    for (const PathStep& step : Steps(path))
        count += step.mType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
    return count;
}
} // namespace

// The flags add up as t = 1, b = 2, l = 4 and r = 8, in either letter case: "tl" is 1 + 4 = 5 and
// "Br" is 2 + 8 = 10. Numbers are read too: 1 gives all four sides, 0 and 2 give none. "0x1"
// passes with a limit of two letters, so the limit does not apply to numbers.
TEST(ComponentDrawableSides, FlagTexts)
{
    const std::tuple<const char*, int, int> good[] = {
        {"tl", 2, 5}, {"t", 2, 1}, {"a", 2, 15},   {"1", 2, 15},  {"0", 2, 0},
        {"2", 2, 0},  {"T", 2, 1}, {"tlr", 3, 13}, {"Br", 2, 10}, {"0x1", 2, 15},
    };
    for (const auto& [text, letters, flags] : good)
        EXPECT_EQ(ADrawable::GetSidesFromAttribute(text, "knob", letters), flags) << text;

    // The first two texts are one letter over their limit, and the same "tlr" is accepted above
    // with a limit of 3. Spaces are not trimmed, so the blank in "t " is reported as an unknown
    // flag.
    const std::tuple<const char*, int, const char*> bad[] = {
        {"tlr", 2, "Bad corner flag for drawable knob: \"tlr\"."},
        {"tblr", 3, "Bad corner flag for drawable knob: \"tblr\"."},
        {"", 2, "Bad corner flag for drawable knob: \"\"."},
        {"x", 2, "Unknown Corner flag 'x' for drawable knob: \"x\"."},
        {"t ", 2, "Unknown Corner flag ' ' for drawable knob: \"t \"."},
    };
    for (const auto& [text, letters, message] : bad)
    {
        // Kept as a callable because it runs twice: once to read the message of the exception and
        // once for the place that raised it.
        const auto read = [&] { ADrawable::GetSidesFromAttribute(text, "knob", letters); };
        EXPECT_EQ(MessageOf(read), message) << text;
        EXPECT_EQ(testkit::PlaceOf(read), "Velmora::JuceVelmoraLib::ADrawable::GetSidesFromAttribute") << text;
    }
}

// The parameter is the scale of the canvas, handed to each Canvas that a test creates.
class ComponentDrawablePaint : public ::testing::TestWithParam<float>
{};

// A corner is rounded when either of the sides that meet there is flagged. "tl" therefore rounds
// three corners and leaves the bottom right, between b and r, square. No flags at all rounds all
// four, and without a size nothing is rounded whatever the flags say.
TEST_P(ComponentDrawablePaint, RoundedCornersFollowTheirSides)
{
    const float scale = GetParam();
    struct Case
    {
        // The flags say which corner points are expected to be clear, that is, cut away by the
        // rounding.
        const char* mXml;
        bool mTopLeft, mTopRight, mBottomLeft, mBottomRight;
    };
    const Case cases[] = {
        {R"(<d bg-color="#ff0000" rounded-corners="tl" rounded-corners-size="8"/>)", true, true, true, false},
        {R"(<d bg-color="#ff0000" rounded-corners="t" rounded-corners-size="8"/>)", true, true, false, false},
        {R"(<d bg-color="#ff0000" rounded-corners-size="8"/>)", true, true, true, true},
        {R"(<d bg-color="#ff0000" rounded-corners="0" rounded-corners-size="8"/>)", true, true, true, true},
        {R"(<d bg-color="#ff0000" rounded-corners="a"/>)", false, false, false, false},
    };
    for (const Case& c : cases)
    {
        ReadDrawable read(c.mXml);
        Canvas canvas(100, 40, scale);
        canvas.Draw(read.mDrawable);
        // With a radius of 8 the arc's centre is at (8, 8). The point (0.5, 0.5) is about 10.6
        // away from it, beyond the radius, so it is clear when the corner is rounded and red when
        // it is square.
        EXPECT_EQ(canvas.IsClear(0.5f, 0.5f), c.mTopLeft) << c.mXml;
        EXPECT_EQ(canvas.IsClear(99.5f, 0.5f), c.mTopRight) << c.mXml;
        EXPECT_EQ(canvas.IsClear(0.5f, 39.5f), c.mBottomLeft) << c.mXml;
        EXPECT_EQ(canvas.IsClear(99.5f, 39.5f), c.mBottomRight) << c.mXml;
        EXPECT_EQ(canvas.At(50, 20), juce::Colours::red) << c.mXml;
    }
}

TEST_P(ComponentDrawablePaint, BorderThicknessTurnsTheBorderOn)
{
    const float scale = GetParam();
    ReadDrawable on(R"(<d border-thickness="2" border-color="#ffffff"/>)");
    EXPECT_TRUE(on.mDrawable.IsBorderVisible());
    Canvas canvas(100, 40, scale);
    canvas.Draw(on.mDrawable);
    EXPECT_EQ(canvas.At(0.5f, 20), juce::Colours::white);
    EXPECT_EQ(canvas.At(50, 39.5f), juce::Colours::white);
    EXPECT_TRUE(canvas.IsClear(50, 20));

    // An explicit border="false" wins over the thickness, which would otherwise turn the border
    // on.
    ReadDrawable off(R"(<d border-thickness="2" border-color="#ffffff" border="false"/>)");
    EXPECT_FALSE(off.mDrawable.IsBorderVisible());
    Canvas none(100, 40, scale);
    none.Draw(off.mDrawable);
    EXPECT_TRUE(none.IsBlank());

    // A gradient border shows only with a visible stop.
    ReadDrawable clear(
        R"(<d border-thickness="2" border-gradient="true" border-gradient-color="0,#00ff0000;1,#00000000"/>)");
    // In eight-digit colours the first pair is the alpha, so both stops here are fully
    // transparent. In the next drawable one opaque stop is enough to make the border visible.
    EXPECT_FALSE(clear.mDrawable.IsBorderVisible());
    ReadDrawable seen(
        R"(<d border-thickness="2" border-gradient="true" border-gradient-color="0,#00ff0000;1,#ff000000"/>)");
    EXPECT_TRUE(seen.mDrawable.IsBorderVisible());
}

// The stroke is centred on the path, so a thickness of 2 puts the line at y = 40 - 1 = 39, just
// inside the bottom edge. In x it runs the full way from 100 to 0 instead of stopping 1 short at
// each end, which would leave the two bottom corners unpainted.
TEST_P(ComponentDrawablePaint, BottomBorderIsOneLengthenedOpenLine)
{
    const float scale = GetParam();
    ReadDrawable read(R"(<d border-style="b" border-thickness="2" border-color="#ffffff"/>)");
    const DrawableArea outline = read.mDrawable.BuildBorderOutline();
    const std::vector<PathStep> steps = Steps(outline.mPath);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].mX, 100.0f);
    EXPECT_EQ(steps[0].mY, 39.0f);
    EXPECT_EQ(steps[1].mX, 0.0f);
    EXPECT_EQ(steps[1].mY, 39.0f);

    Canvas canvas(100, 40, scale);
    canvas.Draw(read.mDrawable);
    EXPECT_TRUE(drawabletest::Near(canvas.At(0.5f, 39), juce::Colours::white));
    EXPECT_TRUE(drawabletest::Near(canvas.At(99.5f, 39), juce::Colours::white));
    EXPECT_TRUE(canvas.IsClear(0.5f, 20));
    EXPECT_TRUE(canvas.IsClear(50, 0.5f));
}

TEST_P(ComponentDrawablePaint, TwoSidesJoinThroughTheirRoundedCorner)
{
    const float scale = GetParam();
    ReadDrawable read(R"(<d border-style="tr" border-thickness="2" border-color="#ffffff"
                            rounded-corners-size="10"/>)");
    const DrawableArea outline = read.mDrawable.BuildBorderOutline();
    // A single sub path shows that the top and the right side are one stroke through the corner
    // between them.
    EXPECT_EQ(SubPaths(outline.mPath), 1);
    const std::vector<PathStep> steps = Steps(outline.mPath);
    ASSERT_FALSE(steps.empty());
    // Top starts short of the rounded top-left corner, the right side stops short of the bottom-right one.
    EXPECT_EQ(steps.front().mX, 11.0f);
    // The numbers are half the thickness plus the radius: the top starts at x = 1 + 10 = 11, and
    // the right side, at x = 100 - 1 = 99, ends at y = 40 - 1 - 10 = 29.
    EXPECT_EQ(steps.front().mY, 1.0f);
    EXPECT_EQ(steps.back().mX, 99.0f);
    EXPECT_EQ(steps.back().mY, 29.0f);
    int curves = 0;
    for (const PathStep& step : steps)
        curves += step.mType == juce::Path::Iterator::cubicTo ? 1 : 0;
    // The one curve is the top-right corner. The other corners have a radius too, but they get no
    // curve because one or both of their sides are not drawn.
    EXPECT_EQ(curves, 1);

    Canvas canvas(100, 40, scale);
    canvas.Draw(read.mDrawable);
    EXPECT_TRUE(canvas.IsClear(99.5f, 0.5f)); // the corner is cut by the curve
    EXPECT_TRUE(drawabletest::Near(canvas.At(50, 1), juce::Colours::white));
    EXPECT_TRUE(drawabletest::Near(canvas.At(99, 20), juce::Colours::white));
    EXPECT_TRUE(canvas.IsClear(1, 20));
}

TEST_P(ComponentDrawablePaint, TextIsDrawnAtTheDrawablesOriginUnderTheBorder)
{
    const float scale = GetParam();
    ReadDrawable read(R"(<d x="10" y="5" w="40" h="20" text="III" text-color="#ffffff" text-justify="l"
                            bg-color="#0000ff"/>)");
    Canvas canvas(100, 40, scale);
    canvas.Draw(read.mDrawable);
    // The text is white on blue and blue has no red, so a high red value marks ink. The drawable
    // spans x from 10 to 50 and is split at its middle, 30: left-justified text this short must
    // leave the right half empty.
    int inkLeft = 0;
    int inkRight = 0;
    for (float x = 10; x < 50; x += 0.5f)
        for (float y = 5; y < 25; y += 0.5f)
            if (canvas.At(x, y).getRed() > 200)
                (x < 30 ? inkLeft : inkRight)++;
    EXPECT_GT(inkLeft, 0);
    EXPECT_EQ(inkRight, 0);
    EXPECT_TRUE(canvas.IsClear(5, 15));

    // Turning the text off leaves the background alone, so every sampled point must be exactly
    // blue. ASSERT stops at the first that is not, which avoids thousands of repeated failures.
    read.mDrawable.SetTextDisplay(false);
    Canvas hidden(100, 40, scale);
    hidden.Draw(read.mDrawable);
    for (float x = 10; x < 50; x += 0.5f)
        for (float y = 5; y < 25; y += 0.5f)
            ASSERT_EQ(hidden.At(x, y), juce::Colour(0xFF0000FFu)) << x << "," << y;
}

TEST_P(ComponentDrawablePaint, OverlaysAndOutlines)
{
    const float scale = GetParam();
    ReadDrawable read(R"(<d rounded-corners-size="8" border-dash-length="3"/>)");
    Canvas overlay(100, 40, scale);
    // FillShape follows the rounded outline, so the corner stays clear after both fills, and the
    // fully transparent first fill does not tint the green.
    overlay.Paint([&](juce::Graphics& g) {
        read.mDrawable.FillShape(g, juce::Colour(0x00FF0000u));
        read.mDrawable.FillShape(g, juce::Colours::green);
    });
    EXPECT_EQ(overlay.At(50, 20), juce::Colours::green);
    EXPECT_TRUE(overlay.IsClear(0.5f, 0.5f));

    // The outline takes its own colour and thickness and the border's dashes.
    Canvas outline(100, 40, scale);
    outline.Paint([&](juce::Graphics& g) { read.mDrawable.FillWithColour(g, juce::Colours::yellow, 2.0f, {}); });
    EXPECT_EQ(outline.At(50, 20), juce::Colour());
    // Samples along y = 1, the middle of the 2-thick top line, and stays between x = 12 and 88 to
    // keep away from the rounded corners. A solid line would give no dark samples and a missing
    // one no lit samples, so both counts must be high.
    int lit = 0;
    int dark = 0;
    for (float x = 12; x < 88; x += 1.0f)
        (outline.At(x + 0.5f, 1).getAlpha() > 128 ? lit : dark)++;
    EXPECT_GT(lit, 20);
    EXPECT_GT(dark, 20);
}

// Each TEST_P above runs once per value listed here. A scale added to the list applies to all of
// them.
INSTANTIATE_TEST_SUITE_P(Scales, ComponentDrawablePaint, ::testing::Values(1.0f, 2.0f));

TEST(ComponentDrawableShapes, OffsetAndBorderShapeTheFills)
{
    ReadDrawable read(R"(<d border-thickness="2" border-color="#ffffff" rounded-corners-size="4"
                            border-offset="1"/>)");
    // The path lies 1 in from each side, giving 98 by 38, and its radius is one more than the 4 in
    // the XML. The area's rectangle still reports the full 100 by 40.
    const DrawableArea shape = read.mDrawable.GetShapePath();
    ASSERT_EQ(shape.mKind, DrawableArea::Path);
    juce::Path expected;
    expected.addRoundedRectangle(1.0f, 1.0f, 98.0f, 38.0f, 5.0f, 5.0f, true, true, true, true);
    EXPECT_TRUE(shape.mPath == expected);
    EXPECT_EQ(shape.mRect, juce::Rectangle<float>(0, 0, 100, 40));

    // Without a corner size the result is a plain rectangle. It is inset by thickness plus offset,
    // 3 + 2 = 5 on each side, which leaves 90 by 30.
    ReadDrawable square(R"(<d border-thickness="3" border-color="#ffffff" border-offset="2"/>)");
    const DrawableArea inner = square.mDrawable.GetBorderPath();
    EXPECT_EQ(inner.mKind, DrawableArea::Rectangle);
    EXPECT_EQ(inner.mRect, juce::Rectangle<float>(5, 5, 90, 30));
}

// Reading again is not a full reset. The border switch, its offset, the corner size and the text
// display return to their defaults when the new element omits them, while the corner flags (t = 1)
// and the border style (l = 4) keep their earlier values.
TEST(ComponentDrawableReading, ReadingAgainClearsSomeAndKeepsOthers)
{
    ReadDrawable read(R"(<d border="true" border-offset="2" rounded-corners-size="6" text-display="false"
                            rounded-corners="t" border-style="l"/>)");
    EXPECT_TRUE(read.mDrawable.GetBorder());
    EXPECT_EQ(read.mDrawable.GetRoundedCorners(), 1);
    read.ReadAgain(R"(<d/>)");
    EXPECT_FALSE(read.mDrawable.GetBorder());
    EXPECT_EQ(read.mDrawable.GetBorderOffset(), 0.0f);
    EXPECT_EQ(read.mDrawable.GetRoundedCornersSize(), 0.0f);
    EXPECT_TRUE(read.mDrawable.GetTextDisplay());
    EXPECT_EQ(read.mDrawable.GetRoundedCorners(), 1);
    EXPECT_EQ(read.mDrawable.GetBorderStyle(), 4);
}

TEST(ComponentDrawableReading, ShortNamesAndUnprefixedGradient)
{
    ReadDrawable read(R"(<d font="&lt;Sans-Serif&gt;" fontsize="20" text-fontsize="12" uppercase="1" underline="1"
                            text-spacing="0.25" ellipsize="true" gradient-color="#ff0000" hover-bg-color="#00ff00"/>)");
    const auto& text = read.mDrawable.TextElement();
    EXPECT_EQ(text.GetFontSize(), 20.0f); // the short name wins
    EXPECT_EQ(text.GetTextCase(), JuceVelmoraLib::TextDrawable::UpperCase);
    EXPECT_TRUE(text.GetUnderline());
    EXPECT_EQ(text.GetCharSpacing(), 0.25f);
    EXPECT_TRUE(text.GetEllipsize());
    EXPECT_TRUE(read.mDrawable.Background().HasOwnGradient());
    // A gradient colour without a prefix goes to the background, and a single colour makes a
    // gradient with one stop.
    EXPECT_EQ(read.mDrawable.Background().GetGradient().mStops.size(), 1u);
    EXPECT_EQ(read.mDrawable.Background().GetColour(), juce::Colour()); // "hover-" is not read without its prefix

    // Reads the same element with the "hover-" prefix. It finds the background colour that the
    // first reading ignored, and the unprefixed gradient does not leak into it.
    ADrawable hover("panel");
    hover.InitFromXML(read.mXml.Element(), nullptr, read.mContext, "hover-", false);
    EXPECT_EQ(hover.Background().GetColour(), juce::Colours::lime);
    EXPECT_FALSE(hover.Background().HasOwnGradient());
}

// Lengths are multiplied by the context's factor when they are read back and divided by it when
// they are set. XML values are stored as written, so 4 reads as 8 at a factor of 2.
TEST(ComponentDrawableInheritance, LengthsAreStoredUnscaled)
{
    // Declared before the drawable so that it outlives it: the drawable keeps looking the factor
    // up after SetScaleContext.
    JuceVelmoraLib::ScaleContext scale;
    scale.mScaleFactor = 2.0f;
    ReadDrawable read(R"(<d rounded-corners-size="4" border-offset="1" fontsize="10" border-thickness="1"/>)");
    read.mDrawable.SetScaleContext(&scale);
    EXPECT_EQ(read.mDrawable.GetRoundedCornersSize(), 8.0f); // read from XML as written, unscaled
    EXPECT_EQ(read.mDrawable.GetBorderOffset(), 2.0f);
    EXPECT_EQ(read.mDrawable.BorderStroke().GetThickness(), 2.0f);
    // The short "fontsize" was set through the text's setter, before the context arrived.
    EXPECT_EQ(read.mDrawable.TextElement().GetFontSize(), 20.0f);
    // Setting 6 at a factor of 2 stores 3. The getter returns 6 until the factor drops to 1 and
    // then returns 3.
    read.mDrawable.SetRoundedCornersSize(6.0f);
    EXPECT_EQ(read.mDrawable.GetRoundedCornersSize(), 6.0f);
    scale.mScaleFactor = 1.0f;
    EXPECT_EQ(read.mDrawable.GetRoundedCornersSize(), 3.0f);
}

// Each part asks the matching part of the parent: the child's background finds the parent's red,
// while its foreground finds nothing and stays transparent. Values are looked up and not copied,
// so dropping the parent takes the red away again.
TEST(ComponentDrawableInheritance, MembersInheritRoleByRole)
{
    ADrawable parent("outer");
    parent.SetBgColour(juce::Colours::red);
    parent.SetTextColour(juce::Colours::blue);
    parent.SetRoundedCornersSize(3.0f);
    ADrawable child("inner");
    child.SetParent(&parent);
    EXPECT_EQ(child.Background().GetColour(), juce::Colours::red);
    EXPECT_EQ(child.Foreground().GetColour(), juce::Colour());
    EXPECT_EQ(child.GetTextColour(), juce::Colours::blue);
    EXPECT_EQ(child.GetRoundedCornersSize(), 3.0f);
    child.SetParent(nullptr);
    EXPECT_EQ(child.Background().GetColour(), juce::Colour());
}

TEST(ComponentDrawableInheritance, CopiesShareNoState)
{
    ADrawable parent("outer");
    parent.SetBgColour(juce::Colours::red);
    ADrawable original("inner");
    original.SetParent(&parent);
    original.SetText("one");
    original.SetRoundedCornersSize(4.0f);
    // The copy is changed in three places and the original is read afterwards, so text, colour or
    // size shared between the two would show up in the original.
    ADrawable copy(original);
    copy.SetText("two");
    copy.SetBgColour(juce::Colours::blue);
    copy.SetRoundedCornersSize(8.0f);
    EXPECT_EQ(original.GetText(), "one");
    EXPECT_EQ(original.Background().GetColour(), juce::Colours::red);
    EXPECT_EQ(original.GetRoundedCornersSize(), 4.0f);
    EXPECT_EQ(copy.GetText(), "two");
    // The copy keeps inheriting from the same parent, role by role.
    copy.Background().ClearColour();
    EXPECT_EQ(copy.Background().GetColour(), juce::Colours::red);
}

// The table combines the entries of the drawable's parts under "bg-", "fg-", "border-" and "text-"
// with its own, such as "title", and with short names like "font". A part's plain "color" must not
// appear, as it would not say which part it means.
TEST(ComponentDrawableTable, MergedAndOwnEntries)
{
    ADrawable drawable("panel");
    drawable.SetReferenceSize({0, 0, 100, 40});
    const auto& table = drawable.GetAttributeTable();
    EXPECT_EQ(table.GetName(), "drawable");
    for (const char* name :
         {"bg-color", "bg-gradient-direction", "fg-mirror-gradient", "border-thickness", "border-dash-length",
          "border-gradient-color", "text-ellipsize", "text-fontsize", "text-titlecase", "title", "border",
          "rounded-corners", "text-x", "text-h", "text-display", "fitted-horizontal-squeeze", "font", "uppercase"})
        EXPECT_TRUE(table.Contains(name)) << name;
    EXPECT_FALSE(table.Contains("color"));

    table.GetAttribute("bg-color").mSetter(drawable, JuceVelmoraLib::AttributeValue(juce::Colours::red));
    EXPECT_EQ(drawable.Background().GetColour(), juce::Colours::red);
    // The declared default is opaque black, but the getter returns transparent for a colour that
    // was never set, so the two must not be taken for one another.
    EXPECT_EQ(table.GetAttribute("text-color").mDefault.GetColour(), juce::Colour(0xFF000000u));
    EXPECT_EQ(table.GetAttribute("text-color").mGetter(drawable).GetColour(), juce::Colour());
    EXPECT_EQ(table.GetAttribute("title").mFlags, JuceVelmoraLib::AttributeFlags::NotCopied);
    EXPECT_EQ(table.GetAttribute("rounded-corners").mParser("tl", "panel").GetInt(), 5);
    EXPECT_EQ(MessageOf([&] { table.GetAttribute("rounded-corners").mParser("tlr", "panel"); }),
              "Bad corner flag for drawable panel: \"tlr\".");

    // A negative width is stored as 0 instead of being refused.
    table.GetAttribute("text-w").mSetter(drawable, JuceVelmoraLib::AttributeValue(-5.0));
    EXPECT_EQ(drawable.TextElement().GetBounds().getWidth(), 0.0f);
    table.GetAttribute("text-x").mSetter(drawable, JuceVelmoraLib::AttributeValue(12.0));
    EXPECT_EQ(table.GetAttribute("text-x").mGetter(drawable).GetDouble(), 12.0);

    // Copying a look never copies the title.
    ADrawable copy("other");
    // The title keeps its value because its table entry is flagged NotCopied, while the red
    // background set through the table is carried over.
    copy.CopyAttributesFrom(drawable);
    EXPECT_EQ(copy.GetTitle(), "other");
    EXPECT_EQ(copy.Background().GetColour(), juce::Colours::red);
}
