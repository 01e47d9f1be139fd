/*
 * Checks how XML attributes become text, numbers and booleans through XMLUtils and
 * xml_tools::AttributeToBool. The cases parse a small snippet, with one element under test and
 * often a second one as the fallback style, then compare the returned value or the message of the
 * exception that MessageOf catches. A numeric read finds the attribute, evaluates its text as an
 * expression to a double, holds that against the target type and the caller's maximum, and
 * converts it. The messages are compared as text, so a change in their wording or number format
 * breaks these tests. The cases share nothing but the constant table.
 */
#include "basictools/CException.h"
#include "testkit/XmlDocument.h"
#include "testkit/ExceptionMessage.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using JuceVelmoraLib::DoubleConstants;
using XMLUtils::Node;

namespace
{
using Snippet = testkit::XmlSnippet;

using testkit::MessageOf;

// The string tests need just the inherited mDollarSyntax and mStringConstants, so the signal and
// slot lookups can answer null.
struct TestShared : JuceVelmoraLib::BasicShared
{
    JuceVelmoraLib::DeclarativeUI::Signals* GetSignalsOf(const std::string&) override { return nullptr; }
    JuceVelmoraLib::DeclarativeUI::Slots* GetSlotsOf(const std::string&) override { return nullptr; }
};

// The expected numbers below are worked out from these values: W / 2 + 4 gives 104 and W * 6 gives
// 1200. HALF has a fraction, so a float read must keep it and a bool read must not cut it to 0
// first.
const DoubleConstants kConstants {{"W", 200.0}, {"HALF", 0.5}};
} // namespace

// The element wins when both nodes hold the attribute, so width is 10 and not 20. The style
// answers after a miss on the element, as for height.
TEST(XMLUtilsLookupTests, ElementFirstThenFallbackCaseSensitive)
{
    const Snippet xml(R"(<knob width="10" x="1"/><style width="20" height="30"/>)");
    EXPECT_STREQ(XMLUtils::FindAttribute("width", xml.Element(), xml.Style())->value(), "10");
    EXPECT_STREQ(XMLUtils::FindAttribute("height", xml.Element(), xml.Style())->value(), "30");
    // Names must match in case and in full length: neither "Width" nor the shortened "widt" finds
    // width.
    EXPECT_EQ(XMLUtils::FindAttribute("Width", xml.Element(), xml.Style()), nullptr);
    // A null style is allowed next to an element; a miss then gives null instead of an exception.
    EXPECT_EQ(XMLUtils::FindAttribute("height", xml.Element(), nullptr), nullptr);
    EXPECT_EQ(XMLUtils::FindAttribute("widt", xml.Element(), xml.Style()), nullptr);
    // An empty name gives the first attribute.
    EXPECT_STREQ(XMLUtils::FindAttribute("", xml.Element(), xml.Style())->name(), "width");
    // An element without attributes has no first one to give, so the empty name goes on to the
    // style and finds height.
    const Snippet bare(R"(<knob/><style height="30"/>)");
    EXPECT_STREQ(XMLUtils::FindAttribute("", bare.Element(), bare.Style())->name(), "height");

    // Two null nodes are an error and not a miss. The message gives the name that was searched
    // for, so the prefixed form reports hover-colour.
    EXPECT_EQ(MessageOf([] { XMLUtils::FindAttribute("width", nullptr, nullptr); }),
              "Node null when accessing to attribute width");
    EXPECT_EQ(MessageOf([] { XMLUtils::FindPrefixedAttribute("colour", "hover-", nullptr, nullptr); }),
              "Node null when accessing to attribute hover-colour");
}

