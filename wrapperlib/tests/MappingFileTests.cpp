// Reading mapping files: the failures, blocks and full names, destination containers, and the product's file
// against the product's description.
#include "MappingFixture.h"

#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "wrapperlib/src/Macros/ParamMappingInstrumentData.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace mappingtest;
namespace fs = std::filesystem;

namespace
{
// Wraps one valid parameter in the given number of blocks. Each block has a count of 1, so the
// depth grows without multiplying the families, and a failure can come only from the nesting.
std::string Nested(int depth)
{
    std::string open;
    std::string close;
    for (int i = 0; i < depth; ++i)
    {
        open += "<block name=\"B\" nbblock=\"1\">";
        close += "</block>";
    }
    return "<rootnode>" + open + "<param name=\"P\" dest_slot=\"current\"><dest name=\"-\"/></param>" + close +
           "</rootnode>";
}

// A manager over the small instrument with the given mapping file and controller names.
struct FileRun
{
    // Everything Init depends on is set first: the host is attached, the instrument exists, and
    // the path and controller names are known. The names matter because a layout that refers to an
    // unknown controller makes the file fail.
    FileRun(const std::string& path, std::vector<std::string> controllers = {"Keys 49"},
            int32_t instrument = kInstrument)
    {
        host.Attach(manager);
        EnsureInstrument();
        manager.SetMappingFilePath(path);
        manager.SetControllerNames(controllers);
        result = manager.Init(instrument);
    }
    // The manager is built on the parameters and attached to the host, so both are declared before
    // it and destroyed after it.
    FakeParams params;
    FakeHost host;
    ParamMappingMgr manager {params};
    bool result = false;
};
} // namespace

TEST(MappingFile, EachBadFileFailsWithOneLineInTheLoadersWords)
{
    const testkit::TempDir dir;
    struct Case
    {
        const char* mName;
        std::string mText;
        const char* mReason;
    };
    const std::string dest = "<dest name=\"-\"/>";
    // The cases stop at different stages: opening, parsing, the root's name, then the contents.
    // The block count 4000000000 fits 32 unsigned bits, so it is the limit that refuses it and not
    // the number's conversion. "Current" with a capital is not the word "current", so it is read
    // as a number and fails there.
    const Case cases[] = {
        {"empty", "", "Error on opening mapping XML file : "},
        {"malformed", "<rootnode><param name=\"P\"", "Failed to parse file"},
        {"other root", "<other/>", "Error on opening mapping XML file : "},
        {"unknown controller",
         "<rootnode><param name=\"P\" dest_slot=\"current\"><dest name=\"-\"><layout name=\"Nope\" param=\"x\"/>"
         "</dest></param></rootnode>",
         "Midi Controller name Nope used in mapping.pref.xml not existing in controllers.pref.xml"},
        {"huge nbblock", "<rootnode><block name=\"B\" nbblock=\"4000000000\">" + std::string() + "</block></rootnode>",
         "nbblock 4000000000 of block B is above"},
        {"nested 17 deep", Nested(17), "[XML] Mapping : block nesting too deep"},
        {"two kinds",
         "<rootnode><param name=\"P\" dest_slot=\"current\">" + dest + "<slot id=\"0\">" + dest +
             "</slot></param></rootnode>",
         "Load mapped parameter failed on file : "},
        {"no name", "<rootnode><param dest_slot=\"current\">" + dest + "</param></rootnode>",
         "Attribute (name) required not defined"},
        {"bad slot", "<rootnode><param name=\"P\" dest_slot=\"Current\">" + dest + "</param></rootnode>",
         "invalid stoi argument"},
    };
    for (const Case& c : cases)
    {
        // The case's name becomes the file's name, which gives each case a path of its own to look
        // for in the log.
        const std::string path = dir.Write(std::string(c.mName) + ".xml", c.mText).string();
        // A capture per case keeps the lines of earlier cases out of the count.
        testkit::LogCapture log("parameters debug\n");
        FileRun run(path);
        EXPECT_FALSE(run.result) << c.mName;
        size_t errors = 0;
        // The line is recognised by its prefix and path, and the reason is checked inside that
        // same line. The count then makes sure the failure is reported once, not again at each
        // level it passes through.
        for (const testkit::LoggedLine& line : log.Lines())
            if (line.message.find("[XML] Error on parse mapping file " + path + " : ") != std::string::npos)
            {
                ++errors;
                EXPECT_NE(line.message.find(c.mReason), std::string::npos) << c.mName << ": " << line.message;
            }
        EXPECT_EQ(errors, 1u) << c.mName;
    }

    testkit::LogCapture log("parameters debug\n");
    // A missing file is accepted where an empty one is an error. It yields no families at all, not
    // even the macro families that follow those of a file that was read.
    FileRun missing((dir.Path() / "missing.xml").string());
    EXPECT_TRUE(missing.result);
    EXPECT_TRUE(missing.manager.Families().empty());
    // Sixteen nested blocks are fine.
    FileRun deep(dir.Write("deep.xml", Nested(16)).string());
    // Together with the case of 17 above this fixes the limit: 16 levels are still read.
    EXPECT_TRUE(deep.result);
}

