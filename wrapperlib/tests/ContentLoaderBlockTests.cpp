/*
 * Feeds parameter sections written as XML strings through the two passes of ContentLoader,
 * counting and inserting, and checks the names, groups and processor names of the resulting
 * descriptors. Walk is the common path: it reads the optional root first, because sections refer
 * to item lists defined there, then runs both passes over the same constants. WalkError wraps it
 * and turns an exception into its message. Descriptors and constants live in the fixture and pile
 * up, so Reset has to come between two walks in one test.
 */
#include "ParamReadFixture.h"

#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

using namespace WrapperLib;

namespace
{
class BlockWalkTest : public paramtest::ParamReadTest
{
protected:
    void SetUp() override
    {
        ParamReadTest::SetUp();
        // Includes are looked up relative to the folder of this path, which is how
        // "params/main.xml" is found in the temporary folder. The tests do not create desc.xml
        // itself.
        mConstants.mCurrentFilePath = mDir.Path() / "desc.xml";
    }

    // Counts and walks the section; the count must equal what the walk inserted.
    void Walk(const std::string& section, const std::string& root = "")
    {
        if (!root.empty())
            ReadRoot(root);
        // The document is stored in the fixture, so the nodes outlive this call.
        mDocs.push_back(xml_tools::LoadXmlFromString(section, false));
        const xml_tools::Node& node = *mDocs.back()->mRoot;
        ContentLoader loader(0, true, {});
        ContentLoader::ParametersParsingHelper helper(mDesc, true, true, false, true);
        helper.mMainProcessorInstance = "Zorvek";
        // Counting comes first and uses the same constants, so anything it left behind in them
        // would be the starting point of the inserting pass.
        const size_t count = loader.CountParams(node, mConstants);
        loader.ReadAndInsertParamsTags(node, mConstants, helper, nullptr);
        // The whole descriptor list is compared with the count of one section, so this holds only
        // if the list was empty before the walk.
        EXPECT_EQ(count, mDesc.mVstParamDescriptors.size()) << section;
        EXPECT_EQ(mConstants.mBlockDepth, 0);
    }

    // Gives the message of the exception, or an empty string if the walk went through. When it
    // throws, the checks at the end of Walk are not reached, so callers must check the depth
    // themselves.
    std::string WalkError(const std::string& section, const std::string& root = "")
    {
        try
        {
            Walk(section, root);
        }
        catch (const std::exception& e)
        {
            return paramtest::MessageOf(e);
        }
        return {};
    }

    // A fresh descriptor set; the named item lists pointed into the old one.
    void Reset()
    {
        mDesc = InstrumentParamDesc();
        // Dropping the lists also lets the next case read the same root again without a duplicate
        // name. Numeric constants stay, so a test can set them once ahead of its loop.
        mConstants.mItemLists.clear();
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& d : mDesc.mVstParamDescriptors)
            names.push_back(d.mName);
        return names;
    }

    std::vector<std::string> DisplayNames() const
    {
        std::vector<std::string> names;
        for (const auto& d : mDesc.mVstParamDescriptors)
            names.push_back(d.mDisplayName);
        return names;
    }

    // The name must exist, since value() throws for a missing index. The reference points into
    // mDesc and must not be used after Reset.
    const ParamDescriptor& At(const std::string& name)
    {
        return mDesc.GetDescriptor(mDesc.FindParamIndexByName(name).value());
    }

    testkit::TempDir mDir;
    testkit::LogCapture mLog {"description debug\n"};
};

using Texts = std::vector<std::string>;
} // namespace

