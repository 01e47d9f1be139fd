/*
 * Pins down how AColour reads colour text, keeps its named palette, resolves XML attributes and
 * draws swatch images. A small context supplies colour and string constants, and a table sends
 * texts through ParseColour, with either an ARGB number or an exact message expected back. The
 * palette test works on a shared instance, so it destroys that instance before and after its
 * changes. The attribute test goes from a node to its style node, and then to a default or an
 * exception.
 */
#include "jucevelmoralib/src/Attributes/AColour.h"

#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"
#include "testkit/XmlDocument.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

namespace
{
using JuceVelmoraLib::AColour;
using testkit::MessageOf;

struct Context : JuceVelmoraLib::BasicShared
{
    // The flag picks syntax version 2, where constants are written as ${NAME}, or version 1, where
    // a string constant is named bare.
    explicit Context(bool dollar)
    {
        mDollarSyntax = dollar;
        mSyntaxVersion = dollar ? 2 : 1;
        // HALF carries its own alpha of 0x80, so a percentage applied to it can be told apart from
        // one applied to full opacity.
        mColourConstants = {{"BG", 0xFF336699u}, {"HALF", 0x80102030u}};
        // ACCENT leads to another constant's name while HEX leads to a literal, so a string
        // constant's content has to be resolved in both ways.
        mStringConstants = {{"ACCENT", "BG"}, {"HEX", "#102030"}};
    }
    // No signals or slots exist in this context, so both lookups answer null.
    JuceVelmoraLib::DeclarativeUI::Signals* GetSignalsOf(const std::string&) override { return nullptr; }
    JuceVelmoraLib::DeclarativeUI::Slots* GetSlotsOf(const std::string&) override { return nullptr; }
};

const std::string kMixExpected = ". Expecting color formated as mix(colorA,colorB,amountOfB).";
const std::string kAlphaExpected = ". Expecting color formated as COLOR_NAME/alpha_value.";

struct Case
{
    std::string text;
    // The colour, or the CException message (without its location).
    std::variant<std::uint32_t, std::string> expected;
    // True by default, so just the row that needs the older syntax has to say so.
    bool dollar = true;
};

} // namespace

TEST(AColourTests, ColourSyntaxTable)
{
    // The expected mixes are computed with JUCE's own interpolation, so the rows don't depend on
    // hand-rounded channel values.
    const std::uint32_t halfway = juce::Colours::red.interpolatedWith(juce::Colours::blue, 0.5f).getARGB();
    // Starts from the ARGB value of the first mix, because the nested mix is expected to continue
    // from that rounded colour.
    const std::uint32_t nested = juce::Colour(halfway).interpolatedWith(juce::Colours::white, 0.25f).getARGB();
    // For BG/50 the alpha is 255 * 0.5 = 127.5, which rounds to the even 128, or 0x80. HALF/50
    // gives 128 * 0.5 = 64, or 0x40. Percentages outside 0 to 100 end at the constant's own alpha
    // or at zero. Empty pieces between slashes are dropped, so "/BG//50" still has two pieces,
    // while "BG/" has one and "BG/50/2" has three, and both of those are refused.
    const Case cases[] = {
        // Hex forms: six digits are opaque, eight carry alpha first; nothing is trimmed.
        {"#FF8000", 0xFFFF8000u},
        {"0xFF8000", 0xFFFF8000u},
        {"0XFF8000", 0xFFFF8000u},
        {"ff8000", 0xFFFF8000u},
        {"#80FF8000", 0x80FF8000u},
        {"#FFF", "Attribute color malformed #FFF"},
        {"#FF80000", "Attribute color malformed #FF80000"},
        {"#FF800G", "Attribute color malformed #FF800G"},
        {" #FF8000", "Attribute color malformed  #FF8000"},
        {"#", "Attribute color malformed #"},
        // Names: trimmed and case-blind, "grey" spellings only, "white" exactly.
        {"red", 0xFFFF0000u},
        {"  red ", 0xFFFF0000u},
        {"RED", 0xFFFF0000u},
        {"white", 0xFFFFFFFFu},
        {"White", "Attribute color malformed White"},
        {"grey", 0xFF808080u},
        {"darkgrey", 0xFF555555u},
        {"gray", "Attribute color malformed gray"},
        {"transparent", "Attribute color malformed transparent"},
        // Colour constants, bare or wrapped, or reached through string constants.
        {"BG", 0xFF336699u},
        {"${BG}", 0xFF336699u},
        {"{BG}", 0xFF336699u},
        {"${ACCENT}", 0xFF336699u},
        {"ACCENT", 0xFF336699u, false},
        {"${HEX}", 0xFF102030u},
        {"${NOPE}", "In string \"${NOPE}\", constant not found: NOPE"},
        // Alpha in percent of the constant's own alpha, rounded half to even.
        {"BG/50", 0x80336699u},
        {"BG/ 50px", 0x80336699u},
        {"HALF/50", 0x40102030u},
        {"BG/150", 0xFF336699u},
        {"BG/-5", 0x00336699u},
        {"${ACCENT}/50", 0x80336699u},
        {"/BG//50", 0x80336699u},
        {"BG/", "Attribute color malformed BG/" + kAlphaExpected},
        {"BG/50/2", "Attribute color malformed BG/50/2" + kAlphaExpected},
        {"red/50", "red is not a valid color constant name."},
        {"#FF336699/50", "#FF336699 is not a valid color constant name."},
        // Mixes: the amount is clamped, the first argument may nest, the second may not.
        {"mix(red,blue,0.5)", halfway},
        {"mix(red,blue,2)", 0xFF0000FFu},
        {"mix(red,blue,-1)", 0xFFFF0000u},
        {"mix(red,blue,.5)", halfway},
        {"mix(red, blue,0.5)", halfway},
        {"mix(BG,${BG},1)", 0xFF336699u},
        {"mix(red,blue, 0.5)", "Attribute color malformed mix(red,blue, 0.5)" + kMixExpected},
        {"mix(red,blue)", "Attribute color malformed mix(red,blue)" + kMixExpected},
        {"mix(mix(red,blue,0.5),white,0.25)", nested},
        {"mix(red,mix(blue,white,0.5),0.25)", "Attribute color malformed red,mix(blue,white" + kMixExpected},
        {"${mixer-bg}", "Attribute color malformed ${mixer-bg}" + kMixExpected},
        {"", "Attribute color empty"},
    };
    const Context dollar(true);
    const Context plain(false);
    for (const Case& c : cases)
    {
        // The quotes make leading spaces and the empty text visible in a failure report.
        SCOPED_TRACE("text \"" + c.text + "\"");
        const Context& context = c.dollar ? dollar : plain;
        if (const auto* argb = std::get_if<std::uint32_t>(&c.expected))
        {
            juce::Colour parsed;
            // The assignment sits inside the check so that an exception is reported for this row
            // and the loop goes on with the next one.
            EXPECT_NO_THROW(parsed = AColour::ParseColour(context, c.text));
            EXPECT_EQ(parsed.getARGB(), *argb);
        }
        else
            EXPECT_EQ(MessageOf([&] { AColour::ParseColour(context, c.text); }), std::get<std::string>(c.expected));
    }
}

