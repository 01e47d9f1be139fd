/*
 * Tests AttributeValue, a value that holds a bool, a signed or unsigned integer, a double, a text
 * it owns, a text it refers to, or a colour. Conversions are tabulated as small functions; a
 * helper runs one and reduces the result to an outcome and a message, which the row then compares.
 * The implicit and Get conversions accept numbers that fit and refuse text for numbers, while the
 * To conversions also parse text. Other tests cover equality, the lifetime of referenced texts and
 * independence from the locale.
 */
#include "jucevelmoralib/src/Attributes/AttributeValue.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

using JuceVelmoraLib::AttributeType;
using JuceVelmoraLib::AttributeValue;

namespace
{
// The two failures are kept apart because they mean different things: the kind can't be converted
// at all, or the number doesn't fit the target.
enum class Outcome
{
    Ok,
    Invalid,
    OutOfRange
};

struct Thrown
{
    Outcome outcome = Outcome::Ok;
    std::string message;
};

// Handles just the two exception types the conversions are expected to use. Another type passes
// through and fails the test in the framework. With no exception the default result, Ok with an
// empty message, is returned.
Thrown Attempt(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::out_of_range& e)
    {
        return {Outcome::OutOfRange, e.what()};
    }
    catch (const std::invalid_argument& e)
    {
        return {Outcome::Invalid, e.what()};
    }
    return {};
}

// printf "%f" in the C locale.
std::string Printed(double value)
{
    // The largest double prints as 309 digits, a point and six decimals, so with a sign and the
    // terminator 318 characters are enough.
    char buffer[400];
    std::snprintf(buffer, sizeof(buffer), "%f", value);
    return buffer;
}

// These live at namespace scope because RefTo keeps a reference: the text has to outlive the
// value, and lambdas without a capture can still name it.
const std::string kAbc = "abc";
const std::string kOne = "1";
} // namespace

TEST(AttributeValue, ConstructionPicksTheKindFromTheArgumentType)
{
    const std::string text = "t";
    struct Case
    {
        AttributeValue value;
        std::size_t index;
        AttributeType type;
    };
    // The index tells an owned text (4) from a referenced one (5), though both report the type
    // String. A literal must become a text and not a bool, to which a pointer would otherwise
    // convert. Small integer types are widened by signedness, so a uint8_t of 200 lands with the
    // unsigned values and a short of -3 with the signed ones.
    const Case cases[] = {
        {AttributeValue(true), 0, AttributeType::Bool},
        {AttributeValue(-3), 1, AttributeType::Int},
        {AttributeValue(short {-3}), 1, AttributeType::Int},
        {AttributeValue(3u), 2, AttributeType::Unsigned},
        {AttributeValue(std::uint8_t {200}), 2, AttributeType::Unsigned},
        {AttributeValue(1.5f), 3, AttributeType::Double},
        {AttributeValue(1.5), 3, AttributeType::Double},
        {AttributeValue(std::string("t")), 4, AttributeType::String},
        {AttributeValue("t"), 4, AttributeType::String},
        {AttributeValue::RefTo(text), 5, AttributeType::String},
        {AttributeValue(juce::Colours::red), 6, AttributeType::Colour},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.value.GetIndex(), c.index);
        EXPECT_EQ(c.value.GetType(), c.type);
    }
    EXPECT_EQ(AttributeValue(-3).GetInt64(), -3);
    EXPECT_EQ(AttributeValue(std::uint8_t {200}).GetUInt64(), 200u);
}

