/*
 * Exercises the XML reading helpers and Velmora::XMLReader with files written to a temporary
 * folder and with text held in memory. Expected CExceptions are turned into plain strings by
 * CExceptionMessage, so a test can compare the wording, or its start, in one check. Several tests
 * reuse one document and buffer across calls to show what a failed load leaves behind. Others
 * capture the log and compare its lines in the order the calls were made. Rules with many inputs
 * are run as tables of cases, with the input or a label printed when one fails.
 */
#include "basictools/CException.h"
#include "basictools/XMLReader.h"
#include "basictools/xml_tools.h"

#include "testkit/TempDir.h"

#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// The CException text without its trailing "(file:line)".
std::string MessageOf(const std::exception& e)
{
    const std::string text = e.what();
    // The last parenthesis is searched for because a message may hold its own: "Attribute (nam)
    // required not defined(file:line)" must lose only the final group.
    const size_t open = text.rfind('(');
    return open == std::string::npos ? text : text.substr(0, open);
}

// Runs f and returns the stripped message, or "<no exception>" when f returns normally, so a call
// expected to succeed is compared the same way as one expected to fail. Only CException is caught;
// another exception type passes through and fails the calling test.
template <class F>
std::string CExceptionMessage(F&& f)
{
    try
    {
        f();
    }
    catch (const Velmora::CException& e)
    {
        return MessageOf(e);
    }
    return "<no exception>";
}

// Null becomes "<null>", so a missing node shows up as a failed comparison and not as a null
// dereference.
std::string Name(const xml_tools::Node* node)
{
    return node ? std::string(xml_tools::NameOf(*node)) : "<null>";
}
} // namespace

TEST(XmlReadTests, ReadWholeFileKeepsEveryByte)
{
    testkit::TempDir dir;
    // The length 7 must be given because the literal holds a zero byte: built from the pointer
    // alone, the string would end after the four bytes "a\r\nb".
    const std::string bytes("a\r\nb\0c\xff", 7);
    const auto path = dir.Write("f.bin", bytes);
    // The three argument types pick the three overloads: std::string, std::filesystem::path and
    // const char*.
    EXPECT_EQ(xml_tools::ReadWholeFile(path.string()), bytes);
    EXPECT_EQ(xml_tools::ReadWholeFile(path), bytes);
    EXPECT_EQ(xml_tools::ReadWholeFile(path.c_str()), bytes);
}

TEST(XmlReadTests, ReadWholeFileOfMissingFileOrFolderIsEmpty)
{
    testkit::TempDir dir;
    // The empty text comes by two routes: the missing file stops at the existence check, while the
    // folder does exist and is refused when it is opened as a regular file.
    EXPECT_EQ(xml_tools::ReadWholeFile((dir.Path() / "none.xml").string()), "");
    EXPECT_EQ(xml_tools::ReadWholeFile(dir.Path()), "");
}

// A file that ends before its measured size, or whose read fails, is logged and keeps that size zero-filled.
TEST(XmlReadTests, ShortOrFailedReadIsLoggedAndKeepsTheMeasuredSize)
{
    testkit::TempDir dir;
    const auto path = dir.Write("f.xml", "abc");
    testkit::LogCapture log("description error\n");

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The write end has to be closed before the read. ReadOpenedFile asks for 6 bytes, gets 3 and
    // reads again; with the write end closed that second read returns 0, with it open it would
    // block forever.
    ASSERT_EQ(::write(pipeEnds[1], "abc", 3), 3);
    ::close(pipeEnds[1]);
    EXPECT_EQ(xml_tools::ReadOpenedFile(pipeEnds[0], 6, "short.xml"), std::string("abc\0\0\0", 6));
    ::close(pipeEnds[0]);

    // A descriptor opened only for writing makes read() fail at once, which reaches the error
    // branch without a damaged file. Nothing is read, so all three bytes stay zero.
    const int writeOnly = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(writeOnly, 0);
    EXPECT_EQ(xml_tools::ReadOpenedFile(writeOnly, 3, "bad.xml"), std::string(3, '\0'));
    ::close(writeOnly);

    std::vector<std::string> messages;
    for (const auto& line : log.Lines())
        messages.push_back(line.level + " " + line.message);
    EXPECT_EQ(messages, (std::vector<std::string> {"error Unexpected end of file while reading: short.xml",
                                                   "error Error reading: bad.xml"}));
}

