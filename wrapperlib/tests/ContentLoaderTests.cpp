/*
 * Writes XML descriptions into a temporary folder, reads them through a fresh loader, and checks
 * the returned status, the logged lines and the tables the read filled. The fixture's Read and
 * ReadPath start a load, and Desc and ErrorLine then look at the outcome of the latest one through
 * the stored id and path. Parameters end up in a table per instrument id, while processors share
 * one table for the whole process that has to be emptied between reads. Small reader functions
 * stand in for the real element readers, so most cases exercise the loader's own ordering,
 * constants, includes and error handling.
 */
#include "testkit/LogCapture.h"
#include "basictools/xml_tools.h"
#include "generated/ProductInfo.h"
#include "testkit/TempDir.h"
#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/Params/ParseBoolWithConstants.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace WrapperLib;

namespace
{
// Gives out 30000, 30001 and so on, without repeats within the process. The instrument table is a
// singleton that the fixture doesn't clear, so a reused id could show parameters left by an
// earlier read.
int32_t FreshInstrumentId()
{
    static std::atomic<int32_t> next {30000};
    return next++;
}

// A `param` reader for the tests: name, optional automatable="0".
void ReadTestParam(ContentLoader&, const xml_tools::Node& element, ContentLoader::Constants& constants,
                   ContentLoader::ParametersParsingHelper& helper, const BlockContext*)
{
    // The default flags count as automatable: a parameter without the attribute is refused after a
    // non-automatable one.
    ParamDescriptor d;
    d.mName = xml_tools::GetRequiredAttribute(&element, "name");
    // AttributeToBool throws on a null attribute, so the optional attribute is looked up first and
    // the default kept when it is absent. The value may also name a constant: with Flag at 1.4,
    // automatable="Flag" gives true.
    if (const auto* a = element.first_attribute("automatable"))
        d.mVstFlags = xml_tools::AttributeToBool(a, "param", constants.mNumericConstants) ? VstFlags::CanAutomate : 0;
    // The same reader serves the vst and the internal node. It doesn't choose the list itself; the
    // helper carries that in mVstList.
    helper.InsertDescriptor(std::move(d));
}

// Sets the param reader alone. The reserved-parameter and mandatory-check hooks may stay empty
// without failing a read, but a description with an item_list then fails with "No reader
// installed".
ContentLoader::ElementReaders TestReaders()
{
    ContentLoader::ElementReaders readers;
    readers.readParam = &ReadTestParam;
    return readers;
}

// The type is built from libpath64 and libname, here "Engines\Synth.dll". The libpath attribute
// doesn't show up in it, yet leaving it out fails the read.
const char* kProcessor = R"(<processor instance="Zorvek" libname="Synth" libpath="." libpath64="Engines"/>)";

// Wraps the body in a root node. The version needs two dots and parts of at most 127, so callers
// pass their own when they test those limits.
std::string Description(const std::string& body, const std::string& version = ProductInfo::kShortVersion)
{
    return "<rootnode version=\"" + version + "\">" + body + "</rootnode>";
}

// Members are destroyed in reverse order, so the loader goes first, while the temporary folder and
// the log capture still exist.
class ContentLoaderTest : public ::testing::Test
{
protected:
    // The processor table is process-wide. Clearing it on both sides keeps a test from seeing
    // processors of another one and from leaving its own behind.
    void SetUp() override { ProcessorDescriptors::Destroy(); }
    void TearDown() override { ProcessorDescriptors::Destroy(); }

    // Writes the text under a name unique to this process and reads it with a fresh loader.
    ContentLoader::LoadStatus Read(const std::string& text, bool primary = true,
                                   ContentLoader::ElementReaders readers = TestReaders())
    {
        // The running number gives a second Read in the same test a new path. A failed path stays
        // failed for later loaders, so writing new text to an old path would not get it parsed.
        mPath = mDir.Write("desc" + std::to_string(mCount++) + ".xml", text).string();
        return ReadPath(mPath, primary, std::move(readers));
    }

    // Loads an existing or absent path under a new id. The order matters: the path and id are
    // stored first for ErrorLine and Desc, the processor table is emptied so its size counts this
    // read alone, and the readers are installed before Load uses them.
    ContentLoader::LoadStatus ReadPath(const std::string& path, bool primary = true,
                                       ContentLoader::ElementReaders readers = TestReaders())
    {
        // Read passes mPath itself as the argument, which makes this a self-assignment;
        // std::string leaves the text unchanged then.
        mPath = path;
        mId = FreshInstrumentId();
        ProcessorDescriptors::Destroy();
        // The new loader is constructed before the previous one is destroyed by the assignment.
        // References taken from the old loader, such as its constants, end here.
        mLoader = std::make_unique<ContentLoader>(mId, primary, std::vector<std::string> {});
        mLoader->SetElementReaders(std::move(readers));
        return mLoader->Load(path, "TestHost");
    }