TEST_F(BlockWalkTest, NestedBlocksNameTheirInstancesAndResolveIndices)
{
    const std::string nested = R"(<block name="Env" nbblock="2" firstblock="0">
        <param name="Attack" display_name="Env IDX_Env of IDX_Osc"/></block>)";
    // The inner block runs through fully for each outer instance. IDX_Env and IDX_Osc are replaced
    // by the numbers of the current instances, so the first parameter reads "Oscillator1 Env0"
    // followed by its own "Env 0 of 1".
    Walk(R"(<vst><block name="Osc" nbblock="2" display_name="Oscillator">)" + nested + "</block></vst>");
    EXPECT_EQ(Names(), (Texts {"Osc1_Env0_Attack", "Osc1_Env1_Attack", "Osc2_Env0_Attack", "Osc2_Env1_Attack"}));
    EXPECT_EQ(DisplayNames()[0], "Oscillator1 Env0 Env 0 of 1");
    EXPECT_EQ(DisplayNames()[3], "Oscillator2 Env1 Env 1 of 2");

    Reset();
    // With underscore="0" on the outer block, the separator after its instance goes away in the
    // name and the display name alike. The inner block keeps its default, so "_Attack" is still
    // set apart.
    Walk(R"(<vst><block name="Osc" nbblock="2" display_name="Oscillator" underscore="0">)" + nested + "</block></vst>");
    EXPECT_EQ(Names()[0], "Osc1Env0_Attack");
    EXPECT_EQ(DisplayNames()[0], "Oscillator1Env0 Env 0 of 1");
}

TEST_F(BlockWalkTest, InstanceNamingRules)
{
    struct Case
    {
        std::string section;
        Texts names;
        Texts displayNames;
    };
    // A list must have exactly as many items as the block has instances: three for the Band case
    // and none for the case with nbblock 0.
    const std::string root = R"(<item_list name="Three"><item text="Lo"/><item text="Mid"/><item text="Hi"/></item_list>
        <item_list name="Labels"><item text="Low"/><item text="Middle"/><item text="High"/></item_list>
        <item_list name="None"/>)";
    // Attributes such as block3_displayname go by position and IDX_ by number. With firstblock="0"
    // the third instance is number 2, so "Third IDX_B" becomes "Third 2". Replacing the name
    // leaves the display name alone and the other way round, as "First P" beside "Third 2 P" shows
    // only where each was given.
    const Case cases[] = {
        // firstblock numbers the instances; per-instance attributes still count from 1.
        {R"(<block name="B" nbblock="3" firstblock="0" block1_name="First" block3_displayname="Third IDX_B">
            <param name="P"/></block>)",
         {"First_P", "B1_P", "B2_P"},
         {"First P", "B1 P", "Third 2 P"}},
        // name_list and display_name_list; block1_name overrides the list for the first instance only.
        {R"(<block name="Band" nbblock="3" name_list="Three" display_name_list="Labels" block1_name="X">
            <param name="Gain"/></block>)",
         {"X_Gain", "Mid_Gain", "Hi_Gain"},
         {"Low Gain", "Middle Gain", "High Gain"}},
        // Truncation toward zero; nbblock 1 has no number.
        {R"(<block name="T" nbblock="2.9"><param name="P"/></block><block name="One"><param name="Q"/></block>)",
         {"T1_P", "T2_P", "One_Q"},
         {"T1 P", "T2 P", "One Q"}},
        // nbblock 0 gives nothing but still checks its lists (an empty list matches).
        {R"(<block name="Z" nbblock="0" name_list="None"><param name="P"/></block><param name="After"/>)",
         {"After"},
         {"After"}},
        // An empty name with a group and one instance joins without "_".
        {R"(<block name="Fx"><block name="" group_name="G" underscore="1"><param name="P"/></block></block>)",
         {"Fx_P"},
         {"Fx P"}},
        // Expressions over the constants; an empty display_name leaves the prefix alone.
        {R"(<block name="C" nbblock="Count - 1" firstblock="Count" display_name=""><param name="P"/></block>)",
         {"C3_P", "C4_P"},
         {"P", "P"}},
        // Leading zeros of an instance name disappear in the substitution.
        {R"(<block name="Osc" block1_name="Osc01"><param name="P" display_name="n IDX_Osc"/></block>)",
         {"Osc01_P"},
         {"Osc01 n 1"}},
        // if, constants, item_list and mapping-table inside a section: only if counts.
        {R"(<if constant="1"><block name="I" nbblock="2"><if constant="0"><param name="No"/></if>
            <param name="Yes"/></block></if><constants/><item_list name="Ignored"/><mapping-table name="M"/>)",
         {"I1_Yes", "I2_Yes"},
         {"I1 Yes", "I2 Yes"}},
    };
    // With this value the case C gets 3 - 1 = 2 instances numbered from 3, hence C3 and C4.
    mConstants.mNumericConstants["Count"] = 3.0;
    for (const Case& c : cases)
    {
        // Each case reads the root again, so the lists and descriptors of the case before must be
        // gone first.
        Reset();
        Walk("<vst>" + c.section + "</vst>", root);
        EXPECT_EQ(Names(), c.names) << c.section;
        EXPECT_EQ(DisplayNames(), c.displayNames) << c.section;
    }
}

