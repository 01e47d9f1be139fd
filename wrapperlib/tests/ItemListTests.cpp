/*
 * Feeds small XML fragments to the param reader and checks the item lists that come out: texts,
 * processor values, defaults and error messages. Root-level lists and generated runs are
 * registered by name or key in mConstants.mItemLists, which lasts from one read to the next within
 * a test, so later checks often depend on what earlier reads registered. A param whose only
 * content is one list or run points at the registered list, while a mixture gets a list of its
 * own. The last test drives a complete ContentLoader instead, and uses process-wide descriptor
 * stores that it clears itself.
 */
#include "testkit/LogCapture.h"
#include "testkit/ScopedDecimalComma.h"
#include "testkit/TempDir.h"
#include "wrapperlib/tests/ParamReadFixture.h"

#include <atomic>

using namespace WrapperLib;
using paramtest::ParamReadTest;

namespace
{
// Adds accessors that return copies, so a test can pass the temporary descriptor returned by
// Read() and still keep the values. Both dereference mItemList without a check, so the param read
// must have produced a list.
class ItemListTest : public ParamReadTest
{
protected:
    static std::vector<int32_t> Values(const ParamDescriptor& d) { return d.mItemList->mValues; }
    static std::vector<std::string> Texts(const ParamDescriptor& d) { return d.mItemList->mTexts; }
};
} // namespace

TEST_F(ItemListTest, NamedListsAreSharedOrCopied)
{
    // The three lists cover explicit processor values, automatic numbering, and a list built from
    // an earlier list plus one more item. "Both" can name "Two" because "Two" is declared first.
    ReadRoot(
        R"(<item_list name="Modes"><item text="Saw" processorvalue="5"/><item text="Sq" processorvalue="9"/></item_list>
                <item_list name="Two"><item text="X"/><item text="Y"/></item_list>
                <item_list name="Both"><item_list name="Two"/><item text="Z"/></item_list>)");
    ParamDescriptor d = Read(R"(<param name="M"><item_list name="Modes"/></param>)");
    EXPECT_TRUE(d.mIsDiscrete);
    // Pointer equality, not equal content: a lone reference shares the registered list, so
    // changing it through one descriptor would change it for every param that names it.
    EXPECT_EQ(d.mItemList, mConstants.mItemLists.at("Modes"));
    EXPECT_EQ(Values(d), (std::vector<int32_t> {5, 9}));
    EXPECT_FLOAT_EQ(d.mDefaultValue.GetFloat(), 0.0f);

    // A mixture is flattened into a new list in document order. A and B take 0 and 1, the 0 and 1
    // of "Two" are shifted by 2 to become 2 and 3, and C continues with 4.
    d = Read(R"(<param name="M"><item text="A"/><item text="B"/><item_list name="Two"/><item text="C"/></param>)");
    EXPECT_NE(d.mItemList, mConstants.mItemLists.at("Two"));
    EXPECT_EQ(Texts(d), (std::vector<std::string> {"A", "B", "X", "Y", "C"}));
    EXPECT_EQ(Values(d), (std::vector<int32_t> {0, 1, 2, 3, 4}));
    EXPECT_EQ(mConstants.mItemLists.at("Both")->mTexts, (std::vector<std::string> {"X", "Y", "Z"}));

    // "Modes" carries 5 and 9 as explicit processor values, which can't be shifted to fit a
    // running numbering, so the mixture is refused.
    EXPECT_EQ(Error(R"(<param name="M"><item_list name="Modes"/><item text="C"/></param>)"),
              "Can't use item_list with processor_value attributes when it's not the only node.");
}