// Each row: the conversion, the value, and either its result or the exception and exact message.
TEST(AttributeValue, ConversionsAcceptTheLosslessCasesAndRefuseTheRestWithTheirMessages)
{
    // Powers of two are exact as doubles, so these are the first values past the int64 and uint64
    // ranges, with no rounding to blur the limit.
    const double two63 = 9223372036854775808.0;
    const double two64 = 18446744073709551616.0;
    // The largest finite float, written as a double; it has to pass the range check and come back
    // unchanged.
    const double floatMax = 3.4028234663852886e38;
    struct Case
    {
        const char* what;
        // Results are brought to double so that one table can hold conversions to different types.
        // A string read returns its size merely to fit this shape, since those rows are expected
        // to throw.
        std::function<double()> read;
        Outcome outcome;
        double result;
        std::string message;
    };
    // Fractions are cut towards zero, so -1.5 gives -1 as int64. The ranges are not symmetric:
    // -2^63 fits an int64 while 2^63 doesn't. NaN fits no integer or float, yet reads as false.
    // The 2^63-1 row compares doubles, where both sides round to 2^63, so it shows that the value
    // is accepted and not its last digit. Messages print doubles with six decimals and colours as
    // eight hex digits. Reading a text with ToFloat gives the message for double, and a colour
    // read as unsigned gives the one for int.
    const Case cases[] = {
        {"bool true as double", [] { return AttributeValue(true).GetDouble(); }, Outcome::Ok, 1.0, ""},
        {"bool as int64", [] { return double(AttributeValue(true).GetInt64()); }, Outcome::Ok, 1, ""},
        {"int as bool", [] { return double(AttributeValue(-7).GetBool()); }, Outcome::Ok, 1, ""},
        {"double 0.1 as bool", [] { return double(AttributeValue(0.1).GetBool()); }, Outcome::Ok, 1, ""},
        {"double -0.0 as bool", [] { return double(AttributeValue(-0.0).GetBool()); }, Outcome::Ok, 0, ""},
        {"NaN as bool", [] { return double(AttributeValue(std::nan("")).GetBool()); }, Outcome::Ok, 0, ""},
        {"unsigned 2^63 as int64",
         [] { return double(AttributeValue(std::uint64_t {9223372036854775808ull}).GetInt64()); }, Outcome::OutOfRange,
         0, "Attribute value '9223372036854775808' doesn't fit in an int64."},
        {"unsigned 2^63-1 as int64",
         [] { return double(AttributeValue(std::uint64_t {9223372036854775807ull}).GetInt64()); }, Outcome::Ok,
         9223372036854775807.0, ""},
        {"signed -1 as uint64", [] { return double(AttributeValue(-1).GetUInt64()); }, Outcome::OutOfRange, 0,
         "Attribute value '-1' doesn't fit in an uint64."},
        {"double -1.5 as int64", [] { return double(AttributeValue(-1.5).GetInt64()); }, Outcome::Ok, -1, ""},
        {"double 1.9 as int64", [] { return double(AttributeValue(1.9).GetInt64()); }, Outcome::Ok, 1, ""},
        {"double -1.5 as uint64", [] { return double(AttributeValue(-1.5).GetUInt64()); }, Outcome::OutOfRange, 0,
         "Attribute value '-1.500000' doesn't fit in an uint64."},
        {"double 2^63 as int64", [=] { return double(AttributeValue(two63).GetInt64()); }, Outcome::OutOfRange, 0,
         "Attribute value '9223372036854775808.000000' doesn't fit in an int64."},
        {"double -2^63 as int64", [=] { return double(AttributeValue(-two63).GetInt64()); }, Outcome::Ok, -two63, ""},
        {"double 2^64 as uint64", [=] { return double(AttributeValue(two64).GetUInt64()); }, Outcome::OutOfRange, 0,
         "Attribute value '18446744073709551616.000000' doesn't fit in an uint64."},
        {"NaN as int64", [] { return double(AttributeValue(std::nan("")).GetInt64()); }, Outcome::OutOfRange, 0,
         "Attribute value 'nan' doesn't fit in an int64."},
        {"signed 3e9 as int", [] { return double(AttributeValue(std::int64_t {3000000000}).GetInt()); },
         Outcome::OutOfRange, 0, "Attribute value '3000000000' doesn't fit in an int."},
        {"signed 3e9 as int64", [] { return double(AttributeValue(std::int64_t {3000000000}).GetInt64()); },
         Outcome::Ok, 3e9, ""},
        {"int min as int", [] { return double(AttributeValue(-2147483648.0).GetInt()); }, Outcome::Ok, -2147483648.0,
         ""},
        {"unsigned 2^32 as unsigned",
         [] { return double(AttributeValue(std::uint64_t {4294967296ull}).GetUnsigned()); }, Outcome::OutOfRange, 0,
         "Attribute value '4294967296' doesn't fit in an unsigned."},
        {"double 1e39 as float", [] { return double(AttributeValue(1e39).ToFloat()); }, Outcome::OutOfRange, 0,
         "Attribute value '" + Printed(1e39) + "' doesn't fit in a float."},
        {"largest float as float", [=] { return double(AttributeValue(floatMax).ToFloat()); }, Outcome::Ok, floatMax,
         ""},
        {"NaN as float", [] { return double(AttributeValue(std::nan("")).ToFloat()); }, Outcome::OutOfRange, 0,
         "Attribute value 'nan' doesn't fit in a float."},
        {"bool as string", [] { return double(AttributeValue(true).GetString().size()); }, Outcome::Invalid, 0,
         "Number attribute '1' can't implicitly convert to string. Use ToString()."},
        {"double as string view", [] { return double(AttributeValue(2.5).GetStringView().size()); }, Outcome::Invalid,
         0, "Number attribute '2.500000' can't implicitly convert to string. Use ToString()."},
        {"colour as string", [] { return double(AttributeValue(juce::Colours::red).GetString().size()); },
         Outcome::Invalid, 0, "Colour attribute 'FFFF0000' can't implicitly convert to string. Use ToString()."},
        {"owned abc as bool", [] { return double(AttributeValue(std::string("abc")).GetBool()); }, Outcome::Invalid, 0,
         "std::string attribute 'abc' can't convert to bool."},
        {"colour as bool", [] { return double(AttributeValue(juce::Colours::red).GetBool()); }, Outcome::Invalid, 0,
         "Colour attribute 'FFFF0000' can't convert to bool"},
        {"owned 1 as int", [] { return double(AttributeValue(std::string("1")).GetInt()); }, Outcome::Invalid, 0,
         "std::string attribute '1' can't implicitly convert to int. Use ToInt()"},
        {"reference 1 as int", [] { return double(AttributeValue::RefTo(kOne).GetInt()); }, Outcome::Invalid, 0,
         "std::string attribute '1' can't implicitly convert to int. Use ToInt()"},
        {"text as unsigned", [] { return double(AttributeValue::RefTo(kAbc).GetUnsigned()); }, Outcome::Invalid, 0,
         "std::string attribute 'abc' can't implicitly convert to unsigned. Use ToUnsigned()"},
        {"text as double", [] { return AttributeValue::RefTo(kAbc).GetDouble(); }, Outcome::Invalid, 0,
         "std::string attribute 'abc' can't implicitly convert to double. Use ToDouble()"},
        {"text as float", [] { return double(AttributeValue::RefTo(kAbc).ToFloat()); }, Outcome::Invalid, 0,
         "std::string attribute 'abc' can't implicitly convert to double. Use ToDouble()"},
        {"black as int", [] { return double(AttributeValue(juce::Colours::black).GetInt()); }, Outcome::Invalid, 0,
         "Colour attribute 'FF000000' can't convert to int"},
        {"black as unsigned", [] { return double(AttributeValue(juce::Colours::black).GetUnsigned()); },
         Outcome::Invalid, 0, "Colour attribute 'FF000000' can't convert to int"},
        {"colour as double", [] { return AttributeValue(juce::Colours::black).GetDouble(); }, Outcome::Invalid, 0,
         "Colour attribute 'FF000000' can't convert to double"},
        {"number as colour", [] { return double(AttributeValue(-7).GetColour().getARGB()); }, Outcome::Invalid, 0,
         "Number attribute '-7' can't convert to juce::Colour."},
        {"text as colour", [] { return double(AttributeValue::RefTo(kAbc).GetColour().getARGB()); }, Outcome::Invalid,
         0, "std::string attribute 'abc' can't implicitly convert to Colour. Use ToColour()"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Stays 0 when the read throws, which is why the result is compared only for rows that
        // expect success.
        double result = 0;
        const Thrown thrown = Attempt([&] { result = c.read(); });
        // The message is added to the report, so an unexpected exception shows its reason.
        EXPECT_EQ(thrown.outcome, c.outcome) << thrown.message;
        EXPECT_EQ(thrown.message, c.message);
        if (c.outcome == Outcome::Ok)
        {
            EXPECT_EQ(result, c.result);
        }
    }
}

TEST(AttributeValue, ImplicitConversionsReadTheValueThroughTheNamedOnes)
{
    const std::string text = "xyz";
    const AttributeValue reference = AttributeValue::RefTo(text);
    // Binding to a const std::string& must reach the original text. Had the conversion made a
    // temporary, the address check below would fail.
    const std::string& read = reference;
    EXPECT_EQ(&read, &text);
    // The same rules as the named reads apply: 2.9 is cut to 2, and true becomes 1.0f.
    const int i = AttributeValue(2.9);
    const float f = AttributeValue(true);
    const juce::Colour c = AttributeValue(juce::Colours::blue);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(c, juce::Colours::blue);
    // Even the text "2" is refused, because parsing text has to be asked for with ToInt.
    EXPECT_THROW(static_cast<void>(static_cast<int>(AttributeValue(std::string("2")))), std::invalid_argument);
}

TEST(AttributeValue, EqualsReadsTheRightValueAsTheLeftKind)
{
    const std::string abc = "abc";
    // Texts are compared by content, whichever side owns its string.
    EXPECT_TRUE(AttributeValue(std::string("abc")).Equals(AttributeValue::RefTo(abc)));
    EXPECT_TRUE(AttributeValue::RefTo(abc).Equals(AttributeValue("abc")));
    EXPECT_FALSE(AttributeValue("abc").Equals(AttributeValue("abd")));
    // The right side is read as the left side's kind: true read as an integer is 1, and in the
    // next check 5 read as a bool is true.
    EXPECT_TRUE(AttributeValue(1).Equals(AttributeValue(true)));
    EXPECT_TRUE(AttributeValue(true).Equals(AttributeValue(5u)));
    EXPECT_TRUE(AttributeValue(2.0).Equals(AttributeValue(2)));
    // NaN differs from itself here too, as in plain floating-point comparison, so a change check
    // built on Equals would see a stored NaN as changed.
    EXPECT_FALSE(AttributeValue(std::nan("")).Equals(AttributeValue(std::nan(""))));
    EXPECT_TRUE(AttributeValue(juce::Colour(0x00FFFFFFu)).Equals(AttributeValue(juce::Colour(0x00FFFFFFu))));
    // Kinds that can't be converted make Equals throw instead of answering false, so a caller
    // comparing a colour with something else has to be ready for the exception.
    const Thrown thrown = Attempt(
        [] { static_cast<void>(AttributeValue(juce::Colours::red).Equals(AttributeValue(7))); });
    EXPECT_EQ(thrown.outcome, Outcome::Invalid);
    EXPECT_EQ(thrown.message, "Number attribute '7' can't convert to juce::Colour.");
}

TEST(AttributeValue, CopiesKeepOwnedTextsAndShareReferencedOnes)
{
    std::string text = "before";
    // Refers to the local string, while the value made from the same string two lines below owns a
    // copy of it.
    const AttributeValue reference = AttributeValue::RefTo(text);
    const AttributeValue referenceCopy = reference;
    AttributeValue owned = AttributeValue(text);
    const AttributeValue ownedCopy = owned;
    // Assigning in place keeps the string object, so references to it now show the new content.
    // The owned copy was taken earlier and keeps "before".
    text = "after";
    EXPECT_EQ(reference.GetString(), "after");
    EXPECT_EQ(referenceCopy.GetString(), "after");
    // Copying a reference gives another reference to the same string, not an owned text, so copies
    // depend on the string's lifetime as well.
    EXPECT_EQ(&referenceCopy.GetString(), &text);
    EXPECT_EQ(ownedCopy.GetString(), "before");

    // Assignment may change the kind. The earlier copy has a text of its own and isn't touched.
    owned = AttributeValue(4);
    EXPECT_EQ(owned.GetType(), AttributeType::Int);
    EXPECT_EQ(ownedCopy.GetString(), "before");
}

TEST(AttributeValue, ExplicitConversionsParseTextAndIgnoreTheLocale)
{
    // A null argument asks for the current locale without changing it.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale call may overwrite the text this pointer
    // refers to.
    const std::string saved = previous != nullptr ? previous : "C";
    // A decimal-comma locale, when the machine has one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");

    // Spaces around the number are accepted, while the refused cases below show that other
    // trailing characters are not.
    EXPECT_EQ(AttributeValue(" 42 ").ToInt(), 42);
    EXPECT_EQ(AttributeValue("-7").ToInt(), -7);
    EXPECT_EQ(AttributeValue("4294967295").ToUnsigned(), 4294967295u);
    EXPECT_EQ(AttributeValue("2.5").ToDouble(), 2.5);
    EXPECT_EQ(AttributeValue("1e3").ToDouble(), 1000.0);
    EXPECT_EQ(AttributeValue(2.5).ToDouble(), 2.5);
    EXPECT_EQ(AttributeValue(7).ToInt(), 7);
    // Eight digits carry alpha first, and six are opaque, so "0x102030" becomes 0xFF102030. Colour
    // names are accepted as well.
    EXPECT_EQ(AttributeValue("FF00FF00").ToColour(), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(AttributeValue("#00FFFFFF").ToColour(), juce::Colour(0x00FFFFFFu));
    EXPECT_EQ(AttributeValue("0x102030").ToColour(), juce::Colour(0xFF102030u));
    EXPECT_EQ(AttributeValue("red").ToColour(), juce::Colours::red);

    // The text is short, with a point as separator even under a decimal-comma locale, and not the
    // six decimals that the error messages use.
    EXPECT_EQ(AttributeValue(0.1).ToString(), "0.1");
    EXPECT_EQ(AttributeValue(-3).ToString(), "-3");
    EXPECT_EQ(AttributeValue(true).ToString(), "1");
    EXPECT_EQ(AttributeValue(juce::Colours::red).ToString(), "FFFF0000");
    EXPECT_EQ(AttributeValue("x y").ToString(), "x y");
    // Printing and parsing must give back the identical double, so the text has to carry enough
    // digits for a value such as 1/3, which six decimals would not.
    EXPECT_EQ(AttributeValue(AttributeValue(1.0 / 3.0).ToString()).ToDouble(), 1.0 / 3.0);

    struct Refused
    {
        std::function<void()> read;
        Outcome outcome;
    };
    // Text that isn't wholly a number is Invalid: an empty string, trailing letters, a fraction
    // for an integer, or a comma for a point. A well-formed number outside the target's range is
    // OutOfRange: 3000000000 exceeds int, the run of twenty nines exceeds 64 bits, and -1 is below
    // the unsigned range. A colour needs a valid digit count, so seven digits fail, and a number
    // isn't taken as a colour.
    const Refused refused[] = {
        {[] { static_cast<void>(AttributeValue("abc").ToInt()); }, Outcome::Invalid},
        {[] { static_cast<void>(AttributeValue("").ToInt()); }, Outcome::Invalid},
        {[] { static_cast<void>(AttributeValue("12x").ToInt()); }, Outcome::Invalid},
        {[] { static_cast<void>(AttributeValue("1.5").ToInt()); }, Outcome::Invalid},
        {[] { static_cast<void>(AttributeValue("2,5").ToDouble()); }, Outcome::Invalid},
        {[] { static_cast<void>(AttributeValue("3000000000").ToInt()); }, Outcome::OutOfRange},
        {[] { static_cast<void>(AttributeValue("99999999999999999999").ToInt()); }, Outcome::OutOfRange},
        {[] { static_cast<void>(AttributeValue("-1").ToUnsigned()); }, Outcome::OutOfRange},
        {[] { static_cast<void>(AttributeValue("FF00FF0").ToColour()); }, Outcome::Invalid},
        {[] { static_cast<void>(AttributeValue("GG00FF00").ToColour()); }, Outcome::Invalid},
        {[] { static_cast<void>(AttributeValue(3).ToColour()); }, Outcome::Invalid},
    };
    // Just the kind of failure is compared here; the wording of these messages is left open.
    for (const Refused& r : refused)
        EXPECT_EQ(Attempt(r.read).outcome, r.outcome);

    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // checks above are non-fatal, so a failed one still gets here.
    std::setlocale(LC_NUMERIC, saved.c_str());
}