TEST(MappingFile, TheLoadersOwnLinesNameTheirSource)
{
    const testkit::TempDir dir;
    const std::string dest = "<dest name=\"-\"/>";
    const std::string missing = (dir.Path() / "missing.xml").string();
    const std::string twoKinds = dir.Write("two.xml", "<rootnode><param name=\"P\" dest_slot=\"current\">" + dest +
                                                          "<slot id=\"0\">" + dest + "</slot></param></rootnode>")
                                     .string();
    // One capture covers both runs and the direct call below, so the three lines are looked up in
    // the same log.
    testkit::LogCapture log("parameters debug\n");
    FileRun absent(missing);
    FileRun mixed(twoKinds);
    // An unknown mapping type throws to the caller and is logged as well. The log text joins the
    // number directly to the word, hence "type3" in the expected line.
    EXPECT_THROW(absent.manager.GetCurrentMappingPage(3), std::out_of_range);
    const std::string expected[] = {
        " [LoadConfig]  No param mapping file : " + missing,
        " [LoadMappedParams] param P must have exactly one kind of destination children",
        " [GetCurrentMappingPage] unknown param mapping type3",
    };
    for (const std::string& text : expected)
    {
        bool found = false;
        // The text may stand anywhere in the line, but the line has to start with the manager's
        // source file name. The order of the three lines is not checked.
        for (const testkit::LoggedLine& line : log.Lines())
            found = found ||
                    (line.message.starts_with("ParamMappingMgr.cpp:") && line.message.find(text) != std::string::npos);
        EXPECT_TRUE(found) << text;
    }
}

TEST(MappingFile, BlocksNameTheirFamiliesAndPagesFollowTheirKind)
{
    const testkit::TempDir dir;
    // The block None repeats zero times and holds a parameter without a name and with a slot that
    // is no number. Either would fail the file if it were read, so success shows that the contents
    // of such a block are skipped.
    const std::string text = R"(<rootnode>
      <block name="Osc" nbblock="2"><param name="Cutoff" dest_slot="current"><dest name="A"/><dest name="B"/></param></block>
      <block name="One" nbblock="1"><param name="" dest_slot="2" prefix_slot1="P1 "><dest name="C"/></param></block>
      <block name="None" nbblock="0"><param dest_slot="oops"/></block>
      <param name="Slots" dest_slot="any" default_mapping="0"><slot id="0"><dest name="D"/></slot><slot id="2"><dest name="E"/></slot></param>
    </rootnode>)";
    FileRun run(dir.Write("mapping.xml", text).string());
    ASSERT_TRUE(run.result);
    const auto& families = run.manager.Families();
    ASSERT_GE(families.size(), 4u);
    // A block that repeats puts its number, counted from 1, into the name, while mIndex counts
    // from 0: the second copy is Osc2_Cutoff with index 1.
    EXPECT_EQ(families[0].mName, "Osc1_Cutoff");
    EXPECT_EQ(families[1].mName, "Osc2_Cutoff");
    EXPECT_EQ(families[1].mIndex, 1);
    ASSERT_EQ(families[1].mPages.size(), 1u);
    // Destinations placed directly under the parameter share one page, so A and B give one page of
    // two.
    EXPECT_EQ(families[1].mPages[0].size(), 2u);
    // With a single block and an empty parameter name, the block's name stands alone, without
    // number or underscore.
    EXPECT_EQ(families[2].mName, "One");
    EXPECT_EQ(families[2].mDestSlot, kCurrentSlot);
    // The digit of prefix_slot1 is the index, and the blank at the end of the prefix is kept.
    EXPECT_EQ(families[2].mPrefixSlot[1], "P1 ");
    // Slots comes directly after One, so the block None has left no family between them.
    EXPECT_EQ(families[3].mName, "Slots");
    EXPECT_EQ(families[3].mKind, MappingEntry::PerSlot);
    EXPECT_EQ(families[3].mDestSlot, kAnySlot);
    EXPECT_FALSE(families[3].mDefaultMapping);
    // The highest slot id sets the number of pages: ids 0 and 2 give three, and page 1 stays empty
    // because no slot names it.
    ASSERT_EQ(families[3].mPages.size(), 3u);
    EXPECT_TRUE(families[3].mPages[1].empty());
    EXPECT_EQ(families[3].mPages[2][0].mName, "E");
    // The macro families follow the file's.
    EXPECT_EQ(families.back().mName, "Macro2_Mapped");
}