// Covers items with and without processorvalue, how the attribute's text is converted, conditional
// items and the text length limit.
TEST_F(ItemListTest, ProcessorValuesAndAutomaticNumbering)
{
    testkit::LogCapture log;
    // A param that isn't transmitted to the processor may leave a value out at the price of a log
    // line. C then gets its position in the list, 2, and not 21 as a continuation of B.
    ParamDescriptor d = Read(R"(<param name="P" transmittedtoprocessor="0">
        <item text="A" processorvalue="10"/><item text="B" processorvalue="20"/><item text="C"/></param>)");
    EXPECT_EQ(Values(d), (std::vector<int32_t> {10, 20, 2}));
    EXPECT_FALSE(d.mItemList->mAutomaticValues);
    EXPECT_EQ(log.Starting("Node item in P uses item without specifying the value for the processor\n"
                           "If you prefer to have automatic values use just never set the processor value for any of "
                           "the items and values will be starting at zero like an enumeration ")
                  .size(),
              1u);
    // Without transmittedtoprocessor="0" the same omission is an error, because the processor
    // would receive a value nobody chose.
    EXPECT_EQ(Error(R"(<param name="P"><item text="A" processorvalue="10"/><item text="C"/></param>)"),
              "Attribute (processorvalue) required not defined");

    // The order matters: an explicit value after automatic ones is accepted and leaves the earlier
    // numbers alone, whereas a gap after an explicit value is what the two reads above report.
    d = Read(R"(<param name="P"><item text="A"/><item text="B"/><item text="C" processorvalue="7"/></param>)");
    EXPECT_EQ(Values(d), (std::vector<int32_t> {0, 1, 7}));
    // Conversion looks at the leading number: "3.0" is whole and gives 3, "4abc" gives 4, and text
    // without a number gives 0 instead of an error.
    d = Read(R"(<param name="P"><item text="A" processorvalue="3.0"/><item text="B" processorvalue="4abc"/>
        <item text="C" processorvalue="none"/></param>)");
    EXPECT_EQ(Values(d), (std::vector<int32_t> {3, 4, 0}));

    // Emptied so that the count below covers only the failing read, which must both throw and log
    // once.
    log.Clear();
    EXPECT_EQ(Error(R"(<param name="P"><item text="A" processorvalue="3.5"/></param>)"),
              "P uses a non int discrete value, the items should be mapped to int values for the processor");
    EXPECT_EQ(log.Starting("Node item in P uses a non int discrete value").size(), 1u);

    // The constants decide which <if> blocks contribute items. "Skip" is dropped before numbering,
    // so B gets 1 and the values have no hole.
    mConstants.mNumericConstants = {{"On", 1.0}, {"Off", 0.0}};
    d = Read(R"(<param name="P"><item text="A"/><if constant="Off"><item text="Skip"/></if>
        <if constant="On"><item text="B"/></if></param>)");
    EXPECT_EQ(Texts(d), (std::vector<std::string> {"A", "B"}));
    EXPECT_EQ(Values(d), (std::vector<int32_t> {0, 1}));

    // 256 characters is the longest text accepted. One more is refused, and the message repeats
    // the whole text.
    const std::string longest(256, 'x');
    EXPECT_EQ(Read("<param name=\"P\"><item text=\"" + longest + "\"/></param>").mItemList->mTexts[0], longest);
    EXPECT_EQ(Error("<param name=\"P\"><item text=\"" + longest + "y\"/></param>"), "Item too long " + longest + "y");
}