// The prefix is put in front of the name before the lookup, so "colour" with "hover-" finds
// hover-colour, and the style serves as fallback in the same way.
TEST(XMLUtilsLookupTests, PrefixedAttributes)
{
    const Snippet xml(R"(<button hover-colour="1"/><style disable-alpha="0.5"/>)");
    EXPECT_STREQ(XMLUtils::FindPrefixedAttribute("colour", "hover-", xml.Element(), xml.Style())->value(), "1");
    EXPECT_TRUE(XMLUtils::HasAttributeWithPrefix("hover-", xml.Element(), xml.Style()));
    EXPECT_TRUE(XMLUtils::HasAttributeWithPrefix("disable-", xml.Element(), xml.Style()));
    // A null element is accepted here as long as the style is given.
    EXPECT_TRUE(XMLUtils::HasAttributeWithPrefix("disable-", nullptr, xml.Style()));
    EXPECT_FALSE(XMLUtils::HasAttributeWithPrefix("down-", xml.Element(), xml.Style()));
    EXPECT_EQ(XMLUtils::GetPrefixedOptionalValueWithMax<float>("alpha", "disable-", xml.Element(), xml.Style(),
                                                               kConstants, 1.0f),
              0.5f);
    // The element has an attribute with the hover- prefix, but not hover-alpha, so the result is
    // an empty optional.
    EXPECT_FALSE(XMLUtils::GetPrefixedOptionalValueWithMax<double>("alpha", "hover-", xml.Element(), xml.Style(),
                                                                   kConstants, 1.0));
    // A value above the maximum is named without the prefix.
    const Snippet big(R"(<knob bg-w="150" hover-text-fitted-max-lines="3000000000"/>)");
    // bg-w holds 150 against a maximum of 100. The message says w, while the message for two null
    // nodes keeps the prefix.
    EXPECT_EQ(MessageOf([&] {
                  XMLUtils::GetPrefixedOptionalValueWithMax<float>("w", "bg-", big.Element(), nullptr, kConstants,
                                                                   100.0f);
              }),
              "attribute w too big: 150.000000 (max 100.000000)");
    // 3000000000 does not fit an int, so it is printed as the evaluated double with six decimals,
    // next to a maximum printed as an int.
    EXPECT_EQ(MessageOf([&] {
                  XMLUtils::GetPrefixedOptionalValueWithMax<int>("text-fitted-max-lines", "hover-", big.Element(),
                                                                 nullptr, kConstants, 2147483647);
              }),
              "attribute text-fitted-max-lines too big: 3000000000.000000 (max 2147483647)");
}

// The same evaluated double is read as several types, which shows what each conversion does with
// fractions, signs and NaN.
TEST(XMLUtilsNumberTests, ExpressionsOverConstantsConvertedToTheType)
{
    const Snippet xml(R"(<knob w="W / 2 + 4" a="10/4" b="-1.5" c="2.9" d="-2.9" e="HALF" f="-1" g="0/0"/><s/>)");
    const Node* e = xml.Element();
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<int>("w", e, nullptr, 0, kConstants, 1000), 104);
    // The division is done in double, so 10/4 is 2.5, and the conversion to int then cuts towards
    // zero: 2.5 gives 2, -1.5 gives -1 and -2.9 gives -2. Rounding down would give -2 and -3 for
    // the negative ones.
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<int>("a", e, nullptr, 0, kConstants, 1000), 2);
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<int>("b", e, nullptr, 0, kConstants, 1000), -1);
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<int>("c", e, nullptr, 0, kConstants, 1000), 2);
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<int>("d", e, nullptr, 0, kConstants, 1000), -2);
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<float>("e", e, nullptr, 0.0f, kConstants, 1.0f), 0.5f);
    // Read as a double, the same 10/4 keeps its fraction.
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<double>("a", e, nullptr, 0.0, kConstants, 10.0), 2.5);
    // HALF is 0.5, which is not zero and so reads as true; going through an int first would give 0
    // and false.
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<bool>("e", e, nullptr, false, kConstants, true), true);
    // Not zero reads as true; a NaN reads as false.
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<bool>("g", e, nullptr, true, kConstants, true), false);
    // Unsigned types take negative values modulo 2^N.
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<std::size_t>("f", e, nullptr, 0, kConstants,
                                                                 std::numeric_limits<std::size_t>::max()),
              std::numeric_limits<std::size_t>::max());
    // The maximum is held against the wrapped value: -1 becomes 2^32 - 1, which equals the maximum
    // and passes.
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<unsigned>("f", e, nullptr, 0u, kConstants, 0xFFFFFFFFu),
              0xFFFFFFFFu);
    // For eight bits, -1 becomes 256 - 1 = 255.
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<std::uint8_t>("f", e, nullptr, 0, kConstants, 255), 255);
    // A NaN cannot be read as an integer.
    EXPECT_EQ(MessageOf([&] { XMLUtils::GetOptionalAttributeWithMax<int>("g", e, nullptr, 7, kConstants, 100); }),
              "attribute g too big: -nan (max 100)");
    // The default of 7 does not stand in for a NaN: the attribute is present, so the read throws,
    // for unsigned types as for signed ones.
    EXPECT_EQ(
        MessageOf([&] { XMLUtils::GetOptionalAttributeWithMax<unsigned>("g", e, nullptr, 7u, kConstants, 100u); }),
        "attribute g too big: -nan (max 100)");
}