TEST(MappingFile, AnInstrumentIsNamedByTheCataloguesCodeNameOrDisplayName)
{
    using JuceVelmoraLib::InstrumentCatalog;
    const testkit::TempDir dir;
    const auto file = [](const std::string& instruments) {
        return "<rootnode><param name=\"P\" dest_slot=\"current\">" + instruments + "</param></rootnode>";
    };
    // The product is looked up by its code name and the host by its display name, so each way of
    // naming an instrument has a case of its own.
    const std::string product = InstrumentCatalog::GetName(InstrumentCatalog::ProductId);
    const std::string host = InstrumentCatalog::GetDisplayName(InstrumentCatalog::MultiHostId, true);
    // If the host's two names were equal, the display name case would pass through the code name
    // lookup and prove nothing.
    ASSERT_NE(host, InstrumentCatalog::GetName(InstrumentCatalog::MultiHostId));
    struct Case
    {
        const char* mName;
        std::string mText;
        bool mResult;
        uint32_t mPage; // the page that holds the destination when the file is read
        std::string mLine;
    };
    // Adding "3" to a valid name makes it unknown, so a comparison by prefix would be caught. An
    // instrument without destinations fails the file for the product but not for the host.
    const Case cases[] = {
        {"code name", file("<instrument name=\"" + product + "\"><dest name=\"A\"/></instrument>"), true,
         InstrumentCatalog::ProductId, ""},
        {"display name", file("<instrument name=\"" + host + "\"><dest name=\"A\"/></instrument>"), true,
         InstrumentCatalog::MultiHostId, ""},
        {"unknown name", file("<instrument name=\"" + product + "3\"><dest name=\"A\"/></instrument>"), false, 0,
         "[XML] Mapping : bad instrument name found : " + product + "3"},
        {"no destination", file("<instrument name=\"" + product + "\"/>"), false, 0,
         "[XML] Mapping : instrument " + InstrumentCatalog::Get(InstrumentCatalog::ProductId).codeName + " not found."},
        // The host instrument without destinations ends the reading of its family: the bad name after it is not
        // read.
        {"host without destination", file("<instrument name=\"" + host + "\"/><instrument name=\"Nope\"/>"), true, 0,
         ""},
    };
    for (const Case& c : cases)
    {
        testkit::LogCapture log("parameters debug\n");
        FileRun run(dir.Write(std::string(c.mName) + ".xml", c.mText).string());
        EXPECT_EQ(run.result, c.mResult) << c.mName;
        if (!c.mLine.empty())
        {
            EXPECT_EQ(log.Containing(c.mLine).size(), 1u) << c.mName;
        }
        // Page 0 marks the cases without a destination to look for: the failing ones and the host
        // without destinations.
        if (c.mPage == 0)
            continue;
        ASSERT_FALSE(run.manager.Families().empty()) << c.mName;
        const MappingEntry& family = run.manager.Families()[0];
        // There is a page for each instrument of the catalogue, with the instrument's id as its
        // index, even though the file names just one.
        ASSERT_EQ(family.mPages.size(), InstrumentCatalog::Size) << c.mName;
        EXPECT_EQ(family.mPages[c.mPage].size(), 1u) << c.mName;
    }
}