// Alpha text that isn't a number surfaces as std::invalid_argument, not as the malformed-colour
// message used for a wrong number of pieces. "+-5" is refused because a second sign can't start a
// number.
TEST(AColourTests, NonNumericAlphaIsAConversionError)
{
    const Context context(true);
    for (const char* text : {"BG/abc", "BG/+-5"})
    {
        SCOPED_TRACE(text);
        try
        {
            AColour::ParseColour(context, text);
            // Records a failure without leaving the test, so the second text is still tried.
            ADD_FAILURE() << "no exception";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ(e.what(), "invalid stof argument");
        }
    }
}

TEST(AColourTests, TextAndHexReadersGiveNothingOrTheirOwnDefaults)
{
    EXPECT_EQ(AColour::ParseColourText("#00FF00")->getARGB(), 0xFF00FF00u);
    // This reader takes no context, so a constant's name means nothing to it and gives an empty
    // optional instead of an exception.
    EXPECT_FALSE(AColour::ParseColourText("BG").has_value());
    EXPECT_EQ(MessageOf([] { AColour::ParseColourOrThrow("nope"); }), "Attribute color malformed nope");

    // The bare ARGB form: alpha from the text, strtoul's rules, transparent white when nothing parses.
    const std::pair<const char*, std::uint32_t> hex[] = {
        {"FF102030", 0xFF102030u},   {"0xFF102030", 0xFF102030u}, {"  ff102030", 0xFF102030u},
        {"FF102030zz", 0xFF102030u}, {"102030", 0x00102030u},     {"-1", 0xFFFFFFFFu},
        {"#FF102030", 0x00FFFFFFu},  {"red", 0x00FFFFFFu},        {"", 0x00FFFFFFu},
        {"1FF102030", 0x00FFFFFFu},
    };
    // Parsing stops at the first character that isn't a hex digit, so "FF102030zz" keeps its first
    // eight. "102030" has no alpha digits and gets alpha 0, and "-1" wraps to all bits set. Nine
    // digits don't fit in 32 bits and count as unparsed instead of being cut to the low eight.
    for (const auto& [text, argb] : hex)
        EXPECT_EQ(AColour::FromHexString(text).getARGB(), argb) << text;
}