// Calls the conversion alone, with no maximum and no refusal, so values out of range come back as
// a limit of the type or, for negative values read as unsigned, wrapped.
TEST(XMLUtilsNumberTests, ConversionSaturatesOutsideTheTypeRange)
{
    EXPECT_EQ(XMLUtils::ConvertEvaluatedValue<int>(1e11), std::numeric_limits<int>::max());
    EXPECT_EQ(XMLUtils::ConvertEvaluatedValue<int>(-1e11), std::numeric_limits<int>::min());
    EXPECT_EQ(XMLUtils::ConvertEvaluatedValue<std::int64_t>(1e30), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(XMLUtils::ConvertEvaluatedValue<unsigned>(1e11), std::numeric_limits<unsigned>::max());
    // The two ends differ for unsigned types: 300 stops at 255 instead of wrapping to 44, while -2
    // wraps to 256 - 2 = 254.
    EXPECT_EQ(XMLUtils::ConvertEvaluatedValue<std::uint8_t>(300.0), 255);
    EXPECT_EQ(XMLUtils::ConvertEvaluatedValue<std::uint8_t>(-2.0), 254);
    EXPECT_EQ(XMLUtils::ConvertEvaluatedValue<std::size_t>(1e30), std::numeric_limits<std::size_t>::max());
    // 1.5 * 2^63 lies above the largest signed 64-bit value but below 2^64, so it must come out
    // exact. A conversion by way of std::int64_t could not hold it.
    EXPECT_EQ(XMLUtils::ConvertEvaluatedValue<std::size_t>(9223372036854775808.0 * 1.5), 13835058055282163712ull);
    // A double too large for float becomes infinity, not the largest finite float.
    EXPECT_EQ(XMLUtils::ConvertEvaluatedValue<float>(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(XMLUtils::ConvertEvaluatedValue<int>(std::numeric_limits<double>::infinity()),
              std::numeric_limits<int>::max());
}

// The limit applies to values read from the XML and not to the caller's default.
TEST(XMLUtilsNumberTests, MaximumIsInclusiveAndDefaultsAreNotChecked)
{
    const Snippet xml(R"(<knob at="100" above="101" huge="100000000000" d="1200" f="2.5"/>)");
    const Node* e = xml.Element();
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<int>("at", e, nullptr, 0, kConstants, 100), 100);
    // 101 fits an int, so it is printed as one, without decimals.
    EXPECT_EQ(MessageOf([&] { XMLUtils::GetOptionalAttributeWithMax<int>("above", e, nullptr, 0, kConstants, 100); }),
              "attribute above too big: 101 (max 100)");
    // 100000000000 does not fit an int, so the message shows the evaluated double. Printing the
    // converted value would show 2147483647, which is not what the XML says.
    EXPECT_EQ(MessageOf([&] { XMLUtils::GetOptionalAttributeWithMax<int>("huge", e, nullptr, 0, kConstants, 100); }),
              "attribute huge too big: 100000000000.000000 (max 100)");
    EXPECT_EQ(
        MessageOf([&] { XMLUtils::GetOptionalAttributeWithMax<unsigned>("huge", e, nullptr, 0u, kConstants, 100u); }),
        "attribute huge too big: 100000000000.000000 (max 100)");
    // The value type is not spelled out here: it follows from the double arguments, and the
    // maximum is therefore printed with six decimals too.
    EXPECT_EQ(MessageOf([&] { XMLUtils::GetAttributeWithMax("d", e, nullptr, 0.0, kConstants, 1000.0); }),
              "attribute d too big: 1200.000000 (max 1000.000000)");
    EXPECT_EQ(MessageOf([&] { XMLUtils::GetOptionalAttributeWithMax<float>("f", e, nullptr, 0.0f, kConstants, 2.0f); }),
              "attribute f too big: 2.500000 (max 2.000000)");
    // The default of 5000 comes back unchanged although the maximum is 100.
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<int>("missing", e, nullptr, 5000, kConstants, 100), 5000);
}

// Values the target type cannot hold are refused before the conversion, printed as evaluated.
TEST(XMLUtilsNumberTests, ValuesOutsideTheTypeAreRefusedBeforeConversion)
{
    // In these expressions ^ is a power, so 10^20 is 1 followed by twenty zeros. The negative
    // powers are in brackets so that the minus applies to the whole power.
    const Snippet xml(R"xml(<knob tooltip-delay-ms="10^20" low="-(10^20)" edge="-2147483648.9" top="2147483647.9"
        i64="2^63" i64min="-(2^63)" big="2^64" byte="256" wrap="-1" f="10^39"/>)xml");
    const Node* e = xml.Element();
    const int intMax = std::numeric_limits<int>::max();
    EXPECT_EQ(MessageOf([&] {
                  XMLUtils::GetOptionalAttributeWithMax<int>("tooltip-delay-ms", e, nullptr, 0, kConstants, intMax);
              }),
              "attribute tooltip-delay-ms too big: 100000000000000000000.000000 (max 2147483647)");
    // A value below the range of int gets the same "too big" message, even though it is less than
    // the maximum of 10. Without the refusal it would turn into the smallest int and pass.
    EXPECT_EQ(MessageOf([&] { XMLUtils::GetOptionalAttributeWithMax<int>("low", e, nullptr, 0, kConstants, 10); }),
              "attribute low too big: -100000000000000000000.000000 (max 10)");
    EXPECT_EQ(
        MessageOf([&] { XMLUtils::GetRequiredAttributeWithMax<int>("low", e, nullptr, kConstants, "knob1", 10); }),
        "knob1: attribute low too big: -100000000000000000000.000000 (max 10)");
    // What counts is the value after its fraction is cut: -2147483648.9 becomes -2147483648, the
    // smallest int, and 2147483647.9 becomes the largest, so both are accepted.
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<int>("edge", e, nullptr, 0, kConstants, 10),
              std::numeric_limits<int>::min());
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<int>("top", e, nullptr, 0, kConstants, intMax), intMax);
    // 2^63 is one above the largest std::int64_t. That limit has no exact double and rounds up to
    // 2^63, so a plain comparison of doubles would find the two equal and let the value through.
    EXPECT_EQ(MessageOf([&] {
                  XMLUtils::GetRequiredAttributeWithMax<std::int64_t>("i64", e, nullptr, kConstants, "k",
                                                                      std::numeric_limits<std::int64_t>::max());
              }),
              "k: attribute i64 too big: 9223372036854775808.000000 (max 9223372036854775807)");
    // -(2^63) is the smallest std::int64_t and has an exact double, so the lower end itself is
    // accepted.
    EXPECT_EQ(XMLUtils::GetRequiredAttributeWithMax<std::int64_t>("i64min", e, nullptr, kConstants, "k", 0),
              std::numeric_limits<std::int64_t>::min());
    // The same edge for unsigned 64-bit values: 2^64 is one above the largest std::size_t, whose
    // nearest double is 2^64 itself.
    EXPECT_EQ(MessageOf([&] {
                  XMLUtils::GetOptionalAttributeWithMax<std::size_t>("big", e, nullptr, 0, kConstants,
                                                                     std::numeric_limits<std::size_t>::max());
              }),
              "attribute big too big: 18446744073709551616.000000 (max 18446744073709551615)");
    // 256 is refused although the conversion alone would turn it into 255, which is within the
    // maximum.
    EXPECT_EQ(
        MessageOf([&] { XMLUtils::GetOptionalAttributeWithMax<std::uint8_t>("byte", e, nullptr, 0, kConstants, 255); }),
        "attribute byte too big: 256.000000 (max 255)");
    // Negative values are not refused for unsigned types: -1 wraps to 255 and passes the inclusive
    // maximum.
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<std::uint8_t>("wrap", e, nullptr, 0, kConstants, 255), 255);
    // 10^39 is beyond the largest float, about 3.4 * 10^38, but fits a double. It has no exact
    // double, so its printed digits are left out of the comparison and the start and end of the
    // message are checked.
    const std::string floatMessage = MessageOf([&] {
        XMLUtils::GetOptionalAttributeWithMax<float>("f", e, nullptr, 0.0f, kConstants,
                                                     std::numeric_limits<float>::max());
    });
    EXPECT_EQ(floatMessage.rfind("attribute f too big: ", 0), 0u) << floatMessage;
    EXPECT_NE(floatMessage.find(".000000 (max 340282346638528859811704183484516925440.000000)"), std::string::npos)
        << floatMessage;
}