TEST(XmlReadTests, MissingOrEmptyFileIsFalseAndLeavesDocumentAndBufferAlone)
{
    testkit::TempDir dir;
    const auto good = dir.Write("good.xml", "<rootnode a=\"1\"/>");
    const auto empty = dir.Write("empty.xml", "");

    xml_tools::Document doc;
    std::string buffer;
    // The good load comes first so that doc and buffer hold something the two failed loads could
    // disturb.
    ASSERT_TRUE(xml_tools::LoadXmlDocument(good.string(), doc, buffer));
    EXPECT_FALSE(xml_tools::LoadXmlDocument(empty.string(), doc, buffer));
    EXPECT_FALSE(xml_tools::LoadXmlDocument((dir.Path() / "missing.xml").string(), doc, buffer));

    // The first document is still whole: its nodes point into the untouched buffer.
    ASSERT_NE(doc.first_node(), nullptr);
    EXPECT_EQ(xml_tools::GetRequiredAttribute(doc.first_node(), "a"), "1");

    // doc still holds the rootnode of the first load, so null here shows that LoadRootNode stops
    // at the failed load and does not search the old document.
    EXPECT_EQ(xml_tools::LoadRootNode(empty.string(), doc, buffer), nullptr);
}

TEST(XmlReadTests, LoadRootNodeFindsOnlyAnElementNamedRootnode)
{
    testkit::TempDir dir;
    xml_tools::Document doc;
    std::string buffer;

    const auto withRoot = dir.Write("a.xml",
                                    "<?xml version=\"1.0\"?>\n<other/>\n<rootnode>\n\t<child/>\n</rootnode>\n");
    xml_tools::Node* root = xml_tools::LoadRootNode(withRoot.string(), doc, buffer);
    ASSERT_NE(root, nullptr);
    // The newline and tab before the child do not become a data node, so the first node under the
    // root is the element itself.
    EXPECT_EQ(Name(root->first_node()), "child");

    // One name differs only in case and the other only by a trailing letter, so neither a
    // case-blind nor a prefix comparison would pass.
    const auto withoutRoot = dir.Write("b.xml", "<RootNode/><rootnodes/>");
    EXPECT_EQ(xml_tools::LoadRootNode(withoutRoot.string(), doc, buffer), nullptr);
}

TEST(XmlReadTests, MalformedFileNamesFileMessageAndLocation)
{
    testkit::TempDir dir;
    const auto path = dir.Write("bad.xml", "<rootnode>\n\t<a b=c/>\n</rootnode>\n");
    xml_tools::Document doc;
    std::string buffer;
    const std::string message = CExceptionMessage([&] { xml_tools::LoadXmlDocument(path.string(), doc, buffer); });
    // The two quotes after "or" are both expected: the parser's own message ends in a quote and
    // ThrowParseError adds the closing one. The excerpt starts at the unquoted value, where the
    // parser stopped.
    EXPECT_EQ(message,
              "Failed to parse file: " + path.string() + "\nwith message: \"expected ' or \"\"\nat location: c/>");
}

TEST(XmlReadTests, LocationExcerptStopsAtCloseAngleNewlineOrHundredCharacters)
{
    struct Case
    {
        std::string tail;
        std::string excerpt;
    };
    const std::string longRun(150, 'x');
    // The parser stops at the "c" that stands where a quote should be, so each excerpt begins
    // there. In order: the ">" is kept and ends the excerpt, 151 characters are cut to 100, the
    // newline is left out, and the end of the text stops it.
    const Case cases[] = {
        {"c" + std::string(20, 'y') + ">zzz/>", "c" + std::string(20, 'y') + ">"},
        {"c" + longRun, ("c" + longRun).substr(0, 100)},
        {"cd\nmore>", "cd"},
        {"c", "c"},
    };
    for (const Case& c : cases)
    {
        const std::string text = "<rootnode b=" + c.tail;
        const std::string message = CExceptionMessage([&] { xml_tools::LoadXmlFromString(text, false); });
        const std::string marker = "at location: ";
        const size_t at = message.find(marker);
        ASSERT_NE(at, std::string::npos) << message;
        EXPECT_EQ(message.substr(at + marker.size()), c.excerpt) << c.tail;
    }
}

