/*
 * Follows gradients from their attribute texts to the toolkit's colour gradient. Directions and
 * colour stops are parsed first, alone and then through XML with a prefix and a style element. The
 * texts written back must parse to the same values, whatever the locale. The last tests cover the
 * comparison operator and the conversion to end points and colours over a given rectangle. Error
 * messages are mostly compared as whole texts, so rewording one in the parser means changing it
 * here too.
 */
#include "jucevelmoralib/src/graphics/Gradient.h"
#include "jucevelmoralib/tests/DrawableFixtures.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/ScopedDecimalComma.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::Gradient;
using testkit::MessageOf;

namespace
{
const std::string kStopsMalformed = "gradient-color attribute malformed. You must define at least 2 positions & "
                                    "colors. First position must be 0.0 and last one must be 1.0.";
const std::string kBadStopSyntax =
    "Bad syntax for gradient-color attribute. Expected \"rel_pos,color;rel_pos,color;...\"";
// The message ends with the component name, which is the "knob" the tests pass as second argument.
const std::string kBadDirection =
    "[Gradient] GradientDirection must explicit x0, y0, x1 & y1 coordinates for component knob";

struct DirectionCase
{
    const char* mText;
    Gradient::Direction mExpected;
};
} // namespace

TEST(GradientParsing, DirectionKeywordsAndCoordinates)
{
    // A direction is a start and an end point in fractions of the area, with y growing downwards,
    // so "up" runs from y = 1 to y = 0. Empty fields are skipped, which leaves "0,0,,1,1" with
    // four values. Each field may be an expression, such as 1/2, and may lie outside 0 to 1.
    const DirectionCase cases[] = {
        {"up", {0, 1, 0, 0}},
        {"down", {0, 0, 0, 1}},
        {"left", {1, 0, 0, 0}},
        {"right", {0, 0, 1, 0}},
        {"0,0,1,1", {0, 0, 1, 1}},
        {"0,0,,1,1", {0, 0, 1, 1}},
        {"1/2,0,1/2,1", {0.5f, 0, 0.5f, 1}},
        {"-1, 0.25, 2, 1", {-1, 0.25f, 2, 1}},
    };
    for (const DirectionCase& c : cases)
    {
        const Gradient::Direction d = Gradient::ParseDirection(c.mText, "knob");
        EXPECT_EQ(d.x0, c.mExpected.x0) << c.mText;
        EXPECT_EQ(d.y0, c.mExpected.y0) << c.mText;
        EXPECT_EQ(d.x1, c.mExpected.x1) << c.mText;
        EXPECT_EQ(d.y1, c.mExpected.y1) << c.mText;
    }
    // Three or five fields are refused, and so is "DOWN", since keywords are matched with their
    // case.
    for (const char* bad : {"0,0,1", "DOWN", "", "0,0,1,1,1"})
        EXPECT_EQ(MessageOf([&] { Gradient::ParseDirection(bad, "knob"); }), kBadDirection) << bad;
    // There are four fields here, so the count is right and the error comes from evaluating "2#"
    // instead.
    EXPECT_NE(
        MessageOf([] { Gradient::ParseDirection("0,0,1,2#", "knob"); }).find("Unknown character or missing operator"),
        std::string::npos);
}

TEST(GradientParsing, ColourStops)
{
    drawabletest::Context context;
    context.mDoubleConstants["HALF"] = 0.5;

    EXPECT_TRUE(Gradient::ParseColours("", &context).empty());

    // A lone colour needs no position and is placed at 1. Six digits give an opaque colour, and no
    // context is needed when there is no position to evaluate.
    const auto single = Gradient::ParseColours("#ff0000", nullptr);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].mPosition, 1.0f);
    EXPECT_EQ(single[0].mColour, 0xFFFF0000u);

    // Empty pieces between or after semicolons are skipped, so the three texts give the same two
    // stops.
    for (const char* text : {"0,#000000;1,#ffffff", "0,#000000;;1,#ffffff", "0,#000000;1,#ffffff;"})
    {
        const auto stops = Gradient::ParseColours(text, &context);
        ASSERT_EQ(stops.size(), 2u) << text;
        EXPECT_EQ(stops[0].mPosition, 0.0f);
        EXPECT_EQ(stops[0].mColour, 0xFF000000u);
        EXPECT_EQ(stops[1].mPosition, 1.0f);
        EXPECT_EQ(stops[1].mColour, 0xFFFFFFFFu);
    }

    // Positions are expressions over the context's constants; stops keep the order written.
    const auto three = Gradient::ParseColours("0,#000000;HALF+0.25,#ff0000;HALF,#00ff00;1,#ffffff", &context);
    ASSERT_EQ(three.size(), 4u);
    EXPECT_EQ(three[1].mPosition, 0.75f);
    EXPECT_EQ(three[2].mPosition, 0.5f);

    // These fail in turn because the first position is not 0, the last is not 1, and only one stop
    // is left after the empty piece is dropped. The shortcut for a lone colour does not apply once
    // a position is written.
    for (const char* text : {"0.5,#000000;1,#ffffff", "0,#000000;0.5,#ffffff;", "0,#000000;"})
        EXPECT_EQ(MessageOf([&] { Gradient::ParseColours(text, &context); }), kStopsMalformed) << text;
    EXPECT_EQ(MessageOf([&] { Gradient::ParseColours("0 #000000;1,#ffffff", &context); }), kBadStopSyntax);
    EXPECT_EQ(MessageOf([] { Gradient::ParseColours("nocolour", nullptr); }), "Attribute color malformed nocolour");
}

