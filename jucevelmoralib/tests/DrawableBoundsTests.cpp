/*
 * Checks how drawables work out their bounds, colours, sizes and gradients from their own values,
 * a reference size and a chain of parents. Bounds are set first against a reference size, then
 * through a parent, then from XML expressions. The later tests reach the same properties through
 * setters, the attribute table and InitFromXML, so the routes are compared on shared getters.
 * Drawables are linked by passing the address of a local parent. Several tests go on using one
 * object, so a later expectation depends on what the earlier steps left in it.
 */
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/graphics/FilledDrawable.h"
#include "jucevelmoralib/src/graphics/StrokeDrawable.h"
#include "jucevelmoralib/tests/DrawableFixtures.h"
#include "testkit/ExceptionMessage.h"

#include <gtest/gtest.h>

using JuceVelmoraLib::DrawableRect;
using JuceVelmoraLib::FilledDrawable;
using JuceVelmoraLib::IDrawable;
using JuceVelmoraLib::StrokeDrawable;

namespace
{
// Counts requests without looking at which drawable asked, so a test can tell one repaint from
// none or two.
struct CountingHandler : IDrawable::RepaintHandler
{
    void RequestRepaint(IDrawable&) override { ++mRequests; }
    int mRequests = 0;
};

// Compares each coordinate with gtest's float tolerance, since bounds that went through a division
// by the reference size may be off by a rounding step. The four separate checks show which
// coordinate differs.
void ExpectRect(const DrawableRect& actual, const DrawableRect& expected)
{
    EXPECT_FLOAT_EQ(actual.getX(), expected.getX());
    EXPECT_FLOAT_EQ(actual.getY(), expected.getY());
    EXPECT_FLOAT_EQ(actual.getWidth(), expected.getWidth());
    EXPECT_FLOAT_EQ(actual.getHeight(), expected.getHeight());
}
} // namespace

TEST(DrawableBounds, AbsoluteWithoutReferenceRelativeWithOne)
{
    FilledDrawable loose;
    loose.SetBounds({10, 20, 30, 40});
    ExpectRect(loose.GetBounds(), {10, 20, 30, 40});

    FilledDrawable relative;
    relative.SetReferenceSize({0, 0, 200, 100});
    relative.SetBounds({20, 10, 100, 50});
    // The fractions come from dividing by the reference size: 20/200, 10/100, 100/200 and 50/100.
    // These are what survives a change of reference, so the 400 x 200 one below turns the same
    // fractions into 40, 20, 200 and 100.
    ExpectRect(relative.FindRelativeBounds(), {0.1f, 0.1f, 0.5f, 0.5f});
    ExpectRect(relative.GetBounds(), {20, 10, 100, 50});
    relative.SetReferenceSize({7, 9, 400, 200}); // the reference's origin is ignored
    ExpectRect(relative.GetBounds(), {40, 20, 200, 100});

    // Empty absolute sizes take the reference's size when it arrives.
    FilledDrawable growing;
    growing.SetBounds({5, 5, 0, 0});
    growing.SetReferenceSize({0, 0, 300, 200});
    ExpectRect(growing.GetBounds(), {5, 5, 300, 200});
    // The empty size became the full reference, fraction 1, while the position became 5/300 and
    // 5/200. Doubling the reference therefore doubles the position to 10, 10 and the size to 600 x
    // 400.
    growing.SetReferenceSize({0, 0, 600, 400});
    ExpectRect(growing.GetBounds(), {10, 10, 600, 400});

    // With a reference but no bounds set, the drawable covers the whole reference.
    FilledDrawable whole;
    whole.SetReferenceSize({0, 0, 300, 200});
    ExpectRect(whole.GetBounds(), {0, 0, 300, 200});
}

TEST(DrawableBounds, ParentChainSuppliesReferenceAndRelativeBounds)
{
    FilledDrawable parent;
    parent.SetReferenceSize({0, 0, 100, 50});
    parent.SetBounds({50, 0, 50, 50});
    FilledDrawable child;
    child.SetParent(&parent);
    // The child has neither bounds nor reference of its own, so it takes both from the parent and
    // lands on the same rectangle.
    ExpectRect(child.GetBounds(), {50, 0, 50, 50});
    // A reference of its own replaces the parent's, but the fractions are still inherited: 50/100,
    // 0, 50/100 and 50/50 of 200 x 100 give 100, 0, 100, 100.
    child.SetReferenceSize({0, 0, 200, 100});
    ExpectRect(child.GetBounds(), {100, 0, 100, 100});
}