TEST(XmlReadTests, TextInMemoryNamesStringSourceAndFullOptionsKeepDeclaration)
{
    const std::string message = CExceptionMessage([] { xml_tools::LoadXmlFromString("<a><b></a>", true); });
    // rfind with position 0 can match only at the start, so this is a prefix test; the parser's
    // own wording after it is left open.
    EXPECT_EQ(message.rfind("Failed to parse file: <string>\nwith message: \"", 0), 0u) << message;

    // Full options keep comments as nodes. Only the declaration is stepped over, so the root is
    // the comment and not the element "first".
    const std::string text = "<?xml version=\"1.0\"?><!-- c --><first/><second/>";
    auto full = xml_tools::LoadXmlFromString(text, true);
    ASSERT_NE(full->mRoot, nullptr);
    EXPECT_EQ(full->mRoot->type(), rapidxml::node_comment);

    // With default options the declaration makes no node at all, so "first" is already the first
    // node; with full options, in the next case, it is a node that has to be skipped.
    auto plain = xml_tools::LoadXmlFromString("<?xml version=\"1.0\"?>\n<first/><second/>", false);
    EXPECT_EQ(Name(plain->mRoot), "first");
    auto declared = xml_tools::LoadXmlFromString("<?xml version=\"1.0\"?>\n<first/>", true);
    EXPECT_EQ(Name(declared->mRoot), "first");
    // Blank text is not a parse error: it gives a document without nodes and thus a null root.
    auto nothing = xml_tools::LoadXmlFromString(" ", false);
    EXPECT_EQ(nothing->mRoot, nullptr);
}

TEST(XmlReadTests, DocumentTakesTheTextOver)
{
    std::string text = "<rootnode name=\"a&amp;b\"/>";
    xml_tools::XmlDocument doc(std::move(text), false, "src");
    EXPECT_TRUE(text.empty());
    // The entity is decoded in place during parsing, so the five characters "&amp;" read back as
    // one.
    EXPECT_EQ(xml_tools::GetRequiredAttribute(doc.mRoot, "name"), "a&b");
    // The node points into the record's own text.
    EXPECT_GE(doc.mRoot->name(), doc.mText.data());
    EXPECT_LT(doc.mRoot->name(), doc.mText.data() + doc.mText.size());
}

TEST(XmlReadTests, LoadXmlFromFileReplacesOnlyOnSuccess)
{
    testkit::TempDir dir;
    std::unique_ptr<xml_tools::XmlDocument> doc;
    EXPECT_FALSE(xml_tools::LoadXmlFromFile(dir.Path() / "missing.xml", doc));
    EXPECT_EQ(doc, nullptr);

    ASSERT_TRUE(xml_tools::LoadXmlFromFile(dir.Write("a.xml", "<one/>"), doc));
    // The address is kept because the later checks must show that doc still owns the same record,
    // not merely an equal one.
    const xml_tools::XmlDocument* first = doc.get();
    EXPECT_EQ(Name(doc->mRoot), "one");
    EXPECT_FALSE(xml_tools::LoadXmlFromFile(dir.Write("e.xml", ""), doc));
    EXPECT_EQ(doc.get(), first);

    const auto bad = dir.Write("bad.xml", "<one");
    // The constructor throws before the new record is assigned to doc, which is why the old one
    // survives malformed XML as well as an empty file.
    const std::string message = CExceptionMessage([&] { xml_tools::LoadXmlFromFile(bad, doc); });
    EXPECT_EQ(message.rfind("Failed to parse file: " + bad.string() + "\n", 0), 0u) << message;
    EXPECT_EQ(doc.get(), first);
}

