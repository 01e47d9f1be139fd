/*
 * Builds or parses small XML trees, prints them and compares the result byte for byte, or as a
 * tree after parsing it again. The same printed form is then followed into files, through saving a
 * whole document and replacing one element inside an existing file. Nodes belong to the document
 * they were allocated from, so each document must outlive the use of its nodes. Failing calls are
 * also checked for what they leave behind: partial output, an unchanged file, or a folder without
 * extra entries.
 */
#include "basictools/XmlPrinter.h"

#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <utf8.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

using xml_tools::Document;
using xml_tools::Node;

namespace
{
// Structural equality of two node trees: kinds, names, values, attributes and children in order.
::testing::AssertionResult SameTree(const Node& a, const Node& b)
{
    if (a.type() != b.type() || xml_tools::NameOf(a) != xml_tools::NameOf(b) ||
        xml_tools::ValueOf(a) != xml_tools::ValueOf(b))
        return ::testing::AssertionFailure() << "node <" << xml_tools::NameOf(a) << "> differs";
    // Both lists are walked in step, so the same attributes in another order count as a
    // difference.
    const auto* x = a.first_attribute();
    const auto* y = b.first_attribute();
    for (; x && y; x = x->next_attribute(), y = y->next_attribute())
        if (xml_tools::NameOf(*x) != xml_tools::NameOf(*y) || xml_tools::ValueOf(*x) != xml_tools::ValueOf(*y))
            return ::testing::AssertionFailure() << "attribute " << xml_tools::NameOf(*x) << " differs";
    // The loop stops at the end of the shorter list; a pointer left over means that the other tree
    // has more.
    if (x || y)
        return ::testing::AssertionFailure() << "attribute count of <" << xml_tools::NameOf(a) << "> differs";
    // The first mismatch in a child is passed up unchanged, so the message names the innermost
    // node that differs.
    const Node* c = a.first_node();
    const Node* d = b.first_node();
    for (; c && d; c = c->next_sibling(), d = d->next_sibling())
        if (auto r = SameTree(*c, *d); !r)
            return r;
    if (c || d)
        return ::testing::AssertionFailure() << "child count of <" << xml_tools::NameOf(a) << "> differs";
    return ::testing::AssertionSuccess();
}

// A one-element document whose attribute "v" holds the value, printed.
std::string PrintAttribute(const std::string& value)
{
    Document doc;
    // The element has no parent and is printed alone, so no XML declaration appears in the result.
    Node* e = xml_tools::AppendNode(doc, "e", nullptr);
    xml_tools::AppendAttribute(doc, e, "v", value);
    return xml_tools::PrintNodeToString(e);
}

// Prints a one-element document whose only child is a text node. That node points at the
// characters of value without copying them, so value must live until printing is done. For an
// empty value the size is 0, and rapidxml then measures the null-terminated text itself.
std::string PrintText(const std::string& value)
{
    Document doc;
    Node* e = xml_tools::AppendNode(doc, "e", nullptr);
    e->append_node(doc.allocate_node(rapidxml::node_data, nullptr, value.c_str(), 0, value.size()));
    return xml_tools::PrintNodeToString(e);
}

// Counts the direct entries of a folder, without going into subfolders. The save tests use it to
// show that no extra file stays beside the target.
size_t CountEntries(const std::filesystem::path& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}
} // namespace