// The required forms take no default. They put the caller's context in front of their own
// messages, so a missing attribute and a value above the maximum both name the widget.
TEST(XMLUtilsNumberTests, RequiredFormsNameTheContext)
{
    const Snippet xml(R"(<knob at="100" above="101" d="W * 6"/>)");
    const Node* e = xml.Element();
    EXPECT_EQ(XMLUtils::GetRequiredAttributeWithMax<int>("at", e, nullptr, kConstants, "knob1", 100), 100);
    EXPECT_EQ(
        MessageOf([&] { XMLUtils::GetRequiredAttributeWithMax<int>("above", e, nullptr, kConstants, "knob1", 100); }),
        "knob1: attribute above too big: 101 (max 100)");
    // With an empty context this message still starts with the ": " separator.
    EXPECT_EQ(MessageOf([&] { XMLUtils::GetRequiredAttributeWithMax<int>("above", e, nullptr, kConstants, "", 100); }),
              ": attribute above too big: 101 (max 100)");
    EXPECT_EQ(
        MessageOf([&] { XMLUtils::GetRequiredAttributeWithMax<double>("gone", e, nullptr, kConstants, "knob1", 1.0); }),
        "knob1: Attribute (gone) required not defined");
    // The message for a missing attribute drops the separator when the context is empty, unlike
    // the one for a value above the maximum.
    EXPECT_EQ(
        MessageOf([&] { XMLUtils::GetRequiredAttributeWithMax<float>("gone", e, nullptr, kConstants, "", 1.0f); }),
        "Attribute (gone) required not defined");
    // W * 6 is 200 * 6 = 1200, below the maximum of 5000.
    EXPECT_EQ(XMLUtils::GetRequiredAttributeWithMax<std::int64_t>("d", e, nullptr, kConstants, "k", 5000), 1200);
    EXPECT_EQ(XMLUtils::GetRequiredAttributeWithMax<std::size_t>("d", e, nullptr, kConstants, "k", 5000), 1200u);
    // The form without constants evaluates over an empty table.
    EXPECT_EQ(XMLUtils::GetRequiredAttributeWithMax<int>("at", e, nullptr, "k", 100), 100);
    // W is in kConstants, but this form is not given that table, so the name is unknown. The
    // comparison covers the start of the message and leaves out the expression text after it.
    EXPECT_EQ(MessageOf([&] {
                  XMLUtils::GetRequiredAttributeWithMax<int>("d", e, nullptr, "k", 100);
              }).rfind("Unknown constant: W in expression:\n", 0),
              0u);
}