TEST(XmlReadTests, NestingPastTheLimitIsAParseErrorNotAStackOverflow)
{
    // Builds depth opening pieces followed by depth closing pieces. An empty close leaves the
    // elements open, or repeats open as a run of siblings when it closes itself.
    const auto nested = [](size_t depth, const std::string& open, const std::string& close) {
        std::string text;
        for (size_t i = 0; i < depth; ++i)
            text += open;
        for (size_t i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    const size_t limit = xml_tools::kMaxXmlDepth;
    struct Case
    {
        const char* label;
        std::string text;
        bool refused;
    };
    // The limit itself is accepted and one more level is refused. The last case first returns to
    // depth 0 and then adds 257 sibling groups; if one of <b/>, <c>, <d> or <f> counted as an open
    // element, the depth would pass 256.
    const Case cases[] = {
        {"at the limit", nested(limit, "<a>", "</a>"), false},
        {"one past it", nested(limit + 1, "<a>", "</a>"), true},
        {"far past it, never closed", nested(200000, "<a>", ""), true},
        {"attribute values holding > and />", nested(limit, "<a b=\"/>\" c='>'>", "</a>"), false},
        {"empty elements, comments, CDATA and instructions do not nest",
         nested(limit, "<a>", "</a>") + nested(limit + 1, "<b/><!-- <c> --><![CDATA[<d>]]><?e <f> ?>", ""), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Both option sets must go through the same depth check.
        for (const bool full : {false, true})
        {
            const std::string message = CExceptionMessage([&] { xml_tools::LoadXmlFromString(c.text, full); });
            // The location is "<a>" because the error points at the "<" of the first element past
            // the limit and the excerpt ends at its ">".
            if (c.refused)
                EXPECT_EQ(message.rfind("Failed to parse file: <string>\nwith message: \"XML elements nested too "
                                        "deeply\"\nat location: <a>",
                                        0),
                          0u)
                    << message.substr(0, 200);
            else
                EXPECT_EQ(message, "<no exception>");
        }
    }

    // The file readers refuse it the same way.
    testkit::TempDir dir;
    const auto path = dir.Write("deep.xml", "<rootnode>" + nested(100000, "<a>", "</a>") + "</rootnode>");
    xml_tools::Document doc;
    std::string buffer;
    EXPECT_NE(CExceptionMessage([&] {
                  xml_tools::LoadRootNode(path.string(), doc, buffer);
              }).find("XML elements nested too deeply"),
              std::string::npos);
    EXPECT_THROW(Velmora::XMLReader reader(path.string()), Velmora::CException);
}

TEST(XmlReadTests, XMLReaderLoadsOnlyWithRootnode)
{
    testkit::TempDir dir;
    testkit::LogCapture log("gui debug\n");
    Velmora::XMLReader good(dir.Write("good.xml", "<rootnode><x/></rootnode>").string());
    EXPECT_TRUE(good.mLoaded);
    EXPECT_EQ(Name(good.mRoot), "rootnode");

    // Well-formed XML without a rootnode still leaves the document in place; only mLoaded and
    // mRoot show the failure.
    Velmora::XMLReader other(dir.Write("other.xml", "<gui/>").string());
    EXPECT_FALSE(other.mLoaded);
    EXPECT_EQ(other.mRoot, nullptr);
    EXPECT_NE(other.mDocument, nullptr);

    Velmora::XMLReader empty(dir.Write("empty.xml", "").string());
    EXPECT_FALSE(empty.mLoaded);

    Velmora::XMLReader missing((dir.Path() / "missing.xml").string());
    EXPECT_FALSE(missing.mLoaded);
    EXPECT_EQ(missing.mDocument, nullptr);

    const auto lines = log.Lines();
    // Three lines for four readers: the successful one logs nothing here, and the others appear in
    // the order they were built.
    ASSERT_EQ(lines.size(), 3u);
    const std::string expected[] = {
        " Error on opening XML file : " + (dir.Path() / "other.xml").string(),
        " Error on opening XML file : " + (dir.Path() / "empty.xml").string(),
        " File not found : " + (dir.Path() / "missing.xml").string(),
    };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(lines[i].category, "gui");
        EXPECT_EQ(lines[i].level, "error");
        // Located form: "XMLReader.cpp:<line> [XMLReader] " and the message.
        const std::string& message = lines[i].message;
        // The line number between the file name and "[XMLReader]" is not fixed, so the start and
        // the end of the message are compared separately.
        EXPECT_EQ(message.rfind("XMLReader.cpp:", 0), 0u) << message;
        const std::string tail = " [XMLReader] " + expected[i];
        ASSERT_GE(message.size(), tail.size());
        EXPECT_EQ(message.substr(message.size() - tail.size()), tail) << message;
    }

    const std::string badPath = dir.Write("bad.xml", "<rootnode>").string();
    // Malformed XML throws where the cases above only log. The reader needs a name: without one,
    // the statement would declare a variable called badPath and parse no file.
    EXPECT_THROW(Velmora::XMLReader bad(badPath), Velmora::CException);
}

TEST(XmlReadTests, RequiredAttributeMatchesTheWholeName)
{
    // "names" stands before "name" to catch prefix matching, and the duplicate shows that the
    // first one wins. An attribute that is present but empty yields "", which differs from a
    // missing one, which throws.
    auto doc = xml_tools::LoadXmlFromString("<e names=\"x\" name=\"first\" name=\"second\" empty=\"\"/>", false);
    EXPECT_EQ(xml_tools::GetRequiredAttribute(doc->mRoot, "name"), "first");
    EXPECT_EQ(xml_tools::GetRequiredAttribute(doc->mRoot, "empty"), "");
    EXPECT_EQ(CExceptionMessage([&] { xml_tools::GetRequiredAttribute(doc->mRoot, "nam"); }),
              "Attribute (nam) required not defined");
    EXPECT_EQ(CExceptionMessage([&] { xml_tools::GetRequiredAttribute(doc->mRoot, ""); }),
              "Attribute () required not defined");
}

TEST(XmlReadTests, IdAttributeNamesByKind)
{
    EXPECT_EQ(xml_tools::GetIdAttributeName(0), "item");
    EXPECT_EQ(xml_tools::GetIdAttributeName(1), "path");
    EXPECT_EQ(xml_tools::GetIdAttributeName(2), "id");
    EXPECT_EQ(xml_tools::GetIdAttributeName(3), "name");
    // 4 and -1 lie just outside the accepted range 0 to 3 on either side.
    EXPECT_EQ(CExceptionMessage([] { xml_tools::GetIdAttributeName(4); }), "Attribute name not defined for id 4");
    EXPECT_EQ(CExceptionMessage([] { xml_tools::GetIdAttributeName(-1); }), "Attribute name not defined for id -1");
}

TEST(XmlReadTests, ParseBoolAcceptsExactlyFourSpellings)
{
    EXPECT_FALSE(xml_tools::ParseBool("0", "n", "a"));
    EXPECT_FALSE(xml_tools::ParseBool("false", "n", "a"));
    EXPECT_TRUE(xml_tools::ParseBool("1", "n", "a"));
    EXPECT_TRUE(xml_tools::ParseBool("true", "n", "a"));
    // Near misses: other letter case, other numbers, an added space or leading zero, and the empty
    // text. Nothing is trimmed or converted before the comparison.
    for (const char* bad : {"TRUE", "False", "2", "-1", "", " 1", "01", "yes"})
        EXPECT_EQ(CExceptionMessage([&] { xml_tools::ParseBool(bad, "node", "attr"); }),
                  std::string("Invalid argument for attribute attr in node node: required one of 0, false, 1, true "
                              "instead of : ") +
                      bad);
}

TEST(XmlReadTests, AttributeToBoolNamesTheAttribute)
{
    auto doc = xml_tools::LoadXmlFromString("<e on=\"true\" off=\"0\" bad=\"on\"/>", false);
    EXPECT_TRUE(xml_tools::AttributeToBool(doc->mRoot->first_attribute("on"), "e"));
    EXPECT_FALSE(xml_tools::AttributeToBool(doc->mRoot->first_attribute("off"), "e"));
    // The attribute name in the message is taken from the attribute itself, while the node name is
    // the one passed in.
    EXPECT_EQ(CExceptionMessage([&] { xml_tools::AttributeToBool(doc->mRoot->first_attribute("bad"), "e"); }),
              "Invalid argument for attribute bad in node e: required one of 0, false, 1, true instead of : on");
    EXPECT_EQ(CExceptionMessage([] { xml_tools::AttributeToBool(nullptr, "e"); }), "Attribute empty for node e");
}

TEST(XmlReadTests, VersionAttributeReadsThreeIntegers)
{
    struct Case
    {
        const char* version;
        int major, minor, patch;
    };
    // Numbers are read as std::stoi reads them: leading space and a sign are accepted and reading
    // stops at the first non-digit, so "6rc" gives 6. A fourth part is ignored, since the patch is
    // read from "3.4".
    const Case good[] = {{"3.2.1", 3, 2, 1}, {"10.0.25", 10, 0, 25}, {" 4.-5.6rc", 4, -5, 6}, {"1.2.3.4", 1, 2, 3}};
    for (const Case& c : good)
    {
        auto doc = xml_tools::LoadXmlFromString(std::string("<e version=\"") + c.version + "\"/>", false);
        int major = 0, minor = 0, patch = 0;
        xml_tools::ReadVersionAttribute(doc->mRoot, major, minor, patch);
        EXPECT_EQ(major, c.major) << c.version;
        EXPECT_EQ(minor, c.minor) << c.version;
        EXPECT_EQ(patch, c.patch) << c.version;
    }

    auto read = [](const std::string& version) {
        auto doc = xml_tools::LoadXmlFromString("<e version=\"" + version + "\"/>", false);
        int major = 0, minor = 0, patch = 0;
        xml_tools::ReadVersionAttribute(doc->mRoot, major, minor, patch);
    };
    EXPECT_EQ(CExceptionMessage([&] { read("12"); }), "Version without . : 12");
    EXPECT_EQ(CExceptionMessage([&] { read("1.2"); }), "Version without 2 . : 1.2");
    // The bad part is in turn the major, the minor, an empty patch and an empty minor. Both dots
    // are present each time, so the conversion fails and not the search for dots.
    for (const char* bad : {"a.1.2", "1.x.2", "1.2.", "1..2"})
    {
        // Caught by hand because EXPECT_THROW would check the type but not the text.
        try
        {
            read(bad);
            ADD_FAILURE() << bad;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ(e.what(), "invalid stoi argument") << bad;
        }
    }
    try
    {
        read("1.99999999999.0");
        ADD_FAILURE();
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "stoi argument out of range");
    }
    auto doc = xml_tools::LoadXmlFromString("<e/>", false);
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(CExceptionMessage([&] { xml_tools::ReadVersionAttribute(doc->mRoot, a, b, c); }),
              "Attribute (version) required not defined");
}

TEST(XmlReadTests, PredefinedStyleName)
{
    // The "no" values sit in the attribute that must be ignored: a predefined-style element is
    // named by its title, other elements by their predefined-style attribute.
    auto doc = xml_tools::LoadXmlFromString(
        "<r><predefined-style title=\"Dark\" predefined-style=\"no\"/><knob predefined-style=\"Big\" "
        "title=\"no\"/><plain/></r>",
        false);
    const xml_tools::Node* style = doc->mRoot->first_node();
    EXPECT_EQ(xml_tools::GetPredefinedStyleName(style), "Dark");
    EXPECT_EQ(xml_tools::GetPredefinedStyleName(style->next_sibling()), "Big");
    EXPECT_EQ(xml_tools::GetPredefinedStyleName(doc->mRoot->last_node()), "");
    EXPECT_EQ(xml_tools::GetPredefinedStyleName(nullptr), "");
}

TEST(XmlReadTests, WideToUtf8)
{
    // The characters take one, two, three and four bytes in UTF-8. The last is a surrogate pair in
    // UTF-16 but a single unit in the wide string below.
    EXPECT_EQ(xml_tools::WideToUtf8(u"a\u00e9\u20ac\U0001D11E"), "a\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e");
    EXPECT_EQ(xml_tools::WideToUtf8(L"a\u00e9\U0001D11E"), "a\xc3\xa9\xf0\x9d\x84\x9e");
    // 0xDC00 is the second half of a surrogate pair, which is invalid without a first half before
    // it.
    EXPECT_THROW(xml_tools::WideToUtf8(std::u16string(1, char16_t(0xDC00))), std::exception);
}