    // Refers to the entry of the latest id, so a reference kept across another Read shows the
    // earlier instrument.
    InstrumentParamDesc& Desc() { return InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(mId); }

    // Returns the last error logged for the current path, or an empty string when there is none.
    // An expected message is then not found in it and the check fails, with no need to test for a
    // missing line first.
    std::string ErrorLine()
    {
        const auto lines = mLog.Starting("[XML] Error on parse file " + mPath + " : ");
        return lines.empty() ? std::string() : lines.back().message;
    }

    testkit::LogCapture mLog {"description debug\ngui debug\nparameters debug\n"};
    testkit::TempDir mDir;
    int mCount = 0;
    std::string mPath;
    int32_t mId = 0;
    std::unique_ptr<ContentLoader> mLoader;
};
} // namespace

TEST_F(ContentLoaderTest, ReadsTheWholeDescriptionInOrder)
{
    // Each include is resolved against the folder of the file that names it, and its constants are
    // ready for the lines after it. FromC is 3, so FromB is 3 + 1 = 4 and FromA is 4 * 2 = 8.
    mDir.Write("consts/a.xml", R"(<root><constants><xmlfile filename="b.xml"/>
        <double name="FromA" value="FromB * 2"/></constants></root>)");
    mDir.Write("consts/b.xml", R"(<root><constants><xmlfile filename="deeper/c.xml"/>
        <double name="FromB" value="FromC + 1"/></constants></root>)");
    // The name of an included file's root element is free; here it is "anything" and the constants
    // are still found.
    mDir.Write("consts/deeper/c.xml", R"(<?xml version="1.0"?><anything><constants>
        <double name="FromC" value="3"/><string name="Osc" value="Saw"/></constants></anything>)");

    // The constants node comes last in the text, yet the conditions and flags above it use Enabled
    // and Flag. The loader therefore has to read the constants before the parameter lists. Meter
    // and the parameter after it both switch automation off, because an automatable parameter may
    // not follow a non-automatable one.
    const std::string text = Description(std::string(kProcessor) + R"(
        <vst>
            <param name="Cutoff"/>
            <if constant="Enabled"><param name="Shown"/></if>
            <if constant="0.5"><param name="Skipped"/></if>
            <param name="Meter" automatable="0"/>
            <param name="VST3_PitchBend" automatable="0"/>
        </vst>
        <internal><param name="Hidden" automatable="Flag"/></internal>
        <constants>
            <double name="Enabled" value="1"/>
            <double name="Flag" value="1.4"/>
            <xmlfile filename="consts/a.xml"/>
            <string name="Title" value="Osc"/>
        </constants>)",
                                         "127.127.127");
    // The opening "<rootnode " is exactly 10 characters long, so the extra attributes land right
    // before the version attribute.
    const std::string withGenerated = text.substr(0, 10) +
                                      "instrument_version_generated=\"2.4.6.8\" tonarium_params=\"0\" " +
                                      text.substr(10);
    ASSERT_EQ(Read(withGenerated), ContentLoader::Loaded) << ErrorLine();

    InstrumentParamDesc& desc = Desc();
    // 127 is the largest part accepted, although the error text reads "inferior to 127"; 128 is
    // the first one refused.
    EXPECT_EQ(desc.mVersion, (std::array<uint8_t, 3> {127, 127, 127}));
    EXPECT_EQ(desc.mInstrumentVersionGenerated, "2.4.6.8");
    EXPECT_FALSE(mLoader->HasTonariumParams());
    EXPECT_TRUE(mLoader->IsMidiAssignableByDefault());
    EXPECT_EQ(mLoader->GetMainProcessorInstance(), "Zorvek");
    EXPECT_EQ(mLoader->GetHostName(), "TestHost");

    std::vector<std::string> vst;
    for (const auto& d : desc.mVstParamDescriptors)
        vst.push_back(d.mName);
    // Document order is kept, with Shown in its place since its condition is 1. Skipped is left
    // out because 0.5 counts as 0.
    EXPECT_EQ(vst, (std::vector<std::string> {"Cutoff", "Shown", "Meter", "VST3_PitchBend"}));
    ASSERT_EQ(desc.mInternalParamDescriptors.size(), 1u);
    // Internal parameters are indexed with the top bit set. Hidden is the first of them, so index
    // 0 becomes 0x80000000 and can't be confused with vst index 0.
    EXPECT_EQ(desc.FindParamIndexByName("Hidden"), 0x80000000u);
    EXPECT_EQ(desc.mInternalParamDescriptors[0].mVstFlags, VstFlags::CanAutomate);
    // Without a display name in the descriptor, the parameter's name is used for it.
    EXPECT_EQ(desc.mVstParamDescriptors[0].mDisplayName, "Cutoff");
    // The four parameters come on top of a reservation of 2174. This is a lower bound because a
    // vector may allocate more than was asked for.
    EXPECT_GE(desc.mVstParamDescriptors.capacity(), 4u + 2174u);
    EXPECT_EQ(desc.mMidiChannelParams.count(129), 1u);

    auto& constants = mLoader->GetConstants();
    EXPECT_EQ(constants.mNumericConstants.at("FromA"), 8.0);
    // Title was written as "Osc"; string constants are replaced inside later string values, so it
    // holds the value of Osc from the innermost file.
    EXPECT_EQ(constants.mStringConstants.at("Title"), "Saw");
    // Included documents are kept for the duration of a read and dropped at its end.
    EXPECT_TRUE(constants.mIncludedFiles.empty());
    EXPECT_EQ(constants.mDescriptor, &desc);

    const ProcessorDescriptors* processors = ProcessorDescriptors::GetInstance();
    ASSERT_EQ(processors->Size(), 1u);
    const ProcessorDescriptor& p = processors->GetDescriptor(0);
    EXPECT_EQ(p.mType, "Engines\\Synth.dll");
    EXPECT_EQ(p.mId, 0);
    // The processor element doesn't claim to be the main one; being the only one makes it so.
    EXPECT_TRUE(p.mIsMain);
}