TEST(GradientParsing, ReadsEveryFieldFromXmlWithPrefixAndStyle)
{
    drawabletest::Context context;
    const drawabletest::XmlElement xml(R"(<knob bg-gradient-color="0,#000000;1,#ffffff" bg-gradient-size="0.5"
                                                gradient-type="angular"/>
                                          <style bg-mirror-gradient="true" bg-gradient-direction="right"/>)");
    // Fields are gathered from the element and its style together, and both are searched under the
    // prefixed names.
    const auto gradient = Gradient::ReadOptionalFromXML(xml.Element(), xml.Style(), context, "bg-");
    ASSERT_TRUE(gradient.has_value());
    EXPECT_EQ(gradient->mStops.size(), 2u);
    EXPECT_EQ(gradient->mSize, 0.5f);
    EXPECT_TRUE(gradient->mMirror);
    EXPECT_EQ(gradient->mDirection.x1, 1.0f);
    EXPECT_EQ(gradient->mType, Gradient::Linear); // the unprefixed type is not the "bg-" one

    const drawabletest::XmlElement none(R"(<knob gradient-color="#ff0000"/>)");
    // Without a single attribute under the prefix the result is empty, which differs from a
    // gradient with default values.
    EXPECT_FALSE(Gradient::ReadOptionalFromXML(none.Element(), nullptr, context, "bg-").has_value());

    const drawabletest::XmlElement radial(R"(<knob radial-gradient="true"/>)");
    EXPECT_EQ(Gradient::ReadOptionalFromXML(radial.Element(), nullptr, context, "")->mType, Gradient::Radial);
    // If both attributes are present, gradient-type wins over radial-gradient.
    const drawabletest::XmlElement typed(R"(<knob gradient-type="radial" radial-gradient="false"/>)");
    EXPECT_EQ(Gradient::ReadOptionalFromXML(typed.Element(), nullptr, context, "")->mType, Gradient::Radial);
    const drawabletest::XmlElement capitals(R"(<knob gradient-type="Linear"/>)");
    EXPECT_EQ(MessageOf([&] { Gradient::ReadOptionalFromXML(capitals.Element(), nullptr, context, ""); }),
              "Unknown gradient-type value. Authorized values are: linear, radial & angular.");
}

TEST(GradientText, StopsAndDirectionRoundTrip)
{
    // A host that set a locale with a decimal comma (many Linux hosts do) gets the same texts, which read back.
    const testkit::ScopedDecimalComma comma;
    EXPECT_EQ(Gradient::ColoursToString({}), "");
    // A single stop is written as its colour alone, alpha first, matching the short form that the
    // parser accepts.
    EXPECT_EQ(Gradient::ColoursToString({{1.0f, 0x80FF0000u}}), "80FF0000");
    const std::string two = Gradient::ColoursToString({{0.0f, 0xFF000000u}, {1.0f, 0xFFFFFFFFu}});
    EXPECT_EQ(two, "0.000000,FF000000;1.000000,FFFFFFFF");
    const auto again = Gradient::ParseColours(two, nullptr);
    EXPECT_EQ(Gradient::ColoursToString(again), two);
    EXPECT_EQ(Gradient::DirectionToString({0, 0.5f, 1, 1}), "0.000000,0.500000,1.000000,1.000000");
    EXPECT_EQ(Gradient::DirectionToString(Gradient::ParseDirection("0,0.5,1,1", "g")),
              "0.000000,0.500000,1.000000,1.000000");
}

TEST(GradientCompare, FieldsAndStopRules)
{
    const Gradient base;
    Gradient other = base;
    EXPECT_FALSE(base != other);
    other.mSize = 0.5f;
    EXPECT_TRUE(base != other);

    Gradient one;
    one.mStops = {{1.0f, 0xFFFF0000u}};
    Gradient oneElsewhere;
    oneElsewhere.mStops = {{0.3f, 0xFFFF0000u}};
    EXPECT_FALSE(one != oneElsewhere); // positions of single stops are not compared
    oneElsewhere.mStops[0].mColour = 0xFF00FF00u;
    EXPECT_TRUE(one != oneElsewhere);
    // One stop against none counts as different when the gradient with the stop is on the left.
    EXPECT_TRUE(one != base);

    Gradient two;
    two.mStops = {{0.0f, 0xFF000000u}, {1.0f, 0xFFFFFFFFu}};
    // The order of the operands matters: a left side without stops compares only the other fields,
    // so swapping the sides can change the answer.
    EXPECT_TRUE(two != base);
    EXPECT_FALSE(base != two); // a gradient without stops counts its stops as equal
    Gradient twoChanged = two;
    twoChanged.mStops[1].mPosition = 0.9f;
    EXPECT_TRUE(two != twoChanged);
}

TEST(GradientToToolkit, EndPointsAndColourPoints)
{
    // Size 0.5, not mirrored, "down" over (0, 0, 10, 100): from y = 50 to y = 100.
    Gradient half;
    // The end point stays at the bottom edge and the start moves towards it: 100 - 0.5 * 100 = 50.
    half.mSize = 0.5f;
    const auto halfGradient = half.ToColourGradient({0, 0, 10, 100}, juce::Colours::blue);
    EXPECT_EQ(halfGradient.point1, juce::Point<float>(0, 50));
    EXPECT_EQ(halfGradient.point2, juce::Point<float>(0, 100));
    EXPECT_FALSE(halfGradient.isRadial);

    // Mirrored red to blue over 100 high: blue, red in the middle, blue, from y = -100 to y = 100.
    Gradient mirrored;
    // Mirroring doubles the length backwards from the end point, 100 - 2 * 100 = -100. The first
    // stop moves to the middle and the last one to both ends, so the area from y = 0 to y = 100
    // still runs from red to blue.
    mirrored.mMirror = true;
    mirrored.mStops = {{0.0f, 0xFFFF0000u}, {1.0f, 0xFF0000FFu}};
    const auto m = mirrored.ToColourGradient({0, 0, 10, 100}, juce::Colours::black);
    EXPECT_EQ(m.point1, juce::Point<float>(0, -100));
    EXPECT_EQ(m.point2, juce::Point<float>(0, 100));
    EXPECT_EQ(m.getColourAtPosition(0.0), juce::Colour(0xFF0000FFu));
    EXPECT_EQ(m.getColourAtPosition(0.5), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(m.getColourAtPosition(1.0), juce::Colour(0xFF0000FFu));

    // One stop runs from the base colour to the stop; none shades the base colour.
    Gradient single;
    single.mStops = {{1.0f, 0xFFFF0000u}};
    // The toolkit's gradient is either linear or radial, and the angular type is passed on as
    // radial.
    single.mType = Gradient::Angular;
    const auto s = single.ToColourGradient({0, 0, 10, 10}, juce::Colours::blue);
    EXPECT_TRUE(s.isRadial);
    EXPECT_EQ(s.getColourAtPosition(0.0), juce::Colours::blue);
    EXPECT_EQ(s.getColourAtPosition(1.0), juce::Colour(0xFFFF0000u));

    const juce::Colour grey(0xFF808080u);
    const auto shade = Gradient().ToColourGradient({0, 0, 10, 10}, grey);
    // Without stops the base colour runs from 0.9 to 1.1 times its brightness. Grey at about 0.502
    // gives 0.452 and 0.552, and the tolerance covers rounding to 8-bit channels. For white the
    // upper value is held at 1.0.
    EXPECT_NEAR(shade.getColourAtPosition(0.0).getBrightness(), grey.getBrightness() * 0.9f, 0.01f);
    EXPECT_NEAR(shade.getColourAtPosition(1.0).getBrightness(), grey.getBrightness() * 1.1f, 0.01f);
    const auto white = Gradient().ToColourGradient({0, 0, 10, 10}, juce::Colours::white);
    EXPECT_EQ(white.getColourAtPosition(1.0).getBrightness(), 1.0f);
}
