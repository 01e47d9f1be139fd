/*
 * Runs PresetData::Migrate on hand-built records and checks which values it rewrites for a given
 * instrument id, version and factory flag. The first test is a table in which each case builds a
 * record and then inspects it after migration. The others cover multis, whose slots migrate by
 * their own instrument's rules under a name prefix, a required parameter that is missing, and the
 * slot lists of instrument 58. Records are made in memory, so no file or manager takes part.
 */
#include "jucevelmoralib/src/Preset/PresetData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

using namespace JuceVelmoraLib;

namespace
{
// Encodes a mapping target as four bytes, lowest first, whatever the byte order of the machine:
// 370 is 0x172 and becomes 72 01 00 00. The string may contain zero bytes, so it must be handled
// by its length.
std::string Mapped(uint32_t value)
{
    std::string bytes(4, '\0');
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

PresetData Record(int32_t id, const std::string& version, bool factory = false)
{
    PresetData record;
    record.mId.mInstrumentId = id;
    record.mId.mInstrumentVersion = version;
    record.mId.mIsFactory = factory;
    record.mId.mSubtype = "Kept";
    return record;
}
} // namespace

// Cases come in pairs where a limit matters: one record that a rule changes and one just outside
// its reach that must stay as it was.
TEST(PresetMigration, RulesByInstrumentAndVersion)
{
    struct Case
    {
        const char* what;
        std::function<PresetData()> make;
        std::function<void(const PresetData&)> check;
    };
    const std::vector<Case> cases {
        {"own product unchanged",
         [] {
             PresetData r = Record(87, "1.0.0");
             r.mParamValues["Cutoff"] = 0.3f;
             r.mStringValues["__Mapped__0"] = Mapped(5);
             return r;
         },
         [](const PresetData& r) {
             // Compares the whole map, so an added parameter would fail the case as well as a
             // changed one.
             EXPECT_EQ(r.mParamValues, (std::map<std::string, float> {{"Cutoff", 0.3f}}));
             EXPECT_EQ(r.mStringValues.at("__Mapped__0"), Mapped(5));
         }},
        {"R1 k/32 becomes k/31, whole 31-folds stay",
         [] {
             // 3/32 = 0.09375 has to become 3/31, about 0.09677. The high version number shows
             // that this rule does not stop at some later release.
             PresetData r = Record(25, "9.0.0");
             r.mParamValues["Algorithm"] = 3.0f / 32.0f;
             return r;
         },
         [](const PresetData& r) { EXPECT_FLOAT_EQ(r.mParamValues.at("Algorithm"), 3 * 0.032258064f); }},
        {"R1 leaves a value whose multiple has no 64-bit count as it was",
         [] {
             PresetData r = Record(25, "9.0.0");
             r.mParamValues["Algorithm"] = -1e30f;
             return r;
         },
         [](const PresetData& r) { EXPECT_FLOAT_EQ(r.mParamValues.at("Algorithm"), -1e30f); }},
        {"R2 input gain before 0.90.1.B",
         [] {
             // This very version is still migrated, while 0.90.6 in the next case is not.
             PresetData r = Record(51, "0.90.1.B");
             r.mParamValues["FX1_Compressor_InputGain"] = 0.6f;
             r.mParamValues["Vibrato_Depth"] = 0.5f;
             return r;
         },
         [](const PresetData& r) {
             // The gain moves from 0.6 to 0.7, and the FX2 gain, which the record never had, is
             // created as 0. The depth goes from 0.5 to about 0.8936; it comes from a logarithm,
             // hence the tolerance.
             EXPECT_FLOAT_EQ(r.mParamValues.at("FX1_Compressor_InputGain"), 0.7f);
             EXPECT_FLOAT_EQ(r.mParamValues.at("FX2_Compressor_InputGain"), 0.0f);
             EXPECT_NEAR(r.mParamValues.at("Vibrato_Depth"), std::log(333.07083) * 0.15384616, 1e-5);
         }},
        {"R2 skipped from 0.90.6",
         [] {
             PresetData r = Record(51, "0.90.6");
             r.mParamValues["FX1_Compressor_InputGain"] = 0.6f;
             return r;
         },
         [](const PresetData& r) { EXPECT_FLOAT_EQ(r.mParamValues.at("FX1_Compressor_InputGain"), 0.6f); }},
        {"R3 macros renamed before 4.90.0",
         [] {
             PresetData r = Record(60, "4.8.0");
             r.mParamValues["Macro1"] = 0.4f;
             r.mStringValues["Macro2_Name"] = "Tone";
             return r;
         },
         [](const PresetData& r) {
             // The old key must be gone, not just copied: a rename that left it behind would keep
             // two values for one macro. Names in the string map move in the same way.
             EXPECT_EQ(r.mParamValues.count("Macro1"), 0u);
             EXPECT_FLOAT_EQ(r.mParamValues.at("__Macro1"), 0.4f);
             EXPECT_EQ(r.mStringValues.at("__Macro2_Name"), "Tone");
         }},
        {"R6 rebases controller mappings of user presets",
         [] {
             PresetData r = Record(38, "2.1.1");
             r.mStringValues["__Mapped__0"] = Mapped(370);
             r.mStringValues["__Mapped__1"] = Mapped(400);
             r.mStringValues["__Mapped__2"] = Mapped(0xFFFFFFFFu);
             return r;
         },
         [](const PresetData& r) {
             // 370 is rewritten to 1 with the top bit set, 400 lies outside the rebased range, and
             // the value with all bits set passes through unchanged.
             EXPECT_EQ(r.mStringValues.at("__Mapped__0"), Mapped(0x80000001u));
             EXPECT_EQ(r.mStringValues.at("__Mapped__1"), Mapped(400));
             EXPECT_EQ(r.mStringValues.at("__Mapped__2"), Mapped(0xFFFFFFFFu));
         }},
        {"R7 shift of macro targets",
         [] {
             PresetData r = Record(75, "0.90.1.2234");
             r.mStringValues["Macro1_Mapped1"] = Mapped(90);
             r.mStringValues["Macro1_Mapped2"] = Mapped(91);
             r.mStringValues["Macro2_Mapped1"] = Mapped(0x80000003u);
             return r;
         },
         [](const PresetData& r) {
             // Targets with and without the top bit have separate limits: 90 stays and 91 gains 5,
             // while with the top bit set 3 already becomes 8. The bit itself is kept.
             EXPECT_EQ(r.mStringValues.at("Macro1_Mapped1"), Mapped(90));
             EXPECT_EQ(r.mStringValues.at("Macro1_Mapped2"), Mapped(96));
             EXPECT_EQ(r.mStringValues.at("Macro2_Mapped1"), Mapped(0x80000008u));
         }},
        {"R7 remap of macro targets",
         [] {
             // The number is replaced, 11032 by 22, but the top bit is carried over.
             PresetData r = Record(36, "1.4.0");
             r.mStringValues["Macro4_Mapped1"] = Mapped(11032u | 0x80000000u);
             return r;
         },
         [](const PresetData& r) { EXPECT_EQ(r.mStringValues.at("Macro4_Mapped1"), Mapped(22u | 0x80000000u)); }},
        {"R5 factory correction",
         [] {
             // The factory flag is set for this case only, and the mode is the one parameter
             // given; both values checked below are added by the migration.
             PresetData r = Record(12, "1.0", true);
             r.mParamValues["Resonator Mode"] = 0.0f;
             return r;
         },
         [](const PresetData& r) {
             EXPECT_FLOAT_EQ(r.mParamValues.at("Resonator Cutoff 2"), 0.83f);
             EXPECT_FLOAT_EQ(r.mParamValues.at("Resonator Gain 1"), 1.0f);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PresetData record = c.make();
        // True is expected for every case, including those left unchanged, so the result does not
        // tell whether anything was rewritten.
        EXPECT_TRUE(record.Migrate());
        c.check(record);
    }
}

TEST(PresetMigration, SlotsMigrateUnderTheirPrefix)
{
    PresetData record = Record(60, "5.4.2");
    record.mId.mMode = PresetDataId::eMode_Multi;
    record.mChildren.resize(2);
    record.mChildren[0].mInstrumentId = 60;
    record.mChildren[0].mInstrumentVersion = "5.4.2";
    // The second slot holds another instrument, so its rule must apply to "_Slot2_Algorithm"
    // although the record itself belongs to instrument 60. The prefix counts from 1: mChildren[1]
    // is "_Slot2_".
    record.mChildren[1].mInstrumentId = 25;
    record.mChildren[1].mInstrumentVersion = "2.0";
    record.mParamValues["FX1_SELECTOR"] = 9.0f / 13.0f;
    record.mParamValues["FX1_Dry_Wet"] = 0.7f;
    record.mParamValues["_Slot2_Algorithm"] = 1.0f / 32.0f;
    record.Migrate();
    EXPECT_FLOAT_EQ(record.mParamValues.at("FX1_Dry_Wet"), 1.0f);
    // 1/32 becomes 1/31, the same conversion as for a single preset of instrument 25.
    EXPECT_FLOAT_EQ(record.mParamValues.at("_Slot2_Algorithm"), 0.032258064f);

    // Instrument 25 needs its algorithm parameter. Without it the migration throws instead of
    // returning false, so callers have to expect an exception.
    PresetData missing = Record(25, "1.0");
    try
    {
        missing.Migrate();
        ADD_FAILURE() << "a missing algorithm must fail the migration";
    }
    catch (const std::out_of_range& error)
    {
        // The text is compared exactly, so rewording the exception breaks this test.
        EXPECT_STREQ(error.what(), "invalid map<K, T> key");
    }
    // A slot that was never filled in must not make the migration fail.
    PresetData emptySlot = Record(60, "5.0");
    emptySlot.mChildren.resize(1);
    EXPECT_TRUE(emptySlot.Migrate());
}

// Instrument 58 singles lose their slot lists; a host multi empties the group of each part that holds a 58.
TEST(PresetMigration, Instrument58PartsLoseTheirGroups)
{
    PresetData single = Record(58, "1.0");
    single.mChildren.resize(2);
    single.mChildrenOfChildren.resize(2);
    single.Migrate();
    EXPECT_TRUE(single.mChildren.empty());
    EXPECT_TRUE(single.mChildrenOfChildren.empty());

    PresetData multi = Record(60, "5.0");
    multi.mId.mMode = PresetDataId::eMode_Multi;
    multi.mChildren.resize(2);
    multi.mChildren[0].mInstrumentId = 87;
    multi.mChildren[1].mInstrumentId = 58;
    // Gives each part a group of one entry, so that an emptied group can be told from one that was
    // empty from the start.
    multi.mChildrenOfChildren.assign(2, std::vector<PresetDataId>(1));
    multi.Migrate();
    EXPECT_EQ(multi.mChildrenOfChildren[0].size(), 1u);
    // Only the group's content goes. The outer list keeps its length, so its indices still match
    // mChildren, which stays at two.
    EXPECT_TRUE(multi.mChildrenOfChildren[1].empty());
    EXPECT_EQ(multi.mChildren.size(), 2u);
}