// Many Linux hosts set a locale with a decimal comma; "3.5" must still be refused, not read as 3.
TEST_F(ItemListTest, ProcessorValuesReadTheSameInAHostLocaleWithADecimalComma)
{
    testkit::ScopedDecimalComma comma;
    // Hosts without such a locale can't exercise the case, so the test is skipped there and not
    // counted as passed.
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    testkit::LogCapture log;
    EXPECT_EQ(Error(R"(<param name="P"><item text="A" processorvalue="3.5"/></param>)"),
              "P uses a non int discrete value, the items should be mapped to int values for the processor");
    // The counterpart to the refusal above: a reader that rejected every number with a point would
    // pass the first check and fail this one.
    EXPECT_EQ(Values(Read(R"(<param name="P"><item text="A" processorvalue="3.0"/></param>)")),
              (std::vector<int32_t> {3}));
    // A generated run is cached under the same key as in the "C" locale.
    Read(R"(<param name="P"><item from="0" nb="5" step="0.25"/></param>)");
    // The numbers in the key must be written with a point. A key formatted through the host locale
    // would contain "0,250000", and a lookup under the usual key would miss the list.
    EXPECT_EQ(mConstants.mItemLists.count("__From0.000000_Step0.250000_Nb5"), 1u);
}
// default_item is an index into the list, turned into a normalised value by dividing by the item
// count minus one.
TEST_F(ItemListTest, DefaultItem)
{
    const std::string five = R"(<item text="0"/><item text="1"/><item text="2"/><item text="3"/><item text="4"/>)";
    // Index 2 of five items gives 2 / (5 - 1) = 0.5, stored both as the default and as the value a
    // reset returns to.
    ParamDescriptor d = Read(R"(<param name="P" default_item="2">)" + five + "</param>");
    EXPECT_FLOAT_EQ(d.mDefaultValue.GetFloat(), 0.5f);
    EXPECT_FLOAT_EQ(d.mResetValue, 0.5f);
    // With a single item the divisor would be 0, so the result has to be a plain 0 and not a NaN.
    EXPECT_FLOAT_EQ(Read(R"(<param name="P" default_item="0"><item text="A"/></param>)").mDefaultValue.GetFloat(),
                    0.0f);
    // Valid indices for five items are 0 to 4, so 5 is the first one out of range.
    EXPECT_EQ(Error(R"(<param name="P" default_item="5">)" + five + "</param>"),
              "P: default_item 5 invalid. Parameter has 5 discrete values.");
    // An empty list ignores default_item; the param's own default still wins.
    d = Read(R"(<param name="P" default_item="3"><item from="0" nb="0"/></param>)");
    // The param still gets a list object, only without entries, so readers of mItemList needn't
    // treat this as a missing list.
    EXPECT_EQ(d.mItemList->Size(), 0u);
    EXPECT_FLOAT_EQ(d.mDefaultValue.GetFloat(), 0.0f);
    // default_item="1" alone would give 0.25. An explicit defaultvalnorm takes precedence over it.
    EXPECT_FLOAT_EQ(
        Read(R"(<param name="P" default_item="1" defaultvalnorm="0.9">)" + five + "</param>").mDefaultValue.GetFloat(),
        0.9f);
}

// A param may name one list per version of the description. Such lists exclude ordinary items and
// must come in version order.
TEST_F(ItemListTest, VersionedLists)
{
    ReadRoot(
        R"(<item_list name="Old"><item text="A"/></item_list><item_list name="New"><item text="A"/><item text="B"/></item_list>)");
    // Equal versions in a row are accepted, so the order is only required not to decrease. "1.2"
    // is padded to 1.2.0, and the last entry supplies the param's current list.
    ParamDescriptor d = Read(R"(<param name="P"><item_list name="Old" version="1.0.0"/>
        <item_list name="Old" version="1.0.0"/><item_list name="New" version="1.2"/></param>)");
    ASSERT_EQ(d.mVersionedMappings.size(), 3u);
    EXPECT_EQ(d.mVersionedMappings[2].mVersion, (std::array<int32_t, 3> {1, 2, 0}));
    EXPECT_EQ(d.mItemList, mConstants.mItemLists.at("New"));

    // Each pair is a param and the exact message expected. 1.1.9 after 1.2 breaks the order, and
    // mixing versioned lists with plain items or mappings is refused whichever comes first. A
    // missing list gives the same message with and without a version.
    const std::pair<std::string, std::string> errors[] = {
        {R"(<param name="P"><item_list name="New" version="1.2"/><item_list name="Old" version="1.1.9"/></param>)",
         "Versionned item lists must be ordered by version number"},
        {R"(<param name="P"><item_list name="Old" version="1"/><item text="X"/></param>)",
         "P: can't have versionned item_list and normal items in the same param."},
        {R"(<param name="P"><item_list name="Old" version="1"/><mapping version="1" mapping-min="0" mapping-max="1"/></param>)",
         "P: can't have versionned item_list and normal items in the same param."},
        {R"(<param name="P"><item text="X"/><item_list name="Old" version="1"/></param>)",
         "P: can't have versionned item_list and normal items in the same param."},
        {R"(<param name="P"><item_list name="Gone" version="1"/></param>)", "Item List Gone not existing"},
        {R"(<param name="P"><item text="X"/><item_list name="Gone"/></param>)", "Item List Gone not existing"},
        {R"(<param name="P"><item_list version="1"/></param>)", "Attribute (name) required not defined"},
        {R"(<param name="P"><item/></param>)", "Attribute (text) required not defined"},
        {R"(<param name="P"><item text="Y"/><if constant="2"><item text="X"/></if></param>)",
         "<if>: constant must evaluate to 0 or 1."},
        {R"(<param name="P"><item text="Y"/><if><item text="X"/></if></param>)",
         "if: Attribute (constant) required not defined"},
    };
    for (const auto& [param, message] : errors)
        EXPECT_EQ(Error(param), message) << param;

    // Depends on the ReadRoot() at the top of this test: "Old" is already registered, so a second
    // declaration is refused even in a separate read.
    EXPECT_EQ(RootError(R"(<item_list name="Old"/>)"), "Duplicated Item List name Old");
    // Root lists are resolved in document order, so a list can't refer to one declared further
    // down.
    EXPECT_EQ(RootError(R"(<item_list name="Early"><item_list name="Later"/></item_list><item_list name="Later"/>)"),
              "Item List Later not existing");
    // Nothing precedes the colon because this list belongs to no param, whose name would otherwise
    // start the message.
    EXPECT_EQ(RootError(R"(<item_list name="N"><item_list name="Old" version="1"/><item text="x"/></item_list>)"),
              ": can't have versionned item_list inside another item_list.");
}