// Covers the variants that differ in how they report a missing attribute: a default, an empty
// optional, or false with the out argument left alone.
TEST(XMLUtilsNumberTests, OptionalValueAndOutArgumentForms)
{
    const Snippet xml(R"(<rootnode syntax_version="2" x="3"/><style y="W"/>)");
    const Node* e = xml.Element();
    // Without a constant table the fourth argument is the default and the fifth the maximum.
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<int>("syntax_version", e, nullptr, 1, 2147483647), 2);
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<unsigned>("x", e, nullptr, 0u, 10u), 3u);
    EXPECT_EQ(XMLUtils::GetOptionalAttributeWithMax<float>("none", e, nullptr, 1.5f, 10.0f), 1.5f);
    // Gives the evaluated double itself, with no maximum and no conversion, or an empty optional
    // when the attribute is missing.
    EXPECT_EQ(XMLUtils::EvaluateAttributeExpression("x", e, nullptr), std::optional<double>(3.0));
    EXPECT_FALSE(XMLUtils::EvaluateAttributeExpression("none", e, nullptr));

    // y is found on the style, and its text W evaluates to 200.
    EXPECT_EQ(XMLUtils::GetOptionalValueWithMax<int>("y", e, xml.Style(), kConstants, 1000), std::optional<int>(200));
    EXPECT_FALSE(XMLUtils::GetOptionalValueWithMax<float>("z", e, xml.Style(), kConstants, 1.0f));

    int value = -5;
    // On a miss the variable keeps what it held, so a caller can load its default first; the
    // return value tells whether it was written.
    EXPECT_FALSE(XMLUtils::ReadOptionalAttributeWithMax("z", e, xml.Style(), value, kConstants, 10));
    EXPECT_EQ(value, -5);
    EXPECT_TRUE(XMLUtils::ReadOptionalAttributeWithMax("x", e, xml.Style(), value, kConstants, 10));
    EXPECT_EQ(value, 3);
}

