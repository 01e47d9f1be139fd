/*
 * Checks how mapping attributes, mapping tables and versioned mappings in parameter XML become the
 * mapping of a ParamDescriptor. Each test hands XML snippets to the fixture and compares either
 * the resulting mapper or the error text. Constants have to sit in mConstants, and tables have to
 * be read through ReadRoot, before a parameter that names them is read. Tables collect in mDesc,
 * so a later read in the same test still sees them.
 */
#include "basictools/KnobMappingByName.h"
#include "wrapperlib/tests/ParamReadFixture.h"

using namespace WrapperLib;
using paramtest::ParamReadTest;

namespace
{
class ValueMappingTest : public ParamReadTest
{};
} // namespace

TEST_F(ValueMappingTest, NamedMappingsFromAttributes)
{
    // Lets mapping-max="Top" below resolve to 20000, while mapping-min is a plain number.
    mConstants.mNumericConstants = {{"Top", 20000.0}};
    ParamDescriptor d = Read(
        R"(<param name="F" mapping="PotA" mapping-min="20" mapping-max="Top" mapping-precision="2" mapping-flipped="1"/>)");
    // The expected mapper spans 0 to 1 and the one read spans 20 to 20000, so this comparison
    // relies on the tag not depending on the range.
    EXPECT_EQ(d.mMapping.GetTag(),
              MappingTools::PotardMapper(0.0f, 1.0f, MappingTools::CreatePotardMapping("PotA")).GetTag());
    EXPECT_FLOAT_EQ(d.mMapping.GetMin(), 20.0f);
    EXPECT_FLOAT_EQ(d.mMapping.GetMax(), 20000.0f);
    // The single mapping-precision value sets the decimals at both ends of the range.
    EXPECT_EQ(d.mMapping.GetMinDecimals(), 2);
    EXPECT_EQ(d.mMapping.GetMaxDecimals(), 2);
    EXPECT_TRUE(d.mMapping.IsReversed());

    // Every named kind is accepted.
    for (const char* kind :
         {"linear", "reverse", "InvX", "BipolarExp", "BipolarX", "PotA", "EnveloppeTime", "MixerTime", "VuMeter",
          "Harmonic", "Inverse(1,2)", "StToFreq", "BipolarVariableCenterInvPow(3,0.25)"})
    {
        const ParamDescriptor k = Read(std::string(R"(<param name="K" mapping-min="1" mapping-max="2" mapping=")") +
                                       kind + "\"/>");
        EXPECT_EQ(k.mMapping.GetTag(),
                  MappingTools::PotardMapper(0.0f, 1.0f, MappingTools::CreatePotardMapping(kind)).GetTag())
            << kind;
    }

    // Without mapping-precision the fine-tune value has no effect: both ends keep -1.
    d = Read(R"(<param name="F" mapping-min="0" mapping-max="1" mapping-precision-finetune="3"/>)");
    EXPECT_EQ(d.mMapping.GetMinDecimals(), -1);
    EXPECT_EQ(d.mMapping.GetMaxDecimals(), -1);
    d = Read(
        R"(<param name="F" mapping-min="0" mapping-max="1" mapping-precision="1" mapping-precision-finetune="3"/>)");
    // The fine-tune value 3 replaces the precision 1 here, whereas -1 in the next case leaves the
    // 1 standing.
    EXPECT_EQ(d.mMapping.GetMaxDecimals(), 3);
    d = Read(
        R"(<param name="F" mapping-min="0" mapping-max="1" mapping-precision="1" mapping-precision-finetune="-1"/>)");
    EXPECT_EQ(d.mMapping.GetMaxDecimals(), 1);

    // mapping-flipped alone is no mapping declaration.
    d = Read(R"(<param name="F" mapping-flipped="1"/>)");
    EXPECT_FALSE(d.mMapping.IsReversed());
    EXPECT_FLOAT_EQ(d.mMapping.GetMax(), 1.0f);
}