TEST(MappingFile, AHostInstrumentReadsTheDefaultMacrosOfEachHostedInstrumentsOwnFile)
{
    const testkit::TempDir dir;
    const std::string main = dir.Write("mapping.pref.xml", "<rootnode/>").string();
    // Two hosted instruments with files of their own: one with macros, one without any.
    std::vector<uint32_t> hosted;
    // The search starts at 1 and takes the first two instruments that have a display name, since
    // that name is the folder their files are looked for in.
    for (uint32_t q = 1; q < JuceVelmoraLib::InstrumentCatalog::Size && hosted.size() < 2; ++q)
        if (!JuceVelmoraLib::InstrumentCatalog::GetDisplayName(q, true).empty())
            hosted.push_back(q);
    ASSERT_EQ(hosted.size(), 2u);
    // The hosted files lie beside the main mapping file, each under its instrument's display name,
    // so the main file's path decides where they are found.
    const auto fileOf = [&](uint32_t q) {
        return JuceVelmoraLib::InstrumentCatalog::GetDisplayName(q, true) + "/resources/mapping.pref.xml";
    };
    // Dark has no destinations and still counts as a macro, which is why two are expected for this
    // instrument.
    dir.Write(fileOf(hosted[0]), R"(<rootnode><defaultmappingmacro><macro name="Bright" display_param_name="B">)"
                                 R"(<dest name="A"/></macro><macro name="Dark"/></defaultmappingmacro></rootnode>)");
    dir.Write(fileOf(hosted[1]), "<rootnode/>");

    // All three ids read the same hosted files. The lists are indexed by the hosted instrument,
    // not by the host that reads them.
    for (const int32_t host : {1, 50, 60})
    {
        FileRun run(main, {"Keys 49"}, host);
        ASSERT_TRUE(run.result) << host;
        const auto& macros = run.manager.DefaultMacros();
        ASSERT_EQ(macros[hosted[0]].size(), 2u) << host;
        EXPECT_EQ(macros[hosted[0]][0].mName, "Bright");
        EXPECT_EQ(macros[hosted[0]][1].mName, "Dark");
        // A hosted file with the right root and no macros is valid and leaves an empty list.
        EXPECT_TRUE(macros[hosted[1]].empty());
        // rfind with position 0 can match only at the start of the name, so this checks for a
        // prefix and lets "Macro" appear further on.
        for (const MappingEntry& family : run.manager.Families())
            EXPECT_EQ(family.mName.rfind("Macro", 0), std::string::npos) << "no macro family for a host";
    }

    // Another instrument reads no hosted files; a hosted file without its root fails the whole reading.
    FileRun single(main);
    EXPECT_TRUE(single.manager.DefaultMacros()[hosted[0]].empty());
    // The second file is overwritten with another root while the first stays valid, so one bad
    // hosted file is enough to make Init fail.
    dir.Write(fileOf(hosted[1]), "<other/>");
    testkit::LogCapture log("parameters debug\n");
    FileRun broken(main, {"Keys 49"}, 60);
    EXPECT_FALSE(broken.result);
    bool named = false;
    // The path is compared as the loader writes it, including the doubled slash before the file
    // name, so a change in how the path is joined shows up here.
    for (const testkit::LoggedLine& line : log.Lines())
        named |= line.message.find("Error on opening mapping XML file : " + dir.Path().string() + "/" +
                                   JuceVelmoraLib::InstrumentCatalog::GetDisplayName(hosted[1], true) +
                                   "/resources//mapping.pref.xml") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST(MappingFile, DestinationsReadRangesConditionsLoopsAndDisplayRules)
{
    // The fragment mixes stepped and continuous destinations, nested loops and rules beside the
    // destinations. Mode comes first because a destination with steps may not follow a continuous
    // one.
    auto document = xml_tools::LoadXmlFromString(R"(<param>
        <dest name="Mode" env_step1="0" env_step2="0.5" env_step4="1"/>
        <dest name="Cutoff" display_name="Bright" display_param_name="CutoffText" min="_CUR_" max="1"
              if="Shape" discrete_value="2" param="CutoffAlt" else_param="CutoffElse">
          <for from="1" to="3" idx2="IDX*2"><condition if="SwIDX" value="1" param="TIDX2_IDX"/></for>
          <for from="3" to="1"><condition if="Never" value="1" param="X"/></for>
          <layout name="Keys 49" param="Knob1"/>
        </dest>
        <bipolar name="Pan"/>
        <for from="1" to="2"><bipolar name="PanIDX"/><display param="PIDX" display_name="D" cond_param="CIDX" cond_discrete_value="1"/></for>
      </param>)",
                                                 false);
    std::vector<MappingDestination> destinations;
    InstrumentMappingData record;
    ASSERT_TRUE(ParamMappingInstrumentData::LoadDefaultParams(*document->mRoot, destinations, record));
    ASSERT_EQ(destinations.size(), 2u);
    // Steps are read from 1 up to the first gap: env_step3 is missing, so env_step4 is not taken
    // and two steps remain.
    EXPECT_EQ(destinations[0].mRange.mSteps, (std::vector<std::string> {"0", "0.5"}));
    const MappingDestination& cutoff = destinations[1];
    EXPECT_EQ(cutoff.mRange.mMin, "_CUR_");
    // One condition comes from the attributes of the destination and three from the loop 1 to 3.
    // The loop from 3 to 1 runs zero times and adds none.
    ASSERT_EQ(cutoff.mConditions.size(), 4u);
    // No display name is given for the else branch, so the destination's own is used.
    EXPECT_EQ(cutoff.mConditions[0].mElseDisplayName, "Bright");
    EXPECT_EQ(cutoff.mConditions[3].mIf, "Sw3");
    // In the third round IDX is 3 and IDX2 is 3 * 2 = 6, so TIDX2_IDX becomes T6_3. Replacing IDX
    // first would turn the IDX inside IDX2 into a 3 and give T32_3.
    EXPECT_EQ(cutoff.mConditions[3].mParam, "T6_3");
    ASSERT_EQ(cutoff.mLayouts.size(), 1u);
    // The loop's entries follow the plain one, numbered by its index.
    EXPECT_EQ(record.mBipolar, (std::vector<std::string> {"Pan", "Pan1", "Pan2"}));
    // Cutoff is the one destination with a display_param_name, so Mode adds no name entry.
    ASSERT_EQ(record.mNames.size(), 1u);
    EXPECT_EQ(record.mNames[0].mDisplayParamName, "CutoffText");
    // Two loop rules, then the derived ones: condition, else target, destination.
    ASSERT_EQ(record.mDisplays.size(), 5u);
    // The second rule comes from round 2 of the loop, where CIDX becomes C2. The loop stands last
    // in the fragment, but its rules precede those derived from the destinations.
    EXPECT_EQ(record.mDisplays[1].mCondParam, "C2");
    EXPECT_EQ(record.mDisplays[4].mParam, "Cutoff");

    struct Bad
    {
        const char* mText;
        const char* mError;
    };
    // This builds env_step1 to env_step32 without a gap. A gap would end the reading early and
    // hide the limit that the last check is after.
    std::string steps;
    for (int i = 1; i <= 32; ++i)
        steps += " env_step" + std::to_string(i) + "=\"0\"";
    // The first text puts a stepped destination after a continuous one, the reverse of the
    // accepted order above; the second has a loop without its end.
    const Bad bad[] = {
        {"<param><dest name=\"A\"/><dest name=\"B\" env_step1=\"0\"/></param>",
         "Cannot define a discrete parameter after a continuous parameter"},
        {"<param><dest name=\"A\"><for from=\"1\"/></dest></param>", "For Node bad formed"},
    };
    for (const Bad& b : bad)
    {
        auto doc = xml_tools::LoadXmlFromString(b.mText, false);
        // The exception is caught by hand because its text is compared, which EXPECT_THROW does
        // not do. Getting past the call is itself a failure.
        try
        {
            ParamMappingInstrumentData::LoadDefaultParams(*doc->mRoot, destinations, record);
            ADD_FAILURE() << b.mText;
        }
        catch (const std::exception& error)
        {
            EXPECT_NE(std::string(error.what()).find(b.mError), std::string::npos) << error.what();
        }
    }
    auto many = xml_tools::LoadXmlFromString("<param><dest name=\"A\"" + steps + "/></param>", false);
    // Thirty-two steps are refused with an exception; the list is not cut to the number that fits.
    EXPECT_THROW(ParamMappingInstrumentData::LoadDefaultParams(*many->mRoot, destinations, record), std::exception);
}