TEST(DrawableBounds, ReadFromXml)
{
    drawabletest::Context context;
    context.mDoubleConstants["PW"] = 80;

    FilledDrawable onlyX;
    onlyX.SetReferenceSize({0, 0, 100, 50});
    // Sizes that are not written fill what remains of the reference: x is 10, so the width is 100
    // - 10 = 90, and the height is the full 50.
    const drawabletest::XmlElement x(R"(<d x="10"/>)");
    onlyX.InitBoundsFromXML(x.Element(), nullptr, context, "");
    ExpectRect(onlyX.GetBounds(), {10, 0, 90, 50});

    const drawabletest::XmlElement none(R"(<d color="#ff0000"/>)");
    // An element without any bounds attribute leaves the earlier bounds in place instead of
    // resetting them to the whole reference.
    onlyX.InitBoundsFromXML(none.Element(), nullptr, context, "");
    ExpectRect(onlyX.GetBounds(), {10, 0, 90, 50});

    FilledDrawable styled;
    styled.SetReferenceSize({0, 0, 100, 50});
    // The width is an expression over the context's constants, 80/2 = 40, and the height comes
    // from the style element. The style's plain h is ignored because only names with the "bg-"
    // prefix are read here.
    const drawabletest::XmlElement expression(R"(<d bg-w="PW/2"/><style bg-h="20" h="5"/>)");
    styled.InitBoundsFromXML(expression.Element(), expression.Style(), context, "bg-");
    ExpectRect(styled.GetBounds(), {0, 0, 40, 20});

    const drawabletest::XmlElement bad(R"(<d w="1+"/>)");
    // The unfinished expression must throw, whatever its message, and the bounds read before must
    // survive the failed call.
    EXPECT_NE(testkit::MessageOf([&] { styled.InitBoundsFromXML(bad.Element(), nullptr, context, ""); }),
              "<no exception>");
    ExpectRect(styled.GetBounds(), {0, 0, 40, 20});
}

TEST(DrawableProperties, InheritanceAndRepaintRequests)
{
    FilledDrawable grandparent;
    FilledDrawable parent;
    FilledDrawable child;
    parent.SetParent(&grandparent);
    child.SetParent(&parent);
    // No drawable in the chain has a colour yet, so the getter falls back to transparent black.
    // Once the grandparent gets one, the child reads it across two levels.
    EXPECT_EQ(child.GetColour(), juce::Colour(0x00000000u));
    grandparent.SetColour(juce::Colours::red);
    EXPECT_EQ(child.GetColour(), juce::Colours::red);

    CountingHandler handler;
    // The handler is attached after the grandparent turned red, so that change is not counted and
    // only the child's own changes are.
    grandparent.SetRepaintHandler(&handler);
    child.SetColour(juce::Colours::blue);
    child.SetColour(juce::Colours::blue);
    EXPECT_EQ(handler.mRequests, 1); // found up the chain, once: the second value was equal
    EXPECT_EQ(child.GetColour(), juce::Colours::blue);
}

TEST(DrawableProperties, PixelSizesAreStoredUnscaled)
{
    JuceVelmoraLib::ScaleContext scale;
    scale.mScaleFactor = 2.0f;
    StrokeDrawable parent;
    parent.SetScaleContext(&scale);
    const auto& thickness = parent.GetAttributeTable().GetAttribute("thickness");
    // The setter divides by the factor and the getter multiplies by it: 2.0 is kept as 1.0 at
    // factor 2 and reads back as 2.0.
    thickness.mSetter(parent, JuceVelmoraLib::AttributeValue(2.0));
    EXPECT_EQ(thickness.mGetter(parent).GetDouble(), 2.0);

    // A child without scale context of its own reads the value through the holder's factor.
    StrokeDrawable child;
    child.SetParent(&parent);
    EXPECT_EQ(child.GetThickness(), 2.0f);
    // The factor is looked up at each read, not fixed when the value is set, so the stored 1.0 now
    // reads as 1.0.
    scale.mScaleFactor = 1.0f;
    EXPECT_EQ(child.GetThickness(), 1.0f);

    StrokeDrawable thin;
    // A thin but non-zero line is drawn at least 0.1 thick, while a thickness of zero stays zero
    // and is not raised to that minimum.
    thin.SetThickness(0.05f);
    EXPECT_FLOAT_EQ(thin.GetDrawnThickness(), 0.1f);
    EXPECT_EQ(StrokeDrawable().GetDrawnThickness(), 0.0f);
}

TEST(DrawableTables, EntriesByNameWithKindsAndErrors)
{
    FilledDrawable fill;
    const auto& table = fill.GetAttributeTable();
    // The table's default is transparent white, which is not the transparent black that GetColour
    // falls back to when no colour is set.
    EXPECT_EQ(table.GetAttribute("color").mDefault.GetColour(), juce::Colour(0x00FFFFFFu));
    EXPECT_EQ(table.GetAttribute("gradient-direction").mGetter(fill).GetString(),
              "0.000000,0.000000,0.000000,1.000000");
    EXPECT_THROW(table.GetAttribute("thickness"), std::out_of_range);
    try
    {
        table.GetAttribute("nope");
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "attribute nope not found.");
    }
    const auto& colour = table.GetAttribute("color");
    // The colour setter takes a colour value only; a text is refused, not parsed as a colour name.
    EXPECT_THROW(colour.mSetter(fill, JuceVelmoraLib::AttributeValue(std::string("red"))), std::invalid_argument);

    // Writing a gradient field makes the own gradient from the inherited one.
    FilledDrawable parent;
    parent.GetOwnGradient().mSize = 0.25f;
    fill.SetParent(&parent);
    // The parent's size of 0.25 is copied into the new gradient before the stops are written, and
    // the parent itself stays without stops.
    table.GetAttribute("gradient-color")
        .mSetter(fill, JuceVelmoraLib::AttributeValue(std::string("0,#000000;1,#ffffff")));
    EXPECT_TRUE(fill.HasOwnGradient());
    EXPECT_EQ(fill.GetGradient().mSize, 0.25f);
    EXPECT_EQ(table.GetAttribute("gradient-color").mGetter(fill).GetString(), "0.000000,FF000000;1.000000,FFFFFFFF");
    EXPECT_EQ(parent.GetGradient().mStops.size(), 0u);

    StrokeDrawable stroke;
    for (const char* name : {"thickness", "color", "gradient", "dash-length", "gradient-size", "gradient-type",
                             "mirror-gradient", "gradient-color", "gradient-direction"})
        EXPECT_NO_THROW(stroke.GetAttributeTable().GetAttribute(name)) << name;
    EXPECT_EQ(stroke.GetAttributeTable().GetName(), "stroke-drawable");
}

