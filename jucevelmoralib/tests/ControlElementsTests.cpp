/*
 * Runs the XMLUtils expanders on small inline descriptions: copies made by replace, for loops,
 * title lookup and the search for component definitions through included files. Copies and Rounds
 * turn an expansion into a list of strings, one per child or round, so that tables of XML and
 * expected lists can drive the tests. Alias values travel through the string and double constants
 * of an SShared context. A replace alias must be declared beforehand and keeps its last value,
 * while a for variable must be new and is erased afterwards.
 */
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/DeclarativeUI/ControlElements.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using JuceVelmoraLib::DeclarativeUI::SShared;
using testkit::MessageOf;

// Runs the container's copies and records, per child handed out, the values of the given aliases.
std::vector<std::string> Copies(const std::string& xml, const std::vector<std::string>& aliases)
{
    // A replace may only assign names that are already string constants, so the names used by the
    // valid cases are declared empty first; otherwise the walk throws the "has not been defined"
    // message.
    SShared context;
    for (const char* alias : {"X", "Y", "N", "M"})
        context.mStringConstants[alias] = "";
    const auto document = xml_tools::LoadXmlFromString(xml, false);
    std::vector<std::string> seen;
    // The values are read inside the callback because the next copy overwrites them. The name
    // "knob" limits the callback to knobs, and the final false does not ask for double constants.
    XMLUtils::ForEachExpandedChild(
        document->mRoot, context, "knob",
        [&](const rapidxml::xml_node<char>*) {
            std::string values;
            // A comma goes in only once something has been written, so an empty first value
            // followed by "5" gives "5" and not ",5".
            for (const std::string& alias : aliases)
                values += (values.empty() ? "" : ",") + context.mStringConstants[alias];
            seen.push_back(values);
        },
        false);
    return seen;
}

// Expands a for node and runs it, recording the named variables of each round. They are read with
// at(), so a name the loop did not define throws instead of quietly adding an empty constant.
std::vector<std::string> Rounds(const std::string& forXml, const std::vector<std::string>& names)
{
    SShared context;
    const auto document = xml_tools::LoadXmlFromString(forXml, false);
    std::vector<XMLUtils::ForLoopVariable> variables = XMLUtils::ExpandForNode(document->mRoot, context);
    std::vector<std::string> seen;
    XMLUtils::RunForLoop(variables, context, true, [&] {
        std::string values;
        for (const std::string& name : names)
            values += (values.empty() ? "" : ",") + context.mStringConstants.at(name);
        seen.push_back(values);
    });
    // Once RunForLoop returns, its names must be gone from both maps, or a later loop reusing one
    // would fail with "already exists". A loop without rounds has to meet this too.
    for (const std::string& name : names)
    {
        EXPECT_EQ(context.mStringConstants.count(name), 0u) << name << " outlived its loop";
        EXPECT_EQ(context.mDoubleConstants.count(name), 0u) << name << " outlived its loop";
    }
    return seen;
}

using List = std::vector<std::string>;
} // namespace