// Pairs a broken description with the text its error line must contain. The mandatory-parameter
// check has to be logged exactly once in each case, even though the read has already failed.
TEST_F(ContentLoaderTest, EveryErrorFailsTheReadWithItsMessageAndTheCheckStillRuns)
{
    struct Case
    {
        std::string text;
        std::string message;
    };
    const std::string lists = "<vst/><internal/>";
    // An empty file is reported as a missing root node, not as a parse error. Messages are matched
    // as substrings, so the expected text may be just the start of the logged one.
    const Case cases[] = {
        {"", "Node (rootnode) required not defined "},
        {"<other version=\"1.0.0\"/>", "Node (rootnode) required not defined "},
        {"<rootnode version=\"1.0.0\"><vst></rootnode>", "Failed to parse file: "},
        {Description(lists, "128.0.0"), "Version major should be inferior to 127"},
        {Description(lists, "1.128.0"), "Version minor should be inferior to 127"},
        {Description(lists, "1.1.128"), "Version bugfix should be inferior to 127"},
        {Description(lists, "1.1"), "Version without 2 . : 1.1"},
        {"<rootnode>" + lists + "</rootnode>", "Attribute (version) required not defined"},
        {"<rootnode version=\"1.0.0\" tonarium_params=\"yes\">" + lists + "</rootnode>",
         "Invalid argument for attribute tonarium_params"},
        {Description(std::string(kProcessor) + "<vst/><vst/><internal/>"), "Only one vst node is allowed"},
        {Description(std::string(kProcessor) + "<vst/>"), "Node (internal) required not defined "},
        {Description(std::string(kProcessor) + "<internal/>"), "Node (vst) required not defined "},
        {Description(std::string(kProcessor) + kProcessor + lists), "Duplicate processor name Zorvek"},
        {Description(R"(<processor instance="A" libname="S" libpath64="E"/>)" + lists),
         "Attribute (libpath) required not defined"},
        {Description(std::string(kProcessor) +
                     R"(<vst><param name="A" automatable="0"/><param name="B"/></vst><internal/>)"),
         "Parameter B can't be automatable because the previous parameter  is non automatable."},
        {Description(std::string(kProcessor) + R"(<vst><param name="A"/></vst><internal><param name="A"/></internal>)"),
         "A: duplicate parameter name."},
        {Description(std::string(kProcessor) + "<vst><unknown/></vst><internal/>"),
         "Node not enabled unknown under parent vst"},
        {Description(std::string(kProcessor) + "<item_list name=\"L\"/>" + lists), "No reader installed"},
    };
    for (const Case& c : cases)
    {
        // Both checks below look through the whole captured log, so lines from the previous case
        // must go first.
        mLog.Clear();
        EXPECT_EQ(Read(c.text), ContentLoader::Failed) << c.text;
        EXPECT_NE(ErrorLine().find(c.message), std::string::npos) << c.text << "\n got: " << ErrorLine();
        EXPECT_EQ(mLog.Starting("[XML] Check Internal Params Mandatory.").size(), 1u) << c.text;
    }
    // What the read filled before the error stays: the first A and the processor.
    Read(
        Description(std::string(kProcessor) + R"(<vst><param name="A"/></vst><internal><param name="A"/></internal>)"));
    // The second A sits in the internal node, so names are unique across both lists. The error
    // comes after the vst list was filled, and nothing is rolled back.
    EXPECT_EQ(Desc().mVstParamDescriptors.size(), 1u);
    EXPECT_EQ(ProcessorDescriptors::GetInstance()->Size(), 1u);

    // The parse error names the file and where the parser stopped.
    Read("<rootnode version=\"1.0.0\"><vst></rootnode>");
    EXPECT_NE(ErrorLine().find(mPath), std::string::npos);
    EXPECT_NE(ErrorLine().find("at location: "), std::string::npos);
}