TEST_F(ValueMappingTest, MappingTablesAreNamedAndShared)
{
    // The second table covers numbers with an f suffix and a line break before the closing quote;
    // it must still give exactly three points.
    ReadRoot(R"(<mapping-table name="Freq" values="20, 200, 2000"/>
                <mapping-table name="Unit" values="0f, 0.5f, 1f
"/>)");
    ASSERT_EQ(mDesc.mCustomMappings.count("Freq"), 1u);
    EXPECT_EQ(mDesc.mCustomMappings.at("Unit")->GetPointCount(), 3u);

    ParamDescriptor d = Read(R"(<param name="F" mapping-table="Freq" mapping-precision="1"/>)");
    EXPECT_FLOAT_EQ(d.mMapping.GetMin(), 20.0f);
    EXPECT_FLOAT_EQ(d.mMapping.GetMax(), 2000.0f);
    // Compares addresses, not values: the parameter has to refer to the table held in mDesc
    // instead of a copy.
    EXPECT_EQ(&d.mMapping.GetMapping(), mDesc.mCustomMappings.at("Freq").get());
    // Three points sit at 0, 0.5 and 1, so 0.5 hits the middle value 200 exactly.
    EXPECT_FLOAT_EQ(d.mMapping.NormalizedToMapped(0.5f), 200.0f);
    EXPECT_EQ(d.mMapping.GetMinDecimals(), 1);

    // Fails because the first ReadRoot left "Freq" in mDesc.
    EXPECT_EQ(RootError(R"(<mapping-table name="Freq" values="1, 2"/>)"), "Custom mapping 'Freq' already defined");
    EXPECT_EQ(RootError(R"(<mapping-table name="Flat" values="0, 1, 1"/>)"),
              "TablePotardMapping: table is not striclty increasing.");
    EXPECT_EQ(RootError(R"(<mapping-table name="Bad" values="1, x2"/>)"),
              "mapping-table 'Bad': Can't convert value to float: x2");
    EXPECT_EQ(RootError(R"(<mapping-table values="1"/>)"), "Attribute (name) required not defined");
    EXPECT_EQ(RootError(R"(<mapping-table name="N"/>)"), "Attribute (values) required not defined");
}

TEST_F(ValueMappingTest, VersionedMappings)
{
    mConstants.mStringConstants = {{"V2", "2.1"}};
    ParamDescriptor d = Read(R"(<param name="F">
        <mapping version="1.0.0" mapping-min="0" mapping-max="1"/>
        <mapping version="1.0.0" mapping-min="0" mapping-max="2"/>
        <mapping version="V2" mapping-min="0" mapping-max="3"/></param>)");
    ASSERT_EQ(d.mVersionedMappings.size(), 3u);
    // The constant "2.1" has only two parts; the absent third one counts as 0.
    EXPECT_EQ(d.mVersionedMappings[2].mVersion, (std::array<int32_t, 3> {2, 1, 0}));
    EXPECT_EQ(d.mVersionedMappings[2].mItemList, nullptr);
    // The last entry supplies the parameter's own mapping, hence 3. The two entries for 1.0.0 show
    // that equal versions may follow each other; only a step backwards is refused.
    EXPECT_FLOAT_EQ(d.mMapping.GetMax(), 3.0f);
}

TEST_F(ValueMappingTest, MappingErrors)
{
    // Table T must exist, or the case that combines it with mapping="linear" could fail for an
    // unknown table instead.
    ReadRoot(R"(<mapping-table name="T" values="1, 2"/>)");
    const std::pair<std::string, std::string> cases[] = {
        {R"(<param name="F" mapping-min="0"/>)", "F: Attribute (mapping-max) required not defined"},
        {R"(<param name="F" mapping="PotA" mapping-max="1"/>)", "F: Attribute (mapping-min) required not defined"},
        {R"(<param name="F" mapping="linear" mapping-table="T"/>)",
         "mapping-table is not compatible with mapping, mapping-min, and mapping-max."},
        {R"(<param name="F" mapping-table="Nope"/>)", "mapping-table 'Nope' not found."},
        {R"(<param name="F" mapping="Nope" mapping-min="0" mapping-max="1"/>)", "Potard Mapping not found Nope"},
        {R"(<param name="F" mapping-min="0" mapping-max="1"><mapping version="1" mapping-min="0" mapping-max="1"/></param>)",
         "F: can't have <mapping> child node if the param already has mapping attributes"},
        {R"(<param name="F"><mapping mapping-min="0" mapping-max="1"/></param>)",
         "F: Attribute (version) required not defined"},
        {R"(<param name="F"><mapping version="1" mapping-flipped="1"/></param>)",
         "F: missing mapping info in <mapping> child node."},
        {R"(<param name="F"><mapping version="2.0" mapping-min="0" mapping-max="1"/><mapping version="1.9" mapping-min="0" mapping-max="1"/></param>)",
         "Versionned mappings must be ordered by version number"},
        {R"(<param name="F" mapping-min="0" mapping-max="1" mapping-flipped="2"/>)",
         "Invalid argument for attribute mapping-flipped in node param: required one of 0, false, 1, true instead of : 2"},
    };
    // rfind from position 0 tests for a prefix, so an error may carry further text after the
    // expected message.
    for (const auto& [param, message] : cases)
        EXPECT_EQ(Error(param).rfind(message, 0), 0u) << param << "\n got: " << Error(param);
}