TEST_F(BlockWalkTest, GroupsAndProcessorNames)
{
    // Parameters come out instance by instance, with nested blocks at their place among their
    // siblings. Each numbered level adds its number to the processor name, so Mix in the second Fx
    // is Slot, 2, separator, M. Band has one instance and adds B without a number.
    Walk(R"(<vst>
        <block name="Fx" nbblock="2" block_procname="Slot" group_name="Effect IDX_Fx">
            <block name="Band" block_procname="B" parent_group_name="">
                <param name="Gain" processor_paramname="G"/></block>
            <param name="Mix" processor_paramname="M"/>
            <param name="Own" group_name="Mine"/></block>
        <block name="Np" block_procname_no_prefix="1"><param name="V" processor_paramname="Raw"/></block>
        <block name="Pp" parent_group_name="Top"><param name="W"/></block>
        <block name="Nn" block_procname="Slot"><block name="Inner"><param name="X" processor_paramname="Y"/>
        </block></block></vst>)");
    EXPECT_EQ(Names(), (Texts {"Fx1_Band_Gain", "Fx1_Mix", "Fx1_Own", "Fx2_Band_Gain", "Fx2_Mix", "Fx2_Own", "Np_V",
                               "Pp_W", "Nn_Inner_X"}));
    // Top block without parent_group_name: its group text becomes the parent group.
    EXPECT_EQ(At("Fx2_Mix").mParentGroupName, "Effect 2");
    EXPECT_EQ(At("Fx2_Mix").mGroupName, "");
    // A group_name on the parameter itself fills the group, which stays empty for Mix beside it.
    EXPECT_EQ(At("Fx1_Own").mGroupName, "Mine");
    EXPECT_EQ(At("Fx2_Mix").mProcessorParamName, "Slot2_M");
    // An empty parent_group_name joins the outer parent group and the label.
    EXPECT_EQ(At("Fx1_Band_Gain").mParentGroupName, "Effect 1 Band");
    EXPECT_EQ(At("Fx1_Band_Gain").mGroupName, "");
    EXPECT_EQ(At("Fx1_Band_Gain").mProcessorParamName, "Slot1_B_G");
    // block_procname_no_prefix leaves the parameter's processor name as it was written.
    EXPECT_EQ(At("Np_V").mProcessorParamName, "Raw");
    EXPECT_EQ(At("Pp_W").mParentGroupName, "Top");
    // With an explicit parent group the block's own label is not used up there and becomes the
    // group.
    EXPECT_EQ(At("Pp_W").mGroupName, "Pp");
    // A block without block_procname hands down the outer prefix with its separator.
    EXPECT_EQ(At("Nn_Inner_X").mProcessorParamName, "Slot__Y");
}