TEST(XmlPrinterTests, DocumentLayoutByteForByte)
{
    Document doc;
    // The root node comes together with the XML declaration, which no line of this test adds.
    Node* root = xml_tools::CreateRootNode(&doc);
    ASSERT_NE(root, nullptr);
    {
        // The builders copy their texts: these strings are gone before printing.
        const std::string name = "midiconfig";
        const std::string attr = "name";
        const std::string value = "Bass";
        Node* config = xml_tools::AppendNode(doc, name, root);
        xml_tools::AppendAttribute(doc, config, attr, value);
        xml_tools::AppendAttribute(doc, config, std::string("cc"), std::string("74"));
        Node* item = xml_tools::AppendNode(doc, std::string("item"), config);
        xml_tools::AppendAttribute(doc, item, "id", "1");
        xml_tools::AppendNode(doc, "empty", config);
    }
    // Three shapes of content follow. A lone text child stays on the line of its tags, text beside
    // an element gets lines of its own, and a value set directly on the node prints like a lone
    // text child.
    Node* label = xml_tools::AppendNode(doc, "label", root);
    label->append_node(doc.allocate_node(rapidxml::node_data, nullptr, "Hi"));
    Node* mixed = xml_tools::AppendNode(doc, "mixed", root);
    mixed->append_node(doc.allocate_node(rapidxml::node_data, nullptr, "text"));
    xml_tools::AppendNode(doc, "inner", mixed);
    Node* valued = xml_tools::AppendNode(doc, "valued", root);
    valued->value("v");

    // A document ends with one more line break than its last element, hence the empty last line.
    // Elements printed on their own do not have it.
    const std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<rootnode>\n"
                                 "\t<midiconfig name=\"Bass\" cc=\"74\">\n"
                                 "\t\t<item id=\"1\"/>\n"
                                 "\t\t<empty/>\n"
                                 "\t</midiconfig>\n"
                                 "\t<label>Hi</label>\n"
                                 "\t<mixed>\n"
                                 "\t\ttext\n"
                                 "\t\t<inner/>\n"
                                 "\t</mixed>\n"
                                 "\t<valued>v</valued>\n"
                                 "</rootnode>\n"
                                 "\n";
    EXPECT_EQ(xml_tools::PrintNodeToString(&doc), expected);

    std::ostringstream stream;
    xml_tools::PrintNode(stream, doc, 0);
    EXPECT_EQ(stream.str(), expected);

    // The string overload appends to what is there. Depth 1 puts one tab before the element and
    // two before its children.
    std::string appended = "head:";
    xml_tools::PrintNode(appended, *root->first_node(), 1);
    EXPECT_EQ(appended,
              "head:\t<midiconfig name=\"Bass\" cc=\"74\">\n\t\t<item id=\"1\"/>\n\t\t<empty/>\n\t</midiconfig>\n");

    // A null node prints as empty text, and a null document gives no root node; neither call
    // throws.
    EXPECT_EQ(xml_tools::PrintNodeToString(nullptr), "");
    EXPECT_EQ(xml_tools::CreateRootNode(nullptr), nullptr);
}

TEST(XmlPrinterTests, EscapingAndQuoteChoice)
{
    // Each value is printed twice, once as an attribute and once as text, because the two places
    // escape quotes differently.
    struct Case
    {
        std::string value;
        std::string attribute; // as printed after "v="
        std::string text;      // as printed between the tags
    };
    // Attributes use double quotes unless the value contains one; then single quotes are used and
    // only apostrophes are escaped. Text escapes both kinds. A line feed becomes &#10;, while tab
    // and carriage return pass through. Characters beyond ASCII are decoded and written as hex
    // references: the bytes c3 a9 give code point e9, so &#xe9;.
    const Case cases[] = {
        {"a&b<c>d", "\"a&amp;b&lt;c&gt;d\"", "a&amp;b&lt;c&gt;d"},
        {"it's", "\"it's\"", "it&apos;s"},
        {"say \"hi\"", "'say \"hi\"'", "say &quot;hi&quot;"},
        {"both ' and \"", "'both &apos; and \"'", "both &apos; and &quot;"},
        {"line\nbreak", "\"line&#10;break\"", "line&#10;break"},
        {"tab\tcr\r", "\"tab\tcr\r\"", "tab\tcr\r"},
        {"caf\xc3\xa9", "\"caf&#xe9;\"", "caf&#xe9;"},
        {"\xe2\x82\xac \xf0\x9d\x84\x9e \xc2\x80", "\"&#x20ac; &#x1d11e; &#x80;\"", "&#x20ac; &#x1d11e; &#x80;"},
        {"", "\"\"", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PrintAttribute(c.value), "<e v=" + c.attribute + "/>\n") << c.value;
        EXPECT_EQ(PrintText(c.value), "<e>" + c.text + "</e>\n") << c.value;
    }
    // Names are written as they are.
    Document doc;
    Node* e = xml_tools::AppendNode(doc, "a&b", nullptr);
    EXPECT_EQ(xml_tools::PrintNodeToString(e), "<a&b/>\n");
}