TEST(ControlElementsTests, ReplaceRangesGiveOneCopyPerValue)
{
    struct Case
    {
        const char* xml;
        List aliases;
        List expected;
    };
    // Ranges include both ends and count down when from is above to; letters take the case of
    // from, so "A" to "c" gives A, B, C. When the first range descends, from2 is the value of the
    // last copy: 3 to 1 with from2 10 gives 8, 9, 10. Without to the range runs down to 0. Each
    // item makes its own copy, so 2, 1, 0 with two items is six copies, and N stays "n2" in the
    // second of a pair because that item assigns only M.
    const Case cases[] = {
        {R"(<c><replace src="X" from="1" to="3"/><knob/></c>)", {"X"}, {"1", "2", "3"}},
        {R"(<c><replace src="X" from="3" to="1"/><knob/></c>)", {"X"}, {"3", "2", "1"}},
        {R"(<c><replace src="X" from="b" to="D"/><knob/></c>)", {"X"}, {"b", "c", "d"}},
        {R"(<c><replace src="X" from="A" to="c"/><knob/></c>)", {"X"}, {"A", "B", "C"}},
        {R"(<c><replace src="X" from="1" to="3" src2="Y" from2="10"/><knob/></c>)",
         {"X", "Y"},
         {"1,10", "2,11", "3,12"}},
        {R"(<c><replace src="X" from="3" to="1" src2="Y" from2="10"/><knob/></c>)", {"X", "Y"}, {"3,8", "2,9", "1,10"}},
        {R"(<c><replace src="X" from="a" to="x" src2="Y" from2="c"/><knob/></c>)",
         {"Y"},
         {"c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n",
          "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"}},
        {R"(<c><replace src="X" from="2"><item src="N" dest="nX"/><item src="M" dest="m"/></replace><knob/></c>)",
         {"X", "N"},
         {"2,n2", "2,n2", "1,n1", "1,n1", "0,n0", "0,n0"}},
        {R"(<c><knob/><group><replace src="X" from="1" to="2"/><knob/></group><group><knob/></group></c>)",
         {"X"},
         {"", "1", "2", "2"}},
    };
    // In the last case the first knob stands before any replace and sees the empty start value.
    // The second group has no replace of its own and still sees the 2 left by the first.
    for (const Case& c : cases)
        EXPECT_EQ(Copies(c.xml, c.aliases), c.expected) << c.xml;
}

TEST(ControlElementsTests, MalformedCopiesThrowTheirMessages)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    // "a" to "y" is 25 letters, and counted from c the last would fall one past z; the 24 of "a"
    // to "x" above just fit. A plain child may stand before a group, as accepted above, but not
    // after one. Within an item src is required, and src2 makes dest2 required.
    const Case cases[] = {
        {R"(<c><replace src="X" from="a" to="y" src2="Y" from2="c"/><knob/></c>)",
         "Can't use letters in array node because it would go after Z."},
        {R"(<c><group><knob/></group><knob/></c>)",
         "Group failed in c: as soon as there is a group, we cant have different children - move it to a group "
         "wihtout replace"},
        {R"(<c><replace src="X" from="1" to="1"><item dest="d"/></replace><knob/></c>)",
         "Attribute (src) required not defined"},
        {R"(<c><replace src="X" from="1" to="1"><item src="X" dest="d" src2="Y"/></replace><knob/></c>)",
         "Attribute (dest2) required not defined"},
        {R"(<c><replace src="UNDECLARED" from="1" to="1"/><knob/></c>)",
         "Constant UNDECLARED has not been defined in string constants"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf([&] { Copies(c.xml, {"X", "Y"}); }), c.message) << c.xml;
}

TEST(ControlElementsTests, NumericAliasesAlsoSetDoubleConstantsWhenAsked)
{
    SShared context;
    context.mStringConstants["X"] = "";
    context.mStringConstants["L"] = "";
    const auto document = xml_tools::LoadXmlFromString(
        R"(<c><replace src="X" from="4" to="4"><item src="L" dest="a"/></replace><knob/></c>)", false);
    // The callback is empty because the aliases can be read after the walk. The range 4 to 4 makes
    // one copy: X is numeric and reaches the double map as 4.0, while "a" leaves L a string
    // constant only.
    XMLUtils::ForEachExpandedChild(
        document->mRoot, context, "", [](const rapidxml::xml_node<char>*) {}, true);
    EXPECT_EQ(context.mDoubleConstants.at("X"), 4.0);
    EXPECT_EQ(context.mDoubleConstants.count("L"), 0u);
    EXPECT_EQ(context.mStringConstants.at("L"), "a");
}