TEST_F(ContentLoaderTest, MissingFileAndEmptyPath)
{
    // An absent file fails with the same message as an empty one.
    EXPECT_EQ(ReadPath((mDir.Path() / "absent.xml").string()), ContentLoader::Failed);
    EXPECT_NE(ErrorLine().find("Node (rootnode) required not defined "), std::string::npos);

    mLog.Clear();
    mId = FreshInstrumentId();
    // Calls ReadContent without a Load before it, so no path was ever set. That must fail with its
    // own log line rather than try to parse.
    ContentLoader loader(mId, true, {});
    EXPECT_EQ(loader.ReadContent("host"), ContentLoader::Failed);
    EXPECT_EQ(mLog.Starting("[XML] File not initialized, unlock and exit.").size(), 1u);
    // The instrument's entry exists even though nothing was read for it.
    EXPECT_TRUE(InstrumentParamDescArray::GetInstance()->HasInstrument(mId));
}

TEST_F(ContentLoaderTest, ConstantsErrors)
{
    struct Case
    {
        std::string constants;
        std::string message;
    };
    // Constants are evaluated in document order, so G can't use Later, which is defined after it.
    // A repeated number is refused even with ignore-if-exists="true"; the value "1" does skip it.
    // String names may not contain one another: Osc is part of Osc2, and a repeated Osc counts as
    // part of itself.
    const Case cases[] = {
        {R"(<double name="2x" value="1"/>)", "Constants can't begin with a '-' or a number: 2x"},
        {R"(<double name="-gain" value="1"/>)", "Constants can't begin with a '-' or a number: -gain"},
        {R"(<double name="" value="1"/>)", "Constants can't begin with a '-' or a number: "},
        {R"(<double value="1"/>)", "Attribute (name) required not defined"},
        {R"(<double name="a+b" value="1"/>)",
         "Invalid arithmetic constant name \"a+b\": contains reserved characters ( ()*/\\%+-<>=!&|)"},
        {R"(<double name="a b" value="1"/>)", "Invalid arithmetic constant name \"a b\""},
        {R"(<double name="G" value="1"/><double name="G" value="2" ignore-if-exists="true"/>)",
         "Arithmetic constant \"G\" already exists !"},
        {R"(<double name="G" value="Later"/><double name="Later" value="2"/>)", "Unknown constant: Later"},
        {R"(<double name="G"/>)", "Attribute (value) required not defined"},
        {R"(<string name="Osc" value="a"/><string name="Osc2" value="b"/>)",
         "Conflict in constant names (one is a substring of the other): Osc2 vs Osc "},
        {R"(<string name="Osc" value="a"/><string name="Osc" value="b"/>)",
         "Conflict in constant names (one is a substring of the other): Osc vs Osc "},
        {R"(<float name="F" value="1"/>)", "[Param XML] Couldn't parse constants node."},
    };
    for (const Case& c : cases)
    {
        mLog.Clear();
        const std::string text = Description(std::string(kProcessor) + "<constants>" + c.constants +
                                             "</constants><vst/><internal/>");
        EXPECT_EQ(Read(text), ContentLoader::Failed) << c.constants;
        EXPECT_NE(ErrorLine().find(c.message), std::string::npos) << c.constants << "\n got: " << ErrorLine();
    }
    // The log is cleared at the start of each round, so this sees the last case alone. The
    // unsupported float element has to remain the final entry of the table.
    EXPECT_EQ(mLog.Starting("ContentLoaderConstants.cpp").size(), 1u) << "the unsupported child is logged";
}

TEST_F(ContentLoaderTest, ConstantsValuesSkipsAndIncludedUnsupportedChild)
{
    // An unsupported child ends the reading of an included file without failing the load, unlike
    // one placed directly in the description. InFile, read before it, is kept, and AfterBad is not
    // reached.
    mDir.Write("bad.xml", R"(<r><constants><double name="InFile" value="1"/><float name="F" value="1"/>
        <double name="AfterBad" value="1"/></constants></r>)");
    // The second G is skipped, so G stays 1 and AfterInclude is 1 + 1 = 2. That sum also shows
    // that the constants after the broken include are still read.
    const std::string text = Description(std::string(kProcessor) + R"(<constants>
        <double name="G" value="1"/><double name="G" value="2" ignore-if-exists="1"/>
        <string name="Wave" value="Saw"/><string name="Shape" value="Wave"/>
        <xmlfile filename="bad.xml"/><double name="AfterInclude" value="G + InFile"/>
        </constants><constants><double name="Second" value="1"/></constants><vst/><internal/>)");
    ASSERT_EQ(Read(text), ContentLoader::Loaded) << ErrorLine();
    const auto& constants = mLoader->GetConstants();
    EXPECT_EQ(constants.mNumericConstants.at("G"), 1.0);
    EXPECT_EQ(constants.mStringConstants.at("Shape"), "Saw");
    EXPECT_EQ(constants.mNumericConstants.at("AfterInclude"), 2.0);
    EXPECT_EQ(constants.mNumericConstants.count("AfterBad"), 0u);
    // Only the first constants node of the description is read.
    EXPECT_EQ(constants.mNumericConstants.count("Second"), 0u);
}