TEST(ProductMappingFile, ReadsAndNamesParametersOfTheDescription)
{
    // This test reads the product's real resources, so it fails when the mapping file and the
    // description drift apart, for example after a parameter is renamed in one of them.
    const fs::path resources = ZORVEK_RESOURCES_DIR;
    // The parameter names the description declares.
    std::set<std::string> names;
    const auto description = xml_tools::LoadXmlFromString(xml_tools::ReadWholeFile(resources / "zorvek3_vst3.xml"),
                                                          false);
    ASSERT_TRUE(description && description->mRoot);
    // The tree is walked with an explicit stack, so parameters are found at any depth without
    // recursion. The set merges names that occur more than once.
    std::vector<const xml_tools::Node*> open {description->mRoot};
    while (!open.empty())
    {
        const xml_tools::Node* node = open.back();
        open.pop_back();
        for (const xml_tools::Node* child = node->first_node(); child != nullptr; child = child->next_sibling())
        {
            if (xml_tools::NameOf(*child) == "param")
                if (const auto name = ParamMappingInstrumentData::FindAttribute(*child, "name"))
                    names.insert(*name);
            open.push_back(child);
        }
    }
    // Stopping here gives one clear failure when the description was not understood, in place of
    // one for each destination below.
    ASSERT_GT(names.size(), 100u);

    FakeParams params;
    FakeHost host;
    // The manager is built by hand because FileRun offers no way to pass the host's undo.
    ParamMappingMgr manager(params, &host.mUndo);
    host.Attach(manager);
    manager.SetMappingFilePath((resources / "mapping.pref.xml").string());
    ASSERT_TRUE(manager.Init(kProductInstrumentId));

    size_t named = 0;
    // The name "-" stands for no destination and is skipped. Any other name must be declared in
    // the description; as the names are a set, the count is either 0 or 1.
    auto check = [&](const MappingDestination& destination) {
        if (destination.mName == "-")
            return;
        ++named;
        EXPECT_EQ(names.count(destination.mName), 1u) << destination.mName;
    };
    for (const MappingEntry& entry : manager.Families())
        for (const MappingPage& page : entry.mPages)
            for (const MappingDestination& destination : page)
                check(destination);
    // The default macros are kept apart from the families, so their destinations need a pass of
    // their own.
    const auto& macros = manager.DefaultMacros()[kProductInstrumentId];
    ASSERT_EQ(macros.size(), 4u);
    EXPECT_EQ(macros[2].mName, "Time");
    for (const DefaultMacro& macro : macros)
        for (const MappingDestination& destination : macro.mDestinations)
            check(destination);
    // A file whose destinations were all "-" would pass the name checks without checking anything,
    // so a minimum number of real names is required.
    EXPECT_GE(named, 7u);
}