TEST(ControlElementsTests, ForLoopsVisitTheirValuesAndEnd)
{
    struct Case
    {
        const char* xml;
        List names;
        List expected;
    };
    // The end value is included unless inclusive is "0", and empty list entries are skipped. inc
    // is given as a positive step in both directions and the end is not overshot: 5 to 0 by 2
    // gives 5, 3, 1. Several sources advance together, and index counts the rounds from 1. A list
    // of nothing but separators gives no round at all.
    const Case cases[] = {
        {R"(<for src="i" from="0" to="3"/>)", {"i"}, {"0", "1", "2", "3"}},
        {R"(<for src="i" from="0" to="3" inclusive="0"/>)", {"i"}, {"0", "1", "2"}},
        {R"(<for src="i" from="3" to="0"/>)", {"i"}, {"3", "2", "1", "0"}},
        {R"(<for src="i" from="a" to="C"/>)", {"i"}, {"a", "b", "c"}},
        {R"(<for src="n" in="x,,y"/>)", {"n"}, {"x", "y"}},
        {R"(<for src="n" in="1,-2,3.5"/>)", {"n"}, {"1", "-2", "3.5"}},
        {R"(<for src="i" from="0" to="5" inc="2"/>)", {"i"}, {"0", "2", "4"}},
        {R"(<for src="i" from="5" to="0" inc="2"/>)", {"i"}, {"5", "3", "1"}},
        {R"(<for src="a" from="1" to="3" src2="b" in2="x,y,z" index="k"/>)",
         {"a", "b", "k"},
         {"1,x,1", "2,y,2", "3,z,3"}},
        {R"(<for src="n" in="," index="k"/>)", {"n", "k"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rounds(c.xml, c.names), c.expected) << c.xml;
}

TEST(ControlElementsTests, MalformedLoopsThrowTheirMessages)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    // Sources are paired value by value, so lists of 3 and 2 values are rejected rather than cut
    // short. Unlike a replace alias, a loop variable may not already exist, which the TAKEN case
    // shows.
    const Case cases[] = {
        {R"(<for src="i" from="0" to="3" inc="0"/>)", "<for>: src needs 'inc' of 1 or more"},
        {R"(<for src="a" from="1" to="3" src2="b" in2="x,y"/>)",
         "<for>: All src must have the same number of values (2 values for b conflicts with 3 for previous srcs."},
        {R"(<for src="a" in="x" from="1"/>)", "<for>: src can't have both 'in' and 'from'/'to' for the same src."},
        {R"(<for src="a" src2="b" from2="1"/>)", "<for>: src needs 'from' and 'to', or 'in'."},
        {R"(<for src="a" in="x" src2="b" from2="1"/>)", "<for>: src2 needs 'from2' and 'to2', or 'in2'."},
        {R"(<for from="1" to="2"/>)", "<for>: requires at least one src."},
        {R"(<for src="TAKEN" from="1" to="2"/>)", "String constant TAKEN already exists !"},
    };
    // Expansion and run both sit inside the lambda, so the message is caught whichever of the two
    // throws.
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf([&] {
                      SShared context;
                      context.mDollarSyntax = true;
                      context.mStringConstants["TAKEN"] = "x";
                      const auto document = xml_tools::LoadXmlFromString(c.xml, false);
                      auto variables = XMLUtils::ExpandForNode(document->mRoot, context);
                      XMLUtils::RunForLoop(variables, context, true, [] {});
                  }),
                  c.message)
            << c.xml;
}

TEST(ControlElementsTests, AListIsNumericOnlyWhenEveryValueIsADigitMinusOrDot)
{
    // One foreign character is enough to make the list non-numeric. The third list ends in a
    // two-byte UTF-8 letter, whose bytes lie outside ASCII.
    const std::pair<const char*, bool> cases[] = {
        {"1,-2.5,10", true}, {"1,a", false}, {"1,\xC3\xA9", false}, {"", false}};
    for (const auto& [values, numeric] : cases)
    {
        SShared context;
        const auto document = xml_tools::LoadXmlFromString(std::string(R"(<for src="V" in=")") + values + R"("/>)",
                                                           false);
        const auto variables = XMLUtils::ExpandForNode(document->mRoot, context);
        // Even an empty list must yield a variable; the assertion also guards front(), which is
        // undefined on an empty vector.
        ASSERT_FALSE(variables.empty()) << values;
        EXPECT_EQ(variables.front().mNumeric, numeric) << values;
    }
}

TEST(ControlElementsTests, TitleLookupStripsTheTextAfterTheColon)
{
    SShared context;
    const auto document = xml_tools::LoadXmlFromString(
        R"(<a><b title="x"/><c><d title="Cutoff:main"/></c><d title="Cutoff"/></a>)", false);
    // The lookup goes in document order and not by depth: the nested "Cutoff:main" comes before
    // the exact "Cutoff" that is a direct child of the root, and its part before the colon already
    // matches.
    const auto* found = XMLUtils::FindNodeByTitle(document->mRoot, "Cutoff", context);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, document->mRoot->first_node("c")->first_node("d"));
    EXPECT_EQ(XMLUtils::FindNodesNamed(document->mRoot, "d").size(), 2u);
    EXPECT_EQ(XMLUtils::FindNodeByTitle(document->mRoot, "none", context), nullptr);
}