TEST_F(BlockWalkTest, IncludedParameterFiles)
{
    // N is 2, so the block has two instances and includes the leaf file once for each. The path
    // sub/leaf.xml is relative to main.xml, so the current path has to change while an include is
    // being read.
    mDir.Write("params/main.xml", R"(<params><constants><double name="N" value="2"/></constants>
        <item_list name="Inc"><item text="a"/><item text="b"/></item_list>
        <mapping-table name="Tab" values="1, 5"/>
        <param name="Inc"><item_list name="Inc"/></param>
        <block name="S" nbblock="N"><xmlfile_parameters filename="sub/leaf.xml"/></block></params>)");
    mDir.Write("params/sub/leaf.xml", R"(<leaf><param name="Leaf" mapping-table="Tab"/></leaf>)");
    Walk(R"(<vst><xmlfile_parameters filename="params/main.xml"/>
        <param name="UsesInc"><item_list name="Inc"/></param></vst>)");
    EXPECT_EQ(Names(), (Texts {"Inc", "S1_Leaf", "S2_Leaf", "UsesInc"}));
    // A list defined in an included file remains available to the section after the include has
    // ended.
    EXPECT_EQ(At("UsesInc").mItemList->mTexts, (Texts {"a", "b"}));
    EXPECT_FLOAT_EQ(At("S2_Leaf").mMapping.GetMax(), 5.0f);
    // Path and depth must be back at their starting values, or the next relative include would be
    // looked up in the wrong folder.
    EXPECT_EQ(mConstants.mCurrentFilePath, mDir.Path() / "desc.xml");
    EXPECT_EQ(mConstants.mIncludeDepth, 0);

    // The deprecated parameter is warned about and still created; the walk logs each element it walks.
    Reset();
    mLog.Clear();
    Walk(R"(<vst><block name="B"><param name="PluginEnabled"/></block></vst>)");
    EXPECT_EQ(Names(), (Texts {"B_PluginEnabled"}));
    Reset();
    Walk(R"(<vst><param name="PluginEnabled"/></vst>)");
    // The log was cleared before the first of the two walks, and each walk makes two passes. One
    // entry in total means that the warning is not repeated by both passes.
    EXPECT_EQ(mLog.Starting("Deprecated mandatory parameter PluginEnabled found in xml parameters file, consider "
                            "removing it.")
                  .size(),
              1u);
    EXPECT_EQ(mLog.Starting("ReadAndInsertParamsTags block, inBlockNodeName:B").size(), 1u);
}