// An <item> with `from` generates a whole run of items, registered under a key made from its
// attributes so that equal runs are built once.
TEST_F(ItemListTest, PrecomputedRuns)
{
    ParamDescriptor d = Read(R"(<param name="P"><item from="1" to="4" text="Step "/></param>)");
    // The text is a prefix to each number. Processor values start at 0 whatever `from` is, so
    // "Step 1" is sent as 0.
    EXPECT_EQ(Texts(d), (std::vector<std::string> {"Step 1", "Step 2", "Step 3", "Step 4"}));
    EXPECT_EQ(Values(d), (std::vector<int32_t> {0, 1, 2, 3}));
    // The prefix is part of the key down to its trailing space, since it changes the item texts.
    EXPECT_EQ(mConstants.mItemLists.at("__From1_To4_Step "), d.mItemList);
    // Both ends are included, and a `from` above `to` counts downwards.
    EXPECT_EQ(Texts(Read(R"(<param name="P"><item from="4" to="1"/></param>)")),
              (std::vector<std::string> {"4", "3", "2", "1"}));

    // Item i reads from + i * step, without trailing zeros: 0, 0.25, 0.5, 0.75, 1. A fractional
    // step also puts six decimals into the key, whereas the whole-number run below uses plain
    // integers.
    d = Read(R"(<param name="P"><item from="0" nb="5" step="0.25"/></param>)");
    EXPECT_EQ(Texts(d), (std::vector<std::string> {"0", "0.25", "0.5", "0.75", "1"}));
    EXPECT_EQ(mConstants.mItemLists.count("__From0.000000_Step0.250000_Nb5"), 1u);
    d = Read(R"(<param name="P"><item from="0" nb="3"/></param>)");
    EXPECT_EQ(Texts(d), (std::vector<std::string> {"0", "1", "2"}));
    EXPECT_EQ(mConstants.mItemLists.count("__From0_Step1_Nb3"), 1u);
    // Texts of `nb` runs go through floating-point formatting with six significant digits, so a
    // million switches to exponent form.
    EXPECT_EQ(Texts(Read(R"(<param name="P"><item from="1000000" nb="1"/></param>)")),
              (std::vector<std::string> {"1e+06"}));

    // Shared by key, keeping the first list's values; another text makes another list.
    ItemList* first = Read(R"(<param name="P"><item from="1" to="3" first-processor-value="10"/></param>)").mItemList;
    ParamDescriptor again = Read(R"(<param name="Q"><item from="1" to="3" first-processor-value="20"/></param>)");
    EXPECT_EQ(again.mItemList, first);
    EXPECT_EQ(Values(again), (std::vector<int32_t> {10, 11, 12}));
    EXPECT_NE(Read(R"(<param name="Q"><item from="1" to="3" text="x"/></param>)").mItemList, first);

    // A run among other items continues the numbering; a cached run is appended with shifted values.
    d = Read(R"(<param name="P"><item text="Off"/><item from="1" to="2"/><item text="Last"/></param>)");
    EXPECT_EQ(Texts(d), (std::vector<std::string> {"Off", "1", "2", "Last"}));
    EXPECT_EQ(Values(d), (std::vector<int32_t> {0, 1, 2, 3}));
    // This run was registered with 0, 1, 2 by an earlier read. After "Off" its values are shifted
    // by 1 to 1, 2, 3, and "Last" gets 4.
    d = Read(R"(<param name="P"><item text="Off"/><item from="0" nb="3"/><item text="Last"/></param>)");
    EXPECT_EQ(Values(d), (std::vector<int32_t> {0, 1, 2, 3, 4}));

    // Direct calls: the next value in and out, and a reused empty run keeps it.
    const auto doc = xml_tools::LoadXmlFromString(R"(<item from="0" nb="0"/>)", false);
    int32_t next = 7;
    // The first call registers the empty run and the second finds it. An empty run has no last
    // value to continue from, so `next` must come back unchanged both times.
    ContentLoader::GetPrecomputedFromToList(nullptr, *doc->mRoot, "P", mConstants, next);
    ContentLoader::GetPrecomputedFromToList(nullptr, *doc->mRoot, "P", mConstants, next);
    EXPECT_EQ(next, 7);

    // `to` already fixes both the length and the step of 1, so it can't be combined with `nb` or
    // `step`. `from` alone gives no length at all.
    const std::pair<std::string, std::string> errors[] = {
        {R"(<param name="P"><item from="1"/></param>)", "P: 'from' requires 'to' or 'nb'."},
        {R"(<param name="P"><item from="1" to="3" nb="2"/></param>)", "P: 'to' and 'nb' are mutually exclusive."},
        {R"(<param name="P"><item from="1" to="3" step="2"/></param>)",
         "P: 'to' and 'step' can't be used together. Use 'step' and 'nb' instead."},
        {R"(<param name="P"><item from="1" nb="-2"/></param>)", "P: 'nb' must not be negative."},
    };
    for (const auto& [param, message] : errors)
        EXPECT_EQ(Error(param), message) << param;
    const auto noFrom = xml_tools::LoadXmlFromString(R"(<item to="1"/>)", false);
    try
    {
        ContentLoader::GetPrecomputedFromToList(nullptr, *noFrom->mRoot, "P", mConstants, next);
        // Reached only when nothing was thrown, which would mean that a node without `from` had
        // been accepted.
        FAIL();
    }
    catch (const std::exception& e)
    {
        EXPECT_EQ(paramtest::MessageOf(e), "Internal error in GetPrecomputedFromToList.");
    }
}