TEST(ControlElementsTests, ComponentDefinitionsAreFoundInLoopsAndIncludedFiles)
{
    testkit::TempDir dir;
    // The include chain is main, part, deep, and deep includes itself, so a search without a limit
    // would not end. The last include is cut off in the middle of its XML and must not stop the
    // other titles from being found.
    dir.Write("main.xml", R"(<rootnode><components><smartcomponent title="Plain"/>
        <for src="N" from="1" to="3"><knob title="Knob${N}"/></for>
        <xmlfile_component filename="part.xml"/><xmlfile_component filename="broken.xml"/></components></rootnode>)");
    dir.Write("part.xml", R"(<rootnode><components><fader title="InPart"/><xmlfile_component
        filename="deep.xml"/></components></rootnode>)");
    dir.Write("deep.xml", R"(<rootnode><components><fader title="Deep"/><xmlfile_component
        filename="deep.xml"/></components></rootnode>)");
    dir.Write("broken.xml", "<rootnode><components>");

    struct Case
    {
        const char* title;
        const char* file; // empty: nothing found
        const char* nodeName;
        const char* alias; // "N" at the match, empty when none
    };
    const Case cases[] = {
        {"Plain", "main.xml", "smartcomponent", ""},
        {"Knob2", "main.xml", "knob", "2"},
        {"InPart", "part.xml", "fader", ""},
        {"Deep", "deep.xml", "fader", ""}, // found through the second, include-following pass
        {"Nowhere", "", "", ""},           // the self-including file ends at the depth limit
    };
    for (const Case& c : cases)
    {
        SShared context;
        context.mDollarSyntax = true;
        std::unique_ptr<xml_tools::XmlDocument> holder;
        // The search gets an empty holder. A rapidxml node lives in the memory of its document, so
        // holder stays in scope for as long as location.mNode is read.
        const auto location = XMLUtils::FindComponentDefinition(dir.Path().string(), "main.xml", c.title, "components",
                                                                holder, context, false, true);
        if (std::string(c.file).empty())
        {
            EXPECT_EQ(location.mNode, nullptr) << c.title;
            continue;
        }
        ASSERT_NE(location.mNode, nullptr) << c.title;
        EXPECT_EQ(location.mFileName, c.file) << c.title;
        EXPECT_EQ(xml_tools::NameOf(*location.mNode), c.nodeName) << c.title;
        // The result carries the loop value at the match because the constant itself is erased
        // with the loop: "Knob${N}" equals "Knob2" in the round where N is 2.
        if (std::string(c.alias).empty())
            EXPECT_TRUE(location.mAliases.empty()) << c.title;
        else
            EXPECT_EQ(location.mAliases.at("N"), c.alias) << c.title;
        // The loop's variable does not outlive the search.
        EXPECT_EQ(context.mStringConstants.count("N"), 0u) << c.title;
    }

    SShared context;
    std::unique_ptr<xml_tools::XmlDocument> holder;
    // A missing main file gives a null node and no exception.
    EXPECT_EQ(
        XMLUtils::FindComponentDefinition(dir.Path().string(), "missing.xml", "Plain", "", holder, context, false, true)
            .mNode,
        nullptr);
}