TEST_F(ContentLoaderTest, IfConditionsAndFlagsWithConstants)
{
    struct Case
    {
        const char* condition;
        int expected; // 1 read, 0 skipped, -1 error
    };
    // The value is cut to a whole number before the test: 0.5 becomes 0 and 1.7 becomes 1.
    // Anything other than 0 or 1 after that is an error, so 2 and -1 fail instead of counting as
    // true.
    const Case cases[] = {{"1", 1}, {"0", 0}, {"0.5", 0}, {"1.7", 1}, {"Two - 1", 1}, {"2", -1}, {"-1", -1}};
    for (const Case& c : cases)
    {
        mLog.Clear();
        const std::string text = Description(
            std::string(kProcessor) + "<constants><double name=\"Two\" value=\"2\"/></constants><vst>" +
            "<if constant=\"" + c.condition + "\"><param name=\"P\"/></if></vst><internal/>");
        const auto status = Read(text);
        if (c.expected < 0)
        {
            EXPECT_EQ(status, ContentLoader::Failed) << c.condition;
            EXPECT_NE(ErrorLine().find("<if>: constant must evaluate to 0 or 1."), std::string::npos);
            continue;
        }
        ASSERT_EQ(status, ContentLoader::Loaded) << c.condition << ErrorLine();
        // The expected value doubles as the parameter count, since the body of the condition holds
        // a single parameter.
        EXPECT_EQ(Desc().mVstParamDescriptors.size(), static_cast<size_t>(c.expected)) << c.condition;
    }
    mLog.Clear();
    EXPECT_EQ(Read(Description(std::string(kProcessor) + "<vst><if><param name=\"P\"/></if></vst><internal/>")),
              ContentLoader::Failed);
    EXPECT_NE(ErrorLine().find("if: Attribute (constant) required not defined"), std::string::npos);

    // Flags follow the same cut: 1.4 gives true, 0.2 gives false, and 2.0 is refused. A constant
    // may be written bare or as ${A}, and the literal word is accepted too.
    const xml_tools::NumericConstants numbers {{"A", 1.4}, {"B", 2.0}, {"Z", 0.2}};
    EXPECT_TRUE(xml_tools::ParseBoolWithConstants("A", "param", "flag", numbers));
    EXPECT_TRUE(xml_tools::ParseBoolWithConstants("${A}", "param", "flag", numbers));
    EXPECT_FALSE(xml_tools::ParseBoolWithConstants("Z", "param", "flag", numbers));
    EXPECT_TRUE(xml_tools::ParseBoolWithConstants("true", "param", "flag", numbers));
    try
    {
        xml_tools::ParseBoolWithConstants("B", "param", "flag", numbers);
        // Reached if nothing was thrown. FAIL records the failure and returns from the test
        // instead of throwing, so the handler below doesn't catch it.
        FAIL() << "no exception";
    }
    catch (const std::exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("instead of : 2"), std::string::npos) << e.what();
    }
    EXPECT_THROW(xml_tools::AttributeToBool(nullptr, "param", numbers), std::exception);
}

// The item list reader walks the lists itself and hands each condition back to the loader, which
// decides whether the body runs.
TEST_F(ContentLoaderTest, IfInItemListRunsTheBodyReader)
{
    const std::string text = Description(std::string(kProcessor) + R"(<constants><double name="On" value="1"/>
        </constants><item_list name="L"><if constant="On"><item text="a"/></if><if constant="0"><item text="b"/></if>
        </item_list><vst/><internal/>)");
    auto readers = TestReaders();
    std::vector<std::string> items;
    // The hook receives the root node and gets no list pointed out to it. ReadIfInItemList
    // evaluates the constant and calls the inner function with the node that holds the items, or
    // doesn't call it when the value is 0. With On at 1, "a" is collected and "b" is not.
    readers.readItemLists = [&items](ContentLoader& loader, const xml_tools::Node& root,
                                     ContentLoader::Constants& constants) {
        for (const auto* list = root.first_node("item_list"); list; list = list->next_sibling("item_list"))
            for (const auto* child = list->first_node(); child; child = child->next_sibling())
                loader.ReadIfInItemList(*child, constants, [&items](const xml_tools::Node& body) {
                    for (const auto* item = body.first_node("item"); item; item = item->next_sibling("item"))
                        items.push_back(xml_tools::GetRequiredAttribute(item, "text"));
                });
    };
    ASSERT_EQ(Read(text, true, readers), ContentLoader::Loaded) << ErrorLine();
    EXPECT_EQ(items, (std::vector<std::string> {"a"}));
}

