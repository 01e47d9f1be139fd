/*
 * Feeds XML texts to ParseActionConstants and checks the constants that end up in the shared maps.
 * Each test writes its include files into a temporary folder, passes that folder as the base for
 * file names and then looks at the return value, the maps or the error text. Constants are
 * evaluated in document order into one shared state, so a later one can use an earlier one, also
 * across an include. Broken input ends in a CException, whereas an unsupported element is logged
 * and ends the reading of that one file with false.
 */
#include "wrapperlib/src/Params/ActionFileConstants.h"

#include "basictools/CException.h"
#include "testkit/LogCapture.h"
#include "jucevelmoralib/src/Utils/BasicShared.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

using WrapperLib::ActionFileParsingHelper;

namespace
{
// Answers both lookups with null, since these tests need just the constant maps inherited from
// BasicShared.
struct TestShared : JuceVelmoraLib::BasicShared
{
    JuceVelmoraLib::DeclarativeUI::Signals* GetSignalsOf(const std::string&) override { return nullptr; }
    JuceVelmoraLib::DeclarativeUI::Slots* GetSlotsOf(const std::string&) override { return nullptr; }
};

// Parses the text as the top-level actions file in dir and reads its constants.
bool Parse(const std::string& text, TestShared& shared, const testkit::TempDir& dir)
{
    // The document owns the node tree, so it has to stay alive in this variable until the parsing
    // is over.
    auto document = xml_tools::LoadXmlFromString(text, false);
    return ActionFileParsingHelper::ParseActionConstants(*document->mRoot, shared, dir.Path().string());
}

// Returns the whole text of the CException, including whatever follows the message, which is why
// callers compare just its beginning. An exception of another type is not caught here and fails
// the test.
std::string ErrorOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Velmora::CException& error)
    {
        return error.what();
    }
    return "no exception";
}
} // namespace

TEST(ActionFileConstants, ReadsNumbersStringsAndTheSkipFlag)
{
    testkit::TempDir dir;
    TestShared shared;
    // Set before the parse so that the element with ignore-if-exists="1" meets an existing name
    // and leaves it at 1 instead of storing 5.
    shared.mDoubleConstants["PRESET"] = 1.0;
    EXPECT_TRUE(Parse("<rootnode><constants>"
                      "<double name=\"W\" value=\"10\"/>"
                      "<double name=\"H\" value=\"W * 2 + 1\"/>"
                      "<string name=\"LABEL\" value=\"Cut ${W}\"/>"
                      "<double name=\"PRESET\" value=\"5\" ignore-if-exists=\"1\"/>"
                      "</constants><constants><double name=\"LATER\" value=\"1\"/></constants></rootnode>",
                      shared, dir));
    EXPECT_EQ(shared.mDoubleConstants.at("W"), 10.0);
    // 10 * 2 + 1, so W was already known when H was evaluated.
    EXPECT_EQ(shared.mDoubleConstants.at("H"), 21.0);
    EXPECT_EQ(shared.mDoubleConstants.at("PRESET"), 1.0);
    // A string constant is stored as written: ${W} is not replaced at this point.
    EXPECT_EQ(shared.mStringConstants.at("LABEL"), "Cut ${W}");
    // LATER stands in a second constants block, and only the first block is read.
    EXPECT_EQ(shared.mDoubleConstants.count("LATER"), 0u);

    TestShared empty;
    // Having no constants block is not an error: the result is still true and both maps stay
    // empty.
    EXPECT_TRUE(Parse("<rootnode><actions/></rootnode>", empty, dir));
    EXPECT_TRUE(empty.mDoubleConstants.empty());
    EXPECT_TRUE(empty.mStringConstants.empty());
}