TEST_F(ItemListTest, ListsPastTheItemLimitAreRefusedBeforeTheyAreBuilt)
{
    // Each of these ran the reader out of memory (or into undefined conversions) before it failed.
    const std::string limit = std::to_string(ContentLoader::kMaxListItems);
    const std::string tooLong = "P: an item list of more than " + limit + " items is not allowed.";
    // The full 32-bit range holds 4294967296 items, so the length must be computed in a wider type
    // or it would wrap to 0. Items before a run count too: "Off" plus a run of the limit is one
    // too many. Ends outside 32 bits are reported as such even when the run would also be too
    // long.
    const std::pair<std::string, std::string> errors[] = {
        {R"(<param name="P"><item from="1" to="2000000000"/></param>)", tooLong},
        {R"(<param name="P"><item from="-2147483648" to="2147483647"/></param>)", tooLong},
        {R"(<param name="P"><item from="1" to=")" + std::to_string(ContentLoader::kMaxListItems + 1) + R"("/></param>)",
         tooLong},
        {R"(<param name="P"><item from="0" nb="1000000000000000000"/></param>)", tooLong},
        {R"(<param name="P"><item from="0" nb="1/0"/></param>)", tooLong},
        {R"(<param name="P"><item text="Off"/><item from="1" to=")" + limit + R"("/></param>)", tooLong},
        {R"(<param name="P"><item from="1" to="4294967295"/></param>)",
         "P: 'to' is not a 32-bit integer: 4294967295.000000"},
        {R"(<param name="P"><item from="10000000000" to="3"/></param>)",
         "P: 'from' is not a 32-bit integer: 10000000000.000000"},
    };
    for (const auto& [param, message] : errors)
        EXPECT_EQ(Error(param), message) << param;

    // A run of exactly the limit is read; named lists built from each other stop at the limit too (the third
    // level holds exactly the limit, the fourth ten times more).
    EXPECT_EQ(Read(R"(<param name="P"><item from="1" to=")" + limit + R"("/></param>)").mItemList->Size(),
              ContentLoader::kMaxListItems);
    // L holds 1,000 items and each level repeats the one before it ten times: L0 has 10,000, L1
    // 100,000, L2 1,000,000, and L3 would reach 10,000,000.
    std::string root = R"(<item_list name="L"><item from="1" to="1000"/></item_list>)";
    std::string previous = "L";
    for (int level = 0; level < 4; ++level)
    {
        const std::string name = "L" + std::to_string(level);
        root += "<item_list name=\"" + name + "\">";
        for (int i = 0; i < 10; ++i)
            root += "<item_list name=\"" + previous + "\"/>";
        root += "</item_list>";
        previous = name;
    }
    // Matched as a substring, so the check doesn't depend on what precedes the sentence.
    EXPECT_NE(RootError(root).find("an item list of more than " + limit + " items is not allowed."), std::string::npos);
}