TEST_F(ContentLoaderTest, IncludesAreRelativeCachedAndDepthLimited)
{
    // Caching alone doesn't end a cycle, so the depth limit has to. It is tried with a file that
    // includes itself and with two files in different folders that include each other.
    mDir.Write("self.xml", R"(<r><constants><xmlfile filename="self.xml"/></constants></r>)");
    mDir.Write("ping.xml", R"(<r><constants><xmlfile filename="sub/pong.xml"/></constants></r>)");
    mDir.Write("sub/pong.xml", R"(<r><constants><xmlfile filename="../ping.xml"/></constants></r>)");
    mDir.Write("empty.xml", "");
    mDir.Write("noroot.xml", "<?xml version=\"1.0\"?>");
    struct Case
    {
        const char* file;
        std::string message;
    };
    // An empty include is a parse failure, while one with just an XML declaration parses and then
    // lacks a root. The absent file is named by its full path next to the description.
    const Case cases[] = {
        {"self.xml", "xml include depth exceeded: "},
        {"ping.xml", "xml include depth exceeded: "},
        {"absent.xml", "xml file '" + (mDir.Path() / "absent.xml").string() + "' not found."},
        {"empty.xml", "Failed to parse xml file '"},
        {"noroot.xml", "' has no root node."},
    };
    for (const Case& c : cases)
    {
        mLog.Clear();
        const std::string text = Description(std::string(kProcessor) + "<constants><xmlfile filename=\"" + c.file +
                                             "\"/></constants><vst/><internal/>");
        EXPECT_EQ(Read(text), ContentLoader::Failed) << c.file;
        EXPECT_NE(ErrorLine().find(c.message), std::string::npos) << c.file << "\n got: " << ErrorLine();
    }

    // The same file included twice in one read is loaded once.
    const std::string included = mDir.Write("once.xml", "<r/>").string();
    // The element used below belongs to this document, which has to stay alive through both
    // include calls.
    std::unique_ptr<xml_tools::XmlDocument> host = xml_tools::LoadXmlFromString(
        "<constants><xmlfile filename=\"once.xml\"/></constants>", false);
    ContentLoader::Constants constants;
    // No file of this name is written; its folder is what the relative include name is resolved
    // against.
    constants.mCurrentFilePath = mDir.Path() / "desc.xml";
    std::filesystem::path first;
    std::filesystem::path second;
    const auto* element = host->mRoot->first_node("xmlfile");
    const xml_tools::XmlDocument& a = ContentLoader::IncludeXmlFile(*element, constants, first);
    const xml_tools::XmlDocument& b = ContentLoader::IncludeXmlFile(*element, constants, second);
    // Equal addresses prove that the second call returned the stored document instead of parsing
    // the file again.
    EXPECT_EQ(&a, &b);
    // The path handed back is in canonical form, so the expected one is made canonical too. They
    // could otherwise differ where the temporary folder is reached through a symbolic link.
    EXPECT_EQ(first, std::filesystem::canonical(included));
    EXPECT_EQ(constants.mIncludedFiles.size(), 1u);
}