TEST(XmlPrinterTests, MalformedUtf8ThrowsAndKeepsWhatWasWritten)
{
    // Valid text in front of the bad bytes makes it visible how far printing got before the
    // exception.
    const std::string prefix = "ok";
    // Prints one attribute that ends in the bad bytes, checks the partial output, and rethrows so
    // that EXPECT_THROW can test the exception type. If nothing is thrown, the output check is
    // skipped and EXPECT_THROW reports the failure.
    auto print = [&](const std::string& bad) {
        Document doc;
        Node* e = xml_tools::AppendNode(doc, "e", nullptr);
        xml_tools::AppendAttribute(doc, e, "v", prefix + bad);
        std::string out;
        try
        {
            xml_tools::PrintNode(out, *e, 0);
        }
        catch (...)
        {
            EXPECT_EQ(out, "<e v=\"ok");
            throw;
        }
    };
    // The bytes ff and 80 cannot start a sequence, 41 is no continuation byte after c3, and c0 80
    // is an overlong form of zero.
    EXPECT_THROW(print("\xff"), utf8::invalid_utf8);
    EXPECT_THROW(print("\x80"), utf8::invalid_utf8);
    EXPECT_THROW(print("\xc3\x41"), utf8::invalid_utf8);
    EXPECT_THROW(print("\xc0\x80"), utf8::invalid_utf8);
    // Here the text ends in the middle of a sequence, which has an exception type of its own.
    EXPECT_THROW(print("\xc3"), utf8::not_enough_room);
    EXPECT_THROW(print("\xe2\x82"), utf8::not_enough_room);
    // These are well formed but name no valid character: ed a0 80 decodes to the surrogate d800,
    // and f4 90 80 80 to 110000, just above the limit of 10ffff.
    EXPECT_THROW(print("\xed\xa0\x80"), utf8::invalid_code_point);
    EXPECT_THROW(print("\xf4\x90\x80\x80"), utf8::invalid_code_point);
}

TEST(XmlPrinterTests, OtherNodeKindsPrintUnescaped)
{
    // The source has no line breaks, so the layout in the output comes from the printer alone.
    auto parsed = xml_tools::LoadXmlFromString("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                               "<!DOCTYPE gui>"
                                               "<r><!-- a & b --><?style x & y?><![CDATA[<raw & \xc3\xa9>]]></r>",
                                               true);
    // The é inside CDATA stays as raw bytes, unlike in normal text, because a character reference
    // is not recognised there and would change the content.
    EXPECT_EQ(xml_tools::PrintNodeToString(&parsed->mDocument), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                                "<!DOCTYPE gui>\n"
                                                                "<r>\n"
                                                                "\t<!-- a & b -->\n"
                                                                "\t<?style x & y?>\n"
                                                                "\t<![CDATA[<raw & \xc3\xa9>]]>\n"
                                                                "</r>\n"
                                                                "\n");
}

TEST(XmlPrinterTests, PrintedFileParsesBackToTheSameTree)
{
    // The input mixes both quote styles, entities and a character reference, so the escaping has
    // to be undone and redone without loss.
    const std::string source = "<rootnode a=\"x &amp; &quot;y&quot;\" b='it&apos;s'>\n"
                               "\t<t>line&#10;two caf&#xe9;</t>\n"
                               "\t<n k=\"1\"><m/></n>\n"
                               "</rootnode>\n";
    auto first = xml_tools::LoadXmlFromString(source, false);
    const std::string printed = xml_tools::PrintNodeToString(&first->mDocument);
    auto second = xml_tools::LoadXmlFromString(printed, false);
    // Trees are compared, not texts, because printing may choose another notation: b='it&apos;s'
    // comes back as b="it's" with the same value.
    EXPECT_TRUE(SameTree(first->mDocument, second->mDocument)) << printed;
}