// Errors from the expression evaluator come through unchanged, with neither the attribute name nor
// a context added. They repeat the expression and put a caret under the place of the error.
TEST(XMLUtilsNumberTests, EvaluatorErrorsPassThrough)
{
    const Snippet xml(R"(<knob empty="" bad="W +" unknown="Q * 2"/>)");
    const Node* e = xml.Element();
    // An empty attribute is present, not missing, so its text is evaluated and fails instead of
    // giving the default of 0.
    EXPECT_EQ(MessageOf([&] { XMLUtils::GetOptionalAttributeWithMax<int>("empty", e, nullptr, 0, kConstants, 9); }),
              "Unexpected end in expression:\n\n^\n");
    // The caret stands after three blanks, just past the end of "W +", where the right operand was
    // expected.
    EXPECT_EQ(MessageOf([&] { XMLUtils::GetOptionalAttributeWithMax<int>("bad", e, nullptr, 0, kConstants, 9); }),
              "Unexpected end in expression:\nW +\n   ^\n");
    EXPECT_EQ(MessageOf([&] { XMLUtils::GetOptionalAttributeWithMax<int>("unknown", e, nullptr, 0, kConstants, 9); }),
              "Unknown constant: Q in expression:\nQ * 2\n^\n");
}

// Compares the raw readers with those that apply string constants, in both syntaxes: ${NAME} parts
// inside a text, or the whole value taken as a constant's name.
TEST(XMLUtilsTextTests, RawAndResolvedStrings)
{
    const Snippet xml(R"(<label text="${TITLE} v${VER}" plain="TITLE" odd="${NOPE}"/><style font="FONT"/>)");
    const Node* e = xml.Element();
    TestShared dollar;
    dollar.mDollarSyntax = true;
    dollar.mStringConstants = {{"TITLE", "Zorvek"}, {"VER", "3"}, {"FONT", "Sans"}};
    // Holds the same constants but leaves mDollarSyntax as it is by default, which the results
    // below show to be the whole-value syntax.
    TestShared bare;
    bare.mStringConstants = dollar.mStringConstants;

    // The raw readers return the attribute text as written, ${...} included.
    EXPECT_EQ(XMLUtils::GetRequiredAttribute("text", e, xml.Style(), "label"), "${TITLE} v${VER}");
    EXPECT_EQ(XMLUtils::GetOptionalAttribute("none", e, xml.Style(), "dflt"), "dflt");
    EXPECT_EQ(MessageOf([&] { XMLUtils::GetRequiredAttribute("none", e, xml.Style(), "label"); }),
              "label: Attribute (none) required not defined");

    EXPECT_EQ(XMLUtils::GetRequiredStringAttribute(dollar, "text", e, xml.Style(), "label"), "Zorvek v3");
    // With the dollar syntax a plain TITLE is ordinary text; without it the same value is looked
    // up and gives Zorvek.
    EXPECT_EQ(XMLUtils::GetRequiredStringAttribute(dollar, "plain", e, xml.Style(), "label"), "TITLE");
    EXPECT_EQ(XMLUtils::GetRequiredStringAttribute(bare, "plain", e, xml.Style(), "label"), "Zorvek");
    EXPECT_EQ(XMLUtils::GetRequiredStringAttribute(bare, "font", e, xml.Style(), "label"), "Sans");
    // An unknown constant throws in the strict form, while the lenient form returns the text with
    // ${NOPE} still in it.
    EXPECT_EQ(MessageOf([&] { XMLUtils::GetRequiredStringAttribute(dollar, "odd", e, nullptr, ""); }),
              "In string \"${NOPE}\", constant not found: NOPE");
    EXPECT_EQ(XMLUtils::GetRequiredStringAttributeLenient(dollar, "odd", e, nullptr, ""), "${NOPE}");
    // A missing optional string returns its default without constants applied.
    EXPECT_EQ(XMLUtils::GetOptionalStringAttribute(bare, "none", e, nullptr, "TITLE"), "TITLE");
    EXPECT_EQ(XMLUtils::GetOptionalStringAttribute(bare, "plain", e, nullptr, "x"), "Zorvek");
}