TEST_F(ContentLoaderTest, ProcessorsAndTheMainProcessor)
{
    const std::string two = R"(<processor instance="A" libname="S" libpath="." libpath64="E"/>
                               <processor instance="B" libname="T" libpath="." libpath64="F"/>)";
    // With two processors and neither marked as main, the loader doesn't pick one. The read still
    // succeeds, the main instance stays empty and the log says so once.
    ASSERT_EQ(Read(Description(two + "<vst/><internal/>")), ContentLoader::Loaded) << ErrorLine();
    // This pointer is good until the table is destroyed, which the next Read does as well.
    const ProcessorDescriptors* table = ProcessorDescriptors::GetInstance();
    ASSERT_EQ(table->Size(), 2u);
    EXPECT_FALSE(table->GetDescriptor(0).mIsMain);
    EXPECT_EQ(table->GetDescriptor(1).mId, 1);
    EXPECT_EQ(mLoader->GetMainProcessorInstance(), "");
    EXPECT_EQ(mLog.Starting("ProcessorDescriptors: main processor not found.").size(), 1u);
    EXPECT_EQ(table->ToString(), "ProcessorDescriptor idx0 Type:E\\S.dll Name:A Id:0\n"
                                 "ProcessorDescriptor idx1 Type:F\\T.dll Name:B Id:1\n");

    mLog.Clear();
    // Indexes on both sides of the valid range 0 to 1 give a descriptor with id -1 and one log
    // line each. An unknown name behaves the same way, so callers can test the id instead of a
    // null pointer.
    EXPECT_EQ(table->GetDescriptor(-1).mId, -1);
    EXPECT_EQ(table->GetDescriptor(2).mId, -1);
    EXPECT_EQ(mLog.Starting("parameter not found").size(), 2u);
    EXPECT_EQ(table->GetDescriptorByName("C").mId, -1);
    EXPECT_EQ(mLog.Starting("ProcessorDescriptors: processor not found: C").size(), 1u);
    EXPECT_EQ(table->GetDescriptorByName("B").mType, "F\\T.dll");

    // A single processor is the main one even when it says otherwise; a secondary read adds none.
    ProcessorDescriptors::Destroy();
    const std::string single = R"(<processor instance="Solo" libname="S" libpath="." libpath64="E" is_main="false"/>)";
    ASSERT_EQ(Read(Description(single + "<vst/><internal/>"), false), ContentLoader::Loaded) << ErrorLine();
    // The main instance is found from the description itself, which is why it is known here while
    // the processor table stays empty.
    EXPECT_EQ(mLoader->GetMainProcessorInstance(), "Solo");
    EXPECT_EQ(ProcessorDescriptors::GetInstance()->Size(), 0u);
    // A secondary read reserves far less than a primary one. The range leaves room for a vector
    // that allocates more than requested.
    EXPECT_GE(Desc().mVstParamDescriptors.capacity(), 94u);
    EXPECT_LT(Desc().mVstParamDescriptors.capacity(), 2174u);

    ASSERT_EQ(Read(Description(single + "<vst/><internal/>")), ContentLoader::Loaded) << ErrorLine();
    // The stored descriptor keeps the is_main="false" it was given; the single-processor rule
    // shows in the loader's main instance alone.
    EXPECT_FALSE(ProcessorDescriptors::GetInstance()->GetDescriptor(0).mIsMain);
    EXPECT_EQ(mLoader->GetMainProcessorInstance(), "Solo");

    // An empty instance name is logged, not added, and the read goes on.
    ProcessorDescriptors::Destroy();
    mLog.Clear();
    ASSERT_EQ(Read(Description(R"(<processor instance="" libname="S" libpath="." libpath64="E"/><vst/><internal/>)")),
              ContentLoader::Loaded);
    EXPECT_EQ(ProcessorDescriptors::GetInstance()->Size(), 0u);
    EXPECT_EQ(mLog.Starting("empty id or type of descriptor").size(), 1u);
    EXPECT_EQ(mLog.Starting("processor descriptor could not be added").size(), 1u);
}

// Hooks record when they run: the vst pass, the internal pass, then the mandatory check. That
// check returning false turns an otherwise good read into a failed one.
TEST_F(ContentLoaderTest, ReservedPassesAndMandatoryCheckHooks)
{
    auto readers = TestReaders();
    std::vector<std::string> calls;
    // The list flag prints as 1 for the vst list and 0 for the internal one.
    readers.initVstReservedParameters = [&](ContentLoader&, ContentLoader::ParametersParsingHelper& helper, bool) {
        calls.push_back("vst:" + std::to_string(helper.mVstList));
        helper.SetFirstMidiCcHelperIndex();
        ParamDescriptor d;
        d.mName = "Reserved";
        // Not automatable, so it has to go in after A: the loader refuses an automatable parameter
        // that follows a non-automatable one.
        d.mVstFlags = 0;
        helper.InsertDescriptor(std::move(d));
        return true;
    };
    readers.initInternalReservedParameters = [&](ContentLoader&, ContentLoader::ParametersParsingHelper& helper) {
        calls.push_back("internal:" + std::to_string(helper.mVstList));
        return true;
    };
    readers.checkMandatoryParameters = [&](ContentLoader&) {
        calls.push_back("check");
        return false;
    };
    const std::string text = Description(std::string(kProcessor) +
                                         R"(<vst><param name="A"/></vst><internal><param name="B"/></internal>)");
    EXPECT_EQ(Read(text, true, readers), ContentLoader::Failed);
    EXPECT_EQ(calls, (std::vector<std::string> {"vst:1", "internal:0", "check"}));
    EXPECT_EQ(mLog.Starting("[XML] CheckVelmoraMandatoryParameterDescriptors failed, exit." + mPath).size(), 1u);
    // The failed check keeps the tables as read.
    EXPECT_EQ(Desc().mVstParamDescriptors.size(), 2u);
    EXPECT_EQ(ProcessorDescriptors::GetInstance()->Size(), 1u);
}