TEST(XmlPrinterTests, CopyNodeIsADeepCopyThatSurvivesItsSource)
{
    const std::string source = "<style title=\"Main\" color=\"red\">"
                               "<label>Hello &amp; bye</label>"
                               "<code><![CDATA[if (a < b) {}]]></code>"
                               "<group id=\"2\"><knob size=\"3\"/><knob size=\"4\"><sub/></knob></group>"
                               "</style>";
    // The target lives outside the inner block, so the copies can be used after both parsed
    // sources are destroyed.
    Document target;
    Node* root = xml_tools::CreateRootNode(&target);
    std::string printedSource;
    Node* copy = nullptr;
    Node* mixed = nullptr;
    {
        auto parsed = xml_tools::LoadXmlFromString(source, false);
        copy = xml_tools::CopyNode(target, "style", root, parsed->mRoot);
        // The next lines dereference the copy, so a null result must end the test here.
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->parent(), root);
        EXPECT_TRUE(SameTree(*copy, *parsed->mRoot));
        // The source has to be printed while it still exists; the text is kept for the comparison
        // after the block.
        printedSource = xml_tools::PrintNodeToString(parsed->mRoot);
        // Mixed content keeps its text node and its element in order.
        auto text = xml_tools::LoadXmlFromString("<m>one<b/>two</m>", false);
        // With a null parent the copy is not placed under the target's root, but it still takes
        // its memory from target.
        mixed = xml_tools::CopyNode(target, "m", nullptr, text->mRoot);
        EXPECT_TRUE(SameTree(*mixed, *text->mRoot));
    }
    EXPECT_EQ(xml_tools::PrintNodeToString(mixed), "<m>\n\tone\n\t<b/>\n\ttwo\n</m>\n");
    // The source document and its text are gone; the copy owns everything it shows.
    const std::string printedCopy = xml_tools::PrintNodeToString(copy);
    EXPECT_EQ(printedCopy, printedSource);

    // Node kinds are part of the comparison, so the CDATA section must come back as CDATA and not
    // as escaped text.
    auto reparsed = xml_tools::LoadXmlFromString(printedCopy, false);
    auto original = xml_tools::LoadXmlFromString(source, false);
    EXPECT_TRUE(SameTree(*reparsed->mRoot, *original->mRoot)) << printedCopy;

    // The first child is the label element. Its copy takes the given name and keeps the content of
    // the source.
    Node* renamed = xml_tools::CopyNode(target, "other", nullptr, reparsed->mRoot->first_node());
    EXPECT_EQ(xml_tools::PrintNodeToString(renamed), "<other>Hello &amp; bye</other>\n");
    EXPECT_EQ(xml_tools::CopyNode(target, "x", root, nullptr), nullptr);
}

TEST(XmlPrinterTests, SaveXmlFileWritesThePrintedDocument)
{
    testkit::TempDir dir;
    Document doc;
    Node* root = xml_tools::CreateRootNode(&doc);
    // AppendNode returns the new node, which is passed straight on as the owner of the attribute.
    xml_tools::AppendAttribute(doc, xml_tools::AppendNode(doc, "pref", root), "value", "caf\xc3\xa9");
    const std::string path = (dir.Path() / "plugin.pref.xml").string();

    ASSERT_TRUE(xml_tools::SaveXmlFile(path, &doc));
    EXPECT_EQ(testkit::ReadFile(path), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                       "<rootnode>\n"
                                       "\t<pref value=\"caf&#xe9;\"/>\n"
                                       "</rootnode>\n"
                                       "\n");
    // A null document is refused with false, and the count of one entry shows that neither call
    // left a second file in the folder.
    EXPECT_FALSE(xml_tools::SaveXmlFile(path, nullptr));
    EXPECT_EQ(CountEntries(dir.Path()), 1u);
}

TEST(XmlPrinterTests, InvalidUtf8LeavesTheSavedFileUntouched)
{
    testkit::TempDir dir;
    const std::string before = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n\t<old/>\n</rootnode>\n\n";
    const std::string path = dir.Write("prefs.xml", before).string();

    Document doc;
    Node* root = xml_tools::CreateRootNode(&doc);
    // A hundred good elements precede the bad one, so printing has already produced much output
    // when it fails. A save that wrote straight into the target would have damaged it by then.
    for (int i = 0; i < 100; ++i)
        xml_tools::AppendAttribute(doc, xml_tools::AppendNode(doc, "ok", root), "v", "fine");
    // The byte c3 announces a continuation byte, but "(" is not one.
    xml_tools::AppendAttribute(doc, xml_tools::AppendNode(doc, "bad", root), "v", "\xc3(");

    // Bad text is reported by an exception, while a place that cannot be written gives false;
    // callers have to handle both.
    EXPECT_THROW(xml_tools::SaveXmlFile(path, &doc), utf8::invalid_utf8);
    EXPECT_EQ(testkit::ReadFile(path), before);
    // The old file is still the only entry, so the failed save left no partial file beside it.
    EXPECT_EQ(CountEntries(dir.Path()), 1u);
}