TEST_F(BlockWalkTest, ErrorsNameTheirCause)
{
    // This file includes itself, so only the include depth limit ends the walk.
    mDir.Write("self.xml", R"(<p><xmlfile_parameters filename="self.xml"/></p>)");
    // Included from a block with two instances, this list is defined a second time by the second
    // instance.
    mDir.Write("lists.xml", R"(<p><item_list name="Dup"><item text="x"/></item_list></p>)");
    std::string deep;
    // One level more than allowed, with as many closing tags, so the XML is well formed and only
    // the depth can be refused.
    for (int i = 0; i < ContentLoader::kMaxBlockDepth + 1; ++i)
        deep += "<block name=\"D\">";
    deep += "<param name=\"P\"/>";
    for (int i = 0; i < ContentLoader::kMaxBlockDepth + 1; ++i)
        deep += "</block>";
    struct Case
    {
        std::string section;
        // The start of the expected message. An empty one asks only that the walk fails, whatever
        // the text.
        std::string message;
    };
    // The index for IDX_ is read from the parameter's full name: B99999999999_P yields
    // 99999999999, which does not fit 32 bits, and a lone block Osc has no number to find. In
    // "IDX__x" the block name ends at the second underscore and is therefore empty. The product
    // 1000000 * 1000000 is evaluated first and reported as its result.
    const Case cases[] = {
        {"<parameter name=\"P\"/>", "Node not enabled parameter under parent vst"},
        {"<block name=\"B\"><unknown/></block>", "Node not enabled unknown under parent block"},
        {"<block><param name=\"P\"/></block>", "Attribute (name) required not defined"},
        {"<block name=\"B\" nbblock=\"-1\"/>", "Bad nbblock in block B: -1"},
        {"<block nbblock=\"-2\"/>", "Bad nbblock in block : -2"},
        {"<block name=\"B\" nbblock=\"1000000 * 1000000\"/>", "Bad nbblock in block B: 1000000000000"},
        {"<block name=\"B\" nbblock=\"2\" name_list=\"Missing\"/>", "can't find item_list Missing for block B"},
        {"<block name=\"B\" nbblock=\"0\" display_name_list=\"Two\"/>",
         "item_list Two has 2 values but block B expects 0"},
        {"<block name=\"B\" nbblock=\"2\"><param name=\"P\" display_name=\"IDX__x\"/></block>",
         "Empty block name in 'IDX__x' for parameter B1_P"},
        {"<block name=\"B\" nbblock=\"2\"><param name=\"P\" display_name=\"IDX_Q\"/></block>",
         "Couldn't find idx in block Q for parameter B1_P"},
        {"<block name=\"Osc\"><param name=\"P\" display_name=\"IDX_Osc\"/></block>",
         "Couldn't find idx in block Osc for parameter Osc_P"},
        {"<block name=\"B\" block1_name=\"B99999999999\"><param name=\"P\" display_name=\"IDX_B\"/></block>",
         "Bad block index for parameter B99999999999_P: 99999999999"},
        {"<param name=\"Osc\" display_name=\"IDX_Osc\"/>", "Bad block index for parameter Osc: "},
        {"<if constant=\"2\"><param name=\"P\"/></if>", "<if>: constant must evaluate to 0 or 1."},
        {"<if><param name=\"P\"/></if>", "if: Attribute (constant) required not defined"},
        {"<block name=\"B\" underscore=\"yes\"/>",
         "Invalid argument for attribute underscore in node block: required one of 0, false, 1, true instead of : "
         "yes"},
        {"<block name=\"B\" block_procname_no_prefix=\"2\"/>",
         "Invalid argument for attribute block_procname_no_prefix in node block"},
        {"<block name=\"B\" nbblock=\"2 +\"/>", ""},
        {"<block name=\"B\" firstblock=\"Unknown\"/>", ""},
        {deep, "block nesting depth exceeded: D"},
        {"<xmlfile_parameters filename=\"self.xml\"/>", "xml include depth exceeded: "},
        {"<block name=\"B\" nbblock=\"2\"><xmlfile_parameters filename=\"lists.xml\"/></block>",
         "Duplicated Item List name Dup"},
    };
    for (const Case& c : cases)
    {
        Reset();
        const std::string error = WalkError("<vst>" + c.section + "</vst>",
                                            R"(<item_list name="Two"><item text="a"/><item text="b"/></item_list>)");
        // A throw must also unwind the depths and the path. Reset does not touch these three, so a
        // leftover would spill into the following cases.
        EXPECT_EQ(mConstants.mBlockDepth, 0) << c.section;
        EXPECT_EQ(mConstants.mIncludeDepth, 0) << c.section;
        EXPECT_EQ(mConstants.mCurrentFilePath, mDir.Path() / "desc.xml") << c.section;
        // This must stop the test, because an empty expected message would match a missing error
        // as well.
        ASSERT_FALSE(error.empty()) << c.section;
        // rfind with position 0 can match only at the very start, which makes it a prefix test.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.section << "\n got: " << error;
    }
}

// The limit is inclusive: kMaxBlockDepth nested blocks pass, and the error table shows that one
// more is refused.
TEST_F(BlockWalkTest, DepthLimitLetsTheDeepestLegalNestingThrough)
{
    std::string deep;
    for (int i = 0; i < ContentLoader::kMaxBlockDepth; ++i)
        deep += "<block name=\"D\" nbblock=\"1\">";
    deep += "<param name=\"P\"/>";
    for (int i = 0; i < ContentLoader::kMaxBlockDepth; ++i)
        deep += "</block>";
    Walk("<vst>" + deep + "</vst>");
    ASSERT_EQ(mDesc.mVstParamDescriptors.size(), 1u);
    std::string expected;
    // nbblock="1" adds no number, so each level contributes just D and a separator.
    for (int i = 0; i < ContentLoader::kMaxBlockDepth; ++i)
        expected += "D_";
    EXPECT_EQ(Names()[0], expected + "P");
}
