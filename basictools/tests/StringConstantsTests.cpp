/*
 * Checks three ways of putting constants into text: "${NAME}" references, bare names found inside
 * a text, and numeric constants written out as digits. Most tests read the shared table
 * kConstants, so a changed entry there shifts expected results in several places. Failing input is
 * checked by its exact message, which MessageOf returns for the call in the lambda.
 */
#include "basictools/CException.h"
#include "testkit/ExceptionMessage.h"
#include "basictools/StringConstants.h"

#include <gtest/gtest.h>

#include <functional>

using stlutils::StringConstantMap;

namespace
{
using testkit::MessageOf;

// The names overlap: A is the start of both AB and Ax, and the value of B is the x that completes
// Ax. LOOP holds a reference to itself.
const StringConstantMap kConstants {
    {"COLOR", "red"}, {"A", "1"}, {"AB", "2"}, {"Ax", "nested"}, {"B", "x"}, {"E", ""}, {"LOOP", "${LOOP}"},
};
} // namespace

TEST(ReplaceConstantsTests, TextsWithoutReferencesComeBackUnchanged)
{
    // A reference starts only where "$" is directly followed by "{". A lone "}" is therefore plain
    // text and no bracket mismatch.
    for (const char* text : {"", "plain", "a } b", "$ {x}", "cost $5", "{COLOR}"})
        EXPECT_EQ(stlutils::ReplaceConstants(text, kConstants), text);
}

TEST(ReplaceConstantsTests, ReferencesAreReplacedAndSurroundingTextKept)
{
    EXPECT_EQ(stlutils::ReplaceConstants("${COLOR}", kConstants), "red");
    // AB is looked up as one whole name, so the result is 1 then 2, with no partial match on A.
    EXPECT_EQ(stlutils::ReplaceConstants("${A}${AB}", kConstants), "12");
    EXPECT_EQ(stlutils::ReplaceConstants("<${COLOR}|${B}>", kConstants), "<red|x>");
    // Inserted values are not scanned again.
    EXPECT_EQ(stlutils::ReplaceConstants("${LOOP}!", kConstants), "${LOOP}!");
}

TEST(ReplaceConstantsTests, NestedReferencesResolveInsideOut)
{
    // ${B} gives x first, which completes the outer name to Ax, and Ax gives nested.
    EXPECT_EQ(stlutils::ReplaceConstants("${A${B}}", kConstants), "nested");
    EXPECT_EQ(stlutils::ReplaceConstants("[${A${E}}]", kConstants), "[1]");
    EXPECT_EQ(stlutils::ReplaceConstants("${${B}}", StringConstantMap {{"B", "x"}, {"x", "deep"}}), "deep");
}

TEST(ReplaceConstantsTests, ErrorsNameTheInputText)
{
    EXPECT_EQ(MessageOf([] { stlutils::ReplaceConstants("a ${MISSING} b", kConstants); }),
              "In string \"a ${MISSING} b\", constant not found: MISSING");
    EXPECT_EQ(MessageOf([] { stlutils::ReplaceConstants("x${}", kConstants); }),
              "In string \"x${}\", constant not found: ");
    EXPECT_EQ(MessageOf([] { stlutils::ReplaceConstants("${COLOR} and ${A", kConstants); }),
              "Brackets mismatch in string: ${COLOR} and ${A");
    // The single "}" closes the inner ${B}, which leaves the outer reference open.
    EXPECT_EQ(MessageOf([] { stlutils::ReplaceConstants("${A${B}", kConstants); }),
              "Brackets mismatch in string: ${A${B}");
}

TEST(ReplaceConstantsTests, LenientFormKeepsUnknownReferences)
{
    EXPECT_EQ(stlutils::ReplaceConstantsLenient("${MISSING}/${COLOR}", kConstants), "${MISSING}/red");
    // Q is unknown, so its reference stays as text. The outer name then cannot be found either,
    // and the whole input comes back.
    EXPECT_EQ(stlutils::ReplaceConstantsLenient("${A${Q}}", kConstants), "${A${Q}}");
    // Leniency covers unknown names only; an unclosed reference still throws.
    EXPECT_EQ(MessageOf([] { stlutils::ReplaceConstantsLenient("${A", kConstants); }),
              "Brackets mismatch in string: ${A");
}

TEST(ReplaceConstantsTests, DeepNestingThrowsInsteadOfOverflowingTheStack)
{
    // None of these references is closed, yet the depth error is the one reported, so the limit
    // must act before the end of the text is reached.
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "${";
    EXPECT_EQ(MessageOf([&] { stlutils::ReplaceConstants(text, kConstants); }), "Expression nested too deeply");

    // Nesting within the limit still works.
    StringConstantMap chain {{"v", "v"}};
    // The constant v has itself as value, so each of the 100 levels yields the name the next level
    // needs.
    std::string nested = "v";
    for (int i = 0; i < 100; ++i)
        nested = "${" + nested + "}";
    EXPECT_EQ(stlutils::ReplaceConstants(nested, chain), "v");
}

TEST(ResolveConstantTests, WholeNamesAndSubstrings)
{
    EXPECT_EQ(stlutils::ResolveConstant("COLOR", kConstants), "red");
    EXPECT_EQ(stlutils::ResolveConstant("dark COLOR", kConstants), "dark red");
    EXPECT_EQ(stlutils::ResolveConstant("nothing here", kConstants), "nothing here");
    // Names are applied in ascending order, so A is replaced before AB gets a chance.
    EXPECT_EQ(stlutils::ResolveConstant("xAB", kConstants), "x1x");
    // A result that is itself a constant's name gives that constant's value.
    EXPECT_EQ(stlutils::ResolveConstant("KEY", {{"KEY", "K2"}, {"K", "A"}}), "K2");
    // Both Qs become R, and the resulting RR is then looked up as a whole name.
    EXPECT_EQ(stlutils::ResolveConstant("QQ", {{"Q", "R"}, {"RR", "done"}}), "done");
    EXPECT_EQ(stlutils::ResolveConstant("", kConstants), "");
}

TEST(ReplaceNumericConstantsTests, NamesAreReplacedLongestFirstExceptTheSkippedOnes)
{
    // W starts WIDE and ends PW, so the order of replacement and the skip list both show in the
    // results.
    const std::unordered_map<std::string, double> constants = {
        {"W", 10}, {"WIDE", 0.25}, {"H", 2.5}, {"PW", 99}, {"", 1}};
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"W/2", "10/2"},
        // The longer name keeps its value; a shorter name inside another word is still replaced.
        {"WIDE+W", "0.25+10"},
        {"Wheel", "10heel"},
        // A skipped name stays whole: W does not cut it.
        {"PW-H", "PW-2.5"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stlutils::ReplaceNumericConstants(c.text, constants, {"PW"}), c.expected) << c.text;
}