TEST(XmlPrinterTests, SaveIntoAnUnwritablePlaceIsFalse)
{
    testkit::TempDir dir;
    Document doc;
    xml_tools::CreateRootNode(&doc);
    // A regular file where the folder should be: nothing can be created below it, whoever runs the test.
    const auto notAFolder = dir.Write("file", "x");
    EXPECT_FALSE(xml_tools::SaveXmlFile((notAFolder / "prefs.xml").string(), &doc));
    // A missing parent folder makes the save fail; it is not created on the way.
    EXPECT_FALSE(xml_tools::SaveXmlFile((dir.Path() / "missing" / "prefs.xml").string(), &doc));
    EXPECT_EQ(testkit::ReadFile(notAFolder), "x");
}

TEST(XmlPrinterTests, AttributeValueFromRawText)
{
    // One raw text, the attribute to look for, and the expected value. With stopAtColon set, the
    // value is cut at its first colon.
    struct Case
    {
        std::string text;
        std::string name;
        bool stopAtColon;
        std::string value;
    };
    // The name must stand at the start of the text or after white space, so filename does not
    // match name. A value without a closing quote runs to the end of the text. The colon cut looks
    // only inside the value: in font="Arial" x="1:2" the later colon has no effect.
    const Case cases[] = {
        {"<a name=\"one\"/>", "name", false, "one"},
        {"<a name= \"two\"/>", "name", false, "two"},
        {"<a name =\"three\"/>", "name", false, "three"},
        {"<a name = \"four\"/>", "name", false, "four"},
        {"<a\tname=\"tab\"/>", "name", false, "tab"},
        {"name=\"start\"", "name", false, "start"},
        {"<a font=\"Arial:12:bold\"/>", "font", true, "Arial"},
        {"<a font=\"Arial:12:bold\"/>", "font", false, "Arial:12:bold"},
        {"<a font=\"Arial\" x=\"1:2\"/>", "font", true, "Arial"},
        {"<a filename=\"f\" name=\"n\"/>", "name", false, "n"},
        {"<a filename=\"f\"/>", "name", false, ""},
        {"<a name=\"open", "name", false, "open"},
        {"<a other=\"x\"/>", "name", false, ""},
        {"", "name", false, ""},
        {"<a name=\"x\"/>", "", false, ""},
        // The forms are tried in order: a later "name=\"" wins over an earlier "name = \"".
        {"<a name = \"spaced\"/><b name=\"tight\"/>", "name", false, "tight"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xml_tools::GetAttributeValueFromText(c.text, c.name, c.stopAtColon), c.value) << c.text;
    // The result is the position of the attribute name, not of its value: <a x="1" and the space
    // after it take up indices 0 to 8.
    EXPECT_EQ(xml_tools::FindAttributeAssignment("<a x=\"1\" name = \"v\"/>", "name"), 9u);
    // A name that is only the tail of a longer one gives no position at all.
    EXPECT_EQ(xml_tools::FindAttributeAssignment("<a rename=\"v\"/>", "name"), std::nullopt);
}

TEST(XmlPrinterTests, ReplaceElementInFileRewritesOnlyThatElement)
{
    // The elements have no common root; each one serves as the new content for some of the cases.
    // The first child of group carries a title of its own.
    Document doc;
    Node* style = xml_tools::AppendNode(doc, "style", nullptr);
    xml_tools::AppendAttribute(doc, style, "title", "Main");
    xml_tools::AppendAttribute(doc, style, "color", "blue");
    Node* group = xml_tools::AppendNode(doc, "group", nullptr);
    xml_tools::AppendAttribute(doc, group, "title", "G");
    Node* item = xml_tools::AppendNode(doc, "item", group);
    xml_tools::AppendAttribute(doc, item, "title", "I2");
    xml_tools::AppendAttribute(doc, item, "v", "new");

    struct Case
    {
        const char* what;
        const Node* element;
        std::string before;
        std::string after;
    };
    // The element to replace must match in both tag name and title. The new text ends with a line
    // feed and takes the place of one following line break, so a CRLF there becomes LF, and a
    // break is added where none was. A ">" inside quotes does not end a tag. In the nested case
    // the element is printed from depth 0, so its child has one tab and its closing tag none,
    // while the tab before the opening tag is the file's own.
    const Case cases[] = {
        {"plain", style, "<rootnode>\n\t<style title=\"Main\" color=\"red\"/>\n\t<x/>\n</rootnode>\n",
         "<rootnode>\n\t<style title=\"Main\" color=\"blue\"/>\n\t<x/>\n</rootnode>\n"},
        {"subtitle before title", style,
         "<rootnode>\n\t<style subtitle=\"Main\"/>\n\t<style title=\"Main\"/>\n</rootnode>\n",
         "<rootnode>\n\t<style subtitle=\"Main\"/>\n\t<style title=\"Main\" color=\"blue\"/>\n</rootnode>\n"},
        {"other element with the same title", style,
         "<rootnode>\n\t<font title=\"Main\"/>\n\t<style title=\"Main\"/>\n</rootnode>\n",
         "<rootnode>\n\t<font title=\"Main\"/>\n\t<style title=\"Main\" color=\"blue\"/>\n</rootnode>\n"},
        {"at end of file without newline", style, "<style title=\"Main\" color=\"red\"/>",
         "<style title=\"Main\" color=\"blue\"/>\n"},
        {"not followed by a line break", style, "<r><style title=\"Main\"/><x/></r>",
         "<r><style title=\"Main\" color=\"blue\"/>\n<x/></r>"},
        {"CRLF file", style, "<rootnode>\r\n\t<style title=\"Main\"/>\r\n\t<x/>\r\n</rootnode>\r\n",
         "<rootnode>\r\n\t<style title=\"Main\" color=\"blue\"/>\n\t<x/>\r\n</rootnode>\r\n"},
        {"open and close tags", style,
         "<r>\n\t<style title=\"Main\" a=\"x>y\"></style>\n\t<style title=\"B\"/>\n</r>\n",
         "<r>\n\t<style title=\"Main\" color=\"blue\"/>\n\t<style title=\"B\"/>\n</r>\n"},
        {"nested", group,
         "<r>\n\t<group title=\"G\">\n\t\t<item title=\"I1\"/>\n\t\t<item title=\"I2\" v=\"old\"/>\n\t</group>\n"
         "\t<tail/>\n</r>\n",
         "<r>\n\t<group title=\"G\">\n\t<item title=\"I2\" v=\"new\"/>\n</group>\n\t<tail/>\n</r>\n"},
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh folder and file, so no replacement can affect the next case.
        testkit::TempDir dir;
        const std::string path = dir.Write("gui.xml", c.before).string();
        EXPECT_TRUE(xml_tools::ReplaceElementInFile(path, c.element)) << c.what;
        EXPECT_EQ(testkit::ReadFile(path), c.after) << c.what;
    }
}

TEST(XmlPrinterTests, ReplaceElementInFileLeavesTheFileWhenNotFound)
{
    // Each element built here fails for a different reason: one has no title, one has a title the
    // file lacks, and one has a child without a title.
    Document doc;
    Node* untitled = xml_tools::AppendNode(doc, "style", nullptr);
    Node* style = xml_tools::AppendNode(doc, "style", nullptr);
    xml_tools::AppendAttribute(doc, style, "title", "Main");
    Node* parent = xml_tools::AppendNode(doc, "group", nullptr);
    xml_tools::AppendAttribute(doc, parent, "title", "G");
    xml_tools::AppendNode(doc, "untitled", parent);

    testkit::TempDir dir;
    // The group does occur in this text with the right title, so only its untitled child stands in
    // the way of a replacement.
    const std::string text =
        "<r>\n\t<style subtitle=\"Main\"/>\n\t<group title=\"G\">\n\t\t<untitled/>\n\t</group>\n</r>\n";
    const std::string path = dir.Write("gui.xml", text).string();
    EXPECT_FALSE(xml_tools::ReplaceElementInFile(path, style));
    EXPECT_FALSE(xml_tools::ReplaceElementInFile(path, untitled));
    EXPECT_FALSE(xml_tools::ReplaceElementInFile(path, parent));
    EXPECT_FALSE(xml_tools::ReplaceElementInFile(path, nullptr));
    // One comparison after the four calls is enough, since a write by any of them would show here.
    EXPECT_EQ(testkit::ReadFile(path), text);
    // A file that is missing or empty gives false, not an exception.
    EXPECT_FALSE(xml_tools::ReplaceElementInFile((dir.Path() / "missing.xml").string(), style));
    EXPECT_FALSE(xml_tools::ReplaceElementInFile(dir.Write("empty.xml", "").string(), style));
}