// The file and line passed in are those of the calling code, and they end up in the exception text
// so that the error points there.
TEST(XMLUtilsTextTests, CheckRequiredAttributeLocatesTheCaller)
{
    try
    {
        XMLUtils::CheckRequiredAttribute(nullptr, "Caller.cpp", 77, "id", "param");
        // Reached when nothing was thrown; without it the test would pass in that case.
        FAIL() << "no exception";
    }
    catch (const Velmora::CException& e)
    {
        // what() is read directly because the location at its end is part of the check.
        EXPECT_STREQ(e.what(), "param: Attribute (id) required not defined(Caller.cpp:77)");
    }
    const Snippet xml(R"(<p id="1"/>)");
    EXPECT_NO_THROW(
        XMLUtils::CheckRequiredAttribute(xml.Element()->first_attribute(), "Caller.cpp", 77, "id", "param"));
}

// Booleans can be literals or numeric constants, the latter written as ${NAME} or as a bare name.
TEST(XMLUtilsBoolTests, BooleanAttributes)
{
    const Snippet xml(R"(<b t="true" f="0" flag="${FLAG}" bare="FLAG" two="${TWO}" upper="TRUE" neg="NEG"/>)");
    const Node* e = xml.Element();
    // The numbers act as if rounded to the nearest integer: 0.6 counts as 1 and is true, -0.4
    // counts as 0 and is false, and 2.0 is neither and is refused.
    const DoubleConstants numbers {{"FLAG", 0.6}, {"TWO", 2.0}, {"NEG", -0.4}};
    EXPECT_TRUE(XMLUtils::GetOptionalBoolAttribute("t", e, nullptr, false));
    EXPECT_FALSE(XMLUtils::GetOptionalBoolAttribute("f", e, nullptr, true, numbers));
    EXPECT_TRUE(XMLUtils::GetOptionalBoolAttribute("none", e, nullptr, true, numbers));
    EXPECT_TRUE(XMLUtils::GetOptionalBoolAttribute("flag", e, nullptr, false, numbers));
    EXPECT_TRUE(XMLUtils::GetOptionalBoolAttribute("bare", e, nullptr, false, numbers));
    EXPECT_FALSE(XMLUtils::GetOptionalBoolAttribute("neg", e, nullptr, true, numbers));
    EXPECT_EQ(MessageOf([&] {
                  XMLUtils::GetOptionalBoolAttribute("two", e, nullptr, false, numbers);
              }).rfind("Invalid argument for attribute ", 0),
              0u);
    // The literals are case sensitive: "TRUE" is not taken as true, and the default does not
    // replace a value that cannot be read.
    EXPECT_EQ(MessageOf([&] {
                  XMLUtils::GetOptionalBoolAttribute("upper", e, nullptr, false);
              }).rfind("Invalid argument for attribute ", 0),
              0u);
}