// The installed readers through a whole description: a bad `param` refuses it and leaves nothing behind.
TEST(ParamElementReaders, DefaultReadersReadADescriptionAndABadParamRefusesIt)
{
    // Each read takes a fresh id, so the good and the bad description get separate entries in
    // InstrumentParamDescArray.
    static std::atomic<int32_t> nextId {31000};
    testkit::TempDir dir;
    testkit::LogCapture log;
    // Wraps the given params in a root that declares the "Modes" list and the table "T", then
    // loads it as a file. The id is handed out before loading, so the caller can look up the entry
    // even after a failure.
    auto read = [&](const std::string& file, const std::string& params, int32_t& id) {
        const std::string text = R"(<rootnode version="1.0.0">
            <processor instance="Zorvek" libname="Synth" libpath="." libpath64="E"/>
            <item_list name="Modes"><item text="A"/><item text="B"/></item_list>
            <mapping-table name="T" values="1, 10, 100"/>)" +
                                 params + "</rootnode>";
        const std::string path = dir.Write(file, text).string();
        id = nextId++;
        // The processor descriptors are process-wide; clearing them keeps one read's processor
        // from meeting the next one's.
        ProcessorDescriptors::Destroy();
        ContentLoader loader(id, true, {});
        // The element readers alone, without the reserved parameters and the mandatory check.
        ContentLoader::ElementReaders readers = ContentLoader::DefaultElementReaders();
        // With the reserved parameters switched off, the descriptor counts checked below are
        // exactly those of the params in the XML.
        readers.initVstReservedParameters = nullptr;
        readers.initInternalReservedParameters = nullptr;
        readers.checkMandatoryParameters = nullptr;
        loader.SetElementReaders(readers);
        return loader.Load(path, "Host");
    };
    int32_t good = 0;
    ASSERT_EQ(read("good.xml", R"(<vst><param name="Mode"><item_list name="Modes"/></param>
        <param name="Freq" mapping-table="T"/></vst><internal><param name="Hidden"/></internal>)",
                   good),
              ContentLoader::Loaded);
    InstrumentParamDesc& desc = InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(good);
    ASSERT_EQ(desc.mVstParamDescriptors.size(), 2u);
    EXPECT_EQ(desc.mVstParamDescriptors[0].mItemList->mTexts, (std::vector<std::string> {"A", "B"}));
    // The mapping's maximum is the last value of the table "1, 10, 100".
    EXPECT_FLOAT_EQ(desc.mVstParamDescriptors[1].mMapping.GetMax(), 100.0f);
    EXPECT_EQ(desc.mInternalParamDescriptors.size(), 1u);

    // "Mode" is valid and "Broken" is not, which shows how far a read gets before it stops.
    int32_t bad = 0;
    EXPECT_EQ(read("bad.xml", R"(<vst><param name="Mode"><item_list name="Modes"/></param>
        <param name="Broken" bypass="0"/></vst><internal/>)",
                   bad),
              ContentLoader::Failed);
    // The refused read keeps what it declared before the bad parameter.
    InstrumentParamDesc& refused = InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(bad);
    ASSERT_EQ(refused.mVstParamDescriptors.size(), 1u);
    EXPECT_EQ(refused.mVstParamDescriptors[0].mName, "Mode");
    const auto lines = log.Starting("[XML] Error on parse file ");
    // back() on an empty vector is undefined, so the test stops unless an error was logged.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().message.find("Useless parameters bypass"), std::string::npos);
    ProcessorDescriptors::Destroy();
}