TEST_F(ContentLoaderTest, ParsedOncePerProcessEvenWithManyThreads)
{
    const std::string path = mDir.Write("shared.xml",
                                        Description(std::string(kProcessor) + R"(<vst><param name="A"/><param name="B"/>
            </vst><internal/>)"))
                                 .string();
    // All threads share this id and the path, so they compete for the same read.
    const int32_t id = FreshInstrumentId();
    std::atomic<int> paramReads {0};
    auto readers = TestReaders();
    // Wraps the usual reader to count its calls. The counter is atomic because any of the threads
    // may be the one that parses.
    readers.readParam = [&paramReads](ContentLoader& loader, const xml_tools::Node& element,
                                      ContentLoader::Constants& constants,
                                      ContentLoader::ParametersParsingHelper& helper, const BlockContext* block) {
        ++paramReads;
        ReadTestParam(loader, element, constants, helper, block);
    };
    std::vector<std::thread> threads;
    // Sized before the threads start and not resized afterwards, so each thread writes its own
    // element without a lock.
    std::vector<ContentLoader::LoadStatus> results(8, ContentLoader::NotLoaded);
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            // The index is captured by value because the loop variable moves on while the threads
            // run. Each thread has its own loader, so only the process-wide state is shared.
            ContentLoader loader(id, true, {});
            loader.SetElementReaders(readers);
            results[i] = loader.Load(path, "host");
        });
    // The results may be read once every thread has been joined.
    for (auto& t : threads)
        t.join();
    for (const auto result : results)
        EXPECT_EQ(result, ContentLoader::Loaded);
    // Two parameters parsed once make 2 calls; eight separate parses would make 16.
    EXPECT_EQ(paramReads.load(), 2);
    EXPECT_EQ(InstrumentParamDescArray::GetInstance()->GetVstParamCount(id), 2u);

    // A failed path stays failed for later loaders.
    const std::string bad = mDir.Write("bad.xml", "<rootnode/>").string();
    // The root node has no version, so the first read fails. The second uses a new id but the same
    // path and fails again without parsing, which is why a single error line is logged.
    EXPECT_EQ(ReadPath(bad), ContentLoader::Failed);
    EXPECT_EQ(ReadPath(bad), ContentLoader::Failed);
    EXPECT_EQ(mLog.Starting("[XML] Error on parse file " + bad).size(), 1u);
}

TEST_F(ContentLoaderTest, ParameterCountsPastTheIdRangeAreRefusedBeforeAnythingIsBuilt)
{
    // Block counts multiplied into a reservation too large to make, or wrapped around to a small one while the
    // read went on creating parameters.
    ContentLoader::ElementReaders readers = ContentLoader::DefaultElementReaders();
    readers.initVstReservedParameters = nullptr;
    readers.initInternalReservedParameters = nullptr;
    readers.checkMandatoryParameters = nullptr;
    const std::string limit = std::to_string(ContentLoader::kMaxParamsPerList);
    // The first count is far too large. The second shows that reaching the limit itself is already
    // refused, in the internal list as well. The third multiplies 65536 four times, which is 2 to
    // the power 64 and wraps to 0 in 64-bit arithmetic, so a check on the final product alone
    // would let it through.
    const std::string cases[] = {
        R"(<vst><block name="B" nbblock="2000000000"><param name="P"/></block></vst><internal/>)",
        R"(<vst/><internal><block name="B" nbblock=")" + limit + R"("><param name="P"/></block></internal>)",
        R"(<vst><block name="A" nbblock="65536"><block name="B" nbblock="65536"><block name="C" nbblock="65536">
            <block name="D" nbblock="65536"><param name="P"/></block></block></block></block></vst><internal/>)",
    };
    for (const std::string& body : cases)
    {
        SCOPED_TRACE(body);
        EXPECT_EQ(Read(Description(std::string(kProcessor) + body), true, readers), ContentLoader::Failed);
        EXPECT_NE(ErrorLine().find("Too many parameters: "), std::string::npos) << ErrorLine();
        // Empty lists show that the count is refused before the first parameter is inserted,
        // unlike errors found during reading, which keep what came before them.
        EXPECT_TRUE(Desc().mVstParamDescriptors.empty());
        EXPECT_TRUE(Desc().mInternalParamDescriptors.empty());
    }
    // A small block still loads: 3 blocks with one parameter each make 3 parameters.
    EXPECT_EQ(Read(Description(std::string(kProcessor) +
                               R"(<vst><block name="B" nbblock="3"><param name="P"/></block></vst><internal/>)"),
                   true, readers),
              ContentLoader::Loaded)
        << ErrorLine();
    EXPECT_EQ(Desc().mVstParamDescriptors.size(), 3u);
}