// Here a value can also go through string constants, with the last argument choosing the syntax.
TEST(XMLUtilsBoolTests, AttributeToBoolWithBothTables)
{
    const Snippet xml(R"(<b flag="${FLAG}" two="${TWO}" s="${ON}" v1="ONOFF" unknown="${NOPE}"/>)");
    const Node* e = xml.Element();
    const DoubleConstants numbers {{"FLAG", 0.6}, {"TWO", 2.0}, {"N", 1.0}};
    const JuceVelmoraLib::StringConstants strings {{"ON", "true"}, {"ONOFF", "${N}"}};
    // A ${...} name from the number table works in both syntaxes, and so does the refusal of 2.0.
    for (const bool dollar : {false, true})
    {
        EXPECT_TRUE(xml_tools::AttributeToBool(e->first_attribute("flag"), "b", numbers, strings, dollar));
        EXPECT_EQ(MessageOf([&] {
                      xml_tools::AttributeToBool(e->first_attribute("two"), "b", numbers, strings, dollar);
                  }).rfind("Invalid argument for attribute ", 0),
                  0u);
    }
    // ${ON} is replaced by its string constant, and the resulting text "true" is then read as a
    // literal.
    EXPECT_TRUE(xml_tools::AttributeToBool(e->first_attribute("s"), "b", numbers, strings, true));
    // Version 1: the whole value names a string constant whose text names a double constant.
    EXPECT_TRUE(xml_tools::AttributeToBool(e->first_attribute("v1"), "b", numbers, strings, false));
    // An unknown name gives the message for an invalid boolean, not the "constant not found" text
    // of the string readers.
    EXPECT_EQ(MessageOf([&] {
                  xml_tools::AttributeToBool(e->first_attribute("unknown"), "b", numbers, strings, true);
              }).rfind("Invalid argument for attribute ", 0),
              0u);
    // There is no default in this form, so a null attribute throws and the message names the node.
    EXPECT_EQ(MessageOf([&] { xml_tools::AttributeToBool(nullptr, "knob", numbers, strings, true); }),
              "Attribute empty for node knob");
}