// Numbers of a mapping file are read as the standard conversions read them: leading blanks and a "+" are
// taken, trailing text is ignored, and text that is no number throws their errors.
TEST(MappingFile, NumbersReadAsTheStandardConversionsDo)
{
    namespace Data = WrapperLib::ParamMappingInstrumentData;
    // Conversion stops at the first character that does not belong to the number: "3x" gives 3,
    // and "  +1e1" skips the blanks and the sign and gives 10.
    const std::pair<const char*, float> floats[] = {{"0.5", 0.5f},   {" 0.5", 0.5f},    {"+0.5", 0.5f},
                                                    {"\t-2", -2.0f}, {"  +1e1", 10.0f}, {"3x", 3.0f}};
    for (const auto& [text, value] : floats)
        EXPECT_EQ(Data::ParseFloat(text), value) << text;
    EXPECT_EQ(Data::ParseInt(" +7"), 7);
    EXPECT_EQ(Data::ParseInt("\n-7"), -7);
    EXPECT_EQ(Data::ParseUnsigned(" +7"), 7u);
    // A sign must be followed directly by the number. "+-1" catches a reader that strips the plus
    // and then accepts -1, and "- 1" one that skips blanks after the sign.
    for (const char* bad : {"", " ", "+", "+-1", "x1", "- 1"})
    {
        EXPECT_THROW(Data::ParseFloat(bad), std::invalid_argument) << bad;
        EXPECT_THROW(Data::ParseInt(bad), std::invalid_argument) << bad;
    }
    // std::stoul would accept "-1" and wrap it to a huge value; here a negative number is refused,
    // so it cannot turn into a large count or index.
    EXPECT_THROW(Data::ParseUnsigned("-1"), std::invalid_argument);
    // Both texts are well-formed numbers and too large for their type: a float ends near 3.4e38
    // and a 32-bit int at 2147483647. They throw out_of_range, which keeps them apart from text
    // that is no number.
    EXPECT_THROW(Data::ParseFloat("1e99"), std::out_of_range);
    EXPECT_THROW(Data::ParseInt(" 4000000000"), std::out_of_range);
}

// The manager's words of the mapping file, in their order.
TEST(MappingFile, TheManagerKnowsTheFilesWordsInOrder)
{
    // The words are copied into a vector so that one comparison covers content, count and order; a
    // word that is added, dropped or moved fails the test.
    const std::vector<std::string> words(ParamMappingMgr::kMappingFileWords.begin(),
                                         ParamMappingMgr::kMappingFileWords.end());
    EXPECT_EQ(words,
              (std::vector<std::string> {"block", "nbblock", "param", "instrument", "slot", "defaultmappingmacro",
                                         "dest_slot", "prefix_slot", "current", "any", "default_mapping", "id", "dest",
                                         "param_mapping", "mapped_to", "name", "selectable"}));
}