TEST(ActionFileConstants, ErrorsThrowTheirTexts)
{
    testkit::TempDir dir;
    const std::string missing = (dir.Path() / "nope.xml").string();
    // An existing but empty file, so that a failed read is told apart from a file that is not
    // there.
    dir.Write("blank.xml", "");
    struct Case
    {
        std::string body;
        std::string message;
    };
    // The duplicate case carries ignore-if-exists="true" and still throws, so "true" does not
    // switch the skipping on as "1" does in the test above. The checks on a name's first character
    // hold for strings as well as for doubles.
    const Case cases[] = {
        {"<double value=\"1\"/>", "Attribute (name) required not defined"},
        {"<double name=\"A\"/>", "Attribute (value) required not defined"},
        {"<string name=\"A\"/>", "Attribute (value) required not defined"},
        {"<double name=\"\" value=\"1\"/>", "Constants can't begin with a '-' or a number: "},
        {"<double name=\"-A\" value=\"1\"/>", "Constants can't begin with a '-' or a number: -A"},
        {"<string name=\"1A\" value=\"x\"/>", "Constants can't begin with a '-' or a number: 1A"},
        {"<double name=\"A\" value=\"1\"/><double name=\"A\" value=\"2\" ignore-if-exists=\"true\"/>",
         "Double constant A already exists !"},
        {"<xmlfile/>", "Attribute (filename) required not defined"},
        {"<xmlfile filename=\"nope.xml\"/>", "Could not find file " + missing},
        {"<xmlfile filename=\"blank.xml\"/>", "Failed to read file " + (dir.Path() / "blank.xml").string()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        TestShared shared;
        const std::string text = ErrorOf(
            [&] { Parse("<rootnode><constants>" + c.body + "</constants></rootnode>", shared, dir); });
        // A search from the back limited to position 0 finds the message only at the very start of
        // the text, so this is a "starts with" check.
        EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
    }
}

TEST(ActionFileConstants, IncludesAreRelativeToTheTopLevelFolder)
{
    testkit::TempDir dir;
    dir.Write("sub/first.xml", "<rootnode><constants><double name=\"A\" value=\"2\"/>"
                               "<xmlfile filename=\"second.xml\"/></constants></rootnode>");
    // Found beside the top-level file, not beside sub/first.xml.
    dir.Write("second.xml", "<rootnode><constants><double name=\"B\" value=\"A * 3\"/></constants></rootnode>");
    dir.Write("sub/second.xml", "<rootnode><constants><double name=\"WRONG\" value=\"1\"/></constants></rootnode>");
    TestShared shared;
    EXPECT_TRUE(Parse("<rootnode><constants><xmlfile filename=\"sub/first.xml\"/>"
                      "<double name=\"C\" value=\"B + 1\"/></constants></rootnode>",
                      shared, dir));
    // A is 2 from sub/first.xml, B is 2 * 3 in second.xml, and C is 6 + 1 back in the top-level
    // text. Each include is thus finished before the element after it is read.
    EXPECT_EQ(shared.mDoubleConstants.at("B"), 6.0);
    EXPECT_EQ(shared.mDoubleConstants.at("C"), 7.0);
    EXPECT_EQ(shared.mDoubleConstants.count("WRONG"), 0u);
}

TEST(ActionFileConstants, SelfIncludeStopsAtTheDepthLimit)
{
    testkit::TempDir dir;
    dir.Write("self.xml", "<rootnode><constants><xmlfile filename=\"self.xml\"/></constants></rootnode>");
    TestShared shared;
    // A file that includes itself must end in an error that names the file, not in endless
    // recursion.
    const std::string text = ErrorOf(
        [&] { Parse("<rootnode><constants><xmlfile filename=\"self.xml\"/></constants></rootnode>", shared, dir); });
    EXPECT_EQ(text.rfind("xml include depth exceeded: " + (dir.Path() / "self.xml").string(), 0), 0u) << text;
}

TEST(ActionFileConstants, UnsupportedElementStopsTheReadingWithALogLine)
{
    testkit::LogCapture log("gui debug\n");
    testkit::TempDir dir;
    TestShared shared;
    // A comes before the unknown element and is kept, B comes after it and is never read. Nothing
    // is rolled back when the result is false.
    EXPECT_FALSE(Parse("<rootnode><constants><double name=\"A\" value=\"1\"/><colour name=\"C\" value=\"red\"/>"
                       "<double name=\"B\" value=\"2\"/></constants></rootnode>",
                       shared, dir));
    EXPECT_EQ(shared.mDoubleConstants.count("A"), 1u);
    EXPECT_EQ(shared.mDoubleConstants.count("B"), 0u);
    bool found = false;
    for (const auto& line : log.Lines())
        found |= line.message.find("[XML] Constants Node not supported in param xml: colour title = C") !=
                 std::string::npos;
    EXPECT_TRUE(found);

    // Inside an included file it ends that file's constants only: the including file goes on.
    dir.Write("odd.xml", "<rootnode><constants><double name=\"D\" value=\"1\"/><colour name=\"C\" value=\"red\"/>"
                         "<double name=\"E\" value=\"2\"/></constants></rootnode>");
    TestShared including;
    // The false result of the included file is not passed on: D is kept, E is skipped, and F,
    // which follows the include, is still read.
    EXPECT_TRUE(Parse("<rootnode><constants><xmlfile filename=\"odd.xml\"/><double name=\"F\" value=\"3\"/>"
                      "</constants></rootnode>",
                      including, dir));
    EXPECT_EQ(including.mDoubleConstants.count("D"), 1u);
    EXPECT_EQ(including.mDoubleConstants.count("E"), 0u);
    EXPECT_EQ(including.mDoubleConstants.count("F"), 1u);
}