TEST(DrawableXml, ColoursPrefixesAndClearing)
{
    drawabletest::Context context;
    FilledDrawable parent;
    parent.SetColour(juce::Colours::green);
    FilledDrawable fill;
    fill.SetParent(&parent);

    const drawabletest::XmlElement prefixed(R"(<knob color="#ff0000" bg-color="#0000ff" bg-gradient="true"/>)");
    // With the prefix "bg-" the plain color attribute belongs to something else and is skipped, so
    // the fill turns blue, not red.
    fill.InitFromXML(prefixed.Element(), nullptr, context, "bg-", false);
    EXPECT_EQ(fill.GetColour(), juce::Colour(0xFF0000FFu));
    EXPECT_TRUE(fill.GetUseGradient());

    const drawabletest::XmlElement plain(R"(<knob color="#ff0000"/>)");
    // Reading again starts from a clean state: attributes missing from the new element drop their
    // old values, which lets the parent's green show through.
    fill.InitFromXML(plain.Element(), nullptr, context, "bg-", false);
    EXPECT_EQ(fill.GetColour(), juce::Colours::green); // cleared, so inherited
    EXPECT_FALSE(fill.GetUseGradient());

    StrokeDrawable stroke;
    const drawabletest::XmlElement line(
        R"(<knob border-thickness="3" border-dash-length="2" border-color="#ffffff"/>)");
    stroke.InitFromXML(line.Element(), nullptr, context, "border-", false);
    EXPECT_EQ(stroke.GetThickness(), 3.0f);
    EXPECT_EQ(stroke.GetDashLength(), 2.0f);
    const drawabletest::XmlElement bad(
        R"(<knob border-thickness="1" border-color="nocolour" border-dash-length="5"/>)");
    // The attributes are read in the order thickness, colour, dash length, and nothing is rolled
    // back on an error. The bad colour thus leaves the new thickness 1 beside the old dash length
    // 2.
    EXPECT_EQ(testkit::MessageOf([&] { stroke.InitFromXML(bad.Element(), nullptr, context, "border-", false); }),
              "Attribute color malformed nocolour");
    EXPECT_EQ(stroke.GetThickness(), 1.0f);  // read before the failure
    EXPECT_EQ(stroke.GetDashLength(), 2.0f); // not reached
}