TEST(AColourTests, PaletteLooksUpByExactNameAndNeverGrows)
{
    testkit::LogCapture log("gui debug\n");
    // Drops an instance another test may have changed, so the defaults below are the built-in
    // ones.
    AColour::Destroy();
    AColour* colours = AColour::GetInstance();
    EXPECT_EQ(colours->GetColours().size(), 23u);
    EXPECT_EQ(colours->GetColours().front().first, "combobox-text");
    EXPECT_EQ(colours->GetColour("window-title-bg").getARGB(), 0xFF111015u);
    // A defined name may hold the unset colour. That differs from a missing name, which logs a
    // line and answers red.
    EXPECT_EQ(colours->GetColour("scrollbar-bg"), JuceVelmoraLib::UnsetColour);

    EXPECT_EQ(colours->GetColour("Window-Title-Bg").getARGB(), 0xFFFF0000u);
    // Exactly one line proves that the lookups above, including the unset one, logged nothing.
    EXPECT_EQ(log.Starting("AColour.cpp").size(), 1u);
    EXPECT_TRUE(log.Contains("Colour Window-Title-Bg not found."));

    // Setting an unknown name throws, whereas reading one merely logs, and neither adds an entry.
    EXPECT_EQ(MessageOf([&] { colours->SetColour("no-such", juce::Colours::blue); }), "Colour no-such not defined.");
    colours->SetColour("window-bg", juce::Colours::blue);
    EXPECT_EQ(colours->GetColour("window-bg"), juce::Colours::blue);
    EXPECT_EQ(colours->GetColours().size(), 23u);

    AColour::Destroy();
    // A new instance starts from the defaults again, so the blue set above is gone.
    EXPECT_EQ(AColour::GetInstance()->GetColour("window-bg").getARGB(), 0xFF27272Du);
    AColour::Destroy();
}

TEST(AColourTests, AttributeGettersFallBackToTheStyleNode)
{
    const Context context(true);
    // "fg" is on both nodes with different values, "bg" is on the style alone and "text" is on
    // neither, which covers the three ways a lookup can end.
    const testkit::XmlDocument xml("<root><knob fg=\"BG/50\"/><style bg=\"${BG}\" fg=\"red\"/></root>");
    const auto* knob = xml.First("root")->first_node("knob");
    const auto* style = xml.First("root")->first_node("style");

    // The node's own value wins over the style's red: BG at 50 percent is 0x80336699.
    EXPECT_EQ(AColour::GetRequiredColourAttribute("fg", knob, style, context, "knob").getARGB(), 0x80336699u);
    EXPECT_EQ(AColour::GetRequiredColourAttribute("bg", knob, style, context, "knob").getARGB(), 0xFF336699u);
    EXPECT_EQ(MessageOf([&] { AColour::GetRequiredColourAttribute("text", knob, style, context, "knob"); }),
              "knob: Attribute (text) required not defined");
    // An empty owner name drops the "knob: " prefix, and a null style node is accepted.
    EXPECT_EQ(MessageOf([&] { AColour::GetRequiredColourAttribute("text", knob, nullptr, context, ""); }),
              "Attribute (text) required not defined");
    EXPECT_EQ(AColour::GetOptionalColourAttribute("text", knob, style, context, juce::Colours::green),
              juce::Colours::green);
    EXPECT_EQ(AColour::GetOptionalColourAttribute("bg", knob, nullptr, context, juce::Colours::green),
              juce::Colours::green);
    EXPECT_EQ(MessageOf([&] { AColour::GetColourFromAttribute(nullptr, context); }),
              "Attribute color empty - should be tested before calling function");
}

TEST(AColourTests, SwatchesAreDiscsWhenFilledAndRingsOtherwise)
{
    const juce::Colour red = juce::Colour(0xFFE41D1Du);
    const juce::Image disc = AColour::MakeColourSwatchImage("E41D1D", true);
    // Fatal checks, because the pixel positions below assume a 100 by 100 image.
    ASSERT_EQ(disc.getWidth(), 100);
    ASSERT_EQ(disc.getHeight(), 100);
    EXPECT_EQ(disc.getPixelAt(50, 50), red);
    // The disc reaches every edge; the corners stay clear.
    for (const auto& [x, y] : {std::pair {50, 1}, {50, 98}, {1, 50}, {98, 50}})
        EXPECT_GT(disc.getPixelAt(x, y).getAlpha(), 200) << x << "," << y;
    EXPECT_EQ(disc.getPixelAt(0, 0).getAlpha(), 0);

    const juce::Image ring = AColour::MakeColourSwatchImage("E41D1D", false);
    // This point lies within the ring's band near the top edge, while the centre must stay clear.
    EXPECT_EQ(ring.getPixelAt(50, 15), red);
    EXPECT_EQ(ring.getPixelAt(50, 50).getAlpha(), 0);
    EXPECT_EQ(ring.getPixelAt(2, 2).getAlpha(), 0);

    EXPECT_EQ(MessageOf([] { AColour::MakeColourSwatchImage("zz", true); }), "Attribute color malformed zz");
}
